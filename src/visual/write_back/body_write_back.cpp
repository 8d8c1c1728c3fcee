#include "visual/write_back/body_write_back.h"

#include "markup/body_span.h"
#include "markup/html_tokens.h"
#include "markup/page_tags.h"
#include "visual/write_back/body_alignment.h"
#include "visual/write_back/body_diff.h"
#include "visual/write_back/body_tokens.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <vector>

using markup::BodySpan;
using markup::findBodySpan;
using markup::HtmlToken;
using markup::HtmlTokenizer;
using markup::isHtmlSpace;
using markup::PageTags;
using markup::scanPageTags;
using markup::tagNameIs;

namespace bodywriteback {

namespace {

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

// Whether the parser opens again a formatting element left open (name) right before the token next: it
// does so before text and before an inline element, not before a block or a new element of that name.
bool reopensBefore(const QString &name, const HtmlToken &next, const QString &nextName)
{
    if (next.kind == HtmlToken::Kind::Text)
        return next.textKind == HtmlToken::TextKind::Data;
    if (next.kind != HtmlToken::Kind::StartTag || nextName == name)
        return false;
    return !oneOfNames(nextName, {"address", "article",  "aside",     "blockquote", "body",   "caption",  "center",
                                  "col",     "colgroup", "dd",        "details",    "dialog", "dir",      "div",
                                  "dl",      "dt",       "fieldset",  "figcaption", "figure", "footer",   "form",
                                  "frame",   "frameset", "h1",        "h2",         "h3",     "h4",       "h5",
                                  "h6",      "head",     "header",    "hgroup",     "hr",     "html",     "iframe",
                                  "li",      "listing",  "main",      "menu",       "nav",    "noembed",  "noframes",
                                  "ol",      "p",        "plaintext", "pre",        "script", "search",   "section",
                                  "style",   "summary",  "table",     "tbody",      "td",     "template", "textarea",
                                  "tfoot",   "th",       "thead",     "title",      "tr",     "ul"});
}

// A position in a token list: before token tok (offset 0), or inside text token tok at offset characters
// of its text.
struct Pos {
    int tok = 0;
    qsizetype offset = 0;
};

// A "/>" on an element that is not void ends it only inside svg or math: such a spelling stays where it is.
bool isVoidName(const QString &name)
{
    return oneOfNames(name.toLower(),
                      {"area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr", "img", "input",
                       "keygen", "link", "meta", "param", "source", "track", "wbr"});
}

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
    QString engine; // the current body's text for the span, as the engine wrote it
    QString was;    // the recorded body's text the span stood for
};

class WriteBack {
public:
    // windowed: on the way to the change only the tokens near the alignment's place are kept; lost()
    // then tells whether a dropped one was needed after all.
    // start: where the alignment goes on from (then windowed); null: the body's start.
    WriteBack(const QString &source, const QString &recorded, const BodyChange &change, bool windowed,
              const AlignmentStart *start, WriteBackHistory *history)
        : m_source(source), m_recorded(recorded), m_change(change), m_history(history),
          m_tags(scanPageTags(source, true)), S(source, start ? start->source : m_tags.contentStart, true, &m_lost,
                                                start ? start->sourceToken : 0, start ? start->afterBody : -1),
          A(recorded, start ? start->recorded : 0, false, &m_lost, start ? start->recordedToken : 0),
          m_align(S, A, windowed, &m_lost, start), B(QStringView(), readCurrent(), &m_lost)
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
        // A block inserted before one that starts with the same tag (Return at the start of a paragraph)
        // reads as well as the second start tag and what follows it inserted after the first. The block
        // that was there keeps its own start tag, as the source spelled it: the new one goes before it.
        // The same for such a block deleted.
        const auto startTag = [this](int k) { return A.at(k).kind == HtmlToken::Kind::StartTag; };
        if (a0 == a1) {
            while (a0 > m_aFrom && b0 > 0 && startTag(a0 - 1) && A.raw(a0 - 1) == B.raw(b1 - 1)) {
                --a0, --a1;
                --b0, --b1;
            }
        } else if (b0 == b1) {
            while (a0 > m_aFrom && b0 > 0 && startTag(a0 - 1) && A.raw(a0 - 1) == A.raw(a1 - 1)) {
                --a0, --a1;
                --b0, --b1;
            }
        }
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
    // Where a position of A lies in its text.
    qsizetype rawAtA(Pos p) const
    {
        if (!A.has(p.tok))
            return m_recorded.size();
        if (p.offset == 0)
            return A.at(p.tok).start;
        std::vector<qsizetype> starts;
        A.decodedText(p.tok, &starts);
        return A.contentStart(p.tok) + starts[std::size_t(p.offset)];
    }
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
        while (jp >= 0 && m_align.sourceOf(jp) < 0 && !m_lost)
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
        qsizetype pos = ip >= 0 ? m_align.textRunEnd(ip) : m_tags.contentStart;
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
        // A formatting element the parser opens again must stay in the region as well (the same element, or
        // one of its name written in its place): the parser would open it again where the source's text
        // goes on, whatever the region holds.
        const int aFirst = aStart.tok, aLast = aEnd.offset > 0 ? aEnd.tok + 1 : aEnd.tok;
        const int bLast = bEnd.offset > 0 ? bEnd.tok + 1 : bEnd.tok;
        const auto keptInB = [&](int j) {
            for (int k = bStart.tok; k < bLast && B.has(k); ++k)
                if (B.at(k).kind == HtmlToken::Kind::StartTag && B.name(k) == A.name(j))
                    return true;
            return false;
        };
        for (int j = aFirst; j < aLast; ++j) {
            if (m_align.sourceOf(j) >= 0)
                continue;
            if (!m_align.softInA(j))
                return std::nullopt;
            // (Unless the region takes the source's own tag too: nothing is opened again then.)
            if (A.at(j).kind == HtmlToken::Kind::StartTag && m_align.reopened(j) && !keptInB(j)
                && m_align.reopenedFrom(j) < aFirst)
                return std::nullopt;
        }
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
        const qsizetype written = closing.isEmpty() ? withoutImpliedEnds(aStart, aEnd, bStart, bEnd, s1, b1) : b1;
        // The source's tags that the region replaces: the page may give them back (its Undo), or write them
        // anew where they move.
        if (m_history)
            for (int j = aFirst; j < aLast; ++j)
                if (const int i = m_align.sourceOf(j);
                    i >= 0 && A.at(j).isTag() && (!S.at(i).selfClosing || isVoidName(S.name(i))))
                    m_history->note(A.raw(j), S.raw(i));
        const QString text = spelled(bStart.tok, b0, written, s0, s1);
        QString replacement = opening + writtenPending(start.pending, bStart, b0, written, s1) + text + closing;
        if (m_crlf)
            replacement = withCrLf(replacement);
        const qsizetype a0 = rawAtA(aStart), a1 = std::max(a0, rawAtA(aEnd));
        return Edit{s0, s1, replacement, B.text().sliced(b0, std::max<qsizetype>(0, b1 - b0)).toString(),
                    QStringView(m_recorded).sliced(a0, a1 - a0).toString()};
    }

