// The HTML5 conversion as a reader sees it: legacy pages (tables and images of every alignment, cell padding
// and spacing, sizes on neighbouring elements, aligned containers, colours and fonts, a page's own style
// sheet against the attributes, images alone in cells and other pages drawn in quirks or limited quirks
// mode, and real legacy pages of Debian's documentation packages with their images, style sheets and
// scripts) are drawn by the engine before and after the conversion, and the pictures must be the same.
//
// The engine draws a page by printing it to PDF on a fixed page size, read back with Qt PDF: the layout width
// is the page's, whatever the window, and the picture comes from the engine's own drawing, not from a
// capture of a view (which can come back blank offscreen).
#include "document/document_file.h"
#include "html/html5_conversion.h"
#include "markup/html_tokens.h"
#include "platform/web_view.h"
#include "support/page_pictures.h"
#include "support/test_support.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <memory>

namespace {

using testsupport::corpusPath;
using testsupport::fixturePath;
using testsupport::ScopedPrompts;
using testsupport::waitUntil;

constexpr int kSlowBound = 120000; // bounds a stalled engine only; a busy machine is slow, not failing

// The printed page (testsupport::drawPageFile): 800 CSS pixels wide and 2000 high, one pixel a CSS pixel.
constexpr int kPageWidth = testsupport::kPicturePageWidth;
constexpr int kPageHeight = testsupport::kPicturePageHeight;

// Two pictures differ at a pixel where a colour channel differs by more than this: the edge of a glyph
// drawn at another sub-pixel place stays under it only in part.
constexpr int kChannelTolerance = 48;
// The pixels allowed to differ per page: anti-aliasing noise only. A real change of layout moves whole glyphs,
// borders and backgrounds, hundreds of pixels at the least (a one-pixel shift of one word of text
// already changes more, as PaddingOneLessIsSeen shows).
constexpr qsizetype kNoisePixels = 24;

using Comparison = testsupport::PictureDifference;

Comparison compare(const QList<QImage> &before, const QList<QImage> &after)
{
    return testsupport::comparePictures(before, after, kChannelTolerance);
}

bool samePictures(const Comparison &c, int pages)
{
    return c.samePageCount && c.differing <= kNoisePixels * std::max(pages, 1);
}

// A real page nobody here wrote may differ by this much, per mille of its pixels: the text of a form
// field a script makes, a pixel's rounding of a line.
constexpr double kRealPagePerMille = 5.0;

double perMille(const Comparison &c, int pages)
{
    return 1000.0 * double(c.differing) / (double(kPageWidth) * kPageHeight * std::max(pages, 1));
}

// Copies a folder with everything in it.
bool copyFolder(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(file));
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(file, target))
            return false;
    }
    return true;
}

class ConversionRender : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The fixtures' image: a shape whose top, middle and baseline are told apart.
        QImage box(40, 30, QImage::Format_RGB32);
        box.fill(QColor(0x33, 0x66, 0xcc));
        QPainter painter(&box);
        painter.fillRect(0, 14, 40, 2, Qt::red);
        painter.fillRect(0, 0, 8, 8, Qt::yellow);
        painter.end();
        ASSERT_TRUE(box.save(dir.filePath(QStringLiteral("box.png"))));
    }

    // The pages the engine prints for the page text, written as a file named name in the test's folder (its
    // images load from there), one picture a page; empty when the engine gave none.
    QList<QImage> draw(const QString &text, const QString &name,
                       DocumentFile::Encoding encoding = DocumentFile::Encoding::Utf8)
    {
        return drawFile(text, dir.filePath(name), encoding);
    }
    // The same, the page written at path.
    QList<QImage> drawFile(const QString &text, const QString &path,
                           DocumentFile::Encoding encoding = DocumentFile::Encoding::Utf8)
    {
        DocumentFile::write(path, text, encoding);
        return testsupport::drawPageFile(path, kSlowBound);
    }

    // Keeps the pictures of a failed comparison where they can be looked at, and says where.
    QString keep(const QString &name, const QList<QImage> &before, const QList<QImage> &after)
    {
        return testsupport::keepPictures(QStringLiteral("zovezur-conversion-pictures"), name, before, after);
    }

    // Draws the page before and after the conversion and checks that the pictures match.
    void expectSameLook(const QString &page, const QString &name,
                        DocumentFile::Encoding encoding = DocumentFile::Encoding::Utf8)
    {
        QStringList log;
        const Html5Conversion converted = ConvertToHTML5(page, log);
        ASSERT_FALSE(converted.error) << name.toStdString();
        ASSERT_NE(converted.text, page) << name.toStdString() << ": nothing was converted";
        const QList<QImage> before = draw(page, QStringLiteral("before-") + name, encoding);
        const QList<QImage> after = draw(converted.text, QStringLiteral("after-") + name, encoding);
        ASSERT_FALSE(before.isEmpty()) << name.toStdString();
        const Comparison c = compare(before, after);
        if (!samePictures(c, int(before.size()))) {
            const QString folder = keep(QFileInfo(name).completeBaseName(), before, after);
            ADD_FAILURE() << name.toStdString() << " looks different after the conversion: " << before.size() << " and "
                          << after.size() << " pages, " << c.differing << " pixels differ, on page " << c.page
                          << " within (" << c.where.x() << ", " << c.where.y() << ", " << c.where.width() << " x "
                          << c.where.height() << "); pictures in " << folder.toStdString();
        }
    }

    ScopedPrompts prompts;
    QTemporaryDir dir;
};

