// What a pause in typing costs on the Edit tab: in the shown window at 1400x900, on the book page with its
// body repeated (one document) at 1.5, 10 and 24 MB (or the sizes given), a few characters typed at the
// start of the body, in its middle and near its end, each followed by a pause; for each key, from the key
// until the editor painted it, the processor time the window's thread took in the 1.5 s after that paint
// (the pause; at rest it takes none), and until it was quiet (no 250 ms in which it took more than 10 ms),
// with how long that lasted: medians of the keys at each place. The caret does not blink, so that what follows a key is the program's own work. With folded, the
// <head> element is folded first, as a user folds it.
//
//   QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 build/bench/typing_pause_bench [keys] [folded]
//       [sizes in MB...]

#include "app/application.h"
#include "app/win_main.h"
#include "bench_corpus.h"
#include "bench_start.h"
#include "bench_timing.h"
#include "platform/source_editor.h"
#include "startup/startup.h"

#include <QApplication>
#include <QKeyEvent>
#include <QStyleHints>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

namespace {

using Sci = QsciScintillaBase;

// One key at the caret, as the keyboard gives it: until it painted, then the tail after the paint, and the
// processor time of the 1.5 s after the paint.
Tail typeOne(SourceEditor &editor, QChar c, double &pauseCpu)
{
    Tail tail;
    PaintWatch watch(editor.viewport());
    const double started = now();
    QKeyEvent press(QEvent::KeyPress, c.toUpper().unicode(), Qt::NoModifier, QString(c));
    QApplication::sendEvent(&editor, &press);
    QKeyEvent release(QEvent::KeyRelease, c.toUpper().unicode(), Qt::NoModifier, QString(c));
    QApplication::sendEvent(&editor, &release);
    while (!watch.painted && now() - started < 300000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    tail.command = now() - started;
    const double cpuAtPaint = cpuMs();
    const auto [lasted, cpu] = untilQuiet();
    tail.lasted = lasted;
    tail.cpu = cpu;
    wait(int(std::max(0.0, 1500 - (now() - started - tail.command))));
    pauseCpu = cpuMs() - cpuAtPaint;
    return tail;
}

} // namespace

int main(int argc, char **argv)
{
    prepareBenchEnvironment(BenchScreen::OffscreenUnlessGiven);
    App app(argc, argv);
    Startup::earlyStartup(app);
    QGuiApplication::styleHints()->setCursorFlashTime(0);
    int keys = 5;
    bool folded = false;
    std::vector<double> sizes;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "folded")
            folded = true;
        else if (sizes.empty() && keys == 5 && i == 1 && !arg.contains('.'))
            keys = std::max(1, arg.toInt());
        else
            sizes.push_back(std::max(1.0, arg.toDouble()));
    }
    if (sizes.empty())
        sizes = {1.5, 10, 24};
    std::printf("%d keys at each place, each followed by a pause%s; medians, ms\n", keys,
                folded ? ", the <head> element folded" : "");
    std::printf("%6s | %-7s | %12s | %16s | %s\n", "MB", "where", "key to paint", "cpu in 1.5 s after",
                "until quiet: cpu / lasted");
    QTemporaryDir dir;
    for (const double mb : sizes) {
        // 1.5 MB: the page itself, one body.
        const QByteArray page = bookBodies(mb < 2 ? 0 : qsizetype(mb + 0.5));
        if (page.isEmpty()) {
            std::fprintf(stderr, "corpus file missing\n");
            return 1;
        }
        winMain *w = openWindowOn(dir.filePath(QStringLiteral("page-%1.html").arg(mb)), page);
        if (!w)
            return 1;
        SourceEditor &editor = *w->ScintillaControlMBS1();
        editor.setFocus();
        untilQuiet();
        if (folded) {
            const long head =
                editor.SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(page.indexOf("<head")));
            editor.SendScintilla(Sci::SCI_FOLDLINE, static_cast<unsigned long>(head),
                                 long(Sci::SC_FOLDACTION_CONTRACT));
            untilQuiet();
        }
        const long bodyStart = long(page.indexOf('>', page.indexOf("<body")) + 1);
        const struct {
            const char *name;
            long at;
        } places[] = {{"start", bodyStart}, {"middle", long(page.size() / 2)}, {"end", long(page.size()) - 200}};
        for (const auto &place : places) {
            // At the start of a line, in text between two tags.
            const long line = editor.SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(place.at));
            editor.SendScintilla(Sci::SCI_GOTOPOS,
                                 editor.SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line + 1)));
            untilQuiet();
            std::vector<double> toPaint, pause, cpu, lasted;
            for (int k = 0; k < keys; ++k) {
                double pauseCpu = 0;
                const Tail tail = typeOne(editor, QLatin1Char("pause"[k % 5]), pauseCpu);
                toPaint.push_back(tail.command);
                pause.push_back(pauseCpu);
                cpu.push_back(tail.cpu);
                lasted.push_back(tail.lasted);
            }
            std::printf("%6.1f | %-7s | %12.1f | %16.1f | %15.1f / %.0f\n", page.size() / 1048576.0, place.name,
                        median(toPaint), median(pause), median(cpu), median(lasted));
            std::fflush(stdout);
        }
        delete w;
    }
    return 0;
}
