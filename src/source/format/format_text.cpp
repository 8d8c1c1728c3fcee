#include "source/format/format_text.h"

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#endif
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace formattext {

void preferLargePages(QChar *data, qsizetype size)
{
#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
    constexpr quintptr large = 2 * 1024 * 1024;
    const quintptr begin = (reinterpret_cast<quintptr>(data) + large - 1) & ~(large - 1);
    const quintptr end = (reinterpret_cast<quintptr>(data + size)) & ~(large - 1);
    if (end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#else
    Q_UNUSED(data);
    Q_UNUSED(size);
#endif
}

qsizetype findLineBreakOrTag(const QChar *text, qsizetype from, qsizetype to)
{
    const char16_t *p = reinterpret_cast<const char16_t *>(text);
    qsizetype i = from;
#if defined(__SSE2__)
    // Eight characters at a time.
    const __m128i lf = _mm_set1_epi16(u'\n');
    const __m128i lt = _mm_set1_epi16(u'<');
    for (; i + 8 <= to; i += 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(chunk, lf), _mm_cmpeq_epi16(chunk, lt)));
        if (mask)
            return i + (__builtin_ctz(unsigned(mask)) >> 1);
    }
#endif
    for (; i < to; ++i) {
        if (p[i] == u'\n' || p[i] == u'<')
            return i;
    }
    return to;
}

QString normalizeLineEnds(const QString &text)
{
    const qsizetype firstCr = text.indexOf(u'\r');
    if (firstCr < 0)
        return text;
    QString out;
    out.reserve(text.size());
    out.append(QStringView(text).first(firstCr));
    const QChar *d = text.constData();
    const qsizetype n = text.size();
    qsizetype runStart = firstCr;
    for (qsizetype i = firstCr; i < n; ++i) {
        if (d[i] != u'\r')
            continue;
        out.append(QStringView(d + runStart, i - runStart));
        out.append(u'\n');
        if (i + 1 < n && d[i + 1] == u'\n')
            ++i;
        runStart = i + 1;
    }
    out.append(QStringView(d + runStart, n - runStart));
    return out;
}

} // namespace formattext
