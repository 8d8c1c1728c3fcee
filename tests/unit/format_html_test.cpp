// The built-in HTML formatter: tables of documents in and out, the new-document template, raw elements
// (pre, textarea, script, style) left exactly as written, and idempotence on the shared corpus.
#include "document/new_document.h"
#include "source/format/html_formatter.h"
#include "source/format/html_scan.h"
#include "support/test_support.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

struct Case {
    const char *name;
    const char *in;
    const char *out;
};

class TidyHTMLCases : public ::testing::TestWithParam<Case> {};

TEST_P(TidyHTMLCases, FormatsAndFormattingAgainChangesNothing)
{
    const Case &c = GetParam();
    const QString out = TidyHTML(QString::fromUtf8(c.in));
    EXPECT_EQ(out, QString::fromUtf8(c.out));
    EXPECT_EQ(TidyHTML(out), out) << "a second run changes the output";
}

const Case htmlCases[] = {
    {"Empty", "", "\n"},
    {"WhiteSpaceOnly", " \r\n\t \n", "\n"},
    {"LineEndsBecomeLf", "<p>a</p>\r\n<p>b</p>\rtext", "<p>a</p>\n<p>b</p>\ntext\n"},
    {"BlankLinesLimited", "\n\n<div>\n\n\n\ntext\n \t\n\n</div>\n\n\n", "<div>\n\n    text\n\n</div>\n"},
    {"TrailingWhiteSpaceGoes", "<div>   \n  text \t\n</div>  ", "<div>\n    text\n</div>\n"},
    {"LeadingWhiteSpaceReplaced", "\t\t<div>\n\t  text\n   </div>", "<div>\n    text\n</div>\n"},
    {"EndTagAtLevelZero", "</div>\n<p>x</p>", "</div>\n<p>x</p>\n"},
    {"ClosedOnItsLineAndVoid", "<head>\n<title>T</title>\n<meta charset=x>\n</head>",
     "<head>\n    <title>T</title>\n    <meta charset=x>\n</head>\n"},
    {"SelfClosingSlash", "<div>\n<widget/>\ntext\n</div>", "<div>\n    <widget/>\n    text\n</div>\n"},
    {"InlineElementOverLines", "<div>\n<span>\ntext\n</span>\n<p>after</p>\n</div>",
     "<div>\n    <span>\n        text\n    </span>\n    <p>after</p>\n</div>\n"},
    {"Colgroup", "<table>\n<colgroup>\n<col>\n</colgroup>\n</table>",
     "<table>\n    <colgroup>\n        <col>\n    </colgroup>\n</table>\n"},
    {"CommentLine", "<div>\n<!-- <div> -->\n</div>", "<div>\n    <!-- <div> -->\n</div>\n"},
    {"DoctypeOpensNothing", "<!DOCTYPE html>\n<html>\n<body>\n</body>\n</html>",
     "<!DOCTYPE html>\n<html>\n    <body>\n    </body>\n</html>\n"},
    {"StartTagOverLines", "<div\nclass=\"a\">\ntext\n</div>\n<p>", "<div\n    class=\"a\">\n    text\n</div>\n<p>\n"},
    {"UpperCase", "<DIV>\n<TITLE>x</title>\n<BR>\n</DIV>", "<DIV>\n    <TITLE>x</title>\n    <BR>\n</DIV>\n"},
    // An end tag closes an element whose name is the same in every character, only ASCII letters
    // folded: a name one letter longer, with an accented letter in another case, or with a plain letter
    // in place of an accented one, is another element.
    {"NamesMatchByEveryCharacter", "<abcdefgh>\n<abcdefghi>\nx\n</ABCDEFGH>\ny",
     "<abcdefgh>\n    <abcdefghi>\n        x\n</ABCDEFGH>\ny\n"},
    {"OnlyAsciiLettersFold", "<x-\xc3\xa9>\n</X-\xc3\x89>\n</x-i>\ny",
     "<x-\xc3\xa9>\n    </X-\xc3\x89>\n    </x-i>\n    y\n"},
    {"NonAsciiText", "<p>\ncafé € 😀\n</p>", "<p>\n    café € 😀\n</p>\n"},
    // The level follows what each line opens and closes: sibling blocks start at the same column.
    {"ParagraphOverLines", "<div>\n<p>First\nsecond.</p>\n<p>Third</p>\n</div>",
     "<div>\n    <p>First\n        second.</p>\n    <p>Third</p>\n</div>\n"},
    {"OptionalEndTags",
     "<ul>\n<li>one\n<li>two\n</ul>\n<table>\n<tr><td>a\n<td>b\n<tr><td>c\n</table>\n<p>para\n<div>x</div>",
     "<ul>\n    <li>one\n    <li>two\n</ul>\n<table>\n    <tr><td>a\n        <td>b\n    "
     "<tr><td>c\n</table>\n<p>para\n<div>x</div>\n"},
    {"ItemEndAndStartOnOneLine", "<ul>\n<li>a\n</li><li>b\n</li>\n</ul>",
     "<ul>\n    <li>a\n    </li><li>b\n    </li>\n</ul>\n"},
    {"StrayEndTagClosesNothing", "<div>\n<p>a</p>\n</span>\n<p>b</p>\n</div>",
     "<div>\n    <p>a</p>\n    </span>\n    <p>b</p>\n</div>\n"},
    // An end tag after another tag gets a line of its own, at the level it leaves, where that line break
    // ends a block's content and white space already stands there or no text follows; elsewhere the break
    // goes inside the tag before it, and an empty element stays as written.
    {"EmptyElementsStay", "<div>\n<p></p>\n<h2><span class=\"num\"></span>Title</h2><a name=\"x\"></a>\n</div>",
     "<div>\n    <p></p>\n    <h2><span class=\"num\"></span>Title</h2><a name=\"x\"></a>\n</div>\n"},
    {"NestedEndTags", "<ul><li><b>x</b></li></ul>", "<ul><li><b>x</b>\n    </li>\n</ul>\n"},
    {"InlineEndsBreakInsideTheTag", "<div><strong><em>Hello</em></strong>world</div>\n<p><b>one</b></p><p>two</p>",
     "<div><strong><em>Hello</em\n    ></strong>world</div>\n<p><b>one</b\n    ></p><p>two</p>\n"},
    {"CodeEndingInALink", "<p>See <code><a href=\"#f\">f()</a></code> here.</p>",
     "<p>See <code><a href=\"#f\">f()</a\n    ></code> here.</p>\n"},
    {"ImagesAndStrayEndTags", "<p>a <a href=x><img src=y></a></span>b</p>",
     "<p>a <a href=x><img src=y\n    ></a\n        ></span>b</p>\n"},
    {"NoBreakInsideSelfClosingTagsOrComments", "<p><svg><path d=\"M0\"/></svg><!-- c --></b></p>",
     "<p><svg><path d=\"M0\"/></svg><!-- c --></b>\n</p>\n"},
    // A formatting element closed by another element's end tag is opened again by the parser at the next
    // text, white space included: until its own end tag no break ends a block.
    {"MisnestedFormattingElements", "<div><p><b>x</p></div><div><p>y</b></p></div><div><p>z</p></div>",
     "<div><p><b>x</p\n    ></div><div><p>y</b\n        ></p\n            ></div><div><p>z</p>\n</div>\n"},
    {"LinkAcrossAParagraph", "<div><a href=x><p>text</a></p></div>", "<div><a href=x><p>text</a\n    ></p>\n</div>\n"},
    {"SplitBeforeWhiteSpace", "<ul><li><a>one</a></li>\n<li><a>two</a></li></ul>",
     "<ul><li><a>one</a>\n    </li>\n    <li><a>two</a>\n    </li>\n</ul>\n"},
    // Quoted attribute values are kept exactly, line breaks and markup inside them included.
    {"AttributeValueOverLines", "<div>\n<img alt=\"line one\n   line two  \n\n\n\nend\"\n  src=x>\n</div>",
     "<div>\n    <img alt=\"line one\n   line two  \n\n\n\nend\"\n        src=x>\n</div>\n"},
    {"ValueHoldingEndTagMarkup", "<p><a title=\"a></b>\">y</a></p>", "<p><a title=\"a></b>\">y</a>\n</p>\n"},
    {"MarkupInsideQuotedValues", "<div title=\"<!--\">\n<p>a</p>\n</div>\n<div title='<pre>'>\n   <p>b</p>\n</div>",
     "<div title=\"<!--\">\n    <p>a</p>\n</div>\n<div title='<pre>'>\n    <p>b</p>\n</div>\n"},
    {"CommentClosedByDashDashBang", "<div>\n<!-- note --!>\n<pre>\n  kept\n</pre>\n</div>",
     "<div>\n    <!-- note --!>\n<pre>\n  kept\n</pre>\n</div>\n"},
    // Raw elements: their content is written exactly as it stood (only line ends become LF).
    {"ScriptStringWithEndTag", "<body>\n<script>\n  var s = '<b></b>';   \n\n\n\n  x();\n</script>\n</body>",
     "<body>\n<script>\n  var s = '<b></b>';   \n\n\n\n  x();\n</script>\n</body>\n"},
    {"ScriptDoubleEscaped",
     "<div>\n<script><!--\ndocument.write(\"<script>x()</script>\");\n   y();\n--></script>\n<p>z</p>\n</div>",
     "<div>\n<script><!--\ndocument.write(\"<script>x()</script>\");\n   y();\n--></script>\n    <p>z</p>\n</div>\n"},
    {"PreKeepsEverything", "<div>\n<pre>  a  \n\n\n\n\n\t b\t\n</pre>\n</div>",
     "<div>\n<pre>  a  \n\n\n\n\n\t b\t\n</pre>\n</div>\n"},
    {"TextareaThenEndTag", "<form>\n<textarea>\n  keep   \n</textarea></form>",
     "<form>\n<textarea>\n  keep   \n</textarea>\n</form>\n"},
    {"EmptyRawElementsStayWhole", "<head>\n  <script src=\"a.js\"></script>\n<textarea></textarea>\n</head>",
     "<head>\n  <script src=\"a.js\"></script>\n<textarea></textarea>\n</head>\n"},
    {"StyleLinesKeepTheirSpaces", "<style>\n  p {  color: red;  }  \n</style>  \n<p>x</p>",
     "<style>\n  p {  color: red;  }  \n</style>\n<p>x</p>\n"},
    {"RawStartInsideACommentIsText", "<!-- <pre> -->\n<div>\n   <p>x</p>\n</div>",
     "<!-- <pre> -->\n<div>\n    <p>x</p>\n</div>\n"},
    {"RawLikeNamesAreNotRaw", "<prefix>\n<scripts>\nx\n</scripts>\n</prefix>",
     "<prefix>\n    <scripts>\n        x\n    </scripts>\n</prefix>\n"},
    {"UnclosedPreRunsToTheEnd", "<div>\n<pre>\n  a  \n  b", "<div>\n<pre>\n  a  \n  b\n"},
    {"ScriptEndTagMidLine", "<div>\n<script>a = 1</script>   <p></p>\n</div>",
     "<div>\n<script>a = 1</script>   <p></p>\n</div>\n"},
    {"CrLfInsidePre", "<pre>a\r\n\r\nb</pre>", "<pre>a\n\nb</pre>\n"},
    // A template's content is read back by scripts as markup: it stays as written, templates in it too.
    {"TemplateKeepsItsContent",
     "<div>\n<template id=t>\n  <p><b>a</b></p>\n<template><i>x</i></template>\n     "
     "<li>b\n</template>\n<p><b>c</b></p>\n</div>",
     "<div>\n<template id=t>\n  <p><b>a</b></p>\n<template><i>x</i></template>\n     <li>b\n</template>\n"
     "    <p><b>c</b>\n    </p>\n</div>\n"},
    // A "</" that ends the text is text, one before a line break the start of a comment: the line break
    // that ends the output is left out after the first, and the second stays a comment.
    {"BareEndTagOpenAtTheEnd", "<div><b>x</b></div></", "<div><b>x</b\n    ></div></"},
    {"EndTagOpenBeforeALineBreak", "<div><b>x</b></div></\n", "<div><b>x</b>\n</div></\n"},
    // Unclosed elements raise the level ten times at most: 40 columns.
    {"DeepNestingStopsAtTenLevels",
     "<div>\n<div>\n<div>\n<div>\n<div>\n<div>\n<div>\n<div>\n<div>\n<div>\n<div>\n<div>\nx",
     "<div>\n    <div>\n        <div>\n            <div>\n                <div>\n                    <div>\n"
     "                        <div>\n                            <div>\n                                <div>\n"
     "                                    <div>\n                                        <div>\n"
     "                                        <div>\n                                        x\n"},
};

