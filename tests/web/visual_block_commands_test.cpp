// The visual toolbar's block commands (Heading, Indent, Outdent, List, the alignments, HR) and Return in a
// listing change only the block the user meant. Each command runs at each caret place of a small page and
// at places of real pages; the whole saved source is then compared with the original (only the block the
// command acts on may differ), ids stay unique, and one page Undo gives back the page as it was, attribute
// order included, and with it the source.

#include "dialogs/input/input_dialog.h"
#include "dialogs/list/list_dialog.h"
#include "dialogs/video/video_dialog.h"
#include "document/new_document.h"
#include "platform/source_editor.h"
#include "platform/tab_bar.h"
#include "support/saved_source.h"
#include "support/visual_page.h"
#include "visual/editable_page.h"
#include "visual/sync.h"
#include "visual/visual_scripts.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <functional>

namespace {

using testsupport::difference;
using testsupport::expectedSource;
using testsupport::repeatedIds;
using testsupport::ScriptedPrompts;

// A command as the user gives it: a toolbar button (with the answers of its dialog), a popup row, or keys
// typed (see type()).
struct Command {
    const char *name;
    const char *handler; // a button's handler, or nullptr for a row of the heading popup
    const char *row;
    std::function<void(ScriptedPrompts &)> answers;
    const char *keys = nullptr;
};

Command button(const char *name, const char *handler)
{
    return {name, handler, nullptr, {}};
}
Command heading(const char *row)
{
    return {row, nullptr, row, {}};
}
Command list(const char *name, const char *code)
{
    return {name, "btnWYSIWYGList_Pressed", nullptr,
            [code](ScriptedPrompts &p) { p.expectDialog<ListRequest>({.code = QString::fromLatin1(code)}); }};
}

const Command kH3 = heading("H3"), kNone = heading("None");
const Command kIndent = button("Indent", "btnWYSIWYGIndent_Pressed");
const Command kOutdent = button("Outdent", "btnWYSIWYGOutdent_Pressed");
const Command kBulleted = list("List ul", "ul"), kNumbered = list("List ol", "ol");
const Command kRemoveList = list("Remove List", "remove");
const Command kCenter = button("Center", "btnWYSIWYGAlignCenter_Pressed");
const Command kRule = button("HR", "btnWYSIWYGHR_Pressed");

class VisualBlockCommandsTest : public visualtest::SavedPageTest {
protected:
    // Shows text on the WYSIWYG tab, as the loaded document.
    void showVisual(const QString &text)
    {
        shown = text;
        SavedPageTest::showVisual(text);
    }
    void give(const Command &command)
    {
        if (command.answers)
            command.answers(prompts.get());
        if (command.keys) {
            type(QString::fromUtf8(command.keys));
            return;
        }
        w->clearFocus();
        if (command.handler) {
            ASSERT_TRUE(w->invokeHandler(QString::fromLatin1(command.handler)));
            return;
        }
        auto *box = w->controlAs<QComboBox>(QStringLiteral("popWYSIWYGHeading"));
        ASSERT_NE(box, nullptr);
        const int row = box->findText(QString::fromLatin1(command.row));
        ASSERT_GE(row, 0);
        ASSERT_TRUE(testsupport::chooseFromList(box, row));
    }
    void pageUndo()
    {
        QAction *undo = w->menuItem(QStringLiteral("EditUndo"));
        ASSERT_NE(undo, nullptr);
        undo->trigger();
    }

    // Gives the command at the selection on the page text and checks the saved source against expected
    // (the original for a command that changes nothing there), the ids, and that undoSteps page Undos give
    // the page back exactly (and the source its original).
    void expectCommand(const QString &original, const char *selection, const Command &command, const QString &expected,
                       int undoSteps = 1)
    {
        const bool changes = expected != original;
        runCommand(original, selection, command, undoSteps, [&](const QString &saved, bool changed) {
            EXPECT_EQ(changed, changes);
            EXPECT_TRUE(saved == expected) << difference(saved, expected);
        });
    }
    // The same where only a span of the original (from its one occurrence of start to the first end after
    // it) may change, if anything changes.
    void expectWithin(const QString &original, const char *selection, const Command &command, const char *start,
                      const char *end)
    {
        const QString startText = QString::fromUtf8(start), endText = QString::fromUtf8(end);
        ASSERT_EQ(original.count(startText), 1) << start;
        const qsizetype from = original.indexOf(startText);
        const qsizetype to = original.indexOf(endText, from);
        ASSERT_GE(to, 0) << end;
        const QString head = original.left(from), tail = original.mid(to + endText.size());
        runCommand(original, selection, command, 1, [&](const QString &saved, bool changed) {
            if (!changed) {
                EXPECT_TRUE(saved == original) << difference(saved, original);
            }
            EXPECT_TRUE(saved.startsWith(head)) << "before the block:" << difference(saved.left(head.size()), head);
            EXPECT_TRUE(saved.endsWith(tail)) << "after the block:" << difference(saved.right(tail.size()), tail);
        });
    }
    void runCommand(const QString &original, const char *selection, const Command &command, int undoSteps,
                    const std::function<void(const QString &saved, bool changed)> &check)
    {
        // A page given back whole by the last Undo is used again as it stands.
        if (shown != original || w->tabPane()->SelectedIndex() != 1)
            showVisual(original);
        shown.clear();
        eval(QString::fromUtf8(selection) + QStringLiteral("; return '';"));
        const QString before = body();
        give(command);
        const QString after = body();
        EXPECT_FALSE(after.contains(QLatin1String("zovezur"))) << after.toStdString();
        EXPECT_TRUE(viewHasFocus());
        ASSERT_TRUE(SyncFromWYSIWYGToHTML(*w).ok);
        const QString saved = source();
        check(saved, after != before);
        // The saved file reads back as the page shows it: it holds only nesting the parser keeps (the page
        // shows every folded section open).
        const QString reparsed =
            eval(QStringLiteral("var read = new DOMParser().parseFromString('")
                 + EscapeForJavaScript(makeEditablePageText(saved))
                 + QStringLiteral("', 'text/html').body;"
                                  "read.querySelectorAll('details').forEach(function (d) { d.open = true; });"
                                  "return read.innerHTML === document.body.innerHTML ? '' : read.innerHTML;"));
        EXPECT_TRUE(reparsed.isEmpty()) << "read back:" << difference(reparsed, after);
        EXPECT_EQ(repeatedIds(saved), repeatedIds(original));
        if (after == before) {
            shown = original;
            return;
        }
        for (int step = 0; step < undoSteps; ++step)
            pageUndo();
        const QString restored = body();
        EXPECT_TRUE(restored == before) << "page Undo:" << difference(restored, before);
        ASSERT_TRUE(SyncFromWYSIWYGToHTML(*w).ok);
        EXPECT_TRUE(source() == original) << "after Undo:" << difference(source(), original);
        if (redo) {
            for (int step = 0; step < undoSteps; ++step)
                eval(QStringLiteral("document.execCommand('redo', false, null); return '';"));
            EXPECT_TRUE(body() == after) << "page Redo:" << difference(body(), after);
            ASSERT_TRUE(SyncFromWYSIWYGToHTML(*w).ok);
            EXPECT_TRUE(source() == saved) << "after Redo:" << difference(source(), saved);
            for (int step = 0; step < undoSteps; ++step)
                pageUndo();
            ASSERT_TRUE(SyncFromWYSIWYGToHTML(*w).ok);
            if (source() != original)
                return;
        }
        if (restored == before && source() == original)
            shown = original;
    }
    bool viewHasFocus() const
    {
        QWidget *f = w->focusWidget();
        return f && (f == view || view->isAncestorOf(f) || f == view->focusProxy());
    }

    // Sends keys to the visual view as the user types them ("\r" is Return, "\b" Backspace, "\x7f" Delete) and
    // waits for the page to show the change. A key that is to change nothing is followed by a letter, which
    // shows where the caret went once the key was handled.
    void type(const QString &keys)
    {
        focusPage();
        if (HasFatalFailure())
            return;
        QWidget *target = view->focusProxy() ? view->focusProxy() : view;
        for (qsizetype i = 0; i < keys.size(); ++i) {
            const QChar c = keys[i];
            const QString before = body();
            int key = int(c.toUpper().unicode());
            QString text(c);
            if (c == QLatin1Char('\r'))
                key = Qt::Key_Return;
            else if (c == QLatin1Char('\b') || c == QLatin1Char('\x7f')) {
                key = c == QLatin1Char('\b') ? Qt::Key_Backspace : Qt::Key_Delete;
                text.clear();
            }
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
            QApplication::sendEvent(target, &press);
            QApplication::sendEvent(target, &release);
            const bool followed = text.isEmpty() && i + 1 < keys.size() && keys[i + 1].isLetter();
            if (!followed) {
                ASSERT_TRUE(testsupport::waitUntil([&] { return body() != before; })) << "key " << int(c.unicode());
            }
        }
    }

