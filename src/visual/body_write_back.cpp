#include "visual/body_write_back.h"

#include "markup/html_tokens.h"
#include "markup/page_tags.h"
#include "visual/sync.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <optional>

using markup::decodeHtmlText;
using markup::HtmlAttribute;
using markup::HtmlToken;
using markup::HtmlTokenizer;
using markup::isHtmlSpace;
using markup::isLooseSpaceAfterBody;
using markup::normalizeLineEnds;
using markup::PageTags;
using markup::scanPageTags;
using markup::tagAttributes;
using markup::tagName;
using markup::tagNameIs;

namespace {

// ---------------------------------------------------------------------------------------------------------
// Token sequences

bool oneOfNames(const QString &name, std::initializer_list<const char *> names)
{
    for (const char *n : names)
        if (name == QLatin1String(n))
            return true;
    return false;
}

QChar asciiLowerChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') ? QChar(char16_t(u + 32)) : c;
}

// Values indexed from 0 on, of which only those from base() on are kept: on a long body the ones the
// alignment has gone well past are dropped, so that memory and time follow the part near the change.
// Reading a dropped value notes the loss in *lost: the write-back is then done again, keeping everything.
template <typename T> class Windowed {
public:
    Windowed(T fill, bool *lost) : m_fill(std::move(fill)), m_lost(lost) {}

    int base() const { return m_base; }
    int end() const { return m_base + int(m_items.size()); }
    bool empty() const { return m_items.empty(); }
    const T &back() const { return m_items.back(); }
    const T &get(int k) const
    {
        if (k < m_base) {
            *m_lost = true;
            return m_fill;
        }
        return k < end() ? m_items[std::size_t(k - m_base)] : m_fill;
    }
    T &slot(int k)
    {
        if (k < m_base) {
            *m_lost = true;
            m_scratch = m_fill;
            return m_scratch;
        }
        if (k == end())
            m_items.push_back(m_fill);
        else if (k > end())
            m_items.resize(std::size_t(k - m_base + 1), m_fill);
        return m_items[std::size_t(k - m_base)];
    }
    void push_back(T value) { m_items.push_back(std::move(value)); }
    // Drops the values before k, a block at a time; whether it did.
    bool dropBefore(int k)
    {
        constexpr int kBlock = 8192;
        k = std::min(k, end());
        if (k - m_base < kBlock)
            return false;
        m_items.erase(m_items.begin(), m_items.begin() + (k - m_base));
        m_base = k;
        return true;
    }
    // The kept values.
    typename std::vector<T>::const_iterator begin() const { return m_items.begin(); }
    typename std::vector<T>::const_iterator endIt() const { return m_items.end(); }

private:
    std::vector<T> m_items;
    int m_base = 0;
    T m_fill;
    T m_scratch;
    bool *m_lost;
};

// The tokens of one text, read as far as they are asked for, with their meanings worked out when first
// needed. Positions are those of the whole text.
class TokenSeq {
public:
    // Tokens read from position from (which begins a token read in data state).
    TokenSeq(QStringView text, qsizetype from, bool source, bool *lost)
        : m_text(text), m_source(source), m_tokenizer(text, from), m_tokens(droppedToken(), lost),
          m_keys(QString(), lost), m_lost(lost)
    {
    }

    // A given list of tokens, of a text given later (setText).
    TokenSeq(QStringView text, const std::vector<HtmlToken> &tokens, bool *lost)
        : m_text(text), m_source(false), m_tokenizer(text, text.size()), m_tokens(droppedToken(), lost), m_done(true),
          m_keys(QString(), lost), m_lost(lost)
    {
        for (const HtmlToken &t : tokens)
            m_tokens.push_back(t);
    }
    void setText(QStringView text) { m_text = text; }

    // Whether token k exists (reading on to it).
    bool has(int k) const
    {
        while (!m_done && m_tokens.end() <= k)
            readOne();
        return k >= 0 && k < m_tokens.end();
    }
    // The number of tokens (reading them all).
    int size() const
    {
        while (!m_done)
            readOne();
        return m_tokens.end();
    }
    // The first token that ends after pos (size() when none does).
    int firstEndingAfter(qsizetype pos) const
    {
        while (!m_done && (m_tokens.empty() || m_tokens.back().end <= pos))
            readOne();
        if (m_tokens.base() > 0 && pos < m_droppedEnd)
            *m_lost = true;
        const auto it = std::upper_bound(m_tokens.begin(), m_tokens.endIt(), pos,
                                         [](qsizetype p, const HtmlToken &t) { return p < t.end; });
        return m_tokens.base() + int(it - m_tokens.begin());
    }
    // Drops the tokens before k (they are not read again).
    void dropBefore(int k)
    {
        k = std::min(k, m_tokens.end());
        if (k <= m_tokens.base())
            return;
        const qsizetype lastEnd = m_tokens.get(k - 1).end;
        if (m_tokens.dropBefore(k)) {
            m_droppedEnd = lastEnd;
            m_keys.dropBefore(k);
        }
    }
    // Token k, which has(k) must have read.
    const HtmlToken &at(int k) const { return m_tokens.get(k); }
    QStringView text() const { return m_text; }
    QStringView raw(int k) const
    {
        const HtmlToken &t = at(k);
        return m_text.sliced(t.start, t.end - t.start);
    }
    bool isText(int k) const { return at(k).kind == HtmlToken::Kind::Text; }
    // The source: where the parser leaves the body (its first body or html end tag), once read; -1 before.
    qsizetype afterBody() const { return m_afterBody; }

    // A text right after a pre, listing or textarea start tag, whose first line end the parser drops.
    bool dropsFirstLineEnd(int k) const
    {
        if (!m_source || k == 0 || !isText(k) || at(k - 1).kind != HtmlToken::Kind::StartTag)
            return false;
        const HtmlToken &tag = at(k - 1);
        return tagNameIs(m_text, tag, "pre") || tagNameIs(m_text, tag, "listing") || tagNameIs(m_text, tag, "textarea");
    }

