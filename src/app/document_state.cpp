/*
 * Keeps the four fields of winMain that tie the document to a file in step: binding and clearing
 * set all of them, so nothing of the former file stays behind. An empty currentFile marks a
 * never-saved document.
 */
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
    w.currentFileIsMarkdownSource = false;
}

void setMarkdownSourceFile(winMain &w, const QString &path)
{
    // The converted page is new HTML text: it is written as UTF-8 wherever it is saved.
    setDocumentFile(w, path, DocumentFile::Encoding::Utf8);
    // Set last, because setDocumentFile clears this flag.
    w.currentFileIsMarkdownSource = true;
}

void clearDocumentFile(winMain &w)
{
    w.currentFile.clear();
    w.currentFileName.clear();
    w.currentFileEncoding = DocumentFile::Encoding::Utf8;
    w.currentFileIsMarkdownSource = false;
}

QString documentFolder(const QString &currentFile)
{
    if (currentFile.isEmpty())
        return QString();
    // Turns back the native separators setDocumentFile stored; "/a/b/page.html" gives "/a/b".
    return QFileInfo(QDir::fromNativeSeparators(currentFile)).absolutePath();
}
