// Where the parser starts and ends a page's body in its source text.

#include "markup/body_span.h"

#include <gtest/gtest.h>

using markup::BodySpan;
using markup::findBodySpan;

namespace {

// The body content the splice would replace, as text.
QString content(const QString &html)
{
    // contentEnd is one past the last character of the content, so the difference is the length
    // without a + 1.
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
    // Body means a real body start tag opens the body, ImplicitBody that something else does
    // first, and Fragment that the text is taken whole. In "</head>stray text<body>b</body>" the
    // body opens at the "s", so the later "<body>" is part of the content, which still ends before
    // "</body>". White space before the first content does not open the body: the line break after
    // "</head>" is left out. Inside a head's noscript a link is allowed, but a "<p>" there opens
    // the body; a "<p>" in a template does not.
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
        {"<!DOCTYPE html><title>T</title><meta charset=utf-8><p>one<p>two", BodySpan::Kind::ImplicitBody,
         "<p>one<p>two"},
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
        // The kind is checked apart from the content because the content alone can be ambiguous:
        // the empty text gives an empty Fragment, while "<head></head></body>x" gives an empty
        // ImplicitBody.
        EXPECT_EQ(findBodySpan(html).kind, c.kind) << c.html;
        // For a fragment the expected content is the whole input, so this also checks that its
        // span runs from the first character to the last.
        EXPECT_EQ(content(html), QString::fromUtf8(c.content)) << c.html;
    }
}

} // namespace
