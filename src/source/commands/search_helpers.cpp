/*
 * Answers positions in a text without changing it or keeping any state. Each search brings pos
 * into range or answers -1 for it, so a negative pos or one past the end does no harm. The string
 * searches hand the caseless matching to the markup helpers, while the insertion point is found
 * line by line.
 */
#include "source/commands/search_helpers.h"

#include "markup/tag_scan.h"

#include <algorithm>

using markup::indexOfIgnoringCase;
using markup::lastIndexOfIgnoringCase;

qsizetype FindCharAfterPosition(QStringView text, QChar ch, qsizetype pos)
{
    pos = std::max<qsizetype>(pos, 0);
    if (pos >= text.size())
        return -1;
    return text.indexOf(ch, pos, Qt::CaseInsensitive);
}

qsizetype FindCharBeforePosition(QStringView text, QChar ch, qsizetype pos)
{
    // The character at pos itself is left out: in "aXbx" a search for x from pos 3 looks at b,
    // then X, and answers 1.
    const qsizetype end = std::min(pos, text.size());
    if (end <= 0)
        return -1;
    const QChar folded = ch.toCaseFolded();
    for (qsizetype i = end - 1; i >= 0; --i) {
        const QChar c = text[i];
        if (c == ch || c.toCaseFolded() == folded)
            return i;
    }
    return -1;
}

qsizetype FindLastStringBeforePosition(QStringView text, QStringView needle, qsizetype pos)
{
    if (needle.isEmpty())
        return -1;
    const qsizetype limit = std::min(pos, text.size());
    const qsizetype from = limit - needle.size();
    if (from < 0)
        return -1;
    // Cutting the text at limit keeps out a match that runs past pos: "bc" in "abcabc" with pos 5
    // answers 1, as the one at 4 ends at 6.
    return lastIndexOfIgnoringCase(text.left(limit), needle, from);
}

qsizetype FindStringAfterPosition(QStringView text, QStringView needle, qsizetype pos)
{
    pos = std::max<qsizetype>(pos, 0);
    if (pos > text.size() - needle.size())
        return -1;
    if (needle.isEmpty())
        return pos;
    return indexOfIgnoringCase(text, needle, pos);
}

qsizetype FindSafeHTMLInsertionPoint(QStringView text, qsizetype pos)
{
    // At pos 0 the line start is given directly, since a from of -1 would make lastIndexOf search
    // from the text's end.
    pos = std::clamp<qsizetype>(pos, 0, text.size());
    // Line starts are found at LF only, as the lines are split there.
    const qsizetype lineStart = pos > 0 ? text.lastIndexOf(u'\n', pos - 1) + 1 : 0;
    auto nextLineStart = [&](qsizetype start) -> qsizetype {
        const qsizetype lf = text.indexOf(u'\n', start);
        return lf < 0 ? -1 : lf + 1;
    };

    qsizetype start = lineStart;
    for (int n = 0; n < 12; ++n) {
        const qsizetype lf = text.indexOf(u'\n', start);
        const QStringView line = text.mid(start, (lf < 0 ? text.size() : lf) - start);
        const QStringView trimmed = line.trimmed();
        if (trimmed.endsWith(u"</div>", Qt::CaseInsensitive) || trimmed.endsWith(u"</section>", Qt::CaseInsensitive)
            || trimmed.endsWith(u"</article>", Qt::CaseInsensitive))
            return std::min(lf < 0 ? text.size() : lf + 1, text.size());
        // Tested after the closing tags, so a line that both opens and closes a division answers
        // the line after it.
        if (line.contains(u"<div class=", Qt::CaseInsensitive) && !line.contains(u"card-", Qt::CaseInsensitive))
            return start;
        if (lf < 0)
            return lineStart; // the text ended first
        start = lf + 1;
    }
    // Reached only when twelve lines, each ended by an LF, gave no match.
    const qsizetype after = nextLineStart(lineStart);
    return after < 0 ? lineStart : std::min(after, text.size());
}
