#pragma once

#include <QString>
#include <QWebEngineUrlRequestInfo>

// The tables the browser role's guard decides by: which local files a page may show, of which kind, from
// where; and which addresses are this machine's own.

// The kinds of local file a page may show, each recognised by its file's name.
enum class LocalKind { None, Image, Style, Script, Font, Media };

// The kind of a file by its name ("x.png": an image); None for a name of no kind a page shows.
LocalKind kindOfFile(const QString &path);
// The kind of file a request of the engine takes; None for a frame, a navigation, a fetch and the rest.
LocalKind kindOfRequest(QWebEngineUrlRequestInfo::ResourceType type);
// Where a kind is served from: the engine takes a font from another origin only with that origin's
// consent, so fonts come under the page's own origin; every other kind from the file server, another
// origin that gives no consent to be read.
bool servedUnderPageOrigin(LocalKind kind);

// Whether a host names this machine's loopback, however it is spelt: "localhost" and its subdomains,
// 127.0.0.0/8, 0.0.0.0, [::1], [::], and IPv4 addresses of those mapped into IPv6, a final "." or not.
bool isLoopbackHost(const QString &host);
