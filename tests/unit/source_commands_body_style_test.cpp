/*
 * Checks the functions that edit CSS inside HTML source text, by comparing whole strings.
 * UpdateBodyStyle sets one declaration in the body rule of a plain style element, or inserts a
 * default block when the head has none, and returns an optional that is empty when there is
 * nowhere to write. ExtractCSSProperty reads a declaration back from that rule, so some tests
 * write with the first and read with the second. UpdateElementStyle and RemoveTextAlign work on a
 * single element's inline style instead. Expected texts are exact down to spaces and line ends, so
 * a change in the formatting of inserted text shows up as a failure here.
 */
#include "source/commands/body_style.h"

#include "document/new_document.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace SourceText;

namespace {

// Lets the literals use plain \n while the text under test has Windows line ends. Pass only bare
// \n: a literal that already held \r\n would come out as \r\r\n.
QString crlf(const char *text)
{
    return QString::fromUtf8(text).replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
}

// Falls back to the input when UpdateBodyStyle returns no value, so calls can be chained. The
// price is that a refused edit and an edit that changes nothing look the same here; a test that
// cares must call UpdateBodyStyle directly.
QString apply(const QString &text, const char *property, const char *value)
{
    return UpdateBodyStyle(text, QString::fromUtf8(property), QString::fromUtf8(value)).value_or(text);
}

TEST(SourceBodyStyle, DefaultBlockGoesBeforeTheHeadEnd)
{
    // The non-ASCII letter after the insertion point must come through unchanged.
    const QString page = crlf("<html><head>\n<title>t</title>\n</head><body>é</body></html>");
    const auto out = UpdateBodyStyle(page, QStringLiteral("background-color"), QStringLiteral("#FF0000"));
    // Has to be an ASSERT: the next check dereferences the optional, which is undefined when it is
    // empty.
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, crlf("<html><head>\n<title>t</title>\n"
                         "    <style>\n"
                         "        body { \n"
                         "            font-family: Arial, Helvetica, sans-serif;\n"
                         "            margin: 20px;\n"
                         "            line-height: 1.6;\n"
                         "            background-color: #FF0000;\n"
                         "        }\n"
                         "    </style>\n"
                         "</head><body>é</body></html>"));
    // A style element with attributes does not count as the block: a default block follows it.
    const QString typed = QStringLiteral("<head><style type=\"text/css\">body { color: red; }</style></head>");
    // On a one-line head the inserted block still brings its own four-space indent, which is why
    // spaces stand between the two style elements in the expected text.
    const QString withDefault = apply(typed, "background", "none");
    EXPECT_TRUE(withDefault.startsWith(QStringLiteral("<head><style type=\"text/css\">body { color: red; }</style>    <style>")));
    EXPECT_EQ(apply(withDefault, "background", "red"),
              QString(withDefault).replace(QStringLiteral("background: none;"), QStringLiteral("background: red;")))
        << "the second command changes the inserted block";
    // Without a head there is no place for a default block, so the result is an empty optional
    // rather than the unchanged text.
    EXPECT_FALSE(UpdateBodyStyle(QStringLiteral("<p>no head</p>"), QStringLiteral("color"), QStringLiteral("red")));
}