    // Where the text to write for a region that ends at s1 of the source and b1 of the current body ends:
    // the end tags it ends with stand where the recorded body has end tags the source left out (the parser
    // implies them before the token after the span), and that token ends those elements as well (a term
    // that took in the text of the description after it, ending where the description did). Those end tags
    // are left out as the source left them out.
    qsizetype withoutImpliedEnds(Pos aStart, Pos aEnd, Pos bStart, Pos bEnd, qsizetype s1, qsizetype b1) const
    {
        if (aEnd.offset > 0 || bEnd.offset > 0)
            return b1;
        const int i = S.firstEndingAfter(s1);
        if (!S.has(i) || S.at(i).start != s1)
            return b1;
        const HtmlToken next = S.at(i);
        // An end tag that follows must end an element of the page (its parent), not be one the parser ignores.
        if (next.kind == HtmlToken::Kind::EndTag && m_align.recordedOf(i) < 0
            && m_align.landmark(i) != Alignment::Landmark::Closing)
            return b1;
        const QString nextName = next.isTag() ? S.name(i) : QString();
        qsizetype end = b1;
        for (int ka = aEnd.tok - 1, kb = bEnd.tok - 1; ka >= aStart.tok && kb >= bStart.tok; --ka, --kb) {
            if (A.at(ka).kind != HtmlToken::Kind::EndTag || B.at(kb).kind != HtmlToken::Kind::EndTag
                || m_align.sourceOf(ka) >= 0 || !m_align.softInA(ka) || !closes(B.name(kb), next, nextName))
                break;
            end = B.at(kb).start;
        }
        return end;
    }

