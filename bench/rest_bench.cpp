// What a window takes at rest with its caret blinking, in the shown window (run it under a display,
// QT_QPA_PLATFORM=xcb): the processor time of the whole process (every thread) over some seconds, as % of
// one core, and the paints its widgets receive meanwhile (how many a second, and the area they cover a
// second, in pixels), for
// - the program's window on the Edit tab after a visit to the WYSIWYG and the Preview tabs, on the page;
// - a plain QsciScintilla alone in a window of the same size, holding the same page;
// - the same with a QWebEngineView beside it in a QStackedWidget, shown once on a small page and then
//   hidden, as the program's web views are on the Edit tab, with the scene graph the program chose (Qt
//   Quick's software one). With Qt Quick's OpenGL one (QT_QUICK_BACKEND=rhi) a window that held a web view
//   is composed whole through OpenGL at every flush, a caret blink's too, though the paints stay as small.
// The page is the book page of the corpus with its body repeated to the size asked (10 MB unless told).
//
//   DISPLAY=:NN QT_QPA_PLATFORM=xcb QTWEBENGINE_DISABLE_SANDBOX=1 build/bench/rest_bench [seconds] [MB]

#include "app/application.h"
#include "app/win_main.h"
#include "bench_corpus.h"
#include "bench_start.h"
#include "bench_timing.h"
#include "lifecycle/command_line.h"
#include "platform/source_editor.h"
#include "startup/startup.h"

#include <QApplication>
#include <QFile>
#include <QPaintEvent>
#include <QQuickWindow>
#include <QStackedWidget>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <Qsci/qsciscintilla.h>
#include <cstdio>
#include <unistd.h>

namespace {

// Processor time of this process, every thread, in ms.
double processCpuMs()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return (fields[11].toDouble() + fields[12].toDouble()) * 1000.0 / sysconf(_SC_CLK_TCK);
}

// Counts the paints every widget receives, and the pixels they cover.
class PaintCounter : public QObject {
public:
    long paints = 0;
    double pixels = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            for (const QRect &r : static_cast<QPaintEvent *>(event)->region())
                pixels += double(r.width()) * r.height();
        }
        return false;
    }
};

PaintCounter *g_counter = nullptr;

void measure(const QString &what, QWidget *window, QWidget *focus, int seconds)
{
    window->activateWindow();
    focus->setFocus();
    wait(2000);
    const long paints = g_counter->paints;
    const double pixels = g_counter->pixels;
    const double cpu = processCpuMs();
    wait(seconds * 1000);
    const double used = processCpuMs() - cpu;
    std::printf("%-40s | %6.2f %% | %6.1f | %10.0f | %s\n", qPrintable(what), 100 * used / (seconds * 1000.0),
                (g_counter->paints - paints) / double(seconds), (g_counter->pixels - pixels) / seconds,
                QApplication::focusWidget() == focus ? "focused" : "NOT FOCUSED (no blink)");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    prepareBenchEnvironment(BenchScreen::AsGiven);
    App app(argc, argv);
    Startup::earlyStartup(app);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    const qsizetype megabytes = argc > 2 ? std::max(1, atoi(argv[2])) : 10;
    const QByteArray page = bookBodies(megabytes);
    if (page.isEmpty()) {
        std::fprintf(stderr, "corpus file missing\n");
        return 1;
    }
    PaintCounter counter;
    g_counter = &counter;
    app.installEventFilter(&counter);
    std::printf("platform %s; %.1f MB; at rest for %d s, the caret blinking every %d ms\n",
                qPrintable(QGuiApplication::platformName()), page.size() / 1048576.0, seconds,
                QGuiApplication::styleHints()->cursorFlashTime() / 2);
    std::fflush(stdout);
    std::printf("%-40s | %8s | %6s | %10s |\n", "", "cpu", "paints/s", "pixels/s");

    QTemporaryDir dir;
    winMain *w = openWindowOn(dir.filePath(QStringLiteral("page.html")), page);
    if (!w)
        return 1;
    wait(3000);
    clickTab(*w, 1);
    wait(5000);
    clickTab(*w, 2);
    wait(5000);
    clickTab(*w, 0);
    measure(QStringLiteral("the program, Edit tab after both others"), w, w->ScintillaControlMBS1(), seconds);
    delete w;

    {
        QWidget window;
        window.resize(1400, 900);
        auto *stack = new QStackedWidget(&window);
        stack->resize(window.size());
        auto *plain = new QsciScintilla;
        plain->setUtf8(true);
        plain->setText(QString::fromUtf8(page));
        stack->addWidget(plain);
        window.show();
        measure(QStringLiteral("plain QsciScintilla"), &window, plain, seconds);

        auto *view = new QWebEngineView;
        stack->addWidget(view);
        bool loaded = false;
        QObject::connect(view, &QWebEngineView::loadFinished, [&] { loaded = true; });
        stack->setCurrentWidget(view);
        view->setHtml(QStringLiteral("<p>a page</p>"));
        for (int i = 0; i < 300 && !loaded; ++i)
            wait(100);
        stack->setCurrentWidget(plain);
        measure(QQuickWindow::sceneGraphBackend() == QLatin1String("software")
                    ? "plain, a web view beside it (software)"
                    : "plain, a web view beside it (OpenGL)",
                &window, plain, seconds);
    }

    return 0;
}
