/*
 * Builds dialog windows from Qt controls that are laid out by design rectangles and locked edges.
 * The window settings functions come first, because they create the Anchoring that
 * placeDialogControl later fetches without giving a size. Each add function then makes its control
 * as a child of the container, styles it and hands it to placeDialogControl. A group box gets an
 * Anchoring of its own, so controls inside it go the same way. Finishing by keyboard is separate:
 * finishOnReturn installs an event filter on the dialog that turns Return and Enter into button
 * clicks.
 */
#include "dialogs/common/dialog_controls.h"

#include "app/win_main.h"
#include "mainwindow/control_table.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

namespace {

// The key handling of finishOnReturn: it watches the key presses that reach the dialog, that is those
// its focused control did not use itself.
class ReturnFinishes : public QObject {
public:
    ReturnFinishes(QDialog *dialog, QAbstractButton *ok) : QObject(dialog), m_dialog(dialog), m_ok(ok)
    {
        dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_dialog || event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<const QKeyEvent *>(event);
        // Enter on the numeric keypad carries KeypadModifier, so that one is masked out. Return
        // with Shift, Ctrl or Alt is not taken here and goes on to the dialog.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        QWidget *focus = m_dialog->focusWidget();
        // A widget is not its own ancestor, so the key is also left alone when the dialog itself
        // is the focus widget.
        if (!focus || !m_dialog->isAncestorOf(focus))
            return false;
        // Tested before the fields, so that Return on a focused Cancel button presses Cancel and
        // not ok. The key counts as used even when the button is disabled, which keeps QDialog
        // from looking for a default button to press.
        if (auto *button = qobject_cast<QPushButton *>(focus)) {
            if (button->isEnabled())
                button->click();
            return true;
        }
        if (qobject_cast<QLineEdit *>(focus) || qobject_cast<QComboBox *>(focus) || qobject_cast<QCheckBox *>(focus)
            || qobject_cast<QRadioButton *>(focus)) {
            // isVisibleTo asks whether ok would show along with the dialog, so an ok hidden by its
            // dialog is not clicked.
            if (m_ok && m_ok->isEnabled() && m_ok->isVisibleTo(m_dialog))
                m_ok->click();
            return true;
        }
        return false;
    }

private:
    QDialog *m_dialog;
    // Turns null if the button is deleted before the dialog. m_dialog needs no such guard, as the
    // dialog owns this filter.
    QPointer<QAbstractButton> m_ok;
};

} // namespace

QWidget *dialogParent()
{
    if (winMain *w = winMain::existingInstance())
        return w;
    return QApplication::activeWindow();
}

QFont systemFont(int pixelSize, bool bold)
{
    QFont font = QApplication::font();
    // QFont takes only pixel sizes above zero.
    if (pixelSize > 0)
        font.setPixelSize(pixelSize);
    // Set in both cases, so a bold application font still gives a regular one when bold is false.
    font.setBold(bold);
    return font;
}

CustomButton::Colors dialogButtonColors(const QColor &face, const QColor &border)
{
    // The toolbar buttons' set with another face and border: the disabled look and the rest are shared.
    CustomButton::Colors c = toolbarButtonColors(ColourSet::Green);
    c.button = face;
    c.buttonDown = face;
    c.buttonHover = face;
    c.focus = face;
    c.border = border;
    c.splitLine = border;
    return c;
}

CustomButton::Colors roleButtonColors(ButtonRole role)
{
    switch (role) {
    case ButtonRole::Confirm: return dialogButtonColors(QColor(0x80, 0xFF, 0x80), QColor(0x00, 0x80, 0x00));
    case ButtonRole::Cancel: return dialogButtonColors(QColor(0xFF, 0xA2, 0xA2), QColor(0xF0, 0x00, 0x00));
    // Leaves the switch for the yellow set below, which also gives the function a result on every
    // path.
    case ButtonRole::Other: break;
    }
    return dialogButtonColors(QColor(0xFF, 0xFF, 0x80), QColor(0xC4, 0xC4, 0x00));
}

void placeDialogControl(QWidget *container, QWidget *control, const QString &name, const QRect &rect, EdgeLocks locks)
{
    control->setObjectName(name);
    // Inside a group box the rectangle is taken from the group box's own design position (a group box in a
    // group box adds both).
    QPoint origin;
    // The climb ends at the first widget that no Anchoring has placed, normally the dialog. For a
    // group box designed at (10, 20), a control given at (30, 50) is placed at (20, 30) inside it.
    // The design position is used because the group box may already have moved with its locked
    // edges.
    for (const QWidget *c = container; const Anchoring *placed = Anchoring::forChild(c); c = c->parentWidget())
        origin += placed->designGeometry(c).topLeft();
    // The anchoring was made with the design size by applyDialogWindowSettings, or by addDialogGroup.
    Anchoring::of(container, QSize())->place(control, rect.translated(-origin), locks);
}

QLabel *addDialogLabel(QWidget *container, const QString &name, const QString &text, const QRect &rect, EdgeLocks locks,
                       int pixelSize, bool bold, const QColor &colour)
{
    auto *label = new QLabel(text, container);
    QPalette colours = label->palette();
    // Without a colour group, setColor changes the active, inactive and disabled colours alike.
    colours.setColor(QPalette::WindowText, colour);
    colours.setColor(QPalette::Text, colour);
    label->setPalette(colours);
    label->setFont(systemFont(pixelSize, bold));
    label->setWordWrap(false);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    placeDialogControl(container, label, name, rect, locks);
    return label;
}

