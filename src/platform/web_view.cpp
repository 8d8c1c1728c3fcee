#include "platform/web_view.h"

#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/file_writes.h"
#include "platform/prompts.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QHash>
#include <QLoggingCategory>
#include <QJsonDocument>
#include <QMimeDatabase>
#include <QPointer>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <memory>
#include <signal.h>
#include <unistd.h>

// ---------------------------------------------------------------------------------------------------------
// WebPage

WebPage::WebPage(QObject *parent) : QWebEnginePage(parent) {}

void WebPage::javaScriptAlert(const QUrl &, const QString &msg)
{
    Prompts::instance().pageAlert(msg);
}

bool WebPage::javaScriptConfirm(const QUrl &, const QString &msg)
{
    // The page's leave-page question comes as a confirmation; the program's own load of the next page
    // always goes ahead.
    if (m_programLoadPending)
        return true;
    return Prompts::instance().pageConfirm(msg);
}

bool WebPage::javaScriptPrompt(const QUrl &, const QString &msg, const QString &defaultValue, QString *result)
{
    const std::optional<QString> answer = Prompts::instance().pagePrompt(msg, defaultValue);
    if (!answer)
        return false;
    if (result)
        *result = *answer;
    return true;
}

QStringList WebPage::chooseFiles(FileSelectionMode mode, const QStringList &oldFiles, const QStringList &)
{
    return Prompts::instance().pageChooseFiles(mode == FileSelectOpenMultiple, oldFiles);
}

bool WebPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    if (!m_onlyProgramLoads) {
        // The program's loads are typed navigations. Anything else reaches the web, or moves within the
        // program's page; a local file, or another served page, would give the page another origin.
        const bool local = url.isLocalFile() || url.scheme() == QLatin1String(WebView::pageScheme());
        const bool programPage = isMainFrame && !m_programPage.isEmpty()
            && url.adjusted(QUrl::RemoveFragment) == m_programPage.adjusted(QUrl::RemoveFragment);
        if (local && type != NavigationTypeTyped && !programPage) {
            Q_EMIT navigationRefused(url);
            return false;
        }
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    }
    // The program's own loads are typed navigations; a page cannot start one. Frames inside the page load
    // their documents, but neither a link nor a form moves them on.
    const bool accepted = isMainFrame ? type == NavigationTypeTyped
                                      : type != NavigationTypeLinkClicked && type != NavigationTypeFormSubmitted
            && type != NavigationTypeBackForward && type != NavigationTypeReload;
    if (!accepted)
        Q_EMIT navigationRefused(url);
    return accepted;
}

Q_LOGGING_CATEGORY(lcPageConsole, "zovezur.page.console", QtWarningMsg)

void WebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &message, int lineNumber,
                                       const QString &sourceID)
{
    qCDebug(lcPageConsole).noquote() << sourceID << lineNumber << message;
}

// ---------------------------------------------------------------------------------------------------------
// WebView

