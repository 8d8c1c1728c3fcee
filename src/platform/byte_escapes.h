#pragma once

#include <QByteArrayView>
#include <QString>

#include <vector>

// The characters that stand in a document's text for what its file held that is not valid in the encoding
// it was read in: a byte is U+EF00 plus its value (U+EF80 to U+EFFF in UTF-8; a last odd byte of UTF-16
// any of U+EF00 to U+EFFF), a UTF-16 unit that is a surrogate without its partner U+F0000 plus its distance
// from U+D800. A file may hold the same characters as text (an icon font's glyphs are private-use
// characters), so a character stands for a byte only at a place where the decoder put one: the text
// keeps those places (Places; in the source editor EscapeMarks), and Save writes a byte back there only.
namespace ByteEscapes {

constexpr char32_t kByte = 0xEF00;
constexpr char32_t kUnit = 0xF0000;
constexpr char32_t kUnits = 0x800;

constexpr bool isByteEscape(char32_t c)
{
    return c >= kByte && c <= kByte + 0xFF;
}
constexpr bool isUnitEscape(char32_t c)
{
    return c >= kUnit && c < kUnit + kUnits;
}
constexpr bool isEscape(char32_t c)
{
    return isByteEscape(c) || isUnitEscape(c);
}

// The places in a text (QString indices, ascending) of the characters that stand for bytes or units.
using Places = std::vector<qsizetype>;

// The same places in text's UTF-8 bytes, and back from the UTF-8 bytes of a text.
std::vector<long> bytePositions(QStringView text, const Places &places);
Places textPlaces(QByteArrayView utf8, const std::vector<long> &positions);

} // namespace ByteEscapes

// The places of the characters that stand for bytes (ByteEscapes) in the source editor's text, as
// Scintilla positions (UTF-8 byte offsets), kept in step with every change of the text:
// - a character typed or pasted is text, whatever it is;
// - a change the program makes (replacing a span with a command's text) keeps each such character that
//   it writes again where it stood: the characters of that form in the old span and in the new text are
//   paired from both ends in order, and a pair keeps the place's meaning; and where it takes out what an
//   earlier change of its own wrote, still as written, and puts back the text that change took out (the
//   visual view's Undo, written back), that text stands for what it stood for then;
// - Undo and Redo give the text back what it held: a byte deleted and given back is the byte again.
// Scintilla's Undo of a change makes the opposite changes in the opposite order, so the places each
// deletion takes away are kept on a stack, and the insertion that undoes it takes them back.
class EscapeMarks {
public:
    enum class By { User, Undo, Redo };

    // A new text: its places (ascending), and no history. Without places the marks stay off, at no cost.
    void reset(std::vector<long> positions);
    bool active() const { return m_active; }
    const std::vector<long> &positions() const { return m_marks; }

    // Scintilla is about to insert length bytes at position, or delete [position, position + length).
    void beforeInsert(long position, long length, By by);
    void beforeDelete(long position, long length, By by);
    // The program is about to replace [from, to) of text (the editor's bytes) with replacement.
    void beforeReplace(QByteArrayView text, long from, long to, QByteArrayView replacement);

private:
    // What a deletion took out: its length and the places in it (offsets from its start); for a change
    // of the program's own with places, where it was, a digest of its bytes and the length and digest of
    // what the change wrote in its place, for a later change that puts the text back there.
    struct TakenOut {
        long position = 0;
        long length = 0;
        std::vector<long> offsets;
        bool byProgram = false;
        size_t digest = 0;
        long written = 0;
        size_t writtenDigest = 0;
    };

    std::vector<long> takeOut(long position, long length);
    void shift(long from, long delta);
    void place(long position, const std::vector<long> &offsets);
    // The places of the characters of replacement that a program's change writes again, from its start.
    std::vector<long> keptOffsets(QByteArrayView text, long from, long to, QByteArrayView replacement) const;

    bool m_active = false;
    std::vector<long> m_marks;
    std::vector<TakenOut> m_undo, m_redo;
};
