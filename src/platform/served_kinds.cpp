/*
 * Sorts file names and engine request types into one set of kinds, so that servedFile can compare
 * what a request takes with what the file's name says it is. Separately, it tells from a host's
 * spelling alone, with no name lookup, whether it is this machine. Nothing here changes after the
 * first kindOfFile call builds its lookup table.
 */
#include "platform/served_kinds.h"

#include <QHash>
#include <QHostAddress>

namespace {

// The table of kinds: a kind, the names its files end in.
struct KindNames {
    LocalKind kind;
    std::initializer_list<const char *> extensions;
};
// Endings are written in lower case without the dot, as kindOfFile looks them up; one listed under
// two kinds would take the later.
const KindNames kKindNames[] = {
    {LocalKind::Image,
     {"png", "apng", "jpg", "jpeg", "jpe", "jfif", "pjpeg", "pjp", "gif", "webp", "avif", "bmp", "ico", "cur", "svg",
      "svgz", "tif", "tiff", "xbm"}},
    {LocalKind::Style, {"css"}},
    {LocalKind::Script, {"js", "mjs", "cjs"}},
    {LocalKind::Font, {"woff", "woff2", "ttf", "otf", "eot", "ttc", "sfnt"}},
    {LocalKind::Media,
     {"mp4", "m4v", "m4a", "webm", "weba", "ogg", "ogv", "oga", "opus", "mp3", "wav", "flac", "aac", "mov", "mkv",
      "3gp"}},
};

} // namespace

LocalKind kindOfFile(const QString &path)
{
    // Built once, at the first call; C++ makes that initialisation thread-safe, and later calls
    // only read it.
    static const QHash<QString, LocalKind> kinds = [] {
        QHash<QString, LocalKind> k;
        for (const KindNames &names : kKindNames)
            for (const char *ext : names.extensions)
                k.insert(QLatin1String(ext), names.kind);
        return k;
    }();
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // No ending: "/a.b/c" has its last dot before the slash, and in "/a/.png" (slash 2, dot 3) the
    // dot begins the name.
    if (dot <= slash + 1)
        return LocalKind::None;
    return kinds.value(path.sliced(dot + 1).toLower(), LocalKind::None);
}

LocalKind kindOfRequest(QWebEngineUrlRequestInfo::ResourceType type)
{
    switch (type) {
    case QWebEngineUrlRequestInfo::ResourceTypeImage:
    case QWebEngineUrlRequestInfo::ResourceTypeFavicon: return LocalKind::Image;
    case QWebEngineUrlRequestInfo::ResourceTypeStylesheet: return LocalKind::Style;
    case QWebEngineUrlRequestInfo::ResourceTypeScript: return LocalKind::Script;
    case QWebEngineUrlRequestInfo::ResourceTypeFontResource: return LocalKind::Font;
    case QWebEngineUrlRequestInfo::ResourceTypeMedia: return LocalKind::Media;
    // servedFile answers None with no file.
    default: return LocalKind::None;
    }
}

bool servedUnderPageOrigin(LocalKind kind)
{
    return kind == LocalKind::Font;
}

bool isLoopbackHost(const QString &host)
{
    QString name = host.toLower();
    if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
        name = name.sliced(1, name.size() - 2);
    while (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    // The leading dot keeps "mylocalhost" out.
    if (name == QLatin1String("localhost") || name.endsWith(QLatin1String(".localhost")))
        return true;
    QHostAddress address;
    if (!address.setAddress(name))
        return false;
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped)
        return (v4 >> 24) == 127 || v4 == 0;
    return address.isLoopback() || address == QHostAddress::AnyIPv6;
}
