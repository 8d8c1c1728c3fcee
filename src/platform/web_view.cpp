#include "platform/web_view.h"

#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/file_writes.h"
#include "platform/prompts.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QJsonDocument>
#include <QPointer>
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

#include <algorithm>
#include <memory>

// ---------------------------------------------------------------------------------------------------------
// WebPage

WebPage::WebPage(QObject *parent) : QWebEnginePage(parent) {}

void WebPage::javaScriptAlert(const QUrl &, const QString &msg)
{
    Prompts::instance().pageAlert(msg);
}

bool WebPage::javaScriptConfirm(const QUrl &, const QString &msg)
{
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
    if (!m_onlyProgramLoads)
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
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

// Refuses requests that hand a local file's content to a script: fetch, XMLHttpRequest, workers, pings,
// prefetches. The document's own images, style sheets, fonts, scripts, media and frames still load.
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

WebView::WebView(QWidget *parent) : QWebEngineView(parent)
{
    m_page = new WebPage(this);
    setPage(m_page);

    guardLocalFiles(m_page->profile());
    QWebEngineSettings *s = m_page->settings();
    // Documents are local files that refer to their images, style sheets, fonts and scripts beside them
    // (without this the engine loads none of them); a document's script still cannot read a local file,
    // since the profile's guard refuses those requests.
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    // Pages often load style sheets or fonts from the web; they must render as in a browser.
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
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
    m_page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, !editor);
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

WebView::~WebView()
{
    removeLargeTextFile();
    if (!m_privateFolder.isEmpty())
        QDir(m_privateFolder).removeRecursively();
}

void WebView::beginLoad(const QUrl &url, const QUrl &base)
{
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

void WebView::loadFile(const QString &path)
{
    const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    beginLoad(url);
    m_page->load(url);
}

void WebView::loadText(const QString &html, const QString &baseFolder, QFileDevice::Permissions permissions)
{
    const QByteArray utf8 = html.toUtf8();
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
            QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/zovezur-view-XXXXXX"));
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
