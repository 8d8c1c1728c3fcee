/*
 * Searches markup text for words and tags and pairs start tags with end tags. The search functions
 * work on the bare characters, so a tag written inside a comment is found too, while TagReader
 * walks forward tag by tag and passes over comments, declarations and the content of raw-text
 * elements. EnclosingElements, matchingEndTag, firstElementWithin and isWrappedPair pair tags on
 * that stream. Word searches fold case beyond ASCII; tag names fold ASCII letters only. Results
 * are indexes or views into the caller's text, which must outlive the readers and the names they
 * give.
 */
#include "markup/tag_scan.h"

#include "markup/html_tokens.h"

#include <algorithm>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace markup {

namespace {

// The end of the text counts as a name's end, so loops that step until this is true need no bounds
// check of their own.
bool isNameEnd(QStringView text, qsizetype i)
{
    if (i >= text.size())
        return true;
    const QChar c = text[i];
    return c == u'>' || c == u'/' || c.isSpace();
}

// Tested on the character before a property name, so that "color" is not found inside
// "background-color".
bool isCssNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'-' || c == u'_';
}

inline char16_t foldAscii(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}

// A cheap test that the characters at i can not match s[0]: both ASCII and different ignoring case.
inline bool surelyDiffers(QChar textChar, QChar needleChar)
{
    // False means only "may match": a character beyond ASCII can fold to an ASCII letter, as the
    // Kelvin sign does to "k", so those pairs are left to the full comparison.
    const char16_t x = textChar.unicode(), y = needleChar.unicode();
    return x < 128 && y < 128 && foldAscii(x) != foldAscii(y);
}

// True for a character such as "<" that no case change alters, which lets a search look for it
// exactly. Half of a surrogate pair has no case of its own to judge by, so it is refused.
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
        // Two different characters with either one beyond ASCII are unequal here, even where
        // Unicode folding would join them.
        if (x != y && (x >= 128 || y >= 128 || foldAscii(x) != foldAscii(y)))
            return false;
    }
    return true;
}

} // namespace

// Compares ASCII pairs in place and calls the slower library comparison only at the first
// differing pair that holds a character beyond ASCII. The lengths must be equal, so a folding that
// changes the length never matches.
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
        // Everything before i already matched, so the rest alone decides.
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
    // Negative when the needle is longer than the text; both loops below then end at once and the
    // answer is -1. The needle must not be empty, since its first character is read next.
    const qsizetype last = text.size() - needle.size();
    const char16_t lower = foldAscii(needle[0].unicode());
    const char16_t *data = reinterpret_cast<const char16_t *>(text.data());
    const auto matchesAt = [&](qsizetype i) { return equalsIgnoringCase(text.mid(i, needle.size()), needle); };
