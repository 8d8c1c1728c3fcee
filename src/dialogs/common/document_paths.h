#pragma once

#include <QString>
#include <QStringView>

// The path a generated link or source uses for a file the user picked. documentFile is the open document's
// file (empty while it was never saved); filePath is absolute.
// - A file inside the document's folder or one of its subfolders (the folder's path followed by "/" begins
//   the file's path, letter case counting): the path relative to that folder, with "/" between folders and
//   "%", "#", "?", '"', "<" and ">" percent-encoded, so the browser reads it back as the same file.
// - Any other file, or no document: the file's full path as given.
QString documentRelativePath(const QString &documentFile, const QString &filePath);

// The path with "%", "#", "?", '"', "<" and ">" percent-encoded, so that a browser reads it back as the same
// file when it stands in a link.
QString percentEncodedPath(QStringView path);
