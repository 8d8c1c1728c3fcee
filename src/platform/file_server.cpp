#include "platform/file_server.h"

#include "platform/served_pages.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QLoggingCategory>
#include <QMimeDatabase>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>

// Each answer's status, with the range it sent: for following what the engine asked for.
Q_LOGGING_CATEGORY(lcFileServer, "zovezur.fileserver", QtWarningMsg)

namespace {

const char kPassHeader[] = "X-Zovezur-Pass";
const char kLoopback[] = "127.0.0.1";
// The most a request's headers may hold.
constexpr qsizetype kMaxRequestBytes = 16 * 1024;

// The state of a connection, kept on its socket.
const char kAnsweredProperty[] = "answered";
const char kRequestProperty[] = "request";
const char kPassProperty[] = "pass";

// Restarts the socket's one timer: the socket is aborted unless the timer is started again within ms.
void setDeadline(QTcpSocket *socket, int ms)
{
    auto *timer = socket->findChild<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
    if (!timer) {
        timer = new QTimer(socket);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
    }
    timer->start(ms);
}

void writeHead(QTcpSocket *socket, const QByteArray &status, const QByteArray &type, qint64 length,
               const QByteArray &extra = QByteArray())
{
    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: " + type
                  + "\r\nContent-Length: " + QByteArray::number(length) + "\r\n" + extra
                  + "Content-Security-Policy: sandbox\r\nX-Content-Type-Options: nosniff\r\n"
                    "Cache-Control: no-store\r\nConnection: close\r\n\r\n");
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

// What the system holds of a connection's request that has not been read: up to the most a request's
// headers may hold. Empty when nothing is there yet; std::nullopt when the client has closed its side.
std::optional<QByteArray> waitingBytes(qintptr descriptor)
{
    QByteArray waiting(kMaxRequestBytes, Qt::Uninitialized);
    const ssize_t got = ::recv(int(descriptor), waiting.data(), size_t(waiting.size()), MSG_PEEK | MSG_DONTWAIT);
    if (got == 0)
        return std::nullopt;
    return got > 0 ? waiting.first(got) : QByteArray();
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

} // namespace

// ---------------------------------------------------------------------------------------------------------
// The server's side, made, used and deleted on its thread.

class FileServer::Connections : public QTcpServer {
public:
    explicit Connections(FileServer &owner) : m_owner(owner)
    {
        // Out of descriptors, the server stops taking connections: it tries again a little later.
        connect(this, &QTcpServer::acceptError, this,
                [this] { QTimer::singleShot(1000, this, [this] { resumeAccepting(); }); });
        // A flood of connections waits in the system's queue, not in a retry of their handshakes, until the
        // server takes them and lets the idle ones go.
        setListenBacklogSize(1024);
    }
    ~Connections() override
    {
        for (QTcpSocket *socket : std::as_const(m_open))
            socket->disconnect(this);
    }

    bool start()
    {
        if (!listen(QHostAddress::LocalHost)) {
            qWarning().noquote() << "The preview shows none of the page's local images, style sheets, scripts "
                                    "and media: no file server:"
                                 << errorString();
            return false;
        }
        // A connection comes to the server once the first bytes of its request are in (or once the system
        // has waited for them as long as a request's headers may take): the engine's comes with its pass.
        const int seconds = FileServer::kHeadersDeadlineMs / 1000;
        if (::setsockopt(int(socketDescriptor()), IPPROTO_TCP, TCP_DEFER_ACCEPT, &seconds, sizeof seconds) != 0)
            qWarning("The file server takes connections before their requests come in");
        return true;
    }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    // The header line of the pass, lower case, as it stands in a request.
    QByteArray passLine() const
    {
        return "\r\n" + QByteArray(kPassHeader).toLower() + ": " + m_owner.m_pass.toLower() + "\r\n";
    }
    // Whether what has come of a connection's request, read or still in the system's buffer, holds the
    // pass; once it does, the connection is known as the engine's.
    bool carriesPass(QTcpSocket *socket);
    void counted()
    {
        int pass = 0;
        for (QTcpSocket *socket : std::as_const(m_open))
            pass += socket->property(kPassProperty).toBool() ? 1 : 0;
        m_owner.m_connections = int(m_open.size());
        m_owner.m_passConnections = pass;
    }
    void read(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const QByteArray &request);

