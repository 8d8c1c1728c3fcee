#pragma once

#include "document/document_file.h"
#include "document/page_charset.h"

#include <QString>
#include <QStringList>
#include <QStringView>

// The editor's way to HTML Tidy. The library itself runs in the helper process (src/worker/tidy_job.cpp
// holds the call and its options), so a crash of the library never reaches the editor.
struct HtmlTidyResult {
    QString output; // the repaired document; empty when Tidy gave none
    QString report; // Tidy's messages about the document (its whole error buffer)
};

// Runs HTML Tidy over a document (see runTidyJob for the options and the second run over Tidy's own
// output) so that it keeps every element the page uses:
// - the page's custom elements are declared to Tidy (findCustomElements), which would otherwise drop them;
// - a summary keeps its content: Tidy knows summary as holding text only and would move a heading or a
//   section in it out into the details, so while Tidy runs each summary goes by a name of the same length
//   that the page does not use, declared block-level, and gets its own name back in the output and the
//   report.
// The output then goes through restoreRawContent, and its charset declarations are made to name the
// encoding Save will write it in (declareCharset with savedCharsetLabel): saveEncoding is the encoding the
// document's file was read in. The report is that of the document as given. A long run shows a progress
// dialog. Throws AppError with the reason when the run fails (the library crashed, the helper failed or
// answered nothing sound), RunCancelled when the user cancelled it.
HtmlTidyResult runHtmlTidy(const QString &text, DocumentFile::Encoding saveEncoding = DocumentFile::Encoding::Utf8);

// The custom elements of a page (start tags whose name holds a hyphen), by how Tidy must read them:
// block-level when one of them holds a block (a div, a heading, a list, a paragraph, a block-level custom
// element...) anywhere in the page, else inline. Names in lower case, each once, in order of appearance.
struct CustomElements {
    QStringList blocklevel;
    QStringList inlineTags;
};
CustomElements findCustomElements(QStringView text);

// Puts the content of the pre, textarea, script and style elements of input back into Tidy's output,
// exactly as input held it: Tidy collapses the white space of a textarea and adds a line to every script.
// The elements of each kind pair up in order, only when both texts hold as many of them; a pre, script or
// style whose content Tidy changed beyond its white space keeps Tidy's content.
QString restoreRawContent(const QString &input, const QString &output);

// The charset label of the encoding Save will write output in: "utf-8", unless the document's file is a
// legacy page (Windows-1252) that output still fits; then the label of that family the input declares
// ("ISO-8859-1" as written), or "windows-1252" when it declares none.
QString savedCharsetLabel(const QString &input, const QString &output, DocumentFile::Encoding saveEncoding);
// declareCharset (document/page_charset.h) makes the declarations name that label.
