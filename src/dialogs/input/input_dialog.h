#pragma once

#include <QDialog>
#include <QMetaType>
#include <QString>
#include <optional>

class QLabel;
class QLineEdit;

// What the input dialog answers when confirmed: the text exactly as typed (never blank).
struct InputResult {
    QString text;
};

// What the input dialog shows.
struct InputRequest {
    using Result = InputResult;
    static constexpr const char *kind = "input";

    QString prompt;
    QString title;
    QString defaultAnswer;
};

Q_DECLARE_METATYPE(InputRequest)
Q_DECLARE_METATYPE(InputResult)

// The one-line input dialog: a prompt, a text field and OK / Cancel.
class winInputDialog : public QDialog {
    Q_OBJECT
public:
    explicit winInputDialog(QWidget *parent = nullptr);

    // Asks for one line of text. Answers the text exactly as typed when confirmed with OK or Return (both
    // only take effect while the trimmed text is not empty), and the empty text when cancelled.
    static QString GetInput(const QString &prompt, const QString &title, const QString &defaultAnswer);

    // Shows the dialog modally for request; nothing when cancelled. Registered with Prompts at start-up.
    static std::optional<InputResult> run(const InputRequest &request);

    QLabel *lblPrompt() const { return m_prompt; }
    QLineEdit *txtInput() const { return m_input; }
    QString UserInput;
    bool WasCancelled = true;

private:
    void confirm();

    QLabel *m_prompt;
    QLineEdit *m_input;
};
