// The CSS beautifier: one body in and out, the style elements of a document, strings, url() values and
// comments left exactly as written, idempotence, and the white-space collapser.
#include "source/format/css_beautifier.h"
#include "support/beautifier_cases.h"
#include "support/test_support.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

using testsupport::beautifiedBody;
using testsupport::BeautifierCase;

class BeautifyCSSCases : public ::testing::TestWithParam<BeautifierCase> {};

TEST_P(BeautifyCSSCases, LaysOutAndIsStable)
{
    testsupport::expectLaidOut(BeautifyCSS, GetParam());
}

const BeautifierCase cssCases[] = {
    {"OneRule",
     "body { color: red; margin: 0 }",
     {"        body {", "            color: red;", "            margin: 0", "        }", ""}},
    {"BraceRightAfterSelector", "a{b:c}", {"        a {", "            b:c", "        }", ""}},
    {"SemicolonBeforeBraceLeavesAnEmptyLine", "p { x: 1; }", {"        p {", "            x: 1;", "", "        }", ""}},
    {"TwoClosingBracesAndNextSelector",
     "@media print{p{x:1}}q{y:2}",
     {"        @media print {", "            p {", "                x:1", "            }", "", "        }",
      "        q {", "            y:2", "        }", ""}},
    {"WhiteSpaceCollapsed",
     "\r\n  h1 ,\th2  {\r\n  color :\n red  ;\r}\r\n",
     {"        h1 , h2 {", "            color : red ;", "", "        }", ""}},
    {"MoreClosingThanOpening",
     "}} a { b }",
     {"", "        }", "", "        }", "        a {", "            b", "        }", ""}},
    // Strings, url() values and comments are copied exactly: their semicolons, braces and runs of
    // spaces stay, and a brace in a comment opens no level.
    {"StringsKeepTheirText",
     "a::before { content: \"x;  {y}\"; quotes: '\\'' ';' }",
     {"        a::before {", "            content: \"x;  {y}\";", "            quotes: '\\'' ';'", "        }", ""}},
    {"DataUrlStaysWhole",
     "i { background: URL(data:image/png;base64,AA{}==) no-repeat; b: url( \"a;b.png\" ) }",
     {"        i {", "            background: URL(data:image/png;base64,AA{}==) no-repeat;",
      "            b: url( \"a;b.png\" )", "        }", ""}},
    {"CommentsKeepTheirText",
     "/* a;  { b */ p { c: d } /* x\n   y */ q { }",
     {"        /* a;  { b */ p {", "            c: d", "        }", "        /* x\n   y */ q {", "", "        }", ""}},
    {"EscapedBraceIsNoBrace", ".a\\{b { c: d }", {"        .a\\{b {", "            c: d", "        }", ""}},
    // A hex escape ends at the one white space character after it: the white space after that one is a
    // descendant combinator and stays.
    {"HexEscapeThenTwoSpaces",
     ".\\31  a{b:c} .\\31 d{e:f}",
     {"        .\\31  a {", "            b:c", "        }", "        .\\31 d {", "            e:f", "        }", ""}},
    // Braces inside a custom property's value, a condition or an attribute selector are no blocks.
    {"CustomPropertyValueKeptAsWritten",
     ":root{--bracket-block: {1,  2, 3}; --x:[a{b}] ;c:d}",
     {"        :root {", "            --bracket-block: {1,  2, 3};", "            --x:[a{b}];", "            c:d",
      "        }", ""}},
    {"BracesInConditionsAndBrackets",
     "@supports (--a: {b}) {p[x=\\{] {c: d}}",
     {"        @supports (--a: {b}) {", "            p[x=\\{] {", "                c: d", "            }", "",
      "        }", ""}},
    {"NonAscii",
     "p::after{content:\"é € 😀\"}",
     {"        p::after {", "            content:\"é € 😀\"", "        }", ""}},
};

INSTANTIATE_TEST_SUITE_P(Beautifier, BeautifyCSSCases, ::testing::ValuesIn(cssCases), testsupport::beautifierCaseName);

// Ten levels are indented; braces deeper than that start no line of their own and their rules stay on the
// line, so unclosed braces cannot make the output many times the size of the input.
TEST(BeautifyCSS, BracesPastTheTenthLevelStayOnTheirLine)
{
    QStringList lines;
    for (int level = 0; level < 10; ++level)
        lines.append(QString(8 + 4 * level, u' ') + QStringLiteral("a {"));
    lines.append(QString(48, u' ') + QStringLiteral("a { a { b:c;d:e} }"));
    for (int level = 9; level >= 0; --level)
        lines.append(QString(8 + 4 * level, u' ') + u'}' + (level ? QStringLiteral("\n") : QString()));
    lines.append(QStringLiteral("        q {"));
    lines.append(QStringLiteral("            r:s"));
    lines.append(QStringLiteral("        }"));
    lines.append(QString());
    const QString out = BeautifyCSS(QStringLiteral("a{").repeated(12) + QStringLiteral("b:c;d:e")
                                    + QStringLiteral("}").repeated(12) + QStringLiteral("q{r:s}"));
    EXPECT_EQ(out, beautifiedBody(lines));
    EXPECT_EQ(BeautifyCSS(out), out);
}

