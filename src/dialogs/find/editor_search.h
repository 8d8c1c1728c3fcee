#pragma once

#include "dialogs/find/find_matcher.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <atomic>
#include <optional>

class SourceEditor;

// The source editor's text as a search reads it, away from the editor: a copy of its UTF-8 bytes and of
// its word classes, taken on the window's thread, and read on any thread. Positions are the editor's.
class SearchText {
public:
    struct Range {
        long start = 0;
        long end = 0;
        bool isEmpty() const { return start == end; }
        bool operator==(const Range &) const = default;
    };

    // What the editor holds now.
    static SearchText of(const SourceEditor &editor);
    // Text with the editor's word classes as it has them without a lexer (for tests and tools).
    explicit SearchText(QByteArray bytes = {});

    const QByteArray &bytes() const { return m_bytes; }
    long length() const { return long(m_bytes.size()); }
    // As the editor answers them: whether a character starts at position (the end of the text counts); the
    // start of the character that holds position, clamped to the text; the position one character on (a
    // CR LF pair is one character; the end of the text stays there).
    bool isCharacterStart(long position) const;
    long characterStartAtOrBefore(long position) const;
    long positionAfter(long position) const;
    // The editor's words: whether [start, end) is a word (it starts and ends at word edges), and whether a
    // word starts at position.
    bool isWord(long start, long end) const;
    bool isWordStart(long position) const;

private:
    // The editor's classes of characters, which tell where words start and end.
    enum class Class : unsigned char { Space, LineBreak, Word, Punctuation };
    Class classOf(char32_t c) const;
    // The character at position and the one that ends at position (U+FFFD for a byte of no character).
    char32_t characterAt(long position) const;
    char32_t characterBefore(long position) const;
    bool isWordEdgeAfter(long position) const;  // a word starts at position
    bool isWordEdgeBefore(long position) const; // a word ends at position

    QByteArray m_bytes;
    std::array<Class, 128> m_ascii{};
};

// One search of the find window over a copy of the editor's text, in the editor's positions (UTF-8
// bytes); it may run on any thread. Plain text is compared character by character, with Match Case off as
// Qt compares text without case (the editor folds only ASCII letters); the word options take the editor's
// words. Regular expressions are in the editor's syntax, on whole characters; the word options do nothing
// to them, as in the editor.
class EditorSearch {
public:
    using Range = SearchText::Range;

    // The option bits of the search flags.
    static constexpr qint64 MatchCase = 4;
    static constexpr qint64 WholeWord = 2;
    static constexpr qint64 WordStart = 0x100000;
    static constexpr qint64 RegularExpression = 0x200000;

    EditorSearch(SearchText text, const QString &pattern, qint64 flags);
    bool isEmpty() const { return m_pattern.isEmpty(); }
    bool isRegularExpression() const { return (m_flags & RegularExpression) != 0; }
    const SearchText &text() const { return m_text; }
    // Once *cancel is set (from another thread), a regular expression that still runs gives up soon, as
    // at its bound; the other searches take one pass over the text.
    void setCancel(const std::atomic<bool> *cancel);

    // The first match at or after from (moved back to a character start); none from past the end.
    std::optional<Range> next(long from);
    // Where the search goes on after match: its end, or one character on after an empty match, so a
    // search never finds the same empty match twice (past the end of the text after the last one).
    long resumeAfter(Range match) const;
    // Whether range is still a match: the search from its start finds exactly it.
    bool matchesExactly(Range range);
    // The text that replaces the match found last (by next or matchesExactly): replaceText as it stands,
    // or for a regular expression with its groups filled in. None when a group would split a character.
    std::optional<QByteArray> replacementFor(const QString &replaceText) const;

    // Every match from the start of the text, none overlapping, with its replacement text; none when a
    // replacement would split a character.
    std::optional<std::vector<FindText::Replacement>> replacementsOfAll(const QString &replaceText);

    // Why the last search could not look through the text, for the user: the regular expression is too
    // long, or the search gave up at its bound (its answer then tells nothing). Empty when it could.
    QString problem() const;
    // How many lines the last search passed over without looking through them (its expression took too
    // long there), also when it then found a match.
    qsizetype unsearchedLines() const { return m_regex ? m_regex->unsearchedLines() : 0; }

private:
    std::optional<QByteArray> replacementFor(const QByteArray &replaceUtf8,
                                             const FindText::RegularExpression::Match &m) const;
    bool wordOptionsAccept(FindText::ByteRange r) const;

    SearchText m_text;
    QByteArray m_pattern;
    qint64 m_flags;
    std::optional<FindText::PlainPattern> m_plain;      // set for plain text
    std::optional<FindText::RegularExpression> m_regex; // set for a regular expression
    FindText::RegularExpression::Match m_lastRegex;     // the last regular-expression match, with its groups
};
