#include "dialogs/common/document_paths.h"

#include "document/document_state.h"

#include <QDir>

// A reference made from a file's path means that file and nothing else: every character a browser would
// read as something else is percent-encoded. "%" would start an escape, "#" and "?" a fragment or a query,
// "\\" is read as "/", a ":" before the first "/" would make the start a scheme ("javascript:", "notes:"),
// control characters are dropped and white space at either end is trimmed away; '"', "<", ">" and "&"
// would end or change the attribute that holds the reference. Spaces inside stay as they are.
QString percentEncodedPath(QStringView path)
{
    static const char hex[] = "0123456789ABCDEF";
    QString out;
    out.reserve(path.size());
    const qsizetype firstSlash = path.indexOf(QLatin1Char('/'));
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t c = path.at(i).unicode();
        const bool edgeSpace = c == ' ' && (i == 0 || i == path.size() - 1);
        const bool schemeColon = c == ':' && (firstSlash < 0 || i < firstSlash);
        const bool special =
            c == '%' || c == '#' || c == '?' || c == '\\' || c == '"' || c == '<' || c == '>' || c == '&';
        if (c < 0x20 || c == 0x7F || edgeSpace || schemeColon || special) {
            out += QLatin1Char('%');
            out += QLatin1Char(hex[c >> 4]);
            out += QLatin1Char(hex[c & 0xF]);
        } else {
            out += QChar(c);
        }
    }
    return out;
}

QString documentRelativePath(const QString &documentFile, const QString &filePath)
{
    if (documentFile.isEmpty())
        return percentEncodedPath(QDir::fromNativeSeparators(filePath));
    const QString document = documentPath(documentFile);
    const qsizetype slash = document.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return percentEncodedPath(QDir::fromNativeSeparators(filePath));
    // The folder with its closing "/": "/docs/" for "/docs/page.html", "/" for "/page.html".
    const QString folder = document.left(slash + 1);
    const QString file = QDir::fromNativeSeparators(filePath);
    if (!file.startsWith(folder, Qt::CaseSensitive) || file.size() == folder.size())
        return percentEncodedPath(file);
    return percentEncodedPath(QStringView(file).mid(folder.size()));
}
