#include "source/format/format_text.h"

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#endif

namespace formattext {

void preferLargePages(void *data, size_t bytes)
{
#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
    constexpr quintptr large = 2 * 1024 * 1024;
    const quintptr begin = (reinterpret_cast<quintptr>(data) + large - 1) & ~(large - 1);
    const quintptr end = (reinterpret_cast<quintptr>(data) + bytes) & ~(large - 1);
    if (end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#else
    Q_UNUSED(data);
    Q_UNUSED(bytes);
#endif
}

QString normalizeLineEnds(const QString &text)
{
    const qsizetype firstCr = text.indexOf(u'\r');
    if (firstCr < 0)
        return text;
    TextBuffer out(text.size());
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
    return out.take();
}

} // namespace formattext
