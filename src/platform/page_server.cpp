#include "platform/page_server.h"

#include "platform/file_server.h"
#include "platform/served_pages.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRandomGenerator>
#include <QThread>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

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
// fits the request and that the page may have (see served_pages.cpp).
// Anything else local, of every kind and whether or not it exists, is refused alike, so the page cannot
// tell a file it may not have from a missing one. No local file is ever loaded by its file: address.
//
// The images, style sheets, scripts and media are answered by the file server (file_server.h), another
// origin that gives no consent to be read: no script reads their bytes, pixels, rules or error texts, and
// a request that asks for that consent (crossorigin, a module script) fails, as a local file's does in a
// browser. The server is reached only as what the guard lets through: a file of a kind a page shows, for
// the element that shows that kind, under the server's one exact address; never as a frame, a navigation,
// a fetch, or by another name of the loopback. (The page's own scheme cannot serve them: the engine lets a
// page read whatever a scheme handler answers, and a file: address would give the page the engine's own
// consent to local files.) Fonts, which the engine takes from another origin only with that origin's
// consent, are served under the page's own origin; their bytes reach no script either, since no fetch,
// XMLHttpRequest or worker of the page reaches a local file.

const char kPageScheme[] = "zovezur-page";

QUrl servedUrl(const QString &host, const QString &path)
{
    QUrl url;
    url.setScheme(QLatin1String(kPageScheme));
    url.setHost(host);
    url.setPath(path, QUrl::DecodedMode);
    return url;
}

// Answers the served pages and the files served under their own origin (fonts); nothing else.
class PageSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob *job) override
    {
        Q_ASSERT(QThread::currentThread() == thread());
        const QUrl url = job->requestUrl();
        const std::shared_ptr<const ServedPage> page = ServedPages::ofHost(url.host());
        if (job->requestMethod() != "GET" || !page) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        const QString address = url.path(QUrl::FullyDecoded);
        if (address == page->address) {
            if (!page->fromFile) {
                auto *device = new QBuffer(job);
                device->setData(page->bytes);
                device->open(QIODevice::ReadOnly);
                job->reply("text/html", device);
            } else {
                reply(job, page->path, "text/html");
            }
            return;
        }
        // A file the guard let through, looked for again as it is now, by its own kind.
        const LocalKind kind = kindOfFile(address);
        const QString file = servedUnderPageOrigin(kind) ? servedFile(*page, address, kind) : QString();
        reply(job, file, QMimeDatabase().mimeTypeForFile(file, QMimeDatabase::MatchExtension).name().toUtf8());
    }

private:
    static void reply(QWebEngineUrlRequestJob *job, const QString &file, const QByteArray &type)
    {
        auto *device = new QFile(file, job);
        if (file.isEmpty() || !device->open(QIODevice::ReadOnly)) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        job->reply(type, device);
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
        // The engine asks on the window's thread, which alone serves and stops pages.
        Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
        const QUrl url = info.requestUrl();
        const bool served = url.scheme() == QLatin1String(kPageScheme);
        FileServer &files = FileServer::instance();
        // The file server by any name of the loopback; only its own spelling of its address is answered.
        const bool toFileServer = files.reaches(url);
        if (!served && !toFileServer && !url.isLocalFile())
            return; // the web, and what the page makes itself (data, blob)
        const QString &host = m_server.host();
        const std::shared_ptr<const ServedPage> page = ServedPages::ofHost(host);
        if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame) {
            // The program's page only: a page never moves itself to a local file or another served page.
            info.block(!(served && page && url.host() == host && url.path(QUrl::FullyDecoded) == page->address));
            return;
        }
        // No file: address, nothing of another served page, and the file server only at its own address.
        QString address;
        if (!page || url.isLocalFile() || (served && url.host() != host)
            || (toFileServer
                && (!files.isOwn(url) || ServedPages::ofFilesPath(url.path(QUrl::FullyDecoded), &address) != page))) {
            info.block(true);
            return;
        }
        if (served)
            address = url.path(QUrl::FullyDecoded);
        // The file it names, for an element that shows its kind: the same refusal for a frame, a fetch, a
        // file of another kind, one the page may not have, or one missing.
        const LocalKind kind = kindOfRequest(info.resourceType());
        if (servedFile(*page, address, kind).isEmpty()) {
            info.block(true);
            return;
        }
        const QString clean = page->addressOf(page->pathOf(address));
        if (servedUnderPageOrigin(kind)) {
            if (!served)
                info.redirect(servedUrl(host, clean));
        } else if (files.port() == 0) {
            info.block(true);
        } else if (served) {
            info.redirect(files.urlOf(page->filesKey, clean));
        } else {
            info.setHttpHeader(FileServer::passHeader(), files.pass());
        }
    }

private:
    const PageServer &m_server;
};

PageServer::PageServer() : m_guard(std::make_unique<Guard>(*this))
{
    // The file server, and its thread, start with the first page server, not in a request of the engine's.
    FileServer::instance();
}

PageServer::~PageServer()
{
    stop();
}

const char *PageServer::scheme()
{
    return kPageScheme;
}

void PageServer::registerScheme()
{
    if (!QWebEngineUrlScheme::schemeByName(kPageScheme).name().isEmpty())
        return;
    QWebEngineUrlScheme scheme(kPageScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // The guard, not the engine, refuses its pages every file: address, and says so to the view; it gives
    // no origin consent (CorsEnabled) to another origin.
    scheme.setFlags(QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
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

void PageServer::stop()
{
    if (!m_host.isEmpty()) {
        ServedPages::stop(m_host);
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
    ServedPages::serve(m_host, page);
    return servedUrl(m_host, page.address);
}