INSTANTIATE_TEST_SUITE_P(Formatter, TidyHTMLCases, ::testing::ValuesIn(htmlCases),
                         [](const ::testing::TestParamInfo<Case> &i) { return std::string(i.param.name); });

TEST(TidyHTML, NameWithANulCharacterIsAnotherElement)
{
    const QString open = QStringLiteral("<a") + QChar(0) + QStringLiteral(">\n");
    EXPECT_EQ(TidyHTML(open + QStringLiteral("</a>\ny")), open + QStringLiteral("    </a>\n    y\n"));
}

TEST(TidyHTML, NewDocumentTemplateIndentsByItsElements)
{
    const QStringList expected = {
        QStringLiteral("<!DOCTYPE html>"),
        QStringLiteral("<html lang=\"en\">"),
        QStringLiteral("    <head>"),
        QStringLiteral("        <meta charset=\"UTF-8\">"),
        QStringLiteral("        <meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">"),
        QStringLiteral("        <title>New Document</title>"),
        // The style element's lines stand as written; its content keeps even its trailing space.
        QStringLiteral("    <style>"),
        QStringLiteral("        body { "),
        QStringLiteral("            font-family: Arial, Helvetica, sans-serif;"),
        QStringLiteral("            margin: 20px;"),
        QStringLiteral("            line-height: 1.6;"),
        QStringLiteral("            max-width: 1200px;"),
        QStringLiteral("            margin: 0 auto;"),
        QStringLiteral("            padding: 20px;"),
        QStringLiteral("        }"),
        QStringLiteral("    </style>"),
        QStringLiteral("    </head>"),
        QStringLiteral("    <body>"),
        QStringLiteral("        <main>"),
        QStringLiteral("            Start typing your HTML here..."),
        QStringLiteral("        </main>"),
        QStringLiteral("    </body>"),
        QStringLiteral("</html>"),
    };
    const QString out = TidyHTML(NewDocumentTemplate());
    EXPECT_EQ(out, expected.join(u'\n') + u'\n');
    EXPECT_EQ(TidyHTML(out), out);
}

// The raw contents of a document, line ends made LF.
QStringList rawContents(const QString &text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QStringList out;
    for (const RawElement &e : findRawElements(t))
        out.append(t.mid(e.contentStart, e.contentEnd - e.contentStart));
    return out;
}

TEST(TidyHTML, CorpusPagesKeepTheirRawContentAndAreStable)
{
    for (const char *name : {"rust-book-print.html", "legacy-html4.html", "legacy-xhtml-latin1.html"}) {
        QFile f(testsupport::corpusPath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        const QString text = QString::fromUtf8(f.readAll());
        const QString out = TidyHTML(text);
        EXPECT_NE(out, text) << name;
        const QStringList before = rawContents(text);
        EXPECT_FALSE(before.isEmpty()) << name;
        EXPECT_EQ(rawContents(out), before) << name;
        EXPECT_EQ(TidyHTML(out), out) << name;
        // Only white space changes: the document's other characters stay in order.
        QString a = text, b = out;
        a.remove(QRegularExpression(QStringLiteral("\\s")));
        b.remove(QRegularExpression(QStringLiteral("\\s")));
        EXPECT_EQ(a, b) << name;
    }
}

// Written through a sink, the output comes in pieces that together are exactly what TidyHTML answers:
// nothing lost or doubled where a piece ends, at a blank line, inside a line longer than a piece, or
// where no line is written at all.
TEST(TidyHTMLTo, PiecesMakeExactlyTheWholeOutput)
{
    std::vector<std::pair<std::string, QString>> inputs = {
        {"empty", QString()},
        {"blank lines only", QStringLiteral("\n \r\n\t\n")},
        {"one short page", QStringLiteral("<div>\r\n<p>a\n\n\n</div>")},
        {"blank lines everywhere", QStringLiteral("<div>\n\n  text \n\n\n</div>\n").repeated(20000)},
        {"one long line", QStringLiteral("<b>x</b> ").repeated(60000)},
    };
    for (const char *name : {"rust-book-print.html", "legacy-html4.html"}) {
        QFile f(testsupport::corpusPath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        inputs.emplace_back(name, QString::fromUtf8(f.readAll()));
    }
    for (const auto &[name, text] : inputs) {
        QString joined;
        int pieces = 0;
        EXPECT_TRUE(TidyHTMLTo(text, [&](QStringView piece) {
            EXPECT_FALSE(piece.isEmpty()) << name;
            joined += piece;
            ++pieces;
            return true;
        })) << name;
        EXPECT_EQ(joined, TidyHTML(text)) << name;
        // Pieces end at line ends: a large output of many lines comes in several.
        if (text.size() > 300000 && text.count(u'\n') > 10000) {
            EXPECT_GT(pieces, 2) << name << ": a large output is handed out whole";
        }
    }

    // A write that fails ends the formatting: the sink is not called again, and the call answers false.
    QFile f(testsupport::corpusPath(QStringLiteral("rust-book-print.html")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    int calls = 0;
    EXPECT_FALSE(TidyHTMLTo(QString::fromUtf8(f.readAll()), [&](QStringView) { return ++calls < 2; }));
    EXPECT_EQ(calls, 2);
}

TEST(findRawElements, FindsElementsAsTheBrowserReadsThem)
{
    const QString text = QStringLiteral("<!-- <script> --><PRE id=x>a<b>c</b></pre >"
                                        "<script>s = '</style>'; t = '<pre>'</script>"
                                        "<style media=\"x\">p{}</STYLE><textarea>x</textarea");
    const std::vector<RawElement> raws = findRawElements(text);
    ASSERT_EQ(raws.size(), 4u);
    auto content = [&](const RawElement &e) { return text.mid(e.contentStart, e.contentEnd - e.contentStart); };
    EXPECT_EQ(raws[0].kind, RawKind::Pre);
    EXPECT_EQ(content(raws[0]), QStringLiteral("a<b>c</b>"));
    EXPECT_EQ(raws[1].kind, RawKind::Script);
    EXPECT_EQ(content(raws[1]), QStringLiteral("s = '</style>'; t = '<pre>'"));
    EXPECT_EQ(raws[2].kind, RawKind::Style);
    EXPECT_EQ(content(raws[2]), QStringLiteral("p{}"));
    EXPECT_TRUE(raws[2].closed);
    EXPECT_EQ(raws[3].kind, RawKind::Textarea);
    EXPECT_FALSE(raws[3].closed) << "an end tag cut off by the end of the text closes nothing";
    EXPECT_EQ(content(raws[3]), QStringLiteral("x"));
}

} // namespace

namespace {

struct SheetCase {
    const char *name;
    const char *sheet;
    const char *in;
    const char *out;
};

class TidyHTMLSheetCases : public ::testing::TestWithParam<SheetCase> {};

// The page's style sheets decide where white space shows: an element they may make pre-formatted is kept
// as written, lines, indentation and all; one they may make inline ends like inline content.
TEST_P(TidyHTMLSheetCases, KeepsWhatTheSheetsMakeShow)
{
    const SheetCase &c = GetParam();
    const QStringList sheets{QString::fromUtf8(c.sheet)};
    const QString out = TidyHTMLWithSheets(QString::fromUtf8(c.in), sheets);
    EXPECT_EQ(out, QString::fromUtf8(c.out));
    EXPECT_EQ(TidyHTMLWithSheets(out, sheets), out) << "a second run changes the output";
}

// A listing as Doxygen writes one: each line a div.line that its sheet makes pre-wrap.
const char *const listing = "<div class=\"fragment\">\n"
                            "<div class=\"line\"><a name=\"l00001\"></a><span class=\"lineno\">    1</span>&#160;"
                            "<span class=\"comment\">// one</span></div>\n"
                            "  <div class=\"line\"><a name=\"l00002\"></a>  <b>two</b>   \n\n\n  three</div>\n"
                            "</div>\n";

const SheetCase sheetCases[] = {
    {"PreWrapClass", "div.line { font-family: monospace; white-space: pre-wrap; }", listing, listing},
    {"ClassesApartAtAnyWhiteSpace", ".listing { white-space: pre }",
     "<div>\n<div class=\"a\tlisting\n\">  x\n   y</div>\n</div>",
     "<div>\n<div class=\"a\tlisting\n\">  x\n   y</div>\n</div>\n"},
    {"PreWrapInsideMediaAndComments", "/* } */ @media screen { .fragment .line { white-space : PRE-WRAP } }", listing,
     listing},
    {"SheetForOtherElementsFormats", "div.other { white-space: pre-wrap } .line::before { white-space: pre }",
     "<div class=\"fragment\">\n  <div class=\"line\"><b>x</b></div>\n</div>",
     "<div class=\"fragment\">\n    <div class=\"line\"><b>x</b>\n    </div>\n</div>\n"},
    {"ByNameAndId", "code, #src { white-space: pre-line }",
     "<div>\n<code>a\n   b</code>\n<p id=\"src\">c\n   d</p>\n<p>\n   e</p>\n</div>",
     "<div>\n<code>a\n   b</code>\n<p id=\"src\">c\n   d</p>\n    <p>\n        e</p>\n</div>\n"},
    {"StyleAttribute", "",
     "<div>\n<span style=\"color: red; white-space:break-spaces\"><i>x</i></span>\n   <p>y</p>\n</div>",
     "<div>\n<span style=\"color: red; white-space:break-spaces\"><i>x</i></span>\n    <p>y</p>\n</div>\n"},
    // A subject the reader cannot name keeps every element: the page stays as written.
    {"UncertainSubjectKeepsAll", ":is(.a, .b) { white-space: pre }", "<div>\n  <p>x</p>\n</div>\n",
     "<div>\n  <p>x</p>\n</div>\n"},
    {"VariableKeepsAll", "p { color: red } .x { white-space: var(--ws) }", "<div>\n  <p class=x>x</p>\n</div>\n",
     "<div>\n  <p class=x>x</p>\n</div>\n"},
    // Items made inline: white space at their end shows between them.
    {"InlineItems", "ul.menu li { display: inline; }",
     "<ul class=\"menu\"><li><a href=\"a\">A</a></li> <li><a href=\"b\">B</a></li>\n</ul>",
     "<ul class=\"menu\"><li><a href=\"a\">A</a\n    ></li> <li><a href=\"b\">B</a\n        ></li>\n</ul>\n"},
    // A block with a ::before or ::after box ends like inline content: a line break at the end of its
    // content would show as a space before the box ("Note :").
    {"AfterContentOfAClass", "p.admonition-title:after { content: \":\" }",
     "<div><p class=\"admonition-title\"><span>Note</span></p><p><span>Body</span></p></div>",
     "<div><p class=\"admonition-title\"><span>Note</span\n    ></p><p><span>Body</span>\n    </p>\n</div>\n"},
    {"HeadingsDivisionsDefinitionsCellsAndItems",
     "h2::after, div.box::before { content: \"#\" } dd:after { content: attr(title) } td:last-child:after, li::after "
     "{ content: \",\" }",
     "<h2><a>T</a></h2>\n<div class=box><b>x</b></div>\n<dl><dt><b>t</b></dt>\n<dd><b>d</b></dd>\n</dl>\n"
     "<table><tr><td><b>a</b></td>\n<td><b>b</b></td>\n</tr></table>\n<ul><li><b>i</b></li>\n</ul>",
     "<h2><a>T</a\n    ></h2>\n<div class=box><b>x</b\n    ></div>\n<dl><dt><b>t</b>\n    </dt>\n    <dd><b>d</b\n     "
     "   ></dd>\n</dl>\n"
     "<table><tr><td><b>a</b\n    ></td>\n        <td><b>b</b\n            ></td>\n    </tr>\n</table>\n"
     "<ul><li><b>i</b\n    ></li>\n</ul>\n"},
    {"UncertainPseudoElementSubjectCountsForAll", ":is(.a)::after { content: \"!\" }", "<div><p><b>x</b></p></div>",
     "<div><p><b>x</b\n    ></p\n        ></div>\n"},
    {"NoContentFormatsAsUsual", "p::after { content: none } p::before { color: red }", "<div><p><b>x</b></p></div>",
     "<div><p><b>x</b>\n    </p>\n</div>\n"},
    {"InlineBlockItemsStillEndLikeBlocks", "li { display: inline-block }",
     "<ul><li><a href=\"a\">A</a></li> <li><a href=\"b\">B</a></li>\n</ul>",
     "<ul><li><a href=\"a\">A</a>\n    </li> <li><a href=\"b\">B</a>\n    </li>\n</ul>\n"},
};

INSTANTIATE_TEST_SUITE_P(Formatter, TidyHTMLSheetCases, ::testing::ValuesIn(sheetCases),
                         [](const ::testing::TestParamInfo<SheetCase> &i) { return std::string(i.param.name); });

} // namespace
