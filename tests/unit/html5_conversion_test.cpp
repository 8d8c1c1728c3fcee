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
            {"XHTML 1.1 without a system identifier", "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\">",
             "<!DOCTYPE html>", {ok("Converted XHTML 1.1 DOCTYPE to HTML5")}},
            {"two types, logged in table order",
             "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\"><!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">",
             "<!DOCTYPE html><!DOCTYPE html>",
             {ok("Converted HTML 4.01 Strict DOCTYPE to HTML5"), ok("Converted XHTML 1.1 DOCTYPE to HTML5")}},
            {"already HTML5", "<!DOCTYPE html>\r\n<p>", "<!DOCTYPE html>\r\n<p>", {}},
            {"HTML 3.2 is left alone", "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\"><p>",
             "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\"><p>", {}},
            {"a legacy type without its > is left and not logged", "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\"",
             "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\"", {}},
            {"none: added in front", "<p>x</p>", "<!DOCTYPE html>\r\n<p>x</p>", {ok("Added HTML5 DOCTYPE declaration")}},
            {"one inside a comment counts", "<!-- <!doctype x> --><p>", "<!-- <!doctype x> --><p>", {}},
        },
        &ConvertDoctype);
}

TEST(Html5Conversion, DocumentStructure)
{
    const QString lang = ok("Added lang attribute to html element");
    const QString charset = ok("Added UTF-8 charset declaration");
    const QString viewport = ok("Added responsive viewport meta tag");
    runTable(
        {
            {"a plain page", "<html>\r\n<head>\r\n<title>t</title>",
             "<html lang=\"en\">\r\n<head>" + charsetLine + viewportLine + "\r\n<title>t</title>", {lang, charset, viewport}},
            {"capitals: the html tag keeps them, the head tag is written in lower case", "<HTML><HEAD></HEAD>",
             "<HTML lang=\"en\"><head>" + charsetLine + viewportLine + "</HEAD>", {lang, charset, viewport}},
            {"other attributes follow the language", "<html class=\"a\">", "<html lang=\"en\" class=\"a\">", {lang}},
            {"xml:lang counts as a language", "<html xml:lang=\"de\">", "<html xml:lang=\"de\">", {}},
            {"a head start tag with attributes", "<html lang=\"de\"><head profile=\"p\">\r\n",
             "<html lang=\"de\"><head profile=\"p\">" + charsetLine + viewportLine + "\r\n", {charset, viewport}},
            {"a header element is no head", "<header>x</header>", "<header>x</header>", {}},
            {"a content-type charset: only the viewport, after that tag",
             "<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\" /><title>",
             "<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\" />" + viewportLine
                 + "<title>",
             {viewport}},
            {"two heads both get the charset line, the viewport follows the first", "<head>A<!--<head>-->",
             "<head>" + charsetLine + viewportLine + "A<!--<head>" + charsetLine + "-->", {charset, viewport}},
            {"a viewport already there", "<head><meta name=\"viewport\" content=\"x\">",
             "<head>" + charsetLine + "<meta name=\"viewport\" content=\"x\">", {charset}},
            {"a fragment gets nothing", "<p>x</p>", "<p>x</p>", {}},
            {"an html start tag without >", "<head>x<html", "<head>" + charsetLine + viewportLine + "x<html",
             {charset, viewport}},
        },
        &EnsureHTML5Structure);
}

