#pragma once

#include <QString>

class winMain;

// The built-in welcome page of the visual view: an editable division with the id "editor" and the script
// that keeps its change flag (window.editorDirty, resetDirtyFlag()) and turns Tab into four non-breaking
// spaces. Lines joined by CR LF; no line ending after the last.
QString initialVisualPageText();

// Loads the initial editable page into the visual view, from text with no base folder.
void InitializeWYSIWYG(winMain &w);
