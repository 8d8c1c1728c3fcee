/*
 * Runs one find or replace-all over a copy of the editor's text, so the searching itself never
 * calls the editor. SearchText holds the UTF-8 bytes and a class for each ASCII character, and
 * derives character starts and word edges from them. EditorSearch hands these bytes to either a
 * plain pattern or a regular expression, chosen once from the flags, and turns the answers into
 * byte positions. A caller steps through matches with next and resumeAfter; for a regular
 * expression, next also stores the match whose groups replacementFor fills in, so the search has
 * to come before the replacement.
 */
#include "dialogs/find/editor_search.h"

#include "platform/source_editor.h"

#include <QChar>

namespace {

bool isContinuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

constexpr char32_t kReplacementCharacter = 0xFFFD;

// The character that starts at p (before end) and its length; a byte that starts no valid character is
// U+FFFD of one byte, as the editor reads it.
int decodeAt(const unsigned char *p, const unsigned char *end, char32_t &c)
{
    // Reads p[0] unchecked, so p must lie before end.
    const unsigned char b = p[0];
    if (b < 0x80) {
        c = b;
        return 1;
    }
    // The high bits of the lead byte give the length: 0xE2 is 1110 0010, so 3. A stray
    // continuation byte or 0xF8 and above gives 0.
    const int length = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    c = kReplacementCharacter;
    // The length is checked before the loop reads p[i], so a character cut off at the end of the
    // text is not read past. c already holds U+FFFD for every early return from here on.
    if (length == 0 || end - p < length)
        return 1;
    // The mask keeps the lead byte's payload: for length 3 it is 0x0F. E2 82 AC gives 0x2, then
    // 0x82, then 0x20AC, the euro sign.
    char32_t value = b & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        if (!isContinuation(p[i]))
            return 1;
        value = (value << 6) | (p[i] & 0x3F);
    }
    // Overlong forms, surrogates and values past the last code point are no characters either.
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    // kLeast is indexed by length: C0 80 decodes to 0, below the 0x80 that two bytes must reach,
    // so C0 counts as one byte of its own.
    if (value < kLeast[length] || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)
        return 1;
    c = value;
    return length;
}

} // namespace

// ---- SearchText ----

SearchText::SearchText(QByteArray bytes) : m_bytes(std::move(bytes))
{
    // The editor's classes when nothing changed them.
    for (int ch = 0; ch < 128; ++ch) {
        if (ch == '\r' || ch == '\n')
            m_ascii[ch] = Class::LineBreak;
        else if (ch < 0x20 || ch == ' ')
            m_ascii[ch] = Class::Space;
        else if (QChar::isLetterOrNumber(char32_t(ch)) || ch == '_')
            m_ascii[ch] = Class::Word;
        else
            m_ascii[ch] = Class::Punctuation;
    }
}

SearchText SearchText::of(const SourceEditor &editor)
{
    SearchText text(editor.bytesFrom(0).toByteArray());
    // The editor's own classes of the ASCII characters: its lexer may take more characters into words.
    const auto read = [&](unsigned int message, Class cls) {
        // There are 256 byte values at most, so the zeroed array keeps a zero after the longest
        // list and the loop ends.
        char chars[257] = {};
        editor.SendScintilla(message, 0UL, static_cast<void *>(chars));
        for (const char *c = chars; *c; ++c)
            if (static_cast<unsigned char>(*c) < 0x80)
                text.m_ascii[static_cast<unsigned char>(*c)] = cls;
    };
    // Drops the constructor's defaults first: a character that none of the three lists names, such
    // as CR or LF, stays a line break.
    text.m_ascii.fill(Class::LineBreak);
    read(QsciScintillaBase::SCI_GETWHITESPACECHARS, Class::Space);
    read(QsciScintillaBase::SCI_GETWORDCHARS, Class::Word);
    read(QsciScintillaBase::SCI_GETPUNCTUATIONCHARS, Class::Punctuation);
    // Character 0 ends the lists, so none names it: it is white space unless the editor was told otherwise.
    text.m_ascii[0] = Class::Space;
    return text;
}

bool SearchText::isCharacterStart(long position) const
{
    // Settles positions at or outside the ends before the byte is indexed; 0 counts as a start
    // whatever its byte is.
    if (position <= 0 || position >= length())
        return position == 0 || position == length();
    return !isContinuation(static_cast<unsigned char>(m_bytes.constData()[position]));
}

long SearchText::characterStartAtOrBefore(long position) const
{
    position = std::clamp(position, 0L, length());
    // A UTF-8 character has at most three continuation bytes.
    for (int i = 0; i < 3 && !isCharacterStart(position); ++i)
        --position;
    return position;
}

