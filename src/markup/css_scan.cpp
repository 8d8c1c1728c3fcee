/*
 * Reads CSS by position instead of building a tree: one reader walks the rules, another the
 * declarations inside a block, and a third collects the url() and import references. They all rest
 * on cssSkip, which jumps comments, strings and escapes, and on cssClosing, which finds the
 * matching bracket, so a delimiter inside those is not taken for structure. Offsets count from the
 * start of the text passed in, even when a reader is limited to a range, and the views point into
 * that text, so it must outlive them. Constructs left open run to the end of the text or range
 * instead of failing.
 */
#include "markup/css_scan.h"

#include "markup/tag_scan.h"

#include <algorithm>

namespace markup {

namespace {

bool isNewline(QChar c)
{
    return c == u'\n' || c == u'\r' || c == u'\f';
}

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// A "\" at i that escapes something: not one before a line break or at the end of the text.
bool validEscape(QStringView css, qsizetype i)
{
    // The size test comes first, so a "\" as the last character is answered with false before
    // anything is indexed.
    return i + 1 < css.size() && css[i] == u'\\' && !isNewline(css[i + 1]);
}

// Past the escape whose "\" is at i: one character, or up to six hex digits and a single blank
// after them, which belongs to the escape. For "\41 b" the digits end at 3 and the blank at 4, so
// the next character read is "b".
qsizetype escapeEnd(QStringView css, qsizetype i)
{
    const qsizetype n = css.size();
    qsizetype j = i + 1;
    if (j >= n)
        return n;
    if (!isHexDigit(css[j]))
        return j + 1;
    const qsizetype digitsEnd = std::min(n, j + 6);
    while (j < digitsEnd && isHexDigit(css[j]))
        ++j;
    // CR LF counts as one blank, so both characters go with the escape.
    if (j < n && css[j] == u'\r' && j + 1 < n && css[j + 1] == u'\n')
        return j + 2;
    return j < n && isCssSpace(css[j]) ? j + 1 : j;
}

// Past the name that begins at i (its escapes included); i when none does.
qsizetype nameEnd(QStringView css, qsizetype i)
{
    while (i < css.size()) {
        if (isCssNameChar(css[i]))
            ++i;
        else if (validEscape(css, i))
            i = escapeEnd(css, i);
        else
            break;
    }
    return i;
}

bool isBracketOpen(QChar c)
{
    return c == u'{' || c == u'(' || c == u'[';
}

QChar closerOf(QChar open)
{
    // Anything but "{" and "(" is answered with "]", so callers must pass an opening bracket.
    return open == u'{' ? QChar(u'}') : open == u'(' ? QChar(u')') : QChar(u']');
}

// Past the "<!--" or "-->" at i; i when none stands there.
qsizetype pastHtmlMarker(QStringView css, qsizetype i)
{
    if (textAt(css, i, u"<!--"))
        return i + 4;
    if (textAt(css, i, u"-->"))
        return i + 3;
    return i;
}

// The string that begins at i (a quote): past it, and whether it is a value: closed by its quote or by the
// end of the text, not cut short by a line break.
struct CssString {
    qsizetype end = 0; // past it; at the line break that cut it short
    bool valid = false;
    // Escapes are still undecoded here, so its size matches the stretch of source text.
    QStringView raw; // between its quotes
};

CssString readString(QStringView css, qsizetype i)
{
    const QChar quote = css[i];
    for (qsizetype j = i + 1; j < css.size(); ++j) {
        if (css[j] == quote)
            return {j + 1, true, css.sliced(i + 1, j - i - 1)};
        if (isNewline(css[j]))
            return {j, false, css.sliced(i + 1, j - i - 1)};
        if (css[j] == u'\\')
            ++j; // an escaped character, an escaped line break too
    }
    return {css.size(), true, css.sliced(i + 1)};
}

} // namespace

bool isCssNameChar(QChar c)
{
    // Everything from 0x80 up counts, surrogates included, so a character stored as a pair is not
    // split off from its name.
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_'
        || c.unicode() >= 0x80;
}

bool isCssSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// Past the comment, string or escape at i, or i itself when none begins there; callers compare the
// two to learn whether they still have to look at the character. The search covers the whole text,
// so the result can lie beyond a caller's range and has to be clamped there.
qsizetype cssSkip(QStringView css, qsizetype i)
{
    const qsizetype n = css.size();
    if (i >= n)
        return i;
    const QChar c = css[i];
    if (c == u'/' && i + 1 < n && css[i + 1] == u'*') {
        const qsizetype close = css.indexOf(u"*/", i + 2);
        return close < 0 ? n : close + 2;
    }
    if (c == u'"' || c == u'\'')
        return readString(css, i).end;
    // A "\" that escapes nothing is passed alone, which leaves a line break after it for the
    // caller to see.
    if (c == u'\\')
        return validEscape(css, i) ? escapeEnd(css, i) : i + 1;
    return i;
}

// The position of the bracket that closes the one at open, or the text's size when it stays open;
// callers that step past it therefore clamp the result. The stack holds the closers still
// expected, innermost last, and a closer that does not match the innermost is passed over: in
// "(a]b)" the "]" is ignored and the answer is 4.
qsizetype cssClosing(QStringView css, qsizetype open)
{
    const qsizetype n = css.size();
    std::vector<QChar> closers{closerOf(css[open])};
    for (qsizetype i = open + 1; i < n;) {
        const qsizetype past = cssSkip(css, i);
        if (past != i) {
            i = past;
            continue;
        }
        const QChar c = css[i];
        if (isBracketOpen(c)) {
            closers.push_back(closerOf(c));
        } else if (c == closers.back()) {
            closers.pop_back();
            if (closers.empty())
                return i;
        }
        ++i;
    }
    return n;
}

qsizetype cssSkipBlank(QStringView css, qsizetype i, qsizetype end)
{
    while (i < end) {
        if (isCssSpace(css[i]))
            ++i;
        else if (i + 1 < end && css[i] == u'/' && css[i + 1] == u'*')
            i = cssSkip(css, i);
        else
            break;
    }
    // A comment that begins before end may close after it, and the result must not leave the
    // range.
    return std::min(i, end);
}

// Decodes the escapes of a name, string or url: "\41 b" becomes "Ab", the blank going with the
// escape.
QString cssUnescape(QStringView raw)
{
    if (!raw.contains(u'\\'))
        return raw.toString();
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size();) {
        if (raw[i] != u'\\') {
            out.append(raw[i++]);
            continue;
        }
        if (i + 1 >= raw.size()) {
            ++i; // a "\" at the end stands for nothing
            continue;
        }
        if (isNewline(raw[i + 1])) {
            // An escaped line break (inside a string) goes.
            i += raw[i + 1] == u'\r' && i + 2 < raw.size() && raw[i + 2] == u'\n' ? 3 : 2;
            continue;
        }
        const qsizetype end = escapeEnd(raw, i);
        if (!isHexDigit(raw[i + 1])) {
            out.append(raw[i + 1]);
        } else {
            // The digits are counted again because end may also cover the blank after them, which
            // must not reach the number conversion.
            qsizetype digits = i + 1;
            while (digits < end && isHexDigit(raw[digits]))
                ++digits;
            // escapeEnd takes at most six hex digits, so the number fits. Zero, surrogates and
            // values above 0x10FFFF are no characters and become U+FFFD.
            const uint code = raw.sliced(i + 1, digits - i - 1).toUInt(nullptr, 16);
            const bool valid = code != 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
            const char32_t c = valid ? char32_t(code) : char32_t(0xFFFD);
            out.append(QString::fromUcs4(&c, 1));
        }
        i = end;
    }
    return out;
}

