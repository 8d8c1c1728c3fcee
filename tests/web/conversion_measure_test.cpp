// The conversion measured in the program's engine: pages drawn off screen before and after, their elements
// matched by their places in the source whatever the parser made of them, and the summary's first line that
// says what moved, where and how far; in the window, with its progress and its Cancel.
#include "html/conversion_measure.h"
#include "html/html5_conversion.h"
#include "support/window_fixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using testsupport::ScopedPrompts;
using testsupport::WindowTest;

constexpr int kSlowBound = 120000; // bounds a stalled engine only

QString measured(const QString &original, const QString &converted, const QString &folder = QString())
{
    return measuredFirstLine(measureConversion(original, converted, {QSize(800, 600), folder, kSlowBound}));
}

// Pages written by hand before and after a change, and what the engine finds moved.
TEST(ConversionMeasure, ElementsAreMatchedByTheirPlaceInTheSource)
{
    ScopedPrompts prompts;
    const struct {
        const char *what;
        const char *original;
        const char *converted;
        const char *firstLine;
    } cases[] = {
        {"renamed elements, a head and a body written out, a style element added",
         "<b>bold</b> and <font color=\"red\">red</font> <tt>code</tt>\n<center>middle</center>",
         "<html><head><meta charset=\"utf-8\"><style>.c { color: red }</style></head><body>\n<strong>bold</strong> "
         "and <span class=\"c\">red</span> <code>code</code>\n<div style=\"text-align: center\">middle</div>"
         "</body></html>",
         "This page draws the same in this program's engine."},
        {"formatting the parser closes and opens again, content it moves out of a table, a tbody it implies",
         "<b>one<p>two</b>three</p><table><tr><td>a</td></tr><p>moved out</p></table><i>x<div>y</i>z</div>",
         "<strong>one<p>two</strong>three</p><table><tbody><tr><td>a</td></tr></tbody><p>moved out</p></table>"
         "<em>x<div>y</em>z</div>",
         "This page draws the same in this program's engine."},
        {"laid out at the window's width: three quarters of 800 pixels",
         "<body style=\"margin: 0\"><div style=\"width: 600px\">a</div>",
         "<body style=\"margin: 0\"><div style=\"width: 75%\">a</div>",
         "This page draws the same in this program's engine."},
        {"the body that quirks mode stretched to the window's height: it draws nothing there",
         "<html><body>\ntext</body></html>", "<!DOCTYPE html><html><body>\ntext</body></html>",
         "This page draws the same in this program's engine."},
        {"unless it has a border", "<html><body style=\"border: 1px solid\">\ntext</body></html>",
         "<!DOCTYPE html><html><body style=\"border: 1px solid\">\ntext</body></html>",
         "1 place moved when drawn in this program's engine: line 1 by %1 px."},
        {"text that now stands in an element of its own, drawn where it was",
         "<div>Before.<br>\nAfter, in the division.</div>\n<p>Next.</p>",
         "<div>Before.<br>\n<span>After, in the division.</span></div>\n<p>Next.</p>",
         "This page draws the same in this program's engine."},
        {"a paragraph that grows moves itself, not the paragraphs below it",
         "<p>one</p>\n<p>two</p>\n<p>three</p>\n<p>four</p>",
         "<p>one</p>\n<p style=\"margin-top: 26px\">two</p>\n<p>three</p>\n<p>four</p>",
         "1 place moved when drawn in this program's engine: line 2 by 10 px."},
        {"every row taller by 4 px: each row is a place, the rows below it lower by as much more",
         "<table cellspacing=0 cellpadding=0>\n<tr><td>a</td><td>b</td></tr>\n<tr><td>c</td><td>d</td></tr>\n"
         "<tr><td>e</td><td>f</td></tr>\n</table>",
         "<table cellspacing=0 cellpadding=0>\n<tr><td style=\"padding-top: 4px\">a</td><td>b</td></tr>\n"
         "<tr><td style=\"padding-top: 4px\">c</td><td>d</td></tr>\n<tr><td style=\"padding-top: 4px\">e</td>"
         "<td>f</td></tr>\n</table>",
         "3 places moved when drawn in this program's engine: line 2 by 4 px, line 3 by 8 px and line 4 by 12 px."},
        {"text that moves inside a cell of a fixed width",
         "<table><tr><td width=\"300\">a</td></tr>\n<tr><td align=\"center\">text</td></tr></table>",
         "<table><tr><td width=\"300\">a</td></tr>\n<tr><td>text</td></tr></table>",
         "1 place moved when drawn in this program's engine: line 2 by %1 px."},
        {"text in another colour, in its own box drawn as before",
         "<p>a</p>\n<p style=\"border: 1px solid blue; color: red\">b</p>",
         "<p>a</p>\n<p style=\"border: 1px solid blue\">b</p>",
         "1 place moved when drawn in this program's engine: line 2 painted otherwise."},
        {"a colour lost: painted otherwise, and inherited only once",
         "<p>a</p>\n<div><font color=\"#c00000\">red <b>bold</b> <i>italic</i></font></div>",
         "<p>a</p>\n<div><span>red <strong>bold</strong> <em>italic</em></span></div>",
         "1 place moved when drawn in this program's engine: line 2 painted otherwise."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString line = measured(QString::fromUtf8(c.original), QString::fromUtf8(c.converted));
        const QStringList parts = QString::fromUtf8(c.firstLine).split(QStringLiteral("%1"));
        if (parts.size() == 1) {
            EXPECT_EQ(line, parts[0]);
            continue;
        }
        // Half of what the cell holds beside the text, whatever the font's width of it; most of the window's
        // height.
        ASSERT_TRUE(line.startsWith(parts[0]) && line.endsWith(parts[1])) << line.toStdString();
        EXPECT_GT(line.sliced(parts[0].size(), line.size() - parts[0].size() - parts[1].size()).toInt(), 100)
            << line.toStdString();
    }
}

// The pages' own images, style sheets and fonts, from the document's folder, are drawn before anything is
// measured: each decides the layout here, and the converted page says the same as CSS the original said
// through them.
TEST(ConversionMeasure, PagesAreMeasuredWithTheirImagesSheetsAndFonts)
{
    ScopedPrompts prompts;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage image(40, 300, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(dir.filePath(QStringLiteral("tall.png"))));
    QFile sheet(dir.filePath(QStringLiteral("page.css")));
    ASSERT_TRUE(sheet.open(QIODevice::WriteOnly));
    sheet.write("@font-face { font-family: Own; src: url(own.ttf); }\np { margin-top: 70px; font: 30px Own; }\n");
    sheet.close();
    const QString font = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf");
    if (!QFile::exists(font))
        GTEST_SKIP() << "no font file to load: " << font.toStdString();
    ASSERT_TRUE(QFile::copy(font, dir.filePath(QStringLiteral("own.ttf"))));

    const QString original =
        QStringLiteral("<html><head><link rel=\"stylesheet\" href=\"page.css\"></head><body>\n<img src=\"tall.png\">\n"
                       "<p>Text in a font of the page's own, Wide Words</p></body></html>");
    // The same page, its image's size, its sheet's margin and its font written out: it draws the same only
    // where the original's image, sheet and font had loaded when it was measured.
    const QString converted = QStringLiteral(
        "<html><head><style>@font-face { font-family: Own; src: url(own.ttf); }</style></head><body>\n"
        "<img src=\"tall.png\" width=\"40\" height=\"300\">\n"
        "<p style=\"margin-top: 70px; font: 30px Own\">Text in a font of the page's own, Wide Words</p></body></html>");
    EXPECT_EQ(measured(original, converted, dir.path()),
              QStringLiteral("This page draws the same in this program's engine."));
    // Not blind to them: without the image's size, or in another font, it moves.
    QString smaller = converted;
    smaller.replace(QLatin1String("height=\"300\""), QLatin1String("height=\"200\""));
    EXPECT_TRUE(measured(original, smaller, dir.path()).contains(QLatin1String("moved"))) << "the image";
    QString otherFont = converted;
    otherFont.replace(QLatin1String("30px Own"), QLatin1String("30px serif"));
    EXPECT_TRUE(measured(original, otherFont, dir.path()).contains(QLatin1String("moved"))) << "the font";
    // Nothing was left beside the document.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name), (QStringList{"own.ttf", "page.css", "tall.png"}));
}

// A page the engine cannot be given is not measured, and the first line says why: one too long to hand over
// as text goes through a file beside the document, and there is no folder to write it in.
TEST(ConversionMeasure, APageThatCannotBeDrawnIsNotMeasured)
{
    ScopedPrompts prompts;
    QString page = QStringLiteral("<p>%1</p>").arg(QString(3 * 1024 * 1024, u'x'));
    const QString line = measured(page, page, QStringLiteral("/nonexistent-folder-of-zovezur"));
    EXPECT_TRUE(line.startsWith(QLatin1String("This page was not measured in this program's engine: the original page: "
                                              "it could not be written for the engine (")))
        << line.toStdString();
}

// Format > Convert to HTML5 in the window: the summary's first line is what the engine measured, a
// progress shows while it draws, and its Cancel leaves the page unmeasured, as a page too slow to draw is.
class ConversionMeasureWindow : public WindowTest {};

TEST_F(ConversionMeasureWindow, TheSummarySaysWhatTheEngineDrewOrWhyItDidNotMeasure)
{
    const QString page = QStringLiteral(
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">\n<html><body>\n"
        "<p>one</p>\n<center>two</center>\n<font size=\"5\">three</font>\n</body></html>");
    winMain &w = openSavedWindow(page);
    const QString folder = QFileInfo(w.document().currentFile).absolutePath();
    const QStringList files = QDir(folder).entryList(QDir::Files);
    const auto convert = [&](const char *item) {
        load(w, page);
        prompts->expect(QStringLiteral("message"));
        EXPECT_TRUE(w.runMenuAction(QLatin1String(item)));
        return prompts->messages().last().section(QStringLiteral("\r\n"), 0, 0);
    };
    setMeasureProgressDelay(0);
    for (const char *item : {"FormatConvertHTML5", "FormatConverttoHTML5TidyAll"}) {
        SCOPED_TRACE(item);
        prompts->progressShown.clear();
        EXPECT_EQ(convert(item), QStringLiteral("This page draws the same in this program's engine."));
        EXPECT_EQ(prompts->progressShown,
                  QStringList{QStringLiteral("Drawing the page before and after the conversion...")});
    }

    prompts->onProgress = [](const QString &) { return true; };
    EXPECT_EQ(convert("FormatConvertHTML5"),
              QStringLiteral("This page was not measured in this program's engine: the measurement was cancelled."));
    prompts->onProgress = {};
    setMeasureBound(1);
    EXPECT_EQ(convert("FormatConvertHTML5"),
              QStringLiteral("This page was not measured in this program's engine: drawing it took longer than 0.001 "
                             "seconds."));
    setMeasureBound(kDefaultMeasureBoundMs);
    setMeasureProgressDelay(kDefaultMeasureProgressDelayMs);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), files) << "no page of the measurement stays beside the document";
}

} // namespace