long SearchText::positionAfter(long position) const
{
    if (position < 0)
        return 0;
    if (position >= length())
        return length();
    const auto *bytes = reinterpret_cast<const unsigned char *>(m_bytes.constData());
    // Must come before decoding, which would step over the CR alone: in "a\r\nb" the position
    // after 1 is 3.
    if (bytes[position] == '\r' && position + 1 < length() && bytes[position + 1] == '\n')
        return position + 2;
    char32_t c = 0;
    return position + decodeAt(bytes + position, bytes + length(), c);
}

// Only Word and Punctuation can form words, so LineBreak also serves for control, format and
// unassigned characters, which start and end none.
SearchText::Class SearchText::classOf(char32_t c) const
{
    if (c < 0x80)
        return m_ascii[c];
    // Beyond ASCII the editor takes the character's Unicode category.
    switch (QChar::category(c)) {
    case QChar::Separator_Space: return Class::Space;
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned: return Class::LineBreak;
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other: return Class::Word;
    default: return Class::Punctuation;
    }
}

// The position must be inside the text, since its byte is read unchecked; the word-edge tests rule
// out both ends first.
char32_t SearchText::characterAt(long position) const
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(m_bytes.constData());
    char32_t c = 0;
    decodeAt(bytes + position, bytes + length(), c);
    return c;
}

// Needs a position above 0 and at most length().
char32_t SearchText::characterBefore(long position) const
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(m_bytes.constData());
    if (bytes[position - 1] < 0x80)
        return bytes[position - 1];
    // The lead byte at most three bytes back whose character ends at position; else a byte of its own.
    for (long q = position - 1; q >= std::max(0L, position - 4); --q) {
        if (!isContinuation(bytes[q])) {
            char32_t c = 0;
            // The character has to end exactly at position. With E2 82 AC 80 and position 4, the
            // lead byte at 0 ends its character at 3, so the last byte counts as U+FFFD.
            return q + decodeAt(bytes + q, bytes + length(), c) == position ? c : kReplacementCharacter;
        }
    }
    return kReplacementCharacter;
}

bool SearchText::isWordEdgeAfter(long position) const
{
    if (position >= length())
        return false;
    if (position <= 0)
        return true;
    // A word starts where the class changes into Word or Punctuation, so runs of punctuation are
    // words too: in "a+b" one starts at 1 and another at 2. Spaces and line breaks start none,
    // except that the start of a text that is not empty always counts.
    const Class at = classOf(characterAt(position));
    return (at == Class::Word || at == Class::Punctuation) && at != classOf(characterBefore(position));
}

bool SearchText::isWordEdgeBefore(long position) const
{
    if (position <= 0)
        return false;
    if (position >= length())
        return true;
    const Class before = classOf(characterBefore(position));
    return (before == Class::Word || before == Class::Punctuation) && before != classOf(characterAt(position));
}

bool SearchText::isWord(long start, long end) const
{
    // Only the two ends are tested, so "foo bar" as a whole passes as well; an empty range never
    // does.
    return start < end && isWordEdgeAfter(start) && isWordEdgeBefore(end);
}

bool SearchText::isWordStart(long position) const
{
    // The editor tells a word as a word start and a word end; the end of the text is always a word end.
    return position < length() && isWord(position, length());
}

// ---- EditorSearch ----

EditorSearch::EditorSearch(SearchText text, const QString &pattern, qint64 flags)
    : m_text(std::move(text)), m_pattern(pattern.toUtf8()), m_flags(flags)
{
    // Exactly one of m_regex and m_plain is set, and the searches below dereference the other once
    // one is ruled out.
    if (flags & RegularExpression)
        m_regex.emplace(pattern, (flags & MatchCase) != 0);
    else
        m_plain.emplace(pattern, (flags & MatchCase) != 0);
}

// The flag is read while a search runs, so it must outlive the search. For plain text the call
// does nothing.
void EditorSearch::setCancel(const std::atomic<bool> *cancel)
{
    if (m_regex)
        m_regex->setCancel(cancel);
}

bool EditorSearch::wordOptionsAccept(FindText::ByteRange r) const
{
    const bool whole = m_flags & WholeWord;
    const bool start = m_flags & WordStart;
    // As the editor's own search reads them: either option that holds lets the match count.
    return (!whole && !start) || (whole && m_text.isWord(r.start, r.end)) || (start && m_text.isWordStart(r.start));
}

