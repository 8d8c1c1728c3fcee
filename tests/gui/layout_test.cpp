// The main window's controls: each control's kind, container, bounds, anchoring, captions, tooltips,
// pictures, fonts, colours and focus behaviour, checked against the layout as written down here, and the
// behaviour of the tab bar, the toolbar buttons and popups, and the toolbar pictures.
#include "mainwindow/control_table.h"
#include "mainwindow/pictures.h"
#include "platform/custom_button.h"
#include "platform/source_editor.h"
#include "platform/tab_bar.h"
#include "platform/web_view.h"
#include "support/window_fixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>

namespace {

using testsupport::WindowTest;

// One control as the layout gives it. Bounds are window coordinates (from the top left corner of the
// content area) at the layout size 1120 x 600, after the window's opening has sized the three views.
struct Expected {
    // Used as the lookup key in winMain::control() and as the expected objectName(), so it has to
    // match the control's object name letter for letter.
    const char *name;
    const char *kind;   // "tabs", "pages", "group", "popup", "button", "editor", "web"
    // The test turns this into a widget: empty means the content area, "PagePanel1" means the page
    // widget given by the page field, and other text names a group box that is looked up as a
    // control.
    const char *parent; // "" for the window, "PagePanel1" or a group box
    int page;           // page of PagePanel1, 1 to 3; 0 for none
    // Not relative to the parent: btnBold at (19, 66) inside grpToolbar at (8, 34) sits at (11,
    // 32) within the group box.
    QRect bounds;
    // An edge that is locked keeps its distance to the same edge of the content area. follow()
    // turns this into bounds at other window sizes.
    const char *locks; // the locked edges: L, T, R, B
    // From here on the fields have defaults, so a row for a control without caption, picture or
    // special font can stop after its locks or its tooltip.
    const char *caption = "";
    const char *tooltip = "";
    const char *picture = "";
    int fontSize = 14;
    const char *fontStyle = "";    // b, i, u
    // Compared as text: "blue" changes face and lines, "red split" changes the split line alone,
    // and other text counts as green.
    const char *colours = "green"; // green, blue, red split line
    const char *fontFamily = "";
};

// The two group boxes serve as parent of the toolbar controls on page 1 and page 2, and must be
// spelled like the names in their own rows.
const char *const G1 = "grpToolbar";
const char *const G2 = "grpWYSIWYGToolbar";

// Builds a button row for the page 1 toolbar. Height 30, the top left anchoring and the green 14
// pixel look are fixed here; the helpers below change a finished row where a button differs.
Expected b1(const char *name, const char *caption, const char *tooltip, int l, int t, int w)
{
    return Expected{name, "button", G1, 1, QRect(l, t, w, 30), "LT", caption, tooltip};
}
Expected b2(const char *name, const char *caption, const char *tooltip, int l, int t, int w)
{
    return Expected{name, "button", G2, 2, QRect(l, t, w, 30), "LT", caption, tooltip};
}
// Works on its own copy of the row and returns it, so calls can be nested. It sets size and style
// as well as the picture, which means that a call without them puts the font back to 14 pixels and
// plain.
Expected pic(Expected e, const char *picture, int size = 14, const char *style = "")
{
    e.picture = picture;
    e.fontSize = size;
    e.fontStyle = style;
    return e;
}
// Anchored to the right edge without the left one, so the button moves instead of stretching: with
// the content area widened from 1120 to 1320 its left edge goes from 1032 to 1232.
Expected sync(Expected e)
{
    e.locks = "TR";
    e.colours = "blue";
    return e;
}
// Leaves face and border green, since face() and the border check treat every text but "blue" as
// green.
Expected redSplit(Expected e)
{
    e.colours = "red split";
    return e;
}
// Names a family for buttons that differ from the application font, which the test expects
// wherever fontFamily is empty.
Expected arial(Expected e)
{
    e.fontFamily = "Arial";
    return e;
}

// The 74 controls in creation order.
const std::vector<Expected> &layout()
{
    // Built on the first call and then shared, so the reference stays valid for the whole run. The
    // order of the rows is part of the expectation: it is compared with the order of the children
    // in each container.
    static const std::vector<Expected> rows = {
        {"tabPane", "tabs", "", 0, QRect(0, 0, 1120, 32), "LTR"},
        {"PagePanel1", "pages", "", 0, QRect(0, 30, 1120, 570), "LTRB"},
        {"grpToolbar", "group", "PagePanel1", 1, QRect(8, 34, 1104, 119), "LTR", "HTML Tools"},
        {"popHeading", "popup", G1, 1, QRect(269, 69, 82, 30), "LT", "", "Headings"},
        {"popFontSize", "popup", G1, 1, QRect(672, 69, 60, 30), "LT", "", "Font Size"},
        pic(b1("btnBold", "", "Bold", 19, 66, 35), "bold30", 14, "b"),
        pic(b1("btnItalic", "", "Italics", 59, 66, 35), "italic30", 14, "i"),
        pic(b1("btnUnderline", "", "Underline", 99, 66, 35), "underline30", 14, "u"),
        b1("btnParagraph", "P", "Paragraph", 363, 66, 35),
        b1("btnLink", "Link", "Insert/Edit Link", 403, 66, 45),
        b1("btnImage", "Img", "Insert/Edit Image", 453, 66, 45),
        b1("btnVideo", "Video", "Insert/Edit Video", 503, 66, 50),
        redSplit(b1("btnForm", "Form", "Insert/Edit Form", 613, 66, 45)),
        b1("btnColor", "Color", "Insert/Edit Color", 742, 66, 50),
        sync(b1("btnSyncAllTabs", "Sync All", "Synchronize All Panels", 1032, 66, 70)),
        b1("btnList", "List", "Insert/Edit List", 19, 109, 45),
        b1("btnDiv", "DIV", "Insert/Edit Division", 69, 109, 45),
        b1("btnSpan", "SPAN", "Insert/Edit Span", 119, 109, 45),
        b1("btnBR", "BR", "Insert Break", 169, 109, 35),
        b1("btnHR", "HR", "Insert Horizontal Rule", 209, 109, 35),
        b1("btnBlockquote", "BLOCKQUOTE", "Insert Blockquote", 299, 109, 104),
        b1("btnSection", "SEC", "Insert/Edit Section", 249, 109, 45),
        {"popFontFamily", "popup", G1, 1, QRect(413, 112, 200, 30), "LT", "", "Font Name"},
        b1("btnBGColor", "BG Color", "Set/Edit Background Color", 797, 66, 75),
        b1("btnBGImage", "BG IMG", "Set/Edit Background Image", 877, 66, 65),
        b1("btnBGClear", "BG Clear", "Clear Background ", 947, 66, 71),
        pic(b1("btnStrikethrough", "", "Strikethrough", 139, 66, 35), "strike_trough30"),
        pic(b1("btnIndent", "", "Indent", 623, 109, 38), "indent30", 28, "b"),
        pic(b1("btnOutdent", "", "Outdent", 666, 109, 38), "outdent30", 28, "b"),
        pic(b1("btnAlignLeft", "", "Align Left", 719, 109, 38), "align_left30", 28),
        pic(b1("btnAlignCenter", "", "Align Center", 762, 109, 38), "align_center30", 28),
        pic(b1("btnAlignRight", "", "Align Right", 805, 109, 38), "align_right30", 28),
        pic(b1("btnAlignJustify", "", "Justify", 848, 109, 38), "align_justify30", 28),
        b1("btnTable", "Table", "Table", 558, 66, 50),
        b1("btnCard", "Card", "Create Card", 901, 109, 45),
        pic(b1("btnSuperscript", "", "Superscript ", 180, 66, 35), "superscript30", 14, "u"),
        pic(b1("btnSubscript", "", "Subscript", 222, 66, 35), "subscript30", 14, "u"),
        {"HTMLViewerWYSIWYG", "web", "PagePanel1", 2, QRect(0, 157, 1120, 443), "LTRB"},
        {"grpWYSIWYGToolbar", "group", "PagePanel1", 2, QRect(8, 33, 1104, 119), "LTR", "HTML Tools"},
        {"popWYSIWYGHeading", "popup", G2, 2, QRect(266, 67, 81, 30), "LT", "", "Headings"},
        {"popWYSIWYGFontSize", "popup", G2, 2, QRect(668, 67, 65, 30), "LT", "", "Font Size"},
        pic(b2("btnWYSIWYGBold", "", "Bold", 19, 64, 35), "bold30", 14, "b"),
        pic(b2("btnWYSIWYGItalic", "", "Italics", 59, 64, 35), "italic30", 14, "i"),
        pic(b2("btnWYSIWYGUnderline", "", "Underscore", 99, 64, 35), "underline30", 14, "u"),
        b2("btnWYSIWYGLink", "Link", "Insert/Edit Link", 401, 64, 45),
        b2("btnWYSIWYGImage", "Img", "Insert/Edit Image", 451, 64, 45),
        b2("btnWYSIWYGTable", "Table", "Insert/Edit Table", 556, 64, 50),
        b2("btnWYSIWYGColor", "Color", "Set/Edit Color", 743, 64, 50),
        sync(b2("btnWYSIWYGSyncAllTabs", "Sync All", "Sync All Tabs", 1032, 64, 70)),
        b2("btnWYSIWYGList", "List", "Insert/Edit List", 19, 108, 45),
        b2("btnWYSIWYGHR", "HR", "Insert Horizontal Rule", 209, 108, 35),
        b2("btnWYSIWYGSpan", "SPAN", "Insert/Edit Span", 119, 108, 45),
        b2("btnWYSIWYGDiv", "DIV", "Insert/Edit Division", 69, 108, 45),
        b2("btnWYSIWYGSection", "SEC", "Insert/Edit Section", 249, 108, 45),
        b2("btnWYSIWYGBlockquote", "BLOCKQUOTE", "Insert/Edit Blockquote", 299, 108, 104),
        b2("btnWYSIWYGParagraph", "P", "Paragraph", 361, 64, 35),
        b2("btnWYSIWYGBR", "BR", "Insert Break", 169, 108, 35),
        {"popWYSIWYGFontFamily", "popup", G2, 2, QRect(413, 111, 200, 30), "LT", "", "Font Name"},
        b2("btnWYSIWYGBGColor", "BG Color", "Set Background Color", 798, 64, 70),
        b2("btnWYSIWYGBGImage", "BG Img", "Set Background Image", 873, 64, 62),
        b2("btnWYSIWYGBGClear", "BG Cear", "Clear Background", 940, 64, 70),
        pic(b2("btnWYSIWYGStrikethrough", "", "Strikethrough", 139, 64, 35), "strike_trough30"),
        arial(pic(b2("btnWYSIWYGIndent", "", "Indent", 623, 111, 38), "indent30", 28, "b")),
        arial(pic(b2("btnWYSIWYGOutdent", "", "Outdent", 666, 111, 38), "outdent30", 28, "b")),
        pic(b2("btnWYSIWYGAlignJustify", "", "Justify", 848, 111, 38), "align_justify30", 28),
        pic(b2("btnWYSIWYGAlignRight", "", "Align Right", 805, 111, 38), "align_right30", 28),
        pic(b2("btnWYSIWYGAlignCenter", "", "Align Center", 762, 111, 38), "align_center30", 28),
        pic(b2("btnWYSIWYGAlignLeft", "", "Align Left", 719, 111, 38), "align_left30", 28),
        redSplit(b2("btnWYSIWYGForm", "Form", "Insert/Edit Form", 611, 64, 45)),
        b2("btnWYSIWYGVideo", "Video", "Insert/Edit Video", 501, 64, 50),
        pic(b2("btnWYSIWYGSuperscript", "", "Superscript", 179, 64, 35), "superscript30", 14, "u"),
        pic(b2("btnWYSIWYGSubscript", "", "Subscript", 219, 64, 35), "subscript30", 14, "u"),
        {"ScintillaControlMBS1", "editor", "PagePanel1", 1, QRect(0, 157, 1120, 443), "LTRB"},
        {"HTMLViewer1", "web", "PagePanel1", 3, QRect(0, 30, 1120, 570), "LTRB"},
    };
    return rows;
}

// The edge has to be one of the four letters; strchr would also find a terminating zero and report
// it as locked.
bool locked(const Expected &e, char edge)
{
    return std::strchr(e.locks, edge) != nullptr;
}

// Where a control of the layout lies when the content area is widened by dw and heightened by dh.
QRect follow(const Expected &e, int dw, int dh)
{
    // Starts from the bounds at 1120 x 600 and treats the two directions separately. With both
    // opposite edges locked the control stretches, with the far one alone it moves, and with the
    // near one alone it stays. For grpToolbar, "LTR", a dw of 200 gives a width of 1304 and leaves
    // the height at 119.
    QRect r = e.bounds;
    if (locked(e, 'R')) {
        if (locked(e, 'L'))
            r.setWidth(r.width() + dw);
        else
            r.translate(dw, 0);
    }
    // The same rule for the height: HTMLViewer1, locked on all four edges, grows from 570 to 670
    // with a dh of 100.
    if (locked(e, 'B')) {
        if (locked(e, 'T'))
            r.setHeight(r.height() + dh);
        else
            r.translate(0, dh);
    }
    return r;
}

// Collects the row texts in index order, so a comparison checks the positions too, which matter
// because a popup's handler receives the row index.
QStringList rowsOf(const QComboBox *popup)
{
    QStringList rows;
    for (int i = 0; i < popup->count(); ++i)
        rows << popup->itemText(i);
    return rows;
}

// The widget whose top left corner is the origin of the layout's bounds; whatever the main window
// places around it is not part of them.
QWidget *content(winMain &w)
{
    return w.centralWidget();
}

// Shows the page of PagePanel1 directly, without the tab handler, so that its controls are laid out.
void showPage(winMain &w, int page)
{
    // Pages count from 1 in the layout list and from 0 in the stacked widget.
    w.PagePanel1()->setCurrentIndex(page - 1);
    // Delivers the pending layout and resize events, so that bounds read right after the call are
    // those of the shown page.
    QCoreApplication::processEvents();
}

// Puts the window's content area at size (not maximised).
void setContentSize(winMain &w, const QSize &size)
{
    // A maximised window would not keep the size requested below, so that state is dropped first.
    w.setWindowState(Qt::WindowNoState);
    // What the main window needs around its central widget. Adding it to the requested size makes
    // the content area, not the window, come out at that size.
    const QSize frame = w.size() - content(w)->size();
    w.resize(size + frame);
    // The resize may take effect later, hence the wait. Its result is not passed on, so a caller
    // that depends on the exact size checks it again.
    testsupport::waitUntil([&] { return content(w)->size() == size; });
}

QRect windowBounds(winMain &w, QWidget *control)
{
    // Maps the control's own corner through all its parents, which makes controls in pages and
    // group boxes comparable with the layout list. The control must be a descendant of the content
    // area.
    return QRect(control->mapTo(content(w), QPoint(0, 0)), control->size());
}

// A real click, as the window system delivers it: focus follows the clicked control's focus policy.
void click(QWidget *target)
{
    // Without a position, QTest presses and releases at the centre of the widget.
    QTest::mouseClick(target, Qt::LeftButton);
}

// The expected face colour. "red split" falls in with green here, because it differs in the split
// line alone.
QColor face(const char *colours)
{
    return QByteArray(colours) == "blue" ? QColor(0x80, 0xFF, 0xFF) : QColor(0x80, 0xFF, 0x80);
}

// Goes through the layout list once, comparing each control with its row and noting its name under
// its container. The collected names then serve to check the order within each container, and a
// last comparison finds controls that the list lacks.
TEST_F(WindowTest, EveryControlStandsAsLaidOut)
{
    winMain &w = openWindow();
    setContentSize(w, QSize(1120, 600));
    // Stops here if the size was not reached, since all the bounds below would then fail for that
    // one reason.
    ASSERT_EQ(content(w)->size(), QSize(1120, 600));

    // Keyed by the object name of the container. Rows are visited in creation order, so each list
    // of names comes out in that order.
    QHash<QString, QStringList> childrenByContainer; // expected children in creation order
    for (const Expected &e : layout()) {
        // Adds the control's name to each failure reported in this round of the loop, as the
        // checks themselves show values alone.
        SCOPED_TRACE(e.name);
        const QString name = QString::fromLatin1(e.name);
        QWidget *c = w.control(name);
        // Ends the test rather than going on, because the pointer is used right below.
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->objectName(), name);
        const QByteArray kind(e.kind);

        // Kind and container.
        QWidget *expectedParent = content(w);
        // The parent of such a control is the page widget inside the stacked widget, not
        // PagePanel1 itself.
        if (QByteArray(e.parent) == "PagePanel1")
            expectedParent = w.PagePanel1()->widget(e.page - 1);
        else if (*e.parent)
            expectedParent = w.control(QString::fromLatin1(e.parent));
        EXPECT_EQ(c->parentWidget(), expectedParent);
        childrenByContainer[expectedParent ? expectedParent->objectName() : QString()] << name;
        // The casts accept derived classes too. A new kind in the layout list needs a branch of
        // its own here, or its type goes unchecked.
        if (kind == "tabs") {
            EXPECT_NE(qobject_cast<TabBar *>(c), nullptr);
        } else if (kind == "pages") {
            EXPECT_NE(qobject_cast<QStackedWidget *>(c), nullptr);
        } else if (kind == "group") {
            EXPECT_NE(qobject_cast<QGroupBox *>(c), nullptr);
        } else if (kind == "popup") {
            EXPECT_NE(qobject_cast<QComboBox *>(c), nullptr);
        } else if (kind == "button") {
            EXPECT_NE(qobject_cast<CustomButton *>(c), nullptr);
        } else if (kind == "editor") {
            EXPECT_NE(qobject_cast<SourceEditor *>(c), nullptr);
        } else if (kind == "web") {
            EXPECT_NE(qobject_cast<WebView *>(c), nullptr);
        }

        // Bounds at the layout size, the control's page shown.
        if (e.page)
            showPage(w, e.page);
        // Read after the page switch above, as a control on a page that is not shown may not have
        // its final bounds yet.
        EXPECT_EQ(windowBounds(w, c), e.bounds);
        EXPECT_EQ(c->toolTip(), QString::fromUtf8(e.tooltip));

        // Focus: only the two web views are reached by the keyboard; nothing else takes a click's focus
        // but the editor.
        if (kind == "web") {
            // A web view can pass its focus to an inner widget through a focus proxy, and then the
            // proxy's policy is the one that counts. The bit test accepts every policy that
            // includes the Tab key, such as StrongFocus.
            EXPECT_TRUE((c->focusProxy() ? c->focusProxy() : c)->focusPolicy() & Qt::TabFocus);
        } else if (kind == "editor") {
            // ClickFocus takes the focus from the mouse but leaves the editor out of the Tab
            // order.
            EXPECT_EQ(c->focusPolicy(), Qt::ClickFocus);
        } else if (kind != "pages" && kind != "group") {
            // Covers the tab bar, the popups and the buttons. Pages and group boxes are exempt
            // from the check.
            EXPECT_EQ(c->focusPolicy(), Qt::NoFocus);
        }

        if (auto *button = qobject_cast<CustomButton *>(c)) {
            EXPECT_EQ(button->text(), QString::fromUtf8(e.caption));
            // An auto-default button could be triggered by the Enter key in a dialog.
            EXPECT_FALSE(button->autoDefault());
            const QFont f = button->font();
            // pixelSize() is -1 for a font set in points, so this also requires the size to have
            // been given in pixels.
            EXPECT_EQ(f.pixelSize(), e.fontSize);
            EXPECT_EQ(f.bold(), std::strchr(e.fontStyle, 'b') != nullptr);
            EXPECT_EQ(f.italic(), std::strchr(e.fontStyle, 'i') != nullptr);
            EXPECT_EQ(f.underline(), std::strchr(e.fontStyle, 'u') != nullptr);
            if (*e.fontFamily)
                EXPECT_EQ(f.family(), QString::fromLatin1(e.fontFamily));
            else
                EXPECT_EQ(f.family(), QApplication::font().family());
            if (*e.picture) {
                ASSERT_FALSE(button->picture().isNull());
                // Equal cache keys mean that both pixmaps share the same data. The button must
                // hold the shared toolbar picture, and a second copy loaded from the same file
                // would fail.
                EXPECT_EQ(button->picture().cacheKey(), toolbarPicture(QString::fromLatin1(e.picture)).cacheKey());
            } else {
                EXPECT_TRUE(button->picture().isNull());
            }
            const CustomButton::Colors &col = button->colors();
            // The dark tone that goes with the face: blue for "blue", green for the rest. Border
            // and split line both use it, except that "red split" has its own split line.
            const QColor line = QByteArray(e.colours) == "blue" ? QColor(0x00, 0x00, 0xFF) : QColor(0x00, 0x80, 0x00);
            // The face is the same at rest, pressed, under the mouse and focused, so these buttons
            // do not change colour as they are used.
            EXPECT_EQ(col.button, face(e.colours));
            EXPECT_EQ(col.buttonDown, face(e.colours));
            EXPECT_EQ(col.buttonHover, face(e.colours));
            EXPECT_EQ(col.focus, face(e.colours));
            EXPECT_EQ(col.border, line);
            EXPECT_EQ(col.splitLine, QByteArray(e.colours) == "red split" ? QColor(0xF0, 0x00, 0x00) : line);
            EXPECT_EQ(col.text, QColor(Qt::black));
            EXPECT_EQ(col.disabledButton, QColor(0xB0, 0xB0, 0xB0));
            EXPECT_EQ(col.disabledText, QColor(0xE0, 0xE0, 0xE0));
            EXPECT_EQ(col.disabledBorder, QColor(Qt::black));
            // The dark mode colours are filled in even though the separate dark mode style is
            // switched off, as checked below.
            EXPECT_EQ(button->darkModeColors().button, QColor(0xF2, 0x6B, 0x3A));
            EXPECT_EQ(button->darkModeColors().text, QColor(Qt::white));
            EXPECT_FALSE(button->separateDarkModeStyle());
            EXPECT_TRUE(button->hasBorder());
            EXPECT_EQ(button->arcSize(), 8.0);
            // Enabled or not by its handler: see AToolbarButtonIsEnabledOnlyWhileItsHandlerIsBound.
        }
        if (auto *popup = qobject_cast<QComboBox *>(c)) {
            // Row 0 is the title row, such as "Heading" or "Size", so an untouched popup shows
            // what it is for.
            EXPECT_EQ(popup->currentIndex(), 0);
            EXPECT_EQ(popup->font().pixelSize(), 14);
        }
        if (auto *group = qobject_cast<QGroupBox *>(c)) {
            EXPECT_EQ(group->title(), QStringLiteral("HTML Tools"));
            EXPECT_EQ(group->font().pixelSize(), 14);
        }
    }

