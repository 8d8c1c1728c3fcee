// How long the window leaves the user's input waiting while it works, in the shown window at 1400x900 under a
// display (run it under Xvfb, QT_QPA_PLATFORM=xcb), on the book page with its body repeated (one document, 10
// MB unless told): keys (Shift, which changes nothing) put through the X server every 20 ms from the start of
// each step until 300 ms after its end, each timed from its sending until the program took it; the longest
// wait of a key, and the step's own time, for
// - Format > Tidy HTML (the helper process), until the Edit tab painted its result;
// - entering the Preview, until it shows the page loaded;
// - entering the WYSIWYG tab, until its page is loaded; and leaving it for the Edit tab after a key typed
//   there, until the Edit tab painted.
// A key that comes while the window waits shows the wait's progress prompt (its Cancel is not pressed here).
//
//   DISPLAY=:NN QT_QPA_PLATFORM=xcb QTWEBENGINE_DISABLE_SANDBOX=1 build/bench/input_bench [MB]

#include "app/application.h"
#include "app/win_main.h"
#include "bench_corpus.h"
#include "bench_start.h"
#include "bench_timing.h"
#include "platform/source_editor.h"
#include "platform/web_view.h"
#include "startup/startup.h"
#include "x_probes.h"

#include <QApplication>
#include <QKeyEvent>
#include <QStyleHints>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

namespace {

// Starts the step, runs the event loop until done() holds (bound: five minutes) and 300 ms more, the keys
// going out meanwhile: the step's time and the longest wait of a key, in ms.
std::pair<double, double> timed(XKeyProbe &keys, const std::function<void()> &step, const std::function<bool()> &done)
{
    keys.start(&now);
    const double started = now();
    step();
    while (!done() && now() - started < 300000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double took = now() - started;
    const double after = now();
    while (now() - after < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    keys.stop();
    wait(50);
    double longest = 0;
    for (const double waited : keys.waits(now()))
        longest = std::max(longest, waited);
    return {took, longest};
}

void report(const char *what, std::pair<double, double> figures)
{
    std::printf("%-40s | %10.0f | %10.0f\n", what, figures.first, figures.second);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    prepareBenchEnvironment(BenchScreen::AsGiven);
    App app(argc, argv);
    Startup::earlyStartup(app);
    QGuiApplication::styleHints()->setCursorFlashTime(0);
    XKeyProbe keys(0xffe1, 20);
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !keys.ok()) {
        std::fprintf(stderr, "no X display with XTEST (run under Xvfb, QT_QPA_PLATFORM=xcb)\n");
        return 1;
    }
    const qsizetype megabytes = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    const QByteArray page = bookBodies(megabytes);
    if (page.isEmpty()) {
        std::fprintf(stderr, "corpus file missing\n");
        return 1;
    }
    QTemporaryDir dir;
    winMain *w = openWindowOn(dir.filePath(QStringLiteral("page.html")), page);
    if (!w)
        return 1;
    SourceEditor &editor = *w->ScintillaControlMBS1();
    wait(3000);
    std::printf("%.1f MB; keys every 20 ms\n%-40s | %10s | %10s\n", page.size() / 1048576.0, "", "step (ms)",
                "key (ms)");

    {
        const quint64 version = editor.textVersion();
        PaintWatch *watch = nullptr;
        report("Tidy HTML, until painted",
               timed(
                   keys, [&] { w->runMenuAction(QStringLiteral("FormatTidyHTML")); },
                   [&] {
                       if (!watch && editor.textVersion() != version)
                           watch = new PaintWatch(editor.viewport());
                       return watch && watch->painted;
                   }));
        delete watch;
    }
    wait(2000);
    WebView &preview = w->previewView();
    report("entering the Preview, until shown",
           timed(
               keys, [&] { clickTab(*w, 2); }, [&] { return preview.isVisible() && preview.isLoaded(); }));
    clickTab(*w, 0);
    wait(2000);
    WebView &visual = w->visualView();
    report("entering the WYSIWYG tab, until loaded",
           timed(
               keys, [&] { clickTab(*w, 1); }, [&] { return visual.isLoaded(); }));
    wait(3000);
    // A key in the page, as typing there gives it.
    QWidget *page0 = visual.focusProxy() ? visual.focusProxy() : &visual;
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent key(type, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(page0, &key);
    }
    wait(2000);
    {
        PaintWatch *watch = nullptr;
        report("leaving it after a key, until painted",
               timed(
                   keys,
                   [&] {
                       watch = new PaintWatch(editor.viewport());
                       clickTab(*w, 0);
                   },
                   [&] { return watch->painted; }));
        delete watch;
    }
    delete w;
    return 0;
}
