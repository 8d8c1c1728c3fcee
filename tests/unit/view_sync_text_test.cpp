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
    const auto both = [](const char *background, const char *colour) {
        return StyleDeclarations{{QStringLiteral("background"), QString::fromUtf8(background)},
                                 {QStringLiteral("background-color"), QString::fromUtf8(colour)}};
    };
    const std::tuple<const char *, const char *, StyleDeclarations> cases[] = {
        {"", "", both("none", "transparent")},
        {"#FF8000", "", both("none", "#FF8000")},
        {"TRANSPARENT", "None", both("none", "transparent")},
        {"red", "url('bg.png') no-repeat center", both("url('bg.png') no-repeat center", "red")},
    };
    for (const auto &[c, b, declarations] : cases)
        EXPECT_EQ(visualBackgroundDeclarations(QString::fromUtf8(c), QString::fromUtf8(b)), declarations)
            << c << " / " << b;
}

} // namespace
