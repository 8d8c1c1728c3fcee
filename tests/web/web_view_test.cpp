#include "platform/errors.h"
#include "platform/page_scripts.h"
#include "platform/web_view.h"
#include "support/stalled_server.h"
#include "support/test_support.h"
#include "visual/visual_scripts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineScriptCollection>
#include <QWebEngineUrlRequestInterceptor>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <signal.h>
#include <sys/stat.h>

namespace {

using testsupport::ScopedPrompts;

class WebViewTest : public ::testing::Test {
protected:
    void load(const QString &html, const QString &base = QString())
    {
        view.loadText(html, base);
        ASSERT_TRUE(view.waitForLoad(120000));
    }
    ScopedPrompts prompts;
    WebView view;
};

TEST_F(WebViewTest, AnswerExceptionNullAndUndefinedAreToldApart)
{
    load(QStringLiteral("<html><body><p id='x'>Café</p></body></html>"));
    struct Case {
        const char *script;
        ScriptReply::Kind kind;
        const char *text;
    };
    const Case cases[] = {
        {"return document.getElementById('x').textContent;", ScriptReply::Kind::Value, "Café"},
        {"return '';", ScriptReply::Kind::Value, ""},
        {"return 42;", ScriptReply::Kind::Value, "42"},
        {"return false;", ScriptReply::Kind::Value, "false"},
        {"return null;", ScriptReply::Kind::Null, ""},
        {"var a = 1;", ScriptReply::Kind::Undefined, ""},
        {"throw new Error('bad');", ScriptReply::Kind::Error, "Error: bad"},
        {"return nosuchname.length;", ScriptReply::Kind::Error, nullptr},
    };
    for (const Case &c : cases) {
        const ScriptReply r = view.evaluate(QString::fromUtf8(c.script));
        EXPECT_EQ(r.kind, c.kind) << c.script;
        if (c.text) {
            EXPECT_EQ(r.text, QString::fromUtf8(c.text)) << c.script;
        }
    }
    EXPECT_EQ(view.evaluateScript(QStringLiteral("return '';")), std::optional<QString>(QString()));
    EXPECT_EQ(view.evaluateScript(QStringLiteral("throw 1;")), std::nullopt);
}

TEST_F(WebViewTest, ProgramScriptsAndTheDocumentsNeverSeeEachOthersNames)
{
    // The document declares names a program script uses too, and reports them when asked through the page.
    load(QStringLiteral(
        "<html><body><script>let range = 'doc'; function helper(){ return 'doc'; }"
        "document.addEventListener('probe', function() { document.title = range + helper() + typeof marker; });"
        "</script><p>x</p></body></html>"));
    view.runScript(QStringLiteral("var range = 1; function helper(){ return 'program'; } window.marker = 1;"));
    EXPECT_EQ(view.evaluateScript(QStringLiteral("return typeof range + ' ' + typeof helper + ' ' + typeof marker;")),
              std::optional<QString>(QStringLiteral("undefined undefined number")));
    EXPECT_EQ(view.evaluateScript(QStringLiteral("document.dispatchEvent(new Event('probe')); return document.title;")),
              std::optional<QString>(QStringLiteral("docdocundefined")));
}

TEST_F(WebViewTest, TheScriptEscaperCarriesAnyTextIntoAScript)
{
    load(QStringLiteral("<html><body></body></html>"));
    const QString nasty = QStringLiteral("a\"b'c\\d\r\ne</script><!-- \u2028\u2029 é😀 ${x} \x01");
    EXPECT_EQ(view.evaluateScript(QStringLiteral("return '") + EscapeForJavaScript(nasty) + QStringLiteral("';")),
              std::optional<QString>(nasty));
    // A tab becomes one blank.
    EXPECT_EQ(view.evaluateScript(QStringLiteral("return '") + EscapeForJavaScript(QStringLiteral("a\tb"))
                                  + QStringLiteral("';")),
              std::optional<QString>(QStringLiteral("a b")));
}

TEST_F(WebViewTest, LargeTextLoadsThroughAFileInTheBaseFolder)
{
    // The editor's pages are local files; the browser's are handed over whole (below).
    view.setRole(WebView::Role::Editor);
    QTemporaryDir dir;
    QString html = QStringLiteral("<html><body><p id='first'>é start</p>");
    const QString para = QStringLiteral("<p>") + QString(100, QLatin1Char('x')) + QStringLiteral("</p>\n");
    while (html.size() < 3 * 1024 * 1024)
        html += para;
    html += QStringLiteral("<p id='last'>end 😀</p></body></html>");

    load(html, dir.path());
    EXPECT_EQ(view.evaluateScript(QStringLiteral("return document.getElementById('first').textContent + '|' + "
                                                 "document.getElementById('last').textContent;")),
              std::optional<QString>(QStringLiteral("é start|end 😀")));
    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    // A new file, readable by its owner only unless the caller gives the document's own bits.
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(dir.filePath(files.first())).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    // The next load removes the page file again.
    load(QStringLiteral("<p>small</p>"));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

    // Without a base folder it goes to a private folder, named after the process.
    load(html);
    EXPECT_EQ(view.evaluateScript(QStringLiteral("return document.getElementById('last').textContent;")),
              std::optional<QString>(QStringLiteral("end 😀")));
    const QStringList privateFolders =
        QDir(QDir::tempPath())
            .entryList({QStringLiteral("zovezur-view-%1-*").arg(QCoreApplication::applicationPid())}, QDir::Dirs);
    EXPECT_EQ(privateFolders.size(), 1);

    // The browser writes no file for it, in the base folder or elsewhere.
    WebView browser;
    browser.loadText(html, dir.path());
    ASSERT_TRUE(browser.waitForLoad(120000));
    EXPECT_EQ(browser.evaluateScript(QStringLiteral("return document.getElementById('first').textContent + '|' + "
                                                    "document.getElementById('last').textContent;")),
              std::optional<QString>(QStringLiteral("é start|end 😀")));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(WebViewTest, LargeTextThatCannotBeWrittenIsRefusedWhole)
{
    view.setRole(WebView::Role::Editor);
    QString html = QStringLiteral("<html><body>");
    while (html.size() < 3 * 1024 * 1024)
        html += QStringLiteral("<p>") + QString(100, QLatin1Char('x')) + QStringLiteral("</p>\n");
    load(QStringLiteral("<p id='before'>shown before</p>"));
    // /proc takes no new file, not even from root.
    EXPECT_THROW(view.loadText(html, QStringLiteral("/proc")), AppError);
    EXPECT_TRUE(view.waitForLoad()) << "nothing new was loaded: no part of the page";
    EXPECT_EQ(view.evaluateScript(QStringLiteral("return document.getElementById('before').textContent;")),
              std::optional<QString>(QStringLiteral("shown before")));
}

// Holds the one HTTP request it gets until released: a page whose image comes from it stays loading.
class HeldServer {
public:
    HeldServer()
    {
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *s = server.nextPendingConnection())
                sockets.append(s);
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/picture.png").arg(server.serverPort()); }
    void release()
    {
        for (QTcpSocket *s : sockets) {
            s->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            s->disconnectFromHost();
        }
        released = true;
    }
    bool asked() const { return !sockets.isEmpty(); }

    QTcpServer server;
    QList<QTcpSocket *> sockets;
    bool released = false;
};

TEST_F(WebViewTest, AWaitLastsAsLongAsTheLoadProgressesAndEndsWhenItStalls)
{
    QTemporaryDir dir;
    HeldServer server;
    ASSERT_TRUE(server.server.isListening());
    view.loadText(QStringLiteral("<p>page</p><img src='%1'>").arg(server.url()), dir.path());
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.asked(); }));

    // Stalled: no progress for the bound ends the wait, the load still going.
    EXPECT_FALSE(view.waitForLoad(300));
    EXPECT_FALSE(view.isLoaded());

    // Progressing: the load takes several times the bound and is still waited for. The progress goes on
    // until the load has finished, however long a busy machine takes over it after the release.
    QTimer progress;
    QObject::connect(&progress, &QTimer::timeout, [&] { Q_EMIT view.webPage()->loadProgress(50); });
    QObject::connect(&view, &WebView::pageLoaded, &progress, &QTimer::stop);
    progress.start(50);
    QTimer::singleShot(1500, [&] { server.release(); });
    EXPECT_TRUE(view.waitForLoad(1000));
    EXPECT_TRUE(server.released) << "the wait ended with the load, not before";
}

