#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;

// The one-line input dialog: a prompt, a text field and OK / Cancel. Shown through Prompts::runDialog with
// the kind "input"; the request is a map with "prompt", "title" and "default", the answer the text.
class winInputDialog : public QDialog {
    Q_OBJECT
public:
    explicit winInputDialog(QWidget *parent = nullptr);

    // Asks for one line of text. Answers the text exactly as typed when confirmed with OK or Return (both
    // only take effect while the trimmed text is not empty), and the empty text when cancelled.
    static QString GetInput(const QString &prompt, const QString &title, const QString &defaultAnswer);

    // Registers the dialog with Prompts under the kind "input".
    static void registerDialog();

    QLabel *lblPrompt() const { return m_prompt; }
    QLineEdit *txtInput() const { return m_input; }
    QString UserInput;
    bool WasCancelled = true;

private:
    void confirm();

    QLabel *m_prompt;
    QLineEdit *m_input;
};
