/*
 * Searches HTML text for tags without building a tree: it scans for "<", tests each find exactly,
 * and counts nesting to pair start tags with end tags. A coarse filter, eight characters at a time
 * where SSE2 is available, proposes places, and exact comparisons decide, so the filter may
 * propose too many but must never miss one. The enclosing element search runs two scans outwards
 * from the selection, which keep their positions and depths between calls. Plain substring
 * searches and a reader for CSS declarations complete it. Results are positions, or views into the
 * caller's text, which must outlive them.
 */
#include "source/commands/tag_scan.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The end of the text counts as the end of a name, so a tag cut off right after its name is still
// recognised.
bool isNameEnd(QStringView text, qsizetype i)
{
    if (i >= text.size())
        return true;
    const QChar c = text[i];
    return c == u'>' || c == u'/' || c.isSpace();
}

// Hyphen and underscore belong to a name, which lets cssDeclarationValue tell a property from the
// tail of a longer one.
bool isCssNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'-' || c == u'_';
}

// Folds A to Z only, for example 75 to 107; every other character comes back as it was.
inline char16_t foldAscii(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}

// Finds the "<" that may begin a start tag of a name or its end tag, skipping at speed the many "<" of other
// tags: a candidate is "<" followed by the name's first letter, or by the end tag's second and third
// characters, letter case aside. Every candidate is then tested exactly by the caller.
class TagCandidates {
public:
    // Keeps a bare pointer to the text, so the text must outlive the object. Construction only
    // looks at a few characters and allocates nothing, which is why the scans can afford a new
    // object per step.
    TagCandidates(QStringView text, QStringView name, QStringView closeTag)
        : m_data(reinterpret_cast<const char16_t *>(text.data())), m_size(text.size())
    {
        const auto asciiLetter = [](QChar c) { return c.unicode() < 128 && c.isLetter(); };
        const auto ascii = [](QChar c) { return c.unicode() < 128; };
        // The cheap folding below holds for ASCII only. When name or closeTag does not fit, the
        // filter stays off and every "<" is a candidate: slower, but none is missed.
        m_filtered = !name.isEmpty() && asciiLetter(name[0]) && closeTag.size() >= 3 && closeTag[0] == u'<'
                     && ascii(closeTag[1]) && ascii(closeTag[2]);
        if (m_filtered) {
            // Setting bit 0x20 turns an ASCII capital into its small letter (0x44 into 0x64) and
            // leaves "/" (0x2F) as it is. Some unrelated characters fall together too, such as
            // 0x0F with "/"; that merely adds candidates for the caller to reject.
            m_nameFirst = char16_t(name[0].unicode() | 0x20);
            m_close1 = char16_t(closeTag[1].unicode() | 0x20);
            m_close2 = char16_t(closeTag[2].unicode() | 0x20);
        }
    }

    // The first candidate at or after from; -1 when there is none.
    qsizetype next(qsizetype from) const
    {
        qsizetype i = std::max<qsizetype>(from, 0);
#if defined(__SSE2__)
        if (m_filtered) {
            // Ten characters must remain for eight places, because the mask also looks at the two
            // characters after each place.
            for (; i + 10 <= m_size; i += 8) {
                // The lowest set bit belongs to the first candidate. Character 3 of the block sets
                // bits 6 and 7; the count of trailing zeros is 6, and half of it is 3.
                if (const int mask = blockMask(i))
                    return i + __builtin_ctz(unsigned(mask)) / 2;
            }
        }
#endif
        // Handles the last few characters that no block covers, and the whole text when the filter
        // is off or SSE2 is missing.
        for (; i < m_size; ++i)
            if (isCandidate(i))
                return i;
        return -1;
    }