    QString shown;     // the document text of the page the visual view shows as loaded, if any
    bool redo = false; // whether the checks take in page Redo after the Undo
};

// The caret places of tests/fixtures/inserts/page.html, as the inserts test has them.
struct Place {
    const char *name;
    const char *selection;
};
const Place kPlaces[] = {
    {"start of a paragraph with id and class", "caret('#intro', 'Hello', 0)"},
    {"middle of a paragraph with id and class", "caret('#intro', 'world', 1)"},
    {"end of a paragraph with id and class", "caret('#intro', 'here', 4)"},
    {"a word selected in a paragraph", "select('#intro', 'world')"},
    {"an empty paragraph", "at('#blank', 0)"},
    {"a heading", "caret('#top', 'heading', 2)"},
    {"a definition term", "caret('#term', 'query', 3)"},
    {"a table cell", "caret('#cell', 'text', 2)"},
    {"inside pre code", "caret('#code', 'x =', 1)"},
    {"a list item", "caret('#item', 'item', 2)"},
};

const char kIntro[] = "<p id=\"intro\" class=\"lead\">Hello world and more words here</p>";
const char kBlank[] = "<p id=\"blank\"><br></p>";
const char kTop[] = "<h2 id=\"top\" class=\"title\">A heading here</h2>";
const char kTerm[] = "<dt id=\"term\">query</dt>";
const char kCell[] = "<td id=\"cell\" class=\"tint\">cell text</td>";
const char kListing[] = "<pre><code id=\"code\">let x = 1;\nlet y = 2;</code></pre>";
const char kList[] = "<ul>\n<li id=\"item\">list item</li>\n</ul>";

// What each command makes of each place: the source text there and what it becomes (the same text where
// the command has nothing to act on).
struct Outcome {
    const Command *command;
    const char *place;
    const char *from, *to;
    int undoSteps = 1;
};

#define QUOTE "<blockquote style=\"margin: 0 0 0 40px; border: none; padding: 0px;\">"
#define LISTING_CODE "<code id=\"code\">let x = 1;\nlet y = 2;</code>"

const Outcome kOutcomes[] = {
    // A heading keeps the block's attributes; in a term, a cell or an item it goes inside; a listing stays.
    {&kH3, "start of a paragraph with id and class", kIntro,
     "<h3 id=\"intro\" class=\"lead\">Hello world and more words here</h3>"},
    {&kH3, "middle of a paragraph with id and class", kIntro,
     "<h3 id=\"intro\" class=\"lead\">Hello world and more words here</h3>"},
    {&kH3, "end of a paragraph with id and class", kIntro,
     "<h3 id=\"intro\" class=\"lead\">Hello world and more words here</h3>"},
    {&kH3, "a word selected in a paragraph", kIntro,
     "<h3 id=\"intro\" class=\"lead\">Hello world and more words here</h3>"},
    {&kH3, "an empty paragraph", kBlank, "<h3 id=\"blank\"><br></h3>"},
    {&kH3, "a heading", kTop, "<h3 id=\"top\" class=\"title\">A heading here</h3>"},
    {&kH3, "a definition term", kTerm, "<dt id=\"term\"><h3>query</h3></dt>"},
    {&kH3, "a table cell", kCell, "<td id=\"cell\" class=\"tint\"><h3>cell text</h3></td>"},
    {&kH3, "inside pre code", kListing, kListing},
    {&kH3, "a list item", kList, "<ul>\n<li id=\"item\"><h3>list item</h3></li>\n</ul>"},
    // None gives the block a division with its attributes: a heading's id still names it.
    {&kNone, "middle of a paragraph with id and class", kIntro,
     "<div id=\"intro\" class=\"lead\">Hello world and more words here</div>"},
    {&kNone, "an empty paragraph", kBlank, "<div id=\"blank\"><br></div>"},
    {&kNone, "a heading", kTop, "<div id=\"top\" class=\"title\">A heading here</div>"},
    {&kNone, "a definition term", kTerm, "<dt id=\"term\"><div>query</div></dt>"},
    {&kNone, "a table cell", kCell, "<td id=\"cell\" class=\"tint\"><div>cell text</div></td>"},
    {&kNone, "inside pre code", kListing, kListing},
    {&kNone, "a list item", kList, "<ul>\n<li id=\"item\"><div>list item</div></li>\n</ul>"},
    // Indent quotes the one block; in a term or a cell its content; the first item of a list stays.
    {&kIndent, "start of a paragraph with id and class", kIntro,
     QUOTE "<p id=\"intro\" class=\"lead\">Hello world and more words here</p></blockquote>"},
    {&kIndent, "middle of a paragraph with id and class", kIntro,
     QUOTE "<p id=\"intro\" class=\"lead\">Hello world and more words here</p></blockquote>"},
    {&kIndent, "end of a paragraph with id and class", kIntro,
     QUOTE "<p id=\"intro\" class=\"lead\">Hello world and more words here</p></blockquote>"},
    {&kIndent, "a word selected in a paragraph", kIntro,
     QUOTE "<p id=\"intro\" class=\"lead\">Hello world and more words here</p></blockquote>"},
    {&kIndent, "an empty paragraph", kBlank, QUOTE "<p id=\"blank\"><br></p></blockquote>"},
    {&kIndent, "a heading", kTop, QUOTE "<h2 id=\"top\" class=\"title\">A heading here</h2></blockquote>"},
    {&kIndent, "a definition term", kTerm, "<dt id=\"term\">" QUOTE "query</blockquote></dt>"},
    {&kIndent, "a table cell", kCell, "<td id=\"cell\" class=\"tint\">" QUOTE "cell text</blockquote></td>"},
    {&kIndent, "inside pre code", kListing, QUOTE "<pre>" LISTING_CODE "</pre></blockquote>"},
    {&kIndent, "a list item", kList, kList},
    // Outdent: only the item has a list to leave, and it leaves it as a paragraph.
    {&kOutdent, "middle of a paragraph with id and class", kIntro, kIntro},
    {&kOutdent, "an empty paragraph", kBlank, kBlank},
    {&kOutdent, "a heading", kTop, kTop},
    {&kOutdent, "a definition term", kTerm, kTerm},
    {&kOutdent, "a table cell", kCell, kCell},
    {&kOutdent, "inside pre code", kListing, kListing},
    {&kOutdent, "a list item", kList, "<p id=\"item\">list item</p>"},
    // A list: a paragraph becomes its item, other blocks go into one; in a term or a cell it goes inside.
    {&kBulleted, "start of a paragraph with id and class", kIntro,
     "<ul><li id=\"intro\" class=\"lead\">Hello world and more words here</li></ul>"},
    {&kBulleted, "middle of a paragraph with id and class", kIntro,
     "<ul><li id=\"intro\" class=\"lead\">Hello world and more words here</li></ul>"},
    {&kBulleted, "end of a paragraph with id and class", kIntro,
     "<ul><li id=\"intro\" class=\"lead\">Hello world and more words here</li></ul>"},
    {&kBulleted, "a word selected in a paragraph", kIntro,
     "<ul><li id=\"intro\" class=\"lead\">Hello world and more words here</li></ul>"},
    {&kBulleted, "an empty paragraph", kBlank, "<ul><li id=\"blank\"><br></li></ul>"},
    {&kBulleted, "a heading", kTop, "<ul><li><h2 id=\"top\" class=\"title\">A heading here</h2></li></ul>"},
    {&kBulleted, "a definition term", kTerm, "<dt id=\"term\"><ul><li>query</li></ul></dt>"},
    {&kBulleted, "a table cell", kCell, "<td id=\"cell\" class=\"tint\"><ul><li>cell text</li></ul></td>"},
    {&kBulleted, "inside pre code", kListing, "<ul><li><pre>" LISTING_CODE "</pre></li></ul>"},
    {&kBulleted, "a list item", kList, "<p id=\"item\">list item</p>"},
    {&kNumbered, "a list item", kList, "<ol>\n<li id=\"item\">list item</li>\n</ol>"},
    {&kRemoveList, "a list item", kList, "<p id=\"item\">list item</p>"},
    {&kRemoveList, "middle of a paragraph with id and class", kIntro, kIntro},
    // The alignment goes to the nearest block: the paragraph, heading, term, cell, listing or item.
    {&kCenter, "start of a paragraph with id and class", kIntro,
     "<p id=\"intro\" class=\"lead\" style=\"text-align: center;\">Hello world and more words here</p>"},
    {&kCenter, "middle of a paragraph with id and class", kIntro,
     "<p id=\"intro\" class=\"lead\" style=\"text-align: center;\">Hello world and more words here</p>"},
    {&kCenter, "end of a paragraph with id and class", kIntro,
     "<p id=\"intro\" class=\"lead\" style=\"text-align: center;\">Hello world and more words here</p>"},
    {&kCenter, "a word selected in a paragraph", kIntro,
     "<p id=\"intro\" class=\"lead\" style=\"text-align: center;\">Hello world and more words here</p>"},
    {&kCenter, "an empty paragraph", kBlank, "<p id=\"blank\" style=\"text-align: center;\"><br></p>"},
    {&kCenter, "a heading", kTop, "<h2 id=\"top\" class=\"title\" style=\"text-align: center;\">A heading here</h2>"},
    {&kCenter, "a definition term", kTerm, "<dt id=\"term\" style=\"text-align: center;\">query</dt>"},
    {&kCenter, "a table cell", kCell, "<td id=\"cell\" class=\"tint\" style=\"text-align: center;\">cell text</td>"},
    {&kCenter, "inside pre code", kListing, "<pre style=\"text-align: center;\">" LISTING_CODE "</pre>"},
    {&kCenter, "a list item", kList, "<ul>\n<li id=\"item\" style=\"text-align: center;\">list item</li>\n</ul>"},
    // A rule is a block: it splits a paragraph or heading (the new half without id; over a selection after
    // it, the selection kept), goes before an empty paragraph, and stands at the caret in a term, a cell or
    // an item; a listing has it after itself.
    {&kRule, "start of a paragraph with id and class", kIntro,
     "<hr><p id=\"intro\" class=\"lead\">Hello world and more words here</p>"},
    {&kRule, "middle of a paragraph with id and class", kIntro,
     "<p id=\"intro\" class=\"lead\">Hello w</p><hr><p class=\"lead\">orld and more words here</p>"},
    {&kRule, "end of a paragraph with id and class", kIntro,
     "<p id=\"intro\" class=\"lead\">Hello world and more words here</p><hr>"},
    {&kRule, "a word selected in a paragraph", kIntro,
     "<p id=\"intro\" class=\"lead\">Hello world</p><hr><p class=\"lead\"> and more words here</p>"},
    {&kRule, "an empty paragraph", kBlank, "<hr><p id=\"blank\"><br></p>"},
    {&kRule, "a heading", kTop, "<h2 id=\"top\" class=\"title\">A he</h2><hr><h2 class=\"title\">ading here</h2>"},
    {&kRule, "a definition term", kTerm, "<dt id=\"term\">que<hr>ry</dt>"},
    {&kRule, "a table cell", kCell, "<td id=\"cell\" class=\"tint\">cell te<hr>xt</td>"},
    {&kRule, "inside pre code", kListing, "<pre>" LISTING_CODE "</pre><hr>"},
    {&kRule, "a list item", kList, "<ul>\n<li id=\"item\">list it<hr>em</li>\n</ul>"},
};

const Place &place(const char *name)
{
    for (const Place &p : kPlaces)
        if (qstrcmp(p.name, name) == 0)
            return p;
    ADD_FAILURE() << name;
    return kPlaces[0];
}

// Every block command at the caret places of the small page (the inserts test's): only the block the
// command acts on reaches the source.
TEST_F(VisualBlockCommandsTest, EachCommandAtEachCaretPlace)
{
    const QString original = testsupport::readFixture(QStringLiteral("inserts/page.html"));
    ASSERT_FALSE(original.isEmpty());
    openPage(original);
    for (const Outcome &o : kOutcomes) {
        SCOPED_TRACE(std::string(o.command->name) + " at " + o.place);
        expectCommand(original, place(o.place).selection, *o.command, expectedSource(original, o.from, o.to),
                      o.undoSteps);
    }
}

// The saved form of the video dialog's markup, as the page writes it: one line, at the caret.
const char kVideo[] = "<video width=\"320\" controls=\"\">  <source src=\"clip.mp4\" type=\"video/mp4\">  "
                      "Your browser does not support the video tag.</video>";
const char kTable[] = "<table border=\"1\" style=\"border-collapse: collapse; width: 100%;\"><tbody><tr>"
                      "<th style=\"border: 1px solid #ddd; padding: 8px; background-color: #f2f2f2;\">Header 1</th>"
                      "</tr></tbody></table><p></p>";
const Command kVideoInsert = {"Video", "btnWYSIWYGVideo_Pressed", nullptr, [](ScriptedPrompts &p) {
                                  p.expectDialog<VideoRequest>(
                                      {.markup = QStringLiteral("<video width=\"320\" controls>\r\n"
                                                                "  <source src=\"clip.mp4\" type=\"video/mp4\">\r\n"
                                                                "  Your browser does not support the video tag.\r\n"
                                                                "</video>")});
                              }};
const Command kTableInsert = {"Table", "btnWYSIWYGTable_Pressed", nullptr, [](ScriptedPrompts &p) {
                                  p.expectDialog<InputRequest>({.text = QStringLiteral("1")});
                                  p.expectDialog<InputRequest>({.text = QStringLiteral("1")});
                              }};
const Command kH1 = heading("H1"), kH2 = heading("H2");

struct Change {
    const char *from, *to;
};
struct PageCase {
    const char *page; // a corpus page, a fixture ("fixture:" and its name) or "lists" for kListsPage
    const char *what;
    const char *selection;
    const Command *command;
    std::vector<Change> changes;
};

// Lists side by side, quoted paragraphs and nested items: what the engine's own commands merged, split or
// copied.
const char kListsPage[] = "<!DOCTYPE html>\n<html>\n<head><title>Lists</title></head>\n<body>\n<main>\n"
                          "<ol id=\"a\">\n<li>one</li>\n</ol>\n"
                          "<ul id=\"b\">\n<li id=\"b1\">two</li>\n<li>three</li>\n</ul>\n"
                          "<ol id=\"c\">\n<li>four</li>\n</ol>\n"
                          "<blockquote id=\"q\">\n<p id=\"q1\">first quoted</p>\n<p id=\"q2\">second quoted</p>\n"
                          "<p id=\"q3\">third quoted</p>\n</blockquote>\n"
                          "<p id=\"after\" class=\"x\">untouched</p><hr id=\"rule\">\n"
                          "<ul>\n<li>outer<ul>\n<li id=\"n1\">inner one</li>\n<li>inner two</li>\n</ul></li>\n</ul>\n"
                          "<section id=\"s\"><h3>Title</h3>loose text</section>\n"
                          "</main>\n</body>\n</html>\n";

const PageCase kPageCases[] = {
    {"rust-book-print.html",
     "H2 on a paragraph in main",
     "caret('main', 'Let’s review this', 3)",
     &kH2,
     {{"<p>Let’s review this “Hello, world!” program in detail. Here’s the first piece of\nthe puzzle:</p>",
       "<h2>Let’s review this “Hello, world!” program in detail. Here’s the first piece of\nthe puzzle:</h2>"}}},
    {"rust-book-print.html",
     "None on a heading with an id and a link to it",
     "caret('#anatomy-of-a-rust-program', 'Anatomy', 3)",
     &kNone,
     {{"<h3 id=\"anatomy-of-a-rust-program\"><a class=\"header\" href=\"#anatomy-of-a-rust-program\">Anatomy of a "
       "Rust Program</a></h3>",
       "<div id=\"anatomy-of-a-rust-program\"><a class=\"header\" href=\"#anatomy-of-a-rust-program\">Anatomy of a "
       "Rust Program</a></div>"}}},
    {"rust-book-print.html",
     "Indent of a paragraph in main",
     "caret('main', 'Let’s review this', 3)",
     &kIndent,
     {{"<p>Let’s review this “Hello, world!” program in detail. Here’s the first piece of\nthe puzzle:</p>",
       QUOTE "<p>Let’s review this “Hello, world!” program in detail. Here’s the first piece of\nthe "
             "puzzle:</p></blockquote>"}}},
    {"rust-book-print.html",
     "Outdent of the quoted note",
     "caret('main', 'Note: If you want', 3)",
     &kOutdent,
     {{"<blockquote>\n<p>Note: If you want", "<p>Note: If you want"},
      {"installed on your computer!</p>\n</blockquote>", "installed on your computer!</p>"}}},
    {"rust-book-print.html",
     "Remove List on a first item",
     "caret('main', 'Installing Rust on Linux', 3)",
     &kRemoveList,
     {{"<ul>\n<li>Installing Rust on Linux, macOS, and Windows</li>\n<li>Writing",
       "<p>Installing Rust on Linux, macOS, and Windows</p>\n<ul>\n<li>Writing"}}},
    {"rust-book-print.html",
     "Outdent of a first item",
     "caret('main', 'Installing Rust on Linux', 3)",
     &kOutdent,
     {{"<ul>\n<li>Installing Rust on Linux, macOS, and Windows</li>\n<li>Writing",
       "<p>Installing Rust on Linux, macOS, and Windows</p>\n<ul>\n<li>Writing"}}},
    {"rust-book-print.html",
     "Center on a heading in main",
     "caret('#anatomy-of-a-rust-program', 'Anatomy', 3)",
     &kCenter,
     {{"<h3 id=\"anatomy-of-a-rust-program\">",
       "<h3 id=\"anatomy-of-a-rust-program\" style=\"text-align: center;\">"}}},
    {"rust-book-print.html",
     "HR in a listing with spans: the rule after it",
     "caret('main', '#![allow(unused)]', 3)",
     &kRule,
     {{"</span></code></pre></pre>\n<p>This line does all the work",
       "</span></code></pre></pre><hr>\n<p>This line does all the work"}}},
    {"rust-book-print.html",
     "Video in a table cell's code",
     "caret('main', 'i8', 1)",
     &kVideoInsert,
     {{"<td><code>i8</code></td>", "<td><code>i{video}8</code></td>"}}},
    {"legacy-html4.html",
     "H3 on a term in a coloured cell",
     "caret('body', 'quote', 2)",
     &kH3,
     {{"<dt>quote</dt>", "<dt><h3>quote</h3></dt>"}}},
    {"legacy-html4.html",
     "Center on a term in a cell",
     "caret('body', 'quote', 2)",
     &kCenter,
     {{"<dt>quote</dt>", "<dt style=\"text-align: center;\">quote</dt>"}}},
    {"legacy-html4.html",
     "Center on a heading in a cell",
     "caret('body', 'Letter q:', 3)",
     &kCenter,
     {{"<h2>Letter q:</h2>", "<h2 style=\"text-align: center;\">Letter q:</h2>"}}},
    {"legacy-html4.html",
     "HR in a term",
     "caret('body', 'quote', 2)",
     &kRule,
     {{"<dt>quote</dt>", "<dt>qu<hr>ote</dt>"}}},
    {"legacy-html4.html",
     "Table at a link's text in a description",
     "caret('body', 'xsltGetKey', 4)",
     &kTableInsert,
     {{"<dd><a href=\"html/libxslt-keys.html#xsltGetKey\">xsltGetKey</a><br />",
       "<dd><a href=\"html/libxslt-keys.html#xsltGetKey\">xsltGetKey</a>{table}<br />"}}},
    {"legacy-html4.html",
     "Indent in a description",
     "caret('body', 'xsltGetKey', 4)",
     &kIndent,
     {{"<dd><a href=\"html/libxslt-keys.html#xsltGetKey\">xsltGetKey</a><br />",
       "<dd>" QUOTE "<a href=\"html/libxslt-keys.html#xsltGetKey\">xsltGetKey</a><br /></blockquote>"}}},
    {"fixture:tidy/api-page.html",
     "H2 in a docblock",
     "caret('#main-content', 'The distance from the left.', 4)",
     &kH2,
     {{"<div class=\"docblock\"><p>The distance from the left.</p></div>",
       "<div class=\"docblock\"><h2>The distance from the left.</h2></div>"}}},
    {"lists",
     "numbered List on a bulleted list between numbered ones",
     "caret('#b1', 'two', 1)",
     &kNumbered,
     {{"<ul id=\"b\">\n<li id=\"b1\">two</li>\n<li>three</li>\n</ul>",
       "<ol id=\"b\">\n<li id=\"b1\">two</li>\n<li>three</li>\n</ol>"}}},
    {"lists",
     "bulleted List on a numbered list beside a bulleted one",
     "caret('#a', 'one', 1)",
     &kBulleted,
     {{"<ol id=\"a\">\n<li>one</li>\n</ol>", "<ul id=\"a\">\n<li>one</li>\n</ul>"}}},
    {"lists",
     "Remove List on a last item",
     "caret('#b', 'three', 1)",
     &kRemoveList,
     {{"<li id=\"b1\">two</li>\n<li>three</li>\n</ul>", "<li id=\"b1\">two</li>\n</ul>\n<p>three</p>"}}},
    {"lists",
     "Indent of an item",
     "caret('#b', 'three', 1)",
     &kIndent,
     {{"<li id=\"b1\">two</li>\n<li>three</li>\n</ul>", "<li id=\"b1\">two<ul>\n<li>three</li></ul></li>\n</ul>"}}},
    {"lists",
     "Outdent of a nested item",
     "caret('#n1', 'inner', 1)",
     &kOutdent,
     {{"<li>outer<ul>\n<li id=\"n1\">inner one</li>\n<li>inner two</li>\n</ul></li>",
       "<li>outer</li><li id=\"n1\">inner one<ul>\n<li>inner two</li>\n</ul></li>"}}},
    {"lists",
     "Outdent of a quoted paragraph between others",
     "caret('#q2', 'second', 1)",
     &kOutdent,
     {{"<p id=\"q1\">first quoted</p>\n<p id=\"q2\">second quoted</p>\n<p id=\"q3\">third quoted</p>\n</blockquote>",
       "<p id=\"q1\">first quoted</p></blockquote>\n<p id=\"q2\">second quoted</p>\n<blockquote><p "
       "id=\"q3\">third quoted</p>\n</blockquote>"}}},
    {"lists",
     "Outdent of the last quoted paragraph",
     "caret('#q3', 'third', 1)",
     &kOutdent,
     {{"<p id=\"q3\">third quoted</p>\n</blockquote>", "</blockquote>\n<p id=\"q3\">third quoted</p>"}}},
    {"lists",
     "Indent of two quoted paragraphs",
     "extent('#q1', 'first', 1, '#q2', 'second', 2)",
     &kIndent,
     {{"<p id=\"q1\">first quoted</p>\n<p id=\"q2\">second quoted</p>",
       QUOTE "<p id=\"q1\">first quoted</p>\n<p id=\"q2\">second quoted</p></blockquote>"}}},
    {"lists",
     "H2 over a paragraph and items",
     "extent('#after', 'untouched', 2, '#n1', 'inner', 2)",
     &kH2,
     {{"<p id=\"after\" class=\"x\">untouched</p>", "<h2 id=\"after\" class=\"x\">untouched</h2>"},
      {"<li>outer<ul>\n<li id=\"n1\">inner one</li>",
       "<li><h2>outer</h2><ul>\n<li id=\"n1\"><h2>inner one</h2></li>"}}},
    {"lists",
     "bulleted List on three paragraphs",
     "extent('#q1', 'first', 1, '#q3', 'third', 2)",
     &kBulleted,
     {{"<p id=\"q1\">first quoted</p>\n<p id=\"q2\">second quoted</p>\n<p id=\"q3\">third quoted</p>",
       "<ul><li id=\"q1\">first quoted</li>\n<li id=\"q2\">second quoted</li>\n<li id=\"q3\">third "
       "quoted</li></ul>"}}},
    {"lists",
     "Remove List on two items",
     "extent('#b1', 'two', 1, '#b', 'three', 2)",
     &kRemoveList,
     {{"<ul id=\"b\">\n<li id=\"b1\">two</li>\n<li>three</li>\n</ul>", "<p id=\"b1\">two</p>\n<p>three</p>"}}},
    {"lists",
     "HR beside a rule takes it away",
     "caret('#after', 'untouched', 2)",
     &kRule,
     {{"untouched</p><hr id=\"rule\">", "untouched</p>"}}},
    {"lists",
     "Center on text beside a heading in a section",
     "caret('#s', 'loose', 2)",
     &kCenter,
     {{"<h3>Title</h3>loose text</section>",
       "<h3>Title</h3><p style=\"text-align: center;\">loose text</p></section>"}}},
    {"lists",
     "H2 on text beside a heading in a section",
     "caret('#s', 'loose', 2)",
     &kH2,
     {{"<h3>Title</h3>loose text</section>", "<h3>Title</h3><h2>loose text</h2></section>"}}},
    {"starter",
     "H1 on the starter page's text",
     "caret('main', 'Start typing', 3)",
     &kH1,
     {{"<main>\r\n        Start typing your HTML here...\r\n    </main>",
       "<main>\r\n        <h1>Start typing your HTML here...</h1>\r\n    </main>"}}},
    {"starter",
     "Indent of the starter page's text",
     "caret('main', 'Start typing', 3)",
     &kIndent,
     {{"<main>\r\n        Start typing your HTML here...\r\n    </main>",
       "<main>\r\n        " QUOTE "Start typing your HTML here...</blockquote>\r\n    </main>"}}},
    {"starter",
     "Center on the starter page's text, all its main holds",
     "caret('main', 'Start typing', 3)",
     &kCenter,
     {{"<main>\r\n        Start typing your HTML here...\r\n    </main>",
       "<main style=\"text-align: center;\">\r\n        Start typing your HTML here...\r\n    </main>"}}},
};

QString pageText(const char *page)
{
    if (qstrcmp(page, "lists") == 0)
        return QString::fromUtf8(kListsPage);
    if (qstrcmp(page, "starter") == 0)
        return NewDocumentTemplate();
    if (qstrncmp(page, "fixture:", 8) == 0)
        return testsupport::readFixture(QString::fromUtf8(page + 8));
    return QString::fromUtf8(testsupport::readBytes(testsupport::corpusPath(QLatin1String(page))));
}

// The commands on real pages (a long book page, an old index page whose terms and headings stand in
// coloured table cells, a generated API page, the starter page) and on a page of lists and quotes.
TEST_F(VisualBlockCommandsTest, CommandsOnRealPagesAndLists)
{
    for (const PageCase &c : kPageCases) {
        SCOPED_TRACE(std::string(c.page) + ": " + c.what);
        const QString original = pageText(c.page);
        ASSERT_FALSE(original.isEmpty());
        openPageOnce(QLatin1String(c.page), original,
                     qstrncmp(c.page, "fixture:", 8) == 0 ? QStringLiteral("api.html") : QStringLiteral("page.html"));
        QString expected = original;
        for (const Change &change : c.changes)
            expected = expectedSource(expected, change.from,
                                      QString::fromUtf8(change.to)
                                          .replace(QLatin1String("{video}"), QLatin1String(kVideo))
                                          .replace(QLatin1String("{table}"), QLatin1String(kTable))
                                          .toUtf8()
                                          .constData());
        expectCommand(original, c.selection, *c.command, expected);
    }
}

// Return in a listing is a line break in it, also at the end of its last line and in a listing whose
// lines stand in spans; the listing stays one, and each Return is one page Undo step.
TEST_F(VisualBlockCommandsTest, ReturnInAListingBreaksTheLine)
{
    const struct {
        const char *page, *what, *selection, *keys, *from, *to;
    } cases[] = {
        {"fixture:inserts/page.html", "in a line", "caret('#code', 'x =', 1)", "\r", "let x = 1;", "let x\n = 1;"},
        {"fixture:inserts/page.html", "at the end of the last line", "caret('#code', 'y = 2;', 6)", "\rz",
         "let y = 2;</code>", "let y = 2;\nz</code>"},
        {"rust-book-print.html", "in a line of spans", "caret('main', '#![allow(unused)]', 3)", "\r",
         "#![allow(unused)]\n</span><span class=\"boring\">fn main() {\n</span>    println!(&quot;Hello, "
         "world!&quot;);",
         "#![\nallow(unused)]\n</span><span class=\"boring\">fn main() {\n</span>    println!(&quot;Hello, "
         "world!&quot;);"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.page) + ": " + c.what);
        const QString original = pageText(c.page);
        openPageOnce(QLatin1String(c.page), original);
        showVisual(original);
        eval(QString::fromUtf8(c.selection) + QStringLiteral("; return '';"));
        const QString before = body();
        const int listings = before.count(QLatin1String("<pre"));
        type(QString::fromUtf8(c.keys));
        EXPECT_EQ(body().count(QLatin1String("<pre")), listings);
        ASSERT_TRUE(SyncFromWYSIWYGToHTML(*w).ok);
        const QString expected = expectedSource(original, c.from, c.to);
        EXPECT_TRUE(source() == expected) << difference(source(), expected);
        for (int k = 0; k < int(qstrlen(c.keys)); ++k)
            pageUndo();
        EXPECT_TRUE(body() == before) << "page Undo:" << difference(body(), before);
    }
}

