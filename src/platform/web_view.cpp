#include "platform/web_view.h"

#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/file_writes.h"
#include "platform/page_server.h"
#include "platform/prompts.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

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
// How often a load is made again when its document came without the page scripts, or when the load watch
// finds it stuck.
constexpr int kScriptlessLoadTries = 3;
constexpr int kAskAgainTries = 3;
// A load is watched every kWatchMs; found this many times in a row at rest on another page, it was dropped.
constexpr int kWatchMs = 200;
constexpr int kSettledPolls = 3;
// The watch's question: the page's address (a page given as text only by its scheme: its address is the
// whole text), its state, and when its document was made, in ms since the epoch by the clock the program
// reads too (the page's own time origin follows a clock of its process, which can drift from that one).
const char *const kWatchQuestion = "[location.protocol === 'data:' ? 'data:' : location.href, document.readyState,"
                                   " Date.now() - performance.now()]";
// A document made this little before the program asked for the load still counts as the load's own (the
// page's clocks are coarser than the program's).
constexpr double kMadeSlackMs = 5;
// An address in the log: a long one (a page given as text) by its start.
QString shortAddress(const QUrl &url)
{
    const QString text = url.toDisplayString();
    return text.size() > 200 ? text.left(200) + QStringLiteral("...") : text;
}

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

    m_clock.start();
    m_watchTimer.setInterval(kWatchMs);
    connect(&m_watchTimer, &QTimer::timeout, this, &WebView::watchStep);
    // The engine's signs of progress, which the watch waits on.
    const auto progressed = [this] { m_watch.progressAt = m_clock.elapsed(); };
    connect(m_page, &QWebEnginePage::loadStarted, this, progressed);
    connect(m_page, &QWebEnginePage::loadProgress, this, progressed);
    connect(m_page, &QWebEnginePage::loadingChanged, this, progressed);

    setRole(Role::Browser);

    // A page whose process ended (crashed or was killed) will not finish its load nor answer a script.
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
                // Said where it happens, so that a run that loses a page tells how.
                static const char *const statuses[] = {"ended normally", "ended abnormally", "crashed", "was killed"};
                qWarning("The %s view's page process %s (exit code %d)",
                         m_role == Role::Editor ? "editing" : "browsing", statuses[std::clamp(int(status), 0, 3)],
                         exitCode);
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
        if (ours && ended && m_restartedAtMs < 0) {
            finishLoad(succeeded);
            return;
        }
        // A load started while the previous one was still under way can end under the previous one's
        // address, with no word of its own, or be stopped: the page itself tells which document it now holds.
        // A load asked for again has the address of the try before it, whose document can still end after
        // the new try was asked for: only a document made since then is the load's.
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
    m_watchTimer.stop();
    m_lastLoadOk = succeeded;
    m_loading = false;
    Q_EMIT pageLoaded(succeeded);
}

void WebView::finishLoadOnceScriptsRan(quint64 generation)
{
    // The engine hands a page's scripts to the process that shows it on its own time; in a process started
    // anew (after one ended) the first document can be made before they arrived, and such a document lacks
    // them (the visual view's would keep no record of its body). The same load made again gets them.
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
    m_restartedAtMs = QDateTime::currentMSecsSinceEpoch();
    if (m_loadingUrl.scheme() == QLatin1String("data"))
        m_page->setHtml(m_loadingHtml, m_loadingBase);
    else
        m_page->load(m_loadingUrl);
    ++m_loadGeneration;
    startWatch();
}

bool WebView::holdsLoadingPage(const QUrl &href) const
{
    if (m_loadingUrl.scheme() != QLatin1String("data"))
        return href == m_loadingUrl;
    return href.scheme() == QLatin1String("data") || (!m_loadingBase.isEmpty() && href == m_loadingBase);
}

void WebView::startWatch()
{
    // The page's last answer stays for the log; a question asked before stays unanswered for this try.
    m_watch.asking = false;
    m_watch.settledPolls = 0;
    m_watch.progressAt = m_clock.elapsed();
    m_watchTimer.start();
}

