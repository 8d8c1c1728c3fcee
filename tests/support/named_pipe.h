#pragma once

#include <QFile>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace testsupport {

// A named pipe at path, with no writer. Opening it for reading blocks until a writer comes, so code that
// does blocks the test. While the pipe lives, a reader still blocked on it after a generous bound is let go
// (the pipe is opened and closed as a writer, so the read ends at once with nothing): the test then fails on
// what it checks instead of hanging until its time-out.
class NamedPipe {
public:
    explicit NamedPipe(const QString &path) : m_path(QFile::encodeName(path))
    {
        m_made = ::mkfifo(m_path.constData(), 0600) == 0;
        m_releaser = std::thread([this] { releaseBlockedReaders(); });
    }
    ~NamedPipe()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_changed.notify_all();
        m_releaser.join();
    }
    NamedPipe(const NamedPipe &) = delete;
    NamedPipe &operator=(const NamedPipe &) = delete;

    bool made() const { return m_made; }

private:
    void releaseBlockedReaders()
    {
        std::unique_lock lock(m_mutex);
        auto wait = std::chrono::seconds(20);
        while (!m_changed.wait_for(lock, wait, [this] { return m_done; })) {
            const int fd = ::open(m_path.constData(), O_RDWR | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
            wait = std::chrono::seconds(1);
        }
    }

    QByteArray m_path;
    bool m_made = false;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_done = false;
    std::thread m_releaser;
};

} // namespace testsupport
