/*
 * Turns a body's text into tokens on demand and works out what each one means, so that differently
 * written tokens can be compared. Reading only goes forward: readOne appends to a window of
 * tokens, and dropBefore may discard its front. Token numbers stay absolute through this. A query
 * that needs a discarded token sets the flag behind m_lost, which tells the owner that the answers
 * no longer hold.
 */
#include "visual/write_back/body_tokens.h"

#include "markup/page_tags.h"

#include <QStringList>

using markup::decodeHtmlText;
using markup::HtmlAttribute;
using markup::HtmlToken;
using markup::HtmlTokenizer;
using markup::isLooseSpaceAfterBody;
using markup::normalizeLineEnds;
using markup::tagAttributes;
using markup::tagNameIs;

namespace bodywriteback {

namespace {

QChar asciiLowerChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') ? QChar(char16_t(u + 32)) : c;
}

} // namespace

// The comparison is case-sensitive, so the list must be spelled in the same case as name.
bool oneOfNames(const QString &name, std::initializer_list<const char *> names)
{
    for (const char *n : names)
        if (name == QLatin1String(n))
            return true;
    return false;
}

// Reads until the last token ends after pos, then searches by token end, which ascends in reading
// order. With ends 5 and 9, pos 5 gives the second token; past the last token the result is one
// beyond it.
int TokenSeq::firstEndingAfter(qsizetype pos) const
{
    while (!m_done && (m_tokens.empty() || m_tokens.back().end <= pos))
        readOne();
    // The last discarded token ends after pos, so the token wanted is among those gone and the
    // search can only find a later one.
    if (m_tokens.base() > 0 && pos < m_droppedEnd)
        *m_lost = true;
    const auto it = std::upper_bound(m_tokens.begin(), m_tokens.endIt(), pos,
                                     [](qsizetype p, const HtmlToken &t) { return p < t.end; });
    return m_tokens.base() + int(it - m_tokens.begin());
}

void TokenSeq::dropBefore(int k)
{
    k = std::min(k, m_tokens.end());
    if (k <= m_tokens.base())
        return;
    // Taken before the drop, which may remove this token.
    const qsizetype lastEnd = m_tokens.get(k - 1).end;
    if (m_tokens.dropBefore(k)) {
        m_droppedEnd = lastEnd;
        std::erase_if(m_keys, [k](const auto &entry) { return entry.first < k; });
    }
}

bool TokenSeq::dropsFirstLineEnd(int k) const
{
    return m_source && k > m_firstToken && isText(k) && dropsLineEndAfter(k - 1);
}

bool TokenSeq::dropsLineEndAfter(int k) const
{
    const HtmlToken &tag = at(k);
    if (tag.kind != HtmlToken::Kind::StartTag)
        return false;
    // The lengths of "pre", "listing" and "textarea"; other tags are turned away without comparing
    // names.
    const int length = tag.nameEnd - tag.nameStart;
    if (length != 3 && length != 7 && length != 8)
        return false;
    return tagNameIs(m_text, tag, "pre") || tagNameIs(m_text, tag, "listing") || tagNameIs(m_text, tag, "textarea");
}

QString TokenSeq::decodedText(int k, std::vector<qsizetype> *rawStarts) const
{
    const HtmlToken &t = at(k);
    const QStringView content = m_text.sliced(t.nameStart, t.nameEnd - t.nameStart);
    // Character references count only in ordinary and RCDATA text; elsewhere "&amp;" stays as
    // written and only line ends are unified.
    QString decoded = (t.textKind == HtmlToken::TextKind::Data || t.textKind == HtmlToken::TextKind::RcData)
        ? decodeHtmlText(content, false, rawStarts)
        : normalizeLineEnds(content, rawStarts);
    if (dropsFirstLineEnd(k) && decoded.startsWith(QLatin1Char('\n'))) {
        decoded.remove(0, 1);
        // Keeps the positions in step with the characters: after the removal, entry 0 belongs to
        // the new first character.
        if (rawStarts)
            rawStarts->erase(rawStarts->begin());
    }
    return decoded;
}

// Each key is computed once and kept until dropBefore discards its token, since the alignment
// compares the same tokens repeatedly.
const QString &TokenSeq::key(int k) const
{
    if (k < m_tokens.base())
        *m_lost = true;
    const auto [it, added] = m_keys.try_emplace(k);
    if (added)
        it->second = computeKey(k);
    return it->second;
}

