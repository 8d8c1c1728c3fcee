// Undo and Redo on the WYSIWYG tab give back exactly what was there: every command of the visual toolbar
// (the list read from the toolbar itself) and the keys, at places of a small page and of a page written in
// capitals with implied end tags, each saved after the command, after the page's Undo and after its Redo
// by either key (Ctrl+Shift+Z, Ctrl+Y); the whole saved source after Undo is the original, after Redo the
// one the command wrote.

#include "dialogs/form/form_dialog.h"
#include "dialogs/image/image_dialog.h"
#include "dialogs/input/input_dialog.h"
#include "dialogs/link/link_dialog.h"
#include "dialogs/list/list_dialog.h"
#include "dialogs/video/video_dialog.h"
#include "platform/source_editor.h"
#include "platform/tab_bar.h"
#include "support/saved_source.h"
#include "support/visual_page.h"
#include "visual/sync.h"

#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPushButton>
#include <QRegularExpression>

#include <functional>
#include <iostream>
#include <map>

namespace {

using testsupport::difference;
using testsupport::ScriptedPrompts;

// The answers of the dialog a toolbar button opens, by the button's name; a button not here opens none.
const std::map<QString, std::function<void(ScriptedPrompts &)>> &dialogAnswers()
{
    static const std::map<QString, std::function<void(ScriptedPrompts &)>> answers = {
        {QStringLiteral("btnWYSIWYGLink"),
         [](ScriptedPrompts &p) {
             p.expectDialog<LinkRequest>(LinkResult{{.linkText = QStringLiteral("more"),
                                                     .url = QStringLiteral("https://example.com/more"),
                                                     .target = QString(),
                                                     .title = QString()}});
         }},
        {QStringLiteral("btnWYSIWYGImage"),
         [](ScriptedPrompts &p) {
             ImageResult r;
             r.src = QStringLiteral("pic.png");
             r.alt = QStringLiteral("Pic");
             p.expectDialog<ImageRequest>(r);
         }},
        {QStringLiteral("btnWYSIWYGBGImage"),
         [](ScriptedPrompts &p) {
             ImageResult r;
             r.src = QStringLiteral("back.png");
             r.alt = QStringLiteral("Back");
             p.expectDialog<ImageRequest>(r);
         }},
        {QStringLiteral("btnWYSIWYGTable"),
         [](ScriptedPrompts &p) {
             p.expectDialog<InputRequest>({.text = QStringLiteral("2")});
             p.expectDialog<InputRequest>({.text = QStringLiteral("1")});
         }},
        {QStringLiteral("btnWYSIWYGColor"),
         [](ScriptedPrompts &p) { p.expect(QStringLiteral("color"), QColor(0x12, 0x34, 0x56)); }},
        {QStringLiteral("btnWYSIWYGBGColor"),
         [](ScriptedPrompts &p) { p.expect(QStringLiteral("color"), QColor(0xAB, 0xCD, 0xEF)); }},
        {QStringLiteral("btnWYSIWYGList"),
         [](ScriptedPrompts &p) { p.expectDialog<ListRequest>({.code = QStringLiteral("ol")}); }},
        {QStringLiteral("btnWYSIWYGForm"),
         [](ScriptedPrompts &p) {
             p.expectDialog<FormRequest>(FormResult{.action = QStringLiteral("send.php"),
                                                    .method = QStringLiteral("POST"),
                                                    .autocomplete = QStringLiteral("on"),
                                                    .enctype = QStringLiteral("application/x-www-form-urlencoded"),
                                                    .elements = {QStringLiteral("text")}});
         }},
        {QStringLiteral("btnWYSIWYGVideo"),
         [](ScriptedPrompts &p) {
             p.expectDialog<VideoRequest>({.markup = QStringLiteral("<video src=\"clip.mp4\" controls></video>")});
         }},
    };
    return answers;
}

// A command as the user gives it: a toolbar button, a row of a toolbar popup, or keys ("\r" Return, "\b"
// Backspace, "\x7f" Delete, "\x16" Ctrl+V of clipboard; other characters are typed).
struct Command {
    QString name;
    QString button{}; // a button's name
    QString popup{};  // or a popup's, with its row
    int row = -1;
    QString keys{}; // or keys
    QString clipboard{};
};

// A place of the selection, by a helper call of the selection helpers (tests/support/visual_page.h).
struct Place {
    const char *name;
    const char *selection;
};

class VisualUndoRedoTest : public visualtest::SavedPageTest {
protected:
    // The commands of the visual toolbar: each button that edits the page, and for each popup a row that
    // sets a value and its row None.
    std::vector<Command> toolbarCommands()
    {
        std::vector<Command> commands;
        QWidget *toolbar = w->findChild<QWidget *>(QStringLiteral("grpWYSIWYGToolbar"));
        EXPECT_NE(toolbar, nullptr);
        if (!toolbar)
            return commands;
        for (QPushButton *b : toolbar->findChildren<QPushButton *>()) {
            if (b->objectName() == QLatin1String("btnWYSIWYGSyncAllTabs"))
                continue; // copies the page's edits, changes none
            commands.push_back({b->toolTip(), b->objectName()});
        }
        for (QComboBox *box : toolbar->findChildren<QComboBox *>()) {
            const int none = box->findText(QStringLiteral("None"));
            EXPECT_GE(none, 0) << box->objectName().toStdString();
            commands.push_back({box->itemText(none + 2), QString(), box->objectName(), none + 2});
            commands.push_back({box->toolTip() + QStringLiteral(" None"), QString(), box->objectName(), none});
        }
        EXPECT_GE(commands.size(), 30u);
        return commands;
    }

