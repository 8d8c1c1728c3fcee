#include "platform/web_view.h"

#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/file_writes.h"
#include "platform/page_server.h"
#include "platform/prompts.h"
#include "visual/write_back/recorded_body.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

#include <algorithm>
#include <atomic>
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
        const bool local = url.isLocalFile() || url.scheme() == QLatin1String(PageServer::scheme());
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
// How often a load is made again when its document came without the page scripts, or when the engine
// dropped it.
constexpr int kScriptlessLoadTries = 3;
constexpr int kDroppedLoadTries = 3;
// A load is watched every kWatchMs; found this many times in a row at rest on another page, it was dropped.
constexpr int kWatchMs = 200;
constexpr int kSettledPolls = 3;

// The editor role's record of the page body. Runs in the program's world as the document is created: it
// refuses input until the document is parsed, then records the body and notes, from the engine's mutation
// records, which nodes changed since (t.nodes: nodes whose text or attributes changed; t.lists: children
// added or removed). A note that cannot be kept small makes the next answer the whole body (t.wide).
const char kBodyRecordScript[] = R"JS((function () {
  if (window.__zovezurBody) return;
  var t = { ready: false, body: null, recorded: null, elements: 0, nodes: new Set(), lists: [], wide: false,
            answered: null, observer: null };
  Object.defineProperty(window, '__zovezurBody', { value: t });
  function refuseEarly(e) { if (!t.ready) { e.preventDefault(); e.stopImmediatePropagation(); } }
  ['beforeinput', 'paste', 'drop', 'cut'].forEach(function (type) { window.addEventListener(type, refuseEarly, true); });
  function take(records) {
    if (t.wide) return;
    for (var i = 0; i < records.length; ++i) {
      var r = records[i];
      if (r.type === 'childList')
        t.lists.push({ c: r.target, prev: r.previousSibling, next: r.nextSibling, added: Array.prototype.slice.call(r.addedNodes) });
      else
        t.nodes.add(r.target);
    }
    if (t.lists.length > 10000 || t.nodes.size > 10000) { t.wide = true; t.lists = []; t.nodes = new Set(); }
  }
  t.flush = function () { if (t.observer) take(t.observer.takeRecords()); };
  document.addEventListener('DOMContentLoaded', function () {
    t.body = document.body;
    t.recorded = t.body ? t.body.innerHTML : null;
    t.elements = t.body ? t.body.getElementsByTagName('*').length : 0;
    t.observer = new MutationObserver(take);
    t.observer.observe(document, { subtree: true, childList: true, characterData: true, attributes: true });
    t.ready = true;
  });
})();)JS";

