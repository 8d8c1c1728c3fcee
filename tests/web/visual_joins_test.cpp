// Deletes, joins, pastes and the paragraph and section buttons on the WYSIWYG tab where blocks stand in
// different containers, kinds of block or table cells, or hold what does not show (ruby parentheses,
// comments), on small pages of those shapes. Each command is given as the user gives it (keys, a paste,
// a button) and the page saved: the saved source is the one expected (only what the command is about
// changed, every id, anchor, container and hidden part kept), after Undo the original byte for byte, after
// Redo (by either key) the command's source byte for byte again.

#include "platform/source_editor.h"
#include "platform/tab_bar.h"
#include "support/saved_source.h"
#include "support/visual_page.h"
#include "visual/sync.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QRegularExpression>

#include <iostream>

namespace {

using testsupport::difference;

// Keys ("\r" Return, "\b" Backspace, "\x7f" Delete, "\x16" Ctrl+V of the clipboard's text, "\x1a" a page Undo,
// "\x19" a page Redo; other characters are typed), or a toolbar button by its name.
struct Command {
    const char *keys = "";
    const char *clipboard = "";
    const char *button = "";
};

struct Shape {
    const char *what;
    const char *page;  // a fixture under joins/
    const char *place; // a selection helper call (tests/support/visual_page.h)
    Command command;
    const char *from; // the source the command writes: the original with from replaced by to
    const char *to;   // (the same for a command that must change nothing)
    int steps = 1;    // the page Undo steps that take the command back
};

class VisualJoinsTest : public visualtest::SavedPageTest {
protected:
    QString state()
    {
        return eval(QStringLiteral("return document.body.getAttribute('style') + '|' + document.body.innerHTML;"));
    }
    QString saved()
    {
        EXPECT_TRUE(SyncFromWYSIWYGToHTML(*w).ok);
        return source();
    }
    // A fixture (joins/..., undo/...) or a page of the corpus, as its bytes read.
    static QString pageText(const QString &page)
    {
        return QFileInfo::exists(testsupport::fixturePath(page))
            ? testsupport::readFixture(page)
            : QString::fromUtf8(testsupport::readBytes(testsupport::corpusPath(page)));
    }
    // Cuts the selection place makes on the page shown, the clipboard and the page changed; answers the page
    // as it stood before.
    QString cutAt(const char *place)
    {
        eval(QString::fromUtf8(place) + QStringLiteral("; return '';"));
        const QString shown = state();
        QApplication::clipboard()->clear();
        key(Qt::Key_X, Qt::ControlModifier);
        EXPECT_TRUE(testsupport::waitUntil([] { return !QApplication::clipboard()->text().isEmpty(); }));
        testsupport::waitUntil([&] { return state() != shown; }, 3000);
        return shown;
    }
    void show(const QString &original)
    {
        if (opened.isEmpty())
            openPage(original);
        if (opened != original || w->tabPane()->SelectedIndex() != 1)
            showVisual(original);
        opened = original;
    }
    void give(const Command &c)
    {
        if (*c.button) {
            w->clearFocus();
            ASSERT_TRUE(w->invokeHandler(QString::fromUtf8(c.button) + QStringLiteral("_Pressed")));
            return;
        }
        if (*c.clipboard)
            QApplication::clipboard()->setText(QString::fromUtf8(c.clipboard));
        for (const QChar ch : QString::fromUtf8(c.keys)) {
            const QString before = body();
            if (ch == QLatin1Char('\r'))
                key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            else if (ch == QLatin1Char('\b'))
                key(Qt::Key_Backspace, Qt::NoModifier);
            else if (ch == QLatin1Char('\x7f'))
                key(Qt::Key_Delete, Qt::NoModifier);
            else if (ch == QLatin1Char('\x16'))
                key(Qt::Key_V, Qt::ControlModifier);
            else if (ch == QLatin1Char('\x1a') || ch == QLatin1Char('\x19'))
                key(Qt::Key_Z,
                    ch == QLatin1Char('\x19') ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
            else
                key(int(ch.toUpper().unicode()), Qt::NoModifier, QString(ch));
            testsupport::waitUntil([&] { return body() != before; }, 3000);
        }
    }
    // steps page Undos (Ctrl+Z) or Redos (Ctrl+Shift+Z, or Ctrl+Y as redoKey); waits for each to change the
    // page and the last to show wanted.
    void history(bool redo, const QString &wanted, int steps = 1, int redoKey = Qt::Key_Z)
    {
        for (int k = 1; k <= steps; ++k) {
            const QString was = state();
            if (!redo)
                key(Qt::Key_Z, Qt::ControlModifier);
            else if (redoKey == Qt::Key_Y)
                key(Qt::Key_Y, Qt::ControlModifier);
            else
                key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            testsupport::waitUntil([&] { return k == steps ? state() == wanted : state() != was; }, 5000);
        }
    }
    // Gives the shape's command on its page and checks the source it writes, after Undo and after Redo.
    // Answers the source the command wrote.
    QString expectShape(const Shape &s)
    {
        SCOPED_TRACE(s.what);
        const QString original = testsupport::readFixture(QStringLiteral("joins/") + QString::fromUtf8(s.page));
        EXPECT_FALSE(original.isEmpty()) << s.page;
        show(original);
        if (::testing::Test::HasFatalFailure())
            return {};
        eval(QString::fromUtf8(s.place) + QStringLiteral("; return '';"));
        const QString before = state();
        give(s.command);
        const QString after = state();
        const QString written = saved();
        const QString wanted = testsupport::expectedSource(original, s.from, s.to);
        EXPECT_EQ(written, wanted) << "the command:" << difference(written, wanted);
        if (after == before) {
            opened.clear(); // the page is shown anew for the next shape
            return written;
        }
        history(false, before, s.steps);
        EXPECT_EQ(saved(), original) << "after Undo:" << difference(source(), original);
        history(true, after, s.steps);
        EXPECT_EQ(saved(), written) << "after Redo:" << difference(source(), written);
        history(false, before, s.steps);
        EXPECT_EQ(saved(), original) << "after the second Undo:" << difference(source(), original);
        history(true, after, s.steps, Qt::Key_Y);
        EXPECT_EQ(saved(), written) << "after Redo by Ctrl+Y:" << difference(source(), written);
        history(false, before, s.steps);
        EXPECT_EQ(saved(), original) << "after the third Undo:" << difference(source(), original);
        opened.clear();
        return written;
    }

    QString opened;
};

TEST_F(VisualJoinsTest, Shapes)
{
    const Shape shapes[] = {
        // A skip link straight in the body, then a conditional comment and a sidebar whose text starts in
        // its heading: Delete at the link's end joins nothing into the heading and takes nothing away.
        {"Delete at the end of a link before a sidebar",
         "sidebar.html",
         "caret('body', 'Skip to the content', 19)",
         {"\x7f"},
         "class=\"skip\"",
         "class=\"skip\""},
        {"Backspace at the start of a paragraph after a sidebar",
         "sidebar.html",
         "caret('#first', 'The first', 0)",
         {"\b"},
         "<p id=\"first\">",
         "<p id=\"first\">"},
        {"Delete at the end of a paragraph before an aside that starts with a heading",
         "sidebar.html",
         "caret('#last', 'words.', 6)",
         {"\x7f"},
         "<aside",
         "<aside"},
        // Out of a division the text goes on in the paragraph before it; the division stays.
        {"Backspace at the start of a paragraph after a division",
         "sidebar.html",
         "caret('#last', 'The last', 0)",
         {"\b"},
         "The first words.</p>\n</div>\n<p id=\"last\">The last words.</p>\n",
         "The first words.<a id=\"last\"></a>The last words.</p>\n</div>\n\n"},
        // A nested list's only item leaves its list as Outdent takes it out.
        {"Backspace at the start of a nested list's only item",
         "lists.html",
         "caret('#child', 'Child', 0)",
         {"\b"},
         "<li id=\"parent\">Parent words\n<ul>\n<li id=\"child\">Child words</li>\n</ul>\n</li>",
         "<li id=\"parent\">Parent words\n\n</li><li id=\"child\">Child words</li>"},
        {"Outdent at the start of a nested list's only item",
         "lists.html",
         "caret('#child', 'Child', 0)",
         {"", "", "btnWYSIWYGOutdent"},
         "<li id=\"parent\">Parent words\n<ul>\n<li id=\"child\">Child words</li>\n</ul>\n</li>",
         "<li id=\"parent\">Parent words\n\n</li><li id=\"child\">Child words</li>"},
        // The parentheses a ruby shows only where ruby is not supported stay with their ruby: Backspace
        // takes the last character that shows.
        {"Backspace right after a ruby",
         "ruby.html",
         "caret('#reading', ' aloud', 0)",
         {"\b"},
         "<rt>kan</rt>",
         "<rt>ka</rt>"},
        // A ruby is one word of its line: Return and lines pasted over a selection into or out of its reading
        // start a line beside it, never inside it.
        {"Return over a paragraph's text into a ruby's reading",
         "ruby.html",
         "extent('#reading', 'Read ', 4, '#reading', 'kan', 0)",
         {"\r"},
         "<p id=\"reading\">Read <ruby>漢<rp>(</rp><rt>kan</rt><rp>)</rp></ruby> aloud.</p>",
         "<p id=\"reading\">Read</p><p><ruby><rt>kan</rt><rp>)</rp></ruby> aloud.</p>"},
        {"A paste of two lines over a ruby's reading into the text after the ruby",
         "ruby.html",
         "extent('#reading', 'kan', 2, '#reading', ' aloud.', 5)",
         {"\x16", "zq\nxy"},
         "<p id=\"reading\">Read <ruby>漢<rp>(</rp><rt>kan</rt><rp>)</rp></ruby> aloud.</p>",
         "<p id=\"reading\">Read <ruby>漢<rp>(</rp><rt>kazq</rt></ruby></p><p>xyd.</p>"},
        // On a page of a colour of its own nothing of the editing view's white goes into the file, and the
        // anchor that names the heading's place stays at the join.
        {"Delete over a paragraph into the next heading of a coloured cell",
         "coloured.html",
         "extent('#intro', 'style sheet', 6, 'h3', 'xsltFree', 4)",
         {"\x7f"},
         "style sheet.</p>\n<h3><a name=\"xsltFree\" id=\"xsltFree\"></a>Function: xsltFree</h3>\n",
         "style <a name=\"xsltFree\" id=\"xsltFree\"></a>Free</p>\n"},
        {"Typing over a paragraph into the next heading of a coloured cell",
         "coloured.html",
         "extent('#intro', 'style sheet', 6, 'h3', 'xsltFree', 4)",
         {"zq"},
         "style sheet.</p>\n<h3><a name=\"xsltFree\" id=\"xsltFree\"></a>Function: xsltFree</h3>\n",
         "style zq<a name=\"xsltFree\" id=\"xsltFree\"></a>Free</p>\n"},
        {"A paste of two lines over a paragraph into a heading on a coloured page",
         "coloured.html",
         "extent('#plain', 'words', 2, 'h2', 'heading', 3)",
         {"\x16", "zq\nxy"},
         "<p id=\"plain\">Plain words here.</p>\n<h2><a name=\"summary\"></a>Summary heading</h2>",
         "<p id=\"plain\">Plain wozq</p>\n<h2><a name=\"summary\"></a>xyding</h2>"},
        // Nothing leaves or enters a container (a centre) the selection covers only in part: the two stay apart.
        {"Delete over a paragraph into a centred heading on a coloured page",
         "coloured.html",
         "extent('#before', 'before', 2, '#centred', 'heading', 3)",
         {"\x7f"},
         "<p id=\"before\">Words before.</p>\n<center><h2 id=\"centred\">Centred heading</h2></center>",
         "<p id=\"before\">Words be</p>\n<center><h2 id=\"centred\">ding</h2></center>"},
        {"Delete over a paragraph into a heading in a font on a coloured page",
         "coloured.html",
         "extent('#font-first', 'font', 2, '#font-heading', 'Heading', 3)",
         {"\x7f"},
         "<p id=\"font-first\">Words in a font.</p><h3 id=\"font-heading\">Heading in a font</h3>",
         "<p id=\"font-first\">Words in a fo<a id=\"font-heading\"></a>ding in a font</p>"},
        // In a form the page joins the heading's words into the paragraph, without the editing view's white.
        {"Delete over a paragraph into a heading in a form of a coloured cell",
         "coloured.html",
         "extent('#in-form', 'module', 3, 'form h3', 'Found', 2)",
         {"\x7f"},
         "<p id=\"in-form\">Search the module pages.</p>\n<h3>Found in a form</h3>",
         "<p id=\"in-form\">Search the modund in a form</p>"},
        {"Typing over a paragraph into a heading in a form of a coloured cell",
         "coloured.html",
         "extent('#in-form', 'module', 3, 'form h3', 'Found', 2)",
         {"zq"},
         "<p id=\"in-form\">Search the module pages.</p>\n<h3>Found in a form</h3>",
         "<p id=\"in-form\">Search the modzqund in a form</p>"},
        // Cells keep their kind and the anchors that name them.
        {"A paste of two lines over a cell into the paragraph after the table",
         "cells.html",
         "extent('table', 'second value', 7, '#after', 'table', 2)",
         {"\x16", "zq\nxy"},
         "second value</td></tr>\n</table>\n<p id=\"after\" class=\"note\">After the table.</p>",
         "second zq</td></tr>\n</table>\n<p id=\"after\" class=\"note\">xyble.</p>"},
        {"Delete over one row's cell into the next row's",
         "cells.html",
         "extent('table', 'first value', 0, 'table', 'SECOND', 3)",
         {"\x7f"},
         "<td>the first value</td></tr>\n<tr><td><a name=\"SECOND\"></a>SECOND</td>",
         "<td>the </td></tr>\n<tr><td><a name=\"SECOND\"></a>OND</td>"},
        {"A paste over one row's cell into the next row's",
         "cells.html",
         "extent('table', 'first value', 0, 'table', 'SECOND', 3)",
         {"\x16", "zq"},
         "<td>the first value</td></tr>\n<tr><td><a name=\"SECOND\"></a>SECOND</td>",
         "<td>the zq</td></tr>\n<tr><td><a name=\"SECOND\"></a>OND</td>"},
        // A term stays a term and its description a description.
        {"A paste of two lines over a term into its description",
         "terms.html",
         "extent('#term', 'Term', 2, '#desc', 'Description', 4)",
         {"\x16", "zq\nxy"},
         "<dt id=\"term\">Term words</dt>\n<dd id=\"desc\">Description words</dd>",
         "<dt id=\"term\">Tezq</dt>\n<dd id=\"desc\">xyription words</dd>"},
        // The part of a paragraph that holds its start keeps its id and class.
        {"P over a heading and the start of a paragraph",
         "lead.html",
         "extent('#title', 'The title', 0, '#lead', 'lead words', 4)",
         {"", "", "btnWYSIWYGParagraph"},
         "<p id=\"lead\" class=\"lead\">The lead words of the page.</p>",
         "<p id=\"lead\" class=\"lead\">The lead</p><p class=\"lead\"> words of the page.</p>"},
        // A paragraph after a centre that holds a table stays a paragraph, as after a table.
        {"Backspace at the start of a paragraph after a centred table",
         "edges.html",
         "caret('#centred', 'Centred', 0)",
         {"\b"},
         "<p align",
         "<p align"},
        // A section of the start of a paragraph that reads right to left reads so too.
        {"SEC over the first word of a paragraph read right to left",
         "edges.html",
         "select('#backwards', 'First')",
         {"", "", "btnWYSIWYGSection"},
         "<p dir=\"rtl\" id=\"backwards\">First words",
         "<section dir=\"rtl\" style=\"border: 2px solid rgb(74, 144, 226); border-radius: 5px; padding: 15px; "
         "margin: 10px 0px; background-color: rgb(240, 248, 255);\">First</section><p dir=\"rtl\" id=\"backwards\"> "
         "words"},
        // Typing after layout white space: Redo writes the line breaks before the typed text again.
        {"Typing at the start of a line of a division",
         "layout.html",
         "caret('#box', 'Words', 0)",
         {"zq"},
         "  Words in",
         "  zqWords in"},
        {"Typing at the start of a list item's line",
         "layout.html",
         "caret('#item', 'Item', 0)",
         {"zq"},
         "    Item words",
         "    zqItem words"},
        {"Typing at the start of a paragraph's line",
         "layout.html",
         "caret('#para', 'Paragraph', 0)",
         {"zq"},
         "  Paragraph words",
         "  zqParagraph words"},
        // At a join the white space that ended the first block's text and showed nothing (the line break
        // before its end tag) goes: it would show as a space between the two, and the text typed after it.
        {"Typing over a selection from a paragraph's end into a later paragraph",
         "layout.html",
         "extent('#para', 'graph words\\n', 12, '#wrapped', 'First line of\\n   the ', 9)",
         {"zq"},
         "  Paragraph words\n</p>\n<p id=\"mixed\">Words in\n  <b>bold</b> here.</p>\n<p id=\"wrapped\">First line of",
         "  Paragraph wordszq<a id=\"mixed\"></a><a id=\"wrapped\"></a>e of"},
        // A selection that ends inside the white space a block's text starts with takes the rest of it too.
        {"Typing over a selection from a division's start into a paragraph's leading line break",
         "layout.html",
         "extent('#box', '\\n  Words in ', 0, '#para', '\\n  Paragraph w', 2)",
         {"zq"},
         "<div id=\"box\">\n  Words in a box.\n</div>\n<ul>\n  <li id=\"item\">\n    Item words\n  </li>\n</ul>\n"
         "<p id=\"para\">\n  Paragraph",
         "<p id=\"para\">zq<a id=\"item\"></a><a id=\"box\"></a>Paragraph"},
        // Beside layout white space (a line break and indentation) typed text goes where it shows, the white
        // space kept as written: before the white space that ends a line, after the white space between two
        // words or before inline code (on the side of the shown space the caret stands), one step of Undo.
        {"Typing after the line break that ends a division's text",
         "layout.html",
         "caret('#box', 'box.', 5)",
         {"zq"},
         "  Words in a box.\n</div>",
         "  Words in a box.zq\n</div>"},
        {"Typing before the layout white space between two words",
         "layout.html",
         "caret('#wrapped', 'of', 2)",
         {" zq"},
         "First line of\n   the",
         "First line of zq\n   the"},
        {"Typing after the layout white space between two words",
         "layout.html",
         "caret('#wrapped', 'of', 6)",
         {"zq"},
         "First line of\n   the",
         "First line of\n   zqthe"},
        {"Typing after the layout white space before inline bold text",
         "layout.html",
         "caret('#mixed', 'in', 5)",
         {"zq"},
         "Words in\n  <b>",
         "Words in\n  zq<b>"},
        {"A paste of one line after the layout white space between two words",
         "layout.html",
         "caret('#wrapped', 'of', 6)",
         {"\x16", "zq"},
         "First line of\n   the",
         "First line of\n   zqthe"},
        // Return and lines pasted over a paragraph and the start of the next heading leave the two apart, as
        // typing the lines with Return between them: the heading's rest stays the heading, with the anchor
        // that names it and its id, in a form too.
        {"Return over a paragraph into a named heading",
         "anchored.html",
         "extent('#opening', 'reference', 3, 'h3', 'parseFile', 5)",
         {"\r"},
         "reference.</p>\n<h3><a name=\"parseFile\" id=\"parseFile\"></a>Routine: parseFile</h3>",
         "ref</p>\n<h3><a name=\"parseFile\" id=\"parseFile\"></a>File</h3>"},
        {"Return over a paragraph into a heading in a form",
         "anchored.html",
         "extent('#ask', 'routine', 3, '#answer', 'Answers', 3)",
         {"\r"},
         "<p id=\"ask\">Look up a routine here.</p>\n<h4 id=\"answer\">Answers in the form</h4>",
         "<p id=\"ask\">Look up a rou</p>\n<h4 id=\"answer\">wers in the form</h4>"},
        {"A paste of two lines over a paragraph into a heading in a form",
         "anchored.html",
         "extent('#ask', 'routine', 3, '#answer', 'Answers', 3)",
         {"\x16", "zq\nxy"},
         "<p id=\"ask\">Look up a routine here.</p>\n<h4 id=\"answer\">Answers in the form</h4>",
         "<p id=\"ask\">Look up a rouzq</p>\n<h4 id=\"answer\">xywers in the form</h4>"},
        {"A paste of three lines over a paragraph into a named heading",
         "anchored.html",
         "extent('#usage', 'used', 2, 'h3:nth-of-type(2)', 'freeFile', 4)",
         {"\x16", "zq\nmid\nxy"},
         "used.</p>\n<h3><a name=\"freeFile\" id=\"freeFile\"></a>Routine: freeFile</h3>",
         "uszq</p>\n<h3><a name=\"freeFile\" id=\"freeFile\"></a>mid</h3><h3>xyFile</h3>"},
        // Delete, Backspace and typing over the same selections join the heading's rest into the paragraph,
        // the anchor at the join, and write none of the editing view's white.
        {"Backspace over a paragraph into a named heading",
         "anchored.html",
         "extent('#opening', 'reference', 3, 'h3', 'parseFile', 5)",
         {"\b"},
         "reference.</p>\n<h3><a name=\"parseFile\" id=\"parseFile\"></a>Routine: parseFile</h3>\n",
         "ref<a name=\"parseFile\" id=\"parseFile\"></a>File</p>\n"},
        {"Delete over a paragraph into a heading in a form",
         "anchored.html",
         "extent('#ask', 'routine', 3, '#answer', 'Answers', 3)",
         {"\x7f"},
         "<p id=\"ask\">Look up a routine here.</p>\n<h4 id=\"answer\">Answers in the form</h4>",
         "<p id=\"ask\">Look up a rou<a id=\"answer\"></a>wers in the form</p>"},
        // Return before the one space in front of inline content keeps it one space: at the start of the
        // new line before code, at the end of the first line before a picture.
        {"Return before the space before an inline picture",
         "spaces.html",
         "caret('#drawn', 'Draw the', 8)",
         {"\r"},
         "Draw the <svg",
         "Draw the </p><p><svg"},
        {"Return before the space before inline code",
         "spaces.html",
         "caret('#coded', 'with', 4)",
         {"\r"},
         "the tool with <code>",
         "the tool with</p><p> <code>"},
        // In text straight in a container the Return starts a paragraph there, and the space stays one space
        // there too.
        {"Return before the space before inline code in a division",
         "spaces.html",
         "caret('#box', 'with', 4)",
         {"\r"},
         "server with <code>--port</code> open.</div>",
         "server with<p> <code>--port</code> open.</p></div>"},
        {"Return before the space before a keyboard key in a section",
         "spaces.html",
         "caret('#part', 'with', 4)",
         {"\r"},
         "page with <kbd>make</kbd> first.</section>",
         "page with<p> <kbd>make</kbd> first.</p></section>"},
        {"Return before the space before a link in the main part",
         "spaces.html",
         "caret('#whole', 'with', 4)",
         {"\r"},
         "log with <a href=\"log.html\">the viewer</a> later.</main>",
         "log with<p> <a href=\"log.html\">the viewer</a> later.</p></main>"},
        {"Return before the space before inline code in the body's own text",
         "spaces.html",
         "caret('body', 'Close the file with', 19)",
         {"\r"},
         "file with <code>--out</code> now.\n</body>",
         "file with<p> <code>--out</code> now.\n</p></body>"},
        // What is typed first on the new line goes to its start, outside the code, with one space after it:
        // in a list item and a cell's line too, and after Redo of the Return. Before a picture drawn as svg,
        // where the engine shows the caret after the picture (it takes no place beside an svg for a caret),
        // it goes before the picture. What is typed on goes into the same Undo step.
        {"Return before the space before inline code in a list item, then a letter",
         "spaces.html",
         "caret('#item', 'with', 4)",
         {"\rZ"},
         "it with <code>-v</code> once.</li>",
         "it with</li><li>Z <code>-v</code> once.</li>",
         2},
        {"Return before the space before inline code in a cell, then a letter",
         "spaces.html",
         "caret('#cell', 'Give it', 7)",
         {"\rZ"},
         "Give it <code>-q</code>",
         "Give it<br>Z <code>-q</code>",
         2},
        {"Return before the space before inline code, Undo, Redo, then a letter",
         "spaces.html",
         "caret('#coded', 'with', 4)",
         {"\r\x1a\x19Z"},
         "the tool with <code>",
         "the tool with</p><p>Z <code>",
         2},
        {"Return before the space before inline code in a division, Undo, Redo, then a letter",
         "spaces.html",
         "caret('#box', 'with', 4)",
         {"\r\x1a\x19Z"},
         "server with <code>--port</code> open.</div>",
         "server with<p>Z <code>--port</code> open.</p></div>",
         2},
        {"Return before the space before an inline picture, then letters",
         "spaces.html",
         "caret('#drawn', 'Draw the', 8)",
         {"\rZq"},
         "Draw the <svg",
         "Draw the </p><p>Zq<svg",
         2},
        {"Return before the space before an inline picture in a division, then a letter",
         "spaces.html",
         "caret('#pictured', 'Press the', 9)",
         {"\rZ"},
         "Press the <svg width=\"12\" height=\"12\"><rect width=\"12\" height=\"12\"></rect></svg> "
         "button.</div>",
         "Press the <p>Z<svg width=\"12\" height=\"12\"><rect width=\"12\" height=\"12\"></rect></svg> "
         "button.</p></div>",
         2},
        {"Return before the space before an inline picture, Undo, Redo, then a letter",
         "spaces.html",
         "caret('#drawn', 'Draw the', 8)",
         {"\r\x1a\x19Z"},
         "Draw the <svg",
         "Draw the </p><p>Z<svg",
         2},
        // Typing or Backspace at the end of a paragraph whose end tag stands on a line of its own keeps that
        // line, and the keys are one step of Undo.
        {"Typing at the end of a paragraph whose end tag has a line of its own",
         "spaces.html",
         "caret('#open-end', 'line', 4)",
         {"zqx"},
         "their line\n</p>",
         "their linezqx\n</p>"},
        {"Backspace at the end of a paragraph whose end tag has a line of its own",
         "spaces.html",
         "caret('#open-end', 'line', 4)",
         {"\b\b"},
         "their line\n</p>",
         "their li\n</p>"},
        // The blocks a selection holds whole go, the places they name stay at the join (a heading's id, a
        // named anchor); typed text goes before them.
        {"Delete over a heading and a paragraph of a named anchor into the next paragraph",
         "middle.html",
         "extent('#one', 'words', 0, '#three', 'Third', 3)",
         {"\x7f"},
         "words here.</p>\n<h3 id=\"between\">A heading between</h3>\n<p>Some <a name=\"mark\">marked</a> "
         "words.</p>\n<p id=\"three\">Third",
         "<a id=\"between\"></a><a name=\"mark\"></a><a id=\"three\"></a>rd"},
        {"Typing over a heading and a paragraph of a named anchor into the next paragraph",
         "middle.html",
         "extent('#one', 'words', 0, '#three', 'Third', 3)",
         {"zq"},
         "words here.</p>\n<h3 id=\"between\">A heading between</h3>\n<p>Some <a name=\"mark\">marked</a> "
         "words.</p>\n<p id=\"three\">Third",
         "zq<a id=\"between\"></a><a name=\"mark\"></a><a id=\"three\"></a>rd"},
        // Into a division the selection covers only in part, the division keeps its content: the two ends
        // stay apart, each in its place.
        {"Delete over a paragraph into a division's paragraph",
         "middle.html",
         "extent('#three', 'words', 0, '#inside', 'inside', 3)",
         {"\x7f"},
         "Third words here.</p>\n<div id=\"box\"><p id=\"inside\">Words ins",
         "Third </p>\n<div id=\"box\"><p id=\"inside\">"},
        {"Typing over a paragraph into a division's paragraph",
         "middle.html",
         "extent('#three', 'words', 0, '#inside', 'inside', 3)",
         {"zq"},
         "Third words here.</p>\n<div id=\"box\"><p id=\"inside\">Words ins",
         "Third zq</p>\n<div id=\"box\"><p id=\"inside\">"},
        // The last line of a paste goes before the small print the rest starts with; the line break that
        // starts the small print would show after it, and goes.
        {"A paste of two lines over a division's paragraph into a footer's small print",
         "middle.html",
         "extent('#inside', 'box', 0, 'address', 'Generated', 0)",
         {"\x16", "zq\nxy"},
         "box.</p></div>\n<address class=\"footer\"><small>\nGenerated",
         "zq</p></div>\n<address class=\"footer\">xy<small>Generated"},
        // A heading beside a division of icon links joins nothing: there is no text to join.
        {"Delete at the end of a book's menu heading before its division of icon links",
         "book.html",
         "caret('h1', 'Pages', 5)",
         {"\x7f"},
         "<h1 class=\"menu-title\">The Book of Pages</h1>",
         "<h1 class=\"menu-title\">The Book of Pages</h1>"},
        // A quote of text alone joins the block before it as a paragraph's text would, its id kept.
        {"Backspace at the start of a quote of text after a paragraph",
         "book.html",
         "caret('#bq', 'Quoted', 0)",
         {"\b"},
         "<p id=\"before\">Words before the quote.</p>\n<blockquote id=\"bq\">Quoted words of the page.</blockquote>\n",
         "<p id=\"before\">Words before the quote.<a id=\"bq\"></a>Quoted words of the page.</p>\n\n"},
        {"Delete at the end of a paragraph before a quote of text",
         "book.html",
         "caret('#before', 'quote.', 6)",
         {"\x7f"},
         "<p id=\"before\">Words before the quote.</p>\n<blockquote id=\"bq\">Quoted words of the page.</blockquote>\n",
         "<p id=\"before\">Words before the quote.<a id=\"bq\"></a>Quoted words of the page.</p>\n\n"},
        // A footnote reference the key empties keeps its place and id: the note's back-link still leads
        // there.
        {"Delete just before a footnote reference",
         "book.html",
         "caret('#noted', 'hashes', 6)",
         {"\x7f"},
         "<a href=\"#footnote-hash\">1</a></sup>",
         "</sup>"},
        {"Backspace just after a footnote reference",
         "book.html",
         "caret('#noted', ' is fast', 0)",
         {"\b"},
         "<a href=\"#footnote-hash\">1</a></sup>",
         "</sup>"},
        // From a link into the text of a heading's named anchor: the anchor's name stands once, at the
        // join or at the start of the heading's rest, and no anchor is left without its name.
        {"Typing over a link into a heading's named anchor",
         "book.html",
         "extent('main', 'the parser', 6, 'h2', 'Parsing', 3)",
         {"zq"},
         "<p>See <a href=\"#parsing\">the parser</a> for the details.</p>\n<h2><a name=\"parsing\">Parsing the "
         "input</a></h2>",
         "<p>See <a href=\"#parsing\">the pa</a>zq<a name=\"parsing\"></a>sing the input</p>"},
        {"Delete over a link into a heading's named anchor",
         "book.html",
         "extent('main', 'the parser', 6, 'h2', 'Parsing', 3)",
         {"\x7f"},
         "<p>See <a href=\"#parsing\">the parser</a> for the details.</p>\n<h2><a name=\"parsing\">Parsing the "
         "input</a></h2>",
         "<p>See <a href=\"#parsing\">the pa</a><a name=\"parsing\"></a>sing the input</p>"},
        {"A paste of two lines over a link into a heading's named anchor",
         "book.html",
         "extent('main', 'the parser', 6, 'h2', 'Parsing', 3)",
         {"\x16", "zq\nxy"},
         "<p>See <a href=\"#parsing\">the parser</a> for the details.</p>\n<h2><a name=\"parsing\">Parsing the "
         "input</a></h2>",
         "<p>See <a href=\"#parsing\">the pazq</a></p>\n<h2>xy<a name=\"parsing\">sing the input</a></h2>"},
        // Return over a selection into a table keeps the named anchors it runs over, as Delete does, on a page
        // in capitals with implied end tags too; the cells stay.
        {"Return over a paragraph into a table's heading cell, in capitals",
         "capitals.html",
         "extent('body', 'reads a pattern', 6, 'th', 'Method', 3)",
         {"\r"},
         "reads a pattern once and matches it many times.\n<P>\n<!-- ========== METHOD SUMMARY =========== -->\n\n"
         "<A NAME=\"method_summary\"><!-- --></A>\n<TABLE BORDER=\"1\" WIDTH=\"100%\" CELLPADDING=\"3\" "
         "CELLSPACING=\"0\">\n<TR BGCOLOR=\"#CCCCFF\" CLASS=\"TableHeadingColor\">\n<TH ALIGN=\"left\" "
         "COLSPAN=\"2\"><FONT SIZE=\"+2\">\n<B>Method",
         "reads <P><A NAME=\"method_summary\"></A><TABLE BORDER=\"1\" WIDTH=\"100%\" CELLPADDING=\"3\" "
         "CELLSPACING=\"0\">\n<TR BGCOLOR=\"#CCCCFF\" CLASS=\"TableHeadingColor\">\n<TH ALIGN=\"left\" "
         "COLSPAN=\"2\"><FONT SIZE=\"+2\"><B>hod"},
        {"Return over a paragraph and a table into a cell's named anchor",
         "capitals.html",
         "extent('body', 'many times', 5, '.function_name', 'gtk_foo', 3)",
         {"\r"},
         "many times.\n<P>\n<!-- ========== METHOD SUMMARY =========== -->\n\n<A NAME=\"method_summary\"><!-- "
         "--></A>\n<TABLE BORDER=\"1\" WIDTH=\"100%\" CELLPADDING=\"3\" CELLSPACING=\"0\">\n<TR "
         "BGCOLOR=\"#CCCCFF\" CLASS=\"TableHeadingColor\">\n<TH ALIGN=\"left\" COLSPAN=\"2\"><FONT "
         "SIZE=\"+2\">\n<B>Method Summary</B></FONT></TH>\n</TR>\n<TR BGCOLOR=\"white\" "
         "CLASS=\"TableRowColor\">\n<TD ALIGN=\"right\" VALIGN=\"top\" WIDTH=\"1%\"><CODE>boolean</CODE></TD>\n"
         "<TD><CODE><B>match</B>(String&nbsp;search)</CODE>\n<BR>\nMatches the current pattern.</TD>\n</TR>\n"
         "</TABLE>\n<table class=\"listing\"><tr><td class=\"function_name\"><a name=\"gtk-foo-new\"></a><a "
         "class=\"link\" href=\"#gtk-foo-new\">gtk_foo",
         "many <P><A NAME=\"method_summary\"></A><table class=\"listing\"><tr><td class=\"function_name\"><a "
         "name=\"gtk-foo-new\"></a><a class=\"link\" href=\"#gtk-foo-new\">_foo"},
        // Return after the space before a picture drawn as svg leaves the caret after the picture: Backspace
        // there joins the lines again, the picture kept as written.
        {"Return after the space before an inline picture, then Backspace",
         "spaces.html",
         "caret('#sketch', 'Sketch the ', 11)",
         {"\r\b"},
         "<rect width=\"12\" height=\"12\"/>",
         "<rect width=\"12\" height=\"12\"/>"},
    };
    for (const Shape &s : shapes)
        expectShape(s);
}

// A command that Undo took back and a new edit dropped never comes back by Redo: Redo brings back the new
// edit, byte for byte, and then nothing.
TEST_F(VisualJoinsTest, RedoAfterANewEditBringsBackOnlyThatEdit)
{
    const QString original = testsupport::readFixture(QStringLiteral("joins/ruby.html"));
    show(original);
    eval(QStringLiteral("caret('#other', 'Other', 2); return '';"));
    const QString shown = state();
    give({"", "", "btnWYSIWYGIndent"});
    ASSERT_NE(state(), shown);
    history(false, shown);
    ASSERT_EQ(saved(), original);
    eval(QStringLiteral("caret('#reading', ' aloud', 0); return '';"));
    give({"\b"});
    const QString deleted = state(), written = saved();
    EXPECT_EQ(written, testsupport::expectedSource(original, "<rt>kan</rt>", "<rt>ka</rt>"));
    history(false, shown);
    EXPECT_EQ(saved(), original);
    history(true, deleted);
    EXPECT_EQ(saved(), written);
    key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    testsupport::waitUntil([&] { return state() != deleted; }, 1500);
    EXPECT_EQ(saved(), written) << "a second Redo:" << difference(source(), written);
}

// A cut over a paragraph and the start of a named heading keeps the heading's anchor at the join; a paste
// of what it cut back where the cut left the caret gives back the very nodes it took, so the file comes
// back whole, byte for byte. Pasted over another selection, it brings the heading's start back with its
// own anchor, and the anchor the cut kept goes: one anchor of that name and id, at the heading's start.
// Undo takes back the paste, then the cut, byte for byte; Redo brings back both, and Undo takes back the
// paste again.
TEST_F(VisualJoinsTest, APasteOfACutHeadingStartKeepsOneAnchor)
{
    const struct {
        const char *page; // a fixture under joins/, else a page of the corpus
        const char *place;
        const char *from, *cut, *pasted;
        const char *over = ""; // a selection in another paragraph the paste goes over, else at the cut's caret
    } cases[] = {
        {"joins/anchored.html", "extent('#opening', 'reference', 3, 'h3', 'parseFile', 5)",
         "reference.</p>\n<h3><a name=\"parseFile\" id=\"parseFile\"></a>Routine: parseFile</h3>",
         "ref<a name=\"parseFile\" id=\"parseFile\"></a>File</p>",
         "reference.</p>\n<h3><a name=\"parseFile\" id=\"parseFile\"></a>Routine: parseFile</h3>"},
        {"legacy-xhtml-latin1.html", "extent('body', 'URL for this', 4, 'body', 'Macro: XSLT_DEFAULT_VENDOR', 10)",
         "URL for this processor.</p>\n<h3><a name=\"XSLT_DEFAULT_VENDOR\" id=\"XSLT_DEFAULT_VENDOR\"></a>Macro: "
         "XSLT_DEFAULT_VENDOR</h3>",
         "URL <a name=\"XSLT_DEFAULT_VENDOR\" id=\"XSLT_DEFAULT_VENDOR\"></a>T_DEFAULT_VENDOR</p>",
         "URL for this processor.</p>\n<h3><a name=\"XSLT_DEFAULT_VENDOR\" id=\"XSLT_DEFAULT_VENDOR\"></a>Macro: "
         "XSLT_DEFAULT_VENDOR</h3>"},
        {"joins/terms.html", "extent('#lead', 'before', 3, '#desc', 'Description', 4)",
         "before the terms.</p>\n<dl>\n<dt id=\"term\">Term words</dt>\n<dd id=\"desc\">Description words</dd>\n</dl>",
         "bef<a id=\"term\"></a></p>\n<dl>\n\n<dd id=\"desc\">ription words</dd>\n</dl>",
         "before the terms.</p>\n<dl>\n<dt id=\"term\">Term words</dt>\n<dd id=\"desc\">Description words</dd>\n</dl>"},
        // Over a selection the engine gives the paragraph's start a copy of its own, with its id: the copy
        // stays with the id and class in their order, the paragraph with the rest goes.
        {"joins/anchored.html", "extent('#opening', 'reference', 3, 'h3', 'parseFile', 5)",
         "reference.</p>\n<h3><a name=\"parseFile\" id=\"parseFile\"></a>Routine: parseFile</h3>\n"
         "<p id=\"usage\" class=\"note\">How the routine is used.</p>",
         "ref<a name=\"parseFile\" id=\"parseFile\"></a>File</p>\n<p id=\"usage\" class=\"note\">How the routine is "
         "used.</p>",
         "refFile</p>\n<p id=\"usage\" class=\"note\">How the erence.</p><h3><a name=\"parseFile\" "
         "id=\"parseFile\"></a>"
         "Routine: parse is used.</h3>",
         "extent('#usage', 'routine', 0, '#usage', 'routine', 7)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.page);
        const QString original = pageText(QString::fromUtf8(c.page));
        ASSERT_FALSE(original.isEmpty());
        opened.clear();
        show(original);
        const QString shown = cutAt(c.place);
        const QString afterCut = state(), cut = saved();
        EXPECT_EQ(cut, testsupport::expectedSource(original, c.from, c.cut)) << difference(cut, original);
        if (*c.over)
            eval(QString::fromUtf8(c.over) + QStringLiteral("; return '';"));
        key(Qt::Key_V, Qt::ControlModifier);
        testsupport::waitUntil([&] { return state() != afterCut; }, 3000);
        const QString afterPaste = state(), pasted = saved();
        EXPECT_EQ(pasted, testsupport::expectedSource(original, c.from, c.pasted)) << difference(pasted, original);
        history(false, afterCut);
        EXPECT_EQ(saved(), cut) << "after Undo of the paste:" << difference(source(), cut);
        history(false, shown);
        EXPECT_EQ(saved(), original) << "after Undo of the cut:" << difference(source(), original);
        history(true, afterCut);
        EXPECT_EQ(saved(), cut) << "after Redo of the cut:" << difference(source(), cut);
        history(true, afterPaste);
        EXPECT_EQ(saved(), pasted) << "after Redo of the paste:" << difference(source(), pasted);
        history(false, afterCut);
        EXPECT_EQ(saved(), cut) << "after the second Undo of the paste:" << difference(source(), cut);
    }
}

// A cut from one block into another, then a paste of it back where the cut left the caret, gives the file
// back byte for byte, whatever the blocks: a heading and a paragraph, a term and its description, a header
// cell and the next row, a paragraph and a list item, a book's heading of a self-link, a run of legacy
// blocks (a font holding a list) on a real page, a paragraph and a table on a page in capitals. Undo takes
// back the paste, then the cut; both Redo keys bring them back, each file byte for byte.
TEST_F(VisualJoinsTest, ACutPastedBackWhereItWasGivesTheFileBack)
{
    const struct {
        const char *page; // a fixture under joins/, else a page of the corpus
        const char *place;
    } cases[] = {
        {"joins/cuts.html", "extent('#intro', 'to it', 3, 'p', 'first', 2)"},
        {"joins/cuts.html", "extent('#term', 'words', 2, '#desc', 'Description', 4)"},
        {"joins/cuts.html", "extent('th', 'Header', 3, 'td', 'Value', 2)"},
        {"joins/cuts.html", "extent('#lead', 'before', 3, 'li', 'First', 3)"},
        {"joins/cuts.html", "extent('#lead', 'list.', 2, '#x', 'Heading', 4)"},
        {"joins/capitals.html", "extent('body', 'reads a pattern', 6, 'th', 'Method', 3)"},
        {"rust-book-print.html", "extent('body', 'systems-level code', 8, '#students', 'Students', 3)"},
        {"pages/libregexp-java-doc/api/org/apache/regexp/RE.html",
         "extent('body', 'RE runs programs', 3, 'body', 'not currently compatible', 4)"},
        {"pages/libregexp-java-doc/api/org/apache/regexp/RE.html",
         "extent('body', 'Line terminators', 5, 'body', 'A newline (line feed)', 6)"},
        // Across the cells of a navigation row with pictures, whose alternative text the clipboard holds.
        {"legacy-xhtml-latin1.html", "extent('body', 'API documentati', 3, 'body', 'xsltInternal', 0)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.page) + " " + c.place);
        const QString original = pageText(QString::fromUtf8(c.page));
        ASSERT_FALSE(original.isEmpty());
        opened.clear();
        show(original);
        const QString shown = cutAt(c.place);
        const QString afterCut = state(), cut = saved();
        EXPECT_NE(cut, original) << "the cut took nothing";
        key(Qt::Key_V, Qt::ControlModifier);
        testsupport::waitUntil([&] { return state() != afterCut; }, 3000);
        const QString afterPaste = state();
        EXPECT_EQ(saved(), original) << "the paste back:" << difference(source(), original);
        history(false, afterCut);
        EXPECT_EQ(saved(), cut) << "after Undo of the paste:" << difference(source(), cut);
        history(false, shown);
        EXPECT_EQ(saved(), original) << "after Undo of the cut:" << difference(source(), original);
        history(true, afterCut);
        EXPECT_EQ(saved(), cut) << "after Redo of the cut:" << difference(source(), cut);
        history(true, afterPaste);
        EXPECT_EQ(saved(), original) << "after Redo of the paste:" << difference(source(), original);
        history(false, afterCut);
        history(true, afterPaste, 1, Qt::Key_Y);
        EXPECT_EQ(saved(), original) << "after Redo of the paste by Ctrl+Y:" << difference(source(), original);
    }
}

// Picks a caret on the page shown from a seed, at the start or end of a block of text or right before or
// after an inline element that carries an id (or a named anchor) and holds text, places it, and answers it
// described with the key to give there (Delete or Backspace), or '' where the page has no such place.
const char kPickCaret[] = R"JS(
var seed = SEED | 0;
function next() {
  seed = seed + 0x6D2B79F5 | 0;
  var t = Math.imul(seed ^ seed >>> 15, 1 | seed);
  t = t + Math.imul(t ^ t >>> 7, 61 | t) ^ t;
  return ((t ^ t >>> 14) >>> 0) / 4294967296;
}
var body = document.body, places = [], edges = [];
function shown(n) { return n.nodeType === 3 && /\S/.test(n.data); }
function texts(root) {
  var w = document.createTreeWalker(root, NodeFilter.SHOW_TEXT), n, all = [];
  while ((n = w.nextNode())) if (shown(n)) all.push(n);
  return all;
}
body.querySelectorAll('[id], a[name]').forEach(function (e) {
  if (e === body || getComputedStyle(e).display.indexOf('inline') !== 0 || !/\S/.test(e.textContent)) return;
  places.push({ e: e, side: 'before' }, { e: e, side: 'after' });
});
body.querySelectorAll('p,h1,h2,h3,h4,h5,h6,li,dt,dd,blockquote,td,th,pre').forEach(function (b) {
  if (texts(b).length) edges.push({ e: b, side: 'start' }, { e: b, side: 'end' });
});
// Half the tries beside an element with an id, where the page has one, most of those beside one of a few
// letters (a footnote reference), which a key empties; the others at a block's edge.
var short = places.filter(function (p) { return p.e.textContent.trim().length <= 3; });
if (!places.length || (edges.length && next() < 0.5)) places = edges;
else if (short.length && next() < 0.7) places = short;
if (!places.length) return '';
var p = places[Math.floor(next() * places.length)], all = texts(body), t, at;
if (p.side === 'start' || p.side === 'end') {
  var own = texts(p.e);
  t = p.side === 'start' ? own[0] : own[own.length - 1];
  at = p.side === 'start' ? t.data.search(/\S/) : t.data.replace(/\s+$/, '').length;
} else {
  var inside = texts(p.e), i = all.indexOf(p.side === 'before' ? inside[0] : inside[inside.length - 1]);
  t = all[p.side === 'before' ? i - 1 : i + 1];
  if (!t) return '';
  at = p.side === 'before' ? t.data.length : 0; // right beside the element
}
window.getSelection().setBaseAndExtent(t, at, t, at);
var forward = p.side === 'before' || p.side === 'end';
if (next() < 0.25) forward = !forward;
return JSON.stringify({ key: forward ? 'Delete' : 'Backspace',
  place: p.side + ' ' + p.e.tagName.toLowerCase() + (p.e.id ? '#' + p.e.id : p.e.getAttribute('name') ? '[' + p.e.getAttribute('name') + ']' : ''),
  text: t.data.slice(Math.max(0, at - 12), at) + '|' + t.data.slice(at, at + 12) });
)JS";

// The ids and anchor names of a page's text, as the engine parses it, sorted (each as often as it stands).
const char kNamesOf[] = R"JS(
var d = new DOMParser().parseFromString(TEXT, 'text/html'), names = [];
d.querySelectorAll('[id]').forEach(function (e) { names.push('#' + e.id); });
d.querySelectorAll('a[name]').forEach(function (e) { names.push('@' + e.getAttribute('name')); });
return JSON.stringify(names.sort());
)JS";

// Delete and Backspace at a caret, at a block's edge (where blocks join) or beside an inline element with an
// id (a footnote reference, a named anchor), on the fixtures and real pages, at carets a seed picks: every id
// and anchor name of the page stays, as often as it stood; Undo gives the file back byte for byte and both
// Redo keys the key's file. CI runs the seeds 1 to 60; CARET_KEYS_TRIES and CARET_KEYS_FIRST_SEED run others,
// CARET_KEYS_PAGE on one page (a failure prints its seed, page and caret).
TEST_F(VisualJoinsTest, CaretKeysKeepEveryIdAndTheirUndoIsExact)
{
    const char *const pages[] = {"joins/book.html",      "joins/capitals.html",      "joins/middle.html",
                                 "joins/spaces.html",    "joins/anchored.html",      "joins/coloured.html",
                                 "joins/cells.html",     "joins/edges.html",         "joins/index.html",
                                 "joins/lists.html",     "joins/ruby.html",          "joins/sidebar.html",
                                 "joins/terms.html",     "joins/layout.html",        "selection/api.html",
                                 "selection/edges.html", "selection/index.html",     "undo/page.html",
                                 "undo/references.html", "undo/terms.html",          "undo/reference-manual.html",
                                 "typing/page.html",     "legacy-xhtml-latin1.html", "properties/shapes.html"};
    const int count =
        qEnvironmentVariableIsSet("CARET_KEYS_TRIES") ? qEnvironmentVariableIntValue("CARET_KEYS_TRIES") : 60;
    const int first =
        qEnvironmentVariableIsSet("CARET_KEYS_FIRST_SEED") ? qEnvironmentVariableIntValue("CARET_KEYS_FIRST_SEED") : 1;
    const auto namesOf = [&](const QString &text) {
        const QString json = QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact));
        return eval(QStringLiteral("var TEXT = ") + json.mid(1, json.size() - 2) + QStringLiteral(";")
                    + QString::fromUtf8(kNamesOf));
    };
    int tried = 0, held = 0;
    for (int seed = first; seed < first + count; ++seed) {
        const QString page = qEnvironmentVariableIsSet("CARET_KEYS_PAGE")
            ? qEnvironmentVariable("CARET_KEYS_PAGE")
            : QString::fromUtf8(pages[seed % std::size(pages)]);
        const QString original = pageText(page);
        ASSERT_FALSE(original.isEmpty()) << page.toStdString();
        opened.clear();
        show(original);
        const QString picked =
            eval(QString::fromUtf8(kPickCaret).replace(QLatin1String("SEED"), QString::number(seed)));
        if (picked.isEmpty())
            continue;
        const QJsonObject c = QJsonDocument::fromJson(picked.toUtf8()).object();
        const std::string what = "seed " + std::to_string(seed) + " on " + page.toStdString() + ": "
            + c.value(QLatin1String("key")).toString().toStdString() + " at "
            + c.value(QLatin1String("place")).toString().toStdString() + " \""
            + c.value(QLatin1String("text")).toString().toStdString() + "\"";
        SCOPED_TRACE(what);
        ++tried;
        const int failures = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
        const QString before = state();
        give({c.value(QLatin1String("key")).toString() == QLatin1String("Delete") ? "\x7f" : "\b"});
        const QString after = state(), written = saved();
        EXPECT_EQ(namesOf(written), namesOf(original)) << "the ids and names:" << difference(written, original);
        if (after != before) {
            history(false, before);
            EXPECT_EQ(saved(), original) << "after Undo:" << difference(source(), original);
            history(true, after);
            EXPECT_EQ(saved(), written) << "after Redo:" << difference(source(), written);
            history(false, before);
            history(true, after, 1, Qt::Key_Y);
            EXPECT_EQ(saved(), written) << "after Redo by Ctrl+Y:" << difference(source(), written);
        } else {
            EXPECT_EQ(written, original) << "a key that changed nothing:" << difference(written, original);
        }
        if (::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() == failures)
            ++held;
    }
    std::cout << "caret keys: " << held << " of " << tried << " tries held" << std::endl;
    EXPECT_GT(tried, count / 2) << "too few pages had a place to try";
}

