#include "visual/write_back/body_alignment.h"

#include <algorithm>
#include <vector>

using markup::HtmlToken;
using markup::isHtmlSpace;

namespace bodywriteback {

bool Alignment::softInA(int j) const
{
    const HtmlToken t = A.at(j);
    if (t.kind == HtmlToken::Kind::EndTag)
        return true;
    if (t.kind != HtmlToken::Kind::StartTag)
        return false;
    if (!A.hasAttributes(j) && oneOfNames(A.name(j), {"tbody", "colgroup", "tr", "p", "br"}))
        return true;
    return reopened(j);
}

int Alignment::reopenedFrom(int j) const
{
    if (!oneOfNames(A.name(j),
                    {"a", "b", "big", "code", "em", "font", "i", "nobr", "s", "small", "strike", "strong", "tt", "u"}))
        return -1;
    // The parser opens such a copy right where the source goes on after the element that closed the
    // first: most often a few tokens on, at most a table's worth.
    constexpr int kLookBack = 512;
    const int first = std::max({0, j - kLookBack, A.firstKept(), m_aToS.base()});
    for (int k = j - 1; k >= first; --k)
        if (A.at(k).kind == HtmlToken::Kind::StartTag && sourceOf(k) >= 0 && A.raw(k) == A.raw(j))
            return k;
    return -1;
}

bool Alignment::softInS(int i) const
{
    const HtmlToken t = S.at(i);
    const bool afterBody = S.afterBody() >= 0 && t.start >= S.afterBody();
    switch (t.kind) {
    case HtmlToken::Kind::EndTag:
    case HtmlToken::Kind::Doctype:
    case HtmlToken::Kind::Ignored: return true;
    case HtmlToken::Kind::StartTag:
        return oneOfNames(S.name(i),
                          {"html", "head", "body", "caption", "col", "colgroup", "tbody", "td", "tfoot", "th", "thead",
                           "tr", "frame"});
    case HtmlToken::Kind::Comment: return afterBody;
    case HtmlToken::Kind::Text:
        // (The line end right after a pre, listing or textarea start tag is the parser's to drop.)
        return m_runEnd.get(i) >= 0 || (afterBody && S.looseSpaceAfterBody(i))
            || (S.dropsFirstLineEnd(i) && S.decodedText(i).isEmpty());
    }
    return false;
}

Alignment::Landmark Alignment::landmark(int i) const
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

bool Alignment::equal(int i, int j) const
{
    const HtmlToken s = S.at(i), a = A.at(j);
    if (s.kind != a.kind)
        return false;
    if (s.kind == HtmlToken::Kind::Doctype || s.kind == HtmlToken::Kind::Ignored)
        return false;
    if (m_runEnd.get(i) >= 0)
        return false;
    if (s.textKind == a.textKind && !S.dropsFirstLineEnd(i) && S.raw(i) == A.raw(j))
        return true;
    return S.key(i) == A.key(j);
}

int Alignment::joinedText(int i, int j) const
{
    if (S.at(i).kind != HtmlToken::Kind::Text || A.at(j).kind != HtmlToken::Kind::Text || S.dropsFirstLineEnd(i))
        return -1;
    const QString whole = A.decodedText(j);
    QString joined = S.decodedText(i);
    if (!whole.startsWith(joined))
        return -1;
    bool tagsBetween = false;
    for (int k = i + 1; S.has(k) && k - i < 64; ++k) {
        const HtmlToken t = S.at(k);
        if (t.kind == HtmlToken::Kind::EndTag || t.kind == HtmlToken::Kind::Ignored) {
            tagsBetween = true;
            continue;
        }
        if (t.kind != HtmlToken::Kind::Text || S.dropsFirstLineEnd(k))
            return -1;
        joined += S.decodedText(k);
        if (!whole.startsWith(joined))
            return -1;
        if (joined.size() == whole.size())
            return tagsBetween ? k : -1;
    }
    return -1;
}

bool Alignment::weak(int j) const
{
    signed char &known = m_weak.slot(j);
    if (known < 0)
        known = computeWeak(j) ? 1 : 0;
    return known == 1;
}

bool Alignment::computeWeak(int j) const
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

bool Alignment::confirmed(int i, int j) const
{
    if (!weak(j))
        return true;
    const int i2 = i + 1, j2 = j + 1;
    const bool sMore = S.has(i2), aMore = A.has(j2);
    if (!sMore || !aMore)
        return !sMore && !aMore;
    return equal(i2, j2) || A.at(j2).kind == HtmlToken::Kind::EndTag || S.at(i2).kind == HtmlToken::Kind::EndTag;
}

void Alignment::run(int limit, qsizetype pausePos)
{
    int &i = m_i, &j = m_j;
    while (!m_stopped && S.has(i) && A.has(j) && j <= limit + 256) {
        if (pausePos >= 0) {
            if (A.at(j).end >= pausePos)
                return;
            if (m_windowed && ++m_steps - m_stepsAtDrop >= 1024) {
                m_stepsAtDrop = m_steps;
                dropBehind();
                if (m_cancel && m_cancel->load(std::memory_order_relaxed)) {
                    m_stopped = true;
                    break;
                }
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
        // Texts the parser joined across an end tag it ignored: the first stands for the whole.
        if (const int last = joinedText(i, j); last > i) {
            matchJoined(i, j, last);
            i = last + 1;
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

bool Alignment::resync(int &i, int &j)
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
            if (equal(i + a, j + b) || joinedText(i + a, j + b) > i + a) {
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
            const int joined = equal(i + a, j + b) ? -1 : joinedText(i + a, j + b);
            if (joined > i + a) {
                matchJoined(i + a, j + b, joined);
                a = joined - i;
            } else {
                match(i + a, j + b);
            }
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

void Alignment::mirror(qsizetype pausePos)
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
        if (t.end + kLookahead > x + same || t.kind == HtmlToken::Kind::Doctype || t.kind == HtmlToken::Kind::Ignored
            || S.dropsFirstLineEnd(m_i + count))
            break;
        ++count;
        if (S.nextInData())
            taken = count; // the recorded body's tokenizer can start again after it
    }
    if (taken == 0)
        return;
    A.takeMirrored(S, m_i, m_i + taken, y - x);
    m_aToS.setSequence(m_j, taken, m_i);
    m_sToA.setSequence(m_i, taken, m_j);
    m_i += taken;
    m_j += taken;
    m_steps += taken;
    if (m_starts)
        noteStart();
}

void Alignment::noteStart()
{
    // Both tokenizers stand in data state after the run (the recorded body's starts again there). A start
    // is only good before any loss (the alignment after one may differ from the whole one), and where the
    // next token's meaning does not depend on the one before.
    const HtmlToken &lastA = A.at(m_j - 1);
    if (lastA.end < m_nextStart || *m_lost || S.dropsLineEndAfter(m_i - 1))
        return;
    m_starts->push_back(AlignmentStart{S.at(m_i - 1).end, lastA.end, m_i, m_j, S.afterBody()});
    m_nextStart = lastA.end + m_startEvery;
}

void Alignment::dropBehind()
{
    const int i = m_i - kKeep, j = m_j - kKeep;
    if (i <= 0 || j <= 0)
        return;
    S.dropBefore(i);
    A.dropBefore(j);
    m_sToA.dropBefore(i);
    m_runEnd.dropBefore(i);
    m_aToS.dropBefore(j);
    m_weak.dropBefore(j);
}

} // namespace bodywriteback