TEST_F(WebViewTest, PageDialogsGoThroughPrompts)
{
    load(QStringLiteral("<html><body></body></html>"));
    prompts->expect(QStringLiteral("pageConfirm"), true).expect(QStringLiteral("pagePrompt"), QStringLiteral("typed"));
    EXPECT_EQ(view.evaluateScript(QStringLiteral("return confirm('sure?') + ':' + prompt('name', 'def');")),
              std::optional<QString>(QStringLiteral("true:typed")));
    ASSERT_EQ(prompts->shown().size(), 2);
    EXPECT_EQ(prompts->shown().at(0).text, QStringLiteral("sure?"));
}

TEST_F(WebViewTest, AnUnexpectedPromptFailsTheTest)
{
    load(QStringLiteral("<html><body></body></html>"));
    EXPECT_NONFATAL_FAILURE(view.evaluateScript(QStringLiteral("alert('surprise'); return 1;")),
                            "Unexpected prompt: pageAlert: surprise");
}

TEST_F(WebViewTest, ALoadStartedWhileAnotherIsUnderWayIsAwaitedToItsEnd)
{
    // The first page stays loading: its image comes from a server that never answers.
    testsupport::StalledServer server;
    ASSERT_TRUE(server.listening());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString first = dir.filePath(QStringLiteral("first page.html")),
                  second = dir.filePath(QStringLiteral("second.html"));
    for (const auto &[path, text] :
         {std::pair{first, QStringLiteral("<p>first</p><img src=\"%1\">").arg(server.url(QStringLiteral("slow.png")))},
          std::pair{second, QStringLiteral("<p id=\"p\">second</p>")}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }
    for (const QString &text : {QString(), QStringLiteral("<p id=\"p\">second</p>")}) {
        view.loadFile(first);
        ASSERT_TRUE(testsupport::waitUntil([&] { return server.hasConnections(); }, 120000));
        // Then the program loads the next page, from a file or from text.
        if (text.isEmpty())
            view.loadFile(second);
        else
            view.loadText(text, dir.path());
        ASSERT_TRUE(view.waitForLoad(120000)) << text.toStdString();
        EXPECT_EQ(view.evaluateScript(QStringLiteral("return document.getElementById('p').textContent;"), 120000),
                  std::optional<QString>(QStringLiteral("second")));
        server.release();
    }
}

// The engine can drop a load asked for while the page before was still being shown, and leave that page in
// the view with no word of the new one; stopped the same way here, the load is asked for again and awaited
// to its end, for a page given as a file or as text, in either role.
TEST_F(WebViewTest, ALoadTheEngineDroppedIsAskedForAgain)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString first = dir.filePath(QStringLiteral("first.html")),
                  second = dir.filePath(QStringLiteral("second.html"));
    for (const auto &[path, text] :
         {std::pair{first, "<p id=\"p\">first</p>"}, std::pair{second, "<p id=\"p\">second</p>"}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    for (const WebView::Role role : {WebView::Role::Browser, WebView::Role::Editor}) {
        for (const bool asText : {false, true}) {
            SCOPED_TRACE(std::string(role == WebView::Role::Editor ? "editor" : "browser")
                         + (asText ? " text" : " file"));
            view.setRole(role);
            view.loadFile(first);
            ASSERT_TRUE(view.waitForLoad(120000));
            if (asText)
                view.loadText(QStringLiteral("<p id=\"p\">second</p>"), dir.path());
            else
                view.loadFile(second);
            view.page()->triggerAction(QWebEnginePage::Stop);
            ASSERT_TRUE(view.waitForLoad(120000));
            EXPECT_EQ(view.evaluateScript(QStringLiteral("return document.getElementById('p').textContent;"), 120000),
                      std::optional<QString>(QStringLiteral("second")));
        }
    }
    // Text after text in the editor: both pages have the same kind of address, the document tells them apart.
    view.loadText(QStringLiteral("<p id=\"p\">first</p>"), dir.path());
    ASSERT_TRUE(view.waitForLoad(120000));
    view.loadText(QStringLiteral("<p id=\"p\">second</p>"), dir.path());
    view.page()->triggerAction(QWebEnginePage::Stop);
    ASSERT_TRUE(view.waitForLoad(120000));
    EXPECT_EQ(view.evaluateScript(QStringLiteral("return document.getElementById('p').textContent;"), 120000),
              std::optional<QString>(QStringLiteral("second")));
}

// The warnings the program writes to its log while it lives (the engine's threads may write too).
class WarningLog {
public:
    WarningLog()
    {
        s_log = this;
        m_previous = qInstallMessageHandler(&WarningLog::handle);
    }
    ~WarningLog()
    {
        qInstallMessageHandler(m_previous);
        s_log = nullptr;
    }
    // The first warning that holds part, or nothing.
    QString find(const QString &part) const
    {
        std::lock_guard lock(m_mutex);
        for (const QString &w : m_warnings)
            if (w.contains(part))
                return w;
        return QString();
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (type == QtWarningMsg) {
            std::lock_guard lock(s_log->m_mutex);
            s_log->m_warnings << message;
        }
        s_log->m_previous(type, context, message);
    }
    static inline WarningLog *s_log = nullptr;
    QtMessageHandler m_previous = nullptr;
    mutable std::mutex m_mutex;
    QStringList m_warnings;
};

// Sends the program's first requests for its page to a server that never answers, so that the engine goes
// on loading with the page before still in the view; the later ones go through.
class HoldingInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    HoldingInterceptor(const QString &held, int heldRequests) : m_held(held), m_heldRequests(heldRequests) {}
    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        if (info.resourceType() != QWebEngineUrlRequestInfo::ResourceTypeMainFrame
            || info.requestUrl().scheme() != QLatin1String(PageServer::scheme()))
            return;
        if (++requests <= m_heldRequests)
            info.redirect(QUrl(m_held));
    }
    std::atomic<int> requests = 0;

private:
    const QString m_held;
    const int m_heldRequests;
};

