/*
 * Stores a document's absolute path in native form and derives the "/" form and the folder from it
 * on request.
 */
#include "document/document_state.h"

#include <QDir>
#include <QFileInfo>

void DocumentState::setFile(const QString &path, DocumentFile::Encoding encoding)
{
    const QFileInfo info(path);
    // Made absolute here, so a later change of working directory does not redirect a relative
    // path.
    currentFile = QDir::toNativeSeparators(info.absoluteFilePath());
    currentFileName = info.fileName();
    currentFileEncoding = encoding;
    currentFileIsMarkdownSource = false;
}

void DocumentState::setMarkdownSourceFile(const QString &path)
{
    // The converted page is new HTML text: it is written as UTF-8 wherever it is saved.
    setFile(path, DocumentFile::Encoding::Utf8);
    // Must come after setFile(), which clears this flag.
    currentFileIsMarkdownSource = true;
}

QString DocumentState::path() const
{
    return documentPath(currentFile);
}

QString DocumentState::folder() const
{
    return documentFolder(currentFile);
}

QString documentPath(const QString &currentFile)
{
    return QDir::fromNativeSeparators(currentFile);
}

QString documentFolder(const QString &currentFile)
{
    if (currentFile.isEmpty())
        return QString();
    // On Windows, C:\docs\a.html becomes C:/docs/a.html, then C:/docs.
    return QFileInfo(documentPath(currentFile)).absolutePath();
}
