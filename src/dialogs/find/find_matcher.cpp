#include "dialogs/find/find_matcher.h"

#include "dialogs/find/re2_regex.h"

#include <QChar>
#include <QList>

#include <algorithm>
#include <cstring>
#include <tuple>
#include <unordered_map>

namespace FindText {

namespace {

char32_t fold(char32_t c)
{
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
    return QChar::toCaseFolded(c);
}

// Decodes the character at p (before end) into c and answers its length. A byte that starts no valid
// character stands for itself as a value no character has, so it never matches.
int decode(const unsigned char *p, const unsigned char *end, char32_t &c)
{
    const unsigned char b = p[0];
    if (b < 0x80) {
        c = b;
        return 1;
    }
    int length = 0;
    char32_t value = 0;
    if ((b & 0xE0) == 0xC0) {
        length = 2;
        value = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        length = 3;
        value = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        length = 4;
        value = b & 0x07;
    }
    if (length == 0 || end - p < length) {
        c = 0x110000 + b;
        return 1;
    }
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            c = 0x110000 + b;
            return 1;
        }
        value = (value << 6) | (p[i] & 0x3F);
    }
    c = value;
    return length;
}

} // namespace

PlainPattern::PlainPattern(const QString &needle, bool matchCase) : m_matchCase(matchCase)
{
    for (char32_t c : needle.toUcs4())
        m_chars.push_back(matchCase ? c : fold(c));
    // Knuth-Morris-Pratt: after a partial match, the scan goes on from the longest border of what matched.
    m_border.assign(m_chars.size(), 0);
    for (size_t i = 1, k = 0; i < m_chars.size(); ++i) {
        while (k > 0 && m_chars[i] != m_chars[k])
            k = m_border[k - 1];
        if (m_chars[i] == m_chars[k])
            ++k;
        m_border[i] = static_cast<int>(k);
    }
    // The bytes a match may start at: the first character's own (either case) and every byte that starts a
    // character of more than one byte (a character outside ASCII may fold to the first one, as the Kelvin
    // sign folds to "k", and an overlong form may spell it). Continuation bytes start nothing.
    if (!m_chars.empty()) {
        for (int b = 0; b < 0x80; ++b)
            m_startBytes[b] = (matchCase ? char32_t(b) : fold(char32_t(b))) == m_chars[0];
        for (int b = 0xC0; b < 0x100; ++b)
            m_startBytes[b] = true;
    }
}

void PlainPattern::scan(QByteArrayView text, qsizetype offset, qsizetype from, const Accept &accept,
                        const std::function<bool(ByteRange)> &onMatch) const
{
    const size_t m = m_chars.size();
    if (m == 0)
        return;
    const auto *begin = reinterpret_cast<const unsigned char *>(text.data());
    const unsigned char *end = begin + text.size();
    const unsigned char *p = begin + (from - offset);
    // The start positions of the last m characters read, to find where a match began.
    std::vector<qsizetype> starts(m);
    size_t count = 0;
    size_t k = 0; // characters of the pattern matched so far
    while (p < end) {
        if (k == 0) {
            // Nothing matched yet: bytes that start no match are passed over unread. They hold no part of
            // a match either, so the starts of the characters read stay those the next match needs.
            p = skipToStart(p, end);
            if (p == end)
                break;
        }
        char32_t c;
        const qsizetype at = offset + (p - begin);
        p += decode(p, end, c);
        if (!m_matchCase)
            c = fold(c);
        starts[count % m] = at;
        ++count;
        while (k > 0 && c != m_chars[k])
            k = m_border[k - 1];
        if (c == m_chars[k])
            ++k;
        if (k < m)
            continue;
        const ByteRange match{starts[(count - m) % m], offset + (p - begin)};
        if (accept && !accept(match)) {
            k = m_border[m - 1];
            continue;
        }
        if (!onMatch(match))
            return;
        k = 0; // the next match starts after this one
    }
}

const unsigned char *PlainPattern::skipToStart(const unsigned char *p, const unsigned char *end) const
{
    while (end - p >= 4) {
        if (m_startBytes[p[0]])
            return p;
        if (m_startBytes[p[1]])
            return p + 1;
        if (m_startBytes[p[2]])
            return p + 2;
        if (m_startBytes[p[3]])
            return p + 3;
        p += 4;
    }
    while (p < end && !m_startBytes[*p])
        ++p;
    return p;
}

std::optional<ByteRange> PlainPattern::next(QByteArrayView text, qsizetype offset, qsizetype from,
                                            const Accept &accept) const
{
    std::optional<ByteRange> found;
    scan(text, offset, from, accept, [&found](ByteRange r) {
        found = r;
        return false;
    });
    return found;
}

