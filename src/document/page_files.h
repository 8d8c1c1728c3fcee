#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// The local files a page names for a browser to show: what the preview may show of them and what the
// single-file export builds into a page are both read from here.

// The largest local file a page's reader takes (a style sheet read for its references, a file the export
// builds in).
constexpr qint64 kMaxResourceBytes = 50LL * 1024 * 1024;

// Whether a link tag's rel, a list of words, holds word (letter case ignored).
bool linkRelHas(QStringView tag, QStringView word);

// A reference in a style sheet's text: a url() value or an @import one (a style sheet too).
struct CssReference {
    QString value;       // as written, between its quotes or the parentheses (white space around it dropped)
    qsizetype start = 0; // [start, end): where that text stands in the sheet
    qsizetype end = 0;
    QChar quote; // the quote around it, or none
    bool import = false;
};
// The references of a style sheet's text, in order. Comments and strings outside them are skipped.
QList<CssReference> cssReferenceList(QStringView css);
// The same as values, imports[i] telling an @import one.
void cssReferences(QStringView css, QStringList &urls, QList<bool> &imports);

// A local file a page names: the file, every link followed, and the paths (absolute, clean, no link
// followed) its references name it by.
struct NamedPageFile {
    QString file;
    QStringList namedAs;
};

// The local files a page names for it to show, as a browser reads its markup: the src of images, scripts,
// media, their sources and image inputs, srcset, the href of style sheets and icons, poster, background,
// url() in style attributes and style elements; and in each style sheet named so, its url() and @import,
// recursively, each resolved from the sheet. Only relative references of a saved document count (resolved
// from its folder, or from a relative base element), as the browser resolves them: white space trimmed,
// "\" read as "/", percent escapes decoded, query and fragment dropped. The regular files that exist; in
// order, each once.
QList<NamedPageFile> namedPageFiles(const QString &text, const QString &documentFile);
// The same files, each by its path with every link followed.
QStringList pageOwnFiles(const QString &text, const QString &documentFile);
