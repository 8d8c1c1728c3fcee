#include "platform/page_server.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QPointer>
#include <QRandomGenerator>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

#include <cerrno>
#include <limits>
#include <signal.h>
#include <unistd.h>

namespace {

// Every view's first guard (the browser role adds its own, stricter one, PageServer::Guard): refuses the
// requests that hand a local file's content to a script: fetch, XMLHttpRequest, workers, pings, prefetches.
class LocalFileReadGuard : public QWebEngineUrlRequestInterceptor {
public:
    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        if (!info.requestUrl().isLocalFile())
            return;
        switch (info.resourceType()) {
        case QWebEngineUrlRequestInfo::ResourceTypeXhr:
        case QWebEngineUrlRequestInfo::ResourceTypeWorker:
        case QWebEngineUrlRequestInfo::ResourceTypeSharedWorker:
        case QWebEngineUrlRequestInfo::ResourceTypeServiceWorker:
        case QWebEngineUrlRequestInfo::ResourceTypePing:
        case QWebEngineUrlRequestInfo::ResourceTypeCspReport:
        case QWebEngineUrlRequestInfo::ResourceTypePrefetch:
        case QWebEngineUrlRequestInfo::ResourceTypePluginResource: info.block(true); break;
        default: break;
        }
    }
};

void guardLocalFiles(QWebEngineProfile *profile)
{
    static LocalFileReadGuard guard;
    static QWebEngineProfile *guarded = nullptr;
    if (guarded != profile) {
        profile->setUrlRequestInterceptor(&guard);
        guarded = profile;
    }
}

// ---- the browser role's pages ----
//
// A page of the browser role is served under an address of its own, zovezur-page://<host>/<address>, with
// a new host for every load: its origin is never a local file's, nor an earlier page's. The address hides
// where the page lives: each name of its folder's path is written "_", so that the page's location tells
// only how deep its folder is, while its relative references, "../" included, still resolve as they would
// against the file (a "_" at a folder's place stands for that folder). Only the address a relative
// reference makes is taken: one that names a folder of the page's path by its name ("/home/...", or
// "../Downloads/x.png" from a page in Downloads) is refused as a missing file is, so the page cannot test
// guesses of its folder's names.
//
// The guard below maps each reference back to the file it names and lets through only files whose kind
// fits the request (by name: "x.png" for an image) and that the page may have:
// - its own files, the ones its markup and style sheets name (given with the page, wherever they are:
//   the caller decides which, outside its folder tree, the user let it have);
// - any other file of its folder tree (the folder and the folders below it, every link followed), for what
//   a script asks for by itself, but none whose name or folder's name below the tree begins with ".", and
//   none at all when the tree is too wide to be the page's: the home folder, the temporary folder, the
//   root or a folder above the home folder.
// Anything else local, of every kind and whether or not it exists, is refused alike, so the page cannot
// tell a file it may not have from a missing one. No local file is ever loaded by its file: address.
//
// The images, style sheets, scripts and media are answered by the file server below, another origin that
// gives no consent to be read: no script reads their bytes, pixels, rules or error texts, and a request
// that asks for that consent (crossorigin, a module script) fails, as a local file's does in a browser.
// (The page's own scheme cannot do this: the engine lets a page read whatever a scheme handler answers,
// and a file: address would give the page the engine's own consent to local files.) Fonts, which the
// engine takes from another origin only with that origin's consent, are served under the page's own
// origin; their bytes reach no script either, since no fetch, XMLHttpRequest or worker of the page
// reaches a local file.

const char kPageScheme[] = "zovezur-page";
// What each name of the page's folder is written as in its addresses.
const char kHiddenName[] = "_";

// A view's private folder: this prefix, the process id, "-" and a unique part.
const char kPrivateFolderPrefix[] = "zovezur-view-";

