// What the user types on the WYSIWYG tab reaches the source as typed, and nothing else does: Return, a
// paste of several lines, a deletion over two paragraphs and typing in the layout white space between
// tags, each at a caret place of a small page and of real pages, the page's edits copied and the whole
// source compared with the original (only the typed change may differ, no id written twice, spaces as
// spaces). One page Undo takes each back; BG Color is a step of that Undo too. A dialog gives the keyboard
// back to the page, and Save keeps the page where the user was.

#include "dialogs/form/form_dialog.h"
#include "dialogs/image/image_dialog.h"
#include "dialogs/video/video_dialog.h"
#include "markup/body_style.h"
#include "platform/prompts.h"
#include "platform/source_editor.h"
#include "platform/tab_bar.h"
#include "support/saved_source.h"
#include "support/visual_page.h"
#include "visual/sync.h"

#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <functional>

namespace {

using testsupport::difference;
using testsupport::expectedSource;
using testsupport::repeatedIds;

// One edit as the user makes it: the selection placed by a helper call, then keys typed ("\r" Return,
// "\b" Backspace, "\x7f" Delete, "\x03" Ctrl+C, "\x18" Ctrl+X, "\x16" Ctrl+V of clipboard, "\x05" Ctrl+End, "\x01" the HR button), and the
// source's text it changes
// (found once in the page) with what that text becomes. undos: the page Undos that take it back (the
// engine makes a step of its own of the first character typed after Return or into white space).
struct Typed {
    const char *name;
    const char *selection;
    const char *keys;
    const char *from, *to;
    const char *clipboard = nullptr;
    int undos = 1;
    const char *then = nullptr; // "\x02" in keys places the selection again with this helper call
};

// The text of the nav's layout white space between its two links, and a caret in it.
const char kBetweenLinks[] = "var n = document.querySelector('a[rel=prev]').nextSibling;"
                             "window.getSelection().setBaseAndExtent(n, 3, n, 3)";

const Typed kOnTheSmallPage[] = {
    {"Return at the end of a paragraph with id and class", "caret('#intro', 'here', 4)", "\rnext", "words here</p>",
     "words here</p><p class=\"lead\">next</p>", nullptr, 2},
    {"Return in the middle of a paragraph with id and class", "caret('#intro', 'world', 1)", "\r", "Hello world and",
     "Hello w</p><p class=\"lead\">orld and"},
    {"Return after a space", "caret('#intro', 'world', 0)", "\r", "Hello world", "Hello </p><p class=\"lead\">world"},
    {"Return before a space", "caret('#intro', 'Hello', 5)", "\r", "Hello world", "Hello</p><p class=\"lead\"> world"},
    {"Return in an item with id", "caret('#item', 'item', 0)", "\r", "<li id=\"item\">list item</li>",
     "<li id=\"item\">list </li><li>item</li>"},
    {"Return in a heading with id", "caret('#getting-started', 'Started', 0)", "\r",
     "href=\"#getting-started\">Getting Started</a></h3>",
     "href=\"#getting-started\">Getting </a></h3><h3><a class=\"header\" href=\"#getting-started\">Started</a></h3>"},
    {"Return at the end of a footnote", "caret('#footnote-1', 'note.', 5)", "\rmore",
     "<li id=\"footnote-1\">The first note.</li>", "<li id=\"footnote-1\">The first note.</li><li>more</li>", nullptr,
     2},
    {"Return in a paragraph with a no-break space of its own", "caret('#fig', 'shape', 5)", "\r", "for the shape</p>",
     "for the shape</p><p><br></p>"},
    {"typing a word after the last one", "caret('#intro', 'here', 4)", " more", "words here</p>",
     "words here more</p>"},
    {"typing in an empty paragraph", "at('#blank', 0)", "abc", "<p id=\"blank\"><br></p>", "<p id=\"blank\">abc</p>"},
    // The typed text goes after the layout white space, as it shows; the white space at the start of the
    // next link would show after it: it goes, as the user would see it go. One step of Undo.
    {"typing in the layout white space between two links", kBetweenLinks, "xyz",
     "        </a>\n\n        <a rel=\"next\" href=\"ch03.html\" class=\"nav-chapters next\" title=\"Next chapter\">\n"
     "            <i",
     "        </a>\n\n        xyz<a rel=\"next\" href=\"ch03.html\" class=\"nav-chapters next\" title=\"Next "
     "chapter\"><i",
     nullptr, 1},
    // An empty paragraph that goes leaves its id on an anchor where the paragraph it joins has one.
    {"Backspace in an empty paragraph", "at('#blank', 0)", "\b", "here</p>\n        <p id=\"blank\"><br></p>",
     "here<a id=\"blank\"></a></p>\n        "},
    {"Delete at the end of a paragraph before an empty one", "caret('#intro', 'here', 4)", "\x7f",
     "here</p>\n        <p id=\"blank\"><br></p>", "here<a id=\"blank\"></a></p>\n        "},
    {"Backspace at the start of a paragraph after another", "caret('#three', 'three', 0)", "\b",
     "<p id=\"one\">one two</p>\n        <p id=\"three\">three four</p>",
     "<p id=\"one\">one two<a id=\"three\"></a>three four</p>\n        "},
    {"deleting a selection over two paragraphs", "extent('#one', 'two', 0, '#three', 'four', 0)", "\b",
     "<p id=\"one\">one two</p>\n        <p id=\"three\">three four</p>",
     "<p id=\"one\">one <a id=\"three\"></a>four</p>"},
    {"typing over a selection over two paragraphs", "extent('#one', 'two', 0, '#three', 'four', 0)", "x",
     "<p id=\"one\">one two</p>\n        <p id=\"three\">three four</p>",
     "<p id=\"one\">one x<a id=\"three\"></a>four</p>"},
    {"cutting a selection over two paragraphs", "extent('#one', 'two', 0, '#three', 'four', 0)", "\x18",
     "<p id=\"one\">one two</p>\n        <p id=\"three\">three four</p>",
     "<p id=\"one\">one <a id=\"three\"></a>four</p>"},
    {"HR in a list item", "caret('#item', 'item', 0)", "\x01", "<li id=\"item\">list item</li>",
     "<li id=\"item\">list <hr>item</li>"},
    {"a paste of two lines in a paragraph with id", "caret('#intro', 'world', 5)", "\x16", "Hello world and more",
     "Hello worldone</p><p class=\"lead\">two and more", "one\ntwo"},
    {"a paste of three lines in text straight in main", "caret('main', 'main part', 9)", "\x16",
     "Loose text of the main part\n    </main>", "Loose text of the main partone\n    <p>two</p><p>three</p></main>",
     "one\ntwo\nthree"},
    {"a paste after typing, a step of Undo of its own", "caret('#intro', 'world', 5)", "ab\x16", "Hello world and",
     "Hello worldabxy and", "xy", 2},
    {"a paste of a copied paragraph with id", "extent('#one', 'one two', 0, '#three', 'three', 0)", "\x03\x02\x16",
     "three four", "three one two</p><p>four", nullptr, 1, "caret('#three', 'four', 0)"},
    {"a paste of two lines in a division", "caret('.docblock', 'block', 5)", "\x16",
     "<div class=\"docblock\">Loose text of a block</div>",
     "<div class=\"docblock\">Loose text of a blockone<p>two</p></div>", "one\r\ntwo"},
};

class VisualTypingTest : public visualtest::SavedPageTest {
protected:
    // Chooses the row of the toolbar popup of that name, as the user does.
    void choose(const char *name, const char *row)
    {
        auto *box = w->controlAs<QComboBox>(QLatin1String(name));
        ASSERT_NE(box, nullptr);
        const int at = box->findText(QLatin1String(row));
        ASSERT_GE(at, 0) << row;
        ASSERT_TRUE(testsupport::chooseFromList(box, at));
        // Headless, the closed list keeps the window from being active again, as no window manager gives it
        // back.
        w->activateWindow();
        ASSERT_TRUE(testsupport::waitUntil([&] { return QApplication::activeWindow() == w; }));
    }
    // Types keys as the user does (see Typed) and waits for the page to show each.
    void type(const QString &keys, const QString &then = QString())
    {
        for (const QChar c : keys) {
            const QString before = body();
            if (c == QLatin1Char('\x01'))
                ASSERT_TRUE(w->invokeHandler(QStringLiteral("btnWYSIWYGHR_Pressed")));
            else if (c == QLatin1Char('\x16'))
                key(Qt::Key_V, Qt::ControlModifier, QString());
            else if (c == QLatin1Char('\x05')) {
                key(Qt::Key_End, Qt::ControlModifier, QString());
                continue; // moves the caret only
            } else if (c == QLatin1Char('\x18')) {
                QGuiApplication::clipboard()->clear();
                key(Qt::Key_X, Qt::ControlModifier, QString());
                ASSERT_TRUE(testsupport::waitUntil([] { return !QGuiApplication::clipboard()->text().isEmpty(); }));
            } else if (c == QLatin1Char('\x03')) {
                QGuiApplication::clipboard()->clear();
                key(Qt::Key_C, Qt::ControlModifier, QString());
                ASSERT_TRUE(testsupport::waitUntil([] { return !QGuiApplication::clipboard()->text().isEmpty(); }));
                continue;
            } else if (c == QLatin1Char('\x02')) {
                eval(then + QStringLiteral("; return '';"));
                continue;
            } else if (c == QLatin1Char('\r'))
                key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            else if (c == QLatin1Char('\b'))
                key(Qt::Key_Backspace, Qt::NoModifier, QString());
            else if (c == QLatin1Char('\x7f'))
                key(Qt::Key_Delete, Qt::NoModifier, QString());
            else
                key(c == QLatin1Char(' ') ? int(Qt::Key_Space) : int(c.toUpper().unicode()), Qt::NoModifier,
                    QString(c));
            ASSERT_TRUE(testsupport::waitUntil([&] { return body() != before; })) << "key " << int(c.unicode());
        }
    }
    void undoInPage()
    {
        const QString before = body();
        key(Qt::Key_Z, Qt::ControlModifier, QString());
        ASSERT_TRUE(testsupport::waitUntil([&] { return body() != before; })) << "Ctrl+Z";
    }