    // The text of a text token as the page holds it; rawStarts[d] is where character d begins in the
    // text (relative to contentStart(k)).
    QString decodedText(int k, std::vector<qsizetype> *rawStarts = nullptr) const
    {
        const HtmlToken &t = at(k);
        const QStringView content = m_text.sliced(t.nameStart, t.nameEnd - t.nameStart);
        QString decoded = (t.textKind == HtmlToken::TextKind::Data || t.textKind == HtmlToken::TextKind::RcData)
            ? decodeHtmlText(content, false, rawStarts)
            : normalizeLineEnds(content, rawStarts);
        if (dropsFirstLineEnd(k) && decoded.startsWith(QLatin1Char('\n'))) {
            decoded.remove(0, 1);
            if (rawStarts)
                rawStarts->erase(rawStarts->begin());
        }
        return decoded;
    }
    qsizetype contentStart(int k) const { return at(k).nameStart; }

    const QString &key(int k) const
    {
        QString &key = m_keys.slot(k);
        if (key.isNull())
            key = computeKey(k);
        return key;
    }

    QString name(int k) const { return tagName(m_text, at(k)); }
    bool hasAttributes(int k) const { return !tagAttributes(m_text, at(k)).empty(); }

    // Running on over text identical to another's (Alignment::mirror): whether exactly the tokens before
    // k were read, whether the next is read in data state, and where it starts.
    bool readExactly(int k) const { return m_tokens.end() == k; }
    bool nextInData() const { return m_tokenizer.inData(); }
    qsizetype readPosition() const { return m_tokenizer.position(); }
    // Takes other's tokens [from, to), read from text identical to this one's shift characters further on,
    // as its own next tokens, and reads on from where they end.
    void takeMirrored(const TokenSeq &other, int from, int to, qsizetype shift)
    {
        for (int k = from; k < to; ++k) {
            HtmlToken t = other.at(k);
            t.start = int(t.start + shift);
            t.end = int(t.end + shift);
            t.nameStart = int(t.nameStart + shift);
            t.nameEnd = int(t.nameEnd + shift);
            m_tokens.push_back(t);
        }
        m_tokenizer = HtmlTokenizer(m_text, m_tokens.back().end);
    }

    // Whether text token k, after the body, is white space next to a body or html end tag.
    bool looseSpaceAfterBody(int k) const
    {
        has(k + 1);
        std::vector<HtmlToken> around;
        const int first = std::max(k - 1, 0);
        for (int n = first; n <= k + 1 && has(n); ++n)
            around.push_back(at(n));
        return isLooseSpaceAfterBody(m_text, around, std::size_t(k - first));
    }

private:
    static HtmlToken droppedToken()
    {
        HtmlToken t;
        t.kind = HtmlToken::Kind::Ignored;
        return t;
    }

    void readOne() const
    {
        HtmlToken t;
        if (!m_tokenizer.next(t)) {
            m_done = true;
            return;
        }
        if (m_source && m_afterBody < 0 && t.kind == HtmlToken::Kind::EndTag
            && (tagNameIs(m_text, t, "body") || tagNameIs(m_text, t, "html")))
            m_afterBody = t.start;
        m_tokens.push_back(t);
    }

    QString computeKey(int k) const
    {
        const HtmlToken &t = at(k);
        switch (t.kind) {
        case HtmlToken::Kind::Text: return QLatin1Char('T') + decodedText(k);
        case HtmlToken::Kind::StartTag: {
            QString key = QLatin1Char('<') + name(k);
            QStringList seen;
            for (const HtmlAttribute &a : tagAttributes(m_text, t)) {
                QString attrName = m_text.sliced(a.nameStart, a.nameEnd - a.nameStart).toString();
                for (QChar &c : attrName)
                    c = asciiLowerChar(c);
                if (seen.contains(attrName))
                    continue; // the parser keeps the first of two attributes of one name
                seen.append(attrName);
                key += QChar(1);
                key += attrName;
                key += QLatin1Char('=');
                key += decodeHtmlText(m_text.sliced(a.valueStart, a.valueEnd - a.valueStart), true);
            }
            return key;
        }
        case HtmlToken::Kind::EndTag: return QLatin1Char('/') + name(k);
        case HtmlToken::Kind::Comment:
            return QLatin1Char('!') + normalizeLineEnds(m_text.sliced(t.nameStart, t.nameEnd - t.nameStart));
        case HtmlToken::Kind::Doctype:
        case HtmlToken::Kind::Ignored: break;
        }
        return QStringLiteral("\x02") + QString::number(k); // matches nothing
    }

    QStringView m_text;
    bool m_source;
    mutable HtmlTokenizer m_tokenizer;
    mutable Windowed<HtmlToken> m_tokens;
    mutable bool m_done = false;
    mutable qsizetype m_afterBody = -1;
    qsizetype m_droppedEnd = 0; // where the last dropped token ended
    mutable Windowed<QString> m_keys;
    bool *m_lost;
};

// The length of the common start of two texts.
qsizetype commonStart(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    constexpr qsizetype kChunk = 4096;
    qsizetype p = 0;
    while (p + kChunk <= n && a.sliced(p, kChunk) == b.sliced(p, kChunk))
        p += kChunk;
    while (p < n && a[p] == b[p])
        ++p;
    return p;
}

// The length of the common end of two texts, at most limit.
qsizetype commonEnd(QStringView a, QStringView b, qsizetype limit)
{
    constexpr qsizetype kChunk = 4096;
    qsizetype s = 0;
    while (s + kChunk <= limit && a.sliced(a.size() - s - kChunk, kChunk) == b.sliced(b.size() - s - kChunk, kChunk))
        s += kChunk;
    while (s < limit && a[a.size() - 1 - s] == b[b.size() - 1 - s])
        ++s;
    return s;
}

// ---------------------------------------------------------------------------------------------------------
// Alignment of the source body's tokens (S) with the recorded body's tokens (A)

class Alignment {
public:
    // windowed: the tokens passed on the way to the change may be dropped (see advanceBefore).
    Alignment(TokenSeq &s, TokenSeq &a, bool windowed, bool *lost)
        : S(s), A(a), m_windowed(windowed), m_aToS(-1, lost), m_sToA(-1, lost), m_weak(-1, lost)
    {
    }