// Page Undo and Redo take a command back and make it again, and the steps of the engine's own edits before
// and after it keep their order.
TEST_F(VisualBlockCommandsTest, UndoAndRedoKeepTheirOrderWithTheEnginesEdits)
{
    const QString original = QString::fromUtf8(kListsPage);
    openPage(original);
    showVisual(original);
    const QString loaded = body();
    eval(QStringLiteral("caret('#q2', 'second', 6); return '';"));
    type(QStringLiteral("X"));
    const QString typed = body();
    give(kOutdent);
    const QString outdented = body();
    eval(QStringLiteral("caret('#q2', 'second', 3); return '';"));
    type(QStringLiteral("Y"));
    const QString last = body();
    const auto run = [&](const char *command) {
        eval(QStringLiteral("document.execCommand('%1', false, null); return '';").arg(QLatin1String(command)));
        return body();
    };
    EXPECT_TRUE(run("undo") == outdented);
    EXPECT_TRUE(run("undo") == typed);
    EXPECT_TRUE(run("undo") == loaded);
    EXPECT_TRUE(run("redo") == typed);
    EXPECT_TRUE(run("redo") == outdented);
    EXPECT_TRUE(run("redo") == last);
    ASSERT_TRUE(SyncFromWYSIWYGToHTML(*w).ok);
    const QString expected = expectedSource(
        original, "quoted</p>\n<p id=\"q2\">second quoted</p>\n<p id=\"q3\">third quoted</p>\n</blockquote>",
        "quoted</p></blockquote>\n<p id=\"q2\">secYondX quoted</p>\n<blockquote><p id=\"q3\">third "
        "quoted</p>\n</blockquote>");
    EXPECT_TRUE(source() == expected) << difference(source(), expected);
}

