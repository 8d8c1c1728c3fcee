// The source list and style-span commands on marked text: the list around the selection, toggling and
// stripping lists, and the spans of the font and colour popups.

#include "source/commands/source_text_commands.h"

#include "support/marks.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace SourceText;

namespace {

using marks::runCases;

// The answer is a tag name or an empty string. Bulleted lists are tried first, so ul wins even
// where an ol lies nearer the caret. A list counts when it encloses the position or lies whole in
// the selection; one that is already closed before the caret does not.
TEST(SourceLists, ListQueryFindsTheListAroundOrInTheSelection)
{
    const struct {
        const char *text;
        const char *expected;
    } cases[] = {
        {"<ul><li>a|", ""}, // no end tag: no list to remove
        {"<ul><li>a|</li></ul>", "ul"},
        {"<ul><li>a</li></ul>|", ""},
        {"<ul><li><ol><li>a|</li></ol></li></ul>", "ul"}, // bulleted lists first
        {"<ol><li>a|</li></ol>", "ol"},
        {"x[<ol><li>a</li></ol>]y", "ol"},
        {"[<ol><li>a</li></ol><ul><li>b</li></ul>]", "ul"},
        {"<ul>[<li>a</li><li>b</li>]</ul>", "ul"},
        {"<ul><li>a</li><ul><li>b</li></ul><li>c|</li></ul>", "ul"}, // after a nested list, still inside
        {"<ol><li><ul><li>a</li></ul>|</li></ol>", "ol"},
        {"<ult>|</ult>", ""}, // a whole name only
    };
    for (const auto &c : cases) {
        const marks::Marked m = marks::parse(QString::fromUtf8(c.text));
        EXPECT_EQ(SelectionListTagText(m.text, m.sel), QString::fromUtf8(c.expected)) << c.text;
    }
}

// Inside a list of either kind the toggle takes that list away, whichever kind was asked for; the
// given name matters only when a list is added. Removal drops the pair and strips item tags line
// by line, while the tags of a nested list stay.
TEST(SourceLists, ToggleAddsAListOrRemovesTheOneAround)
{
    // A new list is the start tag, a line end, two spaces and one item holding the selection as it
    // is. For a|b the caret goes to 13: one for a, four for <ul>, two for CR LF, two spaces and
    // four for <li>.
    runCases(
        {
            {"empty list at the caret", "a|b", "a<ul>\r\n  <li>|</li>\r\n</ul>b"},
            {"selection becomes one item", "[one\r\ntwo]", "<ul>\r\n  <li>|one\r\ntwo</li>\r\n</ul>"},
            {"item tags in a selection outside a list stay", "[<li>a</li>]", "<ul>\r\n  <li>|<li>a</li></li>\r\n</ul>"},
            {"ul inside a bulleted list removes it", "x<ul>\r\n  <li>a|</li>\r\n  <li>b</li>\r\n</ul>y",
             "x|\r\n  a\r\n  b\r\ny"},
            {"empty list removed entirely", "a<ul>|</ul>b", "a|b"},
            {"attributes on the list tag", "<ul class=\"c\"><li>a|</li></ul>", "|a"},
            {"item with attributes keeps its opening tag", "<ul>\n<li class=\"x\">a|</li>\n</ul>",
             "|\n<li class=\"x\">a\n"},
            {"two items on a line", "<ul>\n<li>a</li><li>b|</li>\n</ul>", "|\na</li><li>b\n"},
            {"every line keeps its own line end", "a\n<ul>\n<li>b|</li>\r<li>c</li>\r\n</ul>\nd", "a\n|\nb\rc\r\n\nd"},
            {"nested list of the other kind keeps its tag lines", "<ul>\n<li>a|\n<ol>\n<li>b</li>\n</ol>\n</li>\n</ul>",
             "|\na\n<ol>\nb\n</ol>\n\n"},
            {"nested list of the same kind: only the inner one goes", "<ul><li>a<ul><li>b|</li></ul></li></ul>",
             "<ul><li>a|b</li></ul>"},
            {"caret in the outer list before the nested one: the outer pair goes",
             "<ul><li>a|<ul><li>b</li></ul></li></ul>", "|a<ul><li>b</li></ul>"},
            {"selection holding a whole list removes it", "x[<ul><li>a</li></ul>]y", "x|ay"},
            {"non-ASCII before the caret", "😀é<ol><li>ü|</li></ol>", "😀é|ü"},
        },
        [](const QString &t, Selection s) {
            return ToggleListText(t, s, QStringLiteral("ul"), QStringLiteral("\r\n"));
        });

    // Asked for ol in a bulleted list, the command removes the list and does not convert it to a
    // numbered one.
    runCases({{"ol inside a bulleted list removes it", "<ul><li>a|</li></ul>", "|a"},
              {"ol outside a list", "[x]", "<ol>\r\n  <li>|x</li>\r\n</ol>"}},
             [](const QString &t, Selection s) {
                 return ToggleListText(t, s, QStringLiteral("ol"), QStringLiteral("\r\n"));
             });
    // With no list name there is nothing to add, so the call can only remove, and it gives no edit
    // where no complete list is found.
    runCases({{"remove outside a list", "a|b", "unchanged"},
              {"remove inside a list", "<ol><li>a|</li></ol>", "|a"},
              {"no end tag after the selection", "<ul><li>a|", "unchanged"}},
             [](const QString &t, Selection s) { return ToggleListText(t, s, QString(), QStringLiteral("\r\n")); });
    // A new list is written with the line end it is given: the document's.
    runCases(
        {{"LF document", "p\n[one\ntwo]\n", "p\n<ul>\n  <li>|one\ntwo</li>\n</ul>\n"}},
        [](const QString &t, Selection s) { return ToggleListText(t, s, QStringLiteral("ul"), QStringLiteral("\n")); });
    // A lone CR is a line end of its own here, so no LF may slip in between the new list's tags.
    runCases({{"CR document", "[x]\r", "<ol>\r  <li>|x</li>\r</ol>\r"}}, [](const QString &t, Selection s) {
        return ToggleListText(t, s, QStringLiteral("ol"), QStringLiteral("\r"));
    });
}

// Each line is handled alone and loses at most one <li> after its leading white space and one
// </li> before its trailing white space. In the last case the two outer tags go and the </li> <li>
// between a and b stays. The start tag must be exactly <li>, letter case aside, since one with
// attributes is kept, and line ends are copied as they are.
TEST(SourceLists, StripItemTagsLineByLine)
{
    const struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"\n  <li>a</li>\n  <LI>b</Li>\n", "\n  a\n  b\n"},
        {"\r\n<li>a</li>\r<li>b</li>\n", "\r\na\rb\n"},
        {"<li>a\r\nb</li>", "a\r\nb"},
        {"  </li>", "  "},
        {"<li class=\"c\">a</li>", "<li class=\"c\">a"},
        {"\r\n\r\n", "\r\n\r\n"},
        {"<li>a</li> <li>b</li> ", "a</li> <li>b "},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StripImmediateListItemTags(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// The value goes into the new span's declaration; an empty one asks for removal of the span.
std::optional<Edit> fontSize(const QString &t, Selection s, const char *value)
{
    return ToggleStyleSpanText(t, s, QStringLiteral("font-size"), QString::fromUtf8(value));
}

// Unlike an element toggle, a style span is changed as a whole even when only part of its text is
// selected. Its start tag is replaced, not edited, so a class or a colour in it is lost. A span
// that does not declare the property is kept and a new one nested inside.
TEST(SourceStyleSpans, SpanIsReplacedRemovedOrAdded)
{
    // What counts as inside depends on the end of the selection: it may begin at the span's start
    // tag and still belong to the span, but once it reaches past </span> the text is wrapped
    // instead.
    runCases(
        {
            {"new size replaces the span's start tag", "<span style=\"font-size: 12px\">ab|c</span>",
             "<span style=\"font-size: 18px\">|abc</span>"},
            {"class and other declarations dropped",
             "<span class=\"k\" style=\"font-size: 12px; color: red\">a|</span>",
             "<span style=\"font-size: 18px\">|a</span>"},
            {"part of a span's text: the whole span changes", "<span style=\"font-size:12px\">a[b]c</span>",
             "<span style=\"font-size: 18px\">|abc</span>"},
            {"span without the property: a new one nested", "<span style=\"color: red\">a[b]</span>",
             "<span style=\"color: red\">a<span style=\"font-size: 18px\">|b</span></span>"},
            {"a space before the colon still declares it", "<span style=\"font-size : 14px\">a|</span>",
             "<span style=\"font-size: 18px\">|a</span>"},
            {"plain text wrapped", "x[ab]y", "x<span style=\"font-size: 18px\">|ab</span>y"},
            {"nothing selected, no span: empty span", "a|b", "a<span style=\"font-size: 18px\">|</span>b"},
            {"selection beginning with the span's start tag", "[<span style=\"font-size: 9px\">ab]c</span>",
             "<span style=\"font-size: 18px\">|abc</span>"},
            {"selection running past the span: wrapped", "[<span style=\"font-size: 9px\">a</span>b]",
             "<span style=\"font-size: 18px\">|<span style=\"font-size: 9px\">a</span>b</span>"},
            {"between two spans: none encloses",
             "<span style=\"font-size: 9px\">a</span>|<span style=\"font-size: 9px\">b</span>",
             "<span style=\"font-size: 9px\">a</span><span style=\"font-size: 18px\">|</span><span style=\"font-size: "
             "9px\">b</span>"},
            {"nested spans: the inner pair",
             "<span style=\"font-size: 9px\">x<span style=\"font-size: 10px\">a|</span>y</span>",
             "<span style=\"font-size: 9px\">x<span style=\"font-size: 18px\">|a</span>y</span>"},
            {"non-ASCII", "😀<span style=\"font-size: 9px\">é|</span>", "😀<span style=\"font-size: 18px\">|é</span>"},
        },
        [](const QString &t, Selection s) { return fontSize(t, s, "18px"); });

    // Removal also works from a caret in the middle of the text, and without an enclosing span it
    // must yield no edit, not an empty span.
    runCases(
        {
            {"empty value removes the span", "x<span style=\"font-size: 12px\">ab|c</span>y", "x|abcy"},
            {"empty value without a span: nothing", "a|b", "unchanged"},
            {"empty value between two spans: nothing",
             "<span style=\"font-size: 9px\">a</span>|<span style=\"font-size: 9px\">b</span>", "unchanged"},
        },
        [](const QString &t, Selection s) { return fontSize(t, s, ""); });
}

// The property has to match as a whole name, or background-color, which ends in color, would be
// reported as a text colour. The span also needs its end tag, and the selection must end before
// it, as for the style-span command above.
TEST(SourceStyleSpans, ColourQueryMatchesTheWholePropertyName)
{
    const struct {
        const char *text;
        bool expected;
    } cases[] = {
        {"<span style=\"color: red\">[abcd]</span>", true},
        {"<span style=\"COLOR:red\">ab|cd</span>", true},
        {"<span style=\"background-color: red\">[abcd]</span>", false}, // a highlight is no text colour
        {"<span class=\"x\">[abcd]</span>", false},
        {"[<span style=\"color: red\">abcd]</span>", true},
        {"[<span style=\"color: red\">abcd</span>]", false},
        {"<span style=\"color: red\">[abcd]", false},
        {"<span style=\"font-size: 9px; color: blue\">a|</span>", true},
    };
    for (const auto &c : cases) {
        const marks::Marked m = marks::parse(QString::fromUtf8(c.text));
        EXPECT_EQ(SelectionHasStyleSpanText(m.text, m.sel, u"color"), c.expected) << c.text;
    }
}

} // namespace