// ---- Rules ---------------------------------------------------------------------------------------

qsizetype CssRule::end(QStringView css) const
{
    // For a block left open blockEnd can be the text's size, and adding one would point outside
    // it.
    if (hasBlock())
        return std::min(css.size(), blockEnd + 1);
    return preludeEnd < css.size() && css[preludeEnd] == u';' ? preludeEnd + 1 : preludeEnd;
}

bool CssRule::isGroup() const
{
    // Not @page, @font-face or @keyframes: their blocks hold declarations or frames, not the page's rules.
    static const char16_t *const groups[] = {u"media",    u"supports",      u"layer", u"container",
                                             u"document", u"-moz-document", u"scope", u"starting-style"};
    // The comparison below is exact, which works because CssRuleReader::next stores the name
    // unescaped and in lower case. An at-rule ended by ";", such as "@layer a;", has no block and
    // so is no group.
    if (!at || !hasBlock())
        return false;
    return std::any_of(std::begin(groups), std::end(groups), [&](const char16_t *g) { return name == g; });
}

QStringView CssRule::prelude(QStringView css) const
{
    // The text must be the one the rule was read from. For an at-rule the result begins with the
    // "@" and its name.
    return css.sliced(start, preludeEnd - start).trimmed();
}

QStringView CssRule::block(QStringView css) const
{
    if (!hasBlock())
        return {};
    // Both limits are clamped so that sliced gets a valid range, also for a block that opens at
    // the very end of the text.
    const qsizetype from = std::min(css.size(), blockStart());
    return css.sliced(from, std::max(from, blockEnd) - from);
}