    // Aligns the tokens of A that end before position pos of A's text. When windowed, only the last few
    // thousand tokens on each side are kept.
    void advanceBefore(qsizetype pos) { run(kNoLimit, pos); }
    // Aligns the tokens until A's token limit and a little beyond, so that the tokens around it are
    // placed as well.
    void finish(int limit) { run(limit, -1); }

    int sourceOf(int j) const { return j >= 0 ? m_aToS.get(j) : -1; }
    int recordedOf(int i) const { return i >= 0 ? m_sToA.get(i) : -1; }
    // Whether token j of A was aligned (matched or found to match nothing); past the limit it was not.
    bool known(int j) const { return m_reachedEnd || j < m_endA; }

    // Whether an unmatched token of A can stand there without a counterpart in the source: an end tag or
    // a start tag the parser implies (tbody, colgroup, tr, an empty p for a stray "</p>", br for "</br>").
    bool softInA(int j) const
    {
        const HtmlToken t = A.at(j);
        if (t.kind == HtmlToken::Kind::EndTag)
            return true;
        if (t.kind == HtmlToken::Kind::StartTag && !A.hasAttributes(j))
            return oneOfNames(A.name(j), {"tbody", "colgroup", "tr", "p", "br"});
        return false;
    }
    // Whether an unmatched token of the source has no part in the body the parser builds: an end tag, a
    // doctype, a landmark or table tag the body ignores, and comments and white space after the body.
    bool softInS(int i) const
    {
        const HtmlToken t = S.at(i);
        const bool afterBody = S.afterBody() >= 0 && t.start >= S.afterBody();
        switch (t.kind) {
        case HtmlToken::Kind::EndTag:
        case HtmlToken::Kind::Doctype:
        case HtmlToken::Kind::Ignored: return true;
        case HtmlToken::Kind::StartTag:
            return oneOfNames(S.name(i),
                              {"html", "head", "body", "caption", "col", "colgroup", "tbody", "td", "tfoot", "th",
                               "thead", "tr", "frame"});
        case HtmlToken::Kind::Comment: return afterBody;
        case HtmlToken::Kind::Text: return afterBody && S.looseSpaceAfterBody(i);
        }
        return false;
    }
    // The landmarks a replaced span keeps: those before the body's content ("</head>", a body start tag
    // ...) go before the new text, those that close it after.
    enum class Landmark { None, Opening, Closing };
    Landmark landmark(int i) const
    {
        const HtmlToken t = S.at(i);
        if (t.kind == HtmlToken::Kind::Doctype)
            return Landmark::Opening;
        if (t.kind == HtmlToken::Kind::StartTag && oneOfNames(S.name(i), {"html", "head", "body"}))
            return Landmark::Opening;
        if (t.kind == HtmlToken::Kind::EndTag && S.name(i) == QLatin1String("head"))
            return Landmark::Opening;
        if (t.kind == HtmlToken::Kind::EndTag && oneOfNames(S.name(i), {"body", "html"}))
            return Landmark::Closing;
        if (softInS(i) && S.afterBody() >= 0 && t.start >= S.afterBody())
            return Landmark::Closing;
        return Landmark::None;
    }

private:
    bool equal(int i, int j) const
    {
        const HtmlToken s = S.at(i), a = A.at(j);
        if (s.kind != a.kind)
            return false;
        if (s.kind == HtmlToken::Kind::Doctype || s.kind == HtmlToken::Kind::Ignored)
            return false;
        if (s.textKind == a.textKind && !S.dropsFirstLineEnd(i) && S.raw(i) == A.raw(j))
            return true;
        return S.key(i) == A.key(j);
    }
    // A token common enough that a match of it alone proves little.
    bool weak(int j) const
    {
        signed char &known = m_weak.slot(j);
        if (known < 0)
            known = computeWeak(j) ? 1 : 0;
        return known == 1;
    }
    bool computeWeak(int j) const
    {
        const HtmlToken t = A.at(j);
        if (t.kind == HtmlToken::Kind::EndTag)
            return true;
        if (t.kind == HtmlToken::Kind::StartTag)
            return !A.hasAttributes(j);
        if (t.kind == HtmlToken::Kind::Text) {
            const QStringView raw = A.raw(j);
            return raw.size() <= 3 || std::all_of(raw.begin(), raw.end(), isHtmlSpace);
        }
        return false;
    }
    bool confirmed(int i, int j) const
    {
        if (!weak(j))
            return true;
        const int i2 = i + 1, j2 = j + 1;
        const bool sMore = S.has(i2), aMore = A.has(j2);
        if (!sMore || !aMore)
            return !sMore && !aMore;
        return equal(i2, j2) || A.at(j2).kind == HtmlToken::Kind::EndTag || S.at(i2).kind == HtmlToken::Kind::EndTag;
    }

    void match(int i, int j)
    {
        m_aToS.slot(j) = i;
        m_sToA.slot(i) = j;
    }

    static constexpr int kNoLimit = 1 << 29;
    // Tokens kept behind the alignment's place when windowed.
    static constexpr int kKeep = 4096;

    // Goes on from where the last run stopped, up to A's token limit (and 256 beyond), or with pausePos,
    // to the first token of A that does not end before it.
    void run(int limit, qsizetype pausePos)
    {
        int &i = m_i, &j = m_j;
        while (!m_stopped && S.has(i) && A.has(j) && j <= limit + 256) {
            if (pausePos >= 0) {
                if (A.at(j).end >= pausePos)
                    return;
                if (m_windowed && ++m_steps - m_stepsAtDrop >= 1024) {
                    m_stepsAtDrop = m_steps;
                    dropBehind();
                }
            }
            if (equal(i, j)) {
                match(i, j);
                ++i;
                ++j;
                if (pausePos >= 0 && m_windowed)
                    mirror(pausePos);
                continue;
            }
            // A token or two the parser added (only in A) or ignored (only in the source) is the common
            // case: try those steps first.
            bool found = false;
            for (int d = 1; d <= 2 && !found; ++d) {
                for (int dj = d; dj >= 0 && !found; --dj) {
                    const int di = d - dj;
                    if (S.has(i + di) && A.has(j + dj) && equal(i + di, j + dj) && confirmed(i + di, j + dj)) {
                        i += di;
                        j += dj;
                        found = true;
                    }
                }
            }
            if (!found && !resync(i, j)) {
                m_stopped = true; // the rest stays unmatched
                break;
            }
        }
        // Past the limit the tokens were not looked at; where a side ran out, or nothing matched any more,
        // the rest of A matches nothing.
        m_endA = j;
        m_reachedEnd = !(S.has(i) && A.has(j) && j > limit + 256);
    }

