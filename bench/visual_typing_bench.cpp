// Typing and commands in the WYSIWYG tab, on the user's path in the shown window (run it under a display):
// from the X key event reaching the program until the view has painted the change ("paint"), and until the
// program and its page processes are idle again ("idle": no 250 ms in which they took more than 10 ms of
// processor time), beside a bare QWebEngineView holding the same page made editable, and the Edit tab. For
// the book page of the corpus (1.5 MB) and the page repeated to 10 MB:
// - keys: a key at the start, in the middle and at the end of the page (the median of keys at each place;
//   the page's processor time for it in brackets), then leaving for the Edit tab after them, until the Edit
//   tab has painted;
// - heading: Heading H2 over Select All (the bare view's own formatBlock over its select-all), until painted
//   and until idle, and leaving for the Edit tab after it;
// - memory: what the program and its page processes hold (proportional set size) after both the WYSIWYG and
//   the Preview tabs were shown and the Edit tab is shown again, beside the bare view's page process, and the
//   program's own process on the Edit tab before the visit;
// - back (alone, as it makes no bare view): the program's own process (resident and proportional set size)
//   on the Edit tab, and back there after keys typed in the WYSIWYG tab and a visit to the Preview: within
//   10 % of the first.
// The keys are X events (xdotool, through the X server to the focused window), as the user's are; the caret
// does not blink, so that the first paint after a key is the key's.
//
//   DISPLAY=:NN QT_QPA_PLATFORM=xcb QTWEBENGINE_DISABLE_SANDBOX=1 build/bench/visual_typing_bench
//       [keys] [sizes in MB...] [keys|heading|memory|lead|back...] [bodies]
// ("lead": the bare view's keys also with the engine's typing command closed after each key, and with
// spelling checks off)
// ("bodies": the book page with its body repeated, one document, in place of whole pages repeated)

#include "app/application.h"
#include "app/win_main.h"
#include "bench_corpus.h"
#include "bench_start.h"
#include "bench_timing.h"
#include "lifecycle/command_line.h"
#include "platform/source_editor.h"
#include "platform/tab_bar.h"
#include "platform/web_view.h"
#include "startup/startup.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMouseEvent>
#include <QProcess>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Sci = QsciScintillaBase;

// Processor time a process has taken (user and system), in ms; 0 when it cannot be read.
double processCpuMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return (fields[11].toDouble() + fields[12].toDouble()) * 1000.0 / sysconf(_SC_CLK_TCK);
}

// A process's proportional set size in MiB (its share of memory it shares with others), 0 when unknown.
double pssMiB(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith("Pss:"))
            return line.mid(4).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

// A process's resident set (VmRSS) in MiB, 0 when unknown.
double rssMiB(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

// This process and every process below it.
std::vector<qint64> processTree()
{
    std::vector<qint64> tree{getpid()};
    for (size_t i = 0; i < tree.size(); ++i) {
        const QDir tasks(QStringLiteral("/proc/%1/task").arg(tree[i]));
        for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile children(tasks.filePath(task) + QStringLiteral("/children"));
            if (!children.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray &child : children.readAll().split(' '))
                if (const qint64 pid = child.trimmed().toLongLong(); pid > 0)
                    tree.push_back(pid);
        }
    }
    return tree;
}

double treeCpuMs()
{
    double sum = 0;
    for (const qint64 pid : processTree())
        sum += processCpuMs(pid);
    return sum;
}

// Notes when the first key press arrives at the program after arm(), and the first paint of a widget after
// that.
class KeyToPaint : public QObject {
public:
    void arm(QWidget *painted)
    {
        m_painted = painted;
        keyAt = paintAt = -1;
    }
    double keyAt = -1, paintAt = -1;

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && keyAt < 0)
            keyAt = now();
        else if (event->type() == QEvent::Paint && object == m_painted && keyAt >= 0 && paintAt < 0)
            paintAt = now();
        return false;
    }

private:
    QWidget *m_painted = nullptr;
};

KeyToPaint *g_watch = nullptr;

