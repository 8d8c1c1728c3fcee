#pragma once

#include <QString>

// The one wrapper around the HTML Tidy library; its C types stay in tidy_wrapper.cpp.
struct HtmlTidyResult {
    QString output; // the repaired document; empty when Tidy gave none
    QString report; // Tidy's messages about the document (its whole error buffer)
};

// Runs HTML Tidy over a document: HTML output, content indented by four spaces, UTF-8 in and out.
// Tidy parses, cleans and repairs the document, runs its diagnostics and then, with force-output on,
// writes the result also when it found errors.
HtmlTidyResult RunHtmlTidy(const QString &text);