#if defined(__SSE2__)
    const __m128i letter = _mm_set1_epi16(short(lower));
    const __m128i fold = _mm_set1_epi16(0x20);
    const __m128i high = _mm_set1_epi16(short(0xFF80));
    const __m128i zero = _mm_setzero_si128();
    // A load takes eight characters, so all eight must lie in the text; what remains is left to
    // the plain loop below.
    while (from + 8 <= text.size() && from <= last) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + from));
        // Setting bit 0x20 turns an upper-case letter into its lower-case one (0x41 becomes 0x61).
        // As the needle starts with a letter, only its two cases can compare equal.
        const __m128i same = _mm_cmpeq_epi16(_mm_or_si128(v, fold), letter);
        // A character is ASCII when no bit of 0xFF80 is set; the and-not with all ones inverts
        // that test.
        const __m128i beyondAscii =
            _mm_andnot_si128(_mm_cmpeq_epi16(_mm_and_si128(v, high), zero), _mm_cmpeq_epi16(zero, zero));
        // The mask has two bits for each character: a hit at the fourth place sets bits 6 and 7,
        // and 6 / 2 gives offset 3.
        int mask = _mm_movemask_epi8(_mm_or_si128(same, beyondAscii));
        while (mask != 0) {
            const qsizetype i = from + __builtin_ctz(unsigned(mask)) / 2;
            // Places come in rising order, so once one lies past the last possible start, no later
            // one can fit either.
            if (i > last)
                return -1;
            if (matchesAt(i))
                return i;
            // Clears both bits of the place just tried; clearing one would try the same place
            // again.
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

// Picks the search by the needle's first character: an ASCII letter goes to indexOfLetterFirst, an
// empty needle or a first character with case goes to the library, and one without case, such as
// the "<" of a tag, is looked for exactly below.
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
        // Bit 0x20 is set on both sides, which also makes some unlike characters equal, "[" and
        // "{" for one. That only adds candidates; the comparison of the whole needle decides.
        const __m128i second = _mm_set1_epi16(short(needle[1].unicode() | 0x20));
        const __m128i third = _mm_set1_epi16(short(needle[2].unicode() | 0x20));
        const __m128i fold = _mm_set1_epi16(0x20);
        // The three loads start at from, from + 1 and from + 2, so the last character read is from
        // + 9.
        while (from + 10 <= text.size() && from <= last) {
            const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + from));
            const __m128i v1 = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(data + from + 1)), fold);
            const __m128i v2 = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(data + from + 2)), fold);
            // A character beyond ASCII may still fold to the needle's, so it stays a candidate.
            const __m128i high = _mm_set1_epi16(short(0xFF80));
            const __m128i zero = _mm_setzero_si128();
            const __m128i ascii1 = _mm_cmpeq_epi16(_mm_and_si128(v1, high), zero);
            const __m128i ascii2 = _mm_cmpeq_epi16(_mm_and_si128(v2, high), zero);
            const __m128i match1 =
                _mm_or_si128(_mm_cmpeq_epi16(v1, second), _mm_andnot_si128(ascii1, _mm_cmpeq_epi16(zero, zero)));
            const __m128i match2 =
                _mm_or_si128(_mm_cmpeq_epi16(v2, third), _mm_andnot_si128(ascii2, _mm_cmpeq_epi16(zero, zero)));
            int mask = _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(v0, first), _mm_and_si128(match1, match2)));
            while (mask != 0) {
                const qsizetype i = from + __builtin_ctz(unsigned(mask)) / 2;
                if (i > last)
                    return -1;
                // The first character was already compared exactly, so only the rest is checked.
                if (equalsIgnoringCase(text.mid(i + 1, needle.size() - 1), needle.mid(1)))
                    return i;
                mask &= mask - 1; // the two bits of one place
                mask &= mask - 1;
            }
            // Ten characters were read but only eight starting places tested, so the step is
            // eight.
            from += 8;
        }
    }
#endif
    // Goes on from where the eight-at-a-time loop stopped, or does the whole search when that loop
    // did not run.
    while (from <= last) {
        const qsizetype i = text.indexOf(needle[0], from);
        if (i < 0 || i > last)
            return -1;
        // The size test comes first because a needle of one character may match at the text's last
        // place, where text[i + 1] does not exist.
        if ((needle.size() < 2 || !surelyDiffers(text[i + 1], needle[1]))
            && equalsIgnoringCase(text.mid(i + 1, needle.size() - 1), needle.mid(1)))
            return i;
        from = i + 1;
    }
    return -1;
}

qsizetype lastIndexOfIgnoringCase(QStringView text, QStringView needle, qsizetype from)
{
    if (needle.isEmpty() || !hasNoCase(needle[0]))
        return text.lastIndexOf(needle, from, Qt::CaseInsensitive);
    const QChar first = needle[0];
    const QChar *data = text.data();
    // A negative from finds nothing in this loop. lastOpeningTag relies on it: after a rejected
    // hit at 0 it asks again from -1.
    for (qsizetype i = std::min(from, text.size() - needle.size()); i >= 0; --i)
        if (data[i] == first && (needle.size() < 2 || !surelyDiffers(data[i + 1], needle[1]))
            && equalsIgnoringCase(text.mid(i + 1, needle.size() - 1), needle.mid(1)))
            return i;
    return -1;
}

// Accepts a name ended by white space, "/", ">" or the end of the text, so "<br/>" and a text that
// stops after "<br" both count for "br".
bool startTagAt(QStringView text, qsizetype i, QStringView name)
{
    if (i < 0 || name.isEmpty() || i + 1 + name.size() > text.size() || text[i] != u'<'
        || surelyDiffers(text[i + 1], name[0]))
        return false;
    return asciiEqualsIgnoringCase(text.mid(i + 1, name.size()), name) && isNameEnd(text, i + 1 + name.size());
}