    // The current body's text [b0, b1), from token k on, with each whole tag in it as the source wrote it
    // before a write-back replaced it, where that is known, and each character of its texts that the
    // source's span [s0, s1) wrote as a reference written so again.
    QString spelled(int k, qsizetype b0, qsizetype b1, qsizetype s0, qsizetype s1) const
    {
        const CharacterSpellings characters = sourceCharacterSpellings(s0, s1);
        // The region's characters that the source wrote as references, in order, and how many of each.
        struct Occurrence {
            char32_t c;
            qsizetype from, to;
        };
        std::vector<Occurrence> occurrences;
        std::unordered_map<char32_t, int> wanted, seen;
        for (int i = k; !characters.empty() && B.has(i) && B.at(i).start < b1; ++i)
            forEachCharacter(B, i, b0, b1, [&](char32_t c, qsizetype from, qsizetype to) {
                if (!characters.has(c))
                    return;
                occurrences.push_back({c, from, to});
                ++wanted[c];
            });
        QString out;
        qsizetype at = b0;
        auto next = occurrences.cbegin();
        for (; B.has(k) && B.at(k).start < b1; ++k) {
            const HtmlToken &t = B.at(k);
            if (t.kind == HtmlToken::Kind::Text) {
                for (; next != occurrences.cend() && next->from < t.end; ++next) {
                    const QStringView spelling = characters.spellingOf(next->c, wanted[next->c], seen[next->c]++);
                    if (spelling.isEmpty() || B.text().sliced(next->from, next->to - next->from) == spelling)
                        continue;
                    out += B.text().sliced(at, next->from - at);
                    out += spelling;
                    at = next->to;
                }
                continue;
            }
            if (!m_history || !t.isTag() || t.start < b0 || t.end > b1)
                continue;
            if (const QString *spelling = m_history->find(B.raw(k))) {
                out += B.text().sliced(at, t.start - at);
                out += *spelling;
                at = t.end;
            }
        }
        out += B.text().sliced(at, std::max<qsizetype>(0, b1 - at));
        return out;
    }

    // How the source wrote the characters of its texts that the engine writes otherwise, by character:
    // the spelling of each occurrence in turn (empty: as the engine writes it). Only characters the source
    // wrote as a reference ending in ";" at least once are kept, and a no-break space or ">" the source wrote
    // as itself.
    class CharacterSpellings {
    public:
        bool empty() const { return m_byCharacter.empty(); }
        bool has(char32_t c) const { return c < 0x10000 ? m_bmp[c] : m_byCharacter.contains(c); }
        void add(char32_t c)
        {
            if (m_bmp.empty())
                m_bmp.assign(0x10000, false);
            m_byCharacter.try_emplace(c);
            if (c < 0x10000)
                m_bmp[c] = true;
        }
        void addOccurrence(char32_t c, QStringView spelling)
        {
            Spellings &s = m_byCharacter.find(c)->second;
            if (!s.each.empty() && spelling != s.each.front())
                s.uniform = false;
            s.each.push_back(spelling);
        }
        // The spelling of occurrence n of character c that the region's texts hold count times: the
        // source's occurrence n when the counts agree, or the source's one spelling of it when it had only one.
        QStringView spellingOf(char32_t c, int count, int n) const
        {
            const Spellings &s = m_byCharacter.find(c)->second;
            if (std::size_t(count) == s.each.size())
                return s.each[std::size_t(n)];
            return s.uniform && !s.each.empty() ? s.each.front() : QStringView();
        }

