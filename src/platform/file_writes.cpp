#include "platform/file_writes.h"

#include "platform/errors.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sys/stat.h>

bool writeFully(QFileDevice &file, QByteArrayView bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const qint64 written = file.write(bytes.data() + done, bytes.size() - done);
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

void writeNewFile(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions)
{
    QFile file(path);
    // NewOnly creates exclusively: whatever stands at path, a planted link too, makes it fail.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered, permissions))
        throw AppError(file.errorString());
    // The umask may have narrowed the bits at creation; set on the open file, they are exactly these.
    if (!file.setPermissions(permissions) || !writeFully(file, bytes)) {
        const QString reason = file.errorString();
        file.close();
        QFile::remove(path);
        throw AppError(reason);
    }
    file.close();
}

QFileDevice::Permissions copyPermissions(const QString &path)
{
    constexpr QFileDevice::Permissions readWrite = QFileDevice::ReadOwner | QFileDevice::WriteOwner
        | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    const QFileInfo info(path);
    if (!info.exists())
        return QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    return info.permissions() & readWrite;
}

namespace {
// Throws unless path names nothing yet or, links followed, a regular file: a folder, a named pipe or a
// device put there, or a link to one of them or to nothing, is never replaced by the new file.
void requireRegularFileOrNothing(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat entry {};
    if (::lstat(name.constData(), &entry) != 0)
        return; // nothing there (or nothing reachable: the write gives the reason)
    struct stat target {};
    if (::stat(name.constData(), &target) != 0 || !S_ISREG(target.st_mode))
        throw AppError(
            QStringLiteral("\"%1\" is not a regular file; it was not replaced.").arg(QFileInfo(path).fileName()));
}
} // namespace

void replaceFile(const QString &path, const QByteArray &bytes,
                 const std::function<QString(const QString &reason)> &openFailure)
{
    requireRegularFileOrNothing(path);
    // Unbuffered, so that a short write is seen at once and retried for its reason.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw AppError(openFailure ? openFailure(file.errorString()) : file.errorString());
    if (!writeFully(file, bytes)) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw AppError(reason);
    }
    // Checked again: the path may have changed while the new file was written.
    try {
        requireRegularFileOrNothing(path);
    } catch (...) {
        file.cancelWriting();
        throw;
    }
    if (!file.commit())
        throw AppError(file.errorString());
}