// Runs the event loop until the program and its processes took less than 10 ms of processor time in 250
// ms, at most ten minutes; answers when that quiet spell began.
double untilIdle()
{
    double quietSince = now(), cpu = treeCpuMs();
    while (now() - quietSince < 250 && now() < quietSince + 600000) {
        const double round = now();
        while (now() - round < 50)
            wait(10);
        const double c = treeCpuMs();
        if (c - cpu > 10 * (now() - quietSince) / 250.0 + 2) {
            quietSince = now();
            cpu = c;
        }
    }
    return quietSince;
}

void settle()
{
    untilIdle();
}

// Sends keys (xdotool's names: "x", "ctrl+a") to the focused window through the X server.
bool xKeys(const QString &keys)
{
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}) == 0;
}

struct Timing {
    double paint = -1, idle = -1, pageCpu = 0;
};

// Types one key as an X event and waits for the widget's paint after it, then for the processes to be idle.
Timing typedKey(QWidget *painted, qint64 pagePid, const QString &key = QStringLiteral("x"))
{
    Timing timing;
    g_watch->arm(painted);
    const double cpu = processCpuMs(pagePid);
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), key});
    const double started = now();
    while ((g_watch->keyAt < 0 || g_watch->paintAt < 0) && now() - started < (g_watch->keyAt < 0 ? 10000 : 600000))
        wait(1);
    xdotool.waitForFinished();
    if (g_watch->keyAt < 0 || g_watch->paintAt < 0) {
        std::fprintf(stderr, "%s\n",
                     g_watch->keyAt < 0 ? "the key did not reach the program" : "no paint after the key");
        return timing;
    }
    timing.paint = g_watch->paintAt - g_watch->keyAt;
    timing.idle = std::max(untilIdle(), g_watch->paintAt) - g_watch->keyAt;
    timing.pageCpu = processCpuMs(pagePid) - cpu;
    return timing;
}

// Runs a script in the page's application world and waits for its answer.
QVariant runIn(QWebEnginePage *page, const QString &script)
{
    QVariant answer;
    bool done = false;
    page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [&](const QVariant &v) {
        answer = v;
        done = true;
    });
    const double started = now();
    while (!done && now() - started < 600000)
        wait(1);
    return answer;
}

const char *const kPlaces[] = {"start", "middle", "end"};

// Puts the caret after the first character of the first, middle or last paragraph of the body, shown.
bool placeCaret(QWebEnginePage *page, int place)
{
    const QString script =
        QStringLiteral("(function (where) { var all = document.body.querySelectorAll('p'), p = where === 0 ? "
                       "all[0] : where === 2 ? all[all.length - 1] : all[Math.floor(all.length / 2)];"
                       "if (!p) return false; var n = document.createTreeWalker(p, "
                       "NodeFilter.SHOW_TEXT).nextNode(); if (!n) return false; document.body.focus();"
                       "p.scrollIntoView({block: 'center'}); window.getSelection().collapse(n, "
                       "Math.min(1, n.data.length)); return true; })(%1)")
            .arg(place);
    return runIn(page, script).toBool();
}

struct KeyRows {
    std::vector<Timing> keys[3];
    Timing leave;
};

// between, when given, runs after each key (untimed).
KeyRows typeInView(QWebEngineView &view, int keys, const std::function<void()> &between = {})
{
    KeyRows rows;
    QWidget *painted = view.focusProxy() ? view.focusProxy() : &view;
    for (int place = 0; place < 3; ++place) {
        view.setFocus();
        if (!placeCaret(view.page(), place)) {
            std::fprintf(stderr, "no paragraph to type in at the %s\n", kPlaces[place]);
            continue;
        }
        settle();
        for (int k = 0; k < keys; ++k) {
            rows.keys[place].push_back(typedKey(painted, view.page()->renderProcessPid()));
            if (between) {
                between();
                settle();
            }
        }
    }
    return rows;
}

// Clicks the Edit tab: until the editor has painted, and until everything is idle.
Timing leaveForEdit(winMain &w)
{
    Timing timing;
    PaintWatch watch(w.ScintillaControlMBS1()->viewport());
    const double started = now();
    clickTab(w, 0);
    while (!watch.painted && now() - started < 600000)
        wait(1);
    timing.paint = now() - started;
    timing.idle = untilIdle() - started;
    return timing;
}

