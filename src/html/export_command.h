#pragma once

class winMain;

// "Export as Single File HTML5", on the Edit tab: asks for a file, runs the export over the editor's text
// and writes the result as UTF-8. The editor, the document's file and its saved state stay as they were.
// Files the page names outside the document's folder are listed in one question, over the main window,
// before any of them is read; No keeps them as references. The success message names the file, the local
// references that stayed references, and every file built in from outside the document's folder.
// A failed export writes nothing and shows "Error exporting single file HTML5: " and the reason. Answers
// true.
bool FileExportSingleFile_Action(winMain &w);