    // Within each container the controls stand in creation order, which is their keyboard order.
    for (auto it = childrenByContainer.cbegin(); it != childrenByContainer.cend(); ++it) {
        // An empty key stands for the content area; every other container is found by its object
        // name.
        QWidget *container = it.key().isEmpty() ? content(w) : w.findChild<QWidget *>(it.key());
        ASSERT_NE(container, nullptr) << it.key().toStdString();
        // children() lists the children in the order they were added, which is what makes the
        // comparison with the list's order possible. Raising or lowering a widget would change
        // that order.
        QStringList actual;
        for (QObject *child : container->children()) {
            // Drops layouts and other objects that are not widgets, and helper widgets that the
            // window does not know as controls under their name.
            if (child->isWidgetType() && w.control(child->objectName()) == child)
                actual << child->objectName();
        }
        EXPECT_EQ(actual, it.value()) << it.key().toStdString();
    }
    // The list holds every control of the window: none is built that it does not describe.
    QStringList listed;
    for (const Expected &e : layout())
        listed << QString::fromLatin1(e.name);
    QStringList built;
    // The search goes through all levels, so controls inside pages and group boxes are found along
    // with those directly in the content area.
    for (QWidget *child : content(w)->findChildren<QWidget *>())
        if (w.control(child->objectName()) == child)
            built << child->objectName();
    // The search goes by the widget tree and the list by creation, so both are sorted and just the
    // sets of names are compared. A name missing or surplus on either side shows up.
    listed.sort();
    built.sort();
    EXPECT_EQ(built, listed);
}

