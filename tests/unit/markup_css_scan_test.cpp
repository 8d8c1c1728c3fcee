// The one reader of CSS: awkward sheets walked rule by rule and declaration by declaration, their references
// read, and every reader of a page's sheets (the body style, the formatters, the conversion, the page's
// files) seeing the same rules in them.
#include "document/page_files.h"
#include "html/html5_conversion_sheets.h"
#include "markup/body_style.h"
#include "markup/css_scan.h"
#include "source/format/page_white_space.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace markup;

// A sheet's rules in order, one entry each: ">" for each group it stands in, the prelude, then a
// statement's ";", a group's nothing, or the declarations between braces ("[...]" a nested rule).
QStringList outline(const QString &css)
{
    QStringList rules;
    CssRuleReader reader(css);
    for (CssRule rule; reader.next(rule);) {
        // The depth becomes that many ">" marks, so a p rule inside @supports inside @media comes
        // out as ">>p".
        QString entry = QString(rule.depth, u'>') + rule.prelude(css).toString();
        if (!rule.hasBlock()) {
            entry += u';';
        } else if (!rule.isGroup()) {
            // A group's own block is not read here: the reader goes on into it, and its rules
            // arrive as later entries with a greater depth.
            QStringList items;
            CssDeclarationReader declarations(css, rule.blockStart(), rule.blockEnd);
            // A nested rule is copied as written, inner spaces included, while a declaration is
            // rebuilt from its name and value. That is why "[&:hover { color: blue }]" keeps its
            // spaces and "color: red" becomes "color:red".
            for (CssDeclaration d; declarations.next(d);)
                items << (d.nestedRule ? u'[' + QStringView(css).sliced(d.start, d.end - d.start).toString() + u']'
                                       : d.name(css).toString() + u':' + d.value(css).toString());
            entry += u'{' + items.join(u';') + u'}';
        }
        rules << entry;
    }
    return rules;
}

// One sheet and the outline expected of it. The name becomes part of the test's name, so it has to
// be unique and made of letters and digits.
struct SheetCase {
    const char *name;
    const char *css;
    QStringList rules;
};

// Two cases turn on where something ends without its closing mark. In "f( } ) { g: h } j { k: l"
// the first "}" stands inside a parenthesis and closes nothing, and the last block runs to the end
// of the text yet still yields "k:l". In StringCutByALineBreak the unclosed string stops at the
// line break, so the ";" after it ends the declaration and "b: c" is read as the next one.
const SheetCase sheetCases[] = {
    {"Escapes",
     R"(.a\{b { color: red } .c\:d:after { content: "\"}" } e\;f { g: h })",
     {R"(.a\{b{color:red})", R"(.c\:d:after{content:"\"}"})", R"(e\;f{g:h})"}},
    {"NestedAtRules",
     "@media screen { @supports (display: grid) { p { x: 1 } } q { y: 2 } } @media(min-width:1px){r{z:3}}"
     " @font-face { src: url(f.woff) } s { t: u }",
     {"@media screen", ">@supports (display: grid)", ">>p{x:1}", ">q{y:2}", "@media(min-width:1px)", ">r{z:3}",
      "@font-face{src:url(f.woff)}", "s{t:u}"}},
    {"UnclosedCommentRunsToTheEnd", "a { b: c } /* d { e: f }", {"a{b:c}"}},
    {"BracesInCommentsAndStrings",
     "a { b: c /* } */; d: \"}\" } e[title=\"{\"], :is(f, g) { h: i }",
     {"a{b:c /* } */;d:\"}\"}", "e[title=\"{\"], :is(f, g){h:i}"}},
    {"BracketsCloseOnlyTheirOwn", "f( } ) { g: h } j { k: l", {"f( } ){g:h}", "j{k:l}"}},
    {"StringCutByALineBreak", "a { content: \"x\n; b: c }", {"a{content:\"x;b:c}"}},
    {"HtmlMarkersAndStrays", "<!-- } ; a { b: c } -->", {"a{b:c}"}},
    {"SemicolonBelongsToASelector", "foo; body { b: c } dangling", {"foo; body{b:c}"}},
    {"NestedRulesAndCustomProperties",
     "a { color: red; &:hover { color: blue } b: c; --x: { y }; }",
     {"a{color:red;[&:hover { color: blue }];b:c;--x:{ y }}"}},
    {"StatementAtRules",
     "@charset \"utf-8\"; @import url(x.css) screen; @layer base; @namespace svg url(http://www.w3.org/2000/svg);"
     " @layer x { a { b: c } }",
     {"@charset \"utf-8\";", "@import url(x.css) screen;", "@layer base;",
      "@namespace svg url(http://www.w3.org/2000/svg);", "@layer x", ">a{b:c}"}},
};