namespace {
// The direct load sends the page as a percent-encoded data URL, which the engine refuses past 2 MB.
constexpr qsizetype kDirectLoadLimit = 2 * 1024 * 1024 - 4096;

// Every view's first guard (the browser role adds its own, stricter one, BrowserRequestGuard): refuses the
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
        case QWebEngineUrlRequestInfo::ResourceTypePluginResource:
            info.block(true);
            break;
        default:
            break;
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
// A page of the browser role is served under an address of its own, zovezur-page://<host>/<path>, with a
// new host for every load: its origin is never a local file's, nor an earlier page's. Relative references
// resolve against the path, which is the page file's own (or the folder of a text page), and the guard
// below turns each reference of a subresource kind into the local file it names. A local file answers
// such a request as another origin: the page shows it, but no script reads its bytes, pixels, rules or
// error texts. Fonts, which the engine takes from another origin only with that origin's consent, are
// served under the page's own origin; their bytes reach no script either.

const char kPageScheme[] = "zovezur-page";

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

struct ServedPage {
    QString path;     // the path of the page's address
    QByteArray bytes; // the page, unless it is read from the file at path
    bool fromFile = false;
    bool localFiles = false; // its references may reach local files
};

// The pages being served, by host. Both the guard and the handler run on the user-interface thread.
QHash<QString, ServedPage> &servedPages()
{
    static QHash<QString, ServedPage> pages;
    return pages;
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
        for (const char *ext : {"mp4", "m4v", "m4a", "webm", "weba", "ogg", "ogv", "oga", "opus", "mp3", "wav",
                                "flac", "aac", "mov", "mkv", "3gp"})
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

// Answers the served pages, and the fonts they name; nothing else.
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
        const QString path = url.path(QUrl::FullyDecoded);
        QByteArray mime;
        QByteArray bytes;
        if (path == page->path && !page->fromFile) {
            mime = "text/html";
            bytes = page->bytes;
        } else if (path == page->path || (page->localFiles && kindOfFile(path) == LocalKind::Font)) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                job->fail(QWebEngineUrlRequestJob::UrlNotFound);
                return;
            }
            bytes = file.readAll();
            mime = path == page->path ? QByteArray("text/html")
                                      : QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name().toUtf8();
        } else {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        auto *device = new QBuffer(job);
        device->setData(bytes);
        device->open(QIODevice::ReadOnly);
        job->reply(mime, device);
    }
};

void serveProgramPages(QWebEngineProfile *profile)
{
    static QWebEngineProfile *served = nullptr;
    if (served != profile && !profile->urlSchemeHandler(kPageScheme)) {
        profile->installUrlSchemeHandler(kPageScheme, new PageSchemeHandler(profile));
        served = profile;
    }
}

// The editor role's record of the page body. Runs in the program's world as the document is created: it
// refuses input until the document is parsed, then records the body and watches it for changes.
const char kBodyRecordScript[] = R"JS((function () {
  if (window.__zovezurBody) return;
  var t = { ready: false, recorded: null, changed: false, changedSinceRead: false, pending: null, observer: null };
  Object.defineProperty(window, '__zovezurBody', { value: t });
  function refuseEarly(e) { if (!t.ready) { e.preventDefault(); e.stopImmediatePropagation(); } }
  ['beforeinput', 'paste', 'drop', 'cut'].forEach(function (type) { window.addEventListener(type, refuseEarly, true); });
  function noted() { t.changed = true; t.changedSinceRead = true; }
  t.flush = function () { if (t.observer && t.observer.takeRecords().length > 0) noted(); };
  document.addEventListener('DOMContentLoaded', function () {
    t.recorded = document.body ? document.body.innerHTML : null;
    t.observer = new MutationObserver(noted);
    t.observer.observe(document, { subtree: true, childList: true, characterData: true, attributes: true });
    t.ready = true;
  });
})();)JS";

// The page's answer to a body query: "untracked", "none" (no body), "same", or "changed" followed by the
// recorded body, the length of the common start, the length of the common end and the current body
// between them.
const char kBodyChangesScript[] = R"JS((function () {
  var t = window.__zovezurBody;
  if (!t || !t.ready) return ['untracked'];
  t.flush();
  if (!t.changed) return [document.body ? 'same' : 'none'];
  if (!document.body) return ['none'];
  var now = document.body.innerHTML, was = t.recorded === null ? '' : t.recorded;
  if (now === was) { t.changed = t.changedSinceRead = false; return ['same']; }
  if (CHANGES_ONLY) return ['changed'];
  var n = Math.min(now.length, was.length), step = 65536, p = 0, s = 0;
  while (p + step <= n && now.substring(p, p + step) === was.substring(p, p + step)) p += step;
  while (p < n && now.charCodeAt(p) === was.charCodeAt(p)) ++p;
  var m = n - p;
  while (s + step <= m && now.substring(now.length - s - step, now.length - s) === was.substring(was.length - s - step, was.length - s)) s += step;
  while (s < m && now.charCodeAt(now.length - 1 - s) === was.charCodeAt(was.length - 1 - s)) ++s;
  t.changedSinceRead = false;
  t.pending = now;
  return ['changed', was, p, s, now.substring(p, now.length - s)];
})())JS";