// The source and the visual toolbar must offer equal rows, so each list is written once and
// compared with the popups of both pages. "H2", for instance, is row 3 in either heading popup.
TEST_F(WindowTest, ThePopupsOfferTheirRowsWithTheTitleFirst)
{
    winMain &w = openWindow();
    const QStringList heading = {"Heading", "None", "H1", "H2", "H3", "H4", "H5", "H6"};
    const QStringList size = {"Size", "None", "10px", "12px", "14px", "16px", "18px", "20px", "24px", "28px", "32px"};
    const QStringList family = {"Font Family",
                                "None",
                                "Arial (Sans-serif)",
                                "Helvetica (Sans-serif)",
                                "Times New Roman (Serif)",
                                "Georgia (Serif)",
                                "Courier New (Monospace)",
                                "Verdana (Sans-serif)",
                                "Tahoma (Sans-serif)",
                                "Trebuchet MS (Sans-serif)",
                                "Impact (Display)",
                                "Comic Sans MS (Casual)",
                                "Lucida Console (Monospace)",
                                "Palatino (Serif)"};
    EXPECT_EQ(rowsOf(w.popHeading()), heading);
    EXPECT_EQ(rowsOf(w.popWYSIWYGHeading()), heading);
    EXPECT_EQ(rowsOf(w.popFontSize()), size);
    EXPECT_EQ(rowsOf(w.popWYSIWYGFontSize()), size);
    EXPECT_EQ(rowsOf(w.popFontFamily()), family);
    EXPECT_EQ(rowsOf(w.popWYSIWYGFontFamily()), family);
}

