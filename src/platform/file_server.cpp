#include "platform/file_server.h"

#include "platform/served_pages.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QMimeDatabase>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <list>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

// Each answer's status, with the range it sent: for following what the engine asked for.
Q_LOGGING_CATEGORY(lcFileServer, "zovezur.fileserver", QtWarningMsg)

namespace {

const char kPassHeader[] = "X-Zovezur-Pass";
const char kLoopback[] = "127.0.0.1";
// The most a request's headers may hold.
constexpr qsizetype kMaxRequestBytes = 16 * 1024;
// The connections the system may hold for the server before it takes them: a flood waits there, not in a
// retry of its handshakes.
constexpr int kBacklog = 1024;
// The connections taken at one turn of the thread's event loop. Between two turns the loop answers what
// the connections it holds sent and ends those whose time is up, so no number of new connections holds
// those up.
constexpr int kAcceptBatch = 32;
// The connections' deadlines are looked at all at once, at the earliest of them, but not more often than
// this.
constexpr int kSweepMs = 250;
// A file goes out a piece at a time, and a connection sends at most so many bytes at one turn of the loop.
constexpr qint64 kPieceBytes = 256 * 1024;
constexpr qint64 kTurnBytes = 1024 * 1024;
// How long a connection of the engine's that has had its answers is kept for its next request: as long as
// the engine keeps one (it closes it sooner once it needs it no more). A page loaded again then asks on the
// connections it has, whatever waits in the system's queue meanwhile.
constexpr int kKeptMs = 5 * 60 * 1000;
// Out of descriptors (with nothing to let go), the server takes no connection for this long.
constexpr int kAcceptPauseMs = 1000;
// How long stop() waits for the thread to end.
constexpr int kStopMs = 300;

void writeHead(QByteArray &out, bool keepAlive, const QByteArray &status, const QByteArray &type, qint64 length,
               const QByteArray &extra = QByteArray())
{
    out += "HTTP/1.1 " + status + "\r\nContent-Type: " + type + "\r\nContent-Length: " + QByteArray::number(length)
        + "\r\n" + extra
        + "Content-Security-Policy: sandbox\r\nX-Content-Type-Options: nosniff\r\nCache-Control: no-store\r\n"
        + (keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n");
}

// The value of a header of a request (its text up to the empty line); empty when it has none, and when it
// has more than one.
QByteArray headerValue(const QList<QByteArray> &lines, const QByteArray &name, int *count = nullptr)
{
    QByteArray value;
    int found = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0 && lines[i].left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0) {
            value = lines[i].sliced(colon + 1).trimmed();
            ++found;
        }
    }
    if (count)
        *count = found;
    return found == 1 ? value : QByteArray();
}

// A natural number of a range, all digits; -1 for anything else.
qint64 rangeNumber(const QByteArray &text)
{
    if (text.isEmpty() || text.size() > 18)
        return -1;
    for (const char c : text)
        if (c < '0' || c > '9')
            return -1;
    return text.toLongLong();
}

// Closes a connection's socket. Reset: at once, sending what the client has not had yet nowhere (the
// system keeps nothing of it). Else after what was sent: what the client sent and nobody read is read first
// (a socket closed with unread bytes is reset, and the client may lose the end of its answer).
void closeSocket(int fd, bool reset)
{
    if (reset) {
        const linger now{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
    } else {
        char buffer[4096];
        for (int i = 0; i < 16 && ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0; ++i) {
        }
    }
    ::close(fd);
}

// One connection, from its taking to its end. Its deadline is on the server's clock: until then its
// request's headers may come in, or, once it is answered, its answer may wait for the client to take the
// next piece. A connection of the engine's is kept for its next request once an answer is out, so that a
// page's files do not each need a connection of their own.
struct Connection {
    int fd = -1;
    bool pass = false;      // what came of its request carries the engine's pass
    bool answering = false; // its request is in, and its answer going out
    bool keepAlive = false; // once the answer is out, the connection waits for the next request
    int answered = 0;       // the requests it had answered
    bool closed = false;    // the client closed its side
    qint64 deadline = 0;
    QByteArray request; // what came of its request, until its headers are in
    QByteArray out;     // the bytes of its answer in hand, sent up to outAt
    qsizetype outAt = 0;
    std::unique_ptr<QFile> file; // the file it answers with, while bytes of it are still to be read
    qint64 left = 0;             // those bytes
    QSocketNotifier *readable = nullptr;
    QSocketNotifier *writable = nullptr; // made once the answer first waits for room

    qsizetype headersEnd() const { return request.indexOf("\r\n\r\n"); }
};

} // namespace

