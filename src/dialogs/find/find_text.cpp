/*
 * Searches UTF-8 bytes for a text regardless of letter case, and builds the bytes that replace
 * matches. The pattern is case-folded once, with a border table; a scan then decodes and folds the
 * text one character at a time and hands accepted matches to a callback, whose answer decides
 * between stopping at the first match and collecting them all. Matches are reported as document
 * positions, while the bytes passed in may begin at a later offset, so each access subtracts that
 * offset.
 */
#include "dialogs/find/find_text.h"

#include <QChar>
#include <QList>

namespace FindText {

namespace {

// Pattern and text must both go through this same folding, or equal letters would compare as
// different. ASCII is handled here without a Qt lookup.
char32_t fold(char32_t c)
{
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
    return QChar::toCaseFolded(c);
}

// Decodes the character at p (before end) into c and answers its length. A byte that starts no valid
// character stands for itself as a value no character has, so it never matches.
int decode(const unsigned char *p, const unsigned char *end, char32_t &c)
{
    const unsigned char b = p[0];
    if (b < 0x80) {
        c = b;
        return 1;
    }
    int length = 0;
    char32_t value = 0;
    if ((b & 0xE0) == 0xC0) {
        length = 2;
        value = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        length = 3;
        value = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        length = 4;
        value = b & 0x07;
    }
    // Length 0 means a stray continuation byte or one from 0xF8 up; the second test catches a
    // sequence cut off by the end of the text. Only one byte is consumed, so decoding resumes at
    // the very next one.
    if (length == 0 || end - p < length) {
        c = 0x110000 + b;
        return 1;
    }
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            c = 0x110000 + b;
            return 1;
        }
        // Each continuation byte adds six bits: C3 A9 starts as 0x03 and becomes (0x03 << 6) |
        // 0x29 = 0xE9, "é".
        value = (value << 6) | (p[i] & 0x3F);
    }
    c = value;
    return length;
}

} // namespace

FoldedPattern::FoldedPattern(const QString &needle)
{
    for (char32_t c : needle.toUcs4())
        m_folded.push_back(fold(c));
    // Knuth-Morris-Pratt: after a partial match, the scan goes on from the longest border of what matched.
    m_border.assign(m_folded.size(), 0);
    // For "abab" the table becomes 0, 0, 1, 2. Starting at 1 keeps a prefix from counting as its
    // own border.
    for (size_t i = 1, k = 0; i < m_folded.size(); ++i) {
        while (k > 0 && m_folded[i] != m_folded[k])
            k = m_border[k - 1];
        if (m_folded[i] == m_folded[k])
            ++k;
        m_border[i] = static_cast<int>(k);
    }
}

void FoldedPattern::scan(QByteArrayView text, qsizetype offset, qsizetype from, const Accept &accept,
                         const std::function<bool(ByteRange)> &onMatch) const
{
    const size_t m = m_folded.size();
    if (m == 0)
        return;
    const auto *begin = reinterpret_cast<const unsigned char *>(text.data());
    const unsigned char *end = begin + text.size();
    const unsigned char *p = begin + (from - offset);
    // The start positions of the last m characters read, to find where a match began.
    std::vector<qsizetype> starts(m);
    size_t count = 0;
    size_t k = 0; // characters of the pattern matched so far
    while (p < end) {
        char32_t c;
        const qsizetype at = offset + (p - begin);
        p += decode(p, end, c);
        c = fold(c);
        starts[count % m] = at;
        ++count;
        // k is below m here, since a full match resets it to a border or to 0, so the index stays
        // in range.
        while (k > 0 && c != m_folded[k])
            k = m_border[k - 1];
        if (c == m_folded[k])
            ++k;
        if (k < m)
            continue;
        // With m = 3 and count = 5, the match began at character 2, kept in slot 2.
        const ByteRange match{starts[(count - m) % m], offset + (p - begin)};
        if (accept && !accept(match)) {
            // A refused match may overlap a good one: for "aa" in "aaa", refusing 0-2 still lets
            // 1-3 be tried.
            k = m_border[m - 1];
            continue;
        }
        if (!onMatch(match))
            return;
        k = 0; // the next match starts after this one
    }
}

std::optional<ByteRange> FoldedPattern::next(QByteArrayView text, qsizetype offset, qsizetype from,
                                             const Accept &accept) const
{
    std::optional<ByteRange> found;
    scan(text, offset, from, accept, [&found](ByteRange r) {
        found = r;
        return false;
    });
    return found;
}

std::vector<ByteRange> FoldedPattern::all(QByteArrayView text, qsizetype offset, const Accept &accept) const
{
    std::vector<ByteRange> found;
    scan(text, offset, offset, accept, [&found](ByteRange r) {
        found.push_back(r);
        return true;
    });
    return found;
}

QByteArray expandReplacement(QByteArrayView replacement, const std::function<QByteArray(int)> &group)
{
    QByteArray out;
    out.reserve(replacement.size());
    const qsizetype n = replacement.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = replacement[i];
        if (c != '\\' || i + 1 == n) {
            out += c;
            continue;
        }
        const char e = replacement[i + 1];
        // One digit only: "\12" is group 1 followed by "2". The group's text is not itself
        // expanded.
        if (e >= '0' && e <= '9') {
            out += group(e - '0');
            ++i;
            continue;
        }
        char control = 0;
        switch (e) {
        case 'a': control = '\a'; break;
        case 'b': control = '\b'; break;
        case 'f': control = '\f'; break;
        case 'n': control = '\n'; break;
        case 'r': control = '\r'; break;
        case 't': control = '\t'; break;
        case 'v': control = '\v'; break;
        case '\\': control = '\\'; break;
        default: break;
        }
        if (control) {
            out += control;
            ++i;
        } else {
            out += c; // the backslash stays; the next character is read as itself
        }
    }
    return out;
}

QByteArray replacedSpan(QByteArrayView text, qsizetype offset, const std::vector<Replacement> &replacements)
{
    if (replacements.empty())
        return {};
    const qsizetype spanStart = replacements.front().range.start;
    const qsizetype spanEnd = replacements.back().range.end;
    qsizetype size = spanEnd - spanStart;
    // A span of 10 bytes in which a 2-byte match becomes 5 bytes needs 13.
    for (const Replacement &r : replacements)
        size += r.text.size() - (r.range.end - r.range.start);
    QByteArray span;
    span.reserve(size);
    qsizetype at = spanStart;
    for (const Replacement &r : replacements) {
        // Copies the untouched text between two matches, nothing before the first. Replacements
        // out of order or overlapping would make this length negative.
        span.append(text.sliced(at - offset, r.range.start - at));
        span.append(r.text);
        at = r.range.end;
    }
    return span;
}

} // namespace FindText
