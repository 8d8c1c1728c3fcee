#include "platform/web_view.h"

#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/file_writes.h"
#include "platform/prompts.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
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
#include <QWebEngineSettings>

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

    QWebEngineSettings *s = m_page->settings();
    // Documents are local files that refer to their images, style sheets and scripts beside them.
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    // Pages often load style sheets or fonts from the web; they must render as in a browser.
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    // A failed load must stay failed: an engine error page would look like a document to the program.
    s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    // A document's scripts may not open windows behind the editor's back.
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    // Nothing the editor shows needs plug-ins.
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    // The visual view's Cut, Copy and Paste run as page commands, which need the clipboard.
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, true);
    s->setAttribute(QWebEngineSettings::JavascriptCanPaste, true);

    connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        m_lastLoadOk = ok;
        m_bodySnapshot.reset();
        if (!ok) {
            m_loading = false;
            Q_EMIT pageLoaded(false);
            return;
        }
        // The body as it stood when the page finished loading: what tells an edited page from an
        // unedited one. The page counts as loaded once the snapshot is taken.
        const quint64 generation = m_loadGeneration;
        QPointer<WebView> self(this);
        m_page->runJavaScript(QStringLiteral("document.body ? document.body.innerHTML : null"),
                              [self, generation](const QVariant &v) {
                                  if (!self || self->m_loadGeneration != generation)
                                      return;
                                  if (v.isNull() || !v.isValid())
                                      self->m_bodySnapshot.reset();
                                  else
                                      self->m_bodySnapshot = v.toString();
                                  self->m_loading = false;
                                  Q_EMIT self->pageLoaded(true);
                              });
    });
}

WebView::~WebView()
{
    removeLargeTextFile();
    if (!m_privateFolder.isEmpty())
        QDir(m_privateFolder).removeRecursively();
}

void WebView::beginLoad()
{
    m_loading = true;
    ++m_loadGeneration;
    m_bodySnapshot.reset();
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
    beginLoad();
    m_page->load(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

void WebView::loadText(const QString &html, const QString &baseFolder, QFileDevice::Permissions permissions)
{
    const QByteArray utf8 = html.toUtf8();
    QUrl base;
    if (!baseFolder.isEmpty())
        base = QUrl::fromLocalFile(QDir(baseFolder).absolutePath() + QLatin1Char('/'));

    if (utf8.toPercentEncoding().size() < kDirectLoadLimit) {
        removeLargeTextFile();
        beginLoad();
        m_page->setHtml(html, base);
        return;
    }

    QString folder = baseFolder;
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        if (m_privateFolder.isEmpty()) {
            QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/zovezur-view-XXXXXX"));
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
        qWarning() << "Could not write page file" << path << e.message();
        // The engine shows what it can of the text rather than nothing.
        beginLoad();
        m_page->setHtml(html.left(kDirectLoadLimit / 3), base);
        return;
    }
    removeLargeTextFile();
    m_largeTextFile = path;
    loadFile(path);
}

bool WebView::waitForLoad(int timeoutMs)
{
    if (m_loading) {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        connect(this, &WebView::pageLoaded, &loop, &QEventLoop::quit);
        // The bound counts from the load's latest progress: a large page on a busy machine may take long,
        // and only a view that has stopped making progress is given up on.
        connect(m_page, &QWebEnginePage::loadProgress, &timer, [&timer, timeoutMs] { timer.start(timeoutMs); });
        timer.start(timeoutMs);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return !m_loading && m_lastLoadOk;
}

QString WebView::wrapScript(const QString &js)
{
    return QStringLiteral("(function(){\n") + js + QStringLiteral("\n})();");
}

void WebView::runScript(const QString &js)
{
    m_page->runJavaScript(wrapScript(js));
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

ScriptReply WebView::evaluate(const QString &js, int timeoutMs)
{
    ScriptReply reply;
    if (evaluationDepth() > 0) {
        qWarning() << "Script evaluation re-entered; refused";
        reply.text = QStringLiteral("re-entered evaluation");
        return reply;
    }
    struct DepthGuard {
        DepthGuard() { ++evaluationDepth(); }
        ~DepthGuard() { --evaluationDepth(); }
    } depthGuard;

    QElapsedTimer clock;
    clock.start();
    if (!waitForLoad(timeoutMs)) {
        reply.text = m_loading ? QStringLiteral("the page is still loading") : QStringLiteral("the page failed to load");
        return reply;
    }

    const QString wrapped = QStringLiteral(
        "(function(){try{var __zv=(function(){\n%1\n})();"
        "if(__zv===undefined)return JSON.stringify([\"u\"]);"
        "if(__zv===null)return JSON.stringify([\"n\"]);"
        "return JSON.stringify([\"v\",String(__zv)]);"
        "}catch(e){return JSON.stringify([\"e\",String(e)]);}})()").arg(js);

    // The callback may come after a time-out, or never; the shared state lets a late answer fall away.
    struct State {
        bool done = false;
        QVariant value;
        QEventLoop *loop = nullptr;
    };
    auto state = std::make_shared<State>();
    QEventLoop loop;
    state->loop = &loop;
    m_page->runJavaScript(wrapped, [state](const QVariant &v) {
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
        timer.start(std::max<qint64>(1, timeoutMs - clock.elapsed()));
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    state->loop = nullptr;

    if (!state->done) {
        reply.text = QStringLiteral("no answer from the page");
        return reply;
    }
    return decodeReply(state->value);
}

std::optional<QString> WebView::evaluateScript(const QString &js, int timeoutMs)
{
    const ScriptReply reply = evaluate(js, timeoutMs);
    if (!reply.answered()) {
        if (reply.kind == ScriptReply::Kind::Error)
            qWarning().noquote() << "Page script failed:" << reply.text;
        return std::nullopt;
    }
    return reply.text;
}