// The page's answer to a body query, from its notes since the body was last taken over: "untracked",
// "none" (no body), "same", or, for a full answer (QUERY 'changes'), "region" with the place of the
// changed children (see RecordedPlace: the path and names joined by commas, the container's name, the
// element before and after them) and their text now, or "whole" with the whole body now. QUERY 'noted'
// answers only "changed" or "same".
const char kBodyChangesScript[] = R"JS((function () {
  var t = window.__zovezurBody;
  if (!t || !t.ready) return ['untracked'];
  t.flush();
  var body = document.body;
  if (!body) return ['none'];
  if (t.answered) {
    // The last answer was not taken over: its notes still count.
    t.answered.nodes.forEach(function (n) { t.nodes.add(n); });
    t.lists = t.answered.lists.concat(t.lists);
    t.wide = t.wide || t.answered.wide;
    t.answered = null;
  }
  var query = QUERY;
  function inBody(n) { while (n && n !== body) n = n.parentNode; return n === body; }
  var marks = [];
  if (!t.wide && body === t.body) {
    t.nodes.forEach(function (n) {
      if (n === body) return; // the body's own attributes are not part of its content
      var parent = n.parentNode;
      if (parent && inBody(parent)) marks.push([parent, n, n]);
    });
    t.lists.forEach(function (l) {
      if (!inBody(l.c)) return;
      marks.push([l.c, l.prev && l.prev.parentNode === l.c ? l.prev : null, l.next && l.next.parentNode === l.c ? l.next : null]);
      l.added.forEach(function (a) { if (a.parentNode === l.c) marks.push([l.c, a, a]); });
    });
    if (marks.length === 0) { t.nodes = new Set(); t.lists = []; return ['same']; }
  }
  if (query === 'noted') return ['changed'];
  t.answered = { nodes: t.nodes, lists: t.lists, wide: t.wide };
  t.nodes = new Set(); t.lists = []; t.wide = false;
  function whole() { return ['whole', body.innerHTML]; }
  if (query === 'whole' || marks.length === 0) return whole();
  // The element holding every change, not one whose children are written apart from their markup.
  var c = marks[0][0];
  function ancestors(n) { var s = new Set(); for (; n; n = n.parentNode) s.add(n); return s; }
  for (var i = 1; i < marks.length; ++i) {
    var up = ancestors(c), x = marks[i][0];
    while (x && !up.has(x)) x = x.parentNode;
    c = x || body;
  }
  var apart = /^(script|style|xmp|iframe|noembed|noframes|plaintext|noscript|template|textarea|title|area|base|basefont|bgsound|br|col|embed|frame|hr|img|input|keygen|link|meta|param|source|track|wbr)$/;
  while (c !== body && (c.nodeType !== 1 || apart.test(c.localName))) c = c.parentNode;
  // The run of its children that holds the changes.
  var kids = c.childNodes, at = new Map();
  for (var k = 0; k < kids.length; ++k) at.set(kids[k], k);
  var lo = kids.length, hi = -1;
  for (var m = 0; m < marks.length; ++m) {
    var a = marks[m][1], b = marks[m][2];
    if (marks[m][0] !== c) {
      var y = marks[m][0];
      while (y.parentNode !== c) y = y.parentNode;
      a = b = y;
    }
    lo = Math.min(lo, a === null ? 0 : at.get(a));
    hi = Math.max(hi, b === null ? kids.length - 1 : at.get(b));
  }
  if (hi < lo) { lo = 0; hi = kids.length - 1; }
  var before = null, after = null;
  for (var p = lo - 1; p >= 0 && !before; --p) if (kids[p].nodeType === 1) before = kids[p];
  for (var q = hi + 1; q < kids.length && !after; ++q) if (kids[q].nodeType === 1) after = kids[q];
  var text = '';
  for (var n = before ? before.nextSibling : c.firstChild; n && n !== after; n = n.nextSibling) {
    if (n.nodeType === 1) text += n.outerHTML;
    else if (n.nodeType === 3) text += n.data.replace(/&/g, '&amp;').replace(/\u00a0/g, '&nbsp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
    else if (n.nodeType === 8) text += '<!--' + n.data + '-->';
    else return whole();
  }
  function index(e) { var i = 0; for (e = e.previousElementSibling; e; e = e.previousElementSibling) ++i; return i; }
  var path = [], names = [];
  for (var e = c; e !== body; e = e.parentNode) { path.unshift(index(e)); names.unshift(e.localName); }
  var later = -1;
  if (after) { later = 0; for (var f = after.nextElementSibling; f; f = f.nextElementSibling) ++later; }
  return ['region', path.join(','), names.join(','), before ? index(before) : -1, before ? before.localName : '',
          later, after ? after.localName : '', text];
})())JS";

// The recorded body's length and element count, and a part of it.
const char kRecordedSizeScript[] = R"JS((function () {
  var t = window.__zovezurBody;
  if (!t || !t.ready || t.recorded === null) return null;
  return [t.recorded.length, t.elements];
})())JS";
const char kRecordedPartScript[] = R"JS((function () {
  var t = window.__zovezurBody;
  if (!t || !t.ready || t.recorded === null) return null;
  return t.recorded.substring(FROM, FROM + LENGTH);
})())JS";

