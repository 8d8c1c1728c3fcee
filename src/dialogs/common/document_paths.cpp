#include "dialogs/common/document_paths.h"

#include <QDir>

// The characters of a relative path that a browser would read as something else.
QString percentEncodedPath(QStringView path)
{
    QString out;
    out.reserve(path.size());
    for (const QChar c : path) {
        switch (c.unicode()) {
        case '%': out += QLatin1String("%25"); break;
        case '#': out += QLatin1String("%23"); break;
        case '?': out += QLatin1String("%3F"); break;
        case '"': out += QLatin1String("%22"); break;
        case '<': out += QLatin1String("%3C"); break;
        case '>': out += QLatin1String("%3E"); break;
        default: out += c; break;
        }
    }
    return out;
}

QString documentRelativePath(const QString &documentFile, const QString &filePath)
{
    if (documentFile.isEmpty())
        return filePath;
    const QString document = QDir::fromNativeSeparators(documentFile);
    const qsizetype slash = document.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return filePath;
    // The folder with its closing "/": "/docs/" for "/docs/page.html", "/" for "/page.html".
    const QString folder = document.left(slash + 1);
    const QString file = QDir::fromNativeSeparators(filePath);
    if (!file.startsWith(folder, Qt::CaseSensitive) || file.size() == folder.size())
        return filePath;
    return percentEncodedPath(QStringView(file).mid(folder.size()));
}