QString fixture(const char *name)
{
    return testsupport::readFixture(QStringLiteral("conversion/") + QLatin1String(name));
}

TEST_F(ConversionRender, FixturePagesLookTheSame)
{
    // The page's own style sheet beats the converted attributes as it beat them (a white cell whose class
    // makes it dark blue, padding its rule sets); images alone in cells and lines of one element's text
    // under an XHTML 1.0 Transitional declaration; a page without a document type, drawn in quirks mode;
    // lines of code alone in cells, terms and items, above a description in a cell and below a heading in an
    // item, under a sheet that gives code margins and padding; rows of superscripts and subscripts on a page
    // without a document type.
    for (const char *name :
         {"table-align.html", "image-align.html", "cell-padding.html", "neighbour-sizes.html", "containers.html",
          "colours.html", "stylesheet-rules.html", "image-cells-xhtml.html", "quirks.html", "script-comment.html",
          "page-rules-win.html", "code-lines.html", "sup-sub-rows.html"}) {
        SCOPED_TRACE(name);
        expectSameLook(fixture(name), QLatin1String(name));
    }
}

// The shapes of old generated pages: tables begun in a paragraph the page never closes (and one closed after
// its table), a cell's first and last blocks inside font elements, a declaration after a base element with an
// XML declaration before them and a help island in the head, a cell of image links between line breaks: they
// look the same, and the summary says so.
// Smaller fonts in monospace text (some over several lines of preformatted text, some holding code beside
// other text), headings whose first line is smaller text and a line break with a cell of image links and line
// breaks, image cells on a page whose rule adds text to a link in one of them (no keep may hide that text):
// what no keep holds moves, and the summary's first line counts it.
TEST_F(ConversionRender, OldPageShapesLookTheSameOrTheSummarySaysWhatMoves)
{
    const struct {
        const char *name;
        int moves; // the places the summary's first line counts
    } shapes[] = {
        {"paragraph-tables.html", 0},    {"cell-font-blocks.html", 0},     {"declaration-after-base.html", 0},
        {"image-lines-cell.html", 0},    {"monospace-font-sizes.html", 2}, {"heading-lines.html", 0},
        {"generated-text-cell.html", 2},
    };
    for (const auto &shape : shapes) {
        SCOPED_TRACE(shape.name);
        const QString page = fixture(shape.name);
        QStringList log;
        const Html5Conversion converted = ConvertToHTML5(page, log);
        ASSERT_FALSE(converted.error);
        const QString first = conversionSummaryText(log).section(QStringLiteral("\r\n"), 0, 0);
        if (shape.moves == 0) {
            EXPECT_EQ(first, QStringLiteral("This page should look the same."));
            expectSameLook(page, QLatin1String(shape.name));
            continue;
        }
        EXPECT_TRUE(first.startsWith(QStringLiteral("%1 places may look different: ").arg(shape.moves)))
            << first.toStdString();
        // Not a blind count: the page does move.
        const QList<QImage> before = draw(page, QStringLiteral("before-") + QLatin1String(shape.name));
        const QList<QImage> after = draw(converted.text, QStringLiteral("after-") + QLatin1String(shape.name));
        ASSERT_FALSE(before.isEmpty());
        EXPECT_FALSE(samePictures(compare(before, after), int(before.size())));
    }
}

