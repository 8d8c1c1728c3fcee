#include "visual/body_write_back.h"

#include "visual/html_tokens.h"
#include "visual/page_tags.h"
#include "visual/sync.h"

#include <QHash>

#include <algorithm>
#include <memory>
#include <optional>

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

// The tokens of one text, read as far as they are asked for, with their meanings worked out when first
// needed. Positions are those of the whole text.
class TokenSeq {
public:
    // Tokens read from position from (which begins a token read in data state).
    TokenSeq(QStringView text, qsizetype from, bool source) : m_text(text), m_source(source), m_tokenizer(text, from)
    {
        m_tokens.reserve(std::size_t((text.size() - from) / 16 + 16));
    }
    // A given list of tokens.
    TokenSeq(QStringView text, std::vector<HtmlToken> tokens)
        : m_text(text), m_source(false), m_tokenizer(text, text.size()), m_tokens(std::move(tokens)), m_done(true)
    {
    }

    // Whether token k exists (reading on to it).
    bool has(int k) const
    {
        while (!m_done && int(m_tokens.size()) <= k)
            readOne();
        return k >= 0 && k < int(m_tokens.size());
    }
    // The number of tokens (reading them all).
    int size() const
    {
        while (!m_done)
            readOne();
        return int(m_tokens.size());
    }
    // The first token that ends after pos (size() when none does).
    int firstEndingAfter(qsizetype pos) const
    {
        while (!m_done && (m_tokens.empty() || m_tokens.back().end <= pos))
            readOne();
        const auto it = std::upper_bound(m_tokens.begin(), m_tokens.end(), pos,
                                         [](qsizetype p, const HtmlToken &t) { return p < t.end; });
        return int(it - m_tokens.begin());
    }
    // Token k, which has(k) must have read.
    HtmlToken at(int k) const { return m_tokens[std::size_t(k)]; }
    const std::vector<HtmlToken> &tokens() const { return m_tokens; }
    QStringView text() const { return m_text; }
    QStringView raw(int k) const
    {
        const HtmlToken &t = m_tokens[std::size_t(k)];
        return m_text.sliced(t.start, t.end - t.start);
    }
    bool isText(int k) const { return m_tokens[std::size_t(k)].kind == HtmlToken::Kind::Text; }
    // The source: where the parser leaves the body (its first body or html end tag), once read; -1 before.
    qsizetype afterBody() const { return m_afterBody; }

    // A text right after a pre, listing or textarea start tag, whose first line end the parser drops.
    bool dropsFirstLineEnd(int k) const
    {
        if (!m_source || k == 0 || !isText(k) || at(k - 1).kind != HtmlToken::Kind::StartTag)
            return false;
        const HtmlToken tag = at(k - 1);
        return tagNameIs(m_text, tag, "pre") || tagNameIs(m_text, tag, "listing") || tagNameIs(m_text, tag, "textarea");
    }

    // The text of a text token as the page holds it; rawStarts[d] is where character d begins in the
    // text (relative to contentStart(k)).
    QString decodedText(int k, std::vector<qsizetype> *rawStarts = nullptr) const
    {
        const HtmlToken t = at(k);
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
        auto it = m_keys.find(k);
        if (it == m_keys.end())
            it = m_keys.insert(k, computeKey(k));
        return *it;
    }

    QString name(int k) const { return tagName(m_text, at(k)); }
    bool hasAttributes(int k) const { return !tagAttributes(m_text, at(k)).empty(); }

private:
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
        const HtmlToken t = at(k);
        switch (t.kind) {
        case HtmlToken::Kind::Text:
            return QLatin1Char('T') + decodedText(k);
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
        case HtmlToken::Kind::EndTag:
            return QLatin1Char('/') + name(k);
        case HtmlToken::Kind::Comment:
            return QLatin1Char('!') + normalizeLineEnds(m_text.sliced(t.nameStart, t.nameEnd - t.nameStart));
        case HtmlToken::Kind::Doctype:
        case HtmlToken::Kind::Ignored:
            break;
        }
        return QStringLiteral("\x02") + QString::number(k); // matches nothing
    }

    QStringView m_text;
    bool m_source;
    mutable HtmlTokenizer m_tokenizer;
    mutable std::vector<HtmlToken> m_tokens;
    mutable bool m_done = false;
    mutable qsizetype m_afterBody = -1;
    mutable QHash<int, QString> m_keys;
};