// A load the engine holds without an answer while the view shows the page before is asked for again once
// the watch's bound has passed without progress, and then arrives; one that never arrives is asked for a
// few times, no more, and the wait that reaches its bound says what the watch found.
TEST_F(WebViewTest, ALoadThatStaysLoadingIsAskedForAgain)
{
    testsupport::StalledServer server;
    ASSERT_TRUE(server.listening());
    view.setLoadWatchBound(1000);
    load(QStringLiteral("<p id=\"p\">first</p>"));

    HoldingInterceptor once(server.url(QStringLiteral("held")), 1);
    HoldingInterceptor always(server.url(QStringLiteral("held")), 1000);
    struct Restore {
        WebView &view;
        ~Restore() { view.setRole(WebView::Role::Browser); } // its own request guard again
    } restore{view};
    view.page()->setUrlRequestInterceptor(&once);
    view.loadText(QStringLiteral("<p id=\"p\">second</p>"));
    ASSERT_TRUE(view.waitForLoad(120000));
    EXPECT_GE(once.requests, 2);
    EXPECT_EQ(view.evaluateScript(QStringLiteral("return document.getElementById('p').textContent;")),
              std::optional<QString>(QStringLiteral("second")));

    WarningLog log;
    view.page()->setUrlRequestInterceptor(&always);
    view.loadText(QStringLiteral("<p id=\"p\">never</p>"));
    EXPECT_FALSE(view.waitForLoad(3000));
    const int asked = always.requests;
    EXPECT_GT(asked, 1);
    EXPECT_FALSE(view.waitForLoad(3000));
    EXPECT_EQ(always.requests, asked) << "it stopped asking";
    const QString report = log.find(QStringLiteral("Page load stalled"));
    for (const char *part : {"loading zovezur-page://", "the engine is loading", "the page's last answer, ",
                             " ms ago: ", "not this load's document", "; asked for again "})
        EXPECT_TRUE(report.contains(QLatin1String(part))) << part << " in: " << report.toStdString();
    EXPECT_FALSE(log.find(QStringLiteral("The view stayed loading")).isEmpty());
}

