#include "startup/end_signals.h"

#include "app/win_main.h"
#include "lifecycle/closing.h"
#include "platform/errors.h"
#include "visual/temp_pages.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace EndSignals {
namespace {

int endPipe[2] = {-1, -1};
const int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// Only what is safe in a signal handler: one byte, the signal's number, into the pipe.
void onSignal(int signal)
{
    const int savedErrno = errno;
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(endPipe[1], &byte, 1);
    errno = savedErrno;
}

void endNow(int signal)
{
    winMain *w = winMain::existingInstance();
    if (w)
        guarded("Ending on a signal", [w] { CleanupTempFiles(*w); });
    WayOut::begin(128 + signal);
    // Deleted once every event loop has returned (a modal dialog's included): the views remove the files
    // and folders of their own with them.
    if (w)
        w->deleteLater();
    QCoreApplication::exit(128 + signal);
}

} // namespace

void install()
{
    if (endPipe[0] >= 0)
        return;
    if (::pipe2(endPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning("No pipe for the end signals: %s", std::strerror(errno));
        return;
    }
    auto *notifier = new QSocketNotifier(endPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier] {
        char byte = 0;
        if (::read(endPipe[0], &byte, 1) != 1)
            return;
        // One way out is taken; a second signal, should this one hang, ends the program on the spot.
        notifier->setEnabled(false);
        for (const int signal : kSignals)
            ::signal(signal, SIG_DFL);
        endNow(static_cast<unsigned char>(byte));
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
}

} // namespace EndSignals