void WebView::watchStep()
{
    if (!m_loading) {
        m_watchTimer.stop();
        return;
    }
    const qint64 now = m_clock.elapsed();
    if (m_watch.asking) {
        // A page that does not answer for the bound is stuck, or its process is; once the load was asked for
        // again often enough, its answer is still awaited.
        if (now - m_watch.askedAt >= m_watchBoundMs)
            askForLoadAgain("The page did not answer");
        return;
    }
    // The engine can hold a load that never comes (its request unanswered, or lost between two processes)
    // while the view goes on showing the page before.
    if (m_page->isLoading() && !m_watch.showsLoad && m_watch.answeredAt >= 0
        && now - m_watch.progressAt >= m_watchBoundMs
        && askForLoadAgain("The view stayed loading without the page or a sign of progress"))
        return;
    m_watch.asking = true;
    m_watch.askedAt = now;
    const Guard self = guard();
    const quint64 generation = m_loadGeneration;
    m_page->runJavaScript(QLatin1String(kWatchQuestion), programWorld(), [self, generation](const QVariant &v) {
        if (self)
            self->watchAnswered(generation, v);
    });
}

void WebView::watchAnswered(quint64 generation, const QVariant &v)
{
    if (!m_loading || m_loadGeneration != generation)
        return;
    const qint64 now = m_clock.elapsed();
    const QVariantList answer = v.toList();
    const QUrl href(answer.value(0).toString());
    const QString state = answer.value(1).toString();
    // A document of this load was made after the program asked for it: that tells a page given as text from
    // the text shown before it. A served page's address is new with each load: a document there is the load's
    // (the page's clock can be several ms behind the program's).
    const bool made = m_ownAddress || answer.value(2).toDouble() + kMadeSlackMs >= double(m_loadBegunAtMs);
    m_watch.asking = false;
    m_watch.showsLoad = made && holdsLoadingPage(href);
    if (m_watch.showsLoad && state != QLatin1String("loading") && !m_watch.parsedTold) {
        m_watch.parsedTold = true;
        Q_EMIT pageParsed();
    }
    const QString text = QStringLiteral("%1 %2, %3")
                             .arg(shortAddress(href), state,
                                  m_watch.showsLoad ? QStringLiteral("this load's document")
                                                    : QStringLiteral("not this load's document"));
    if (text != m_watch.answer)
        m_watch.progressAt = now;
    m_watch.answer = text;
    m_watch.answeredAt = now;
    // The engine can drop a load asked for while the page before was about to be shown, without a word: the
    // view then rests on the earlier document and nothing loads. Found so a few times in a row, the load is
    // asked for again.
    const bool elsewhere = state == QLatin1String("complete") && !m_watch.showsLoad && !m_page->isLoading();
    m_watch.settledPolls = elsewhere ? m_watch.settledPolls + 1 : 0;
    if (m_watch.settledPolls >= kSettledPolls)
        askForLoadAgain("The engine dropped the load");
}

bool WebView::askForLoadAgain(const char *why)
{
    if (m_askedAgain >= kAskAgainTries)
        return false;
    ++m_askedAgain;
    qWarning("%s: asking for it again (%d of %d): %s", why, m_askedAgain, kAskAgainTries,
             qPrintable(loadWatchReport()));
    restartLoad();
    return true;
}

QString WebView::loadWatchReport() const
{
    const qint64 now = m_clock.elapsed();
    QString report =
        QStringLiteral("loading %1; the engine %2 loading")
            .arg(shortAddress(m_loadingUrl), m_page->isLoading() ? QStringLiteral("is") : QStringLiteral("is not"));
    if (m_watch.answeredAt < 0)
        report += QStringLiteral("; no answer from the page since the load began");
    else
        report +=
            QStringLiteral("; the page's last answer, %1 ms ago: %2").arg(now - m_watch.answeredAt).arg(m_watch.answer);
    if (m_watch.asking)
        report += QStringLiteral("; a question unanswered for %1 ms").arg(now - m_watch.askedAt);
    report += QStringLiteral("; no sign of progress for %1 ms; asked for again %2 times")
                  .arg(now - m_watch.progressAt)
                  .arg(m_askedAgain);
    return report;
}

