#include "dialogs/form/form_dialog.h"

#include "dialogs/common/dialog_controls.h"
#include "dialogs/form/form_markup.h"
#include "platform/prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QScreen>

#include <functional>

namespace {

// The element list's rows, paired by position with the kinds of formElementKinds().
const char *const kElementRows[] = {
    "Text Input", "Email Input",   "Password Input", "Number Input",  "Date Input",      "Color Input", "Range Input",
    "Checkbox",   "Radio Buttons", "File Upload",    "Textarea",      "Select Dropdown", "Datalist",    "Fieldset",
    "Meter",      "Progress Bar",  "Output",         "Submit Button", "Reset Button",    "Button",      "Hidden Input",
};

const char *const kEnctypes[] = {"application/x-www-form-urlencoded", "multipart/form-data", "text/plain"};

// The element list: the mouse picks rows as in any list (a click one row, with Ctrl or Shift more), the
// keyboard one row at a time: the arrow keys (and typing a row's first letters) move the cursor without
// changing what is picked, Space picks or unpicks the row at the cursor, and Return confirms.
class ElementList : public QListWidget {
public:
    ElementList(QWidget *parent, std::function<void()> confirm) : QListWidget(parent), m_confirm(std::move(confirm)) {}

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index, const QEvent *event) const override
    {
        // No event: the cursor moved by typing a row's first letters.
        if (!event)
            return QItemSelectionModel::NoUpdate;
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<const QKeyEvent *>(event);
            if (key->key() == Qt::Key_Space || key->key() == Qt::Key_Select)
                return QItemSelectionModel::Toggle | QItemSelectionModel::Rows;
            // Shift with a move still picks the range, as in any list.
            if (!(key->modifiers() & Qt::ShiftModifier))
                return QItemSelectionModel::NoUpdate;
        }
        return QListWidget::selectionCommand(index, event);
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            m_confirm();
            return;
        }
        // Space only picks: it is no part of a row's first letters being typed.
        if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
            if (currentIndex().isValid())
                selectionModel()->select(currentIndex(), QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
            return;
        }
        QListWidget::keyPressEvent(event);
    }

private:
    std::function<void()> m_confirm;
};

} // namespace

winFormDialog::winFormDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("winFormDialog"));
    const QSize designSize(500, 570);
    const QSize minimum(400, 300);
    const QSize maximum(32000, 32000);
    // Unlike most of the program's dialogs, this one can be resized by the user, within its limits.
    applyDialogWindowSettings(this, QStringLiteral("Insert Form"), designSize, minimum, maximum,
                              DialogSizing::WithinLimitsWithGrip);
    createControls();
}

