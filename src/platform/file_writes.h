#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFileDevice>
#include <QString>

#include <functional>

// Writes all of bytes to a file opened unbuffered. A short write (a full disk) sets no error of its own,
// so the rest is written again until the system refuses with its reason, which file.errorString() then
// holds. False when not all was written.
bool writeFully(QFileDevice &file, QByteArrayView bytes);

// Writes bytes into a file that must be new: creation fails when anything is already at path, a link
// included, which is never followed. The file has exactly the given permission bits from its creation on
// (the process's umask does not change them). A write that fails removes the file. Throws AppError with
// the reason.
void writeNewFile(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions);

// The permission bits for a file that holds a copy of the file at path: that file's read and write bits.
// Owner read and write when path cannot be read.
QFileDevice::Permissions copyPermissions(const QString &path);

// Writes bytes as the file at path, atomically: into a temporary file beside it that then takes its place,
// so an old file stays whole until the new one is complete. No direct write where the folder allows no
// temporary file. Only a regular file is replaced (a link to one: its target): anything else at path, a
// folder, a named pipe, a device, a link to one of them or to nothing, throws '"name" is not a regular file;
// it was not replaced.' and is left as it is. Throws AppError with the reason; when the temporary file
// cannot be made, with what openFailure makes of the reason, if given.
void replaceFile(const QString &path, const QByteArray &bytes,
                 const std::function<QString(const QString &reason)> &openFailure = {});
