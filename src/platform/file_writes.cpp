#include "platform/file_writes.h"

#include "platform/errors.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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

void replaceFile(const QString &path, const QByteArray &bytes,
                 const std::function<QString(const QString &reason)> &openFailure)
{
    // Unbuffered, so that a short write is seen at once and retried for its reason.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw AppError(openFailure ? openFailure(file.errorString()) : file.errorString());
    if (!writeFully(file, bytes)) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw AppError(reason);
    }
    if (!file.commit())
        throw AppError(file.errorString());
}
