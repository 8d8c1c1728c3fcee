#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Re2Regex;

// The find window's text work, over the editor's UTF-8 bytes: no widget here. Positions are byte offsets
// into the document.
namespace FindText {

struct ByteRange {
    qsizetype start = 0;
    qsizetype end = 0;
    bool operator==(const ByteRange &) const = default;
};

// A match and the text that replaces it.
struct Replacement {
    ByteRange range;
    QByteArray text;
};

// Answers whether a candidate match may count (the word options).
using Accept = std::function<bool(ByteRange)>;

// A plain search text, compared character by character, or without matchCase the way Qt compares strings
// case-insensitively: each character case-folded (so "É" finds "é", "Σ" finds "ς"). Runs in one pass over
// the text whatever the search text (no rescans on a partial match), so a search costs what it reads.
class PlainPattern {
public:
    explicit PlainPattern(const QString &needle, bool matchCase = false);
    bool isEmpty() const { return m_chars.empty(); }

    // text holds the document's bytes from position offset on. The first match at or after from (a
    // character start) that accept takes.
    std::optional<ByteRange> next(QByteArrayView text, qsizetype offset, qsizetype from, const Accept &accept) const;
    // Every match from position offset on that accept takes, none overlapping an earlier one.
    std::vector<ByteRange> all(QByteArrayView text, qsizetype offset, const Accept &accept) const;

private:
    // Runs the scan; onMatch answers whether to go on.
    void scan(QByteArrayView text, qsizetype offset, qsizetype from, const Accept &accept,
              const std::function<bool(ByteRange)> &onMatch) const;

    // The first byte at or after p (before end) that may start a match, or end.
    const unsigned char *skipToStart(const unsigned char *p, const unsigned char *end) const;

    bool m_matchCase;
    std::vector<char32_t> m_chars; // folded without matchCase
    std::array<bool, 256> m_startBytes{};
    std::vector<int> m_border; // the longest proper border of each prefix of m_chars
};

// A regular expression in the editor's syntax, matched on whole characters of the editor's UTF-8 text:
//   .             any one character of the line
//   [set] [^set]  one character in (or not in) the set; "a-z" ranges, "]" and "-" first are themselves,
//                 and the escapes below stand for what they stand for outside
//   * + ?         after one of the forms above or a character: zero or more, one or more, zero or one of
//                 it, as many as can be; followed by "?", as few as can be
//   \( \)         a group, numbered 1 to 9 from the left; \1 to \9 match again what the group matched
//   \< \>         the start and the end of a word
//   \d \D \s \S \w \W  a digit 0-9, white space, a word character (a letter, a digit, a mark or "_"), and
//                 any character that is not one
//   \a \b \f \n \r \t \v  those control characters; \xHH the character of code HH
//   \ and any other character: that character
//   ^ first and $ last  the start and the end of a line
// Any other character stands for itself; ( ) | { } too. A match lies within one line, never holding its
// line break. Without matchCase, letters match whatever their case (case-folded, as the plain search
// compares them). A closure after anything but one character's form, an unclosed set or group, or a
// reference to a group not yet closed makes the expression invalid: it matches nothing.
//
// Every search takes time linear in the text it reads. An expression without \1 to \9, \< and \> runs
// on RE2, which never backtracks; one with them runs on a backtracking matcher that may take, on each line,
// kStepsPerByte steps for each of its bytes and what the lines before it left unused (at most a million),
// every character that a closure takes or a back reference compares counted as a step. A line whose steps
// run out is left, unsearched from that point, and the search goes on with the next line: stopped() and
// unsearchedLines() say so at the end. An expression of more than kMaxParts parts (characters, sets, groups
// and anchors), or whose sets hold too many ranges of characters in all for RE2 to compile it at once (a
// hundred word classes \w), is too long to search with: it finds nothing, and tooLong() says so.
class RegularExpression {
public:
    static constexpr int kMaxParts = 1000;
    static constexpr qint64 kStepsPerByte = 64;

    // Which matcher runs the expression: the best for it, or (for tests) the backtracking one whatever it
    // holds.
    enum class Engine { Best, Backtracking };