    FileServer &m_owner;
    QList<QTcpSocket *> m_open; // oldest first
};

bool FileServer::Connections::carriesPass(QTcpSocket *socket)
{
    if (socket->property(kPassProperty).toBool())
        return true;
    QByteArray seen = socket->property(kRequestProperty).toByteArray() + socket->peek(kMaxRequestBytes);
    seen += waitingBytes(socket->socketDescriptor()).value_or(QByteArray());
    const bool carries = seen.toLower().contains(passLine());
    if (carries) {
        socket->setProperty(kPassProperty, true);
        counted();
    }
    return carries;
}

void FileServer::Connections::incomingConnection(qintptr descriptor)
{
    const std::optional<QByteArray> waiting = waitingBytes(descriptor);
    if (!waiting) {
        // Closed before it asked for anything: nothing to answer.
        ::close(int(descriptor));
        return;
    }
    const bool pass = waiting->toLower().contains(passLine());
    if (!pass && m_owner.m_connections - m_owner.m_passConnections >= FileServer::kMaxConnections) {
        // Room is made by the oldest connection without the pass whose request is not in yet; with none,
        // the new one is refused. A connection of the engine's is never pushed out, however many come.
        QTcpSocket *idle = nullptr;
        for (QTcpSocket *open : std::as_const(m_open))
            if (!open->property(kAnsweredProperty).toBool() && !carriesPass(open)) {
                idle = open;
                break;
            }
        if (m_owner.m_connections - m_owner.m_passConnections >= FileServer::kMaxConnections) {
            if (!idle) {
                ::close(int(descriptor));
                return;
            }
            m_open.removeOne(idle);
            counted();
            idle->abort();
            idle->deleteLater();
        }
    }
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        ::close(int(descriptor));
        delete socket;
        return;
    }
    socket->setProperty(kPassProperty, pass);
    m_open.append(socket);
    counted();
    connect(socket, &QObject::destroyed, this, [this, socket] {
        m_open.removeOne(socket);
        counted();
    });
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::errorOccurred, socket, &QObject::deleteLater);
    setDeadline(socket, FileServer::kHeadersDeadlineMs);
}

void FileServer::Connections::read(QTcpSocket *socket)
{
    if (socket->property(kAnsweredProperty).toBool()) {
        socket->readAll(); // nothing more is taken after a request
        return;
    }
    QByteArray request = socket->property(kRequestProperty).toByteArray() + socket->read(kMaxRequestBytes + 1);
    const qsizetype end = request.indexOf("\r\n\r\n");
    if (end < 0) {
        if (request.size() > kMaxRequestBytes) {
            socket->abort();
            socket->deleteLater();
        } else {
            socket->setProperty(kRequestProperty, request);
        }
        return;
    }
    socket->setProperty(kAnsweredProperty, true);
    socket->setProperty(kRequestProperty, QVariant());
    answer(socket, request.left(end));
    socket->readAll();
}