QLineEdit *addDialogField(QWidget *container, const QString &name, const QRect &rect, EdgeLocks locks,
                          const QString &hint)
{
    auto *field = new QLineEdit(container);
    QPalette colours = field->palette();
    // Text and background are fixed together: with only one of them set, a dark application
    // palette could make the text unreadable.
    colours.setColor(QPalette::Text, Qt::black);
    colours.setColor(QPalette::Base, Qt::white);
    field->setPalette(colours);
    field->setPlaceholderText(hint);
    placeDialogControl(container, field, name, rect, locks);
    return field;
}

QComboBox *addDialogPopup(QWidget *container, const QString &name, const QStringList &rows, const QRect &rect,
                          EdgeLocks locks, int pixelSize)
{
    auto *popup = new QComboBox(container);
    popup->setFont(systemFont(pixelSize));
    popup->addItems(rows);
    // With no rows the current index stays -1.
    popup->setCurrentIndex(0);
    placeDialogControl(container, popup, name, rect, locks);
    return popup;
}

QCheckBox *addDialogCheckBox(QWidget *container, const QString &name, const QString &caption, const QRect &rect,
                             EdgeLocks locks, int pixelSize, bool bold)
{
    auto *box = new QCheckBox(caption, container);
    box->setFont(systemFont(pixelSize, bold));
    placeDialogControl(container, box, name, rect, locks);
    return box;
}

QGroupBox *addDialogGroup(QWidget *dialog, const QString &name, const QString &caption, const QRect &rect,
                          EdgeLocks locks, int pixelSize)
{
    auto *group = new QGroupBox(caption, dialog);
    // Child widgets inherit this font, so a field or plain push button made in the group, which
    // sets none itself, takes it over.
    group->setFont(systemFont(pixelSize));
    // Records the design geometry that placeDialogControl subtracts for controls made in this
    // group.
    placeDialogControl(dialog, group, name, rect, locks);
    // Its controls are laid out for its design size and follow its edges.
    Anchoring::of(group, rect.size());
    return group;
}

QPushButton *addDialogPushButton(QWidget *container, const QString &name, const QString &caption, const QRect &rect,
                                 EdgeLocks locks)
{
    auto *button = new QPushButton(caption, container);
    // Qt turns autoDefault on for push buttons in a dialog; left on, a Return that the filter
    // passes on could press this button.
    button->setAutoDefault(false);
    button->setDefault(false);
    placeDialogControl(container, button, name, rect, locks);
    return button;
}

CustomButton *addDialogButton(QWidget *container, const QString &name, const QString &caption, const QRect &rect,
                              EdgeLocks locks, const CustomButton::Colors &colors, bool bold, int pixelSize)
{
    auto *button = new CustomButton(container);
    button->setText(caption);
    button->setFont(systemFont(pixelSize, bold));
    applyProgramButtonStyle(*button, colors);
    // Follows the styling, so that the focus policy set here is the one that stays.
    takeTabFocus(button);
    placeDialogControl(container, button, name, rect, locks);
    return button;
}

void keepWholeAtMinimumWidth(QDialog *dialog, QWidget *control)
{
    // The control loses as much width as the dialog does below its present (design) width.
    const int atMinimum = control->width() - (dialog->width() - dialog->minimumWidth());
    // With a control 200 wide in a dialog 500 wide whose minimum is 400, atMinimum is 100; a hint
    // of 130 leaves 30 missing, and the minimum becomes 430.
    const int missing = control->sizeHint().width() - atMinimum;
    if (missing > 0)
        dialog->setMinimumWidth(std::min(dialog->minimumWidth() + missing, dialog->maximumWidth()));
}

void takeTabFocus(QAbstractButton *button)
{
    button->setFocusPolicy(Qt::TabFocus);
}

void finishOnReturn(QDialog *dialog, QAbstractButton *ok)
{
    // The dialog is the filter's parent and deletes it.
    new ReturnFinishes(dialog, ok);
}

void applyDialogWindowSettings(QDialog *dialog, const QString &title, const QSize &designSize, const QSize &minimum,
                               const QSize &maximum, DialogSizing sizing)
{
    dialog->setWindowTitle(title);
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    if (sizing == DialogSizing::Fixed)
        flags |= Qt::MSWindowsFixedSizeDialogHint;
    // Flags and modality are set before the dialog is shown: changing the flags hides a visible
    // window, and a new modality has no effect until the next show.
    dialog->setWindowFlags(flags);
    dialog->setWindowModality(Qt::ApplicationModal);
    Anchoring::of(dialog, designSize);
    // The maximum is applied last, so it wins over the minimum should the two conflict.
    if (sizing == DialogSizing::Fixed) {
        // The window opens at its design size held within its limits (a design height below the minimum
        // opens at the minimum), and the user cannot resize it.
        dialog->setFixedSize(designSize.expandedTo(minimum).boundedTo(maximum));
    } else {
        // The limits precede resize(), which then holds the design size within them.
        dialog->setMinimumSize(minimum);
        dialog->setMaximumSize(maximum);
        dialog->resize(designSize);
    }
    dialog->setSizeGripEnabled(sizing == DialogSizing::WithinLimitsWithGrip);
}

void applyFixedWindowSettings(QWidget *window, const QString &title, const QSize &designSize)
{
    window->setWindowTitle(title);
    Anchoring::of(window, designSize);
    // No limits apply here, so the window has exactly its design size and the edge locks have
    // nothing to move.
    window->setFixedSize(designSize);
}