// A page whose process stops answering while its load is under way (stopped here, as a process stuck in a
// page's work would be) gets its load asked for again once the bound has passed, and the load still
// arrives when the process answers again.
TEST_F(WebViewTest, ALoadWhosePageDoesNotAnswerIsAskedForAgain)
{
    testsupport::StalledServer server;
    ASSERT_TRUE(server.listening());
    view.setLoadWatchBound(300);
    WarningLog log;
    view.loadText(QStringLiteral("<p id=\"p\">page</p><img src=\"%1\">").arg(server.url(QStringLiteral("slow.png"))));
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.hasConnections(); }));
    const qint64 pid = view.page()->renderProcessPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid_t(pid), SIGSTOP), 0);
    struct Resume {
        qint64 pid;
        ~Resume() { ::kill(pid_t(pid), SIGCONT); }
    } resume{pid};
    const bool asked =
        testsupport::waitUntil([&] { return !log.find(QStringLiteral("The page did not answer")).isEmpty(); });
    ::kill(pid_t(pid), SIGCONT);
    ASSERT_TRUE(asked);
    EXPECT_TRUE(
        log.find(QStringLiteral("The page did not answer")).contains(QStringLiteral("a question unanswered for ")));
    server.shutDown(); // the picture fails: the page is complete
    ASSERT_TRUE(view.waitForLoad(120000));
    EXPECT_EQ(view.evaluateScript(QStringLiteral("return document.getElementById('p').textContent;")),
              std::optional<QString>(QStringLiteral("page")));
}

