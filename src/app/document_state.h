#pragma once

#include "app/document_file.h"

#include <QString>

class winMain;

// Binds the document to a file: currentFile (native path), currentFileName and the file's encoding.
void setDocumentFile(winMain &w, const QString &path, DocumentFile::Encoding encoding);
// Returns the document to the never-saved state.
void clearDocumentFile(winMain &w);
