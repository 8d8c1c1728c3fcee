#pragma once

// For a test's child that acts as the program: the ways a user ends it, told on the child's standard input,
// one a line. "exit" is File > Exit; "close" is the window's close button (the close the window system asks
// the window for). A signal needs no line.

#include "app/win_main.h"

#include "support/test_support.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSocketNotifier>
#include <QWindow>

#include <csignal>
#include <unistd.h>

namespace testsupport {

inline void takeEndingCommands(winMain &w)
{
    auto *input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &w);
    QObject::connect(input, &QSocketNotifier::activated, &w, [&w, input] {
        static QByteArray line;
        char c = 0;
        if (::read(STDIN_FILENO, &c, 1) != 1) {
            input->setEnabled(false);
            return;
        }
        if (c != '\n') {
            line += c;
            return;
        }
        const QByteArray command = std::exchange(line, QByteArray());
        if (command == "exit") {
            w.menuItem(QStringLiteral("FileQuit"))->trigger();
        } else if (command == "close") {
            QCloseEvent close;
            QCoreApplication::sendEvent(w.windowHandle(), &close);
        }
    });
}

// In the test: ends such a child the way named, "SIGTERM" or one of the lines above, and answers how long it
// took to end, in milliseconds; -1 when it had not ended within boundMs.
inline qint64 endChild(QProcess &child, const QByteArray &how, int boundMs = 60000)
{
    QElapsedTimer sinceAsked;
    sinceAsked.start();
    if (how == "SIGTERM")
        ::kill(pid_t(child.processId()), SIGTERM);
    else
        child.write(how + '\n');
    return waitUntil([&] { return child.state() == QProcess::NotRunning; }, boundMs) ? sinceAsked.elapsed() : -1;
}

} // namespace testsupport
