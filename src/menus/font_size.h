#pragma once

#include <QString>

// The editor's font size, kept between runs in "Zovezur HTML Editor/editor_font_size.txt" under the user's
// configuration folder.
QString EditorSettingsFile();
// The stored size when it is a whole number from 8 to 72, else defaultSize. Never throws.
qint64 LoadEditorFontSizePreference(qint64 defaultSize);
// Stores size. Never throws.
void SaveEditorFontSizePreference(qint64 size);