// Every block command at places of the real pages (the inserts test's and more): whatever a command makes of
// the block there, the rest of the saved file stays byte for byte, the ids stay unique, and one page Undo
// gives back the page.
TEST_F(VisualBlockCommandsTest, EveryCommandOnRealPagesChangesOnlyItsBlock)
{
    const struct {
        const char *page, *what, *selection, *start, *end;
    } places[] = {
        {"rust-book-print.html", "a paragraph with a link and a comment", "caret('main', 'text assumes', 8)",
         "<p>This version of the text assumes", "</p>"},
        {"rust-book-print.html", "a paragraph with emphasis", "caret('main', 'introductory book', 6)",
         "<p>Welcome to <em>The Rust Programming Language</em>, an introductory", "</p>"},
        {"rust-book-print.html", "a listing with spans", "caret('main', '#![allow(unused)]', 3)",
         "<pre><pre class=\"playground\"><code class=\"language-rust\">\n<span class=\"boring\">#![allow(unused)]\n"
         "</span><span class=\"boring\">fn main() {\n</span>    println!(&quot;Hello, world!&quot;);",
         "</pre></pre>\n"},
        {"rust-book-print.html", "a first list item", "caret('main', 'Installing Rust on Linux', 3)",
         "<ul>\n<li>Installing Rust on Linux", "</ul>"},
        {"rust-book-print.html", "a heading with a link", "caret('#anatomy-of-a-rust-program', 'Anatomy', 3)",
         "<h3 id=\"anatomy-of-a-rust-program\">", "</h3>"},
        {"rust-book-print.html", "a quoted paragraph", "caret('main', 'Note: If you want', 3)",
         "<blockquote>\n<p>Note: If you want", "</blockquote>"},
        {"legacy-html4.html", "a term in a coloured cell", "caret('body', 'query', 3)", "<dt>query</dt>", "</dt>"},
        {"legacy-html4.html", "a heading in a cell", "caret('body', 'Letter q:', 3)", "<h2>Letter q:</h2>", "</h2>"},
        {"legacy-html4.html", "a link in a description", "caret('body', 'xsltGetKey', 4)",
         "<dd><a href=\"html/libxslt-keys.html#xsltGetKey\">", "</dd>"},
    };
    const Command *commands[] = {&kH3,       &kNone,       &kIndent, &kOutdent, &kBulleted,
                                 &kNumbered, &kRemoveList, &kCenter, &kRule};
    for (const auto &p : places) {
        const QString original = pageText(p.page);
        ASSERT_FALSE(original.isEmpty());
        openPageOnce(QLatin1String(p.page), original);
        for (const Command *command : commands) {
            SCOPED_TRACE(std::string(command->name) + " at " + p.page + ": " + p.what);
            expectWithin(original, p.selection, *command, p.start, p.end);
        }
    }
}

