#pragma once

#include "mainwindow/anchoring.h"
#include "platform/custom_button.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The pieces every dialog window of the program is built from: its parent, its fonts, its role buttons and
// the placing of its controls by their design rectangles and edge locks. A dialog builds its window in its
// createControls(): applyDialogWindowSettings first (applyFixedWindowSettings for a window that is not a
// modal dialog), then one add... call per control, each at its rectangle in the dialog's design coordinates
// (also inside a group box), in keyboard order.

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
// A control that keeps its place and size; one that moves with the right edge; one that keeps to the bottom
// left corner; one that grows both ways with the dialog.
inline constexpr EdgeLocks kLockLeftTop{.left = true, .top = true, .right = false, .bottom = false};
inline constexpr EdgeLocks kLockTopRight{.left = false, .top = true, .right = true, .bottom = false};
inline constexpr EdgeLocks kLockLeftBottom{.left = true, .top = false, .right = false, .bottom = true};
inline constexpr EdgeLocks kLockAll{.left = true, .top = true, .right = true, .bottom = true};

// Makes a label in container (the dialog or one of its group boxes, after applyDialogWindowSettings): text in
// colour in "System" at pixelSize (bold when bold), on one line, not selectable, placed at rect with locks.
QLabel *addDialogLabel(QWidget *container, const QString &name, const QString &text, const QRect &rect, EdgeLocks locks,
                       int pixelSize, bool bold = false, const QColor &colour = Qt::black);

// Makes a single-line field in container: black text on white, hint shown while it is empty, in the
// container's font; placed at rect with locks.
QLineEdit *addDialogField(QWidget *container, const QString &name, const QRect &rect, EdgeLocks locks,
                          const QString &hint = QString());

// Makes a popup in container holding rows, the first one chosen, in "System" at pixelSize; placed at rect
// with locks.
QComboBox *addDialogPopup(QWidget *container, const QString &name, const QStringList &rows, const QRect &rect,
                          EdgeLocks locks, int pixelSize);

// Makes a check box in container with caption in "System" at pixelSize (bold when bold), unchecked; placed
// at rect with locks.
QCheckBox *addDialogCheckBox(QWidget *container, const QString &name, const QString &caption, const QRect &rect,
                             EdgeLocks locks, int pixelSize, bool bold = false);

// Makes a group box of dialog with caption in "System" at pixelSize, placed at rect with locks. The controls
// made in it take their rectangles in the dialog's coordinates too, and follow the group box's edges.
QGroupBox *addDialogGroup(QWidget *dialog, const QString &name, const QString &caption, const QRect &rect,
                          EdgeLocks locks, int pixelSize);

// Makes a plain push button in container (a file chooser's Browse, say): the platform's look, caption in the
// container's font, never a default button; placed at rect with locks.
QPushButton *addDialogPushButton(QWidget *container, const QString &name, const QString &caption, const QRect &rect,
                                 EdgeLocks locks);

// Makes a button in container (after applyDialogWindowSettings): named name, with caption, "System" at
// pixelSize (bold when bold), the colours given (a role's, say) and the program's dark-mode set, rounded,
// bordered, never a default button.
// Unlike a toolbar button it is a Tab stop (a click still leaves the focus where it was), so the keyboard
// reaches every button of a dialog; Return, Enter or Space presses it while it holds the focus (see
// finishOnReturn). Placed at rect (design coordinates) with locks; a click is QPushButton::clicked.
CustomButton *addDialogButton(QWidget *container, const QString &name, const QString &caption, const QRect &rect,
                              EdgeLocks locks, const CustomButton::Colors &colors, bool bold = true,
                              int pixelSize = 14);

// Whether the user can resize a dialog: not at all (most dialogs), within its limits, or within its limits
// with a size grip in its bottom right corner.
enum class DialogSizing { Fixed, WithinLimits, WithinLimitsWithGrip };

// Gives dialog its window settings, first of all: the title, the size its controls are laid out for
// (designSize) brought within the minimum and maximum sizes, a title bar with a close box and no minimise or
// maximise box, modal to the whole program; resizable by the user as sizing says.
void applyDialogWindowSettings(QDialog *dialog, const QString &title, const QSize &designSize, const QSize &minimum,
                               const QSize &maximum, DialogSizing sizing = DialogSizing::Fixed);

// Gives a window that is not a modal dialog (one that stays open beside the main window, as the find window
// does) its settings, first of all: the title and its one size, the size its controls are laid out for; the
// user cannot resize it. Its window flags are its own. Its controls are then made as a dialog's are.
void applyFixedWindowSettings(QWidget *window, const QString &title, const QSize &designSize);

// Raises the minimum width of dialog (a resizable one, at its design size, its controls made) so that
// control, which widens and narrows with the dialog, is never narrower than its own size hint asks: a
// popup then shows its longest row whole at the smallest size too, whatever the font.
void keepWholeAtMinimumWidth(QDialog *dialog, QWidget *control);

// Names control (a child of container: the dialog or one of its group boxes) and places it at rect, in the
// coordinates of the dialog's design size; where the container's size differs from its design size, the
// control follows its locked edges.
void placeDialogControl(QWidget *container, QWidget *control, const QString &name, const QRect &rect, EdgeLocks locks);

// Makes a dialog's push button a Tab stop that a click does not focus (see addDialogButton).
void takeTabFocus(QAbstractButton *button);

// Lets dialog be finished from the keyboard. Return or Enter pressed in a single-line field, on a popup, a
// check box or a radio button presses ok while ok is enabled and shown (and does nothing else while it is
// not); pressed on a push button that holds the focus, it presses that button. Multi-line text and lists
// keep the key. Escape stays QDialog's: it rejects the dialog.
void finishOnReturn(QDialog *dialog, QAbstractButton *ok);