// ---------------------------------------------------------------------------------------------------------
// Alignment of the source body's tokens (S) with the recorded body's tokens (A)

class Alignment {
public:
    // Aligns the tokens until A's token limit and a little beyond, so that the tokens around it are
    // placed as well.
    Alignment(const TokenSeq &s, const TokenSeq &a, int limit) : S(s), A(a) { run(limit); }

    int sourceOf(int j) const { return j >= 0 && j < int(m_aToS.size()) ? m_aToS[std::size_t(j)] : -1; }
    int recordedOf(int i) const { return i >= 0 && i < int(m_sToA.size()) ? m_sToA[std::size_t(i)] : -1; }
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
        case HtmlToken::Kind::Ignored:
            return true;
        case HtmlToken::Kind::StartTag:
            return oneOfNames(S.name(i), {"html", "head", "body", "caption", "col", "colgroup", "tbody", "td",
                                          "tfoot", "th", "thead", "tr", "frame"});
        case HtmlToken::Kind::Comment:
            return afterBody;
        case HtmlToken::Kind::Text:
            S.has(i + 1);
            return afterBody && isLooseSpaceAfterBody(S.text(), S.tokens(), std::size_t(i));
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
        if (j >= int(m_weak.size()))
            m_weak.resize(std::size_t(j + 1), -1);
        signed char &known = m_weak[std::size_t(j)];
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
        if (j >= int(m_aToS.size()))
            m_aToS.resize(std::size_t(j + 1), -1);
        if (i >= int(m_sToA.size()))
            m_sToA.resize(std::size_t(i + 1), -1);
        m_aToS[std::size_t(j)] = i;
        m_sToA[std::size_t(i)] = j;
    }

    void run(int limit)
    {
        int i = 0, j = 0;
        while (S.has(i) && A.has(j) && j <= limit + 256) {
            if (equal(i, j)) {
                match(i, j);
                ++i;
                ++j;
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
            if (!found && !resync(i, j))
                break; // the rest stays unmatched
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

    const TokenSeq &S;
    const TokenSeq &A;
    std::vector<int> m_aToS, m_sToA;
    mutable std::vector<signed char> m_weak;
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
        const int prevK = (k == -d || (k != d && pv[std::size_t(offset + k - 1)] < pv[std::size_t(offset + k + 1)])) ? k + 1
                                                                                                                     : k - 1;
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
        return oneOfNames(endName, {"p", "li", "dd", "dt", "option", "optgroup", "td", "th", "tr", "tbody", "thead", "tfoot"});
    if (next.kind != HtmlToken::Kind::StartTag)
        return false;
    if (endName == QLatin1String("p"))
        return oneOfNames(nextName, {"address", "article", "aside", "blockquote", "center", "details", "dialog", "dir",
                                     "div", "dl", "fieldset", "figcaption", "figure", "footer", "form", "h1", "h2",
                                     "h3", "h4", "h5", "h6", "header", "hgroup", "hr", "main", "menu", "nav", "ol",
                                     "p", "pre", "section", "summary", "ul", "listing", "li", "dd", "dt"});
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

class WriteBack {
public:
    WriteBack(const QString &source, const QString &recorded, const QString &current)
        : m_source(source), m_tags(scanPageTags(source, true)), S(source, m_tags.contentStart, true),
          A(recorded, 0, false), B(current, middleOf(recorded, current))
    {
        const qsizetype lf = source.indexOf(QLatin1Char('\n'), m_tags.contentStart);
        const qsizetype anyLf = lf >= 0 ? lf : source.indexOf(QLatin1Char('\n'));
        m_crlf = anyLf > 0 && source.at(anyLf - 1) == QLatin1Char('\r');
    }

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
        m_align = std::make_unique<Alignment>(S, A, limit);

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

    QString apply(const std::vector<Edit> &edits) const
    {
        QString out;
        qsizetype grow = 0;
        for (const Edit &e : edits)
            grow += e.text.size() - (e.to - e.from);
        out.reserve(m_source.size() + std::max<qsizetype>(0, grow));
        qsizetype from = 0;
        for (const Edit &e : edits) {
            out += QStringView(m_source).sliced(from, e.from - from);
            out += e.text;
            from = e.to;
        }
        out += QStringView(m_source).sliced(from);
        return out;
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
            const int i = m_align->sourceOf(p.tok);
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
        while (jp >= 0 && m_align->sourceOf(jp) < 0)
            --jp;
        int jn = p.tok;
        while (A.has(jn) && m_align->sourceOf(jn) < 0) {
            if (!m_align->known(jn))
                return place;
            ++jn;
        }
        const int ip = jp >= 0 ? m_align->sourceOf(jp) : -1;
        const int in = A.has(jn) ? m_align->sourceOf(jn) : S.size();
        for (int j = jp + 1; j < jn; ++j)
            if (!m_align->softInA(j))
                return place;
        for (int i = ip + 1; i < in; ++i)
            if (!m_align->softInS(i))
                return place;
        qsizetype pos = ip >= 0 ? S.at(ip).end : m_tags.contentStart;
        if (isStart && p.tok == jn) {
            // New content after the landmarks that open the body ("</head>", a body tag), before the
            // ones that close it.
            for (int i = ip + 1; i < in && m_align->landmark(i) == Alignment::Landmark::Opening; ++i)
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
            if (m_align->sourceOf(j) < 0 && !m_align->softInA(j))
                return std::nullopt;
        QString opening, closing;
        for (int i = S.firstEndingAfter(s0); S.has(i) && S.at(i).start < s1; ++i) {
            const HtmlToken t = S.at(i);
            const int j = m_align->recordedOf(i);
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
            if (!m_align->softInS(i))
                return std::nullopt;
            const Alignment::Landmark l = m_align->landmark(i);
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
    // or a style's content) and after it stand for the current body's own. Sets the recorded body's tokens
    // that the current ones replace: [m_aFrom, m_aTo).
    std::vector<HtmlToken> middleOf(const QString &recorded, const QString &current)
    {
        const qsizetype p = commonStart(recorded, current);
        const qsizetype s = commonEnd(recorded, current, std::min(recorded.size(), current.size()) - p);
        const qsizetype delta = current.size() - recorded.size();
        int from = A.firstEndingAfter(p);
        while (from > 0 && A.has(from) && A.isText(from) && A.at(from).textKind != HtmlToken::TextKind::Data)
            --from;
        m_aFrom = from;
        m_aTo = -1;
        std::vector<HtmlToken> tokens;
        const qsizetype startPos = A.has(from) ? A.at(from).start : recorded.size();
        const qsizetype changedEnd = recorded.size() - s;
        HtmlTokenizer tokenizer(current, startPos);
        HtmlToken t;
        while (tokenizer.next(t)) {
            tokens.push_back(t);
            // Past the change, where a token of the recorded body begins at the same place in data
            // state, the rest is the recorded body's.
            if (t.end - delta < changedEnd || !tokenizer.inData())
                continue;
            const int k = A.firstEndingAfter(t.end - delta);
            if (A.has(k) && A.at(k).start == t.end - delta && !(A.isText(k) && A.at(k).textKind != HtmlToken::TextKind::Data)) {
                m_aTo = k;
                break;
            }
        }
        if (m_aTo < 0)
            m_aTo = A.size();
        m_bEnd = tokens.empty() ? startPos : tokens.back().end;
        return tokens;
    }

    const QString &m_source;
    PageTags m_tags;
    TokenSeq S, A;
    int m_aFrom = 0, m_aTo = 0;
    qsizetype m_bEnd = 0;
    TokenSeq B;
    std::unique_ptr<Alignment> m_align;
    bool m_crlf = false;
};

} // namespace

BodyWriteBack writeBackBodyEdits(const QString &source, const QString &recorded, const QString &current)
{
    BodyWriteBack result;
    if (recorded == current) {
        result.text = source;
        return result;
    }
    WriteBack writeBack(source, recorded, current);
    if (const std::optional<std::vector<Edit>> edits = writeBack.edits()) {
        result.text = writeBack.apply(*edits);
        result.regions = int(edits->size());
        return result;
    }
    result.placed = false;
    result.text = spliceBodyContent(source, current);
    return result;
}