// The page as headless Firefox draws it in a window 800 pixels wide and 2000 high, from a profile of its own;
// a null picture when it drew none.
QImage drawInFirefox(const QString &firefox, const QString &path, const QString &profile)
{
    const QString shot = path + QStringLiteral(".png");
    QFile::remove(shot);
    QProcess process;
    process.start(firefox,
                  {QStringLiteral("--headless"), QStringLiteral("--no-remote"), QStringLiteral("-profile"), profile,
                   QStringLiteral("--window-size"), QStringLiteral("%1,%2").arg(kPageWidth).arg(kPageHeight),
                   QStringLiteral("--screenshot"), shot, QUrl::fromLocalFile(path).toString()});
    if (!process.waitForFinished(kSlowBound))
        process.kill();
    QImage image(shot);
    return image.isNull() ? image : image.convertToFormat(QImage::Format_RGB32);
}

// The fixtures look the same in Firefox too, where the machine has it: the engine many of a page's other
// readers use. Not those where the two engines drew the original otherwise (Firefox keeps the margins of a
// cell's first block inside an inline element and of a cell's last preformatted block, and the keeps follow
// this engine), nor the keeps written with this engine's own values (aligned images and centred tables), nor
// the line heights of lines of inline elements, which Firefox draws a pixel or two apart.
TEST_F(ConversionRender, FixturePagesLookTheSameInFirefox)
{
    const QString firefox = [] {
        const QString esr = QStandardPaths::findExecutable(QStringLiteral("firefox-esr"));
        return esr.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("firefox")) : esr;
    }();
    if (firefox.isEmpty())
        GTEST_SKIP() << "Firefox is not installed (firefox-esr): the pages are drawn in this engine only";
    const QString profile = dir.filePath(QStringLiteral("firefox-profile"));
    ASSERT_TRUE(QDir().mkpath(profile));
    for (const char *name : {"paragraph-tables.html", "declaration-after-base.html", "table-align.html",
                             "cell-padding.html", "neighbour-sizes.html", "colours.html", "stylesheet-rules.html",
                             "image-cells-xhtml.html", "page-rules-win.html", "sup-sub-rows.html"}) {
        SCOPED_TRACE(name);
        const QString page = fixture(name);
        QStringList log;
        const Html5Conversion converted = ConvertToHTML5(page, log);
        ASSERT_FALSE(converted.error);
        const QString before = dir.filePath(QStringLiteral("ff-before-") + QLatin1String(name));
        const QString after = dir.filePath(QStringLiteral("ff-after-") + QLatin1String(name));
        DocumentFile::write(before, page, DocumentFile::Encoding::Utf8);
        DocumentFile::write(after, converted.text, DocumentFile::Encoding::Utf8);
        const QImage a = drawInFirefox(firefox, before, profile);
        const QImage b = drawInFirefox(firefox, after, profile);
        ASSERT_FALSE(a.isNull()) << "Firefox drew no picture";
        ASSERT_EQ(a.size(), b.size());
        const Comparison c = compare({a}, {b});
        std::cout << "[ firefox  ] " << name << ": " << c.differing << " pixels differ\n";
        if (!samePictures(c, 1))
            ADD_FAILURE() << name << " looks different in Firefox after the conversion: " << c.differing
                          << " pixels differ within (" << c.where.x() << ", " << c.where.y() << ", " << c.where.width()
                          << " x " << c.where.height() << "); pictures in "
                          << keep(QStringLiteral("firefox-") + QFileInfo(QLatin1String(name)).completeBaseName(), {a},
                                  {b})
                                 .toStdString();
    }
}

// Legacy markup pasted into a page converted before, and converted again: the page looks as the legacy
// page with both parts did, and the second conversion's classes do not restyle the first one's elements.
TEST_F(ConversionRender, ASecondConversionLooksTheSame)
{
    const QString page = fixture("second-conversion.html");
    const QString open = QStringLiteral("<!-- pasted -->"), close = QStringLiteral("<!-- end -->");
    const qsizetype from = page.indexOf(open) + open.size(), to = page.indexOf(close);
    ASSERT_GT(to, from);
    const QString pasted = page.mid(from, to - from);
    QStringList log;
    QString converted = ConvertToHTML5(page.left(from) + page.mid(to), log).text;
    converted.insert(converted.indexOf(open) + open.size(), pasted);
    const Html5Conversion twice = ConvertToHTML5(converted, log);
    ASSERT_FALSE(twice.error);
    const QList<QImage> before = draw(page, QStringLiteral("second-before.html"));
    const QList<QImage> after = draw(twice.text, QStringLiteral("second-after.html"));
    ASSERT_FALSE(before.isEmpty());
    const Comparison c = compare(before, after);
    EXPECT_TRUE(samePictures(c, int(before.size())))
        << c.differing << " pixels differ, within (" << c.where.x() << ", " << c.where.y() << ", " << c.where.width()
        << " x " << c.where.height() << "); pictures in "
        << keep(QStringLiteral("second"), before, after).toStdString();
}

