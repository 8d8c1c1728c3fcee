#pragma once

#include <QString>

class winMain;

// Where an export's save dialog starts: the name in the open document's folder, or the name alone for a
// never-saved document.
QString suggestedSavePath(const winMain &w, const QString &name);
// The chosen path with extension (such as ".pdf") added when its file name has none.
QString withDefaultExtension(const QString &path, const QString &extension);