// A page's scripts reach a document only once the engine handed them to its frame; a load whose document
// came without them (as after a page's process ended) is made again, and counts only once they ran.
TEST_F(WebViewTest, ALoadIsOverOnlyOnceThePageScriptsRan)
{
    view.setRole(WebView::Role::Editor);
    view.setPageScript(QStringLiteral("zovezur-probe"), QStringLiteral("window.__zovezurProbe = document.URL;"));
    load(QStringLiteral("<p>a</p>"));
    // Left out of the engine's collection, so that the next document comes without it; the view still
    // counts it among the page's scripts and hands it over again.
    const QList<QWebEngineScript> scripts = view.page()->scripts().find(QStringLiteral("zovezur-probe"));
    ASSERT_EQ(scripts.size(), 1);
    view.page()->scripts().remove(scripts.first());
    load(QStringLiteral("<p>b</p>"));
    EXPECT_EQ(view.evaluateScript(QStringLiteral("return String(window.__zovezurProbe === document.URL);")),
              std::optional<QString>(QStringLiteral("true")));
    EXPECT_EQ(view.page()->scripts().find(QStringLiteral("zovezur-probe")).size(), 1);
}

// Every page script the program carries is, to the engine that runs it, one function expression: a
// syntax error in any of them fails here, not in a user's page. A call hands it its arguments as data.
TEST_F(WebViewTest, EveryPageScriptIsAFunctionTheEngineReads)
{
    load(QStringLiteral("<p>a</p>"));
    const QStringList names = pageScriptNames();
    EXPECT_TRUE(names.contains(QStringLiteral("page-contract"))) << names.join(QLatin1Char(' ')).toStdString();
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        // Read by the engine's own parser, without running it.
        const QString text =
            QString::fromUtf8(QJsonDocument(QJsonArray{pageScript(name)}).toJson(QJsonDocument::Compact));
        EXPECT_EQ(view.evaluateScript(QStringLiteral("var text = %1[0];"
                                                     "try { return typeof new Function('return (' + text + '\\n)')(); }"
                                                     " catch (e) { return String(e); }")
                                          .arg(text)),
                  std::optional<QString>(QStringLiteral("function")));
    }
    // The contract's arguments are the two scripts it looks for: text that would end a string or a script.
    const QString nasty = QStringLiteral("it's \"quoted\" \\ </script> \n\u2028 %1");
    EXPECT_EQ(view.evaluateScript(QStringLiteral("var seen = [];"
                                                 "var listen = document.addEventListener;"
                                                 "document.addEventListener = function () { seen.push('listens'); };"
                                                 "try { ")
                                  + pageScriptCall(u"page-contract", {nasty, QString()})
                                  + QStringLiteral("; } finally { document.addEventListener = listen; }"
                                                   "return seen.join();")),
              std::optional<QString>(QStringLiteral("listens")));
}

TEST_F(WebViewTest, AFailedLoadGivesNoAnswer)
{
    view.loadFile(QStringLiteral("/nonexistent/folder/page.html"));
    EXPECT_FALSE(view.waitForLoad(120000));
    EXPECT_EQ(view.evaluateScript(QStringLiteral("return document.body ? document.body.innerHTML : '';")),
              std::nullopt);
}

} // namespace