// A negative to stands for the end of the text.
CssRuleReader::CssRuleReader(QStringView css, bool intoGroups, qsizetype from, qsizetype to)
    : m_css(css), m_intoGroups(intoGroups), m_pos(from), m_to(to < 0 ? css.size() : std::min(to, css.size()))
{
}

// Answers one rule per call, a group before the rules inside it. m_groupEnds stacks the closing
// positions of the groups entered, and its last entry bounds the current search. With intoGroups,
// "@media print{a{}}b{}" gives the media rule and pushes 16, then "a" at depth 1; at position 16
// the group is popped, and "b" follows at depth 0.
bool CssRuleReader::next(CssRule &rule)
{
    const QStringView css = m_css;
    for (;;) {
        const qsizetype end = m_groupEnds.empty() ? m_to : m_groupEnds.back();
        // Between rules.
        while (m_pos < end) {
            const qsizetype blank = cssSkipBlank(css, m_pos, end);
            const qsizetype marker = pastHtmlMarker(css, blank);
            m_pos = marker;
            // More blanks or another marker may follow, so the loop starts over.
            if (marker != blank)
                continue;
            // A stray ";" or "}" is stepped over here, else it would become part of the next
            // rule's prelude.
            if (m_pos < end && (css[m_pos] == u';' || css[m_pos] == u'}'))
                ++m_pos;
            else
                break;
        }
        if (m_pos >= end) {
            if (m_groupEnds.empty())
                return false;
            // For a group left open this lands beyond the enclosing end as well; the test above
            // uses ">=", so the outer groups are popped in turn until the reader stops.
            m_pos = end + 1; // past the group's "}"
            m_groupEnds.pop_back();
            continue;
        }
        // Clears what an earlier call, or a selector dropped further down, left in the caller's
        // object.
        rule = CssRule();
        rule.start = m_pos;
        rule.depth = int(m_groupEnds.size());
        rule.at = css[m_pos] == u'@';
        if (rule.at) {
            const qsizetype nameStart = m_pos + 1;
            const qsizetype after = nameEnd(css, nameStart);
            rule.name = cssUnescape(css.sliced(nameStart, after - nameStart)).toLower();
        }
        // The prelude, up to the block's "{" or, for an at-rule, its ";".
        qsizetype p = m_pos;
        // Round and square brackets are jumped whole, so the ";" in "@import url(a;b);" does not
        // end the rule. In a selector a ";" is an ordinary character.
        while (p < end) {
            const qsizetype past = cssSkip(css, p);
            if (past != p) {
                p = past;
                continue;
            }
            const QChar c = css[p];
            if (c == u'{' || (c == u';' && rule.at))
                break;
            p = c == u'(' || c == u'[' ? std::min(end, cssClosing(css, p) + 1) : p + 1;
        }
        // cssSkip may have run past the group's end.
        p = std::min(p, end);
        rule.preludeEnd = p;
        if (p >= end || css[p] == u';') {
            // When the prelude ran into end, the position stays there, so that the next pass can
            // step over the group's "}" and pop it.
            m_pos = p >= end ? end : p + 1;
            if (!rule.at)
                continue; // a selector no block follows is no rule
            return true;
        }
        // An inner block left open is cut at the end of its group or range.
        rule.blockEnd = std::min(cssClosing(css, p), end);
        // A group beyond the nesting limit is still answered, but marked and stepped over whole,
        // so its inner rules do not appear.
        rule.tooDeep = m_intoGroups && rule.isGroup() && m_groupEnds.size() >= size_t(kMaxCssNesting);
        if (m_intoGroups && rule.isGroup() && !rule.tooDeep) {
            // Reading goes on just after the "{", so the next call finds the group's first inner
            // rule.
            m_groupEnds.push_back(rule.blockEnd);
            m_pos = p + 1;
        } else {
            m_pos = std::min(end, rule.blockEnd + 1);
        }
        return true;
    }
}