// Stricter than startTagAt: the name must be followed by ">" or HTML white space, so "<br/>" and a
// name at the very end of the text are refused.
bool openingTagAt(QStringView text, qsizetype i, QStringView name)
{
    const qsizetype after = i + 1 + name.size();
    if (i < 0 || name.isEmpty() || after >= text.size() || text[i] != u'<')
        return false;
    const QChar next = text[after];
    return (next == u'>' || isHtmlSpace(next)) && asciiEqualsIgnoringCase(text.mid(i + 1, name.size()), name);
}

namespace {
// The first place at or after from where "<" and name begin (letter case aside) and at(text, place, name).
qsizetype findTagBy(QStringView text, QStringView name, qsizetype from, bool (*at)(QStringView, qsizetype, QStringView))
{
    const QString open = QLatin1Char('<') + name.toString();
    // The text search may hit a longer name ("<abbr" for "a"), so each hit is checked by at, and a
    // refused one moves the search on by one character.
    for (qsizetype p = indexOfIgnoringCase(text, open, from); p >= 0; p = indexOfIgnoringCase(text, open, p + 1))
        if (at(text, p, name))
            return p;
    return -1;
}
} // namespace

qsizetype findStartTag(QStringView text, QStringView name, qsizetype from)
{
    return findTagBy(text, name, from, startTagAt);
}

qsizetype findOpeningTag(QStringView text, QStringView name, qsizetype from)
{
    return findTagBy(text, name, from, openingTagAt);
}

// Searches backwards from from, with openingTagAt refusing hits on longer names.
qsizetype lastOpeningTag(QStringView text, QStringView name, qsizetype from)
{
    const QString open = QLatin1Char('<') + name.toString();
    for (qsizetype p = lastIndexOfIgnoringCase(text, open, from); p >= 0;
         p = lastIndexOfIgnoringCase(text, open, p - 1))
        if (openingTagAt(text, p, name))
            return p;
    return -1;
}

bool textAt(QStringView text, qsizetype i, QStringView s)
{
    // The length is checked before any character is read, which keeps text[i + 1] in range when s
    // has two or more.
    if (i < 0 || s.isEmpty() || i + s.size() > text.size() || surelyDiffers(text[i], s[0])
        || (s.size() > 1 && surelyDiffers(text[i + 1], s[1])))
        return false;
    return asciiEqualsIgnoringCase(text.mid(i, s.size()), s);
}

// The result is a view into openingTag: "<div class>" gives "div". It is empty when the text does
// not begin with "<" and a letter.
QStringView tagNameOf(QStringView openingTag)
{
    if (openingTag.size() < 2 || openingTag[0] != u'<' || !openingTag[1].isLetter())
        return {};
    qsizetype n = 1;
    while (!isNameEnd(openingTag, 1 + n))
        ++n;
    return openingTag.mid(1, n);
}

// ---- reading tags ----

namespace {

bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

// Elements whose content is text to a browser, up to their own end tag.
bool isRawTextElement(QStringView name)
{
    for (QStringView raw :
         {QStringView(u"script"), QStringView(u"style"), QStringView(u"textarea"), QStringView(u"title")})
        if (asciiEqualsIgnoringCase(name, raw))
            return true;
    return false;
}

// Just after the ">" found from from on, or the end of the text.
qsizetype afterNext(QStringView text, QChar c, qsizetype from)
{
    const qsizetype i = text.indexOf(c, from);
    return i < 0 ? text.size() : i + 1;
}

// The end of a tag whose name ends at from: just after its ">", passing over quoted attribute values.
qsizetype endOfTag(QStringView text, qsizetype from)
{
    const qsizetype size = text.size();
    qsizetype i = from;
    while (i < size) {
        const QChar c = text[i];
        if (c == u'>')
            return i + 1;
        ++i;
        // A quote counts only right after "=" and optional white space; elsewhere in the tag it is
        // an ordinary character and does not hide a ">".
        if (c != u'=')
            continue;
        while (i < size && isHtmlSpace(text[i]))
            ++i;
        if (i < size && (text[i] == u'"' || text[i] == u'\'')) {
            const qsizetype close = text.indexOf(text[i], i + 1);
            // A quoted value that is never closed takes the tag to the end of the text.
            if (close < 0)
                return size;
            i = close + 1;
        }
    }
    return size;
}

// Where the content of a raw-text element ends: the "<" of its end tag, or the end of the text.
qsizetype endOfRawText(QStringView text, qsizetype from, QStringView name)
{
    for (qsizetype i = from;;) {
        const qsizetype lt = text.indexOf(u"</", i);
        if (lt < 0)
            return text.size();
        // The name must also end there, so "</scripts>" does not close a script element.
        if (asciiEqualsIgnoringCase(text.mid(lt + 2, name.size()), name) && isNameEnd(text, lt + 2 + name.size()))
            return lt;
        i = lt + 2;
    }
}

} // namespace

