#pragma once

#include "platform/input_request.h"

#include <QDialog>
#include <QString>
#include <optional>

class CustomButton;
class QKeyEvent;
class QLabel;
class QLineEdit;

// The answer of the small dialogs that answer one text (the input and the list dialog). WasCancelled is
// true from the start and only a confirming close makes it false, so Cancel, Escape and the close box
// all answer a cancel.
class winAnswerDialog : public QDialog {
    Q_OBJECT
public:
    explicit winAnswerDialog(QWidget *parent = nullptr) : QDialog(parent) {}

    QString UserInput;
    bool WasCancelled = true;

    // Cancel: no answer, cancelled, closed.
    void btnCancel_Pressed();

protected:
    // Takes answer as the dialog's answer and closes it.
    void acceptAnswer(const QString &answer);
    // The first showing runs the dialog's opening step.
    void showEvent(QShowEvent *event) override;
    virtual void Event_Opening() = 0;

private:
    bool m_opened = false;
};

// The one-line input dialog: a prompt, a text field, OK and Cancel.
class winInputDialog : public winAnswerDialog {
    Q_OBJECT
public:
    explicit winInputDialog(QWidget *parent = nullptr);

    // Asks for one line of text. Answers the text exactly as typed when confirmed with OK or Return (both
    // only take effect while the trimmed text is not empty), and the empty text when cancelled.
    static QString GetInput(const QString &prompt, const QString &title, const QString &defaultAnswer);
    // Asks for one line of text where a blank answer is one the caller offers ("leave blank for ..."): OK
    // and Return take a blank text too. Answers the text exactly as typed, or nothing when cancelled.
    static std::optional<QString> getOptionalInput(const QString &prompt, const QString &title);

    // Shows the dialog modally for request; nothing when cancelled. Registered with Prompts at start-up.
    static std::optional<InputResult> run(const InputRequest &request);

    QLabel *lblPrompt() const { return m_prompt; }
    QLineEdit *txtInput() const { return m_input; }
    CustomButton *btnOK() const { return m_ok; }
    CustomButton *btnCancel() const { return m_cancel; }

    // Shows prompt. One that is wider than its line wraps, and the dialog grows in height by the lines it
    // takes beyond the first (the field and the buttons move down with it).
    void setPrompt(const QString &prompt);
    // Whether OK and Return accept a blank text (false for a new dialog).
    void setBlankAllowed(bool allowed);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void Event_Opening() override;

private:
    void createControls();
    void txtInput_TextChanged();
    // Return (either key) confirms a text that may be confirmed; Escape cancels. True when the key was used.
    bool txtInput_KeyDown(const QKeyEvent &key);
    void btnOK_Pressed();
    // Not blank, or blank where a blank answer is allowed.
    bool canConfirm() const;

    QLabel *m_prompt;
    QLineEdit *m_input;
    CustomButton *m_ok;
    CustomButton *m_cancel;
    bool m_blankAllowed = false;
    int m_oneLineHeight = 0; // the dialog's height with a one-line prompt
};