const char kAcceptBodyScript[] = R"JS((function () {
  var t = window.__zovezurBody;
  if (!t || t.pending === null) return;
  t.flush();
  t.recorded = t.pending;
  t.pending = null;
  t.changed = t.changedSinceRead;
})())JS";

int &evaluationDepth()
{
    static int depth = 0;
    return depth;
}
} // namespace

// The browser role's guard over every request of its page: the program's page, the web, and the local
// files of the kinds a page shows, each as another origin; nothing else local.
class BrowserRequestGuard : public QWebEngineUrlRequestInterceptor {
public:
    explicit BrowserRequestGuard(WebView *view) : m_view(view) {}

    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        const QUrl url = info.requestUrl();
        const bool served = url.scheme() == QLatin1String(kPageScheme);
        if (!served && !url.isLocalFile())
            return; // the web, and what the page makes itself (data, blob)
        const auto page = servedPages().constFind(m_view->m_servedHost);
        const bool current = page != servedPages().constEnd();
        const QString path = url.path(QUrl::FullyDecoded);
        if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame) {
            // The program's page only: a page never moves itself to a local file or another served page.
            info.block(!(served && current && url.host() == m_view->m_servedHost && path == page->path));
            return;
        }
        const LocalKind kind = kindOfRequest(info.resourceType());
        if (!current || !page->localFiles || kind == LocalKind::None || kindOfFile(path) != kind
            || (served && url.host() != m_view->m_servedHost)) {
            info.block(true);
            return;
        }
        if (kind == LocalKind::Font) {
            if (!served)
                info.redirect(servedUrl(m_view->m_servedHost, path));
        } else if (served) {
            info.redirect(QUrl::fromLocalFile(path));
        }
    }

private:
    WebView *m_view;
};

const char *WebView::pageScheme()
{
    return kPageScheme;
}

WebView::WebView(QWidget *parent) : QWebEngineView(parent)
{
    m_page = new WebPage(this);
    setPage(m_page);

    guardLocalFiles(m_page->profile());
    serveProgramPages(m_page->profile());
    m_guard = std::make_unique<BrowserRequestGuard>(this);
    QWebEngineSettings *s = m_page->settings();
    // A failed load must stay failed: an engine error page would look like a document to the program.
    s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    // A document's scripts may not open windows behind the editor's back.
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    // Nothing the editor shows needs plug-ins.
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    // No document reads or fills the clipboard by script; Cut, Copy and Paste go through the view's own
    // edit actions.
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);

    // Once the program's next page has started loading, the page it replaces has been left.
    connect(m_page, &QWebEnginePage::loadStarted, this, [this] { m_page->setProgramLoadPending(false); });

    setRole(Role::Browser);

    // A page whose process ended (crashed or was killed) will not finish its load nor answer a script.
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this, [this] {
        ++m_loadGeneration;
        if (m_loading)
            finishLoad(false);
    });

    // Only the outcome of the program's own load counts: a navigation the page was refused reports itself
    // as stopped, and the start of another load is not the end of this one.
    connect(m_page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
        if (!m_loading)
            return;
        const bool succeeded = info.status() == QWebEngineLoadingInfo::LoadSucceededStatus;
        if (!succeeded && info.status() != QWebEngineLoadingInfo::LoadFailedStatus)
            return;
        const bool ours = m_loadingUrl.scheme() == QLatin1String("data") ? info.url().scheme() == QLatin1String("data")
                                                                        : info.url() == m_loadingUrl;
        if (ours) {
            finishLoad(succeeded);
            return;
        }
        // A load started while the previous one was still under way can end under the previous one's
        // address, with no word of its own: the page itself tells which document it now holds.
        confirmLoadFromPage(m_loadGeneration);
    });
}

void WebView::finishLoad(bool succeeded)
{
    m_page->setProgramLoadPending(false);
    m_lastLoadOk = succeeded;
    m_loading = false;
    Q_EMIT pageLoaded(succeeded);
}