    void give(const Command &c)
    {
        if (!c.keys.isEmpty()) {
            if (!c.clipboard.isEmpty())
                QApplication::clipboard()->setText(c.clipboard);
            for (const QChar ch : c.keys) {
                const QString before = body();
                if (ch == QLatin1Char('\r'))
                    key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
                else if (ch == QLatin1Char('\b'))
                    key(Qt::Key_Backspace, Qt::NoModifier);
                else if (ch == QLatin1Char('\x7f'))
                    key(Qt::Key_Delete, Qt::NoModifier);
                else if (ch == QLatin1Char('\x16'))
                    key(Qt::Key_V, Qt::ControlModifier);
                else
                    key(int(ch.toUpper().unicode()), Qt::NoModifier, QString(ch));
                testsupport::waitUntil([&] { return body() != before; }, 5000);
            }
            return;
        }
        if (!c.button.isEmpty()) {
            const auto answers = dialogAnswers().find(c.button);
            if (answers != dialogAnswers().end())
                answers->second(prompts.get());
            w->clearFocus();
            ASSERT_TRUE(w->invokeHandler(c.button + QStringLiteral("_Pressed")));
            return;
        }
        auto *box = w->controlAs<QComboBox>(c.popup);
        ASSERT_NE(box, nullptr);
        w->clearFocus();
        ASSERT_TRUE(testsupport::chooseFromList(box, c.row));
        // Headless, the closed list keeps the window from being active again, as no window manager gives it
        // back.
        w->activateWindow();
        ASSERT_TRUE(testsupport::waitUntil([&] { return QApplication::activeWindow() == w; }));
    }
    // The page as the user sees it: the body's own style (BG Color) and its content.
    QString state()
    {
        return eval(QStringLiteral("return document.body.getAttribute('style') + '|' + document.body.innerHTML;"));
    }
    // The state with each of the body's texts apart: an Undo may leave a text split in two.
    QString textNodes()
    {
        return state()
            + eval(QStringLiteral("var w = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT), n, "
                                  "all = []; while ((n = w.nextNode())) all.push(n.data); "
                                  "return JSON.stringify(all);"));
    }
    QString saved()
    {
        EXPECT_TRUE(SyncFromWYSIWYGToHTML(*w).ok);
        return source();
    }
    // A page Undo or Redo by its key; waits for the page to show wanted.
    void history(int k, Qt::KeyboardModifiers modifiers, const QString &wanted)
    {
        key(k, modifiers);
        testsupport::waitUntil([&] { return state() == wanted; }, 5000);
    }

    // Gives the command at the place on the page text original, then checks Undo and both Redo keys by the
    // whole saved source, counting the tries that were byte-exact. Answers the source the command wrote.
    QString expectUndoRedo(const QString &original, const Place &place, const Command &command)
    {
        SCOPED_TRACE(command.name.toStdString() + " at " + place.name);
        if (shown != original || w->tabPane()->SelectedIndex() != 1) {
            showVisual(original);
            shown = original;
            shownBody = textNodes();
        }
        eval(QString::fromUtf8(place.selection) + QStringLiteral("; return '';"));
        const QString before = state();
        give(command);
        const QString after = state();
        const QString afterCommand = saved();
        ++tries;
        if (mostChangedLines >= 0) {
            EXPECT_LE(changedLines(original, afterCommand), mostChangedLines)
                << "the command:" << difference(afterCommand, original);
        }
        if (after == before) {
            EXPECT_TRUE(afterCommand == original)
                << "a command that changed nothing:" << difference(afterCommand, original);
            ++exact;
            return afterCommand;
        }
        bool ok = true;
        const auto check = [&](const QString &what, const QString &wanted) {
            const QString now = saved();
            if (now != wanted) {
                ok = false;
                ADD_FAILURE() << what.toStdString() << ":" << difference(now, wanted);
            }
        };
        history(Qt::Key_Z, Qt::ControlModifier, before);
        check(QStringLiteral("after Undo"), original);
        history(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, after);
        check(QStringLiteral("after Redo by Ctrl+Shift+Z"), afterCommand);
        history(Qt::Key_Z, Qt::ControlModifier, before);
        check(QStringLiteral("after the second Undo"), original);
        history(Qt::Key_Y, Qt::ControlModifier, after);
        check(QStringLiteral("after Redo by Ctrl+Y"), afterCommand);
        history(Qt::Key_Z, Qt::ControlModifier, before);
        check(QStringLiteral("after the third Undo"), original);
        if (ok)
            ++exact;
        // A page given back whole, down to how its texts are split, is used again as it stands.
        if (textNodes() != shownBody || source() != original)
            shown.clear();
        return afterCommand;
    }
    // The lines between the first and the last that differ, in the longer of the two texts.
    static int changedLines(const QString &a, const QString &b)
    {
        const QStringList x = a.split(QLatin1Char('\n')), y = b.split(QLatin1Char('\n'));
        qsizetype head = 0, tail = 0;
        while (head < x.size() && head < y.size() && x[head] == y[head])
            ++head;
        while (tail < x.size() - head && tail < y.size() - head && x[x.size() - 1 - tail] == y[y.size() - 1 - tail])
            ++tail;
        return int(std::max(x.size(), y.size()) - head - tail);
    }
    void report(const char *what) const
    {
        std::cout << what << ": " << exact << " of " << tries << " tries byte-exact" << std::endl;
    }

