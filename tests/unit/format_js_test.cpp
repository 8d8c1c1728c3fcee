// The JavaScript beautifier: one body in and out, the inline scripts of a document (non-JavaScript and
// external scripts left alone), strings, comments, regular expressions and template literals left
// exactly as written, and idempotence.
#include "source/format/js_beautifier.h"
#include "support/beautifier_cases.h"
#include "support/test_support.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using testsupport::beautifiedBody;
using testsupport::BeautifierCase;

class BeautifyJavaScriptCases : public ::testing::TestWithParam<BeautifierCase> {};

TEST_P(BeautifyJavaScriptCases, LaysOutAndIsStable)
{
    testsupport::expectLaidOut(BeautifyJavaScript, GetParam());
}

const BeautifierCase jsCases[] = {
    {"Function",
     "function f(){var a=1;return a;}",
     {"        function f() {", "            var a=1;", "            return a;", "", "        }", ""}},
    {"IfElse",
     "if(x){a();}else{b();}",
     {"        if (x) {", "            a();", "", "        }", "        else {", "            b();", "", "        }",
      ""}},
    {"Switch",
     "switch(x){case 1:a();break;default:b();}",
     {"        switch (x) {", "        case 1:a();", "            break;", "            default:b();", "", "        }",
      ""}},
    {"LabelsAloneOnTheirLines",
     "switch (x) {\ncase 1:\nf();\ndefault:\ng();\n}",
     {"        switch (x) {", "        case 1:", "            f();", "        default:", "            g();",
      "        }", ""}},
    // One space before a brace (also when the text had one already).
    {"ObjectLiteral",
     "var o = {a: 1, b: 2};",
     {"        var o = {", "            a: 1, b: 2", "        }", "        ;", ""}},
    {"PlainLineUnchanged", "doSomething()", {"        doSomething()"}},
    {"ExistingLineBreaksKept",
     "a();\r\nb();\r\n\r\n\r\n\r\nc();",
     {"        a();", "        b();", "", "        c();", ""}},
    {"KeywordsGetASpace",
     "IF(a) myFunction(b); if (c) undo(d)",
     {"        IF (a) myFunction (b);", "        if (c) undo (d)"}},
    // A for header stays on its line, however long.
    {"ForHeaders",
     "for(;;){x();}for (var index = 0, n = items.length; index < n; index++) {y();}",
     {"        for (;;) {", "            x();", "", "        }",
      "        for (var index = 0, n = items.length; index < n; index++) {", "            y();", "", "        }", ""}},
    {"SemicolonWordsAreNotFor", "var format;var information;", {"        var format;", "        var information;", ""}},
    {"MoreClosingThanOpening", "a()}}b()", {"        a()", "        }", "", "        }", "        b()"}},
    {"CommentAfterStatementStays",
     "a(); // why; {\nb();  /* c; { */\n",
     {"        a(); // why; {", "        b();", "        /* c; { */"}},
    {"BraceWithTrailingComment",
     "if (a) { // open\nb();\n} // close\nc();",
     {"        if (a) { // open", "            b();", "        } // close", "        c();", ""}},
    // Literals are copied exactly: their semicolons, braces, keywords and line breaks stay.
    {"Strings",
     "s = \"a;b{c}if(d)\\\"; e\"; t = 'x;\\'y{'; u = 1;",
     {"        s = \"a;b{c}if(d)\\\"; e\";", "        t = 'x;\\'y{';", "        u = 1;", ""}},
    {"RegularExpressions",
     "r = /;{}\\/[/;]/g; q = a / b; s = x.replace(/if(;/, '');",
     {"        r = /;{}\\/[/;]/g;", "        q = a / b;", "        s = x.replace(/if(;/, '');", ""}},
    {"RegexAfterACondition",
     "if (a) /x;{/.test(s); b = (c) / 2; while(d)/;/g.exec(e);",
     {"        if (a) /x;{/.test(s);", "        b = (c) / 2;", "        while (d)/;/g.exec(e);", ""}},
    {"RegexAfterReturn",
     "function t(s){return /[{;]/.test(s);}",
     {"        function t(s) {", "            return /[{;]/.test(s);", "", "        }", ""}},
    // A "/" after a postfix "++" or "--", or after the "}" of a function expression or an object literal,
    // divides; after a block's "}" it starts a regular expression.
    {"PostfixThenDivision",
     "var half = count++ / 2, year = /^\\d{4};$/;",
     {"        var half = count++ / 2, year = /^\\d{4};$/;", ""}},
    {"PrefixOnTheNextLine", "a = b\n++c; d = e-- / 2;", {"        a = b", "        ++c;", "        d = e-- / 2;", ""}},
    {"FunctionExpressionThenDivision",
     "function () {} / 1; var re = /;/;",
     {"        function () {", "", "        }", "        / 1;", "        var re = /;/;", ""}},
    // A "++" right after such a "}" ends its expression: it stays on that line, where a line break would
    // make it begin the next statement and the "/" after it a regular expression.
    {"FunctionExpressionThenPostfix",
     "f(function(){w = 1;}++ / 2, r = /E;{[/}]/);",
     {"        f(function () {", "            w = 1;", "", "            }++ / 2, r = /E;{[/}]/);", ""}},
    {"ObjectLiteralThenDivision",
     "x = {a: 1} / 2; r = /}/;",
     {"        x = {", "            a: 1", "        }", "        / 2;", "        r = /}/;", ""}},
    {"BlockThenRegex",
     "if (a) {b()}\n/x;/.test(s); function g(){}\n/y;/.test(s)",
     {"        if (a) {", "            b()", "        }", "        /x;/.test(s);", "        function g() {", "",
      "        }", "        /y;/.test(s)"}},
    {"TemplateLiterals",
     "h = `<b>${x ? `{;}` : '}'}</b>;\n    kept  {\n`; y = 1;",
     {"        h = `<b>${x ? `{;}` : '}'}</b>;\n    kept  {\n`;", "        y = 1;", ""}},
    {"BlockCommentOverLines", "/* a;\n      { b\n*/x();", {"        /* a;\n      { b\n*/x();", ""}},
    {"HtmlCommentsInScripts", "<!-- hide; {\nf();\n//-->", {"        <!-- hide; {", "        f();", "        //-->"}},
    {"NonAscii", "s='é;€';t=\"😀{\";", {"        s='é;€';", "        t=\"😀{\";", ""}},
    // A code point escape in a name is part of the name: its braces open no block.
    {"CodePointEscapesInNames",
     "var A\\u{42}C = 1; b = a.\\u{62}; o = {\\u{61}: 1};",
     {"        var A\\u{42}C = 1;", "        b = a.\\u{62};", "        o = {", "            \\u{61}: 1", "        }",
      "        ;", ""}},
};