void WebView::confirmLoadFromPage(quint64 generation)
{
    QPointer<WebView> self(this);
    m_page->runJavaScript(QStringLiteral("[location.href, document.readyState]"), programWorld(),
                          [self, generation](const QVariant &v) {
                              if (!self || !self->m_loading || self->m_loadGeneration != generation)
                                  return;
                              const QVariantList answer = v.toList();
                              const QUrl href(answer.value(0).toString());
                              const bool complete = answer.value(1).toString() == QLatin1String("complete");
                              const bool data = self->m_loadingUrl.scheme() == QLatin1String("data");
                              const bool ours = data ? href.scheme() == QLatin1String("data")
                                      || (!self->m_loadingBase.isEmpty() && href == self->m_loadingBase)
                                                     : href == self->m_loadingUrl;
                              if (complete && ours) {
                                  self->finishLoad(true);
                                  return;
                              }
                              if (href.scheme() == QLatin1String("chrome-error")) {
                                  self->finishLoad(false);
                                  return;
                              }
                              // Not there yet: ask again shortly, for as long as this load is the one awaited.
                              QTimer::singleShot(100, self, [self, generation] {
                                  if (self)
                                      self->confirmLoadFromPage(generation);
                              });
                          });
}

void WebView::setRole(Role role)
{
    m_role = role;
    const bool editor = role == Role::Editor;
    // The editor shows the document without running any of its scripts (elements, inline handlers,
    // javascript: addresses); the program's own scripts run in their own world all the same.
    QWebEngineSettings *s = m_page->settings();
    s->setAttribute(QWebEngineSettings::JavascriptEnabled, !editor);
    // The editor's pages are local files that show their images, style sheets, fonts, scripts and media
    // beside them and on the web (without these the engine loads none of them); its document runs no
    // script to read them. The browser's pages are never local files (see BrowserRequestGuard), so a local
    // page's powers stay off there: a local file that came to be shown in it would read no other file.
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, editor);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, editor);
    m_page->setUrlRequestInterceptor(editor ? nullptr : m_guard.get());
    m_page->setFollowsOnlyProgramLoads(editor);
    if (editor)
        setPageScript(QStringLiteral("zovezur-body-record"), QString::fromUtf8(kBodyRecordScript));
    else
        setPageScript(QStringLiteral("zovezur-body-record"), QString());
}

void WebView::setPageScript(const QString &name, const QString &js)
{
    QWebEngineScriptCollection &scripts = m_page->scripts();
    for (const QWebEngineScript &old : scripts.find(name))
        scripts.remove(old);
    if (js.isEmpty())
        return;
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(js);
    script.setWorldId(programWorld());
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setRunsOnSubFrames(false);
    scripts.insert(script);
}