// ---- Declarations --------------------------------------------------------------------------------

CssDeclarationReader::CssDeclarationReader(QStringView css, qsizetype from, qsizetype to)
    : m_css(css), m_pos(from), m_to(std::min(to, css.size()))
{
}

// Answers one declaration or nested rule per call, and false once the range is used up. In "color
// : red ;" the name spans 0 to 5, the value 8 to 11, and end is 13, past the ";".
bool CssDeclarationReader::next(CssDeclaration &d)
{
    const QStringView css = m_css;
    // Empty declarations, as in ";;", are dropped together with the blanks and comments around
    // them.
    while (m_pos < m_to) {
        m_pos = cssSkipBlank(css, m_pos, m_to);
        if (m_pos < m_to && css[m_pos] == u';')
            ++m_pos;
        else
            break;
    }
    if (m_pos >= m_to)
        return false;
    d = CssDeclaration();
    d.start = m_pos;
    // The value of a custom property may hold braces, so a "{" does not make it a nested rule.
    const bool custom = textAt(css, m_pos, u"--");
    qsizetype colon = -1;
    qsizetype p = m_pos;
    while (p < m_to) {
        const qsizetype past = cssSkip(css, p);
        if (past != p) {
            p = past;
            continue;
        }
        const QChar c = css[p];
        if (c == u';')
            break;
        // The first colon separates name from value; later ones belong to the value.
        if (c == u':' && colon < 0)
            colon = p;
        // The colon cannot decide this: "a:hover{}" has one and is still a rule.
        if (c == u'{' && !custom) {
            // A rule nested in the block: it ends with its block.
            d.nestedRule = true;
            d.end = std::min(m_to, cssClosing(css, p) + 1);
            // Name and value become empty ranges, so a nested rule yields no text for either.
            d.nameStart = d.nameEnd = d.valueStart = d.valueEnd = d.start;
            m_pos = d.end;
            return true;
        }
        p = isBracketOpen(c) ? std::min(m_to, cssClosing(css, p) + 1) : p + 1;
    }
    p = std::min(p, m_to);
    // At-rules with a block have returned above; this marks one that ends with ";" or with the
    // range.
    d.nestedRule = css[d.start] == u'@';
    // The loop stops short of m_to at nothing but a ";".
    d.semicolon = p < m_to;
    qsizetype valueEnd = p;
    while (valueEnd > d.start && isCssSpace(css[valueEnd - 1]))
        --valueEnd;
    if (colon >= 0) {
        d.nameStart = d.start;
        d.nameEnd = colon;
        while (d.nameEnd > d.nameStart && isCssSpace(css[d.nameEnd - 1]))
            --d.nameEnd;
        d.valueStart = colon + 1;
        while (d.valueStart < valueEnd && isCssSpace(css[d.valueStart]))
            ++d.valueStart;
    } else {
        // Without a colon the whole text counts as the name, and the value is empty at its end.
        d.nameStart = d.start;
        d.nameEnd = d.valueStart = valueEnd;
    }
    d.valueEnd = std::max(valueEnd, d.valueStart);
    // Without a ";" the blanks after the value stay outside, so the ";" that updateOne inserts at
    // end follows the value directly.
    d.end = d.semicolon ? p + 1 : valueEnd;
    m_pos = d.semicolon ? p + 1 : p;
    return true;
}