class CssSheets : public ::testing::TestWithParam<SheetCase> {};

TEST_P(CssSheets, RulesAndDeclarationsAreReadAsTheBrowserReadsThem)
{
    EXPECT_EQ(outline(QString::fromUtf8(GetParam().css)), GetParam().rules);
}

// The generator puts the case's name in place of an index, so a failing case shows as "/Escapes"
// and not "/0".
INSTANTIATE_TEST_SUITE_P(CssScan, CssSheets, ::testing::ValuesIn(sheetCases),
                         [](const ::testing::TestParamInfo<SheetCase> &i) { return std::string(i.param.name); });

TEST(CssScan, ReferencesAreUrlsAndImportsInEveryForm)
{
    // The names missing from the expected list matter as much as those in it: f.css is in a
    // comment, g.css follows another at-rule name, the string of h.css is cut by a line break,
    // j.png is in another function, k l.png has a bare space, p.png is inside a string and r.png
    // follows a "#" name. The escape \72 is the letter r, so o.png does count.
    const QString css = QStringLiteral(
        "@import \"a.css\"; @import url(b.css) screen; @import url( 'c.css' ) layer(x); @IMPORT'd.css';"
        " @import/* x */\"e.css\"; /* @import \"f.css\"; */ @importx \"g.css\"; @import \"h.css\n;"
        " a { background: url(i\\).png), myurl(j.png), url(k l.png), url(\"m.png\"), URL(n.png), u\\72l(o.png) }"
        " b { content: \"url(p.png)\" } #url(r.png) c { background: url( q.png ) }");
    QStringList values, imports;
    for (const CssReference &r : cssReferences(css)) {
        values << r.value;
        if (r.import)
            imports << r.value;
    }
    EXPECT_EQ(values,
              (QStringList{"a.css", "b.css", "c.css", "d.css", "e.css", "i).png", "m.png", "n.png", "o.png", "q.png"}));
    EXPECT_EQ(imports, (QStringList{"a.css", "b.css", "c.css", "d.css", "e.css"}));
    // Each stands where it is written, escapes and all, for a reader that rewrites it.
    for (const CssReference &r : cssReferences(css)) {
        // The value is unescaped but the offsets are those of the source: six characters here,
        // against seven in the sheet with the backslash.
        if (r.value == u"i).png") {
            EXPECT_EQ(css.mid(r.start, r.end - r.start), QStringLiteral("i\\).png"));
        }
    }
    // The space after \31 ends the hexadecimal digits and is dropped with the escape. Without it
    // the digits would run on as \310, one other character, instead of "1" and then "0".
    EXPECT_EQ(cssUnescape(u"\\31 0\\\"x\\1F600"), QString::fromUtf8("10\"x\xF0\x9F\x98\x80"));
}

TEST(CssScan, ContentOfBeforeAndAfter)
{
    EXPECT_TRUE(cssSelectsBeforeOrAfter(u"p.note:after"));
    EXPECT_TRUE(cssSelectsBeforeOrAfter(u"td:last-child::BEFORE"));
    EXPECT_FALSE(cssSelectsBeforeOrAfter(u"a:hover"));
    // The colon here is inside an attribute's string, and in the next case the word is only the
    // start of a class name, so searching the selector for the text would get both wrong.
    EXPECT_FALSE(cssSelectsBeforeOrAfter(u"[title=':after']"));
    EXPECT_FALSE(cssSelectsBeforeOrAfter(u".afterword"));
    EXPECT_TRUE(cssContentGeneratesBox(u"\":\""));
    EXPECT_TRUE(cssContentGeneratesBox(u"counter(item) \". \""));
    EXPECT_FALSE(cssContentGeneratesBox(u"none"));
    // The keyword counts in any case of its letters and with a priority written after it.
    EXPECT_FALSE(cssContentGeneratesBox(u"NORMAL !important"));
}

