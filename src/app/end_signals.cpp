#include "app/end_signals.h"

#include "app/win_main.h"
#include "platform/errors.h"
#include "visual/temp_pages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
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
    if (winMain *w = winMain::existingInstance()) {
        guarded("Ending on a signal", [w] { CleanupTempFiles(*w); });
        // Deleted once every event loop has returned (a modal dialog's included): the views remove the
        // files and folders of their own with them.
        w->deleteLater();
    }
    QCoreApplication::exit(128 + signal);
}

// The processes below this one now that still run: its children, theirs, and so on (an ended one that
// waits for its parent to learn of it runs no more).
QList<pid_t> descendants()
{
    QHash<pid_t, QList<pid_t>> children;
    QList<pid_t> ended;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state parent ...": the name may hold anything, the last ")" ends it.
        const QByteArray text = stat.readAll();
        const qsizetype end = text.lastIndexOf(')');
        const QList<QByteArray> fields = end < 0 ? QList<QByteArray>() : text.sliced(end + 1).simplified().split(' ');
        if (fields.size() > 1)
            children[pid_t(fields[1].toInt())].append(pid);
        if (fields.value(0) == "Z")
            ended.append(pid);
    }
    QList<pid_t> found = children.value(::getpid());
    for (qsizetype i = 0; i < found.size(); ++i)
        found += children.value(found[i]);
    found.removeIf([&ended](pid_t pid) { return ended.contains(pid); });
    return found;
}

} // namespace

void endChildProcesses()
{
    // A process can start another while the ones found are ended: the search is made again until none is
    // left, for a second at most.
    for (int round = 0; round < 100; ++round) {
        const QList<pid_t> found = descendants();
        if (found.isEmpty())
            return;
        for (const pid_t pid : found)
            ::kill(pid, SIGKILL);
        ::usleep(10000);
        // The program's own children are let go of; the others go to the system once their parents end.
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
    }
}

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
