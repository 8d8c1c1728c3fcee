#pragma once
// The timings the window benches report: wall time of a timer, processor time of the calling thread (the
// program's own work, whatever else the machine runs), the median of a row of samples, and a watch that
// notes when a widget has painted; a wait that runs the event loop meanwhile; a click on a tab of the
// window, as the mouse gives it; and the window shown on a page written for it.
#include "app/win_main.h"
#include "lifecycle/command_line.h"
#include "platform/tab_bar.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QMouseEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <ctime>
#include <utility>
#include <vector>

inline double ms(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

inline double cpuMs()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Notes the paints of a widget while it lives.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget *widget) : m_widget(widget) { widget->installEventFilter(this); }
    ~PaintWatch() override { m_widget->removeEventFilter(this); }
    bool painted = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }

private:
    QWidget *m_widget;
};

inline void wait(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Milliseconds on one clock for the whole run.
inline double now()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.nsecsElapsed() / 1e6;
}

// What the window's thread still did after something painted.
struct Tail {
    double command = -1; // from the command's start until its result painted, ms
    double cpu = 0;      // processor time of the window's thread after that paint, ms
    double lasted = 0;   // from that paint until the quiet spell began, ms
};

// Runs the event loop until this thread took at most 10 ms of processor time in 250 ms (bound: five
// minutes); answers when the quiet spell began and the processor time taken until then.
inline std::pair<double, double> untilQuiet()
{
    const double started = now(), cpuAtStart = cpuMs();
    double quietSince = started, cpuThen = cpuAtStart;
    while (now() - quietSince < 250 && now() - started < 300000) {
        wait(25);
        const double c = cpuMs();
        if (c - cpuThen > 10 * (now() - quietSince) / 250.0 + 1) {
            quietSince = now();
            cpuThen = c;
        }
    }
    return {quietSince - started, cpuThen - cpuAtStart};
}

// Clicks tab index of the window's tab bar, as the mouse does.
inline void clickTab(winMain &w, int index)
{
    TabBar *tabs = w.tabPane();
    const QPoint at = tabs->tabRect(index).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, tabs->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(tabs, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, tabs->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(tabs, &release);
}

// Writes bytes to path and shows the window on that file at 1400x900, once the file has stood long enough
// (the window title's change test keeps reading a file written in the last seconds). Null when the file
// cannot be written.
inline winMain *openWindowOn(const QString &path, const QByteArray &bytes)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return nullptr;
    out.close();
    wait(3000);
    ReadCommandLine::setProcessArguments({QStringLiteral("bench"), path});
    winMain *w = winMain::instance();
    w->resize(1400, 900);
    w->show();
    w->activateWindow();
    return w;
}
