#pragma once

#include "mainwindow/anchoring.h"
#include "platform/custom_button.h"

#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>

class QAbstractButton;
class QDialog;
class QLabel;
class QWidget;

// The pieces every dialog window of the program is built from: its parent, its fonts, its role buttons and
// the placing of its controls by their design rectangles and edge locks.

// The window a dialog is shown over: the main window while it exists (the dialog is centred over it and
// stays above it), otherwise the active window, or none.
QWidget *dialogParent();

// "System" at a size in pixels, as the main window's controls have it: the application's font at that
// pixel size; 0 keeps the application font's own size.
QFont systemFont(int pixelSize, bool bold = false);

// The colour roles of a dialog's buttons: OK (light green, green border), Cancel and the removing buttons
// (light red, red border), and the other actions (light yellow, dark yellow border).
enum class ButtonRole { Confirm, Cancel, Other };

// The light colours of a button with face colour face and border colour border (the pressed, hover and
// focus colours are the face colour), and those of a role.
CustomButton::Colors dialogButtonColors(const QColor &face, const QColor &border);
CustomButton::Colors roleButtonColors(ButtonRole role);

// The edge locks most dialog controls have: a label or field that widens with the dialog, and a button that
// keeps to the dialog's bottom right corner.
inline constexpr EdgeLocks kLockLeftTopRight{.left = true, .top = true, .right = true, .bottom = false};
inline constexpr EdgeLocks kLockRightBottom{.left = false, .top = false, .right = true, .bottom = true};

// Makes dialog's label (after applyDialogWindowSettings): black text in "System" at pixelSize (bold when
// bold), on one line, not selectable, placed at rect with locks.
QLabel *addDialogLabel(QWidget *dialog, const QString &name, const QString &text, const QRect &rect, EdgeLocks locks,
                       int pixelSize, bool bold = false);

// Makes dialog's button (after applyDialogWindowSettings): named name, with caption, "System" 14 (bold when
// bold), the role's colours and the program's dark-mode set, rounded, bordered, never a default button.
// Unlike a toolbar button it is a Tab stop (a click still leaves the focus where it was), so the keyboard
// reaches every button of a dialog; Return, Enter or Space presses it while it holds the focus (see
// finishOnReturn). Placed at rect (design coordinates) with locks; a click is QPushButton::clicked.
CustomButton *addDialogButton(QWidget *dialog, const QString &name, const QString &caption, const QRect &rect,
                              EdgeLocks locks, const CustomButton::Colors &colors, bool bold = true);

// Gives dialog its window settings, first of all: the title, the size its controls are laid out for
// (designSize) brought within the minimum and maximum sizes, not resizable by the user, a title bar with a
// close box and no minimise or maximise box, modal to the whole program.
void applyDialogWindowSettings(QDialog *dialog, const QString &title, const QSize &designSize, const QSize &minimum,
                               const QSize &maximum);

// Names control (a child of dialog) and places it at rect, in the coordinates of the dialog's design size;
// where the dialog's size differs from it, the control follows its locked edges.
void placeDialogControl(QWidget *dialog, QWidget *control, const QString &name, const QRect &rect, EdgeLocks locks);

// Makes a dialog's push button a Tab stop that a click does not focus (see addDialogButton).
void takeTabFocus(QAbstractButton *button);

// Lets dialog be finished from the keyboard. Return or Enter pressed in a single-line field, on a popup, a
// check box or a radio button presses ok while ok is enabled and shown (and does nothing else while it is
// not); pressed on a push button that holds the focus, it presses that button. Multi-line text and lists
// keep the key. Escape stays QDialog's: it rejects the dialog.
void finishOnReturn(QDialog *dialog, QAbstractButton *ok);