void FileServer::Connections::answer(QTcpSocket *socket, const QByteArray &request)
{
    const QList<QByteArray> lines = request.split('\n');
    const QList<QByteArray> line = lines.value(0).trimmed().split(' ');
    const bool method = line.size() == 3 && (line[0] == "GET" || line[0] == "HEAD");
    const QByteArray host = QByteArray(kLoopback) + ':' + QByteArray::number(m_owner.port());
    QString address;
    std::shared_ptr<const ServedPage> page;
    if (method && line[1].startsWith('/') && headerValue(lines, "Host") == host
        && headerValue(lines, kPassHeader) == m_owner.m_pass)
        page = sharedPageOfFilesPath(
            QUrl(QStringLiteral("http://") + QLatin1String(kLoopback) + QString::fromLatin1(line[1]))
                .path(QUrl::FullyDecoded),
            &address);
    const LocalKind kind = kindOfFile(address);
    const QString file = page && !servedUnderPageOrigin(kind) ? servedFile(*page, address, kind) : QString();
    auto *device = new QFile(file, socket);
    if (file.isEmpty() || !device->open(QIODevice::ReadOnly)) {
        qCDebug(lcFileServer) << "404" << line.value(1);
        writeHead(socket, "404 Not Found", "text/plain", 0);
        socket->disconnectFromHost();
        return;
    }
    const QByteArray type = QMimeDatabase().mimeTypeForFile(file, QMimeDatabase::MatchExtension).name().toUtf8();
    const qint64 size = device->size();
    int ranges = 0;
    const QByteArray range = headerValue(lines, "Range", &ranges);
    const FileServer::Part part = FileServer::partOf(ranges == 1 ? range : QByteArray(), size);
    if (part.unsatisfiable) {
        qCDebug(lcFileServer) << "416" << line.value(1) << range;
        writeHead(socket, "416 Range Not Satisfiable", "text/plain", 0,
                  "Content-Range: bytes */" + QByteArray::number(size) + "\r\n");
        socket->disconnectFromHost();
        return;
    }
    qint64 left = size;
    if (part.whole) {
        qCDebug(lcFileServer) << "200" << line.value(1);
        writeHead(socket, "200 OK", type, size, "Accept-Ranges: bytes\r\n");
    } else {
        qCDebug(lcFileServer) << "206" << line.value(1) << part.first << part.last;
        left = part.last - part.first + 1;
        writeHead(socket, "206 Partial Content", type, left,
                  "Accept-Ranges: bytes\r\nContent-Range: bytes " + QByteArray::number(part.first) + '-'
                      + QByteArray::number(part.last) + '/' + QByteArray::number(size) + "\r\n");
        if (!device->seek(part.first)) {
            socket->abort();
            socket->deleteLater();
            return;
        }
    }
    if (line[0] == "HEAD") {
        socket->disconnectFromHost();
        return;
    }
    // The file goes out a piece at a time, as the socket takes it; a client that stops taking it is let go.
    const auto remaining = std::make_shared<qint64>(left);
    const auto pump = [socket, device, remaining] {
        setDeadline(socket, FileServer::kStalledTransferMs);
        while (socket->bytesToWrite() < 1024 * 1024 && *remaining > 0 && !device->atEnd()) {
            const QByteArray piece = device->read(std::min<qint64>(256 * 1024, *remaining));
            if (piece.isEmpty())
                break;
            *remaining -= piece.size();
            socket->write(piece);
        }
        if ((*remaining <= 0 || device->atEnd()) && socket->bytesToWrite() == 0)
            socket->disconnectFromHost();
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, pump);
    pump();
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
    m_onThread = new QObject;
    m_onThread->moveToThread(m_thread);
    m_thread->start();
    // Made and started on its thread; the port is known once this returns.
    QMetaObject::invokeMethod(
        m_onThread,
        [this] {
            m_side = new Connections(*this);
            if (m_side->start())
                m_port = m_side->serverPort();
        },
        Qt::BlockingQueuedConnection);
    // Closed with the application: its connections, then its thread.
    QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [this] { stop(); });
}

void FileServer::stop()
{
    if (!m_thread)
        return;
    m_port = 0;
    QMetaObject::invokeMethod(
        m_onThread,
        [this] {
            delete m_side;
            m_side = nullptr;
        },
        Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_onThread;
    m_onThread = nullptr;
    delete m_thread;
    m_thread = nullptr;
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