// A command over a selection keeps what it does not replace, and Backspace and Delete at a block's edge join
// only what the user meant: on an index page of links in one paragraph (lines ending in <br />, a coloured
// body, a table), a page of folded sections, a numbered list and a listing. The whole saved file is
// compared, and one page Undo, then Redo, then Undo again give the bytes back.
TEST_F(VisualBlockCommandsTest, SelectionsAndJoinsKeepContentAndIds)
{
    const Command div = button("DIV", "btnWYSIWYGDiv_Pressed"), section = button("SEC", "btnWYSIWYGSection_Pressed");
    const Command quote = button("BLOCKQUOTE", "btnWYSIWYGBlockquote_Pressed");
    const Command paragraph = button("P", "btnWYSIWYGParagraph_Pressed");
    const Command backspace = {"Backspace", nullptr, nullptr, {}, "\b"}, del = {"Delete", nullptr, nullptr, {}, "\x7f"};
    const Command backspaceThenZ = {"Backspace, then Z", nullptr, nullptr, {}, "\bZ"};
    const Command deleteThenZ = {"Delete, then Z", nullptr, nullptr, {}, "\x7fZ"};
#define DIV_STYLE                                                                                                      \
    "border: 1px dashed rgb(204, 204, 204); padding: 10px; margin: 5px 0px; background-color: rgb(249, 249, 249);"
#define SEC_STYLE                                                                                                      \
    "border: 2px solid rgb(74, 144, 226); border-radius: 5px; padding: 15px; margin: 10px 0px; background-color: "     \
    "rgb(240, 248, 255);"
#define QUOTE_STYLE                                                                                                    \
    "border-left: 4px solid rgb(221, 221, 221); padding-left: 20px; margin: 10px 0px; font-style: italic; color: "     \
    "rgb(102, 102, 102);"
#define ALPHA "<a href=\"html/alpha.html#alpha\">alpha</a>"
#define BETA "<a href=\"html/beta.html#beta\">beta</a>"
#define GAMMA "<a href=\"html/gamma.html#gamma\">gamma</a>"
#define LINES ALPHA "<br />\n" BETA " and <code>beta_t</code> in <em>one line</em><br />\n" GAMMA "<br />\n</p>"
    const struct {
        const char *page, *what, *selection;
        const Command *command;
        std::vector<Change> changes;
        int undoSteps = 1;
    } cases[] = {
        // A line break taken out and given back by Undo comes back as the file wrote it.
        {"index.html",
         "Backspace at the start of a line after a break",
         "caret('body > p a[href*=beta]', 'beta', 0)",
         &backspace,
         {{ALPHA "<br />\n" BETA, ALPHA BETA}}},
        // A link's text selected: the link goes with it, the rule after it; the next heading keeps its id.
        {"index.html",
         "HR at a caret at the end of a link's text",
         "caret('body > p', 'alpha', 5)",
         &kRule,
         {{"<p>" ALPHA "<br />\n", "<p>" ALPHA "</p><hr><p><br />\n"}}},
        {"index.html",
         "HR over a link's text",
         "select('body > p', 'alpha')",
         &kRule,
         {{"<p>" ALPHA "<br />\n", "<p>" ALPHA "</p><hr><p><br />\n"}}},
        {"index.html",
         "DIV over a link's text",
         "select('body > p', 'alpha')",
         &div,
         {{"<p>" ALPHA "<br />\n", "<div style=\"" DIV_STYLE "\">" ALPHA "</div><p><br />\n"}}},
        {"index.html",
         "SEC over a link's text in the middle line",
         "select('body > p', 'beta')",
         &section,
         {{LINES,
           ALPHA "<br />\n</p><section style=\"" SEC_STYLE "\">" BETA
                 "</section><p> and <code>beta_t</code> in <em>one "
                 "line</em><br />\n" GAMMA "<br />\n</p>"}}},
        {"index.html",
         "P over code and half of an emphasis",
         "extent('body > p', 'beta_t', 0, 'body > p', 'one line', 3)",
         &paragraph,
         {{LINES,
           ALPHA "<br />\n" BETA " and </p><p><code>beta_t</code> in <em>one</em></p><p><em> line</em><br />\n" GAMMA
                 "<br />\n</p>"}}},
        {"index.html",
         "BLOCKQUOTE over a plain word",
         "select('body > p', 'and')",
         &quote,
         {{LINES,
           ALPHA "<br />\n" BETA " </p><blockquote style=\"" QUOTE_STYLE "\">and</blockquote><p> <code>beta_t</code> "
                 "in <em>one line</em><br />\n" GAMMA "<br />\n</p>"}}},
        // Joins: the id of the block that goes stays on the one that takes its content, else on an anchor.
        {"index.html",
         "Delete at the end of a paragraph before a heading with id",
         "caret('body', 'Read the usage.', 15)",
         &del,
         {{"<p>Read the usage.</p>\n<h2 id=\"basic-usage\">Basic usage</h2>\n",
           "<p id=\"basic-usage\">Read the usage.Basic usage</p>\n\n"}}},
        {"index.html",
         "Delete at the end of a paragraph with id before an item with id",
         "caret('#lead', 'items.', 6)",
         &del,
         {{"<p id=\"lead\">See the items.</p>\n<ul>\n<li id=\"item1\">first</li>\n",
           "<p id=\"lead\">See the items.<a id=\"item1\"></a>first</p>\n<ul>\n\n"}}},
        {"index.html",
         "Backspace at the start of a paragraph after another on a coloured body",
         "caret('body', 'Read the usage.', 0)",
         &backspace,
         {{"<p>After the table.</p>\n<p>Read the usage.</p>", "<p>After the table.Read the usage.</p>\n"}}},
        {"index.html",
         "Backspace at the start of the paragraph after a table",
         "caret('body', 'After the table.', 0)",
         &backspaceThenZ,
         {{"A cell</td>", "A cellZ</td>"}}},
        // A numbered list split in the middle: the items after it keep their numbers.
        {"index.html",
         "Remove List on the middle item of a numbered list",
         "caret('#steps', 'Second', 2)",
         &kRemoveList,
         {{"<li>First step</li>\n<li>Second step</li>\n<li>Third step</li>\n</ol>",
           "<li>First step</li></ol>\n<p>Second step</p>\n<ol class=\"plain\" start=\"3\"><li>Third "
           "step</li>\n</ol>"}}},
        {"index.html",
         "Outdent of the middle item of a numbered list",
         "caret('#steps', 'Second', 2)",
         &kOutdent,
         {{"<li>First step</li>\n<li>Second step</li>\n<li>Third step</li>\n</ol>",
           "<li>First step</li></ol>\n<p>Second step</p>\n<ol class=\"plain\" start=\"3\"><li>Third "
           "step</li>\n</ol>"}}},
        {"index.html", "Indent of a first item", "caret('#item1', 'first', 2)", &kIndent, {}},
        // Folded sections stay as saved: nothing joins into or out of a summary.
        {"api.html",
         "Backspace at the start of the paragraph after a summary",
         "caret('main', 'First paragraph after', 0)",
         &backspaceThenZ,
         {{"<p>First paragraph after", "<p>ZFirst paragraph after"}}},
        {"api.html",
         "Delete at the end of a summary",
         "caret('details + details summary', 'Examples', 8)",
         &deleteThenZ,
         {{"<summary>Examples</summary>", "<summary>ExamplesZ</summary>"}}},
        {"api.html",
         "Delete at the end of a paragraph before a details",
         "caret('.docblock', 'docs.', 5)",
         &deleteThenZ,
         {{"Second line of the docs.</p>", "Second line of the docs.Z</p>"}}},
        // A listing stays a listing: no heading in it, the rule after it.
        {"api.html", "H2 in a listing", "caret('pre', 'Point::new', 2)", &kH2, {}},
        {"api.html",
         "HR in a listing",
         "caret('pre', 'Point::new', 2)",
         &kRule,
         {{"let q = p;</code></pre>\n", "let q = p;</code></pre><hr>\n"}}},
        // Select All: every block of text a heading, never a listing, a script or an element of the page's own;
        // the unquoted and single-quoted attribute values stay as written.
        {"api.html",
         "H2 over everything",
         "window.getSelection().selectAllChildren(document.body)",
         &kH2,
         {{"<h1 id=\"point\">Struct Point</h1>", "<h2 id=\"point\">Struct Point</h2>"},
          {"<h3 id=\"method.new\" class=\"code-header\">pub fn new(x: i32) -&gt; Point</h3>",
           "<h2 id=\"method.new\" class=\"code-header\">pub fn new(x: i32) -&gt; Point</h2>"},
          {"<p>Makes a point.</p>\n<p>Second line of the docs.</p>",
           "<h2>Makes a point.</h2>\n<h2>Second line of the docs.</h2>"},
          {"<summary>Examples</summary>\n<p>First paragraph after the summary.</p>",
           "<summary><h2>Examples</h2></summary>\n<h2>First paragraph after the summary.</h2>"},
          {"<p>Text after the listing with", "<h2>Text after the listing with"},
          {"a picture.</p>", "a picture.</h2>"},
          {"<div class=\"note\">Note text <sidebar-toggle>menu</sidebar-toggle> and more</div>",
           "<div class=\"note\"><h2>Note text</h2> <sidebar-toggle>menu</sidebar-toggle> <h2>and more</h2></div>"}}},
    };
#undef DIV_STYLE
#undef SEC_STYLE
#undef QUOTE_STYLE
#undef ALPHA
#undef BETA
#undef GAMMA
#undef LINES
    redo = true;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.page) + ": " + c.what);
        const QString original = testsupport::readFixture(QStringLiteral("selection/") + QLatin1String(c.page));
        ASSERT_FALSE(original.isEmpty());
        openPageOnce(QLatin1String(c.page), original);
        QString expected = original;
        for (const Change &change : c.changes)
            expected = expectedSource(expected, change.from, change.to);
        expectCommand(original, c.selection, *c.command, expected, c.undoSteps);
    }
}

