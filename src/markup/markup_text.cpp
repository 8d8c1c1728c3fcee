/*
 * Finds and rewrites short pieces of markup text without building tokens or keeping state between
 * calls. Both searches hand screenedSearch a cheap byte screen, which may pass a wrong place but
 * must not drop a right one, and an exact test that decides. attributeIn leaves the splitting to
 * readAttribute and only narrows what it accepts. Positions are indices into the view passed in,
 * with -1 or nullopt for no match.
 */
#include "markup/markup_text.h"

#include "markup/tag_scan.h"

#include <QString>

#include <algorithm>

namespace markup {

namespace {
bool isAscii(QStringView s)
{
    for (const QChar c : s)
        if (c.unicode() >= 128)
            return false;
    return true;
}

// A place passes the screen when each of its first characters (three at most), OR 0x20, equals the
// needle's OR 0x20 (a superset of the exact matches); the whole comparison decides.
qsizetype screenedFind(QStringView text, QStringView needle, qsizetype from)
{
    const qsizetype n = needle.size();
    [[maybe_unused]] const auto screen = [&](const char16_t *data, qsizetype i) {
#if defined(__SSE2__)
        unsigned mask = 0xFFFF;
        // Bit k stays set only while place i + k matches so far. For "<td", "<TD" passes too and
        // the exact comparison rejects it. Three characters reach i + 17 at most, the 18 that
        // screenedSearch guarantees.
        for (qsizetype j = 0; j < std::min<qsizetype>(n, 3) && mask != 0; ++j) {
            const __m128i b = bytesAt(data, i + j);
            const __m128i wanted = _mm_set1_epi8(char(needle[j].unicode() | 0x20));
            unsigned pass = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(b, _mm_set1_epi8(0x20)), wanted)));
            mask &= pass;
        }
        return mask;
#else
        return 0xFFFFu;
#endif
    };
    const auto at = [&](qsizetype i) { return text.sliced(i, n) == needle; };
    // A needle longer than the text makes the last place negative, so the answer is -1 and sliced
    // is never called out of range.
    return screenedSearch(text, from, text.size() - n, screen, at);
}
} // namespace

qsizetype findExactly(QStringView text, QStringView needle, qsizetype from)
{
    // The screen cuts needle characters to a byte: U+0141 would become 0x61 while the text's own
    // saturates to 0xFF, so real matches would be lost. indexOf counts a negative from back from
    // the end, hence the clamp.
    if (needle.size() < 2 || !isAscii(needle))
        return text.indexOf(needle, std::max<qsizetype>(from, 0));
    return screenedFind(text, needle, from);
}

qsizetype findTagOf(QStringView text, QStringView letters, bool endTagsToo, qsizetype from)
{
    const qsizetype n = text.size();
    const auto isLetter = [&](qsizetype i) {
        const char16_t c = text[i].unicode();
        return c < 128 && letters.contains(QChar(char16_t(c | 0x20)));
    };
    const auto at = [&](qsizetype i) {
        return text[i] == u'<' && i + 1 < n
            && (isLetter(i + 1) || (endTagsToo && text[i + 1] == u'/' && i + 2 < n && isLetter(i + 2)));
    };
    [[maybe_unused]] const auto screen = [&](const char16_t *data, qsizetype i) {
#if defined(__SSE2__)
        const __m128i lt = _mm_cmpeq_epi8(bytesAt(data, i), _mm_set1_epi8('<'));
        if (_mm_movemask_epi8(lt) == 0)
            return 0u;
        const auto oneOfLetters = [&](__m128i b) {
            const __m128i folded = _mm_or_si128(b, _mm_set1_epi8(0x20));
            __m128i any = _mm_setzero_si128();
            for (const QChar l : letters)
                any = _mm_or_si128(any, _mm_cmpeq_epi8(folded, _mm_set1_epi8(char(l.unicode()))));
            return any;
        };
        // Loading one character later puts the follower of place i + k in lane k, so it lines up
        // with lt.
        const __m128i b1 = bytesAt(data, i + 1);
        __m128i next = oneOfLetters(b1);
        if (endTagsToo)
            next = _mm_or_si128(
                next, _mm_and_si128(_mm_cmpeq_epi8(b1, _mm_set1_epi8('/')), oneOfLetters(bytesAt(data, i + 2))));
        return unsigned(_mm_movemask_epi8(_mm_and_si128(lt, next)));
#else
        return 0xFFFFu;
#endif
    };
    return screenedSearch(text, from, n - 1, screen, at);
}

std::optional<AttributeValue> attributeIn(QStringView tag, QStringView name)
{
    // In a whole tag, "<a" is itself read as a name without a value and passed over.
    qsizetype p = 0;
    HtmlAttribute a;
    while (readAttribute(tag, p, tag.size(), a)) {
        if (!a.hasValue || a.unclosed || a.nameStart == 0 || !isHtmlSpace(tag[a.nameStart - 1])
            || a.nameEnd >= tag.size() || tag[a.nameEnd] != u'=' || a.nameEnd - a.nameStart != name.size()
            || !equalsIgnoringCase(tag.sliced(a.nameStart, name.size()), name))
            continue;
        // A quoted empty value is an answer; an empty bare one is not, and the search goes on.
        if (a.end > a.valueEnd) // quoted
            return AttributeValue{a.valueStart, a.valueEnd, a.end};
        // A bare value ends before "/>" too.
        qsizetype valueEnd = a.valueEnd;
        // "src=a/>" gives "a", but "src=a/ >" keeps "a/".
        if (valueEnd > a.valueStart && tag[valueEnd - 1] == u'/' && valueEnd < tag.size() && tag[valueEnd] == u'>')
            --valueEnd;
        if (valueEnd > a.valueStart)
            return AttributeValue{a.valueStart, valueEnd, valueEnd};
    }
    return std::nullopt;
}

QString escapeEndTag(const QString &text, QStringView endTag)
{
    qsizetype p = indexOfIgnoringCase(text, endTag);
    if (p < 0)
        return text;
    QString out;
    out.reserve(text.size() + 16);
    qsizetype copied = 0;
    for (; p >= 0; p = indexOfIgnoringCase(text, endTag, p + endTag.size())) {
        // endTag must begin with "<", as the backslash goes after its first character: "a</STYLE>"
        // becomes "a<\/STYLE>", its letter case kept.
        out += QStringView(text).sliced(copied, p + 1 - copied); // through the "<"
        out += QLatin1Char('\\');
        copied = p + 1;
    }
    out += QStringView(text).sliced(copied);
    return out;
}

} // namespace markup