    private:
        struct Spellings {
            std::vector<QStringView> each; // views of the source
            bool uniform = true;
        };
        std::unordered_map<char32_t, Spellings> m_byCharacter;
        std::vector<bool> m_bmp;
    };

    // Calls f(character, from, to) for each character of text token k of seq whose text [from, to) lies
    // in [p0, p1); none for script, style and the like.
    template <typename F> static void forEachCharacter(const TokenSeq &seq, int k, qsizetype p0, qsizetype p1, F f)
    {
        const HtmlToken &t = seq.at(k);
        if (t.kind != HtmlToken::Kind::Text || t.end <= p0 || t.start >= p1
            || (t.textKind != HtmlToken::TextKind::Data && t.textKind != HtmlToken::TextKind::RcData))
            return;
        const qsizetype base = seq.contentStart(k);
        const QStringView content = seq.text().sliced(base, t.nameEnd - base);
        if (!content.contains(QLatin1Char('&')) && !content.contains(QLatin1Char('\r')) && !seq.dropsFirstLineEnd(k)) {
            // The text is its own characters.
            for (qsizetype d = 0; d < content.size();) {
                const bool pair =
                    content[d].isHighSurrogate() && d + 1 < content.size() && content[d + 1].isLowSurrogate();
                const qsizetype n = pair ? 2 : 1;
                if (base + d >= p0 && base + d + n <= p1)
                    f(pair ? QChar::surrogateToUcs4(content[d], content[d + 1]) : char32_t(content[d].unicode()),
                      base + d, base + d + n);
                d += n;
            }
            return;
        }
        std::vector<qsizetype> starts;
        const QString decoded = seq.decodedText(k, &starts);
        for (qsizetype d = 0; d < decoded.size();) {
            const bool pair = decoded[d].isHighSurrogate() && d + 1 < decoded.size() && decoded[d + 1].isLowSurrogate();
            const qsizetype n = pair ? 2 : 1;
            const char32_t c = pair ? QChar::surrogateToUcs4(decoded[d], decoded[d + 1]) : decoded[d].unicode();
            const qsizetype from = base + starts[std::size_t(d)], to = base + starts[std::size_t(d + n)];
            // A reference that stands for two characters is not one character's spelling.
            const bool whole = to > from && (d == 0 || starts[std::size_t(d - 1)] != starts[std::size_t(d)]);
            if (whole && from >= p0 && to <= p1)
                f(c, from, to);
            d += n;
        }
    }
    // Those of the source's texts in [s0, s1).
    CharacterSpellings sourceCharacterSpellings(qsizetype s0, qsizetype s1) const
    {
        const auto spellingIn = [this](char32_t c, qsizetype from, qsizetype to) {
            const QStringView piece = S.text().sliced(from, to - from);
            const bool reference =
                piece.size() > 2 && piece.startsWith(QLatin1Char('&')) && piece.endsWith(QLatin1Char(';'));
            const bool itself = piece.size() == 1 && (c == 0xA0 || c == '>');
            return reference || itself ? piece : QStringView();
        };
        const auto mayHold = [this](int i) {
            const QStringView raw = S.raw(i);
            return raw.contains(QLatin1Char('&')) || raw.contains(QChar(0xA0)) || raw.contains(QLatin1Char('>'));
        };
        // The characters to keep, then each of their occurrences.
        CharacterSpellings spellings;
        for (int i = S.firstEndingAfter(s0); S.has(i) && S.at(i).start < s1; ++i)
            if (S.isText(i) && mayHold(i))
                forEachCharacter(S, i, s0, s1, [&](char32_t c, qsizetype from, qsizetype to) {
                    if (!spellingIn(c, from, to).isEmpty())
                        spellings.add(c);
                });
        if (spellings.empty())
            return spellings;
        for (int i = S.firstEndingAfter(s0); S.has(i) && S.at(i).start < s1; ++i)
            if (S.isText(i))
                forEachCharacter(S, i, s0, s1, [&](char32_t c, qsizetype from, qsizetype to) {
                    if (spellings.has(c))
                        spellings.addOccurrence(c, spellingIn(c, from, to));
                });
        return spellings;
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
        // What follows: the region's new tokens, then the source's tokens after the span (the rest of a text
        // the span ends in first).
        if (b1 > b0 && bStart.offset == 0)
            for (int k = bStart.tok; B.has(k) && B.at(k).start < b1 && !solid.have; ++k)
                take(B, k);
        if (!solid.have)
            for (int i = S.firstEndingAfter(s1); S.has(i) && !solid.have; ++i)
                if (S.at(i).start >= s1 || S.isText(i))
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
            else if (f.have && t.kind == HtmlToken::Kind::StartTag && m_align.reopened(j))
                implied = reopensBefore(name, f.token, f.name);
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
        // The start tags right before the change are read too: a block inserted right after them may stand
        // before them (a list item with a paragraph in it, nested divisions of one class).
        while (from > 0 && A.has(from - 1) && A.at(from - 1).kind == HtmlToken::Kind::StartTag)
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
    WriteBackHistory *m_history;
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

} // namespace bodywriteback

using bodywriteback::commonEnd;
using bodywriteback::commonStart;
using bodywriteback::Edit;
using bodywriteback::WriteBack;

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

void WriteBackHistory::note(QStringView engine, QStringView source)
{
    // The replacement is written in the source's line ends afterwards: a spelling keeps line feeds only.
    QString spelling = source.toString();
    spelling.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (engine == spelling || spelling.contains(QLatin1Char('\r')))
        return;
    // A page's worth of tags at the most: the memory serves the Undo of recent commands.
    constexpr qsizetype kMostSpellings = 100000;
    if (m_tagSpellings.size() >= kMostSpellings)
        m_tagSpellings.clear();
    m_tagSpellings.insert(engine.toString(), spelling);
}

std::optional<QString> WriteBackHistory::writtenBefore(const QString &source, qsizetype from, qsizetype to,
                                                       QStringView was, QStringView engine) const
{
    for (auto it = m_written.rbegin(); it != m_written.rend(); ++it) {
        const qsizetype end = it->from + it->text.size();
        if (it->from < from || end > to || QStringView(source).sliced(it->from, it->text.size()) != it->text)
            continue;
        // engine is was with the written part's engine text as it was before.
        const qsizetype head = commonStart(was, engine);
        for (qsizetype k = was.indexOf(it->now); k >= 0 && k <= head; k = was.indexOf(it->now, k + 1)) {
            const QStringView tail = was.sliced(k + it->now.size());
            if (engine.size() != k + it->was.size() + tail.size() || engine.sliced(0, k) != was.sliced(0, k)
                || engine.sliced(k, it->was.size()) != it->was || engine.sliced(k + it->was.size()) != tail)
                continue;
            QString text;
            text.reserve(to - from - it->text.size() + it->before.size());
            text += QStringView(source).sliced(from, it->from - from);
            text += it->before;
            text += QStringView(source).sliced(end, to - end);
            return text;
        }
    }
    return std::nullopt;
}

void WriteBackHistory::moved(qsizetype from, qsizetype to, qsizetype textSize)
{
    const qsizetype shift = textSize - (to - from);
    std::vector<Written> kept;
    kept.reserve(m_written.size());
    for (Written &w : m_written) {
        const qsizetype end = w.from + w.text.size();
        if (end <= from && !(end == from && w.from == from && from < to)) {
            kept.push_back(std::move(w));
        } else if (w.from >= to && !(w.from == to && from < to)) {
            w.from += shift;
            kept.push_back(std::move(w));
        }
    }
    m_written = std::move(kept);
}

void WriteBackHistory::noteWritten(qsizetype from, const QString &text, const QString &before, const QString &was,
                                   const QString &now)
{
    if (text == before)
        return;
    // The recent write-backs' spans, as many as a command over a whole page writes.
    constexpr std::size_t kMostWritten = 20000;
    if (m_written.size() >= kMostWritten)
        m_written.erase(m_written.begin(), m_written.begin() + std::ptrdiff_t(m_written.size() / 2));
    m_written.push_back({from, text, before, was, now});
}

const QString *WriteBackHistory::find(QStringView engine) const
{
    if (m_tagSpellings.isEmpty())
        return nullptr;
    const auto it = m_tagSpellings.constFind(engine.toString());
    return it == m_tagSpellings.constEnd() ? nullptr : &it.value();
}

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
    if (parts.empty()) {
        out += QStringView(source).left(from);
        out += text;
        out += QStringView(source).sliced(to);
        return out;
    }
    qsizetype at = 0;
    for (const Part &part : parts) {
        out += QStringView(source).sliced(at, part.from - at);
        out += part.text;
        at = part.to;
    }
    out += QStringView(source).sliced(at);
    return out;
}