// Joins and selection deletes keep the ids of the blocks they merge and never carry prose into a listing, a
// folded section or a summary; wraps over several blocks write nesting a parser keeps; a block at a caret
// in a link goes after the link. The whole saved file is compared, and Undo, Redo and Undo give the bytes
// back.
TEST_F(VisualBlockCommandsTest, JoinsWrapsAndBlocksAtTheEdges)
{
    const Command div = button("DIV", "btnWYSIWYGDiv_Pressed"), section = button("SEC", "btnWYSIWYGSection_Pressed");
    const Command span = button("SPAN", "btnWYSIWYGSpan_Pressed"), bold = button("B", "btnWYSIWYGBold_Pressed");
    const Command paragraph = button("P", "btnWYSIWYGParagraph_Pressed");
    const Command backspace = {"Backspace", nullptr, nullptr, {}, "\b"}, del = {"Delete", nullptr, nullptr, {}, "\x7f"};
    const Command backspaceThenZ = {"Backspace, then Z", nullptr, nullptr, {}, "\bZ"};
    const Command deleteThenZ = {"Delete, then Z", nullptr, nullptr, {}, "\x7fZ"};
    const Command typeX = {"x over the selection", nullptr, nullptr, {}, "x"};
#define DIV_STYLE                                                                                                      \
    "border: 1px dashed rgb(204, 204, 204); padding: 10px; margin: 5px 0px; background-color: rgb(249, 249, 249);"
#define SEC_STYLE                                                                                                      \
    "border: 2px solid rgb(74, 144, 226); border-radius: 5px; padding: 15px; margin: 10px 0px; background-color: "     \
    "rgb(240, 248, 255);"
#define SPAN_OPEN "<span style=\"background-color: rgb(255, 255, 153); padding: 2px 4px;\">"
#define LEAD "<p id=\"lead\">See the items.</p>\n<ul>\n<li id=\"item1\">first</li>\n"
#define LINK "<a href=\"guide.html#start\">the whole guide</a>"
    const struct {
        const char *page, *what, *selection;
        const Command *command;
        std::vector<Change> changes;
    } cases[] = {
        // The block that takes the text keeps its id; the id of the one that goes stands on an anchor there.
        {"index.html",
         "Backspace at the start of a list's first item after a paragraph",
         "caret('#item1', 'first', 0)",
         &backspace,
         {{LEAD, "<p id=\"lead\">See the items.<a id=\"item1\"></a>first</p>\n<ul>\n\n"}}},
        {"index.html",
         "Delete over a selection from a paragraph into a list item",
         "extent('#lead', 'items.', 2, '#item1', 'first', 3)",
         &del,
         {{LEAD, "<p id=\"lead\">See the it</p>\n<ul>\n<li id=\"item1\">st</li>\n"}}},
        {"index.html",
         "Backspace over a selection from a heading into a paragraph",
         "extent('#basic-usage', 'usage', 0, '#lead', 'the', 0)",
         &backspace,
         {{"<h2 id=\"basic-usage\">Basic usage</h2>\n<p id=\"lead\">See the items.</p>",
           "<h2 id=\"basic-usage\">Basic <a id=\"lead\"></a>the items.</h2>"}}},
        {"index.html",
         "typing over a selection from a paragraph into a list item",
         "extent('#lead', 'items.', 2, '#item1', 'first', 3)",
         &typeX,
         {{LEAD, "<p id=\"lead\">See the itx</p>\n<ul>\n<li id=\"item1\">st</li>\n"}}},
        {"index.html",
         "Delete over a whole paragraph into a list item",
         "extent('#lead', 'See', 0, '#item1', 'first', 3)",
         &del,
         {{LEAD, "\n<ul>\n<li id=\"item1\"><a id=\"lead\"></a>st</li>\n"}}},
        // At the edge of a listing, a folded section or a summary the keys do what they do at the page's ends.
        {"edges.html",
         "Backspace at the start of a paragraph after a listing",
         "caret('#after-listing', 'Prose', 0)",
         &backspaceThenZ,
         {{"<p id=\"after-listing\">Prose", "<p id=\"after-listing\">ZProse"}}},
        {"edges.html",
         "Delete at the end of a listing before a paragraph",
         "caret('#listing', 'cargo build', 11)",
         &deleteThenZ,
         {{"cargo build</code>", "cargo buildZ</code>"}}},
        {"edges.html",
         "Backspace at the start of a quote after a listing",
         "caret('#note', 'Quoted', 0)",
         &backspaceThenZ,
         {{"<p>Quoted after", "<p>ZQuoted after"}}},
        {"edges.html",
         "Delete at the end of the last paragraph of an open section",
         "caret('#last-folded', 'paragraph.', 10)",
         &deleteThenZ,
         {{"Last folded paragraph.</p>", "Last folded paragraph.Z</p>"}}},
        {"edges.html",
         "Backspace at the start of a paragraph after an open section",
         "caret('#after-open', 'After', 0)",
         &backspaceThenZ,
         {{"<p id=\"after-open\">After", "<p id=\"after-open\">ZAfter"}}},
        {"edges.html",
         "Backspace before a description straight in a division after a summary",
         "caret('.docblock', 'Returns', 0)",
         &backspaceThenZ,
         {{"<div class='docblock'>Returns", "<div class='docblock'>ZReturns"}}},
        {"edges.html",
         "Backspace in an empty paragraph after a listing",
         "at('#blank-after-listing', 0)",
         &backspace,
         {{"<pre><code>cargo test</code></pre>\n<p id=\"blank-after-listing\"><br></p>",
           "<pre id=\"blank-after-listing\"><code>cargo test</code></pre>\n"}}},
        {"edges.html",
         "Backspace between two folded paragraphs",
         "caret('#last-folded', 'Last', 0)",
         &backspace,
         {{"<p>Folded text.</p>\n<p id=\"last-folded\">Last folded paragraph.</p>",
           "<p id=\"last-folded\">Folded text.Last folded paragraph.</p>\n"}}},
        // A wrap over several blocks: an inline one in each block, a block one around the whole blocks.
        {"index.html",
         "SPAN over a paragraph and a list item",
         "extent('#lead', 'items.', 0, '#item1', 'first', 3)",
         &span,
         {{LEAD,
           "<p id=\"lead\">See the " SPAN_OPEN "items.</span></p>\n<ul>\n<li id=\"item1\">" SPAN_OPEN
           "fir</span>st</li>\n"}}},
        {"index.html",
         "DIV over a heading and a paragraph",
         "extent('#basic-usage', 'usage', 0, '#lead', 'See', 3)",
         &div,
         {{"<h2 id=\"basic-usage\">Basic usage</h2>\n<p id=\"lead\">See the items.</p>",
           "<div style=\"" DIV_STYLE
           "\"><h2 id=\"basic-usage\">Basic usage</h2>\n<p id=\"lead\">See the items.</p></div>"}}},
        {"index.html",
         "P over a heading and a paragraph",
         "extent('#basic-usage', 'usage', 0, '#lead', 'See', 3)",
         &paragraph,
         {{"<h2 id=\"basic-usage\">Basic usage</h2>\n<p id=\"lead\">See the items.</p>",
           "<h2 id=\"basic-usage\">Basic </h2><p>usage</p>\n<p id=\"lead\">See</p><p> the items.</p>"}}},
        // A block at a caret in a link goes after the link.
        {"edges.html",
         "HR at a caret inside a link",
         "caret('#linked', 'whole', 2)",
         &kRule,
         {{"<p id=\"linked\">Read " LINK " first.</p>", "<p id=\"linked\">Read " LINK "</p><hr><p> first.</p>"}}},
        {"edges.html",
         "DIV at a caret inside a link",
         "caret('#linked', 'whole', 2)",
         &div,
         {{"<p id=\"linked\">Read " LINK " first.</p>",
           "<p id=\"linked\">Read " LINK "</p><div style=\"" DIV_STYLE
           "\">DIV Container - Click to edit</div><p> first.</p>"}}},
        {"edges.html",
         "SEC at a caret inside a link",
         "caret('#linked', 'whole', 2)",
         &section,
         {{"<p id=\"linked\">Read " LINK " first.</p>",
           "<p id=\"linked\">Read " LINK "</p><section style=\"" SEC_STYLE
           "\"><h3>Section Title</h3><p>Section content goes here...</p></section><p> first.</p>"}}},
        // B in a heading that is bold already marks the word bold, and B again takes the mark away.
        {"edges.html",
         "B on a word of a bold heading",
         "select('#bold-heading', 'bold')",
         &bold,
         {{"<h2 id=\"bold-heading\">A bold heading</h2>", "<h2 id=\"bold-heading\">A <b>bold</b> heading</h2>"}}},
        {"edges.html",
         "B on a marked word of a bold heading",
         "select('#marked-heading', 'marked')",
         &bold,
         {{"<h2 id=\"marked-heading\">A <b>marked</b> word</h2>", "<h2 id=\"marked-heading\">A marked word</h2>"}}},
    };
#undef DIV_STYLE
#undef SEC_STYLE
#undef SPAN_OPEN
#undef LEAD
#undef LINK
    redo = true;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.page) + ": " + c.what);
        const QString original = testsupport::readFixture(QStringLiteral("selection/") + QLatin1String(c.page));
        ASSERT_FALSE(original.isEmpty());
        openPageOnce(QLatin1String(c.page), original);
        QString expected = original;
        for (const Change &change : c.changes)
            expected = expectedSource(expected, change.from, change.to);
        expectCommand(original, c.selection, *c.command, expected);
    }
}

