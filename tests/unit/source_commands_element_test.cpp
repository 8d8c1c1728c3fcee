#include "source/commands/source_text_commands.h"

#include "support/test_support.h"
#include "unit/source_commands_marks.h"

#include <gtest/gtest.h>

using namespace SourceText;

namespace {

struct Case {
    const char *what;
    QString before;
    QString after;
};

template <typename Fn> void runCases(const std::initializer_list<Case> &cases, Fn command)
{
    for (const Case &c : cases) {
        const marks::Marked in = marks::parse(c.before);
        EXPECT_EQ(marks::render(command(in.text, in.sel)), c.after) << c.what << "\n  on: " << c.before.toStdString();
    }
}

std::optional<Edit> toggleP(const QString &t, Selection s)
{
    return ToggleElementText(t, s, QStringLiteral("p"), QStringLiteral("<p>"), QStringLiteral("</p>"));
}

TEST(SourceElementToggle, ParagraphToggleRemovesTheEnclosingPairOrWraps)
{
    runCases(
        {
            {"inside a paragraph with a class: both tags go", "<p class=\"x\">ab|c</p>", "|abc"},
            {"selection inside", "a<p>[bcd]</p>e", "a|bcde"},
            {"letter case ignored", "<P>ab|c</P>", "|abc"},
            {"caret between <p and its attributes still counts", "<p| class=\"x\">a</p>", "|a"},
            {"caret right after the start tag", "<p>|a</p>", "|a"},
            {"caret right before the end tag", "<p>a|</p>", "|a"},
            {"caret directly before the <: outside", "|<p>a</p>", "<p>|</p><p>a</p>"},
            {"caret between < and p: outside", "<|p>a</p>", "<<p>|</p>p>a</p>"},
            {"no paragraph: pair inserted", "ab|c", "ab<p>|</p>c"},
            {"no paragraph: selection wrapped", "a[bc]d", "a<p>|bc</p>d"},
            // A name matches only as a whole name.
            {"inside pre: no paragraph", "<pre>a|b</pre><p>c</p>", "<pre>a<p>|</p>b</pre><p>c</p>"},
            {"inside param or picture: no paragraph", "<picture><param>a|b</picture></p>",
             "<picture><param>a<p>|</p>b</picture></p>"},
            {"pre inside a paragraph: the paragraph goes", "<p>x<pre>a|b</pre>y</p>", "|x<pre>ab</pre>y"},
            // Start and end tags pair by nesting depth.
            {"between two paragraphs: none encloses", "<p>a</p>|<p>b</p>", "<p>a</p><p>|</p><p>b</p>"},
            {"caret inside an end tag: outside", "<p>a</|p><p>b</p>", "<p>a</<p>|</p>p><p>b</p>"},
            {"nested, caret in the inner one", "<p>a<p>b|c</p>d</p>", "<p>a|bcd</p>"},
            {"nested, caret after the inner one", "<p>a<p>b</p>c|d</p>", "|a<p>b</p>cd"},
            {"nested, caret before the inner one", "<p>a|<p>b</p>c</p>", "|a<p>b</p>c"},
            {"selection over the inner one", "<p>a[<p>b</p>]c</p>", "|a<p>b</p>c"},
            {"selection across two siblings: wrapped", "<p>a[b</p><p>c]d</p>", "<p>a<p>|b</p><p>c</p>d</p>"},
            {"unclosed paragraph: wrapped", "<p>a|b", "<p>a<p>|</p>b"},
            {"CR LF", "<p>\r\na|b\r\n</p>\r\n", "|\r\nab\r\n\r\n"},
            {"non-ASCII before the caret", "é€😀<p>ü|😀</p>", "é€😀|ü😀"},
        },
        toggleP);
}

TEST(SourceElementToggle, TagsInCommentsScriptsTextAreasAndQuotedValuesAreText)
{
    const auto toggleDiv = [](const QString &t, Selection s) {
        return ToggleElementText(t, s, QStringLiteral("div"), QStringLiteral("<div>"), QStringLiteral("</div>"));
    };
    runCases(
        {
            {"a start tag in a script's string", "<div>a<script>var s = \"<div>\";</script>b|c</div>",
             "|a<script>var s = \"<div>\";</script>bc"},
            {"an end tag in a script", "<div>a|<script>if (x) s = '</div>';</script></div>",
             "|a<script>if (x) s = '</div>';</script>"},
            {"in a comment", "<div>a|<!-- <div> </div> -->b</div>", "|a<!-- <div> </div> -->b"},
            {"in a style", "<div>a|<style>div::after { content: \"</div>\" }</style></div>",
             "|a<style>div::after { content: \"</div>\" }</style>"},
            {"in a text area", "<div><textarea><div></textarea>a|b</div>", "|<textarea><div></textarea>ab"},
            {"in a quoted value", "<div>a|<p title='</div>'>b</p></div>", "|a<p title='</div>'>b</p>"},
            {"a caret inside a script is no place in a div written there",
             "<script>document.write(\"<div>a|b</div>\");</script>",
             "<script>document.write(\"<div>a<div>|</div>b</div>\");</script>"},
        },
        toggleDiv);
    runCases(
        {
            {"a > in a quoted value belongs to the start tag", "<p title=\"a>b\">x|y</p>", "|xy"},
            {"and a < as well", "<p data-x='<p>' class=\"c\">x|y</p>", "|xy"},
        },
        toggleP);
}

TEST(SourceElementToggle, QueryAnswersExactlyWhenRemovalFindsAPair)
{
    const char *texts[] = {
        "<p>abc|de</p>", "<p>[abcde]</p>", "<p>ab|c", "<pre>a|</pre></p>", "<p>a</p>|<p>b</p>",
        "<P>a|</P>",     "<|p>a</p>",      "<p>a<p>b</p>c|d</p>", "<p>a[b</p><p>c]d</p>",
    };
    for (const char *t : texts) {
        const marks::Marked m = marks::parse(QString::fromUtf8(t));
        const bool has = SelectionHasElementText(m.text, m.sel, u"p", u"</p>");
        const bool removes = RemoveNearestTagText(m.text, m.sel, QStringLiteral("p"), QStringLiteral("</p>")).has_value();
        EXPECT_EQ(has, removes) << t;
    }
    const marks::Marked in = marks::parse(QStringLiteral("<p>[abcde]</p>"));
    EXPECT_TRUE(SelectionHasElementText(in.text, in.sel, u"p", u"</p>"));
    const marks::Marked out = marks::parse(QStringLiteral("<pre>|x</pre><p>y</p>"));
    EXPECT_FALSE(SelectionHasElementText(out.text, out.sel, u"p", u"</p>"));
}

TEST(SourceElementToggle, RemovalKeepsContentAndLeavesTheCaretAtItsStart)
{
    runCases(
        {
            {"section with an id", "x<section id=\"s\">a|b</section>y", "x|aby"},
            {"blockquote with a cite attribute", "<blockquote cite=\"u\">[q]</blockquote>", "|q"},
            {"a > inside a quoted value is part of the start tag", "<section title=\"a>b\">c|</section>", "|c"},
            {"no enclosing element", "a|b", "unchanged"},
            {"no end tag", "<section>a|b", "unchanged"},
        },
        [](const QString &t, Selection s) {
            const QString name = t.contains(u"blockquote") ? QStringLiteral("blockquote") : QStringLiteral("section");
            return RemoveNearestTagText(t, s, name, QStringLiteral("</") + name + u'>');
        });
}

TEST(SourceElementToggle, OutdentRemovesTheNearestBareBlockquote)
{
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

std::optional<Edit> align(const QString &t, Selection s, const QString &value)
{
    return ToggleStyledElementText(t, s, QStringLiteral("div"), QStringLiteral("text-align"), value,
                                   QStringLiteral("<div style=\"text-align: ") + value + QStringLiteral("\">"),
                                   QStringLiteral("</div>"));
}

TEST(SourceElementToggle, AlignmentWrapsRewritesOrRemovesTheAlignedDivision)
{
    runCases(
        {
            {"nothing around: pair inserted", "a|b", "a<div style=\"text-align: center\">|</div>b"},
            {"same alignment: removed", "<div style=\"text-align: center\">a|b</div>", "|ab"},
            {"capitals and no space count as the same", "<DIV STYLE=\"TEXT-ALIGN:CENTER\">a|</DIV>", "|a"},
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
             "<div style=\"text-align: center\">x<div>a</div>y|</div>", "|x<div>a</div>y"},
            {"non-ASCII", "😀<div style=\"text-align: center\">é|</div>", "😀|é"},
        },
        [](const QString &t, Selection s) { return align(t, s, QStringLiteral("center")); });

    // Pressing one alignment twice restores the text; another alignment rewrites the same division.
    const marks::Marked start = marks::parse(QStringLiteral("x[abc]y"));
    const auto once = align(start.text, start.sel, QStringLiteral("left"));
    ASSERT_TRUE(once);
    const auto twice = align(once->text, once->selection, QStringLiteral("left"));
    EXPECT_EQ(marks::render(twice), QStringLiteral("x|abcy"));
    const auto right = align(once->text, once->selection, QStringLiteral("right"));
    EXPECT_EQ(marks::render(right), QStringLiteral("x<div style=\"text-align: right\">|abc</div>y"));
}

} // namespace