void winFormDialog::createControls()
{
    // The labels' column is as wide as "Form Elements:" in bold; the controls start 15 to its right. The
    // encoding popup has a row of its own, as wide as the action field, so its longest type shows whole.
    m_lblAction = addDialogLabel(this, QStringLiteral("lblAction"), QStringLiteral("Action URL:"),
                                 QRect(20, 20, 110, 20), kLockLeftTop, 12, true);
    m_txtAction = addDialogField(this, QStringLiteral("txtAction"), QRect(145, 20, 325, 22), kLockLeftTopRight);

    m_lblMethod = addDialogLabel(this, QStringLiteral("lblMethod"), QStringLiteral("Method:"), QRect(20, 50, 110, 20),
                                 kLockLeftTop, 12, true);
    m_popMethod = addDialogPopup(this, QStringLiteral("popMethod"), {QStringLiteral("GET"), QStringLiteral("POST")},
                                 QRect(145, 50, 100, 20), kLockLeftTop, 0);
    m_chkNoValidate = addDialogCheckBox(this, QStringLiteral("chkNoValidate"), QStringLiteral("No Validation"),
                                        QRect(255, 50, 130, 20), kLockLeftTop, 12, true);

    m_lblAutocomplete = addDialogLabel(this, QStringLiteral("lblAutocomplete"), QStringLiteral("Autocomplete:"),
                                       QRect(20, 80, 110, 20), kLockLeftTop, 12, true);
    m_popAutocomplete =
        addDialogPopup(this, QStringLiteral("popAutocomplete"), {QStringLiteral("on"), QStringLiteral("off")},
                       QRect(145, 80, 100, 20), kLockLeftTop, 0);
    m_lblEnctype = addDialogLabel(this, QStringLiteral("lblEnctype"), QStringLiteral("Encoding:"),
                                  QRect(20, 110, 110, 20), kLockLeftTop, 12, true);
    QStringList enctypes;
    for (const char *e : kEnctypes)
        enctypes << QLatin1String(e);
    m_popEnctype =
        addDialogPopup(this, QStringLiteral("popEnctype"), enctypes, QRect(145, 110, 325, 20), kLockLeftTopRight, 0);

    m_lblElements = addDialogLabel(this, QStringLiteral("lblElements"), QStringLiteral("Form Elements:"),
                                   QRect(20, 150, 110, 20), kLockLeftTop, 12, true);
    m_lstElements = new ElementList(this, [this] { m_btnOK->click(); });
    for (const char *row : kElementRows)
        m_lstElements->addItem(QLatin1String(row));
    m_lstElements->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_lstElements->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_lstElements->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_lstElements->setFont(systemFont(0));
    placeDialogControl(this, m_lstElements, QStringLiteral("lstElements"), QRect(145, 150, 325, 350), kLockAll);

    m_btnOK = addDialogButton(this, QStringLiteral("btnOK"), QStringLiteral("OK"), QRect(320, 520, 70, 30),
                              kLockRightBottom, roleButtonColors(ButtonRole::Confirm));
    m_btnOK->setFont(systemFont(16, true));
    connect(m_btnOK, &QPushButton::clicked, this, &winFormDialog::btnOK_Pressed);
    // This dialog's Cancel is a deeper red than the other dialogs'.
    m_btnCancel =
        addDialogButton(this, QStringLiteral("btnCancel"), QStringLiteral("Cancel"), QRect(400, 520, 70, 30),
                        kLockRightBottom, dialogButtonColors(QColor(0xFF, 0x80, 0x80), QColor(0xF0, 0x00, 0x00)));
    m_btnCancel->setFont(systemFont(16, true));
    connect(m_btnCancel, &QPushButton::clicked, this, &winFormDialog::btnCancel_Pressed);
    // Every control is a Tab stop, in the order of the rows; Return in the action field, on a popup, on the
    // box or in the element list is OK (Space picks and unpicks rows of the list).
    finishOnReturn(this, m_btnOK);
    // The encoding popup narrows with the window: the window keeps it wide enough for its longest type.
    keepWholeAtMinimumWidth(this, m_popEnctype);
}

QString winFormDialog::GetElementTypeFromIndex(qint64 index)
{
    const QStringList &kinds = formElementKinds();
    if (index < 0 || index >= kinds.size())
        return kinds.first();
    return kinds.at(index);
}

void winFormDialog::btnOK_Pressed()
{
    ResultAction = m_txtAction->text().trimmed();
    ResultMethod = m_popMethod->currentIndex() == 1 ? QStringLiteral("POST") : QStringLiteral("GET");
    ResultAutocomplete = m_popAutocomplete->currentIndex() == 1 ? QStringLiteral("off") : QStringLiteral("on");
    const int enctype = m_popEnctype->currentIndex();
    ResultEnctype = enctype >= 0 && enctype < static_cast<int>(std::size(kEnctypes)) ? QLatin1String(kEnctypes[enctype])
                                                                                     : QString();
    ResultNoValidate = m_chkNoValidate->isChecked();
    QStringList elements;
    for (int row = 0; row < m_lstElements->count(); ++row)
        if (m_lstElements->item(row)->isSelected())
            elements << GetElementTypeFromIndex(row);
    ResultElements = elements;
    WasCancelled = false;
    accept();
}

void winFormDialog::btnCancel_Pressed()
{
    WasCancelled = true;
    reject();
}

void winFormDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_opened) {
        m_opened = true;
        Event_Opening();
    }
}

void winFormDialog::Event_Opening()
{
    m_lstElements->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_txtAction->setFocus();
}

std::optional<FormResult> winFormDialog::run(const FormRequest &)
{
    winFormDialog dialog(dialogParent());
    // Centred on the screen, not over the main window.
    if (const QScreen *screen = dialog.screen() ? dialog.screen() : QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), dialog.size());
        frame.moveCenter(screen->availableGeometry().center());
        dialog.move(frame.topLeft());
    }
    dialog.WasCancelled = true;
    dialog.exec();
    if (dialog.WasCancelled)
        return std::nullopt;
    return FormResult{dialog.ResultAction,  dialog.ResultMethod,     dialog.ResultAutocomplete,
                      dialog.ResultEnctype, dialog.ResultNoValidate, dialog.ResultElements};
}

std::optional<FormResult> winFormDialog::GetFormInfo()
{
    return Prompts::showDialog(FormRequest{});
}