    // Makes the edit on the page text and checks the whole source after the copy (only the typed change,
    // ids unique), then that one page Undo gives the page back and the source its original.
    void expectTyped(const QString &original, const Typed &edit)
    {
        SCOPED_TRACE(edit.name);
        const QString from = QString::fromUtf8(edit.from);
        ASSERT_EQ(original.count(from), 1) << edit.from;
        const QString expected = QString(original).replace(from, QString::fromUtf8(edit.to));
        showVisual(original);
        if (edit.clipboard)
            QGuiApplication::clipboard()->setText(QString::fromUtf8(edit.clipboard));
        eval(QString::fromUtf8(edit.selection) + QStringLiteral("; return '';"));
        const QString before = body();
        type(QString::fromUtf8(edit.keys), QString::fromUtf8(edit.then));
        ASSERT_TRUE(SyncFromWYSIWYGToHTML(*w).ok);
        EXPECT_TRUE(source() == expected) << difference(source(), expected);
        EXPECT_EQ(repeatedIds(source()), QStringList());

        for (int k = 0; k < edit.undos; ++k)
            undoInPage();
        EXPECT_TRUE(body() == before) << "page Undo:" << difference(body(), before);
        ASSERT_TRUE(SyncFromWYSIWYGToHTML(*w).ok);
        EXPECT_TRUE(source() == original) << "after Undo:" << difference(source(), original);
    }
};

TEST_F(VisualTypingTest, EachEditOnTheSmallPage)
{
    const QString original = testsupport::readFixture(QStringLiteral("typing/page.html"));
    ASSERT_FALSE(original.isEmpty());
    ASSERT_EQ(repeatedIds(original), QStringList());
    openPage(original);
    for (const Typed &edit : kOnTheSmallPage)
        expectTyped(original, edit);
}

// The same on real pages: a long book page (headings with ids and their own links, paragraphs whose
// lines end inside the text) and an old API page (headings with an anchor, paragraphs in a plain body).
TEST_F(VisualTypingTest, EditsOnRealPages)
{
    const struct {
        const char *page;
        Typed edit;
    } cases[] = {
        {"rust-book-print.html",
         {"Return in a heading with id", "caret('#installation', 'ation', 0)", "\r",
          "<h2 id=\"installation\"><a class=\"header\" href=\"#installation\">Installation</a></h2>",
          "<h2 id=\"installation\"><a class=\"header\" href=\"#installation\">Install</a></h2>"
          "<h2><a class=\"header\" href=\"#installation\">ation</a></h2>"}},
        {"rust-book-print.html",
         {"Return at the end of a line inside a paragraph", "caret('main', 'about Rust.', 11)", "\r",
          "an introductory book about Rust.\nThe Rust programming",
          "an introductory book about Rust.</p><p>\nThe Rust programming"}},
        {"rust-book-print.html",
         {"a paste of two lines in a paragraph", "caret('main', 'introductory book', 5)", "\x16",
          "an introductory book about", "an introone</p><p>twoductory book about", "one\ntwo"}},
        {"rust-book-print.html",
         {"deleting a selection over two paragraphs",
          "extent('main', 'does all the work', 9, 'main', 'Rust style is', 5)", "\b",
          "This line does all the work in this little program: it prints text to the\n"
          "screen. There are four important details to notice here.</p>\n<p>First, Rust style is",
          "This line does all style is"}},
        // The space goes to the new paragraph as it was: one space, which shows nothing at the line's start.
        {"rust-book-print.html",
         {"Return before the space before inline code", "caret('main', 'Third, you see the', 18)", "\r",
          "<p>Third, you see the <code>", "<p>Third, you see the</p><p> <code>"}},
        {"rust-book-print.html",
         {"Return after the space before inline code", "caret('main', 'Third, you see the', 19)", "\r",
          "<p>Third, you see the <code>", "<p>Third, you see the </p><p><code>"}},
        {"rust-book-print.html",
         {"typing at the end of the page", "caret('main', 'of Rust.', 0)", "\x05xyz", "stable release\nof Rust.</p>",
          "stable release\nof Rust.xyz</p>"}},
        {"legacy-xhtml-latin1.html",
         {"Return in a heading with an anchor", "caret('h3', 'DEFAULT_URL', 0)", "\r", "Macro: XSLT_DEFAULT_URL</h3>",
          "Macro: XSLT_</h3><h3>DEFAULT_URL</h3>"}},
        {"legacy-xhtml-latin1.html",
         {"a paste of two lines in a paragraph", "caret('body', 'vendor', 0)", "\x16",
          "<p>The XSLT \"vendor\" URL for this processor.</p>",
          "<p>The XSLT \"one</p><p>twovendor\" URL for this processor.</p>", "one\ntwo"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.page);
        const QString original =
            QString::fromUtf8(testsupport::readBytes(testsupport::corpusPath(QLatin1String(c.page))));
        ASSERT_FALSE(original.isEmpty());
        openPageOnce(QLatin1String(c.page), original, QLatin1String(c.page));
        expectTyped(original, c.edit);
    }
}

// An insert over a selection that runs over two paragraphs deletes the selection and puts the element in:
// one page Undo takes back both. An inline element (an image, a video) joins nothing: it goes in where the
// selection started, and both paragraphs stay with their ids.
TEST_F(VisualTypingTest, AnInsertOverTwoParagraphsIsOneUndoStep)
{
    const auto image = [](testsupport::ScriptedPrompts &p) {
        ImageResult r;
        r.src = QStringLiteral("pic.png");
        r.alt = QStringLiteral("Pic");
        p.expectDialog<ImageRequest>(r);
    };
    const auto video = [](testsupport::ScriptedPrompts &p) {
        p.expectDialog<VideoRequest>({.markup = QStringLiteral("<video src=\"clip.mp4\" controls></video>")});
    };
    const struct {
        const char *page;
        const char *what;
        const char *selection;
        std::function<void(testsupport::ScriptedPrompts &)> press;
        const char *handler;
        const char *from, *to;
    } cases[] = {
        {"typing/page.html", "Img", "extent('#one', 'two', 0, '#three', 'four', 0)", image, "btnWYSIWYGImage_Pressed",
         "<p id=\"one\">one two</p>\n        <p id=\"three\">three four</p>",
         "<p id=\"one\">one <img src=\"pic.png\" alt=\"Pic\"></p>\n        <p id=\"three\">four</p>"},
        {"typing/page.html", "Video", "extent('#one', 'two', 0, '#three', 'four', 0)", video, "btnWYSIWYGVideo_Pressed",
         "<p id=\"one\">one two</p>\n        <p id=\"three\">three four</p>",
         "<p id=\"one\">one <video src=\"clip.mp4\" controls=\"\"></video></p>\n        <p id=\"three\">four</p>"},
        {"rust-book-print.html", "Img", "extent('main', 'does all the work', 9, 'main', 'Rust style is', 5)", image,
         "btnWYSIWYGImage_Pressed",
         "the work in this little program: it prints text to the\n"
         "screen. There are four important details to notice here.</p>\n<p>First, Rust style",
         "<img src=\"pic.png\" alt=\"Pic\"></p>\n<p>style"},
        {"rust-book-print.html", "Video", "extent('main', 'does all the work', 9, 'main', 'Rust style is', 5)", video,
         "btnWYSIWYGVideo_Pressed",
         "the work in this little program: it prints text to the\n"
         "screen. There are four important details to notice here.</p>\n<p>First, Rust style",
         "<video src=\"clip.mp4\" controls=\"\"></video></p>\n<p>style"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.page) + ": " + c.what);
        const QString page = QLatin1String(c.page);
        const QString original = page.contains(QLatin1Char('/'))
            ? testsupport::readFixture(page)
            : QString::fromUtf8(testsupport::readBytes(testsupport::corpusPath(page)));
        openPageOnce(page, original, QFileInfo(page).fileName());
        showVisual(original);
        eval(QString::fromUtf8(c.selection) + QStringLiteral("; return '';"));
        const QString before = body();
        c.press(prompts.get());
        ASSERT_TRUE(w->invokeHandler(QLatin1String(c.handler)));
        ASSERT_TRUE(SyncFromWYSIWYGToHTML(*w).ok);
        const QString from = QString::fromUtf8(c.from);
        ASSERT_EQ(original.count(from), 1);
        const QString expected = QString(original).replace(from, QString::fromUtf8(c.to));
        EXPECT_TRUE(source() == expected) << difference(source(), expected);
        EXPECT_EQ(repeatedIds(source()), QStringList());
        // The keyboard is the page's again: Ctrl+Z reaches it, and one takes the whole insert back.
        const QString inserted = body();
        undoInPage();
        EXPECT_TRUE(body() == before) << "page Undo:" << difference(body(), before);
        ASSERT_TRUE(SyncFromWYSIWYGToHTML(*w).ok);
        EXPECT_TRUE(source() == original) << "after Undo:" << difference(source(), original);
        // One Redo brings it back whole, the attributes of what was put in too.
        key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, QString());
        EXPECT_TRUE(testsupport::waitUntil([&] { return body() == inserted; }, 5000))
            << "page Redo:" << difference(body(), inserted);
        ASSERT_TRUE(SyncFromWYSIWYGToHTML(*w).ok);
        EXPECT_TRUE(source() == expected) << "after Redo:" << difference(source(), expected);
    }
}