// Splits at the commas outside brackets, strings and comments: "a,:is(b,c)" gives "a" and
// ":is(b,c)". Empty entries are dropped.
QList<QStringView> cssSelectors(QStringView list)
{
    QList<QStringView> selectors;
    qsizetype from = 0;
    // The loop also runs at i == size, where the end of the list acts as a last comma and hands
    // over the final selector.
    for (qsizetype i = 0; i <= list.size();) {
        if (i == list.size() || list[i] == u',') {
            const QStringView s = list.sliced(from, i - from).trimmed();
            if (!s.isEmpty())
                selectors.append(s);
            from = ++i;
            continue;
        }
        const qsizetype past = cssSkip(list, i);
        if (past != i)
            i = past;
        else if (list[i] == u'(' || list[i] == u'[')
            i = std::min(list.size(), cssClosing(list, i) + 1);
        else
            ++i;
    }
    return selectors;
}

// "none !important" is cut to "none" and gives false, while a quoted empty string gives true,
// because its quotes make the value non-empty.
bool cssContentGeneratesBox(QStringView value)
{
    QStringView v = value.trimmed();
    if (v.endsWith(u"!important", Qt::CaseInsensitive))
        v = v.chopped(10).trimmed();
    return !v.isEmpty() && !equalsIgnoringCase(v, u"none") && !equalsIgnoringCase(v, u"normal");
}

// Looks at the selector's own level, so a pseudo-element named inside brackets does not count. In
// "a:hover::after" the name "hover" is passed and "after" matches.
bool cssSelectsBeforeOrAfter(QStringView selector)
{
    for (qsizetype i = 0; i < selector.size();) {
        const qsizetype past = cssSkip(selector, i);
        if (past != i) {
            i = past;
            continue;
        }
        if (selector[i] == u'(' || selector[i] == u'[') {
            i = std::min(selector.size(), cssClosing(selector, i) + 1);
            continue;
        }
        if (selector[i] != u':') {
            ++i;
            continue;
        }
        qsizetype nameStart = i + 1;
        // One colon or two are accepted, since ":before" is the older spelling of "::before".
        if (nameStart < selector.size() && selector[nameStart] == u':')
            ++nameStart;
        const qsizetype end = nameEnd(selector, nameStart);
        const QString name = cssUnescape(selector.sliced(nameStart, end - nameStart)).toLower();
        if (name == u"before" || name == u"after")
            return true;
        i = std::max(end, i + 1);
    }
    return false;
}

// ---- References ----------------------------------------------------------------------------------

namespace {

// Collects references in one pass. Its read methods take a position and return the one to go on
// from, appending to the shared list on the way.
class ReferenceReader {
public:
    explicit ReferenceReader(QStringView css) : m_css(css), m_n(css.size()) {}

