#pragma once

#include <QString>
#include <utility>
#include <vector>

// The one wrapper around the HTML Tidy library; its C types stay in tidy_wrapper.cpp.
struct HtmlTidyResult {
    QString output; // the repaired document; empty when Tidy gave none
    QString report; // Tidy's messages about the document (its whole error buffer)
};

// The options every Tidy run sets, as Tidy's own option names and values, in the order they are set
// (before parsing; force-output is set after the diagnostics). Besides HTML output indented by four
// spaces in UTF-8, they keep what the page shows: empty elements stay (icon fonts draw them), tabs and
// attribute values stay as written, no generator mark is added, and lines are not wrapped.
const std::vector<std::pair<const char *, const char *>> &HtmlTidyOptions();

// Runs HTML Tidy over a document: it parses, cleans and repairs the document, runs its diagnostics and
// then, with force-output on, writes the result also when it found errors. Tidy's output goes through it
// a second time (Tidy's layout of its own output settles after one more run, so running the command again
// changes nothing), and then through RestoreRawContent. The report is that of the document as given.
HtmlTidyResult RunHtmlTidy(const QString &text);

// Puts the content of the pre, textarea, script and style elements of input back into Tidy's output,
// exactly as input held it: Tidy collapses the white space of a textarea and adds a line to every script.
// The elements of each kind pair up in order, only when both texts hold as many of them; a pre, script or
// style whose content Tidy changed beyond its white space keeps Tidy's content.
QString RestoreRawContent(const QString &input, const QString &output);