    // The best alignment of the next tokens on both sides (a common subsequence in which a distinctive
    // token counts four times a common one); its first matches are taken. False: nothing matches.
    bool resync(int &i, int &j)
    {
        constexpr int kWindow = 40;
        int n = 0, m = 0;
        while (n < kWindow && S.has(i + n))
            ++n;
        while (m < kWindow && A.has(j + m))
            ++m;
        std::vector<int> best(std::size_t((n + 1) * (m + 1)), 0);
        const auto at = [&](int a, int b) -> int & { return best[std::size_t(a * (m + 1) + b)]; };
        std::vector<signed char> same(std::size_t(n * m), 0);
        for (int a = n - 1; a >= 0; --a) {
            for (int b = m - 1; b >= 0; --b) {
                int v = std::max(at(a + 1, b), at(a, b + 1));
                if (equal(i + a, j + b)) {
                    same[std::size_t(a * m + b)] = 1;
                    v = std::max(v, (weak(j + b) ? 1 : 4) + at(a + 1, b + 1));
                }
                at(a, b) = v;
            }
        }
        if (at(0, 0) == 0)
            return false;
        // Take the matches of the first half of the window (all of it where a side ends there).
        const int takeS = n < kWindow ? n : kWindow / 2;
        const int takeA = m < kWindow ? m : kWindow / 2;
        int a = 0, b = 0, lastA = -1, lastB = -1;
        while (a < n && b < m) {
            if (same[std::size_t(a * m + b)] && at(a, b) == (weak(j + b) ? 1 : 4) + at(a + 1, b + 1)) {
                if (lastA >= 0 && (a >= takeS || b >= takeA))
                    break;
                match(i + a, j + b);
                lastA = a;
                lastB = b;
                ++a;
                ++b;
            } else if (at(a + 1, b) >= at(a, b + 1)) {
                ++a;
            } else {
                ++b;
            }
        }
        i += lastA + 1;
        j += lastB + 1;
        return true;
    }

    // Where both texts go on with the same characters from where both tokenizers stand in data state,
    // the source's tokens stand for the recorded body's as well: each matches its copy, as equal() would
    // match them, and the recorded body is not read there.
    void mirror(qsizetype pausePos)
    {
        constexpr qsizetype kMinRun = 256;   // shorter runs go the ordinary way
        constexpr qsizetype kLookahead = 64; // how far past a token the tokenizer may look to end it
        if (m_mirrorRest > 0) {
            --m_mirrorRest;
            return;
        }
        if (!S.readExactly(m_i) || !A.readExactly(m_j) || !S.nextInData() || !A.nextInData())
            return;
        const qsizetype x = S.readPosition(), y = A.readPosition();
        const qsizetype most = std::min(S.text().size() - x, pausePos - y);
        const qsizetype same = most < kMinRun ? 0 : commonStart(S.text().sliced(x, most), A.text().sliced(y, most));
        if (same < kMinRun) {
            m_mirrorRest = 16;
            return;
        }
        int count = 0, taken = 0;
        while (S.has(m_i + count)) {
            const HtmlToken &t = S.at(m_i + count);
            if (t.end + kLookahead > x + same || t.kind == HtmlToken::Kind::Doctype
                || t.kind == HtmlToken::Kind::Ignored || S.dropsFirstLineEnd(m_i + count))
                break;
            ++count;
            if (S.nextInData())
                taken = count; // the recorded body's tokenizer can start again after it
        }
        if (taken == 0)
            return;
        A.takeMirrored(S, m_i, m_i + taken, y - x);
        for (int k = 0; k < taken; ++k)
            match(m_i + k, m_j + k);
        m_i += taken;
        m_j += taken;
        m_steps += taken;
    }

    void dropBehind()
    {
        const int i = m_i - kKeep, j = m_j - kKeep;
        if (i <= 0 || j <= 0)
            return;
        S.dropBefore(i);
        A.dropBefore(j);
        m_sToA.dropBefore(i);
        m_aToS.dropBefore(j);
        m_weak.dropBefore(j);
    }

    TokenSeq &S;
    TokenSeq &A;
    bool m_windowed;
    int m_i = 0, m_j = 0;
    int m_steps = 0, m_stepsAtDrop = 0;
    int m_mirrorRest = 0;
    bool m_stopped = false;
    Windowed<int> m_aToS, m_sToA;
    mutable Windowed<signed char> m_weak;
    int m_endA = 0;
    bool m_reachedEnd = false;
};

// ---------------------------------------------------------------------------------------------------------
// The difference of the recorded and the current body, by tokens

struct Hunk {
    int a0, a1; // A tokens [a0, a1) ...
    int b0, b1; // ... became B tokens [b0, b1)
};

