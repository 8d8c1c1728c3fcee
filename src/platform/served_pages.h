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
// how their addresses are made).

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

// The pages being served, in one table behind one lock: the window's thread serves and stops them, and its
// guard and scheme handler read them; the file server's thread reads them too. A page is shared as it was
// served, so a reader keeps the page it found for as long as it works with it.
namespace ServedPages {
// Serves page under host, in place of what host served before.
void serve(const QString &host, const ServedPage &page);
// Stops serving what host serves.
void stop(const QString &host);
// The page served under host; null when none is.
std::shared_ptr<const ServedPage> ofHost(const QString &host);
// The page a file server's request path (/<files key>/<address>) is of, and the address in it; null when it
// is no served page's.
std::shared_ptr<const ServedPage> ofFilesPath(const QString &path, QString *address);
} // namespace ServedPages

// The file a served address names when the page may have it as kind: the name asked for and the file it
// resolves to both of that kind. Empty for anything else.
QString servedFile(const ServedPage &page, const QString &address, LocalKind kind);

// Whether a folder is too wide to be a page's own tree: the home folder, the temporary folder, the root
// or a folder above the home folder (every link followed).
bool isTooWideTree(const QString &tree);

// The hidden-folder rule, the one rule for the preview's question and for the server. A file of a page's
// folder tree (every link followed) lies in a hidden place when a name of its path below the tree begins
// with "."; a name the page gives it goes through a hidden place when a name of it below the page's folder
// does. What the page's markup names is one of its folder's own files when it lies in the tree in no hidden
// place, or when the markup names it by that very place (its name below the page's folder is the file's
// path below the tree: no link on the way); anything else the preview asks the user about. What a script
// asks for by itself is a file of its folder's only when neither the file nor the name it asked by is in a
// hidden place.
enum class AskedBy { Markup, Script };
bool isFolderTreeFile(const QString &file, const QStringList &names, const QString &tree, const QString &folder,
                      AskedBy asker);