// The program took over the last answer: its notes are done with. The page's record, kept for a reading
// after a reload of the program's copy, takes the same replacement (REPLACEMENT: null, or [from, to, text]).
const char kAcceptBodyScript[] = R"JS((function () {
  var t = window.__zovezurBody;
  if (!t) return;
  t.answered = null;
  var r = REPLACEMENT;
  if (r && t.recorded !== null) t.recorded = t.recorded.slice(0, r[0]) + r[2] + t.recorded.slice(r[1]);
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

    PageServer::prepareProfile(m_page->profile());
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
        m_processEnded = true;
        ++m_loadGeneration;
        if (m_loading)
            finishLoad(false);
    });

    // Only the outcome of the program's own load counts: the start of another load is not the end of this
    // one, nor is a stop (a navigation the page was refused reports itself as stopped), after which the page
    // is asked what it holds.
    connect(m_page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
        if (!m_loading)
            return;
        if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
            return;
        const bool succeeded = info.status() == QWebEngineLoadingInfo::LoadSucceededStatus;
        const bool ended = succeeded || info.status() == QWebEngineLoadingInfo::LoadFailedStatus;
        const bool ours = m_loadingUrl.scheme() == QLatin1String("data") ? info.url().scheme() == QLatin1String("data")
                                                                         : info.url() == m_loadingUrl;
        if (ours && ended) {
            finishLoad(succeeded);
            return;
        }
        // A load started while the previous one was still under way can end under the previous one's
        // address, with no word of its own, or be stopped: the page itself tells which document it now holds.
        confirmLoadFromPage(m_loadGeneration);
    });
}

void WebView::finishLoad(bool succeeded)
{
    if (succeeded && !m_pageScripts.isEmpty())
        finishLoadOnceScriptsRan(m_loadGeneration);
    else
        endLoad(succeeded);
}

void WebView::endLoad(bool succeeded)
{
    m_page->setProgramLoadPending(false);
    m_lastLoadOk = succeeded;
    m_loading = false;
    forgetRecorded();
    if (succeeded && m_role == Role::Editor)
        fetchRecorded(m_recordedGeneration);
    Q_EMIT pageLoaded(succeeded);
}

void WebView::finishLoadOnceScriptsRan(quint64 generation)
{
    // The engine hands a page's scripts to the process that shows it on its own time; in a process started
    // anew (after one ended) the first document can be made before they arrived, and such a document keeps
    // no record of its body and lacks the editing script. The same load made again gets them.
    const Guard self = guard();
    QStringList names;
    for (const QWebEngineScript &script : std::as_const(m_pageScripts))
        names << QLatin1Char('\'') + script.name() + QLatin1Char('\'');
    m_page->runJavaScript(
        QStringLiteral("(function () { var ran = window.__zovezurScripts || []; return [%1].every(function (n) {"
                       " return ran.indexOf(n) >= 0; }); })()")
            .arg(names.join(QLatin1Char(','))),
        programWorld(), [self, generation](const QVariant &ran) {
            if (!self || !self->m_loading || self->m_loadGeneration != generation)
                return;
            if (ran.toBool() || self->m_scriptlessLoads >= kScriptlessLoadTries) {
                if (!ran.toBool())
                    qWarning("The page's scripts did not run in %d loads of %s", self->m_scriptlessLoads + 1,
                             qPrintable(self->m_loadingUrl.toDisplayString()));
                self->endLoad(true);
                return;
            }
            ++self->m_scriptlessLoads;
            qWarning("The page's scripts did not run in %s: loading it again",
                     qPrintable(self->m_loadingUrl.toDisplayString()));
            // Handed to the engine again, they reach the frame that now shows the page.
            QWebEngineScriptCollection &scripts = self->m_page->scripts();
            scripts.clear();
            for (const QWebEngineScript &script : std::as_const(self->m_pageScripts))
                scripts.insert(script);
            self->restartLoad();
        });
}

void WebView::restartLoad()
{
    if (m_loadingUrl.scheme() == QLatin1String("data"))
        m_page->setHtml(m_loadingHtml, m_loadingBase);
    else
        m_page->load(m_loadingUrl);
    watchLoad(++m_loadGeneration);
}

bool WebView::holdsLoadingPage(const QUrl &href) const
{
    if (m_loadingUrl.scheme() != QLatin1String("data"))
        return href == m_loadingUrl;
    return href.scheme() == QLatin1String("data") || (!m_loadingBase.isEmpty() && href == m_loadingBase);
}