// Myers' difference of two token lists by their text; nullopt when they differ in more than maxEdits
// tokens.
std::optional<std::vector<Hunk>> tokenDiff(const TokenSeq &A, int a0, int a1, const TokenSeq &B, int b0, int b1,
                                           int maxEdits)
{
    const int n = a1 - a0, m = b1 - b0;
    std::vector<size_t> ha(static_cast<std::size_t>(n)), hb(static_cast<std::size_t>(m));
    for (int k = 0; k < n; ++k)
        ha[std::size_t(k)] = qHash(A.raw(a0 + k));
    for (int k = 0; k < m; ++k)
        hb[std::size_t(k)] = qHash(B.raw(b0 + k));
    const auto same = [&](int x, int y) {
        return ha[std::size_t(x)] == hb[std::size_t(y)] && A.raw(a0 + x) == B.raw(b0 + y);
    };
    const int maxD = std::min(n + m, maxEdits);
    const int offset = maxD + 1;
    std::vector<int> v(std::size_t(2 * maxD + 3), 0);
    std::vector<std::vector<int>> trace;
    int dFound = -1;
    for (int d = 0; d <= maxD && dFound < 0; ++d) {
        trace.push_back(v);
        for (int k = -d; k <= d; k += 2) {
            int x;
            if (k == -d || (k != d && v[std::size_t(offset + k - 1)] < v[std::size_t(offset + k + 1)]))
                x = v[std::size_t(offset + k + 1)];
            else
                x = v[std::size_t(offset + k - 1)] + 1;
            int y = x - k;
            while (x < n && y < m && same(x, y)) {
                ++x;
                ++y;
            }
            v[std::size_t(offset + k)] = x;
            if (x >= n && y >= m) {
                dFound = d;
                break;
            }
        }
    }
    if (dFound < 0)
        return std::nullopt;

    // Walk back through the trace: each round added one edit, a deletion of A[x] or an insertion of B[y]
    // at the point (x, y) before it.
    struct Step {
        bool deletion;
        int x, y;
    };
    std::vector<Step> steps;
    int x = n, y = m;
    for (int d = dFound; d > 0; --d) {
        const std::vector<int> &pv = trace[std::size_t(d)];
        const int k = x - y;
        const int prevK =
            (k == -d || (k != d && pv[std::size_t(offset + k - 1)] < pv[std::size_t(offset + k + 1)])) ? k + 1 : k - 1;
        const int prevX = pv[std::size_t(offset + prevK)];
        const int prevY = prevX - prevK;
        while (x > prevX && y > prevY) {
            --x;
            --y;
        }
        steps.push_back({x != prevX, prevX, prevY});
        x = prevX;
        y = prevY;
    }
    std::reverse(steps.begin(), steps.end());

    // Edits with no common token between them make one hunk.
    std::vector<Hunk> hunks;
    for (const Step &st : steps) {
        if (hunks.empty() || hunks.back().a1 != a0 + st.x || hunks.back().b1 != b0 + st.y)
            hunks.push_back({a0 + st.x, a0 + st.x, b0 + st.y, b0 + st.y});
        if (st.deletion)
            ++hunks.back().a1;
        else
            ++hunks.back().b1;
    }
    return hunks;
}

// ---------------------------------------------------------------------------------------------------------

// A token right after which the parser closes the element that endTag (an optional end tag) ends, so
// that the end tag can be left out before it.
bool closes(const QString &endName, const HtmlToken &next, const QString &nextName)
{
    if (next.kind == HtmlToken::Kind::EndTag)
        return oneOfNames(endName,
                          {"p", "li", "dd", "dt", "option", "optgroup", "td", "th", "tr", "tbody", "thead", "tfoot"});
    if (next.kind != HtmlToken::Kind::StartTag)
        return false;
    if (endName == QLatin1String("p"))
        return oneOfNames(nextName,
                          {"address", "article", "aside",    "blockquote", "center", "details", "dialog",  "dir",
                           "div",     "dl",      "fieldset", "figcaption", "figure", "footer",  "form",    "h1",
                           "h2",      "h3",      "h4",       "h5",         "h6",     "header",  "hgroup",  "hr",
                           "main",    "menu",    "nav",      "ol",         "p",      "pre",     "section", "summary",
                           "ul",      "listing", "li",       "dd",         "dt"});
    if (endName == QLatin1String("li"))
        return nextName == QLatin1String("li");
    if (endName == QLatin1String("dd") || endName == QLatin1String("dt"))
        return oneOfNames(nextName, {"dd", "dt"});
    if (endName == QLatin1String("option"))
        return oneOfNames(nextName, {"option", "optgroup"});
    if (endName == QLatin1String("optgroup"))
        return nextName == QLatin1String("optgroup");
    if (endName == QLatin1String("td") || endName == QLatin1String("th"))
        return oneOfNames(nextName, {"td", "th", "tr", "tbody", "thead", "tfoot"});
    if (endName == QLatin1String("tr"))
        return oneOfNames(nextName, {"tr", "tbody", "thead", "tfoot"});
    if (oneOfNames(endName, {"tbody", "thead", "tfoot"}))
        return oneOfNames(nextName, {"tbody", "thead", "tfoot"});
    return false;
}

// A position in a token list: before token tok (offset 0), or inside text token tok at offset characters
// of its text.
struct Pos {
    int tok = 0;
    qsizetype offset = 0;
};

QString withCrLf(const QString &text)
{
    if (!text.contains(QLatin1Char('\n')))
        return text;
    QString out;
    out.reserve(text.size() + text.count(QLatin1Char('\n')));
    for (const QChar c : text) {
        if (c == QLatin1Char('\n'))
            out += QLatin1Char('\r');
        out += c;
    }
    return out;
}

struct Edit {
    qsizetype from, to; // in the source
    QString text;
};

class WriteBack {
public:
    // windowed: on the way to the change only the tokens near the alignment's place are kept; lost()
    // then tells whether a dropped one was needed after all.
    WriteBack(const QString &source, const QString &recorded, const BodyChange &change, bool windowed)
        : m_source(source), m_recorded(recorded), m_change(change), m_tags(scanPageTags(source, true)),
          S(source, m_tags.contentStart, true, &m_lost), A(recorded, 0, false, &m_lost),
          m_align(S, A, windowed, &m_lost), B(QStringView(), readCurrent(), &m_lost)
    {
        B.setText(m_current);
        const qsizetype lf = source.indexOf(QLatin1Char('\n'), m_tags.contentStart);
        const qsizetype anyLf = lf >= 0 ? lf : source.indexOf(QLatin1Char('\n'));
        m_crlf = anyLf > 0 && source.at(anyLf - 1) == QLatin1Char('\r');
    }

    bool lost() const { return m_lost; }

