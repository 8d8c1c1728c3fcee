#pragma once

#include <QString>

class winMain;

// The title for the given state: the program's name, the file name, the view in brackets and the
// unsaved marker.
QString composeWindowTitle(const QString &currentFile, const QString &currentFileName, int tabIndex, bool changed);
// Recomputes the main window's title from its state.
void UpdateWindowTitle(winMain &w);
