/*
 * Supplies the main window's layout as a list of value records, together with the data its
 * controls draw on: popup rows, button colours and tab names. Small helpers fill in what one kind
 * of control has in common, the table rows add what differs, and the finished list is built once
 * and then read by reference. createControls walks the list from front to back, turns each record
 * into a widget and asks the other functions for the rows, colours or tab text that kind needs.
 * Containers are looked up by name on that walk, so a container's row has to come before the rows
 * of its children.
 */
#include "mainwindow/control_table.h"

namespace {

// Builds one toolbar entry: the shared button style with the row's own values.
struct Row {
    // The setters change this entry and return the same Row, so they chain in any order. In the
    // table the Row is a temporary that lives only to the end of the whole expression, so the
    // returned reference must not be kept.
    ControlEntry e;

    // The name has to be one that toolbarPicture() lists; an unknown one gives the button a null
    // pixmap. Only the pointer is stored, so pass a string literal.
    Row &picture(const char *name)
    {
        e.picture = name;
        return *this;
    }
    // Pixels, not points: controlFont() hands the number to setPixelSize(). Entries without this
    // call keep the default of 14.
    Row &size(int pixels)
    {
        e.font.size = pixels;
        return *this;
    }
    // Any name other than "System" is requested as a font family; "System" stands for the
    // application's font.
    Row &family(const char *name)
    {
        e.font.family = name;
        return *this;
    }
    Row &bold()
    {
        e.font.bold = true;
        return *this;
    }
    Row &italic()
    {
        e.font.italic = true;
        return *this;
    }
    Row &underline()
    {
        e.font.underline = true;
        return *this;
    }
    // Changes the face, border and split line together, since toolbarButtonColors() derives all of
    // them from the set.
    Row &blue()
    {
        e.colours = ColourSet::Blue;
        return *this;
    }
    // Replaces the split line alone. createControls lays a valid colour over those of the chosen
    // set, so the border keeps the set's colour.
    Row &redSplitLine()
    {
        e.splitLine = QColor(0xF0, 0x00, 0x00);
        return *this;
    }
    // Keeps its distance to the right edge instead of its left position.
    Row &lockedRight()
    {
        // The top stays locked, so only the horizontal position follows the container.
        // btnSyncAllTabs spans 1032 to 1102, 10 pixels short of its group's right edge at 1112;
        // when the window grows by 200 pixels the group widens by as much and the button moves to
        // 1232.
        e.locks = EdgeLocks{false, true, true, false};
        return *this;
    }
    // Lets a chain stand as an element of the table's ControlEntry list; the entry is copied out
    // before the temporary Row is gone.
    operator ControlEntry() const { return e; }
};

// Fills in what the toolbar buttons share and returns a Row, not an entry, so that the table can
// chain the exceptions onto it. The texts are kept as pointers and must outlive the table, as
// literals do.
Row button(const char *group, int page, const char *name, const char *caption, const char *tooltip, int left, int top,
           int width, int tabIndex)
{
    ControlEntry e;
    // This is also the key to the button's event: a click on "btnBold" invokes the handler
    // "btnBold_Pressed", and a button without such a handler is disabled. A new name here
    // therefore needs the same change in the handler's name.
    e.name = name;
    e.kind = ControlKind::Button;
    e.parent = group;
    e.page = page;
    // Window coordinates; the group's origin is subtracted when the button is placed. btnBold at
    // (19, 66) in the group at (8, 34) lands at (11, 32) inside it.
    e.bounds = QRect(left, top, width, 30);
    e.locks = EdgeLocks{true, true, false, false};
    e.tabIndex = tabIndex;
    e.tabStop = false;
    e.caption = caption;
    e.tooltip = tooltip;
    return Row{e};
}

// A button of the source toolbar (page 1) and of the visual toolbar (page 2).
Row src(const char *name, const char *caption, const char *tooltip, int left, int top, int width, int tabIndex)
{
    return button("grpToolbar", 1, name, caption, tooltip, left, top, width, tabIndex);
}
Row vis(const char *name, const char *caption, const char *tooltip, int left, int top, int width, int tabIndex)
{
    return button("grpWYSIWYGToolbar", 2, name, caption, tooltip, left, top, width, tabIndex);
}

// Returns a finished entry, since the table's popups keep the default font and colours. A choice
// invokes the handler called name plus "_SelectionChanged" with the row number.
ControlEntry popup(const char *group, int page, const char *name, PopupRows rows, const char *tooltip, int left,
                   int top, int width, int tabIndex)
{
    ControlEntry e;
    e.name = name;
    e.kind = ControlKind::Popup;
    e.parent = group;
    e.page = page;
    // As high as a button, but the table sets popups 3 pixels lower than the buttons of the same
    // line, such as 69 against 66.
    e.bounds = QRect(left, top, width, 30);
    e.locks = EdgeLocks{true, true, false, false};
    e.tabIndex = tabIndex;
    e.tabStop = false;
    e.tooltip = tooltip;
    // Selects the list that popupRows() returns when the popup is created.
    e.rows = rows;
    return e;
}

// A toolbar's frame. Its children give this name as their parent, so the name has to match the one
// that src() or vis() passes.
ControlEntry groupBox(const char *name, int page, int top, int tabIndex)
{
    ControlEntry e;
    e.name = name;
    e.kind = ControlKind::GroupBox;
    e.parent = "PagePanel1";
    e.page = page;
    // 8 + 1104 = 1112 leaves 8 pixels free on either side of the 1120-pixel page. With a top of 34
    // the box ends at 153, 4 pixels above the source editor at 157.
    e.bounds = QRect(8, top, 1104, 119);
    // Locked left and right, the box widens with its page while its height stays 119.
    e.locks = EdgeLocks{true, true, true, false};
    e.tabIndex = tabIndex;
    e.tabStop = true;
    e.caption = "HTML Tools";
    return e;
}

// A large view lying directly on a page. The page number matters here: for children of PagePanel1
// it picks the container, whereas toolbar controls are found by their group's name.
ControlEntry view(const char *name, ControlKind kind, int page, QRect bounds, int tabIndex, bool tabStop)
{
    ControlEntry e;
    e.name = name;
    e.kind = kind;
    e.parent = "PagePanel1";
    e.page = page;
    e.bounds = bounds;
    // Locked on all four sides, the view takes up the whole growth of its page. The editor's
    // bounds end at 157 + 423 = 580, 20 pixels above the page's end at 600;
    // applyOpeningViewHeights() later sets 443, which closes that gap and is kept from then on.
    e.locks = EdgeLocks{true, true, true, true};
    e.tabIndex = tabIndex;
    e.tabStop = tabStop;
    return e;
}

// A control directly on the window.
ControlEntry onWindow(const char *name, ControlKind kind, QRect bounds, EdgeLocks locks, int tabIndex, bool tabStop)
{
    // The parent stays null, which selects the window's central widget. Its origin is (0, 0), so
    // the bounds are used unshifted.
    ControlEntry e;
    e.name = name;
    e.kind = kind;
    e.bounds = bounds;
    e.locks = locks;
    e.tabIndex = tabIndex;
    e.tabStop = tabStop;
    return e;
}

// Lists the controls in the order they are created. PagePanel1 precedes the group boxes and views,
// and each group box precedes its toolbar's controls; a row moved ahead of its container would
// find no widget to go into and trip the assertion in create(). Names must be unique, because
// controls are registered and fetched by them.
std::vector<ControlEntry> buildTable()
{
    constexpr auto H = PopupRows::Heading;
    constexpr auto S = PopupRows::FontSize;
    constexpr auto F = PopupRows::FontFamily;
    return {
        // ---- first pass: the tab bar, the page panel and the source toolbar's first controls ----
        onWindow("tabPane", ControlKind::TabBar, QRect(0, 0, 1120, 32), EdgeLocks{true, true, true, false}, 0, true),
        onWindow("PagePanel1", ControlKind::PagePanel, QRect(0, 30, 1120, 570), EdgeLocks{true, true, true, true}, 1,
                 false),
        groupBox("grpToolbar", 1, 34, 0),
        popup("grpToolbar", 1, "popHeading", H, "Headings", 269, 69, 82, 0),
        popup("grpToolbar", 1, "popFontSize", S, "Font Size", 672, 69, 60, 1),
        src("btnBold", "", "Bold", 19, 66, 35, 2).picture("bold30").bold(),
        src("btnItalic", "", "Italics", 59, 66, 35, 3).picture("italic30").italic(),
        src("btnUnderline", "", "Underline", 99, 66, 35, 4).picture("underline30").underline(),
        src("btnParagraph", "P", "Paragraph", 363, 66, 35, 5),
        src("btnLink", "Link", "Insert/Edit Link", 403, 66, 45, 6),
        src("btnImage", "Img", "Insert/Edit Image", 453, 66, 45, 7),
        src("btnVideo", "Video", "Insert/Edit Video", 503, 66, 50, 8),
        src("btnForm", "Form", "Insert/Edit Form", 613, 66, 45, 9).redSplitLine(),
        src("btnColor", "Color", "Insert/Edit Color", 742, 66, 50, 10),
        src("btnSyncAllTabs", "Sync All", "Synchronize All Panels", 1032, 66, 70, 11).blue().lockedRight(),
        src("btnList", "List", "Insert/Edit List", 19, 109, 45, 12),
        src("btnDiv", "DIV", "Insert/Edit Division", 69, 109, 45, 13),
        src("btnSpan", "SPAN", "Insert/Edit Span", 119, 109, 45, 14),
        src("btnBR", "BR", "Insert Break", 169, 109, 35, 15),
        src("btnHR", "HR", "Insert Horizontal Rule", 209, 109, 35, 16),
        src("btnBlockquote", "BLOCKQUOTE", "Insert Blockquote", 299, 109, 104, 17),
        src("btnSection", "SEC", "Insert/Edit Section", 249, 109, 45, 18),
        popup("grpToolbar", 1, "popFontFamily", F, "Font Name", 413, 112, 200, 19),
        src("btnBGColor", "BG Color", "Set/Edit Background Color", 797, 66, 75, 20),
        src("btnBGImage", "BG IMG", "Set/Edit Background Image", 877, 66, 65, 21),
        src("btnBGClear", "BG Clear", "Clear Background ", 947, 66, 71, 22),
        src("btnStrikethrough", "", "Strikethrough", 139, 66, 35, 23).picture("strike_trough30"),
        src("btnIndent", "", "Indent", 623, 109, 38, 24).picture("indent30").size(28).bold(),
        src("btnOutdent", "", "Outdent", 666, 109, 38, 25).picture("outdent30").size(28).bold(),
        src("btnAlignLeft", "", "Align Left", 719, 109, 38, 26).picture("align_left30").size(28),

        // ---- second pass: the source toolbar's last buttons, the visual view and its toolbar's start ----
        src("btnAlignCenter", "", "Align Center", 762, 109, 38, 27).picture("align_center30").size(28),
        src("btnAlignRight", "", "Align Right", 805, 109, 38, 28).picture("align_right30").size(28),
        src("btnAlignJustify", "", "Justify", 848, 109, 38, 29).picture("align_justify30").size(28),
        src("btnTable", "Table", "Table", 558, 66, 50, 30),
        src("btnCard", "Card", "Create Card", 901, 109, 45, 31),
        src("btnSuperscript", "", "Superscript ", 180, 66, 35, 32).picture("superscript30").underline(),
        src("btnSubscript", "", "Subscript", 222, 66, 35, 33).picture("subscript30").underline(),
        view("HTMLViewerWYSIWYG", ControlKind::WebView, 2, QRect(0, 157, 1120, 423), 0, true),
        groupBox("grpWYSIWYGToolbar", 2, 33, 1),
        popup("grpWYSIWYGToolbar", 2, "popWYSIWYGHeading", H, "Headings", 266, 67, 81, 0),
        popup("grpWYSIWYGToolbar", 2, "popWYSIWYGFontSize", S, "Font Size", 668, 67, 65, 1),
        vis("btnWYSIWYGBold", "", "Bold", 19, 64, 35, 2).picture("bold30").bold(),
        vis("btnWYSIWYGItalic", "", "Italics", 59, 64, 35, 3).picture("italic30").italic(),
        vis("btnWYSIWYGUnderline", "", "Underscore", 99, 64, 35, 4).picture("underline30").underline(),
        vis("btnWYSIWYGLink", "Link", "Insert/Edit Link", 401, 64, 45, 5),
        vis("btnWYSIWYGImage", "Img", "Insert/Edit Image", 451, 64, 45, 6),
        vis("btnWYSIWYGTable", "Table", "Insert/Edit Table", 556, 64, 50, 7),
        vis("btnWYSIWYGColor", "Color", "Set/Edit Color", 743, 64, 50, 8),
        vis("btnWYSIWYGSyncAllTabs", "Sync All", "Sync All Tabs", 1032, 64, 70, 9).blue().lockedRight(),
        vis("btnWYSIWYGList", "List", "Insert/Edit List", 19, 108, 45, 10),
        vis("btnWYSIWYGHR", "HR", "Insert Horizontal Rule", 209, 108, 35, 11),
        vis("btnWYSIWYGSpan", "SPAN", "Insert/Edit Span", 119, 108, 45, 12),
        vis("btnWYSIWYGDiv", "DIV", "Insert/Edit Division", 69, 108, 45, 13),
        vis("btnWYSIWYGSection", "SEC", "Insert/Edit Section", 249, 108, 45, 14),
        vis("btnWYSIWYGBlockquote", "BLOCKQUOTE", "Insert/Edit Blockquote", 299, 108, 104, 15),
        vis("btnWYSIWYGParagraph", "P", "Paragraph", 361, 64, 35, 16),
        vis("btnWYSIWYGBR", "BR", "Insert Break", 169, 108, 35, 17),
        popup("grpWYSIWYGToolbar", 2, "popWYSIWYGFontFamily", F, "Font Name", 413, 111, 200, 18),
        vis("btnWYSIWYGBGColor", "BG Color", "Set Background Color", 798, 64, 70, 19),
        vis("btnWYSIWYGBGImage", "BG Img", "Set Background Image", 873, 64, 62, 20),

        // ---- third pass: the visual toolbar's last buttons, the source editor and the preview ----
        vis("btnWYSIWYGBGClear", "BG Cear", "Clear Background", 940, 64, 70, 21),
        vis("btnWYSIWYGStrikethrough", "", "Strikethrough", 139, 64, 35, 22).picture("strike_trough30"),
        vis("btnWYSIWYGIndent", "", "Indent", 623, 111, 38, 23).picture("indent30").family("Arial").size(28).bold(),
        vis("btnWYSIWYGOutdent", "", "Outdent", 666, 111, 38, 24).picture("outdent30").family("Arial").size(28).bold(),
        vis("btnWYSIWYGAlignJustify", "", "Justify", 848, 111, 38, 25).picture("align_justify30").size(28),
        vis("btnWYSIWYGAlignRight", "", "Align Right", 805, 111, 38, 26).picture("align_right30").size(28),
        vis("btnWYSIWYGAlignCenter", "", "Align Center", 762, 111, 38, 27).picture("align_center30").size(28),
        vis("btnWYSIWYGAlignLeft", "", "Align Left", 719, 111, 38, 28).picture("align_left30").size(28),
        vis("btnWYSIWYGForm", "Form", "Insert/Edit Form", 611, 64, 45, 29).redSplitLine(),
        vis("btnWYSIWYGVideo", "Video", "Insert/Edit Video", 501, 64, 50, 30),
        vis("btnWYSIWYGSuperscript", "", "Superscript", 179, 64, 35, 31).picture("superscript30").underline(),
        vis("btnWYSIWYGSubscript", "", "Subscript", 219, 64, 35, 32).picture("subscript30").underline(),
        view("ScintillaControlMBS1", ControlKind::SourceEditor, 1, QRect(0, 157, 1120, 423), 1, false),
        view("HTMLViewer1", ControlKind::WebView, 3, QRect(0, 30, 1120, 550), 0, true),
    };
}

} // namespace