// A dialog gives the keyboard back to the window it was opened over: after OK in the Form dialog (shown
// centred on the screen, away from the main window) the keys reach the page with no click.
TEST_F(VisualTypingTest, TheKeyboardComesBackToThePageAfterADialog)
{
    const QString original = testsupport::readFixture(QStringLiteral("typing/page.html"));
    openPage(original);
    showVisual(original);
    eval(QStringLiteral("caret('#intro', 'world', 0); return '';"));
    view->setFocus();
    w->activateWindow();
    ASSERT_TRUE(testsupport::waitUntil([&] { return QApplication::activeWindow() == w; }));
    testsupport::answerAfter<winFormDialog>(
        [](winFormDialog &d) {
            auto *ok = d.findChild<QPushButton *>(QStringLiteral("btnOK"));
            ASSERT_NE(ok, nullptr);
            ok->click();
        },
        [&] { return w->invokeHandler(QStringLiteral("btnWYSIWYGForm_Pressed")); });
    EXPECT_TRUE(testsupport::waitUntil([&] { return QApplication::activeWindow() == w; }, 5000));
    QWidget *keyboard = QApplication::focusWidget();
    ASSERT_NE(keyboard, nullptr);
    EXPECT_TRUE(focusIn(*w, view));
    const QString before = body();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(keyboard, &press);
    QApplication::sendEvent(keyboard, &release);
    EXPECT_TRUE(testsupport::waitUntil([&] { return body() != before; }, 20000));
    EXPECT_TRUE(eval(QStringLiteral("return document.body.innerHTML;")).contains(QStringLiteral("xworld")));
}

