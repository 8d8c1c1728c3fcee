#include "visual/background_refresh.h"
#include "markup/body_span.h"
#include "visual/sync.h"

#include <gtest/gtest.h>

using markup::BodySpan;
using markup::findBodySpan;

namespace {

// The body content the splice would replace, as text.
QString content(const QString &html)
{
    const BodySpan span = findBodySpan(html);
    return html.mid(span.contentStart, span.contentEnd - span.contentStart);
}

TEST(BodySpan, FindsWhereTheParserStartsTheBody)
{
    struct Case {
        const char *html;
        BodySpan::Kind kind;
        const char *content;
    };
    const Case cases[] = {
        {"<html><body><p>x</p></body></html>", BodySpan::Kind::Body, "<p>x</p>"},
        {"<HTML><BODY BGCOLOR=white>X</BODY></HTML>", BodySpan::Kind::Body, "X"},
        {"<head><script>var s='<body>';</script></head><body>b</body>", BodySpan::Kind::Body, "b"},
        {"<head><title><body></title></head><body>t</body>", BodySpan::Kind::Body, "t"},
        {"<body class=\"a>b\" id='q>r'>c</body>", BodySpan::Kind::Body, "c"},
        {"<div data-x=\"<body>\">d</div>", BodySpan::Kind::Fragment, "<div data-x=\"<body>\">d</div>"},
        {"<bodyx>no</bodyx>", BodySpan::Kind::Fragment, "<bodyx>no</bodyx>"},
        {"<body><p>unclosed</p></html>", BodySpan::Kind::Body, "<p>unclosed</p>"},
        {"<body><p>to the end</p>", BodySpan::Kind::Body, "<p>to the end</p>"},
        {"<body><script>document.write('</body>')</script>after</body>", BodySpan::Kind::Body,
         "<script>document.write('</body>')</script>after"},
        {"<p>just a fragment</p>", BodySpan::Kind::Fragment, "<p>just a fragment</p>"},
        {"", BodySpan::Kind::Fragment, ""},
        // Comments end as the tokenizer ends them.
        {"<!-- <body> --><body>real</body>", BodySpan::Kind::Body, "real"},
        {"<!-- note --!><html><body>real</body></html>", BodySpan::Kind::Body, "real"},
        {"<!--><body>empty comment</body>", BodySpan::Kind::Body, "empty comment"},
        {"<!---><body>empty comment</body>", BodySpan::Kind::Body, "empty comment"},
        {"<!-- a -- b --><body>dashes</body>", BodySpan::Kind::Body, "dashes"},
        {"<?xml version=\"1.0\"?><!DOCTYPE html><body>pi</body>", BodySpan::Kind::Body, "pi"},
        // The body starts where the parser leaves the head, with or without a body tag.
        {"<html><head><title>t</title></head>\n<p>implicit</p>\n</html>", BodySpan::Kind::ImplicitBody,
         "<p>implicit</p>\n"},
        {"<html>\n<p>no head</p></html>", BodySpan::Kind::ImplicitBody, "<p>no head</p>"},
        {"<!DOCTYPE html><title>T</title><meta charset=utf-8><p>one<p>two", BodySpan::Kind::ImplicitBody, "<p>one<p>two"},
        {"<head><title>t</title><div>early</div></head><body class=b><p>y</p></body>", BodySpan::Kind::ImplicitBody,
         "<div>early</div></head><body class=b><p>y</p>"},
        {"<head><title>t</title></head>stray text<body>b</body>", BodySpan::Kind::ImplicitBody, "stray text<body>b"},
        {"<head><noscript><link rel=x></noscript><template><p>in template</p></template></head><body>b</body>",
         BodySpan::Kind::Body, "b"},
        {"<head><noscript><p>no script</p></noscript></head><body>b</body>", BodySpan::Kind::ImplicitBody,
         "<p>no script</p></noscript></head><body>b"},
        {"<head></head></body>x", BodySpan::Kind::ImplicitBody, ""},
        {"<head></head><body", BodySpan::Kind::ImplicitBody, "<body"},
    };
    for (const Case &c : cases) {
        const QString html = QString::fromUtf8(c.html);
        EXPECT_EQ(findBodySpan(html).kind, c.kind) << c.html;
        EXPECT_EQ(content(html), QString::fromUtf8(c.content)) << c.html;
    }
}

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
    EXPECT_EQ(spliceBodyContent(QStringLiteral("<body><p>a</p></body>\n<script>var a = 1;</script>\n<!-- c -->\n</html>\n"),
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