    QString shown, shownBody;
    int tries = 0, exact = 0;
    int mostChangedLines = -1; // when set, the command may change no more lines of the source
};

const Place kPlaces[] = {
    {"a selection from inside one paragraph into the next, which holds code",
     "extent('#one', 'charlie', 2, '#two', 'golf', 2)"},
    {"a caret at the end of a link in a paragraph of links", "caret('#links', 'November', 8)"},
    {"a selection from a paragraph over a list into the next paragraph",
     "extent('#two', 'golf', 1, '#links', 'Mike', 2)"},
    {"a caret in the last of the paragraphs of a list item", "caret('#step2', 'brook', 2)"},
    {"a selection from a description into the next term", "extent('#desc1', 'description', 3, '#term2', 'Second', 2)"},
};

TEST_F(VisualUndoRedoTest, EveryToolbarCommand)
{
    const QString original = testsupport::readFixture(QStringLiteral("undo/page.html"));
    openPage(original);
    for (const Command &command : toolbarCommands())
        for (const Place &place : kPlaces)
            expectUndoRedo(original, place, command);
    // Every block at once: the source's "<br />" beside its "<br>", its raw no-break space and its "/>" in
    // svg come back as they were.
    Command h2{QStringLiteral("H2"), QString(), QStringLiteral("popWYSIWYGHeading")};
    h2.row = 3;
    expectUndoRedo(original, {"the whole page", "window.getSelection().selectAllChildren(document.body)"}, h2);
    report("toolbar commands");
}

TEST_F(VisualUndoRedoTest, TheKeys)
{
    const QString original = testsupport::readFixture(QStringLiteral("undo/page.html"));
    openPage(original);
    const struct {
        Place place;
        Command command;
        const char *written = nullptr; // where given, the source the command wrote holds this
    } cases[] = {
        {{"a caret in a link straight in the body", "caret('#bare', 'quebec', 3)"}, {"Return", {}, {}, -1, "\r"}},
        {{"a caret in a link straight in the body", "caret('#bare', 'quebec', 3)"},
         {"a paste of two lines", {}, {}, -1, "\x16", "one\ntwo"}},
        {{"a caret at the start of a paragraph", "caret('#two', 'Echo', 0)"}, {"Return", {}, {}, -1, "\r"}},
        {{"a caret at the end of a link in a paragraph of links", "caret('#links', 'November', 8)"},
         {"Return", {}, {}, -1, "\r"}},
        {{"a caret at the start of a list's first item", "caret('#item1', 'India', 0)"},
         {"Backspace", {}, {}, -1, "\b"}},
        {{"a caret at the end of a paragraph before a list", "caret('#two', 'hotel', 5)"},
         {"Delete", {}, {}, -1, "\x7f"}},
        {{"a selection from a paragraph into a list item", "extent('#two', 'golf', 0, '#item1', 'juliet', 0)"},
         {"Delete", {}, {}, -1, "\x7f"}},
        {{"a caret in a paragraph", "caret('#one', 'bravo', 5)"}, {"typing", {}, {}, -1, " xy"}},
        // A paste over a selection from one block into the next keeps both ids, as Delete there does: into a
        // list item (a list the selection covers only in part) the two blocks stay apart, each with its own;
        // from one paragraph into the next the block that takes the text keeps its own, the other's stands on
        // an anchor at the join; lines leave the two blocks apart. Pasted spaces at the edge of a line stand
        // as no-break spaces, so that they show.
        {{"a selection from a paragraph into a list item", "extent('#two', 'golf', 0, '#item1', 'juliet', 0)"},
         {"a paste of one line", {}, {}, -1, "\x16", "xy"},
         "<p id=\"two\">Echo <code>foxtrot</code> xy</p>\n<ul id=\"list\">\n<li id=\"item1\">juliet</li>"},
        {{"a selection from a paragraph into a list item", "extent('#two', 'golf', 0, '#item1', 'juliet', 0)"},
         {"a paste of two lines", {}, {}, -1, "\x16", "one\r\ntwo"},
         "<p id=\"two\">Echo <code>foxtrot</code> one</p>\n<ul id=\"list\">\n<li id=\"item1\">twojuliet</li>"},
        {{"a selection from a paragraph into the next", "extent('#one', 'charlie', 2, '#two', 'golf', 2)"},
         {"a paste of two lines", {}, {}, -1, "\x16", "one  \n  two"},
         "<p id=\"one\">Alpha bravo chone &nbsp;</p>\n<p id=\"two\">&nbsp; twolf hotel</p>"},
        // Typing over such a selection is one Undo step with the delete, however many keys were typed.
        {{"a selection from a paragraph into the next", "extent('#one', 'charlie', 2, '#two', 'golf', 2)"},
         {"typing", {}, {}, -1, " xy"},
         "<p id=\"one\">Alpha bravo ch xy<a id=\"two\"></a>lf hotel</p>"},
        {{"a selection from a paragraph into a list item", "extent('#two', 'golf', 0, '#item1', 'juliet', 0)"},
         {"typing", {}, {}, -1, " z"},
         "<p id=\"two\">Echo <code>foxtrot</code> &nbsp;z</p>\n<ul id=\"list\">\n<li id=\"item1\">juliet</li>"},
        {{"a selection from a paragraph into the next", "extent('#one', 'charlie', 2, '#two', 'golf', 2)"},
         {"a paste of one line", {}, {}, -1, "\x16", "xy"},
         "<p id=\"one\">Alpha bravo chxy<a id=\"two\"></a>lf hotel</p>"},
    };
    for (const auto &c : cases) {
        const QString written = expectUndoRedo(original, c.place, c.command);
        if (c.written) {
            EXPECT_TRUE(written.contains(QString::fromUtf8(c.written)))
                << c.place.name << ": " << written.toStdString();
        }
    }
    report("keys");
}

// A page written as an old API documentation generator wrote it: tags in capitals, paragraphs and terms
// never closed, a list of definitions left open at the end.
TEST_F(VisualUndoRedoTest, APageInCapitalsWithImpliedEndTags)
{
    const QString original = testsupport::readFixture(QStringLiteral("undo/capitals.html"));
    openPage(original);
    Command h2{QStringLiteral("H2"), QString(), QStringLiteral("popWYSIWYGHeading")};
    h2.row = 3;
    const Command indent{QStringLiteral("Indent"), QStringLiteral("btnWYSIWYGIndent")};
    const Command backspace{QStringLiteral("Backspace"), {}, {}, -1, QStringLiteral("\b")};
    const Command del{QStringLiteral("Delete"), {}, {}, -1, QStringLiteral("\x7f")};
    const Place second{"the start of a paragraph", "caret('#second', 'Each reader', 0)"};
    const Place term{"a term", "caret('dl', 'extends', 3)"};
    const Place item{"the end of a list item", "caret('ul', 'in order.', 9)"};
    // Only the block the command acts on changes: the source's spelling stays everywhere else.
    mostChangedLines = 8;
    for (const Command &command : {h2, indent, backspace, del}) {
        for (const Place &place : {second, term, item})
            expectUndoRedo(original, place, command);
    }
    // Return at the start of a paragraph: the paragraph the user goes on in keeps the source's spelling,
    // and the new empty one before it is the engine's.
    // Backspace at the start of the paragraph after the text the body starts with: the paragraph's text
    // goes on at the end of that text, its id on an anchor there, and the line break that ends it stays.
    const QString joined = expectUndoRedo(original, second, backspace);
    EXPECT_TRUE(joined.contains(QLatin1String("holds them.<a id=\"second\"></a>Each reader"))) << joined.toStdString();
    EXPECT_TRUE(joined.contains(QLatin1String("read in parts.\n<P>\nA reader"))) << joined.toStdString();
    // A block at a caret in a table that stands in a paragraph (as such a page's parser keeps it) goes in
    // the cell, after the inline element the caret is in.
    const Place cell{"a cell of a table in a paragraph", "caret('body', 'inherited', 3)"};
    const Command div{QStringLiteral("DIV"), QStringLiteral("btnWYSIWYGDiv")};
    const Command table{QStringLiteral("Table"), QStringLiteral("btnWYSIWYGTable")};
    for (const Command &command : {div, table}) {
        const QString written = expectUndoRedo(original, cell, command);
        EXPECT_TRUE(written.contains(QLatin1String("<TD><B>Methods inherited from class Object</B><")))
            << written.toStdString();
    }
    const Command enter{QStringLiteral("Return"), {}, {}, -1, QStringLiteral("\r")};
    const QString entered = expectUndoRedo(original, second, enter);
    EXPECT_TRUE(entered.contains(QLatin1String("<P id=\"second\">\nEach reader"))) << entered.toStdString();
    // So too when the new block's start tag is the same as the paragraph's.
    const QString note =
        expectUndoRedo(original, {"the start of a paragraph of a class", "caret('body', 'Close a reader', 0)"}, enter);
    EXPECT_TRUE(note.contains(QLatin1String("<P ALIGN=center CLASS=note>Close a reader"))) << note.toStdString();
    // Every block of the page at once.
    mostChangedLines = -1;
    expectUndoRedo(original, {"the whole page", "window.getSelection().selectAllChildren(document.body)"}, h2);
    report("capitals");
}

// The details of a method as such a generator wrote them: terms and descriptions never closed. A term that
// takes in the rest of the description after it (a selection from one into the other, typed over, pasted
// over or deleted) ends where the description did, and the source still leaves that end out.
TEST_F(VisualUndoRedoTest, ATermJoinedWithTheDescriptionAfterIt)
{
    const QString original = testsupport::readFixture(QStringLiteral("undo/terms.html"));
    ASSERT_FALSE(original.isEmpty());
    openPage(original);
    const Place intoNext{"from a term into the description after it",
                         "extent('dl dl', 'Parameters:', 4, 'dl dl', 'bundle', 3)"};
    const Place intoLast{"from a term into the last description",
                         "extent('dl dl', 'Returns:', 3, 'dl dl', 'the entry', 4)"};
    const Command commands[] = {
        {QStringLiteral("typing"), {}, {}, -1, QStringLiteral("x")},
        {QStringLiteral("a paste of one line"), {}, {}, -1, QStringLiteral("\x16"), QStringLiteral("yz")},
        {QStringLiteral("Backspace"), {}, {}, -1, QStringLiteral("\b")},
    };
    mostChangedLines = 1;
    for (const Command &command : commands) {
        for (const Place &place : {intoNext, intoLast}) {
            const QString written = expectUndoRedo(original, place, command);
            EXPECT_FALSE(written.contains(QLatin1String("</dt>"), Qt::CaseInsensitive)) << written.toStdString();
        }
    }
    report("terms");
}

// Text typed or pasted beside the line break that ends a start tag or comes before the next block's (a
// paragraph in capitals whose end tag is left out, a listing after it) keeps that line break where it was,
// in the command's source and after its Redo by either key.
TEST_F(VisualUndoRedoTest, TypingBesideALineBreakAtABlocksEdge)
{
    const QString original = testsupport::readFixture(QStringLiteral("undo/line-ends.html"));
    ASSERT_FALSE(original.isEmpty());
    openPage(original);
    const Command typing{QStringLiteral("typing"), {}, {}, -1, QStringLiteral(" zq")};
    const Command pasteOne{
        QStringLiteral("a paste of one line"), {}, {}, -1, QStringLiteral("\x16"), QStringLiteral("zq")};
    const Command pasteTwo{
        QStringLiteral("a paste of two lines"), {}, {}, -1, QStringLiteral("\x16"), QStringLiteral("zq\nxy")};
    const Place start{"the start of a paragraph whose start tag ends a line", "caret('body', 'To compile', 0)"};
    const Place beforeListing{"the end of a paragraph before a listing", "caret('body', 'look like:', 10)"};
    const Place beforeParagraph{"the end of a paragraph before the next one", "caret('body', 'in order', 8)"};
    const Place beforeEndTag{"the end of a paragraph before its end tag on a line of its own",
                             "caret('body', 'the strings.', 12)"};
    // A paste of two lines makes a paragraph of the second, and the line break stays after both.
    const struct {
        Place place;
        Command command;
        const char *written; // a pattern the source the command wrote matches
    } cases[] = {
        {start, typing, "<P>\\n &nbsp;zqTo compile"},
        {start, pasteOne, "<P>\\n zqTo compile"},
        {start, pasteTwo, "<P>\\n zq</p><p>xyTo compile"},
        {beforeListing, typing, "look like: zq(</p>)?\\n<PRE>"},
        {beforeListing, pasteOne, "look like:zq(</p>)?\\n<PRE>"},
        {beforeListing, pasteTwo, "look like:zq(</p>)?<p>xy</p>\\n<PRE>"},
        {beforeParagraph, typing, "in order zq(</p>)?\\n<P>"},
        {beforeParagraph, pasteOne, "in orderzq(</p>)?\\n<P>"},
        {beforeParagraph, pasteTwo, "in orderzq(</p>)?<p>xy</p>\\n<P>"},
        {beforeEndTag, pasteOne, "strings.zq\\n</p>"},
    };
    mostChangedLines = 1;
    for (const auto &c : cases) {
        const QString written = expectUndoRedo(original, c.place, c.command);
        EXPECT_TRUE(written.contains(QRegularExpression(QString::fromUtf8(c.written))))
            << c.command.name.toStdString() << " at " << c.place.name << ":" << difference(written, original);
    }
    report("typing beside line breaks");
}

// Return at the start of a block nested in another whose start tags the new blocks repeat: the blocks the
// user goes on in keep the source's start tags, the new empty ones are the engine's.
TEST_F(VisualUndoRedoTest, ReturnAtTheStartOfNestedBlocks)
{
    const QString original = testsupport::readFixture(QStringLiteral("undo/nested.html"));
    ASSERT_FALSE(original.isEmpty());
    openPage(original);
    const Command enter{QStringLiteral("Return"), {}, {}, -1, QStringLiteral("\r")};
    const struct {
        Place place;
        const char *kept;
    } cases[] = {
        {{"a paragraph in a list item", "caret('ul', 'Read the', 0)"}, "<LI><P>Read the records."},
        {{"a paragraph of a class in an item of that class", "caret('ol', 'Close', 0)"},
         "<LI CLASS=step><P CLASS=step>Close the ledger."},
    };
    mostChangedLines = 1;
    for (const auto &c : cases) {
        const QString written = expectUndoRedo(original, c.place, enter);
        EXPECT_TRUE(written.contains(QLatin1String(c.kept))) << c.place.name << ": " << written.toStdString();
    }
    report("nested blocks");
}

// A class page as an old API documentation generator wrote it: tables of navigation and summaries with
// no tbody, a class heading in a list of definitions closed inside a listing, paragraphs never closed, the
// last list of definitions left open. A command at the start of any of its blocks changes only that block.
TEST_F(VisualUndoRedoTest, AnApiClassPageInCapitals)
{
    const QString original = testsupport::readFixture(QStringLiteral("undo/api-class.html"));
    ASSERT_FALSE(original.isEmpty());
    openPage(original);
    Command h2{QStringLiteral("H2"), QString(), QStringLiteral("popWYSIWYGHeading")};
    h2.row = 3;
    const Command indent{QStringLiteral("Indent"), QStringLiteral("btnWYSIWYGIndent")};
    const Command backspace{QStringLiteral("Backspace"), {}, {}, -1, QStringLiteral("\b")};
    const Command del{QStringLiteral("Delete"), {}, {}, -1, QStringLiteral("\x7f")};
    const Place places[] = {
        {"a paragraph after the class heading", "caret('body', 'Each writer', 0)"},
        {"a paragraph after a summary table", "caret('body', 'A writer flushes', 0)"},
        {"a description in a list of definitions", "caret('body', 'Makes a writer of the records.', 0)"},
        {"a description in the list left open", "caret('body', 'Writes one record', 0)"},
        {"a paragraph after the list that closed a listing", "caret('body', 'class writes', 0)"},
        {"the last description of the page", "caret('body', ' - the record', 3)"},
        {"a table cell", "caret('body', 'Makes a writer.', 0)"},
        {"the class heading in a listing", "caret('body', 'extends java', 0)"},
    };
    mostChangedLines = 8;
    for (const Command &command : {h2, indent, backspace, del})
        for (const Place &place : places)
            expectUndoRedo(original, place, command);
    report("an API class page");
}

// A reference manual page as gtk-doc writes it, XHTML read as HTML: "<a name=x/>" before a function's
// name stays open, so the engine opens the anchor again at the start of the listing that follows the
// heading; a navigation table without tbody holds an "<img .../>". A command on the listing changes only
// the listing's line, in the source's spelling everywhere else.
TEST_F(VisualUndoRedoTest, AListingAfterAnAnchorLeftOpen)
{
    const QString original = testsupport::readFixture(QStringLiteral("undo/reference-manual.html"));
    ASSERT_FALSE(original.isEmpty());
    openPage(original);
    const Command link{QStringLiteral("Link"), QStringLiteral("btnWYSIWYGLink")};
    const Command right{QStringLiteral("Align Right"), QStringLiteral("btnWYSIWYGAlignRight")};
    const Command center{QStringLiteral("Align Center"), QStringLiteral("btnWYSIWYGAlignCenter")};
    const struct {
        Place place;
        Command command;
        const char *written;
    } cases[] = {
        {{"a word of a listing", "extent('body', 'int\ttreeDump', 0, 'body', 'int\ttreeDump', 3)"},
         link,
         "<pre class=\"programlisting\"><a href=\"https://example.com/more\">more</a>\ttreeDump\t\t\t(FILE"},
        {{"a caret at the end of a listing", "caret('body', 'const char * filename)', 22)"},
         right,
         "<pre class=\"programlisting\" style=\"text-align: right;\">void\ttreeSave\t\t(<a "},
        {{"a word of a listing", "extent('body', 'treeSave\t', 0, 'body', 'treeSave\t', 8)"},
         center,
         "<pre class=\"programlisting\" style=\"text-align: center;\">void\ttreeSave\t\t(<a "},
    };
    mostChangedLines = 1;
    for (const auto &c : cases) {
        const QString written = expectUndoRedo(original, c.place, c.command);
        EXPECT_TRUE(written.contains(QString::fromUtf8(c.written))) << c.place.name << ": " << written.toStdString();
    }
    report("a listing after an anchor left open");
}

// A page of old generated documentation that writes characters as references (numeric, named, in
// capitals) and spaces as no-break spaces beside its words. A command that rewrites blocks writes each of
// their characters as the source did; a link on a word beside a no-break space leaves the white space
// around it as it was.
TEST_F(VisualUndoRedoTest, ReferencesAndNoBreakSpacesStayAsWritten)
{
    const QString original = testsupport::readFixture(QStringLiteral("undo/references.html"));
    ASSERT_FALSE(original.isEmpty());
    openPage(original);
    const auto references = [](const QString &text) {
        QStringList all;
        static const QRegularExpression reference(QStringLiteral("&#?[A-Za-z0-9]+;"));
        for (auto it = reference.globalMatch(text); it.hasNext();)
            all << it.next().captured();
        return all;
    };
    Command h2{QStringLiteral("H2"), QString(), QStringLiteral("popWYSIWYGHeading")};
    h2.row = 3;
    const Command list{QStringLiteral("List"), QStringLiteral("btnWYSIWYGList")};
    const Place twoBlocks{"text after a listing into the next paragraph",
                          "extent('body', 'For the new', 2, 'body', 'Compile it', 2)"};
    const Place whole{"the whole page", "window.getSelection().selectAllChildren(document.body)"};
    const Place intro{"a paragraph into the text after its listing",
                      "extent('#intro', 'Caf', 1, 'body', 'For the new', 3)"};
    const Command para{QStringLiteral("P"), QStringLiteral("btnWYSIWYGParagraph")};
    const struct {
        Place place;
        Command command;
    } blocks[] = {
        {twoBlocks, list}, {twoBlocks, h2}, {twoBlocks, para}, {intro, list}, {intro, h2}, {whole, h2}, {whole, list},
    };
    for (const auto &c : blocks) {
        const QString written = expectUndoRedo(original, c.place, c.command);
        EXPECT_EQ(references(written), references(original))
            << c.command.name.toStdString() << " at " << c.place.name << ":" << difference(written, original);
    }

    const Command link{QStringLiteral("Link"), QStringLiteral("btnWYSIWYGLink")};
    const struct {
        Place place;
        const char *written;
    } links[] = {
        {{"a word between no-break spaces after a space", "select('body', 'INNER')"},
         "SUMMARY: &nbsp;<a href=\"https://example.com/more\">more</a>&nbsp;|&nbsp;<A HREF=\"#fields\">"},
        {{"words between no-break spaces and line ends", "select('body', 'PREV CLASS')"},
         "<FONT SIZE=\"-2\">\n&nbsp;<a href=\"https://example.com/more\">more</a>&nbsp;\n&nbsp;NEXT CLASS"},
        {{"a word after a no-break space", "extent('body', 'static', 7, 'body', 'static', 11)"},
         "<CODE>static&nbsp;<a href=\"https://example.com/more\">more</a>.lang.String</CODE>"},
    };
    for (const auto &c : links) {
        const QString written = expectUndoRedo(original, c.place, link);
        EXPECT_TRUE(written.contains(QString::fromUtf8(c.written)))
            << c.place.name << ":" << difference(written, original);
    }
    report("references and no-break spaces");
}

// Pages of Debian's documentation (old markup written in capitals, tags over several lines, XHTML): the
// commands over every block, over two blocks, and the keys at the start and in the middle of one.
// Size and Font Family over a selection from one block into another (a paragraph, items, cells, a listing,
// a description never closed): each block's part gets a span of its own, and no block is split, copied or
// held in a span; a cell's line break before its no-break spaces stays.
TEST_F(VisualUndoRedoTest, SizeAndFontOverSeveralBlocks)
{
    const Place itemPlaces[] = {
        {"from one list item into the next", "extent('#way1', 'golf', 2, '#way2', 'india', 2)"},
        {"from a paragraph of an item over a list into the next item", "extent('#q1', 'bravo', 2, '#way1', 'golf', 2)"},
        {"from a paragraph into a table cell", "extent('#p1', 'november', 3, '.table td', 'romeo', 2)"},
        {"from a listing into a description", "extent('pre', 'uniform', 3, 'dd', 'victor', 2)"},
        {"from a cell of a table over a line into the next table",
         "extent('#fields', 'static', 6, '#inherited', 'inherited', 3)"},
        {"from one cell into the next", "extent('#fields', 'static', 6, '#fields', 'verbose', 3)"},
    };
    // A page in quirks mode keeps its tables inside the paragraph open before them.
    const Place quirksPlaces[] = {
        {"from a cell of a table in a paragraph into the next table",
         "extent('table', 'static', 6, 'table + a + table', 'inherited', 3)"},
    };
    const struct {
        const char *fixture;
        std::vector<Place> places;
    } pages[] = {
        {"undo/items.html", {std::begin(itemPlaces), std::end(itemPlaces)}},
        {"undo/table-in-paragraph.html", {std::begin(quirksPlaces), std::end(quirksPlaces)}},
    };
    // The rows of the size and font popups, once the window is there.
    const auto popupRows = [this] {
        std::vector<Command> rows;
        for (const auto &[popup, row] :
             {std::pair{"popWYSIWYGFontSize", "12px"}, std::pair{"popWYSIWYGFontFamily", "Helvetica (Sans-serif)"}}) {
            auto *box = w->controlAs<QComboBox>(QLatin1String(popup));
            EXPECT_NE(box, nullptr);
            const int index = box ? box->findText(QLatin1String(row)) : -1;
            EXPECT_GE(index, 0) << row;
            rows.push_back({QLatin1String(row), QString(), QLatin1String(popup), index});
        }
        return rows;
    };
    const QRegularExpression blockTag(QStringLiteral("</?(p|pre|dl|dd|li|ul|ol|table|tbody|tr|td|div)\\b"),
                                      QRegularExpression::CaseInsensitiveOption);
    const QRegularExpression lineBreak(QStringLiteral("<br\\b"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpression styled(QStringLiteral("<span style=\"font-[^\"]*\">(.*?)</span>"),
                                    QRegularExpression::DotMatchesEverythingOption);
    const auto count = [](const QRegularExpression &re, const QString &text) {
        int n = 0;
        for (auto it = re.globalMatch(text); it.hasNext(); it.next())
            ++n;
        return n;
    };
    for (const auto &page : pages) {
        const QString original = testsupport::readFixture(QLatin1String(page.fixture));
        ASSERT_FALSE(original.isEmpty()) << page.fixture;
        openPage(original);
        shown.clear();
        for (const Command &command : popupRows()) {
            for (const Place &place : page.places) {
                const QString written = expectUndoRedo(original, place, command);
                SCOPED_TRACE(command.name.toStdString() + " " + place.name + ": " + written.toStdString());
                EXPECT_EQ(count(blockTag, written), count(blockTag, original));
                EXPECT_EQ(count(lineBreak, written), count(lineBreak, original));
                EXPECT_GE(count(styled, written), 2);
                for (auto it = styled.globalMatch(written); it.hasNext();) {
                    const QString inside = it.next().captured(1);
                    EXPECT_FALSE(inside.contains(blockTag)) << inside.toStdString();
                }
            }
        }
    }
    report("size and font over blocks");
}

// A line break over a selection from one list item into the next: the text the join moves keeps its own
// markup, and nothing else of the page changes.
TEST_F(VisualUndoRedoTest, ABreakOverTwoListItems)
{
    const QString original = testsupport::readFixture(QStringLiteral("undo/items.html"));
    ASSERT_FALSE(original.isEmpty());
    openPage(original);
    const Command lineBreak{QStringLiteral("Insert Break"), QStringLiteral("btnWYSIWYGBR")};
    const struct {
        Place place;
        const char *written;
    } cases[] = {
        {{"from inside one item into the next", "extent('#way1', 'golf', 2, '#way2', 'dangerous', 3)"},
         "<li id=\"way1\">the correct way is to go<br><a id=\"way2\"></a>gerous way is <strong>india</strong> "
         "juliet. See <a\n        href=\"k.html\">kilo</a> and <a href=\"l.html\">lima</a></li>"},
        // At the end of the item a second line break makes the new line show.
        {{"from inside one item to the end of the next", "extent('#way1', 'golf', 2, '#way2', 'lima', 4)"},
         "<li id=\"way1\">the correct way is to go<br><br><a id=\"way2\"></a></li>"},
    };
    mostChangedLines = 3;
    for (const auto &c : cases) {
        const QString written = expectUndoRedo(original, c.place, lineBreak);
        EXPECT_TRUE(written.contains(QString::fromUtf8(c.written))) << c.place.name << ": " << written.toStdString();
        EXPECT_FALSE(written.contains(QLatin1String("style="))) << written.toStdString();
    }
    report("break over items");
}

// Return, or a paste of two lines, in a paragraph of a list item that holds more (a list after it, the
// item's heading words before it): the new paragraph stands right after the one split, in the same item.
TEST_F(VisualUndoRedoTest, ReturnInAParagraphOfAListItem)
{
    const QString original = testsupport::readFixture(QStringLiteral("undo/items.html"));
    ASSERT_FALSE(original.isEmpty());
    openPage(original);
    const Command enter{QStringLiteral("Return"), {}, {}, -1, QStringLiteral("\r")};
    const Command paste{
        QStringLiteral("a paste of two lines"), {}, {}, -1, QStringLiteral("\x16"), QStringLiteral("one\ntwo")};
    const Place start{"the start of the paragraph", "caret('#q1', 'alpha', 0)"};
    const Place middle{"the middle of the paragraph", "caret('#q1', 'bravo', 5)"};
    const Place end{"the end of the paragraph", "caret('#q1', 'charlie', 7)"};
    const struct {
        Place place;
        Command command;
        const char *written;
    } cases[] = {
        {middle, enter, "<p id=\"q1\">alpha bravo</p><p> charlie</p>\n    <ul>"},
        {start, enter, "<p><br></p><p id=\"q1\">alpha bravo charlie</p>\n    <ul>"},
        {end, enter, "<p id=\"q1\">alpha bravo charlie</p><p><br></p>\n    <ul>"},
        {middle, paste, "<p id=\"q1\">alpha bravoone</p><p>two charlie</p>\n    <ul>"},
        {start, paste, "<p id=\"q1\">one</p><p>twoalpha bravo charlie</p>\n    <ul>"},
        {end, paste, "<p id=\"q1\">alpha bravo charlieone</p><p>two</p>\n    <ul>"},
        // The item's last paragraph, after the item's heading words.
        {{"the middle of a paragraph after an item's heading words", "caret('#q2', 'tango', 5)"},
         enter,
         "<li><em>Encoding</em>\n    <p id=\"q2\">sierra tango</p><p> uniform</p>\n  </li>"},
    };
    mostChangedLines = 1;
    for (const auto &c : cases) {
        const QString written = expectUndoRedo(original, c.place, c.command);
        EXPECT_TRUE(written.contains(QString::fromUtf8(c.written)))
            << c.command.name.toStdString() << " at " << c.place.name << ": " << written.toStdString();
    }
    report("return in an item's paragraph");
}

TEST_F(VisualUndoRedoTest, RealPages)
{
    const QString blocks = QStringLiteral(
        "var blocks = Array.from(document.body.querySelectorAll('p, li, dd, h2, h3')).filter(function (b) {"
        "  return b.isContentEditable && /\\S{6}/.test(b.textContent); });"
        "function textIn(b) {"
        "  var walker = document.createTreeWalker(b, NodeFilter.SHOW_TEXT), t;"
        "  while ((t = walker.nextNode())) if (t.data.trim().length > 4) return t;"
        "  throw new Error('no text'); }"
        "var first = textIn(blocks[0]), second = textIn(blocks[1]);"
        "var lead = second.data.search(/\\S/);");
    const std::string twoBlocks =
        (blocks
         + QStringLiteral(
             "window.getSelection().setBaseAndExtent(first, first.data.search(/\\S/) + 2, second, lead + 2)"))
            .toStdString();
    const std::string start =
        (blocks + QStringLiteral("window.getSelection().setBaseAndExtent(second, lead, second, lead)")).toStdString();
    const std::string middle =
        (blocks + QStringLiteral("window.getSelection().setBaseAndExtent(second, lead + 3, second, lead + 3)"))
            .toStdString();
    Command h2{QStringLiteral("H2"), QString(), QStringLiteral("popWYSIWYGHeading")};
    h2.row = 3;
    const Command div{QStringLiteral("DIV"), QStringLiteral("btnWYSIWYGDiv")};
    const Command enter{QStringLiteral("Return"), {}, {}, -1, QStringLiteral("\r")};
    const Command backspace{QStringLiteral("Backspace"), {}, {}, -1, QStringLiteral("\b")};
    const struct {
        Place place;
        Command command;
    } cases[] = {
        {{"the whole page", "window.getSelection().selectAllChildren(document.body)"}, h2},
        {{"two blocks", twoBlocks.c_str()}, div},
        {{"the start of a block", start.c_str()}, enter},
        {{"the start of a block", start.c_str()}, backspace},
        {{"the middle of a block", middle.c_str()}, enter},
    };
    for (const char *page : {"legacy-xhtml-latin1.html", "pages/libsdl1.2-dev/html/guideinput.html",
                             "pages/lynx-common/lynx_help_main.html"}) {
        SCOPED_TRACE(page);
        const QString original =
            QString::fromUtf8(testsupport::readBytes(testsupport::corpusPath(QLatin1String(page))));
        ASSERT_FALSE(original.isEmpty()) << page;
        openPage(original, QFileInfo(QLatin1String(page)).fileName());
        shown.clear();
        for (const auto &c : cases)
            expectUndoRedo(original, c.place, c.command);
    }
    report("real pages");
}

// A reference page of generated XHTML (read as HTML): a block or a video over a word of a parameter's description
// in a table cell keeps the spaces around the word on Undo and Redo; a link on a word of a listing after
// a heading whose anchor only names a place (and which the parser leaves open) is a new link on that word:
// the parser's copy of the anchor is none of the source's.
TEST_F(VisualUndoRedoTest, AReferencePageOfNamedAnchorsAndParameterTables)
{
    const QString original = testsupport::readFixture(QStringLiteral("undo/parameters.html"));
    ASSERT_FALSE(original.isEmpty());
    openPage(original);
    const Place words[] = {
        {"a word of a table cell", "select('body', 'HTML buffer')"},
        {"the last word of a table cell", "extent('body', 'the document', 4, 'body', 'the document', 12)"}};
    const struct {
        Command command;
        const char *written;
    } blocks[] = {
        {{QStringLiteral("Table"), QStringLiteral("btnWYSIWYGTable")}, "<td>the <table"},
        {{QStringLiteral("Form"), QStringLiteral("btnWYSIWYGForm")}, "<td>the <form"},
        {{QStringLiteral("Video"), QStringLiteral("btnWYSIWYGVideo")}, "<td>the <video"},
    };
    mostChangedLines = 1;
    for (const Place &word : words)
        for (const auto &c : blocks) {
            const QString written = expectUndoRedo(original, word, c.command);
            EXPECT_TRUE(written.contains(QString::fromUtf8(c.written)))
                << c.command.name.toStdString() << ": " << difference(written, original);
        }

    const Command link{QStringLiteral("Link"), QStringLiteral("btnWYSIWYGLink")};
    const struct {
        Place place;
        const char *written;
    } links[] = {
        {{"a word of a listing after an anchor left open", "select('pre', 'docDump')"},
         "<pre class=\"programlisting\">int\t<a href=\"https://example.com/more\">more</a>\t\t\t(more, <a "},
        // The dialog's text is the selected word: the selection itself becomes the link.
        {{"the selected word of the link's text in a listing", "select('pre', 'more')"},
         "docDump\t\t\t(<a href=\"https://example.com/more\">more</a>, <a "},
    };
    for (const auto &c : links) {
        const QString written = expectUndoRedo(original, c.place, link);
        EXPECT_TRUE(written.contains(QString::fromUtf8(c.written)))
            << c.place.name << ":" << difference(written, original);
    }
    report("a reference page of named anchors and parameter tables");
}

// A page of generated reference documentation: descriptions of arguments in the cells of a table, a note
// in a table, code with no-break spaces in a cell and in a listing, a listing with a description after it.
// Keys over a selection from one cell into another, or from a paragraph into a cell, leave the cells
// apart and are one Undo step; over a selection from a listing into its description they leave the two
// blocks apart too; typing beside a no-break space in code keeps it.
TEST_F(VisualUndoRedoTest, KeysOverCellsAndTheEndOfAListing)
{
    const QString original = testsupport::readFixture(QStringLiteral("undo/cells.html"));
    ASSERT_FALSE(original.isEmpty());
    openPage(original);
    const Command typing{QStringLiteral("typing"), {}, {}, -1, QStringLiteral(" xy")};
    const Command paste{
        QStringLiteral("a paste of one line"), {}, {}, -1, QStringLiteral("\x16"), QStringLiteral("xy")};
    const Command backspace{QStringLiteral("Backspace"), {}, {}, -1, QStringLiteral("\b")};
    const Command del{QStringLiteral("Delete"), {}, {}, -1, QStringLiteral("\x7f")};
    const Place cells{"from one cell into a cell of the next row",
                      "extent('table', 'the current', 11, '#enc', 'encoding', 8)"};
    const Place intoCell{"from a paragraph into a paragraph in a cell",
                         "extent('#text', 'element is', 10, '.note', 'the string', 10)"};
    const Place listing{"from a listing into the description after it",
                        "extent('#code', 'bundle,', 3, 'dd', 'the entry', 4)"};
    const struct {
        Place place;
        Command command;
        const char *written;
    } cases[] = {
        {cells, typing, "<td>the current xy</td></tr><tr><td></td><td id=\"enc\"> string (unused)</td>"},
        {cells, paste, "<td>the currentxy</td></tr><tr><td></td><td id=\"enc\"> string (unused)</td>"},
        {cells, backspace, "<td>the current</td></tr><tr><td></td><td id=\"enc\"> string (unused)</td>"},
        {cells, del, "<td>the current</td></tr><tr><td></td><td id=\"enc\"> string (unused)</td>"},
        {intoCell, typing, "an element is xy</p>"},
        {intoCell, backspace, " it returns, you must use"},
        {listing, typing, "int rc = write(bun xy</pre>\n<dl>\n<dd>entry of <var>name</var> to the bundle.</dd>"},
        {listing, paste, "int rc = write(bunxy</pre>\n<dl>\n<dd>entry of <var>name</var> to the bundle.</dd>"},
        {listing, backspace, "int rc = write(bun</pre>\n<dl>\n<dd>entry of <var>name</var> to the bundle.</dd>"},
        {listing, del, "int rc = write(bun</pre>\n<dl>\n<dd>entry of <var>name</var> to the bundle.</dd>"},
        {{"after a word before a no-break space in code in a cell", "caret('code', 'String', 6)"},
         typing,
         "java.lang.String xy&nbsp;name)</code>"},
        {{"after a word before a no-break space in a listing", "caret('#code', 'bundle,', 7)"},
         typing,
         "write(bundle, xy&nbsp;name);"},
    };
    for (const auto &c : cases) {
        const QString written = expectUndoRedo(original, c.place, c.command);
        EXPECT_TRUE(written.contains(QString::fromUtf8(c.written)))
            << c.command.name.toStdString() << " " << c.place.name << ":" << difference(written, original);
    }
    report("cells and listings");
}

} // namespace
