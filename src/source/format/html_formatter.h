#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

// The built-in HTML formatter: re-indents a whole document by the nesting of its tags, one line at a
// time, without changing what the page shows.
//
// - Line ends become LF; every line is right-trimmed; at most one empty line stands between two lines;
//   blank lines at the start go; the output ends with exactly one LF.
// - Each line is indented by four spaces per element open at its start, at most ten levels (40 columns).
//   The level follows the tags as a browser reads them: void elements and "/>" open nothing, an end tag
//   closes its element and the elements left open inside it, a stray end tag closes nothing, and the
//   optional end tags are implied (a p ends at the next block, an li at the next li, a td at the next
//   cell...). A line that begins with end tags stands at the level they leave; the continuation lines of
//   a tag stand one level deeper than the tag.
// - An end tag that directly follows another tag ("></") starts a line of its own where that line break
//   ends the content of a block (div, p, li, td...) whose white space collapses, with no formatting
//   element left for the parser to open again; elsewhere (inside an inline element's content) the break
//   goes inside the tag before, before its ">" ("</span" LF "></code>"), where it draws nothing. An empty
//   element ("<a name="x"></a>") and an end tag after a comment or "/>" stay as written.
// - Nothing the page shows or holds changes: the content of pre, listing, textarea, script, style and
//   the other raw text elements, of a template (which a script reads back as markup), of the elements
//   whose white space the page's style sheets or their own style attribute may keep (white-space pre,
//   pre-wrap, pre-line, break-spaces), and quoted attribute values, stay exactly as written. A block that
//   a rule of the sheets gives a ::before or ::after box (a content other than none or normal; a selector
//   read only in part counts for every element) ends like inline content: white space at its end would
//   show before that box. The lines that hold such an element's content, start tag or end tag
//   keep their own indentation; a line that begins inside a quoted value keeps its own.
// Formatting the output again changes nothing. Any failure answers the input unchanged.
//
// TidyHTML reads only the style attributes; TidyHTMLWithSheets also the texts of the page's style sheets
// (its style elements and the sheets it links to), which may keep an element's white space or make it
// inline, so that its end is taken for inline content's.
QString TidyHTML(const QString &text);
QString TidyHTMLWithSheets(const QString &text, const QStringList &sheets);

// Takes each piece of a formatted output in turn and answers whether it was written.
using HtmlOutputSink = std::function<bool(QStringView)>;

// The same formatting, handed to the sink a piece at a time as it is made (whole lines, a few tens of
// kilobytes each) rather than held whole: for writing a large document straight to a file. The pieces
// together are exactly what TidyHTML answers. Answers false where the formatting fails or the sink
// answers false; the pieces handed out before that stay handed out.
bool TidyHTMLTo(const QString &text, const HtmlOutputSink &sink, const QStringList &sheets = {});