// A folded section the file keeps closed is open in the view, so that its content can be edited; the file
// keeps it closed after an edit in it, after a command over the whole page and after their Undo.
TEST_F(VisualBlockCommandsTest, AClosedSectionIsOpenWhileEditing)
{
    const QString original = testsupport::readFixture(QStringLiteral("selection/edges.html"));
    openPage(original);
    showVisual(original);
    EXPECT_EQ(eval(QStringLiteral("return String(document.querySelector('#closed').open);")), QStringLiteral("true"));
    EXPECT_EQ(eval(QStringLiteral("var r = document.querySelector('#closed p').getBoundingClientRect();"
                                  "return String(r.height > 0);")),
              QStringLiteral("true"));
    eval(QStringLiteral("caret('#closed p', 'Hidden', 0); return '';"));
    type(QStringLiteral("Z"));
    ASSERT_TRUE(SyncFromWYSIWYGToHTML(*w).ok);
    const QString typed = expectedSource(original, "<p>Hidden until", "<p>ZHidden until");
    EXPECT_TRUE(source() == typed) << difference(source(), typed);
    pageUndo();
    ASSERT_TRUE(SyncFromWYSIWYGToHTML(*w).ok);
    EXPECT_TRUE(source() == original) << difference(source(), original);
    expectWithin(original, "window.getSelection().selectAllChildren(document.body)", kH2, "<h1 id=\"top\">",
                 "</html>\n");
    EXPECT_TRUE(source().contains(QLatin1String("<details id=\"closed\"><summary>"))) << source().toStdString();
}

