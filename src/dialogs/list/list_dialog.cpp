/*
 * Shows a small modal dialog with one popup and turns the chosen row into a list code. GetInput
 * sends an empty request through Prompts; run builds the dialog, waits until it closes and reads
 * the outcome from WasCancelled and UserInput; GetInput then turns a missing answer into the empty
 * text. The popup's rows and the codes come from one table, and the row's index is all that links
 * them.
 */
#include "dialogs/list/list_dialog.h"

#include "dialogs/common/dialog_controls.h"
#include "platform/prompts.h"

#include <QComboBox>

namespace {

// The rows of the popup and the code each answers, in row order.
const struct {
    const char *row;
    const char *code;
} kListTypes[] = {
    {"Unordered List (Bulleted)", "ul"},
    {"Ordered List (Number)", "ol"},
    {"Remove List", "remove"},
};

} // namespace

winListDialog::winListDialog(QWidget *parent) : winAnswerDialog(parent)
{
    setObjectName(QStringLiteral("winListDialog"));
    applyDialogWindowSettings(this, QStringLiteral("Input Dialog"), QSize(350, 128), QSize(300, 160), QSize(400, 160));
    createControls();
}

void winListDialog::createControls()
{
    m_prompt = addDialogLabel(this, QStringLiteral("lblPrompt"), QStringLiteral("Choose Type:"), QRect(20, 20, 310, 20),
                              kLockLeftTopRight, 14, true);

    m_ok = addDialogButton(this, QStringLiteral("btnOK"), QStringLiteral("OK"), QRect(175, 90, 70, 30),
                           kLockRightBottom, roleButtonColors(ButtonRole::Confirm));
    connect(m_ok, &QPushButton::clicked, this, &winListDialog::btnOK_Pressed);
    m_cancel = addDialogButton(this, QStringLiteral("btnCancel"), QStringLiteral("Cancel"), QRect(260, 90, 70, 30),
                               kLockRightBottom, roleButtonColors(ButtonRole::Cancel));
    connect(m_cancel, &QPushButton::clicked, this, &winAnswerDialog::btnCancel_Pressed);

    QStringList rows;
    // Adding or sorting rows anywhere but in kListTypes would make btnOK_Pressed answer with
    // another row's code.
    for (const auto &t : kListTypes)
        rows << QString::fromLatin1(t.row);
    m_listType =
        addDialogPopup(this, QStringLiteral("popListType"), rows, QRect(20, 50, 310, 22), kLockLeftTopRight, 14);
    // The dialog gives it the focus when it opens; Tab goes on to OK and Cancel and comes back to it, and
    // Return on it presses OK.
    m_listType->setFocusPolicy(Qt::StrongFocus);
    setTabOrder(m_listType, m_ok);
    setTabOrder(m_ok, m_cancel);
    finishOnReturn(this, m_ok);
}

void winListDialog::btnOK_Pressed()
{
    // The index is -1 when no row is selected, so the range is tested before the table is read.
    // Index 1 gives "ol"; an index outside 0 to 2 leaves UserInput as it was.
    const int row = m_listType->currentIndex();
    if (row >= 0 && row < static_cast<int>(std::size(kListTypes)))
        UserInput = QString::fromLatin1(kListTypes[row].code);
    acceptAnswer(UserInput);
}

void winListDialog::Event_Opening()
{
    m_listType->setFocus();
}

QString winListDialog::GetInput()
{
    const std::optional<ListResult> answer = Prompts::showDialog(ListRequest{});
    return answer ? answer->code : QString();
}

std::optional<ListResult> winListDialog::run(const ListRequest &)
{
    winListDialog dialog(dialogParent());
    // Set before the dialog opens, so a closing that never touches the flag counts as a cancel.
    dialog.WasCancelled = true;
    dialog.exec();
    if (dialog.WasCancelled)
        return std::nullopt;
    return ListResult{dialog.UserInput};
}