std::vector<AlignmentStart> alignmentStarts(const QString &source, const QString &recorded,
                                            const std::atomic<bool> *cancel, qsizetype every)
{
    bool lost = false;
    bodywriteback::TokenSeq S(source, scanPageTags(source, true).contentStart, true, &lost);
    bodywriteback::TokenSeq A(recorded, 0, false, &lost);
    bodywriteback::Alignment align(S, A, true, &lost);
    std::vector<AlignmentStart> starts;
    align.recordStarts(&starts, every, cancel);
    align.advanceBefore(recorded.size());
    return starts;
}

std::optional<BodySourceEdit> WriteBackHistory::bodyAgain(const QString &source, const QString &recorded,
                                                          const BodyChange &change)
{
    const QStringView r(recorded);
    // Whether the body now is the recorded one with the characters between b's common and tail being
    // middle (outside them the recorded body is the one b stands for).
    const auto bodyIs = [&](const Body &b, QStringView middle) {
        if (b.common + middle.size() + b.tail != change.common + change.middle.size() + change.tail)
            return false;
        const qsizetype m = std::min(b.common, change.common), s = std::min(b.tail, change.tail);
        const auto window = [&](qsizetype common, QStringView mid, qsizetype tail) {
            QString w;
            w += r.sliced(m, common - m);
            w += mid;
            w += r.sliced(r.size() - tail, tail - s);
            return w;
        };
        return window(b.common, middle, b.tail) == window(change.common, change.middle, change.tail);
    };
    const auto holds = [&](const Body &b, const QString &text, qsizetype size) {
        return source.size() == size && b.from + text.size() <= source.size()
            && QStringView(source).sliced(b.from, text.size()) == text;
    };
    if (!m_done.empty()) {
        const Body &b = m_done.back();
        if (r.size() == b.common + b.bodyAfter.size() + b.tail && holds(b, b.sourceAfter, b.sizeAfter)
            && bodyIs(b, b.bodyBefore)) {
            const BodySourceEdit edit = trimmedEdit(source, b.from, b.from + b.sourceAfter.size(), b.sourceBefore);
            m_undone.push_back(std::move(m_done.back()));
            m_done.pop_back();
            return edit;
        }
    }
    if (!m_undone.empty()) {
        const Body &b = m_undone.back();
        if (r.size() == b.common + b.bodyBefore.size() + b.tail && holds(b, b.sourceBefore, b.sizeBefore)
            && bodyIs(b, b.bodyAfter)) {
            const BodySourceEdit edit = trimmedEdit(source, b.from, b.from + b.sourceBefore.size(), b.sourceAfter);
            m_done.push_back(std::move(m_undone.back()));
            m_undone.pop_back();
            return edit;
        }
    }
    return std::nullopt;
}

