// The views' private folders: named after the process that made them, so that a later start can remove
// the ones a process that was killed left behind.

#include "platform/page_server.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <ftw.h>
#include <limits>
#include <signal.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A view's private folder: this prefix, the process id, "-" and a unique part.
const char kPrivateFolderPrefix[] = "zovezur-view-";

} // namespace

QString PageServer::privateFolderTemplate()
{
    return QDir::tempPath() + QLatin1Char('/') + QLatin1String(kPrivateFolderPrefix)
        + QString::number(QCoreApplication::applicationPid()) + QStringLiteral("-XXXXXX");
}

void PageServer::removeAbandonedPrivateFolders(const QString &tempFolder)
{
    const QString prefix = QLatin1String(kPrivateFolderPrefix);
    const QFileInfoList entries =
        QDir(tempFolder)
            .entryInfoList({prefix + QLatin1Char('*')},
                           QDir::Dirs | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const QString rest = entry.fileName().mid(prefix.size());
        const qsizetype dash = rest.indexOf(QLatin1Char('-'));
        bool isNumber = false;
        const qint64 pid = rest.left(dash).toLongLong(&isNumber);
        // Only a folder named as the program names them, of this user's, whose process is gone.
        if (dash <= 0 || !isNumber || pid <= 0 || pid > std::numeric_limits<pid_t>::max()
            || entry.ownerId() != ::geteuid())
            continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM)
            continue; // its process still runs
        const QFileInfo now(entry.absoluteFilePath());
        if (now.isSymLink() || !now.isDir())
            continue;
        if (!QDir(now.absoluteFilePath()).removeRecursively())
            qDebug().noquote() << "Could not remove" << QDir::toNativeSeparators(now.absoluteFilePath());
    }
}

void PageServer::removeOwnPrivateFolders(const std::string &tempFolder)
{
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "%s%ld-", kPrivateFolderPrefix, long(::getpid()));
    DIR *folder = ::opendir(tempFolder.c_str());
    if (!folder)
        return;
    std::vector<std::string> own;
    while (const dirent *entry = ::readdir(folder))
        if (std::strncmp(entry->d_name, prefix, std::strlen(prefix)) == 0)
            own.push_back(tempFolder + '/' + entry->d_name);
    ::closedir(folder);
    // Each folder from its deepest entries up, no link followed; what cannot be removed stays for the next
    // start to find.
    const auto removeEntry = [](const char *entry, const struct stat *, int, FTW *) {
        ::remove(entry);
        return 0;
    };
    for (const std::string &path : own)
        ::nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}