// BG Color is a step of the page's Undo like any other edit: Undo takes it away from the page and, when
// the page's edits are copied, from the source, even after an earlier copy wrote it there; Redo brings it
// back. The source gets the body rule the Edit tab's BG Color writes (in the page's style element, or in one
// of its own where the page has none) and stays byte for byte elsewhere.
TEST_F(VisualTypingTest, BackgroundColourIsAStepOfThePageUndo)
{
    const struct {
        const char *page;
        const char *caret;
        const char *caretShown; // the start of the caret's text and its offset, as the page reports them
    } cases[] = {
        {"typing/page.html", "caret('#intro', 'world', 2)", "Hello world and more|8"},
        {"rust-book-print.html", "caret('main', 'introductory book', 5)", ", an introductory bo|10"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.page);
        const QString page = QLatin1String(c.page);
        const QString original = page.contains(QLatin1Char('/'))
            ? testsupport::readFixture(page)
            : QString::fromUtf8(testsupport::readBytes(testsupport::corpusPath(page)));
        const auto rule = [&](const QList<std::pair<QString, QString>> &declarations) {
            return markup::UpdateBodyStyle(original, declarations, QStringLiteral("\n")).value_or(QString());
        };
        const QString coloured = rule({{QStringLiteral("background-color"), QStringLiteral("#CC3300")}});
        ASSERT_NE(coloured, original);
        openPage(original, QFileInfo(page).fileName());
        showVisual(original);
        const auto background = [&] {
            return eval(QStringLiteral("return getComputedStyle(document.body).backgroundColor;"));
        };
        const QString plain = background();
        eval(QString::fromUtf8(c.caret) + QStringLiteral("; return '';"));
        prompts->expect(QStringLiteral("color"), QColor(0xcc, 0x33, 0x00));
        ASSERT_TRUE(w->invokeHandler(QStringLiteral("btnWYSIWYGBGColor_Pressed")));
        EXPECT_EQ(background(), QStringLiteral("rgb(204, 51, 0)"));
        // The page counts as changed (closing asks to save), and a copy, as Save makes, writes the rule.
        EXPECT_TRUE(HasWYSIWYGChanges(*w));
        ASSERT_TRUE(SyncFromWYSIWYGToHTML(*w).ok);
        EXPECT_TRUE(source() == coloured) << difference(source(), coloured);
        EXPECT_FALSE(HasWYSIWYGChanges(*w));

        // Typed text, then two Undos: the text, then the colour, which goes from the source at the next copy.
        type(QStringLiteral("ab"));
        undoInPage();
        key(Qt::Key_Z, Qt::ControlModifier, QString());
        ASSERT_TRUE(testsupport::waitUntil([&] { return background() == plain; }));
        EXPECT_EQ(eval(QStringLiteral("var s = window.getSelection();"
                                      "return s.focusNode.data.slice(0, 20) + '|' + s.focusOffset;")),
                  QLatin1String(c.caretShown))
            << "the caret is where it was";
        ASSERT_TRUE(SyncFromWYSIWYGToHTML(*w).ok);
        EXPECT_TRUE(source() == original) << difference(source(), original);

        // Redo brings it back, in the page and in the source.
        key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, QString());
        ASSERT_TRUE(testsupport::waitUntil([&] { return background() == QLatin1String("rgb(204, 51, 0)"); }));
        ASSERT_TRUE(SyncFromWYSIWYGToHTML(*w).ok);
        EXPECT_TRUE(source() == coloured) << difference(source(), coloured);

        // BG Clear is a step of its own.
        ASSERT_TRUE(w->invokeHandler(QStringLiteral("btnWYSIWYGBGClear_Pressed")));
        ASSERT_TRUE(SyncFromWYSIWYGToHTML(*w).ok);
        const QString cleared = rule({{QStringLiteral("background-color"), QStringLiteral("#CC3300")},
                                      {QStringLiteral("background"), QStringLiteral("none")},
                                      {QStringLiteral("background-color"), QStringLiteral("transparent")}});
        EXPECT_TRUE(source() == cleared) << difference(source(), cleared);
        key(Qt::Key_Z, Qt::ControlModifier, QString());
        ASSERT_TRUE(testsupport::waitUntil([&] { return background() == QLatin1String("rgb(204, 51, 0)"); }));
        ASSERT_TRUE(SyncFromWYSIWYGToHTML(*w).ok);
        EXPECT_TRUE(source() == coloured) << difference(source(), coloured);
    }
}