    std::optional<std::vector<Edit>> edits()
    {
        // Common tokens at both ends of the changed part, then the difference of the rest.
        int a0 = m_aFrom, b0 = 0, a1 = m_aTo, b1 = B.size();
        while (a0 < a1 && b0 < b1 && A.raw(a0) == B.raw(b0)) {
            ++a0;
            ++b0;
        }
        while (a1 > a0 && b1 > b0 && A.raw(a1 - 1) == B.raw(b1 - 1)) {
            --a1;
            --b1;
        }
        if (a0 == a1 && b0 == b1)
            return std::vector<Edit>();
        std::vector<Hunk> hunks;
        if (auto diff = tokenDiff(A, a0, a1, B, b0, b1, 2000))
            hunks = std::move(*diff);
        else
            hunks.push_back({a0, a1, b0, b1});
        int limit = 0;
        for (const Hunk &h : hunks)
            limit = std::max(limit, h.a1);
        m_align.finish(limit);

        std::vector<Edit> result;
        std::vector<Hunk> placed;
        for (Hunk hunk : hunks) {
            std::optional<Edit> edit = place(hunk);
            // A region that meets the one before it in the source is written together with it.
            while (edit && !result.empty() && edit->from < result.back().to) {
                hunk = {placed.back().a0, hunk.a1, placed.back().b0, hunk.b1};
                result.pop_back();
                placed.pop_back();
                edit = place(hunk);
            }
            if (!edit)
                return std::nullopt;
            result.push_back(*edit);
            placed.push_back(hunk);
        }
        return result;
    }

private:
    // Where a position of B lies in its text.
    qsizetype rawAtB(Pos p) const
    {
        if (!B.has(p.tok))
            return m_bEnd;
        if (p.offset == 0)
            return B.at(p.tok).start;
        std::vector<qsizetype> starts;
        B.decodedText(p.tok, &starts);
        return B.contentStart(p.tok) + starts[std::size_t(p.offset)];
    }

    std::optional<Edit> place(const Hunk &hunk)
    {
        // Inside a changed text, only the changed characters count.
        const bool textStart = hunk.a0 < hunk.a1 && hunk.b0 < hunk.b1 && A.isText(hunk.a0) && B.isText(hunk.b0);
        const bool textEnd = hunk.a0 < hunk.a1 && hunk.b0 < hunk.b1 && A.isText(hunk.a1 - 1) && B.isText(hunk.b1 - 1);
        QString aFirst, bFirst, aLast, bLast;
        qsizetype prefix = 0, suffix = 0;
        if (textStart) {
            aFirst = A.decodedText(hunk.a0);
            bFirst = B.decodedText(hunk.b0);
            const qsizetype limit = std::min(aFirst.size(), bFirst.size());
            while (prefix < limit && aFirst[prefix] == bFirst[prefix])
                ++prefix;
            if (prefix > 0 && aFirst[prefix - 1].isHighSurrogate())
                --prefix;
        }
        if (textEnd) {
            aLast = A.decodedText(hunk.a1 - 1);
            bLast = B.decodedText(hunk.b1 - 1);
            qsizetype limit = std::min(aLast.size(), bLast.size());
            if (hunk.a1 - 1 == hunk.a0)
                limit = std::min(limit, aLast.size() - prefix);
            if (hunk.b1 - 1 == hunk.b0)
                limit = std::min(limit, bLast.size() - prefix);
            while (suffix < limit && aLast[aLast.size() - 1 - suffix] == bLast[bLast.size() - 1 - suffix])
                ++suffix;
            if (suffix > 0 && aLast[aLast.size() - suffix].isLowSurrogate())
                --suffix;
        }

        // Widen the changed characters until both ends fall between whole characters of the source (a
        // reference standing for two characters is not split).
        const auto at = [](int tok, qsizetype offset, qsizetype length) {
            if (offset <= 0)
                return Pos{tok, 0};
            if (offset >= length)
                return Pos{tok + 1, 0};
            return Pos{tok, offset};
        };
        for (;;) {
            const Pos aStart = textStart ? at(hunk.a0, prefix, aFirst.size()) : Pos{hunk.a0, 0};
            const Pos bStart = textStart ? at(hunk.b0, prefix, bFirst.size()) : Pos{hunk.b0, 0};
            const Pos aEnd = textEnd ? at(hunk.a1 - 1, aLast.size() - suffix, aLast.size()) : Pos{hunk.a1, 0};
            const Pos bEnd = textEnd ? at(hunk.b1 - 1, bLast.size() - suffix, bLast.size()) : Pos{hunk.b1, 0};
            const SourcePlace s0 = sourceAt(aStart, true);
            const SourcePlace s1 = sourceAt(aEnd, false);
            if (s0.splitsCharacter) {
                --prefix;
                continue;
            }
            if (s1.splitsCharacter) {
                --suffix;
                continue;
            }
            if (!s0.ok || !s1.ok)
                return std::nullopt;
            return makeEdit(aStart, aEnd, bStart, bEnd, s0, std::max(s0.pos, s1.pos));
        }
    }

