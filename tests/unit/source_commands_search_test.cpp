// The source commands' search helpers: characters and strings around a position, and the insertion point.

#include "source/commands/search_helpers.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

// One table drives all the search helpers through a common function pointer, with -1 expected when
// nothing is found.
struct SearchCase {
    const char *what;
    qsizetype (*find)(QStringView, QStringView, qsizetype);
    QString text;
    QString needle;
    qsizetype pos;
    qsizetype expected;
};

// Adapts the character search to the table's signature by taking the needle's first character, so
// a row using this must have a non-empty needle.
qsizetype charAfter(QStringView t, QStringView n, qsizetype p)
{
    return FindCharAfterPosition(t, n[0], p);
}
qsizetype charBefore(QStringView t, QStringView n, qsizetype p)
{
    return FindCharBeforePosition(t, n[0], p);
}

// Forward searches test the position itself, backward ones only what lies before it; a position
// past the end is accepted in both directions.
TEST(SourceSearchHelpers, FindCharactersAndStringsAroundAPosition)
{
    // The needle <p occurs at 0 and 4, and the second occurrence ends at 6. Searching back from 7
    // therefore finds 4, but from 5 only 0.
    const QString twoParas = QStringLiteral("<p>x<p>");
    // The end tags start at 1 and 6 in ten characters; from 7 only three are left, too few for a
    // match.
    const QString twoEnds = QStringLiteral("a</p>b</p>");
    // Positions count UTF-16 units: é takes one and the emoji two, so the match after them is at
    // 3.
    const SearchCase cases[] = {
        {"char after: start index itself is tested", charAfter, QStringLiteral("<p>"), QStringLiteral(">"), 0, 2},
        {"char after: from the match", charAfter, QStringLiteral("<p>"), QStringLiteral(">"), 2, 2},
        {"char after: at the end", charAfter, QStringLiteral("<p>"), QStringLiteral(">"), 3, -1},
        {"char after: beyond the end", charAfter, QStringLiteral("<p>"), QStringLiteral(">"), 9, -1},
        {"char after: letter case ignored", charAfter, QStringLiteral("abC"), QStringLiteral("c"), 0, 2},
        {"char before: before 1", charBefore, QStringLiteral("<p>"), QStringLiteral("<"), 1, 0},
        {"char before: start index never tested", charBefore, QStringLiteral("<p>"), QStringLiteral("<"), 0, -1},
        {"char before: beyond the end acts as the length", charBefore, QStringLiteral("<p>"), QStringLiteral(">"), 10,
         2},
        {"last before: whole text", FindLastStringBeforePosition, twoParas, QStringLiteral("<p"), 7, 4},
        {"last before: occurrence must end at or before pos", FindLastStringBeforePosition, twoParas,
         QStringLiteral("<p"), 5, 0},
        {"last before: none", FindLastStringBeforePosition, twoParas, QStringLiteral("<p"), 1, -1},
        {"last before: beyond the end", FindLastStringBeforePosition, twoParas, QStringLiteral("<p"), 100, 4},
        {"last before: empty needle", FindLastStringBeforePosition, twoParas, QString(), 5, -1},
        {"last before: letter case", FindLastStringBeforePosition, QStringLiteral("<P>"), QStringLiteral("<p"), 3, 0},
        {"after: from 1", FindStringAfterPosition, twoEnds, QStringLiteral("</p>"), 1, 1},
        {"after: from 2", FindStringAfterPosition, twoEnds, QStringLiteral("</p>"), 2, 6},
        {"after: must lie wholly in the text", FindStringAfterPosition, twoEnds, QStringLiteral("</p>"), 7, -1},
        {"after: letter case", FindStringAfterPosition, QStringLiteral("a</P>"), QStringLiteral("</p>"), 0, 1},
        {"after: empty needle answers pos", FindStringAfterPosition, twoEnds, QString(), 3, 3},
        {"after: non-ASCII before the match", FindStringAfterPosition, QStringLiteral("é😀</p>"), QStringLiteral("</p>"),
         0, 3},
    };
    for (const SearchCase &c : cases)
        EXPECT_EQ(c.find(c.text, c.needle, c.pos), c.expected) << c.what;
}

TEST(SourceSearchHelpers, SafeInsertionPointIsALineStartNearThePosition)
{
    const QString text = QStringLiteral("a\n<div>\nb\n</div>\nc\n");
    // From line "a": the first line ending a division is line 3, so the answer is the start of line 4.
    EXPECT_EQ(FindSafeHTMLInsertionPoint(text, 0), text.indexOf(u'c'));
    // A division with a class that is no card part: the start of its own line.
    const QString classed = QStringLiteral("x\ny\n<div class=\"box\">\n");
    EXPECT_EQ(FindSafeHTMLInsertionPoint(classed, 0), classed.indexOf(u'<'));
    // A card part is passed over, unlike the box division above, and no other stopping line
    // follows, so the answer falls back to the start of the line holding the position.
    const QString card = QStringLiteral("x\n<div class=\"card-body\">\nz");
    EXPECT_EQ(FindSafeHTMLInsertionPoint(card, 0), 0) << "the text ends first: the position's line";
    // Twenty lines of five characters outlast the twelve-line search, so this reaches the limit
    // and not the end of the text. Position 7 is in the second line, 5 to 9, and the next begins
    // at 10.
    QString longText;
    for (int i = 0; i < 20; ++i)
        longText += QStringLiteral("line\n");
    EXPECT_EQ(FindSafeHTMLInsertionPoint(longText, 7), 10) << "nothing in twelve lines: the next line";
}

} // namespace
