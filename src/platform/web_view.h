#pragma once

#include "platform/page_server.h"
#include "platform/recorded_body.h"

#include <QFileDevice>
#include <QString>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <atomic>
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

// What changed in an editor's page body since it was recorded.
struct BodyChanges {
    bool answered = false; // false: the page could not be asked (error says why)
    QString error;
    bool hasBody = false;
    bool changed = false; // the body differs from the recorded one
    QString recorded;     // when changed: the body as recorded (the program's own copy)
    // When changed: the body now is the recorded one with its characters [common, recorded.size() - tail)
    // replaced by middle. Only the changed part of the page, and its place, cross from the page.
    qsizetype common = 0;
    qsizetype tail = 0;
    QString middle;
    bool wholeBody = false; // the page answered its whole body: it could not tell where it changed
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
        // reads one (by frame, object, canvas, fetch, XMLHttpRequest, worker or error text), and an address
        // that does not tell where its folder is. Its images, style sheets, scripts, fonts and media come
        // from the files they name in its folder and the folders below it (every link followed), if those
        // are of their kind (by name: "x.png" for an image); any other local file, of any kind, is refused
        // as a missing one is, so the page cannot tell what exists outside its folder. Local frames and
        // objects are not shown. The page moves to no local file. Text loaded without a folder reaches no
        // local file at all.
        Browser,
        Editor, // runs none of the document's scripts, follows only the program's loads, and records the
                // body of each page before it can be edited
    };

    explicit WebView(QWidget *parent = nullptr);
    ~WebView() override;

    WebPage *webPage() const { return m_page; }

    // Applies to the pages loaded afterwards.
    void setRole(Role role);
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

    // Runs a script in the page without waiting. The script is wrapped in its own function scope.
    void runScript(const QString &js);

    // Runs a script body in its own function scope and waits for its answer: the value the body gives with
    // `return` (a body without one answers undefined). Waits for the current load first (as waitForLoad
    // does), then answerMs at most for the answer; the page's process ending ends the wait at once.
    static constexpr int kAnswerBoundMs = 60000;
    ScriptReply evaluate(const QString &js, int answerMs = kAnswerBoundMs);
    // The value as text; null and undefined answer an empty string. std::nullopt when there was no
    // answer: the script threw, timed out, or the page failed to load. Callers must tell failed from empty.
    std::optional<QString> evaluateScript(const QString &js, int answerMs = kAnswerBoundMs);

    // Editor role. The page records its body's inner HTML once the document is parsed, before the body
    // accepts any input, and notes which of its nodes change after that. The program reads the recorded
    // body once, in parts, while the page is idle after its load, and keeps it. hasBodyChanges() answers
    // from the page's notes alone (a change undone since counts as a change); none when the page cannot be
    // asked.
    std::optional<bool> hasBodyChanges();
    // What changed: the page writes out only the children it noted as changed, with their place in its
    // tree, and the program finds the characters they took in its copy of the recorded body. When the
    // place cannot be told (too many notes, a replaced body), the page answers its whole body.
    BodyChanges bodyChanges(int answerMs = kAnswerBoundMs);
    // After a successful copy: the body of the last bodyChanges() becomes the recorded one.
    void acceptBodyChanges();
    // The program's copy of the recorded body once it is complete (empty before), and a number that is
    // new at every change of the copy.
    QString recordedBody() const { return recordedComplete() ? m_recorded : QString(); }
    quint64 recordedVersion() const { return m_recordedVersion; }

    // The world every program script runs in.
    static constexpr quint32 programWorld() { return QWebEngineScript::ApplicationWorld; }
    // The wrapping applied to every script: its own function scope, so it leaves no globals. Text goes
    // into a script as an argument of a page script (platform/page_scripts.h), never spliced into it.
    static QString wrapScript(const QString &js);

Q_SIGNALS:
    void pageLoaded(bool ok);
    // The copy of the recorded body was read whole, while the page was idle after its load.
    void recordedBodyComplete();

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
    // Watches a load from the page, for as long as it is under way, and asks for it again when the engine
    // dropped it (settledPolls: how many answers in a row found the page at rest on another document).
    void watchLoad(quint64 generation, int settledPolls = 0);
    // Asks the engine again for the load under way, as it was first asked for.
    void restartLoad();
    void removeLargeTextFile();
    // Runs a script in the program's world, once the load is over, and waits answerMs at most for its value.
    std::optional<QVariant> runAndWait(const QString &js, int answerMs, QString *whyNot);
    // The program's copy of the recorded body: read in parts after a load, without waiting (fetchRecorded),
    // or at once, waiting (completeRecorded; false when the page does not give it).
    void forgetRecorded();
    void reserveRecorded();
    void fetchRecorded(quint64 generation);
    bool takeRecordedPart(const QVariant &answer, qsizetype from);
    bool completeRecorded(int answerMs, QString *whyNot);
    // Checks beside the program whether the copy reads as the page's tree (m_recordedReadable), and indexes
    // it.
    void checkRecordedLater();
    bool recordedComplete() const { return m_recordedLength >= 0 && m_recorded.size() == m_recordedLength; }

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
    int m_droppedLoads = 0;                // the times the engine dropped this load
    QString m_largeTextFile;
    QString m_largeTextPrefix = QStringLiteral("page_");
    QString m_privateFolder;
    PageServer m_server; // the page served now (browser role)

    QString m_recorded;              // the recorded body, as far as it was read
    qsizetype m_recordedLength = -1; // its length; -1: not known yet
    qsizetype m_recordedElements = 0;
    quint64 m_recordedGeneration = 0; // the load the copy belongs to
    quint64 m_recordedVersion = 0;
    void noteRecordedChange();
    // Whether the copy reads as the page's tree (its elements counted as the page counts them): 1 yes,
    // 0 no, -1 not checked yet.
    int m_recordedReadable = -1;
    // The answer of checkRecordedLater(), once given (readable >= 0): whether the copy of that version
    // reads as the page's tree, and if so its index.
    struct RecordedCheck {
        std::atomic<int> readable{-1};
        quint64 version = 0;
        RecordedIndex index;
    };
    std::shared_ptr<RecordedCheck> m_recordedCheck;
    // The replacement the last bodyChanges() answered: [from, to) of the recorded body becomes text.
    struct PendingBody {
        bool pending = false;
        qsizetype from = 0;
        qsizetype to = 0;
        QString text;
    } m_pendingBody;
};
