// The source element commands on marked text: toggling an element around the selection, what counts as a
// tag, removal, the outdent of a blockquote and the aligned division.

#include "source/commands/source_text_commands.h"

#include "support/marks.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace SourceText;

namespace {

using marks::runCases;

// The element name is passed apart from the tag texts because it finds an existing pair whatever
// attributes the start tag has, so <p class="x">[abc]</p> loses both tags. The two tag texts are
// what gets written when the selection is wrapped.
std::optional<Edit> toggleP(const QString &t, Selection s)
{
    return ToggleElementText(t, s, QStringLiteral("p"), QStringLiteral("<p>"), QStringLiteral("</p>"));
}

// In the marked texts [ and ] enclose the selection and | is a caret; in an expected text the bar
// is the caret after the edit. For a<p>[bcd]</p>e the selection is 4 to 7, exactly between tags at
// 1 to 4 and 7 to 11, so both go and the caret lands at 1. In <p>[a<p>b</p>cd]</p> the first end
// tag closes the inner paragraph, and only the last one belongs to the outer.
TEST(SourceElementToggle, ParagraphToggleRemovesTheSelectedPairOrWraps)
{
    // A toggle takes an element away only when its content is what the user selected, white space aside;
    // otherwise it wraps the selection (at a caret: inserts the pair).
    runCases(
        {
            {"content selected, start tag with a class: both tags go", "<p class=\"x\">[abc]</p>", "|abc"},
            {"selection is the content", "a<p>[bcd]</p>e", "a|bcde"},
            {"white space around the selection aside", "<p>\n  [abc]  \n</p>", "|\n  abc  \n"},
            {"letter case ignored", "<P>[abc]</P>", "|abc"},
            {"empty paragraph, caret inside: it goes", "<p> | </p>", "|  "},
            {"caret in a paragraph with text: a new pair", "<p class=\"x\">ab|c</p>", "<p class=\"x\">ab<p>|</p>c</p>"},
            {"a word inside a larger paragraph: wrapped", "<p>one [two] three</p>", "<p>one <p>|two</p> three</p>"},
            {"caret directly before the <: outside", "|<p>a</p>", "<p>|</p><p>a</p>"},
            {"caret between < and p: outside", "<|p>a</p>", "<<p>|</p>p>a</p>"},
            {"no paragraph: pair inserted", "ab|c", "ab<p>|</p>c"},
            {"no paragraph: selection wrapped", "a[bc]d", "a<p>|bc</p>d"},
            // A name matches only as a whole name.
            {"inside pre: no paragraph", "<pre>[ab]</pre><p>c</p>", "<pre><p>|ab</p></pre><p>c</p>"},
            {"inside param or picture: no paragraph", "<picture><param>a|b</picture></p>",
             "<picture><param>a<p>|</p>b</picture></p>"},
            {"pre inside a paragraph, its text selected: wrapped", "<p>x<pre>[ab]</pre>y</p>",
             "<p>x<pre><p>|ab</p></pre>y</p>"},
            {"pre inside a paragraph, all of it selected: the paragraph goes", "<p>[x<pre>ab</pre>y]</p>",
             "|x<pre>ab</pre>y"},
            // Start and end tags pair by nesting depth.
            {"between two paragraphs: none encloses", "<p>a</p>|<p>b</p>", "<p>a</p><p>|</p><p>b</p>"},
            {"caret inside an end tag: outside", "<p>a</|p><p>b</p>", "<p>a</<p>|</p>p><p>b</p>"},
            {"nested, the inner one's content selected", "<p>a<p>[bc]</p>d</p>", "<p>a|bcd</p>"},
            {"nested, the outer one's content selected", "<p>[a<p>b</p>cd]</p>", "|a<p>b</p>cd"},
            {"nested with nothing around the inner one: the inner one goes", "<p> <p>[b]</p> </p>", "<p> |b </p>"},
            {"selection over the inner one only: wrapped", "<p>a[<p>b</p>]c</p>", "<p>a<p>|<p>b</p></p>c</p>"},
            {"selection across two siblings: wrapped", "<p>a[b</p><p>c]d</p>", "<p>a<p>|b</p><p>c</p>d</p>"},
            {"unclosed paragraph: wrapped", "<p>a|b", "<p>a<p>|</p>b"},
            {"CR LF", "<p>\r\n[ab]\r\n</p>\r\n", "|\r\nab\r\n\r\n"},
            {"non-ASCII", "é€😀<p>[ü😀]</p>", "é€😀|ü😀"},
            {"non-ASCII before a word in a larger paragraph", "é€😀<p>ü [😀]</p>", "é€😀<p>ü <p>|😀</p></p>"},
        },
        toggleP);
}

// If the <div> in the script's string were counted, the depth would reach two, the single real end
// tag would close the quoted one and the outer division would look unclosed. The toggle would then
// wrap instead of removing.
TEST(SourceElementToggle, TagsInCommentsScriptsTextAreasAndQuotedValuesAreText)
{
    const auto toggleDiv = [](const QString &t, Selection s) {
        return ToggleElementText(t, s, QStringLiteral("div"), QStringLiteral("<div>"), QStringLiteral("</div>"));
    };
    runCases(
        {
            {"a start tag in a script's string", "<div>[a<script>var s = \"<div>\";</script>bc]</div>",
             "|a<script>var s = \"<div>\";</script>bc"},
            {"an end tag in a script", "<div>[a<script>if (x) s = '</div>';</script>]</div>",
             "|a<script>if (x) s = '</div>';</script>"},
            {"in a comment", "<div>[a<!-- <div> </div> -->b]</div>", "|a<!-- <div> </div> -->b"},
            {"in a style", "<div>[a<style>div::after { content: \"</div>\" }</style>]</div>",
             "|a<style>div::after { content: \"</div>\" }</style>"},
            {"in a text area", "<div>[<textarea><div></textarea>ab]</div>", "|<textarea><div></textarea>ab"},
            {"in a quoted value", "<div>[a<p title='</div>'>b</p>]</div>", "|a<p title='</div>'>b</p>"},
            {"a caret inside a script is no place in a div written there",
             "<script>document.write(\"<div>a|b</div>\");</script>",
             "<script>document.write(\"<div>a<div>|</div>b</div>\");</script>"},
        },
        toggleDiv);
    // If the start tag ended at its first >, the content would begin with the rest of the title
    // and xy would no longer be all of it. A <p> counted inside data-x would open a paragraph that
    // nothing closes.
    runCases(
        {
            {"a > in a quoted value belongs to the start tag", "<p title=\"a>b\">[xy]</p>", "|xy"},
            {"and a < as well", "<p data-x='<p>' class=\"c\">[xy]</p>", "|xy"},
        },
        toggleP);
}

// SelectionHasElementText and RemoveNearestTagText must apply one rule. If they drifted apart, a
// caller told that an element is there could ask for its removal and get no edit.
TEST(SourceElementToggle, QueryAnswersExactlyWhenRemovalFindsAPair)
{
    // Only <p>[abcde]</p> has a pair to remove. The others miss because of a caret amid text, no
    // end tag, pre instead of p, a position between or across siblings, or a caret inside the tag
    // itself.
    const char *texts[] = {
        "<p>abc|de</p>",     "<p>[abcde]</p>",      "<p>ab|c",
        "<pre>a|</pre></p>", "<p>a</p>|<p>b</p>",   "<P>a|</P>",
        "<|p>a</p>",         "<p>a<p>b</p>c|d</p>", "<p>a[b</p><p>c]d</p>",
    };
    for (const char *t : texts) {
        const marks::Marked m = marks::parse(QString::fromUtf8(t));
        const bool has = SelectionHasElementText(m.text, m.sel, u"p", u"</p>");
        const bool removes =
            RemoveNearestTagText(m.text, m.sel, QStringLiteral("p"), QStringLiteral("</p>")).has_value();
        EXPECT_EQ(has, removes) << t;
    }
    // Agreement alone would also hold if both functions found nothing at all, so one sure hit and
    // one sure miss pin the query's own answer.
    const marks::Marked in = marks::parse(QStringLiteral("<p>[abcde]</p>"));
    EXPECT_TRUE(SelectionHasElementText(in.text, in.sel, u"p", u"</p>"));
    const marks::Marked out = marks::parse(QStringLiteral("<pre>|x</pre><p>y</p>"));
    EXPECT_FALSE(SelectionHasElementText(out.text, out.sel, u"p", u"</p>"));
}

// Removal finds the pair by the toggle's rule but has no fallback: where the toggle would wrap the
// selection or insert a pair, this yields no edit, which the cases write as unchanged.
TEST(SourceElementToggle, RemovalKeepsContentAndLeavesTheCaretAtItsStart)
{
    runCases(
        {
            {"section with an id", "x<section id=\"s\">[ab]</section>y", "x|aby"},
            {"blockquote with a cite attribute", "<blockquote cite=\"u\">[q]</blockquote>", "|q"},
            {"a > inside a quoted value is part of the start tag", "<section title=\"a>b\">[c]</section>", "|c"},
            {"a word in a larger section: nothing", "<section id=\"main\">a [b] c</section>", "unchanged"},
            {"a caret in a section with text: nothing", "<section>a|b</section>", "unchanged"},
            {"no enclosing element", "a|b", "unchanged"},
            {"no end tag", "<section>[ab]", "unchanged"},
        },
        [](const QString &t, Selection s) {
            // One runner serves both elements, so the name is read off the text. A section case
            // must therefore not contain the word blockquote anywhere, and a text with no tag at
            // all, such as a|b, is run for section.
            const QString name = t.contains(u"blockquote") ? QStringLiteral("blockquote") : QStringLiteral("section");
            return RemoveNearestTagText(t, s, name, QStringLiteral("</") + name + u'>');
        });
}

// A generated API page: a toggle on one word never takes away the page's far wrappers.
TEST(SourceElementToggle, OnARealPageOnlyTheSelectedWrapperGoes)
{
    const QString page = testsupport::readFixture(QStringLiteral("tidy/api-page.html"));
    const QString word = QStringLiteral("straight-line");
    const QString docblock = QStringLiteral("<div class=\"docblock\"><p>The distance from the left.</p></div>");
    // Both strings are located with indexOf, which gives the first occurrence, so each must occur
    // exactly once for the offsets below to mean the intended place.
    ASSERT_EQ(page.count(word), 1);
    ASSERT_EQ(page.count(docblock), 1);
    const qsizetype at = page.indexOf(word);
    const Selection onWord{at, at + word.size()};
    const auto toggle = [&](const char *name, Selection sel) {
        const QString n = QString::fromLatin1(name);
        return ToggleElementText(page, sel, n, u'<' + n + u'>', QStringLiteral("</") + n + u'>');
    };
    // Builds the whole expected page with the range exchanged for the new text, so that the
    // comparisons also catch a change far away from the selection.
    const auto replaced = [&](qsizetype from, qsizetype to, const QString &by) {
        return page.left(from) + by + page.mid(to);
    };
    // SEC, DIV and P on one word inside <section id="main-content"...>, <div class="docblock"> and a
    // paragraph: the word is wrapped; every other byte of the page stays.
    for (const char *name : {"section", "div", "p"}) {
        SCOPED_TRACE(name);
        const QString n = QString::fromLatin1(name);
        // The wrappers do enclose the word, but it is not their whole content, so the query has to
        // deny them.
        EXPECT_FALSE(SelectionHasElementText(page, onWord, n, QStringLiteral("</") + n + u'>'));
        EXPECT_EQ(toggle(name, onWord).text,
                  replaced(at, at + word.size(), u'<' + n + u'>' + word + QStringLiteral("</") + n + u'>'));
    }
    // The docblock's content selected: that division goes, and nothing else.
    const qsizetype block = page.indexOf(docblock);
    const qsizetype content = block + docblock.indexOf(u"<p>");
    // Within docblock the content runs from 22, after the start tag, to 56, where </div> begins,
    // which makes 34 characters. The paragraph's own tags must be selected too, or the selection
    // would not be all of the division's content.
    const Selection onContent{content, content + docblock.indexOf(u"</div>") - docblock.indexOf(u"<p>")};
    EXPECT_TRUE(SelectionHasElementText(page, onContent, u"div", u"</div>"));
    EXPECT_EQ(toggle("div", onContent).text,
              replaced(block, block + docblock.size(), QStringLiteral("<p>The distance from the left.</p>")));
}

// This removal looks for an exact start tag, letter case aside, and not for an element name. Being
// inside is enough: a caret amid the text removes the pair, where the toggle would want the
// content selected.
TEST(SourceElementToggle, OutdentRemovesTheNearestBareBlockquote)
{
    // Pairing still has to count the blockquotes it will not remove. With the cite one nested in a
    // bare one, the first end tag belongs to the cite one; taking it for the bare one's would
    // leave the wrong end tag behind.
    runCases(
        {
            {"bare blockquote", "<blockquote>a|b</blockquote>", "|ab"},
            {"upper case", "<BLOCKQUOTE>a|b</BLOCKQUOTE>", "|ab"},
            {"cite attribute: no exact tag, nothing", "<blockquote cite=\"u\">a|b</blockquote>", "unchanged"},
            {"cite blockquote inside a bare one: the bare pair goes",
             "<blockquote>x<blockquote cite=\"u\">a|b</blockquote>y</blockquote>",
             "|x<blockquote cite=\"u\">ab</blockquote>y"},
            {"nested bare ones: the inner pair goes", "<blockquote>x<blockquote>a|b</blockquote>y</blockquote>",
             "<blockquote>x|aby</blockquote>"},
            {"caret inside the opening tag", "<blockquote|>a</blockquote>", "unchanged"},
            {"no blockquote", "a|b", "unchanged"},
        },
        [](const QString &t, Selection s) {
            return RemoveNearestWrapperText(t, s, QStringLiteral("<blockquote>"), QStringLiteral("</blockquote>"));
        });
}

// Name, property and value are what an existing division is compared with; the start tag built
// here is what gets written, for example <div style="text-align: center">.
std::optional<Edit> align(const QString &t, Selection s, const QString &value)
{
    return ToggleStyledElementText(t, s, QStringLiteral("div"), QStringLiteral("text-align"), value,
                                   QStringLiteral("<div style=\"text-align: ") + value + QStringLiteral("\">"),
                                   QStringLiteral("</div>"));
}

// The innermost division around the selection decides. Without a text-align of its own it stays
// and a new one is nested in it; with the same value it goes if its content is selected; with
// another value its tags are rewritten, even at a caret, and the content stays.
TEST(SourceElementToggle, AlignmentWrapsRewritesOrRemovesTheAlignedDivision)
{
    // A rewrite replaces both tags outright: the class and color: red vanish, and </DIV> comes
    // back as </div>. Property names must match whole, or x-text-align would pass for text-align
    // and the division would count as already centred.
    runCases(
        {
            {"nothing around: pair inserted", "a|b", "a<div style=\"text-align: center\">|</div>b"},
            {"same alignment, content selected: removed", "<div style=\"text-align: center\">[ab]</div>", "|ab"},
            {"same alignment, a word in it: wrapped", "<div style=\"text-align: center\">a [b] c</div>",
             "<div style=\"text-align: center\">a <div style=\"text-align: center\">|b</div> c</div>"},
            {"capitals and no space count as the same", "<DIV STYLE=\"TEXT-ALIGN:CENTER\">[a]</DIV>", "|a"},
            {"other alignment: rewritten, class and declarations dropped",
             "<div class=\"c\" style=\"color: red; text-align: left\">a|b</DIV>",
             "<div style=\"text-align: center\">|ab</div>"},
            {"division without text-align: nested", "<div class=\"c\">a[b]</div>",
             "<div class=\"c\">a<div style=\"text-align: center\">|b</div></div>"},
            {"a space before the colon is still text-align", "<div style=\"text-align : left\">a|</div>",
             "<div style=\"text-align: center\">|a</div>"},
            {"another property ending in text-align is not it", "<div style=\"x-text-align: center\">a|</div>",
             "<div style=\"x-text-align: center\">a<div style=\"text-align: center\">|</div></div>"},
            {"innermost division decides", "<div style=\"text-align: center\"><div>a|</div></div>",
             "<div style=\"text-align: center\"><div>a<div style=\"text-align: center\">|</div></div></div>"},
            {"aligned division holding a plain one: its own pair goes",
             "<div style=\"text-align: center\">[x<div>a</div>y]</div>", "|x<div>a</div>y"},
            {"non-ASCII", "😀<div style=\"text-align: center\">[é]</div>", "😀|é"},
        },
        [](const QString &t, Selection s) { return align(t, s, QStringLiteral("center")); });

    // Pressing one alignment again on the same text restores it; another alignment rewrites the same division.
    const marks::Marked start = marks::parse(QStringLiteral("x[abc]y"));
    const auto once = align(start.text, start.sel, QStringLiteral("left"));
    ASSERT_TRUE(once);
    // The edit leaves only a caret, at 31 here, after x and a 30-character start tag. Adding 3
    // selects abc again, from 31 to 34, because taking the division away requires its content to
    // be selected.
    const Selection sameText{once->selection.start, once->selection.start + 3};
    const auto twice = align(once->text, sameText, QStringLiteral("left"));
    EXPECT_EQ(marks::render(twice), QStringLiteral("x|abcy"));
    // Starts from the first result again, not from the second, as the division must still be
    // there; the plain caret is enough for a rewrite.
    const auto right = align(once->text, once->selection, QStringLiteral("right"));
    EXPECT_EQ(marks::render(right), QStringLiteral("x<div style=\"text-align: right\">|abc</div>y"));
}

} // namespace
