#include "app/document_state.h"

#include "app/win_main.h"

#include <QDir>
#include <QFileInfo>

void setDocumentFile(winMain &w, const QString &path, DocumentFile::Encoding encoding)
{
    const QFileInfo info(path);
    w.currentFile = QDir::toNativeSeparators(info.absoluteFilePath());
    w.currentFileName = info.fileName();
    w.currentFileEncoding = encoding;
}

void clearDocumentFile(winMain &w)
{
    w.currentFile.clear();
    w.currentFileName.clear();
    w.currentFileEncoding = DocumentFile::Encoding::Utf8;
}
