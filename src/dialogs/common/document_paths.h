#pragma once

#include <QString>
#include <QStringView>

// The path a generated link or source uses for a file the user picked. documentFile is the open document's
// file (empty while it was never saved); filePath is absolute.
// - A file inside the document's folder or one of its subfolders (the folder's path followed by "/" begins
//   the file's path, letter case counting): the path relative to that folder, with "/" between folders.
// - Any other file, or no document: the file's full path.
// Either percent-encoded (percentEncodedPath), so the browser reads it back as the same file.
QString documentRelativePath(const QString &documentFile, const QString &filePath);

// The path with every character percent-encoded that a browser would read as something else when the path
// stands in a link: "%", "#", "?", "\\", a ":" before the first "/", control characters, a space at either
// end, and '"', "<", ">" and "&". Other spaces and letters of any script stay as they are.
QString percentEncodedPath(QStringView path);
