// The HTML5 conversion's text steps: document type and structure, elements, attributes, hints, clean-up,
// the pipeline and its log, over tables of exact cases and the corpus's legacy pages.
#include "document/document_file.h"
#include "document/page_files.h"
#include "document/page_sheets.h"
#include "html/html5_conversion.h"
#include "html/html5_conversion_sheets.h"
#include "platform/errors.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>

namespace {

using testsupport::corpusPath;

// Starts with its own line break and a four-space indent and ends without a break, so a step can
// insert it right after the head's start tag: whatever followed the tag then follows the new line
// unchanged. The line end is CR LF, the one used for a page that has no line end of its own. Pages
// of LF are compared through lf().
const QString viewportLine =
    QStringLiteral("\r\n    <meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">");
// Has the same shape as viewportLine. Where both are missing the expected texts join them as
// charsetLine + viewportLine, so the order charset first, viewport second is part of what the
// tables check.
const QString charsetLine = QStringLiteral("\r\n    <meta charset=\"UTF-8\">");

// Gives an expected line the line ends of an LF page. The corpus test uses it on viewportLine and
// charsetLine, which are written with CR LF.
QString lf(QString text)
{
    // QString::replace changes the string it is called on. The parameter is taken by value, so
    // that is the function's own copy and the shared constants keep their CR LF. A carriage return
    // without a line feed after it would stay.
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// One row of a step's table: the text given, the text wanted and the log wanted. An empty log is a
// claim too: the step must stay silent on that input.
struct Case {
    // Printed when the row fails; the rows of a table share one pair of checks, so this is what
    // tells them apart.
    const char *name;
    QString input;
    QString expected;
    // The wanted entries in full and in order, prefix included ("success: ", "warning: ", "info:
    // "). Leaving out an entry the step does write fails the row.
    QStringList log;
};

// Builds the entry a step logs for something it did, so the tables spell out the message without
// its "success: " prefix.
QString ok(const char *message)
{
    return QStringLiteral("success: ") + QString::fromUtf8(message);
}

// Takes the step as a std::function so that a conversion function, the local attributeStep and a
// lambda that reads the sheet back can all be passed. A step returns the new text and appends its
// entries to the log it is handed.
void runTable(const std::vector<Case> &cases, const std::function<QString(const QString &, QStringList &)> &step)
{
    for (const Case &c : cases) {
        // A new log for each row: the steps append, so a shared one would carry the entries of
        // earlier rows into later comparisons.
        QStringList log;
        // This call is what fills the log, so it has to come before the log is compared. Both
        // checks are EXPECT and not ASSERT: a failing row is reported and the rows after it still
        // run.
        EXPECT_EQ(step(c.input, log), c.expected) << c.name;
        EXPECT_EQ(log, c.log) << c.name;
    }
}

TEST(Html5Conversion, DocumentType)
{
    const QString transitional = QStringLiteral("Converted HTML 4.01 Transitional DOCTYPE to HTML5");
    // Rows with an empty log and an unchanged text are the limits of the step: a type without its
    // > and one inside a comment are left alone, and no second document type is added for them
    // either. Where a new one is added or moved to the front it brings a line end with it, so
    // "<p>x</p>" becomes "<!DOCTYPE html>", CR LF, "<p>x</p>".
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
            {"other legacy types: HTML 4.0, 3.2, 2.0, framesets, a browser's own",
             "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\"><!DOCTYPE HTML PUBLIC "
             "\"-//W3C//DTD HTML 4.0 Frameset//EN\" \"http://www.w3.org/TR/REC-html40/frameset.dtd\">"
             "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\"><!doctype html public '-//IETF//DTD HTML "
             "2.0//EN'>"
             "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Frameset//EN\"><!DOCTYPE HTML PUBLIC "
             "\"-//Netscape Comm. Corp.//DTD HTML//EN\"><!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\"><p>",
             "<!DOCTYPE html><!DOCTYPE html><!DOCTYPE html><!DOCTYPE html><!DOCTYPE html><!DOCTYPE html>"
             "<!DOCTYPE html><p>",
             {ok("Converted HTML 4.0 Transitional DOCTYPE to HTML5"),
              ok("Converted HTML 4.0 Frameset DOCTYPE to HTML5"), ok("Converted HTML 3.2 Final DOCTYPE to HTML5"),
              ok("Converted HTML 2.0 DOCTYPE to HTML5"), ok("Converted HTML 4.01 Frameset DOCTYPE to HTML5"),
              ok("Converted HTML DOCTYPE to HTML5"), ok("Converted HTML 4.0 DOCTYPE to HTML5")}},
            {"a system identifier alone is not legacy",
             "<!DOCTYPE html SYSTEM \"about:legacy-compat\"><p>",
             "<!DOCTYPE html SYSTEM \"about:legacy-compat\"><p>",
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
            {"after a base element: the new one goes in front, where the parser reads it",
             "<BASE HREF=\"x/\">\r\n<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\r\n<HTML>",
             "<!DOCTYPE html>\r\n<BASE HREF=\"x/\">\r\n<HTML>",
             {ok("Converted HTML 4.0 Transitional DOCTYPE to HTML5"),
              ok("Moved the DOCTYPE before the page's first element, where the parser reads it")}},
            {"an HTML5 one after an element moves too",
             "<base href=\"x/\"><!DOCTYPE html><p>",
             "<!DOCTYPE html>\r\n<base href=\"x/\"><p>",
             {ok("Moved the DOCTYPE before the page's first element, where the parser reads it")}},
            {"an XML declaration before it goes, named",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\">\n<html>",
             "<!DOCTYPE html>\n<html>",
             {ok("Converted XHTML 1.1 DOCTYPE to HTML5"),
              ok("Removed the XML declaration before the DOCTYPE (<?xml version=\"1.0\" encoding=\"UTF-8\"?>)")}},
            {"an XML declaration without a doctype: the new one takes its place",
             "<?xml version=\"1.0\"?>\r\n<html>",
             "<!DOCTYPE html>\r\n<html>",
             {ok("Removed the XML declaration before the DOCTYPE (<?xml version=\"1.0\"?>)"),
              ok("Added HTML5 DOCTYPE declaration")}},
            {"a comment before the doctype leaves it first",
             "<!-- c --><!DOCTYPE html><p>",
             "<!-- c --><!DOCTYPE html><p>",
             {}},
        },
        &ConvertDoctype);
}

// Pins down what counts as a declaration. With a head present, a charset in the body does not
// count and one is added to the head. With no head, the meta in front of the text does count, and
// the head that is made holds the viewport line alone. Text, comments, scripts, titles and
// attribute values that mention the words count for nothing.
TEST(Html5Conversion, DocumentStructure)
{
    // These four entries are logged in this order, language, head, charset, viewport, whichever of
    // them apply to a page. A fragment without an html element gets no language entry, because
    // there is no tag to carry the attribute.
    const QString lang = ok("Added lang attribute to html element");
    const QString head = ok("Added head element");
    const QString charset = ok("Added UTF-8 charset declaration");
    const QString viewport = ok("Added responsive viewport meta tag");
    // The head the step makes when a page has none. Unlike lines put into an existing head it ends
    // with a line break before its end tag; the break after the end tag is written out in the
    // rows, since what stands around the head differs between them.
    const QString madeHead = "<head>" + charsetLine + viewportLine + "\r\n</head>";
    // Where the new text lands depends on what the page has: after the head's start tag, else in a
    // new head after the html start tag, else after the document type, else in front. The last row
    // holds an html tag that the text ends inside: it is no tag, so it gets no lang, while the
    // head before it is still filled.
    runTable(
        {
            {"a plain page",
             "<html>\r\n<head>\r\n<title>t</title>",
             "<html lang=\"en\">\r\n<head>" + charsetLine + viewportLine + "\r\n<title>t</title>",
             {lang, charset, viewport}},
            {"capitals: the html and head tags keep them",
             "<HTML><HEAD></HEAD>",
             "<HTML lang=\"en\"><HEAD>" + charsetLine + viewportLine + "</HEAD>",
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

// "Converted 2 <b> elements to <strong>".
QString elements(int n, const char *name, const char *into)
{
    // The name is passed bare and gets its angle brackets here, while the target is passed as the
    // log words it, as "<strong>" or "styled <div>". elements(1, "u", "styled <span>") gives
    // "success: Converted 1 <u> element to styled <span>". The three texts go in with one arg
    // call, which fills them in a single pass.
    return QStringLiteral("success: Converted %1 <%2> element%3 to %4")
        .arg(n)
        .arg(QLatin1String(name), QLatin1String(n == 1 ? "" : "s"), QLatin1String(into));
}

// The count is of attributes, not of elements: a cell with width and height and a second one with
// height alone give converted(1, "width") and converted(2, "height").
QString converted(int n, const char *attribute)
{
    return QStringLiteral("success: Converted %1 %2 attribute%3 to CSS style")
        .arg(n)
        .arg(QLatin1String(attribute))
        .arg(n == 1 ? "" : "s");
}
// For attributes taken out with no declaration in their place, because their value means nothing
// to the engine or asks for what is drawn anyway: an empty bgcolor, border 0 on a table, a centred
// rule.
QString removed(int n, const char *attribute)
{
    return QStringLiteral("success: Removed %1 %2 attribute%3 without effect")
        .arg(n)
        .arg(QLatin1String(attribute))
        .arg(n == 1 ? "" : "s");
}
// For attributes that stay in the page as written. It is a warning and not a success, and the rows
// that expect it have the attribute in their expected text as well.
QString kept(int n, const char *attribute)
{
    return QStringLiteral("warning: Kept %1 %2 attribute%3 that no CSS draws the same way")
        .arg(n)
        .arg(QLatin1String(attribute))
        .arg(n == 1 ? "" : "s");
}
// The info line naming the values of an engine's own the page now holds: whose they are, and what.
QString engine(const char *whose, const char *values)
{
    // The owner is passed in the possessive, "this engine's" or "this engine's and Firefox's",
    // because the sentence goes on with "own values". The second text is the list of values with
    // what they were written for, joined by semicolons where there are several.
    return QStringLiteral("info: Wrote %1 own values, where no standard value draws the same: %2")
        .arg(QLatin1String(whose), QLatin1String(values));
}

// The attribute step's page read back the way its sheet draws it: the sheet's style element (ended by
// CR LF) is taken out, and each of its classes on a tag becomes a style attribute holding that class's
// declarations (and a "cells" attribute those it gives a table's own cells). The sheet's other rules are
// answered in otherRules. A case then shows what each element is given, where it stood.
QString readBackSheet(const QString &page, QStringList *otherRules = nullptr)
{
    // Works on a copy, because the sheet is cut out of it before the classes are replaced. A page
    // without such a sheet comes back unchanged, so steps that wrote none can be compared through
    // the same function.
    QString text = page;
    // The conversion writes its sheet with the page's line end, and the first two lines of the
    // sheet show which one that is. Without a CR LF sheet this says LF, which does no harm where
    // there is no sheet at all: the search below then finds nothing.
    const QString eol =
        page.contains(QLatin1String("<style>\r\n@layer legacy {")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    // The exact frame of the sheet. The tail cannot match at a rule's own closing brace: after
    // that brace and its line end comes another rule or the layer's brace, not the style end tag.
    const QString head = "<style>" + eol + "@layer legacy {" + eol, tail = "}" + eol + "</style>";
    const qsizetype open = text.indexOf(head);
    if (open < 0)
        return text;
    const qsizetype close = text.indexOf(tail, open);
    if (close < 0)
        return text;
    // The sheet holds one rule on a line, so splitting at the line ends gives the rules. The last
    // rule ends with a line end too, and the empty piece after it is skipped.
    const QStringList rules = text.mid(open + head.size(), close - open - head.size()).split(eol, Qt::SkipEmptyParts);
    // The stretch to cut out grows by one line end, the one after the sheet or, failing that, the
    // one before it. The sheet was put in with one line end of its own, so without this the
    // expected texts would show an extra empty line. The test on from keeps mid() from being asked
    // for a place before the text's start.
    qsizetype from = open, to = close + tail.size();
    if (text.mid(to, eol.size()) == eol)
        to += eol.size();
    else if (from >= eol.size() && text.mid(from - eol.size(), eol.size()) == eol)
        from -= eol.size();
    // Has to happen before the classes are looked for: the positions found below are positions in
    // the text without the sheet, and the expected texts of the tables have no sheet in them.
    text.remove(from, to - from);
    // Declarations by class name, such as "legacy-1". A name can be in both maps: a table with a
    // border and cellpadding has declarations of its own and others for its cells.
    QMap<QString, QString> own, cells;
    // Takes numbered classes alone, with the brace right after the number. ".legacy-1 { width:
    // 5px; }" gives the name "legacy-1" and the text "width: 5px;", whereas a rule of
    // ".legacy-image-line" or of something inside a numbered class does not match and ends up in
    // otherRules.
    static const QRegularExpression ownRule(QStringLiteral("^\\.(legacy-\\d+) \\{ (.*) \\}$"));
    // The selector goes from the table over one level (a row group) to the rows and their cells by
    // child steps, which is why the cells of a nested table are not reached. It is matched
    // literally, so a change in how the conversion writes this selector shows up here as a rule
    // left over.
    static const QRegularExpression cellRule(
        QStringLiteral("^\\.(legacy-\\d+) > \\* > tr > :is\\(td, th\\) \\{ (.*) \\}$"));
    // Sorts the rules into three: a class's own, those for a table's cells, and the rest. The rest
    // is dropped silently when the caller passed no list, and appended when it did, so a list used
    // for several pages has to be emptied in between.
    for (const QString &rule : rules) {
        if (const auto m = ownRule.match(rule); m.hasMatch())
            own[m.captured(1)] = m.captured(2);
        else if (const auto c = cellRule.match(rule); c.hasMatch())
            cells[c.captured(1)] = c.captured(2);
        else if (otherRules)
            *otherRules << rule;
    }
    // Matches class attributes in double quotes. One in single quotes keeps its legacy class in
    // the text read back, which is why the row with such an attribute compares the raw result
    // instead.
    static const QRegularExpression classAttribute(QStringLiteral("class=\"([^\"]*)\""));
    QString out;
    // The end of what has been copied to out, as a position in text. The text itself is not
    // changed in the loop, so the positions of the matches stay good.
    qsizetype copied = 0;
    for (auto it = classAttribute.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        // The classes of one attribute, split into the page's own names, the declarations of the
        // legacy classes, and those they give to a table's cells. The order of the names is kept
        // within each list.
        QStringList kept, styles, given;
        for (const QString &name : m.captured(1).split(u' ', Qt::SkipEmptyParts)) {
            // The two inner tests are separate and not an either-or, because one class may stand
            // in both maps and then has to give a style and a cells attribute.
            if (own.contains(name) || cells.contains(name)) {
                if (own.contains(name))
                    styles << own[name];
                if (cells.contains(name))
                    given << cells[name];
            } else {
                kept << name;
            }
        }
        // An attribute without a legacy class is skipped without moving copied on, so it is taken
        // over byte for byte with the next piece or with the rest at the end.
        if (styles.isEmpty() && given.isEmpty())
            continue;
        // What replaces the class attribute, in the fixed order class, style, cells. An element
        // that already had a style attribute is shown with two of them, its own and the one read
        // back. That is no markup the conversion wrote, just how the tables show a class's
        // declarations at the place of the class.
        QStringList attributes;
        if (!kept.isEmpty())
            attributes << QStringLiteral("class=\"%1\"").arg(kept.join(u' '));
        if (!styles.isEmpty())
            attributes << QStringLiteral("style=\"%1\"").arg(styles.join(u' '));
        if (!given.isEmpty())
            attributes << QStringLiteral("cells=\"%1\"").arg(given.join(u' '));
        // Copies the text between the last replaced attribute and this one, then the new
        // attributes. Moving copied to the match's end drops the old attribute.
        out += text.mid(copied, m.capturedStart() - copied) + attributes.join(u' ');
        copied = m.capturedEnd();
    }
    // The rest after the last replaced attribute, or the whole text if none was replaced.
    return out + text.mid(copied);
}

// The attribute step in the form runTable wants, with the sheet read back, so that a row shows the
// declarations on the elements and not class numbers. Rows that are about the sheet itself, its
// place and its class names, call RemoveDeprecatedAttributes directly.
QString attributeStep(const QString &text, QStringList &log)
{
    return readBackSheet(RemoveDeprecatedAttributes(text, log));
}

// Goes through the rules an element must pass before it is renamed: it is a real tag as the parser
// sees it, its end tag is its own, it holds no block where the new element may hold none, and its
// attributes are allowed on the new one. An element that fails stays with both its tags, and a
// warning gives the reason and a count.
TEST(Html5Conversion, DeprecatedElements)
{
    // The count is of center elements that hold a table or a block of a set width, not of the
    // tables. In the row with two center elements one holds text alone, so the entry still says 1
    // and that one gets the standard keyword.
    const QString centredTables = QStringLiteral(
        "info: Centred the tables in 1 of the <center> elements with text-align: -webkit-center, this engine's own "
        "value: no standard value centres them the same");
    // Font sizes are counted from 3 and held within 1 to 7. "+2" gives 5, which is x-large; -5
    // gives -2, held at 1, which is x-small; "9" is held at 7, which is xxx-large. The colour
    // "00ff00" gets the # that CSS needs. In the log the conversions come first, and the entries
    // about elements kept after them.
    runTable(
        {
            {"b in both cases, counted",
             "<b>x</b> <B>y</B>",
             "<strong>x</strong> <strong>y</strong>",
             {elements(2, "b", "<strong>")}},
            {"names that only begin like a rule",
             "<br><body><blockquote><button><img><input><iframe><ul><span><strong><small><section><script>"
             "</script><style></style><select><sub><sup><ttx><fontface>",
             "<br><body><blockquote><button><img><input><iframe><ul><span><strong><small><section><script>"
             "</script><style></style><select><sub><sup><ttx><fontface>",
             {}},
            {"center with attributes: its own style keeps the last word",
             "<center class=\"c\" style=\"color:red; text-align: left\">x</center>",
             "<div class=\"c\" style=\"text-align: center;\" style=\"color:red; text-align: left\">x</div>",
             {elements(1, "center", "styled <div>")}},
            {"center with attributes and no style",
             "<center id=\"a\">x</center>",
             "<div id=\"a\" style=\"text-align: center;\">x</div>",
             {elements(1, "center", "styled <div>")}},
            // The engine's own keyword centres the blocks in a center element too; the standard one does not.
            {"a center holding a table, and one after it holding text",
             "<center><table><tr><td>t</td></tr></table></center><center title=\"a\">x</center>",
             "<div style=\"text-align: -webkit-center;\"><table><tr><td>t</td></tr></table></div>"
             "<div title=\"a\" style=\"text-align: center;\">x</div>",
             {elements(2, "center", "styled <div>"), centredTables}},
            {"a center holding a div given a width",
             "<center><div style=\"width: 50%\">x</div></center>",
             "<div style=\"text-align: -webkit-center;\"><div style=\"width: 50%\">x</div></div>",
             {elements(1, "center", "styled <div>"), centredTables}},
            {"font: color, face and size become its span's style",
             "<font color=\"red\" face=\"Arial, sans-serif\" size=\"5\">x</font>",
             "<span style=\"color: red; font-family: Arial, sans-serif; font-size: x-large;\">x</span>",
             {elements(1, "font", "<span>")}},
            {"font sizes from 3, kept within 1 to 7; legacy colours; other attributes stay",
             "<font size=\"+2\" class=\"k\">a</font><font size=-5>b</font><font size=\"9\" color=\"00ff00\">c</font>",
             "<span class=\"k\" style=\"font-size: x-large;\">a</span><span style=\"font-size: x-small;\">b</span>"
             "<span style=\"color: #00ff00; font-size: xxx-large;\">c</span>",
             {elements(3, "font", "<span>")}},
            {"font values that mean nothing are taken out with nothing in their place",
             "<font color=\"\" size=\"big\" face=\"x;color:red\">y</font><font>z</font>",
             "<span>y</span><span>z</span>",
             {elements(2, "font", "<span>")}},
            {"u, strike, s, tt and big; a style attribute of their own still wins",
             "<u>a</u><strike>b</strike><s>c</s><tt>d</tt><big style=\"color: red\">e</big>",
             "<span style=\"text-decoration: underline;\">a</span><del>b</del><del>c</del><code>d</code>"
             "<span style=\"color: red\" style=\"font-size: larger;\">e</span>",
             {elements(1, "u", "styled <span>"), elements(1, "strike", "<del>"), elements(1, "s", "<del>"),
              elements(1, "tt", "<code>"), elements(1, "big", "styled <span>")}},
            // Tags are read as the parser reads them.
            {"any white space or a / after the name; line breaks in the tags; end tags with spaces",
             "<i\tclass=\"x\">a</i><B\r\n>b</B\r\n><TT/>c</tt ><b\nclass=\"y\"\n>d</b>",
             "<em\tclass=\"x\">a</em><strong\r\n>b</strong\r\n><code/>c</code ><strong\nclass=\"y\"\n>d</strong>",
             {elements(2, "b", "<strong>"), elements(1, "i", "<em>"), elements(1, "tt", "<code>")}},
            // Renamed, an end tag that ends nothing could end an element of the new name.
            {"an end tag that ends nothing stays", "<strong>a x</b> b</strong>", "<strong>a x</b> b</strong>", {}},
            // Renamed, an element would pair otherwise: a center's end tag would end the division in it, a
            // division's end tag the centre, a stray end tag of code the tt.
            {"a center that a division's end tag ends, or whose end tag ends a division",
             "<div><center>a</div>b</center><center><div>c</center>d<center>e</center><tt>f</code>g</tt>",
             "<div><center>a</div>b</center><center><div>c</center>d<div style=\"text-align: center;\">e</div><tt>f"
             "</code>g</tt>",
             {elements(1, "center", "styled <div>"),
              QStringLiteral("warning: Kept 2 <center> elements as written: as <div> elements, another end tag would "
                             "end them, or theirs another <div>"),
              QStringLiteral("warning: Kept 1 <tt> element as written: as <code> elements, another end tag would end "
                             "them, or theirs another <code>")}},
            {"an end tag after its element was ended stays",
             "<table><tr><td><center>a</td></tr></table></center><div>b</div>",
             "<table><tr><td><div style=\"text-align: center;\">a</td></tr></table></center><div>b</div>",
             {elements(1, "center", "styled <div>")}},
            {"a tag the text ends inside is none",
             "<b class=\"a\">x</b><b class=\"z",
             "<strong class=\"a\">x</strong><b class=\"z",
             {elements(1, "b", "<strong>")}},
            // Scripts, style sheets, comments and attribute values come through byte for byte: rewriting a
            // script's string would end it at the quotes of the new markup.
            {"markup in a script, a style sheet, a comment, a title and an attribute value",
             "<script>var s = \"<b>x</b> <center>y</center> <font color=red>f</font>\";</script>"
             "<style>/* <b> */ b { color: red }</style><!-- <center><b>old</b></center> -->"
             "<title><tt>t</tt></title><a title=\"<big>\" href=\"<i>\">x</a><textarea><u>u</u></textarea>",
             "<script>var s = \"<b>x</b> <center>y</center> <font color=red>f</font>\";</script>"
             "<style>/* <b> */ b { color: red }</style><!-- <center><b>old</b></center> -->"
             "<title><tt>t</tt></title><a title=\"<big>\" href=\"<i>\">x</a><textarea><u>u</u></textarea>",
             {}},
            // HTML5 would not allow them under their new names there: a span, strong, em or code holds no
            // block, a span has no attribute but the global ones.
            {"elements holding a block, or with an attribute the new element has not, stay as written",
             "<font color=\"red\"><p>a</p></font><tt><ul><li>x</li></ul></tt><font face=times roman>r</font>"
             "<font id=\"k\" onclick=\"f()\" data-x=\"1\" size=2>b</font>",
             "<font color=\"red\"><p>a</p></font><tt><ul><li>x</li></ul></tt><font face=times roman>r</font>"
             "<span id=\"k\" onclick=\"f()\" data-x=\"1\" style=\"font-size: small;\">b</span>",
             {elements(1, "font", "<span>"),
              QStringLiteral("warning: Kept 1 <font> element as written: they hold blocks (paragraphs, lists, "
                             "tables...), which a <span> may not hold in HTML5"),
              QStringLiteral("warning: Kept 1 <tt> element as written: they hold blocks (paragraphs, lists, "
                             "tables...), which a <code> may not hold in HTML5"),
              QStringLiteral("warning: Kept 1 <font> element as written: they have attributes (roman) that a "
                             "<span> may not have in HTML5")}},
            {"a block after the cell, item or element that ended the font is not in it",
             "<table><tr><td><tt>a<td><p>b</p></table><ul><li><b>c<li><p>d</p></ul><p>f</p><i>e</i>",
             "<table><tr><td><code>a<td><p>b</p></table><ul><li><strong>c<li><p>d</p></ul><p>f</p><em>e</em>",
             {elements(1, "b", "<strong>"), elements(1, "i", "<em>"), elements(1, "tt", "<code>")}},
            // The parser opens an element ended before its end tag again at the next text or inline element (a
            // line break's white space too), where it may then hold blocks; not in another cell.
            {"an element the parser opens again around blocks",
             "<p><tt>x</p>\n<h2>H</h2>\n<ul><li>y</ul><ul><li><b>c<li><p>d</p></ul><i>e</i><p>f</p>"
             "<table><tr><td><tt>g</td><td><p>h</p></td></tr></table>",
             "<p><tt>x</p>\n<h2>H</h2>\n<ul><li>y</ul><ul><li><b>c<li><p>d</p></ul><em>e</em><p>f</p>"
             "<table><tr><td><code>g</td><td><p>h</p></td></tr></table>",
             {elements(1, "i", "<em>"), elements(1, "tt", "<code>"),
              QStringLiteral("warning: Kept 1 <b> element as written: they hold blocks (paragraphs, lists, "
                             "tables...), which a <strong> may not hold in HTML5"),
              QStringLiteral("warning: Kept 1 <tt> element as written: they hold blocks (paragraphs, lists, "
                             "tables...), which a <code> may not hold in HTML5")}},
            {"obsolete elements no rule rewrites are named with their count",
             "<nobr>a</nobr><marquee>m</marquee><nobr>b</nobr><acronym>c</acronym>",
             "<nobr>a</nobr><marquee>m</marquee><nobr>b</nobr><acronym>c</acronym>",
             {QStringLiteral("warning: Kept 1 <acronym> element, obsolete in HTML5"),
              QStringLiteral("warning: Kept 1 <marquee> element, obsolete in HTML5"),
              QStringLiteral("warning: Kept 2 <nobr> elements, obsolete in HTML5")}},
        },
        [](const QString &text, QStringList &log) { return readBackSheet(ConvertDeprecatedElements(text, log)); });
    // The replacement on its own, without the checks around it: start and end tags of the name are
    // renamed, while the "<b" inside a quoted title is an attribute value and stays, also where it
    // stands in a tag that is renamed.
    EXPECT_EQ(ReplaceTagWithAttributes(QStringLiteral("<b title=\"<b\">x</b><b>y</b>"), u"b", u"strong"),
              QStringLiteral("<strong title=\"<b\">x</b><b>y</b>"));
}

// align says where a table, an image or a rule sits, and how the text of other elements is aligned.
TEST(Html5Conversion, AlignPlacesWhatItPlaced)
{
    runTable(
        {
            {"tables: floated left and right, centred by their side margins; their text stays where it was",
             "<table align=\"left\"><table align=RIGHT><table align=\"center\" width=\"90%\">",
             "<table style=\"float: left;\"><table style=\"float: right;\">"
             "<table style=\"margin-left: auto; margin-right: auto; width: 90%;\">",
             {converted(3, "align"), converted(1, "width")}},
            {"images, objects and frames: floats and vertical alignment",
             "<img src=a align=\"top\"><img src=a align=\"middle\"><img src=a align=\"left\"><img src=a align=right>"
             "<img src=a align=absmiddle><img src=a align=center><img src=a align=absbottom><img src=a align=texttop>"
             "<object align=\"right\"></object><iframe align=\"middle\"></iframe><input type=\"IMAGE\" align=\"top\">",
             "<img src=a style=\"vertical-align: top;\"><img src=a style=\"vertical-align: -moz-middle-with-baseline; "
             "vertical-align: -webkit-baseline-middle;\">"
             "<img src=a style=\"float: left;\"><img src=a style=\"float: right;\">"
             "<img src=a style=\"vertical-align: middle;\"><img src=a style=\"vertical-align: middle;\">"
             "<img src=a style=\"vertical-align: bottom;\"><img src=a style=\"vertical-align: text-top;\">"
             "<object style=\"float: right;\"></object><iframe style=\"vertical-align: -moz-middle-with-baseline; "
             "vertical-align: -webkit-baseline-middle;\">"
             "</iframe><input type=\"IMAGE\" style=\"vertical-align: top;\">",
             {converted(11, "align"),
              engine("this engine's and Firefox's",
                     "vertical-align: -webkit-baseline-middle for 2 images, objects or frames without a height, "
                     "after Firefox's own -moz-middle-with-baseline"),
              QStringLiteral("warning: May look different: 1 image of align=\"center\", which Firefox draws with its "
                             "middle on the baseline, a few pixels lower (line 12)")}},
            {"an image's middle on the baseline: lowered by half its height, borders and vspace included",
             "<img src=a align=middle height=\"30\"><img src=a align=middle height=\"21\" border=\"1\" vspace=\"2\">",
             "<img src=a style=\"vertical-align: -15px;\" height=\"30\">"
             "<img src=a style=\"vertical-align: -13.5px; border-width: 1px; border-style: solid; margin-top: 2px; "
             "margin-bottom: 2px;\" height=\"21\">",
             {converted(2, "align"), converted(1, "border"), converted(1, "vspace")}},
            {"an image's bottom and baseline are where it stands anyway; an unknown value means nothing",
             "<img src=a align=\"bottom\"><img src=a align=\"baseline\" alt=\"b\"><img src=a align=\"wide\">",
             "<img src=a><img src=a alt=\"b\"><img src=a>",
             {removed(3, "align")}},
            {"rules: side margins; centred is where a rule stands anyway",
             "<hr align=\"left\" width=\"50%\"><hr align=\"right\"><hr align=\"center\">",
             "<hr style=\"margin-left: 0; margin-right: auto; width: 50%;\">"
             "<hr style=\"margin-left: auto; margin-right: 0;\"><hr>",
             {converted(2, "align"), removed(1, "align"), converted(1, "width")}},
            {"text of headings, paragraphs, divisions and cells",
             "<h2 align=\"center\">a</h2><p align=\"right\">b</p><div align=\"middle\">c</div>"
             "<td align=\"justify\">d</td><li align=\"left\">e</li>",
             "<h2 style=\"text-align: center;\">a</h2><p style=\"text-align: right;\">b</p>"
             "<div style=\"text-align: center;\">c</div><td style=\"text-align: justify;\">d</td>"
             "<li style=\"text-align: left;\">e</li>",
             {converted(5, "align")}},
            // The engine's keywords for divisions and cells also place the tables and narrow blocks inside.
            {"a cell or division holding a table, or a block given a width, keeps the engine's keyword",
             "<table><tr><td align=\"center\"><table><tr><td>x</td></tr></table></td>"
             "<td align=\"right\">y</td></tr></table>"
             "<div align=\"right\"><p style=\"width: 5em\">z</p></div><div align=\"left\">w</div>",
             "<table><tr><td style=\"text-align: -webkit-center;\"><table><tr><td>x</td></tr></table></td>"
             "<td style=\"text-align: right;\">y</td></tr></table>"
             "<div style=\"text-align: -webkit-right;\"><p style=\"width: 5em\">z</p></div>"
             "<div style=\"text-align: left;\">w</div>",
             {converted(4, "align"),
              engine("this engine's",
                     "text-align: -webkit-center for 1 cell or block that places a table or a block of a set width "
                     "in it; text-align: -webkit-right for 1 cell or block that places a table or a block of a set "
                     "width in it")}},
            {"each of the engines' own values is named with what it is written for, and only those written",
             "<div align=\"left\"><table></table></div><td align=\"left\"><p style=\"width: 5em\">x</p>"
             "</td><img src=a align=\"middle\"><div align=\"right\">y</div>",
             "<div style=\"text-align: -webkit-left;\"><table></table></div><td style=\"text-align: -webkit-left;\">"
             "<p style=\"width: 5em\">x</p></td><img src=a style=\"vertical-align: "
             "-moz-middle-with-baseline; vertical-align: -webkit-baseline-middle;\"><div style=\"text-align: "
             "right;\">y</div>",
             {converted(4, "align"),
              engine("this engine's and Firefox's",
                     "text-align: -webkit-left for 2 cells or blocks that place tables or blocks of a set width in "
                     "them; vertical-align: -webkit-baseline-middle for 1 image, object or frame without a height, "
                     "after Firefox's own -moz-middle-with-baseline")}},
            {"a row placing the tables of its cells",
             "<table><tr align=\"center\"><td><table></table></td></tr><tr align=\"center\"><td>x</td></tr></table>",
             "<table><tr style=\"text-align: -webkit-center;\"><td><table></table></td></tr>"
             "<tr style=\"text-align: center;\"><td>x</td></tr></table>",
             {converted(2, "align"),
              engine("this engine's",
                     "text-align: -webkit-center for 1 cell or block that places a table or a block of a set width "
                     "in it")}},
            {"captions take a side; a legend's place and values no CSS draws stay as written",
             "<caption align=\"bottom\">c</caption><legend align=\"right\">l</legend><table align=\"char\">"
             "<caption align=\"left\">d</caption>",
             "<caption style=\"caption-side: bottom;\">c</caption><legend align=\"right\">l</legend>"
             "<table align=\"char\"><caption align=\"left\">d</caption>",
             {converted(1, "align"), kept(3, "align")}},
            {"an input other than an image button is not placed by it",
             "<input type=\"text\" align=\"left\">",
             "<input type=\"text\" align=\"left\">",
             {}},
            {"an empty value means nothing",
             "<p align=\"\">x</p><table align>",
             "<p>x</p><table>",
             {removed(2, "align")}},
        },
        &attributeStep);
}

// The legacy colours, sizes and vertical alignments, as the engine reads their values.
TEST(Html5Conversion, ValuesAreReadAsTheEngineReadsThem)
{
    // A value the colour syntax does not know is read by the legacy rules. In "chucknorris" what
    // is no hex digit counts as 0, the result is padded to three equal parts and the first two
    // digits of each are taken: c0, 00, 00. "#12345" is padded to 123450. Lengths stop at the
    // first character that is no part of the number, so " 12em" becomes 12px. "&#49;0" is read as
    // "10" first.
    runTable(
        {
            {"colours: # colours and names as written, others as the legacy rules read them",
             "<body bgcolor=\"ff0000\" text=\"Navy\"><td bgcolor=\"#0F0\"><td bgcolor=\" #123456 \">"
             "<td bgcolor=\"chucknorris\"><td bgcolor=\"#12345\"><tr bgcolor=\"\"><th bgcolor=\"transparent\">",
             "<body style=\"background-color: #ff0000; color: Navy;\"><td style=\"background-color: #0F0;\">"
             "<td style=\"background-color: #123456;\"><td style=\"background-color: #c00000;\">"
             "<td style=\"background-color: #123450;\"><tr><th>",
             {converted(5, "bgcolor"), removed(2, "bgcolor"), converted(1, "text")}},
            {"lengths: a number in pixels, with its fraction; a percentage; what follows is ignored",
             "<table width=\"600\" height=\"50.5\"><td width=\"100px\" height=\"20%\"><th width=\" 12em\">"
             "<col width=\"30\"><tr height=\"40\"><hr width=\"0\">",
             "<table style=\"width: 600px; height: 50.5px;\"><td style=\"width: 100px; height: 20%;\">"
             "<th style=\"width: 12px;\"><col style=\"width: 30px;\"><tr style=\"height: 40px;\">"
             "<hr style=\"width: 0px;\">",
             {converted(5, "width"), converted(3, "height")}},
            {"lengths the engine ignores: zero on a table or cell, a share, no number; preformatted text's width",
             "<table width=\"0\"><td width=\"0.0\" height=\"*\"><th width=\"abc\"><col width=\"2*\"><pre width=\"80\">",
             "<table><td><th><col><pre>",
             {removed(5, "width"), removed(1, "height")}},
            {"vertical alignment of cells and rows",
             "<td valign=\"TOP\"><tr valign=\"middle\"><th valign=\"baseline\"><tbody valign=\"bottom\">"
             "<td valign=\"\"><td valign=\"center\">",
             "<td style=\"vertical-align: top;\"><tr style=\"vertical-align: middle;\">"
             "<th style=\"vertical-align: baseline;\"><tbody style=\"vertical-align: bottom;\"><td>"
             "<td valign=\"center\">",
             {converted(4, "valign"), removed(1, "valign"), kept(1, "valign")}},
            {"character references in values are read",
             "<td bgcolor=\"&#35;abc\" width=\"&#49;0\">",
             "<td style=\"background-color: #abc; width: 10px;\">",
             {converted(1, "bgcolor"), converted(1, "width")}},
            {"the first of two attributes of one name counts; the other means nothing",
             "<td align=\"left\" align=\"right\">",
             "<td style=\"text-align: left;\">",
             {converted(1, "align"), removed(1, "align")}},
        },
        &attributeStep);
}

// An occurrence right after another is converted too, and the summary counts what was done.
TEST(Html5Conversion, EveryOccurrenceIsConverted)
{
    // The declarations of an element stand in a fixed order whatever the order in its tag: the
    // cell written ALIGN, BGCOLOR, VALIGN gets its background first, then its text alignment, then
    // its vertical one, and the log lists them the same way. Neighbouring tags are here because an
    // attribute right after a converted one must not be skipped.
    runTable(
        {
            {"neighbouring cells",
             "<td width=\"10\">a</td><td width=\"20\">b</td><td width=\"30\">c</td><td width=\"40\">d</td>",
             "<td style=\"width: 10px;\">a</td><td style=\"width: 20px;\">b</td><td style=\"width: 30px;\">c</td>"
             "<td style=\"width: 40px;\">d</td>",
             {converted(4, "width")}},
            {"a cell with width and height has one style",
             "<td width=\"100\" height=\"20\">x</td><td height=\"30\">y</td>",
             "<td style=\"width: 100px; height: 20px;\">x</td><td style=\"height: 30px;\">y</td>",
             {converted(1, "width"), converted(2, "height")}},
            {"neighbouring rules and preformatted text",
             "<hr width=\"10\"><hr width=\"20\"><hr width=\"30\"><pre width=\"40\">a</pre><pre width=\"50\">b</pre>",
             "<hr style=\"width: 10px;\"><hr style=\"width: 20px;\"><hr style=\"width: "
             "30px;\"><pre>a</pre><pre>b</pre>",
             {converted(3, "width"), removed(2, "width")}},
            {"upper case, bare values, neighbours in one tag",
             "<TD ALIGN=Center BGCOLOR=#FFF VALIGN=top>",
             "<TD style=\"background-color: #FFF; text-align: center; vertical-align: top;\">",
             {converted(1, "bgcolor"), converted(1, "align"), converted(1, "valign")}},
        },
        &attributeStep);
}

// The converted declarations are rules of classes in a cascade layer of a style element in the head: every
// rule of the page's own style sheets beats them, as it beat the attributes, and a style attribute still wins.
TEST(Html5Conversion, ConvertedDeclarationsStayBelowThePagesOwnStyles)
{
    // The sheet as it stands in the raw result; %1 takes the rules, each with its own CR LF, so
    // that the closing brace starts a line. The row of an LF page replaces the line ends after
    // filling it in.
    const QString sheet = QStringLiteral("<style>\r\n@layer legacy {\r\n%1}\r\n</style>");
    // Equal declarations share a class: both cells of #FFFFFF get legacy-1. In the last row the /
    // after the unquoted 5 belongs to the value, which is then "5/" and is read as 5, so it goes
    // away with the attribute; after the quoted 6 it belongs to the tag and stays. These rows
    // compare the text without reading the sheet back, since the place of the sheet and of the
    // classes is what they check.
    runTable(
        {
            {"one class for each set of declarations, added to a class the element has",
             "<html><head>\r\n<link rel=\"stylesheet\" href=\"s.css\">\r\n</head>\r\n"
             "<body><td bgcolor=\"#FFFFFF\" class=\"NavBarCell1Rev\">a</td><td class='x' bgcolor=\"#FFFFFF\">b</td>"
             "<td style=\"color: red\" align=\"left\" id=\"c\">c</td></body>",
             "<html><head>\r\n<link rel=\"stylesheet\" href=\"s.css\">\r\n"
                 + sheet.arg(".legacy-1 { background-color: #FFFFFF; }\r\n.legacy-2 { text-align: left; }\r\n")
                 + "\r\n</head>\r\n"
                   "<body><td class=\"NavBarCell1Rev legacy-1\">a</td><td class='x legacy-1'>b</td>"
                   "<td style=\"color: red\" class=\"legacy-2\" id=\"c\">c</td></body>",
             {converted(2, "bgcolor"), converted(1, "align")}},
            {"a table's cells get what it gives them through its class; the body's link colours are rules",
             "<head></head><body link=\"blue\" vlink=\"#800080\" alink=\"red\"><table cellpadding=\"2\">"
             "<tr><td>x</td></tr></table>",
             "<head>"
                 + sheet.arg("a:link { color: blue; }\r\na:visited { color: #800080; }\r\n"
                             "a:link:active, a:visited:active { color: red; }\r\n"
                             ".legacy-1 > * > tr > :is(td, th) { padding: 2px; }\r\n")
                 + "\r\n</head><body><table class=\"legacy-1\"><tr><td>x</td></tr></table>",
             {converted(1, "link"), converted(1, "vlink"), converted(1, "alink"), converted(1, "cellpadding")}},
            {"a head without an end tag: before the body",
             "<head><title>t</title>\r\n<body text=\"#000\">",
             "<head><title>t</title>\r\n" + sheet.arg(".legacy-1 { color: #000; }\r\n")
                 + "\r\n<body class=\"legacy-1\">",
             {converted(1, "text")}},
            {"a head holding what the parser takes as the body's start: before it, where the head is still read",
             "<head><title>t</title>\r\n<xml><k/></xml>\r\n<meta name=\"a\">\r\n</head><body text=\"#000\">",
             "<head><title>t</title>\r\n" + sheet.arg(".legacy-1 { color: #000; }\r\n")
                 + "\r\n<xml><k/></xml>\r\n<meta name=\"a\">\r\n</head><body class=\"legacy-1\">",
             {converted(1, "text")}},
            {"no head: after the html start tag",
             "<html>\n<p align=\"right\">",
             "<html>\n" + sheet.arg(".legacy-1 { text-align: right; }\n").replace("\r\n", "\n")
                 + "\n<p class=\"legacy-1\">",
             {converted(1, "align")}},
            {"a bare value takes the / in (\"5/\"); the class stands where the first converted attribute stood",
             "<td width=5/><td class=\"a\" width=\"5\" id=\"b\" height=\"6\"/>",
             sheet.arg(".legacy-1 { width: 5px; }\r\n.legacy-2 { width: 5px; height: 6px; }\r\n")
                 + "\r\n<td class=\"legacy-1\"><td class=\"a legacy-2\" id=\"b\" />",
             {converted(2, "width"), converted(1, "height")}},
        },
        [](const QString &text, QStringList &log) { return RemoveDeprecatedAttributes(text, log); });
}

// cellpadding and a table's border reach its own cells, never those of a table nested in one of them
// (the read-back shows them as the table's "cells"); cellspacing spaces them.
// The elements' declarations go to the layer as the attributes' do: no style attribute is written, so a
// class of the page's own sheet still beats a font's colour or a center's alignment.
TEST(Html5Conversion, ElementDeclarationsStayBelowThePagesOwnStyles)
{
    QStringList log;
    // The page's own rules contradict the attributes: class x is blue where the font says red,
    // class c is left where the center element centres. A style attribute would beat those rules,
    // a class in the layer does not. The aligned cell makes the attribute step write something as
    // well.
    const QString page =
        QStringLiteral("<html><head><style>.x { color: blue } .c { text-align: left }</style></head><body>"
                       "<font class=\"x\" color=\"red\">f</font><center class=\"c\">c</center><big>b</big><u>u</u>"
                       "<table><tr><td align=\"right\">t</td></tr></table></body></html>");
    const Html5Conversion r = ConvertToHTML5(page, log);
    ASSERT_FALSE(r.error);
    // Looks at the raw result: declarations written into the tags would show here, and reading the
    // sheet back first would put style attributes in.
    EXPECT_FALSE(r.text.contains(QLatin1String("style=\""))) << r.text.toStdString();
    // The elements and the cell's attribute are converted by two different steps, and both must
    // put their rules into the same layer, not into a style element each.
    EXPECT_EQ(r.text.count(QLatin1String("@layer legacy {")), 1) << r.text.toStdString();
    QStringList rules;
    // After the raw checks the sheet is read back to see that each element still got its
    // declarations. The list takes the rules that are not of numbered classes, which a page
    // without a document type gets, and keeps them out of the way.
    const QString read = readBackSheet(r.text, &rules);
    // The elements are compared as one run with nothing between them, so a stray attribute or a
    // changed order on one of them fails too.
    EXPECT_TRUE(read.contains(QLatin1String("<span class=\"x\" style=\"color: red;\">f</span><div class=\"c\" "
                                            "style=\"text-align: center;\">c</div><span style=\"font-size: larger;\">b"
                                            "</span><span style=\"text-decoration: underline;\">u</span>")))
        << read.toStdString();
    EXPECT_TRUE(read.contains(QLatin1String("<td style=\"text-align: right;\">"))) << read.toStdString();
}

// A second conversion of a page that gained legacy markup after the first numbers its classes on past the
// first one's, writes its rules into the one layer, and leaves what the first wrote as it was; a third
// finds nothing to do.
TEST(Html5Conversion, ASecondConversionLeavesTheFirstOnesWorkAlone)
{
    // Holds two cell alignments and a center element, so the first conversion makes several
    // numbered classes. The CR LF before the body's end tag is the mark at which the new markup is
    // put in below.
    const QString first = QStringLiteral("<html><head></head><body><table><tr><td align=\"center\">a</td>"
                                         "<td align=\"right\">b</td></tr></table><center>c</center>\r\n</body></html>");
    QStringList log;
    const QString once = ConvertToHTML5(first, log).text;
    // The position is used twice: to insert the pasted markup, and later, measured from the body's
    // start, as the border between what the first conversion wrote and what was added.
    const qsizetype paste = once.indexOf(QLatin1String("\r\n</body>"));
    ASSERT_GT(paste, 0);
    QString pasted = once;
    // Markup of the same kinds as on the first page, with a center element whose declaration the
    // first sheet already has. It still has to get a class of its own, as the check on the numbers
    // below requires.
    pasted.insert(paste,
                  QStringLiteral("<table><tr><td align=\"left\">d</td><td align=\"right\" valign=\"top\">e</td>"
                                 "</tr></table><center><font color=\"red\">f</font></center>"));
    // The log from the first run is passed in again; a conversion's log describes one run, and
    // nothing here is read from it.
    const Html5Conversion twice = ConvertToHTML5(pasted, log);
    ASSERT_FALSE(twice.error);
    // The new rules must join the layer that is there. A second layer block would also make
    // readBackSheet, which looks for the first one, miss half of the classes.
    EXPECT_EQ(twice.text.count(QLatin1String("@layer legacy {")), 1) << twice.text.toStdString();
    // Every rule of the first layer is still there, and the first conversion's body is unchanged.
    const auto layer = [](const QString &t) {
        const qsizetype open = t.indexOf(QLatin1String("@layer legacy {"));
        return t.mid(open, t.indexOf(QLatin1String("\r\n}\r\n</style>"), open) - open).split(QStringLiteral("\r\n"));
    };
    // Both lists begin with the layer's opening line, since the lambda starts its cut there, and
    // go on with one rule per entry.
    const QStringList before = layer(once), after = layer(twice.text);
    for (const QString &rule : before)
        EXPECT_TRUE(after.contains(rule)) << rule.toStdString();
    // Positions cannot be compared directly, because the second sheet is longer and moves the body
    // down. The stretch from the body's start tag to the paste point has the length paste - body
    // in both texts, so that many characters are compared from each text's own body tag.
    const qsizetype body = once.indexOf(QLatin1String("<body>"));
    EXPECT_EQ(twice.text.mid(twice.text.indexOf(QLatin1String("<body>")), paste - body), once.mid(body, paste - body));
    // The new classes are new: none of the first's is given to the pasted elements.
    static const QRegularExpression name(QStringLiteral("legacy-(\\d+)"));
    // The highest class number in the whole first result, sheet and body. A number above it cannot
    // be one the first conversion gave out.
    int highest = 0;
    for (auto it = name.globalMatch(once); it.hasNext();)
        highest = std::max(highest, it.next().captured(1).toInt());
    // The second result from the paste point on: its own body start plus the same paste - body
    // characters. What follows holds the pasted elements and the end of the page, not the sheet,
    // which stands in the head.
    const QString added = twice.text.mid(twice.text.indexOf(QLatin1String("<body>")) + paste - body);
    int newClasses = 0;
    // The loop counts the class names it sees as it goes, so that the next check can tell an empty
    // loop from a passed one.
    for (auto it = name.globalMatch(added); it.hasNext(); ++newClasses)
        EXPECT_GT(it.next().captured(1).toInt(), highest) << added.toStdString();
    // The pasted markup has four things that need a class: the left cell, the right and top cell,
    // the center element and the font. Fewer would mean that one of them lost its declarations.
    EXPECT_GE(newClasses, 4);
    // The conversion has settled: run on its own result it gives the same bytes, although that
    // result contains numbered classes, a layer and a document type it wrote itself.
    EXPECT_EQ(ConvertToHTML5(twice.text, log).text, twice.text);
}

// An element the conversion would rename keeps its name where the page's style sheets name it, or name its
// new name where it would reach it: their rules keep reaching what they reached, and the log says why.
TEST(Html5Conversion, RenamedElementsKeepThePagesRules)
{
    // The pattern names the old element twice and the new one once. A single arg call with both
    // names fills both places of the old one: lost.arg("tt", "code") speaks of rules for tt which
    // a code element would lose.
    const QString lost = QStringLiteral("warning: Kept 1 <%1> element as written: the page's style sheets have "
                                        "rules for <%1>, which a <%2> would lose");
    // The opposite case, where the rule is for the new name: the old element is named once and the
    // new one twice.
    const QString reached = QStringLiteral("warning: Kept 1 <%1> element as written: the page's style sheets have "
                                           "rules for <%2>, which would reach them as <%2>");
    // A rule is judged by the names in its selectors, not by whether it matches: "p code" keeps
    // the tt although the row's body has no p. A selector that asks for a class or an attribute
    // besides the name does not hold the element back, and neither do names in comments, strings
    // or declarations.
    const struct {
        const char *name;
        const char *css;    // the page's style element
        const char *linked; // a sheet it links to
        const char *body;
        const char *expected;
        QStringList log;
    } cases[] = {
        {"a rule for tt",
         "tt { color: navy }",
         "",
         "<tt>x</tt><b>y</b>",
         "<tt>x</tt><strong>y</strong>",
         {elements(1, "b", "<strong>"), lost.arg("tt", "code")}},
        {"a rule for code, which tt would become",
         "p code { margin-top: 8px }",
         "",
         "<tt>x</tt>",
         "<tt>x</tt>",
         {reached.arg("tt", "code")}},
        {"rules of a class or an attribute of the new name do not reach them",
         "code.k, .x > div.y, span[title] { color: red }",
         "",
         "<tt>x</tt><center>c</center>",
         "<code>x</code><div class=\"legacy-1\">c</div>",
         {elements(1, "center", "styled <div>"), elements(1, "tt", "<code>")}},
        {"names inside :is() and @media",
         "@media print { :is(b, i) { color: red } }",
         "",
         "<b>x</b><i>y</i>",
         "<b>x</b><i>y</i>",
         {lost.arg("b", "strong"), lost.arg("i", "em")}},
        {"a linked sheet's rule",
         "",
         "font { letter-spacing: 2px }",
         "<font color=\"red\">x</font>",
         "<font color=\"red\">x</font>",
         {lost.arg("font", "span")}},
        {"comments, strings and declarations name nothing",
         "/* tt { } */ [title=\"b tt\"] { content: \"tt\"; font: 12px big }",
         "",
         "<tt>x</tt>",
         "<code>x</code>",
         {elements(1, "tt", "<code>")}},
    };
    for (const auto &c : cases) {
        QStringList log;
        // The row's sheet goes into the page's head, and the body is appended afterwards rather
        // than with arg.
        const QString page = QStringLiteral("<html><head><style>%1</style></head><body>").arg(QLatin1String(c.css));
        // The third argument stands for the sheets a page links to, already read. An empty text in
        // the row becomes an empty list and not a list holding one empty sheet.
        const QString out = ConvertDeprecatedElements(page + QLatin1String(c.body), log,
                                                      *c.linked ? QStringList{QLatin1String(c.linked)} : QStringList());
        // The start of the result is not compared, because a sheet with the converted declarations
        // may have been added to the head. The sheet is not read back either, so the center row
        // expects the class legacy-1 itself.
        EXPECT_TRUE(out.endsWith(QLatin1String(c.expected))) << c.name << "\n" << out.toStdString();
        EXPECT_EQ(log, c.log) << c.name;
    }

    // A font, u, big, strike or s whose content the parser carries past a block or an enclosing element's end
    // keeps its name: the parser opens it again there, which it never does for a span or del.
    const QString spans = QStringLiteral("warning: Kept 1 <%1> element as written: what they hold reaches past a "
                                         "block or an element around them, where the parser opens them again and a "
                                         "<%2> would end");
    // An element is judged for itself: in the first row the font around the list stays and the
    // font after it in the same paragraph is renamed. In the second, the u is still open when its
    // division ends, and the s ends inside a division that began in it. In the third both elements
    // end inside what they began in, so both are renamed.
    const struct {
        const char *body, *expected;
        QStringList log;
    } spanning[] = {
        {"<p><font color=\"red\">a<ul><li>b</li></ul></font><font>c</font>",
         "<p><font color=\"red\">a<ul><li>b</li></ul></font><span>c</span>",
         {elements(1, "font", "<span>"), spans.arg("font", "span")}},
        {"<div><u>a</div>b</u><s><div>c</s></div>",
         "<div><u>a</div>b</u><s><div>c</s></div>",
         {spans.arg("u", "span"), spans.arg("s", "del")}},
        {"<td><u>a</u></td><big><b>x</b></big>",
         "<td><span class=\"legacy-1\">a</span></td><span class=\"legacy-2\"><strong>x</strong></span>",
         {elements(1, "b", "<strong>"), elements(1, "u", "styled <span>"), elements(1, "big", "styled <span>")}},
    };
    for (const auto &c : spanning) {
        QStringList log;
        // No linked sheets are passed and the bodies hold no style element, so the style sheet
        // rule above cannot be the reason an element stays.
        const QString out = ConvertDeprecatedElements(QLatin1String(c.body), log);
        EXPECT_TRUE(out.endsWith(QLatin1String(c.expected))) << c.body << "\n" << out.toStdString();
        EXPECT_EQ(log, c.log) << c.body;
    }

    // The pipeline reads the sheets the page links to from its folder, and the sheets they import; not those
    // of another host.
    QTemporaryDir dir;
    // ASSERT leaves the function it stands in, and that is this lambda, which returns nothing, as
    // ASSERT needs. The file is closed, and its text written out, when f goes out of scope at the
    // lambda's end, before the conversion reads it.
    const auto write = [&](const char *name, const char *text) {
        QFile f(dir.filePath(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    // A chain of three sheets, each with a rule for a different element: tt in a.css, big in
    // sub/b.css, u in sub/c.css. An element that is renamed therefore tells at which link the
    // reading stopped. "c.css" is named relative to the sheet that imports it, so it is looked for
    // in sub.
    write("a.css", "@import url(\"sub/b.css\");\ntt { color: navy }");
    // The folder has to exist before the next two files are written, since opening a file for
    // writing does not make it.
    QDir(dir.path()).mkpath(QStringLiteral("sub"));
    write("sub/b.css", "@import 'c.css'; big { letter-spacing: 1px }");
    write("sub/c.css", "u { color: red }");
    // The b element has no rule in the three local sheets, so it is the one that must be renamed.
    // The sheet of another host is there to be left unread.
    const QString page = QStringLiteral(
        "<html><head><link rel=\"stylesheet\" href=\"a.css\"><link rel=\"stylesheet\" "
        "href=\"http://example.org/i.css\"></head><body><tt>t</tt><big>b</big><u>u</u><b>s</b></body></html>");
    QStringList log;
    // The third argument is the folder that relative addresses of the page are resolved in.
    // Without it, as in the next conversion, linked sheets are not read, and the same tt becomes
    // code.
    const QString out = ConvertToHTML5(page, log, dir.path()).text;
    EXPECT_TRUE(out.contains(QLatin1String("<tt>t</tt><big>b</big><u>u</u><strong>s</strong>"))) << out.toStdString();
    const QString without = ConvertToHTML5(page, log).text;
    EXPECT_TRUE(without.contains(QLatin1String("<code>t</code>"))) << without.toStdString();
}

// The page's sheets as a browser reads them, in cascade order: through the base element, a file: address
// too, imports before the sheet that imports them, a commented @import none, a sheet too large or missing
// none, a Windows-1252 sheet decoded; the conversion's and the preview's readers agree on them.
TEST(Html5Conversion, PageSheetsAreReadAsTheBrowserReadsThem)
{
    // Two folders: one is the page's own, the other stands for a sheet outside it that the page
    // names with a file: address.
    QTemporaryDir dir, other;
    // Takes the path and raw bytes, so a sheet can be written in an encoding other than UTF-8, and
    // makes the file's folder first.
    const auto write = [](const QString &path, const QByteArray &bytes) {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write(dir.filePath("css/x.css"), "x { }");
    // One import that counts and one inside a comment. c.css is really written below, so a reader
    // that followed the commented import would find it and the lists would show its text.
    write(dir.filePath("css/a.css"), "@import \"b.css\"; /* @import \"c.css\"; */ a { }");
    // The single byte E9 is no valid UTF-8 here and is the letter é in Windows-1252, which is how
    // it must come out in the texts below.
    write(dir.filePath("css/b.css"), "b { content: \"\xe9\" }");
    write(dir.filePath("css/c.css"), "c { }");
    write(other.filePath("e.css"), "e { }");
    {
        QFile big(dir.filePath("css/big.css"));
        // One byte over the limit for a resource. The file is given its size without content; its
        // length alone is what shuts it out.
        ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(kMaxResourceBytes + 1));
    }
    // The base element moves the relative addresses into css/, the import in the style element
    // too. The links then name, in order, a sheet with an import, the sheet of the other folder,
    // the one that is too large and one that does not exist.
    const QString page =
        QStringLiteral("<base href=\"css/\"><style>@import \"x.css\"; s { }</style>"
                       "<link rel=\"stylesheet\" href=\"a.css\"><link rel=\"stylesheet\" href=\"%1\">"
                       "<link rel=\"stylesheet\" href=\"big.css\"><link rel=\"stylesheet\" href=\"none.css\">")
            .arg(QUrl::fromLocalFile(other.filePath("e.css")).toString());
    QStringList texts;
    for (const PageSheet &sheet : pageStyleSheets(page, QUrl::fromLocalFile(dir.filePath("page.html"))))
        texts << sheet.text;
    // An imported sheet stands before the one that imports it: x.css before the style element's
    // text, b.css before a.css. That is the order in which later rules win. big.css and none.css
    // leave no entry, not even an empty one.
    EXPECT_EQ(texts,
              (QStringList{"x { }", "@import \"x.css\"; s { }", QStringLiteral("b { content: \"\u00e9\" }"),
                           "@import \"b.css\"; /* @import \"c.css\"; */ a { }", "e { }"}));
    // The conversion's list is the same without the style element's own text, which it has in the
    // page anyway. The sheet imported from that style element is still in it.
    EXPECT_EQ(html5sheets::linkedStyleSheets(page, dir.path()),
              (QStringList{"x { }", QStringLiteral("b { content: \"\u00e9\" }"),
                           "@import \"b.css\"; /* @import \"c.css\"; */ a { }", "e { }"}));
    // The preview lets the page load the same sheets (and no other file).
    QStringList named;
    for (const QString &file : pageOwnFiles(page, dir.filePath("page.html")))
        named << QFileInfo(file).fileName();
    // A list of files and not of texts, in another order: a.css stands before the b.css it
    // imports. The sheet that is too large is in it, at the end, because it exists; the missing
    // one and the one imported in a comment are not.
    EXPECT_EQ(named, (QStringList{"x.css", "a.css", "b.css", "e.css", "big.css"}));
}

// The first row has a table inside a cell and another table after the first. Neither may show the
// padding: it belongs to the outer table's class and reaches that table's cells alone. No cell
// gets an attribute, so a cell's own style is left as written.
TEST(Html5Conversion, TableAttributesReachTheirOwnCells)
{
    // What a border gives the cells. It is 1px whatever the table's border is: with border="2" the
    // table has 2px outset and its cells still 1px inset.
    const QString inset = QStringLiteral("border-width: 1px; border-style: inset; border-color: inherit;");
    // A border together with frame or rules is kept with them, since no declaration draws the
    // combination. A padding in per cent is kept and named, while a spacing in per cent is taken
    // out as having no effect.
    runTable(
        {
            {"padding on the table's cells; a cell's own style is left as written",
             "<table cellpadding=\"5\" cellspacing=\"0\"><tr><td>a</td><th class=\"h\">b<table><tr><td>c</td></tr>"
             "</table></th><td style=\"padding-left: 0\">d</td></tr></table><table><tr><td>e</td></tr></table>",
             "<table style=\"border-spacing: 0px;\" cells=\"padding: 5px;\"><tr><td>a</td>"
             "<th class=\"h\">b<table><tr><td>c</td></tr></table></th>"
             "<td style=\"padding-left: 0\">d</td></tr></table><table><tr><td>e</td></tr></table>",
             {converted(1, "cellpadding"), converted(1, "cellspacing")}},
            {"a border: the table's outset, its cells' inset",
             "<table border=\"2\" cellpadding=\"4\"><tr><td>a</td></tr></table>",
             "<table style=\"border-width: 2px; border-style: outset;\" cells=\"padding: 4px; " + inset
                 + "\"><tr><td>a</td></tr></table>",
             {converted(1, "border"), converted(1, "cellpadding")}},
            {"border 0 and an empty cellpadding change nothing; a border with frame or rules stays",
             "<table border=\"0\" cellpadding=\"\"><tr><td>a</td></tr></table><table border=\"1\" rules=\"all\">"
             "<tr><td>b</td></tr></table>",
             "<table><tr><td>a</td></tr></table><table border=\"1\" rules=\"all\"><tr><td>b</td></tr></table>",
             {removed(1, "border"), kept(1, "border"), removed(1, "cellpadding"), kept(1, "rules")}},
            {"a padding or spacing the engine would not read as written",
             "<table cellpadding=\"5%\" cellspacing=\"10%\"><tr><td>a</td></tr></table>",
             "<table cellpadding=\"5%\"><tr><td>a</td></tr></table>",
             {kept(1, "cellpadding"), removed(1, "cellspacing")}},
            {"images: border 0 changes nothing, others are solid",
             "<a href=x><img src=a border=\"0\"></a><img src=b border=\"3\"><object border=\"2\"></object>",
             "<a href=x><img src=a></a><img src=b style=\"border-width: 3px; border-style: solid;\">"
             "<object style=\"border-width: 2px; border-style: solid;\"></object>",
             {converted(2, "border"), removed(1, "border")}},
        },
        &attributeStep);
}

// The presentational attributes beyond the table ones, as the engine draws them, and the obsolete attributes
// that draw nothing, named with their count.
TEST(Html5Conversion, EveryPresentationalAttributeIsConvertedOrNamed)
{
    // A rule's size holds its two 1px borders, so size 5 leaves a height of 3px, and size 1 drops
    // the bottom border. marginwidth sets both side margins, and the rightmargin beside it then
    // has no effect. In a background's address the quote and the backslash are escaped and "<" is
    // written as \3c, so the address can end neither the string nor the style element.
    runTable(
        {
            {"a body's background, margins and colours",
             "<body background=\"img/bg.gif\" marginwidth=\"10\" topmargin=\"5%\" rightmargin=\"3\">",
             "<body style=\"background-image: url(\"img/bg.gif\"); margin-right: 10px; margin-left: 10px; "
             "margin-bottom: 5%; margin-top: 5%;\">",
             {converted(1, "background"), converted(1, "marginwidth"), converted(1, "topmargin"),
              removed(1, "rightmargin")}},
            {"a background whose address could end the rule or the style element",
             "<td background='a\"b\\c</style>.png'>",
             "<td style=\"background-image: url(\"a\\\"b\\\\c\\3c /style>.png\");\">",
             {converted(1, "background")}},
            {"hspace and vspace as margins of images and objects, never of other elements",
             "<img src=a hspace=\"4\" vspace=\"2\"><object hspace=\"1\"></object><p hspace=\"3\">",
             "<img src=a style=\"margin-left: 4px; margin-right: 4px; margin-top: 2px; margin-bottom: 2px;\">"
             "<object style=\"margin-left: 1px; margin-right: 1px;\"></object><p hspace=\"3\">",
             {converted(2, "hspace"), converted(1, "vspace")}},
            {"clear on line breaks",
             "<br clear=\"all\"><br clear=LEFT><br clear=\"x\">",
             "<br style=\"clear: both;\"><br style=\"clear: left;\"><br>",
             {converted(2, "clear"), removed(1, "clear")}},
            {"rules: noshade, size and color as the engine draws them",
             "<hr noshade size=\"1\"><hr size=\"5\"><hr noshade color=\"red\">",
             "<hr style=\"border-style: solid; border-color: gray; background-color: gray; border-bottom-width: "
             "0px;\"><hr style=\"height: 3px;\"><hr style=\"border-style: solid; border-color: red; "
             "background-color: red;\">",
             {converted(1, "noshade"), removed(1, "noshade"), converted(2, "size"), converted(1, "color")}},
            {"list types of ul and li; an ol's type is HTML5's",
             "<ul type=\"square\"><li type=\"A\"><li type=\"i\"><li type=\"Circle\"></ul><ol type=\"a\">",
             "<ul style=\"list-style-type: square;\"><li style=\"list-style-type: upper-alpha;\">"
             "<li style=\"list-style-type: lower-roman;\"><li style=\"list-style-type: circle;\"></ul><ol type=\"a\">",
             {converted(4, "type")}},
            {"frameborder 0 and nowrap; what no CSS draws stays, named",
             "<iframe frameborder=\"0\" scrolling=\"no\" marginwidth=\"0\"></iframe><iframe frameborder=\"1\">"
             "</iframe><td nowrap>x</td><table bordercolor=\"red\" frame=\"box\"><col char=\".\">",
             "<iframe style=\"border-width: 0px;\" scrolling=\"no\" marginwidth=\"0\"></iframe><iframe></iframe>"
             "<td style=\"white-space: nowrap;\">x</td><table bordercolor=\"red\" frame=\"box\"><col>",
             {converted(1, "frameborder"), removed(1, "frameborder"), converted(1, "nowrap"), kept(1, "marginwidth"),
              kept(1, "bordercolor"), kept(1, "frame"), kept(1, "scrolling"), removed(1, "char")}},
            {"obsolete attributes that draw nothing are named, and stay",
             "<table summary=\"s\"><tr><td><a name=\"x\">a</a><a name=\"y\">b</a></td></tr></table>",
             "<table summary=\"s\"><tr><td><a name=\"x\">a</a><a name=\"y\">b</a></td></tr></table>",
             {QStringLiteral("warning: Kept 1 summary attribute of <table>, obsolete in HTML5"),
              QStringLiteral("warning: Kept 2 name attributes of <a>, obsolete in HTML5")}},
        },
        &attributeStep);
}

// Only attributes of tags are converted, and only where the element had them as presentational
// attributes: images, media, canvases, frames, objects and inputs keep their sizes, and no element keeps
// an attribute it never had.
TEST(Html5Conversion, OnlyPresentationalAttributesOfTagsAreConverted)
{
    // Must come through unchanged and unlogged. It mixes elements whose size attributes HTML5
    // still has with elements that carry an attribute which means nothing on them, such as a width
    // on a division or a row. Inside this test the name hides the helper kept().
    const QString kept = QStringLiteral(
        "<img width=\"100\" src=\"a.png\" height=\"50%\"><video width=\"640\" height=\"360\" controls></video>\r\n"
        "<canvas width=\"600\" height=\"300\"></canvas><iframe src=\"f.html\" width=\"400\" "
        "height=\"300\"></iframe>\r\n"
        "<embed src=\"a.swf\" width=\"10\" height=\"10\"><object data=\"a.svg\" WIDTH=\"20\" "
        "HEIGHT=\"20\"></object>\r\n"
        "<picture><source srcset=\"a.webp\" width=\"100\" height=\"50\"></picture><input type=\"image\" src=\"b.png\" "
        "width=\"30\" height=\"30\"><svg width=\"10\" height=\"10\"><rect width=\"5\" height=\"5\" align=\"left\"/>"
        "</svg><div width=\"3\" bgcolor=\"red\" valign=\"top\"><span text=\"red\" border=\"1\" cellpadding=\"2\">"
        "<tr width=\"4\">");
    // The second row is the close case: the cell and the image in it have the same width="120",
    // and just the cell's becomes a declaration. In the last row the tag that the text ends inside
    // keeps its attribute and is not counted.
    runTable(
        {
            {"sizes and attributes that elements keep", kept, kept, {}},
            {"an image in a table cell keeps its size, the cell loses its own",
             "<td width=\"120\"><img src=\"logo.png\" width=\"120\" height=\"60\"></td>",
             "<td style=\"width: 120px;\"><img src=\"logo.png\" width=\"120\" height=\"60\"></td>",
             {converted(1, "width")}},
            {"text, comments, raw text and values that read like attributes",
             "<p>Set width=\"5\" now</p><!-- <td align=\"left\"> --><script>x='<td align=\"left\">'</script>"
             "<textarea><td align=\"left\"></textarea><meta name=\"viewport\" content=\"width=device-width\">"
             "<p style=\"width: 5px; border: 0\" title='align=\"left\"'>",
             "<p>Set width=\"5\" now</p><!-- <td align=\"left\"> --><script>x='<td align=\"left\">'</script>"
             "<textarea><td align=\"left\"></textarea><meta name=\"viewport\" content=\"width=device-width\">"
             "<p style=\"width: 5px; border: 0\" title='align=\"left\"'>",
             {}},
            {"spaces around = still make an attribute",
             "<td align = \"right\">",
             "<td style=\"text-align: right;\">",
             {converted(1, "align")}},
            {"a > inside an earlier quoted value",
             "<td title=\"a>b\" align=\"center\">",
             "<td title=\"a>b\" style=\"text-align: center;\">",
             {converted(1, "align")}},
            {"a tag without its end is left",
             "<td align=\"left\"><td align=\"right\"",
             "<td style=\"text-align: left;\"><td align=\"right\"",
             {converted(1, "align")}},
        },
        &attributeStep);
}

// Every step reads tags as the page's parser reads them: inside svg and math a script, style or title holds
// markup (a comment there can hold "</style>", an end tag there can end the svg), "<![CDATA[" is text, and
// their elements are not HTML's, but a tag that breaks out of them (p, table) is. A noscript holds markup,
// as with scripting off.
TEST(Html5Conversion, SvgAndMathContentIsReadAsTheParserReadsIt)
{
    // Two steps are run over such pages, because both have to agree with the parser on where a
    // foreign element ends. The entries here belong to the structure step's table.
    const QString charset = ok("Added UTF-8 charset declaration");
    const QString viewport = ok("Added responsive viewport meta tag");
    // In an svg the style element holds markup, so the "<!--" in it opens a real comment that runs
    // on to the "-->". The end tags and the meta in between are comment text, the page has no
    // charset, and both lines are added. Read as a raw style sheet, the style would end earlier
    // and the meta would count.
    runTable(
        {
            {"a meta in a comment in an svg style declares nothing",
             "<head><svg><style><!--</style></svg><meta charset=\"utf-8\">--></style></svg>",
             "<head>" + charsetLine + viewportLine
                 + "<svg><style><!--</style></svg><meta charset=\"utf-8\">--></style></svg>",
             {charset, viewport}},
            {"a meta in a comment in a math title declares nothing",
             "<head><math><title><!--</title></math><meta name=\"viewport\" content=\"x\">--></title></math>",
             "<head>" + charsetLine + viewportLine
                 + "<math><title><!--</title></math><meta name=\"viewport\" content=\"x\">--></title></math>",
             {charset, viewport}},
        },
        &EnsureHTML5Structure);
    // The same input shape decides in both directions. A "<!--" inside the svg's style hides the
    // first p, which stays as written, while "</svg>" inside an svg script is an end tag, so the p
    // after it is converted. The rows with a table in a division check the same reading through
    // the keyword: -webkit-center where the table is real, center where it is in a comment.
    runTable(
        {
            {"a tag in a comment in an svg style stays as written",
             "<svg><style><!--</style></svg><p align=\"center\">--></style></svg><p align=\"right\">x</p>",
             "<svg><style><!--</style></svg><p align=\"center\">--></style></svg><p style=\"text-align: right;\">x</p>",
             {converted(1, "align")}},
            {"an end tag in an svg script ends the svg: what follows is HTML's",
             "<svg><script></svg><p align=\"center\">x</p></script>",
             "<svg><script></svg><p style=\"text-align: center;\">x</p></script>",
             {converted(1, "align")}},
            {"a tag in a comment in a math script stays as written",
             "<math><script><!--</script></math><td align=\"left\">--></script></math>",
             "<math><script><!--</script></math><td align=\"left\">--></script></math>",
             {}},
            {"a tag in CDATA in math stays as written",
             "<math><![CDATA[ > </math><p align=\"center\"> ]]></math>",
             "<math><![CDATA[ > </math><p align=\"center\"> ]]></math>",
             {}},
            {"an svg element keeps its attributes; a p breaks out of the svg and is HTML's",
             "<svg><text align=\"left\">a</text><p align=\"center\">x</p></svg>",
             "<svg><text align=\"left\">a</text><p style=\"text-align: center;\">x</p></svg>",
             {converted(1, "align")}},
            {"a noscript holds markup",
             "<noscript><p align=\"center\">x</p></noscript>",
             "<noscript><p style=\"text-align: center;\">x</p></noscript>",
             {converted(1, "align")}},
            // Whether an aligned block holds a table (it keeps the engine's keyword, which places the table too).
            {"a table after an svg that an end tag in its script ended",
             "<div align=\"center\"><svg><script></svg><table></table></script></div>",
             "<div style=\"text-align: -webkit-center;\"><svg><script></svg><table></table></script></div>",
             {converted(1, "align"),
              engine("this engine's",
                     "text-align: -webkit-center for 1 cell or block that places a table or a block of a set width "
                     "in it")}},
            {"a table in a comment in a math style",
             "<div align=\"center\"><math><style><!--</style></math><table>--></style></math>x</div>",
             "<div style=\"text-align: center;\"><math><style><!--</style></math><table>--></style></math>x</div>",
             {converted(1, "align")}},
            {"an svg element given a width is no block of the page",
             "<div align=\"center\"><svg><rect style=\"width: 5px\"/></svg></div>",
             "<div style=\"text-align: center;\"><svg><rect style=\"width: 5px\"/></svg></div>",
             {converted(1, "align")}},
        },
        &attributeStep);
}

// The clean-up works inside tags only: text, comments, raw text and attribute values stay as written.
TEST(Html5Conversion, CleanupActsInsideTagsOnly)
{
    // Inside a tag a run of white space is cut down to one space. A space before the > is
    // therefore kept as one and not removed: "</b  >" becomes "</b >". Empty attribute values
    // stay, both with and without spaces around the =.
    const struct {
        const char *name;
        QString input, expected;
    } cases[] = {
        {"runs of spaces in tags; empty values and the text between them as written",
         "    <p  class=\"\"   id=\"a\">a  b</p><img alt=\"\">a =\"\"  b\t\t\r\n  x",
         "    <p class=\"\" id=\"a\">a  b</p><img alt=\"\">a =\"\"  b\t\t\r\n  x"},
        {"attribute syntax in body text", "<p>Use #[doc(alias=\"\")] or  x=\"\"  here.</p>",
         "<p>Use #[doc(alias=\"\")] or  x=\"\"  here.</p>"},
        {"values keep their spaces and empty quotes",
         "<input value=\"a  b\" title='' alt = \"\" data-x=\"=&quot;&quot;\"  placeholder='x  =\"\"'>",
         "<input value=\"a  b\" title='' alt = \"\" data-x=\"=&quot;&quot;\" placeholder='x  =\"\"'>"},
        {"end tags too; tags inside preformatted text, never its text", "<pre>  <b  class=\"\">x  =\"\"</b  ></pre>",
         "<pre>  <b class=\"\">x  =\"\"</b ></pre>"},
        {"raw text and comments stay as written",
         "<script  src=\"\">if(x==\"\")  y();</script><style>a  {}</style><textarea>  t=\"\"</textarea>"
         "<title>a  b</title><!--  <p  a=\"\">  -->  <b  >",
         "<script src=\"\">if(x==\"\")  y();</script><style>a  {}</style><textarea>  t=\"\"</textarea>"
         "<title>a  b</title><!--  <p  a=\"\">  -->  <b >"},
        {"an unclosed tag and comment at the end", "<p  x=\"\">a<!--  <b  c=\"\">", "<p x=\"\">a<!--  <b  c=\"\">"},
        {"an unclosed tag is no tag", "a  <b  c=\"\"", "a  <b  c=\"\""},
        // Tags are read as the parser reads them: inside svg and math a script or style holds markup.
        {"in svg, \"<!</script  >\" is a comment", "5<svg><script><!</script  >", "5<svg><script><!</script  >"},
        {"outside svg it ends the script", "5<script><!</script  >", "5<script><!</script >"},
        {"in svg the tags in a script or style are tags",
         "<svg><style><b  c=\"\">x  y</b></style></svg>  <style><b  c=\"\"></style>",
         "<svg><style><b c=\"\">x  y</b></style></svg>  <style><b  c=\"\"></style>"},
    };
    for (const auto &c : cases) {
        QStringList log;
        EXPECT_EQ(CleanupHTML5(c.input, log), c.expected) << c.name;
        // The entry is logged once for the run, also for inputs that come back unchanged such as
        // the unclosed tag, so its presence does not mean that something was changed.
        EXPECT_EQ(log, QStringList{ok("Cleaned up HTML structure")}) << c.name;
    }
}

// The steps find what they rewrite wherever it lies in a long text: before, across and after the blocks
// their searches screen at once.
TEST(Html5Conversion, StepsFindMarkupAtEveryOffset)
{
    // Forty offsets, 0 to 39, move the same markup through the positions of a block. k is in the
    // message of the checks, because the offset is what a failure depends on.
    for (int k = 0; k < 40; ++k) {
        const QString pad(k, u'x');
        QStringList log;
        // The padding stands before the tag, inside an attribute value and in the text, so the
        // places to change after the first are moved as well, by a multiple of k. The spaces
        // outside the tags have to survive at each offset.
        EXPECT_EQ(CleanupHTML5(pad + "  <p  class=\"\"  id=\"x" + pad + "\">" + pad + "  x</p  >", log),
                  pad + "  <p class=\"\" id=\"x" + pad + "\">" + pad + "  x</p >")
            << k;
        // Names in mixed case, so the search is tested for both cases at each offset. The result
        // has the new names in lower case.
        EXPECT_EQ(readBackSheet(ConvertDeprecatedElements(pad + "<B>t</b><Center>" + pad + "</CENTER>", log)),
                  pad + "<strong>t</strong><div style=\"text-align: center;\">" + pad + "</div>")
            << k;
        // Here the padding is also an attribute name between the tag's name and the converted
        // attribute. At k = 0 there is no such attribute, the input has two spaces after "td" and
        // the result one, which is why the expected text leaves out the padding's own space.
        EXPECT_EQ(attributeStep(pad + "<td " + pad + " BGCOLOR=red>", log),
                  pad + "<td " + (k > 0 ? pad + " " : QString()) + "style=\"background-color: red;\">")
            << k;
        // The comment between the padding and the tag has to keep its double spaces while the tag
        // right after it loses one.
        EXPECT_EQ(CleanupHTML5(pad + "  <!--  a  -->  <b  >", log), pad + "  <!--  a  -->  <b >") << k;
    }
}

// The hint depends on the id or class of div elements. Case does not matter, a kind is suggested
// once however many divisions ask for it, and parts of a name count for some kinds
// ("left-sidebar", "article-1") but not for the header: "site-header" gives nothing.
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
        {"<div id=\"footer\"><div class=\"main left-sidebar\"><div id=\"article-1\">",
         {QStringLiteral("info: Consider replacing footer div with <footer> element"),
          QStringLiteral("info: Consider using <aside> for sidebar content"),
          QStringLiteral("info: Consider using <article> for article content")}},
        // Only the page's div elements: no hint about an element the page does not have.
        {"<table class=\"navigation\"><article><p>the sidebar, an article</p><p id=\"header\">"
         "<!-- <div id=\"footer\"> --><script>'<div class=\"nav\">'</script>",
         {}},
    };
    for (const auto &c : cases) {
        QStringList log;
        // The step changes no text; its whole result is what it adds to the log.
        AddSemanticSuggestions(QString::fromUtf8(c.text), log);
        EXPECT_EQ(log, c.hints) << c.text;
    }
}

// Two conversions with one log: an empty page, then a small legacy page on which several steps
// have something to do.
TEST(Html5Conversion, PipelineRunsEveryStepAndLogsOneRun)
{
    // Filled on purpose. The list expected after the conversion does not have this entry, so a run
    // starts the log afresh instead of adding to what the caller hands in.
    QStringList log = {QStringLiteral("success: an earlier run")};
    Html5Conversion result = ConvertToHTML5(QString(), log);
    EXPECT_FALSE(result.error);
    // An empty page still becomes a page with a document type and a head, with CR LF because it
    // has no line end to copy. There is no html element, so there is no lang, and nothing was
    // drawn in quirks mode that would need a rule.
    EXPECT_EQ(result.text, "<!DOCTYPE html>\r\n<head>" + charsetLine + viewportLine + "\r\n</head>\r\n");
    EXPECT_EQ(log,
              (QStringList{ok("Added HTML5 DOCTYPE declaration"), ok("Added head element"),
                           ok("Added UTF-8 charset declaration"), ok("Added responsive viewport meta tag"),
                           ok("Cleaned up HTML structure")}));

    // Passes a center element, a bold one, a table border with its effect on the cells, an aligned
    // cell, and a pre whose text looks like an attribute with an empty value, which the clean-up
    // must leave alone.
    result = ConvertToHTML5(QStringLiteral("<html><head></head><body><center><b>Hi</b></center>"
                                           "<table border=\"1\"><tr><td align=\"right\">1</td></tr></table>"
                                           "<pre>  if(x==\"\")</pre></body></html>"),
                            log);
    // A page without a document type was drawn in quirks mode: what it drew otherwise is in the sheet too.
    QStringList rules;
    // The whole page in one comparison. The rules that are not of numbered classes go into the
    // list and are looked at below by their beginning or end, so their exact selectors are not
    // repeated here.
    EXPECT_EQ(readBackSheet(result.text, &rules),
              QStringLiteral("<!DOCTYPE html>\r\n<html lang=\"en\"><head>\r\n    <meta charset=\"UTF-8\">\r\n    <meta "
                             "name=\"viewport\" content=\"width=device-width, initial-scale=1.0\"></head><body><div "
                             "style=\"text-align: center;\"><strong>Hi</strong></div><table style=\"border-width: "
                             "1px; border-style: outset;\" cells=\"border-width: 1px; border-style: inset; "
                             "border-color: inherit;\"><tr><td style=\"text-align: right;\">1</td></tr></table><pre>  "
                             "if(x==\"\")</pre></body></html>"));
    // ASSERT, because the next lines index the list.
    ASSERT_EQ(rules.size(), 3);
    EXPECT_TRUE(rules[0].endsWith(QLatin1String("plaintext):first-child { margin-top: 0; }")));
    EXPECT_TRUE(rules[2].startsWith(QLatin1String("table { font-size: medium;")));
    // The general warning is gone: nothing of this page's lines moves.
    EXPECT_EQ(log.size(), 10) << log.join(u'\n').toStdString();
    // filter() finds the words anywhere in an entry, so this excludes the warning in whatever form
    // it goes on.
    EXPECT_EQ(log.filter(QStringLiteral("May look different")).size(), 0);
    EXPECT_EQ(log.last(), ok("Cleaned up HTML structure"));
}

// The rendering mode a page was drawn in, by its document type, and what the conversion keeps of it once the
// page is drawn in standards mode.
TEST(Html5Conversion, TheFormerRenderingModeIsKept)
{
    // The same public identifier can mean two modes: HTML 4.01 Transitional without a system
    // identifier is quirks mode, with one it is limited quirks mode. Comments and an XML
    // declaration before the document type do not matter, while an element before it does: in the
    // last row the document type comes too late to count.
    const struct {
        const char *doctype;
        RenderingMode mode;
    } modes[] = {
        {"", RenderingMode::Quirks},
        {"<!-- a comment first --><?xml version=\"1.0\"?>\n<!DOCTYPE html>", RenderingMode::NoQuirks},
        {"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">", RenderingMode::Quirks},
        {"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" \"http://www.w3.org/TR/html4/loose.dtd\">",
         RenderingMode::LimitedQuirks},
        {"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\"\n"
         "  \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">",
         RenderingMode::LimitedQuirks},
        {"<!doctype html public \"-//w3c//dtd xhtml 1.0 strict//en\">", RenderingMode::NoQuirks},
        {"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">", RenderingMode::Quirks},
        {"<p>x</p><!DOCTYPE html>", RenderingMode::Quirks},
    };
    for (const auto &m : modes)
        EXPECT_EQ(renderingModeOf(QString::fromUtf8(m.doctype) + "<p>x</p>"), m.mode) << m.doctype;

    // Converts and reads the sheet back in one go. The rules are appended to the caller's list, so
    // it has to be emptied before the next page. The check for an error is an EXPECT because the
    // lambda returns a value, and ASSERT works only in functions that return none.
    const auto convert = [](const QString &page, QStringList &rules, QStringList &log) {
        const Html5Conversion result = ConvertToHTML5(page, log);
        EXPECT_FALSE(result.error);
        return readBackSheet(result.text, &rules);
    };
    QStringList rules, log;
    // Limited quirks: a cell whose line holds only an image has no room under it, one whose line is the text
    // of one inline element is as high as that element's text; a cell with text of its own is left.
    const QString body =
        QStringLiteral("<body><table><tr><td><a href=\"x\"><img src=\"logo.png\"></a></td><td><tt>code</tt></td>"
                       "<td>text <img src=\"i.png\"></td><td><b>a</b> <b>b</b></td></tr></table></body>");
    // The head already has a charset and a viewport, so the structure step adds no lines and the
    // sheet holds nothing but what the former mode needs.
    QString t = convert(QStringLiteral("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
                                       "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\r\n<html><head>"
                                       "<meta charset=\"utf-8\"><meta name=\"viewport\" content=\"x\"></head>")
                            + body,
                        rules, log);
    // The first cell is marked as a line of images, the second as a line of inline text, with the
    // mark on the element that holds the text. The third has text of its own and the fourth has
    // white space of its own between two elements; both are left without a class.
    EXPECT_TRUE(t.endsWith(QLatin1String(
        "<td class=\"legacy-image-line\"><a href=\"x\"><img src=\"logo.png\"></a></td><td class=\"legacy-text-line\">"
        "<code class=\"legacy-line-text\">code</code></td><td>text <img src=\"i.png\"></td><td><strong>a</strong> "
        "<strong>b</strong></td>"
        "</tr></table></body>")))
        << t.toStdString();
    // For an image line the size and line height of the cell and of what is in it go to zero,
    // except for the image, which gets its own back by the second rule. For a text line the cell's
    // line height goes to zero and the marked element has a normal one again, so the line is as
    // high as that element's text. The list is compared whole: no rule of numbered classes is left
    // over.
    EXPECT_EQ(rules,
              (QStringList{".legacy-image-line, .legacy-image-line :not(img) { font-size: 0 !important; "
                           "line-height: 0 !important; }",
                           ".legacy-image-line img { font-size: medium; line-height: normal; }",
                           ".legacy-text-line { line-height: 0 !important; }",
                           ".legacy-text-line .legacy-line-text { line-height: normal; }"}));
    // Two cells: the one with the linked image and the one with the code. The two left without a
    // class are not counted.
    EXPECT_TRUE(log.contains(ok("Kept in the head's style what the page's former limited quirks mode drew otherwise: "
                                "the height of 2 table cells whose line holds no text of their own")));

    // Terms, items, paragraphs and headings of one line of inline elements keep their height the same way;
    // a block of more lines does not, nor one with a block inside. An empty anchor before a heading is named
    // where the page's sheet makes anchors inline blocks.
    rules.clear();
    log.clear();
    // Has four blocks of one line (the term, the description, the paragraph in the item and the
    // paragraph with smaller text), one cell with a line break, and a heading with an empty anchor
    // before it. The style rule for a[name] is what makes that anchor matter.
    t = convert(QStringLiteral("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
                               "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\r\n<html><head>"
                               "<meta charset=\"utf-8\"><meta name=\"viewport\" content=\"x\">"
                               "<style>a[name] { display: inline-block }</style></head><body>"
                               "<dl><dt><code>a</code></dt><dd><font size=\"-1\"><code>b</code></font></dd></dl>"
                               "<ul><li><p><em>c</em></p></li></ul><a name=\"s\"></a>\r\n<h2>S</h2>"
                               "<table><tr><td><code>d</code><br>e</td></tr></table>"
                               "<p>\n<small>f</small>\n<hr></body>"),
                rules, log);
    // The mark goes to the innermost element that holds the text: in the description it is on the
    // code inside the span and not on the span. The item gets no class of its own; the paragraph
    // in it is the block that holds the line.
    EXPECT_TRUE(
        t.contains(QLatin1String("<dl><dt class=\"legacy-text-line\"><code class=\"legacy-line-text\">a</code></dt><dd "
                                 "class=\"legacy-text-line\"><span style=\"font-size: small;\"><code "
                                 "class=\"legacy-line-text\">b</code></span></dd></dl>"
                                 "<ul><li><p "
                                 "class=\"legacy-text-line\"><em class=\"legacy-line-text\">c</em></p></li></ul>")))
        << t.toStdString();
    // A first line of inline elements right up to a line break ignores the cell's line height alone.
    EXPECT_TRUE(t.contains(
        QLatin1String("<td class=\"legacy-first-line\"><code class=\"legacy-line-text\">d</code><br>e</td>")))
        << t.toStdString();
    // Applies to the first line alone, so the text after the line break, the "e" of the cell,
    // keeps the cell's line height.
    EXPECT_TRUE(rules.contains(QLatin1String(".legacy-first-line::first-line { line-height: 0; }")));
    // A paragraph left open ends before the rule after it, as the parser ends it.
    EXPECT_TRUE(
        t.contains(QLatin1String("<p class=\"legacy-text-line\">\n<small class=\"legacy-line-text\">f</small>\n<hr>")))
        << t.toStdString();
    EXPECT_TRUE(log.contains(
        ok("Kept in the head's style what the page's former limited quirks mode drew otherwise: "
           "the height of 4 other blocks (list items, terms, paragraphs, headings or divisions) "
           "whose line holds no text of their own, the height of the first line of 1 block, made of inline "
           "elements up to a line break")))
        << log.join(u'\n').toStdString();
    // contains() on the list compares whole entries, so this also says that the entry ends here
    // and names no line.
    EXPECT_TRUE(log.contains(QStringLiteral("warning: May look different: 1 heading with an empty anchor before it, "
                                            "whose line may now be taller")))
        << log.join(u'\n').toStdString();

    // Quirks: the same cells, a table begun in a paragraph (which the table no longer ends: what follows it in
    // the paragraph, here a floated image, goes into a paragraph of its own, without its top margin), the
    // margins at the edges of the body and of cells, the fonts of tables, and a floated image's room.
    rules.clear();
    // Without a document type, so in quirks mode. The paragraph is not closed, a table stands in
    // it, and an image aligned left follows the table.
    t = convert("<html><head></head><body><p>Before<table><tr><td><p>x</p></td></tr></table><img src=\"a.png\" "
                "align=\"left\"></body>",
                rules, log);
    // Three things at once: the first paragraph loses its bottom margin, since the table now ends
    // it; the image after the table gets a paragraph of its own without a top margin; and the
    // floated image gets a right margin of 3px, its room in quirks mode.
    EXPECT_TRUE(t.contains(
        QLatin1String("<p style=\"margin-bottom: 0 !important;\">Before<table><tr><td><p>x</p></td></tr></table><p "
                      "class=\"legacy-after-table\"><img src=\"a.png\" style=\"float: left; margin-right: 3px;\">")))
        << t.toStdString();
    // ASSERT, because the first and the last of the four rules are then taken by index.
    ASSERT_EQ(rules.size(), 4);
    EXPECT_EQ(rules[0], QStringLiteral(".legacy-after-table { margin-top: 0 !important; }"));
    EXPECT_TRUE(rules[3].startsWith(QLatin1String("table { font-size: medium;")));
    EXPECT_TRUE(log.contains(ok("Began 1 paragraph after tables begun in a paragraph, for the paragraph's text after "
                                "the table, which the table now ends")))
        << log.join(u'\n').toStdString();
    EXPECT_TRUE(log.contains(ok("Kept in the head's style what the page's former quirks mode drew otherwise: the "
                                "margins at the top of the body and of table cells and at the bottom of a cell's last "
                                "paragraph, the fonts of tables, the bottom margin of 1 paragraph holding tables, "
                                "below the last table")))
        << log.join(u'\n').toStdString();
    // Everything this page drew by quirks mode is held by a rule or by new markup, so no warning
    // may be left.
    EXPECT_EQ(log.filter(QStringLiteral("May look different")).size(), 0) << log.join(u'\n').toStdString();

    // Tables one after another in a paragraph the page never closes: the paragraph's margin stands once,
    // below the last one.
    rules.clear();
    // The paragraph has no text before its first table, and a non-breaking space between the two.
    // The hr ends the stretch that belonged to the paragraph.
    t = convert("<html><body><p><table id=\"a\"><tr><td>1</td></tr></table>&nbsp;<table id=\"b\"><tr><td>2</td></tr>"
                "</table><hr></body>",
                rules, log);
    // The first table must be without any added attribute: its tag ends right after the id. The
    // 1em goes to the second, as the next check says.
    EXPECT_TRUE(t.contains(QLatin1String("<table id=\"a\"><tr>"))) << t.toStdString();
    EXPECT_TRUE(t.contains(QLatin1String("<table id=\"b\" style=\"margin-bottom: 1em;\">"))) << t.toStdString();
    // The end tag of such a paragraph, after its last table (white space and elements without text between),
    // would now make an empty paragraph: it goes. One after a block that ended the paragraph before stays.
    // Where text follows the table, a paragraph without the top margin holds it, and the end tag stays; one
    // that has attributes of its own is named instead.
    rules.clear();
    // Four cases in a row, told apart by the tables' ids: nothing but empty elements after the
    // table (a), a block after the table before the end tag (c), text after it (e), and text after
    // it in a paragraph that has an id (h). The first end tag is written in capitals, so the
    // search for it must not depend on case.
    t = convert("<html><body><p>A<table id=\"a\"><tr><td><p>1</p></td></tr></table> <b></b>\n</P>"
                "<p>B<table id=\"c\"><tr><td>2</td></tr></table><div>d</div></p>"
                "<p>C<table id=\"e\"><tr><td>3</td></tr></table> <b>f</b>\n</p>"
                "<p id=\"g\">G<table id=\"h\"><tr><td>4</td></tr></table>i</p></body>",
                rules, log);
    // The line break after the empty strong is followed at once by the next paragraph's start, so
    // the end tag in capitals is gone and the white space before it is not.
    EXPECT_TRUE(t.contains(QLatin1String("<p>1</p></td></tr></table> <strong></strong>\n<p"))) << t.toStdString();
    EXPECT_TRUE(t.contains(QLatin1String("<div>d</div></p>"))) << t.toStdString();
    EXPECT_TRUE(t.contains(QLatin1String("<table id=\"e\"><tr><td>3</td></tr></table><p class=\"legacy-after-table\"> "
                                         "<strong>f</strong>\n</p>")))
        << t.toStdString();
    // The paragraph's own id cannot be given to a second paragraph, so none is begun here. The
    // table gets the margin below it instead, and the text stands after that margin, which is what
    // the warning says.
    EXPECT_TRUE(t.contains(QLatin1String("<table id=\"h\" style=\"margin-bottom: 1em;\"><tr><td>4</td></tr></table>i")))
        << t.toStdString();
    // The entry is matched up to its line number, because the number depends on the length of the
    // sheet in front of the body.
    EXPECT_EQ(log.filter(QStringLiteral("warning: May look different: 1 table in a paragraph whose text goes on "
                                        "after it, which now stands after the table's margin (line "))
                  .size(),
              1)
        << log.join(u'\n').toStdString();
    // Of the four, the end tags after the division and after the new paragraph of "f" stay, as
    // checked above, which leaves those after tables a and h as the two removed.
    EXPECT_TRUE(log.contains(ok("Removed 2 </p> end tags after tables begun in a paragraph: the tables now end the "
                                "paragraph, and the end tag would make an empty one")))
        << log.join(u'\n').toStdString();

    // Lines of images or smaller text ended by a line break, values quirks mode read otherwise: no keep holds
    // them, and the log says where.
    t = ConvertToHTML5(QStringLiteral("<html><head></head><body>\n<h2><font size=\"-1\">pkg</font><br>Class</h2>\n"
                                      "<table><tr><td><img src=\"a.png\"><br><img src=\"b.png\"></td></tr></table>"
                                      "<div style=\"width: 20; color: ff0000\"></div></body>"),
                       log)
            .text;
    // The line of a piece of markup in the converted page: the line feeds before it, plus one. The
    // log names lines of the result and not of the input, and t is captured by reference, so the
    // lambda looks at whichever page was converted last.
    const auto lineOf = [&](const char *markup) { return t.left(t.indexOf(QLatin1String(markup))).count(u'\n') + 1; };
    // A heading's first line of smaller text up to a line break keeps that text's height.
    EXPECT_TRUE(t.contains(QLatin1String("<h2 class=\"legacy-first-line-small\"><span class=\"legacy-")))
        << t.toStdString();
    // This t is the raw result, sheet included, unlike those from the convert lambda, so the rule
    // can be looked for in the text itself.
    EXPECT_TRUE(t.contains(QLatin1String(".legacy-first-line-small::first-line { font-size: small; }")));
    EXPECT_TRUE(log.contains(ok("Kept the height of the first line of 1 heading, smaller text up to a line break, "
                                "which the page's former quirks mode drew as high as that text")))
        << log.join(u'\n').toStdString();
    // The heading's first line and the cell of images are both held by a class, so the warning
    // about lines ended by a line break must not appear for them.
    EXPECT_EQ(log.filter(QStringLiteral("line break, which may now be taller")).size(), 0)
        << log.join(u'\n').toStdString();
    // A cell of lines of images between line breaks keeps them as high as their images.
    EXPECT_TRUE(t.contains(QLatin1String("<td class=\"legacy-image-line\"><img src=\"a.png\"><br><img")))
        << t.toStdString();
    // The two values are the division's "width: 20", without a unit, and "color: ff0000", without
    // the #. Both stay in the page; they are counted and named.
    EXPECT_TRUE(log.contains(QStringLiteral(
        "warning: May look different: 2 values of the page's style sheets or style attributes that quirks mode read "
        "otherwise (lengths without a unit, colours without \"#\")")))
        << log.join(u'\n').toStdString();
    // Text below a line of images: no keep holds both, and the log says where.
    t = ConvertToHTML5(QStringLiteral("<html><body>\n<table><tr><td><img src=\"a.png\"><br>text</td></tr></table>"),
                       log)
            .text;
    // The line is worked out from t after this conversion, so the expected entry follows the
    // length of the sheet and needs no fixed number.
    EXPECT_TRUE(log.contains(QStringLiteral("warning: May look different: 1 block whose line of images or smaller "
                                            "text ends in a line break, which may now be taller (line %1)")
                                 .arg(lineOf("<td>"))))
        << log.join(u'\n').toStdString() << t.toStdString();

    // A page drawn in standards mode before gets none of it; one of HTML 3.2, drawn in quirks mode, gets it as
    // its type is converted too.
    rules.clear();
    // The same body under a third document type. The type is converted as well, so the mode has to
    // be read before that happens; afterwards the page looks like one in standards mode.
    t = convert(QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\"><html><head></head>") + body,
                rules, log);
    EXPECT_TRUE(t.contains(QLatin1String("legacy-image-line"))) << t.toStdString();
    for (const QString &doctype : {QStringLiteral("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\">")}) {
        rules.clear();
        t = convert(doctype + "<html><head></head>" + body, rules, log);
        // The Strict type was drawn in standards mode. The body has no presentational attributes,
        // so there is neither a rule of the former mode nor a numbered class, and "legacy-" must
        // not occur at all.
        EXPECT_TRUE(rules.isEmpty()) << doctype.toStdString();
        EXPECT_FALSE(t.contains(QLatin1String("legacy-"))) << doctype.toStdString();
    }
}

// A javadoc summary's cell holds a line of code above a description, its inherited methods' item a line of
// code below a heading: the line of code keeps its height, the description and heading take the page's line
// height again. An item's first line holds its marker, text of its own.
TEST(Html5Conversion, LinesOfCodeBesideBlocksKeepTheirHeight)
{
    QStringList log;
    // Under a limited quirks type. The cells go through the mixtures of a line of code, an image
    // or a superscript with a block, a line break, a script or a noscript; the list items do the
    // same for a line beside the marker.
    const Html5Conversion c = ConvertToHTML5(
        QStringLiteral(
            "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" \"http://www.w3.org/TR/html4/loose.dtd\">"
            "<html><head><meta charset=\"utf-8\"><meta name=\"viewport\" content=\"x\"></head><body><table><tr>"
            "<td><code><a href=\"#a\">indexOf</a>(c)</code>\n<div class=\"block\">Where <code>c</code> is.</div>\n</td>"
            "<td><code>x</code><div><code>y</code></div></td>"
            "<td><img src=\"i.png\"><div>text</div></td>"
            "<td><code>z</code><div>text<br>more</div></td>"
            "<td><em><b>a</b><br><tt>b</tt></em></td><td><tt>c<script>document.write('d')</script>"
            "<noscript><a href=\"#n\">e</a></noscript></tt></td><td><sup>1</sup></td></tr></table>"
            "<ul><li><code>one</code></li><li><a name=\"m\"></a>\n<h3>Inherited</h3>\n<code>clone</code></li>"
            "<li><code>first</code><div>below</div></li></ul><a name=\"s\"></a><h2>S</h2></body></html>"),
        log);
    ASSERT_FALSE(c.error);
    const QString &t = c.text;
    // A division beside the code is marked like an inline element, behind its own class "block",
    // to give it a normal line height again. In the second cell the mark is on the code inside the
    // division. The cell with an image above text and the one whose division has a line break are
    // left as they are.
    EXPECT_TRUE(t.contains(
        QLatin1String("<td class=\"legacy-text-line\"><code class=\"legacy-line-text\"><a href=\"#a\" "
                      "class=\"legacy-line-text\">indexOf</a>(c)</code>\n"
                      "<div class=\"block legacy-line-text\">Where <code>c</code> is.</div>\n</td>"
                      "<td class=\"legacy-text-line\"><code class=\"legacy-line-text\">x</code><div><code "
                      "class=\"legacy-line-text\">y</code></div></td>"
                      "<td><img src=\"i.png\"><div>text</div></td><td><code>z</code><div>text<br>more</div></td>")))
        << t.toStdString();
    // A line break inside an inline element, a script and what shows without scripts leave a cell's lines
    // made of inline elements.
    EXPECT_TRUE(t.contains(
        QLatin1String("<td class=\"legacy-text-line\"><em><strong class=\"legacy-line-text\">a</strong><br><code "
                      "class=\"legacy-line-text\">b</code></em></td><td class=\"legacy-text-line\"><code "
                      "class=\"legacy-line-text\">c<script>")))
        << t.toStdString();
    // The first and third items begin with their code, and the marker shares that line, so they
    // are left. In the second the first line is the heading's, and the code below it is a line of
    // its own that can be kept.
    EXPECT_TRUE(t.contains(
        QLatin1String("<ul><li><code>one</code></li><li class=\"legacy-text-line\"><a name=\"m\"></a>\n<h3 "
                      "class=\"legacy-line-text\">Inherited</h3>\n<code class=\"legacy-line-text\">clone</code></li>"
                      "<li><code>first</code><div>below</div></li></ul>")))
        << t.toStdString();
    const QStringList notKept = log.filter(QStringLiteral("May look different"));
    // Exactly two warnings, in a fixed order that the index checks below rely on: the superscript
    // first, the list item second.
    ASSERT_EQ(notKept.size(), 2) << log.join(u'\n').toStdString();
    const auto lineOf = [&](const char *markup) { return t.left(t.indexOf(QLatin1String(markup))).count(u'\n') + 1; };
    EXPECT_EQ(notKept[1],
              QStringLiteral("warning: May look different: 1 list item whose first line is a heading or "
                             "division, the marker higher (line %1)")
                  .arg(lineOf("<li class=\"legacy-text-line\"><a name")));
    // The page has the same empty anchor before a heading as the page of the earlier test, but no
    // style rule for it. The warning hangs on that rule and not on the markup.
    EXPECT_FALSE(log.join(u' ').contains(QLatin1String("empty anchor"))) << "no sheet makes the anchor an inline block";
    // A superscript alone in its cell's line keeps the line's height but may stand lower.
    EXPECT_TRUE(
        t.contains(QLatin1String("<td class=\"legacy-text-line\"><sup class=\"legacy-line-text\">1</sup></td>")));
    EXPECT_EQ(notKept[0],
              QStringLiteral("warning: May look different: 1 block whose superscripts stand alone in "
                             "their line, a pixel or two lower (line %1)")
                  .arg(lineOf("<td class=\"legacy-text-line\"><sup")));
}

// A font element of size 1 or 2 is a span of a class of the legacy sheet by the time the lines are read: its
// text is smaller text as code's is. A term of it keeps its line's height, which Firefox drew otherwise, and a
// first line of it up to a line break keeps that line's; a font that only sets a face, a colour or a larger
// size leaves its text in the block's font.
TEST(Html5Conversion, SmallerFontsAreSmallerText)
{
    QStringList log;
    // Four terms: size -1, size 2 with a face, a face alone, and size +1. The first two are
    // smaller text, the other two are not. The two cells repeat the contrast before a line break,
    // with a size in one and a colour in the other.
    const Html5Conversion c = ConvertToHTML5(
        QStringLiteral("<html><head></head><body>\n"
                       "<dl><dt><font size=\"-1\">a</font><dd>d<dt><font size=2 face=\"Arial\">b</font><dd>e"
                       "<dt><font face=\"Arial\">c</font><dd>f<dt><font size=\"+1\">g</font><dd>h</dl>\n"
                       "<table><tr><td><font size=\"-1\">i</font><br>j</td><td><font color=\"red\">k</font><br>l</td>"
                       "</tr></table></body>"),
        log);
    ASSERT_FALSE(c.error);
    const QString &t = c.text;
    EXPECT_TRUE(t.contains(QLatin1String(".legacy-1 { font-size: small; }"))) << t.toStdString();
    // The size -1 of the cell has the same declaration as the first term, so it shares legacy-1.
    // The colour is the fifth distinct set: small, Arial with small, Arial, the larger size, red.
    // The coloured cell gets no class of its own, because its text is as large as the block's.
    EXPECT_TRUE(t.contains(QLatin1String("<td class=\"legacy-first-line\"><span class=\"legacy-1 legacy-line-text\">i"
                                         "</span><br>j</td><td><span class=\"legacy-5\">k</span><br>l</td>")))
        << t.toStdString();
    const auto lineOf = [&](const char *markup) { return t.left(t.indexOf(QLatin1String(markup))).count(u'\n') + 1; };
    // The list is compared whole. The two terms are those of size -1 and size 2; the face and the
    // larger size are not counted. The table starts on the same line as its cells, so its line
    // number serves for the cell.
    EXPECT_EQ(log.filter(QStringLiteral("May look different")),
              (QStringList{QStringLiteral("warning: May look different: 1 block whose first line is made of inline "
                                          "elements up to a line break, kept as this program draws it, which Firefox "
                                          "draws a few pixels taller (line %1)")
                               .arg(lineOf("<table")),
                           QStringLiteral("warning: May look different: 2 terms or descriptions whose line is made of "
                                          "inline elements, kept as this program drew them, which Firefox drew as high "
                                          "as a line of text (line %1)")
                               .arg(lineOf("<dl>"))}))
        << log.join(u'\n').toStdString();
}

// In quirks mode the smaller font sizes drew monospace text (pre, code, tt... and a face of the generic monospace
// family) from a table of their own: a font whose face names another family holds proportional text, also in
// preformatted text; the monospace elements in a font beside other text, or in a font kept as written, keep
// that size.
TEST(Html5Conversion, SmallerMonospaceSizesStayOnMonospaceText)
{
    QStringList log;
    // Size -1 and size 2 are the same size, since 3 - 1 = 2. The four fonts hold text in another
    // family inside a pre, monospace text by their own face, text of another family beside code,
    // and a whole pre, which is a block and keeps the font from becoming a span.
    const QString t = ConvertToHTML5(QStringLiteral("<html><head></head><body>\n"
                                                    "<pre><font size=\"2\" face=\"Arial\">a</font></pre>\n"
                                                    "<p><font size=\"2\" face=\"monospace\">b</font></p>\n"
                                                    "<p><font size=\"-1\" face=\"Arial\">c <code>d</code></font></p>\n"
                                                    "<font size=\"-1\"><pre>e</pre></font></body>"),
                                     log)
                          .text;
    // Sharing one class between the first and the third font is right, because both name Arial at
    // size 2. The pre around the first does not make its text monospace, so it keeps the keyword
    // and not the 10px.
    EXPECT_TRUE(t.contains(QLatin1String(".legacy-1 { font-family: Arial; font-size: small; }"))) << t.toStdString();
    // A face of the generic monospace family gets the size in pixels straight away, in its own
    // declaration.
    EXPECT_TRUE(t.contains(QLatin1String(".legacy-2 { font-family: monospace; font-size: 10px; }"))) << t.toStdString();
    // (The rule reaches every font of that class: the monospace elements in any of them drew so.)
    EXPECT_TRUE(t.contains(QLatin1String(".legacy-1 :is(pre, code, tt, kbd, samp, listing, xmp, plaintext) { "
                                         "font-size: 10px; }")))
        << t.toStdString();
    // The font around the pre keeps its name and its attribute, so there is no class to hang a
    // rule on, and the rule selects it by the attribute as written.
    EXPECT_TRUE(t.contains(QLatin1String("font[size=\"-1\"] :is(pre, code, tt, kbd, samp, listing, xmp, plaintext) { "
                                         "font-size: 10px; }")))
        << t.toStdString();
    // Counts the third font alone, the one with "c" and the code. The first shares its class, but
    // it holds no monospace element.
    EXPECT_TRUE(log.contains(ok("Kept the size of the monospace text in 1 <font> element holding it beside other "
                                "text, which the former quirks mode drew smaller: 9px for size 1, 10px for size 2")))
        << log.join(u'\n').toStdString();
    EXPECT_EQ(log.filter(QStringLiteral("May look different")).size(), 0) << log.join(u'\n').toStdString();
}

// A cell's height in quirks mode held its padding and borders; in standards mode it does not.
TEST(Html5Conversion, CellHeightsHoldTheirPaddingOnQuirksPages)
{
    // Three cells: a height alone, a height with a width, and a height in per cent. The border and
    // the padding are what the former mode counted into the height.
    const QString table = QStringLiteral("<table border=\"1\" cellpadding=\"4\"><tr><td height=\"38\">a</td>"
                                         "<td height=\"38\" width=\"200\">b</td><td height=\"10%\">c</td></tr>"
                                         "</table>");
    QStringList log;
    QString t = ConvertToHTML5(QStringLiteral("<html><head></head><body>") + table, log).text;
    // With a height alone the cell is told to count its padding and borders in, and the number
    // stays as written.
    EXPECT_TRUE(t.contains(QLatin1String("{ height: 38px; box-sizing: border-box; }"))) << t.toStdString();
    // With a width as well, box-sizing would change what the width means too, so the height is
    // worked out instead: 38 less twice 4 of padding and twice 1 of border is 28. The width stays
    // at 200px.
    EXPECT_TRUE(t.contains(QLatin1String("{ width: 200px; height: 28px; }"))) << t.toStdString();
    EXPECT_TRUE(t.contains(QLatin1String("{ height: 10%; }"))) << t.toStdString();
    // The same table in a page that was in standards mode before: the heights become declarations
    // as they are, since nothing is drawn otherwise.
    t = ConvertToHTML5(QStringLiteral("<!DOCTYPE html><html><head></head><body>") + table, log).text;
    EXPECT_TRUE(t.contains(QLatin1String("{ height: 38px; }"))) << t.toStdString();
    EXPECT_TRUE(t.contains(QLatin1String("{ width: 200px; height: 38px; }"))) << t.toStdString();
}

// A division or paragraph whose line holds images alone was as high as its images in the former mode.
TEST(Html5Conversion, LinesOfImagesAloneKeepTheirHeight)
{
    QStringList log;
    // The first division holds a linked image alone. The others have text beside the image, bold
    // text and no image, and two images with a line break between them.
    const QString t = ConvertToHTML5(QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
                                                    "\"http://www.w3.org/TR/html4/loose.dtd\"><html><head></head><body>"
                                                    "<div><a href=\"a\"><img src=\"i.png\"></a></div>"
                                                    "<div><img src=\"i.png\"> text</div><div><b>bold</b></div>"
                                                    "<div><img src=\"i.png\"><br><img src=\"i.png\"></div>"
                                                    "<p><a href=\"b\"><img src=\"i.png\"></a></p></body>"),
                                     log)
                          .text;
    // Of these divisions the first is marked and the next three are not: the expected text runs on
    // to the start of the fourth, which has no class either.
    EXPECT_TRUE(
        t.contains(QLatin1String("<div class=\"legacy-image-line\"><a href=\"a\"><img src=\"i.png\"></a></div>"
                                 "<div><img src=\"i.png\"> text</div><div><strong>bold</strong></div><div><img")))
        << t.toStdString();
    EXPECT_EQ(log.filter(QStringLiteral("May look different")).size(), 0) << log.join(u'\n').toStdString();
}

// In quirks mode this program left out the top margin of the body's first block in the flow, which no rule can
// tell where an element before it may be taken out of the flow: named, where the page's sheets position
// something fixed or absolute.
TEST(Html5Conversion, AFirstBlockAfterABarInAFixedPlaceIsNamed)
{
    // The page's first element is a division that the sheet puts in a fixed place, so for the flow
    // the heading is the first block. It has no document type, so quirks mode applies.
    const QString page = QStringLiteral("<html><head><style>#nav { position:fixed; top: 0 }</style></head><body>\n"
                                        "<div id=\"nav\"><a href=\"i.html\">Index</a></div>\n<h1>Title</h1><p>x</p>"
                                        "</body></html>");
    QStringList log;
    const QString t = ConvertToHTML5(page, log).text;
    // Counted in the converted page, where the lines added to the head have moved the heading
    // down.
    const qsizetype line = t.left(t.indexOf(QLatin1String("<h1>"))).count(u'\n') + 1;
    // The filtered list is compared whole: this must be the one thing that is named, and with the
    // heading's line and not the division's.
    EXPECT_EQ(log.filter(QStringLiteral("May look different")),
              QStringList{QStringLiteral("warning: May look different: 1 block first in the body after elements the "
                                         "page's style sheets may take out of the flow (a bar in a fixed place): this "
                                         "program left out its top margin, as the first block's, and it may now stand "
                                         "lower (line %1)")
                              .arg(line)});
    // Without such a rule, or with text of the body's own first, nothing is named.
    for (const QString &other : {QString(page).replace(QLatin1String("fixed"), QLatin1String("static")),
                                 QString(page).replace(QLatin1String("<div id"), QLatin1String("text <div id"))}) {
        // The two variants take away one condition each: the sheet no longer takes the division
        // out of the flow, or text of the body stands before it so that the heading is not the
        // first thing in the flow.
        ConvertToHTML5(other, log);
        EXPECT_EQ(log.filter(QStringLiteral("May look different")).size(), 0) << other.toStdString();
    }
}

// White space between a first line of code and its line break: this program drew it as a line of the cell's own
// text, Firefox in quirks mode as nothing.
TEST(Html5Conversion, WhiteSpaceBeforeAFirstLinesBreak)
{
    // Between the end of the code and the line break there is a line feed, which is white space of
    // the cell itself and not of the code.
    const QString cell = QStringLiteral("<html><head></head><body>\n<table><tr><td><code><b><a href=\"#m\">m</a></b>()"
                                        "</code>\n<br>\n&nbsp;Text.</td></tr></table></body></html>");
    QStringList log;
    const QString t = ConvertToHTML5(cell, log).text;
    // The cell gets no class: the code follows its plain start tag. This program already drew the
    // line with the height of the cell's own text, so nothing has to be held, and the difference
    // to the other browser is named instead.
    EXPECT_TRUE(t.contains(QLatin1String("<td><code"))) << t.toStdString();
    EXPECT_EQ(log.filter(QStringLiteral("May look different")),
              QStringList{QStringLiteral("warning: May look different: 1 block whose first line is code or smaller "
                                         "text and white space up to a line break, which Firefox drew without the "
                                         "room of a line of the block's own text (line %1)")
                              .arg(t.left(t.indexOf(QLatin1String("<td>"))).count(u'\n') + 1)});
}

// Checks the two promises for a failure in the middle of the pipeline: the text given back is the
// input byte for byte, and the log still shows the steps that ran before it.
TEST(Html5Conversion, AFailingStepGivesBackTheInput)
{
    const QString input = QStringLiteral("<html><b>x</b>");
    // The probe is called with the name of a step. It throws at the attribute step, by which time
    // the document type, the structure and the elements have already been rewritten, so a
    // half-converted text exists that must not be returned.
    setConversionStepProbe([](const QString &step) {
        if (step == QLatin1String("RemoveDeprecatedAttributes"))
            throw AppError(QStringLiteral("out of memory"));
    });
    QStringList log;
    const Html5Conversion result = ConvertToHTML5(input, log);
    // Taken out right after the call and before the checks. The probe is set outside the
    // conversion object, so left in place it would make the conversions of later tests fail as
    // well.
    setConversionStepProbe({});
    // Nothing of the finished steps may show in the text, not even the document type, which the
    // log below lists as added.
    EXPECT_EQ(result.text, input);
    EXPECT_EQ(result.error, QStringLiteral("out of memory"));
    // The entries end with the bold element, the last thing done before the failure. The clean-up
    // entry that closes a complete run is missing.
    EXPECT_EQ(log,
              (QStringList{ok("Added HTML5 DOCTYPE declaration"), ok("Added lang attribute to html element"),
                           ok("Added head element"), ok("Added UTF-8 charset declaration"),
                           ok("Added responsive viewport meta tag"), elements(1, "b", "<strong>")}));
}

TEST(Html5Conversion, SummaryAndSmallHelpers)
{
    // Without entries the fixed sentence is the whole text, and the first line passed in is not
    // used.
    EXPECT_EQ(conversionSummaryText({}, QStringLiteral("first")),
              QStringLiteral("HTML5 conversion completed with no changes needed."));
    // The first line as given, then the entries.
    EXPECT_EQ(conversionSummaryText({QStringLiteral("success: a"), QStringLiteral("info: ")}, QStringLiteral("First.")),
              QStringLiteral("First.\r\n\r\nHTML5 Conversion Summary:\r\n\r\n\u2022 success: "
                             "a\r\n\u2022 info: \r\n"));
    // What may look different stays in the entries, where it is counted; it decides no first line.
    QStringList log = {QStringLiteral("success: a")};
    // Count, noun and the lines concerned. Two lines are joined with "and", one is written as
    // "line", and the noun is given in the number that fits the count.
    logMayLookDifferent(log, 2, QStringLiteral("headings"), {4, 9});
    // A count of 0 logs nothing, so callers can report without asking first. The text expected
    // below has no "nothing" in it.
    logMayLookDifferent(log, 0, QStringLiteral("nothing"), {});
    logMayLookDifferent(log, 1, QStringLiteral("cell"), {12});
    // Eight lines are given: the first six are named and the remaining two become "and 2 more".
    logMayLookDifferent(log, 8, QStringLiteral("rows"), {1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(conversionSummaryText(log, QStringLiteral("First.")),
              QStringLiteral("First.\r\n\r\nHTML5 Conversion Summary:\r\n\r\n\u2022 "
                             "success: a\r\n\u2022 warning: May look different: 2 headings (lines 4 and 9)\r\n\u2022 "
                             "warning: May look different: 1 cell (line 12)\r\n\u2022 warning: May look different: 8 "
                             "rows (lines 1, 2, 3, 4, 5, 6 and 2 more)\r\n"));
    // Counts without regard to case and without overlaps: "aAaa" is "aA" and then "aa". Counting
    // at each position would give 3.
    EXPECT_EQ(CountOccurrences(u"aAaa", u"aa"), 2);
    // The html tag in capitals is accepted, and end tags are not asked for: the text stops after
    // the body's start tag.
    EXPECT_EQ(html5StructureStatus(QStringLiteral("<!DOCTYPE html>\n<HTML>\n<head>\n<body>")),
              QStringLiteral("HTML5 document structure is valid"));
    // What is missing is listed in a fixed order and joined by semicolons. The html element is
    // there, so it is not named.
    EXPECT_EQ(html5StructureStatus(QStringLiteral("<html>")),
              QStringLiteral("HTML5 Validation: Missing HTML5 DOCTYPE declaration; Missing <head> element; Missing "
                             "<body> element"));
}

// The visible text of a page: tags dropped, white space runs made one space.
QString visibleText(const QString &html)
{
    // A plain scan: what lies between < and > is dropped, and the pieces around a tag are joined
    // without a space. It knows nothing of style elements, so their rules would count as text; the
    // page has to be compared after readBackSheet has taken the legacy sheet out.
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
    // Cuts the runs of spaces down to one and drops those at both ends, so lines added to the head
    // or moved line ends make no difference.
    return out.simplified();
}

// Runs the pipeline over real legacy pages whose expected output is not written out. It checks
// what must hold for them, and a few places that are known from the files.
TEST(Html5Conversion, CorpusLegacyPagesKeepTheirText)
{
    for (const char *name : {"legacy-html4.html", "legacy-xhtml-latin1.html"}) {
        const QString page = DocumentFile::read(corpusPath(QLatin1String(name))).text;
        QStringList log;
        const Html5Conversion result = ConvertToHTML5(page, log);
        ASSERT_FALSE(result.error) << name;
        QStringList rules;
        // The raw result is read back because the checks below look for declarations on the
        // elements, and because the text comparison must not meet the rules of the legacy sheet.
        const QString t = readBackSheet(result.text, &rules);
        EXPECT_TRUE(t.contains(QLatin1String("<!DOCTYPE html>")) && !t.contains(QLatin1String("DTD XHTML"))) << name;
        EXPECT_TRUE(t.contains(QLatin1String("<html lang=\"en\""))) << name;
        EXPECT_TRUE(t.contains(QLatin1String("name=\"viewport\""))) << name;
        // The leading space and the = make these match attributes and not declarations such as
        // "border-spacing:". The search ignores case, so attributes left in capitals are found
        // too.
        for (const char *gone : {" bgcolor=", " cellpadding=", " cellspacing=", " border=", " valign="})
            EXPECT_FALSE(t.contains(QLatin1String(gone), Qt::CaseInsensitive)) << name << gone;
        // Both sides go through the same scan, so what differs would be text the conversion lost,
        // added or moved.
        EXPECT_EQ(visibleText(t), visibleText(page)) << name;
        EXPECT_TRUE(log.contains(ok("Converted XHTML 1.0 Transitional DOCTYPE to HTML5"))) << name;
        EXPECT_EQ(log.last(), ok("Cleaned up HTML structure")) << name;
        // The viewport line follows the head's start tag; the page's own charset declaration is enough.
        // The pages' line ends are LF: the added line has one too.
        EXPECT_TRUE(t.contains("<head>" + lf(viewportLine) + "<meta http-equiv=\"Content-Type\"")) << name;
        // The pages declare their charset with a content-type meta, which the check above finds
        // right after the new viewport line. A second declaration must not be added.
        EXPECT_FALSE(t.contains(lf(charsetLine))) << name;
        // Covers the sheet, the document type and the new head line at once: one of them written
        // with CR LF would leave a carriage return in a page of LF.
        EXPECT_FALSE(t.contains(QLatin1Char('\r'))) << name;
        // Images keep their sizes as attributes; the table cells' sizes move into their style.
        const QString imageSize = QStringLiteral("width=\"24\" height=\"24\"");
        // Compares against the count in the input, so it holds for both pages whatever number of
        // images they have. That the number is not zero is checked after the loop for the file
        // named there.
        EXPECT_EQ(t.count(imageSize), page.count(imageSize)) << name;
        // The other half of the check on the images: their size must not have become a declaration
        // while the attribute stayed.
        EXPECT_FALSE(t.contains(QLatin1String("width: 24px"))) << name;
        // The page's frame: a centred table whose cells have 5 pixels of padding and no spacing; its text is
        // not centred.
        ASSERT_TRUE(page.contains(QLatin1String("<table border=\"0\" width=\"100%\" cellpadding=\"5\" "
                                                "cellspacing=\"0\" align=\"center\"><tr><td width=\"120\">")));
        // Its first cell holds only a logo: in the page's former limited quirks mode, with no room under it.
        EXPECT_TRUE(t.contains(QLatin1String("<table style=\"margin-left: auto; margin-right: auto; width: 100%; "
                                             "border-spacing: 0px;\" cells=\"padding: 5px;\"><tr><td "
                                             "class=\"legacy-image-line\" style=\"width: 120px;\">")))
            << name;
        // The first cell's class is of no use without its rule. The rule is not one of a numbered
        // class, so it is found in the list that the read-back fills.
        EXPECT_TRUE(rules.contains(
            QLatin1String(".legacy-image-line, .legacy-image-line :not(img) { font-size: 0 !important; line-height: 0 "
                          "!important; }")))
            << name;
        // align="center" on a table places the table. Turned into text-align it would centre the
        // text in the cells, which it did not do before.
        EXPECT_FALSE(t.contains(QLatin1String("text-align: center; width: 100%"))) << name;
        EXPECT_TRUE(log.filter(QStringLiteral("that no CSS draws")).isEmpty())
            << name << ": every attribute has its CSS";
    }
    // Keeps the image check above from passing on nothing: without images of that width it would
    // compare 0 with 0. If the file is changed, this number has to follow.
    EXPECT_EQ(DocumentFile::read(corpusPath(QStringLiteral("legacy-xhtml-latin1.html")))
                  .text.count(QStringLiteral("width=\"24\"")),
              4)
        << "the fixture the image sizes are checked on";
}

// The lines the conversion adds take the line end the page mostly uses.
TEST(Html5Conversion, AddedLinesTakeThePagesLineEnds)
{
    // In the mixed row three of the four line ends are LF, so the added lines get LF. The CR LF
    // that stood after the head's start tag is not changed; it now follows the viewport line.
    // Without a line end in the page the added ones are CR LF.
    const struct {
        const char *name;
        const char *input;
        const char *expected;
    } cases[] = {
        {"LF", "<html>\n<body>\n<div>x</div>\n</body>\n</html>\n",
         "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n    <meta charset=\"UTF-8\">\n"
         "    <meta name=\"viewport\" content=\"width=device-width, "
         "initial-scale=1.0\">\n</head>\n<body>\n<div>x</div>\n</body>\n</html>\n"},
        {"CR LF", "<html>\r\n<head>\r\n<title>t</title>\r\n</head>\r\n</html>\r\n",
         "<!DOCTYPE html>\r\n<html lang=\"en\">\r\n<head>\r\n    <meta charset=\"UTF-8\">\r\n"
         "    <meta name=\"viewport\" content=\"width=device-width, "
         "initial-scale=1.0\">\r\n<title>t</title>\r\n</head>\r\n</html>\r\n"},
        {"mostly LF", "<html>\n<head>\r\n<title>t</title>\n</head>\n</html>",
         "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n    <meta charset=\"UTF-8\">\n"
         "    <meta name=\"viewport\" content=\"width=device-width, "
         "initial-scale=1.0\">\r\n<title>t</title>\n</head>\n</html>"},
        {"no line end", "<div>x</div>",
         "<!DOCTYPE html>\r\n<head>\r\n    <meta charset=\"UTF-8\">\r\n"
         "    <meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">\r\n</head>\r\n<div>x</div>"},
    };
    for (const auto &c : cases) {
        QStringList log;
        const Html5Conversion result = ConvertToHTML5(QString::fromUtf8(c.input), log);
        // Leaves the test at once, since after an error the text is the input and the comparison
        // below would show nothing but that.
        ASSERT_FALSE(result.error) << c.name;
        EXPECT_EQ(result.text, QString::fromUtf8(c.expected)) << c.name;
    }
}

// Where two texts first differ, for a readable failure on a long page.
QString firstDifference(const QString &a, const QString &b)
{
    qsizetype i = 0;
    // Stops at the first different character or at the end of the shorter text, so i may equal one
    // of the sizes and is still good for mid(), which then gives an empty piece.
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    // i at the end of both means equal. At the end of one alone, the other goes on, and that is
    // reported as a difference with one side empty.
    if (i == a.size() && i == b.size())
        return QStringLiteral("equal");
    // Eighty characters from the difference on are enough to find the place. The two pieces go in
    // with one arg call, so a "%1" in the page's own text is not taken for a place to fill.
    return QStringLiteral("at %1: \"%2\" against \"%3\"").arg(i).arg(a.mid(i, 80), b.mid(i, 80));
}

// An HTML5 page keeps every byte but its <i> elements (the page's icons), which become <em>: its text (code
// samples with "=\"\"" and runs of spaces included) and its empty attribute values are the page's own.
TEST(Html5Conversion, CorpusHtml5PageKeepsItsText)
{
    const QString page = DocumentFile::read(corpusPath(QStringLiteral("rust-book-print.html"))).text;
    QString expected = page;
    // Counts with the space after the name, the form of an i element that has attributes. "<img"
    // and "<input" do not match it.
    const qsizetype icons = expected.count(QStringLiteral("<i "));
    // Without icons the page would have nothing to convert, and the test would no longer show that
    // the elements are renamed.
    ASSERT_GT(icons, 0);
    // As many end tags as start tags of the form counted. Otherwise the plain replacement below
    // would not give what the conversion should.
    ASSERT_EQ(expected.count(QStringLiteral("</i>")), icons);
    // The expected page is made from the input by replacing text, without the conversion's own
    // reading of tags. This works because of the two counts checked above.
    expected.replace(QStringLiteral("<i "), QStringLiteral("<em "))
        .replace(QStringLiteral("</i>"), QStringLiteral("</em>"));
    QStringList log;
    const Html5Conversion result = ConvertToHTML5(page, log);
    ASSERT_FALSE(result.error);
    // Compares inside EXPECT_TRUE instead of using EXPECT_EQ, so a failure prints the place of the
    // first difference and not two copies of a long page.
    EXPECT_TRUE(result.text == expected) << firstDifference(result.text, expected).toStdString();
    // Filters for what was done, so hints about the page's divisions may be in the log. Two
    // entries are allowed: the renamed elements with their count, and the clean-up, which is
    // logged even where it changes nothing.
    EXPECT_EQ(log.filter(QStringLiteral("success: ")),
              (QStringList{elements(int(icons), "i", "<em>"), ok("Cleaned up HTML structure")}))
        << "hints only";
}

} // namespace
