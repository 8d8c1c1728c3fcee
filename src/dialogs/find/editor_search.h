#pragma once

#include "dialogs/find/find_matcher.h"
#include "platform/source_editor.h"

#include <QByteArray>
#include <QString>

#include <optional>

// One search of the find window over the source editor, in the editor's positions (UTF-8 bytes).
// Plain text with Match Case on uses the editor's own search. With Match Case off it is compared as Qt
// compares text without case, since the editor folds only ASCII letters; the word options then take the
// editor's word characters. Regular expressions, in the editor's syntax, are ours too: the editor's read
// bytes, where they must read whole characters; the word options do nothing to them, as in the editor.
class EditorSearch {
public:
    using Range = SourceEditor::Range;

    // The option bits of the search flags.
    static constexpr qint64 MatchCase = 4;
    static constexpr qint64 WholeWord = 2;
    static constexpr qint64 WordStart = 0x100000;
    static constexpr qint64 RegularExpression = 0x200000;

    EditorSearch(SourceEditor &editor, const QString &text, qint64 flags);
    bool isEmpty() const { return m_pattern.isEmpty(); }
    bool isRegularExpression() const { return (m_flags & RegularExpression) != 0; }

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

private:
    std::optional<QByteArray> replacementFor(const QByteArray &replaceUtf8) const;
    std::optional<QByteArray> replacementFor(const QByteArray &replaceUtf8,
                                             const FindText::RegularExpression::Match &m) const;
    std::optional<Range> editorNext(long from);
    bool wordOptionsAccept(FindText::ByteRange r) const;

    SourceEditor &m_editor;
    QByteArray m_pattern;
    qint64 m_flags;
    std::optional<FindText::FoldedPattern> m_folded;    // set for a plain search of ours
    std::optional<FindText::RegularExpression> m_regex; // set for a regular expression
    Range m_last;                                       // the last match
    FindText::RegularExpression::Match m_lastRegex;     // the last regular-expression match, with its groups
};
