#pragma once

#include <QString>

class winMain;

// Whether the document has changes that were never saved: the editor's text compared with what it held
// when the document was last read from its file or written to it (the owner's record), never with the
// file as it is now, so another program's change to the file is no change of the user's. The comparison is
// exact: an edit of letter case or of white space is a change. A never-saved document has changes when it
// holds anything but blanks or the starter page; a document converted from a Markdown file compares with
// the page the conversion made. A bound file that holds none of the text (a Save As whose write failed)
// and a file that was deleted since (the text is nowhere else now) count as changes, and so does any
// failure.
bool HasUnsavedChanges(winMain &w);
// The same answer for the title's marker: kept for the editor's text of one version, so that a refresh
// without an edit costs nothing (the file is only looked at for whether it is still there).
bool HasUnsavedChangesQuick(winMain &w);

// Whether a never-saved document holding text has changes to keep.
bool neverSavedTextChanged(const QString &text);

// What became of the document's file since the program last read or wrote it.
enum class FileOnDisk { AsRecorded, ChangedByAnother, Gone };
FileOnDisk documentFileOnDisk(const winMain &w);
// Whether the editor's text differs from what was last read or written (never-saved: from the starter
// page and blanks), without looking at the file.
bool textChangedSinceReadOrWritten(winMain &w);
