// What the program still does once a command on the Edit tab has ended: the processor time the window's
// thread takes after the command's result has painted, until it is quiet (no 250 ms in which it took more
// than 10 ms; at most five minutes), and how long that lasts. In the shown window at 1400x900, on the book
// page with its body repeated (one document whose outer elements span the whole text) at 1.5 and 10 MB, after
// a few keys typed at both ends of the page:
// - Tidy HTML, Tidy All, and Indent Selection over Select All;
// - each command's own time until its result painted, beside the tail;
// - a Delete at the start of the second line (the page's <html> tag, whose level every line under it
//   follows), with nothing folded and with the <head> element folded: with a fold closed it must leave
//   the tail it leaves with none; and the folded one with Scintilla's own handling of fold changes, which
//   the editor leaves out (it read the lines above each changed line up to its fold header).
// The caret does not blink, so that the tail is the program's own work.
//
//   QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 build/bench/busy_tail_bench [delete] [sizes in MB...]
// ("delete": the Delete rows alone)

#include "app/application.h"
#include "app/win_main.h"
#include "bench_corpus.h"
#include "bench_start.h"
#include "bench_timing.h"
#include "lifecycle/command_line.h"
#include "platform/source_editor.h"
#include "startup/startup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QStyleHints>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

namespace {

using Sci = QsciScintillaBase;

void typeAt(SourceEditor &editor, long position, const QString &text)
{
    editor.SendScintilla(Sci::SCI_GOTOPOS, static_cast<unsigned long>(position));
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, c.toUpper().unicode(), Qt::NoModifier, QString(c));
        QApplication::sendEvent(&editor, &press);
        QKeyEvent release(QEvent::KeyRelease, c.toUpper().unicode(), Qt::NoModifier, QString(c));
        QApplication::sendEvent(&editor, &release);
        wait(20);
    }
}

Tail runCommand(winMain &w, const QString &handler, bool selectAll)
{
    Tail tail;
    SourceEditor &editor = *w.ScintillaControlMBS1();
    typeAt(editor, editor.byteLength(), QStringLiteral("xy"));
    untilQuiet();
    typeAt(editor, 0, QStringLiteral("xy"));
    untilQuiet();
    if (selectAll)
        editor.selectAll();
    const quint64 version = editor.textVersion();
    PaintWatch *watch = nullptr;
    const double started = now();
    w.runMenuAction(handler);
    // The command may finish later (a helper process): its paint is the first after the text changed.
    while (now() - started < 300000) {
        if (!watch && editor.textVersion() != version)
            watch = new PaintWatch(editor.viewport());
        if (watch && watch->painted)
            break;
        wait(1);
    }
    tail.command = now() - started;
    delete watch;
    const auto [lasted, cpu] = untilQuiet();
    tail.lasted = lasted;
    tail.cpu = cpu;
    return tail;
}

// A Delete at the start of the page's second line (the first character of its <html> tag, which changes the
// fold level of every line after it), with the <head> element folded or not, as the user folds it: until the
// change has painted, and the tail after it.
Tail deleteAtSecondLine(winMain &w, bool folded, bool scintillaFolds)
{
    Tail tail;
    SourceEditor &editor = *w.ScintillaControlMBS1();
    if (folded) {
        const long head = editor.SendScintilla(
            Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(editor.bytesFrom(0).toByteArray().indexOf("<head")));
        editor.SendScintilla(Sci::SCI_FOLDLINE, static_cast<unsigned long>(head), long(Sci::SC_FOLDACTION_CONTRACT));
        untilQuiet();
        if (editor.SendScintilla(Sci::SCI_GETLINEVISIBLE, static_cast<unsigned long>(head + 1)))
            std::fprintf(stderr, "the <head> element did not fold\n");
        // Scintilla's own handling of fold changes, as the editor once left it on while lines were hidden.
        if (scintillaFolds)
            editor.SendScintilla(Sci::SCI_SETAUTOMATICFOLD, static_cast<unsigned long>(editor.automaticFold()));
    }
    editor.SendScintilla(Sci::SCI_GOTOLINE, 1UL);
    untilQuiet();
    PaintWatch watch(editor.viewport());
    const double started = now();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(&editor, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(&editor, &release);
    while (!watch.painted && now() - started < 300000)
        wait(1);
    tail.command = now() - started;
    const auto [lasted, cpu] = untilQuiet();
    tail.lasted = lasted;
    tail.cpu = cpu;
    return tail;
}

} // namespace

int main(int argc, char **argv)
{
    prepareBenchEnvironment(BenchScreen::OffscreenUnlessGiven);
    App app(argc, argv);
    Startup::earlyStartup(app);
    QGuiApplication::styleHints()->setCursorFlashTime(0);
    std::vector<double> sizes;
    bool deletesOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "delete")
            deletesOnly = true;
        else
            sizes.push_back(std::max(1.0, atof(argv[i])));
    }
    if (sizes.empty())
        sizes = {1.5, 10};
    QTemporaryDir dir;
    const struct {
        const char *name, *handler;
        bool selectAll;
    } commands[] = {{"Tidy HTML", "FormatTidyHTML", false},
                    {"Tidy All", "FormatTidyAll", false},
                    {"Indent over Select All", "FormatIndentHTML", true}};
    std::printf("the window's thread after the command's result painted: processor time / how long until quiet "
                "(no 250 ms with more than 10 ms)\n");
    std::printf("%7s | %-24s | %-16s | %s\n", "MB", "command", "command (ms)", "busy tail: cpu s / lasted s");
    for (const double mb : sizes) {
        const QByteArray bytes = bookBodies(qsizetype(mb + 0.5));
        if (bytes.isEmpty()) {
            std::fprintf(stderr, "corpus file missing\n");
            return 1;
        }
        // 1.5 MB: the page itself, one body.
        const QByteArray page = mb < 2 ? bookBodies(0) : bytes;
        const QString path = dir.filePath(QStringLiteral("page-%1.html").arg(mb));
        for (const auto &command : commands) {
            if (deletesOnly)
                break;
            winMain *w = openWindowOn(path, page);
            if (!w)
                return 1;
            untilQuiet();
            const Tail tail = runCommand(*w, QString::fromLatin1(command.handler), command.selectAll);
            std::printf("%7.1f | %-24s | %16.0f | %6.2f / %6.2f\n", page.size() / 1048576.0, command.name, tail.command,
                        tail.cpu / 1000, tail.lasted / 1000);
            std::fflush(stdout);
            delete w;
        }
        const struct {
            const char *name;
            bool folded, scintillaFolds;
        } deletes[] = {{"Delete, nothing folded", false, false},
                       {"Delete, <head> folded", true, false},
                       {"  (by Scintilla's folds)", true, true}};
        for (const auto &d : deletes) {
            winMain *w = openWindowOn(path, page);
            if (!w)
                return 1;
            untilQuiet();
            const Tail tail = deleteAtSecondLine(*w, d.folded, d.scintillaFolds);
            std::printf("%7.1f | %-24s | %16.0f | %6.2f / %6.2f\n", page.size() / 1048576.0, d.name, tail.command,
                        tail.cpu / 1000, tail.lasted / 1000);
            std::fflush(stdout);
            delete w;
        }
    }
    return 0;
}
