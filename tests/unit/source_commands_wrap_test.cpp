// The source wrap commands on marked text: wrapping the selection or inserting a pair at the caret, taking a
// pair off, inserting text, line ends, deleting an inserted tag, and the heading rows.

#include "source/commands/source_text_commands.h"

#include "support/marks.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace SourceText;

namespace {

using marks::runCases;

// Feeds marked strings to the source view's text functions and compares both the new text and
// where the caret lands. In a row the second string is the input, with "|" for a caret or "[" and
// "]" around a selection, and the third is the expected result in the same notation. The lambdas
// fix the tag or level, so that functions with different parameters fit the (text, selection)
// shape runCases calls. Most results are put into std::optional there, while the heading remover's
// own result is passed on as it is. The tables share nothing but the two strong tags.
const QString kStrong = QStringLiteral("<strong>");
const QString kStrongEnd = QStringLiteral("</strong>");

// The caret ends directly behind the opening tag whether or not text was selected, so a collapsed
// selection leaves it between the two new tags. For "ab[cd]ef" the selection starts at 2, the
// opening tag is 8 long, and the caret lands at 10.
TEST(SourceWrapText, WrapsTheSelectionOrInsertsAPairAtTheCaret)
{
    // Offsets count UTF-16 units, as QString does: "é€😀 " is 1 + 1 + 2 + 1 = 5 units, so that
    // row's selection starts at 5 and the caret ends at 13. Counting characters or bytes would put
    // the tags in the wrong place.
    runCases(
        {
            {"caret inside the text", "ab|cd", "ab<strong>|</strong>cd"},
            {"caret at the start", "|abc", "<strong>|</strong>abc"},
            {"caret at the end", "abc|", "abc<strong>|</strong>"},
            {"selection wrapped, caret in front of it", "ab[cd]ef", "ab<strong>|cd</strong>ef"},
            {"one-character selection", "[x]", "<strong>|x</strong>"},
            {"non-ASCII before the selection", "é€😀 [mot] ü", "é€😀 <strong>|mot</strong> ü"},
            {"line breaks kept as they are", "a\r\n[b\r\nc]\nd", "a\r\n<strong>|b\r\nc</strong>\nd"},
        },
        [](const QString &t, Selection s) { return std::optional(WrapText(t, s, kStrong, kStrongEnd)); });
}

// Taking off needs the selection to begin with the opening tag and end with the closing tag that
// belongs to it. The nested and adjacent rows differ in depth: the nested tags run 1, 2, 1, 0 and
// reach zero at the end, while two runs go 1, 0, 1, 0 and close too early.
TEST(SourceWrapText, ToggleTakesOffOnlyAPairThatIsTheWholeSelection)
{
    // After a removal the caret stands where the selection began, as in "x|boldy". The row with
    // the opening tag alone keeps the two tags from being matched in a selection too short to hold
    // both.
    runCases(
        {
            {"plain selection wrapped", "ab[cd]ef", "ab<strong>|cd</strong>ef"},
            {"letter case ignored", "x[<STRONG>bold</Strong>]y", "x|boldy"},
            {"empty element removed", "a[<strong></strong>]b", "a|b"},
            {"space before the tag: wrapped again", "[ <strong>b</strong>]", "<strong>| <strong>b</strong></strong>"},
            {"selection starting after the <: wrapped", "<[strong>b</strong>]", "<<strong>|strong>b</strong></strong>"},
            {"opening tag alone: wrapped", "[<strong>]", "<strong>|<strong></strong>"},
            {"attributes on the tag: wrapped", "[<strong class=\"a\">b</strong>]",
             "<strong>|<strong class=\"a\">b</strong></strong>"},
            {"nested pair: the outer pair goes", "[<strong>a<strong>b</strong>c</strong>]", "|a<strong>b</strong>c"},
            // The first opening tag and the last closing tag of two runs are no pair: stripping them would
            // leave "a</strong> <strong>b".
            {"two adjacent runs: wrapped, not split", "[<strong>a</strong> <strong>b</strong>]",
             "<strong>|<strong>a</strong> <strong>b</strong></strong>"},
            {"caret inside a run inserts a new pair", "<strong>a|b</strong>", "<strong>a<strong>|</strong>b</strong>"},
            {"non-ASCII inside and before", "😀 [<strong>é€</strong>] 😀", "😀 |é€ 😀"},
            {"CR LF inside the pair kept", "[<strong>a\r\nb</strong>]\r\n", "|a\r\nb\r\n"},
        },
        [](const QString &t, Selection s) { return std::optional(ToggleWrapText(t, s, kStrong, kStrongEnd)); });
}

// The text goes in front of the selected text and does not replace it, so "cd" survives in the
// first row.
TEST(SourceWrapText, InsertTextGoesAtTheSelectionStart)
{
    const auto insertBr = [](const QString &t, Selection s) {
        return std::optional(InsertText(t, s, QStringLiteral("<br>")));
    };
    // The caret is the selection start plus the inserted length: 2 + 4 = 6 for "<br>" in
    // "ab[cd]ef".
    runCases({{"selection stays after the text", "ab[cd]ef", "ab<br>|cdef"},
              {"at the end", "abc|", "abc<br>|"},
              {"after non-ASCII", "é😀|x", "é😀<br>|x"}},
             insertBr);
    // With nothing to insert the same sum gives 2 + 0, so the text stays and the selection shrinks
    // to its start.
    runCases({{"empty string collapses the selection", "ab[cd]ef", "ab|cdef"}},
             [](const QString &t, Selection s) { return std::optional(InsertText(t, s, QString())); });
}

// CR LF, a lone CR and a lone LF each count as one line end and become the requested one, even
// when the input mixes them.
TEST(SourceWrapText, LineEndsAreWrittenAsTheDocumentWritesThem)
{
    // CR LF has to be taken as a pair before its halves: "\r\n\r\n" becomes two CRs, not four. The
    // reverse order "\n\r" is two line ends, which is why "d\n\re" gets two CR LF pairs.
    const struct {
        const char16_t *text;
        const char16_t *lineEnd;
        const char16_t *expected;
    } cases[] = {
        {u"<ul>\r\n  <li>a</li>\r\n</ul>\r\n", u"\n", u"<ul>\n  <li>a</li>\n</ul>\n"},
        {u"a\rb\nc\r\nd\n\re", u"\r\n", u"a\r\nb\r\nc\r\nd\r\n\r\ne"},
        {u"\r\n\r\n", u"\r", u"\r\r"},
        {u"é😀\r\nx", u"\n", u"é😀\nx"},
        {u"no line end", u"\n", u"no line end"},
        {u"", u"\r\n", u""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(withLineEnds(QString::fromUtf16(c.text), QString::fromUtf16(c.lineEnd)),
                  QString::fromUtf16(c.expected))
            << QString::fromUtf16(c.text).toStdString();
}

// The selection is searched first and loses its copies of the tag. If it has none, the text at its
// start decides: a tag right after goes first, then one right before, and with neither a new tag
// is inserted.
TEST(SourceWrapText, InsertedTagIsDeletedNextToTheCaretOrInTheSelection)
{
    // The caret tells which of two equal tags went: "<br>|" means the one after was taken, while
    // removing the one before would have left "|<br>". Deleting "<br>" before the caret in
    // "a<br>|b" moves the caret from 5 back to 1.
    runCases(
        {
            {"caret after the tag: deleted, caret moves back", "a<br>|b", "a|b"},
            {"caret before the tag: deleted, caret stays", "a|<br>b", "a|b"},
            {"a tag on each side: the one after goes", "<br>|<br>", "<br>|"},
            {"letter case ignored", "a<BR>|b", "a|b"},
            {"self-closing form is another tag", "a<br/>|b", "a<br/><br>|b"},
            {"every copy in the selection goes", "x[a<br>b<BR>c]y", "x|abcy"},
            {"selection without the tag, tag before it", "<br>[ab]", "|ab"},
            {"selection without the tag, none near: inserted", "x[ab]", "x<br>|ab"},
            {"nothing near: inserted", "a|b", "a<br>|b"},
            {"after non-ASCII", "é😀<br>|", "é😀|"},
        },
        [](const QString &t, Selection s) {
            return std::optional(ToggleInsertedTagText(t, s, QStringLiteral("<br>")));
        });
    // At offset 0 there is no room in front of the caret for a tag, so the look backwards must not
    // reach past the start of the text.
    runCases({{"hr at offset 0", "|<hr>x", "|x"}}, [](const QString &t, Selection s) {
        return std::optional(ToggleInsertedTagText(t, s, QStringLiteral("<hr>")));
    });
}

// A heading comes off when the selection is one whole element of the asked level; otherwise a new
// pair goes around the selection or the caret.
TEST(SourceHeadings, LevelRowsToggleAndNoneRemovesAnyLevel)
{
    runCases(
        {
            {"nothing selected", "a|b", "a<h1>|</h1>b"},
            {"plain text wrapped", "[Title]", "<h1>|Title</h1>"},
            {"a level-1 heading unwrapped", "x[<h1>Title</h1>]", "x|Title"},
            {"upper-case tags", "[<H1>Title</H1>]", "|Title"},
            {"heading with attributes: wrapped again", "[<h1 class=\"a\">T</h1>]", "<h1>|<h1 class=\"a\">T</h1></h1>"},
            {"two headings in one selection: wrapped", "[<h1>a</h1><h1>b</h1>]", "<h1>|<h1>a</h1><h1>b</h1></h1>"},
        },
        [](const QString &t, Selection s) { return std::optional(ToggleHeadingText(t, s, 1)); });
    // A heading of another level is neither changed nor replaced: asking for level 3 nests the
    // level-1 heading inside the new one.
    runCases({{"level 3 around a level-1 heading", "[<h1>T</h1>]", "<h3>|<h1>T</h1></h3>"}},
             [](const QString &t, Selection s) { return std::optional(ToggleHeadingText(t, s, 3)); });

    // Here the level is read from the tags, and both must carry the same one, so "<h1>a</h2>" is
    // refused. The word "unchanged" in a row stands for such a refusal, not for marked text;
    // nothing is ever inserted, unlike with the level rows above.
    runCases(
        {
            {"level 4 removed", "a[<h4>Title</h4>]b", "a|Titleb"},
            {"upper case", "[<H2>é</H2>]", "|é"},
            {"empty heading removed entirely", "a[<h1></h1>]b", "a|b"},
            {"nothing selected", "<h1>a|b</h1>", "unchanged"},
            {"plain text", "[abc]", "unchanged"},
            {"space outside the tags", "[ <h1>a</h1>]", "unchanged"},
            {"two levels", "[<h1>a</h2>]", "unchanged"},
            {"level 7 is no heading", "[<h7>a</h7>]", "unchanged"},
            {"two headings are not one", "[<h2>a</h2><h2>b</h2>]", "unchanged"},
            {"CR LF inside", "[<h2>a\r\nb</h2>]", "|a\r\nb"},
        },
        [](const QString &t, Selection s) { return RemoveHeadingFromSelection(t, s); });
}

} // namespace
