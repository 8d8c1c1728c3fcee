#include "dialogs/common/dialog_controls.h"

#include "app/win_main.h"
#include "mainwindow/control_table.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPalette>

QWidget *dialogParent()
{
    if (winMain *w = winMain::existingInstance())
        return w;
    return QApplication::activeWindow();
}

QFont systemFont(int pixelSize, bool bold)
{
    QFont font = QApplication::font();
    if (pixelSize > 0)
        font.setPixelSize(pixelSize);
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
    case ButtonRole::Confirm:
        return dialogButtonColors(QColor(0x80, 0xFF, 0x80), QColor(0x00, 0x80, 0x00));
    case ButtonRole::Cancel:
        return dialogButtonColors(QColor(0xFF, 0xA2, 0xA2), QColor(0xF0, 0x00, 0x00));
    case ButtonRole::Other:
        break;
    }
    return dialogButtonColors(QColor(0xFF, 0xFF, 0x80), QColor(0xC4, 0xC4, 0x00));
}

void placeDialogControl(QWidget *dialog, QWidget *control, const QString &name, const QRect &rect, EdgeLocks locks)
{
    control->setObjectName(name);
    // The anchoring was made with the design size by applyDialogWindowSettings.
    Anchoring::of(dialog, QSize())->place(control, rect, locks);
}

QLabel *addDialogLabel(QWidget *dialog, const QString &name, const QString &text, const QRect &rect, EdgeLocks locks,
                       int pixelSize, bool bold)
{
    auto *label = new QLabel(text, dialog);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(colours);
    label->setFont(systemFont(pixelSize, bold));
    label->setWordWrap(false);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    placeDialogControl(dialog, label, name, rect, locks);
    return label;
}

CustomButton *addDialogButton(QWidget *dialog, const QString &name, const QString &caption, const QRect &rect,
                              EdgeLocks locks, const CustomButton::Colors &colors, bool bold)
{
    auto *button = new CustomButton(dialog);
    button->setText(caption);
    button->setFont(systemFont(14, bold));
    applyProgramButtonStyle(*button, colors);
    placeDialogControl(dialog, button, name, rect, locks);
    return button;
}

void applyDialogWindowSettings(QDialog *dialog, const QString &title, const QSize &designSize, const QSize &minimum,
                               const QSize &maximum)
{
    dialog->setWindowTitle(title);
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                           | Qt::MSWindowsFixedSizeDialogHint);
    dialog->setWindowModality(Qt::ApplicationModal);
    // The window opens at its design size held within its limits (a design height below the minimum opens
    // at the minimum), and the user cannot resize it.
    Anchoring::of(dialog, designSize);
    dialog->setFixedSize(designSize.expandedTo(minimum).boundedTo(maximum));
    dialog->setSizeGripEnabled(false);
}
