#pragma once

#include <QByteArray>
#include <QString>

// Reading and writing document files, for every caller (command line, Load, Save), so that all of them
// see the same text. Valid UTF-8 (with or without a byte-order mark) is UTF-8; valid UTF-16 behind its
// byte-order mark (little or big endian) is UTF-16 and is written back so; so is UTF-16 without a mark,
// recognised as editors recognise it (a NUL byte in every other place of the first kilobytes, the other
// places holding almost none). Anything else is a legacy page, decoded as Windows-1252 with the five bytes
// that code page leaves undefined kept as the matching control characters, so every byte survives a load
// and a save. A file of ASCII bytes alone is read the same either way; it counts as Windows-1252 when the
// page declares that family. A file that looks like UTF-8 behind its mark or like UTF-16 but is not valid
// in it is such a legacy page too, and the reading says so (Content::invalid).
namespace DocumentFile {

enum class Encoding { Utf8, Utf8Bom, Windows1252, Utf16LeBom, Utf16BeBom, Utf16Le, Utf16Be };

// What a document file held when the program read or last wrote it: enough to tell later whether another
// program has changed it since.
struct DiskRecord {
    QString path; // absolute; empty: nothing recorded
    qint64 size = -1;
    QByteArray digest; // of the bytes read or written
};

struct Content {
    QString text;
    Encoding encoding = Encoding::Utf8;
    DiskRecord onDisk; // the file as it was read
    // Empty for a file valid in its encoding; else what it is not valid in ("UTF-16"), its bytes kept here.
    QString invalid;
    QByteArray bytes;
};

// The text of bytes and their encoding; *invalid names the encoding the bytes look like but are not valid
// in (a mark with bytes after it that do not follow it, NUL bytes in the places of UTF-16 that is cut off
// or holds a surrogate without its partner), empty otherwise.
QString decode(const QByteArray &bytes, Encoding *encoding = nullptr, QString *invalid = nullptr);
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

// The record of the file at path that holds bytes (read from it or just written to it).
DiskRecord recordOf(const QString &path, const QByteArray &bytes);
// Whether the file the record was made of has changed since: None while it holds the bytes recorded,
// whatever else happened to it (touched, or replaced by a copy); Gone when nothing is at the path any
// more; Changed otherwise, also when it is no longer a regular file or cannot be read. A file of another
// size is not read. An empty record has nothing to compare: None.
enum class DiskChange { None, Changed, Gone };
DiskChange changeSince(const DiskRecord &record);

// How Save stores a document's text, read (or last written) in readIn, so that the bytes never contradict
// the charset the page declares (declaredCharset):
// - a file that began with a byte-order mark stays in its encoding with it (the mark is what browsers go
//   by, whatever the page declares);
// - a page that declares no charset is written in readIn; a legacy page whose text no longer fits
//   Windows-1252 is written as UTF-8 (change NoFit);
// - a page that declares UTF-8 is written as UTF-8 (change Declared when that is not readIn);
// - a page that declares another charset is written in Windows-1252 when it declares that family or was
//   read in it (its bytes stay as they were), else in ASCII. A character that does not fit is written as
//   a numeric character reference where the page reads one as that character (text, a title, an attribute
//   value); where it would not (a script, a style sheet, a comment, a tag's name), nothing is written
//   and unwritable names the first such character. The references are in text as well.
struct SavePlan {
    enum class Change { None, NoFit, Declared };
    QString text; // what the file holds: the document's text, with any character references made
    QByteArray bytes;
    Encoding written = Encoding::Utf8;
    Change change = Change::None;
    QString declared;         // the label the page declares, as written (empty for none)
    qsizetype references = 0; // characters written as references
    QString firstReferenced;  // the first of them
    QString unwritable;       // a character that neither fits nor can be a reference: no bytes then
};
SavePlan planSave(const QString &text, Encoding readIn);

// Writes bytes to path atomically, as write() does.
void writeBytes(const QString &path, const QByteArray &bytes);

struct WriteResult {
    Encoding written = Encoding::Utf8;
    bool encodingChanged = false; // the text no longer fitted its encoding and was written as UTF-8
};
// Writes text atomically: the old file stays whole until the new one is complete. Where the folder does
// not allow a temporary file beside it, nothing is written. Throws AppError with the reason on failure.
WriteResult write(const QString &path, const QString &text, Encoding encoding = Encoding::Utf8);

} // namespace DocumentFile
