#pragma once

#include <QString>

class winMain;

// Whether the document has changes that its file does not hold. Each answer compares the editor's text with
// the file on disk as it is now. The comparison is exact, so an edit
// of letter case or of white space is a change. A never-saved document has changes when it holds anything
// but blanks or the starter page. A document converted from a Markdown file always has changes (its HTML
// was never saved). A missing file, or any failure, answers true.
bool HasUnsavedChanges(winMain &w);
// The same answer for the title's marker; it skips the comparison when the lengths differ by more than 20.
// While the file is unchanged on disk (same identity, size and times) it compares against a hash of the text
// it last read instead of reading the file again. The close prompt's test above always reads the file.
bool HasUnsavedChangesQuick(winMain &w);

// Whether a never-saved document holding text has changes to keep.
bool neverSavedTextChanged(const QString &text);
