#pragma once

#include "mainwindow/anchoring.h"
#include "platform/custom_button.h"

#include <QRect>
#include <QStringList>
#include <vector>

// The main window's controls as data, in creation order. Every position is in window coordinates (from
// the top left corner of the window's content area), whatever the control's container.

enum class ControlKind { TabBar, PagePanel, GroupBox, Popup, Button, SourceEditor, WebView };
enum class ColourSet { Green, Blue };
enum class PopupRows { None, Heading, FontSize, FontFamily };

// A control's font; the family "System" is the system's font. Sizes are in pixels.
struct ControlFont {
    const char *family = "System";
    int size = 14;
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

struct ControlEntry {
    const char *name = nullptr;
    ControlKind kind = ControlKind::Button;
    const char *parent = nullptr; // the container's name; nullptr for the window itself
    int page = 0;                 // the page of PagePanel1 (1 to 3) the control lies on; 0 for none
    QRect bounds;                 // window coordinates
    EdgeLocks locks;
    int tabIndex = 0;         // the place in its container's keyboard order
    bool tabStop = false;     // whether the Tab key stops on it
    const char *caption = ""; // a button's or group box's caption
    const char *tooltip = "";
    const char *picture = nullptr; // a button's picture ("bold30"), or none
    ControlFont font;
    ColourSet colours = ColourSet::Green;
    QColor splitLine; // when valid, replaces the colour set's split-line colour
    PopupRows rows = PopupRows::None;
};

// The 74 controls in creation order: the tab bar and page panel, the source toolbar, the visual view,
// the visual toolbar, the source editor and the preview.
const std::vector<ControlEntry> &mainWindowControls();

// The rows of a toolbar popup; row 0 is its title row.
QStringList popupRows(PopupRows rows);

// The toolbar buttons' colours for a colour set, and the dark appearance's colours that all share.
CustomButton::Colors toolbarButtonColors(ColourSet set);
CustomButton::Colors toolbarButtonDarkModeColors();
// The style every push button of the program shares (toolbars and dialogs): colors for the light
// appearance, the shared dark set, a border, no hover colour, corners rounded with an 8-pixel arc.
void applyProgramButtonStyle(CustomButton &button, const CustomButton::Colors &colors);

// The tabs of the tab bar, one per line.
QString tabPaneInitialValue();
