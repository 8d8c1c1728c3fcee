/*
 * Keeps a sorted list of UTF-8 offsets in step with edits to a text, so that a marked character
 * stays marked while bytes before it come and go. An insertion moves the later marks up; a
 * deletion takes the marks of its span out and stacks them as offsets from its start, for the
 * opposite insertion to put back. The calls come before the text changes, since a replacement
 * still reads the old bytes. A replacement also works out which marks its new text inherits. Two
 * free functions convert between UTF-16 indices and byte offsets, each in one pass over ascending
 * input.
 */
#include "platform/byte_escapes.h"

#include <QHash>

#include <algorithm>

namespace {

// The character of the escapes' form whose UTF-8 bytes begin at i of bytes (and their length), or 0: U+EF00
// to U+EFFF are EE BC-BF 80-BF, U+F0000 to U+F07FF are F3 B0 80-9F 80-BF.
char32_t escapeAt(QByteArrayView bytes, qsizetype i, int *length)
{
    // Reads past the end give 0, which no test below accepts, so a sequence cut off by the end is
    // no match.
    const auto at = [&](qsizetype k) { return k < bytes.size() ? static_cast<unsigned char>(bytes[k]) : 0u; };
    const auto continuation = [](unsigned b) { return (b & 0xC0) == 0x80; };
    const unsigned b0 = at(i);
    if (b0 == 0xEE && at(i + 1) >= 0xBC && at(i + 1) <= 0xBF && continuation(at(i + 2))) {
        *length = 3;
        // EE BE 80 gives 0xE000 | 0x3E << 6 | 0 = U+EF80.
        return 0xE000 | (at(i + 1) & 0x3F) << 6 | (at(i + 2) & 0x3F);
    }
    if (b0 == 0xF3 && at(i + 1) == 0xB0 && at(i + 2) >= 0x80 && at(i + 2) <= 0x9F && continuation(at(i + 3))) {
        *length = 4;
        return 0xF0000 | (at(i + 2) & 0x3F) << 6 | (at(i + 3) & 0x3F);
    }
    return 0;
}

struct Found {
    long offset = 0;
    char32_t character = 0;
};

// The characters of the escapes' form in bytes, in order.
std::vector<Found> escapesIn(QByteArrayView bytes)
{
    std::vector<Found> found;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (b != 0xEE && b != 0xF3)
            continue;
        int length = 0;
        if (const char32_t c = escapeAt(bytes, i, &length)) {
            // The offset counts from the start of the view passed in, not from the start of the
            // document.
            found.push_back({long(i), c});
            i += length - 1;
        }
    }
    return found;
}

// How far back a change of the program's own looks for the text it puts back.
constexpr size_t kGivenBackRecords = 256;

} // namespace

namespace ByteEscapes {

std::vector<long> bytePositions(QStringView text, const Places &places)
{
    std::vector<long> positions;
    positions.reserve(places.size());
    long bytes = 0;
    qsizetype at = 0;
    for (const qsizetype place : places) {
        // The count carries on from the previous place, so places must ascend and lie within text.
        // With "aé" before a place at index 2, the result is 1 + 2 = 3.
        for (; at < place; ++at) {
            const char16_t u = text[at].unicode();
            bytes += u < 0x80 ? 1 : u < 0x800 ? 2 : QChar::isSurrogate(u) ? 2 : 3; // a pair: 4 in all
        }
        positions.push_back(bytes);
    }
    return positions;
}

Places textPlaces(QByteArrayView utf8, const std::vector<long> &positions)
{
    Places places;
    places.reserve(positions.size());
    qsizetype units = 0;
    long at = 0;
    for (const long position : positions) {
        // The reverse count: position 3 after "aé" gives 2 units. A position past the end gives
        // the count for the whole text.
        for (; at < position && at < utf8.size(); ++at) {
            const unsigned char b = static_cast<unsigned char>(utf8[at]);
            // A character's first byte counts one unit, and one more for one of four bytes.
            units += (b & 0xC0) != 0x80;
            units += b >= 0xF0;
        }
        places.push_back(units);
    }
    return places;
}

} // namespace ByteEscapes

void EscapeMarks::reset(std::vector<long> positions)
{
    m_marks = std::move(positions);
    // Set only here: a deletion that empties the marks leaves tracking on, so that Undo can still
    // bring them back.
    m_active = !m_marks.empty();
    m_undo.clear();
    m_redo.clear();
}

void EscapeMarks::shift(long from, long delta)
{
    // A mark exactly at from moves too, as text inserted there pushes its character along.
    for (auto it = std::lower_bound(m_marks.begin(), m_marks.end(), from); it != m_marks.end(); ++it)
        *it += delta;
}

std::vector<long> EscapeMarks::takeOut(long position, long length)
{
    const auto first = std::lower_bound(m_marks.begin(), m_marks.end(), position);
    const auto last = std::lower_bound(first, m_marks.end(), position + length);
    std::vector<long> offsets;
    offsets.reserve(size_t(last - first));
    for (auto it = first; it != last; ++it)
        offsets.push_back(*it - position);
    m_marks.erase(first, last);
    // The span holds no marks by now, so none lands before position. Marks 3, 10, 20 with 5 bytes
    // out at 8 return offset 2 and leave 3, 15.
    shift(position, -length);
    return offsets;
}

