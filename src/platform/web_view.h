#pragma once

#include <QFileDevice>
#include <QString>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <optional>

// The page behind both web views. Its own dialogs (alert, confirm, prompt, file choosers) go through
// Prompts, so nothing the page does can block a test or bypass the program's dialogs.
class WebPage : public QWebEnginePage {
    Q_OBJECT
public:
    explicit WebPage(QObject *parent = nullptr);

protected:
    void javaScriptAlert(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptConfirm(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptPrompt(const QUrl &securityOrigin, const QString &msg, const QString &defaultValue,
                          QString *result) override;
    QStringList chooseFiles(FileSelectionMode mode, const QStringList &oldFiles,
                            const QStringList &acceptedMimeTypes) override;
    // A document's own console output is its business; it goes to a debug category, not the terminal.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int lineNumber,
                                  const QString &sourceID) override;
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

class WebView : public QWebEngineView {
    Q_OBJECT
public:
    explicit WebView(QWidget *parent = nullptr);
    ~WebView() override;

    WebPage *webPage() const { return m_page; }

    // Loads a page from a file.
    void loadFile(const QString &path);
    // Loads text as a page. baseFolder (may be empty) resolves relative links. Text too large for the
    // engine's direct load goes through a file: in baseFolder when given (named with filePrefix, removed
    // on the next load), else in a private temporary folder; a new file with the given permission bits.
    void loadText(const QString &html, const QString &baseFolder = QString(),
                  QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    void setLargeTextFilePrefix(const QString &prefix) { m_largeTextPrefix = prefix; }

    // True once the current load has finished (successfully or not) and its body snapshot is taken, or
    // when nothing was ever loaded.
    bool isLoaded() const { return !m_loading; }
    // The page body's inner HTML as the engine serialised it right after the current page loaded (or as
    // last recorded with setBodySnapshot). None when the page has no body or the load failed.
    const std::optional<QString> &bodySnapshot() const { return m_bodySnapshot; }
    void setBodySnapshot(const QString &body) { m_bodySnapshot = body; }
    // Whether the last finished load succeeded.
    bool lastLoadSucceeded() const { return m_lastLoadOk; }
    // Waits for the current load to finish; true when the page is loaded and the load succeeded. It gives
    // up only when the load has made no progress for timeoutMs.
    bool waitForLoad(int timeoutMs = 60000);

    // Runs a script in the page without waiting. The script is wrapped in its own function scope.
    void runScript(const QString &js);

    // Runs a script body in its own function scope and waits for its answer: the value the body gives with
    // `return` (a body without one answers undefined). Waits for the current load first. Used only with a
    // bound: timeoutMs.
    ScriptReply evaluate(const QString &js, int timeoutMs = 10000);
    // The value as text; null and undefined answer an empty string. std::nullopt when there was no
    // answer: the script threw, timed out, or the page failed to load. Callers must tell failed from empty.
    std::optional<QString> evaluateScript(const QString &js, int timeoutMs = 10000);

    // The wrapping applied to every script: its own function scope, so it leaves no globals. Text goes
    // into a script through EscapeForJavaScript (visual/visual_scripts.h), the one escaper.
    static QString wrapScript(const QString &js);

Q_SIGNALS:
    void pageLoaded(bool ok);

private:
    void beginLoad();
    void removeLargeTextFile();

    WebPage *m_page = nullptr;
    bool m_loading = false;
    quint64 m_loadGeneration = 0;
    std::optional<QString> m_bodySnapshot;
    bool m_lastLoadOk = true;
    QString m_largeTextFile;
    QString m_largeTextPrefix = QStringLiteral("page_");
    QString m_privateFolder;
};