void WriteBackHistory::noteBody(const QString &source, const QString &recorded, const BodyChange &change,
                                const BodySourceEdit &edit)
{
    m_undone.clear();
    // The last few, as far as they fit in a page's worth of memory: a page's Undo and Redo of its last
    // commands. One too large to keep ends the run: the ones before it no longer follow on.
    constexpr std::size_t kMostBodies = 16;
    constexpr qsizetype kMostCharacters = 32 * 1024 * 1024;
    const auto size = [](const Body &b) {
        return b.bodyBefore.size() + b.bodyAfter.size() + b.sourceBefore.size() + b.sourceAfter.size();
    };
    Body b;
    b.common = change.common;
    b.tail = change.tail;
    b.bodyBefore = recorded.sliced(change.common, recorded.size() - change.tail - change.common);
    b.bodyAfter = change.middle;
    b.from = edit.from;
    b.sourceBefore = source.sliced(edit.from, edit.to - edit.from);
    b.sourceAfter = edit.text;
    b.sizeBefore = source.size();
    b.sizeAfter = source.size() - (edit.to - edit.from) + edit.text.size();
    if (size(b) > kMostCharacters) {
        m_done.clear();
        return;
    }
    qsizetype total = size(b);
    for (const Body &d : m_done)
        total += size(d);
    while (!m_done.empty() && (m_done.size() >= kMostBodies || total > kMostCharacters)) {
        total -= size(m_done.front());
        m_done.erase(m_done.begin());
    }
    m_done.push_back(std::move(b));
}