TEST(SourceBodyStyle, DeclarationIsReplacedInPlaceOrAppendedAtTheRuleEnd)
{
    // The expected text is built from the real template, so this part relies on the template
    // having the twelve-space "padding: 20px;" line exactly once, as the last declaration of its
    // body rule.
    const QString tmpl = NewDocumentTemplate();
    const QString once = apply(tmpl, "background-color", "#112233");
    EXPECT_EQ(once, QString(tmpl).replace(QStringLiteral("            padding: 20px;\r\n"),
                                          QStringLiteral("            padding: 20px;\r\n"
                                                         "            background-color: #112233;\r\n")));
    const QString twice = apply(once, "background-color", "#445566");
    EXPECT_EQ(twice, QString(once).replace(QStringLiteral("#112233"), QStringLiteral("#445566")))
        << "replaced where it stands, every other declaration kept";
    EXPECT_EQ(apply(twice, "background-color", "#445566"), twice) << "repeating a command changes nothing";

    // Each row sets the property to red. The rows fix how separators are handled: "margin: 0 }"
    // first gains the missing semicolon and becomes "margin: 0; color: red; }", while "body {}"
    // becomes "body { color: red;}" because whitespace before the brace is kept as found, here
    // none.
    const struct {
        // Printed on failure. All rows share one EXPECT line, so this text tells which row broke.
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
        {"body in a comment and in a media rule", "<style>/* body { } */ @media print { body { a: 1; } } body { b: 2; }</style>",
         "color", "<style>/* body { } */ @media print { body { a: 1; } } body { b: 2; color: red; }</style>"},
        {"semicolon inside a url", "<style>body { background: url('a;b.png'); }</style>", "color",
         "<style>body { background: url('a;b.png'); color: red; }</style>"},
        {"no body rule: unchanged", "<style>p { margin: 0; }</style>", "color",
         "<style>p { margin: 0; }</style>"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(apply(QString::fromUtf8(c.before), c.property, "red"), QString::fromUtf8(c.after)) << c.what;
}

TEST(SourceBodyStyle, ClearThenColourShowsTheColour)
{
    // Background colour, then clear, then a colour again: the colour must come after the shorthand that
    // would reset it.
    const QString page = crlf("<head><style>\nbody {\n    margin: 0;\n}\n</style></head>");
    // The appended lines get a twelve-space indent even though this rule indents by four; the
    // expected text below depends on that.
    QString text = apply(page, "background-color", "#FF0000");
    text = apply(text, "background", "none");
    text = apply(text, "background-color", "transparent");
    // By now background-color already stands after "background: none", so only its value changes
    // and no second copy appears.
    text = apply(text, "background-color", "#00FF00");
    EXPECT_EQ(text, crlf("<head><style>\nbody {\n    margin: 0;\n"
                         "            background: none;\n"
                         "            background-color: #00FF00;\n"
                         "}\n</style></head>"));
    EXPECT_EQ(ExtractCSSProperty(text, u"background-color"), QStringLiteral("#00FF00"));
    EXPECT_EQ(ExtractCSSProperty(text, u"background"), QStringLiteral("none"));

    // A later duplicate of the property also moves the declaration to the end.
    const QString dup = QStringLiteral("<style>body { margin: 1px; padding: 0; margin: 2px; }</style>");
    // The first margin is taken out and the new one goes last, while "margin: 2px" stays.
    // Replacing 1px in place would have had no effect, since the later 2px would still win.
    EXPECT_EQ(apply(dup, "margin", "3px"), QStringLiteral("<style>body { padding: 0; margin: 2px; margin: 3px; }</style>"));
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
        {"no body rule in it: unchanged", "<head><style>p { }</head>", "<head><style>p { }</head>"},
    };
    // Counting the start tags catches a default block added by mistake, even in the row where the
    // text must stay unchanged.
    for (const auto &c : cases) {
        const QString out = apply(QString::fromUtf8(c.before), "background-color", "#FF0000");
        EXPECT_EQ(out, QString::fromUtf8(c.after)) << c.what;
        EXPECT_EQ(out.count(QStringLiteral("<style>")), 1) << c.what;
    }
    // Reading must stop at the same boundary as writing: the "body { color: red; }" after the head
    // is page text, so blue is the answer.
    EXPECT_EQ(ExtractCSSProperty(QStringLiteral("<head><style>body { color: blue; }</head><body>body { color: red; }"), u"color"),
              QStringLiteral("blue"));
}

TEST(SourceBodyStyle, PropertyLookupReadsTheBodyRule)
{
    // An empty expected string means the property was not found. QString compares null and empty
    // as equal, so these rows do not tell the two apart.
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
    // With a style attribute, the old text-align is dropped and the new one goes last, closed by a
    // semicolon. Without one, the element itself is left alone and wrapped in an aligned div,
    // whose declaration has no semicolon.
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
        EXPECT_EQ(UpdateElementStyle(QString::fromUtf8(c.markup), QStringLiteral("center")), QString::fromUtf8(c.expected))
            << c.markup;
    // Splitting at the semicolons gives blank pieces, which are dropped, and the rest is trimmed
    // and joined with "; " but no final semicolon. The text-align-last declaration goes as well,
    // leaving "a: 1; b: 2".
    EXPECT_EQ(RemoveTextAlign(QStringLiteral(" ; text-align-last: x; a: 1 ;; b: 2 ")), QStringLiteral("a: 1; b: 2"));
    EXPECT_EQ(RemoveTextAlign(QStringLiteral("   ")), QString());
}

} // namespace
