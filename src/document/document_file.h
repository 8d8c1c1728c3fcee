#pragma once

#include "platform/byte_escapes.h"

#include <QByteArray>
#include <QString>

// Reading and writing document files, for every caller (command line, Load, Save), so that all of them
// see the same text. A file behind a UTF-8 or UTF-16 byte-order mark is in that encoding; so is UTF-16
// without a mark, recognised as editors recognise it (a NUL byte in every other place of the first
// kilobytes, the other places holding almost none). Without a mark, valid UTF-8 is UTF-8. Bytes that are
// not UTF-8 are UTF-8 all the same when the page declares UTF-8, or declares nothing and holds UTF-8
// characters of more than one byte; else they are a legacy page, decoded as Windows-1252 with the five
// bytes that code page leaves undefined kept as the matching control characters. A file of ASCII bytes
// alone is read the same either way; it counts as Windows-1252 when the page declares that family.
//
// A file is read whole in its encoding even where it is not valid in it: each byte that is not valid UTF-8
// stands in the text as the private-use character U+EF00 plus its value, each UTF-16 unit that is a
// surrogate without its partner as U+F0000 plus its distance from U+D800, and a last odd byte of UTF-16 as
// U+EF00 plus its value (ByteEscapes). The reading answers where it put them; the same characters
// elsewhere are the file's own text. Written back in that encoding, the characters at those places are
// their bytes again.
namespace DocumentFile {

using EscapePlaces = ByteEscapes::Places;

enum class Encoding { Utf8, Utf8Bom, Windows1252, Utf16LeBom, Utf16BeBom, Utf16Le, Utf16Be };

// What a document file held when the program read or last wrote it: enough to tell later whether another
// program has changed it since.
struct DiskRecord {
    QString path; // absolute; empty: nothing recorded
    qint64 size = -1;
    QByteArray digest; // of the bytes read or written
};

// Where bytes are not valid in the encoding they are read in.
struct Fault {
    QString encoding;    // "UTF-8" or "UTF-16"; empty for bytes valid in their encoding
    qsizetype line = 0;  // the line (from 1) of the first byte that is not valid
    QByteArray bytes;    // that byte, or the two of a UTF-16 unit
    qsizetype count = 0; // how many such bytes or units in all
    bool isValid() const { return encoding.isEmpty(); }
};

struct Content {
    QString text;
    Encoding encoding = Encoding::Utf8;
    DiskRecord onDisk; // the file as it was read
    Fault fault;
    EscapePlaces escapes; // where the text holds the characters that stand for what is not valid
    QByteArray bytes;     // as read
};

// The text of bytes and the encoding they are read in; *fault says where they are not valid in it, and
// *escapes where the text holds the characters that stand for those bytes.
QString decode(const QByteArray &bytes, Encoding *encoding = nullptr, Fault *fault = nullptr,
               EscapePlaces *escapes = nullptr);
// The text of bytes read in encoding (after its mark, where it has one), as decode() reads them.
QString decodeAs(QByteArrayView bytes, Encoding encoding, Fault *fault = nullptr, EscapePlaces *escapes = nullptr);
// Encodes text; when it does not fit the encoding (a legacy page that gained characters Windows-1252 has
// no byte for), answers UTF-8 and sets *fits to false. The characters at escapes (the text was read from
// bytes that were not valid) are written as the bytes they stand for.
QByteArray encode(const QString &text, Encoding encoding, bool *fits = nullptr, const EscapePlaces &escapes = {});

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

// What a document's file held when it was last read or written: its bytes and the encoding they were
// read in. No bytes for a document that was never read from a file or written to one.
struct Reading {
    QByteArray bytes;
    Encoding encoding = Encoding::Utf8;
};

// How Save stores a document's text, last read from or written to was: the bytes of what the user did not
// touch are the bytes read, byte for byte (the text and its escapes, the places of the characters that
// stand for bytes, are compared with what the bytes read as; the part between the first and the last
// difference is the edited text). Only the edited text is encoded:
// - in the encoding the file was read in (a mark and UTF-16 included; the characters at escapes are the
//   bytes they stand for again, but for one that the bytes beside it would join into a character, which
//   is written as text; every other character is text, private-use or not);
// - for a file of ASCII bytes alone (or none), in the charset the page declares: UTF-8, Windows-1252 for
//   that family, ASCII for another, and the file's own encoding when it declares none;
// - in Windows-1252 or ASCII, a character that does not fit is written as a numeric character reference
//   where the page reads one as that character (text, a title, an attribute value); where it would not
//   (a script, a style sheet, a comment, a tag's name), nothing is written and unwritable names the first
//   such character. The references are in text as well.
// A page read in Windows-1252 that now declares UTF-8 is not written either (declaresUtf8): the user
// chooses between toUtf8, the whole page as UTF-8, and asRead, its encoding as it is.
struct SavePlan {
    QString text; // what the file holds: the document's text, with any character references made
    QByteArray bytes;
    Encoding written = Encoding::Utf8;
    QString declared;          // the label the page declares, as written (empty for none)
    qsizetype references = 0;  // characters written as references
    QString firstReferenced;   // the first of them
    QString unwritable;        // a character that neither fits nor can be a reference: no bytes then
    bool declaresUtf8 = false; // the page declares UTF-8 over Windows-1252 bytes: no bytes then
};
enum class Conversion { Ask, AsRead, ToUtf8 };
SavePlan planSave(const QString &text, const EscapePlaces &escapes, const Reading &was,
                  Conversion conversion = Conversion::Ask);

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
