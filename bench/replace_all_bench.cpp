// The find window's Replace All in the shown window at 1400x900, on the book page with its body repeated to
// 10 MB (one document), beside Python's re.sub making the same change of the same text (its own time for
// the substitution alone, the text already read), for a plain word (`the` to `THE`, case ignored as the
// window ignores it) and a regular expression (t(h)e to T\1E): from the press of Replace All until the editor
// painted the result, then the Undo from the Edit menu until painted, and the Redo (SCI_REDO, as the
// editor's Ctrl+Shift+Z sends it; undone again after) until painted; for each, how long the window left the
// user's input waiting: keys (Shift, which changes nothing) put through the X server every 20 ms from the
// press until 300 ms after the paint, while the editor colours the changed text, each timed from its sending
// until the program took it (the longest wait of a key, and the median of the longest); and whether the caret
// and the view stayed where the user was (the caret in the middle of the page), after Replace All and after
// its Undo and Redo ("kept by both"); and the longest wait of a key in all rounds. Without an X display
// (QT_QPA_PLATFORM=offscreen) no key is timed.
//
//   DISPLAY=:NN QT_QPA_PLATFORM=xcb QTWEBENGINE_DISABLE_SANDBOX=1 build/bench/replace_all_bench [rounds] [MB]

#include "app/application.h"
#include "app/win_main.h"
#include "bench_corpus.h"
#include "bench_start.h"
#include "bench_timing.h"
#include "dialogs/find/find_window.h"
#include "lifecycle/command_line.h"
#include "platform/source_editor.h"
#include "startup/startup.h"
#include "x_probes.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStyleHints>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using Sci = QsciScintillaBase;

// The keys put through the X server while a step is timed (null without a display).
XKeyProbe *g_keys = nullptr;

// How long the window is watched after the paint.
constexpr int kAfterPaintMs = 300;

struct Step {
    double ms = 0, stalled = 0; // until painted; the longest a key waited for the program
};

