// The HTML5 conversion's text steps: document type and structure, elements, attributes, hints, clean-up,
// the pipeline and its log, over tables of exact cases and the corpus's legacy pages.
#include "document/document_file.h"
#include "html/html5_conversion.h"
#include "platform/errors.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using testsupport::corpusPath;

const QString viewportLine =
    QStringLiteral("\r\n    <meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">");
const QString charsetLine = QStringLiteral("\r\n    <meta charset=\"UTF-8\">");

QString lf(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

struct Case {
    const char *name;
    QString input;
    QString expected;
    QStringList log;
};

QString ok(const char *message)
{
    return QStringLiteral("success: ") + QString::fromUtf8(message);
}

void runTable(const std::vector<Case> &cases, const std::function<QString(const QString &, QStringList &)> &step)
{
    for (const Case &c : cases) {
        QStringList log;
        EXPECT_EQ(step(c.input, log), c.expected) << c.name;
        EXPECT_EQ(log, c.log) << c.name;
    }
}

TEST(Html5Conversion, DocumentType)
{
    const QString transitional = QStringLiteral("Converted HTML 4.01 Transitional DOCTYPE to HTML5");
    runTable(
        {
            {"HTML 4.01 Transitional on one line",
             "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
             "\"http://www.w3.org/TR/html4/loose.dtd\">\r\n<p>",
             "<!DOCTYPE html>\r\n<p>",
             {ok("Converted HTML 4.01 Transitional DOCTYPE to HTML5")}},
            {"XHTML 1.0 Strict in lower case",
             "<!doctype html public \"-//w3c//dtd xhtml 1.0 strict//en\" "
             "\"http://www.w3.org/tr/xhtml1/dtd/xhtml1-strict.dtd\">x",
             "<!DOCTYPE html>x",
             {ok("Converted XHTML 1.0 Strict DOCTYPE to HTML5")}},
            {"spanning two lines",
             "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\"\r\n"
             "    \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\r\n<html>",
             "<!DOCTYPE html>\r\n<html>",
             {ok("Converted XHTML 1.0 Transitional DOCTYPE to HTML5")}},
            {"XHTML 1.1 without a system identifier",
             "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\">",
             "<!DOCTYPE html>",
             {ok("Converted XHTML 1.1 DOCTYPE to HTML5")}},
            {"two types, logged in table order",
             "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\"><!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">",
             "<!DOCTYPE html><!DOCTYPE html>",
             {ok("Converted HTML 4.01 Strict DOCTYPE to HTML5"), ok("Converted XHTML 1.1 DOCTYPE to HTML5")}},
            {"already HTML5", "<!DOCTYPE html>\r\n<p>", "<!DOCTYPE html>\r\n<p>", {}},
            {"HTML 3.2 is left alone",
             "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\"><p>",
             "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\"><p>",
             {}},
            {"a legacy type without its > is left and not logged",
             "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\"",
             "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\"",
             {}},
            {"none: added in front",
             "<p>x</p>",
             "<!DOCTYPE html>\r\n<p>x</p>",
             {ok("Added HTML5 DOCTYPE declaration")}},
            {"one inside a comment counts", "<!-- <!doctype x> --><p>", "<!-- <!doctype x> --><p>", {}},
        },
        &ConvertDoctype);
}

TEST(Html5Conversion, DocumentStructure)
{
    const QString lang = ok("Added lang attribute to html element");
    const QString head = ok("Added head element");
    const QString charset = ok("Added UTF-8 charset declaration");
    const QString viewport = ok("Added responsive viewport meta tag");
    const QString madeHead = "<head>" + charsetLine + viewportLine + "\r\n</head>";
    runTable(
        {
            {"a plain page",
             "<html>\r\n<head>\r\n<title>t</title>",
             "<html lang=\"en\">\r\n<head>" + charsetLine + viewportLine + "\r\n<title>t</title>",
             {lang, charset, viewport}},
            {"capitals: the html tag keeps them, the head tag is written in lower case",
             "<HTML><HEAD></HEAD>",
             "<HTML lang=\"en\"><head>" + charsetLine + viewportLine + "</HEAD>",
             {lang, charset, viewport}},
            {"xml:lang counts as a language",
             "<html xml:lang=\"de\"><head>",
             "<html xml:lang=\"de\"><head>" + charsetLine + viewportLine,
             {charset, viewport}},
            {"a head start tag with attributes",
             "<html lang=\"de\"><head profile=\"p\">\r\n",
             "<html lang=\"de\"><head profile=\"p\">" + charsetLine + viewportLine + "\r\n",
             {charset, viewport}},
            {"a content-type charset: the viewport alone, after the head's start tag",
             "<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\" /><title>",
             "<head>" + viewportLine
                 + "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\" /><title>",
             {viewport}},
            {"a charset attribute in capitals, unquoted; a viewport named in capitals",
             "<head>\r\n<META CHARSET=utf-8><meta NAME=\"Viewport\" content=\"width=500\">",
             "<head>\r\n<META CHARSET=utf-8><meta NAME=\"Viewport\" content=\"width=500\">",
             {}},
            {"a viewport already there",
             "<head><meta name=\"viewport\" content=\"x\">",
             "<head>" + charsetLine + "<meta name=\"viewport\" content=\"x\">",
             {charset}},
            {"only the first head start tag; one in a comment is none",
             "<!--<head>--><head>A<head>",
             "<!--<head>--><head>" + charsetLine + viewportLine + "A<head>",
             {charset, viewport}},
            {"charset and viewport named in text, a comment, a script, a title and a value declare nothing",
             "<head><title>charset</title><!-- <meta charset=\"x\"> -->"
             "<script>document.write('<meta charset=\"x\"><meta name=\"viewport\">')</script>"
             "<link rel=\"stylesheet\" href=\"charset.css\" title=\"viewport\"></head>",
             "<head>" + charsetLine + viewportLine
                 + "<title>charset</title><!-- <meta charset=\"x\"> -->"
                   "<script>document.write('<meta charset=\"x\"><meta name=\"viewport\">')</script>"
                   "<link rel=\"stylesheet\" href=\"charset.css\" title=\"viewport\"></head>",
             {charset, viewport}},
            {"a meta in the body is not the head's",
             "<html><head></head><body><meta charset=\"utf-8\">",
             "<html lang=\"en\"><head>" + charsetLine + viewportLine + "</head><body><meta charset=\"utf-8\">",
             {lang, charset, viewport}},
            // The Markdown page's shape: "charset" only in the body's text, before a code element.
            {"a page that only mentions charset",
             "<html>\r\n<head>\r\n\r\n</head>\r\n<body>\r\n<p>The charset of a page is named in its "
             "<code>head</code>:</p>\r\n"
             "<pre><code>&lt;meta charset=\"utf-8\"&gt;\r\n</code></pre>\r\n</body>",
             "<html lang=\"en\">\r\n<head>" + charsetLine + viewportLine
                 + "\r\n\r\n</head>\r\n<body>\r\n<p>The charset of a page is named in its <code>head</code>:</p>\r\n"
                   "<pre><code>&lt;meta charset=\"utf-8\"&gt;\r\n</code></pre>\r\n</body>",
             {lang, charset, viewport}},
            {"no head: one is made after the html start tag",
             "<html class=\"a\">\r\n<body>x</body>",
             "<html lang=\"en\" class=\"a\">\r\n" + madeHead + "\r\n<body>x</body>",
             {lang, head, charset, viewport}},
            {"no head and no html: after the document type",
             "<!DOCTYPE html>\r\n<p>charset</p>",
             "<!DOCTYPE html>\r\n" + madeHead + "\r\n<p>charset</p>",
             {head, charset, viewport}},
            {"a fragment: in front",
             "<header>x</header>",
             madeHead + "\r\n<header>x</header>",
             {head, charset, viewport}},
            {"a head made holds only what is missing",
             "<meta charset=\"utf-8\"><p>x</p>",
             "<head>" + viewportLine + "\r\n</head>\r\n<meta charset=\"utf-8\"><p>x</p>",
             {head, viewport}},
            {"an html start tag without >",
             "<head>x<html",
             "<head>" + charsetLine + viewportLine + "x<html",
             {charset, viewport}},
        },
        &EnsureHTML5Structure);
}

TEST(Html5Conversion, DeprecatedElements)
{
    const auto rule = [](const char *name) { return ok(name); };
    runTable(
        {
            {"b in both cases",
             "<b>x</b> <B>y</B>",
             "<strong>x</strong> <strong>y</strong>",
             {rule("Converted <b> elements to <strong>")}},
            {"names that only begin like a rule",
             "<br><body><blockquote><button><img><input><iframe><ul><span><strong><small><section><script>"
             "<style><select><sub><sup>",
             "<br><body><blockquote><button><img><input><iframe><ul><span><strong><small><section><script>"
             "<style><select><sub><sup>",
             {}},
            {"center with attributes keeps them after its own style",
             "<center class=\"c\" style=\"color:red\">x</center>",
             "<div style=\"text-align: center;\" class=\"c\" style=\"color:red\">x</div>",
             {rule("Converted <center> elements to styled <div>")}},
            {"font keeps its attributes",
             "<font color=\"red\" face=\"Arial\">x</font>",
             "<span color=\"red\" face=\"Arial\">x</span>",
             {rule("Converted <font> elements to <span>")}},
            {"u, strike, s, tt and big",
             "<u>a</u><strike>b</strike><s>c</s><tt>d</tt><big>e</big>",
             "<span style=\"text-decoration: underline;\">a</span><del>b</del><del>c</del><code>d</code>"
             "<span style=\"font-size: larger;\">e</span>",
             {rule("Converted <u> elements to styled <span>"), rule("Converted <strike> elements to <del>"),
              rule("Converted <s> elements to <del>"), rule("Converted <tt> elements to <code>"),
              rule("Converted <big> elements to styled <span>")}},
            {"a tab after the name leaves the start tag, not the end tag",
             "<i>a</i><i\tclass=\"x\">b</i>",
             "<em>a</em><i\tclass=\"x\">b</em>",
             {rule("Converted <i> elements to <em>")}},
            {"a prefix rule logs without rewriting", "<ttx>", "<ttx>", {rule("Converted <tt> elements to <code>")}},
            {"several tags with attributes, the last without >",
             "<b class=\"a\">x</b><b id=\"c\">y</b><b class=\"z",
             "<strong class=\"a\">x</strong><strong id=\"c\">y</strong><b class=\"z",
             {rule("Converted <b> elements to <strong>")}},
            {"markup in a script string",
             "<script>s=\"<b>\"</script>",
             "<script>s=\"<strong>\"</script>",
             {rule("Converted <b> elements to <strong>")}},
            {"a rule whose only element an earlier rule renamed",
             "<b title=\"<big\">x</b>",
             "<strong title=\"<strongig\">x</strong>",
             {rule("Converted <b> elements to <strong>")}},
        },
        &ConvertDeprecatedElements);
    EXPECT_EQ(ReplaceTagWithAttributes(QStringLiteral("<b title=\"<b\">x</b>"), u"b", u"strong"),
              QStringLiteral("<strong title=\"<strong\">x</b>"));
}

TEST(Html5Conversion, DeprecatedAttributes)
{
    const auto css = [](const char *name) {
        return ok("Converted ") + QLatin1String(name) + QStringLiteral(" attribute to CSS style");
    };
    const auto removed = [](const char *name) {
        return QStringLiteral("warning: Removed deprecated ") + QLatin1String(name) + QStringLiteral(" attribute");
    };
    runTable(
        {
            {"align alone", "<td align=\"center\">", "<td  style=\"text-align: center;\">", {css("align")}},
            {"into a style ending in ;",
             "<td style=\"color: red;\" align=\"left\">",
             "<td style=\"color: red; text-align: left;\" >",
             {css("align")}},
            {"into a style without a final ;",
             "<td style=\"color: red\" align=\"left\">",
             "<td style=\"color: red; text-align: left;\" >",
             {css("align")}},
            {"into an empty style",
             "<td style=\"\" align=\"left\">",
             "<td style=\"; text-align: left;\" >",
             {css("align")}},
            {"into a single-quoted style",
             "<td style='font-family: \"A\"' align=\"left\">",
             "<td style=\"font-family: &quot;A&quot;; text-align: left;\" >",
             {css("align")}},
            {"align then valign in one style",
             "<td align=\"left\" valign=\"top\">",
             "<td  style=\"text-align: left; vertical-align: top;\" >",
             {css("align"), css("valign")}},
            {"valign alone is not align",
             "<td valign=\"top\">",
             "<td  style=\"vertical-align: top;\">",
             {css("valign")}},
            {"bare numbers in pixels, percentages as written",
             "<td width=\"100\" class=\"a\" height=\"50%\">",
             "<td  style=\"width: 100px; height: 50%;\" class=\"a\" >",
             {css("width"), css("height")}},
            {"an empty value", "<td width=\"\">", "<td  style=\"width: ;\">", {css("width")}},
            {"upper case",
             "<TD ALIGN=\"Center\" BGCOLOR=\"#FFF\">",
             "<TD   style=\"background-color: #FFF; text-align: Center;\">",
             {css("bgcolor"), css("align")}},
            {"a neighbour within 50 characters keeps its attribute",
             "<td align=\"left\">a</td><td align=\"right\">b</td>",
             "<td  style=\"text-align: left;\">a</td><td align=\"right\">b</td>",
             {css("align")}},
            {"a neighbour further on is converted",
             "<td align=\"left\">a long cell text, well over fifty characters</td><td align=\"right\">b</td>",
             "<td  style=\"text-align: left;\">a long cell text, well over fifty characters</td>"
             "<td  style=\"text-align: right;\">b</td>",
             {css("align")}},
            {"frameborder is no border", "<iframe frameborder=\"0\">", "<iframe frameborder=\"0\">", {}},
            {"table attributes removed with their spaces",
             "<table border=\"1\"  cellpadding=\"2\" cellspacing=\"3\">",
             "<table>",
             {removed("border"), removed("cellpadding"), removed("cellspacing")}},
            {"legacy bare values",
             "<table border=0 width=100%>",
             "<table  style=\"width: 100%;\">",
             {css("width"), removed("border")}},
            {"spaces around = are no attribute", "<td align = \"x\">", "<td align = \"x\">", {}},
            {"CSS declarations and element names are no attributes",
             "<textarea><p style=\"width: 5px; border: 0\">",
             "<textarea><p style=\"width: 5px; border: 0\">",
             {}},
            {"the viewport's content value",
             "<meta name=\"viewport\" content=\"width=device-width\">",
             "<meta name=\"viewport\" content=\"width=device-width\">",
             {}},
            {"text that reads like an attribute", "<p>Set width=\"5\" now</p>", "<p>Set width=\"5\" now</p>", {}},
            {"a > inside an earlier quoted value",
             "<td title=\"a>b\" align=\"c\">",
             "<td title=\"a>b\"  style=\"text-align: c;\">",
             {css("align")}},
        },
        &RemoveDeprecatedAttributes);
}

// Width and height move into the style only where HTML5 made them obsolete; where it keeps them (and on
// any element not known to have lost them) they stay attributes.
TEST(Html5Conversion, SizesStayWhereHtml5KeepsThem)
{
    const QString width = ok("Converted width attribute to CSS style");
    const QString height = ok("Converted height attribute to CSS style");
    runTable(
        {
            {"media, canvas, frames, embedded objects and inputs keep theirs",
             "<img width=\"100\" src=\"a.png\" height=\"50%\"><video width=\"640\" height=\"360\" controls></video>\r\n"
             "<canvas width=\"600\" height=\"300\"></canvas><iframe src=\"f.html\" width=\"400\" "
             "height=\"300\"></iframe>\r\n"
             "<embed src=\"a.swf\" width=\"10\" height=\"10\"><object data=\"a.svg\" WIDTH=\"20\" "
             "HEIGHT=\"20\"></object>\r\n"
             "<picture><source srcset=\"a.webp\" width=\"100\" height=\"50\"></picture><input type=\"image\" "
             "src=\"b.png\" "
             "width=\"30\" height=\"30\"><svg width=\"10\" height=\"10\"><rect width=\"5\" height=\"5\"/></svg><div "
             "width=\"3\">",
             "<img width=\"100\" src=\"a.png\" height=\"50%\"><video width=\"640\" height=\"360\" controls></video>\r\n"
             "<canvas width=\"600\" height=\"300\"></canvas><iframe src=\"f.html\" width=\"400\" "
             "height=\"300\"></iframe>\r\n"
             "<embed src=\"a.swf\" width=\"10\" height=\"10\"><object data=\"a.svg\" WIDTH=\"20\" "
             "HEIGHT=\"20\"></object>\r\n"
             "<picture><source srcset=\"a.webp\" width=\"100\" height=\"50\"></picture><input type=\"image\" "
             "src=\"b.png\" "
             "width=\"30\" height=\"30\"><svg width=\"10\" height=\"10\"><rect width=\"5\" height=\"5\"/></svg><div "
             "width=\"3\">",
             {}},
            {"a table, both sizes",
             "<TABLE WIDTH=600 HEIGHT=\"400\">",
             "<TABLE  style=\"width: 600px; height: 400px;\" >",
             {width, height}},
            {"a column group", "<colgroup width=\"50%\">", "<colgroup  style=\"width: 50%;\">", {width}},
            {"a column", "<col width=\"20\">", "<col  style=\"width: 20px;\">", {width}},
            {"a row", "<tr height=\"30\">", "<tr  style=\"height: 30px;\">", {height}},
            {"a header cell", "<th width=\"10%\">", "<th  style=\"width: 10%;\">", {width}},
            {"a rule", "<hr width=\"50%\" />", "<hr  style=\"width: 50%;\" />", {width}},
            {"preformatted text", "<pre width=\"80\">x</pre>", "<pre  style=\"width: 80px;\">x</pre>", {width}},
            {"an image in a table cell keeps its size, the cell loses its own",
             "<td width=\"120\"><img src=\"logo.png\" width=\"120\" height=\"60\"></td>",
             "<td  style=\"width: 120px;\"><img src=\"logo.png\" width=\"120\" height=\"60\"></td>",
             {width}},
        },
        &RemoveDeprecatedAttributes);
}

// The clean-up works inside tags only: text, comments, raw text and attribute values stay as written.
TEST(Html5Conversion, CleanupActsInsideTagsOnly)
{
    const struct {
        const char *name;
        QString input, expected;
    } cases[] = {
        {"empty values and runs of spaces in tags; the text between them as written",
         "    <p  class=\"\"   id=\"a\">a  b</p><img alt=\"\">a =\"\"  b\t\t\r\n  x",
         "    <p class id=\"a\">a  b</p><img alt>a =\"\"  b\t\t\r\n  x"},
        {"attribute syntax in body text", "<p>Use #[doc(alias=\"\")] or  x=\"\"  here.</p>",
         "<p>Use #[doc(alias=\"\")] or  x=\"\"  here.</p>"},
        {"values keep their spaces and empty quotes; single quotes and spaced = are not empty double quotes",
         "<input value=\"a  b\" title='' alt = \"\" data-x=\"=&quot;&quot;\"  placeholder='x  =\"\"'>",
         "<input value=\"a  b\" title='' alt = \"\" data-x=\"=&quot;&quot;\" placeholder='x  =\"\"'>"},
        {"an empty value and the spaces around it", "<p a =\"\"  b>", "<p a b>"},
        {"end tags too; tags inside preformatted text, never its text", "<pre>  <b  class=\"\">x  =\"\"</b  ></pre>",
         "<pre>  <b class>x  =\"\"</b ></pre>"},
        {"raw text and comments stay as written",
         "<script  src=\"\">if(x==\"\")  y();</script><style>a  {}</style><textarea>  t=\"\"</textarea>"
         "<title>a  b</title><!--  <p  a=\"\">  -->  <b  >",
         "<script src>if(x==\"\")  y();</script><style>a  {}</style><textarea>  t=\"\"</textarea>"
         "<title>a  b</title><!--  <p  a=\"\">  -->  <b >"},
        {"an unclosed tag and comment at the end", "<p  x=\"\">a<!--  <b  c=\"\">", "<p x>a<!--  <b  c=\"\">"},
        {"an unclosed tag is no tag", "a  <b  c=\"\"", "a  <b  c=\"\""},
    };
    for (const auto &c : cases) {
        QStringList log;
        EXPECT_EQ(CleanupHTML5(c.input, log), c.expected) << c.name;
        EXPECT_EQ(log, QStringList{ok("Cleaned up HTML structure")}) << c.name;
    }
}

// The steps find what they rewrite wherever it lies in a long text: before, across and after the blocks
// their searches screen at once.
TEST(Html5Conversion, StepsFindMarkupAtEveryOffset)
{
    for (int k = 0; k < 40; ++k) {
        const QString pad(k, u'x');
        QStringList log;
        EXPECT_EQ(CleanupHTML5(pad + "  <p  class=\"\"  id=\"x" + pad + "\">" + pad + "  x</p  >", log),
                  pad + "  <p class id=\"x" + pad + "\">" + pad + "  x</p >")
            << k;
        EXPECT_EQ(ConvertDeprecatedElements(pad + "<B>t</b><Center>" + pad + "</CENTER>", log),
                  pad + "<strong>t</strong><div style=\"text-align: center;\">" + pad + "</div>")
            << k;
        EXPECT_EQ(RemoveDeprecatedAttributes(pad + "<td " + pad + " BGCOLOR=red>", log),
                  pad + "<td " + pad + "  style=\"background-color: red;\">")
            << k;
        EXPECT_EQ(CleanupHTML5(pad + "  <!--  a  -->  <b  >", log), pad + "  <!--  a  -->  <b >") << k;
    }
}

TEST(Html5Conversion, SemanticHints)
{
    const struct {
        const char *text;
        QStringList hints;
    } cases[] = {
        {"<div id=\"Header\"></div><div class=\"header\">",
         {QStringLiteral("info: Consider replacing header div with <header> element")}},
        {"<div class=\"site-header\">", {}},
        {"<div id=\"navbar\"><div class=\"navigation\">",
         {QStringLiteral("info: Consider replacing navigation div with <nav> element")}},
        {"<div id=\"footer\"><article><p>the sidebar</p>",
         {QStringLiteral("info: Consider replacing footer div with <footer> element"),
          QStringLiteral("info: Consider using <aside> for sidebar content"),
          QStringLiteral("info: Consider using <article> for article content")}},
    };
    for (const auto &c : cases) {
        QStringList log;
        AddSemanticSuggestions(QString::fromUtf8(c.text), log);
        EXPECT_EQ(log, c.hints) << c.text;
    }
}

TEST(Html5Conversion, PipelineRunsEveryStepAndLogsOneRun)
{
    QStringList log = {QStringLiteral("success: an earlier run")};
    Html5Conversion result = ConvertToHTML5(QString(), log);
    EXPECT_FALSE(result.error);
    EXPECT_EQ(result.text, "<!DOCTYPE html>\r\n<head>" + charsetLine + viewportLine + "\r\n</head>\r\n");
    EXPECT_EQ(log,
              (QStringList{ok("Added HTML5 DOCTYPE declaration"), ok("Added head element"),
                           ok("Added UTF-8 charset declaration"), ok("Added responsive viewport meta tag"),
                           ok("Cleaned up HTML structure")}));

    result = ConvertToHTML5(QStringLiteral("<html><head></head><body><center><b>Hi</b></center>"
                                           "<table border=\"1\"><tr><td align=\"right\">1</td></tr></table>"
                                           "<pre>  if(x==\"\")</pre></body></html>"),
                            log);
    EXPECT_EQ(
        result.text,
        QStringLiteral("<!DOCTYPE html>\r\n<html lang=\"en\"><head>\r\n    <meta charset=\"UTF-8\">\r\n    <meta "
                       "name=\"viewport\" content=\"width=device-width, initial-scale=1.0\"></head><body><div "
                       "style=\"text-align: center;\"><strong>Hi</strong></div><table><tr><td style=\"text-align: "
                       "right;\">1</td></tr></table><pre>  if(x==\"\")</pre></body></html>"));
    EXPECT_EQ(log.size(), 9);
    EXPECT_EQ(log.last(), ok("Cleaned up HTML structure"));
}

TEST(Html5Conversion, AFailingStepGivesBackTheInput)
{
    const QString input = QStringLiteral("<html><b>x</b>");
    setConversionStepProbe([](const QString &step) {
        if (step == QLatin1String("RemoveDeprecatedAttributes"))
            throw AppError(QStringLiteral("out of memory"));
    });
    QStringList log;
    const Html5Conversion result = ConvertToHTML5(input, log);
    setConversionStepProbe({});
    EXPECT_EQ(result.text, input);
    EXPECT_EQ(result.error, QStringLiteral("out of memory"));
    EXPECT_EQ(log,
              (QStringList{ok("Added HTML5 DOCTYPE declaration"), ok("Added lang attribute to html element"),
                           ok("Added head element"), ok("Added UTF-8 charset declaration"),
                           ok("Added responsive viewport meta tag"), ok("Converted <b> elements to <strong>")}));
}

TEST(Html5Conversion, SummaryAndSmallHelpers)
{
    EXPECT_EQ(conversionSummaryText({}), QStringLiteral("HTML5 conversion completed with no changes needed."));
    EXPECT_EQ(conversionSummaryText({QStringLiteral("success: a"), QStringLiteral("info: ")}),
              QStringLiteral("HTML5 Conversion Summary:\r\n\r\n\u2022 success: a\r\n\u2022 info: \r\n"));
    EXPECT_EQ(CountOccurrences(u"aAaa", u"aa"), 2);
    EXPECT_EQ(html5StructureStatus(QStringLiteral("<!DOCTYPE html>\n<HTML>\n<head>\n<body>")),
              QStringLiteral("HTML5 document structure is valid"));
    EXPECT_EQ(html5StructureStatus(QStringLiteral("<html>")),
              QStringLiteral("HTML5 Validation: Missing HTML5 DOCTYPE declaration; Missing <head> element; Missing "
                             "<body> element"));
}

// The visible text of a page: tags dropped, white space runs made one space.
QString visibleText(const QString &html)
{
    QString out;
    bool inTag = false;
    for (const QChar c : html) {
        if (c == u'<')
            inTag = true;
        else if (c == u'>')
            inTag = false;
        else if (!inTag)
            out += c.isSpace() ? QChar(u' ') : c;
    }
    return out.simplified();
}

TEST(Html5Conversion, CorpusLegacyPagesKeepTheirText)
{
    for (const char *name : {"legacy-html4.html", "legacy-xhtml-latin1.html"}) {
        const QString page = DocumentFile::read(corpusPath(QLatin1String(name))).text;
        QStringList log;
        const Html5Conversion result = ConvertToHTML5(page, log);
        ASSERT_FALSE(result.error) << name;
        const QString &t = result.text;
        EXPECT_TRUE(t.contains(QLatin1String("<!DOCTYPE html>")) && !t.contains(QLatin1String("DTD XHTML"))) << name;
        EXPECT_TRUE(t.contains(QLatin1String("<html lang=\"en\""))) << name;
        EXPECT_TRUE(t.contains(QLatin1String("name=\"viewport\""))) << name;
        for (const char *gone : {" bgcolor=", " cellpadding=", " cellspacing=", " border=", " valign="})
            EXPECT_FALSE(t.contains(QLatin1String(gone), Qt::CaseInsensitive)) << name << gone;
        EXPECT_EQ(visibleText(t), visibleText(page)) << name;
        EXPECT_TRUE(log.contains(ok("Converted XHTML 1.0 Transitional DOCTYPE to HTML5"))) << name;
        EXPECT_EQ(log.last(), ok("Cleaned up HTML structure")) << name;
        // The viewport line follows the head's start tag; the page's own charset declaration is enough.
        // The pages' line ends are LF: the added line has one too.
        EXPECT_TRUE(t.contains("<head>" + lf(viewportLine) + "<meta http-equiv=\"Content-Type\"")) << name;
        EXPECT_FALSE(t.contains(lf(charsetLine))) << name;
        EXPECT_FALSE(t.contains(QLatin1Char('\r'))) << name;
        // Images keep their sizes as attributes; the table cells' sizes move into their style.
        const QString imageSize = QStringLiteral("width=\"24\" height=\"24\"");
        EXPECT_EQ(t.count(imageSize), page.count(imageSize)) << name;
        EXPECT_FALSE(t.contains(QLatin1String("width: 24px"))) << name;
        EXPECT_EQ(t.contains(QLatin1String("<td style=\"width: 120px;\">")),
                  page.contains(QLatin1String("<td width=\"120\">")))
            << name;
    }
    EXPECT_EQ(DocumentFile::read(corpusPath(QStringLiteral("legacy-xhtml-latin1.html")))
                  .text.count(QStringLiteral("width=\"24\"")),
              4)
        << "the fixture the image sizes are checked on";
}

// The lines the conversion adds take the line end the page mostly uses.
TEST(Html5Conversion, AddedLinesTakeThePagesLineEnds)
{
    const struct {
        const char *name;
        const char *input;
        const char *expected;
    } cases[] = {
        {"LF", "<html>\n<body>\n<p>x</p>\n</body>\n</html>\n",
         "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n    <meta charset=\"UTF-8\">\n"
         "    <meta name=\"viewport\" content=\"width=device-width, "
         "initial-scale=1.0\">\n</head>\n<body>\n<p>x</p>\n</body>\n</html>\n"},
        {"CR LF", "<html>\r\n<head>\r\n<title>t</title>\r\n</head>\r\n</html>\r\n",
         "<!DOCTYPE html>\r\n<html lang=\"en\">\r\n<head>\r\n    <meta charset=\"UTF-8\">\r\n"
         "    <meta name=\"viewport\" content=\"width=device-width, "
         "initial-scale=1.0\">\r\n<title>t</title>\r\n</head>\r\n</html>\r\n"},
        {"mostly LF", "<html>\n<head>\r\n<title>t</title>\n</head>\n</html>",
         "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n    <meta charset=\"UTF-8\">\n"
         "    <meta name=\"viewport\" content=\"width=device-width, "
         "initial-scale=1.0\">\r\n<title>t</title>\n</head>\n</html>"},
        {"no line end", "<p>x</p>",
         "<!DOCTYPE html>\r\n<head>\r\n    <meta charset=\"UTF-8\">\r\n"
         "    <meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">\r\n</head>\r\n<p>x</p>"},
    };
    for (const auto &c : cases) {
        QStringList log;
        const Html5Conversion result = ConvertToHTML5(QString::fromUtf8(c.input), log);
        ASSERT_FALSE(result.error) << c.name;
        EXPECT_EQ(result.text, QString::fromUtf8(c.expected)) << c.name;
    }
}

// Where two texts first differ, for a readable failure on a long page.
QString firstDifference(const QString &a, const QString &b)
{
    qsizetype i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    if (i == a.size() && i == b.size())
        return QStringLiteral("equal");
    return QStringLiteral("at %1: \"%2\" against \"%3\"").arg(i).arg(a.mid(i, 80), b.mid(i, 80));
}

// An HTML5 page keeps every byte but what its tags held to clean and its <i> elements (the page's icons),
// which become <em>: its text (code samples with "=\"\"" and runs of spaces included) is the page's own.
TEST(Html5Conversion, CorpusHtml5PageKeepsItsText)
{
    const QString page = DocumentFile::read(corpusPath(QStringLiteral("rust-book-print.html"))).text;
    QString expected = page;
    ASSERT_EQ(expected.count(QStringLiteral("<meta name=\"description\" content=\"\">")), 1);
    expected.replace(QStringLiteral("<meta name=\"description\" content=\"\">"),
                     QStringLiteral("<meta name=\"description\" content>"));
    const qsizetype icons = expected.count(QStringLiteral("<i "));
    ASSERT_GT(icons, 0);
    ASSERT_EQ(expected.count(QStringLiteral("</i>")), icons);
    expected.replace(QStringLiteral("<i "), QStringLiteral("<em "))
        .replace(QStringLiteral("</i>"), QStringLiteral("</em>"));
    QStringList log;
    const Html5Conversion result = ConvertToHTML5(page, log);
    ASSERT_FALSE(result.error);
    EXPECT_TRUE(result.text == expected) << firstDifference(result.text, expected).toStdString();
    EXPECT_EQ(log.filter(QStringLiteral("success: ")),
              (QStringList{ok("Converted <i> elements to <em>"), ok("Cleaned up HTML structure")}))
        << "hints only";
}

} // namespace
