// Line indent and outdent, and the block-aware indent and outdent, as text functions: the new text and
// the selection to set on it.
#include "source/format/block_indent.h"
#include "source/format/line_indent.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

// The sample holds all three line endings, CR LF, LF and a lone CR, so the starts fall at 0, 3, 6,
// 8 and 10. The final LF opens an empty fifth line at 10, which is also the text's length.
TEST(TextLines, CountsLinesAsTheEditorDoes)
{
    const TextLines lines(u"a\r\nbc\nd\re\n");
    ASSERT_EQ(lines.lineCount(), 5);
    EXPECT_EQ(lines.positionFromLine(1), 3);
    EXPECT_EQ(lines.positionFromLine(2), 6);
    EXPECT_EQ(lines.positionFromLine(3), 8);
    EXPECT_EQ(lines.positionFromLine(4), 10);
    EXPECT_EQ(lines.positionFromLine(5), 10) << "the line after the last answers the length";
    EXPECT_EQ(lines.lineEnd(0), 1);
    EXPECT_EQ(lines.lineEnd(1), 5);
    EXPECT_EQ(lines.lineEnd(4), 10);
    EXPECT_EQ(lines.lineFromPosition(0), 0);
    EXPECT_EQ(lines.lineFromPosition(2), 0) << "inside the CR LF";
    EXPECT_EQ(lines.lineFromPosition(3), 1);
    EXPECT_EQ(lines.lineFromPosition(10), 4);
    // Positions past the end are clamped to the last line rather than rejected.
    EXPECT_EQ(lines.lineFromPosition(99), 4);
    EXPECT_EQ(TextLines(u"").lineCount(), 1);
}

// One table row: the text and selection s..e going in, then the text and selection expected back.
// The strings are UTF-8 but the positions count QString's UTF-16 units, so an emoji takes two.
struct Shift {
    const char *name;
    const char *text;
    qint64 s, e;
    const char *out;
    qint64 start, end;
};

// The line range the commands derive from the selection.
SelectionEdit indent(const QString &t, qint64 s, qint64 e)
{
    // The line holding e is part of the range even when e is at its very start, so a selection
    // from 3 to 6 in "ab\ncd\nef" shifts both "cd" and "ef".
    const TextLines l(t);
    return StandardIndent(t, l.lineFromPosition(s), l.lineFromPosition(e), s, e);
}
SelectionEdit outdent(const QString &t, qint64 s, qint64 e)
{
    const TextLines l(t);
    return StandardOutdent(t, l.lineFromPosition(s), l.lineFromPosition(e), s, e);
}

void check(const SelectionEdit &r, const Shift &c)
{
    EXPECT_EQ(r.text, QString::fromUtf8(c.out)) << c.name;
    EXPECT_EQ(r.selectionStart, c.start) << c.name;
    EXPECT_EQ(r.selectionEnd, c.end) << c.name;
}

TEST(StandardIndent, ShiftsEveryLineTheSelectionTouches)
{
    // The start moves by four and the end by four for each line shifted: with three lines, 0..4
    // becomes 4..16. Blank lines are padded and counted as well.
    const Shift cases[] = {
        {"caret line only", "ab\ncd\nef", 4, 4, "ab\n    cd\nef", 8, 8},
        {"start of one line to start of the next", "ab\ncd\nef", 3, 6, "ab\n    cd\n    ef", 7, 14},
        {"whole text with the empty last line", "a\nb\n", 0, 4, "    a\n    b\n    ", 4, 16},
        {"empty text", "", 0, 0, "    ", 4, 4},
        {"blank lines too", "x\n\n  \ny", 0, 7, "    x\n    \n      \n    y", 4, 23},
        {"CR LF pairs stay whole", "a\r\nb\r\nc", 1, 4, "    a\r\n    b\r\nc", 5, 12},
        {"after non-ASCII text", "é€😀\n😀x", 2, 7, "    é€😀\n    😀x", 6, 15},
    };
    for (const Shift &c : cases)
        check(indent(QString::fromUtf8(c.text), c.s, c.e), c);
}