void EscapeMarks::place(long position, const std::vector<long> &offsets)
{
    if (offsets.empty())
        return;
    // The caller has already shifted later marks past the inserted text; that gap is what keeps
    // the list sorted when the block goes in as one piece.
    const auto at = std::lower_bound(m_marks.begin(), m_marks.end(), position);
    const auto inserted = m_marks.insert(at, offsets.begin(), offsets.end());
    std::for_each(inserted, inserted + long(offsets.size()), [position](long &mark) { mark += position; });
}

void EscapeMarks::beforeInsert(long position, long length, By by)
{
    if (!m_active || length <= 0)
        return;
    shift(position, length);
    if (by == By::User) {
        m_redo.clear();
        return;
    }
    // Undo's insertion gives back what a deletion took, Redo's what an undoing deletion took, so
    // each pops its own stack.
    std::vector<TakenOut> &stack = by == By::Undo ? m_undo : m_redo;
    if (stack.empty() || stack.back().length != length) {
        // Not the text a deletion took out: the history no longer follows Scintilla's, and gives back nothing.
        m_undo.clear();
        m_redo.clear();
        return;
    }
    const TakenOut taken = std::move(stack.back());
    stack.pop_back();
    place(position, taken.offsets);
}

void EscapeMarks::beforeDelete(long position, long length, By by)
{
    if (!m_active || length <= 0)
        return;
    if (by == By::User)
        m_redo.clear();
    // Recorded even when no marks were in the span: the stacks need one entry per deletion to pair
    // with the later insertions.
    TakenOut taken;
    taken.position = position;
    taken.length = length;
    taken.offsets = takeOut(position, length);
    (by == By::Undo ? m_redo : m_undo).push_back(std::move(taken));
}

std::vector<long> EscapeMarks::keptOffsets(QByteArrayView text, long from, long to, QByteArrayView replacement) const
{
    std::vector<long> kept;
    // What a change of the program's wrote, taken out again for the text it took out there.
    size_t looked = 0;
    for (auto it = m_undo.rbegin(); it != m_undo.rend() && looked < kGivenBackRecords; ++it, ++looked) {
        const TakenOut &t = *it;
        // These bounds also keep the sliced calls below within text and replacement.
        if (!t.byProgram || t.offsets.empty() || t.position < from || t.position + t.written > to
            || t.position + t.length > from + long(replacement.size()))
            continue;
        // Later edits do not move a record's position, so the digests decide whether the written
        // text still stands there and the old text returns at the same distance from from.
        if (qHash(text.sliced(t.position, t.written)) != t.writtenDigest
            || qHash(replacement.sliced(t.position - from, t.length)) != t.digest)
            continue;
        for (const long offset : t.offsets)
            kept.push_back(t.position - from + offset);
        break;
    }
    // Characters written again: paired in order from both ends with those of the old span.
    const auto firstMark = std::lower_bound(m_marks.begin(), m_marks.end(), from);
    const auto lastMark = std::lower_bound(firstMark, m_marks.end(), to);
    if (firstMark != lastMark) {
        const std::vector<Found> before = escapesIn(text.sliced(from, to - from));
        const std::vector<Found> after = escapesIn(replacement);
        const auto marked = [&](const Found &f) { return std::binary_search(firstMark, lastMark, from + f.offset); };
        const size_t common = std::min(before.size(), after.size());
        size_t head = 0;
        // Unmarked characters are paired as well, since they hold the order. For A B C replaced by
        // A C, the head pairs A, the tail pairs C, and B's mark is dropped.
        for (; head < common && before[head].character == after[head].character; ++head)
            if (marked(before[head]))
                kept.push_back(after[head].offset);
        // The bound keeps a character paired from the front from being paired again from the back.
        for (size_t tail = 1; head + tail <= common; ++tail) {
            const Found &b = before[before.size() - tail], &a = after[after.size() - tail];
            if (b.character != a.character)
                break;
            if (marked(b))
                kept.push_back(a.offset);
        }
    }
    // Both searches may find the same character, and place needs ascending offsets.
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    return kept;
}

void EscapeMarks::beforeReplace(QByteArrayView text, long from, long to, QByteArrayView replacement)
{
    if (!m_active)
        return;
    // Must run before takeOut, which removes the marks this reads, and before the new record joins
    // m_undo.
    const std::vector<long> kept = keptOffsets(text, from, to, replacement);
    m_redo.clear();
    TakenOut taken;
    taken.position = from;
    taken.length = to - from;
    taken.offsets = takeOut(from, to - from);
    taken.byProgram = true;
    // keptOffsets passes over records without offsets, so hashing is spared for them.
    if (!taken.offsets.empty()) {
        taken.digest = qHash(text.sliced(from, to - from));
        taken.written = long(replacement.size());
        taken.writtenDigest = qHash(replacement);
    }
    // A pure insertion deletes nothing, so its undoing has no insertion that would pop a record.
    if (taken.length > 0)
        m_undo.push_back(std::move(taken));
    // takeOut closed the old span; this opens room for the new text before its marks go in.
    shift(from, long(replacement.size()));
    place(from, kept);
}