std::vector<ByteRange> PlainPattern::all(QByteArrayView text, qsizetype offset, const Accept &accept) const
{
    std::vector<ByteRange> found;
    scan(text, offset, offset, accept, [&found](ByteRange r) {
        found.push_back(r);
        return true;
    });
    return found;
}

// ---- regular expressions ----

struct RegularExpression::Node {
    enum Kind { Atom, LineStart, LineEnd, WordStart, WordEnd, GroupOpen, GroupClose, Reference };
    enum Form { Any, One, Set };
    // The character classes of \d, \D, \s, \S, \w and \W, as bits of a set.
    enum Class : unsigned { Digit = 1, NotDigit = 2, Space = 4, NotSpace = 8, Word = 16, NotWord = 32 };

    Kind kind = Atom;
    Form form = One;
    char32_t ch = 0;                                   // One
    std::vector<std::pair<char32_t, char32_t>> ranges; // Set
    unsigned classes = 0;                              // Set
    bool negated = false;                              // Set
    int min = 1, max = 1;                              // Atom; max -1: no limit
    bool greedy = true;
    int group = 0; // GroupOpen, GroupClose, Reference
};

namespace {

using Node = RegularExpression::Node;

bool isWordCharacter(char32_t c)
{
    if (c < 0x80)
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    return c < 0x110000 && (QChar::isLetterOrNumber(c) || QChar::isMark(c));
}

bool isSpaceCharacter(char32_t c)
{
    if (c < 0x80)
        return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n';
    return c < 0x110000 && QChar::isSpace(c);
}

bool inClasses(unsigned classes, char32_t c)
{
    const bool digit = c >= '0' && c <= '9';
    const bool space = isSpaceCharacter(c);
    const bool word = isWordCharacter(c);
    return ((classes & Node::Digit) && digit) || ((classes & Node::NotDigit) && !digit)
        || ((classes & Node::Space) && space) || ((classes & Node::NotSpace) && !space)
        || ((classes & Node::Word) && word) || ((classes & Node::NotWord) && !word);
}

bool inSet(const Node &n, char32_t c)
{
    for (const auto &[low, high] : n.ranges)
        if (c >= low && c <= high)
            return true;
    return n.classes && inClasses(n.classes, c);
}

// The class of "\d" and its kin; 0 for another letter.
unsigned classOfEscape(char32_t e)
{
    switch (e) {
    case 'd': return Node::Digit;
    case 'D': return Node::NotDigit;
    case 's': return Node::Space;
    case 'S': return Node::NotSpace;
    case 'w': return Node::Word;
    case 'W': return Node::NotWord;
    default: return 0;
    }
}

int hexDigit(char32_t c)
{
    if (c >= '0' && c <= '9')
        return int(c - '0');
    if (c >= 'a' && c <= 'f')
        return int(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return int(c - 'A' + 10);
    return -1;
}

// The character an escape stands for, reading after the backslash at i (moved past what it reads):
// a control character, "\xHH", or the character itself.
char32_t escapedCharacter(const QList<uint> &p, qsizetype &i)
{
    const char32_t e = p[i];
    switch (e) {
    case 'a': return '\a';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    case 'v': return '\v';
    case 'x':
        if (i + 2 < p.size() && hexDigit(p[i + 1]) >= 0 && hexDigit(p[i + 2]) >= 0) {
            const char32_t value = char32_t(hexDigit(p[i + 1]) * 16 + hexDigit(p[i + 2]));
            i += 2;
            return value;
        }
        return e;
    default: return e;
    }
}

bool isLineBreak(char b)
{
    return b == '\n' || b == '\r';
}

// One match attempt within a line, by backtracking on a stack of its own (no recursion, however long the
// expression or the line). All its work is paid from the budget: a step of the expression, a choice taken
// back, a character a closure takes and a character a back reference compares each cost one; when none are
// left, or the search is cancelled, the attempt gives up.
class Matcher {
public:
    enum class Outcome { Match, NoMatch, GaveUp };

    Matcher(const std::vector<Node> &nodes, bool matchCase, QByteArrayView text, qsizetype lineStart, qsizetype lineEnd,
            RegularExpression::Budget &budget)
        : m_nodes(nodes), m_matchCase(matchCase), m_text(reinterpret_cast<const unsigned char *>(text.data())),
          m_lineStart(lineStart), m_lineEnd(lineEnd), m_budget(budget)
    {
    }

    Outcome matchAt(qsizetype p)
    {
        for (int g = 0; g < 10; ++g)
            m_closed[g] = false;
        m_choices.clear();
        return run(p);
    }
    qsizetype end() const { return m_end; }
    std::optional<ByteRange> group(int g) const
    {
        return m_closed[g] ? std::optional<ByteRange>(ByteRange{m_start[g], m_stop[g]}) : std::nullopt;
    }

private:
    // A place to come back to: a closure that may give back a character (Fewer) or take one more (More),
    // or a group's state to put back on the way.
    struct Choice {
        enum Kind { Fewer, More, ReopenGroup, UncloseGroup };
        Kind kind;
        size_t node = 0;
        qsizetype p = 0; // Fewer and More: where the closure ends now; the groups: the position put back
        int count = 0;   // Fewer and More: the characters the closure holds now
        qsizetype stop = 0;
        bool closed = false;
    };

    // The character at p (before the line's end) and its length.
    int at(qsizetype p, char32_t &c) const { return decode(m_text + p, m_text + m_lineEnd, c); }
    // The start of the character that ends at p (a character start after the line's start): the lead byte
    // at most three bytes back whose character ends there, or else the byte before, which starts no character.
    qsizetype before(qsizetype p) const
    {
        for (qsizetype q = p - 1; q >= std::max(m_lineStart, p - 4); --q) {
            if ((m_text[q] & 0xC0) != 0x80) {
                char32_t c = 0;
                return q + at(q, c) == p ? q : p - 1;
            }
        }
        return p - 1;
    }
    // Pays n steps of the budget; false once it is spent or the search is cancelled.
    bool spend(qint64 n)
    {
        m_budget.left -= n;
        if (m_budget.left < 0)
            return false;
        m_budget.sinceCheck += n;
        if (m_budget.sinceCheck >= RegularExpression::Budget::kCheckEvery) {
            m_budget.sinceCheck = 0;
            if (m_budget.cancel && m_budget.cancel->load(std::memory_order_relaxed)) {
                m_budget.left = -1;
                return false;
            }
        }
        return true;
    }
    bool wordAt(qsizetype p) const
    {
        char32_t c = 0;
        return p < m_lineEnd && (at(p, c), isWordCharacter(c));
    }
    bool wordBefore(qsizetype p) const { return p > m_lineStart && wordAt(before(p)); }

    bool same(char32_t a, char32_t b) const { return a == b || (!m_matchCase && fold(a) == fold(b)); }
    bool matches(const Node &n, char32_t c) const
    {
        if (c >= 0x110000)
            return false; // a byte that starts no character
        switch (n.form) {
        case Node::Any: return true;
        case Node::One: return same(c, n.ch);
        case Node::Set: {
            bool in = inSet(n, c);
            if (!in && !m_matchCase)
                in = inSet(n, fold(c)) || inSet(n, QChar::toLower(c)) || inSet(n, QChar::toUpper(c));
            return in != n.negated;
        }
        }
        return false;
    }
    // The length of the character at p when n takes it; 0 when it does not (or the line ends).
    int take(const Node &n, qsizetype p) const
    {
        if (p >= m_lineEnd)
            return 0;
        char32_t c = 0;
        const int length = at(p, c);
        return matches(n, c) ? length : 0;
    }
    // Whether the text at p repeats what group g matched; compared counts the characters compared.
    bool repeats(int g, qsizetype &p, qint64 &compared) const
    {
        qsizetype q = p;
        for (qsizetype r = m_start[g]; r < m_stop[g];) {
            if (q >= m_lineEnd)
                return false;
            char32_t a = 0, b = 0;
            const int la = at(r, a);
            const int lb = at(q, b);
            ++compared;
            if (!same(a, b))
                return false;
            r += la;
            q += lb;
        }
        p = q;
        return true;
    }

    Outcome run(qsizetype p)
    {
        for (size_t i = 0;;) {
            if (!spend(1))
                return Outcome::GaveUp;
            if (i == m_nodes.size()) {
                m_end = p;
                return Outcome::Match;
            }
            const Node &n = m_nodes[i];
            bool holds = true;
            switch (n.kind) {
            case Node::Atom:
                if (n.min == 1 && n.max == 1) {
                    const int length = take(n, p);
                    holds = length != 0;
                    p += length;
                } else if (n.greedy) {
                    // As many as there are; the choice gives them back one at a time.
                    int count = 0;
                    qsizetype q = p;
                    while (n.max < 0 || count < n.max) {
                        const int length = take(n, q);
                        if (!length)
                            break;
                        if (!spend(1))
                            return Outcome::GaveUp;
                        q += length;
                        ++count;
                    }
                    holds = count >= n.min;
                    if (holds && count > n.min)
                        m_choices.push_back({Choice::Fewer, i, q, count});
                    p = q;
                } else {
                    // As few as will do; the choice takes one more at a time.
                    int count = 0;
                    if (n.min > 0) {
                        const int length = take(n, p);
                        holds = length != 0;
                        p += length;
                        count = 1;
                    }
                    if (holds && (n.max < 0 || count < n.max))
                        m_choices.push_back({Choice::More, i, p, count});
                }
                break;
            case Node::LineStart: holds = p == m_lineStart; break;
            case Node::LineEnd: holds = p == m_lineEnd; break;
            case Node::WordStart: holds = wordAt(p) && !wordBefore(p); break;
            case Node::WordEnd: holds = wordBefore(p) && !wordAt(p); break;
            case Node::Reference: {
                qint64 compared = 0;
                holds = !m_closed[n.group] || repeats(n.group, p, compared);
                if (!spend(compared))
                    return Outcome::GaveUp;
                break;
            }
            case Node::GroupOpen:
                m_choices.push_back({Choice::ReopenGroup, 0, m_open[n.group], n.group});
                m_open[n.group] = p;
                break;
            case Node::GroupClose:
                m_choices.push_back(
                    {Choice::UncloseGroup, 0, m_start[n.group], n.group, m_stop[n.group], m_closed[n.group]});
                m_closed[n.group] = true;
                m_start[n.group] = m_open[n.group];
                m_stop[n.group] = p;
                break;
            }
            if (holds) {
                ++i;
                continue;
            }
            // Back to the latest choice that has another way, putting back the groups on the way.
            for (;;) {
                if (m_choices.empty())
                    return Outcome::NoMatch;
                Choice &c = m_choices.back();
                if (c.kind == Choice::ReopenGroup) {
                    m_open[c.count] = c.p;
                    m_choices.pop_back();
                    continue;
                }
                if (c.kind == Choice::UncloseGroup) {
                    m_start[c.count] = c.p;
                    m_stop[c.count] = c.stop;
                    m_closed[c.count] = c.closed;
                    m_choices.pop_back();
                    continue;
                }
                if (!spend(1))
                    return Outcome::GaveUp;
                const Node &closure = m_nodes[c.node];
                if (c.kind == Choice::Fewer) {
                    c.p = before(c.p);
                    --c.count;
                } else {
                    const int length = take(closure, c.p);
                    if (!length) {
                        m_choices.pop_back();
                        continue;
                    }
                    c.p += length;
                    ++c.count;
                }
                p = c.p;
                i = c.node + 1;
                const bool last =
                    c.kind == Choice::Fewer ? c.count == closure.min : closure.max >= 0 && c.count >= closure.max;
                if (last)
                    m_choices.pop_back();
                break;
            }
        }
    }

    const std::vector<Node> &m_nodes;
    bool m_matchCase;
    const unsigned char *m_text;
    qsizetype m_lineStart, m_lineEnd;
    RegularExpression::Budget &m_budget;
    std::vector<Choice> m_choices;
    qsizetype m_end = 0;
    qsizetype m_open[10] = {};
    qsizetype m_start[10] = {};
    qsizetype m_stop[10] = {};
    bool m_closed[10] = {};
};

// ---- the expression in RE2's syntax ----

// Code points as sorted ranges that neither overlap nor touch.
using Ranges = std::vector<std::pair<char32_t, char32_t>>;
constexpr char32_t kLastCodePoint = 0x10FFFF;

Ranges normalized(Ranges r)
{
    std::sort(r.begin(), r.end());
    Ranges out;
    for (const auto &[low, high] : r) {
        if (!out.empty() && low <= out.back().second + 1)
            out.back().second = std::max(out.back().second, high);
        else
            out.push_back({low, high});
    }
    return out;
}

Ranges complement(const Ranges &r)
{
    Ranges out;
    char32_t next = 0;
    for (const auto &[low, high] : r) {
        if (low > next)
            out.push_back({next, low - 1});
        next = high + 1;
    }
    if (next <= kLastCodePoint)
        out.push_back({next, kLastCodePoint});
    return out;
}

bool contains(const Ranges &r, char32_t c)
{
    const auto it =
        std::upper_bound(r.begin(), r.end(), c, [](char32_t v, const auto &range) { return v < range.first; });
    return it != r.begin() && c <= std::prev(it)->second;
}

// What the character classes and the case-blind comparison read, over every code point, worked out once.
struct CharacterTables {
    Ranges word, space;
    // The code points that some case mapping changes, by their folded form.
    std::vector<char32_t> cased;
    std::unordered_map<char32_t, std::vector<char32_t>> byFold;
};

const CharacterTables &characterTables()
{
    static const CharacterTables tables = [] {
        CharacterTables t;
        const auto add = [](Ranges &r, char32_t c) {
            if (!r.empty() && r.back().second + 1 == c)
                r.back().second = c;
            else
                r.push_back({c, c});
        };
        for (char32_t c = 0; c <= kLastCodePoint; ++c) {
            if (isWordCharacter(c))
                add(t.word, c);
            if (isSpaceCharacter(c))
                add(t.space, c);
            const char32_t folded = fold(c);
            if (folded != c || QChar::toLower(c) != c || QChar::toUpper(c) != c) {
                t.cased.push_back(c);
                t.byFold[folded].push_back(c);
            }
        }
        return t;
    }();
    return tables;
}

// The code points node n takes, as the backtracking matcher decides it (Matcher::matches).
Ranges takenBy(const Node &n, bool matchCase)
{
    if (n.form == Node::Any)
        return {{0, kLastCodePoint}};
    if (n.form == Node::One) {
        if (matchCase)
            return {{n.ch, n.ch}};
        // Every character that folds as it does.
        const char32_t folded = fold(n.ch);
        Ranges r{{n.ch, n.ch}};
        if (fold(folded) == folded)
            r.push_back({folded, folded});
        const auto &byFold = characterTables().byFold;
        if (const auto it = byFold.find(folded); it != byFold.end())
            for (char32_t c : it->second)
                r.push_back({c, c});
        return normalized(r);
    }
    Ranges in = n.ranges;
    const auto addClass = [&in](const Ranges &r, bool negated) {
        const Ranges c = negated ? complement(r) : r;
        in.insert(in.end(), c.begin(), c.end());
    };
    const Ranges digits{{'0', '9'}};
    for (const auto &[cls, notCls, ranges] : {std::tuple{Node::Digit, Node::NotDigit, &digits},
                                              std::tuple{Node::Space, Node::NotSpace, &characterTables().space},
                                              std::tuple{Node::Word, Node::NotWord, &characterTables().word}}) {
        if (n.classes & cls)
            addClass(*ranges, false);
        if (n.classes & notCls)
            addClass(*ranges, true);
    }
    in = normalized(in);
    if (!matchCase) {
        // A character whose folded, small or capital form is in the set is in it too.
        Ranges more;
        for (char32_t c : characterTables().cased)
            if (!contains(in, c)
                && (contains(in, fold(c)) || contains(in, QChar::toLower(c)) || contains(in, QChar::toUpper(c))))
                more.push_back({c, c});
        in.insert(in.end(), more.begin(), more.end());
        in = normalized(in);
    }
    return n.negated ? complement(in) : in;
}

void appendCodePoint(QString &out, char32_t c)
{
    out += QStringLiteral("\\x{") + QString::number(uint(c), 16) + u'}';
}

// The characters of a set in RE2's syntax.
QString re2Set(const Ranges &taken)
{
    if (taken.empty())
        return QStringLiteral("[^\\x{0}-\\x{10ffff}]"); // takes nothing
    QString out;
    if (taken.size() == 1 && taken.front().first == taken.front().second) {
        appendCodePoint(out, taken.front().first);
        return out;
    }
    out += u'[';
    for (const auto &[low, high] : taken) {
        appendCodePoint(out, low);
        if (high != low) {
            out += u'-';
            appendCodePoint(out, high);
        }
    }
    out += u']';
    return out;
}

// The closure of an atom in RE2's syntax (nothing for a single character).
QString re2Closure(const Node &n)
{
    if (n.min == 1 && n.max == 1)
        return {};
    QString out(n.max == 1 ? u'?' : n.min == 0 ? u'*' : u'+');
    if (!n.greedy)
        out += u'?';
    return out;
}

bool takesTheSame(const Node &a, const Node &b)
{
    return a.form == b.form && a.ch == b.ch && a.ranges == b.ranges && a.classes == b.classes && a.negated == b.negated;
}

// RE2 compiles each set into a program that grows with its ranges of characters: past this many in all, an
// expression takes too long to compile, or passes RE2's memory bound (the word class \w holds some 700).
constexpr qsizetype kMaxRanges = 50000;

} // namespace

RegularExpression::RegularExpression(const QString &pattern, bool matchCase, Engine engine) : m_matchCase(matchCase)
{
    const QList<uint> p = pattern.toUcs4();
    int groups = 0;
    std::vector<int> open;
    bool closed[10] = {};
    const auto invalid = [this] {
        m_valid = false;
        m_nodes.clear();
    };
    const auto push = [this](Node::Kind kind, int group = 0) {
        Node n;
        n.kind = kind;
        n.group = group;
        m_nodes.push_back(std::move(n));
    };
    const auto one = [this](char32_t c) {
        Node n;
        n.ch = c;
        m_nodes.push_back(std::move(n));
    };
    for (qsizetype i = 0; i < p.size(); ++i) {
        if (m_nodes.size() > size_t(kMaxParts)) {
            m_tooLong = true;
            return;
        }
        const char32_t c = p[i];
        if (c == '^' && i == 0) {
            push(Node::LineStart);
        } else if (c == '$' && i == p.size() - 1) {
            push(Node::LineEnd);
        } else if ((c == '*' || c == '+' || c == '?') && i > 0) {
            // Repeats one character's form, and only one that is not repeated already.
            if (m_nodes.empty() || m_nodes.back().kind != Node::Atom || m_nodes.back().min != 1
                || m_nodes.back().max != 1) {
                invalid();
                return;
            }
            Node &n = m_nodes.back();
            n.min = c == '+' ? 1 : 0;
            n.max = c == '?' ? 1 : -1;
            if (i + 1 < p.size() && p[i + 1] == '?') {
                n.greedy = false;
                ++i;
            }
        } else if (c == '.') {
            Node n;
            n.form = Node::Any;
            m_nodes.push_back(std::move(n));
        } else if (c == '[') {
            Node n;
            n.form = Node::Set;
            qsizetype j = i + 1;
            if (j < p.size() && p[j] == '^') {
                n.negated = true;
                ++j;
            }
            // A "-", then a "]", first in the set stand for themselves.
            if (j < p.size() && p[j] == '-')
                n.ranges.push_back({'-', '-'}), ++j;
            if (j < p.size() && p[j] == ']')
                n.ranges.push_back({']', ']'}), ++j;
            while (j < p.size() && p[j] != ']') {
                char32_t low = p[j];
                if (low == '\\' && j + 1 < p.size()) {
                    ++j;
                    if (const unsigned cls = classOfEscape(p[j])) {
                        n.classes |= cls;
                        ++j;
                        continue;
                    }
                    low = escapedCharacter(p, j);
                }
                ++j;
                if (j + 1 < p.size() && p[j] == '-' && p[j + 1] != ']') {
                    ++j;
                    char32_t high = p[j];
                    if (high == '\\' && j + 1 < p.size()) {
                        ++j;
                        high = escapedCharacter(p, j);
                    }
                    ++j;
                    if (high < low) {
                        invalid();
                        return;
                    }
                    n.ranges.push_back({low, high});
                } else {
                    n.ranges.push_back({low, low});
                }
            }
            if (j >= p.size()) {
                invalid();
                return;
            } // no "]"
            m_nodes.push_back(std::move(n));
            i = j;
        } else if (c == '\\' && i + 1 < p.size()) {
            const char32_t e = p[++i];
            if (e == '(') {
                if (groups == 9) {
                    invalid();
                    return;
                }
                open.push_back(++groups);
                push(Node::GroupOpen, groups);
            } else if (e == ')') {
                if (open.empty()) {
                    invalid();
                    return;
                }
                closed[open.back()] = true;
                push(Node::GroupClose, open.back());
                open.pop_back();
            } else if (e >= '1' && e <= '9') {
                if (!closed[e - '0']) {
                    invalid();
                    return;
                }
                push(Node::Reference, int(e - '0'));
            } else if (e == '<') {
                push(Node::WordStart);
            } else if (e == '>') {
                push(Node::WordEnd);
            } else if (const unsigned cls = classOfEscape(e)) {
                Node n;
                n.form = Node::Set;
                n.classes = cls;
                m_nodes.push_back(std::move(n));
            } else {
                one(escapedCharacter(p, i));
            }
        } else {
            one(c);
        }
    }
    if (!open.empty()) {
        invalid();
        return;
    }
    if (m_nodes.size() > size_t(kMaxParts)) {
        m_tooLong = true;
        return;
    }
    if (engine == Engine::Best)
        compileLinear();
}

RegularExpression::~RegularExpression() = default;

void RegularExpression::compileLinear()
{
    // Word edges and back references are not in RE2's reach: the backtracking matcher runs such a pattern,
    // and nothing of it is worked out for RE2.
    if (std::any_of(m_nodes.begin(), m_nodes.end(), [](const Node &n) {
            return n.kind == Node::WordStart || n.kind == Node::WordEnd || n.kind == Node::Reference;
        }))
        return;
    QString pattern;
    qsizetype ranges = 0;
    const Node *previous = nullptr; // the atom before, whose set a run of the same reuses
    Ranges taken;
    QString set;
    for (const Node &n : m_nodes) {
        switch (n.kind) {
        case Node::WordStart:
        case Node::WordEnd:
        case Node::Reference: return;
        case Node::LineStart: pattern += u'^'; break;
        case Node::LineEnd: pattern += u'$'; break;
        case Node::GroupOpen: pattern += u'('; break;
        case Node::GroupClose: pattern += u')'; break;
        case Node::Atom:
            if (!previous || !takesTheSame(*previous, n)) {
                taken = takenBy(n, m_matchCase);
                set = re2Set(taken);
                previous = &n;
            }
            ranges += qsizetype(taken.size());
            if (ranges > kMaxRanges) {
                m_tooLong = true;
                return;
            }
            pattern += set + re2Closure(n);
            break;
        }
    }
    m_linear = std::make_unique<Re2Regex>(pattern);
    if (!m_linear->isValid()) {
        // Only a pattern past RE2's memory bound fails to compile.
        m_linear.reset();
        m_tooLong = true;
    }
}

std::optional<RegularExpression::Match> RegularExpression::matchInLine(QByteArrayView text, qsizetype lineStart,
                                                                       qsizetype lineEnd, qsizetype from,
                                                                       Budget &budget, bool *gaveUp) const
{
    *gaveUp = false;
    const bool anchored = m_nodes.front().kind == Node::LineStart;
    if (anchored && from != lineStart)
        return std::nullopt;
    if (m_linear) {
        qsizetype starts[10], ends[10];
        if (!m_linear->match(text.sliced(lineStart, lineEnd - lineStart), from - lineStart, starts, ends))
            return std::nullopt;
        Match m;
        m.range = {lineStart + starts[0], lineStart + ends[0]};
        for (int g = 0; g < 10; ++g)
            m.groups[g] = g <= m_linear->groupCount() && starts[g] >= 0
                ? ByteRange{lineStart + starts[g], lineStart + ends[g]}
                : ByteRange{m.range.start, m.range.start};
        return m;
    }
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
    Matcher matcher(m_nodes, m_matchCase, text, lineStart, lineEnd, budget);
    for (qsizetype s = from;;) {
        const Matcher::Outcome outcome = matcher.matchAt(s);
        if (outcome == Matcher::Outcome::GaveUp) {
            *gaveUp = true;
            return std::nullopt;
        }
        if (outcome == Matcher::Outcome::Match) {
            Match m;
            m.range = {s, matcher.end()};
            m.groups[0] = m.range;
            for (int g = 1; g < 10; ++g)
                m.groups[g] = matcher.group(g).value_or(ByteRange{s, s});
            return m;
        }
        if (anchored || s >= lineEnd)
            return std::nullopt;
        char32_t c = 0;
        s += decode(bytes + s, bytes + lineEnd, c);
    }
}

namespace {
// The end of the line that holds position from (its first line-break character, or the end of the text).
qsizetype lineEndFrom(QByteArrayView text, qsizetype from)
{
    while (from < text.size() && !isLineBreak(text[from]))
        ++from;
    return from;
}
// The start of the line after the line break at lineEnd (a CR LF pair is one).
qsizetype nextLineStart(QByteArrayView text, qsizetype lineEnd)
{
    return lineEnd + (text[lineEnd] == '\r' && lineEnd + 1 < text.size() && text[lineEnd + 1] == '\n' ? 2 : 1);
}
// The most steps a line may have from the lines before it, and what the first line has.
constexpr qint64 kCarriedSteps = 1'000'000;
} // namespace

void RegularExpression::budgetLine(Budget &budget, qsizetype from, qsizetype lineEnd)
{
    budget.left = std::min(std::max<qint64>(budget.left, 0), kCarriedSteps) + kStepsPerByte * (lineEnd - from + 1);
}

bool RegularExpression::leaveLine(Budget &budget) const
{
    if (budget.cancel && budget.cancel->load(std::memory_order_relaxed)) {
        m_cancelled = true;
        return false;
    }
    ++m_unsearchedLines;
    budget.left = 0;
    return true;
}

std::optional<RegularExpression::Match> RegularExpression::next(QByteArrayView text, qsizetype from) const
{
    m_unsearchedLines = 0;
    m_cancelled = false;
    const qsizetype n = text.size();
    if (!m_valid || m_tooLong || m_nodes.empty() || from < 0 || from > n)
        return std::nullopt;
    // Between the CR and the LF of a line break: on at the next line.
    if (from > 0 && from < n && text[from - 1] == '\r' && text[from] == '\n')
        ++from;
    qsizetype lineStart = from;
    while (lineStart > 0 && !isLineBreak(text[lineStart - 1]))
        --lineStart;
    Budget budget{kCarriedSteps, 0, m_cancel};
    for (;;) {
        const qsizetype lineEnd = lineEndFrom(text, from);
        budgetLine(budget, from, lineEnd);
        bool gaveUp = false;
        if (std::optional<Match> m = matchInLine(text, lineStart, lineEnd, from, budget, &gaveUp))
            return m;
        if ((gaveUp && !leaveLine(budget)) || lineEnd >= n)
            return std::nullopt;
        from = lineStart = nextLineStart(text, lineEnd);
    }
}

std::vector<RegularExpression::Match> RegularExpression::all(QByteArrayView text) const
{
    std::vector<Match> found;
    forEach(text, [&found](const Match &m) { found.push_back(m); });
    return found;
}

void RegularExpression::forEach(QByteArrayView text, const std::function<void(const Match &)> &visit) const
{
    m_unsearchedLines = 0;
    m_cancelled = false;
    if (!m_valid || m_tooLong || m_nodes.empty())
        return;
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
    Budget budget{kCarriedSteps, 0, m_cancel};
    for (qsizetype lineStart = 0;;) {
        const qsizetype lineEnd = lineEndFrom(text, lineStart);
        budgetLine(budget, lineStart, lineEnd);
        bool gaveUp = false;
        for (qsizetype from = lineStart;;) {
            const std::optional<Match> m = matchInLine(text, lineStart, lineEnd, from, budget, &gaveUp);
            if (!m)
                break;
            visit(*m);
            if (m->range.end > m->range.start) {
                from = m->range.end;
            } else if (m->range.start < lineEnd) {
                char32_t c = 0;
                from = m->range.start + decode(bytes + m->range.start, bytes + lineEnd, c);
            } else {
                break;
            }
        }
        if ((gaveUp && !leaveLine(budget)) || lineEnd >= text.size())
            return;
        lineStart = nextLineStart(text, lineEnd);
    }
}

QByteArray expandReplacement(QByteArrayView replacement, const std::function<QByteArray(int)> &group)
{
    QByteArray out;
    out.reserve(replacement.size());
    const qsizetype n = replacement.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = replacement[i];
        if (c != '\\' || i + 1 == n) {
            out += c;
            continue;
        }
        const char e = replacement[i + 1];
        if (e >= '0' && e <= '9') {
            out += group(e - '0');
            ++i;
            continue;
        }
        char control = 0;
        switch (e) {
        case 'a': control = '\a'; break;
        case 'b': control = '\b'; break;
        case 'f': control = '\f'; break;
        case 'n': control = '\n'; break;
        case 'r': control = '\r'; break;
        case 't': control = '\t'; break;
        case 'v': control = '\v'; break;
        case '\\': control = '\\'; break;
        default: break;
        }
        if (control) {
            out += control;
            ++i;
        } else {
            out += c; // the backslash stays; the next character is read as itself
        }
    }
    return out;
}

