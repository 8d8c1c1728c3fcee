#pragma once

#include "platform/prompts.h"

#include <QApplication>
#include <QList>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include <ostream>

class QComboBox;
class QWidget;

// Readable QString values in test failure messages.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '[';
    for (qsizetype i = 0; i < l.size(); ++i)
        *os << (i ? ", \"" : "\"") << l[i].toStdString() << '"';
    *os << ']';
}

namespace testsupport {

// A Prompts service for tests: each prompt shown is recorded; an expected prompt answers as scripted; one
// the test did not expect fails the test and answers Cancel (or nothing).
class ScriptedPrompts : public Prompts {
public:
    struct Shown {
        QString
            kind; // "message", "question", "savePrompt", "choice", "openFile", "saveFile", "color", "print", "openUrl",
                  // "beep", "pageAlert", "pageConfirm", "pagePrompt", "pageChooseFiles", or a dialog kind
        QString text;
        QVariant request;
    };

    // Expects a prompt of kind next (in order) and answers it with answer. For "savePrompt" the answer is
    // "Save", "DontSave" or "Cancel"; for "choice" the caption of a button (the last one when none matches); for yes/no prompts a bool; for file prompts a path; for "color" a
    // QColor (or invalid for cancel); for "print" true, false, or a file path: the printer then writes a PDF
    // there.
    ScriptedPrompts &expect(const QString &kind, const QVariant &answer = QVariant());
    // Answers every prompt of kind with answer, however often it comes (zero times included).
    ScriptedPrompts &allow(const QString &kind, const QVariant &answer = QVariant());

    // The typed form for the program's dialogs: expects the dialog of Request next and answers it with
    // result, its fields set by name:
    //     prompts->expectDialog<InputRequest>({.text = QStringLiteral("12")});
    template <typename Request> ScriptedPrompts &expectDialog(const typename Request::Result &result)
    {
        return expect(QString::fromLatin1(Request::kind), QVariant::fromValue(result));
    }
    // Expects the dialog of Request next and cancels it.
    template <typename Request> ScriptedPrompts &expectDialogCancelled()
    {
        return expect(QString::fromLatin1(Request::kind));
    }
    // The requests the dialog of Request was shown with, in order.
    template <typename Request> QList<Request> dialogRequests() const
    {
        QList<Request> requests;
        for (const Shown &s : m_shown)
            if (s.kind == QLatin1String(Request::kind))
                requests << s.request.value<Request>();
        return requests;
    }

    const QList<Shown> &shown() const { return m_shown; }
    QStringList shownKinds() const;
    QStringList messages() const; // the texts of "message" prompts
    int pendingExpectations() const { return m_expected.size(); }
    QString clipboard;
    // While true, setClipboardText leaves clipboard as it is and answers false (a clipboard that refuses).
    bool clipboardRefuses = false;

    // Progress of long runs is not a prompt the test expects: whether it shows depends on the machine's
    // speed. Each one shown is recorded; onProgress, when set, is asked at every poll whether the user
    // cancels (it may also act, for example on the process that runs).
    QStringList progressShown;
    std::function<bool(const QString &text)> onProgress;

    void message(const QString &text) override;
    bool question(const QString &text) override;
    SaveAnswer savePrompt(const QString &text, const QString &explanation) override;
    int choice(const QString &text, const QStringList &buttons) override;
    QString openFileName(const QString &title, const QString &filter, const QString &folder) override;
    QString saveFileName(const QString &title, const QString &filter, const QString &suggestedPath) override;
    std::optional<QColor> chooseColor(const QColor &initial, const QString &title) override;
    bool printDialog(QPrinter *printer) override;
    bool openUrl(const QString &url) override;
    bool setClipboardText(const QString &text) override;
    QString clipboardText() override;
    void beep() override;
    std::unique_ptr<ProgressPrompt> progress(const QString &text) override;
    void pageAlert(const QString &text) override;
    bool pageConfirm(const QString &text) override;
    std::optional<QString> pagePrompt(const QString &text, const QString &defaultValue) override;
    QStringList pageChooseFiles(bool multiple, const QStringList &oldFiles) override;
    QVariant runDialog(const QString &kind, const QVariant &request) override;

private:
    // Records the prompt and answers it; ok is false when it was not expected.
    QVariant answer(const QString &kind, const QString &text, const QVariant &request, bool *ok);

    struct Expectation {
        QString kind;
        QVariant answer;
    };
    QList<Expectation> m_expected;
    QList<Expectation> m_allowed;
    QList<Shown> m_shown;
};

// Installs a fresh ScriptedPrompts with no expectations; answers it. Used by the test main and by tests
// that script prompts (each test starts from a fresh one through ScopedPrompts).
ScriptedPrompts &installStrictPrompts();

// Installs a fresh ScriptedPrompts for one test and checks at the end that every expectation was met.
class ScopedPrompts {
public:
    ScopedPrompts();
    ~ScopedPrompts();
    ScriptedPrompts *operator->() { return m_prompts; }
    ScriptedPrompts &get() { return *m_prompts; }

private:
    ScriptedPrompts *m_prompts;
};

// Qt's own service for the length of a scope, so that Prompts shows a registered dialog itself (a dialog test
// drives it from a timer, through QApplication::activeModalWidget()).
class QtPromptsInstalled {
public:
    QtPromptsInstalled() : m_scripted(Prompts::install(std::make_unique<QtPrompts>())) {}
    ~QtPromptsInstalled() { Prompts::install(std::move(m_scripted)); }

private:
    std::unique_ptr<Prompts> m_scripted;
};

// Shows the registered dialog of type Dialog through Qt's service, runs act on it from inside its modal loop
// (act must close it) and answers what the caller's ask() returned.
template <typename Dialog, typename Ask> auto answerAfter(const std::function<void(Dialog &)> &act, Ask ask)
{
    QtPromptsInstalled qt;
    bool acted = false;
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        acted = true;
        act(*d);
        if (d->isVisible()) {
            ADD_FAILURE() << "the dialog stayed open";
            d->reject();
        }
    });
    auto answer = ask();
    EXPECT_TRUE(acted);
    return answer;
}

// Paths of test data.
QString fixturePath(const QString &name);
QString corpusPath(const QString &name);
QString readFixture(const QString &name);

// A file's bytes ("<unreadable>" when it cannot be opened), and writing bytes to a new file (a failure
// to open it fails the test).
QByteArray readBytes(const QString &path);
void writeBytes(const QString &path, const QByteArray &bytes);

// The helper processes (zovezur-worker) that this test process has running now.
QList<qint64> runningWorkers();

// Chooses a popup's row as the user does: opens its list, moves to the row and presses Return. Answers
// false when the list did not open or did not close again.
bool chooseFromList(QComboBox *popup, int row);
// Sends one mouse-wheel event over the widget's centre (angleDelta -120 is one notch towards the user).
void wheelOver(QWidget *widget, int angleDelta);

// Processes events until pred holds; answers pred(). The bound is only there so that a state that never
// comes fails the test instead of hanging it: it is far beyond what a busy machine needs. Page loads are
// waited for with WebView::waitForLoad, which waits as long as the load progresses.
bool waitUntil(const std::function<bool()> &pred, int timeoutMs = 120000);

} // namespace testsupport
