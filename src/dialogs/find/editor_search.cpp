#include "dialogs/find/editor_search.h"

EditorSearch::EditorSearch(SourceEditor &editor, const QString &text, qint64 flags)
    : m_editor(editor), m_pattern(text.toUtf8()), m_flags(flags)
{
    if (flags & RegularExpression)
        m_regex.emplace(text, (flags & MatchCase) != 0);
    else if (!(flags & MatchCase))
        m_folded.emplace(text);
}

bool EditorSearch::wordOptionsAccept(FindText::ByteRange r) const
{
    const bool whole = m_flags & WholeWord;
    const bool start = m_flags & WordStart;
    // As the editor's own search reads them: either option that holds lets the match count.
    return (!whole && !start) || (whole && m_editor.isWord(r.start, r.end)) || (start && m_editor.isWordStart(r.start));
}

std::optional<EditorSearch::Range> EditorSearch::editorNext(long from)
{
    const long length = m_editor.byteLength();
    while (from <= length) {
        const std::optional<Range> found = m_editor.searchRange(m_pattern, static_cast<int>(m_flags), from, length);
        if (!found)
            return std::nullopt;
        // A match that begins or ends inside a character is none (replacing it would break the character).
        if (m_editor.isCharacterStart(found->start) && m_editor.isCharacterStart(found->end)) {
            m_last = *found;
            return found;
        }
        if (found->start >= length)
            return std::nullopt;
        from = m_editor.positionAfter(found->start);
    }
    return std::nullopt;
}

std::optional<EditorSearch::Range> EditorSearch::next(long from)
{
    if (isEmpty() || from > m_editor.byteLength())
        return std::nullopt;
    from = m_editor.characterStartAtOrBefore(from);
    if (m_regex) {
        const std::optional<FindText::RegularExpression::Match> m = m_regex->next(m_editor.bytesFrom(0), from);
        if (!m)
            return std::nullopt;
        m_lastRegex = *m;
        m_last = Range{static_cast<long>(m->range.start), static_cast<long>(m->range.end)};
        return m_last;
    }
    if (!m_folded)
        return editorNext(from);
    const std::optional<FindText::ByteRange> found = m_folded->next(
        m_editor.bytesFrom(from), from, from, [this](FindText::ByteRange r) { return wordOptionsAccept(r); });
    if (!found)
        return std::nullopt;
    return Range{static_cast<long>(found->start), static_cast<long>(found->end)};
}

long EditorSearch::resumeAfter(Range match) const
{
    if (!match.isEmpty())
        return match.end;
    return match.start < m_editor.byteLength() ? m_editor.positionAfter(match.start) : m_editor.byteLength() + 1;
}

bool EditorSearch::matchesExactly(Range range)
{
    if (range.start > range.end || !m_editor.isCharacterStart(range.start))
        return false;
    const std::optional<Range> found = next(range.start);
    return found && *found == range;
}

std::optional<QByteArray> EditorSearch::replacementFor(const QString &replaceText) const
{
    return replacementFor(replaceText.toUtf8());
}

std::optional<QByteArray> EditorSearch::replacementFor(const QByteArray &replaceUtf8) const
{
    if (!isRegularExpression())
        return replaceUtf8;
    return replacementFor(replaceUtf8, m_lastRegex);
}

std::optional<QByteArray> EditorSearch::replacementFor(const QByteArray &replaceUtf8,
                                                       const FindText::RegularExpression::Match &m) const
{
    const QByteArrayView text = m_editor.bytesFrom(0);
    const QByteArray expanded = FindText::expandReplacement(replaceUtf8, [&](int n) {
        const FindText::ByteRange g = m.groups[n];
        return text.sliced(g.start, g.end - g.start).toByteArray();
    });
    // Groups hold whole characters; a replacement that would still split one is refused.
    if (!QByteArrayView(expanded).isValidUtf8())
        return std::nullopt;
    return expanded;
}

std::optional<std::vector<FindText::Replacement>> EditorSearch::replacementsOfAll(const QString &replaceText)
{
    std::vector<FindText::Replacement> all;
    if (isEmpty())
        return all;
    if (m_folded) {
        const QByteArray text = replaceText.toUtf8();
        // One pass over the text.
        const std::vector<FindText::ByteRange> found =
            m_folded->all(m_editor.bytesFrom(0), 0, [this](FindText::ByteRange r) { return wordOptionsAccept(r); });
        all.reserve(found.size());
        for (const FindText::ByteRange &r : found)
            all.push_back({r, text});
        return all;
    }
    const QByteArray replaceUtf8 = replaceText.toUtf8();
    if (m_regex) {
        // One pass over the text.
        bool whole = true;
        m_regex->forEach(m_editor.bytesFrom(0), [&](const FindText::RegularExpression::Match &m) {
            std::optional<QByteArray> text = whole ? replacementFor(replaceUtf8, m) : std::nullopt;
            whole = whole && text;
            if (whole)
                all.push_back({m.range, std::move(*text)});
        });
        if (!whole)
            return std::nullopt;
        return all;
    }
    long from = 0;
    while (const std::optional<Range> found = editorNext(from)) {
        all.push_back({FindText::ByteRange{found->start, found->end}, replaceUtf8});
        from = resumeAfter(*found);
    }
    return all;
}

QString EditorSearch::problem() const
{
    if (!m_regex)
        return {};
    if (m_regex->tooLong())
        return QStringLiteral("The regular expression is too long: it may hold at most %1 characters, sets and "
                              "groups, and fewer when many of them are large sets such as \\w or \\W.")
            .arg(FindText::RegularExpression::kMaxParts);
    if (m_regex->stopped())
        return QStringLiteral("The search was stopped before the end of the text: this regular expression takes too "
                              "long on it. An expression with \\1 to \\9, \\< or \\> is tried a limited "
                              "number of times for each character.");
    return {};
}
