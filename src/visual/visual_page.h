#pragma once

#include <QString>

class winMain;

// The built-in welcome page of the visual view: an editable division with the id "editor" and the script
// that keeps its change flag (window.editorDirty, resetDirtyFlag()) and turns Tab into four non-breaking
// spaces. Lines joined by CR LF; no line ending after the last.
QString initialVisualPageText();

// Loads the initial editable page into the visual view, from text with no base folder.
void InitializeWYSIWYG(winMain &w);

// The visual view runs none of a page's own scripts, its scripts of the program's included. This script,
// run in the program's script world of every page, gives a page that carries one of the program's page
// scripts (the head block's, or the initial page's) what that script would do: the change flag
// window.editorDirty, resetDirtyFlag() (and isDirty() on a document page), the input and paste listeners
// that set the flag, and Tab as four non-breaking spaces. A page without one gets none of it.
QString visualPageContractScript();
// Puts that script, and the visual view's editing behaviour (visualEditingScript), into the visual view
// for the pages it loads from now on.
class WebView;
void installVisualPageContract(WebView &view);