    // The last candidate before end; -1 when there is none.
    qsizetype previous(qsizetype end) const
    {
        qsizetype i = std::min(end, m_size); // candidates lie in [0, i)
#if defined(__SSE2__)
        if (m_filtered) {
            // Tail first, so that every block read below lies wholly in the text.
            const qsizetype safeEnd = std::max<qsizetype>(0, m_size - 2);
            // A block ending at i reads two characters beyond it, so i has to come down to m_size
            // - 2 before blocks can be used.
            for (; i > safeEnd; --i)
                if (isCandidate(i - 1))
                    return i - 1;
            for (; i >= 8; i -= 8) {
                // Backwards the highest set bit counts: for bits 6 and 7, 31 minus 24 leading
                // zeros is 7, and 7 / 2 is again character 3.
                if (const int mask = blockMask(i - 8))
                    return i - 8 + (31 - __builtin_clz(unsigned(mask))) / 2;
            }
        }
#endif
        while (--i >= 0)
            if (isCandidate(i))
                return i;
        return -1;
    }

private:
    // The one-place form of the test in blockMask. The two must accept the same places, or the
    // result would depend on where the blocks happen to fall.
    bool isCandidate(qsizetype i) const
    {
        if (m_data[i] != u'<')
            return false;
        if (!m_filtered)
            return true;
        // Past the end a 0 stands in, which equals none of the filter's characters, so a "<" at
        // the very end is no candidate while the filter is on.
        const char16_t c1 = i + 1 < m_size ? char16_t(m_data[i + 1] | 0x20) : 0;
        const char16_t c2 = i + 2 < m_size ? char16_t(m_data[i + 2] | 0x20) : 0;
        return c1 == m_nameFirst || (c1 == m_close1 && c2 == m_close2);
    }

#if defined(__SSE2__)
    // Two bits per character of the eight from i on (i + 10 <= size), set where a candidate begins.
    int blockMask(qsizetype i) const
    {
        // The three loads are shifted by one character each, so a lane of v0, v1 and v2 holds a
        // place and its two successors, and one comparison per register tests them all. The loads
        // need no alignment.
        const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(m_data + i));
        const __m128i v1 = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(m_data + i + 1)),
                                        _mm_set1_epi16(0x20));
        const __m128i v2 = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(m_data + i + 2)),
                                        _mm_set1_epi16(0x20));
        const __m128i open = _mm_cmpeq_epi16(v1, _mm_set1_epi16(short(m_nameFirst)));
        const __m128i close = _mm_and_si128(_mm_cmpeq_epi16(v1, _mm_set1_epi16(short(m_close1))),
                                            _mm_cmpeq_epi16(v2, _mm_set1_epi16(short(m_close2))));
        const __m128i lt = _mm_cmpeq_epi16(v0, _mm_set1_epi16(u'<'));
        return _mm_movemask_epi8(_mm_and_si128(lt, _mm_or_si128(open, close)));
    }
#endif

    const char16_t *m_data;
    qsizetype m_size;
    bool m_filtered = false;
    char16_t m_nameFirst = 0, m_close1 = 0, m_close2 = 0;
};

// A cheap test that the characters at i can not match s[0]: both ASCII and different ignoring case.
inline bool surelyDiffers(QChar textChar, QChar needleChar)
{
    // False only means "perhaps equal". Characters beyond ASCII always get that answer, since some
    // fold to ASCII letters, as the Kelvin sign does to "k".
    const char16_t x = textChar.unicode(), y = needleChar.unicode();
    return x < 128 && y < 128 && foldAscii(x) != foldAscii(y);
}

// True for characters such as "<" or a digit. The searches may then look for the first character
// exactly, which is much faster. Half of a surrogate pair says nothing about case, so it is turned
// down.
bool hasNoCase(QChar c)
{
    return !c.isSurrogate() && c.toCaseFolded() == c && c.toUpper() == c && c.toLower() == c;
}

// Markup names compare as HTML compares them: ASCII letters without regard to case, everything else exactly.
bool asciiEqualsIgnoringCase(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a[i].unicode(), y = b[i].unicode();
        // Unlike equalsIgnoringCase, two different characters never match here if either is beyond
        // ASCII: the Kelvin sign is not a "k" in a tag name.
        if (x != y && (x >= 128 || y >= 128 || foldAscii(x) != foldAscii(y)))
            return false;
    }
    return true;
}

} // namespace

