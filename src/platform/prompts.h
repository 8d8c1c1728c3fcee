#pragma once

#include <QColor>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class QPrinter;
class QWidget;

// A long run shown to the user: a busy dialog with a Cancel button, modal to the whole program, that
// goes away with the object.
class ProgressPrompt {
public:
    virtual ~ProgressPrompt();
    // True once the user asked to cancel the run.
    virtual bool cancelRequested() = 0;
    // The window that shows it, when one does: it takes input while everything else waits.
    virtual QWidget *widget() { return nullptr; }
};

// Everything modal or external goes through one process-wide service: message boxes, the save prompt,
// file dialogs, the colour picker, the print dialog, the program's own modal dialogs, opening a URL,
// the clipboard and the beep. The program installs the Qt implementation at start-up; tests install a
// scripted one that answers as told and fails on anything it did not expect.
class Prompts {
public:
    enum class SaveAnswer { Save, DontSave, Cancel };

    virtual ~Prompts();

    static Prompts &instance();
    // Installs p as the service and returns the one it replaces (never null: a Qt service is the default).
    static std::unique_ptr<Prompts> install(std::unique_ptr<Prompts> p);
    // The program's main window: the owner of the message boxes, whichever window is active.
    static void setMainWindow(QWidget *window);
    static QWidget *mainWindow();
    // After a window of the program's own that the user closed (Find, About, the licence): the keyboard
    // goes to `to` when it is shown, else to the main window. Where no window manager hands it on, the keys
    // would still reach the main window's text while its menu bar took no letter: Alt+F typed an f.
    static void keyboardBack(QWidget *to = nullptr);

    // A one-button message box.
    virtual void message(const QString &text) = 0;
    // A yes/no question; true for yes. No is the default button.
    virtual bool question(const QString &text) = 0;
    // The three-button save prompt: "Save", "Don't Save" and Cancel.
    virtual SaveAnswer savePrompt(const QString &text, const QString &explanation) = 0;
    // A question answered by one of buttons (their captions, in order); the last one is the cancel button,
    // which Escape and the close box answer, and the default one, so that Return alone does nothing the
    // user did not choose. Answers the index of the button pressed.
    virtual int choice(const QString &text, const QStringList &buttons) = 0;
    // File dialogs; an empty string when cancelled.
    virtual QString openFileName(const QString &title, const QString &filter, const QString &folder) = 0;
    virtual QString saveFileName(const QString &title, const QString &filter, const QString &suggestedPath) = 0;
    virtual std::optional<QColor> chooseColor(const QColor &initial, const QString &title) = 0;
    // Shows the print dialog for printer; true when the user chose to print.
    virtual bool printDialog(QPrinter *printer) = 0;
    virtual bool openUrl(const QString &url) = 0;
    // Puts text on the clipboard as plain text; true when the clipboard holds exactly text afterwards.
    virtual bool setClipboardText(const QString &text) = 0;
    virtual QString clipboardText() = 0;
    virtual void beep() = 0;
    // Shows that a long run (text says what it does) is going on, until the answer is destroyed. The run
    // polls it for the user's Cancel.
    virtual std::unique_ptr<ProgressPrompt> progress(const QString &text) = 0;

    // The page's own dialogs (alert, confirm, prompt, beforeunload, <input type=file>). The page waits for
    // the answer: none but the file chooser, which follows a click of the user's, may hold the editor.
    virtual void pageAlert(const QString &text) = 0;
    virtual bool pageConfirm(const QString &text) = 0;
    virtual std::optional<QString> pagePrompt(const QString &text, const QString &defaultValue) = 0;
    virtual QStringList pageChooseFiles(bool multiple, const QStringList &oldFiles) = 0;

    // The program's own modal dialogs (input, list, link, image, video, form, card) are shown through one
    // entry point: kind names the dialog, request carries its fields and the answer its result (an invalid
    // value for a cancel). Each dialog registers how it is shown (src/dialogs/dialogs_setup.cpp); the
    // scripted service answers without showing anything.
    using DialogRunner = std::function<QVariant(const QVariant &request)>;
    static void registerDialog(const QString &kind, DialogRunner runner);
    // Whether a dialog of kind was registered.
    static bool isDialogRegistered(const QString &kind);
    virtual QVariant runDialog(const QString &kind, const QVariant &request) = 0;

    // The typed form that every dialog uses. A dialog declares its request and result, the request naming
    // its result type and its kind, and both declared as meta-types:
    //     struct InputResult { QString text; };
    //     struct InputRequest {
    //         using Result = InputResult;
    //         static constexpr const char *kind = "input";
    //         QString prompt, title, defaultAnswer;
    //     };
    //     Q_DECLARE_METATYPE(InputRequest)
    //     Q_DECLARE_METATYPE(InputResult)
    // Shows the dialog for request through runDialog; nothing when it was cancelled.
    template <typename Request> static std::optional<typename Request::Result> showDialog(const Request &request)
    {
        using Result = typename Request::Result;
        const QString kind = QString::fromLatin1(Request::kind);
        const QVariant answer = instance().runDialog(kind, QVariant::fromValue(request));
        if (!answer.isValid())
            return std::nullopt;
        if (answer.metaType() != QMetaType::fromType<Result>())
            throwWrongDialogAnswer(kind);
        return answer.value<Result>();
    }
    // Registers how the dialog of Request is shown: show answers its result, or nothing for a cancel.
    template <typename Request>
    static void registerDialog(std::function<std::optional<typename Request::Result>(const Request &)> show)
    {
        registerDialog(QString::fromLatin1(Request::kind), [show](const QVariant &request) -> QVariant {
            const std::optional<typename Request::Result> result = show(request.value<Request>());
            return result ? QVariant::fromValue(*result) : QVariant();
        });
    }

protected:
    static QVariant runRegisteredDialog(const QString &kind, const QVariant &request);

private:
    [[noreturn]] static void throwWrongDialogAnswer(const QString &kind);
};

// The real service: Qt's standard dialogs. Message boxes show their text as plain text (a report holding
// "<table>" is shown as written) and belong to the main window; the other dialogs to the active window.
class QtPrompts : public Prompts {
public:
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
    // Shows the page's message without waiting: at most kMaxPageMessages at once, those beyond dropped.
    void pageAlert(const QString &text) override;
    static constexpr int kMaxPageMessages = 3;
    // Answered Cancel at once, unseen.
    bool pageConfirm(const QString &text) override;
    std::optional<QString> pagePrompt(const QString &text, const QString &defaultValue) override;
    QStringList pageChooseFiles(bool multiple, const QStringList &oldFiles) override;
    QVariant runDialog(const QString &kind, const QVariant &request) override;

private:
    static QWidget *parentWidget();
};
