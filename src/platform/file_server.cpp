#include "platform/file_server.h"

#include "platform/served_pages.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QMimeDatabase>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>

namespace {

const char kPassHeader[] = "X-Zovezur-Pass";
const char kLoopback[] = "127.0.0.1";
// The most a request's headers may hold.
constexpr qsizetype kMaxRequestBytes = 16 * 1024;

// The state of a connection, kept on its socket.
const char kAnsweredProperty[] = "answered";
const char kRequestProperty[] = "request";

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

void writeHead(QTcpSocket *socket, const QByteArray &status, const QByteArray &type, qint64 length)
{
    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: " + type
                  + "\r\nContent-Length: " + QByteArray::number(length)
                  + "\r\nContent-Security-Policy: sandbox\r\nX-Content-Type-Options: nosniff\r\n"
                    "Cache-Control: no-store\r\nConnection: close\r\n\r\n");
}

// The value of a header of a request (its text up to the empty line); empty when it has none, and when it
// has more than one.
QByteArray headerValue(const QList<QByteArray> &lines, const QByteArray &name)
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
    return found == 1 ? value : QByteArray();
}

// Whether what has come of a connection's request, read or still in the system's buffer, holds the header
// line of the pass (passLine, lower case).
bool carriesPass(QTcpSocket *socket, const QByteArray &passLine)
{
    QByteArray seen = socket->property(kRequestProperty).toByteArray() + socket->peek(kMaxRequestBytes);
    QByteArray waiting(kMaxRequestBytes, Qt::Uninitialized);
    const ssize_t got =
        ::recv(int(socket->socketDescriptor()), waiting.data(), size_t(waiting.size()), MSG_PEEK | MSG_DONTWAIT);
    if (got > 0)
        seen += waiting.first(got);
    return seen.toLower().contains(passLine);
}

} // namespace

FileServer &FileServer::instance()
{
    static FileServer *server = new FileServer;
    return *server;
}

FileServer::FileServer()
{
    m_pass = QByteArray::number(QRandomGenerator::system()->generate64(), 16)
        + QByteArray::number(QRandomGenerator::system()->generate64(), 16);
    m_server = new QTcpServer(QCoreApplication::instance());
    QObject::connect(m_server, &QTcpServer::newConnection, m_server, [this] { accept(); });
    // Out of descriptors, the server stops taking connections: it tries again a little later.
    QObject::connect(m_server, &QTcpServer::acceptError, m_server, [server = m_server] {
        QTimer::singleShot(1000, server, [server] { server->resumeAccepting(); });
    });
    // A flood of connections waits in the system's queue, not in a retry of their handshakes, until the
    // server takes them and lets the idle ones go.
    m_server->setListenBacklogSize(1024);
    if (!m_server->listen(QHostAddress::LocalHost))
        qWarning().noquote() << "The preview shows none of the page's local images, style sheets, scripts "
                                "and media: no file server:"
                             << m_server->errorString();
}

quint16 FileServer::port() const
{
    return m_server && m_server->isListening() ? m_server->serverPort() : 0;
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

void FileServer::accept()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        if (m_open.size() >= kMaxConnections) {
            // Room is made by the oldest connection whose request is not in yet, unless what came of it
            // carries the pass: a request of the engine's is never pushed out by newer connections, however
            // many. With none, the new one is refused.
            const QByteArray passLine = "\r\n" + QByteArray(kPassHeader).toLower() + ": " + m_pass.toLower() + "\r\n";
            QTcpSocket *idle = nullptr;
            for (QTcpSocket *open : std::as_const(m_open))
                if (!open->property(kAnsweredProperty).toBool() && !carriesPass(open, passLine)) {
                    idle = open;
                    break;
                }
            if (!idle) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            m_open.removeOne(idle);
            idle->abort();
            idle->deleteLater();
        }
        m_open.append(socket);
        QObject::connect(socket, &QObject::destroyed, m_server, [this, socket] { m_open.removeOne(socket); });
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::errorOccurred, socket, &QObject::deleteLater);
        setDeadline(socket, kHeadersDeadlineMs);
    }
}

void FileServer::read(QTcpSocket *socket)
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

void FileServer::answer(QTcpSocket *socket, const QByteArray &request)
{
    const QList<QByteArray> lines = request.split('\n');
    const QList<QByteArray> line = lines.value(0).trimmed().split(' ');
    const bool method = line.size() == 3 && (line[0] == "GET" || line[0] == "HEAD");
    const QByteArray host = QByteArray(kLoopback) + ':' + QByteArray::number(port());
    QString address;
    const ServedPage *page = nullptr;
    if (method && line[1].startsWith('/') && headerValue(lines, "Host") == host
        && headerValue(lines, kPassHeader) == m_pass)
        page = pageOfFilesPath(QUrl(QStringLiteral("http://") + QLatin1String(kLoopback) + QString::fromLatin1(line[1]))
                                   .path(QUrl::FullyDecoded),
                               &address);
    const LocalKind kind = kindOfFile(address);
    const QString file = page && !servedUnderPageOrigin(kind) ? servedFile(*page, address, kind) : QString();
    auto *device = new QFile(file, socket);
    if (file.isEmpty() || !device->open(QIODevice::ReadOnly)) {
        writeHead(socket, "404 Not Found", "text/plain", 0);
        socket->disconnectFromHost();
        return;
    }
    writeHead(socket, "200 OK", QMimeDatabase().mimeTypeForFile(file, QMimeDatabase::MatchExtension).name().toUtf8(),
              device->size());
    if (line[0] == "HEAD") {
        socket->disconnectFromHost();
        return;
    }
    // The file goes out a piece at a time, as the socket takes it; a client that stops taking it is let go.
    const auto pump = [socket, device] {
        setDeadline(socket, kStalledTransferMs);
        while (socket->bytesToWrite() < 1024 * 1024 && !device->atEnd())
            socket->write(device->read(256 * 1024));
        if (device->atEnd() && socket->bytesToWrite() == 0)
            socket->disconnectFromHost();
    };
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, pump);
    pump();
}