// The engine takes new schemes only before it starts.
[[maybe_unused]] const bool kPageSchemeRegistered = [] {
    QWebEngineUrlScheme scheme(kPageScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // The guard, not the engine, refuses its pages every file: address, and says so to the view; it gives
    // no origin consent (CorsEnabled) to another origin.
    scheme.setFlags(QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
    return true;
}();

QString withSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// Whether a path below a folder (its names from there) has a name that begins with ".".
bool hasHiddenName(QStringView below)
{
    for (const QStringView name : below.split(u'/', Qt::SkipEmptyParts))
        if (name.startsWith(u'.'))
            return true;
    return false;
}

// The kinds of local file a page may show, each recognised by its name.
enum class LocalKind { None, Image, Style, Script, Font, Media };

LocalKind kindOfFile(const QString &path)
{
    static const QHash<QString, LocalKind> kinds = [] {
        QHash<QString, LocalKind> k;
        for (const char *ext : {"png", "apng", "jpg", "jpeg", "jpe", "jfif", "pjpeg", "pjp", "gif", "webp", "avif",
                                "bmp", "ico", "cur", "svg", "svgz", "tif", "tiff", "xbm"})
            k.insert(QLatin1String(ext), LocalKind::Image);
        k.insert(QStringLiteral("css"), LocalKind::Style);
        for (const char *ext : {"js", "mjs", "cjs"})
            k.insert(QLatin1String(ext), LocalKind::Script);
        for (const char *ext : {"woff", "woff2", "ttf", "otf", "eot", "ttc", "sfnt"})
            k.insert(QLatin1String(ext), LocalKind::Font);
        for (const char *ext : {"mp4", "m4v", "m4a", "webm", "weba", "ogg", "ogv", "oga", "opus", "mp3", "wav", "flac",
                                "aac", "mov", "mkv", "3gp"})
            k.insert(QLatin1String(ext), LocalKind::Media);
        return k;
    }();
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot <= slash + 1)
        return LocalKind::None;
    return kinds.value(path.sliced(dot + 1).toLower(), LocalKind::None);
}

LocalKind kindOfRequest(QWebEngineUrlRequestInfo::ResourceType type)
{
    switch (type) {
    case QWebEngineUrlRequestInfo::ResourceTypeImage:
    case QWebEngineUrlRequestInfo::ResourceTypeFavicon: return LocalKind::Image;
    case QWebEngineUrlRequestInfo::ResourceTypeStylesheet: return LocalKind::Style;
    case QWebEngineUrlRequestInfo::ResourceTypeScript: return LocalKind::Script;
    case QWebEngineUrlRequestInfo::ResourceTypeFontResource: return LocalKind::Font;
    case QWebEngineUrlRequestInfo::ResourceTypeMedia: return LocalKind::Media;
    default: return LocalKind::None;
    }
}

// Whether a folder is too wide to be a page's own tree: the home folder, the temporary folder, the root
// or a folder above the home folder (every link followed).
bool isTooWideTree(const QString &tree)
{
    if (tree.isEmpty() || tree == QLatin1String("/"))
        return true;
    const QString home = QDir(QDir::homePath()).canonicalPath();
    const QString temp = QDir(QDir::tempPath()).canonicalPath();
    return tree == home || tree == temp || (!home.isEmpty() && home.startsWith(withSlash(tree)));
}

struct ServedPage {
    QString path;     // the page's file, or the name its text is served under
    QString address;  // the path of its address
    QString filesKey; // the first name of its files' addresses on the file server
    QByteArray bytes; // the page, unless it is read from the file at path
    bool fromFile = false;
    QStringList folder;     // the names of the folders on the path to the page, as its references read them
    QString tree;           // its folder tree, every link followed; empty: it shows no local file
    bool treeReach = false; // any file of the tree may be had, not only its own files
    QSet<QString> ownFiles; // its own files, every link followed

    // The local file an address path names: the page folder's hidden names mapped back. Empty when the
    // address is not one a relative reference makes (it names a folder of the page's path by its name).
    QString pathOf(const QString &addressPath) const
    {
        QStringList names = addressPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (names.contains(QStringLiteral("..")) || names.contains(QStringLiteral(".")))
            return {};
        const QString asked = QLatin1Char('/') + names.join(QLatin1Char('/'));
        for (qsizetype i = 0; i < names.size() && i < folder.size() && names[i] == QLatin1String(kHiddenName); ++i)
            names[i] = folder[i];
        const QString file = QLatin1Char('/') + names.join(QLatin1Char('/'));
        return addressOf(file) == asked ? file : QString();
    }
    // The address path of a local file (absolute, clean, as named from the page's folder): the names it
    // shares with the page's folder hidden.
    QString addressOf(const QString &file) const
    {
        QStringList names = file.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        for (qsizetype i = 0; i < names.size() && i < folder.size() && names[i] == folder[i]; ++i)
            names[i] = QLatin1String(kHiddenName);
        return QLatin1Char('/') + names.join(QLatin1Char('/'));
    }
    // The regular file at path (absolute, clean, as the page names it) when the page may have it (see
    // above), every link followed; empty for anything else, whether or not it exists.
    QString fileFor(const QString &path) const
    {
        if (tree.isEmpty() || path.isEmpty() || path.contains(QChar(0)))
            return {};
        const QString file = QFileInfo(path).canonicalFilePath();
        if (file.isEmpty() || !QFileInfo(file).isFile())
            return {};
        if (ownFiles.contains(file))
            return file;
        const QString named = withSlash(QLatin1Char('/') + folder.join(QLatin1Char('/')));
        const QString under = withSlash(tree);
        if (!treeReach || !file.startsWith(under) || hasHiddenName(QStringView(file).sliced(under.size())))
            return {};
        // The name asked for, below the page's folder, hides nothing either.
        if (path.startsWith(named) && hasHiddenName(QStringView(path).sliced(named.size())))
            return {};
        return file;
    }
};

// The pages being served, by host, and the host of the page each files' key serves. The guard, the
// handler and the file server all run on the user-interface thread.
QHash<QString, ServedPage> &servedPages()
{
    static QHash<QString, ServedPage> pages;
    return pages;
}
QHash<QString, QString> &pagesByFilesKey()
{
    static QHash<QString, QString> hosts;
    return hosts;
}

// The file a served address names when the page may have it as kind; empty for anything else.
QString servedFile(const ServedPage &page, const QString &address, LocalKind kind)
{
    const QString path = page.pathOf(address);
    if (kind == LocalKind::None || kindOfFile(path) != kind)
        return {};
    return page.fileFor(path);
}

QUrl servedUrl(const QString &host, const QString &path)
{
    QUrl url;
    url.setScheme(QLatin1String(kPageScheme));
    url.setHost(host);
    url.setPath(path, QUrl::DecodedMode);
    return url;
}

// The file server: the images, style sheets, scripts and media of the served pages, over HTTP on this
// machine's loopback address, at /<files key>/<address>. The engine keeps what comes from there from the
// page as another origin's, which a page's own scheme cannot do: its answers carry no origin consent, so
// a request that asks for one fails. A files key is a long random name, new for every page.
class FileServer {
public:
    static FileServer &instance()
    {
        // Made once the application runs, and closed with it.
        static FileServer *server = new FileServer;
        return *server;
    }
    // Its port; 0 when it could not listen.
    quint16 port() const { return m_server && m_server->isListening() ? m_server->serverPort() : 0; }
    QUrl urlOf(const QString &filesKey, const QString &address) const
    {
        QUrl url;
        url.setScheme(QStringLiteral("http"));
        url.setHost(QStringLiteral("127.0.0.1"));
        url.setPort(port());
        url.setPath(QLatin1Char('/') + filesKey + address, QUrl::DecodedMode);
        return url;
    }
    // The page and the address of a request to the server; nullptr when it is not one of a served page.
    static const ServedPage *pageOf(const QUrl &url, QString *address)
    {
        const QString path = url.path(QUrl::FullyDecoded);
        const qsizetype slash = path.indexOf(QLatin1Char('/'), 1);
        if (!path.startsWith(QLatin1Char('/')) || slash < 0)
            return nullptr;
        const auto host = pagesByFilesKey().constFind(path.sliced(1, slash - 1));
        if (host == pagesByFilesKey().constEnd())
            return nullptr;
        const auto page = servedPages().constFind(*host);
        if (page == servedPages().constEnd())
            return nullptr;
        *address = path.sliced(slash);
        return &*page;
    }
    bool isOwn(const QUrl &url) const
    {
        return port() != 0 && url.scheme() == QLatin1String("http") && url.host() == QLatin1String("127.0.0.1")
            && url.port() == port();
    }

private:
    FileServer()
    {
        m_server = new QTcpServer(QCoreApplication::instance());
        QTcpServer *server = m_server;
        QObject::connect(server, &QTcpServer::newConnection, server, [server] {
            while (QTcpSocket *socket = server->nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { read(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        if (!server->listen(QHostAddress::LocalHost))
            qWarning().noquote() << "The preview shows none of the page's local images, style sheets, scripts "
                                    "and media: no file server:"
                                 << server->errorString();
    }

    static void answer(QTcpSocket *socket, const QByteArray &status, const QByteArray &type, qint64 length)
    {
        socket->write("HTTP/1.1 " + status + "\r\nContent-Type: " + type
                      + "\r\nContent-Length: " + QByteArray::number(length)
                      + "\r\nX-Content-Type-Options: nosniff\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n");
    }
    static void read(QTcpSocket *socket)
    {
        if (socket->property("answered").toBool())
            return;
        QByteArray request = socket->property("request").toByteArray() + socket->readAll();
        const qsizetype end = request.indexOf("\r\n\r\n");
        if (end < 0) {
            if (request.size() > 64 * 1024)
                socket->abort();
            else
                socket->setProperty("request", request);
            return;
        }
        socket->setProperty("answered", true);
        const QList<QByteArray> line = request.left(request.indexOf("\r\n")).split(' ');
        QString address;
        const ServedPage *page = line.size() == 3 && (line[0] == "GET" || line[0] == "HEAD")
            ? pageOf(QUrl(QStringLiteral("http://127.0.0.1") + QString::fromLatin1(line[1])), &address)
            : nullptr;
        const LocalKind kind = kindOfFile(address);
        const QString file = page && kind != LocalKind::Font ? servedFile(*page, address, kind) : QString();
        auto *device = new QFile(file, socket);
        if (file.isEmpty() || !device->open(QIODevice::ReadOnly)) {
            answer(socket, "404 Not Found", "text/plain", 0);
            socket->disconnectFromHost();
            return;
        }
        answer(socket, "200 OK", QMimeDatabase().mimeTypeForFile(file, QMimeDatabase::MatchExtension).name().toUtf8(),
               device->size());
        if (line[0] == "HEAD") {
            socket->disconnectFromHost();
            return;
        }
        // The file goes out a piece at a time, as the socket takes it.
        const auto pump = [socket, device] {
            while (socket->bytesToWrite() < 1024 * 1024 && !device->atEnd())
                socket->write(device->read(256 * 1024));
            if (device->atEnd() && socket->bytesToWrite() == 0)
                socket->disconnectFromHost();
        };
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, pump);
        pump();
    }

    QPointer<QTcpServer> m_server;
};

// Answers the served pages and their fonts; nothing else.
class PageSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob *job) override
    {
        const QUrl url = job->requestUrl();
        const auto page = servedPages().constFind(url.host());
        if (job->requestMethod() != "GET" || page == servedPages().constEnd()) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        const QString address = url.path(QUrl::FullyDecoded);
        const bool isPage = address == page->address;
        if (isPage && !page->fromFile) {
            auto *device = new QBuffer(job);
            device->setData(page->bytes);
            device->open(QIODevice::ReadOnly);
            job->reply("text/html", device);
            return;
        }
        // A font the guard let through, looked for again as it is now.
        const QString file = isPage ? page->path : servedFile(*page, address, LocalKind::Font);
        auto *device = new QFile(file, job);
        if (file.isEmpty() || !device->open(QIODevice::ReadOnly)) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        job->reply(isPage ? QByteArray("text/html")
                          : QMimeDatabase().mimeTypeForFile(file, QMimeDatabase::MatchExtension).name().toUtf8(),
                   device);
    }
};

void serveProgramPages(QWebEngineProfile *profile)
{
    if (!profile->urlSchemeHandler(kPageScheme))
        profile->installUrlSchemeHandler(kPageScheme, new PageSchemeHandler(profile));
}
} // namespace

// The browser role's guard over every request of its page: the program's page, the web, and the files the
// page may have of the kinds a page shows, each from where it is shown; nothing else local, and nothing
// another served page holds.
class PageServer::Guard : public QWebEngineUrlRequestInterceptor {
public:
    explicit Guard(const PageServer &server) : m_server(server) {}

    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        const QUrl url = info.requestUrl();
        const bool served = url.scheme() == QLatin1String(kPageScheme);
        FileServer &files = FileServer::instance();
        const bool fromFileServer = files.isOwn(url);
        if (!served && !fromFileServer && !url.isLocalFile())
            return; // the web, and what the page makes itself (data, blob)
        const QString &host = m_server.host();
        const auto found = servedPages().constFind(host);
        const ServedPage *page = found == servedPages().constEnd() ? nullptr : &*found;
        if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame) {
            // The program's page only: a page never moves itself to a local file or another served page.
            info.block(!(served && page && url.host() == host && url.path(QUrl::FullyDecoded) == page->address));
            return;
        }
        // No file: address, and nothing of another served page.
        QString address;
        if (!page || url.isLocalFile() || (served && url.host() != host)
            || (fromFileServer && FileServer::pageOf(url, &address) != page)) {
            info.block(true);
            return;
        }
        if (served)
            address = url.path(QUrl::FullyDecoded);
        // The file it names; the same refusal for a file of another kind, one the page may not have, or
        // one missing.
        const LocalKind kind = kindOfRequest(info.resourceType());
        if (servedFile(*page, address, kind).isEmpty()) {
            info.block(true);
            return;
        }
        const QString clean = page->addressOf(page->pathOf(address));
        if (kind == LocalKind::Font) {
            if (!served)
                info.redirect(servedUrl(host, clean));
        } else if (files.port() == 0) {
            info.block(true);
        } else if (served) {
            info.redirect(files.urlOf(page->filesKey, clean));
        }
    }

private:
    const PageServer &m_server;
};

