#pragma once

#include "platform/page_server.h"

#include <QElapsedTimer>
#include <QFileDevice>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <functional>
#include <memory>
#include <optional>

// The page behind both web views. Its own dialogs (alert, confirm, prompt, file choosers) go through
// Prompts, so nothing the page does can block a test or bypass the program's dialogs.
class WebPage : public QWebEnginePage {
    Q_OBJECT
public:
    explicit WebPage(QObject *parent = nullptr);

    // An editor's page follows no navigation of its own: only the loads the program starts replace it, and
    // links, forms, refreshes and history steps inside it go nowhere.
    void setFollowsOnlyProgramLoads(bool on) { m_onlyProgramLoads = on; }
    // A browser's page never moves itself to a local file, nor to another of the program's served pages:
    // only to the program's page (a part of it) and to the web.
    void setProgramPage(const QUrl &page) { m_programPage = page; }
    // The program is replacing the page: the page cannot keep it (its leave-page question is answered
    // "leave" without asking anyone). Ends once the new load has started.
    void setProgramLoadPending(bool pending) { m_programLoadPending = pending; }

Q_SIGNALS:
    // A navigation the page started was refused.
    void navigationRefused(const QUrl &url);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    void javaScriptAlert(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptConfirm(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptPrompt(const QUrl &securityOrigin, const QString &msg, const QString &defaultValue,
                          QString *result) override;
    QStringList chooseFiles(FileSelectionMode mode, const QStringList &oldFiles,
                            const QStringList &acceptedMimeTypes) override;
    // A document's own console output is its business; it goes to a debug category, not the terminal.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int lineNumber,
                                  const QString &sourceID) override;

private:
    bool m_onlyProgramLoads = false;
    bool m_programLoadPending = false;
    QUrl m_programPage;
};

// What a script evaluated in the page answered.
struct ScriptReply {
    enum class Kind {
        Value,     // the script's value, as text
        Null,      // null
        Undefined, // undefined (a statement with no value)
        Error,     // the script threw; text holds the exception
        NoAnswer,  // no answer: time-out, failed or missing page, re-entered evaluation
    };
    Kind kind = Kind::NoAnswer;
    QString text;
    bool answered() const { return kind == Kind::Value || kind == Kind::Null || kind == Kind::Undefined; }
};

// The program's web view. Every script of the program runs in a script world of its own, apart from the
// document's scripts: they never see each other's names. Neither role lets a document's script read the
// clipboard or local files.
class WebView : public QWebEngineView {
    Q_OBJECT
public:
    enum class Role {
        // Shows the page as a browser shows a local file, never more: the document's scripts run, but
        // the page has an origin of its own for each load, apart from every local file, so no script
        // reads one (by frame, object, canvas, fetch, XMLHttpRequest, worker, crossorigin request or error
        // text), and an address that does not tell where its folder is. Its images, style sheets, scripts,
        // fonts and media come from its own files (those its markup and style sheets name: setPageFiles)
        // and from the other files of its folder and the folders below it (every link followed, no hidden
        // names, and none when the folder is the home, temporary or root folder or one above home), if
        // those are of their kind (by name: "x.png" for an image); any other local file, of any kind, is
        // refused as a missing one is, so the page cannot tell what exists elsewhere. Local frames and
        // objects are not shown. The page moves to no local file. Text loaded without a folder reaches no
        // local file at all.
        Browser,
        Editor, // runs none of the document's scripts and follows only the program's loads
    };

    explicit WebView(QWidget *parent = nullptr);
    ~WebView() override;

    WebPage *webPage() const { return m_page; }

    // Applies to the pages loaded afterwards.
    void setRole(Role role);
    // Browser role: the page's own files (absolute paths), which the pages loaded afterwards may show
    // wherever they are (see PageServer).
    void setPageFiles(const QStringList &files) { m_pageFiles = files; }
    Role role() const { return m_role; }
    // Adds a script of the program's own (or replaces the one of that name), run in the program's world of
    // every page loaded afterwards, as its document is created.
    void setPageScript(const QString &name, const QString &js);

