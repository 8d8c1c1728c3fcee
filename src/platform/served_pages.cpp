#include "platform/served_pages.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <sys/stat.h>
#include <utility>

// A page may have, of the kinds a page shows (by the names of both the file asked for and the file it
// resolves to):
// - its own files, the ones its markup and style sheets name (given with the page, wherever they are:
//   the caller decides which, outside its folder tree or in a hidden folder through a link, the user let
//   it have);
// - any other file of its folder tree (the folder and the folders below it, every link followed), for what
//   a script asks for by itself, but none whose name or folder's name below the tree begins with ".",
//   none with another name elsewhere (a hard link: where its other names are cannot be told), and none
//   at all when the tree is too wide to be the page's: the home folder, the temporary folder, the root or
//   a folder above the home folder.

namespace {

// A folder's path with a "/" at its end, for telling the paths below it.
QString withSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// Whether a path below a folder (its names from there) has a name that begins with ".".
bool hasHiddenName(QStringView below)
{
    for (const QStringView name : below.split(u'/', Qt::SkipEmptyParts))
        if (name.startsWith(u'.'))
            return true;
    return false;
}

// Whether a file has more than one name.
bool hasOtherNames(const QString &file)
{
    struct stat info {};
    return ::stat(QFile::encodeName(file).constData(), &info) != 0 || info.st_nlink > 1;
}

} // namespace

QString ServedPage::pathOf(const QString &addressPath) const
{
    QStringList names = addressPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (names.contains(QStringLiteral("..")) || names.contains(QStringLiteral(".")))
        return {};
    const QString asked = QLatin1Char('/') + names.join(QLatin1Char('/'));
    for (qsizetype i = 0; i < names.size() && i < folder.size() && names[i] == QLatin1String(kHiddenName); ++i)
        names[i] = folder[i];
    const QString file = QLatin1Char('/') + names.join(QLatin1Char('/'));
    return addressOf(file) == asked ? file : QString();
}

QString ServedPage::addressOf(const QString &file) const
{
    QStringList names = file.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < names.size() && i < folder.size() && names[i] == folder[i]; ++i)
        names[i] = QLatin1String(kHiddenName);
    return QLatin1Char('/') + names.join(QLatin1Char('/'));
}

QString ServedPage::fileFor(const QString &path) const
{
    if (tree.isEmpty() || path.isEmpty() || path.contains(QChar(0)))
        return {};
    const QString file = QFileInfo(path).canonicalFilePath();
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return {};
    if (ownFiles.contains(file))
        return file;
    if (!treeReach
        || !isFolderTreeFile(file, {path}, tree, QLatin1Char('/') + folder.join(QLatin1Char('/')), AskedBy::Script))
        return {};
    if (hasOtherNames(file))
        return {};
    return file;
}

namespace {

struct Table {
    QMutex mutex;
    QHash<QString, std::shared_ptr<const ServedPage>> byHost;
};

Table &table()
{
    static Table pages;
    return pages;
}

} // namespace

void ServedPages::serve(const QString &host, const ServedPage &page)
{
    auto shared = std::make_shared<const ServedPage>(page);
    std::shared_ptr<const ServedPage> before; // let go of outside the lock
    Table &pages = table();
    const QMutexLocker lock(&pages.mutex);
    before = std::exchange(pages.byHost[host], std::move(shared));
}

void ServedPages::stop(const QString &host)
{
    std::shared_ptr<const ServedPage> gone;
    Table &pages = table();
    const QMutexLocker lock(&pages.mutex);
    gone = pages.byHost.take(host);
}

std::shared_ptr<const ServedPage> ServedPages::ofHost(const QString &host)
{
    Table &pages = table();
    const QMutexLocker lock(&pages.mutex);
    return pages.byHost.value(host);
}

std::shared_ptr<const ServedPage> ServedPages::ofFilesPath(const QString &path, QString *address)
{
    const qsizetype slash = path.indexOf(QLatin1Char('/'), 1);
    if (!path.startsWith(QLatin1Char('/')) || slash < 0)
        return nullptr;
    const QStringView key = QStringView(path).sliced(1, slash - 1);
    std::shared_ptr<const ServedPage> page;
    {
        // A page or two at a time: they are looked through.
        Table &pages = table();
        const QMutexLocker lock(&pages.mutex);
        for (const auto &served : std::as_const(pages.byHost))
            if (served->filesKey == key) {
                page = served;
                break;
            }
    }
    if (page)
        *address = path.sliced(slash);
    return page;
}

QString servedFile(const ServedPage &page, const QString &address, LocalKind kind)
{
    const QString path = page.pathOf(address);
    if (kind == LocalKind::None || kindOfFile(path) != kind)
        return {};
    const QString file = page.fileFor(path);
    return kindOfFile(file) == kind ? file : QString();
}

bool isTooWideTree(const QString &tree)
{
    if (tree.isEmpty() || tree == QLatin1String("/"))
        return true;
    const QString home = QDir(QDir::homePath()).canonicalPath();
    const QString temp = QDir(QDir::tempPath()).canonicalPath();
    return tree == home || tree == temp || (!home.isEmpty() && home.startsWith(withSlash(tree)));
}

bool isFolderTreeFile(const QString &file, const QStringList &names, const QString &tree, const QString &folder,
                      AskedBy asker)
{
    const QString under = withSlash(tree);
    if (!file.startsWith(under))
        return false;
    const QStringView place = QStringView(file).sliced(under.size());
    const QString namedFolder = withSlash(folder);
    // A name's part below the page's folder; empty for a name of somewhere else.
    const auto below = [&namedFolder](const QString &name) {
        return name.startsWith(namedFolder) ? QStringView(name).sliced(namedFolder.size()) : QStringView();
    };
    if (asker == AskedBy::Script)
        return !hasHiddenName(place) && std::none_of(names.begin(), names.end(), [&](const QString &name) {
            return hasHiddenName(below(name));
        });
    return !hasHiddenName(place) || std::any_of(names.begin(), names.end(), [&](const QString &name) {
        return name.startsWith(namedFolder) && below(name) == place;
    });
}