    RegularExpression(const QString &pattern, bool matchCase, Engine engine = Engine::Best);
    ~RegularExpression();
    RegularExpression(const RegularExpression &) = delete;
    RegularExpression &operator=(const RegularExpression &) = delete;
    bool isValid() const { return m_valid; }
    bool tooLong() const { return m_tooLong; }
    // Whether the last next(), all() or forEach() left a line unsearched at its bound (or was cancelled),
    // and how many lines it left so.
    bool stopped() const { return m_unsearchedLines > 0 || m_cancelled; }
    qsizetype unsearchedLines() const { return m_unsearchedLines; }

    struct Match {
        ByteRange range;
        // groups[0] is the whole match, groups[1] to groups[9] the groups; a group that took no part in the
        // match is empty (at the match's start).
        ByteRange groups[10];
    };
    // The first match that starts at or after from (a character start) in text, the document's bytes
    // from position 0 on. An empty match counts, at the end of a line and of the text too.
    std::optional<Match> next(QByteArrayView text, qsizetype from) const;
    // Every match from the start of the text, as a walk with next finds them: on from a match's end, or
    // one character on from an empty match (a line break being one character). One pass over the text.
    std::vector<Match> all(QByteArrayView text) const;
    // The same matches, each handed to visit in turn.
    void forEach(QByteArrayView text, const std::function<void(const Match &)> &visit) const;

    // Makes a later search give up, as at its bound, soon after *cancel is set (from another thread).
    void setCancel(const std::atomic<bool> *cancel) { m_cancel = cancel; }

    struct Node; // one step of the expression
    // The steps the backtracking matcher may still take, and how it learns of a cancel.
    struct Budget {
        static constexpr qint64 kCheckEvery = 1 << 16; // steps between two looks at the cancel
        qint64 left = 0;
        qint64 sinceCheck = 0;
        const std::atomic<bool> *cancel = nullptr;
    };

private:
    // The first match in the line from from; *gaveUp tells an attempt that ran out of steps.
    std::optional<Match> matchInLine(QByteArrayView text, qsizetype lineStart, qsizetype lineEnd, qsizetype from,
                                     Budget &budget, bool *gaveUp) const;
    // Gives the line [from, lineEnd) its steps: its own and what was left unused before, at most a million.
    static void budgetLine(Budget &budget, qsizetype from, qsizetype lineEnd);
    // After a line's attempt gave up: counts the line; false when the search was cancelled and ends.
    bool leaveLine(Budget &budget) const;
    void compileLinear();

    bool m_valid = true;
    bool m_tooLong = false;
    bool m_matchCase = true;
    mutable qsizetype m_unsearchedLines = 0;
    mutable bool m_cancelled = false;
    std::vector<Node> m_nodes;
    std::unique_ptr<Re2Regex> m_linear; // set when RE2 runs the expression
    const std::atomic<bool> *m_cancel = nullptr;
};

// The replacement text of a regular-expression match, written as the editor writes it: "\0" to "\9"
// stand for the match and its groups (group(n) gives their text), "\\" for a backslash, "\a", "\b",
// "\f", "\n", "\r", "\t" and "\v" for those control characters; any other backslash stays as it is.
QByteArray expandReplacement(QByteArrayView replacement, const std::function<QByteArray(int)> &group);

// The new text of the span from the first replacement's start to the last one's end, each match in it
// replaced; text holds the document's bytes from position offset on, replacements are in order and do
// not overlap.
QByteArray replacedSpan(QByteArrayView text, qsizetype offset, const std::vector<Replacement> &replacements);

// The same replacements joined into pieces of about pieceBytes of the text at most (a longer match is a
// piece of its own), in order: each piece runs from its first replacement's start to its last one's end,
// and its text is that span's new text. Replaced from the last piece to the first, they make what the
// span's one replacement makes.
std::vector<Replacement> replacedPieces(QByteArrayView text, qsizetype offset,
                                        const std::vector<Replacement> &replacements, qsizetype pieceBytes);

} // namespace FindText
