#include "dialogs/input/input_dialog.h"

#include "platform/prompts.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

winInputDialog::winInputDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("winInputDialog"));
    auto *layout = new QVBoxLayout(this);
    m_prompt = new QLabel(this);
    m_prompt->setObjectName(QStringLiteral("lblPrompt"));
    m_input = new QLineEdit(this);
    m_input->setObjectName(QStringLiteral("txtInput"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    layout->addWidget(m_prompt);
    layout->addWidget(m_input);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &winInputDialog::confirm);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    setMinimumWidth(360);
}

void winInputDialog::confirm()
{
    // An empty (or blank) answer cannot be confirmed: it is what a cancelled dialog answers.
    if (m_input->text().trimmed().isEmpty())
        return;
    UserInput = m_input->text();
    WasCancelled = false;
    accept();
}

QString winInputDialog::GetInput(const QString &prompt, const QString &title, const QString &defaultAnswer)
{
    const std::optional<InputResult> answer = Prompts::showDialog(InputRequest{prompt, title, defaultAnswer});
    return answer ? answer->text : QString();
}

std::optional<InputResult> winInputDialog::run(const InputRequest &request)
{
    winInputDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(request.title);
    dialog.lblPrompt()->setText(request.prompt);
    dialog.txtInput()->setText(request.defaultAnswer);
    dialog.txtInput()->selectAll();
    dialog.exec();
    if (dialog.WasCancelled)
        return std::nullopt;
    return InputResult{dialog.UserInput};
}