// Shift+click extends the selection to the place clicked, inside a link as in other text, and the link is
// not followed.
TEST_F(VisualBlockCommandsTest, ShiftClickInALinkExtendsTheSelection)
{
    const QString original = testsupport::readFixture(QStringLiteral("selection/edges.html"));
    openPage(original);
    showVisual(original);
    const QString url = view->url().toString();
    eval(QStringLiteral("document.body.focus(); caret('#linked', 'Read', 0); return '';"));
    const QStringList at =
        eval(QStringLiteral("var t = textPoint('#linked a', 'whole', 2), r = document.createRange();"
                            "r.setStart(t[0], t[1]); r.setEnd(t[0], t[1] + 1); var b = r.getBoundingClientRect();"
                            "return Math.round(b.left + 1) + ',' + Math.round(b.top + b.height / 2);"))
            .split(QLatin1Char(','));
    ASSERT_EQ(at.size(), 2);
    QWidget *target = view->focusProxy() ? view->focusProxy() : view;
    const QPoint point(at[0].toInt(), at[1].toInt());
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, point, target->mapToGlobal(point), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::ShiftModifier);
        QApplication::sendEvent(target, &event);
    }
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return eval(QStringLiteral("return window.getSelection().toString();")) == QLatin1String("Read the wh");
    })) << eval(QStringLiteral("return window.getSelection().toString();")).toStdString();
    EXPECT_EQ(view->url().toString(), url);
}

// A click in a summary places the caret there and leaves its details open, in the page and in the file; so
// does the engine's activation of a summary.
TEST_F(VisualBlockCommandsTest, AClickInASummaryKeepsItsDetailsOpen)
{
    const QString original = testsupport::readFixture(QStringLiteral("selection/api.html"));
    openPage(original);
    showVisual(original);
    const QStringList at =
        eval(QStringLiteral("var r = document.querySelector('summary').getBoundingClientRect();"
                            "return Math.round(r.left + 40) + ',' + Math.round(r.top + r.height / 2);"))
            .split(QLatin1Char(','));
    ASSERT_EQ(at.size(), 2);
    QWidget *target = view->focusProxy() ? view->focusProxy() : view;
    const QPoint point(at[0].toInt(), at[1].toInt());
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, point, target->mapToGlobal(point), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return eval(QStringLiteral(
                   "var s = window.getSelection();"
                   "return String(s.rangeCount > 0 && !!s.anchorNode.parentElement.closest('summary'));"))
            == QLatin1String("true");
    }));
    // The engine's activation of a summary, as a script's click or a key on a focused summary gives it.
    eval(QStringLiteral("document.querySelector('details + details summary').click(); return '';"));
    type(QStringLiteral("Z"));
    EXPECT_EQ(eval(QStringLiteral("return String(document.querySelectorAll('details[open]').length);")),
              QStringLiteral("2"));
    ASSERT_TRUE(SyncFromWYSIWYGToHTML(*w).ok);
    EXPECT_EQ(source().count(QLatin1String("<details class=\"toggle\" open>")), 2);
    EXPECT_EQ(source().size(), original.size() + 1);
}

} // namespace