namespace {

// The new text of the span of replacements [first, last): its size reckoned first, so that it is written
// into one buffer.
QByteArray spanText(QByteArrayView text, qsizetype offset, const Replacement *first, const Replacement *last)
{
    if (first == last)
        return {};
    const qsizetype spanStart = first->range.start;
    qsizetype size = (last - 1)->range.end - spanStart;
    for (const Replacement *r = first; r != last; ++r)
        size += r->text.size() - (r->range.end - r->range.start);
    QByteArray span(size, Qt::Uninitialized);
    char *out = span.data();
    const char *in = text.data() - offset;
    qsizetype at = spanStart;
    for (const Replacement *r = first; r != last; ++r) {
        const qsizetype kept = r->range.start - at;
        std::memcpy(out, in + at, size_t(kept));
        out += kept;
        std::memcpy(out, r->text.constData(), size_t(r->text.size()));
        out += r->text.size();
        at = r->range.end;
    }
    return span;
}

} // namespace

QByteArray replacedSpan(QByteArrayView text, qsizetype offset, const std::vector<Replacement> &replacements)
{
    return spanText(text, offset, replacements.data(), replacements.data() + replacements.size());
}

std::vector<Replacement> replacedPieces(QByteArrayView text, qsizetype offset,
                                        const std::vector<Replacement> &replacements, qsizetype pieceBytes)
{
    std::vector<Replacement> pieces;
    const Replacement *const end = replacements.data() + replacements.size();
    for (const Replacement *first = replacements.data(); first != end;) {
        const Replacement *last = first + 1;
        while (last != end && last->range.end - first->range.start <= pieceBytes)
            ++last;
        pieces.push_back({{first->range.start, (last - 1)->range.end}, spanText(text, offset, first, last)});
        first = last;
    }
    return pieces;
}

} // namespace FindText
