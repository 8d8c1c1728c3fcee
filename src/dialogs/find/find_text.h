#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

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

// A plain search text compared without letter case the way Qt compares strings case-insensitively: each
// character case-folded (so "É" finds "é", "Σ" finds "ς"). Runs in one pass over the text whatever the
// search text (no rescans on a partial match), so a search costs what it reads.
class FoldedPattern {
public:
    explicit FoldedPattern(const QString &needle);
    bool isEmpty() const { return m_folded.empty(); }

    // text holds the document's bytes from position offset on. The first match at or after from (a
    // character start) that accept takes.
    std::optional<ByteRange> next(QByteArrayView text, qsizetype offset, qsizetype from, const Accept &accept) const;
    // Every match from position offset on that accept takes, none overlapping an earlier one.
    std::vector<ByteRange> all(QByteArrayView text, qsizetype offset, const Accept &accept) const;

private:
    // Runs the scan; onMatch answers whether to go on.
    void scan(QByteArrayView text, qsizetype offset, qsizetype from, const Accept &accept,
              const std::function<bool(ByteRange)> &onMatch) const;

    std::vector<char32_t> m_folded;
    std::vector<int> m_border; // the longest proper border of each prefix of m_folded
};

// The replacement text of a regular-expression match, written as the editor writes it: "\0" to "\9"
// stand for the match and its groups (group(n) gives their text), "\\" for a backslash, "\a", "\b",
// "\f", "\n", "\r", "\t" and "\v" for those control characters; any other backslash stays as it is.
QByteArray expandReplacement(QByteArrayView replacement, const std::function<QByteArray(int)> &group);

// The new text of the span from the first replacement's start to the last one's end, each match in it
// replaced; text holds the document's bytes from position offset on, replacements are in order and do
// not overlap.
QByteArray replacedSpan(QByteArrayView text, qsizetype offset, const std::vector<Replacement> &replacements);

} // namespace FindText
