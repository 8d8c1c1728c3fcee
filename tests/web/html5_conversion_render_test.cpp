// The HTML5 conversion as a reader sees it: legacy pages (tables and images of every alignment, cell padding
// and spacing, sizes on neighbouring elements, aligned containers, colours and fonts, a page's own style
// sheet against the attributes, images alone in cells and other pages drawn in quirks or limited quirks
// mode, and real legacy pages of Debian's documentation packages with their images, style sheets and
// scripts) are drawn by the engine before and after the conversion, and the pictures must be the same; the
// summary's first line, which the program measures in its engine, says the page draws the same exactly where
// the pictures are the same. Firefox draws them too, and what it draws otherwise the summary's entries name.
//
// The engine draws a page by printing it to PDF on a fixed page size, read back with Qt PDF: the layout width
// is the page's, whatever the window, and the picture comes from the engine's own drawing, not from a
// capture of a view (which can come back blank offscreen).
#include "document/document_file.h"
#include "html/conversion_measure.h"
#include "html/html5_conversion.h"
#include "markup/html_tokens.h"
#include "platform/web_view.h"
#include "support/legacy_pages.h"
#include "support/page_folders.h"
#include "support/page_pictures.h"
#include "support/test_support.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QHash>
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

using testsupport::copyFolder;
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
    // A page's pictures are drawn once for the whole test program: the same text beside the same files draws
    // the same.
    QList<QImage> drawFile(const QString &text, const QString &path,
                           DocumentFile::Encoding encoding = DocumentFile::Encoding::Utf8)
    {
        static QHash<QString, QList<QImage>> drawn;
        const QString key = QString::number(int(encoding)) + u'|' + text;
        if (const auto it = drawn.constFind(key); it != drawn.constEnd())
            return *it;
        DocumentFile::write(path, text, encoding);
        const QList<QImage> pictures = testsupport::drawPageFile(path, kSlowBound);
        if (!pictures.isEmpty())
            drawn.insert(key, pictures);
        return pictures;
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

// The places the summary's entries count as maybe looking different (in Firefox, or where no keep holds).
qsizetype placesMayLookDifferent(const QStringList &log)
{
    const QString warning = QStringLiteral("warning: May look different: ");
    qsizetype places = 0;
    for (const QString &entry : log)
        if (entry.startsWith(warning))
            places += entry.mid(warning.size()).section(u' ', 0, 0).toLongLong();
    return places;
}

const QString kDrawsTheSame = QStringLiteral("This page draws the same in this program's engine.");

// The summary's first line for the page and its conversion, measured as the window measures it, at the
// pictures' width, with the page's files in folder.
QString measuredLine(const QString &page, const QString &converted, const QString &folder)
{
    return measuredFirstLine(
        measureConversion(page, converted, MeasureSettings{QSize(kPageWidth, kPageHeight), folder, kSlowBound}));
}

TEST_F(ConversionRender, FixturePagesLookTheSame)
{
    // The page's own style sheet beats the converted attributes as it beat them (a white cell whose class
    // makes it dark blue, padding its rule sets); images alone in cells and lines of one element's text
    // under an XHTML 1.0 Transitional declaration; a page without a document type, drawn in quirks mode;
    // lines of code alone in cells, terms and items, above a description in a cell and below a heading in an
    // item, under a sheet that gives code margins and padding; rows of superscripts and subscripts on a page
    // without a document type; the two smallest font sizes in preformatted text and code of a page in quirks
    // mode; terms and a cell's first line in the small sizes of font elements, and in fonts of a face, a colour
    // or a larger size.
    for (const char *name : {"table-align.html",
                             "image-align.html",
                             "cell-padding.html",
                             "neighbour-sizes.html",
                             "containers.html",
                             "colours.html",
                             "stylesheet-rules.html",
                             "image-cells-xhtml.html",
                             "quirks.html",
                             "script-comment.html",
                             "page-rules-win.html",
                             "code-lines.html",
                             "sup-sub-rows.html",
                             "monospace-small-sizes.html",
                             "font-terms.html",
                             "font-face-terms.html",
                             "summary-rows.html",
                             "paragraph-text-after-table.html",
                             "monospace-font-faces.html",
                             "cell-heights.html",
                             "image-link-lines.html",
                             "carried-code.html",
                             "limited-quirks-rows.html"}) {
        SCOPED_TRACE(name);
        expectSameLook(fixture(name), QLatin1String(name));
    }
}

// The shapes of old generated pages: tables begun in a paragraph the page never closes (and one closed after
// its table), a cell's first and last blocks inside font elements, a declaration after a base element with an
// XML declaration before them and a help island in the head, a cell of image links between line breaks,
// headings whose first line is smaller text and a line break with a cell of image links and line breaks: they
// look the same here. The summary counts those of them that Firefox draws otherwise (the cells' blocks, the
// headings' first lines) in its entries.
// Smaller fonts in monospace text (some over several lines of preformatted text, some holding code beside
// other text), image cells on a page whose rule adds text to a link in one of them (no keep may hide that
// text): what no keep holds moves, and the summary's entries count it.
TEST_F(ConversionRender, OldPageShapesLookTheSameOrTheSummarySaysWhatMoves)
{
    const struct {
        const char *name;
        int places;    // the places the summary's entries count
        bool sameHere; // drawn the same by this program's engine
    } shapes[] = {
        {"paragraph-tables.html", 0, true},       {"cell-font-blocks.html", 2, true},
        {"declaration-after-base.html", 0, true}, {"image-lines-cell.html", 0, true},
        {"monospace-font-sizes.html", 1, false},  {"heading-lines.html", 2, true},
        {"generated-text-cell.html", 2, false},
    };
    for (const auto &shape : shapes) {
        SCOPED_TRACE(shape.name);
        const QString page = fixture(shape.name);
        QStringList log;
        const Html5Conversion converted = ConvertToHTML5(page, log);
        ASSERT_FALSE(converted.error);
        EXPECT_EQ(placesMayLookDifferent(log), shape.places) << log.join(u'\n').toStdString();
        // A second conversion finds the keeps and counts nothing again.
        QStringList again;
        EXPECT_EQ(ConvertToHTML5(converted.text, again).text, converted.text);
        EXPECT_EQ(placesMayLookDifferent(again), 0) << again.join(u'\n').toStdString();
        if (shape.sameHere) {
            expectSameLook(page, QLatin1String(shape.name));
            continue;
        }
        // Not a blind count: the page does move.
        const QList<QImage> before = draw(page, QStringLiteral("before-") + QLatin1String(shape.name));
        const QList<QImage> after = draw(converted.text, QStringLiteral("after-") + QLatin1String(shape.name));
        ASSERT_FALSE(before.isEmpty());
        EXPECT_FALSE(samePictures(compare(before, after), int(before.size())));
    }
}

// Headless Firefox, where the machine has it: the engine many of a page's other readers use.
QString firefoxProgram()
{
    const QString esr = QStandardPaths::findExecutable(QStringLiteral("firefox-esr"));
    return esr.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("firefox")) : esr;
}

