#pragma once

// Another client of the loopback that opens connections to a port as fast as it can, on threads of its
// own, each connection of one shape: one byte of a request, nothing at all, a byte a second, the start of a
// request that never ends, or a shape drawn at random for each connection from a seed (how much of a
// request it sends, or other bytes, or more than a request may hold; then whether it holds the connection,
// closes it or resets it). Each thread holds its newest connections and closes the older ones. It runs until
// it is stopped, or for its longest time.

#include <QByteArray>
#include <QElapsedTimer>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <deque>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace testsupport {

class ConnectionFlood {
public:
    enum class Shape { OneByte, Idle, Slow, HalfRequest, Random };

    static const char *nameOf(Shape shape)
    {
        switch (shape) {
        case Shape::OneByte: return "one byte";
        case Shape::Idle: return "idle";
        case Shape::Slow: return "a byte a second";
        case Shape::HalfRequest: return "half a request";
        case Shape::Random: return "random";
        }
        return "";
    }

    ConnectionFlood(quint16 port, Shape shape, int threads, qint64 maxMs, std::uint32_t seed = 1) : m_maxMs(maxMs)
    {
        m_clock.start();
        for (int i = 0; i < threads; ++i)
            m_threads.emplace_back([this, port, shape, seed, i] { run(port, shape, seed + std::uint32_t(i)); });
    }
    ~ConnectionFlood() { stop(); }
    ConnectionFlood(const ConnectionFlood &) = delete;
    ConnectionFlood &operator=(const ConnectionFlood &) = delete;

    // Ends the flood: every connection it holds is closed once this returns.
    void stop()
    {
        m_stop = true;
        for (std::thread &thread : m_threads)
            if (thread.joinable())
                thread.join();
        if (m_ms == 0)
            m_ms = m_clock.elapsed();
    }
    // The connections made so far, how long it has run (or ran), and whether it still runs.
    long made() const { return m_made; }
    qint64 ms() const { return m_ms ? qint64(m_ms) : m_clock.elapsed(); }
    bool running() const { return !m_stop && m_clock.elapsed() < m_maxMs; }

private:
    static constexpr std::size_t kHeld = 200;        // the newest connections each thread holds
    static constexpr std::size_t kConnecting = 2048; // the handshakes each thread has under way at once

    void run(quint16 port, Shape shape, std::uint32_t seed)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const QByteArray request = "GET /flood HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port)
            + "\r\nAccept: */*\r\nUser-Agent: flood\r\n\r\n";
        std::mt19937 random(seed);
        std::vector<pollfd> connecting; // its handshakes under way, up to kConnecting at once
        std::deque<int> held;
        QElapsedTimer sinceTrickle;
        sinceTrickle.start();
        while (running()) {
            while (connecting.size() < kConnecting) {
                const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
                if (fd < 0) {
                    closeOldest(held);
                    break;
                }
                if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
                    && errno != EINPROGRESS) {
                    ::close(fd);
                    break;
                }
                connecting.push_back({fd, POLLOUT, 0});
            }
            if (::poll(connecting.data(), nfds_t(connecting.size()), 10) <= 0)
                continue;
            std::vector<pollfd> still;
            for (const pollfd &p : connecting) {
                if (!p.revents) {
                    still.push_back(p);
                    continue;
                }
                int error = 0;
                socklen_t size = sizeof error;
                if (::getsockopt(p.fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
                    ::close(p.fd);
                    continue;
                }
                ++m_made;
                if (sendShape(p.fd, shape, request, random)) {
                    held.push_back(p.fd);
                    if (held.size() > kHeld)
                        closeOldest(held);
                }
            }
            connecting.swap(still);
            if (shape == Shape::Slow && sinceTrickle.elapsed() >= 1000) {
                sinceTrickle.restart();
                for (const int open : held)
                    send(open, "E");
            }
        }
        for (const pollfd &p : connecting)
            ::close(p.fd);
        for (const int fd : held)
            ::close(fd);
    }

    // Sends what a connection of the shape sends once it is made; false when it is closed already.
    static bool sendShape(int fd, Shape shape, const QByteArray &request, std::mt19937 &random)
    {
        switch (shape) {
        case Shape::OneByte:
        case Shape::Slow: send(fd, request.left(1)); return true;
        case Shape::Idle: return true;
        case Shape::HalfRequest: send(fd, request.left(request.indexOf("\r\nAccept"))); return true;
        case Shape::Random: return sendRandom(fd, request, random);
        }
        return true;
    }

    static void send(int fd, const QByteArray &bytes)
    {
        (void)::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    static void closeOldest(std::deque<int> &held)
    {
        if (held.empty())
            return;
        ::close(held.front());
        held.pop_front();
    }
    // One connection of a random shape; false when it is closed already.
    static bool sendRandom(int fd, const QByteArray &request, std::mt19937 &random)
    {
        const auto below = [&random](int n) { return int(random() % std::uint32_t(n)); };
        switch (below(6)) {
        case 0: break; // nothing
        case 1: send(fd, request.left(1 + below(int(request.size()) - 1))); break;
        case 2: { // other bytes, of every value
            QByteArray bytes(1 + below(64), Qt::Uninitialized);
            for (char &c : bytes)
                c = char(below(256));
            send(fd, bytes);
            break;
        }
        case 3: send(fd, request); break;                           // a whole request, without the pass
        case 4: send(fd, QByteArray(17 * 1024, 'a')); break;        // more than a request may hold
        default: send(fd, request.left(request.size() - 2)); break; // all but its end
        }
        switch (below(4)) {
        case 0: ::close(fd); return false;
        case 1: { // reset
            const linger reset{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            ::close(fd);
            return false;
        }
        default: return true;
        }
    }

    const qint64 m_maxMs;
    QElapsedTimer m_clock;
    std::atomic<bool> m_stop{false};
    std::atomic<long> m_made{0};
    std::atomic<qint64> m_ms{0};
    std::vector<std::thread> m_threads;
};

} // namespace testsupport