TagReader::TagReader(QStringView text, qsizetype from)
    : m_text(text), m_pos(std::clamp<qsizetype>(from, 0, text.size()))
{
}

// Each turn of the loop moves m_pos forward, past whatever "<" began, so the walk ends. A tag cut
// off by the end of the text is still returned, with end at the text's length; callers that need
// its ">" ask terminated().
std::optional<MarkupTag> TagReader::next()
{
    const QStringView text = m_text;
    const qsizetype size = text.size();
    while (m_pos < size) {
        const qsizetype lt = text.indexOf(u'<', m_pos);
        if (lt < 0 || lt + 1 >= size) {
            m_pos = size;
            return std::nullopt;
        }
        const QChar c = text[lt + 1];
        if (c == u'!') {
            // A comment has its own end rule, since a ">" inside it does not close it; a doctype
            // or other declaration ends at the first ">".
            m_pos = textAt(text, lt, u"<!--") ? commentEnd(text, lt).end : afterNext(text, u'>', lt + 2);
            continue;
        }
        if (c == u'?') {
            m_pos = afterNext(text, u'>', lt + 2);
            continue;
        }
        const bool closing = c == u'/';
        const qsizetype nameStart = lt + (closing ? 2 : 1);
        if (nameStart >= size || !isAsciiLetter(text[nameStart])) {
            // "</>" is dropped, "</" and anything else but a letter is a comment of sorts; "<" alone is text.
            m_pos = closing ? afterNext(text, u'>', lt + 2) : lt + 1;
            continue;
        }
        qsizetype nameEnd = nameStart + 1;
        while (!isNameEnd(text, nameEnd))
            ++nameEnd;
        MarkupTag tag;
        tag.open = lt;
        tag.closing = closing;
        tag.name = text.mid(nameStart, nameEnd - nameStart);
        tag.end = endOfTag(text, nameEnd);
        m_pos = tag.end;
        // Moves the reader, not tag.end, to the "<" of the element's end tag. In
        // "<script>a<b</script>" the first call returns the tag at 0 with end 8, and the next
        // returns the end tag at 11; "<b" is never seen.
        if (!closing && isRawTextElement(tag.name))
            m_pos = endOfRawText(text, m_pos, tag.name);
        return tag;
    }
    return std::nullopt;
}

// ---- elements ----

namespace {

bool isStartTagOf(const MarkupTag &tag, QStringView name)
{
    return !tag.closing && asciiEqualsIgnoringCase(tag.name, name);
}

// The text at the tag must match the whole of closeTag, letter case aside: for "</b>", an end tag
// written "</b >" does not count. So closeTag.size() is the true length of what was matched.
bool isEndTagOf(QStringView text, const MarkupTag &tag, QStringView closeTag)
{
    return tag.closing && textAt(text, tag.open, closeTag);
}

} // namespace

EnclosingElements::EnclosingElements(QStringView text, QStringView name, QStringView closeTag, qsizetype start,
                                     qsizetype end)
    : m_text(text), m_name(name), m_closeTag(closeTag), m_start(std::clamp<qsizetype>(start, 0, text.size())),
      m_end(std::clamp<qsizetype>(end, 0, text.size())), m_reader(text)
{
    // A selection that ends before it starts is taken as empty, at its start.
    if (m_end < m_start)
        m_end = m_start;
}

bool EnclosingElements::isStart(const MarkupTag &tag) const
{
    return isStartTagOf(tag, m_name);
}

bool EnclosingElements::isEnd(const MarkupTag &tag) const
{
    return isEndTagOf(m_text, tag, m_closeTag);
}