// The page files as headless Firefox draws them in a window 800 pixels wide and height high (the top of a
// longer page), one picture a file, a null one where it drew none. Firefox starts once a picture; a few run
// at a time, each from a profile of its own that later pictures reuse (a new profile costs a second more).
QList<QImage> drawInFirefox(const QString &firefox, const QStringList &paths, int height)
{
    constexpr int kAtOnce = 4;
    static QTemporaryDir profiles;
    QList<QImage> pictures;
    for (qsizetype from = 0; from < paths.size(); from += kAtOnce) {
        std::vector<std::unique_ptr<QProcess>> running;
        for (qsizetype k = from; k < std::min(paths.size(), from + kAtOnce); ++k) {
            const QString profile = profiles.filePath(QStringLiteral("profile-%1").arg(k - from));
            QDir().mkpath(profile);
            QFile::remove(paths[k] + QStringLiteral(".png"));
            running.push_back(std::make_unique<QProcess>());
            running.back()->start(firefox,
                                  {QStringLiteral("--headless"), QStringLiteral("--no-remote"),
                                   QStringLiteral("-profile"), profile, QStringLiteral("--window-size"),
                                   QStringLiteral("%1,%2").arg(kPageWidth).arg(height), QStringLiteral("--screenshot"),
                                   paths[k] + QStringLiteral(".png"), QUrl::fromLocalFile(paths[k]).toString()});
        }
        for (qsizetype k = from; k < std::min(paths.size(), from + kAtOnce); ++k) {
            QProcess &process = *running[size_t(k - from)];
            if (!process.waitForFinished(kSlowBound))
                process.kill();
            const QImage image(paths[k] + QStringLiteral(".png"));
            pictures << (image.isNull() ? image : image.convertToFormat(QImage::Format_RGB32));
        }
    }
    return pictures;
}