// Settles ASCII pairs itself and hands over to Qt's full case folding only at the first differing
// pair with a character beyond ASCII. What precedes that pair has already been found equal, so
// comparing the rest is enough.
bool equalsIgnoringCase(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x == y)
            continue;
        if (x < 128 && y < 128) {
            const char16_t lx = (x >= 'A' && x <= 'Z') ? x + 32 : x;
            const char16_t ly = (y >= 'A' && y <= 'Z') ? y + 32 : y;
            if (lx != ly)
                return false;
            continue;
        }
        return a.mid(i).compare(b.mid(i), Qt::CaseInsensitive) == 0;
    }
    return true;
}

// The search for a needle that begins with an ASCII letter (an attribute name, a word): candidates are
// the places holding that letter in either case, or any character beyond ASCII (which may fold to it);
// each is then compared whole.
qsizetype indexOfLetterFirst(QStringView text, QStringView needle, qsizetype from)
{
    from = std::max<qsizetype>(from, 0);
    // The last place where the needle still fits. It is negative for a needle longer than the
    // text, and then neither loop runs and the answer is -1.
    const qsizetype last = text.size() - needle.size();
    const char16_t lower = foldAscii(needle[0].unicode());
    const char16_t *data = reinterpret_cast<const char16_t *>(text.data());
    const auto matchesAt = [&](qsizetype i) { return equalsIgnoringCase(text.mid(i, needle.size()), needle); };
#if defined(__SSE2__)
    const __m128i letter = _mm_set1_epi16(short(lower));
    const __m128i fold = _mm_set1_epi16(0x20);
    const __m128i high = _mm_set1_epi16(short(0xFF80));
    const __m128i zero = _mm_setzero_si128();
    // Eight characters are enough here, as only the first letter is tested in bulk.
    while (from + 8 <= text.size() && from <= last) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + from));
        const __m128i same = _mm_cmpeq_epi16(_mm_or_si128(v, fold), letter);
        const __m128i beyondAscii = _mm_andnot_si128(_mm_cmpeq_epi16(_mm_and_si128(v, high), zero),
                                                     _mm_cmpeq_epi16(zero, zero));
        int mask = _mm_movemask_epi8(_mm_or_si128(same, beyondAscii));
        while (mask != 0) {
            const qsizetype i = from + __builtin_ctz(unsigned(mask)) / 2;
            // Places come in rising order, so once one is too late for the needle to fit, all that
            // follow are too.
            if (i > last)
                return -1;
            if (matchesAt(i))
                return i;
            // Each step clears the lowest set bit, and a place owns two of them. With one step
            // only, the same place would be tested twice.
            mask &= mask - 1;
            mask &= mask - 1;
        }
        from += 8;
    }
#endif
    for (; from <= last; ++from) {
        const char16_t c = data[from];
        if ((c >= 128 || foldAscii(c) == lower) && matchesAt(from))
            return from;
    }
    return -1;
}

