#include "source/commands/tag_scan.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

bool isNameEnd(QStringView text, qsizetype i)
{
    if (i >= text.size())
        return true;
    const QChar c = text[i];
    return c == u'>' || c == u'/' || c.isSpace();
}

bool isCssNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'-' || c == u'_';
}

// The last "<" before index end; -1 when there is none. Several characters are tested at a time.
qsizetype lastLessThanBefore(QStringView text, qsizetype end)
{
    const char16_t *data = reinterpret_cast<const char16_t *>(text.data());
    qsizetype i = std::min(end, text.size());
#if defined(__SSE2__)
    const __m128i lt = _mm_set1_epi16(u'<');
    while (i >= 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i - 16));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i - 8));
        if (_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(a, lt), _mm_cmpeq_epi16(b, lt))) != 0)
            break;
        i -= 16;
    }
#endif
    while (--i >= 0)
        if (data[i] == u'<')
            return i;
    return -1;
}

inline char16_t foldAscii(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}

// A cheap test that the characters at i can not match s[0]: both ASCII and different ignoring case.
inline bool surelyDiffers(QChar textChar, QChar needleChar)
{
    const char16_t x = textChar.unicode(), y = needleChar.unicode();
    return x < 128 && y < 128 && foldAscii(x) != foldAscii(y);
}

bool hasNoCase(QChar c)
{
    return !c.isSurrogate() && c.toCaseFolded() == c && c.toUpper() == c && c.toLower() == c;
}

} // namespace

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

qsizetype indexOfIgnoringCase(QStringView text, QStringView needle, qsizetype from)
{
    if (needle.isEmpty() || !hasNoCase(needle[0]))
        return text.indexOf(needle, from, Qt::CaseInsensitive);
    from = std::max<qsizetype>(from, 0);
    const qsizetype last = text.size() - needle.size();
    while (from <= last) {
        const qsizetype i = text.indexOf(needle[0], from);
        if (i < 0 || i > last)
            return -1;
        if ((needle.size() < 2 || !surelyDiffers(text[i + 1], needle[1])) && equalsIgnoringCase(text.mid(i + 1, needle.size() - 1), needle.mid(1)))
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
    return equalsIgnoringCase(text.mid(i + 1, name.size()), name) && isNameEnd(text, i + 1 + name.size());
}

bool textAt(QStringView text, qsizetype i, QStringView s)
{
    if (i < 0 || s.isEmpty() || i + s.size() > text.size() || surelyDiffers(text[i], s[0])
        || (s.size() > 1 && surelyDiffers(text[i + 1], s[1])))
        return false;
    return equalsIgnoringCase(text.mid(i, s.size()), s);
}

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
    if (m_end < m_start)
        m_end = m_start;
    m_back = m_start;
    // A start tag whose name runs past the selection start lies after it, so the forward scan begins early
    // enough to see it.
    m_forward = std::max<qsizetype>(0, m_start - m_name.size());
}

qsizetype EnclosingElements::previousUnclosedStart()
{
    const qsizetype nameEnd = 1 + m_name.size();
    for (;;) {
        const qsizetype i = lastLessThanBefore(m_text, m_back);
        if (i < 0) {
            m_back = 0;
            return -1;
        }
        m_back = i;
        if (endTagAt(m_text, i, m_closeTag)) {
            ++m_backDepth;
        } else if (i + nameEnd <= m_start && startTagAt(m_text, i, m_name)) {
            if (m_backDepth == 0)
                return i;
            --m_backDepth;
        }
    }
}

qsizetype EnclosingElements::nextUnmatchedEnd()
{
    const qsizetype nameEnd = 1 + m_name.size();
    for (;;) {
        const qsizetype i = m_forward < m_text.size() ? m_text.indexOf(u'<', m_forward) : -1;
        if (i < 0) {
            m_forward = m_text.size();
            return -1;
        }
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

qsizetype matchingEndTag(QStringView text, qsizetype open, QStringView name, QStringView closeTag)
{
    if (name.isEmpty() || closeTag.isEmpty())
        return -1;
    qsizetype depth = 0;
    qsizetype from = open + 1;
    while (from < text.size()) {
        const qsizetype i = text.indexOf(u'<', from);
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
    if (selected.size() < opening.size() + closing.size())
        return false;
    if (!selected.startsWith(opening, Qt::CaseInsensitive) || !selected.endsWith(closing, Qt::CaseInsensitive))
        return false;
    const QStringView name = tagNameOf(opening);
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
            if (--depth == 0)
                return false;
        }
    }
    return depth == 1;
}

std::optional<QStringView> cssDeclarationValue(QStringView text, QStringView property)
{
    if (property.isEmpty())
        return std::nullopt;
    for (qsizetype from = 0;;) {
        const qsizetype i = text.indexOf(property, from, Qt::CaseInsensitive);
        if (i < 0)
            return std::nullopt;
        from = i + 1;
        if (i > 0 && isCssNameChar(text[i - 1]))
            continue;
        qsizetype j = i + property.size();
        while (j < text.size() && (text[j] == u' ' || text[j] == u'\t'))
            ++j;
        if (j >= text.size() || text[j] != u':')
            continue;
        const qsizetype valueStart = j + 1;
        qsizetype valueEnd = valueStart;
        while (valueEnd < text.size()) {
            const QChar c = text[valueEnd];
            if (c == u';' || c == u'"' || c == u'\'' || c == u'>')
                break;
            ++valueEnd;
        }
        return text.mid(valueStart, valueEnd - valueStart).trimmed();
    }
}