// The raw text of a page's scripts and style sheets and the text of its comments, in order.
QStringList rawTextAndComments(const QString &page)
{
    QStringList parts;
    for (const markup::HtmlToken &t : markup::tokenizeHtml(page))
        if (t.kind == markup::HtmlToken::Kind::Comment
            || (t.kind == markup::HtmlToken::Kind::Text && t.textKind == markup::HtmlToken::TextKind::Raw))
            parts << page.sliced(t.start, t.end - t.start);
    return parts;
}

// A script's string and a comment that hold legacy tags come through byte for byte, and the script still
// runs: it writes what it measured of its strings into the page.
TEST_F(ConversionRender, ScriptsAndCommentsComeThroughAndRun)
{
    const QString page = fixture("script-comment.html");
    QStringList log;
    const Html5Conversion converted = ConvertToHTML5(page, log);
    ASSERT_FALSE(converted.error);
    const QStringList before = rawTextAndComments(page);
    ASSERT_EQ(before.size(), 5) << "a comment, a style sheet and a script in the head, a script and a comment in "
                                   "the body";
    QStringList after = rawTextAndComments(converted.text);
    after.removeIf([](const QString &p) { return p.contains(QLatin1String("@layer legacy")); });
    EXPECT_EQ(after, before);
    EXPECT_EQ(converted.text.count(QLatin1String("value=\"\"")), 2);
    EXPECT_TRUE(converted.text.contains(QLatin1String("<strong>Converted</strong>")));

    const auto run = [&](const QString &text, const QString &name) {
        const QString path = dir.filePath(name);
        DocumentFile::write(path, text, DocumentFile::Encoding::Utf8);
        WebView view;
        view.loadFile(path);
        EXPECT_TRUE(view.waitForLoad(kSlowBound)) << name.toStdString();
        QString answer;
        waitUntil(
            [&] {
                const auto value = view.evaluateValue(QStringLiteral(
                    "return document.getElementById('out').textContent + '|' + document.body.innerText"));
                answer = value ? value->toString() : QString();
                return !answer.startsWith(QLatin1String("the script did not run"));
            },
            kSlowBound);
        return answer;
    };
    const QString original = run(page, QStringLiteral("script-before.html"));
    ASSERT_FALSE(original.startsWith(QLatin1String("the script did not run")));
    EXPECT_EQ(run(converted.text, QStringLiteral("script-after.html")), original);
}

TEST_F(ConversionRender, CorpusLegacyPagesLookTheSame)
{
    for (const char *name : {"legacy-html4.html", "legacy-xhtml-latin1.html"}) {
        SCOPED_TRACE(name);
        const DocumentFile::Content page = DocumentFile::read(corpusPath(QLatin1String(name)));
        expectSameLook(page.text, QLatin1String(name), page.encoding);
    }
}

