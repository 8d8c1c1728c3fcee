#pragma once

#include <QString>

class winMain;

// The short title a load, a save to a new file and New set before the full one: the program's name, then
// " - " and the file name when there is one.
QString composeWindowTitle(const QString &currentFileName);
// The full title for the given state: the short title of the file (none while `currentFile` is empty), the
// view in brackets and the unsaved marker.
QString composeWindowTitle(const QString &currentFile, const QString &currentFileName, int tabIndex, bool changed);
// Recomputes the main window's title from its state.
void UpdateWindowTitle(winMain &w);
// Sets the short title of the document's file name.
void setShortWindowTitle(winMain &w);