namespace {

BodySourceEdit alignedBodyChange(const QString &source, const QString &recorded, const BodyChange &change,
                                 const std::vector<AlignmentStart> &starts, WriteBackHistory *history);

} // namespace

BodySourceEdit writeBackBodyChange(const QString &source, const QString &recorded, const BodyChange &asGiven,
                                   const std::vector<AlignmentStart> &starts, WriteBackHistory *history)
{
    BodyChange change = asGiven;
    change.common = std::clamp<qsizetype>(change.common, 0, recorded.size());
    change.tail = std::clamp<qsizetype>(change.tail, 0, recorded.size() - change.common);
    if (change.middle.isEmpty() && change.common + change.tail == recorded.size())
        return BodySourceEdit(); // the body is as recorded
    // The page's Undo (or Redo) of what the last write-backs wrote gives the source back as it was.
    if (history) {
        if (std::optional<BodySourceEdit> back = history->bodyAgain(source, recorded, change)) {
            history->moved(back->from, back->to, back->text.size());
            return *back;
        }
    }
    const BodySourceEdit edit = alignedBodyChange(source, recorded, change, starts, history);
    if (history && !edit.isEmpty())
        history->noteBody(source, recorded, change, edit);
    return edit;
}

namespace {

BodySourceEdit alignedBodyChange(const QString &source, const QString &recorded, const BodyChange &change,
                                 const std::vector<AlignmentStart> &starts, WriteBackHistory *history)
{
    // The last start well before the change: the alignment then looks back a little way at most.
    constexpr qsizetype kStartMargin = 64 * 1024;
    const AlignmentStart *start = nullptr;
    for (const AlignmentStart &s : starts)
        if (s.recorded + kStartMargin <= change.common && s.source <= source.size())
            start = &s;
    // First from that start, then from the body's start keeping only the tokens near the change; if one
    // further back was needed, again keeping all.
    struct Try {
        bool windowed;
        const AlignmentStart *start;
    };
    std::vector<Try> tries;
    if (start)
        tries.push_back({true, start});
    tries.push_back({true, nullptr});
    tries.push_back({false, nullptr});
    for (const Try &attempt : tries) {
        WriteBack writeBack(source, recorded, change, attempt.windowed, attempt.start, history);
        std::optional<std::vector<Edit>> edits = writeBack.edits();
        if (attempt.windowed && writeBack.lost())
            continue;
        if (!edits)
            break;
        if (edits->empty())
            return BodySourceEdit();
        // A span written before that gets back what it stood for gets its own text back.
        if (history)
            for (Edit &e : *edits)
                if (std::optional<QString> before = history->writtenBefore(source, e.from, e.to, e.was, e.engine))
                    e.text = std::move(*before);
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
        if (edits->size() > 1)
            for (const Edit &e : *edits) {
                BodySourceEdit part = trimmedEdit(source, e.from, e.to, e.text);
                if (!part.isEmpty())
                    edit.parts.push_back({part.from, part.to, std::move(part.text)});
            }
        if (edit.parts.size() == 1)
            edit.parts.clear(); // the one replacement is that part
        edit.alignedFrom = attempt.start ? attempt.start->recorded : 0;
        if (history) {
            history->moved(edit.from, edit.to, edit.text.size());
            qsizetype shift = 0;
            for (const Edit &e : *edits) {
                history->noteWritten(e.from + shift, e.text, source.sliced(e.from, e.to - e.from), e.was, e.engine);
                shift += e.text.size() - (e.to - e.from);
            }
        }
        return edit;
    }
    // Copied whole, for this copy only.
    if (history)
        history->moved(0, source.size(), 0);
    QString current;
    current.reserve(change.common + change.middle.size() + change.tail);
    current += QStringView(recorded).left(change.common);
    current += change.middle;
    current += QStringView(recorded).right(change.tail);
    BodySourceEdit edit = trimmedEdit(source, 0, source.size(), spliceBodyContent(source, current));
    edit.placed = false;
    return edit;
}

} // namespace

