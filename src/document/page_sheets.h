#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <optional>

// The style sheets of a page as a browser reads them: what the preview lets the page load and what the HTML5
// conversion learns of the page's rules both come from here, by the same rules.

// One style sheet of a page.
struct PageSheet {
    QString text;
    QString file;    // its file, every link followed; empty for a style element
    QString namedAs; // the path (clean, no link followed) the reference named it by
    QUrl base;       // where its own references resolve from
};

// Where the page's relative references resolve from: documentUrl, or the href of the page's first base
// element that has one, resolved from it. Invalid when that base leaves the local files (an absolute path or
// another scheme), where the page names no local file.
QUrl pageBaseUrl(QStringView page, const QUrl &documentUrl);

// The local file a style sheet's reference names from base: a relative reference or a file: address, as the
// browser takes it (white space trimmed, tabs and line breaks removed, "\" read as "/", percent escapes
// decoded, query and fragment dropped). Empty for any other value, or an invalid base.
QString sheetReferencePath(const QString &value, const QUrl &base);

// The text of a local style sheet: a regular file of at most kMaxResourceBytes, decoded as a page is (its
// byte order mark, else UTF-8 when it is valid, else Windows-1252). Nothing when it cannot be read.
std::optional<QString> readSheetFile(const QString &path);

// The page's style sheets in cascade order: its style elements and the local sheets its link elements (rel
// naming a stylesheet) name, in document order, each after the sheets its @import rules name, recursively (an
// @import inside a comment is none), each file once. References resolve from the page's base (pageBaseUrl of
// documentUrl); only local files are read. An invalid documentUrl reads the style elements alone.
QList<PageSheet> pageStyleSheets(QStringView page, const QUrl &documentUrl);