// Runs action, then the event loop until the editor painted after it.
template <typename Action> Step timed(SourceEditor &editor, Action action)
{
    Step step;
    if (g_keys)
        g_keys->start(&now);
    PaintWatch paint(editor.viewport());
    QElapsedTimer t;
    t.start();
    action();
    while (!paint.painted && t.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    step.ms = ms(t);
    // The window's waits go on after the paint while the editor colours the changed text: they count too.
    QElapsedTimer after;
    after.start();
    while (after.elapsed() < kAfterPaintMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (g_keys) {
        g_keys->stop();
        // The last key's answer, should it still be on its way.
        wait(50);
        for (const double waited : g_keys->waits(now()))
            step.stalled = std::max(step.stalled, waited);
    }
    return step;
}

// Python's time for re.sub over the file's text, in ms, and its count of replacements.
std::pair<double, long> python(const QString &path, const char *pattern, const char *replacement, int rounds)
{
    const QString script = QStringLiteral(
        "import re, sys, time\n"
        "t = open(sys.argv[1], encoding='utf-8', newline='').read()\n"
        "p = re.compile(sys.argv[2], re.IGNORECASE)\n"
        "best = []\n"
        "for i in range(int(sys.argv[4])):\n"
        "    s = time.perf_counter(); u, n = p.subn(sys.argv[3], t); best.append(time.perf_counter() - s)\n"
        "best.sort(); print(best[len(best) // 2] * 1000, n)\n");
    QProcess p;
    p.start(QStringLiteral("python3"),
            {QStringLiteral("-c"), script, path, QString::fromLatin1(pattern), QString::fromLatin1(replacement),
             QString::number(rounds)});
    p.waitForFinished(600000);
    const QList<QByteArray> out = p.readAllStandardOutput().trimmed().split(' ');
    return {out.value(0).toDouble(), out.value(1).toLong()};
}

} // namespace

int main(int argc, char **argv)
{
    prepareBenchEnvironment(BenchScreen::OffscreenUnlessGiven);
    App app(argc, argv);
    Startup::earlyStartup(app);
    QGuiApplication::styleHints()->setCursorFlashTime(0);
    // Shift, which changes nothing.
    XKeyProbe keys(0xffe1, 20);
    if (QGuiApplication::platformName() == QLatin1String("xcb") && keys.ok())
        g_keys = &keys;
    else
        std::printf("no X display with XTEST: no key is timed\n");
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const int megabytes = argc > 2 ? std::max(1, atoi(argv[2])) : 10;
    const QByteArray bytes = bookBodies(megabytes);
    if (bytes.isEmpty()) {
        std::fprintf(stderr, "corpus file missing\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.html"));
    winMain *w = openWindowOn(path, bytes);
    if (!w)
        return 1;
    SourceEditor &editor = *w->ScintillaControlMBS1();
    wait(2000);

    const struct {
        const char *name, *find, *replace, *pyFind, *pyReplace;
        bool regex;
    } cases[] = {{"plain", "the", "THE", "the", "THE", false}, {"regex", "t\\(h\\)e", "T\\1E", "t(h)e", "T\\1E", true}};
    std::printf("%.1f MB, rounds: %d; times in ms, medians; in brackets the longest a key waited for the window\n",
                bytes.size() / 1048576.0, rounds);
    std::printf("%-6s | %-10s | %-22s | %-22s | %-22s | %-8s | %s\n", "", "python", "Replace All (key)", "Undo (key)",
                "Redo (key)", "ratio", "caret, view kept; Undo, Redo; matches");
    for (const auto &c : cases) {
        const auto [pyMs, pyCount] = python(path, c.pyFind, c.pyReplace, rounds);
        std::vector<double> replaceMs, replaceStall, undoMs, undoStall, redoMs, redoStall;
        bool kept = true, undone = true, keptByUndo = true;
        long matches = 0;
        const QString original = editor.documentText();
        for (int r = 0; r < rounds; ++r) {
            // The user is reading the middle of the page, the caret on a line there.
            const long lines = editor.SendScintilla(Sci::SCI_GETLINECOUNT);
            const long caret = editor.SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(lines / 2));
            editor.SendScintilla(Sci::SCI_GOTOPOS, static_cast<unsigned long>(caret));
            editor.SendScintilla(Sci::SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(lines / 2 - 10));
            const long top = editor.SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE);
            wait(500);
            w->runMenuAction(QStringLiteral("EditFind"));
            FindWindow *f = w->myFindWindow;
            if (!f)
                return 1;
            f->FindField()->setText(QString::fromLatin1(c.find));
            f->ReplaceField()->setText(QString::fromLatin1(c.replace));
            f->CheckRegEx()->setChecked(c.regex);
            const long before = editor.byteLength();
            const Step replace = timed(editor, [&] { f->ReplaceAllButton()->click(); });
            replaceMs.push_back(replace.ms);
            replaceStall.push_back(replace.stalled);
            // What the replacements wrote: THE, or ThE where the group took a lower-case h.
            const auto written = [](const QString &t) {
                return t.count(QLatin1String("THE")) + t.count(QLatin1String("ThE"));
            };
            matches = long(written(editor.documentText()) - written(original));
            const long lineOfCaret =
                editor.SendScintilla(Sci::SCI_LINEFROMPOSITION, editor.SendScintilla(Sci::SCI_GETCURRENTPOS));
            kept = kept && lineOfCaret == lines / 2 && editor.SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE) == top
                && editor.byteLength() == before;
            f->close();
            wait(300);
            const Step undo = timed(editor, [&] { w->runMenuAction(QStringLiteral("EditUndo")); });
            undoMs.push_back(undo.ms);
            undoStall.push_back(undo.stalled);
            undone = undone && editor.documentText() == original;
            const auto viewKept = [&] {
                return editor.SendScintilla(Sci::SCI_LINEFROMPOSITION, editor.SendScintilla(Sci::SCI_GETCURRENTPOS))
                    == lines / 2
                    && editor.SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE) == top;
            };
            keptByUndo = keptByUndo && viewKept();
            wait(500);
            const Step redo = timed(editor, [&] { editor.SendScintilla(Sci::SCI_REDO); });
            redoMs.push_back(redo.ms);
            redoStall.push_back(redo.stalled);
            undone = undone && written(editor.documentText()) - written(original) == matches;
            keptByUndo = keptByUndo && viewKept();
            timed(editor, [&] { editor.SendScintilla(Sci::SCI_UNDO); });
            undone = undone && editor.documentText() == original;
            wait(500);
        }
        const double replace = median(replaceMs);
        std::printf("%-6s | %10.0f | %9.0f (%9.0f) | %9.0f (%9.0f) | %9.0f (%9.0f) | %4.2f %4.2f | %s, %s, %s; %ld "
                    "(python %ld); longest wait of a key in Replace All %.0f\n",
                    c.name, pyMs, replace, median(replaceStall), median(undoMs), median(undoStall), median(redoMs),
                    median(redoStall), pyMs > 0 ? replace / pyMs : 0, pyMs > 0 ? median(undoMs) / pyMs : 0,
                    kept ? "yes" : "NO", undone ? "undone" : "NOT UNDONE", keptByUndo ? "kept by both" : "NOT KEPT",
                    matches, pyCount, *std::max_element(replaceStall.begin(), replaceStall.end()));
        std::fflush(stdout);
    }
    delete w;
    return 0;
}
