#pragma once

#include "platform/served_kinds.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>

// The pages of the browser role being served, and the local files each may have (see page_server.cpp for
// how their addresses are made). They are used on the user-interface thread only, but for the copies the
// file server's thread reads (sharedPageOfFilesPath).

// What each name of a page's folder is written as in its addresses.
inline constexpr char kHiddenName[] = "_";

struct ServedPage {
    QString path;     // the page's file, or the name its text is served under
    QString address;  // the path of its address
    QString filesKey; // the first name of its files' addresses on the file server
    QByteArray bytes; // the page, unless it is read from the file at path
    bool fromFile = false;
    QStringList folder;     // the names of the folders on the path to the page, as its references read them
    QString tree;           // its folder tree, every link followed; empty: it shows no local file
    bool treeReach = false; // any file of the tree may be had, not only its own files
    QSet<QString> ownFiles; // its own files, every link followed

    // The local file an address path names: the page folder's hidden names mapped back. Empty when the
    // address is not one a relative reference makes (it names a folder of the page's path by its name).
    QString pathOf(const QString &addressPath) const;
    // The address path of a local file (absolute, clean, as named from the page's folder): the names it
    // shares with the page's folder hidden.
    QString addressOf(const QString &file) const;
    // The regular file at path (absolute, clean, as the page names it) when the page may have it, every
    // link followed; empty for anything else, whether or not it exists.
    QString fileFor(const QString &path) const;
};

// The pages being served, by host; and the host of the page each files' key serves.
QHash<QString, ServedPage> &servedPages();
QHash<QString, QString> &pagesByFilesKey();

// The page a file server's request path (/<files key>/<address>) is of, and the address in it; nullptr
// when it is no served page's.
const ServedPage *pageOfFilesPath(const QString &path, QString *address);

// The copies of the pages being served that the file server's thread reads, by their files' key: shared when
// a page is served, let go when it is not any more. The page a file server's request path is of, and the
// address in it, as pageOfFilesPath answers it; from any thread.
void shareServedPage(const ServedPage &page);
void unshareServedPage(const QString &filesKey);
std::shared_ptr<const ServedPage> sharedPageOfFilesPath(const QString &path, QString *address);

// The file a served address names when the page may have it as kind: the name asked for and the file it
// resolves to both of that kind. Empty for anything else.
QString servedFile(const ServedPage &page, const QString &address, LocalKind kind);

// Whether a folder is too wide to be a page's own tree: the home folder, the temporary folder, the root
// or a folder above the home folder (every link followed).
bool isTooWideTree(const QString &tree);

// A folder's path with a "/" at its end, for telling the paths below it.
QString withSlash(const QString &folder);
// Whether a path below a folder (its names from there) has a name that begins with ".".
bool hasHiddenName(QStringView below);
