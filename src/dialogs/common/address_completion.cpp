#include "dialogs/common/address_completion.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QUrl>

#include <algorithm>

namespace {

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Extensions of the files a page links to: a name that ends in one is a file, never a host.
bool isLinkedFileExtension(QStringView label)
{
    static const char16_t *const extensions[] = {
        u"html", u"htm",  u"xhtml", u"php", u"asp", u"aspx", u"jsp", u"jpg", u"jpeg", u"png", u"gif",
        u"svg",  u"webp", u"bmp",   u"ico", u"css", u"js",   u"pdf", u"doc", u"docx", u"rtf", u"txt",
        u"xml",  u"json", u"md",    u"zip", u"mp4", u"webm", u"ogg", u"mp3", u"wav",  u"avi", u"mov"};
    for (const char16_t *e : extensions)
        if (label.compare(QStringView(e), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool isHostLabel(QStringView label)
{
    if (label.isEmpty() || label.startsWith(u'-') || label.endsWith(u'-'))
        return false;
    return std::all_of(label.begin(), label.end(), [](QChar c) { return c.isLetterOrNumber() || c == u'-'; });
}

// Text before a ":" that makes it a scheme ("mailto", "tel", "c" of a drive letter): a letter, then
// letters, digits, "+", "-" or "."; a dotted name before a ":" is a host with its port instead.
bool startsWithScheme(QStringView address)
{
    const qsizetype colon = address.indexOf(u':');
    if (colon <= 0 || !isAsciiLetter(address[0]))
        return false;
    const QStringView scheme = address.first(colon);
    return !scheme.contains(u'.') && std::all_of(scheme.begin(), scheme.end(), [](QChar c) {
        return isAsciiLetter(c) || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-';
    });
}

bool looksLikeHostAddress(QStringView address)
{
    if (address.isEmpty() || QStringView(u"#/?.\\").contains(address[0]) || address.contains(u'\\')
        || startsWithScheme(address))
        return false;
    qsizetype hostEnd = 0;
    while (hostEnd < address.size() && !QStringView(u"/?#").contains(address[hostEnd]))
        ++hostEnd;
    QStringView host = address.first(hostEnd);
    if (const qsizetype colon = host.indexOf(u':'); colon >= 0) {
        const QStringView port = host.sliced(colon + 1);
        if (port.isEmpty() || !std::all_of(port.begin(), port.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return false;
        host = host.first(colon);
    }
    const QList<QStringView> labels = host.split(u'.');
    if (labels.size() < 2 || !std::all_of(labels.begin(), labels.end(), isHostLabel))
        return false;
    const QStringView last = labels.last();
    if (isLinkedFileExtension(last))
        return false;
    if (labels.first().compare(u"www", Qt::CaseInsensitive) == 0)
        return true;
    return last.size() >= 2 && std::all_of(last.begin(), last.end(), [](QChar c) { return c.isLetter(); });
}

// Whether the address, read as a path relative to the document, names a file or folder there (its first
// part, or all of it up to a query or fragment).
bool namesFileBesideDocument(QStringView address, const QString &documentFolder)
{
    if (documentFolder.isEmpty())
        return false;
    qsizetype pathEnd = 0;
    while (pathEnd < address.size() && address[pathEnd] != u'?' && address[pathEnd] != u'#')
        ++pathEnd;
    const QString path = QUrl::fromPercentEncoding(address.first(pathEnd).toUtf8());
    const QDir folder(documentFolder);
    return QFileInfo::exists(folder.filePath(path)) || QFileInfo::exists(folder.filePath(path.section(u'/', 0, 0)));
}

} // namespace

QString completedAddress(const QString &address, const QString &documentFolder)
{
    const QString trimmed = address.trimmed();
    if (!looksLikeHostAddress(trimmed) || namesFileBesideDocument(trimmed, documentFolder))
        return address;
    return QStringLiteral("http://") + trimmed;
}

bool addressFieldWasLeft(Qt::FocusReason reason)
{
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}