INSTANTIATE_TEST_SUITE_P(Beautifier, BeautifyJavaScriptCases, ::testing::ValuesIn(jsCases),
                         testsupport::beautifierCaseName);

// Ten brace levels are indented; deeper than that the beautifier breaks no line of its own, so unclosed
// blocks cannot make the output many times the size of the input.
TEST(BeautifyJavaScript, BlocksPastTheTenthLevelStayOnTheirLine)
{
    QStringList lines;
    for (int level = 0; level < 10; ++level)
        lines.append(QString(8 + 4 * level, u' ') + QStringLiteral("if (a) {"));
    lines.append(QString(48, u' ') + QStringLiteral("if (a) {if (a) {b();c();}}"));
    for (int level = 9; level >= 0; --level)
        lines.append(QString(8 + 4 * level, u' ') + u'}' + (level ? QStringLiteral("\n") : QString()));
    lines.append(QStringLiteral("        d();"));
    lines.append(QString());
    const QString out = BeautifyJavaScript(QStringLiteral("if(a){").repeated(12) + QStringLiteral("b();c();")
                                           + QStringLiteral("}").repeated(12) + QStringLiteral("d();"));
    EXPECT_EQ(out, beautifiedBody(lines));
    EXPECT_EQ(BeautifyJavaScript(out), out);
}

TEST(BeautifyJavaScript, BlankBodiesComeBackUnchanged)
{
    for (const QString &b : {QString(), QStringLiteral(" \r\n\t ")})
        EXPECT_EQ(BeautifyJavaScript(b), b);
    const QString laidOut = QStringLiteral("\n        doSomething()\n    ");
    EXPECT_EQ(BeautifyJavaScript(laidOut), laidOut);
}

TEST(BeautifyEmbeddedJavaScript, BeautifiesInlineJavaScriptOnly)
{
    const QString formatted = QStringLiteral(">\n        a();\n        b();\n\n    </");
    struct Doc {
        const char *startTag;
        bool beautified;
    } docs[] = {
        {"<script>", true},
        {"<SCRIPT type=\"text/javascript\">", true},
        {"<script type=module>", true},
        {"<script type=''>", true},
        {"<script language=\"JavaScript\">", true},
        {"<script type=\" APPLICATION/ECMASCRIPT \">", true},
        {"<script src=\"x.js\">", false},
        {"<script data-src=\"x.js\">", false},
        {"<script type=\"text/template\">", false},
        {"<script type=\"application/json\">", false},
        {"<script type=\"importmap\">", false},
        {"<script type=\"application/ld+json\">", false},
        {"<script type=\"text/x-handlebars-template\">", false},
        {"<script language=\"vbscript\">", false},
    };
    for (const Doc &d : docs) {
        const QString start = QString::fromUtf8(d.startTag);
        const QString doc = QStringLiteral("<p>x;{y}</p>\r\n") + start + QStringLiteral("a();b();</script>\r\n");
        const QString out = BeautifyEmbeddedJavaScript(doc);
        if (d.beautified)
            EXPECT_EQ(out,
                      QStringLiteral("<p>x;{y}</p>\r\n") + start.chopped(1) + formatted + QStringLiteral("script>\r\n"))
                << d.startTag;
        else
            EXPECT_EQ(out, doc) << d.startTag;
    }
}

TEST(BeautifyEmbeddedJavaScript, SkipsCommentsAndStopsAtAMissingEndTag)
{
    const QString doc = QStringLiteral("<!-- <script>a;b</script> --><script>c();</script><script src=x></script>"
                                       "<SCRIPT>d();</SCRIPT><script>e();f();");
    EXPECT_EQ(BeautifyEmbeddedJavaScript(doc),
              QStringLiteral("<!-- <script>a;b</script> --><script>\n        c();\n\n    </script>"
                             "<script src=x></script><SCRIPT>\n        d();\n\n    </SCRIPT><script>e();f();"));
    // "</script" cut off by the end of the text ends no script.
    const QString cut = QStringLiteral("<script>a();b();</script");
    EXPECT_EQ(BeautifyEmbeddedJavaScript(cut), cut);
    const QString none = QStringLiteral("<p>a; b { c }</p><script src=\"y.js\"></script>");
    EXPECT_EQ(BeautifyEmbeddedJavaScript(none), none);
}

TEST(BeautifyJavaScript, CorpusScriptKeepsItsTextAndIsStable)
{
    QFile f(testsupport::corpusPath(QStringLiteral("rustdoc-scripts.js")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    testsupport::laidOutKeepingText(BeautifyJavaScript, QString::fromUtf8(f.readAll()));
}

} // namespace
