#pragma once

#include "document/page_sheets.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// The local files a page names for a browser to show: what the preview may show of them and what the
// single-file export builds into a page are both read from here. The style sheets among them are walked
// by page_sheets.h's reader, which this one follows.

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
