#pragma once

class winMain;

// Writes the source editor's whole text to the document's file, asking for a file when the document was
// never saved, when saveAs is true, or when the document was converted from a Markdown file (its first
// save never overwrites the Markdown). Before the bound file is written over, it is checked against the
// file the document was read from or last saved to (the owner's record, OpenDocument::onDisk): where
// another program has changed it since, "The file was changed by another program since it was opened or
// saved." asks whether to overwrite it, save the document as another file or save nothing, the default (a
// file deleted meanwhile is written again without a question). A file that was not valid in its encoding
// is written back byte for byte while its text is unedited. The write is atomic: a failure leaves the old file whole and shows
// "Error saving file: " with the reason. Afterwards the shown view is brought up to date (refreshAfterSave:
// the visual page stays as it is, where the user was, unless the document moved folders). Answers true when
// the file was written; false when a dialog or the question was cancelled or the write failed.
bool SaveDocument(winMain &w, bool saveAs);
// The same, after copying the visual view back into the source when the visual tab is shown. When that
// copy fails nothing is written (the file would miss the page's edits): "Error saving file: " and false.
bool SaveDocumentWithSync(winMain &w, bool saveAs);

// File > Save and File > Save As: save, then refresh the title. Answer true.
bool FileSave_Action(winMain &w);
bool FileSaveAs_Action(winMain &w);