// ---------------------------------------------------------------------------------------------------------
// The server's side: made on the window's thread, then used on its own thread and deleted there once that
// thread has finished.

class FileServer::Connections : public QObject {
public:
    explicit Connections(FileServer &owner)
        : m_owner(owner),
          m_passLine("\r\n" + QByteArray(kPassHeader).toLower() + ": " + owner.m_pass.toLower() + "\r\n"),
          m_sweep(new QTimer(this)), m_resume(new QTimer(this))
    {
        m_sweep->setSingleShot(true);
        connect(m_sweep, &QTimer::timeout, this, &Connections::sweep);
        m_resume->setSingleShot(true);
        connect(m_resume, &QTimer::timeout, this, [this] {
            if (m_accepting)
                m_accepting->setEnabled(true);
        });
        m_clock.start();
    }
    ~Connections() override
    {
        for (const Connection &c : m_open)
            closeSocket(c.fd, true);
        if (m_listener >= 0)
            ::close(m_listener);
    }

    // Listens on the loopback; answers the port, 0 when it cannot.
    quint16 listen();

private:
    void onOwnThread() const { Q_ASSERT(QThread::currentThread() == thread()); }
    qint64 now() const { return m_clock.elapsed(); }

    void acceptSome();
    void take(int fd);
    bool makeRoom();
    bool readRequest(Connection &c);
    void onReadable(Connection &c);
    void answer(Connection &c);
    void send(Connection &c);
    void takePiece(Connection &c);
    void end(Connection &c, bool reset);
    void sweep();
    void sweepBy(qint64 deadline, qint64 soonest);
    void counted();

    FileServer &m_owner;
    const QByteArray m_passLine; // the header line of the pass, lower case, as it stands in a request
    int m_listener = -1;
    QSocketNotifier *m_accepting = nullptr;
    QTimer *m_sweep;
    QTimer *m_resume;
    QElapsedTimer m_clock;
    std::list<Connection> m_open; // oldest first
};

quint16 FileServer::Connections::listen()
{
    onOwnThread();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || ::listen(m_listener, kBacklog) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &size) != 0) {
        qWarning().noquote() << "The preview shows none of the page's local images, style sheets, scripts and "
                                "media: no file server:"
                             << std::strerror(errno);
        if (m_listener >= 0)
            ::close(m_listener);
        m_listener = -1;
        return 0;
    }
    // A connection comes to the server once the first bytes of its request are in (or once the system has
    // waited for them as long as a request's headers may take): the engine's comes with its pass.
    const int seconds = FileServer::kHeadersDeadlineMs / 1000;
    if (::setsockopt(m_listener, IPPROTO_TCP, TCP_DEFER_ACCEPT, &seconds, sizeof seconds) != 0)
        qWarning("The file server takes connections before their requests come in");
    m_accepting = new QSocketNotifier(m_listener, QSocketNotifier::Read, this);
    connect(m_accepting, &QSocketNotifier::activated, this, &Connections::acceptSome);
    return ntohs(address.sin_port);
}

void FileServer::Connections::acceptSome()
{
    onOwnThread();
    for (int i = 0; i < kAcceptBatch; ++i) {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            take(fd);
            continue;
        }
        if (errno == EINTR || errno == ECONNABORTED)
            continue;
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
            // Out of descriptors: a connection without the pass makes room, or the server takes none for a
            // moment, so that its loop does not turn round the connection it cannot take.
            if (makeRoom())
                continue;
            m_accepting->setEnabled(false);
            m_resume->start(kAcceptPauseMs);
        }
        return; // none waits (or none can be taken)
    }
}

// Reads what the system holds of a connection's request, up to the end of its headers. False when the
// request can never be answered: more came than a request's headers may hold, or the client went.
bool FileServer::Connections::readRequest(Connection &c)
{
    char buffer[4096];
    while (!c.closed && c.headersEnd() < 0) {
        const ssize_t got = ::recv(c.fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got > 0) {
            c.request.append(buffer, got);
            if (c.request.size() > kMaxRequestBytes && c.headersEnd() < 0)
                return false;
        } else if (got == 0) {
            c.closed = true;
        } else if (errno != EINTR) {
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                return false;
            break;
        }
    }
    if (!c.pass && c.request.toLower().contains(m_passLine))
        c.pass = true;
    return c.headersEnd() >= 0 || !c.closed;
}

