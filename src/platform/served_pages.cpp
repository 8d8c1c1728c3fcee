#include "platform/served_pages.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <sys/stat.h>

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
    const QString named = withSlash(QLatin1Char('/') + folder.join(QLatin1Char('/')));
    const QString under = withSlash(tree);
    if (!treeReach || !file.startsWith(under) || hasHiddenName(QStringView(file).sliced(under.size())))
        return {};
    // The name asked for, below the page's folder, hides nothing either.
    if (path.startsWith(named) && hasHiddenName(QStringView(path).sliced(named.size())))
        return {};
    if (hasOtherNames(file))
        return {};
    return file;
}

QHash<QString, ServedPage> &servedPages()
{
    static QHash<QString, ServedPage> pages;
    return pages;
}

QHash<QString, QString> &pagesByFilesKey()
{
    static QHash<QString, QString> hosts;
    return hosts;
}

const ServedPage *pageOfFilesPath(const QString &path, QString *address)
{
    const qsizetype slash = path.indexOf(QLatin1Char('/'), 1);
    if (!path.startsWith(QLatin1Char('/')) || slash < 0)
        return nullptr;
    const auto host = pagesByFilesKey().constFind(path.sliced(1, slash - 1));
    if (host == pagesByFilesKey().constEnd())
        return nullptr;
    const auto page = servedPages().constFind(*host);
    if (page == servedPages().constEnd())
        return nullptr;
    *address = path.sliced(slash);
    return &*page;
}

namespace {

struct SharedPages {
    QMutex mutex;
    QHash<QString, std::shared_ptr<const ServedPage>> byFilesKey;
};

SharedPages &sharedPages()
{
    static SharedPages pages;
    return pages;
}

} // namespace

void shareServedPage(const ServedPage &page)
{
    auto copy = std::make_shared<const ServedPage>(page);
    SharedPages &pages = sharedPages();
    const QMutexLocker lock(&pages.mutex);
    pages.byFilesKey.insert(page.filesKey, std::move(copy));
}

void unshareServedPage(const QString &filesKey)
{
    std::shared_ptr<const ServedPage> gone;
    SharedPages &pages = sharedPages();
    const QMutexLocker lock(&pages.mutex);
    gone = pages.byFilesKey.take(filesKey);
}

std::shared_ptr<const ServedPage> sharedPageOfFilesPath(const QString &path, QString *address)
{
    const qsizetype slash = path.indexOf(QLatin1Char('/'), 1);
    if (!path.startsWith(QLatin1Char('/')) || slash < 0)
        return nullptr;
    std::shared_ptr<const ServedPage> page;
    {
        SharedPages &pages = sharedPages();
        const QMutexLocker lock(&pages.mutex);
        page = pages.byFilesKey.value(path.sliced(1, slash - 1));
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

QString withSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

bool hasHiddenName(QStringView below)
{
    for (const QStringView name : below.split(u'/', Qt::SkipEmptyParts))
        if (name.startsWith(u'.'))
            return true;
    return false;
}
