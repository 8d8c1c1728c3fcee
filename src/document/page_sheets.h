#pragma once

#include "markup/css_scan.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <optional>

// The style sheets of a page as a browser reads them: what the preview lets the page load, what the HTML5
// conversion learns of the page's rules and what the formatters read of them all come from here, by the
// same rules. The sheets' text is read with markup/css_scan.h.

// The largest local file a page's reader takes (a style sheet read for its references, a file the export
// builds in).
constexpr qint64 kMaxResourceBytes = 50LL * 1024 * 1024;

// Whether a link tag's rel, a list of words, holds word (letter case ignored).
bool linkRelHas(QStringView tag, QStringView word);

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

// The walk over a page's sheets that pageStyleSheets makes, for a reader that needs more of it than their
// text: a subclass is told of every local sheet a link or an @import names and of every other reference
// (url()) of each sheet read, in the order the sheets name them.
class PageSheetReader {
public:
    virtual ~PageSheetReader() = default;

    // A style element's text, whose references resolve from base: the sheets it imports, then it.
    void readStyleElement(const QString &css, const QUrl &base);
    // The local sheet a link's href names (its character references read) from base, after the sheets it
    // imports; nothing for a reference to no local file.
    void readLinkedSheet(const QString &href, const QUrl &base);
    // The sheets read so far, in cascade order.
    const QList<PageSheet> &sheets() const { return m_sheets; }

protected:
    // A local sheet named by path (clean, no link followed), before it is read, whether or not it can be:
    // once each time a link or an @import names it.
    virtual void sheetNamed(const QString &path) { Q_UNUSED(path); }
    // A reference of a sheet read that is no @import.
    virtual void referenced(const markup::CssReference &reference, const QUrl &base)
    {
        Q_UNUSED(reference);
        Q_UNUSED(base);
    }

private:
    void readFile(const QString &path);
    void readSheet(QStringView css, const QUrl &base);

    static constexpr qsizetype kMaxSheets = 256;
    QList<PageSheet> m_sheets;
    QSet<QString> m_seen; // the sheets' files, every link followed
};