void WebView::watchLoad(quint64 generation, int settledPolls)
{
    // The engine can drop a load asked for while the page before was about to be shown, without a word: the
    // view then rests on the earlier document and nothing loads. Found so a few times in a row, the load is
    // asked for again.
    const Guard self = guard();
    QTimer::singleShot(kWatchMs, this, [self, generation, settledPolls] {
        if (!self || !self->m_loading || self->m_loadGeneration != generation)
            return;
        self->m_page->runJavaScript(QStringLiteral("[location.href, document.readyState]"), programWorld(),
                                    [self, generation, settledPolls](const QVariant &v) {
                                        if (!self || !self->m_loading || self->m_loadGeneration != generation)
                                            return;
                                        const QVariantList answer = v.toList();
                                        const bool elsewhere = answer.value(1).toString() == QLatin1String("complete")
                                            && !self->holdsLoadingPage(QUrl(answer.value(0).toString()))
                                            && !self->m_page->isLoading();
                                        const int settled = elsewhere ? settledPolls + 1 : 0;
                                        if (settled < kSettledPolls || self->m_droppedLoads >= kDroppedLoadTries) {
                                            self->watchLoad(generation, settled);
                                            return;
                                        }
                                        ++self->m_droppedLoads;
                                        qWarning("The engine dropped the load of %s: asking for it again",
                                                 qPrintable(self->m_loadingUrl.toDisplayString()));
                                        self->restartLoad();
                                    });
    });
}

