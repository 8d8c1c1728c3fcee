#pragma once

#include "document/document_file.h"

#include <optional>

class winMain;

// Save's care for the charset a page declares (DocumentFile::planSave): the bytes of text, read (or last
// written) in readIn. Where the declared charset cannot store a character and a character reference
// cannot stand for it, the user is asked whether the page may declare UTF-8 instead and be saved as
// UTF-8; nothing when the user declines (nothing is to be written).
std::optional<DocumentFile::SavePlan> planDocumentSave(const QString &text, DocumentFile::Encoding readIn);

// Once plan's bytes are written: the source editor takes the text the file holds (with its character
// references, or its new declaration) as one undo step, and the user hears of a change of encoding and
// of the references made.
void finishDocumentSave(winMain &w, const DocumentFile::SavePlan &plan);