// Leaves in m_unclosed the elements still open at the selection's start, the innermost last. An
// end tag removes the latest start, and one with nothing open is ignored.
void EnclosingElements::readUpToSelection()
{
    while (auto tag = m_reader.next()) {
        // A start tag whose name runs past the selection start, and every tag after it, lie after it.
        const bool before = tag->closing ? tag->open < m_start : tag->open + 1 + tag->name.size() <= m_start;
        if (!before) {
            // The reader cannot step back, so the first tag past the selection's start is kept for
            // nextUnmatchedEnd.
            m_pending = tag;
            return;
        }
        if (isStart(*tag) && tag->terminated(m_text)) {
            m_unclosed.append(ElementMatch{tag->open, tag->end - 1, -1, 0});
        } else if (isEnd(*tag) && !m_unclosed.isEmpty()) {
            m_unclosed.removeLast();
        }
    }
}

// Finds the next end tag that closes an element opened before the selection's start; m_depth
// counts those opened after it. The reader's place is kept, so in "<b><b>x</b></b>" with x
// selected, successive calls give 7 and then 11.
qsizetype EnclosingElements::nextUnmatchedEnd()
{
    for (;;) {
        std::optional<MarkupTag> tag = std::exchange(m_pending, std::nullopt);
        if (!tag)
            tag = m_reader.next();
        if (!tag)
            return -1;
        if (isStart(*tag)) {
            ++m_depth;
        } else if (isEnd(*tag)) {
            if (m_depth == 0)
                return tag->open;
            --m_depth;
        }
    }
}

// Gives the enclosing elements one at a time, from the innermost outwards. The tags before the
// selection are read on the first call only.
std::optional<ElementMatch> EnclosingElements::next()
{
    if (m_name.isEmpty() || m_closeTag.isEmpty())
        return std::nullopt;
    if (!m_begun) {
        m_begun = true;
        readUpToSelection();
    }
    while (!m_unclosed.isEmpty()) {
        ElementMatch m = m_unclosed.takeLast();
        // An end tag must be taken for each element removed from m_unclosed, even one then passed
        // over; otherwise the next outer element would get the inner one's end tag.
        const qsizetype close = nextUnmatchedEnd();
        if (close < 0) {
            // With no end tag left, the outer elements have none either; clearing them makes later
            // calls answer nothing.
            m_unclosed.clear();
            return std::nullopt;
        }
        if (close < m_end)
            continue; // this element ends inside the selection: it does not enclose it
        m.close = close;
        m.closeLength = m_closeTag.size();
        return m;
    }
    return std::nullopt;
}

std::optional<ElementMatch> enclosingElement(QStringView text, QStringView name, QStringView closeTag, qsizetype start,
                                             qsizetype end)
{
    return EnclosingElements(text, name, closeTag, start, end).next();
}

bool holdsOnlySelection(QStringView text, const ElementMatch &m, qsizetype start, qsizetype end)
{
    const auto blank = [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i) {
            const char16_t c = text[i].unicode();
            if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r' && c != u'\f')
                return false;
        }
        return true;
    };
    // The order tests come first: they make sure that both stretches handed to blank lie inside
    // the element's content. An empty stretch is blank.
    return m.contentStart() <= start && start <= end && end <= m.close && blank(m.contentStart(), start)
        && blank(end, m.close);
}

std::optional<ElementMatch> selectedElement(QStringView text, QStringView name, QStringView closeTag, qsizetype start,
                                            qsizetype end)
{
    // Testing the innermost element is enough: an outer one also holds the inner one's tags, which
    // are not white space.
    const auto m = enclosingElement(text, name, closeTag, start, end);
    if (m && holdsOnlySelection(text, *m, start, end))
        return m;
    return std::nullopt;
}

qsizetype matchingEndTag(QStringView text, qsizetype open, QStringView name, QStringView closeTag)
{
    if (name.isEmpty() || closeTag.isEmpty())
        return -1;
    TagReader reader(text, open);
    const auto opening = reader.next();
    // The tag read first must begin exactly at open; otherwise open lies in plain text, a comment
    // or the like.
    if (!opening || opening->open != open)
        return -1;
    // The tag at open is already read and not counted, so the first end tag met at depth 0 is its
    // own.
    qsizetype depth = 0;
    while (const auto tag = reader.next()) {
        if (isStartTagOf(*tag, name)) {
            ++depth;
        } else if (isEndTagOf(text, *tag, closeTag)) {
            if (depth == 0)
                return tag->open;
            --depth;
        }
    }
    return -1;
}