// A copy of named anchors pasted elsewhere gives up their names: the anchors the page had keep them, and
// each name stands once in the file (a few, and an index of many). Undo and Redo of the paste give back
// the bytes.
TEST_F(VisualJoinsTest, APastedCopyOfNamedAnchorsGivesUpTheirNames)
{
    const QString original = testsupport::readFixture(QStringLiteral("joins/index.html"));
    ASSERT_FALSE(original.isEmpty());
    const struct {
        const char *what;
        const char *copied; // a script that selects what is copied
        const char *kept;   // the markup of what is copied, which stays as it is
        bool blocks;        // pasted as blocks, whose anchors left with nothing go
    } cases[] = {
        {"a paragraph with two anchors",
         "var p = document.querySelector('#two'); window.getSelection().setBaseAndExtent(p, 0, p, p.childNodes.length)",
         "<p id=\"two\">Two named: <a name=\"first\"></a>first and <a name=\"second\"></a>second.</p>", false},
        {"an index of eighteen anchors",
         "var u = document.querySelector('#index'), t = u.lastElementChild.lastChild;"
         "window.getSelection().setBaseAndExtent(u.firstElementChild, 0, t, t.data.length)",
         "<li><a name=\"entry1\"></a>Entry number 1</li>", true},
    };
    static const QRegularExpression name(QStringLiteral("\\sname=\"([^\"]*)\""));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        opened.clear();
        show(original);
        eval(QString::fromUtf8(c.copied) + QStringLiteral("; return '';"));
        QApplication::clipboard()->clear();
        key(Qt::Key_C, Qt::ControlModifier);
        ASSERT_TRUE(testsupport::waitUntil([] { return !QApplication::clipboard()->text().isEmpty(); }));
        eval(QStringLiteral("caret('#tail', 'index.', 6); return '';"));
        const QString shown = state();
        key(Qt::Key_V, Qt::ControlModifier);
        testsupport::waitUntil([&] { return state() != shown; }, 3000);
        const QString afterPaste = state(), written = saved();
        ASSERT_NE(written, original) << "nothing was pasted";
        EXPECT_TRUE(written.contains(QString::fromUtf8(c.kept))) << difference(written, original);
        QStringList seen, twice;
        for (const QRegularExpressionMatch &m : name.globalMatch(written)) {
            if (seen.contains(m.captured(1)))
                twice << m.captured(1);
            seen << m.captured(1);
        }
        EXPECT_EQ(twice, QStringList()) << difference(written, original);
        if (c.blocks)
            EXPECT_FALSE(written.contains(QLatin1String("<a></a>"))) << difference(written, original);
        EXPECT_EQ(seen.size(), 20);
        history(false, shown);
        EXPECT_EQ(saved(), original) << "after Undo:" << difference(source(), original);
        history(true, afterPaste);
        EXPECT_EQ(saved(), written) << "after Redo:" << difference(source(), written);
    }
}

} // namespace