TEST(StandardOutdent, TakesOffSpacesOrATabPerLine)
{
    // The two ends move by different rules. The start goes back four whatever was removed, but not
    // past the start of its line; the end goes back by the characters really taken off. For
    // "\tabcde" with the caret at 5, that gives 1 and 4.
    const Shift cases[] = {
        {"six spaces keep two", "      a", 7, 7, "  a", 3, 3},
        {"two tabs keep one", "\t\tb", 2, 2, "\tb", 0, 1},
        {"spaces before a tab go", " \tc\n   \td", 0, 8, "\tc\n\td", 0, 4},
        {"no indentation: nothing written", "abcdef", 5, 5, "abcdef", 1, 5},
        {"a tab with the caret further in", "\tabcde", 5, 5, "abcde", 1, 4},
        {"four spaces with the caret at the line start", "xyz\n    a", 4, 4, "xyz\na", 4, 0},
        {"first line of the text", "    a", 0, 0, "a", 0, -4},
        {"last line without a line ending", "a\n  b", 2, 5, "a\nb", 2, 3},
        {"empty text", "", 0, 0, "", 0, 0},
        {"CR LF pairs stay whole", "  a\r\n    b\r\nc", 0, 12, "a\r\nb\r\nc", 0, 6},
    };
    for (const Shift &c : cases)
        check(outdent(QString::fromUtf8(c.text), c.s, c.e), c);
}

TEST(BlockIndent, TextTests)
{
    EXPECT_EQ(GetLineIndentation(u"\t  x"), QStringLiteral("\t  "));
    EXPECT_EQ(GetLineIndentation(u"x  "), QString());
    EXPECT_EQ(GetLineIndentation(u"   "), QStringLiteral("   "));

    EXPECT_TRUE(IsListContent(u"  <LI>a</li>"));
    EXPECT_FALSE(IsListContent(u"<li class=x>a</li>"));
    EXPECT_FALSE(IsListContent(u""));

    EXPECT_TRUE(IsBlockContent(u"text <P>x"));
    EXPECT_TRUE(IsBlockContent(u"<div class=\"a\">"));
    EXPECT_TRUE(IsBlockContent(u"<h6>t</h6>"));
    EXPECT_FALSE(IsBlockContent(u"<pre>x</pre>"));
    // End tags do not count, and a tag that merely begins with "h", such as header, is not taken
    // for a heading.
    EXPECT_FALSE(IsBlockContent(u"</p><header>"));
    EXPECT_FALSE(IsBlockContent(u"<div\tclass=a>"));

    EXPECT_FALSE(IsNestedListContent(u"<ul>\r\n<li>a</li>\r\n</ul>"));
    EXPECT_TRUE(IsNestedListContent(u"<ul><ul></ul></ul>"));
    EXPECT_TRUE(IsNestedListContent(u"<OL><li>a</li><ol>"));
    EXPECT_TRUE(IsNestedListContent(u"<ul>\r\n<li>a</li>")) << "fewer end tags than start tags";
    EXPECT_FALSE(IsNestedListContent(u"<ul class=x><ul class=y>")) << "tags with attributes do not count";

    // Either tag is enough on its own, in any letter case, but a start tag with attributes is not
    // recognised.
    EXPECT_TRUE(IsBlockquoteContent(u"x</BLOCKQUOTE>"));
    EXPECT_FALSE(IsBlockquoteContent(u"<blockquote cite=x>"));
}

TEST(BlockIndent, ListItemsBecomeNestedListsAndFoldBack)
{
    // With no list tag above, the new list is a ul. It sits four columns right of the item's old
    // indentation and the item eight, so 4 becomes 8 and 12.
    EXPECT_EQ(IndentListContent(QStringLiteral("    <li>Item</li>")),
              QStringLiteral("        <ul>\r\n            <li>Item</li>\r\n        </ul>"));
    EXPECT_EQ(IndentListContent(QStringLiteral("<OL start=2>\r\n  <LI></LI>\r\n  <li x>b</li>")),
              QStringLiteral("<OL start=2>\r\n      <ol>\r\n          <li></li>\r\n      </ol>\r\n  <li x>b</li>"))
        << "ordered list above; empty content; upper-case markers; an item with attributes stays";
    EXPECT_EQ(IndentListContent(QStringLiteral("<ul><ol>\r\n<li>a</li>")),
              QStringLiteral("<ul><ol>\r\n    <ol>\r\n        <li>a</li>\r\n    </ol>"));
    EXPECT_EQ(IndentListContent(QStringLiteral("<ol>\r\n1\r\n2\r\n3\r\n4\r\n5\r\n<li>a</li>")),
              QStringLiteral("<ol>\r\n1\r\n2\r\n3\r\n4\r\n5\r\n    <ul>\r\n        <li>a</li>\r\n    </ul>"))
        << "a list tag six lines above is too far";

    const QString nested = QStringLiteral(
        "<ul>\r\n    <li>a</li>\r\n        <UL>\r\n        <li>b</li>\r\n        </ul>\r\n    <li>c</li>\r\n</ul>");
    // The inner list's tags go, and the item lands four columns left of where the ul tag stood,
    // here 8 to 4. The round trip below also ends at 4, although its item starts at 12.
    EXPECT_EQ(OutdentListContent(nested),
              QStringLiteral("<ul>\r\n    <li>a</li>\r\n    <li>b</li>\r\n    <li>c</li>\r\n</ul>"));
    // An inner list with two items is left as it is.
    const QString twoItems = QStringLiteral("<ul>\r\n    <ul>\r\n<li>a</li>\r\n<li>b</li>\r\n    </ul>\r\n</ul>");
    EXPECT_EQ(OutdentListContent(twoItems), twoItems);
    const QString lfOnly = QStringLiteral("<ul>\n    <ul>\n<li>a</li>\n    </ul>\n</ul>");
    EXPECT_EQ(OutdentListContent(lfOnly), lfOnly) << "LF alone is no line break to the list forms";
    // Indenting a one-line item and outdenting the result gives it back.
    const QString item = QStringLiteral("    <li>x</li>");
    EXPECT_EQ(OutdentListContent(IndentListContent(item)), item);
}