qsizetype tagEnd(QStringView text, qsizetype open)
{
    const auto tag = TagReader(text, open).next();
    if (!tag || tag->open != open || !tag->terminated(text))
        return -1;
    return tag->end - 1;
}

std::optional<ElementMatch> firstElementWithin(QStringView text, qsizetype start, qsizetype end, QStringView name,
                                               QStringView closeTag)
{
    std::optional<ElementMatch> best;
    QList<ElementMatch> open;
    // Reads from the beginning of the text, not from start, so that a start inside a comment or a
    // script is recognised as such; tags before start are then skipped.
    TagReader reader(text);
    while (const auto tag = reader.next()) {
        if (tag->open >= end)
            break;
        if (tag->open < start)
            continue;
        if (isStartTagOf(*tag, name)) {
            if (tag->terminated(text))
                open.append(ElementMatch{tag->open, tag->end - 1, -1, 0});
        } else if (isEndTagOf(text, *tag, closeTag) && tag->open + closeTag.size() <= end && !open.isEmpty()) {
            ElementMatch m = open.takeLast();
            m.close = tag->open;
            m.closeLength = closeTag.size();
            // Inner elements close first, so an outer one found later replaces them: in
            // "<b><b>x</b></b>" the match at 3 gives way to the one at 0. This is why the loop
            // does not stop at the first match.
            if (!best || m.open < best->open)
                best = m;
        }
    }
    return best;
}

bool isWrappedPair(QStringView selected, QStringView opening, QStringView closing)
{
    // Keeps the opening and closing texts from sharing characters, as a lone "*" would when both
    // are "*".
    if (selected.size() < opening.size() + closing.size())
        return false;
    if (!selected.startsWith(opening, Qt::CaseInsensitive) || !selected.endsWith(closing, Qt::CaseInsensitive))
        return false;
    const QStringView name = tagNameOf(opening);
    // An opening text that is not a tag has no nesting to follow, so matching at both ends is
    // enough.
    if (name.isEmpty())
        return true;
    // The leading opening tag must stay open until the trailing closing text.
    const qsizetype innerEnd = selected.size() - closing.size();
    TagReader reader(selected);
    const auto first = reader.next();
    if (!first || first->open != 0 || first->end > innerEnd)
        return false;
    qsizetype depth = 1;
    while (const auto tag = reader.next()) {
        if (tag->open >= innerEnd)
            break;
        if (isStartTagOf(*tag, name)) {
            ++depth;
        } else if (tag->open + closing.size() <= innerEnd && isEndTagOf(selected, *tag, closing)) {
            // The leading tag was closed early, as in "<b>x</b> and <b>y</b>", so the two ends
            // belong to different elements.
            if (--depth == 0)
                return false;
        }
    }
    // In "<b>x<b>y</b>" the depth is 2 here: the trailing end tag closes the inner element, not
    // the leading one.
    return depth == 1;
}

// Gives the value of the first declaration of property, as a trimmed view into text. A declaration
// with nothing after its colon gives an empty value, not nullopt.
std::optional<QStringView> cssDeclarationValue(QStringView text, QStringView property)
{
    if (property.isEmpty())
        return std::nullopt;
    for (qsizetype from = 0;;) {
        const qsizetype i = text.indexOf(property, from, Qt::CaseInsensitive);
        if (i < 0)
            return std::nullopt;
        // Moved on before the tests below, so that each continue looks further along.
        from = i + 1;
        if (i > 0 && isCssNameChar(text[i - 1]))
            continue;
        qsizetype j = i + property.size();
        while (j < text.size() && (text[j] == u' ' || text[j] == u'\t'))
            ++j;
        // Also refuses longer names that begin with the property: for "color" in "color-scheme:
        // dark" the next character is "-", not ":".
        if (j >= text.size() || text[j] != u':')
            continue;
        const qsizetype valueStart = j + 1;
        qsizetype valueEnd = valueStart;
        while (valueEnd < text.size()) {
            const QChar c = text[valueEnd];
            // Quotes and ">" end the value too, so the text may be a whole tag: style="color: red"
            // gives "red" for "color".
            if (c == u';' || c == u'"' || c == u'\'' || c == u'>')
                break;
            ++valueEnd;
        }
        return text.mid(valueStart, valueEnd - valueStart).trimmed();
    }
}

} // namespace markup