void WebView::confirmLoadFromPage(quint64 generation)
{
    const Guard self = guard();
    m_page->runJavaScript(QStringLiteral("[location.href, document.readyState]"), programWorld(),
                          [self, generation](const QVariant &v) {
                              if (!self || !self->m_loading || self->m_loadGeneration != generation)
                                  return;
                              const QVariantList answer = v.toList();
                              const QUrl href(answer.value(0).toString());
                              const bool complete = answer.value(1).toString() == QLatin1String("complete");
                              if (complete && self->holdsLoadingPage(href)) {
                                  self->finishLoad(true);
                                  return;
                              }
                              if (href.scheme() == QLatin1String("chrome-error")) {
                                  self->finishLoad(false);
                                  return;
                              }
                              // Not there yet: ask again shortly, for as long as this load is the one awaited.
                              QTimer::singleShot(100, self.view, [self, generation] {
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
    // script to read them. The browser's pages are never local files (see PageServer), so a local
    // page's powers stay off there: a local file that came to be shown in it would read no other file.
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, editor);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, editor);
    m_page->setUrlRequestInterceptor(editor ? nullptr : m_server.guard());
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
    m_pageScripts.removeIf([&name](const QWebEngineScript &s) { return s.name() == name; });
    if (js.isEmpty())
        return;
    QWebEngineScript script;
    script.setName(name);
    // Each notes that it ran in the document, where the end of a load looks for it.
    script.setSourceCode(js
                         + QStringLiteral("\n;(window.__zovezurScripts || Object.defineProperty(window, "
                                          "'__zovezurScripts', { value: [] }).__zovezurScripts).push('%1');\n")
                               .arg(name));
    script.setWorldId(programWorld());
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setRunsOnSubFrames(false);
    scripts.insert(script);
    m_pageScripts.append(script);
}

WebView::~WebView()
{
    *m_alive = false;
    m_page->setUrlRequestInterceptor(nullptr);
    m_server.stop();
    removeLargeTextFile();
    if (!m_privateFolder.isEmpty())
        QDir(m_privateFolder).removeRecursively();
}

void WebView::beginLoad(const QUrl &url, const QUrl &base)
{
    forgetRecorded();
    m_page->setProgramLoadPending(true);
    m_loading = true;
    m_processEnded = false; // the load starts a new process for the page
    ++m_loadGeneration;
    m_loadingUrl = url;
    m_loadingBase = base;
    m_loadingHtml.clear();
    m_scriptlessLoads = 0;
    m_droppedLoads = 0;
    watchLoad(m_loadGeneration);
}

void WebView::removeLargeTextFile()
{
    if (!m_largeTextFile.isEmpty()) {
        QFile::remove(m_largeTextFile);
        m_largeTextFile.clear();
    }
}

void WebView::loadServedPage(const QString &path, const QByteArray &bytes, bool fromFile, bool localFiles)
{
    const QUrl url = m_server.serve(path, bytes, fromFile, localFiles);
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
        m_loadingHtml = html;
        m_page->setHtml(html, base);
        return;
    }

    QString folder = baseFolder;
    if (folder.isEmpty()) {
        if (m_privateFolder.isEmpty()) {
            // Named after this process, so that a later start can tell it was left behind.
            QTemporaryDir dir(PageServer::privateFolderTemplate());
            if (!dir.isValid())
                throw AppError(QStringLiteral("No private folder for the page: ") + dir.errorString());
            dir.setAutoRemove(false);
            m_privateFolder = dir.path();
        }
        folder = m_privateFolder;
    }
    const QString path =
        QDir(folder).filePath(m_largeTextPrefix + QString::number(microsecondClock()) + QStringLiteral(".html"));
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

    // A script sent to a page whose process has ended is never answered: no need to wait for that.
    if (m_processEnded) {
        *whyNot = QStringLiteral("the page's process ended");
        return std::nullopt;
    }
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
    const QString wrapped = QStringLiteral("(function(){try{var __zv=(function(){\n%1\n})();"
                                           "if(__zv===undefined)return JSON.stringify([\"u\"]);"
                                           "if(__zv===null)return JSON.stringify([\"n\"]);"
                                           "return JSON.stringify([\"v\",String(__zv)]);"
                                           "}catch(e){return JSON.stringify([\"e\",String(e)]);}})()")
                                .arg(js);
    const std::optional<QVariant> value = runAndWait(wrapped, answerMs, &reply.text);
    if (!value)
        return reply;
    return decodeReply(*value);
}

namespace {

// The recorded body is read in parts of this many characters: a question asked meanwhile waits for one
// part at most.
constexpr qsizetype kRecordedPart = 256 * 1024;

QString bodyQuery(const char *query)
{
    return QString::fromUtf8(kBodyChangesScript)
        .replace(QLatin1String("QUERY"), QLatin1Char('\'') + QLatin1String(query) + QLatin1Char('\''));
}

QString recordedPartScript(qsizetype from)
{
    return QString::fromUtf8(kRecordedPartScript)
        .replace(QLatin1String("FROM"), QString::number(from))
        .replace(QLatin1String("LENGTH"), QString::number(kRecordedPart));
}

} // namespace

void WebView::noteRecordedChange()
{
    // One sequence for every view: no two copies share a number.
    static std::atomic<quint64> sequence{0};
    m_recordedVersion = ++sequence;
}

void WebView::forgetRecorded()
{
    ++m_recordedGeneration;
    noteRecordedChange();
    m_recorded = QString();
    m_recordedLength = -1;
    m_recordedElements = 0;
    m_recordedReadable = -1;
    m_recordedCheck.reset();
    m_pendingBody = PendingBody();
}

void WebView::reserveRecorded()
{
    // Room to spare: a copied edit that makes the body longer changes the copy in place. Growing a copy of
    // tens of megabytes into new memory costs a leave more than all the rest of its work.
    m_recorded.reserve(m_recordedLength + m_recordedLength / 16 + 4096);
}

bool WebView::takeRecordedPart(const QVariant &answer, qsizetype from)
{
    if (answer.isNull() || from != m_recorded.size() || recordedComplete())
        return false;
    const QString part = answer.toString();
    if (part.isEmpty() && m_recorded.size() < m_recordedLength)
        return false;
    m_recorded += part;
    noteRecordedChange();
    return true;
}

void WebView::fetchRecorded(quint64 generation)
{
    const Guard self = guard();
    if (m_recordedLength < 0) {
        m_page->runJavaScript(QString::fromUtf8(kRecordedSizeScript), programWorld(),
                              [self, generation](const QVariant &v) {
                                  if (!self || self->m_recordedGeneration != generation || self->m_recordedLength >= 0)
                                      return;
                                  const QVariantList size = v.toList();
                                  if (size.size() != 2)
                                      return; // no body recorded: nothing to read
                                  self->m_recordedLength = size.at(0).toLongLong();
                                  self->m_recordedElements = size.at(1).toLongLong();
                                  self->reserveRecorded();
                                  self->fetchRecorded(generation);
                              });
        return;
    }
    if (recordedComplete())
        return;
    const qsizetype from = m_recorded.size();
    m_page->runJavaScript(recordedPartScript(from), programWorld(), [self, generation, from](const QVariant &v) {
        if (!self || self->m_recordedGeneration != generation)
            return;
        if (!self->takeRecordedPart(v, from))
            return;
        if (!self->recordedComplete()) {
            self->fetchRecorded(generation);
        } else {
            self->checkRecordedLater();
            Q_EMIT self.view->recordedBodyComplete();
        }
    });
}

void WebView::checkRecordedLater()
{
    // The count and the index read the whole copy: they run beside the program, on the copy as it is now,
    // and leave their answer where bodyChanges() looks for it.
    auto check = std::make_shared<RecordedCheck>();
    check->version = m_recordedVersion;
    m_recordedCheck = check;
    QThreadPool::globalInstance()->start([check, elements = m_recordedElements, text = m_recorded] {
        const bool readable = countRecordedElements(text) == elements;
        if (readable)
            check->index = indexRecordedBody(text);
        check->readable.store(readable ? 1 : 0, std::memory_order_release);
    });
}

bool WebView::completeRecorded(int answerMs, QString *whyNot)
{
    if (m_recordedLength < 0) {
        const std::optional<QVariant> size = runAndWait(QString::fromUtf8(kRecordedSizeScript), answerMs, whyNot);
        if (!size)
            return false;
        if (m_recordedLength < 0) {
            const QVariantList values = size->toList();
            if (values.size() != 2) {
                *whyNot = QStringLiteral("the page keeps no record of its body");
                return false;
            }
            m_recordedLength = values.at(0).toLongLong();
            m_recordedElements = values.at(1).toLongLong();
            reserveRecorded();
        }
    }
    while (!recordedComplete()) {
        const qsizetype from = m_recorded.size();
        const std::optional<QVariant> part = runAndWait(recordedPartScript(from), answerMs, whyNot);
        if (!part)
            return false;
        if (!takeRecordedPart(*part, from) && m_recorded.size() == from) {
            *whyNot = QStringLiteral("the page keeps no record of its body");
            return false;
        }
    }
    if (!m_recordedCheck)
        checkRecordedLater();
    return true;
}

std::optional<bool> WebView::hasBodyChanges()
{
    QString whyNot;
    const std::optional<QVariant> value = runAndWait(bodyQuery("noted"), kAnswerBoundMs, &whyNot);
    const QVariantList answer = value ? value->toList() : QVariantList();
    const QString tag = answer.isEmpty() ? QString() : answer.first().toString();
    if (tag == QLatin1String("same") || tag == QLatin1String("none"))
        return false;
    if (tag == QLatin1String("changed"))
        return true;
    return std::nullopt;
}

namespace {

// The place a region answer gives, from its fields after the tag.
RecordedPlace placeOf(const QVariantList &answer)
{
    RecordedPlace place;
    const QString path = answer.at(1).toString();
    for (const QString &k : path.split(QLatin1Char(','), Qt::SkipEmptyParts))
        place.path.append(k.toInt());
    place.names = answer.at(2).toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
    place.before = answer.at(3).toInt();
    place.beforeName = answer.at(4).toString();
    place.afterFromEnd = answer.at(5).toInt();
    place.afterName = answer.at(6).toString();
    return place;
}

} // namespace

BodyChanges WebView::bodyChanges(int answerMs)
{
    BodyChanges changes;
    m_pendingBody = PendingBody();
    std::optional<QVariant> value = runAndWait(bodyQuery("changes"), answerMs, &changes.error);
    if (!value)
        return changes;
    QVariantList answer = value->toList();
    QString tag = answer.isEmpty() ? QString() : answer.first().toString();
    if (tag == QLatin1String("none")) {
        changes.answered = true;
        return changes;
    }
    if (tag == QLatin1String("same")) {
        changes.answered = true;
        changes.hasBody = true;
        return changes;
    }
    if (tag != QLatin1String("region") && tag != QLatin1String("whole")) {
        changes.error = tag == QLatin1String("untracked") ? QStringLiteral("the page keeps no record of its body")
                                                          : QStringLiteral("unreadable answer from the page");
        return changes;
    }
    if (!completeRecorded(answerMs, &changes.error))
        return changes;

    // Where the changed children were in the recorded body, once the copy is known to read as the page's
    // tree.
    RecordedRange range;
    if (tag == QLatin1String("region") && answer.size() == 8) {
        const int checked = m_recordedCheck ? m_recordedCheck->readable.load(std::memory_order_acquire) : -1;
        if (m_recordedReadable < 0)
            m_recordedReadable = checked;
        if (m_recordedReadable < 0)
            m_recordedReadable = countRecordedElements(m_recorded) == m_recordedElements ? 1 : 0;
        // The index, once made, is good for the copy it was made of.
        const RecordedIndex *index =
            checked == 1 && m_recordedCheck->version == m_recordedVersion ? &m_recordedCheck->index : nullptr;
        if (m_recordedReadable == 1)
            range = locateRecordedRange(m_recorded, placeOf(answer), index);
    }
    QString text;
    if (range.ok) {
        text = answer.at(7).toString();
    } else {
        if (tag != QLatin1String("whole")) {
            value = runAndWait(bodyQuery("whole"), answerMs, &changes.error);
            if (!value)
                return changes;
            answer = value->toList();
            tag = answer.isEmpty() ? QString() : answer.first().toString();
            if (tag == QLatin1String("same")) {
                changes.answered = true;
                changes.hasBody = true;
                return changes;
            }
            if (tag != QLatin1String("whole") || answer.size() != 2) {
                changes.error = QStringLiteral("unreadable answer from the page");
                return changes;
            }
        }
        text = answer.at(1).toString();
        changes.wholeBody = true;
        range.from = 0;
        range.to = m_recorded.size();
    }

    // The changed characters: what the run holds now against what it held.
    const QStringView was = QStringView(m_recorded).sliced(range.from, range.to - range.from);
    const qsizetype most = std::min(was.size(), text.size());
    qsizetype prefix = 0;
    while (prefix < most && was[prefix] == text[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < most - prefix && was[was.size() - 1 - suffix] == text[text.size() - 1 - suffix])
        ++suffix;
    changes.answered = true;
    changes.hasBody = true;
    if (prefix == was.size() && prefix == text.size()) {
        // Noted changes that came to nothing: the page's notes are done with.
        m_page->runJavaScript(
            QString::fromUtf8(kAcceptBodyScript).replace(QLatin1String("REPLACEMENT"), QLatin1String("null")),
            programWorld());
        return changes;
    }
    changes.changed = true;
    changes.common = range.from + prefix;
    changes.tail = m_recorded.size() - range.to + suffix;
    changes.middle = text.sliced(prefix, text.size() - suffix - prefix);
    changes.recorded = m_recorded;
    m_pendingBody = PendingBody{true, changes.common, m_recorded.size() - changes.tail, changes.middle};
    return changes;
}

void WebView::acceptBodyChanges()
{
    if (!m_pendingBody.pending)
        return;
    m_recorded.replace(m_pendingBody.from, m_pendingBody.to - m_pendingBody.from, m_pendingBody.text);
    m_recordedLength = m_recorded.size();
    noteRecordedChange();
    const QJsonArray replacement{double(m_pendingBody.from), double(m_pendingBody.to), m_pendingBody.text};
    m_pendingBody = PendingBody();
    m_page->runJavaScript(QString::fromUtf8(kAcceptBodyScript)
                              .replace(QLatin1String("REPLACEMENT"),
                                       QString::fromUtf8(QJsonDocument(replacement).toJson(QJsonDocument::Compact))),
                          programWorld());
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