PageServer::PageServer() : m_guard(std::make_unique<Guard>(*this)) {}

PageServer::~PageServer()
{
    stop();
}

const char *PageServer::scheme()
{
    return kPageScheme;
}

void PageServer::prepareProfile(QWebEngineProfile *profile)
{
    guardLocalFiles(profile);
    serveProgramPages(profile);
}

QWebEngineUrlRequestInterceptor *PageServer::guard() const
{
    return m_guard.get();
}

QString PageServer::privateFolderTemplate()
{
    return QDir::tempPath() + QLatin1Char('/') + QLatin1String(kPrivateFolderPrefix)
        + QString::number(QCoreApplication::applicationPid()) + QStringLiteral("-XXXXXX");
}

void PageServer::removeAbandonedPrivateFolders(const QString &tempFolder)
{
    const QString prefix = QLatin1String(kPrivateFolderPrefix);
    const QFileInfoList entries =
        QDir(tempFolder)
            .entryInfoList({prefix + QLatin1Char('*')},
                           QDir::Dirs | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const QString rest = entry.fileName().mid(prefix.size());
        const qsizetype dash = rest.indexOf(QLatin1Char('-'));
        bool isNumber = false;
        const qint64 pid = rest.left(dash).toLongLong(&isNumber);
        // Only a folder named as the program names them, of this user's, whose process is gone.
        if (dash <= 0 || !isNumber || pid <= 0 || pid > std::numeric_limits<pid_t>::max()
            || entry.ownerId() != ::geteuid())
            continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM)
            continue; // its process still runs
        const QFileInfo now(entry.absoluteFilePath());
        if (now.isSymLink() || !now.isDir())
            continue;
        if (!QDir(now.absoluteFilePath()).removeRecursively())
            qDebug().noquote() << "Could not remove" << QDir::toNativeSeparators(now.absoluteFilePath());
    }
}

