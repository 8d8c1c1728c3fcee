// The text helpers every dialog shares: numbers typed into fields, the path a link uses for a picked file
// and the completion of a typed address.

#include "dialogs/common/address_completion.h"
#include "dialogs/common/document_paths.h"
#include "dialogs/common/number_text.h"
#include "support/test_support.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>

namespace {

QString q(const char16_t *s)
{
    return QString::fromUtf16(s);
}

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

TEST(AddressCompletion, OnlyBeforeAHostName)
{
    // Beside the document: a file whose name looks like a host, and a folder.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    testsupport::writeBytes(folder.filePath(QStringLiteral("notes.info")), "x");
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("archive.org")));

    const struct {
        const char16_t *typed;
        const char16_t *completed; // nullptr: left exactly as typed
    } cases[] = {
        // Host names, with a port, a path, a query or a fragment after them.
        {u"example.com", u"http://example.com"},
        {u"  www.example.com/docs/ ", u"http://www.example.com/docs/"},
        {u"WWW.Example.ORG", u"http://WWW.Example.ORG"},
        {u"www.example.io", u"http://www.example.io"},
        {u"sub.example.co.uk/a/b.html?x=1#top", u"http://sub.example.co.uk/a/b.html?x=1#top"},
        {u"example.com:8080/app", u"http://example.com:8080/app"},
        {u"bücher.de", u"http://bücher.de"},
        {u"notes.info", u"http://notes.info"}, // a host name, since no document folder is given here
        // Files a page links to, by their extension.
        {u"APIchunk2-new.html", nullptr},
        {u"page.php", nullptr},
        {u"page.HTML", nullptr},
        {u"photo.jpg", nullptr},
        {u"report.final.pdf", nullptr},
        {u"README.md", nullptr},
        {u"site.zip", nullptr},
        {u"www.html", nullptr},
        // Relative paths with a folder part, rooted paths, anchors and queries.
        {u"docs/", nullptr},
        {u"docs/page.html", nullptr},
        {u"images/logo.example", nullptr},
        {u"../x", nullptr},
        {u"./x", nullptr},
        {u".hidden", nullptr},
        {u"/root.html", nullptr},
        {u"//cdn.net/x.js", nullptr},
        {u"#top.x", nullptr},
        {u"?page=a.b", nullptr},
        // Schemes, drive letters, Windows paths, e-mail addresses.
        {u"  HTTPS://Example.com", nullptr},
        {u"mailto:a@b.c", nullptr},
        {u"tel:+1.555", nullptr},
        {u"ftps://f.org", nullptr},
        {u"ssh://host.org", nullptr},
        {u"javascript:void(0)", nullptr},
        {u"C:\\site\\a.html", nullptr},
        {u"site\\example.com", nullptr},
        {u"me@example.com", nullptr},
        // Not a host name: no dot, a last label with digits or of one letter, an empty label, a bad port.
        {u"localhost", nullptr},
        {u"192.168.1.1", nullptr},
        {u"example.c0m", nullptr},
        {u"a.b", nullptr},
        {u"example..com", nullptr},
        {u"-x.com", nullptr},
        {u"example.com:http", nullptr},
        {u"", nullptr},
        {u"   ", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(q(c.typed).toStdString());
        const QString expected = c.completed ? q(c.completed) : q(c.typed);
        EXPECT_EQ(completedAddress(q(c.typed), QString()), expected);
        EXPECT_EQ(completedAddress(expected, QString()), expected) << "completing again changes nothing";
    }

    // An address that names a file or folder beside the document is a relative address.
    const struct {
        const char16_t *typed;
        const char16_t *completed;
    } beside[] = {
        {u"notes.info", nullptr},        {u" notes.info#part", nullptr}, {u"archive.org", nullptr},
        {u"archive.org/2024/", nullptr}, {u"notes%2Einfo", nullptr},     {u"example.com", u"http://example.com"},
    };
    for (const auto &c : beside) {
        SCOPED_TRACE(q(c.typed).toStdString());
        EXPECT_EQ(completedAddress(q(c.typed), folder.path()), c.completed ? q(c.completed) : q(c.typed));
    }

    EXPECT_TRUE(addressFieldWasLeft(Qt::TabFocusReason));
    EXPECT_TRUE(addressFieldWasLeft(Qt::MouseFocusReason));
    EXPECT_FALSE(addressFieldWasLeft(Qt::ActiveWindowFocusReason));
    EXPECT_FALSE(addressFieldWasLeft(Qt::PopupFocusReason));
}

} // namespace
