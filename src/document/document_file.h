#pragma once

#include <QByteArray>
#include <QString>

// Reading and writing document files, for every caller (command line, Load, Save, the change tests), so
// that all of them see the same text. Valid UTF-8 (with or without a byte-order mark) is UTF-8; anything
// else is a legacy page, decoded as Windows-1252 with the five bytes that code page leaves undefined kept
// as the matching control characters, so every byte survives a load and a save.
namespace DocumentFile {

enum class Encoding { Utf8, Utf8Bom, Windows1252 };

struct Content {
    QString text;
    Encoding encoding = Encoding::Utf8;
};

QString decode(const QByteArray &bytes, Encoding *encoding = nullptr);
// Encodes text; when it does not fit the encoding (a legacy page that gained characters Windows-1252 has
// no byte for), answers UTF-8 and sets *fits to false.
QByteArray encode(const QString &text, Encoding encoding, bool *fits = nullptr);

// The bytes of the regular file at path, opened without waiting, so that a named pipe or a device put
// there is never read. Throws AppError with the reason: a folder, not a regular file, larger than maxBytes
// (when maxBytes is not negative), missing or unreadable.
QByteArray readRegularFile(const QString &path, qint64 maxBytes = -1);

// Reads a whole regular file, never waiting on a pipe or device. Throws AppError with the reason when it
// cannot (missing, a folder, not a regular file, unreadable).
Content read(const QString &path);

struct WriteResult {
    Encoding written = Encoding::Utf8;
    bool encodingChanged = false; // the text no longer fitted its encoding and was written as UTF-8
};
// Writes text atomically: the old file stays whole until the new one is complete. Where the folder does
// not allow a temporary file beside it, nothing is written. Throws AppError with the reason on failure.
WriteResult write(const QString &path, const QString &text, Encoding encoding = Encoding::Utf8);

} // namespace DocumentFile