// Checks the anchoring at three sizes against bounds computed by follow(), starting with the
// layout size itself, where both differences are 0.
TEST_F(WindowTest, ControlsFollowTheWindowAndNeverOverlap)
{
    winMain &w = openWindow();
    for (const QSize size : {QSize(1120, 600), QSize(1320, 700), QSize(1900, 1000)}) {
        setContentSize(w, size);
        ASSERT_EQ(content(w)->size(), size);
        // How far the content area has grown from the layout size: 200 and 100 for the second
        // size, 780 and 400 for the third. At the third size btnSyncAllTabs is expected at a left
        // edge of 1032 + 780 = 1812.
        const int dw = size.width() - 1120, dh = size.height() - 600;
        // Filled anew for each size and grouped by actual parent, because geometry() is relative
        // to the parent and can be compared between siblings alone.
        QHash<QWidget *, QList<QWidget *>> siblings;
        for (const Expected &e : layout()) {
            QWidget *c = w.control(QString::fromLatin1(e.name));
            if (e.page)
                showPage(w, e.page);
            EXPECT_EQ(windowBounds(w, c), follow(e, dw, dh))
                << e.name << " at " << size.width() << "x" << size.height();
            // Each control lies wholly inside its container.
            EXPECT_TRUE(c->parentWidget()->rect().contains(c->geometry())) << e.name;
            siblings[c->parentWidget()] << c;
        }
        for (const QList<QWidget *> &group : std::as_const(siblings)) {
            // Visits each pair once. tabPane is the first row of the list, so within its group it
            // appears as the outer control, and checking group[i] is enough to skip it.
            for (qsizetype i = 0; i < group.size(); ++i)
                for (qsizetype j = i + 1; j < group.size(); ++j) {
                    // The page panel overlaps the tab bar's lowest two pixels, as laid out.
                    if (group[i]->objectName() == QLatin1String("tabPane"))
                        continue;
                    // Rectangles that merely touch do not count as intersecting, so controls may
                    // stand edge to edge.
                    EXPECT_FALSE(group[i]->geometry().intersects(group[j]->geometry()))
                        << group[i]->objectName().toStdString() << " overlaps " << group[j]->objectName().toStdString();
                }
        }
    }

    // The content area never gets smaller than the layout size.
    w.resize(600, 300);
    // Lets the window apply its minimum size before the content area is measured.
    QCoreApplication::processEvents();
    EXPECT_GE(content(w)->width(), 1120);
    EXPECT_GE(content(w)->height(), 600);
}

