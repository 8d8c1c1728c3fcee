#pragma once

#include <QString>
#include <optional>

class SourceEditor;
class winMain;

// The editor's font size, kept between runs in "Zovezur HTML Editor/editor_font_size.txt" under the user's
// configuration folder.
// The settings file's path (the file need not exist); the folder is created when missing. Empty when no
// configuration folder is available or the folder cannot be created.
QString EditorSettingsFile();
// The stored size when it is a whole number from 8 to 72, else defaultSize. Never throws.
qint64 LoadEditorFontSizePreference(qint64 defaultSize);
// Stores size, replacing the file. Never throws; a failure goes unnoticed.
void SaveEditorFontSizePreference(qint64 size);

// A font size as the user or the settings file gives it: a whole number, blanks around it allowed.
std::optional<qint64> parseFontSize(const QString &text);

// The font name the command gives every style it changes: "Consolas" for a blank name or "system" in any
// letter case, else the name as it is.
QString chooseEditorFontName(const QString &defaultStyleFont);

// Gives every style of the editor the size and font; the line numbers get one point less, 8 at least, and
// their margin is fitted to them again.
void applyEditorFontSize(SourceEditor *editor, int size, const QString &fontName);

// Editor > Font Size: asks for a size from 8 to 72, stores it and applies it to the source editor.
bool EditorFontSize_Action(winMain &w);