std::optional<EditorSearch::Range> EditorSearch::next(long from)
{
    // A search from length() still runs, as an empty match may stand there; length() + 1, which
    // resumeAfter gives after that match, ends the search here.
    if (isEmpty() || from > m_text.length())
        return std::nullopt;
    from = m_text.characterStartAtOrBefore(from);
    if (m_regex) {
        // The expression gets the whole text, not a slice, because it looks back from the start
        // position for the start of the line, which ^ and \< depend on.
        const std::optional<FindText::RegularExpression::Match> m = m_regex->next(m_text.bytes(), from);
        if (!m)
            return std::nullopt;
        // Kept only on success, so after a failed search the groups are still those of an earlier
        // match.
        m_lastRegex = *m;
        return Range{static_cast<long>(m->range.start), static_cast<long>(m->range.end)};
    }
    // The slice begins at from, and passing from as its offset makes the results positions in the
    // whole text, as the word test needs. A refused match does not hide one that overlaps it: for
    // "a a" as a whole word in "ba a a", [1, 4) is refused for the "b" before it, and [3, 6) is
    // then found.
    const std::optional<FindText::ByteRange> found =
        m_plain->next(QByteArrayView(m_text.bytes()).sliced(from), from, from,
                      [this](FindText::ByteRange r) { return wordOptionsAccept(r); });
    if (!found)
        return std::nullopt;
    return Range{static_cast<long>(found->start), static_cast<long>(found->end)};
}

long EditorSearch::resumeAfter(Range match) const
{
    if (!match.isEmpty())
        return match.end;
    // An empty match at 3 before a two-byte character resumes at 5.
    return match.start < m_text.length() ? m_text.positionAfter(match.start) : m_text.length() + 1;
}

bool EditorSearch::matchesExactly(Range range)
{
    // A start inside a character is refused here, since next would move it back and search from
    // another place.
    if (range.start > range.end || !m_text.isCharacterStart(range.start))
        return false;
    // This also stores the match found, even one that differs from range, so replacementFor fits
    // range only after the answer true.
    const std::optional<Range> found = next(range.start);
    return found && *found == range;
}

std::optional<QByteArray> EditorSearch::replacementFor(const QString &replaceText) const
{
    // Plain replacement text is taken literally: a backslash in it has no meaning.
    if (!isRegularExpression())
        return replaceText.toUtf8();
    return replacementFor(replaceText.toUtf8(), m_lastRegex);
}

std::optional<QByteArray> EditorSearch::replacementFor(const QByteArray &replaceUtf8,
                                                       const FindText::RegularExpression::Match &m) const
{
    const QByteArrayView text = m_text.bytes();
    // Groups are read from the searched copy by byte range; one that took no part has an empty
    // range and adds nothing. With groups "ab" and "cd", \2-\1 gives "cd-ab".
    const QByteArray expanded = FindText::expandReplacement(replaceUtf8, [&](int n) {
        const FindText::ByteRange g = m.groups[n];
        return text.sliced(g.start, g.end - g.start).toByteArray();
    });
    // Groups hold whole characters; a replacement that would still split one is refused.
    if (!QByteArrayView(expanded).isValidUtf8())
        return std::nullopt;
    return expanded;
}

// An empty list means nothing matched, while no value means a replacement was refused, and then
// none are given. The ranges refer to the text before any replacement.
std::optional<std::vector<FindText::Replacement>> EditorSearch::replacementsOfAll(const QString &replaceText)
{
    std::vector<FindText::Replacement> all;
    if (isEmpty())
        return all;
    const QByteArray replaceUtf8 = replaceText.toUtf8();
    if (m_plain) {
        // One pass over the text.
        const std::vector<FindText::ByteRange> found =
            m_plain->all(m_text.bytes(), 0, [this](FindText::ByteRange r) { return wordOptionsAccept(r); });
        all.reserve(found.size());
        for (const FindText::ByteRange &r : found)
            all.push_back({r, replaceUtf8});
        return all;
    }
    // One pass over the text.
    bool whole = true;
    // forEach cannot be stopped from its callback, so after the first refusal the remaining
    // matches are visited without being expanded.
    m_regex->forEach(m_text.bytes(), [&](const FindText::RegularExpression::Match &m) {
        std::optional<QByteArray> text = whole ? replacementFor(replaceUtf8, m) : std::nullopt;
        whole = whole && text;
        if (whole)
            all.push_back({m.range, std::move(*text)});
    });
    if (!whole)
        return std::nullopt;
    return all;
}

QString EditorSearch::problem() const
{
    if (!m_regex)
        return {};
    // Asked first because a pattern that is too long is never run, so it leaves no unsearched
    // lines to report.
    if (m_regex->tooLong())
        return QStringLiteral("The regular expression is too long: it may hold at most %1 characters, sets and "
                              "groups, and fewer when many of them are large sets such as \\w or \\W.")
            .arg(FindText::RegularExpression::kMaxParts);
    if (const qsizetype lines = m_regex->unsearchedLines(); lines > 0)
        return QStringLiteral("The search was stopped on %1 of the text, which it could not look through: this "
                              "regular expression takes too long there. An expression with \\1 to \\9, \\< or "
                              "\\> is tried a limited number of times for each character.")
            .arg(lines == 1 ? QStringLiteral("1 line") : QStringLiteral("%1 lines").arg(lines));
    return {};
}