TEST(BeautifyCSS, BlankBodiesComeBackUnchanged)
{
    for (const QString &b : {QString(), QStringLiteral("  \r\n\t ")})
        EXPECT_EQ(BeautifyCSS(b), b);
}

TEST(BeautifyEmbeddedCSS, BeautifiesEveryStyleElementAndNothingElse)
{
    const QString doc =
        QStringLiteral("<html>\r\n<HEAD>\r\n<STYLE type=\"text/css\" media=\"screen\">p{x:1}</Style>\r\n"
                       "<style></style><style>\r\n  </style>\r\n"
                       "<script>var s = '<style>a{b:c}</style>';</script>\r\n"
                       "<!-- <style>q{r:s}</style> -->\r\n"
                       "<textarea><style>t{u:v}</style></textarea>\r\n"
                       "<style>h1{margin:0}</style>\r\n</HEAD>\r\n</html>\r\n");
    const QString out = BeautifyEmbeddedCSS(doc);
    const QString expected =
        QString(doc)
            .replace(QStringLiteral(">p{x:1}</Style>"),
                     QStringLiteral(">\n        p {\n            x:1\n        }\n\n    </Style>"))
            .replace(QStringLiteral(">h1{margin:0}</style>"),
                     QStringLiteral(">\n        h1 {\n            margin:0\n        }\n\n    </style>"));
    EXPECT_EQ(out, expected) << "tags, empty styles, scripts, comments and textareas stay; CR LF stays outside";
    EXPECT_EQ(BeautifyEmbeddedCSS(out), out);
}

TEST(BeautifyEmbeddedCSS, StopsAtAStyleWithoutItsEndTag)
{
    const QString doc = QStringLiteral("<style>a{b:c}</style><p>x</p><style>d{e:f}");
    EXPECT_EQ(BeautifyEmbeddedCSS(doc),
              QStringLiteral("<style>\n        a {\n            b:c\n        }\n\n    </style><p>x</p><style>d{e:f}"));
    const QString none = QStringLiteral("<p>no style; { here }</p>");
    EXPECT_EQ(BeautifyEmbeddedCSS(none), none);
}

TEST(BeautifyEmbeddedCSS, NeverWritesABodyThatWouldEndItsElementEarly)
{
    // "</style}" is no end tag; with its brace moved to the next line it would become one.
    const QString doc = QStringLiteral("<style>a{content:x</style}b{c:d}</style><p>x</p>");
    EXPECT_EQ(BeautifyEmbeddedCSS(doc), doc);
}

TEST(BeautifyCSS, CorpusStyleSheetKeepsItsTokensAndIsStable)
{
    QFile f(testsupport::corpusPath(QStringLiteral("rustdoc.css")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString css = QString::fromUtf8(f.readAll());
    const QString out = testsupport::laidOutKeepingText(BeautifyCSS, css);
    // Every url(...) value is still there, whole.
    QRegularExpression url(QStringLiteral("url\\([^)]*\\)"));
    for (auto it = url.globalMatch(css); it.hasNext();)
        EXPECT_TRUE(out.contains(it.next().captured())) << "url value changed";
}

TEST(RegexReplace, CollapsesWhiteSpaceRunsOnlyForItsOnePattern)
{
    const QString text = QStringLiteral("\t a \r\n\r\n b\u00a0\fc  ");
    EXPECT_EQ(RegexReplace(text, QStringLiteral("\\s+"), QStringLiteral(" ")), QStringLiteral(" a b\u00a0\fc "));
    EXPECT_EQ(RegexReplace(text, QStringLiteral("\\S+"), QStringLiteral(" ")), QStringLiteral(" a b\u00a0\fc "))
        << "the pattern compares without regard to case";
    EXPECT_EQ(RegexReplace(text, QStringLiteral("\\s*"), QStringLiteral(" ")), text);
    EXPECT_EQ(RegexReplace(text, QStringLiteral("a"), QStringLiteral("b")), text);
    EXPECT_EQ(RegexReplace(QString(), QStringLiteral("\\s+"), QStringLiteral(" ")), QString());
}

} // namespace