    struct SourcePlace {
        bool ok = false;
        bool splitsCharacter = false; // inside a character of the source
        qsizetype pos = 0;            // in the source
        std::vector<int> pending;     // A tokens the parser added before the position
    };
    // Where a position of A lies in the source.
    SourcePlace sourceAt(Pos p, bool isStart) const
    {
        SourcePlace place;
        if (p.offset > 0) {
            const int i = m_align.sourceOf(p.tok);
            if (i < 0)
                return place;
            std::vector<qsizetype> starts;
            const QString sText = S.decodedText(i, &starts);
            if (p.offset >= sText.size())
                return place;
            if (starts[std::size_t(p.offset)] == starts[std::size_t(p.offset - 1)]) {
                place.splitsCharacter = true;
                return place;
            }
            place.ok = true;
            place.pos = S.contentStart(i) + starts[std::size_t(p.offset)];
            return place;
        }
        // Between the matched tokens around it, where the tokens in between (a gap) must all be ones the
        // parser adds or ignores.
        int jp = p.tok - 1;
        while (jp >= 0 && m_align.sourceOf(jp) < 0)
            --jp;
        int jn = p.tok;
        while (A.has(jn) && m_align.sourceOf(jn) < 0) {
            if (!m_align.known(jn))
                return place;
            ++jn;
        }
        const int ip = jp >= 0 ? m_align.sourceOf(jp) : -1;
        const int in = A.has(jn) ? m_align.sourceOf(jn) : S.size();
        for (int j = jp + 1; j < jn; ++j)
            if (!m_align.softInA(j))
                return place;
        for (int i = ip + 1; i < in; ++i)
            if (!m_align.softInS(i))
                return place;
        qsizetype pos = ip >= 0 ? S.at(ip).end : m_tags.contentStart;
        if (isStart && p.tok == jn) {
            // New content after the landmarks that open the body ("</head>", a body tag), before the
            // ones that close it.
            for (int i = ip + 1; i < in && m_align.landmark(i) == Alignment::Landmark::Opening; ++i)
                pos = S.at(i).end;
        }
        for (int j = jp + 1; j < p.tok; ++j)
            place.pending.push_back(j);
        place.ok = true;
        place.pos = pos;
        return place;
    }

    std::optional<Edit> makeEdit(Pos aStart, Pos aEnd, Pos bStart, Pos bEnd, const SourcePlace &start, qsizetype s1)
    {
        const qsizetype s0 = start.pos;
        // Tokens of A inside the region that match nothing must be ones the parser adds; the source's
        // tokens inside the span must be matched inside the region or be ones the parser ignores.
        const int aFirst = aStart.tok, aLast = aEnd.offset > 0 ? aEnd.tok + 1 : aEnd.tok;
        for (int j = aFirst; j < aLast; ++j)
            if (m_align.sourceOf(j) < 0 && !m_align.softInA(j))
                return std::nullopt;
        QString opening, closing;
        for (int i = S.firstEndingAfter(s0); S.has(i) && S.at(i).start < s1; ++i) {
            const HtmlToken t = S.at(i);
            const int j = m_align.recordedOf(i);
            if (t.start < s0 || t.end > s1) {
                // A token cut by the span: only a text matched to the changed text may be.
                if (!S.isText(i) || j < aStart.tok || j > aEnd.tok)
                    return std::nullopt;
                continue;
            }
            if (j >= 0) {
                if (j < aFirst || j >= aLast)
                    return std::nullopt;
                continue;
            }
            if (!m_align.softInS(i))
                return std::nullopt;
            const Alignment::Landmark l = m_align.landmark(i);
            if (l == Alignment::Landmark::Opening)
                opening += S.raw(i);
            else if (l == Alignment::Landmark::Closing)
                closing += S.raw(i);
        }

        const qsizetype b0 = rawAtB(bStart), b1 = rawAtB(bEnd);
        const QString text = B.text().sliced(b0, std::max<qsizetype>(0, b1 - b0)).toString();
        QString replacement = opening + writtenPending(start.pending, bStart, b0, b1, s1) + text + closing;
        if (m_crlf)
            replacement = withCrLf(replacement);
        return Edit{s0, s1, replacement};
    }

    // The tokens the parser added before the region's start become written tags, unless the token that
    // follows them closes those elements anyway (for table parts: the first that is not white space).
    QString writtenPending(const std::vector<int> &pending, Pos bStart, qsizetype b0, qsizetype b1, qsizetype s1) const
    {
        if (pending.empty())
            return QString();
        struct Follower {
            bool have = false;
            HtmlToken token;
            QString name;
        };
        const auto blank = [](const TokenSeq &seq, int k) {
            if (!seq.isText(k) || seq.at(k).textKind != HtmlToken::TextKind::Data)
                return false;
            const QStringView raw = seq.raw(k);
            return std::all_of(raw.begin(), raw.end(), isHtmlSpace);
        };
        Follower next, solid;
        const auto take = [&](const TokenSeq &seq, int k) {
            Follower f;
            f.have = true;
            f.token = seq.at(k);
            f.name = f.token.isTag() ? seq.name(k) : QString();
            if (!next.have)
                next = f;
            if (!blank(seq, k))
                solid = f;
        };
        // What follows: the region's new tokens, then the source's tokens after the span.
        if (b1 > b0 && bStart.offset == 0)
            for (int k = bStart.tok; B.has(k) && B.at(k).start < b1 && !solid.have; ++k)
                take(B, k);
        if (!solid.have)
            for (int i = S.firstEndingAfter(s1); S.has(i) && !solid.have; ++i)
                if (S.at(i).start >= s1)
                    take(S, i);
        std::vector<int> kept;
        for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
            const int j = *it;
            const HtmlToken t = A.at(j);
            const QString name = A.name(j);
            const bool tablePart = oneOfNames(name, {"td", "th", "tr", "tbody", "thead", "tfoot"});
            const Follower &f = tablePart ? solid : next;
            bool implied = false;
            if (f.have && t.kind == HtmlToken::Kind::EndTag)
                implied = closes(name, f.token, f.name);
            else if (f.have && t.kind == HtmlToken::Kind::StartTag && name == QLatin1String("tbody"))
                implied = f.token.kind == HtmlToken::Kind::StartTag && oneOfNames(f.name, {"tr", "td", "th"});
            if (implied)
                continue;
            kept.push_back(j);
            next = solid = Follower{true, t, name};
        }
        QString out;
        for (auto it = kept.rbegin(); it != kept.rend(); ++it)
            out += A.raw(*it);
        return out;
    }

    // The tokens of the current body around what changed: the recorded body's tokens up to the change
    // (from the first token the change touches, read from the start of its element when it is a script's
    // or a style's content) and after it stand for the current body's own. Only the part of the current
    // body that is read is built (m_current, from where that first token starts; B's positions count from
    // there). Sets the recorded body's tokens that the current ones replace: [m_aFrom, m_aTo).
    std::vector<HtmlToken> readCurrent()
    {
        // The tokens before the change are aligned first, so that on a long body only those near it stay.
        const qsizetype p = m_change.common;
        m_align.advanceBefore(p);
        const qsizetype changedEnd = m_recorded.size() - m_change.tail;
        int from = A.firstEndingAfter(p);
        while (from > 0 && A.has(from) && A.isText(from) && A.at(from).textKind != HtmlToken::TextKind::Data)
            --from;
        m_aFrom = from;
        const qsizetype startPos = A.has(from) ? A.at(from).start : m_recorded.size();
        // A position q of m_current past the change is at q + shift in the recorded body.
        const qsizetype shift = startPos - (m_change.middle.size() - (changedEnd - p));
        // How far past a token the tokenizer may have looked to end it (an end tag's name and what follows).
        constexpr qsizetype kLookahead = 64;
        for (qsizetype after = 4096;; after *= 4) {
            const qsizetype readEnd = std::min(m_recorded.size(), changedEnd + after);
            const bool whole = readEnd == m_recorded.size();
            m_current.clear();
            m_current.reserve(p - startPos + m_change.middle.size() + readEnd - changedEnd);
            m_current += QStringView(m_recorded).sliced(startPos, p - startPos);
            m_current += m_change.middle;
            m_current += QStringView(m_recorded).sliced(changedEnd, readEnd - changedEnd);
            m_aTo = -1;
            std::vector<HtmlToken> tokens;
            HtmlTokenizer tokenizer(m_current);
            HtmlToken t;
            while (tokenizer.next(t)) {
                if (!whole && t.end + kLookahead > m_current.size())
                    break; // the token may go on past what was built: build more
                tokens.push_back(t);
                // Past the change, where a token of the recorded body begins at the same place in data
                // state, the rest is the recorded body's.
                const qsizetype end = t.end + shift;
                if (end < changedEnd || !tokenizer.inData())
                    continue;
                const int k = A.firstEndingAfter(end);
                if (A.has(k) && A.at(k).start == end
                    && !(A.isText(k) && A.at(k).textKind != HtmlToken::TextKind::Data)) {
                    m_aTo = k;
                    break;
                }
            }
            if (m_aTo < 0 && !whole)
                continue;
            if (m_aTo < 0)
                m_aTo = A.size();
            m_bEnd = tokens.empty() ? 0 : tokens.back().end;
            return tokens;
        }
    }

    const QString &m_source;
    const QString &m_recorded;
    const BodyChange &m_change;
    bool m_lost = false;
    PageTags m_tags;
    TokenSeq S, A;
    Alignment m_align;
    int m_aFrom = 0, m_aTo = 0;
    qsizetype m_bEnd = 0;
    QString m_current; // the part of the current body that was read
    TokenSeq B;
    bool m_crlf = false;
};

} // namespace

