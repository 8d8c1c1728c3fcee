#pragma once

class winMain;

// "Export as Single File HTML5", on the Edit tab: asks for a file, runs the export over the editor's text
// and writes the result as UTF-8. The editor, the document's file and its saved state stay as they were.
// The success message names the file and, on a third line, the local references that stayed references.
// A failed export writes nothing and shows "Error exporting single file HTML5: " and the reason. Answers
// true.
bool FileExportSingleFile_Action(winMain &w);
