// The text helpers every dialog shares: numbers typed into fields and the path a link uses for a picked
// file.

#include "dialogs/common/document_paths.h"
#include "dialogs/common/number_text.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

TEST(LeadingNumber, ReadsTheNumberATextStartsWith)
{
    const struct {
        const char16_t *text;
        double number;
        qint64 integer;
    } cases[] = {
        {u"12", 12, 12},
        {u"12px", 12, 12},
        {u"  \t-3.75em", -3.75, -3},
        {u"+7", 7, 7},
        {u".5", 0.5, 0},
        {u"-.5", -0.5, 0},
        {u"7.", 7, 7},
        {u"7.x", 7, 7},
        {u"1e3", 1, 1},
        {u"0x1A", 0, 0},
        {u"1,5", 1, 1},
        {u"1 000", 1, 1},
        {u"", 0, 0},
        {u"   ", 0, 0},
        {u"-", 0, 0},
        {u".", 0, 0},
        {u"+-1", 0, 0},
        {u"inf", 0, 0},
        {u"NaN", 0, 0},
        {u"px12", 0, 0},
        {u"\u0663", 0, 0}, // an Arabic-Indic digit is no digit here
        {u"007", 7, 7},
        {u"9223372036854775807", 9223372036854775807.0, std::numeric_limits<qint64>::max()},
        {u"9223372036854775808", 9223372036854775808.0, std::numeric_limits<qint64>::max()},
        {u"99999999999999999999", 1e20, std::numeric_limits<qint64>::max()},
        {u"-9223372036854775808", -9223372036854775808.0, std::numeric_limits<qint64>::min()},
        {u"-99999999999999999999.9", -1e20, std::numeric_limits<qint64>::min()},
        {u"9007199254740993", 9007199254740992.0, 9007199254740993}, // the whole number stays exact
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_DOUBLE_EQ(leadingNumber(text), c.number) << text.toStdString();
        EXPECT_EQ(leadingInteger(text), c.integer) << text.toStdString();
    }
}

TEST(DocumentRelativePath, RelativeInsideTheDocumentsFolderTreeElseTheFullPath)
{
    const struct {
        const char *document;
        const char *file;
        const char16_t *path;
    } cases[] = {
        {"/site/page.html", "/site/pic.png", u"pic.png"},
        {"/site/page.html", "/site/img/deep/pic.png", u"img/deep/pic.png"},
        {"/site/page.html", "/site/a b/100% #1?.png", u"a b/100%25 %231%3F.png"},
        {"/site/page.html", "/site/\"<x>\".png", u"%22%3Cx%3E%22.png"},
        {"/site/page.html", "/site2/pic.png", u"/site2/pic.png"}, // a folder that only begins alike
        {"/site/page.html", "/Site/pic.png", u"/Site/pic.png"},   // letter case counts
        {"/site/page.html", "/other/pic.png", u"/other/pic.png"},
        {"/site/page.html", "/pic.png", u"/pic.png"},
        {"/page.html", "/pic.png", u"pic.png"},
        {"", "/site/pic.png", u"/site/pic.png"}, // never saved
        {"/site/page.html", "/site/é€.png", u"é€.png"},
        // Names a browser would read as something else.
        {"/site/page.html", "/site/..\\..\\x.png", u"..%5C..%5Cx.png"},
        {"/site/page.html", "/site/notes:2024.html", u"notes%3A2024.html"},
        {"/site/page.html", "/site/javascript:alert(1).html", u"javascript%3Aalert(1).html"},
        {"/site/page.html", "/site/img/a:b.png", u"img/a:b.png"}, // after a "/" a colon is a colon
        {"/site/page.html", "/site/ lead and trail .png ", u"%20lead and trail .png%20"},
        {"/site/page.html", "/site/tab\there.png", u"tab%09here.png"},
        {"/site/page.html", "/site/Tom & Jerry&amp;.png", u"Tom %26 Jerry%26amp;.png"},
        {"/site/page.html", "/other/100% #1?.png", u"/other/100%25 %231%3F.png"},
        {"", "/site/a#b.png", u"/site/a%23b.png"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(documentRelativePath(QString::fromUtf8(c.document), QString::fromUtf8(c.file)),
                  QString::fromUtf16(c.path))
            << c.document << " " << c.file;
}

} // namespace
