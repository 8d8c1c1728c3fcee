#pragma once

#include <QString>

// The editor's way to HTML Tidy. The library itself runs in the helper process (src/worker/tidy_job.cpp
// holds the call and its options), so a crash of the library never reaches the editor.
struct HtmlTidyResult {
    QString output; // the repaired document; empty when Tidy gave none
    QString report; // Tidy's messages about the document (its whole error buffer)
};

// Runs HTML Tidy over a document (see RunTidyJob for the options and the second run over Tidy's own
// output); the output then goes through RestoreRawContent. The report is that of the document as given.
// A long run shows a progress dialog. Throws AppError with the reason when the run fails (the library
// crashed, the helper failed or answered nothing sound), RunCancelled when the user cancelled it.
HtmlTidyResult RunHtmlTidy(const QString &text);

// Puts the content of the pre, textarea, script and style elements of input back into Tidy's output,
// exactly as input held it: Tidy collapses the white space of a textarea and adds a line to every script.
// The elements of each kind pair up in order, only when both texts hold as many of them; a pre, script or
// style whose content Tidy changed beyond its white space keeps Tidy's content.
QString RestoreRawContent(const QString &input, const QString &output);
