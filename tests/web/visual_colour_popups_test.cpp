// The visual toolbar's colour commands, selection queries and popups in a real web view.

#include "platform/errors.h"
#include "platform/web_view.h"
#include "support/visual_page.h"
#include "visual/visual_commands.h"

#include <QComboBox>

namespace {

using visualtest::VisualPageTest;

// Adds nothing to the page fixture: these tests press toolbar handlers or call the queries
// directly, so they need none of the popups that VisualPopupTest sets up.
class VisualColourTest : public VisualPageTest {};

// Runs the query and the removal on the same caret, so that the two must agree on what counts as
// coloured. The query has to come first, since the removal takes away what it looks for.
TEST_F(VisualColourTest, ColourQueryAndRemoval)
{
    // One flag serves two checks: coloured is the answer expected from the query and also the
    // dirty state expected after the removal.
    struct Case {
        const char *name;
        const char *body;
        const char *selection;
        bool coloured;
        const char *afterRemoval;
    };
    // The rows fix these rules: only colour written on an element itself counts, the nearest such
    // element loses it, and a span or font goes only when no attribute is left on it. In the
    // nested row the caret is in "b", so the blue span is unwrapped while the red font stays,
    // giving "ab" inside one font. A paragraph is never unwrapped, and its emptied style attribute
    // goes too.
    const Case cases[] = {
        {"span with a colour only is unwrapped", "<p id=\"p\">a <span style=\"color: red;\">red</span> b</p>",
         "caret('#p', 'red', 1)", true, "<p id=\"p\">a red b</p>"},
        {"span keeps its other style", "<p id=\"p\"><span style=\"color: red; font-weight: bold;\">red</span></p>",
         "caret('#p', 'red', 1)", true, "<p id=\"p\"><span style=\"font-weight: bold;\">red</span></p>"},
        {"span keeps its class", "<p id=\"p\"><span class=\"k\" style=\"color: red\">red</span></p>",
         "caret('#p', 'red', 1)", true, "<p id=\"p\"><span class=\"k\">red</span></p>"},
        {"font with color only is unwrapped", "<p id=\"p\"><font color=\"#ff0000\">red</font></p>",
         "caret('#p', 'red', 1)", true, "<p id=\"p\">red</p>"},
        {"font keeps its face", "<p id=\"p\"><font color=\"red\" face=\"Arial\">red</font></p>",
         "caret('#p', 'red', 1)", true, "<p id=\"p\"><font face=\"Arial\">red</font></p>"},
        {"paragraph loses colour and style but stays", "<p id=\"p\" style=\"color: blue\">blue</p>",
         "caret('#p', 'blue', 1)", true, "<p id=\"p\">blue</p>"},
        {"nested: the nearest first",
         "<p id=\"p\"><font color=\"red\">a<span style=\"color: blue\">b</span></font></p>", "caret('#p', 'b', 1)",
         true, "<p id=\"p\"><font color=\"red\">ab</font></p>"},
        {"the focus end decides", "<p id=\"p\">plain <span id=\"s\" style=\"color: red\">red</span></p>",
         "extent('#p', 'plain', 1, '#s', 'red', 1)", true, "<p id=\"p\">plain <span id=\"s\">red</span></p>"},
        {"style sheet colour does not count", "<style>.r { color: red; }</style><p id=\"p\" class=\"r\">red</p>",
         "caret('#p', 'red', 1)", false, "<style>.r { color: red; }</style><p id=\"p\" class=\"r\">red</p>"},
        {"empty color attribute does not count", "<p id=\"p\"><font color=\"\">x</font></p>", "caret('#p', 'x', 0)",
         false, "<p id=\"p\"><font color=\"\">x</font></p>"},
        {"no selection", "<p id=\"p\"><span style=\"color: red;\">red</span></p>", "none()", false,
         "<p id=\"p\"><span style=\"color: red;\">red</span></p>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every row loads its own body, which also lowers the dirty flag; otherwise a coloured row
        // would leave it raised for the uncoloured rows after it.
        loadBody(QString::fromUtf8(c.body));
        place(QString::fromUtf8(c.selection));
        EXPECT_EQ(WYSIWYGSelectionHasColorStyle(*w), c.coloured);
        // Called for uncoloured rows too: there it must leave both the markup and the dirty flag
        // untouched.
        RemoveNearestWYSIWYGColor(*w);
        EXPECT_EQ(bodyMarkup(), QString::fromUtf8(c.afterRemoval));
        EXPECT_EQ(dirty(), c.coloured);
    }
}

// Presses one button in three situations: the caret in coloured text, a selection with the picker
// cancelled, and a selection with a colour chosen. The body is loaded once, so each step starts
// from the markup the previous one left.
TEST_F(VisualColourTest, ColourButtonRemovesOrAsksAndApplies)
{
    loadBody(QStringLiteral("<p id=\"p\">Hello <span style=\"color: red;\">red</span> world</p>"));
    // In coloured text: the colour goes, no picker.
    place(QStringLiteral("caret('#p', 'red', 1)"));
    // No colour answer is queued for this press. The count of one shown prompt after the next
    // press confirms that this one asked nothing.
    w->invokeHandler(QStringLiteral("btnWYSIWYGColor_Pressed"));
    EXPECT_EQ(bodyMarkup(), QStringLiteral("<p id=\"p\">Hello red world</p>"));
    EXPECT_TRUE(viewHasFocus());

    // Uncoloured: the picker, starting from white; a cancel sends nothing.
    place(QStringLiteral("select('#p', 'world')"));
    // A default-constructed QColor is invalid, and that is how a cancelled picker is expressed
    // here.
    prompts->expect(QStringLiteral("color"), QColor());
    w->invokeHandler(QStringLiteral("btnWYSIWYGColor_Pressed"));
    EXPECT_EQ(bodyMarkup(), QStringLiteral("<p id=\"p\">Hello red world</p>"));
    ASSERT_EQ(prompts->shown().size(), 1);
    EXPECT_EQ(prompts->shown().at(0).text, QStringLiteral("Select Text Color"));
    EXPECT_EQ(prompts->shown().at(0).request.value<QColor>(), QColor(255, 255, 255));

    // A chosen colour goes to the selection, which then collapses.
    clearDirty();
    place(QStringLiteral("select('#p', 'world')"));
    prompts->expect(QStringLiteral("color"), QColor(1, 2, 3));
    w->invokeHandler(QStringLiteral("btnWYSIWYGColor_Pressed"));
    // The colour is applied as a font element with each channel written as two hex digits, so 1,
    // 2, 3 becomes #010203. The removal therefore has to handle font elements as well as styled
    // spans.
    EXPECT_EQ(bodyMarkup(), QStringLiteral("<p id=\"p\">Hello red <font color=\"#010203\">world</font></p>"));
    EXPECT_TRUE(collapsed());
    // The first press had already raised this flag by removing the red, so it was cleared before
    // this press; without that the check would pass whatever the press did.
    EXPECT_TRUE(dirty());
    EXPECT_TRUE(viewHasFocus());
}

// Follows the page background through choosing, cancelling and clearing. The results are read from
// computed style and the body's style attribute, because the colour sits on the body element and
// not in its content.
TEST_F(VisualColourTest, BackgroundColourShowsOnADocumentPage)
{
    loadBody(QStringLiteral("<p id=\"p\">text</p>"));
    place(QStringLiteral("select('#p', 'text')"));
    // The hex channels 0x12, 0x34 and 0x56 are 18, 52 and 86, the numbers the browser reports in
    // its rgb() form below.
    prompts->expect(QStringLiteral("color"), QColor(0x12, 0x34, 0x56));
    w->invokeHandler(QStringLiteral("btnWYSIWYGBGColor_Pressed"));
    // The head block's white background (marked !important) does not hide the chosen colour.
    EXPECT_EQ(eval(QStringLiteral("return getComputedStyle(document.body).backgroundColor;")),
              QStringLiteral("rgb(18, 52, 86)"));
    // The selection survives this command, unlike the text colour command, which collapses it.
    EXPECT_EQ(selectedText(), QStringLiteral("text"));
    // The content markup stays the same although the page has changed, so the dirty flag is what
    // tells that there is something to write back.
    EXPECT_EQ(bodyMarkup(), QStringLiteral("<p id=\"p\">text</p>"));
    EXPECT_TRUE(dirty());
    EXPECT_EQ(prompts->shown().at(0).text, QStringLiteral("Select Background Color"));

    // Cancel: nothing changes.
    prompts->expect(QStringLiteral("color"), QColor());
    // After the cancel the earlier colour must still show, not white and not an empty background.
    w->invokeHandler(QStringLiteral("btnWYSIWYGBGColor_Pressed"));
    EXPECT_EQ(eval(QStringLiteral("return getComputedStyle(document.body).backgroundColor;")),
              QStringLiteral("rgb(18, 52, 86)"));
    EXPECT_TRUE(viewHasFocus());

    // The clear button takes the page's background away again: the editing page's white shows.
    w->invokeHandler(QStringLiteral("btnWYSIWYGBGClear_Pressed"));
    // Reads two values joined by a bar: the root element's background, which shows once the body
    // is transparent, and the body's own style attribute. Clearing does not drop that attribute;
    // it writes a transparent background marked !important.
    EXPECT_EQ(eval(QStringLiteral("return getComputedStyle(document.documentElement).backgroundColor + '|' + "
                                  "document.body.getAttribute('style');")),
              QStringLiteral("rgb(255, 255, 255)|background: none transparent !important;"));
    EXPECT_TRUE(viewHasFocus());
}

// Checks which list the selection is reported to be in. The nearest list around the focus end
// decides, and an empty answer means no list.
TEST_F(VisualColourTest, ListQuery)
{
    // Each list type is nested once inside the other, so an answer taken from the outermost list
    // would fail on the inner items. The definition list is there to show that it does not count.
    loadBody(QStringLiteral(
        "<p id=\"p\">para</p><ul><li id=\"u\">u1<ol><li id=\"uo\">inner</li></ol></li></ul>"
        "<ol><li id=\"o\">o1<ul><li id=\"ou\">inner</li></ul></li></ol><dl><dt id=\"d\">term</dt></dl>"));
    struct Case {
        const char *selection;
        const char *tag;
    };
    // The extent rows run in both directions between the two lists: starting in the ul and ending
    // in the ol gives "ol", and the reverse gives "ul". Text order and the starting point
    // therefore have no say.
    const Case cases[] = {
        {"caret('#u', 'u1', 1)", "ul"},
        {"caret('#o', 'o1', 1)", "ol"},
        {"caret('#uo', 'inner', 1)", "ol"},
        {"caret('#ou', 'inner', 1)", "ul"},
        {"extent('#p', 'para', 1, '#o', 'o1', 1)", "ol"},
        {"extent('#u', 'u1', 1, '#o', 'o1', 1)", "ul"},
        {"extent('#o', 'o1', 1, '#u', 'u1', 1)", "ol"},
        {"at('#u', 0)", "ul"},
        {"caret('#d', 'term', 1)", ""},
        {"caret('#p', 'para', 1)", ""},
        {"none()", ""},
    };
    for (const Case &c : cases) {
        // The body is loaded once for all rows, which works because the query only reads; only the
        // selection is placed anew.
        place(QString::fromUtf8(c.selection));
        EXPECT_EQ(WYSIWYGSelectionListTag(*w), QString::fromUtf8(c.tag)) << c.selection;
    }
}

// The queries themselves have to wait for a load in progress and must throw when it fails, since
// callers ask without waiting.
TEST_F(VisualColourTest, QueriesWaitForTheLoadAndReportAFailedOne)
{
    // Asked right after a load starts, the query sees the new page, not the old one.
    loadBody(QStringLiteral("<p><span id=\"s\" style=\"color: red\">red</span></p>"));
    place(QStringLiteral("caret('#s', 'red', 1)"));
    // Confirms that the old page answers true, so the false after the next load can only come from
    // the new page.
    ASSERT_TRUE(WYSIWYGSelectionHasColorStyle(*w));
    // Loads through the view directly and does not wait, leaving the load under way when the query
    // is made.
    view->loadText(makeEditablePageText(QStringLiteral("<p>plain</p>")));
    EXPECT_FALSE(WYSIWYGSelectionHasColorStyle(*w));

    view->loadFile(dir.filePath(QStringLiteral("missing.html")));
    // A failed load must not come back as false or as an empty tag, which would read as
    // "uncoloured" or "no list".
    EXPECT_THROW(WYSIWYGSelectionHasColorStyle(*w), AppError);
    // Asked after the same failed load: the first query's exception does not use up the failure.
    EXPECT_THROW(WYSIWYGSelectionListTag(*w), AppError);
}

// Supplies the three format popups with their rows and a helper that picks a row and checks that
// the popup resets itself.
class VisualPopupTest : public VisualPageTest {
protected:
    void SetUp() override
    {
        VisualPageTest::SetUp();
        // The row order matters in all three popups: row 0 is the title, which runs nothing, row 1
        // is None, which removes the format, and the values follow.
        heading =
            ensurePopup(QStringLiteral("popWYSIWYGHeading"),
                        {QStringLiteral("Heading"), QStringLiteral("None"), QStringLiteral("H1"), QStringLiteral("H2"),
                         QStringLiteral("H3"), QStringLiteral("H4"), QStringLiteral("H5"), QStringLiteral("H6")});
        size =
            ensurePopup(QStringLiteral("popWYSIWYGFontSize"),
                        {QStringLiteral("Size"), QStringLiteral("None"), QStringLiteral("10px"), QStringLiteral("12px"),
                         QStringLiteral("14px"), QStringLiteral("16px"), QStringLiteral("18px"), QStringLiteral("20px"),
                         QStringLiteral("24px"), QStringLiteral("28px"), QStringLiteral("32px")});
        // The bracketed part is for the reader and does not reach the page: "Comic Sans MS
        // (Casual)" is written as the stack "Comic Sans MS", cursive.
        family = ensurePopup(QStringLiteral("popWYSIWYGFontFamily"),
                             {QStringLiteral("Font Family"), QStringLiteral("None"),
                              QStringLiteral("Arial (Sans-serif)"), QStringLiteral("Helvetica (Sans-serif)"),
                              QStringLiteral("Times New Roman (Serif)"), QStringLiteral("Georgia (Serif)"),
                              QStringLiteral("Courier New (Monospace)"), QStringLiteral("Verdana (Sans-serif)"),
                              QStringLiteral("Tahoma (Sans-serif)"), QStringLiteral("Trebuchet MS (Sans-serif)"),
                              QStringLiteral("Impact (Display)"), QStringLiteral("Comic Sans MS (Casual)"),
                              QStringLiteral("Lucida Console (Monospace)"), QStringLiteral("Palatino (Serif)")});
    }

    // Chooses a row as the user does, from the popup's open list.
    void choose(QComboBox *box, const QString &row)
    {
        // findText gives -1 for a text that is not in the list, so a mistyped row in a test table
        // stops at the next check. An ASSERT here leaves only this helper; the calling test
        // carries on.
        const int index = box->findText(row);
        ASSERT_GE(index, 0) << row.toStdString();
        ASSERT_TRUE(testsupport::chooseFromList(box, index));
        // The popup must return to its title after every choice, so that the same row can be
        // picked again as a real change of index.
        EXPECT_EQ(box->currentIndex(), 0) << "back on the title row";
        EXPECT_FALSE(w->updatingPopupSelection());
    }

    // Null until SetUp fills them. The test tables refer to them by the words "heading", "size"
    // and "family", which the loops turn into these pointers.
    QComboBox *heading = nullptr;
    QComboBox *size = nullptr;
    QComboBox *family = nullptr;
};

// Drives each popup through its list and compares the exact markup, then checks what all choices
// share: the selection is collapsed and focus is back in the view.
TEST_F(VisualPopupTest, PopupsFormatAndReturnToTheirTitleRow)
{
    struct Case {
        const char *name;
        const char *body;
        const char *selection;
        const char *popup;
        const char *row;
        const char *expected;
    };
    // None treats spans differently from the colour removal: once the font style was all the style
    // there was, the span goes even if it has a class. It also looks no further than the nearest
    // span, so a size on an outer span stays. A size needs a selected range, while None for the
    // family works at a caret.
    const Case cases[] = {
        // The block changes its element only: it keeps its id.
        {"heading 1", "<p id=\"p\">title</p>", "caret('#p', 'title', 2)", "heading", "H1", "<h1 id=\"p\">title</h1>"},
        {"heading 6", "<p id=\"p\">title</p>", "caret('#p', 'title', 2)", "heading", "H6", "<h6 id=\"p\">title</h6>"},
        {"no heading is a division", "<h2 id=\"p\">title</h2>", "caret('#p', 'title', 2)", "heading", "None",
         "<div id=\"p\">title</div>"},
        {"size wraps the selection", "<p id=\"p\">small big</p>", "select('#p', 'big')", "size", "18px",
         "<p id=\"p\">small <span style=\"font-size: 18px;\">big</span></p>"},
        {"size nests in a sized span", "<p id=\"p\"><span style=\"font-size: 10px;\">a big b</span></p>",
         "select('#p', 'big')", "size", "32px",
         "<p id=\"p\"><span style=\"font-size: 10px;\">a <span style=\"font-size: 32px;\">big</span> b</span></p>"},
        {"size at a caret does nothing", "<p id=\"p\">small big</p>", "caret('#p', 'big', 1)", "size", "18px",
         "<p id=\"p\">small big</p>"},
        {"no size unwraps a size-only span", "<p id=\"p\"><span class=\"k\" style=\"font-size: 18px;\">big</span></p>",
         "select('#p', 'big')", "size", "None", "<p id=\"p\">big</p>"},
        {"no size keeps other styles", "<p id=\"p\"><span style=\"font-size: 18px; color: red;\">big</span></p>",
         "select('#p', 'big')", "size", "None", "<p id=\"p\"><span style=\"color: red;\">big</span></p>"},
        {"no size looks at the nearest span only",
         "<p id=\"p\"><span style=\"font-size: 18px;\"><span class=\"k\">big</span></span></p>", "select('#p', 'big')",
         "size", "None", "<p id=\"p\"><span style=\"font-size: 18px;\"><span class=\"k\">big</span></span></p>"},
        {"family wraps with the whole stack", "<p id=\"p\">plain fancy</p>", "select('#p', 'fancy')", "family",
         "Comic Sans MS (Casual)",
         "<p id=\"p\">plain <span style=\"font-family: &quot;Comic Sans MS&quot;, cursive;\">fancy</span></p>"},
        {"family at a caret uses fontName", "<p id=\"p\">plain</p>", "caret('#p', 'plain', 5)", "family",
         "Arial (Sans-serif)", "<p id=\"p\">plain</p>"},
        {"no family at a caret unwraps",
         "<p id=\"p\"><span class=\"k\" style=\"font-family: Georgia;\">serif</span></p>", "caret('#p', 'serif', 2)",
         "family", "None", "<p id=\"p\">serif</p>"},
        {"no family keeps other styles",
         "<p id=\"p\"><span style=\"font-family: Georgia; color: red;\">serif</span></p>", "caret('#p', 'serif', 2)",
         "family", "None", "<p id=\"p\"><span style=\"color: red;\">serif</span></p>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        loadBody(QString::fromUtf8(c.body));
        place(QString::fromUtf8(c.selection));
        // Focus is dropped first, so that finding it in the view afterwards shows that the command
        // put it there.
        w->clearFocus();
        // Any word other than "heading" or "size" falls through to the family popup, so a misspelt
        // name in the table would use that one.
        QComboBox *box = QByteArray(c.popup) == "heading" ? heading : QByteArray(c.popup) == "size" ? size : family;
        choose(box, QString::fromUtf8(c.row));
        EXPECT_EQ(bodyMarkup(), QString::fromUtf8(c.expected));
        // Holds for the rows that change nothing as well, such as the one whose nearest span has
        // no size although text was selected.
        EXPECT_TRUE(collapsed());
        EXPECT_TRUE(viewHasFocus());
    }
}

// The popups already rest on row 0, so the handlers are called directly with that index instead of
// going through the list.
TEST_F(VisualPopupTest, TitleRowsRunNothing)
{
    loadBody(QStringLiteral("<p id=\"p\">Hello world</p>"));
    place(QStringLiteral("select('#p', 'world')"));
    // The result is asserted because a handler that was not found would also change nothing, and
    // the checks below would then pass for no reason.
    for (const char *name : {"popWYSIWYGHeading_SelectionChanged", "popWYSIWYGFontSize_SelectionChanged",
                             "popWYSIWYGFontFamily_SelectionChanged"})
        ASSERT_TRUE(w->invokeHandler(QString::fromLatin1(name), 0));
    // A command that had run would have collapsed the selection, so this catches one that leaves
    // the markup alone too.
    EXPECT_EQ(selectedText(), QStringLiteral("world"));
    EXPECT_EQ(bodyMarkup(), QStringLiteral("<p id=\"p\">Hello world</p>"));
    EXPECT_FALSE(dirty());
}

TEST_F(VisualPopupTest, EveryChangingCommandMarksThePageChanged)
{
    // A row fills either handler, or popup and row together, and leaves the others null; the loop
    // chooses its path by whether handler is null.
    struct Case {
        const char *handler;
        const char *popup;
        const char *row;
        const char *selection;
    };
    const Case cases[] = {
        {"btnWYSIWYGAlignCenter_Pressed", nullptr, nullptr, "caret('#p', 'world', 1)"},
        {"btnWYSIWYGSpan_Pressed", nullptr, nullptr, "caret('#p', 'world', 1)"},
        {"btnWYSIWYGHR_Pressed", nullptr, nullptr, "caret('#p', 'world', 1)"},
        {nullptr, "size", "20px", "select('#p', 'world')"},
        {nullptr, "family", "Georgia (Serif)", "select('#p', 'world')"},
        {nullptr, "heading", "H2", "caret('#p', 'world', 1)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.handler ? c.handler : c.row);
        // Reloading for each row starts the flag low, so a command that fails to raise it cannot
        // hide behind the one before.
        loadBody(QStringLiteral("<p id=\"p\">Hello world</p>"));
        place(QString::fromUtf8(c.selection));
        if (c.handler)
            w->invokeHandler(QString::fromUtf8(c.handler));
        else
            choose(QByteArray(c.popup) == "heading"    ? heading
                       : QByteArray(c.popup) == "size" ? size
                                                       : family,
                   QString::fromUtf8(c.row));
        EXPECT_TRUE(dirty());
    }
    // A command that changes nothing leaves the flag alone.
    loadBody(QStringLiteral("<p id=\"p\">Hello world</p>"));
    place(QStringLiteral("caret('#p', 'world', 1)"));
    // A size chosen at a caret has nothing to wrap, so this goes through the whole popup path
    // without a change.
    choose(size, QStringLiteral("18px"));
    prompts->expect(QStringLiteral("color"), QColor()); // uncoloured: the picker, cancelled
    w->invokeHandler(QStringLiteral("btnWYSIWYGColor_Pressed"));
    EXPECT_FALSE(dirty());
}

// Runs several commands in one page without reloading, so that names left behind by one script
// would meet the next. A second top-level let or const of the same name would be an error in
// JavaScript.
TEST_F(VisualPopupTest, CommandsWorkWhileTheDocumentsOwnScriptNeverRuns)
{
    // The document's own script declares names that the toolbar's scripts use too: it does not run in the
    // visual view, and the program's scripts neither see its names nor leave names of their own.
    loadBody(QStringLiteral("<p id=\"p\">Hello world</p><script>let range = 'doc'; const selection = 'doc';"
                            "var block = 'doc'; function unwrap() { return 'doc'; } "
                            "function findElement() { return 'doc'; } let sel = 'doc'; let span = 'doc';</script>"));
    place(QStringLiteral("select('#p', 'world')"));
    // The span command runs twice on the same word, and the final markup holds no bare span. The
    // selection is placed again before each command because commands may collapse it.
    w->invokeHandler(QStringLiteral("btnWYSIWYGSpan_Pressed"));
    place(QStringLiteral("select('#p', 'world')"));
    w->invokeHandler(QStringLiteral("btnWYSIWYGSpan_Pressed"));
    place(QStringLiteral("caret('#p', 'Hello', 1)"));
    w->invokeHandler(QStringLiteral("btnWYSIWYGAlignRight_Pressed"));
    place(QStringLiteral("select('#p', 'world')"));
    choose(size, QStringLiteral("24px"));
    // typeof gives "undefined" for an undeclared name instead of throwing. Had the document's
    // script run, these would be "string" or "function", and a name leaked by the toolbar would
    // show up in the same way.
    EXPECT_EQ(
        eval(QStringLiteral("return [typeof range, typeof selection, typeof block, typeof unwrap, typeof findElement,"
                            " typeof sel, typeof span].join(',');")),
        QStringLiteral("undefined,undefined,undefined,undefined,undefined,undefined,undefined"));
    // Reads the paragraph alone, since the body also contains the script element. Both the
    // alignment and the size must be there, which shows that the commands really took effect.
    EXPECT_EQ(eval(QStringLiteral("return document.getElementById('p').outerHTML;")),
              QStringLiteral(
                  "<p id=\"p\" style=\"text-align: right;\">Hello <span style=\"font-size: 24px;\">world</span></p>"));
}

} // namespace
