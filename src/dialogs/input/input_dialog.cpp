/*
 * Asks for one line of text in a modal dialog, on top of a small base that holds the answer and
 * whether it was cancelled. The static askers hand an InputRequest to Prompts::showDialog; run()
 * answers such a request by building a dialog, filling it, executing it and reading UserInput and
 * WasCancelled afterwards. OK and Return both end in acceptAnswer, and canConfirm decides for both
 * whether the present text may pass.
 */
#include "dialogs/input/input_dialog.h"

#include "dialogs/common/dialog_controls.h"
#include "platform/prompts.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>

void winAnswerDialog::btnCancel_Pressed()
{
    UserInput.clear();
    WasCancelled = true;
    reject();
}

void winAnswerDialog::acceptAnswer(const QString &answer)
{
    // Stored before accept(), which emits the dialog's finished signals, so whoever listens to
    // them already finds the final answer.
    UserInput = answer;
    WasCancelled = false;
    accept();
}

void winAnswerDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Done when shown, not when filled: the dialog's own settings are all in place by then.
    if (!m_opened) {
        // Set before the call, so a showing caused by the opening step itself would not run it
        // twice.
        m_opened = true;
        Event_Opening();
    }
}

namespace {

const QRect kPromptRect(20, 20, 310, 20);
const QRect kInputRect(20, 50, 310, 22);

} // namespace

winInputDialog::winInputDialog(QWidget *parent) : winAnswerDialog(parent)
{
    setObjectName(QStringLiteral("winInputDialog"));
    applyDialogWindowSettings(this, QStringLiteral("Input Dialog"), QSize(350, 128), QSize(300, 160), QSize(400, 160));
    // Read after the window settings and before a prompt can stretch the dialog. setPrompt adds to
    // this figure, not to the current height, so repeated prompts do not pile up.
    m_oneLineHeight = height();
    createControls();
}

void winInputDialog::createControls()
{
    m_prompt = addDialogLabel(this, QStringLiteral("lblPrompt"), QStringLiteral("Enter value:"), kPromptRect,
                              kLockLeftTopRight, 14);

    m_input = addDialogField(this, QStringLiteral("txtInput"), kInputRect, kLockLeftTopRight);
    m_input->setFocusPolicy(Qt::StrongFocus);
    // The dialog sees the field's key presses before the field does, through eventFilter.
    m_input->installEventFilter(this);
    connect(m_input, &QLineEdit::textChanged, this, &winInputDialog::txtInput_TextChanged);

    m_ok = addDialogButton(this, QStringLiteral("btnOK"), QStringLiteral("OK"), QRect(175, 90, 70, 30),
                           kLockRightBottom, roleButtonColors(ButtonRole::Confirm));
    connect(m_ok, &QPushButton::clicked, this, &winInputDialog::btnOK_Pressed);
    m_cancel = addDialogButton(this, QStringLiteral("btnCancel"), QStringLiteral("Cancel"), QRect(260, 90, 70, 30),
                               kLockRightBottom, roleButtonColors(ButtonRole::Cancel));
    connect(m_cancel, &QPushButton::clicked, this, &winAnswerDialog::btnCancel_Pressed);
    // Return on a focused OK or Cancel presses it; in the field it is txtInput_KeyDown's.
    finishOnReturn(this, m_ok);
    // Sets OK's first state without waiting for an edit; m_ok has to exist by now.
    txtInput_TextChanged();
}

void winInputDialog::setPrompt(const QString &prompt)
{
    m_prompt->setText(prompt);
    // Wrapping goes off first, so that sizeHint measures the prompt as unwrapped text even if an
    // earlier prompt had wrapped.
    m_prompt->setWordWrap(false);
    int extra = 0;
    if (m_prompt->sizeHint().width() > m_prompt->width()) {
        m_prompt->setWordWrap(true);
        // A prompt needing 48 pixels gives 48 - 20 = 28 extra: the field moves from y 50 to 78 and
        // the dialog grows by 28. qMax keeps a smaller height from shrinking anything.
        extra = qMax(0, m_prompt->heightForWidth(m_prompt->width()) - kPromptRect.height());
    }
    placeDialogControl(this, m_prompt, m_prompt->objectName(), kPromptRect.adjusted(0, 0, 0, extra), kLockLeftTopRight);
    placeDialogControl(this, m_input, m_input->objectName(), kInputRect.translated(0, extra), kLockLeftTopRight);
    setFixedSize(width(), m_oneLineHeight + extra);
}

void winInputDialog::setBlankAllowed(bool allowed)
{
    m_blankAllowed = allowed;
    // Changing the rule emits no textChanged, so OK is refreshed by hand.
    txtInput_TextChanged();
}

bool winInputDialog::canConfirm() const
{
    // Trimming serves the test alone; acceptAnswer receives the text with its outer spaces.
    return m_blankAllowed || !m_input->text().trimmed().isEmpty();
}

void winInputDialog::txtInput_TextChanged()
{
    m_ok->setEnabled(canConfirm());
}

bool winInputDialog::txtInput_KeyDown(const QKeyEvent &key)
{
    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A refused Return counts as unused, so eventFilter passes it on to the ordinary handling.
        if (!canConfirm())
            return false;
        acceptAnswer(m_input->text());
        return true;
    case Qt::Key_Escape: btnCancel_Pressed(); return true;
    default: return false;
    }
}

void winInputDialog::btnOK_Pressed()
{
    // The button is disabled while the text cannot be confirmed.
    acceptAnswer(m_input->text());
}

void winInputDialog::Event_Opening()
{
    // Selected when shown, not when filled (a later setText would drop the selection): typing replaces the
    // default.
    m_input->setFocus();
    m_input->selectAll();
}

bool winInputDialog::eventFilter(QObject *watched, QEvent *event)
{
    // The type test must precede the cast, which is valid for key events only.
    if (watched == m_input && event->type() == QEvent::KeyPress && txtInput_KeyDown(*static_cast<QKeyEvent *>(event)))
        return true;
    return winAnswerDialog::eventFilter(watched, event);
}

QString winInputDialog::GetInput(const QString &prompt, const QString &title, const QString &defaultAnswer)
{
    const std::optional<InputResult> answer = Prompts::showDialog(InputRequest{prompt, title, defaultAnswer});
    // A cancel becomes an empty string here; getOptionalInput is the one that keeps the two apart.
    return answer ? answer->text : QString();
}

std::optional<QString> winInputDialog::getOptionalInput(const QString &prompt, const QString &title)
{
    const std::optional<InputResult> answer = Prompts::showDialog(
        InputRequest{.prompt = prompt, .title = title, .defaultAnswer = QString(), .blankAllowed = true});
    if (!answer)
        return std::nullopt;
    return answer->text;
}

std::optional<InputResult> winInputDialog::run(const InputRequest &request)
{
    winInputDialog dialog(dialogParent());
    dialog.setWindowTitle(request.title);
    dialog.setPrompt(request.prompt);
    dialog.setBlankAllowed(request.blankAllowed);
    dialog.txtInput()->setText(request.defaultAnswer);
    dialog.WasCancelled = true;
    dialog.exec();
    // The flag decides, not exec()'s result: the close box ends the dialog without
    // btnCancel_Pressed and leaves the flag true.
    if (dialog.WasCancelled)
        return std::nullopt;
    return InputResult{dialog.UserInput};
}