    // Loads a page from a file.
    void loadFile(const QString &path);
    // Loads text as a page. baseFolder (may be empty) resolves relative links. The browser hands the text
    // to the page as it is. For the editor, text too large for the engine's direct load goes through a
    // file (named with the large-text prefix, removed on the next load): in baseFolder when given, else in a
    // private temporary folder; a new file with the given permission bits. Throws AppError, with nothing
    // loaded, when that file cannot be written.
    void loadText(const QString &html, const QString &baseFolder = QString(),
                  QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    void setLargeTextFilePrefix(const QString &prefix) { m_largeTextPrefix = prefix; }

    // True once the current load has finished (successfully or not), or when nothing was ever loaded.
    bool isLoaded() const { return !m_loading; }
    // Whether the last finished load succeeded.
    bool lastLoadSucceeded() const { return m_lastLoadOk; }
    // The page's process ended (it crashed, or was killed) since the program's last load started: the page
    // is gone, with whatever was done in it, and answers no script until the next load.
    bool pageProcessEnded() const { return m_processEnded; }
    // Waits for the current load to finish or fail; true when the page is loaded and the load succeeded.
    // However long a load takes, the wait goes on while it progresses (the engine's progress reports, or the
    // parser's growing element count); it ends early only when there is no sign of progress for stallMs
    // (written to the debug log), or when the page's process ends.
    static constexpr int kStallBoundMs = 120000;
    bool waitForLoad(int stallMs = kStallBoundMs);
    // While a load is under way, the view asks the page every little while which document it shows. It
    // asks the engine for the load again (a few times at most) when it finds the view at rest on another
    // document, when the page gives no answer for the bound, or when the view stays loading for the bound
    // without the load's document and without a sign of progress.
    static constexpr int kLoadWatchBoundMs = 30000;
    void setLoadWatchBound(int ms) { m_watchBoundMs = ms; }

    // Runs a script in the page without waiting. The script is wrapped in its own function scope.
    void runScript(const QString &js);
    // The same, and answered receives the value the script body gives with `return`, as the engine hands
    // it over (see evaluateValue), unless the view is gone by then.
    void runScript(const QString &js, std::function<void(const QVariant &)> answered);
    // The same for a script body read as evaluate reads it: replied receives its reply (an exception
    // included) once it comes, unless the view is gone by then.
    void runScriptReplying(const QString &js, std::function<void(const ScriptReply &)> replied);

    // Runs a script body in its own function scope and waits for its answer: the value the body gives with
    // `return` (a body without one answers undefined). Waits for the current load first (as waitForLoad
    // does), then answerMs at most for the answer; the page's process ending ends the wait at once.
    static constexpr int kAnswerBoundMs = 60000;
    ScriptReply evaluate(const QString &js, int answerMs = kAnswerBoundMs);
    // The same wait for an answer that is data, not text: the value the body gives with `return` as the
    // engine hands it over (an array as a QVariantList, a string as a QString; a script that threw answers
    // an invalid value). std::nullopt when there was no answer; whyNot, when given, then says why.
    std::optional<QVariant> evaluateValue(const QString &js, int answerMs = kAnswerBoundMs, QString *whyNot = nullptr);
    // The value as text; null and undefined answer an empty string. std::nullopt when there was no
    // answer: the script threw, timed out, or the page failed to load. Callers must tell failed from empty.
    std::optional<QString> evaluateScript(const QString &js, int answerMs = kAnswerBoundMs);

    // The world every program script runs in.
    static constexpr quint32 programWorld() { return QWebEngineScript::ApplicationWorld; }
    // The wrapping applied to every script: its own function scope, so it leaves no globals. Text goes
    // into a script as an argument of a page script (platform/page_scripts.h), never spliced into it.
    static QString wrapScript(const QString &js);

Q_SIGNALS:
    // The program started a load (loadFile, loadText); pageLoaded follows once it is over.
    void loadBegun();
    // The document of that load is read whole (its images and other files may still be coming): once a load,
    // before pageLoaded, unless the load ends first.
    void pageParsed();
    void pageLoaded(bool ok);

private:
    void beginLoad(const QUrl &url, const QUrl &base = QUrl());
    // Browser role: shows a page served under an origin of its own, from the file at path or from bytes.
    void loadServedPage(const QString &path, const QByteArray &bytes, bool fromFile, bool localFiles);
    void finishLoad(bool succeeded);
    void endLoad(bool succeeded);
    // A load that ended well counts once the page scripts ran in its document (each notes that it did).
    void finishLoadOnceScriptsRan(quint64 generation);
    // Asks the page whether it holds the awaited load's document, complete; asks again until it does.
    void confirmLoadFromPage(quint64 generation);
    // Whether a page at href is the one the load under way shows.
    bool holdsLoadingPage(const QUrl &href) const;
    // The load watch (see kLoadWatchBoundMs): started with each load and each new try of it, one step on
    // each tick of its timer, and the page's answer to its question.
    void startWatch();
    void watchStep();
    void watchAnswered(quint64 generation, const QVariant &answer);
    // Asks the engine for the load under way again, unless it was asked for again often enough already
    // (then false); why says what the watch found, for the log.
    bool askForLoadAgain(const char *why);
    // What the watch knows of the load under way, for the log: the address, the engine's loading state,
    // the page's last answer and its age, an unanswered question.
    QString loadWatchReport() const;
    // Asks the engine again for the load under way, as it was first asked for.
    void restartLoad();
    void removeLargeTextFile();
    // Runs a script in the program's world, once the load is over, and waits answerMs at most for its value.
    std::optional<QVariant> runAndWait(const QString &js, int answerMs, QString *whyNot);
    // The page hands out the answers still owed to the program's scripts as it is destroyed, which happens
    // during the view's own destruction (the page is its child): an answer's callback holds a Guard and
    // reaches the view through it only while the view is whole.
    struct Guard {
        std::shared_ptr<const bool> alive;
        WebView *view = nullptr;
        explicit operator bool() const { return *alive; }
        WebView *operator->() const { return view; }
    };
    Guard guard() { return Guard{m_alive, this}; }
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    WebPage *m_page = nullptr;
    Role m_role = Role::Browser;
    bool m_loading = false;
    quint64 m_loadGeneration = 0;
    QUrl m_loadingUrl;  // the address of the program's load under way (a data address for text)
    QUrl m_loadingBase; // for text: the address its links resolve against
    bool m_lastLoadOk = true;
    bool m_processEnded = false;
    QList<QWebEngineScript> m_pageScripts; // the scripts every document of the page runs
    QString m_loadingHtml;                 // the text of a load given as text, for a second try
    int m_scriptlessLoads = 0;             // the documents of this load that came without the page scripts
    int m_askedAgain = 0;                  // the times the watch asked for this load again
    // The load watch: its timer, its bound, and what it has found since the load began.
    struct LoadWatch {
        bool asking = false; // a question is under way, asked at askedAt
        qint64 askedAt = 0;
        qint64 answeredAt = -1; // the last answer and when it came (-1: none since the load began)
        QString answer;
        bool showsLoad = false;  // the last answer came from a document of the load under way
        qint64 progressAt = 0;   // the last sign of progress: the engine's, or an answer that changed
        int settledPolls = 0;    // answers in a row that found the view at rest on another document
        bool parsedTold = false; // pageParsed was sent for this load
    };
    QTimer m_watchTimer;
    int m_watchBoundMs = kLoadWatchBoundMs;
    LoadWatch m_watch;
    QElapsedTimer m_clock;       // the watch's times, in ms since the view was made
    bool m_ownAddress = false;   // the load under way has an address no earlier load had (a served page)
    qint64 m_loadBegunAtMs = 0;  // when the program asked for the load under way, in ms since the epoch
    qint64 m_restartedAtMs = -1; // when it last asked for the same load again (-1: not yet), the same way
    QString m_largeTextFile;
    QString m_largeTextPrefix = QStringLiteral("page_");
    QString m_privateFolder;
    PageServer m_server;     // the page served now (browser role)
    QStringList m_pageFiles; // its own files
};