TEST(BlockIndent, BlocksAreWrappedInABlockquoteAndUnwrapped)
{
    const QString text = QStringLiteral("\r\n  <p>x</p>\r\n  y\r\n");
    const QString wrapped = IndentBlockContent(text);
    // The tags take the indentation of the first line that has text, here two spaces. Lines with
    // text move four further in, while the blank lines at both ends are kept without padding.
    EXPECT_EQ(wrapped, QStringLiteral("  <blockquote>\r\n\r\n      <p>x</p>\r\n      y\r\n\r\n  </blockquote>"));
    // Lines holding just a blockquote tag disappear, whatever their letter case or surrounding
    // spaces. Inside, four leading spaces come off but a tab stays, and "d" after the end tag is
    // untouched.
    EXPECT_EQ(OutdentBlockContent(QStringLiteral("a\r\n<blockquote>\r\n    b\r\n\tc\r\n </BLOCKQUOTE> \r\n    d")),
              QStringLiteral("a\r\nb\r\n\tc\r\n    d"));
    // Tags that share a line with their content are not unwrapped.
    const QString oneLine = QStringLiteral("<blockquote>    x</blockquote>");
    EXPECT_EQ(OutdentBlockContent(oneLine), oneLine);
}

TEST(BlockIndent, CodeLinesMoveWithTheirSelection)
{
    // Lines 0..6; a selection from inside line 3 to the very start of line 6 shifts lines 3, 4 and 5.
    const QString text = QStringLiteral("l0\nl1\nl2\nline3\nl4\nl5\nl6");
    const qint64 start = text.indexOf(QStringLiteral("ne3"));
    const qint64 end = text.indexOf(QStringLiteral("l6"));
    // Unlike StandardIndent, a selection ending at the very start of a line leaves that line
    // alone. Three lines move, so the end goes from 21 to 33, which is the 12 expected below.
    const SelectionEdit in = IndentCodeLines(text, start, end);
    EXPECT_EQ(in.text, QStringLiteral("l0\nl1\nl2\n    line3\n    l4\n    l5\nl6"));
    EXPECT_EQ(in.selectionStart, start + 4);
    EXPECT_EQ(in.selectionEnd, end + 12);

    const SelectionEdit out = OutdentCodeLines(in.text, in.selectionStart, in.selectionEnd);
    EXPECT_EQ(out.text, text);
    EXPECT_EQ(out.selectionStart, start);
    EXPECT_EQ(out.selectionEnd, end);

    // Only four spaces or one tab come off; two spaces and a tab stay.
    const SelectionEdit mixed = OutdentCodeLines(QStringLiteral("\t  a\n  \tb\n     c"), 0, 14);
    EXPECT_EQ(mixed.text, QStringLiteral("  a\n  \tb\n c"));
    // One tab, nothing and four spaces come off the three lines, five characters in all, so 14
    // becomes 9.
    EXPECT_EQ(mixed.selectionEnd, 9);
    // The selection start moves back by four but not before the first line's start.
    const SelectionEdit tab = OutdentCodeLines(QStringLiteral("x\n\tabcdefg"), 8, 8);
    EXPECT_EQ(tab.text, QStringLiteral("x\nabcdefg"));
    // The line starts at 2, so going back four from 8 is not cut short. The end loses just the one
    // tab and becomes 7.
    EXPECT_EQ(tab.selectionStart, 4);
    EXPECT_EQ(tab.selectionEnd, 7);
}

} // namespace