// Creates the window without openWindow(), because the state before the first show() has to be
// seen as well.
TEST_F(WindowTest, OpeningGivesTheThreeViewsTheirFullHeight)
{
    // Before the window opens, the views stop 20 pixels above the page panel's bottom edge.
    ReadCommandLine::setProcessArguments({QStringLiteral("zovezur-html-editor")});
    winMain *w = winMain::instance();
    // geometry() is relative to the page, which starts at y 30: 127 here is 157 in window
    // coordinates. The height of 423 is the final 443 less the 20 pixels, and likewise 550 is 570
    // less 20 for the preview.
    EXPECT_EQ(w->ScintillaControlMBS1()->geometry(), QRect(0, 127, 1120, 423));
    EXPECT_EQ(w->HTMLViewerWYSIWYG()->geometry(), QRect(0, 127, 1120, 423));
    EXPECT_EQ(w->HTMLViewer1()->geometry(), QRect(0, 0, 1120, 550));
    // Showing the window runs its opening, which brings the views to their full height.
    w->show();
    setContentSize(*w, QSize(1120, 600));
    EXPECT_EQ(w->ScintillaControlMBS1()->height(), 443);
    // And from then on they keep the page panel's bottom edge as the window grows.
    setContentSize(*w, QSize(1320, 700));
    // Growing by 200 x 100 gives 1120 + 200 = 1320 and 443 + 100 = 543, with the top left corner
    // unchanged.
    EXPECT_EQ(windowBounds(*w, w->ScintillaControlMBS1()), QRect(0, 157, 1320, 543));
    showPage(*w, 2);
    EXPECT_EQ(windowBounds(*w, w->HTMLViewerWYSIWYG()), QRect(0, 157, 1320, 543));
    showPage(*w, 3);
    EXPECT_EQ(windowBounds(*w, w->HTMLViewer1()), QRect(0, 30, 1320, 670));
}

