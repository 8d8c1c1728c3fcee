// The source body style commands: the style block and its body rule, declarations replaced or added, real
// pages' own styles, and an element's alignment in its style attribute.

#include "markup/body_style.h"

#include "document/new_document.h"
#include "support/test_support.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace markup;
using namespace Qt::StringLiterals;

namespace {

// Lets the tests write "\n" and get a CR LF document. The input must not hold "\r\n" already,
// because its "\n" would be replaced as well and give "\r\r\n".
QString crlf(const char *text)
{
    return QString::fromUtf8(text).replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
}

const QString kCrLf = QStringLiteral("\r\n");

// An empty result from UpdateBodyStyle comes back as the unchanged text, so a failed update shows
// up as a mismatch with the expected page. A test that must tell "no change possible" from "same
// text" calls UpdateBodyStyle itself.
QString apply(const QString &text, const char *property, const char *value, const QString &lineEnd = kCrLf)
{
    return UpdateBodyStyle(text, QString::fromUtf8(property), QString::fromUtf8(value), lineEnd).value_or(text);
}

// A page without a style element gets one before its head's end, holding the declaration and nothing of a
// look the page never had (no font, margin or line height), whether or not it links a style sheet.
TEST(SourceBodyStyle, ANewStyleElementHoldsTheDeclarationAlone)
{
    const QString page = crlf("<html><head>\n<title>t</title>\n</head><body>é</body></html>");
    const auto out = UpdateBodyStyle(page, QStringLiteral("background-color"), QStringLiteral("#FF0000"), kCrLf);
    // Stops the test here when there is no result, since the next line dereferences the optional.
    ASSERT_TRUE(out);
    // The block goes directly in front of "</head>" with its own indentation and ends with a line
    // break, so "</head>" still starts a line. The blank after "body {" is part of the expected
    // text.
    EXPECT_EQ(*out,
              crlf("<html><head>\n<title>t</title>\n"
                   "    <style>\n"
                   "        body { \n"
                   "            background-color: #FF0000;\n"
                   "        }\n"
                   "    </style>\n"
                   "</head><body>é</body></html>"));
    // With neither a style element nor a head there is no place to put a new block, and the result
    // is empty instead of a guessed insertion.
    EXPECT_FALSE(
        UpdateBodyStyle(QStringLiteral("<p>no head</p>"), QStringLiteral("color"), QStringLiteral("red"), kCrLf));

    // In an LF document every line written ends with LF.
    EXPECT_EQ(apply(QStringLiteral("<head>\n<link rel=\"stylesheet\" href=\"site.css\">\n</head>\n"),
                    "background-color", "#FF0000", u"\n"_s),
              QStringLiteral("<head>\n<link rel=\"stylesheet\" href=\"site.css\">\n"
                             "    <style>\n"
                             "        body { \n"
                             "            background-color: #FF0000;\n"
                             "        }\n"
                             "    </style>\n"
                             "</head>\n"));
    // Two declarations in one pass: the second goes into the rule the first made.
    EXPECT_EQ(*UpdateBodyStyle(QStringLiteral("<head></head>"),
                               {{QStringLiteral("background"), QStringLiteral("none")},
                                {QStringLiteral("background-color"), QStringLiteral("transparent")}},
                               u"\n"_s),
              QStringLiteral("<head>    <style>\n        body { \n            background: none;\n"
                             "            background-color: transparent;\n        }\n    </style>\n</head>"));
}

TEST(SourceBodyStyle, ThePagesOwnStyleElementTakesTheRuleWhateverItsAttributes)
{
    // The rule goes into the first style element that is CSS and applies to more than print;
    // comments, scripts and other types are passed over. A new body rule follows the layout it
    // finds: its own line when the style has line breaks, a blank after the last rule on one line,
    // nothing in an empty element. An existing rule lacking a final ";" gets one first, or the new
    // declaration would run into the old one.
    const struct {
        const char *what;
        const char *before;
        const char *after;
    } cases[] = {
        {"type attribute", "<head><style type=\"text/css\">body { color: red; }</style></head>",
         "<head><style type=\"text/css\">body { color: red; background-color: #FF0000; }</style></head>"},
        {"attributes in capitals, unquoted, media for screens",
         "<HEAD><STYLE TYPE=text/css MEDIA=screen>\nBODY { margin: 0 }\n</STYLE></HEAD>",
         "<HEAD><STYLE TYPE=text/css MEDIA=screen>\nBODY { margin: 0; background-color: #FF0000; }\n</STYLE></HEAD>"},
        {"end tag with a blank", "<style media=\"all\">body{}</style >x",
         "<style media=\"all\">body{ background-color: #FF0000;}</style >x"},
        {"a print style sheet is passed over",
         "<style media=\"print\">body { color: black; }</style><style id=\"s\">body { }</style>",
         "<style media=\"print\">body { color: black; }</style><style id=\"s\">body { background-color: #FF0000; "
         "}</style>"},
        {"a template that is no CSS is passed over", "<style type=\"text/x-tmpl\">body { }</style><style>p { }</style>",
         "<style type=\"text/x-tmpl\">body { }</style><style>p { } body { background-color: #FF0000; }</style>"},
        {"a style in a comment or a script is text",
         "<!-- <style>body { }</style> --><script>s = '<style>body { }</style>';</script><style nonce=\"n\">body { "
         "}</style>",
         "<!-- <style>body { }</style> --><script>s = '<style>body { }</style>';</script><style nonce=\"n\">body { "
         "background-color: #FF0000; }</style>"},
        // A style element without a body rule gets one at its end.
        {"end tag on its own line", "<style type=\"text/css\">\r\np { margin: 0; }\r\n    </style>",
         "<style type=\"text/css\">\r\np { margin: 0; }\r\nbody { background-color: #FF0000; }\r\n    </style>"},
        {"end tag after the last rule", "<style>\r\np { margin: 0; }</style>",
         "<style>\r\np { margin: 0; }\r\nbody { background-color: #FF0000; }</style>"},
        {"one line", "<style>p { margin: 0; }</style>",
         "<style>p { margin: 0; } body { background-color: #FF0000; }</style>"},
        {"empty", "<style></style>", "<style>body { background-color: #FF0000; }</style>"},
        {"only media rules", "<style>@media print { body { color: black; } }</style>",
         "<style>@media print { body { color: black; } } body { background-color: #FF0000; }</style>"},
    };
    for (const auto &c : cases) {
        const QString out = apply(QString::fromUtf8(c.before), "background-color", "#FF0000");
        EXPECT_EQ(out, QString::fromUtf8(c.after)) << c.what;
        // Reads the value back from the changed text, so the lookup has to settle on the same
        // style element and rule as the update did, for example the second element when the first
        // is for print.
        EXPECT_EQ(ExtractCSSProperty(out, u"background-color"), QStringLiteral("#FF0000")) << c.what;
    }

    // BG Clear's two declarations on a style element without a body rule: one new rule holds both.
    const auto cleared = UpdateBodyStyle(QStringLiteral("<style type=\"text/css\">\np { }\n</style>"),
                                         {{QStringLiteral("background"), QStringLiteral("none")},
                                          {QStringLiteral("background-color"), QStringLiteral("transparent")}},
                                         QStringLiteral("\n"));
    // value_or turns a missing result into an empty string, which fails the comparison instead of
    // dereferencing an empty optional. The pair is written on one line because the new rule is a
    // one-line rule, even though the style element itself has line breaks.
    EXPECT_EQ(
        cleared.value_or(QString()),
        QStringLiteral(
            "<style type=\"text/css\">\np { }\nbody { background: none; background-color: transparent; }\n</style>"));
}

// The corpus pages whose style element carries a type attribute: the rule goes into it and nothing else
// in the page changes; the page that links its style sheets gets the bare rule before its head's end.
TEST(SourceBodyStyle, CorpusPagesKeepTheirOwnStyles)
{
    // ruleBefore is the exact piece of the page that should change and ruleAfter what should stand
    // there in the end. For the page without a style element of its own the piece is "</head>",
    // with the new block put in front of it.
    const struct {
        const char *page;
        const char *ruleBefore;
        const char *ruleAfter;
    } cases[] = {
        {"legacy-html4.html",
         "BODY {font-family: Verdana,Arial,Helvetica; margin-top: 2em; margin-left: 0em; margin-right: 0em}\n",
         "BODY {font-family: Verdana,Arial,Helvetica; margin-top: 2em; margin-left: 0em; margin-right: 0em; "
         "background: none; background-color: #00FF00;}\n"},
        {"legacy-xhtml-latin1.html",
         "BODY {font-family: Verdana,Arial,Helvetica; margin-top: 2em; margin-left: 0em; margin-right: 0em}\n",
         "BODY {font-family: Verdana,Arial,Helvetica; margin-top: 2em; margin-left: 0em; margin-right: 0em; "
         "background: none; background-color: #00FF00;}\n"},
        {"rust-book-print.html", "</head>",
         "    <style>\n        body { \n            background: none;\n            background-color: #00FF00;\n"
         "        }\n    </style>\n</head>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.page);
        QFile file(testsupport::corpusPath(QString::fromLatin1(c.page)));
        // Opened without text mode, so line ends reach the test as they are in the file and the
        // check for "\r" at the end means something.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString page = QString::fromUtf8(file.readAll());
        // replace() below changes every occurrence. Were the piece missing, expected would equal
        // the untouched page; were it there twice, expected would hold two changes. Exactly one
        // keeps the comparison honest.
        ASSERT_EQ(page.count(QLatin1String(c.ruleBefore)), 1);
        QString expected = page;
        expected.replace(QLatin1String(c.ruleBefore), QLatin1String(c.ruleAfter));

        // BG Clear, then BG Color, as the toolbar sends them.
        const auto cleared = UpdateBodyStyle(page,
                                             {{QStringLiteral("background"), QStringLiteral("none")},
                                              {QStringLiteral("background-color"), QStringLiteral("transparent")}},
                                             QStringLiteral("\n"));
        ASSERT_TRUE(cleared);
        // The clear has left "background: none; background-color: transparent". The colour already
        // stands after the shorthand, so the second update changes its value in place and adds no
        // further declaration.
        const auto coloured = UpdateBodyStyle(*cleared, QStringLiteral("background-color"), QStringLiteral("#00FF00"),
                                              QStringLiteral("\n"));
        ASSERT_TRUE(coloured);
        // Compares the complete page, so any change outside the one rule fails as well.
        EXPECT_EQ(*coloured, expected);
        // The updates were asked to write "\n", so a "\r" here would mean that a line end other
        // than the requested one got in.
        EXPECT_EQ(coloured->count(u'\r'), 0);
    }
}

TEST(SourceBodyStyle, DeclarationIsReplacedInPlaceOrAppendedAtTheRuleEnd)
{
    // Starts from the program's own template, whose body rule has one declaration per line with
    // "padding: 20px" last. A new declaration is expected on a line of its own after it, with the
    // same indentation.
    const QString tmpl = NewDocumentTemplate();
    const QString once = apply(tmpl, "background-color", "#112233");
    // QString::replace changes the string it is called on, so the expected text is built on a copy
    // and the original stays usable.
    EXPECT_EQ(once,
              QString(tmpl).replace(QStringLiteral("            padding: 20px;\r\n"),
                                    QStringLiteral("            padding: 20px;\r\n"
                                                   "            background-color: #112233;\r\n")));
    const QString twice = apply(once, "background-color", "#445566");
    EXPECT_EQ(twice, QString(once).replace(QStringLiteral("#112233"), QStringLiteral("#445566")))
        << "replaced where it stands, every other declaration kept";
    EXPECT_EQ(apply(twice, "background-color", "#445566"), twice) << "repeating a command changes nothing";

    // A property matches by its whole name, so "color" is not found inside "background-color". The
    // selector must be body itself, alone or in a list, and outside comments and media rules. A
    // replaced declaration is written afresh as "color: red;", which drops a blank before the
    // colon and adds a missing ";". A ";" within a quoted url does not end a declaration.
    const struct {
        const char *what;
        const char *before;
        const char *property;
        const char *after;
    } cases[] = {
        {"one-line rule", "<style>body { margin: 0; }</style>", "color",
         "<style>body { margin: 0; color: red; }</style>"},
        {"one-line rule, replaced", "<style>body{color:blue;margin:0}</style>", "color",
         "<style>body{color: red;margin:0}</style>"},
        {"last declaration without ;", "<style>body { margin: 0 }</style>", "color",
         "<style>body { margin: 0; color: red; }</style>"},
        {"a declaration without ; is still replaced", "<style>body {\n  color: blue\n}</style>", "color",
         "<style>body {\n  color: red;\n}</style>"},
        {"empty rule", "<style>body {}</style>", "color", "<style>body { color: red;}</style>"},
        {"space before the colon", "<style>body { color : blue; }</style>", "color",
         "<style>body { color: red; }</style>"},
        {"color is not background-color", "<style>body { background-color: blue; }</style>", "color",
         "<style>body { background-color: blue; color: red; }</style>"},
        {"tbody and .bodytext are no body rule", "<style>tbody { x: 1; } .bodytext { y: 2; } body { }</style>", "color",
         "<style>tbody { x: 1; } .bodytext { y: 2; } body { color: red; }</style>"},
        {"body in a selector list", "<style>html, BODY { margin: 0; }</style>", "color",
         "<style>html, BODY { margin: 0; color: red; }</style>"},
        {"body in a comment and in a media rule",
         "<style>/* body { } */ @media print { body { a: 1; } } body { b: 2; }</style>", "color",
         "<style>/* body { } */ @media print { body { a: 1; } } body { b: 2; color: red; }</style>"},
        {"semicolon inside a url", "<style>body { background: url('a;b.png'); }</style>", "color",
         "<style>body { background: url('a;b.png'); color: red; }</style>"},
        {"no body rule: one is added", "<style>p { margin: 0; }</style>", "color",
         "<style>p { margin: 0; } body { color: red; }</style>"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(apply(QString::fromUtf8(c.before), c.property, "red"), QString::fromUtf8(c.after)) << c.what;
}

TEST(SourceBodyStyle, ClearThenColourShowsTheColour)
{
    // Background colour, then clear, then a colour again: the colour must come after the shorthand that
    // would reset it.
    const QString page = crlf("<head><style>\nbody {\n    margin: 0;\n}\n</style></head>");
    // Each step works on the result of the one before, as repeated toolbar commands do. This first
    // colour goes to the end of the rule, after the margin.
    QString text = apply(page, "background-color", "#FF0000");
    text = apply(text, "background", "none");
    // The order matters here: a background-color in front of "background: none" would be reset by
    // that shorthand. The declaration has to end up after it, and no older one may be left in
    // front.
    text = apply(text, "background-color", "transparent");
    // Now the declaration is already behind the shorthand, so only its value changes, and
    // "transparent" is gone from the result.
    text = apply(text, "background-color", "#00FF00");
    // Declarations added to a rule with one per line get twelve blanks of indentation, whatever
    // the rule uses itself; the margin here keeps its four.
    EXPECT_EQ(text,
              crlf("<head><style>\nbody {\n    margin: 0;\n"
                   "            background: none;\n"
                   "            background-color: #00FF00;\n"
                   "}\n</style></head>"));
    // Both lookups run because "background" and "background-color" stand in the same rule and each
    // must return its own value, not that of the other.
    EXPECT_EQ(ExtractCSSProperty(text, u"background-color"), QStringLiteral("#00FF00"));
    EXPECT_EQ(ExtractCSSProperty(text, u"background"), QStringLiteral("none"));

    // A later duplicate of the property also moves the declaration to the end.
    const QString dup = QStringLiteral("<style>body { margin: 1px; padding: 0; margin: 2px; }</style>");
    // Writing 3px over the first margin would have no effect, since the later 2px wins. The first
    // one is dropped and the new value goes to the end, where it wins; the 2px declaration itself
    // stays.
    EXPECT_EQ(apply(dup, "margin", "3px"),
              QStringLiteral("<style>body { padding: 0; margin: 2px; margin: 3px; }</style>"));
}

TEST(SourceBodyStyle, AnUnclosedStyleRunsToTheHeadEndAndIsEdited)
{
    // Without its "</style>" the style runs to "</head>" (or to the body when the head has no end): its
    // body rule is edited there, and no second style block is nested inside the open one.
    const struct {
        const char *what;
        const char *before;
        const char *after;
    } cases[] = {
        {"up to </head>", "<html><head><style>\nbody { margin: 0; }\n</head><body><p>x</p></body></html>",
         "<html><head><style>\nbody { margin: 0; background-color: #FF0000; }\n</head><body><p>x</p></body></html>"},
        {"up to <body>", "<head><title>t</title><style>body{margin:0}\n<body>body { }</body>",
         "<head><title>t</title><style>body{margin:0; background-color: #FF0000;}\n<body>body { }</body>"},
        {"to the end", "<style>body { }", "<style>body { background-color: #FF0000; }"},
        {"no body rule in it: one is added", "<head><style>p { }</head>",
         "<head><style>p { } body { background-color: #FF0000; }</head>"},
    };
    // In the row that ends at "<body>", the "body { }" after that tag looks like a rule but is
    // page text. It must stay as it is, while the real rule, which has no final ";", gets one
    // before the new declaration.
    for (const auto &c : cases) {
        const QString out = apply(QString::fromUtf8(c.before), "background-color", "#FF0000");
        EXPECT_EQ(out, QString::fromUtf8(c.after)) << c.what;
        // The comparison above covers the text as a whole; this count names the particular failure
        // of a second block opened inside the unclosed one.
        EXPECT_EQ(out.count(QStringLiteral("<style>")), 1) << c.what;
    }
    // The lookup uses the same end for an unclosed style as the update. Had it read on past
    // "</head>", the page text "body { color: red; }" would win as the later declaration and give
    // "red".
    EXPECT_EQ(ExtractCSSProperty(QStringLiteral("<head><style>body { color: blue; }</head><body>body { color: red; }"),
                                 u"color"),
              QStringLiteral("blue"));
}

TEST(SourceBodyStyle, PropertyLookupReadsTheBodyRule)
{
    // A property that is not set gives an empty string, and so does a page without a style
    // element; a style attribute on some element is not read. When a property is declared twice
    // the later one counts, as in CSS. The value is trimmed but otherwise returned as written,
    // with "!important" still on it.
    const struct {
        const char *what;
        const char *text;
        const char *property;
        const char *expected;
    } cases[] = {
        {"colour, then color", "<style>body { background-color: #fff; color: red; }</style>", "color", "red"},
        {"background is not background-color", "<style>body { background-color: #fff; }</style>", "background", ""},
        {"trimmed, importance kept", "<style>body { color:   blue !important  ; }</style>", "color", "blue !important"},
        {"no ; before the rule end", "<style>body { color: blue }</style>", "color", "blue"},
        {"other rules do not count", "<style>pre { color: gray; } body { margin: 0; }</style>", "color", ""},
        {"the last declaration wins", "<style>body { color: a; color: b; }</style>", "color", "b"},
        {"no style block", "<p style=\"color: red\">x</p>", "color", ""},
        {"end tag before the start tag", "</style><style>body { color: blue; }</style>", "color", "blue"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ExtractCSSProperty(QString::fromUtf8(c.text), QString::fromUtf8(c.property)),
                  QString::fromUtf8(c.expected))
            << c.what;
}

TEST(SourceBodyStyle, ElementAlignmentRewritesTheStyleAttribute)
{
    // The first argument is one element's markup, the second the alignment. With a style
    // attribute, an old text-align is taken out, the other declarations are kept and the new one
    // goes last, closed by ";". Without a style attribute the element itself is not touched but
    // wrapped in a div that carries the alignment.
    const struct {
        const char *markup;
        const char *expected;
    } cases[] = {
        {"<p style=\"color: red\">x</p>", "<p style=\"color: red; text-align: center;\">x</p>"},
        {"<p style=\"color: red;\">x</p>", "<p style=\"color: red; text-align: center;\">x</p>"},
        {"<p style=\"color: red; text-align: left\">x</p>", "<p style=\"color: red; text-align: center;\">x</p>"},
        {"<p style=\"text-align: left\">x</p>", "<p style=\"text-align: center;\">x</p>"},
        {"<p>x</p>", "<div style=\"text-align: center\"><p>x</p></div>"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(UpdateElementStyle(QString::fromUtf8(c.markup), QStringLiteral("center")),
                  QString::fromUtf8(c.expected))
            << c.markup;
    // Works on the value of a style attribute, not on markup. The value falls into pieces at each
    // ";": the empty ones are dropped, text-align-last goes as well, and what remains is trimmed
    // and joined with "; " and no ";" at the end.
    EXPECT_EQ(RemoveTextAlign(QStringLiteral(" ; text-align-last: x; a: 1 ;; b: 2 ")), QStringLiteral("a: 1; b: 2"));
    // Nothing but blanks leaves no declaration. An empty and a null QString compare equal, so this
    // does not fix which of the two comes back.
    EXPECT_EQ(RemoveTextAlign(QStringLiteral("   ")), QString());
}

} // namespace