// Chooses among three searches by the needle's first character: an ASCII letter goes to
// indexOfLetterFirst, an empty needle or a first character with case beyond ASCII goes to Qt, and
// a caseless one such as "<" is handled below by looking for it exactly.
qsizetype indexOfIgnoringCase(QStringView text, QStringView needle, qsizetype from)
{
    if (!needle.isEmpty() && needle[0].unicode() < 128 && QChar::isLetter(needle[0].unicode()))
        return indexOfLetterFirst(text, needle, from);
    if (needle.isEmpty() || !hasNoCase(needle[0]))
        return text.indexOf(needle, from, Qt::CaseInsensitive);
    from = std::max<qsizetype>(from, 0);
    const qsizetype last = text.size() - needle.size();
#if defined(__SSE2__)
    // Eight places at a time: the first character exactly, the next two letter case aside.
    if (needle.size() >= 3 && needle[1].unicode() < 128 && needle[2].unicode() < 128) {
        const char16_t *data = reinterpret_cast<const char16_t *>(text.data());
        const __m128i first = _mm_set1_epi16(short(needle[0].unicode()));
        const __m128i second = _mm_set1_epi16(short(needle[1].unicode() | 0x20));
        const __m128i third = _mm_set1_epi16(short(needle[2].unicode() | 0x20));
        const __m128i fold = _mm_set1_epi16(0x20);
        // The third load reaches up to from + 9, hence ten characters and not eight.
        while (from + 10 <= text.size() && from <= last) {
            const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + from));
            const __m128i v1 = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(data + from + 1)), fold);
            const __m128i v2 = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(data + from + 2)), fold);
            // A character beyond ASCII may still fold to the needle's, so it stays a candidate.
            const __m128i high = _mm_set1_epi16(short(0xFF80));
            const __m128i zero = _mm_setzero_si128();
            const __m128i ascii1 = _mm_cmpeq_epi16(_mm_and_si128(v1, high), zero);
            const __m128i ascii2 = _mm_cmpeq_epi16(_mm_and_si128(v2, high), zero);
            const __m128i match1 = _mm_or_si128(_mm_cmpeq_epi16(v1, second), _mm_andnot_si128(ascii1, _mm_cmpeq_epi16(zero, zero)));
            const __m128i match2 = _mm_or_si128(_mm_cmpeq_epi16(v2, third), _mm_andnot_si128(ascii2, _mm_cmpeq_epi16(zero, zero)));
            int mask = _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(v0, first), _mm_and_si128(match1, match2)));
            while (mask != 0) {
                const qsizetype i = from + __builtin_ctz(unsigned(mask)) / 2;
                if (i > last)
                    return -1;
                // The mask has settled the first character, but the second and third only roughly,
                // so the comparison starts again at the second.
                if (equalsIgnoringCase(text.mid(i + 1, needle.size() - 1), needle.mid(1)))
                    return i;
                mask &= mask - 1; // the two bits of one place
                mask &= mask - 1;
            }
            from += 8;
        }
    }
#endif
    // Goes on from where the blocks stopped, or does the whole search for short needles and
    // without SSE2.
    while (from <= last) {
        const qsizetype i = text.indexOf(needle[0], from);
        if (i < 0 || i > last)
            return -1;
        // i is at most last, so text[i + 1] exists whenever the needle has a second character.
        if ((needle.size() < 2 || !surelyDiffers(text[i + 1], needle[1]))
            && equalsIgnoringCase(text.mid(i + 1, needle.size() - 1), needle.mid(1)))
            return i;
        from = i + 1;
    }
    return -1;
}

// from is the latest start allowed. It is lowered to the last place where the needle fits; a
// needle longer than the text makes that negative, so the loop does not run and the answer is -1.
qsizetype lastIndexOfIgnoringCase(QStringView text, QStringView needle, qsizetype from)
{
    if (needle.isEmpty() || !hasNoCase(needle[0]))
        return text.lastIndexOf(needle, from, Qt::CaseInsensitive);
    const QChar first = needle[0];
    const QChar *data = text.data();
    for (qsizetype i = std::min(from, text.size() - needle.size()); i >= 0; --i)
        if (data[i] == first && (needle.size() < 2 || !surelyDiffers(data[i + 1], needle[1]))
            && equalsIgnoringCase(text.mid(i + 1, needle.size() - 1), needle.mid(1)))
            return i;
    return -1;
}

bool startTagAt(QStringView text, qsizetype i, QStringView name)
{
    if (i < 0 || name.isEmpty() || i + 1 + name.size() > text.size() || text[i] != u'<'
        || surelyDiffers(text[i + 1], name[0]))
        return false;
    // The test after the name keeps a short name from matching a longer one: "b" does not match a
    // "body" tag, because an "o" follows.
    return asciiEqualsIgnoringCase(text.mid(i + 1, name.size()), name) && isNameEnd(text, i + 1 + name.size());
}

bool textAt(QStringView text, qsizetype i, QStringView s)
{
    // The size test comes first and so covers the reads of text[i] and, for a longer s, text[i +
    // 1]. An empty s never matches.
    if (i < 0 || s.isEmpty() || i + s.size() > text.size() || surelyDiffers(text[i], s[0])
        || (s.size() > 1 && surelyDiffers(text[i + 1], s[1])))
        return false;
    return asciiEqualsIgnoringCase(text.mid(i, s.size()), s);
}

