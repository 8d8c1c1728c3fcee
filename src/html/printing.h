#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class SourceEditor;
class winMain;

// Printing and PDF export, of the rendered preview and of the source text.

// ---- the preview ----
// "Export as PDF": asks for a file ("document.pdf" suggested) and hands the preview's page to the web
// view, which renders it as A4; the file is written atomically when the rendering arrives. Answers false
// when the dialog was cancelled. "Error exporting PDF: " reports a failure.
bool FileExportasPDF_Action(winMain &w);
// "Print": the print dialog, then the preview's page to the chosen printer. Both print the current
// document: off the Preview tab the preview is loaded for the job alone (on the visual tab after its edits
// are copied into the source), the job waits for that load, and once it is done (printed, failed or, for
// Print, cancelled at the dialog, before anything is loaded) the preview is emptied again, so nothing of
// the page runs while its tab is not shown. "Error printing: " reports a failure.
bool FilePrint_Action(winMain &w);

// ---- the source ----
// "Print Source Code": sets the editor's print modes (colours on white, word wrap), then PrintScintilla.
bool FilePrintSource_Action(winMain &w);
// The print dialog, then the editor's text page by page at 150 dots per inch.
void PrintScintilla(winMain &w);
// "Export Source as PDF": SourceToPDF.
bool FileExportSourceAsPDF_Action(winMain &w);
// Asks for a file, then writes the editor's text as PDF pages of 578 x 758 points, each a picture of a
// printed page at 150 dots per inch, titled after the document and authored "Zovezur HTML Editor".
void SourceToPDF(winMain &w);

// The page loop both use. Lays out the editor's text into pictures of pictureSize at 150 dots per inch,
// one page after another, and hands each to page (first page first). Answers the position reached after
// each page, rising to the editor's length; stalledAt is set when a page made no progress (the loop then
// stops).
struct SourcePages {
    std::vector<long> positions;
    std::optional<long> stalledAt;
};
SourcePages renderSourcePages(SourceEditor *editor, const QSize &pictureSize,
                              const std::function<void(int index, const QImage &picture)> &page);
// Writes the editor's text as the source PDF to path.
SourcePages writeSourcePdf(SourceEditor *editor, const QString &path, const QString &title);
// The PDF's base name for a file name: the text before its first "." (the whole name when it has none).
QString pdfBaseName(const QString &fileName);