bool enterTab(winMain &w, int index)
{
    clickTab(w, index);
    WebView *view = index == 1 ? w.HTMLViewerWYSIWYG() : &w.previewView();
    const bool loaded = view->waitForLoad();
    settle();
    return loaded;
}

std::string cell(const std::vector<Timing> &v)
{
    if (v.empty())
        return "-";
    std::vector<double> paint, cpu;
    for (const Timing &t : v) {
        paint.push_back(t.paint);
        cpu.push_back(t.pageCpu);
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%6.1f (%5.1f)", median(paint), median(cpu));
    return buffer;
}

std::string cell(const Timing &t)
{
    char buffer[64];
    if (t.paint < 0)
        return "-";
    std::snprintf(buffer, sizeof buffer, "%7.0f / %7.0f", t.paint, t.idle);
    return buffer;
}

void printKeys(const char *what, double mb, const KeyRows &rows)
{
    std::printf("%6.1f | %-22s | %-15s | %-15s | %-15s | %s\n", mb, what, cell(rows.keys[0]).c_str(),
                cell(rows.keys[1]).c_str(), cell(rows.keys[2]).c_str(), cell(rows.leave).c_str());
    std::fflush(stdout);
}

// The Heading H2 command over Select All, through the toolbar's popup, as the user runs it.
Timing headingOverAll(winMain &w)
{
    Timing timing;
    WebView *view = w.HTMLViewerWYSIWYG();
    QWidget *painted = view->focusProxy() ? view->focusProxy() : view;
    view->setFocus();
    xKeys(QStringLiteral("ctrl+a"));
    settle();
    PaintWatch watch(painted);
    const double started = now();
    QComboBox &box = w.requiredControl<QComboBox>(QStringLiteral("popWYSIWYGHeading"));
    w.setUpdatingPopupSelection(true);
    box.setCurrentIndex(3);
    w.setUpdatingPopupSelection(false);
    w.invokeHandler(QStringLiteral("popWYSIWYGHeading_SelectionChanged"));
    while (!watch.painted && now() - started < 600000)
        wait(1);
    timing.paint = now() - started;
    timing.idle = untilIdle() - started;
    return timing;
}

Timing bareHeadingOverAll(QWebEngineView &bare)
{
    // The engine's own formatBlock over a whole large page can take minutes: it is given one.
    constexpr double kBound = 60000;
    Timing timing;
    QWidget *painted = bare.focusProxy() ? bare.focusProxy() : &bare;
    bare.setFocus();
    xKeys(QStringLiteral("ctrl+a"));
    settle();
    PaintWatch watch(painted);
    const double started = now();
    bool answered = false;
    bare.page()->runJavaScript(QStringLiteral("document.execCommand('formatBlock', false, 'h2')"),
                               QWebEngineScript::ApplicationWorld, [&answered](const QVariant &) { answered = true; });
    while ((!answered || !watch.painted) && now() - started < kBound)
        wait(1);
    timing.paint = now() - started;
    if (timing.paint >= kBound) {
        timing.idle = timing.paint;
        return timing;
    }
    timing.idle = untilIdle() - started;
    return timing;
}

bool bareLoad(QWebEngineView &view, const QString &path)
{
    bool ok = false, done = false;
    const QMetaObject::Connection c = QObject::connect(&view, &QWebEngineView::loadFinished, [&](bool success) {
        ok = success;
        done = true;
    });
    view.load(QUrl::fromLocalFile(path));
    while (!done)
        wait(1);
    QObject::disconnect(c);
    return ok;
}

struct Options {
    int keys = 5;
    std::vector<qsizetype> sizes;
    bool typing = false, heading = false, memory = false;
    bool bodies = false; // the page's body repeated in one document instead of whole pages
    bool lead = false;   // the bare view's keys, also with its typing closed after each and without spelling
    bool back = false;   // the own process's memory back on the Edit tab after both tabs (no bare view first)
};

// The program's own process on the Edit tab, and again after a visit to the WYSIWYG tab with keys typed at
// the start, middle and end of the page, and one to the Preview tab, back on the Edit tab: no bare view is
// made before, so that the first figure is the Edit tab's alone.
void measureReturn(const QString &path, double mb, int keys)
{
    ReadCommandLine::setProcessArguments({QStringLiteral("bench"), path});
    winMain *w = winMain::instance();
    w->resize(1000, 700);
    w->show();
    w->activateWindow();
    settle();
    const double rssBefore = rssMiB(getpid()), pssBefore = pssMiB(getpid());
    if (enterTab(*w, 1)) {
        typeInView(*w->HTMLViewerWYSIWYG(), keys);
        if (enterTab(*w, 2)) {
            clickTab(*w, 0);
            settle();
        }
    }
    // The program's own work after the visit may end a few seconds later (a text given back, its copies let go).
    wait(3000);
    settle();
    const double rssAfter = rssMiB(getpid()), pssAfter = pssMiB(getpid());
    std::printf("%6.1f | back on the Edit tab after WYSIWYG (%d keys at each of 3 places) and the Preview: own "
                "process %.0f MiB resident (%.0f on the Edit tab before, %+.1f %%), %.0f MiB proportional (%.0f "
                "before, %+.1f %%)\n",
                mb, keys, rssAfter, rssBefore, 100 * (rssAfter / rssBefore - 1), pssAfter, pssBefore,
                100 * (pssAfter / pssBefore - 1));
    std::fflush(stdout);
    delete w;
}

void measure(qsizetype megabytes, const Options &options, QTemporaryDir &dir)
{
    const QByteArray bytes = options.bodies ? bookBodies(megabytes) : bookPages(megabytes);
    const double mb = bytes.size() / 1048576.0;
    const QString path = dir.filePath(QStringLiteral("page-%1.html").arg(megabytes));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return;
    out.close();
    wait(3000); // the window title's change test keeps reading a file written in the last seconds
    if (options.back) {
        measureReturn(path, mb, options.keys);
        return;
    }

    double bareMiB = 0;
    {
        QWebEngineView bare;
        bare.resize(1000, 700);
        bare.show();
        bare.activateWindow();
        if (!bareLoad(bare, path))
            std::fprintf(stderr, "the bare view did not load the page\n");
        runIn(bare.page(), QStringLiteral("document.body.contentEditable = 'true'"));
        settle();
        bareMiB = pssMiB(bare.page()->renderProcessPid());
        if (options.typing || options.lead) {
            KeyRows rows = typeInView(bare, options.keys);
            printKeys("bare view, key", mb, rows);
        }
        if (options.lead) {
            // The same keys with the engine's typing command closed after each (the selection set again
            // where it is, as a script or a click sets it), and with spelling checks off.
            const QString reselect = QStringLiteral("var s = window.getSelection(); s.collapse(s.focusNode, "
                                                    "s.focusOffset); true");
            printKeys("bare, typing closed", mb, typeInView(bare, options.keys, [&] { runIn(bare.page(), reselect); }));
            runIn(bare.page(), QStringLiteral("document.body.spellcheck = false"));
            printKeys("bare, no spelling", mb, typeInView(bare, options.keys));
        }
        if (options.heading) {
            KeyRows rows;
            rows.leave = bareHeadingOverAll(bare);
            std::printf("%6.1f | %-22s | %-15s | %-15s | %-15s | %s%s\n", mb, "bare view, formatBlock", "", "", "",
                        cell(rows.leave).c_str(), rows.leave.paint >= 60000 ? " (stopped: not done in 60 s)" : "");
            std::fflush(stdout);
        }
    }
    settle();

    ReadCommandLine::setProcessArguments({QStringLiteral("bench"), path});
    winMain *w = winMain::instance();
    w->resize(1000, 700);
    w->show();
    w->activateWindow();
    settle();
    const double editTabMiB = pssMiB(getpid()); // the program's own process, before any other tab was shown
    if (options.typing) {
        SourceEditor *editor = w->ScintillaControlMBS1();
        KeyRows edit;
        const long length = editor->SendScintilla(Sci::SCI_GETLENGTH);
        for (int place = 0; place < 3; ++place) {
            const long at = editor->characterStartAtOrBefore(place * length / 2);
            editor->setFocus();
            editor->SendScintilla(Sci::SCI_GOTOPOS, static_cast<unsigned long>(at));
            settle();
            for (int k = 0; k < options.keys; ++k)
                edit.keys[place].push_back(typedKey(editor->viewport(), 0));
        }
        printKeys("Edit tab, key", mb, edit);
        editor->undo();

        KeyRows visual;
        if (enterTab(*w, 1)) {
            visual = typeInView(*w->HTMLViewerWYSIWYG(), options.keys);
            visual.leave = leaveForEdit(*w);
        }
        printKeys("WYSIWYG tab, key/leave", mb, visual);
    }
    if (options.heading && enterTab(*w, 1)) {
        const Timing heading = headingOverAll(*w);
        const QString left = w->HTMLViewerWYSIWYG()
                                 ->evaluate(QStringLiteral("return document.body.getElementsByTagName('p').length + ' "
                                                           "of ' + (document.body.getElementsByTagName('p').length + "
                                                           "document.body.getElementsByTagName('h2').length);"))
                                 .text;
        const Timing leave = leaveForEdit(*w);
        std::printf("%6.1f | %-22s | %-15s | %-15s | %-15s | %s (paragraphs left: %s)\n", mb, "WYSIWYG, H2 over all",
                    "", "", "", cell(heading).c_str(), qPrintable(left));
        std::printf("%6.1f | %-22s | %-15s | %-15s | %-15s | %s\n", mb, "  leave after it", "", "", "",
                    cell(leave).c_str());
        std::fflush(stdout);
    }
    if (options.memory && enterTab(*w, 1) && enterTab(*w, 2)) {
        clickTab(*w, 0);
        settle();
        double whole = 0;
        for (const qint64 pid : processTree())
            whole += pssMiB(pid);
        std::printf("%6.1f | memory after both tabs: whole program %.0f MiB (its own process %.0f, %.0f before the "
                    "visit; WYSIWYG page %.0f, Preview page %.0f); bare view's page %.0f MiB\n",
                    mb, whole, pssMiB(getpid()), editTabMiB, pssMiB(w->HTMLViewerWYSIWYG()->page()->renderProcessPid()),
                    pssMiB(w->previewView().page()->renderProcessPid()), bareMiB);
        std::fflush(stdout);
    }
    delete w;
}

} // namespace