// Save on the WYSIWYG tab writes the page's edits and leaves the page as it is: the same document (no load),
// the same scroll position, the caret where it was; the file holds only the typed change. Save As into
// another folder loads the page there again (its links resolve anew), at the same place.
TEST_F(VisualTypingTest, SaveKeepsThePlaceAndTheCaret)
{
    const QString original =
        QString::fromUtf8(testsupport::readBytes(testsupport::corpusPath(QStringLiteral("rust-book-print.html"))));
    openPage(original, QStringLiteral("book.html"));
    showVisual(original);
    eval(QStringLiteral("window.loadedOnce = true; caret('main', 'introductory book', 5);"
                        "window.scrollTo(0, 3000); return '';"));
    type(QStringLiteral("xy"));
    const auto place = [&] {
        return eval(QStringLiteral("var s = window.getSelection(); return [String(window.loadedOnce), "
                                   "window.scrollY, s.focusNode.data.slice(0, 30), s.focusOffset].join('|');"));
    };
    const QString at = place();
    ASSERT_TRUE(at.startsWith(QStringLiteral("true|"))) << at.toStdString();
    ASSERT_TRUE(w->runMenuAction(QStringLiteral("FileSave")));
    const QString saved =
        QString(original).replace(QStringLiteral("an introductory book"), QStringLiteral("an introxyductory book"));
    EXPECT_TRUE(QString::fromUtf8(testsupport::readBytes(docPath(QStringLiteral("book.html")))) == saved);
    EXPECT_EQ(place(), at);
    // Typing goes on where it was.
    type(QStringLiteral("z"));
    ASSERT_TRUE(SyncFromWYSIWYGToHTML(*w).ok);
    EXPECT_TRUE(source().contains(QStringLiteral("an introxyzductory book")));

    QDir(dir.path()).mkdir(QStringLiteral("other"));
    prompts->expect(QStringLiteral("saveFile"), docPath(QStringLiteral("other/book.html")));
    const QString before = place();
    ASSERT_TRUE(w->runMenuAction(QStringLiteral("FileSaveAs")));
    ASSERT_TRUE(view->waitForLoad());
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return place() == QString(before).replace(QStringLiteral("true|"), QStringLiteral("undefined|"));
    })) << place().toStdString()
        << " for " << before.toStdString();
}

} // namespace