BodyWriteBack writeBackBodyEdits(const QString &source, const QString &recorded, const QString &current)
{
    const BodySourceEdit edit = writeBackBodyChange(source, recorded, bodyChangeBetween(recorded, current));
    return BodyWriteBack{edit.appliedTo(source), edit.placed, edit.regions};
}

namespace {

// Whether the text's line ends are CR LF, judged by its first line end from position from on (or, when
// that part has none, the text's first).
bool usesCrLf(const QString &text, int from)
{
    int lf = text.indexOf(QLatin1Char('\n'), from);
    if (lf < 0)
        lf = text.indexOf(QLatin1Char('\n'));
    return lf > 0 && text.at(lf - 1) == QLatin1Char('\r');
}

// The page gives its line ends as LF whatever the document used; a CR LF document keeps CR LF.
QString withDocumentLineEnds(const QString &body, bool crlf)
{
    if (!crlf || !body.contains(QLatin1Char('\n')))
        return body;
    QString out;
    out.reserve(body.size() + body.count(QLatin1Char('\n')));
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body.at(i);
        if (c == QLatin1Char('\n') && (i == 0 || body.at(i - 1) != QLatin1Char('\r')))
            out += QLatin1Char('\r');
        out += c;
    }
    return out;
}

} // namespace

QString spliceBodyContent(const QString &source, const QString &pageBodyAsServed)
{
    const BodySpan span = findBodySpan(source);
    const QString pageBody = withDocumentLineEnds(pageBodyAsServed, usesCrLf(source, span.contentStart));
    // What follows the body: the parser puts its text and elements into the body, so the page body holds
    // them already; its landmarks, comments and white space stay where they are.
    QString tail;
    bool tailHasContent = false;
    const QStringView after = QStringView(source).sliced(span.contentEnd);
    HtmlTokenizer tokenizer(after);
    HtmlToken t;
    while (tokenizer.next(t)) {
        const QStringView piece = after.sliced(t.start, t.end - t.start);
        const bool landmark = t.kind == HtmlToken::Kind::Comment
            || (t.isTag()
                && (tagNameIs(after, t, "body") || tagNameIs(after, t, "html") || tagNameIs(after, t, "head")))
            || (t.kind == HtmlToken::Kind::Text && t.textKind == HtmlToken::TextKind::Data
                && std::all_of(piece.begin(), piece.end(), isHtmlSpace));
        if (landmark)
            tail += piece;
        else if (t.kind == HtmlToken::Kind::Text || t.kind == HtmlToken::Kind::StartTag)
            tailHasContent = true;
    }
    const qsizetype replaceEnd = tailHasContent ? source.size() : span.contentEnd;
    QString out;
    out.reserve(source.size() + pageBody.size());
    out += QStringView(source).left(span.contentStart);
    out += pageBody;
    if (tailHasContent)
        out += tail;
    else
        out += QStringView(source).sliced(replaceEnd);
    return out;
}
