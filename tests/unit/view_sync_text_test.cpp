// The text steps between the views: splicing a body into the source, the compared form of a page's HTML and
// the background's refresh declarations.

#include "visual/background_refresh.h"
#include "visual/sync.h"
#include "visual/write_back/body_write_back.h"

#include <gtest/gtest.h>

namespace {

TEST(BodySplice, ReplacesOnlyTheBodyContent)
{
    const QString page = QStringLiteral("<!DOCTYPE html>\r\n<html><head><title>é</title></head>\r\n"
                                        "<body class=\"x\">\r\n<p>old</p>\r\n</body>\r\n</html>\r\n<!-- tail -->");
    // The page gives LF line ends; a CR LF document keeps CR LF.
    EXPECT_EQ(spliceBodyContent(page, QStringLiteral("\n<p>new 😀</p>\n")),
              QStringLiteral("<!DOCTYPE html>\r\n<html><head><title>é</title></head>\r\n"
                             "<body class=\"x\">\r\n<p>new 😀</p>\r\n</body>\r\n</html>\r\n<!-- tail -->"));
    EXPECT_EQ(spliceBodyContent(QStringLiteral("<body>\n<p>a</p>\n</body>"), QStringLiteral("\n<p>b</p>\n")),
              QStringLiteral("<body>\n<p>b</p>\n</body>"));
    EXPECT_EQ(spliceBodyContent(page, QString()),
              QStringLiteral("<!DOCTYPE html>\r\n<html><head><title>é</title></head>\r\n"
                             "<body class=\"x\"></body>\r\n</html>\r\n<!-- tail -->"));

    // A page without a body tag keeps its head; a fragment stays a fragment.
    EXPECT_EQ(spliceBodyContent(QStringLiteral("<html><head><title>t</title></head><p>a</p></html>"),
                                QStringLiteral("<p>b</p>")),
              QStringLiteral("<html><head><title>t</title></head><p>b</p></html>"));
    EXPECT_EQ(spliceBodyContent(QStringLiteral("<title>t</title><p>a</p>"), QStringLiteral("<p>b</p>")),
              QStringLiteral("<title>t</title><p>b</p>"));
    EXPECT_EQ(spliceBodyContent(QStringLiteral("<p>a</p>"), QStringLiteral("<p>b</p>\n<p>c</p>")),
              QStringLiteral("<p>b</p>\n<p>c</p>"));

    // What the parser puts into the body from after "</body>" is in the page body already: it is not
    // copied a second time, and the landmarks and comments after the body stay.
    EXPECT_EQ(
        spliceBodyContent(QStringLiteral("<body><p>a</p></body>\n<script>var a = 1;</script>\n<!-- c -->\n</html>\n"),
                          QStringLiteral("<p>b</p><script>var a = 1;</script>")),
        QStringLiteral("<body><p>b</p><script>var a = 1;</script></body>\n\n<!-- c -->\n</html>\n"));
}

TEST(NormalizeHTMLContent, CollapsesWhiteSpaceAndDropsTheEditableAttributes)
{
    const std::pair<const char *, const char *> cases[] = {
        {"  <p>a</p>\r\n\t <p>b</p>  ", "<p>a</p> <p>b</p>"},
        {"<div id='editor' contenteditable='true'>x</div>", "<div>x</div>"},
        {"<div\n ID=\"editor\"\n  CONTENTEDITABLE=\"true\">x</div>", "<div>x</div>"},
        {"<div id = 'editor'>x</div>", "<div id = 'editor'>x</div>"},
        {" \r\n ", ""},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(NormalizeHTMLContent(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(BackgroundRefresh, TheShorthandComesFirstAndTheColourLast)
{
    const QString bg = QStringLiteral("document.body.style.setProperty('background', '%1', 'important');");
    const QString colour = QStringLiteral("document.body.style.setProperty('background-color', '%1', 'important');");
    const std::tuple<const char *, const char *, QString> cases[] = {
        {"", "", bg.arg(QLatin1String("none")) + colour.arg(QLatin1String("transparent"))},
        {"#FF8000", "", bg.arg(QLatin1String("none")) + colour.arg(QLatin1String("#FF8000"))},
        {"TRANSPARENT", "None", bg.arg(QLatin1String("none")) + colour.arg(QLatin1String("transparent"))},
        {"red", "url('bg.png') no-repeat center",
         bg.arg(QLatin1String("url(\\'bg.png\\') no-repeat center")) + colour.arg(QLatin1String("red"))},
    };
    for (const auto &[c, b, script] : cases)
        EXPECT_EQ(visualBackgroundScript(QString::fromUtf8(c), QString::fromUtf8(b)), script) << c << " / " << b;
}

} // namespace