// Real legacy pages of Debian's documentation packages (the fetch keeps each with what it uses, where its
// package has it), drawn whole before and after the conversion with their images, style sheets and
// scripts: old API pages of two generators, hand-written manuals, DocBook pages with line breaks inside
// their tags, pages without a document type, with one of HTML 4.01 without its system identifier, and with
// XHTML 1.0 Transitional; a texinfo manual whose terms are lines of code; a reference manual in quirks mode
// whose section anchors sit inside its headings and whose sheets size its code; an XHTML 1.0 Strict reference
// whose sheets style its bold notes; a javadoc class page in limited quirks mode whose summary cells hold only
// code, or a line of code above a description, and whose list items end in a line of code below a heading;
// an older javadoc page whose summary cells hold <FONT SIZE="-1"><CODE> alone or a line of code above a line
// break, and whose navigation cells hold scripts; a word processor's page without a document type whose long
// table has superscripts in its rows.
TEST_F(ConversionRender, RealLegacyPagesLookTheSame)
{
    const struct {
        const char *package;
        const char *page;
        const char *text; // the corpus file with the page's text, when the page is one of the corpus's
    } pages[] = {
        {"libxslt1-dev", "APIchunk9.html", "legacy-html4.html"},
        {"libxslt1-dev", "html/libxslt-xslt.html", "legacy-xhtml-latin1.html"},
        {"libogg-dev", "libogg/ogg_page.html", nullptr},
        {"libvorbis-dev", "libvorbis/overview.html", nullptr},
        {"libsdl1.2-dev", "html/guideinput.html", nullptr},
        {"libsdl1.2-dev", "index.html", nullptr},
        {"lynx-common", "lynx_help_main.html", nullptr},
        {"libconfuse-doc", "structcfg__t.html", nullptr},
        {"m4-doc", "Operation-modes.html", nullptr},
        {"lua5.1-doc", "doc/manual.html", nullptr},
        {"libexpat1-dev", "expat.html/reference.html", nullptr},
        {"libregexp-java-doc", "api/org/apache/regexp/RE.html", nullptr},
        {"db5.3-doc", "java/com/sleepycat/db/SequenceStats.html", nullptr},
        {"libhdf5-doc", "html/cpplus_RM/C2Cppfunction_map.htm", nullptr},
    };
    for (const auto &p : pages) {
        SCOPED_TRACE(p.page);
        const QString folder = dir.filePath(QLatin1String(p.package));
        if (!QDir(folder).exists()) {
            ASSERT_TRUE(copyFolder(corpusPath(QStringLiteral("pages/") + QLatin1String(p.package)), folder));
        }
        const DocumentFile::Content page = DocumentFile::read(p.text ? corpusPath(QLatin1String(p.text))
                                                                     : QDir(folder).filePath(QLatin1String(p.page)));
        ASSERT_FALSE(page.text.isEmpty());
        // Converted where it lies, as the window converts it, so that the style sheets it links to are read.
        const QFileInfo at(QDir(folder).filePath(QLatin1String(p.page)));
        QStringList log;
        const Html5Conversion converted = ConvertToHTML5(page.text, log, at.path());
        ASSERT_FALSE(converted.error);
        ASSERT_NE(converted.text, page.text);
        // Beside the page, so that its images, style sheets and scripts load as they do for it.
        const QList<QImage> before =
            drawFile(page.text, at.dir().filePath(QStringLiteral("before-") + at.fileName()), page.encoding);
        const QList<QImage> after =
            drawFile(converted.text, at.dir().filePath(QStringLiteral("after-") + at.fileName()), page.encoding);
        ASSERT_FALSE(before.isEmpty());
        const Comparison c = compare(before, after);
        const double figure = perMille(c, int(before.size()));
        std::cout << "[ figure   ] " << p.package << "/" << p.page << ": " << before.size() << " pages, " << c.differing
                  << " pixels differ, " << figure << " per mille\n";
        if (!c.samePageCount || figure > kRealPagePerMille) {
            const QString kept = keep(at.completeBaseName(), before, after);
            ADD_FAILURE() << p.page << " looks different after the conversion: " << before.size() << " and "
                          << after.size() << " pages, " << figure << " per mille of its pixels differ, on page "
                          << c.page << " within (" << c.where.x() << ", " << c.where.y() << ", " << c.where.width()
                          << " x " << c.where.height() << "); pictures in " << kept.toStdString();
        }
    }
}

// The comparison is not blind: one pixel less of padding on one table is seen.
TEST_F(ConversionRender, PaddingOneLessIsSeen)
{
    const QString page =
        QStringLiteral("<!DOCTYPE html><html><body><table cellpadding=\"%1\"><tr><td>One short cell</td></tr></table>"
                       "</body></html>");
    const QList<QImage> five = draw(page.arg(5), QStringLiteral("five.html"));
    const QList<QImage> again = draw(page.arg(5), QStringLiteral("again.html"));
    const QList<QImage> four = draw(page.arg(4), QStringLiteral("four.html"));
    ASSERT_FALSE(five.isEmpty());
    EXPECT_EQ(compare(five, again).differing, 0) << "the same page drawn twice";
    const Comparison c = compare(five, four);
    EXPECT_FALSE(samePictures(c, int(five.size()))) << c.differing << " pixels differ";
}

} // namespace