void FileServer::Connections::take(int fd)
{
    Connection c;
    c.fd = fd;
    c.deadline = now() + FileServer::kHeadersDeadlineMs;
    if (!readRequest(c)) {
        closeSocket(fd, true); // closed before it asked for anything, or more than a request
        return;
    }
    if (!c.pass) {
        qsizetype without = 0;
        for (const Connection &open : m_open)
            without += open.pass ? 0 : 1;
        if (without >= FileServer::kMaxConnections && !makeRoom()) {
            closeSocket(fd, true);
            return;
        }
    }
    m_open.push_back(std::move(c));
    Connection &kept = m_open.back();
    kept.readable = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(kept.readable, &QSocketNotifier::activated, this, [this, k = &kept] { onReadable(*k); });
    counted();
    sweepBy(kept.deadline, 0);
    if (kept.headersEnd() >= 0)
        answer(kept);
}

// Lets go of the oldest connection without the pass whose request is not in yet; false when there is none.
// A connection of the engine's is never let go for another, however many come.
bool FileServer::Connections::makeRoom()
{
    for (Connection &open : m_open) {
        if (open.pass || open.answering)
            continue;
        // What it sent meanwhile counts: the pass may have come, or its whole request, or its end.
        if (!readRequest(open)) {
            end(open, true);
            return true;
        }
        if (open.pass || open.headersEnd() >= 0)
            continue;
        end(open, true);
        return true;
    }
    return false;
}

void FileServer::Connections::onReadable(Connection &c)
{
    onOwnThread();
    const bool waiting = c.answered > 0 && c.request.isEmpty(); // a kept connection, before its next request
    const bool read = readRequest(c);
    if (waiting && !c.request.isEmpty()) {
        c.deadline = now() + FileServer::kHeadersDeadlineMs;
        sweepBy(c.deadline, 0);
    }
    if (!read)
        end(c, !c.closed || c.answered == 0); // a kept connection the engine closed is closed in turn
    else if (c.headersEnd() >= 0)
        answer(c);
    else if (c.pass)
        counted();
}

void FileServer::Connections::answer(Connection &c)
{
    const qsizetype headersEnd = c.headersEnd();
    const QList<QByteArray> lines = c.request.left(headersEnd).split('\n');
    const bool more = c.request.size() > headersEnd + 4; // bytes came after the request's headers
    c.request = QByteArray();
    c.answering = true;
    c.readable->setEnabled(false);
    c.deadline = now() + FileServer::kStalledTransferMs;
    const QList<QByteArray> line = lines.value(0).trimmed().split(' ');
    const bool method = line.size() == 3 && (line[0] == "GET" || line[0] == "HEAD");
    const QByteArray host = QByteArray(kLoopback) + ':' + QByteArray::number(m_owner.port());
    const bool engines = method && line[1].startsWith('/') && headerValue(lines, "Host") == host
        && headerValue(lines, kPassHeader) == m_owner.m_pass;
    // The engine's next request may come on the same connection; anything else is answered once.
    c.keepAlive = engines && !more && !c.closed && line[2] == "HTTP/1.1"
        && headerValue(lines, "Connection").compare("close", Qt::CaseInsensitive) != 0;
    QString address;
    std::shared_ptr<const ServedPage> page;
    if (engines)
        page = ServedPages::ofFilesPath(
            QUrl(QStringLiteral("http://") + QLatin1String(kLoopback) + QString::fromLatin1(line[1]))
                .path(QUrl::FullyDecoded),
            &address);
    const LocalKind kind = kindOfFile(address);
    const QString file = page && !servedUnderPageOrigin(kind) ? servedFile(*page, address, kind) : QString();
    auto device = std::make_unique<QFile>(file);
    if (file.isEmpty() || !device->open(QIODevice::ReadOnly)) {
        qCDebug(lcFileServer) << "404" << line.value(1);
        writeHead(c.out, c.keepAlive, "404 Not Found", "text/plain", 0);
        send(c);
        return;
    }
    const QByteArray type = QMimeDatabase().mimeTypeForFile(file, QMimeDatabase::MatchExtension).name().toUtf8();
    const qint64 size = device->size();
    int ranges = 0;
    const QByteArray range = headerValue(lines, "Range", &ranges);
    const FileServer::Part part = FileServer::partOf(ranges == 1 ? range : QByteArray(), size);
    if (part.unsatisfiable) {
        qCDebug(lcFileServer) << "416" << line.value(1) << range;
        writeHead(c.out, c.keepAlive, "416 Range Not Satisfiable", "text/plain", 0,
                  "Content-Range: bytes */" + QByteArray::number(size) + "\r\n");
        send(c);
        return;
    }
    qint64 left = size;
    if (part.whole) {
        qCDebug(lcFileServer) << "200" << line.value(1);
        writeHead(c.out, c.keepAlive, "200 OK", type, size, "Accept-Ranges: bytes\r\n");
    } else {
        qCDebug(lcFileServer) << "206" << line.value(1) << part.first << part.last;
        left = part.last - part.first + 1;
        writeHead(c.out, c.keepAlive, "206 Partial Content", type, left,
                  "Accept-Ranges: bytes\r\nContent-Range: bytes " + QByteArray::number(part.first) + '-'
                      + QByteArray::number(part.last) + '/' + QByteArray::number(size) + "\r\n");
        if (!device->seek(part.first)) {
            end(c, true);
            return;
        }
    }
    if (line[0] != "HEAD") {
        c.file = std::move(device);
        c.left = left;
        takePiece(c); // sent with the head
    }
    // The answer's last piece goes out at once, not once the client has acknowledged the one before: on a
    // kept connection no close pushes it out.
    const int now = 1;
    ::setsockopt(c.fd, IPPROTO_TCP, TCP_NODELAY, &now, sizeof now);
    send(c);
}