// Needs a range with at least one token, over which both texts agree. With shift 30, a token at
// 100 in the other text is entered at 130 here.
void TokenSeq::takeMirrored(const TokenSeq &other, int from, int to, qsizetype shift)
{
    for (int k = from; k < to; ++k) {
        HtmlToken t = other.at(k);
        t.start = int(t.start + shift);
        t.end = int(t.end + shift);
        t.nameStart = int(t.nameStart + shift);
        t.nameEnd = int(t.nameEnd + shift);
        m_tokens.push_back(t);
    }
    // Reading resumes afresh behind the last copy, so the run must end where a new tokenizer can
    // start; Alignment::mirror sees to that.
    m_tokenizer = HtmlTokenizer(m_text, m_tokens.back().end);
}

bool TokenSeq::looseSpaceAfterBody(int k) const
{
    has(k + 1);
    std::vector<HtmlToken> around;
    const int first = std::max(k - 1, 0);
    for (int n = first; n <= k + 1 && has(n); ++n)
        around.push_back(at(n));
    // The index is that of k within around: 1 normally, 0 when k is 0 and has no predecessor.
    return isLooseSpaceAfterBody(m_text, around, std::size_t(k - first));
}

void TokenSeq::readOne() const
{
    HtmlToken t;
    if (!m_tokenizer.next(t)) {
        m_done = true;
        return;
    }
    // Only the first such end tag counts, and it is noted only once reading gets there; until then
    // m_afterBody stays negative.
    if (m_source && m_afterBody < 0 && t.kind == HtmlToken::Kind::EndTag && t.nameEnd - t.nameStart == 4
        && (tagNameIs(m_text, t, "body") || tagNameIs(m_text, t, "html")))
        m_afterBody = t.start;
    m_tokens.push_back(t);
}

// The leading character keeps the kinds apart: the text "/p" gives "T/p", an end tag "/p".
// Attributes enter in written order with quotes left out, so HREF='x' and href="x" agree, but
// swapped attributes do not.
QString TokenSeq::computeKey(int k) const
{
    const HtmlToken &t = at(k);
    switch (t.kind) {
    case HtmlToken::Kind::Text: return QLatin1Char('T') + decodedText(k);
    case HtmlToken::Kind::StartTag: {
        QString key = QLatin1Char('<') + name(k);
        // The view shows every folded section open (it opens those the file keeps closed before the body
        // is recorded): a details is the same element open or not.
        const bool details = key.compare(QLatin1String("<details"), Qt::CaseInsensitive) == 0;
        QStringList seen;
        for (const HtmlAttribute &a : tagAttributes(m_text, t)) {
            QString attrName = m_text.sliced(a.nameStart, a.nameEnd - a.nameStart).toString();
            for (QChar &c : attrName)
                c = asciiLowerChar(c);
            if (seen.contains(attrName))
                continue; // the parser keeps the first of two attributes of one name
            if (details && attrName == QLatin1String("open"))
                continue;
            seen.append(attrName);
            // The separator keeps a="1 b=2" distinct from a="1" b="2".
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

// The length of the common start of two texts.
qsizetype commonStart(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    constexpr qsizetype kChunk = 4096;
    qsizetype p = 0;
    // Whole chunks first, then single characters: with 10000 equal characters in texts of 12000, p
    // reaches 8192 here and 10000 below.
    while (p + kChunk <= n && a.sliced(p, kChunk) == b.sliced(p, kChunk))
        p += kChunk;
    while (p < n && a[p] == b[p])
        ++p;
    return p;
}

// The length of the common end of two texts, at most limit.
qsizetype commonEnd(QStringView a, QStringView b, qsizetype limit)
{
    // limit may be at most the length of the shorter text, as it alone bounds the backward reads.
    constexpr qsizetype kChunk = 4096;
    qsizetype s = 0;
    while (s + kChunk <= limit && a.sliced(a.size() - s - kChunk, kChunk) == b.sliced(b.size() - s - kChunk, kChunk))
        s += kChunk;
    while (s < limit && a[a.size() - 1 - s] == b[b.size() - 1 - s])
        ++s;
    return s;
}

} // namespace bodywriteback