// Every reader of a page's sheets finds the same body rule in the same awkward sheet, and none finds the
// one a comment holds.
TEST(CssScan, EveryReaderSeesTheSameRules)
{
    // Each sheet sets "pre" on body, past something that could mislead a scan: a comment, a quoted
    // or escaped brace, a group, HTML comment marks. The third sheet names body alone because its
    // first selector is a class with an escaped brace, not an element.
    const struct {
        const char *css;
        QSet<QString> named; // by the conversion: every element a selector names
    } sheets[] = {
        {"/* body { white-space: normal } */ body { white-space: pre }", {"body"}},
        {"a[title=\"}\"] { x: y } body { white-space: pre }", {"a", "body"}},
        {".a\\{ { x: y } body { white-space: pre }", {"body"}},
        {"p { content: \"\\\"}\" } body { white-space: pre }", {"p", "body"}},
        {"@media(min-width: 1px) { q { x: y } } body { white-space: pre } /* never closed", {"q", "body"}},
        {"@import url(x.css); <!-- body { white-space: pre } -->", {"body"}},
    };
    for (const auto &sheet : sheets) {
        SCOPED_TRACE(sheet.css);
        const QString css = QString::fromUtf8(sheet.css);
        // This reader takes markup and not bare CSS, so the sheet is wrapped in a style element.
        // In the first sheet, reading inside the comment could give "normal" instead.
        EXPECT_EQ(ExtractCSSProperty(QStringLiteral("<style>") + css + QStringLiteral("</style>"), u"white-space"),
                  QStringLiteral("pre"));
        const pagewhitespace::WhiteSpaceRules rules = pagewhitespace::readRules({css});
        EXPECT_FALSE(rules.keepsWhiteSpace.all);
        // Only the rule that sets white-space counts here, so the a, p and q elements in the other
        // rules are absent, though the conversion names them below.
        EXPECT_EQ(rules.keepsWhiteSpace.names, QSet<QString>{QStringLiteral("body")});
        html5sheets::StyledNames names;
        names.add(css);
        EXPECT_EQ(names.named, sheet.named);
    }
}

// The page's files and the conversion take a page's sheets from one walk: the same sheets, in the order
// each needs them.
TEST(CssScan, PageFilesAndSheetsComeFromOneWalk)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A failed ASSERT_TRUE in a lambda returns from the lambda alone: the failure is recorded and
    // the test runs on. The file is closed when f goes out of scope, so its text is on disk before
    // the sheets are read.
    const auto write = [&](const char *name, const char *text) {
        QFile f(dir.filePath(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    write("a.css", "@import url(\"b.css\"); a { background: url(a.png) }");
    write("b.css", "b { background: url(b\\ c.png) } /* url(none.png) */");
    write("a.png", "");
    write("b c.png", "");
    // This file does exist, so its absence from the result comes from the comment around its
    // reference and not from a missing file.
    write("none.png", "");
    const QString page = QStringLiteral("<link rel=stylesheet href=a.css><style>s { background: url(a.png) }</style>");
    QStringList sheets;
    // A style element in the page has no file of its own, which gives the empty last name in the
    // expected list.
    for (const PageSheet &sheet : pageStyleSheets(page, QUrl::fromLocalFile(dir.filePath("page.html"))))
        sheets << QFileInfo(sheet.file).fileName();
    EXPECT_EQ(sheets, (QStringList{"b.css", "a.css", ""})) << "cascade order: an import before its sheet";
    QStringList files;
    // The walk follows each reference where it stands: a.css leads to b.css, which leads to its
    // image, and only then comes the a.png of a.css. The page's own style names a.png again, which
    // adds nothing.
    for (const QString &file : pageOwnFiles(page, dir.filePath("page.html")))
        files << QFileInfo(file).fileName();
    EXPECT_EQ(files, (QStringList{"a.css", "b.css", "b c.png", "a.png"})) << "naming order, each once";
}

} // namespace