// Sends what the answer has in hand and reads the file's next piece, until the client takes no more for
// now (then the write notifier calls again), the turn's bytes are sent, or the answer is all sent: then the
// connection is closed. A client that goes, or takes nothing for the stalled transfer's time, is let go.
void FileServer::Connections::send(Connection &c)
{
    onOwnThread();
    if (c.writable)
        c.writable->setEnabled(false);
    for (qint64 sentThisTurn = 0;;) {
        if (c.outAt == c.out.size()) {
            c.out.clear();
            c.outAt = 0;
            takePiece(c);
            if (c.out.isEmpty())
                break;
        }
        const bool turnOver = sentThisTurn >= kTurnBytes;
        const ssize_t sent = turnOver
            ? -1
            : ::send(c.fd, c.out.constData() + c.outAt, size_t(c.out.size() - c.outAt), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            c.outAt += sent;
            sentThisTurn += sent;
            c.deadline = now() + FileServer::kStalledTransferMs;
            continue;
        }
        if (!turnOver && errno == EINTR)
            continue;
        if (!turnOver && errno != EAGAIN && errno != EWOULDBLOCK) {
            end(c, true);
            return;
        }
        if (!c.writable) {
            c.writable = new QSocketNotifier(c.fd, QSocketNotifier::Write, this);
            connect(c.writable, &QSocketNotifier::activated, this, [this, k = &c] { send(*k); });
        }
        c.writable->setEnabled(true);
        return;
    }
    ++c.answered;
    if (c.keepAlive) {
        c.answering = false;
        c.file.reset();
        c.deadline = now() + kKeptMs;
        c.readable->setEnabled(true);
        return;
    }
    ::shutdown(c.fd, SHUT_WR);
    end(c, false);
}

// Takes the file's next piece into hand, after what is there. A file that ends early (it shrank) ends the
// answer there, and the connection with it.
void FileServer::Connections::takePiece(Connection &c)
{
    if (!c.file || c.left <= 0)
        return;
    const QByteArray piece = c.file->read(std::min(kPieceBytes, c.left));
    if (piece.isEmpty()) {
        c.left = 0;
        c.keepAlive = false;
        return;
    }
    c.left -= piece.size();
    c.out += piece;
}