const std::vector<ControlEntry> &mainWindowControls()
{
    // Built on the first call and unchanged afterwards, so the reference stays valid for the rest
    // of the run. That matters because the list is walked again whenever the window's handlers
    // change, to enable or disable the buttons.
    static const std::vector<ControlEntry> table = buildTable();
    return table;
}

// The popup's handler receives a row number, so the order is part of the contract: in the heading
// list "H1" is row 2, after the title and "None". Inserting or moving a row shifts the numbers of
// those behind it.
QStringList popupRows(PopupRows rows)
{
    switch (rows) {
    case PopupRows::Heading:
        return {QStringLiteral("Heading"), QStringLiteral("None"), QStringLiteral("H1"), QStringLiteral("H2"),
                QStringLiteral("H3"),      QStringLiteral("H4"),   QStringLiteral("H5"), QStringLiteral("H6")};
    case PopupRows::FontSize:
        return {QStringLiteral("Size"), QStringLiteral("None"), QStringLiteral("10px"), QStringLiteral("12px"),
                QStringLiteral("14px"), QStringLiteral("16px"), QStringLiteral("18px"), QStringLiteral("20px"),
                QStringLiteral("24px"), QStringLiteral("28px"), QStringLiteral("32px")};
    case PopupRows::FontFamily:
        return {QStringLiteral("Font Family"),
                QStringLiteral("None"),
                QStringLiteral("Arial (Sans-serif)"),
                QStringLiteral("Helvetica (Sans-serif)"),
                QStringLiteral("Times New Roman (Serif)"),
                QStringLiteral("Georgia (Serif)"),
                QStringLiteral("Courier New (Monospace)"),
                QStringLiteral("Verdana (Sans-serif)"),
                QStringLiteral("Tahoma (Sans-serif)"),
                QStringLiteral("Trebuchet MS (Sans-serif)"),
                QStringLiteral("Impact (Display)"),
                QStringLiteral("Comic Sans MS (Casual)"),
                QStringLiteral("Lucida Console (Monospace)"),
                QStringLiteral("Palatino (Serif)")};
    case PopupRows::None: break;
    }
    // PopupRows::None ends here with an empty list.
    return {};
}