TEST_F(WindowTest, TheEditorShowsItsStatusInAnInformationBarAlongItsBottom)
{
    winMain &w = openWindow();
    SourceEditor *editor = w.ScintillaControlMBS1();
    // Found by its object name inside the editor, so renaming the label breaks this test.
    auto *bar = editor->findChild<QLabel *>(QStringLiteral("infoBar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->text(), QStringLiteral("HTML5 lexer initialized successfully"));
    // As wide as the text, right below it and clear of the horizontal scroll bar.
    const QRect text = editor->viewport()->geometry();
    // QRect::bottom() is the last row inside the rectangle, so the row after it is the first one
    // free for the bar.
    EXPECT_EQ(bar->geometry().top(), text.bottom() + 1);
    EXPECT_EQ(bar->x(), text.x());
    EXPECT_EQ(bar->width(), text.width());
    EXPECT_GE(bar->height(), bar->fontMetrics().height());
    // Qt puts a scroll area's scroll bar into a container widget, and it is the container's
    // geometry that is relative to the editor.
    const QWidget *scroll = editor->horizontalScrollBar()->parentWidget();
    // If the scroll bar is hidden, the bar may reach down to the editor's own bottom edge.
    EXPECT_LE(bar->geometry().bottom(), scroll->isVisible() ? scroll->geometry().top() : editor->rect().bottom());

    // A new status shows at once, as plain text.
    editor->setStatusText(QStringLiteral("<b>3 lines</b>"));
    EXPECT_EQ(bar->text(), QStringLiteral("<b>3 lines</b>"));
    EXPECT_EQ(bar->textFormat(), Qt::PlainText);
}

TEST_F(WindowTest, TheTabBarOpensWithItsTabsAndSelectsTheFirst)
{
    ReadCommandLine::setProcessArguments({QStringLiteral("zovezur-html-editor")});
    winMain *w = winMain::instance();
    TabBar *tabs = w->tabPane();
    EXPECT_EQ(tabs->count(), 0); // the tabs come when the window opens
    // The empty bar reports 0 and not -1, so the selected index is a valid page index even before
    // the tabs exist.
    EXPECT_EQ(tabs->SelectedIndex(), 0);

    // Both handlers write into this one list, which shows the order of the events as well as their
    // number. They hold references to locals of the test and must be set before show(), which
    // raises both events.
    QStringList events;
    w->setHandler(QStringLiteral("tabPane_Opening"),
                  [&] { events << QStringLiteral("Opening %1 tabs").arg(w->tabPane()->count()); });
    w->setHandler(QStringLiteral("tabPane_SelectionChanged"),
                  [&] { events << QStringLiteral("SelectionChanged %1").arg(w->tabPane()->SelectedIndex()); });
    w->show();
    // The tabs are already there when Opening runs, and the first selection is announced although
    // the index was 0 before.
    EXPECT_EQ(events, (QStringList{"Opening 3 tabs", "SelectionChanged 0"}));
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Edit"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("WYSIWYG"));
    EXPECT_EQ(tabs->tabText(2), QStringLiteral("Preview"));
    EXPECT_FALSE(tabs->isMovable());
    EXPECT_TRUE(tabs->usesScrollButtons());

    // Setting the selected tab again raises nothing; another tab raises the event before the setter returns.
    events.clear();
    tabs->setSelectedIndex(0);
    EXPECT_TRUE(events.isEmpty());
    // The event is expected without any event processing in between, so it has to be raised inside
    // the setter.
    tabs->setSelectedIndex(2);
    EXPECT_EQ(events, QStringList{"SelectionChanged 2"});

    // The mouse wheel does not move the selection.
    events.clear();
    const QPointF pos(tabs->rect().center());
    // One notch of an ordinary wheel is 120 units, and the negative value turns it towards the
    // user. Sent directly, the event has been handled when sendEvent returns.
    QWheelEvent wheel(pos, tabs->mapToGlobal(pos), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(tabs, &wheel);
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(tabs->SelectedIndex(), 2);
}

// Clicks buttons on both toolbars and picks a popup row, checking each time that the handler ran
// and that the editor or the visual view still has the focus.
TEST_F(WindowTest, ToolbarControlsRunTheirHandlersAndLeaveTheFocusWhereItWas)
{
    winMain &w = openWindow();
    w.activateWindow();
    // Qt reports a focus widget just for an active window, and the window system grants activation
    // in its own time, so the focus checks have to wait for it.
    ASSERT_TRUE(testsupport::waitUntil([&] { return QApplication::activeWindow() == &w; }));

    SourceEditor *editor = w.ScintillaControlMBS1();
    editor->setFocus();
    // A selection from 2 to 9 that must still be there at the end, after the popup has been opened
    // and used.
    editor->setSelectionByIndex(2, 9);
    ASSERT_TRUE(testsupport::waitUntil([&] { return QApplication::focusWidget() == editor; }));

    QStringList ran;
    w.setHandler(QStringLiteral("btnBold_Pressed"), [&] { ran << QStringLiteral("btnBold_Pressed"); });
    w.setHandler(QStringLiteral("btnSyncAllTabs_Pressed"), [&] { ran << QStringLiteral("btnSyncAllTabs_Pressed"); });
    // A popup handler as the toolbars have it: apply the row, then put the popup back on its title row;
    // that reset is no choice of the user's and runs no handler.
    w.setHandler(QStringLiteral("popHeading_SelectionChanged"), [&](const QVariant &row) {
        // A run caused by the reset would be recorded with the suffix, so it could not pass
        // unnoticed in the comparison further down.
        ran << QStringLiteral("popHeading %1%2").arg(row.toInt()).arg(w.updatingPopupSelection() ? " (reset)" : "");
        if (w.updatingPopupSelection())
            return;
        // The flag has to be up during setCurrentIndex, which changes the row from within this
        // handler, and down again afterwards so that the next choice of the user counts.
        w.setUpdatingPopupSelection(true);
        w.popHeading()->setCurrentIndex(0);
        w.setUpdatingPopupSelection(false);
    });

    click(w.control(QStringLiteral("btnBold")));
    click(w.control(QStringLiteral("btnSyncAllTabs")));
    EXPECT_EQ(ran, (QStringList{"btnBold_Pressed", "btnSyncAllTabs_Pressed"}));
    EXPECT_EQ(QApplication::focusWidget(), editor);

    // The visual view keeps the focus as well.
    showPage(w, 2);
    WebView *visual = w.HTMLViewerWYSIWYG();
    // The page has to be loaded before the view is given the focus and clicked past.
    ASSERT_TRUE(visual->waitForLoad());
    visual->setFocus();
    // The focus inside a web view may rest on one of its inner widgets, so descendants count as
    // well as the view itself.
    const auto inVisual = [&] {
        QWidget *f = QApplication::focusWidget();
        return f && (f == visual || visual->isAncestorOf(f));
    };
    ASSERT_TRUE(testsupport::waitUntil(inVisual));
    w.setHandler(QStringLiteral("btnWYSIWYGBold_Pressed"), [&] { ran << QStringLiteral("btnWYSIWYGBold_Pressed"); });
    click(w.control(QStringLiteral("btnWYSIWYGBold")));
    EXPECT_EQ(ran.last(), QStringLiteral("btnWYSIWYGBold_Pressed"));
    EXPECT_TRUE(inVisual());

    // Choose "H2" from a popup's list as the user does, with the editor holding a selection.
    showPage(w, 1);
    editor->setFocus();
    ASSERT_TRUE(testsupport::waitUntil([&] { return QApplication::focusWidget() == editor; }));
    ran.clear();
    QComboBox *heading = w.popHeading();
    click(heading);
    // The list opens through the event loop, and keys sent before it is visible would not reach an
    // open list.
    ASSERT_TRUE(testsupport::waitUntil([&] { return heading->view()->isVisible(); }));
    QAbstractItemView *list = heading->view();
    // From the title in row 0, three steps down pass "None" and "H1" and stop on "H2", row 3;
    // Return then chooses it.
    for (int key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(list, &press);
    }
    ASSERT_TRUE(testsupport::waitUntil([&] { return !list->isVisible(); }));
    // Exactly one entry: the step back to row 0 must not have run the handler a second time.
    EXPECT_EQ(ran, (QStringList{"popHeading 3"}));
    EXPECT_EQ(heading->currentIndex(), 0);
    EXPECT_EQ(QApplication::focusWidget(), editor);
    EXPECT_EQ(editor->selectionStartIndex(), 2);
    EXPECT_EQ(editor->selectionEndIndex(), 9);
}

// Compares the program's own control table with the bound handlers, then takes one button through
// disabled and enabled again.
TEST_F(WindowTest, AToolbarButtonIsEnabledOnlyWhileItsHandlerIsBound)
{
    winMain &w = openWindow();
    QStringList unbound;
    int buttons = 0;
    for (const ControlEntry &e : mainWindowControls()) {
        if (e.kind != ControlKind::Button)
            continue;
        ++buttons;
        const QString name = QString::fromLatin1(e.name);
        QWidget *button = w.control(name);
        ASSERT_NE(button, nullptr) << e.name;
        // A button's handler is found by name, the control's name followed by "_Pressed", so the
        // two must be renamed together.
        const bool bound = w.hasHandler(name + QStringLiteral("_Pressed"));
        EXPECT_EQ(button->isEnabled(), bound) << e.name;
        if (!bound)
            unbound << name;
    }
    // The table builds the buttons the layout list describes.
    EXPECT_EQ(buttons, std::count_if(layout().begin(), layout().end(), [](const Expected &e) {
                  return QByteArray(e.kind) == "button";
              }));
    // Comparing the list of names instead of a count makes a failure show which buttons lack a
    // handler.
    EXPECT_EQ(unbound, QStringList()) << "every toolbar command is built";

    // A disabled button does nothing when clicked; binding its handler lights it up again.
    const QString name = QStringLiteral("btnBold");
    QWidget *button = w.control(name);
    ASSERT_NE(button, nullptr);
    int ran = 0;
    w.bindHandlers({{name + QStringLiteral("_Pressed"), [&](winMain &) { ++ran; }}});
    // Disabled by hand while its handler is still bound, so a click that does nothing is due to
    // the button's state and not to a lack of handler.
    button->setEnabled(false);
    click(button);
    EXPECT_EQ(ran, 0);
    // Binding the name again must enable the button and replace the earlier handler. Both handlers
    // add 1, so if both ran on the click below, the count would be 2.
    w.bindHandlers({{name + QStringLiteral("_Pressed"), [&](winMain &) { ++ran; }}});
    EXPECT_TRUE(button->isEnabled());
    click(button);
    EXPECT_EQ(ran, 1);
}

// First checks the shared toolbar pictures, then follows a single ProgramPicture from a missing
// file through loading to the file's removal, with openCount() telling how often the file was
// tried.
TEST(ToolbarPictures, EachLoadsOnceAndIsSharedWhileAMissingFileIsTriedAgain)
{
    const QList<QPixmap> toolbar = {strike_trough30(), bold30(),          italic30(),      underline30(),
                                    indent30(),        outdent30(),       align_left30(),  align_center30(),
                                    align_right30(),   align_justify30(), superscript30(), subscript30()};
    for (const QPixmap &p : toolbar) {
        ASSERT_FALSE(p.isNull());
        // They fit the toolbar buttons, 30 pixels high and at least 35 wide, inside the border.
        EXPECT_LE(p.width(), 28);
        // A picture 26 pixels high leaves 2 pixels above and below in a button of 30.
        EXPECT_LE(p.height(), 26);
    }
    // Two calls give pixmaps with shared data, so the second call did not load the file again.
    EXPECT_EQ(bold30().cacheKey(), bold30().cacheKey());
    EXPECT_EQ(DonatePayPal().size(), QSize(190, 105));

    // Starts out empty, so the picture below has no file yet, and is deleted with its contents
    // when the test ends.
    QTemporaryDir dir;
    ProgramPicture picture(QStringLiteral("bold30.png"), dir.path());
    EXPECT_TRUE(picture.get().isNull());
    EXPECT_TRUE(picture.get().isNull());
    // A failure is not remembered: each of the two calls tried the file again.
    EXPECT_EQ(picture.openCount(), 2);
    // Takes the copy from the folder of the test program, so bold30.png has to lie beside it.
    ASSERT_TRUE(QFile::copy(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("bold30.png")),
                            dir.filePath(QStringLiteral("bold30.png"))));
    const QPixmap loaded = picture.get();
    ASSERT_FALSE(loaded.isNull());
    // With the file gone, the next call can succeed just from the pixmap kept in memory.
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("bold30.png"))));
    EXPECT_EQ(picture.get().cacheKey(), loaded.cacheKey());
    // Two failed attempts and one successful one; the last call added none.
    EXPECT_EQ(picture.openCount(), 3);
}