void WebView::removeAbandonedPrivateFolders(const QString &tempFolder)
{
    const QString prefix = QLatin1String(kPrivateFolderPrefix);
    const QFileInfoList entries = QDir(tempFolder).entryInfoList(
        {prefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const QString rest = entry.fileName().mid(prefix.size());
        const qsizetype dash = rest.indexOf(QLatin1Char('-'));
        bool isNumber = false;
        const qint64 pid = rest.left(dash).toLongLong(&isNumber);
        // Only a folder named as the program names them, of this user's, whose process is gone.
        if (dash <= 0 || !isNumber || pid <= 0 || pid > std::numeric_limits<pid_t>::max() || entry.ownerId() != ::geteuid())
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

WebView::~WebView()
{
    m_page->setUrlRequestInterceptor(nullptr);
    stopServing();
    removeLargeTextFile();
    if (!m_privateFolder.isEmpty())
        QDir(m_privateFolder).removeRecursively();
}

void WebView::beginLoad(const QUrl &url, const QUrl &base)
{
    m_page->setProgramLoadPending(true);
    m_loading = true;
    ++m_loadGeneration;
    m_loadingUrl = url;
    m_loadingBase = base;
}

void WebView::removeLargeTextFile()
{
    if (!m_largeTextFile.isEmpty()) {
        QFile::remove(m_largeTextFile);
        m_largeTextFile.clear();
    }
}

void WebView::stopServing()
{
    if (!m_servedHost.isEmpty()) {
        servedPages().remove(m_servedHost);
        m_servedHost.clear();
    }
}

void WebView::loadServedPage(const QString &path, const QByteArray &bytes, bool fromFile, bool localFiles)
{
    stopServing();
    static quint64 count = 0;
    m_servedHost = QStringLiteral("p%1x%2").arg(++count).arg(QRandomGenerator::global()->generate64(), 16, 16,
                                                                QLatin1Char('0'));
    servedPages().insert(m_servedHost, ServedPage{path, bytes, fromFile, localFiles});
    const QUrl url = servedUrl(m_servedHost, path);
    m_page->setProgramPage(url);
    beginLoad(url);
    m_page->load(url);
}

void WebView::loadFile(const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (m_role == Role::Browser) {
        loadServedPage(absolute, QByteArray(), true, true);
        return;
    }
    const QUrl url = QUrl::fromLocalFile(absolute);
    beginLoad(url);
    m_page->load(url);
}

void WebView::loadText(const QString &html, const QString &baseFolder, QFileDevice::Permissions permissions)
{
    const QByteArray utf8 = html.toUtf8();
    if (m_role == Role::Browser) {
        // Handed over whole, whatever its size; a byte order mark makes the engine read it as UTF-8
        // whatever charset the page declares.
        removeLargeTextFile();
        const QString name = m_largeTextPrefix + QString::number(microsecondClock()) + QStringLiteral(".html");
        const QString folder = baseFolder.isEmpty() ? QString() : QDir(baseFolder).absolutePath();
        const QString path = folder.isEmpty() ? QLatin1Char('/') + name : QDir(folder).filePath(name);
        loadServedPage(path, html.startsWith(QChar(0xFEFF)) ? utf8 : QByteArray("\xEF\xBB\xBF") + utf8, false,
                       !folder.isEmpty());
        return;
    }
    QUrl base;
    if (!baseFolder.isEmpty())
        base = QUrl::fromLocalFile(QDir(baseFolder).absolutePath() + QLatin1Char('/'));

    if (utf8.toPercentEncoding().size() < kDirectLoadLimit) {
        removeLargeTextFile();
        beginLoad(QUrl(QStringLiteral("data:")), base);
        m_page->setHtml(html, base);
        return;
    }

    QString folder = baseFolder;
    if (folder.isEmpty()) {
        if (m_privateFolder.isEmpty()) {
            // Named after this process, so that a later start can tell it was left behind.
            QTemporaryDir dir(QDir::tempPath() + QLatin1Char('/') + QLatin1String(kPrivateFolderPrefix)
                              + QString::number(QCoreApplication::applicationPid()) + QStringLiteral("-XXXXXX"));
            if (!dir.isValid())
                throw AppError(QStringLiteral("No private folder for the page: ") + dir.errorString());
            dir.setAutoRemove(false);
            m_privateFolder = dir.path();
        }
        folder = m_privateFolder;
    }
    const QString path = QDir(folder).filePath(
        m_largeTextPrefix + QString::number(microsecondClock()) + QStringLiteral(".html"));
    // A byte order mark makes the engine read the file as UTF-8 whatever charset the page declares, as
    // the direct load (sent as UTF-8) does.
    const QByteArray bytes = html.startsWith(QChar(0xFEFF)) ? utf8 : QByteArray("\xEF\xBB\xBF") + utf8;
    try {
        // A new file: a link planted at its name is neither followed nor overwritten.
        writeNewFile(path, bytes, permissions);
    } catch (const AppError &e) {
        // Never a part of the page: the caller decides where else it can go.
        throw AppError(QStringLiteral("Could not write the page ") + path + QStringLiteral(": ") + e.message());
    }
    removeLargeTextFile();
    m_largeTextFile = path;
    loadFile(path);
}

bool WebView::waitForLoad(int stallMs)
{
    if (m_loading) {
        QEventLoop loop;
        QTimer stall;
        stall.setSingleShot(true);
        const char *lastSign = "none";
        connect(&stall, &QTimer::timeout, &loop, [&loop, &lastSign, stallMs] {
            qWarning("Page load stalled: no progress for %d ms after the last sign (%s)", stallMs, lastSign);
            loop.quit();
        });
        connect(this, &WebView::pageLoaded, &loop, &QEventLoop::quit);
        // Each sign of progress gives the load the whole bound again.
        const auto progressed = [&stall, &lastSign, stallMs](const char *sign) {
            lastSign = sign;
            stall.start(stallMs);
        };
        connect(m_page, &QWebEnginePage::loadStarted, &loop, [progressed] { progressed("started"); });
        connect(m_page, &QWebEnginePage::loadProgress, &loop, [progressed] { progressed("progress"); });
        connect(m_page, &QWebEnginePage::loadFinished, &loop, [progressed] { progressed("finished"); });

        // The engine reports little progress while it parses one large document, and a busy machine can
        // make that take minutes: the parser's growing element count is a sign of progress as well. The
        // question runs between the parser's steps, so a page whose script never returns gives no answer.
        struct Poll {
            bool asking = false;
            bool waiting = true;
            qint64 elements = -1;
        };
        const auto poll = std::make_shared<Poll>();
        QTimer ask;
        connect(&ask, &QTimer::timeout, &loop, [this, poll, &progressed] {
            if (poll->asking)
                return;
            poll->asking = true;
            m_page->runJavaScript(QStringLiteral("document.getElementsByTagName('*').length"), programWorld(),
                                  [poll, &progressed](const QVariant &v) {
                                      poll->asking = false;
                                      if (!poll->waiting)
                                          return; // answered after the wait ended
                                      const qint64 elements = v.toLongLong();
                                      if (elements > poll->elements) {
                                          if (poll->elements >= 0)
                                              progressed("parsing");
                                          poll->elements = elements;
                                      }
                                  });
        });
        ask.start(std::clamp(stallMs / 8, 50, 5000));
        stall.start(stallMs);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        poll->waiting = false;
    }
    return !m_loading && m_lastLoadOk;
}

QString WebView::wrapScript(const QString &js)
{
    return QStringLiteral("(function(){\n") + js + QStringLiteral("\n})();");
}

void WebView::runScript(const QString &js)
{
    m_page->runJavaScript(wrapScript(js), programWorld());
}

namespace {

// Reads the tagged answer of an evaluated script: ["v", text], ["n"], ["u"] or ["e", exception].
ScriptReply decodeReply(const QVariant &answer)
{
    ScriptReply reply;
    const QJsonArray arr = QJsonDocument::fromJson(answer.toString().toUtf8()).array();
    const QString tag = arr.isEmpty() ? QString() : arr.at(0).toString();
    if (tag == QLatin1String("v")) {
        reply.kind = ScriptReply::Kind::Value;
        reply.text = arr.at(1).toString();
    } else if (tag == QLatin1String("n")) {
        reply.kind = ScriptReply::Kind::Null;
    } else if (tag == QLatin1String("u")) {
        reply.kind = ScriptReply::Kind::Undefined;
    } else if (tag == QLatin1String("e")) {
        reply.kind = ScriptReply::Kind::Error;
        reply.text = arr.at(1).toString();
    } else {
        reply.text = QStringLiteral("unreadable answer from the page");
    }
    return reply;
}

} // namespace

std::optional<QVariant> WebView::runAndWait(const QString &js, int answerMs, QString *whyNot)
{
    if (evaluationDepth() > 0) {
        qWarning() << "Script evaluation re-entered; refused";
        *whyNot = QStringLiteral("re-entered evaluation");
        return std::nullopt;
    }
    struct DepthGuard {
        DepthGuard() { ++evaluationDepth(); }
        ~DepthGuard() { --evaluationDepth(); }
    } depthGuard;

    if (!waitForLoad()) {
        *whyNot = m_loading ? QStringLiteral("the page is still loading") : QStringLiteral("the page failed to load");
        return std::nullopt;
    }

    // The callback may come after a time-out, or never; the shared state lets a late answer fall away.
    struct State {
        bool done = false;
        QVariant value;
        QEventLoop *loop = nullptr;
    };
    auto state = std::make_shared<State>();
    QEventLoop loop;
    state->loop = &loop;
    m_page->runJavaScript(js, programWorld(), [state](const QVariant &v) {
        if (!state->loop)
            return; // answered after the caller gave up
        state->done = true;
        state->value = v;
        state->loop->quit();
    });
    if (!state->done) {
        QTimer timer;
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        connect(m_page, &QWebEnginePage::renderProcessTerminated, &loop, &QEventLoop::quit);
        timer.start(std::max(1, answerMs));
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    state->loop = nullptr;
    if (!state->done) {
        *whyNot = QStringLiteral("no answer from the page");
        return std::nullopt;
    }
    return state->value;
}

ScriptReply WebView::evaluate(const QString &js, int answerMs)
{
    ScriptReply reply;
    const QString wrapped = QStringLiteral(
        "(function(){try{var __zv=(function(){\n%1\n})();"
        "if(__zv===undefined)return JSON.stringify([\"u\"]);"
        "if(__zv===null)return JSON.stringify([\"n\"]);"
        "return JSON.stringify([\"v\",String(__zv)]);"
        "}catch(e){return JSON.stringify([\"e\",String(e)]);}})()").arg(js);
    const std::optional<QVariant> value = runAndWait(wrapped, answerMs, &reply.text);
    if (!value)
        return reply;
    return decodeReply(*value);
}

std::optional<bool> WebView::hasBodyChanges()
{
    QString whyNot;
    const std::optional<QVariant> value
        = runAndWait(QString::fromUtf8(kBodyChangesScript).replace(QLatin1String("CHANGES_ONLY"), QLatin1String("true")),
                     kAnswerBoundMs, &whyNot);
    const QVariantList answer = value ? value->toList() : QVariantList();
    const QString tag = answer.isEmpty() ? QString() : answer.first().toString();
    if (tag == QLatin1String("same") || tag == QLatin1String("none"))
        return false;
    if (tag == QLatin1String("changed"))
        return true;
    return std::nullopt;
}

BodyChanges WebView::bodyChanges(int answerMs)
{
    BodyChanges changes;
    const std::optional<QVariant> value = runAndWait(
        QString::fromUtf8(kBodyChangesScript).replace(QLatin1String("CHANGES_ONLY"), QLatin1String("false")), answerMs,
        &changes.error);
    if (!value)
        return changes;
    const QVariantList answer = value->toList();
    const QString tag = answer.isEmpty() ? QString() : answer.first().toString();
    if (tag == QLatin1String("none")) {
        changes.answered = true;
    } else if (tag == QLatin1String("same")) {
        changes.answered = true;
        changes.hasBody = true;
    } else if (tag == QLatin1String("changed") && answer.size() == 5) {
        changes.answered = true;
        changes.hasBody = true;
        changes.changed = true;
        changes.recorded = answer.at(1).toString();
        changes.common = answer.at(2).toLongLong();
        changes.tail = answer.at(3).toLongLong();
        changes.middle = answer.at(4).toString();
    } else {
        changes.error = tag == QLatin1String("untracked") ? QStringLiteral("the page keeps no record of its body")
                                                          : QStringLiteral("unreadable answer from the page");
    }
    return changes;
}

void WebView::acceptBodyChanges()
{
    m_page->runJavaScript(QString::fromUtf8(kAcceptBodyScript), programWorld());
}

std::optional<QString> WebView::evaluateScript(const QString &js, int answerMs)
{
    const ScriptReply reply = evaluate(js, answerMs);
    if (!reply.answered()) {
        if (reply.kind == ScriptReply::Kind::Error)
            qWarning().noquote() << "Page script failed:" << reply.text;
        return std::nullopt;
    }
    return reply.text;
}
