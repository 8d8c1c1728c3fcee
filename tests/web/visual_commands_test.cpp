// The visual toolbar's commands in a real web view: a selection in a small page, the handler, the markup out.

#include "support/visual_page.h"
#include "visual/visual_commands.h"

namespace {

using visualtest::VisualPageTest;

// One row of a table test. runCases loads body, evaluates selection in the page, presses handler
// by its name and compares the whole body with expected, so a stray attribute or space fails the
// row. The fields are borrowed pointers: a row that takes c_str() of a std::string needs that
// string alive and unchanged until runCases returns. The tests that need more than one press, a
// full page or a direct call of a command take the same steps by hand with the fixture's helpers.
struct Case {
    // Goes into the trace, so that a failure inside the shared loop names its row.
    const char *name;
    const char *body;      // the document's body markup
    const char *selection; // a selection helper call
    const char *handler;   // the handler pressed
    const char *expected;  // the body's markup afterwards
};

// Adds the table loop to the page fixture. The window w, the view, the scripted prompts and
// helpers such as loadBody, place and bodyMarkup are inherited.
class VisualCommandsTest : public VisualPageTest {
protected:
    // Loads a new body for each row, so that no row builds on the markup another one left.
    // collapses states whether the selection must be a mere caret after the command: the
    // formatting buttons keep the word selected and pass false, the toggles, rules, breaks and
    // alignments pass true. A failed ASSERT returns from this function alone: the remaining rows
    // are skipped, but the calling test goes on after the call.
    void runCases(const Case *cases, size_t count, bool collapses)
    {
        for (size_t i = 0; i < count; ++i) {
            const Case &c = cases[i];
            SCOPED_TRACE(c.name);
            loadBody(QString::fromUtf8(c.body));
            place(QString::fromUtf8(c.selection));
            // Comes after the selection is placed and before the handler is pressed, so that the
            // focus check at the end of the loop is about what the command leaves behind.
            w->clearFocus();
            // A handler that reports false ends the loop, as the markup would then say nothing
            // about the command. A command that finds nothing to change must still report true:
            // the rows with unchanged markup pass through here as well.
            ASSERT_TRUE(w->invokeHandler(QString::fromUtf8(c.handler)));
            EXPECT_EQ(bodyMarkup(), QString::fromUtf8(c.expected));
            if (collapses) {
                EXPECT_TRUE(collapsed());
            }
            EXPECT_TRUE(viewHasFocus());
        }
    }
};

// Covers the inline formats on a selected word, their removal when the word already has the
// format, and indenting from a caret. The indent and outdent rows mirror each other: the markup
// one expects is the markup the other starts from. In the row with contenteditable set to false
// the handler runs, yet the paragraph must come back untouched.
TEST_F(VisualCommandsTest, DirectFormattingButtons)
{
    const Case cases[] = {
        {"bold", "<p id=\"p\">Hello world again</p>", "select('#p', 'world')", "btnWYSIWYGBold_Pressed",
         "<p id=\"p\">Hello <b>world</b> again</p>"},
        {"italic", "<p id=\"p\">Hello world again</p>", "select('#p', 'world')", "btnWYSIWYGItalic_Pressed",
         "<p id=\"p\">Hello <i>world</i> again</p>"},
        {"underline", "<p id=\"p\">Hello world again</p>", "select('#p', 'world')", "btnWYSIWYGUnderline_Pressed",
         "<p id=\"p\">Hello <u>world</u> again</p>"},
        {"strikethrough", "<p id=\"p\">Hello world again</p>", "select('#p', 'world')",
         "btnWYSIWYGStrikethrough_Pressed", "<p id=\"p\">Hello <strike>world</strike> again</p>"},
        {"superscript", "<p id=\"p\">Hello world again</p>", "select('#p', 'world')", "btnWYSIWYGSuperscript_Pressed",
         "<p id=\"p\">Hello <sup>world</sup> again</p>"},
        {"subscript", "<p id=\"p\">Hello world again</p>", "select('#p', 'world')", "btnWYSIWYGSubscript_Pressed",
         "<p id=\"p\">Hello <sub>world</sub> again</p>"},
        {"bold again undoes", "<p id=\"p\">Hello <b>world</b> again</p>", "select('#p', 'world')",
         "btnWYSIWYGBold_Pressed", "<p id=\"p\">Hello world again</p>"},
        {"indent", "<p id=\"p\">Hello world again</p>", "caret('#p', 'world', 1)", "btnWYSIWYGIndent_Pressed",
         "<blockquote style=\"margin: 0 0 0 40px; border: none; padding: 0px;\"><p id=\"p\">Hello world "
         "again</p></blockquote>"},
        {"outdent",
         "<blockquote style=\"margin: 0 0 0 40px; border: none; padding: 0px;\"><p id=\"p\">Hello world "
         "again</p></blockquote>",
         "caret('#p', 'world', 1)", "btnWYSIWYGOutdent_Pressed", "<p id=\"p\">Hello world again</p>"},
        {"outside the editable body nothing changes", "<p id=\"p\" contenteditable=\"false\">Hello world again</p>",
         "select('#p', 'world')", "btnWYSIWYGBold_Pressed",
         "<p id=\"p\" contenteditable=\"false\">Hello world again</p>"},
    };
    // No check for a caret here, because these commands leave the word selected; the lines below
    // check that on one of them.
    runCases(cases, std::size(cases), false);

    // The selection stays as the command leaves it, and the edit marks the page changed.
    loadBody(QStringLiteral("<p id=\"p\">Hello world again</p>"));
    place(QStringLiteral("select('#p', 'world')"));
    w->invokeHandler(QStringLiteral("btnWYSIWYGBold_Pressed"));
    // The word now stands in a new b element, so the selection has to survive the change of the
    // nodes around it.
    EXPECT_EQ(selectedText(), QStringLiteral("world"));
    EXPECT_TRUE(dirty());
}

// Written the way the page serializes a style, with the colour as rgb() and a space after each
// comma. The expected markup is compared as text, so another spelling of the same colour would not
// match.
const char *const kSpanStyle = "background-color: rgb(255, 255, 153); padding: 2px 4px;";

// The rule behind these rows: at a caret a new element with placeholder text goes in; a selection
// that is an element's whole content removes the nearest such element and keeps what it held; a
// smaller selection is wrapped. So "two" within "one two three" gets a span of its own, while
// "inner", which fills both nested spans, loses just the inner one. A picture counts as content:
// with one beside "ab", selecting "ab" is not selecting everything, and the text is wrapped.
TEST_F(VisualCommandsTest, ElementToggleButtons)
{
    // The opening tag shared by the expected strings below. They are locals of the test because
    // the rows keep pointers into them.
    const std::string span = std::string("<span style=\"") + kSpanStyle + "\">";
    // Offset 3 in "Hello" lies between "Hel" and "lo", so the placeholder splits the word.
    const std::string insertedSpan = "<p id=\"p\">Hel" + span + "Highlighted text</span>lo world</p>";
    const std::string wrappedSpan = "<p id=\"p\">Hello " + span + "world</span></p>";
    const std::string wordInSpan = "<p id=\"p\"><span class=\"k\">one " + span + "two</span> three</span></p>";
    // The caret stands between a and b of a span that already exists. With nothing selected that
    // span is not unwrapped; the new one goes inside it.
    const std::string caretInSpan = "<p id=\"p\"><span class=\"k\">a" + span + "Highlighted text</span>b</span></p>";
    const std::string besidePicture =
        "<p id=\"p\"><span class=\"k\"><img src=\"x.png\" alt=\"\">" + span + "ab</span></span></p>";
    const Case cases[] = {
        {"span at a caret", "<p id=\"p\">Hello world</p>", "caret('#p', 'Hello', 3)", "btnWYSIWYGSpan_Pressed",
         insertedSpan.c_str()},
        {"span around a selection", "<p id=\"p\">Hello world</p>", "select('#p', 'world')", "btnWYSIWYGSpan_Pressed",
         wrappedSpan.c_str()},
        {"span again on its text unwraps", "<p id=\"p\">Hello <span style=\"font-size: 18px;\">big world</span></p>",
         "select('#p', 'big world')", "btnWYSIWYGSpan_Pressed", "<p id=\"p\">Hello big world</p>"},
        {"a word inside a larger span: wrapped, the span stays",
         "<p id=\"p\"><span class=\"k\">one two three</span></p>", "select('#p', 'two')", "btnWYSIWYGSpan_Pressed",
         wordInSpan.c_str()},
        {"a caret in a span's text: a new span there, the span stays", "<p id=\"p\"><span class=\"k\">ab</span></p>",
         "caret('#p', 'ab', 1)", "btnWYSIWYGSpan_Pressed", caretInSpan.c_str()},
        {"nested: the innermost goes", "<p id=\"p\"><span class=\"a\">x<span class=\"b\">inner</span></span></p>",
         "select('#p', 'inner')", "btnWYSIWYGSpan_Pressed", "<p id=\"p\"><span class=\"a\">xinner</span></p>"},
        {"nested with nothing around the inner one: the inner one goes",
         "<p id=\"p\"><span class=\"a\"><span class=\"b\">inner</span></span></p>", "select('#p', 'inner')",
         "btnWYSIWYGSpan_Pressed", "<p id=\"p\"><span class=\"a\">inner</span></p>"},
        {"a span's text selected from outside it, white space aside", "<p id=\"p\">out <span id=\"s\">in</span></p>",
         "extent('#p', 'out', 3, '#s', 'in', 2)", "btnWYSIWYGSpan_Pressed", "<p id=\"p\">out in</p>"},
        {"paragraph's text selected: removed", "<div id=\"d\"><p>Some text</p></div>", "select('#d', 'Some text')",
         "btnWYSIWYGParagraph_Pressed", "<div id=\"d\">Some text</div>"},
        {"paragraph inserted without style", "<div id=\"d\">Some text</div>", "caret('#d', 'Some', 4)",
         "btnWYSIWYGParagraph_Pressed", "<div id=\"d\">Some<p>New paragraph...</p> text</div>"},
        {"section with heading and paragraph", "<div id=\"d\">ab</div>", "caret('#d', 'ab', 1)",
         "btnWYSIWYGSection_Pressed",
         "<div id=\"d\">a<section style=\"border: 2px solid rgb(74, 144, 226); border-radius: 5px; padding: 15px; "
         "margin: 10px 0px; background-color: rgb(240, 248, 255);\"><h3>Section Title</h3><p>Section content goes "
         "here...</p></section>b</div>"},
        // A block never goes into a paragraph: the paragraph ends before it.
        {"blockquote around a selection", "<p id=\"p\">say this</p>", "select('#p', 'this')",
         "btnWYSIWYGBlockquote_Pressed",
         "<p id=\"p\">say </p><blockquote style=\"border-left: 4px solid rgb(221, 221, 221); padding-left: 20px; "
         "margin: 10px 0px; font-style: italic; color: rgb(102, 102, 102);\">this</blockquote>"},
        {"div's text selected: the inner one unwrapped", "<div id=\"d\"><div class=\"inner\">text</div></div>",
         "select('.inner', 'text')", "btnWYSIWYGDiv_Pressed", "<div id=\"d\">text</div>"},
        {"a word in a version division: wrapped, the division stays", "<div class=\"version\">Version 1.2.0</div>",
         "select('.version', '1.2.0')", "btnWYSIWYGDiv_Pressed",
         "<div class=\"version\">Version <div style=\"border: 1px dashed rgb(204, 204, 204); padding: 10px; margin: "
         "5px "
         "0px; background-color: rgb(249, 249, 249);\">1.2.0</div></div>"},
        {"a picture beside the selected text: the element shows more, wrapped",
         "<p id=\"p\"><span class=\"k\"><img src=\"x.png\" alt=\"\">ab</span></p>", "select('#p', 'ab')",
         "btnWYSIWYGSpan_Pressed", besidePicture.c_str()},
        {"no selection, no change", "<p id=\"p\">Hello world</p>", "none()", "btnWYSIWYGSpan_Pressed",
         "<p id=\"p\">Hello world</p>"},
    };
    // The caret check also holds for the row without a selection: collapsed() has to be true there
    // too.
    runCases(cases, std::size(cases), true);
}

// A generated API page: a toggle on one word never takes away the page's far wrappers
// (<section id="main-content" ...>, <div class="docblock">); the content of one selected, that one goes.
TEST_F(VisualCommandsTest, OnARealPageOnlyTheSelectedWrapperGoes)
{
    // The selected word becomes the section's whole content. The heading and the sample paragraph
    // belong to the insert at a caret, so they must not appear here.
    const QString section = QStringLiteral(
        "<section style=\"border: 2px solid rgb(74, 144, 226); border-radius: 5px; padding: 15px; margin: 10px 0px; "
        "background-color: rgb(240, 248, 255);\">straight-line</section>");
    const QString div = QStringLiteral("<div style=\"border: 1px dashed rgb(204, 204, 204); padding: 10px; margin: 5px "
                                       "0px; background-color: rgb(249, 249, 249);\">straight-line</div>");
    // Its whole text gets selected in the last row, so the division goes and the paragraph inside
    // it stays.
    const QString docblock = QStringLiteral("<div class=\"docblock\"><p>The distance from the left.</p></div>");
    // The word's paragraph ends before the new block and goes on after it.
    const QString paragraph = QStringLiteral("<p>The straight-line distance to <code>other</code>.</p>");
    // Builds the markup expected when a block is put in the middle of the paragraph: the text
    // before the word keeps a paragraph of its own, and the rest, code element included, moves to
    // a second one. The spaces on both sides of the word stay with their halves.
    const auto around = [](const QString &block) {
        return QStringLiteral("<p>The </p>") + block + QStringLiteral("<p> distance to <code>other</code>.</p>");
    };
    // Here from and to are fragments of the page rather than whole bodies: the expected body is
    // the loaded one with from replaced by to.
    const struct {
        const char *handler, *selection;
        QString from, to;
    } cases[] = {
        {"btnWYSIWYGSection_Pressed", "select('#main-content', 'straight-line')", paragraph, around(section)},
        {"btnWYSIWYGDiv_Pressed", "select('#main-content', 'straight-line')", paragraph, around(div)},
        {"btnWYSIWYGDiv_Pressed", "select('#main-content', 'The distance from the left.')", docblock,
         QStringLiteral("<p>The distance from the left.</p>")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.handler);
        // Loaded again for each row, since the row before has changed the page.
        loadDocument(testsupport::readFixture(QStringLiteral("tidy/api-page.html")));
        const QString before = bodyMarkup();
        // QString::replace changes every occurrence. The fragment must therefore stand in the page
        // exactly once, or the expected markup would also change places the command has no
        // business with.
        ASSERT_EQ(before.count(c.from), 1);
        place(QString::fromLatin1(c.selection));
        ASSERT_TRUE(w->invokeHandler(QString::fromLatin1(c.handler)));
        // The copy is needed because replace works in place and before is const. Comparing the
        // whole body shows that the wrappers further out, and everything else on the page, stayed
        // as they were.
        EXPECT_EQ(bodyMarkup(), QString(before).replace(c.from, c.to));
    }
}

// Runs scripts of its own through runVisualCommand, so that one can be made to throw and another
// to succeed without depending on a toolbar command.
TEST_F(VisualCommandsTest, ACommandThatFailsInThePageIsToldAsAnError)
{
    loadBody(QStringLiteral("<p id=\"p\">Hello world again</p>"));
    // The answer is queued before the command runs, so that it is ready when the message comes up.
    prompts->expect(QStringLiteral("message"));
    runVisualCommand(*w, QStringLiteral("(function () { throw new Error('the page refused'); })()"));
    // The reply comes with the page's next answer.
    EXPECT_EQ(bodyMarkup(), QStringLiteral("<p id=\"p\">Hello world again</p>"));
    // The error travels back from the page asynchronously, so the test waits for the message
    // instead of reading the list at once.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !prompts->messages().isEmpty(); }));
    // "Unexpected error: " is put in front of the error as the page turns it into text, which is
    // its name, a colon and its message. That is why the word "Error" appears twice.
    EXPECT_EQ(prompts->messages(), QStringList{QStringLiteral("Unexpected error: Error: the page refused")});

    // A command that succeeds says nothing.
    place(QStringLiteral("select('#p', 'world')"));
    runVisualCommand(*w, QStringLiteral("(function () { return true; })()"));
    EXPECT_EQ(bodyMarkup(), QStringLiteral("<p id=\"p\">Hello world again</p>"));
    // The list keeps the message from the failed command, so a count of one means that the
    // successful command added none.
    EXPECT_EQ(prompts->messages().size(), 1);
}

// The placeholder travels through a script into the page and is parsed there as markup, so the i
// element in it becomes a real element. Quotes, backslashes and line breaks would end or change a
// script string if they were not escaped on the way.
TEST_F(VisualCommandsTest, PlaceholderArrivesAsWritten)
{
    loadBody(QStringLiteral("<p id=\"p\">ab</p>"));
    place(QStringLiteral("caret('#p', 'ab', 1)"));
    // Called directly, because the toolbar handlers bring their own placeholder. In the text, the
    // doubled backslash before n is one backslash and a letter, which must not turn into a line
    // break, while the carriage return and line feed after "one" are a real one. The empty last
    // argument gives a span without a style attribute.
    ToggleWYSIWYGElement(*w, QStringLiteral("SPAN"), QStringLiteral("it's \"q\" \\n<i>one\r\ntwo</i>\tend"), {});
    // The parser reads the line break as a line feed; the lines are not joined.
    EXPECT_EQ(bodyMarkup(), QStringLiteral("<p id=\"p\">a<span>it's \"q\" \\n<i>one\ntwo</i> end</span>b</p>"));
    EXPECT_TRUE(viewHasFocus());
}

TEST_F(VisualCommandsTest, DivToggleNeverUnwrapsTheInitialPagesEditableRoot)
{
    // The welcome page: its editable element is a division.
    w->invokeHandler(QStringLiteral("btnWYSIWYGDiv_Pressed")); // no selection yet: nothing happens
    // The selection helper needs the welcome page's heading to exist, so the load must be over
    // before the caret is placed.
    ASSERT_TRUE(view->waitForLoad());
    place(QStringLiteral("caret('#editor h1', 'Welcome', 3)"));
    // The values read next show that the root is still a child of the body and still editable,
    // that it holds exactly one division with the placeholder, and that this division is not
    // inside a heading.
    w->invokeHandler(QStringLiteral("btnWYSIWYGDiv_Pressed"));
    // The new division stands inside it, beside the heading's halves.
    EXPECT_EQ(eval(QStringLiteral("var e = document.getElementById('editor');"
                                  "return e.parentNode.tagName + ' ' + e.isContentEditable + ' ' + "
                                  "e.querySelectorAll('div').length + ' ' + e.querySelector('div').textContent + ' ' + "
                                  "e.querySelectorAll('h1 div').length;")),
              QStringLiteral("BODY true 1 DIV Container - Click to edit 0"));
    // The new division inside it toggles as usual.
    place(QStringLiteral("select('#editor div', 'DIV Container - Click to edit')"));
    // Now the selection is the new division's whole content, so the press removes that division,
    // and the editable root around it has to remain.
    w->invokeHandler(QStringLiteral("btnWYSIWYGDiv_Pressed"));
    // The text is left in the root without a division. Reading e.parentNode also proves that the
    // element with the id editor is still there.
    EXPECT_EQ(eval(QStringLiteral("var e = document.getElementById('editor');"
                                  "return e.parentNode.tagName + ' ' + e.querySelectorAll('div').length;")),
              QStringLiteral("BODY 0"));
}

// These buttons look at the neighbours before they insert. A rule directly beside the caret's
// paragraph is removed, the one before it first if there are two; even a line feed between
// paragraph and rule makes them no neighbours, and a new rule goes in. A line break right after
// the bold element around the caret goes in the same way. The last row ends with two breaks
// because a single one at the end of a paragraph shows no new line.
TEST_F(VisualCommandsTest, RuleAndLineBreakButtons)
{
    const Case cases[] = {
        {"rule right after the paragraph is removed", "<p id=\"p\">text</p><hr><p>after</p>", "caret('#p', 'text', 2)",
         "btnWYSIWYGHR_Pressed", "<p id=\"p\">text</p><p>after</p>"},
        {"the rule before wins", "<hr class=\"a\"><p id=\"p\">text</p><hr class=\"b\">", "caret('#p', 'text', 2)",
         "btnWYSIWYGHR_Pressed", "<p id=\"p\">text</p><hr class=\"b\">"},
        // A new rule carries no id: the command's value is never the text "null".
        {"white space hides the rule: a new one without id", "<p id=\"p\">text</p>\n<hr>", "caret('#p', 'text', 4)",
         "btnWYSIWYGHR_Pressed", "<p id=\"p\">text</p><hr>\n<hr>"},
        {"line break after bold is removed", "<p id=\"p\"><b>bold</b><br>next</p>", "caret('#p', 'bold', 2)",
         "btnWYSIWYGBR_Pressed", "<p id=\"p\"><b>bold</b>next</p>"},
        {"text after a line break gets another", "<p id=\"p\">one<br>two</p>", "caret('#p', 'two', 3)",
         "btnWYSIWYGBR_Pressed", "<p id=\"p\">one<br>two<br><br></p>"},
    };
    runCases(cases, std::size(cases), true);
    EXPECT_FALSE(bodyMarkup().contains(QLatin1String("null")));
}

// A press sets text-align in the style of the block around the caret, replaces a different value
// there, and removes the same value. When nothing else is left the whole style attribute goes;
// otherwise the rest stays, as with "color: red;". Just the inline style counts: with the align
// attribute set to center, the first press on center still adds the style.
TEST_F(VisualCommandsTest, AlignmentButtons)
{
    const Case cases[] = {
        {"center", "<p id=\"p\">text</p>", "caret('#p', 'text', 1)", "btnWYSIWYGAlignCenter_Pressed",
         "<p id=\"p\" style=\"text-align: center;\">text</p>"},
        {"center again removes the attribute", "<p id=\"p\" style=\"text-align: center;\">text</p>",
         "caret('#p', 'text', 1)", "btnWYSIWYGAlignCenter_Pressed", "<p id=\"p\">text</p>"},
        {"capitals count as the same", "<p id=\"p\" style=\"text-align: CENTER;\">text</p>", "caret('#p', 'text', 1)",
         "btnWYSIWYGAlignCenter_Pressed", "<p id=\"p\">text</p>"},
        {"other styles stay", "<p id=\"p\" style=\"color: red; text-align: center;\">text</p>",
         "caret('#p', 'text', 1)", "btnWYSIWYGAlignCenter_Pressed", "<p id=\"p\" style=\"color: red;\">text</p>"},
        {"left becomes right", "<p id=\"p\" style=\"text-align: left;\">text</p>", "caret('#p', 'text', 1)",
         "btnWYSIWYGAlignRight_Pressed", "<p id=\"p\" style=\"text-align: right;\">text</p>"},
        {"align attribute is not inline alignment", "<p id=\"p\" align=\"center\">text</p>", "caret('#p', 'text', 1)",
         "btnWYSIWYGAlignCenter_Pressed", "<p id=\"p\" align=\"center\" style=\"text-align: center;\">text</p>"},
        {"only the cell", "<table><tbody><tr><td id=\"c\">cell</td></tr></tbody></table>", "caret('#c', 'cell', 1)",
         "btnWYSIWYGAlignJustify_Pressed",
         "<table><tbody><tr><td id=\"c\" style=\"text-align: justify;\">cell</td></tr></tbody></table>"},
        {"nearest block in a list item", "<div><ul><li><p id=\"p\">x</p></li></ul></div>", "caret('#p', 'x', 0)",
         "btnWYSIWYGAlignLeft_Pressed", "<div><ul><li><p id=\"p\" style=\"text-align: left;\">x</p></li></ul></div>"},
        // No listed block inside the body: the text's own block is aligned, never the body (only the body's
        // content reaches the source).
        {"a heading straight in the body is aligned", "<h1 id=\"h\">Title</h1>", "caret('#h', 'Title', 1)",
         "btnWYSIWYGAlignCenter_Pressed", "<h1 id=\"h\" style=\"text-align: center;\">Title</h1>"},
        {"text straight in the body gets a paragraph of its own (the view's paragraph separator)",
         "<h1 id=\"h\">Title</h1>bare text", "caret('body', 'bare', 1)", "btnWYSIWYGAlignRight_Pressed",
         "<h1 id=\"h\">Title</h1><p style=\"text-align: right;\">bare text</p>"},
        {"the anchor's paragraph only", "<p id=\"a\">one</p><p id=\"b\">two</p>",
         "extent('#a', 'one', 1, '#b', 'two', 1)", "btnWYSIWYGAlignRight_Pressed",
         "<p id=\"a\" style=\"text-align: right;\">one</p><p id=\"b\">two</p>"},
    };
    // The last row starts from a selection over two paragraphs, and that too must end as a caret.
    runCases(cases, std::size(cases), true);
    // The body's own style never changes; pressed again, the heading's alignment goes.
    loadBody(QStringLiteral("<h1 id=\"h\">Title</h1>"));
    // The first press sets the alignment and the second removes it. The caret is placed again each
    // time, so that both presses start from the same spot in the heading.
    for (int press = 0; press < 2; ++press) {
        place(QStringLiteral("caret('#h', 'Title', 1)"));
        w->invokeHandler(QStringLiteral("btnWYSIWYGAlignCenter_Pressed"));
        // getAttribute gives null for a missing attribute, and String() turns that into the text
        // "null", which can be compared here. An empty style attribute would give an empty text
        // and fail.
        EXPECT_EQ(eval(QStringLiteral("return String(document.body.getAttribute('style'));")), QStringLiteral("null"));
    }
    // After two presses the heading is back as loaded, without an empty style attribute.
    EXPECT_EQ(bodyMarkup(), QStringLiteral("<h1 id=\"h\">Title</h1>"));
}

} // namespace