int main(int argc, char **argv)
{
    prepareBenchEnvironment(BenchScreen::AsGiven);
    App app(argc, argv);
    Startup::earlyStartup(app);
    // No caret blink: the first paint after a key is the key's.
    QGuiApplication::styleHints()->setCursorFlashTime(0);
    if (bookPages(1).isEmpty()) {
        std::fprintf(stderr, "corpus file missing\n");
        return 1;
    }
    Options options;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg = argv[i];
        if (arg == "keys")
            options.typing = true;
        else if (arg == "heading")
            options.heading = true;
        else if (arg == "memory")
            options.memory = true;
        else if (arg == "bodies")
            options.bodies = true;
        else if (arg == "lead")
            options.lead = true;
        else if (arg == "back")
            options.back = true;
        else if (i == 1)
            options.keys = std::max(1, arg.toInt());
        else
            options.sizes.push_back(std::max(1, arg.toInt()));
    }
    if (!options.typing && !options.heading && !options.memory && !options.lead && !options.back)
        options.typing = options.heading = options.memory = true;
    if (options.sizes.empty())
        options.sizes = {1, 10};
    KeyToPaint watch;
    g_watch = &watch;
    app.installEventFilter(&watch);

    QTemporaryDir dir;
    std::printf("platform %s; times in ms; keys: the median of %d keys at each place from the X key event to the "
                "first paint (the page process's processor time for it); leave and commands: until painted / "
                "until idle\n",
                qPrintable(QGuiApplication::platformName()), options.keys);
    std::printf("%6s | %-22s | %-15s | %-15s | %-15s | %s\n", "MB", "", "start", "middle", "end",
                "leave (paint / idle)");
    for (const qsizetype mb : options.sizes)
        measure(mb, options, dir);
    return 0;
}
