#pragma once

#include "document/document_file.h"

#include <QString>

// Where the open document's file is and how it was read. The document's owner (OpenDocument) holds one
// and changes it; commands read the fields.
struct DocumentState {
    QString currentFile;     // native path of the open document; empty while it was never saved
    QString currentFileName; // its file name with extension
    DocumentFile::Encoding currentFileEncoding = DocumentFile::Encoding::Utf8; // how the file was read
    // currentFile is the Markdown file the document was converted from: it does not hold the document's
    // HTML, so the first save asks for a file name instead of overwriting the Markdown.
    bool currentFileIsMarkdownSource = false;

    // Binds the document to a file: currentFile (native path), currentFileName and the file's encoding.
    void setFile(const QString &path, DocumentFile::Encoding encoding);
    // Binds the document, converted from a Markdown file, to that file: the title names it and the
    // temporary pages go beside it, but the first save asks where the HTML goes.
    void setMarkdownSourceFile(const QString &path);
    // The document's file with "/" between folders (documentPath) and its folder; empty for a never-saved
    // document.
    QString path() const;
    QString folder() const;
};

// The path of a document file as Qt's file classes take it, with "/" between folders (currentFile holds the
// native form); empty for an empty path.
QString documentPath(const QString &currentFile);
// The folder of a document file (empty for an empty path), as written: links are not resolved.
QString documentFolder(const QString &currentFile);