// The toolbar commands that change the page's nodes themselves (the element toggles, the Size and Font
// Family popups) or through the engine (Color) are each one step of the page's Undo, in order with the
// typed edits before them:
// Undo takes back the command, then the typing; Redo brings both back; the source follows. A block element
// never goes into a paragraph: at a caret, or over text, in one it stands beside the paragraph's halves.
TEST_F(VisualTypingTest, EveryToolbarCommandIsOneStepOfThePageUndo)
{
    const auto button = [this](const char *handler) { ASSERT_TRUE(w->invokeHandler(QLatin1String(handler))); };
    const struct {
        const char *what;
        const char *selection;
        std::function<void()> give;
        const char *from, *to;
    } cases[] = {
        {"SPAN over a word", "extent('#intro', 'world', 0, '#intro', 'world', 5)",
         [&] { button("btnWYSIWYGSpan_Pressed"); }, "Hello world and",
         "Hello <span style=\"background-color: rgb(255, 255, 153); padding: 2px 4px;\">world</span> and"},
        {"DIV taken away", "extent('.docblock', 'Loose', 0, '.docblock', 'block', 5)",
         [&] { button("btnWYSIWYGDiv_Pressed"); }, "<div class=\"docblock\">Loose text of a block</div>",
         "Loose text of a block"},
        {"DIV at a caret in a paragraph", "caret('#one', 'two', 3)", [&] { button("btnWYSIWYGDiv_Pressed"); },
         "<p id=\"one\">one two</p>",
         "<p id=\"one\">one two</p><div style=\"border: 1px dashed rgb(204, 204, 204); padding: 10px; margin: 5px "
         "0px; background-color: rgb(249, 249, 249);\">DIV Container - Click to edit</div>"},
        // A paragraph's whole text: the paragraph goes into the quote, with its id.
        {"BLOCKQUOTE over a paragraph's text", "extent('#fig', 'See', 0, '#fig', 'shape', 5)",
         [&] { button("btnWYSIWYGBlockquote_Pressed"); }, "<p id=\"fig\">See Fig.&nbsp;1 for the shape</p>",
         "<blockquote style=\"border-left: 4px solid rgb(221, 221, 221); padding-left: 20px; margin: 10px 0px; "
         "font-style: italic; color: rgb(102, 102, 102);\"><p id=\"fig\">See Fig.&nbsp;1 for the "
         "shape</p></blockquote>"},
        {"Size", "extent('#three', 'four', 0, '#three', 'four', 4)", [&] { choose("popWYSIWYGFontSize", "14px"); },
         "three four</p>", "three <span style=\"font-size: 14px;\">four</span></p>"},
        {"Font Family", "extent('#item', 'item', 0, '#item', 'item', 4)",
         [&] { choose("popWYSIWYGFontFamily", "Arial (Sans-serif)"); }, "list item</li>",
         "list <span style=\"font-family: Arial, Helvetica, sans-serif;\">item</span></li>"},
        {"Color", "extent('.docblock', 'block', 0, '.docblock', 'block', 5)",
         [&] {
             prompts->expect(QStringLiteral("color"), QColor(0xcc, 0x33, 0x00));
             button("btnWYSIWYGColor_Pressed");
         },
         "Loose text of a block</div>", "Loose text of a <font color=\"#cc3300\">block</font></div>"},
    };
    const QString original = testsupport::readFixture(QStringLiteral("typing/page.html"));
    const QString typedSource = expectedSource(original, "<p id=\"blank\"><br></p>", "<p id=\"blank\">ab</p>");
    openPage(original);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        showVisual(original);
        const QString loaded = body();
        eval(QStringLiteral("at('#blank', 0); return '';"));
        type(QStringLiteral("ab"));
        const QString typed = body();
        eval(QString::fromUtf8(c.selection) + QStringLiteral("; return '';"));
        c.give();
        ASSERT_TRUE(testsupport::waitUntil([&] { return body() != typed; })) << "the command changed nothing";
        const QString commanded = body();
        ASSERT_TRUE(SyncFromWYSIWYGToHTML(*w).ok);
        const QString expected = expectedSource(typedSource, c.from, c.to);
        EXPECT_TRUE(source() == expected) << difference(source(), expected);
        EXPECT_EQ(repeatedIds(source()), QStringList());

        undoInPage();
        EXPECT_TRUE(body() == typed) << "Undo of the command:" << difference(body(), typed);
        undoInPage();
        EXPECT_TRUE(body() == loaded) << "Undo of the typing:" << difference(body(), loaded);
        key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, QString());
        ASSERT_TRUE(testsupport::waitUntil([&] { return body() == typed; }, 5000)) << difference(body(), typed);
        key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, QString());
        ASSERT_TRUE(testsupport::waitUntil([&] { return body() == commanded; }, 5000)) << difference(body(), commanded);
        ASSERT_TRUE(SyncFromWYSIWYGToHTML(*w).ok);
        EXPECT_TRUE(source() == expected) << "after Redo:" << difference(source(), expected);
    }
}