// Uses a button without a window. grab() paints it into a pixmap without showing it, so its
// colours can be read pixel by pixel.
TEST(CustomButtonStandIn, DrawsItsColoursAndNeverTakesTheFocus)
{
    CustomButton button;
    EXPECT_EQ(button.focusPolicy(), Qt::NoFocus);
    EXPECT_FALSE(button.autoDefault());
    CustomButton::Colors c;
    c.button = QColor(0x80, 0xFF, 0x80);
    // Each colour set here differs from the others, so a pixel tells which state was painted.
    c.buttonDown = QColor(0x10, 0x20, 0x30);
    c.border = QColor(0x00, 0x80, 0x00);
    c.disabledButton = QColor(0xB0, 0xB0, 0xB0);
    button.setColors(c);
    button.resize(45, 30);

    // The point (6, 15) lies halfway down, inside the border on the left and clear of the middle,
    // so it shows the plain face.
    const auto faceAt = [&] { return button.grab().toImage().pixelColor(6, 15); };
    EXPECT_EQ(faceAt(), c.button);
    // Column 0 at half height is on the border and away from the rounded corners.
    EXPECT_EQ(button.grab().toImage().pixelColor(0, 15), c.border);
    button.setDown(true);
    EXPECT_EQ(button.currentFaceColor(), c.buttonDown);
    EXPECT_EQ(faceAt(), c.buttonDown);
    // Released before it is disabled, so that the pressed state has no part in the next colour.
    button.setDown(false);
    button.setEnabled(false);
    EXPECT_EQ(faceAt(), c.disabledButton);

    // The picture is drawn at its size, centred.
    button.setEnabled(true);
    // In the 45 x 30 button, a 10 x 10 picture in the centre covers about x 17 to 27 and y 10 to
    // 19, so the point (22, 15) checked below falls inside it.
    QPixmap red(10, 10);
    red.fill(Qt::red);
    button.setPicture(red);
    EXPECT_EQ(button.grab().toImage().pixelColor(22, 15), QColor(Qt::red));
}

} // namespace