void WebView::confirmLoadFromPage(quint64 generation)
{
    const Guard self = guard();
    m_page->runJavaScript(QStringLiteral("[location.href, document.readyState, Date.now() - performance.now()]"),
                          programWorld(), [self, generation](const QVariant &v) {
                              if (!self || !self->m_loading || self->m_loadGeneration != generation)
                                  return;
                              const QVariantList answer = v.toList();
                              const QUrl href(answer.value(0).toString());
                              const bool complete = answer.value(1).toString() == QLatin1String("complete");
                              const bool made = self->m_restartedAtMs < 0
                                  || answer.value(2).toDouble() + kMadeSlackMs >= double(self->m_restartedAtMs);
                              if (made && complete && self->holdsLoadingPage(href)) {
                                  self->finishLoad(true);
                                  return;
                              }
                              if (made && href.scheme() == QLatin1String("chrome-error")) {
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
    Q_EMIT loadBegun();
    m_page->setProgramLoadPending(true);
    m_loading = true;
    m_processEnded = false; // the load starts a new process for the page
    ++m_loadGeneration;
    m_loadingUrl = url;
    m_loadingBase = base;
    m_ownAddress = false;
    m_loadingHtml.clear();
    m_scriptlessLoads = 0;
    m_askedAgain = 0;
    m_loadBegunAtMs = QDateTime::currentMSecsSinceEpoch();
    m_restartedAtMs = -1;
    m_watch = LoadWatch();
    startWatch();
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
    const QUrl url = m_server.serve(path, bytes, fromFile, localFiles, m_pageFiles);
    m_page->setProgramPage(url);
    beginLoad(url);
    m_ownAddress = true;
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

namespace {

// The page's UTF-8 bytes with a byte order mark in front (unless it has one), which makes the engine read
// them as UTF-8 whatever charset the page declares.
QByteArray withByteOrderMark(const QString &html, const QByteArray &utf8)
{
    return html.startsWith(QChar(0xFEFF)) ? utf8 : QByteArray("\xEF\xBB\xBF") + utf8;
}

} // namespace

void WebView::loadText(const QString &html, const QString &baseFolder, QFileDevice::Permissions permissions)
{
    const QByteArray utf8 = html.toUtf8();
    if (m_role == Role::Browser) {
        // Handed over whole, whatever its size, read as UTF-8.
        removeLargeTextFile();
        const QString name = m_largeTextPrefix + QString::number(microsecondClock()) + QStringLiteral(".html");
        const QString folder = baseFolder.isEmpty() ? QString() : QDir(baseFolder).absolutePath();
        const QString path = folder.isEmpty() ? QLatin1Char('/') + name : QDir(folder).filePath(name);
        loadServedPage(path, withByteOrderMark(html, utf8), false, !folder.isEmpty());
        return;
    }
    QUrl base;
    if (!baseFolder.isEmpty())
        base = QUrl::fromLocalFile(QDir(baseFolder).absolutePath() + QLatin1Char('/'));

    // Encoding never shortens the text: a page already too long is not encoded to be measured.
    if (utf8.size() < kDirectLoadLimit && utf8.toPercentEncoding().size() < kDirectLoadLimit) {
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
    // Read as UTF-8 whatever charset the page declares, as the direct load (sent as UTF-8) is.
    const QByteArray bytes = withByteOrderMark(html, utf8);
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
        connect(&stall, &QTimer::timeout, &loop, [this, &loop, &lastSign, stallMs] {
            qWarning("Page load stalled: no progress for %d ms after the last sign (%s): %s", stallMs, lastSign,
                     qPrintable(loadWatchReport()));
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

void WebView::runScript(const QString &js, std::function<void(const QVariant &)> answered)
{
    const Guard self = guard();
    m_page->runJavaScript(wrapScript(js), programWorld(), [self, answered = std::move(answered)](const QVariant &v) {
        if (self)
            answered(v);
    });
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

std::optional<QVariant> WebView::evaluateValue(const QString &js, int answerMs, QString *whyNot)
{
    QString reason;
    const std::optional<QVariant> value = runAndWait(wrapScript(js), answerMs, &reason);
    if (!value && whyNot)
        *whyNot = reason;
    return value;
}

namespace {

// The script body answering its value tagged, as decodeReply reads it.
QString taggedReplyScript(const QString &js)
{
    return QStringLiteral("(function(){try{var __zv=(function(){\n%1\n})();"
                          "if(__zv===undefined)return JSON.stringify([\"u\"]);"
                          "if(__zv===null)return JSON.stringify([\"n\"]);"
                          "return JSON.stringify([\"v\",String(__zv)]);"
                          "}catch(e){return JSON.stringify([\"e\",String(e)]);}})()")
        .arg(js);
}

} // namespace

void WebView::runScriptReplying(const QString &js, std::function<void(const ScriptReply &)> replied)
{
    const Guard self = guard();
    m_page->runJavaScript(taggedReplyScript(js), programWorld(),
                          [self, replied = std::move(replied)](const QVariant &v) {
                              if (self)
                                  replied(decodeReply(v));
                          });
}

ScriptReply WebView::evaluate(const QString &js, int answerMs)
{
    ScriptReply reply;
    const QString wrapped = taggedReplyScript(js);
    const std::optional<QVariant> value = runAndWait(wrapped, answerMs, &reply.text);
    if (!value)
        return reply;
    return decodeReply(*value);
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
