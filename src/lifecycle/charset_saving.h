#pragma once

#include "document/document_file.h"

#include <optional>

class SourceEditor;
class winMain;

// What the user is told on opening a file that is not valid in the encoding it was read in (fileName its
// name): what was found and on which line, and what a Save does with it.
QString invalidFileMessage(const QString &fileName, const DocumentFile::Fault &fault);
// For a file read with a fault, shows each character that stands for a byte or unit that is not valid as
// that byte's or unit's value in hexadecimal, in a box, where the editor would show a private-use
// character; for a valid file, those characters as they are.
void showInvalidBytes(SourceEditor &editor, const DocumentFile::Fault &fault);

// Save's care for the file's encoding and the charset a page declares (DocumentFile::planSave): the
// bytes of text, last read from or written to was. Every question comes before anything is written, and
// so does the note on the character references made: where the declared charset cannot store a character
// and a character reference cannot stand for it, the user is asked whether the page may be saved as
// UTF-8 (declaring UTF-8); where a page read in Windows-1252 now declares UTF-8, whether to save it all
// as UTF-8 or keep its encoding (and then how the file opens again, as its bytes would be read). Nothing
// when the user declines (nothing is to be written). escapes: where text holds the characters that stand
// for bytes the file held that were not valid.
std::optional<DocumentFile::SavePlan> planDocumentSave(const QString &text, const DocumentFile::EscapePlaces &escapes,
                                                       const DocumentFile::Reading &was);

// Once plan's bytes are written: the source editor takes the text the file holds (with its character
// references, or its new declaration) as one undo step.
void finishDocumentSave(winMain &w, const DocumentFile::SavePlan &plan);
