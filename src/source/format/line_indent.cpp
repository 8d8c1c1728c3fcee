/*
 * Splits a text into editor lines and builds the text and selection that result from indenting or
 * outdenting whole lines. Each edit function indexes the text with a TextLines, clamps the line
 * range into it, then copies the text in runs from one line start to the next, adding or dropping
 * characters there. The line breaks thus pass through unchanged, whichever kind they are.
 */
#include "source/format/line_indent.h"

#include <algorithm>

// Each break pushes the end of its line and the start of the next, and the last push closes the
// final line, so both vectors have one entry per line. "a\r\nb" gives starts 0, 3 and ends 1, 4.
TextLines::TextLines(QStringView text) : m_length(text.size())
{
    m_starts.push_back(0);
    const QChar *d = text.data();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = d[i].unicode();
        if (c == u'\r' || c == u'\n') {
            m_ends.push_back(i);
            if (c == u'\r' && i + 1 < n && d[i + 1] == u'\n')
                ++i;
            m_starts.push_back(i + 1);
        }
    }
    m_ends.push_back(n);
}

qsizetype TextLines::lineFromPosition(qsizetype pos) const
{
    pos = std::clamp<qsizetype>(pos, 0, m_length);
    const auto it = std::upper_bound(m_starts.begin(), m_starts.end(), pos);
    return qsizetype(it - m_starts.begin()) - 1;
}

qsizetype TextLines::positionFromLine(qsizetype line) const
{
    if (line < 0)
        return 0;
    if (line >= lineCount())
        return m_length;
    return m_starts[size_t(line)];
}

qsizetype TextLines::lineEnd(qsizetype line) const
{
    if (line < 0)
        return 0;
    if (line >= lineCount())
        return m_length;
    return m_ends[size_t(line)];
}

SelectionEdit StandardIndent(const QString &text, qint64 first, qint64 last, qint64 s, qint64 e)
{
    const TextLines lines(text);
    first = std::clamp<qint64>(first, 0, lines.lineCount() - 1);
    // Clamped against the clamped first, so a last before first edits one line.
    last = std::clamp<qint64>(last, first, lines.lineCount() - 1);
    SelectionEdit r;
    r.text.reserve(text.size() + (last - first + 1) * 4);
    qsizetype copied = 0;
    for (qint64 line = first; line <= last; ++line) {
        const qsizetype p = lines.positionFromLine(line);
        r.text.append(QStringView(text).sliced(copied, p - copied));
        r.text.append(QLatin1StringView("    "));
        copied = p;
    }
    r.text.append(QStringView(text).sliced(copied));
    r.selectionStart = s + 4;
    r.selectionEnd = e + 4 * (last - first + 1);
    return r;
}

namespace {

// Characters to take off a line's start: four spaces, else a tab, else (with allSpaces) three, two or one
// space.
int outdentWidth(QStringView line, bool allSpaces)
{
    if (line.startsWith(QLatin1StringView("    ")))
        return 4;
    if (line.startsWith(u'\t'))
        return 1;
    if (!allSpaces)
        return 0;
    int k = 0;
    while (k < 3 && k < line.size() && line[k] == u' ')
        ++k;
    return k;
}

SelectionEdit outdent(const QString &text, const TextLines &lines, qint64 first, qint64 last, qint64 s, qint64 e,
                      bool allSpaces)
{
    SelectionEdit r;
    r.text.reserve(text.size());
    qsizetype copied = 0;
    qint64 removed = 0;
    for (qint64 line = first; line <= last; ++line) {
        const qsizetype p = lines.positionFromLine(line);
        // The slice stops before the line break, so an empty line has nothing to remove.
        const QStringView lineText = QStringView(text).sliced(p, lines.lineEnd(line) - p);
        const int k = outdentWidth(lineText, allSpaces);
        // A line that stays is not copied here; it goes along with the next run.
        if (k == 0)
            continue;
        r.text.append(QStringView(text).sliced(copied, p - copied));
        copied = p + k;
        removed += k;
    }
    r.text.append(QStringView(text).sliced(copied));
    // With the first line starting at 10, a selection start of 12 becomes 10, not 8.
    r.selectionStart = std::max<qint64>(s - 4, lines.positionFromLine(first));
    r.selectionEnd = e - removed;
    return r;
}

} // namespace

SelectionEdit StandardOutdent(const QString &text, qint64 first, qint64 last, qint64 s, qint64 e)
{
    const TextLines lines(text);
    first = std::clamp<qint64>(first, 0, lines.lineCount() - 1);
    last = std::clamp<qint64>(last, first, lines.lineCount() - 1);
    return outdent(text, lines, first, last, s, e, true);
}

SelectionEdit outdentFourSpacesOrTab(const QString &text, qint64 first, qint64 last, qint64 s, qint64 e)
{
    const TextLines lines(text);
    first = std::clamp<qint64>(first, 0, lines.lineCount() - 1);
    last = std::clamp<qint64>(last, first, lines.lineCount() - 1);
    return outdent(text, lines, first, last, s, e, false);
}
