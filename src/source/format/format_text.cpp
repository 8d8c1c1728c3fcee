/*
 * Copies the runs between carriage returns in one forward pass, putting a single line feed where
 * each break stood.
 */
#include "source/format/format_text.h"

namespace formattext {

QString normalizeLineEnds(const QString &text)
{
    const qsizetype firstCr = text.indexOf(u'\r');
    if (firstCr < 0)
        return text;
    // The result is never longer than the input, so this buffer never has to grow.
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
        // Steps over the LF of a pair: CR LF gives one line feed, CR CR gives two.
        if (i + 1 < n && d[i + 1] == u'\n')
            ++i;
        runStart = i + 1;
    }
    out.append(QStringView(d + runStart, n - runStart));
    return out.take();
}

} // namespace formattext