// Firefox takes its picture once a page has loaded, and on a busy machine that can be before all of it is
// drawn (an image not yet decoded): two pictures that differ where they should not are taken again until
// two drawings in a row of each agree, and the last ones stand (a few rounds at most).
void settleInFirefox(const QString &firefox, const QStringList &twoPaths, int height, QImage &a, QImage &b)
{
    constexpr int kRounds = 4;
    bool settledA = false, settledB = false;
    for (int round = 0; round < kRounds && !(settledA && settledB); ++round) {
        const QList<QImage> again = drawInFirefox(firefox, twoPaths, height);
        settledA = again[0] == a;
        settledB = again[1] == b;
        a = again[0];
        b = again[1];
    }
    if (!settledA || !settledB)
        std::cout << "[ firefox  ] " << QFileInfo(twoPaths[0]).fileName().toStdString()
                  << ": no two drawings in a row agreed\n";
}

// Every fixture drawn in Firefox before and after the conversion: it looks the same there, or the summary's
// entries count the places that move. Firefox drew some originals otherwise than this engine (the margins
// of a cell's first block inside an inline element and of a cell's last preformatted text, the line of a term
// of code or of a smaller font, a cell of valign="middle" in a row of another valign, the height of an image of align="center" in
// its line), the keeps follow this engine; and it has no way to draw a line box's height for a first line alone
// nor this engine's sizes of small monospace fonts.
TEST_F(ConversionRender, FixturePagesInFirefoxLookTheSameOrTheSummarySaysWhatMoves)
{
    const QString firefox = firefoxProgram();
    if (firefox.isEmpty())
        GTEST_SKIP() << "Firefox is not installed (firefox-esr): the pages are drawn in this engine only";
    const struct {
        const char *name;
        int places; // the places the summary's entries count
    } moving[] = {
        {"cell-font-blocks.html", 2}, {"code-lines.html", 4},          {"containers.html", 1},
        {"font-terms.html", 4},       {"generated-text-cell.html", 2}, {"heading-lines.html", 2},
        {"image-align.html", 1},      {"line-heights.html", 3},        {"monospace-font-sizes.html", 1},
        {"quirks.html", 1},           {"summary-rows.html", 2},        {"limited-quirks-rows.html", 3},
    };
    const QStringList names =
        QDir(fixturePath(QStringLiteral("conversion"))).entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
    ASSERT_GE(names.size(), 25);
    QStringList paths;
    QList<qsizetype> counted;
    for (const QString &name : names) {
        const QString page = testsupport::readFixture(QStringLiteral("conversion/") + name);
        QStringList log;
        const Html5Conversion converted = ConvertToHTML5(page, log);
        ASSERT_FALSE(converted.error) << name.toStdString();
        paths << dir.filePath(QStringLiteral("ff-before-") + name) << dir.filePath(QStringLiteral("ff-after-") + name);
        DocumentFile::write(paths[paths.size() - 2], page, DocumentFile::Encoding::Utf8);
        DocumentFile::write(paths.back(), converted.text, DocumentFile::Encoding::Utf8);
        counted << placesMayLookDifferent(log);
    }
    const QList<QImage> pictures = drawInFirefox(firefox, paths, kPageHeight);
    ASSERT_EQ(pictures.size(), paths.size());
    for (qsizetype k = 0; k < names.size(); ++k) {
        const std::string name = names[k].toStdString();
        SCOPED_TRACE(name);
        QImage a = pictures[2 * k], b = pictures[2 * k + 1];
        ASSERT_FALSE(a.isNull()) << "Firefox drew no picture";
        ASSERT_EQ(a.size(), b.size());
        Comparison c = compare({a}, {b});
        const auto m = std::find_if(std::begin(moving), std::end(moving),
                                    [&](const auto &m) { return names[k] == QLatin1String(m.name); });
        if (m == std::end(moving) && !samePictures(c, 1)) {
            settleInFirefox(firefox, {paths[2 * k], paths[2 * k + 1]}, kPageHeight, a, b);
            c = compare({a}, {b});
        }
        std::cout << "[ firefox  ] " << name << ": " << c.differing << " pixels differ\n";
        if (m != std::end(moving)) {
            EXPECT_EQ(counted[k], m->places);
            EXPECT_FALSE(samePictures(c, 1)) << "the summary counts places that do not move in Firefox";
            continue;
        }
        EXPECT_EQ(counted[k], 0);
        if (!samePictures(c, 1))
            ADD_FAILURE()
                << "looks different in Firefox after the conversion: " << c.differing << " pixels differ within ("
                << c.where.x() << ", " << c.where.y() << ", " << c.where.width() << " x " << c.where.height()
                << "); pictures in "
                << keep(QStringLiteral("firefox-") + QFileInfo(names[k]).completeBaseName(), {a}, {b}).toStdString();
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

// The real legacy pages (tests/support/legacy_pages.h), drawn whole before and after the conversion where
// their packages have them, with their images, style sheets and scripts.
using RealPage = testsupport::CorpusPage;

// The real page copied with what it uses into the test's folder and converted where it lies, as the window
// converts it, so that the style sheets it links to are read; the page's file there, its text and encoding,
// what the conversion made of it and its log.
struct ConvertedRealPage {
    QFileInfo at;
    DocumentFile::Content page;
    Html5Conversion converted;
    QStringList log;
};
ConvertedRealPage convertRealPage(const QTemporaryDir &dir, const RealPage &p)
{
    ConvertedRealPage r;
    const QString folder = dir.filePath(QLatin1String(p.package));
    if (!QDir(folder).exists()) {
        EXPECT_TRUE(copyFolder(corpusPath(QStringLiteral("pages/") + QLatin1String(p.package)), folder));
    }
    r.at = QFileInfo(QDir(folder).filePath(QLatin1String(p.page)));
    r.page = DocumentFile::read(p.text ? corpusPath(QLatin1String(p.text)) : r.at.filePath());
    EXPECT_FALSE(r.page.text.isEmpty());
    r.converted = ConvertToHTML5(r.page.text, r.log, r.at.path());
    EXPECT_FALSE(r.converted.error);
    EXPECT_NE(r.converted.text, r.page.text);
    return r;
}

TEST_F(ConversionRender, RealLegacyPagesLookTheSame)
{
    for (const RealPage &p : testsupport::kLegacyPages) {
        SCOPED_TRACE(p.page);
        const ConvertedRealPage r = convertRealPage(dir, p);
        ASSERT_FALSE(HasFailure());
        // Beside the page, so that its images, style sheets and scripts load as they do for it.
        const QList<QImage> before =
            drawFile(r.page.text, r.at.dir().filePath(QStringLiteral("before-") + r.at.fileName()), r.page.encoding);
        const QList<QImage> after = drawFile(
            r.converted.text, r.at.dir().filePath(QStringLiteral("after-") + r.at.fileName()), r.page.encoding);
        ASSERT_FALSE(before.isEmpty());
        const Comparison c = compare(before, after);
        const double figure = perMille(c, int(before.size()));
        std::cout << "[ figure   ] " << p.package << "/" << p.page << ": " << before.size() << " pages, " << c.differing
                  << " pixels differ, " << figure << " per mille\n";
        if (!c.samePageCount || figure > kRealPagePerMille) {
            const QString kept = keep(r.at.completeBaseName(), before, after);
            ADD_FAILURE() << p.page << " looks different after the conversion: " << before.size() << " and "
                          << after.size() << " pages, " << figure << " per mille of its pixels differ, on page "
                          << c.page << " within (" << c.where.x() << ", " << c.where.y() << ", " << c.where.width()
                          << " x " << c.where.height() << "); pictures in " << kept.toStdString();
        }
    }
}

// How far down the picture shows anything: the rows above the last one that differs from its bottom row's
// first pixel, the page's background.
int drawnHeight(const QImage &picture)
{
    const QRgb background = picture.pixel(0, picture.height() - 1);
    for (int y = picture.height(); y-- > 0;) {
        const auto *row = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        if (std::any_of(row, row + picture.width(), [&](QRgb p) { return p != background; }))
            return y + 1;
    }
    return 1;
}

// The same pages in Firefox, the top 16 000 pixels of each as the window shows them, before and after the
// conversion: a page looks the same there, or the summary's entries name places that Firefox draws
// otherwise. Four of them move: two javadoc pages (their terms of code, a heading's small first line), the
// texinfo manual (its terms of code) and a hand-written API page without a document type (its terms, a cell's
// last preformatted text).
TEST_F(ConversionRender, RealLegacyPagesInFirefoxLookTheSameOrTheSummarySaysWhatMoves)
{
    const QString firefox = firefoxProgram();
    if (firefox.isEmpty())
        GTEST_SKIP() << "Firefox is not installed (firefox-esr): the pages are drawn in this engine only";
    constexpr int kHeight = 16000;
    QStringList paths, entries;
    for (const RealPage &p : testsupport::kLegacyPages) {
        SCOPED_TRACE(p.page);
        const ConvertedRealPage r = convertRealPage(dir, p);
        ASSERT_FALSE(HasFailure());
        paths << r.at.dir().filePath(QStringLiteral("ff-before-") + r.at.fileName())
              << r.at.dir().filePath(QStringLiteral("ff-after-") + r.at.fileName());
        DocumentFile::write(paths[paths.size() - 2], r.page.text, r.page.encoding);
        DocumentFile::write(paths.back(), r.converted.text, r.page.encoding);
        entries << r.log.join(u'\n');
    }
    const QList<QImage> pictures = drawInFirefox(firefox, paths, kHeight);
    ASSERT_EQ(pictures.size(), paths.size());
    int moved = 0;
    for (qsizetype k = 0; k < entries.size(); ++k) {
        const RealPage &p = testsupport::kLegacyPages[k];
        SCOPED_TRACE(p.page);
        QImage a = pictures[2 * k], b = pictures[2 * k + 1];
        ASSERT_FALSE(a.isNull()) << "Firefox drew no picture";
        ASSERT_EQ(a.size(), b.size());
        Comparison c = compare({a}, {b});
        // Of the part that shows the page, as a printed page of the engine's would hold it.
        const auto perMilleShown = [&] {
            return 1000.0 * double(c.differing) / (double(kPageWidth) * std::max(drawnHeight(a), drawnHeight(b)));
        };
        if (perMilleShown() > kRealPagePerMille && !entries[k].contains(QLatin1String("Firefox"))) {
            settleInFirefox(firefox, {paths[2 * k], paths[2 * k + 1]}, kHeight, a, b);
            c = compare({a}, {b});
        }
        const double figure = perMilleShown();
        std::cout << "[ firefox  ] " << p.package << "/" << p.page << ": " << c.differing << " pixels differ, "
                  << figure << " per mille\n";
        if (figure <= kRealPagePerMille)
            continue;
        ++moved;
        if (!entries[k].contains(QLatin1String("Firefox")))
            ADD_FAILURE() << p.page << " looks different in Firefox after the conversion and the summary does not say "
                          << "where: " << figure << " per mille of its pixels differ within (" << c.where.x() << ", "
                          << c.where.y() << ", " << c.where.width() << " x " << c.where.height() << "); pictures in "
                          << keep(QStringLiteral("firefox-") + QFileInfo(QLatin1String(p.page)).completeBaseName(), {a},
                                  {b})
                                 .toStdString()
                          << "; the summary says: " << entries[k].toStdString();
    }
    // Not a blind comparison: the pages named above do move there.
    EXPECT_GE(moved, 4);
}

// The summary's first line against the pictures, on every fixture and every real legacy page: it says the
// page draws the same exactly where the engine's pictures of the two pages are the same, and where they
// differ it names places. The pictures are what the engine shows in a window, as the visual view shows the
// page (measured so too: the layout on a printed page is not the window's, by a pixel here and there),
// window after window down to the page's end; the measurement is the window's own, at that window's size,
// with the page's own files.
TEST_F(ConversionRender, TheFirstLineAgreesWithWhatTheEngineDraws)
{
    const QSize window(kPageWidth, kPageHeight);
    int listing = 0;
    const auto agree = [&](const std::string &name, const QString &page, const QString &converted,
                           const QString &folder) {
        SCOPED_TRACE(name);
        const QList<QImage> before = testsupport::drawPageOnScreen(page, folder, window, kSlowBound);
        const QList<QImage> after = testsupport::drawPageOnScreen(converted, folder, window, kSlowBound);
        ASSERT_FALSE(before.isEmpty());
        const QString first = measuredLine(page, converted, folder);
        const Comparison c = compare(before, after);
        // The same in every window: a few pixels that differ in one place are a move too.
        bool same = c.samePageCount;
        for (qsizetype k = 0; same && k < before.size(); ++k)
            same = samePictures(compare({before[k]}, {after[k]}), 1);
        std::cout << "[ measured ] " << name << ": " << c.differing << " pixels differ; " << first.toStdString()
                  << "\n";
        EXPECT_FALSE(first.startsWith(QLatin1String("This page was not measured"))) << first.toStdString();
        if (first == kDrawsTheSame && !same)
            ADD_FAILURE() << "the first line says the page draws the same, and " << c.differing
                          << " pixels differ in window " << c.page << " within (" << c.where.x() << ", " << c.where.y()
                          << ", " << c.where.width() << " x " << c.where.height() << "); pictures in "
                          << keep(QStringLiteral("measured-")
                                      + QFileInfo(QString::fromStdString(name)).completeBaseName(),
                                  before, after)
                                 .toStdString();
        if (same && first != kDrawsTheSame)
            ADD_FAILURE() << "the page draws the same, and the first line says: " << first.toStdString();
        listing += first.contains(QLatin1String(" moved when drawn")) ? 1 : 0;
    };
    const QStringList names =
        QDir(fixturePath(QStringLiteral("conversion"))).entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
    ASSERT_GE(names.size(), 25);
    for (const QString &name : names) {
        const QString page = testsupport::readFixture(QStringLiteral("conversion/") + name);
        QStringList log;
        const Html5Conversion converted = ConvertToHTML5(page, log);
        ASSERT_FALSE(converted.error) << name.toStdString();
        agree(name.toStdString(), page, converted.text, dir.path());
    }
    for (const RealPage &p : testsupport::kLegacyPages) {
        const ConvertedRealPage r = convertRealPage(dir, p);
        agree(p.page, r.page.text, r.converted.text, r.at.path());
    }
    // Not a blind measurement: the pages that move here are named.
    EXPECT_GE(listing, 2);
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