// The light colours of one set. The caller may still replace single members before applying them,
// as createControls does with the split line.
CustomButton::Colors toolbarButtonColors(ColourSet set)
{
    // In both sets the pressed, hover and focus colours are the face colour.
    const QColor face = set == ColourSet::Blue ? QColor(0x80, 0xFF, 0xFF) : QColor(0x80, 0xFF, 0x80);
    // Used for the border and the split line alike, so the two match unless an entry brings its
    // own split-line colour.
    const QColor line = set == ColourSet::Blue ? QColor(0x00, 0x00, 0xFF) : QColor(0x00, 0x80, 0x00);
    CustomButton::Colors c;
    c.button = face;
    c.buttonDown = face;
    c.buttonHover = face;
    c.focus = face;
    c.text = QColor(0x00, 0x00, 0x00);
    c.border = line;
    c.splitLine = line;
    c.useSystemFocusColor = true;
    // The disabled colours don't depend on the set, and the dark set repeats them, so a button
    // whose handler isn't bound has the same colours in each.
    c.disabledButton = QColor(0xB0, 0xB0, 0xB0);
    c.disabledText = QColor(0xE0, 0xE0, 0xE0);
    c.disabledBorder = QColor(0x00, 0x00, 0x00);
    return c;
}

// Takes no ColourSet: green and blue buttons get the same dark colours. Unlike the light sets, the
// face, pressed, hover and focus colours all differ here.
CustomButton::Colors toolbarButtonDarkModeColors()
{
    CustomButton::Colors c;
    c.button = QColor(0xF2, 0x6B, 0x3A);
    c.buttonDown = QColor(0xF6, 0x89, 0x62);
    c.buttonHover = QColor(0xF8, 0x5C, 0x24);
    c.text = QColor(0xFF, 0xFF, 0xFF);
    c.border = QColor(0x00, 0x00, 0x00);
    c.splitLine = QColor(0xDC, 0x65, 0x20);
    c.focus = QColor(0xFF, 0x28, 0x20);
    c.useSystemFocusColor = true;
    c.disabledButton = QColor(0xB0, 0xB0, 0xB0);
    c.disabledText = QColor(0xE0, 0xE0, 0xE0);
    c.disabledBorder = QColor(0x00, 0x00, 0x00);
    return c;
}

// Sets colours and shape only; text, font and picture remain the caller's. Changes to the light
// colours have to be made in colors beforehand, because they are handed over here.
void applyProgramButtonStyle(CustomButton &button, const CustomButton::Colors &colors)
{
    button.setColors(colors);
    button.setDarkModeColors(toolbarButtonDarkModeColors());
    button.setSeparateDarkModeStyle(false);
    button.setHasBorder(true);
    button.setHasHoverColor(false);
    button.setArcSize(8.0);
}

QString tabPaneInitialValue()
{
    // The names follow the page numbers of PagePanel1: page 1 holds the source editor, page 2 the
    // visual view and page 3 the preview. Keep the order in step with the table's page values.
    return QStringLiteral("Edit\r\nWYSIWYG\r\nPreview");
}