// Size and Font Family chosen at a caret give their look to what is typed next there, as Bold does: the
// typed text stands in a span of that style, and Undo takes it back with the typing, Redo brings it again.
TEST_F(VisualTypingTest, SizeAndFontFamilyAtACaretStyleWhatIsTypedNext)
{
    const struct {
        const char *what;
        std::vector<std::pair<const char *, const char *>> choices;
        const char *to;
    } cases[] = {
        {"Size", {{"popWYSIWYGFontSize", "14px"}}, "three <span style=\"font-size: 14px;\">xy</span>four</p>"},
        {"Size, then Font Family",
         {{"popWYSIWYGFontSize", "20px"}, {"popWYSIWYGFontFamily", "Arial (Sans-serif)"}},
         "three <span style=\"font-size: 20px; font-family: Arial, Helvetica, sans-serif;\">xy</span>four</p>"},
    };
    const QString original = testsupport::readFixture(QStringLiteral("typing/page.html"));
    openPage(original);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        showVisual(original);
        const QString loaded = body();
        eval(QStringLiteral("caret('#three', 'four', 0); return '';"));
        for (const auto &choice : c.choices)
            choose(choice.first, choice.second);
        EXPECT_TRUE(body() == loaded) << "a choice at a caret changed the page:" << difference(body(), loaded);
        type(QStringLiteral("xy"));
        const QString typed = body();
        ASSERT_TRUE(SyncFromWYSIWYGToHTML(*w).ok);
        const QString expected = expectedSource(original, "three four</p>", c.to);
        EXPECT_TRUE(source() == expected) << difference(source(), expected);
        undoInPage();
        undoInPage();
        EXPECT_TRUE(body() == loaded) << "page Undo:" << difference(body(), loaded);
        key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, QString());
        key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, QString());
        EXPECT_TRUE(testsupport::waitUntil([&] { return body() == typed; }, 5000)) << difference(body(), typed);
    }
}

