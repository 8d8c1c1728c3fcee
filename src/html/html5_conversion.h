#pragma once

// The HTML5 conversion of a legacy page: its steps, its log and summary, and the rendering modes it reads.

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <optional>

// The HTML5 conversion: legacy markup (old document types, presentational elements and attributes)
// rewritten into HTML5 by plain text rewriting, letter case ignored, every change recorded in a
// conversion log. Each step takes the whole document and returns the whole new document in one pass.
// Line breaks the conversion inserts are CR LF.

// ---- conversion log ----
// An entry is the type ("success", "warning" or "info"), ": " and the message.
void LogConversion(QStringList &log, const QString &type, const QString &message);
// Places the conversion could not keep as the page drew them: a warning, "May look different: ", their count,
// what they are (described, in the number the count asks) and where (lines, 1-based, in the converted page;
// none when not known).
void logMayLookDifferent(QStringList &log, qsizetype count, const QString &described, const QList<int> &lines);
// The log as the summary box shows it: first firstLine (what the program's engine drew, see
// measuredFirstLine), an empty line, then a header, an empty line and one bullet line per entry; an empty
// log says that nothing was needed.
QString conversionSummaryText(const QStringList &log, const QString &firstLine);

// ---- the pipeline ----
struct Html5Conversion {
    QString text;                 // the converted document; the input unchanged when a step failed
    std::optional<QString> error; // why a step failed
};
// Empties the log, then runs the document type, structure, element and attribute steps, logs the
// semantic hints and cleans up. A failing step leaves the input as it was; the log keeps what the steps
// before it logged.
// pageFolder is where the page's file lies: the style sheets it links to are read from there (none when
// empty).
Html5Conversion ConvertToHTML5(const QString &text, QStringList &log, const QString &pageFolder = QString());

// How the engine draws a page, by its document type: a page without one, or with one of the oldest, in
// quirks mode; one with a transitional type (HTML 4.01 only with a system identifier) in limited quirks mode.
enum class RenderingMode { NoQuirks, LimitedQuirks, Quirks };
RenderingMode renderingModeOf(QStringView text);

// Replaces the five legacy document types, and every other one with a public identifier (HTML 4.0, 3.2,
// 2.0, the framesets...), from "<!DOCTYPE" through its ">" (over several lines too), by "<!DOCTYPE html>";
// a document without any "<!DOCTYPE" gets it in front.
QString ConvertDoctype(const QString &text, QStringList &log);
// Gives the first html start tag lang="en" (unless it names a language already), and puts a UTF-8
// charset line and a viewport line after the head's start tag, each unless a meta element before the body
// declares it (a charset attribute or a content-type charset; a viewport name). Text, comments and raw
// text that only mention them declare nothing. A page without a head gets one, after its html start tag,
// else after its document type, else in front.
QString EnsureHTML5Structure(const QString &text, QStringList &log);

// The element and attribute steps take the text by value: a caller that hands its text over lets the
// steps write into its buffer again.

// The nine presentational elements (center, font, b, i, u, strike, s, tt, big) as HTML5 or styled ones, their
// tags read as the page's parser reads them: never inside a script, a style sheet, a comment or an attribute
// value. A center becomes a div whose style centres its content (the tables in it too), a font a span whose
// style holds its color, face and size; the other attributes stay as written. Logs how many elements each
// rule rewrote, and the obsolete elements it left. The declarations go to classes of the legacy layer
// (see RemoveDeprecatedAttributes), below the page's own style sheets. An element whose old name the
// page's style sheets (its style elements and linkedSheets, the text of those it links to) name, or whose
// new name they name where it would reach it, is left as written, and the log says why.
// A page drawn in quirks mode before (formerMode) sized the smaller fonts of monospace text from a table of
// its own: a font whose text is all monospace gets the keyword that draws its old size.
QString ConvertDeprecatedElements(QString text, QStringList &log, const QStringList &linkedSheets = {},
                                  RenderingMode formerMode = RenderingMode::NoQuirks);
// Every start tag of oldName that has attributes starts with "<" + newNameText instead; the tag's attributes
// stay as written.
QString ReplaceTagWithAttributes(const QString &text, QStringView oldName, QStringView newNameText);

// The presentational attributes (bgcolor, text, link, vlink, alink, background, align, valign, width,
// height, border, cellpadding, cellspacing, hspace, vspace, clear, noshade, size, color, type, frameborder,
// nowrap and the body's margins), turned into the CSS that draws the page the same, element by element:
// align places a table (float, or auto side margins), an image or other embedded object (float, or
// vertical-align) and a rule (side margins), and aligns the text of the other elements; a table's
// cellpadding and border become the padding and borders of its own cells (never those of a table nested in
// them), its cellspacing border-spacing; colours keep the value the legacy rules read.
// The declarations become rules of classes (legacy-1, legacy-2...) in a style element in the head, in a
// cascade layer: the page's own style sheets beat them as they beat the attributes, and a style attribute
// still wins. Every occurrence is converted; one whose value the engine ignores is removed; one no CSS
// draws the same way stays as written. Width and height stay on the elements that keep them in HTML5
// (images, media, canvases, frames, objects, inputs) and on every element that never had them. Logs, per
// attribute, how many were converted, removed and kept, and the obsolete attributes that draw nothing.
// A page that was drawn in quirks or limited quirks mode (formerMode) and is now drawn in standards mode
// (mode) gets what that mode drew otherwise, as far as CSS can say it, in the same style element.
// The line heights of lines without text of their own are kept only on a page whose style sheets
// (its own and linkedSheets) set no line height: the elements that hold the text are given the normal one.
QString RemoveDeprecatedAttributes(QString text, QStringList &log, RenderingMode formerMode = RenderingMode::NoQuirks,
                                   RenderingMode mode = RenderingMode::NoQuirks, const QStringList &linkedSheets = {});

// Hints towards semantic elements (header, footer, nav, aside, article), each for a div element whose id or
// class names it; the text is not changed.
void AddSemanticSuggestions(const QString &text, QStringList &log);
// Inside tags only: a run of spaces between attributes becomes one space. Text, comments, raw text (script,
// style, textarea, title...) and attribute values (empty ones too, with their "=" and quotes) stay exactly as
// written.
QString CleanupHTML5(const QString &text, QStringList &log);

// The number of non-overlapping occurrences of search in text, letter case ignored.
qsizetype CountOccurrences(QStringView text, QStringView search);
// "HTML5 document structure is valid", or "HTML5 Validation: " and what is missing (doctype, html, head,
// body), tested line by line.
QString html5StructureStatus(const QString &text);

// For tests: called with each step's name before the step runs, in the conversion and in the single-file
// export; a probe that throws makes that step fail. Empty to remove it.
using ConversionStepProbe = std::function<void(const QString &step)>;
void setConversionStepProbe(ConversionStepProbe probe);
void probeConversionStep(const QString &step);