// Ends a connection: its socket closed, its record gone, at once. Its notifiers follow at the loop's next
// turn (one of them may be the one whose signal is being handled).
void FileServer::Connections::end(Connection &c, bool reset)
{
    for (QSocketNotifier *notifier : {c.readable, c.writable})
        if (notifier) {
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
    closeSocket(c.fd, reset);
    m_open.remove_if([&c](const Connection &open) { return &open == &c; });
    counted();
}

// One look at every connection's deadline; the next look comes at the earliest of those left.
void FileServer::Connections::sweep()
{
    onOwnThread();
    const qint64 time = now();
    qint64 next = -1;
    for (auto it = m_open.begin(); it != m_open.end();) {
        Connection &c = *it++;
        if (time >= c.deadline)
            end(c, c.answering || c.answered == 0); // a kept connection of the engine's is closed, not reset
        else if (next < 0 || c.deadline < next)
            next = c.deadline;
    }
    if (next >= 0)
        sweepBy(next, kSweepMs);
}

// Makes sure the next look at the deadlines comes by deadline, and no sooner than soonest from now.
void FileServer::Connections::sweepBy(qint64 deadline, qint64 soonest)
{
    const qint64 in = std::max(deadline - now(), soonest);
    if (!m_sweep->isActive() || m_sweep->remainingTime() > in)
        m_sweep->start(int(std::min<qint64>(in, kKeptMs)));
}

void FileServer::Connections::counted()
{
    int pass = 0;
    for (const Connection &c : m_open)
        pass += c.pass ? 1 : 0;
    m_owner.m_connections = int(m_open.size());
    m_owner.m_passConnections = pass;
}

// ---------------------------------------------------------------------------------------------------------
// FileServer

FileServer::Part FileServer::partOf(const QByteArray &range, qint64 size)
{
    Part whole;
    const QByteArray value = range.trimmed();
    const qsizetype equals = value.indexOf('=');
    if (equals < 0 || value.left(equals).trimmed().toLower() != "bytes")
        return whole;
    const QByteArray spec = value.sliced(equals + 1).trimmed();
    const qsizetype dash = spec.indexOf('-');
    if (dash < 0 || spec.contains(','))
        return whole; // not one range: the whole file
    const QByteArray from = spec.left(dash).trimmed();
    const QByteArray to = spec.sliced(dash + 1).trimmed();
    Part part;
    part.whole = false;
    if (from.isEmpty()) {
        // The last bytes of the file.
        const qint64 count = rangeNumber(to);
        if (count < 0)
            return whole;
        if (count == 0 || size == 0) {
            part.unsatisfiable = true;
            return part;
        }
        part.first = std::max<qint64>(0, size - count);
        part.last = size - 1;
        return part;
    }
    const qint64 first = rangeNumber(from);
    const qint64 last = to.isEmpty() ? size - 1 : rangeNumber(to);
    if (first < 0 || (!to.isEmpty() && (last < 0 || last < first)))
        return whole;
    if (first >= size) {
        part.unsatisfiable = true;
        return part;
    }
    part.first = first;
    part.last = std::min(last, size - 1);
    return part;
}

FileServer &FileServer::instance()
{
    static FileServer *server = new FileServer;
    return *server;
}

FileServer::FileServer()
{
    m_pass = QByteArray::number(QRandomGenerator::system()->generate64(), 16)
        + QByteArray::number(QRandomGenerator::system()->generate64(), 16);
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("file server"));
    auto *side = new Connections(*this);
    side->moveToThread(m_thread);
    QObject::connect(m_thread, &QThread::finished, side, &QObject::deleteLater);
    m_thread->start();
    // It listens on its thread; the port is known once this returns.
    quint16 port = 0;
    QMetaObject::invokeMethod(
        side, [side] { return side->listen(); }, Qt::BlockingQueuedConnection, &port);
    m_port = port;
    QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [this] { stop(); });
}

bool FileServer::stop()
{
    if (!m_thread)
        return true;
    m_port = 0;
    m_thread->quit();
    if (!m_thread->wait(QDeadlineTimer(kStopMs))) {
        qWarning("The file server's thread did not end within %d ms: the program ends without waiting for it", kStopMs);
        m_thread = nullptr;
        return false;
    }
    delete m_thread;
    m_thread = nullptr;
    return true;
}

QUrl FileServer::urlOf(const QString &filesKey, const QString &address) const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QLatin1String(kLoopback));
    url.setPort(port());
    url.setPath(QLatin1Char('/') + filesKey + address, QUrl::DecodedMode);
    return url;
}

bool FileServer::isOwn(const QUrl &url) const
{
    return port() != 0 && url.scheme() == QLatin1String("http") && url.host() == QLatin1String(kLoopback)
        && url.port() == port() && url.userInfo().isEmpty();
}

bool FileServer::reaches(const QUrl &url) const
{
    if (port() == 0 || !isLoopbackHost(url.host()))
        return false;
    const int defaultPort = url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("wss") ? 443 : 80;
    return url.port(defaultPort) == port();
}

QByteArray FileServer::passHeader()
{
    return kPassHeader;
}