namespace {

// Checks markup inserted over a selection twice: how it arrives in the page, and that the page's
// undo treats the removal of the old text and the insertion as a single step.
TEST_F(VisualCommandsTest, InsertedMarkupReplacesTheSelectionAsOneEdit)
{
    const QString before = QStringLiteral("<p id=\"p\">one-two-three</p>");
    loadBody(before);
    place(QStringLiteral("select('#p', 'two')"));
    w->clearFocus();
    // Quotes, a backslash, a line break and non-ASCII text reach the page as written.
    InsertWYSIWYGHTML(*w, QStringLiteral("<a href=\"it's\\\\a.html\" title='say \"hi\"'>é 'q' 😀</a>\n<b>x</b>"));
    // The page writes attribute values in double quotes. The title, given in single quotes,
    // therefore comes back with its inner quotes as entities, which is the same value in another
    // spelling.
    EXPECT_EQ(
        bodyMarkup(),
        QStringLiteral(
            "<p id=\"p\">one-<a href=\"it's\\\\a.html\" title=\"say &quot;hi&quot;\">é 'q' 😀</a>\n<b>x</b>-three</p>"));
    // Read before the undo below, so it speaks for the insertion alone.
    EXPECT_TRUE(dirty());
    EXPECT_TRUE(viewHasFocus());
    // One undo has to bring "two" back as well. If the selection were deleted in a step of its
    // own, a single undo would stop at "one--three".
    eval(QStringLiteral("document.execCommand('undo'); return '';"));
    EXPECT_EQ(bodyMarkup(), before);
}

} // namespace