    QList<CssReference> read()
    {
        for (qsizetype i = 0; i < m_n;) {
            const QChar c = m_css[i];
            // Escapes are not skipped here, unlike in the other scans, because one may begin a
            // name: "\75rl(" spells "url(".
            if (c == u'"' || c == u'\'' || (c == u'/' && i + 1 < m_n && m_css[i + 1] == u'*')) {
                i = cssSkip(m_css, i);
            } else if (c == u'@' || c == u'#') {
                // The name goes along with its "@" or "#", so the "url" of "#url(" is not read as
                // a function.
                const qsizetype end = nameEnd(m_css, i + 1);
                if (c == u'@' && equalsIgnoringCase(cssUnescape(m_css.sliced(i + 1, end - i - 1)), u"import"))
                    i = readImport(end);
                else
                    i = std::max(end, i + 1);
            } else if (isCssNameChar(c) || validEscape(m_css, i)) {
                // The name is read whole before it is compared, so "myurl(" does not match at its
                // last three letters.
                const qsizetype end = nameEnd(m_css, i);
                if (end < m_n && m_css[end] == u'('
                    && equalsIgnoringCase(cssUnescape(m_css.sliced(i, end - i)), u"url"))
                    i = readUrl(end + 1, false);
                else
                    i = end;
            } else {
                ++i;
            }
        }
        // The list is moved out, so a reader serves for one call.
        return std::move(m_references);
    }

private:
    // What follows "@import": a string or a url(); past it.
    qsizetype readImport(qsizetype i)
    {
        i = cssSkipBlank(m_css, i, m_n);
        if (i >= m_n)
            return i;
        if (m_css[i] == u'"' || m_css[i] == u'\'')
            return readQuoted(i, true);
        const qsizetype end = nameEnd(m_css, i);
        if (end > i && end < m_n && m_css[end] == u'('
            && equalsIgnoringCase(cssUnescape(m_css.sliced(i, end - i)), u"url"))
            return readUrl(end + 1, true);
        // Neither form follows, so the main loop takes up again from here.
        return i;
    }

    qsizetype readQuoted(qsizetype i, bool import)
    {
        const CssString s = readString(m_css, i);
        if (s.valid) {
            const qsizetype start = i + 1;
            // The text is decoded and trimmed, but the offsets cover the raw characters between
            // the quotes, so the two lengths can differ.
            m_references.append({cssUnescape(s.raw).trimmed(), start, start + s.raw.size(), m_css[i], import});
        }
        return s.end;
    }

    // The url() whose "(" is just before i; past it (past its string, for a quoted one).
    qsizetype readUrl(qsizetype i, bool import)
    {
        i = cssSkipBlank(m_css, i, m_n);
        if (i < m_n && (m_css[i] == u'"' || m_css[i] == u'\''))
            return readQuoted(i, import);
        const qsizetype start = i;
        while (i < m_n) {
            const QChar c = m_css[i];
            if (c == u')') {
                add(start, i, import);
                return i + 1;
            }
            // This test must come before the one for control characters, which would reject tabs
            // and line breaks. Blanks are allowed just before the ")": "url(a )" gives "a", while
            // "url(a b)" is bad.
            if (isCssSpace(c)) {
                const qsizetype valueEnd = i;
                while (i < m_n && isCssSpace(m_css[i]))
                    ++i;
                if (i >= m_n || m_css[i] == u')') {
                    add(start, valueEnd, import);
                    return std::min(m_n, i + 1);
                }
                return badUrlEnd(i);
            }
            if (c == u'"' || c == u'\'' || c == u'(' || c.unicode() < 0x20 || c.unicode() == 0x7F)
                return badUrlEnd(i);
            if (c == u'\\') {
                if (!validEscape(m_css, i))
                    return badUrlEnd(i);
                i = escapeEnd(m_css, i);
                continue;
            }
            ++i;
        }
        add(start, m_n, import); // the end of the text closes it
        return m_n;
    }

    void add(qsizetype start, qsizetype end, bool import)
    {
        // The null QChar takes the place of the quote that readQuoted stores, marking the url as
        // unquoted.
        m_references.append({cssUnescape(m_css.sliced(start, end - start)), start, end, QChar(), import});
    }

    // A bad url: no reference; it runs to its ")".
    qsizetype badUrlEnd(qsizetype i)
    {
        // An escaped ")" does not end the bad url.
        while (i < m_n && m_css[i] != u')')
            i = validEscape(m_css, i) ? escapeEnd(m_css, i) : i + 1;
        return std::min(m_n, i + 1);
    }

    QStringView m_css;
    qsizetype m_n;
    QList<CssReference> m_references;
};

} // namespace

QList<CssReference> cssReferences(QStringView css)
{
    // The references come in the order in which they stand in the text.
    return ReferenceReader(css).read();
}

} // namespace markup