// What is typed goes where the caret shows it: the first word of the line Return made before a space and
// inline code stays outside the code, with the one space; a space typed first after Size or Font Family at
// a caret is styled and stays where it was typed. Undo takes the typing back, then the Return or the look.
TEST_F(VisualTypingTest, TypedTextGoesWhereTheCaretShowsIt)
{
    const struct {
        const char *what, *selection;
        std::vector<std::pair<const char *, const char *>> choices;
        const char *keys, *from, *to;
        int undos;
    } cases[] = {
        {"Return before the space before inline code, then a word",
         "caret('#code-line', 'with', 4)",
         {},
         "\rzqx",
         "<p id=\"code-line\">Run the tool with <code>--cfg</code> set.</p>",
         "<p id=\"code-line\">Run the tool with</p><p>zqx <code>--cfg</code> set.</p>",
         2},
        {"Size at the end of a paragraph, then a space and words",
         "caret('#sized', 'evaluation.', 11)",
         {{"popWYSIWYGFontSize", "20px"}},
         " two words",
         "evaluation.</p>",
         "evaluation.<span style=\"font-size: 20px;\"> two words</span></p>",
         2},
        {"Font Family in the middle of a paragraph, then a space and a word",
         "caret('#sized', 'for', 3)",
         {{"popWYSIWYGFontFamily", "Arial (Sans-serif)"}},
         " xy",
         "A sentence for evaluation.",
         "A sentence for<span style=\"font-family: Arial, Helvetica, sans-serif;\"> xy</span> evaluation.",
         2},
    };
    const QString original = testsupport::readFixture(QStringLiteral("selection/edges.html"));
    openPage(original);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        showVisual(original);
        const QString loaded = body();
        eval(QString::fromUtf8(c.selection) + QStringLiteral("; return '';"));
        for (const auto &choice : c.choices)
            choose(choice.first, choice.second);
        type(QString::fromUtf8(c.keys));
        ASSERT_TRUE(SyncFromWYSIWYGToHTML(*w).ok);
        const QString expected = expectedSource(original, c.from, c.to);
        EXPECT_TRUE(source() == expected) << difference(source(), expected);
        for (int k = 0; k < c.undos; ++k)
            undoInPage();
        EXPECT_TRUE(body() == loaded) << "page Undo:" << difference(body(), loaded);
        ASSERT_TRUE(SyncFromWYSIWYGToHTML(*w).ok);
        EXPECT_TRUE(source() == original) << "after Undo:" << difference(source(), original);
    }
}

// A command's own change of an inserted block (an alignment) that Undo took back stays taken back when
// Redo brings the block back: the block returns as it was before the alignment.
TEST_F(VisualTypingTest, RedoOfAnInsertBringsItBackAsItWasThen)
{
    const QString original = testsupport::readFixture(QStringLiteral("typing/page.html"));
    openPage(original);
    showVisual(original);
    const QString loaded = body();
    eval(QStringLiteral("caret('#one', 'two', 3); return '';"));
    ASSERT_TRUE(w->invokeHandler(QStringLiteral("btnWYSIWYGDiv_Pressed")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return body() != loaded; }));
    const QString inserted = body();
    eval(QStringLiteral("caret('#one + div', 'Container', 3); return '';"));
    ASSERT_TRUE(w->invokeHandler(QStringLiteral("btnWYSIWYGAlignCenter_Pressed")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return body() != inserted; }));
    const QString aligned = body();
    ASSERT_TRUE(aligned.contains(QStringLiteral("text-align: center"))) << aligned.toStdString();

    undoInPage();
    EXPECT_TRUE(body() == inserted) << "Undo of the alignment:" << difference(body(), inserted);
    undoInPage();
    EXPECT_TRUE(body() == loaded) << "Undo of the insert:" << difference(body(), loaded);
    key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, QString());
    EXPECT_TRUE(testsupport::waitUntil([&] { return body() == inserted; }, 5000))
        << "Redo of the insert:" << difference(body(), inserted);
    key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, QString());
    EXPECT_TRUE(testsupport::waitUntil([&] { return body() == aligned; }, 5000))
        << "Redo of the alignment:" << difference(body(), aligned);
}
