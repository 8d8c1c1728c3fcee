// What the shown window costs while only a little of it moves, under a display (run it under Xvfb,
// QT_QPA_PLATFORM=xcb): for some seconds, the pixels the X server is asked to draw a second (an X damage
// listener on the root window: every drawing request, the program's and any other's), the drawings a
// second, and the processor time of the program with its page processes and of the X server, as % of one
// core, for
// - preview: the Preview tab on a page whose one CSS animation turns an 80x80 square;
// - chromium: the same page in Chromium (`chromium`, with its GPU off as the program's engine has it) in
//   a window of the same size, in the same X server, the program's window hidden;
// - wysiwyg: the WYSIWYG tab on the same page, where its animation does not run (a script of the page starts
//   it, and the WYSIWYG tab runs none), the caret blinking in its text;
// - edit: the Edit tab, its caret blinking.
// A blink draws the caret's rectangle: a few hundred pixels, some thousands with its line.
//
//   DISPLAY=:NN QT_QPA_PLATFORM=xcb QTWEBENGINE_DISABLE_SANDBOX=1 build/bench/repaint_bench
//       [seconds] [preview|chromium|wysiwyg|edit...]

#include "app/application.h"
#include "app/win_main.h"
#include "bench_start.h"
#include "bench_timing.h"
#include "platform/source_editor.h"
#include "platform/web_view.h"
#include "startup/startup.h"
#include "x_probes.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <cstdio>
#include <unistd.h>

namespace {

const char *const kAnimatedPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>One square</title>
<style>
body { font: 16px sans-serif; margin: 40px; }
#square { width: 80px; height: 80px; background: #3366cc; }
#square.turning { animation: turn 2s linear infinite; }
@keyframes turn { from { transform: rotate(0deg); } to { transform: rotate(360deg); } }
</style></head>
<body><p>One square turns; nothing else on the page moves.</p><div id="square"></div>
<p>A second paragraph, where the caret blinks.</p>
<script>document.getElementById('square').className = 'turning';</script></body></html>
)";

struct Figures {
    double pixelsPerSecond = 0, drawingsPerSecond = 0, ownCpu = 0, serverCpu = 0;
};

// Watches seconds long: the screen's drawings and the processor time of process and of the X server.
Figures measure(XDamageListener &damage, qint64 process, qint64 server, int seconds)
{
    const double pixels = damage.pixels();
    const long drawings = damage.drawings();
    const double own = processTreeCpuMs(process);
    const double x = server ? processTreeCpuMs(server) : 0;
    wait(seconds * 1000);
    Figures f;
    f.pixelsPerSecond = (damage.pixels() - pixels) / seconds;
    f.drawingsPerSecond = double(damage.drawings() - drawings) / seconds;
    f.ownCpu = 100 * (processTreeCpuMs(process) - own) / (seconds * 1000.0);
    f.serverCpu = server ? 100 * (processTreeCpuMs(server) - x) / (seconds * 1000.0) : 0;
    return f;
}

void report(const char *what, const Figures &f)
{
    std::printf("%-44s | %12.0f | %8.1f | %10.0f | %7.2f %% | %7.2f %% | %7.2f %%\n", what, f.pixelsPerSecond,
                f.drawingsPerSecond, f.drawingsPerSecond > 0 ? f.pixelsPerSecond / f.drawingsPerSecond : 0, f.ownCpu,
                f.serverCpu, f.ownCpu + f.serverCpu);
    std::fflush(stdout);
}

// Clicks a widget at a point, as the mouse does (a web view through the widget that takes its input).
void clickIn(QWidget *widget, QPoint at)
{
    QWidget *target = widget->focusProxy() ? widget->focusProxy() : widget;
    QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    QStandardPaths::setTestModeEnabled(true);
    prepareBenchEnvironment(BenchScreen::AsGiven);
    App app(argc, argv);
    Startup::earlyStartup(app);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    QStringList modes;
    for (int i = 2; i < argc; ++i)
        modes << QString::fromLatin1(argv[i]);
    if (modes.isEmpty())
        modes = {QStringLiteral("preview"), QStringLiteral("chromium"), QStringLiteral("wysiwyg"),
                 QStringLiteral("edit")};
    XDamageListener damage;
    if (!damage.ok()) {
        std::fprintf(stderr, "no X damage extension on this display (run under Xvfb, QT_QPA_PLATFORM=xcb)\n");
        return 1;
    }
    const qint64 server = xServerProcess();
    std::printf("platform %s; %d s each; the caret blinks every %d ms; X server process %lld\n",
                qPrintable(QGuiApplication::platformName()), seconds,
                QGuiApplication::styleHints()->cursorFlashTime() / 2, server);
    std::printf("%-44s | %12s | %8s | %10s | %9s | %9s | %9s\n", "", "pixels/s", "draws/s", "px/draw", "own cpu",
                "X cpu", "both");
    std::fflush(stdout);

    QTemporaryDir dir;
    const QString animated = dir.filePath(QStringLiteral("animated.html"));
    winMain *w = openWindowOn(animated, kAnimatedPage);
    if (!w)
        return 1;
    wait(3000);
    for (const QString &mode : modes) {
        if (mode == QLatin1String("preview")) {
            w->show();
            clickTab(*w, 2);
            wait(5000);
            report("Preview, one square turning", measure(damage, getpid(), server, seconds));
        } else if (mode == QLatin1String("wysiwyg")) {
            w->show();
            clickTab(*w, 1);
            wait(5000);
            // The caret in the second paragraph.
            WebView *view = &w->visualView();
            view->activateWindow();
            view->setFocus();
            clickIn(view, QPoint(80, 60));
            wait(2000);
            report("WYSIWYG, caret blinking", measure(damage, getpid(), server, seconds));
        } else if (mode == QLatin1String("edit")) {
            w->show();
            clickTab(*w, 0);
            wait(2000);
            w->ScintillaControlMBS1()->setFocus();
            wait(1000);
            report("Edit, caret blinking", measure(damage, getpid(), server, seconds));
        } else if (mode == QLatin1String("chromium")) {
            w->hide();
            wait(1000);
            QTemporaryDir profile;
            QProcess chromium;
            chromium.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            chromium.start(QStringLiteral("chromium"),
                           {QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                            QStringLiteral("--no-first-run"), QStringLiteral("--user-data-dir=") + profile.path(),
                            QStringLiteral("--window-size=1400,900"), QStringLiteral("--window-position=0,0"),
                            QStringLiteral("--app=") + QUrl::fromLocalFile(animated).toString()});
            if (!chromium.waitForStarted(10000)) {
                std::printf("%-44s | not started: %s\n", "Chromium", qPrintable(chromium.errorString()));
                continue;
            }
            wait(8000);
            report("Chromium, one square turning", measure(damage, chromium.processId(), server, seconds));
            chromium.terminate();
            chromium.waitForFinished(10000);
        }
    }
    delete w;
    return 0;
}
