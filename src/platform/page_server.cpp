#include "platform/page_server.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QRandomGenerator>
#include <QTemporaryDir>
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
// against the file (a "_" at a folder's place stands for that folder; any other name leaves the page's
// path there). The guard below maps each reference back to the file it names and lets through only the
// files in the page's folder tree (the folder and the folders below it, every link followed) whose kind
// fits the request, by name: anything else local, of every kind and whether or not it exists, is refused
// alike, so the page cannot tell a file outside its tree from a missing one.
//
// Its images, style sheets, scripts and media are shown as local files, which the engine keeps from the
// page's scripts as another origin's (no script reads their bytes, pixels, rules or error texts), at
// addresses that hide the folder as well: each page has a folder of links in the program's private
// folder, <private>/<host>/_/.../_ with one "_" for each name of the page's folder, the last a link to the
// folder itself. Fonts, which the engine takes from another origin only with that origin's consent, are
// served under the page's own origin; their bytes reach no script either.

const char kPageScheme[] = "zovezur-page";
// What each name of the page's folder is written as in its addresses.
const char kHiddenName[] = "_";

// A view's private folder: this prefix, the process id, "-" and a unique part.
const char kPrivateFolderPrefix[] = "zovezur-view-";

// The engine takes new schemes only before it starts.
[[maybe_unused]] const bool kPageSchemeRegistered = [] {
    QWebEngineUrlScheme scheme(kPageScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Its pages may show local files (as another origin); nothing else about it is special.
    scheme.setFlags(QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
    return true;
}();

QString withSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

struct ServedPage {
    QString path;     // the page's file, or the name its text is served under
    QString address;  // the path of its address
    QByteArray bytes; // the page, unless it is read from the file at path
    bool fromFile = false;
    QStringList folder; // the names of the folders on the path to the page, as its references read them
    QString tree;       // the folder tree its references may reach, every link followed; empty: none
    QString links;      // the folder its local files are shown from (see above); empty: none

    // The local file an address path names: the page folder's hidden names mapped back.
    QString pathOf(const QString &addressPath) const
    {
        QStringList names = addressPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        for (qsizetype i = 0; i < names.size() && i < folder.size() && names[i] == QLatin1String(kHiddenName); ++i)
            names[i] = folder[i];
        return QDir::cleanPath(QLatin1Char('/') + names.join(QLatin1Char('/')));
    }
    // The address path of a local file: the names it shares with the page's folder hidden. A file named
    // by its place in the tree, every link followed, is addressed from the page's folder.
    QString addressOf(const QString &file) const
    {
        QStringList names = QDir::cleanPath(file).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (!tree.isEmpty() && !file.startsWith(withSlash(namedFolder())) && file.startsWith(withSlash(tree)))
            names = folder + file.sliced(withSlash(tree).size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        for (qsizetype i = 0; i < names.size() && i < folder.size() && names[i] == folder[i]; ++i)
            names[i] = QLatin1String(kHiddenName);
        return QLatin1Char('/') + names.join(QLatin1Char('/'));
    }
    QString namedFolder() const { return QLatin1Char('/') + folder.join(QLatin1Char('/')); }
    // The regular file at path (absolute, clean) when it lies in the page's tree, every link followed;
    // empty for anything else, whether or not it exists. A path that does not even name a place in the
    // tree, or in the folder as the page names it, is refused without asking the disk.
    QString fileInTree(const QString &path) const
    {
        if (tree.isEmpty() || path.contains(QChar(0)))
            return {};
        const QString under = withSlash(tree);
        if (!path.startsWith(under) && !path.startsWith(withSlash(namedFolder())))
            return {};
        const QString file = QFileInfo(path).canonicalFilePath();
        if (file.isEmpty() || !file.startsWith(under) || !QFileInfo(file).isFile())
            return {};
        return file;
    }
};

// The pages being served, by host. Both the guard and the handler run on the user-interface thread.
QHash<QString, ServedPage> &servedPages()
{
    static QHash<QString, ServedPage> pages;
    return pages;
}

// The folder that holds every served page's folder of links, made when first needed; empty when it
// cannot be made. Removed as the program ends (a program that was killed leaves it to the next start:
// see PageServer::removeAbandonedPrivateFolders).
QString servedLinksFolder()
{
    static QTemporaryDir dir(PageServer::privateFolderTemplate());
    return dir.isValid() ? dir.path() : QString();
}

// Makes the page's folder of links (see above); false when it cannot be made.
bool makeLinks(ServedPage &page, const QString &host)
{
    const QString root = servedLinksFolder();
    if (root.isEmpty())
        return false;
    const QString links = root + QLatin1Char('/') + host;
    QStringList chain(links);
    for (qsizetype i = 0; i < page.folder.size(); ++i)
        chain.append(chain.last() + QLatin1Char('/') + QLatin1String(kHiddenName));
    if (chain.size() > 1 && !QDir().mkpath(chain[chain.size() - 2]))
        return false;
    if (!QFile::link(page.namedFolder(), chain.last()))
        return false;
    page.links = links;
    return true;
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
    case QWebEngineUrlRequestInfo::ResourceTypeImage: return LocalKind::Image;
    case QWebEngineUrlRequestInfo::ResourceTypeStylesheet: return LocalKind::Style;
    case QWebEngineUrlRequestInfo::ResourceTypeScript: return LocalKind::Script;
    case QWebEngineUrlRequestInfo::ResourceTypeFontResource: return LocalKind::Font;
    case QWebEngineUrlRequestInfo::ResourceTypeMedia: return LocalKind::Media;
    default: return LocalKind::None;
    }
}

QUrl servedUrl(const QString &host, const QString &path)
{
    QUrl url;
    url.setScheme(QLatin1String(kPageScheme));
    url.setHost(host);
    url.setPath(path, QUrl::DecodedMode);
    return url;
}

// Answers the served pages, and the fonts of their trees; nothing else.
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
        if (address == page->address && !page->fromFile) {
            auto *device = new QBuffer(job);
            device->setData(page->bytes);
            device->open(QIODevice::ReadOnly);
            job->reply("text/html", device);
            return;
        }
        // A font the guard let through, looked for again as it is now.
        const QString file = address == page->address ? page->path
            : kindOfFile(address) == LocalKind::Font  ? page->fileInTree(page->pathOf(address))
                                                      : QString();
        auto *device = new QFile(file, job);
        if (file.isEmpty() || !device->open(QIODevice::ReadOnly)) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        job->reply(file == page->path
                       ? QByteArray("text/html")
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

// The browser role's guard over every request of its page: the program's page, the web, and the files of
// the page's folder tree of the kinds a page shows, each from where it is shown; nothing else local, and
// nothing another served page holds.
class PageServer::Guard : public QWebEngineUrlRequestInterceptor {
public:
    explicit Guard(const PageServer &server) : m_server(server) {}

    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        const QUrl url = info.requestUrl();
        const bool served = url.scheme() == QLatin1String(kPageScheme);
        if (!served && !url.isLocalFile())
            return; // the web, and what the page makes itself (data, blob)
        const QString &host = m_server.host();
        const auto found = servedPages().constFind(host);
        const ServedPage *page = found == servedPages().constEnd() ? nullptr : &*found;
        if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame) {
            // The program's page only: a page never moves itself to a local file or another served page.
            info.block(!(served && page && url.host() == host && url.path(QUrl::FullyDecoded) == page->address));
            return;
        }
        const LocalKind kind = kindOfRequest(info.resourceType());
        if (!page || (served && url.host() != host) || kind == LocalKind::None) {
            info.block(true);
            return;
        }
        // The file it names; the same refusal for a file of another kind, outside the tree, or missing.
        QString path;
        if (served) {
            path = page->pathOf(url.path(QUrl::FullyDecoded));
        } else {
            path = QDir::cleanPath(url.toLocalFile());
            if (!page->links.isEmpty() && path.startsWith(withSlash(page->links)))
                path = page->pathOf(path.sliced(page->links.size()));
        }
        if (kindOfFile(path) != kind || page->fileInTree(path).isEmpty()) {
            info.block(true);
            return;
        }
        const QString address = page->addressOf(path);
        QUrl target;
        if (kind == LocalKind::Font) {
            target = servedUrl(host, address);
        } else if (!page->links.isEmpty()) {
            target = QUrl::fromLocalFile(page->links + address);
        } else {
            info.block(true);
            return;
        }
        if (target != url)
            info.redirect(target);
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
        if (page != servedPages().constEnd() && !page->links.isEmpty())
            QDir(page->links).removeRecursively(); // links are removed, never followed
        servedPages().remove(m_host);
        m_host.clear();
    }
}

QUrl PageServer::serve(const QString &path, const QByteArray &bytes, bool fromFile, bool localFiles)
{
    stop();
    static quint64 count = 0;
    m_host =
        QStringLiteral("p%1x%2").arg(++count).arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    ServedPage page{path, QString(), bytes, fromFile, {}, {}, {}};
    const QString folder = QFileInfo(path).absolutePath();
    page.folder = QDir::cleanPath(folder).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    page.address = page.addressOf(path);
    // Without its folder of links the page shows no local file but its fonts.
    if (localFiles) {
        page.tree = QDir(folder).canonicalPath();
        if (!page.tree.isEmpty() && !makeLinks(page, m_host))
            qWarning().noquote() << "The preview shows none of the page's local images, style sheets, scripts "
                                    "and media: no folder for their links";
    }
    servedPages().insert(m_host, page);
    return servedUrl(m_host, page.address);
}
