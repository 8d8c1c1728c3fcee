#pragma once

#include <QString>

// The editor's way to HTML Tidy. The library itself runs in the helper process (src/worker/tidy_job.cpp
// holds the call and its options), so a crash of the library never reaches the editor.
struct HtmlTidyResult {
    QString output; // the repaired document; empty when Tidy gave none
    QString report; // Tidy's messages about the document (its whole error buffer)
};

// Runs HTML Tidy over a document: HTML output, content indented by four spaces, UTF-8 in and out.
// Tidy parses, cleans and repairs the document, runs its diagnostics and then, with force-output on,
// writes the result also when it found errors.
// A long run shows a progress dialog. Throws AppError with the reason when the run fails (the library
// crashed, the helper failed or answered nothing sound), RunCancelled when the user cancelled it.
HtmlTidyResult RunHtmlTidy(const QString &text);