// Answers a view into openingTag, which must outlive it. End tags, comments and plain text give an
// empty name, as a letter must follow the "<". For a span tag with attributes n stops at 4, on the
// space.
QStringView tagNameOf(QStringView openingTag)
{
    if (openingTag.size() < 2 || openingTag[0] != u'<' || !openingTag[1].isLetter())
        return {};
    qsizetype n = 1;
    while (!isNameEnd(openingTag, 1 + n))
        ++n;
    return openingTag.mid(1, n);
}

EnclosingElements::EnclosingElements(QStringView text, QStringView name, QStringView closeTag, qsizetype start,
                                     qsizetype end)
    : m_text(text), m_name(name), m_closeTag(closeTag), m_start(std::clamp<qsizetype>(start, 0, text.size())),
      m_end(std::clamp<qsizetype>(end, 0, text.size()))
{
    // A reversed selection is treated as a caret at its start.
    if (m_end < m_start)
        m_end = m_start;
    // The backward scan takes candidates strictly before m_back, so the two scans set out from the
    // selection start in opposite directions.
    m_back = m_start;
    // A start tag whose name runs past the selection start lies after it, so the forward scan begins early
    // enough to see it.
    m_forward = std::max<qsizetype>(0, m_start - m_name.size());
}

// Steps backwards to the next start tag that no end tag before the selection has closed. End tags
// met on the way raise the depth, and each start tag then pays for one. m_back stays on the tag
// returned, so the next call goes on outwards from there.
qsizetype EnclosingElements::previousUnclosedStart()
{
    const qsizetype nameEnd = 1 + m_name.size();
    for (;;) {
        const qsizetype i = TagCandidates(m_text, m_name, m_closeTag).previous(m_back);
        if (i < 0) {
            m_back = 0;
            return -1;
        }
        m_back = i;
        if (endTagAt(m_text, i, m_closeTag)) {
            // An end tag here closes an element lying wholly before the selection, so its start
            // tag, met later, must be passed over.
            ++m_backDepth;
        } else if (i + nameEnd <= m_start && startTagAt(m_text, i, m_name)) {
            if (m_backDepth == 0)
                return i;
            --m_backDepth;
        }
    }
}

// The mirror of previousUnclosedStart. The conditions in both share the start tags out without
// overlap: for a name of 3 letters and a selection starting at 10, a tag at 6 belongs to the
// backward scan and one at 7 to this one.
qsizetype EnclosingElements::nextUnmatchedEnd()
{
    const qsizetype nameEnd = 1 + m_name.size();
    for (;;) {
        const qsizetype i = TagCandidates(m_text, m_name, m_closeTag).next(m_forward);
        if (i < 0) {
            m_forward = m_text.size();
            return -1;
        }
        // Moves on before the tests, so that a candidate rejected by both is not met again.
        m_forward = i + 1;
        if (i + nameEnd > m_start && startTagAt(m_text, i, m_name)) {
            ++m_forwardDepth;
        } else if (i >= m_start && endTagAt(m_text, i, m_closeTag)) {
            if (m_forwardDepth == 0) {
                m_forward = i + m_closeTag.size();
                return i;
            }
            --m_forwardDepth;
        }
    }
}

// Pairs the two scans: the first unclosed start tag going back belongs to the first unmatched end
// tag going forward, the second to the second, and so on. Both must advance together in each
// round, or the pairs would slip. Successive calls give ever wider elements.
std::optional<ElementMatch> EnclosingElements::next()
{
    if (m_name.isEmpty() || m_closeTag.isEmpty())
        return std::nullopt;
    for (;;) {
        const qsizetype open = previousUnclosedStart();
        if (open < 0)
            return std::nullopt;
        const qsizetype close = nextUnmatchedEnd();
        if (close < 0)
            return std::nullopt;
        if (close < m_end)
            continue; // this element ends inside the selection: it does not enclose it
        ElementMatch m;
        m.open = open;
        m.gt = m_text.indexOf(u'>', open);
        m.close = close;
        m.closeLength = m_closeTag.size();
        // A start tag whose ">" is missing, or comes only after the end tag began, has no usable
        // content, and the walk reports no element.
        if (m.gt < 0 || m.gt >= close)
            return std::nullopt;
        return m;
    }
}

