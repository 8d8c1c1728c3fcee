// The screened searches of the conversion and export steps give the answers of the plain searches, over
// texts that mix letter case, markup punctuation and characters beyond ASCII that fold to ASCII letters
// (KELVIN SIGN to k, LONG S to s), at every start and across the sixteen-character blocks.
#include "markup/markup_text.h"
#include "markup/tag_scan.h"

#include <gtest/gtest.h>

#include <random>

using markup::indexOfIgnoringCase;

namespace {

using markup::findExactly;

TEST(MarkupText, ScreenedSearchesAgreeWithThePlainOnes)
{
    const QString textAlphabet = QStringLiteral("kKsSeE<!-=\" x\u212A\u017F\u00E9\u0130\u4E00");
    const QString needleAlphabet = QStringLiteral("kKsSeE<!-=\" x");
    std::mt19937 random(7);
    const auto pick = [&](const QString &alphabet, int length) {
        QString s;
        for (int i = 0; i < length; ++i)
            s += alphabet[int(random() % unsigned(alphabet.size()))];
        return s;
    };
    int found = 0;
    for (int round = 0; round < 3000; ++round) {
        const QString text = pick(textAlphabet, int(random() % 70));
        const QString needle = pick(needleAlphabet, 1 + int(random() % 4));
        for (qsizetype from = 0; from <= text.size() + 1; ++from) {
            const qsizetype folded = indexOfIgnoringCase(text, needle, from);
            ASSERT_EQ(folded, QStringView(text).indexOf(needle, from, Qt::CaseInsensitive))
                << text.toStdString() << " / " << needle.toStdString() << " from " << from;
            ASSERT_EQ(findExactly(text, needle, from), QStringView(text).indexOf(needle, from))
                << text.toStdString() << " / " << needle.toStdString() << " from " << from;
            found += folded >= 0;
        }
    }
    EXPECT_GT(found, 1000); // the texts hold the needles often enough to test the matches, not only misses

    // Beyond ASCII folding to the needle's letters, and a match in the last place of a long text.
    EXPECT_EQ(indexOfIgnoringCase(u"xx\u212Aey", u"key"), 2);
    EXPECT_EQ(indexOfIgnoringCase(u"<p>\u017Fidebar", u"sidebar"), 3);
    const QString longText = QString(40, u'a') + QStringLiteral("VIEWPORT");
    EXPECT_EQ(indexOfIgnoringCase(longText, u"viewport"), 40);
    EXPECT_EQ(findExactly(longText, u"VIEWPORT"), 40);
    EXPECT_EQ(findExactly(longText, u"viewport"), -1);
}

} // namespace
