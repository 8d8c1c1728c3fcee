// The Table buttons' text: the size an answer gives and the markup of both views.

#include "dialogs/table_list/table_list_markup.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

// Checks how a typed answer becomes a table size and how two sizes, rows first and then columns,
// become markup. The answer is read up to the first character that cannot continue a whole number;
// a missing, zero or negative number gives 3, and a large one is held at 20. The header row counts
// as one of the rows, so the body cells start at row 2 in both kinds of markup.
TEST(TableSize, AnswersAreReadAsWholeNumbersHeldFrom1To20)
{
    // Zero and below fall back to 3 and are not raised to 1. Reading stops at "." or "e", so "2.9"
    // gives 2 and "1e3" gives 1. 9223372036854775808 is one more than qint64 holds and still gives
    // 20, while an overflow below zero gives 3.
    const struct {
        const char16_t *answer;
        qint64 size;
    } cases[] = {
        {u"1", 1},
        {u"20", 20},
        {u"3", 3},
        {u"2.9", 2},
        {u"25", 20},
        {u"0", 3},
        {u"-4", 3},
        {u"0.9", 3},
        {u"abc", 3},
        {u"", 3},
        {u"   ", 3},
        {u" 5", 5},
        {u"7 rows", 7},
        {u"1e3", 1},
        {u"99999999999999999999", 20},
        {u"-99999999999999999999", 3},
        {u"9223372036854775808", 20},
    };
    for (const auto &c : cases)
        EXPECT_EQ(tableSizeFromAnswer(QStringView(c.answer)), c.size) << QString::fromUtf16(c.answer).toStdString();
}

// A body cell's text is its row and column, counted from 1 with the header as row 1, so a 2 by 2
// table has the cells 2,1 and 2,2.
TEST(TableMarkup, SourceTableOneElementOrCellALine)
{
    EXPECT_EQ(sourceTableMarkup(2, 2),
              QStringLiteral("<table border=\"1\">\r\n"
                             "  <tr>\r\n"
                             "    <th>Header 1</th>\r\n"
                             "    <th>Header 2</th>\r\n"
                             "  </tr>\r\n"
                             "  <tr>\r\n"
                             "    <td>Cell 2,1</td>\r\n"
                             "    <td>Cell 2,2</td>\r\n"
                             "  </tr>\r\n"
                             "</table>\r\n"));

    // The defaults: a header row and two body rows of three cells, 17 lines each ended by CR LF.
    const QString defaults = sourceTableMarkup(3, 3);
    // The length adds up as 20 for the opening table line, 3 × 8 for the row starts, 9 × 23 for
    // the cell lines, 3 × 9 for the row ends and 10 for the closing line, line ends included.
    EXPECT_EQ(defaults.size(), 288);
    // Two table lines plus three rows of 2 + 3 lines make 17.
    EXPECT_EQ(defaults.count(QStringLiteral("\r\n")), 17);
    // The same count for LF alone shows that no LF stands without its CR.
    EXPECT_EQ(defaults.count(u'\n'), 17);
    EXPECT_TRUE(defaults.endsWith(QStringLiteral("  </tr>\r\n</table>\r\n")));
    EXPECT_TRUE(defaults.contains(QStringLiteral("    <td>Cell 3,3</td>\r\n")));
    // Row 1 holds "Header" cells, so no body cell may be numbered 1.
    EXPECT_FALSE(defaults.contains(QStringLiteral("Cell 1,")));

    // One row: the header row alone, columns + 4 lines.
    EXPECT_EQ(sourceTableMarkup(1, 3),
              QStringLiteral("<table border=\"1\">\r\n"
                             "  <tr>\r\n"
                             "    <th>Header 1</th>\r\n"
                             "    <th>Header 2</th>\r\n"
                             "    <th>Header 3</th>\r\n"
                             "  </tr>\r\n"
                             "</table>\r\n"));

    // The largest: 20 rows of 20 cells, the last numbered 20,20.
    const QString largest = sourceTableMarkup(20, 20);
    // One of the 20 rows is the header, which leaves 19 rows of 20 body cells.
    EXPECT_EQ(largest.count(QStringLiteral("<td>")), 19 * 20);
    EXPECT_EQ(largest.count(QStringLiteral("<th>")), 20);
    EXPECT_TRUE(largest.contains(QStringLiteral("<td>Cell 20,20</td>")));
}

// Two rows and one column are enough to show the header style, which has a background colour,
// beside the body style, which has none.
TEST(TableMarkup, VisualTableIsOneStyledLineWithAParagraphAfterIt)
{
    EXPECT_EQ(
        visualTableMarkup(2, 1),
        QStringLiteral("<table border='1' style='border-collapse: collapse; width: 100%;'><tr>"
                       "<th style='border: 1px solid #ddd; padding: 8px; background-color: #f2f2f2;'>Header 1</th>"
                       "</tr><tr><td style='border: 1px solid #ddd; padding: 8px;'>Cell 2,1</td></tr>"
                       "</table><p></p>"));
    const QString defaults = visualTableMarkup(3, 3);
    // The markup must stay free of line breaks and double quotes at the default size too; its
    // attributes use single quotes.
    EXPECT_FALSE(defaults.contains(u'\n'));
    EXPECT_FALSE(defaults.contains(u'"'));
    EXPECT_EQ(defaults.count(QStringLiteral("<tr>")), 3);
    // Two body rows of three cells; the header cells say "Header" and are not counted.
    EXPECT_EQ(defaults.count(QStringLiteral("Cell ")), 6);
}

} // namespace