std::optional<ElementMatch> enclosingElement(QStringView text, QStringView name, QStringView closeTag,
                                             qsizetype start, qsizetype end)
{
    return EnclosingElements(text, name, closeTag, start, end).next();
}

// open is the position of the start tag's "<", and the scan begins one past it so that this tag is
// not counted as nested. With start tags at 0 and 5 and end tags at 10 and 16, the call for 0 goes
// to depth 1, back to 0, and returns 16.
qsizetype matchingEndTag(QStringView text, qsizetype open, QStringView name, QStringView closeTag)
{
    if (name.isEmpty() || closeTag.isEmpty())
        return -1;
    const TagCandidates candidates(text, name, closeTag);
    qsizetype depth = 0;
    qsizetype from = open + 1;
    while (from < text.size()) {
        const qsizetype i = candidates.next(from);
        if (i < 0)
            return -1;
        from = i + 1;
        if (startTagAt(text, i, name)) {
            ++depth;
        } else if (endTagAt(text, i, closeTag)) {
            if (depth == 0)
                return i;
            --depth;
        }
    }
    return -1;
}

bool isWrappedPair(QStringView selected, QStringView opening, QStringView closing)
{
    // Without this the two could overlap in a short selection, and callers would cut out a
    // negative length.
    if (selected.size() < opening.size() + closing.size())
        return false;
    if (!selected.startsWith(opening, Qt::CaseInsensitive) || !selected.endsWith(closing, Qt::CaseInsensitive))
        return false;
    const QStringView name = tagNameOf(opening);
    // An opening that is not a tag has no nesting to count, so matching both ends is enough.
    if (name.isEmpty())
        return true;
    // The leading opening tag must stay open until the trailing closing text.
    const qsizetype innerEnd = selected.size() - closing.size();
    qsizetype depth = 1;
    for (qsizetype from = opening.size(); from < innerEnd;) {
        const qsizetype i = selected.indexOf(u'<', from);
        if (i < 0 || i >= innerEnd)
            break;
        from = i + 1;
        if (startTagAt(selected, i, name)) {
            ++depth;
        } else if (i + closing.size() <= innerEnd && endTagAt(selected, i, closing)) {
            // The leading tag was closed early: two bold words with plain text between them begin
            // and end rightly but are not one element, and taking off the outer tags would leave a
            // stray pair inside.
            if (--depth == 0)
                return false;
        }
    }
    // A higher depth means that an inner start tag is still open, so the trailing closing text
    // would belong to that one.
    return depth == 1;
}

// Returns the first declaration's value as a trimmed view into text. A declaration with nothing
// after the colon gives an empty view, which callers can tell from no declaration at all. In
// "color: red;" the colon is at 5, the value runs from 6 to the semicolon at 10, and "red" is
// returned.
std::optional<QStringView> cssDeclarationValue(QStringView text, QStringView property)
{
    if (property.isEmpty())
        return std::nullopt;
    for (qsizetype from = 0;;) {
        const qsizetype i = text.indexOf(property, from, Qt::CaseInsensitive);
        if (i < 0)
            return std::nullopt;
        from = i + 1;
        // Passes over a match that is the tail of a longer name, such as "color" in
        // "background-color".
        if (i > 0 && isCssNameChar(text[i - 1]))
            continue;
        qsizetype j = i + property.size();
        while (j < text.size() && (text[j] == u' ' || text[j] == u'\t'))
            ++j;
        // Also rejects a match that is only the beginning of a longer name: after "color" in
        // "color-scheme" comes a hyphen, not a colon.
        if (j >= text.size() || text[j] != u':')
            continue;
        const qsizetype valueStart = j + 1;
        qsizetype valueEnd = valueStart;
        while (valueEnd < text.size()) {
            const QChar c = text[valueEnd];
            // Besides the semicolon, a quote or ">" ends the value, since text may be a whole
            // start tag whose style attribute closes without a semicolon.
            if (c == u';' || c == u'"' || c == u'\'' || c == u'>')
                break;
            ++valueEnd;
        }
        return text.mid(valueStart, valueEnd - valueStart).trimmed();
    }
}