TEST(Html5Conversion, DeprecatedElements)
{
    const auto rule = [](const char *name) { return ok(name); };
    runTable(
        {
            {"b in both cases", "<b>x</b> <B>y</B>", "<strong>x</strong> <strong>y</strong>",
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
            {"font keeps its attributes", "<font color=\"red\" face=\"Arial\">x</font>",
             "<span color=\"red\" face=\"Arial\">x</span>", {rule("Converted <font> elements to <span>")}},
            {"u, strike, s, tt and big", "<u>a</u><strike>b</strike><s>c</s><tt>d</tt><big>e</big>",
             "<span style=\"text-decoration: underline;\">a</span><del>b</del><del>c</del><code>d</code>"
             "<span style=\"font-size: larger;\">e</span>",
             {rule("Converted <u> elements to styled <span>"), rule("Converted <strike> elements to <del>"),
              rule("Converted <s> elements to <del>"), rule("Converted <tt> elements to <code>"),
              rule("Converted <big> elements to styled <span>")}},
            {"a tab after the name leaves the start tag, not the end tag", "<i>a</i><i\tclass=\"x\">b</i>",
             "<em>a</em><i\tclass=\"x\">b</em>", {rule("Converted <i> elements to <em>")}},
            {"a prefix rule logs without rewriting", "<ttx>", "<ttx>", {rule("Converted <tt> elements to <code>")}},
            {"several tags with attributes, the last without >", "<b class=\"a\">x</b><b id=\"c\">y</b><b class=\"z",
             "<strong class=\"a\">x</strong><strong id=\"c\">y</strong><b class=\"z",
             {rule("Converted <b> elements to <strong>")}},
            {"markup in a script string", "<script>s=\"<b>\"</script>", "<script>s=\"<strong>\"</script>",
             {rule("Converted <b> elements to <strong>")}},
            {"a rule whose only element an earlier rule renamed", "<b title=\"<big\">x</b>",
             "<strong title=\"<strongig\">x</strong>", {rule("Converted <b> elements to <strong>")}},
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
            {"into a style ending in ;", "<td style=\"color: red;\" align=\"left\">",
             "<td style=\"color: red; text-align: left;\" >", {css("align")}},
            {"into a style without a final ;", "<td style=\"color: red\" align=\"left\">",
             "<td style=\"color: red; text-align: left;\" >", {css("align")}},
            {"into an empty style", "<td style=\"\" align=\"left\">", "<td style=\"; text-align: left;\" >",
             {css("align")}},
            {"into a single-quoted style", "<td style='font-family: \"A\"' align=\"left\">",
             "<td style=\"font-family: &quot;A&quot;; text-align: left;\" >", {css("align")}},
            {"align then valign in one style", "<td align=\"left\" valign=\"top\">",
             "<td  style=\"text-align: left; vertical-align: top;\" >", {css("align"), css("valign")}},
            {"valign alone is not align", "<td valign=\"top\">", "<td  style=\"vertical-align: top;\">",
             {css("valign")}},
            {"bare numbers in pixels, percentages as written", "<img width=\"100\" src=\"a.png\" height=\"50%\">",
             "<img  style=\"width: 100px; height: 50%;\" src=\"a.png\" >", {css("width"), css("height")}},
            {"an empty value", "<td width=\"\">", "<td  style=\"width: ;\">", {css("width")}},
            {"upper case", "<TD ALIGN=\"Center\" BGCOLOR=\"#FFF\">",
             "<TD   style=\"background-color: #FFF; text-align: Center;\">", {css("bgcolor"), css("align")}},
            {"a neighbour within 50 characters keeps its attribute", "<td align=\"left\">a</td><td align=\"right\">b</td>",
             "<td  style=\"text-align: left;\">a</td><td align=\"right\">b</td>", {css("align")}},
            {"a neighbour further on is converted",
             "<td align=\"left\">a long cell text, well over fifty characters</td><td align=\"right\">b</td>",
             "<td  style=\"text-align: left;\">a long cell text, well over fifty characters</td>"
             "<td  style=\"text-align: right;\">b</td>",
             {css("align")}},
            {"frameborder is no border", "<iframe frameborder=\"0\">", "<iframe frameborder=\"0\">", {}},
            {"table attributes removed with their spaces", "<table border=\"1\"  cellpadding=\"2\" cellspacing=\"3\">",
             "<table>", {removed("border"), removed("cellpadding"), removed("cellspacing")}},
            {"legacy bare values", "<table border=0 width=100%>", "<table  style=\"width: 100%;\">",
             {css("width"), removed("border")}},
            {"spaces around = are no attribute", "<td align = \"x\">", "<td align = \"x\">", {}},
            {"CSS declarations and element names are no attributes",
             "<textarea><p style=\"width: 5px; border: 0\">", "<textarea><p style=\"width: 5px; border: 0\">", {}},
            {"the viewport's content value", "<meta name=\"viewport\" content=\"width=device-width\">",
             "<meta name=\"viewport\" content=\"width=device-width\">", {}},
            {"text that reads like an attribute", "<p>Set width=\"5\" now</p>", "<p>Set width=\"5\" now</p>", {}},
            {"a > inside an earlier quoted value", "<td title=\"a>b\" align=\"c\">",
             "<td title=\"a>b\"  style=\"text-align: c;\">", {css("align")}},
        },
        &RemoveDeprecatedAttributes);
}

TEST(Html5Conversion, CleanupLeavesCodeAndCommentsAlone)
{
    QStringList log;
    EXPECT_EQ(CleanupHTML5(QStringLiteral("    <p class=\"\">a  b</p><img alt=\"\">a =\"\"  b\t\t\r\n  x"), log),
              QStringLiteral(" <p class>a b</p><img alt>a b\t\t\r\n x"));
    EXPECT_EQ(log, QStringList{ok("Cleaned up HTML structure")});

    const QString raw = QStringLiteral(
        "<pre>  x  =\"\"</pre><script>if(x==\"\")  y();</script><!--  c  =\"\" --><textarea>  t</textarea>"
        "<style>a  {}</style><!--  unclosed");
    EXPECT_EQ(CleanupHTML5(raw, log), raw);
    EXPECT_EQ(CleanupHTML5(QStringLiteral("<script  src=\"\">  a  </script  >  b"), log),
              QStringLiteral("<script src>  a  </script > b"));
}

// The steps find what they rewrite wherever it lies in a long text: before, across and after the blocks
// their searches screen at once.
TEST(Html5Conversion, StepsFindMarkupAtEveryOffset)
{
    for (int k = 0; k < 40; ++k) {
        const QString pad(k, u'x');
        QStringList log;
        EXPECT_EQ(CleanupHTML5("<p>" + pad + " a  b =\"\"  c" + pad + "</p>", log), "<p>" + pad + " a b c" + pad + "</p>")
            << k;
        EXPECT_EQ(ConvertDeprecatedElements(pad + "<B>t</b><Center>" + pad + "</CENTER>", log),
                  pad + "<strong>t</strong><div style=\"text-align: center;\">" + pad + "</div>")
            << k;
        EXPECT_EQ(RemoveDeprecatedAttributes(pad + "<td " + pad + " BGCOLOR=red>", log),
                  pad + "<td " + pad + "  style=\"background-color: red;\">")
            << k;
        EXPECT_EQ(CleanupHTML5(pad + "  <!--  a  -->  b", log), pad + " <!--  a  --> b") << k;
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
    EXPECT_EQ(result.text, QStringLiteral("<!DOCTYPE html>\r\n"));
    EXPECT_EQ(log, (QStringList{ok("Added HTML5 DOCTYPE declaration"), ok("Cleaned up HTML structure")}));

    result = ConvertToHTML5(QStringLiteral("<html><head></head><body><center><b>Hi</b></center>"
                                           "<table border=\"1\"><tr><td align=\"right\">1</td></tr></table>"
                                           "<pre>  if(x==\"\")</pre></body></html>"),
                            log);
    EXPECT_EQ(result.text,
              QStringLiteral("<!DOCTYPE html>\r\n<html lang=\"en\"><head>\r\n <meta charset=\"UTF-8\">\r\n <meta "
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
    EXPECT_EQ(log, (QStringList{ok("Added HTML5 DOCTYPE declaration"), ok("Added lang attribute to html element"),
                                ok("Converted <b> elements to <strong>")}));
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
    }
}

} // namespace
