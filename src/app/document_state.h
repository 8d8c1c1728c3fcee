#pragma once

#include "app/document_file.h"

#include <QString>

class winMain;

// Binds the document to a file: currentFile (native path), currentFileName and the file's encoding.
void setDocumentFile(winMain &w, const QString &path, DocumentFile::Encoding encoding);
// Binds the document, converted from a Markdown file, to that file: the title names it and the temporary
// pages go beside it, but the first save asks where the HTML goes.
void setMarkdownSourceFile(winMain &w, const QString &path);
// Returns the document to the never-saved state.
void clearDocumentFile(winMain &w);
// The folder of the document's file (empty for a never-saved document), as written: links are not resolved.
QString documentFolder(const QString &currentFile);