void PageServer::stop()
{
    if (!m_host.isEmpty()) {
        const auto page = servedPages().constFind(m_host);
        if (page != servedPages().constEnd())
            pagesByFilesKey().remove(page->filesKey);
        servedPages().remove(m_host);
        m_host.clear();
    }
}

QUrl PageServer::serve(const QString &path, const QByteArray &bytes, bool fromFile, bool localFiles,
                       const QStringList &ownFiles)
{
    stop();
    static quint64 count = 0;
    const auto newHost = [](char kind) {
        return QStringLiteral("%1%2x%3")
            .arg(QLatin1Char(kind))
            .arg(++count)
            .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    };
    m_host = newHost('p');
    ServedPage page;
    page.path = path;
    page.bytes = bytes;
    page.fromFile = fromFile;
    page.filesKey =
        newHost('f') + QStringLiteral("%1").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
    const QString folder = QFileInfo(path).absolutePath();
    page.folder = QDir::cleanPath(folder).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    page.address = page.addressOf(QDir::cleanPath(path));
    if (localFiles) {
        page.tree = QDir(folder).canonicalPath();
        page.treeReach = !isTooWideTree(page.tree);
        for (const QString &file : ownFiles) {
            const QString canonical = QFileInfo(file).canonicalFilePath();
            if (!canonical.isEmpty())
                page.ownFiles.insert(canonical);
        }
    }
    pagesByFilesKey().insert(page.filesKey, m_host);
    servedPages().insert(m_host, page);
    return servedUrl(m_host, page.address);
}