namespace {

// The replacement of [from, to) of the source by text, trimmed to the part that differs (a surrogate pair
// is never split).
BodySourceEdit trimmedEdit(const QString &source, qsizetype from, qsizetype to, const QString &text)
{
    const QStringView old = QStringView(source).sliced(from, to - from);
    const qsizetype prefix = commonStart(old, text);
    qsizetype start = prefix;
    if (start > 0 && old[start - 1].isHighSurrogate())
        --start;
    qsizetype suffix = commonEnd(old, text, std::min(old.size(), text.size()) - start);
    if (suffix > 0 && old[old.size() - suffix].isLowSurrogate())
        --suffix;
    BodySourceEdit edit;
    edit.from = from + start;
    edit.to = to - suffix;
    edit.text = QStringView(text).sliced(start, text.size() - suffix - start).toString();
    return edit;
}

} // namespace

BodyChange bodyChangeBetween(const QString &recorded, const QString &current)
{
    BodyChange change;
    change.common = commonStart(recorded, current);
    change.tail = commonEnd(recorded, current, std::min(recorded.size(), current.size()) - change.common);
    change.middle = current.sliced(change.common, current.size() - change.tail - change.common);
    return change;
}

QString BodySourceEdit::appliedTo(const QString &source) const
{
    QString out;
    out.reserve(source.size() - (to - from) + text.size());
    out += QStringView(source).left(from);
    out += text;
    out += QStringView(source).sliced(to);
    return out;
}

BodySourceEdit writeBackBodyChange(const QString &source, const QString &recorded, const BodyChange &asGiven)
{
    BodyChange change = asGiven;
    change.common = std::clamp<qsizetype>(change.common, 0, recorded.size());
    change.tail = std::clamp<qsizetype>(change.tail, 0, recorded.size() - change.common);
    if (change.middle.isEmpty() && change.common + change.tail == recorded.size())
        return BodySourceEdit(); // the body is as recorded
    // First keeping only the tokens near the change; if one further back was needed, again keeping all.
    for (const bool windowed : {true, false}) {
        WriteBack writeBack(source, recorded, change, windowed);
        const std::optional<std::vector<Edit>> edits = writeBack.edits();
        if (windowed && writeBack.lost())
            continue;
        if (!edits)
            break;
        if (edits->empty())
            return BodySourceEdit();
        // The regions and the source between them, as one replacement.
        const qsizetype from = edits->front().from, to = edits->back().to;
        QString text;
        qsizetype at = from;
        for (const Edit &e : *edits) {
            text += QStringView(source).sliced(at, e.from - at);
            text += e.text;
            at = e.to;
        }
        BodySourceEdit edit = trimmedEdit(source, from, to, text);
        edit.regions = int(edits->size());
        return edit;
    }
    // Copied whole, for this copy only.
    QString current;
    current.reserve(change.common + change.middle.size() + change.tail);
    current += QStringView(recorded).left(change.common);
    current += change.middle;
    current += QStringView(recorded).right(change.tail);
    BodySourceEdit edit = trimmedEdit(source, 0, source.size(), spliceBodyContent(source, current));
    edit.placed = false;
    return edit;
}

BodyWriteBack writeBackBodyEdits(const QString &source, const QString &recorded, const QString &current)
{
    const BodySourceEdit edit = writeBackBodyChange(source, recorded, bodyChangeBetween(recorded, current));
    return BodyWriteBack{edit.appliedTo(source), edit.placed, edit.regions};
}
