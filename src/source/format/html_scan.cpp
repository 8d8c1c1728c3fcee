#include "source/format/html_scan.h"

#include "markup/html_tokens.h"
#include "source/format/format_text.h"

using namespace formattext;

namespace {

// How the content of a raw text element ends.
enum class RawMode { Script, Text, Plaintext };

struct RawName {
    QLatin1StringView name;
    RawKind kind;
    RawMode mode;
};

constexpr RawName rawNames[] = {
    {QLatin1StringView("script"), RawKind::Script, RawMode::Script},
    {QLatin1StringView("style"), RawKind::Style, RawMode::Text},
    {QLatin1StringView("textarea"), RawKind::Textarea, RawMode::Text},
    {QLatin1StringView("title"), RawKind::Other, RawMode::Text},
    {QLatin1StringView("xmp"), RawKind::Other, RawMode::Text},
    {QLatin1StringView("iframe"), RawKind::Other, RawMode::Text},
    {QLatin1StringView("noembed"), RawKind::Other, RawMode::Text},
    {QLatin1StringView("noframes"), RawKind::Other, RawMode::Text},
    {QLatin1StringView("noscript"), RawKind::Other, RawMode::Text},
    {QLatin1StringView("plaintext"), RawKind::Other, RawMode::Plaintext},
};

inline bool isAsciiAlpha(char16_t u)
{
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

// White space as the HTML tokenizer knows it.
inline bool isHtmlSpace(char16_t u)
{
    return u == u' ' || u == u'\t' || u == u'\n' || u == u'\r' || u == u'\f';
}

// Whether a tag name ends at pos: white space, "/", ">" or the end of the text.
bool endsTagName(QStringView text, qsizetype pos)
{
    if (pos >= text.size())
        return true;
    const char16_t u = text[pos].unicode();
    return u == u'>' || u == u'/' || isHtmlSpace(u);
}

// Whether "</" + name + a delimiter stands at pos.
bool endTagAt(QStringView text, qsizetype pos, QLatin1StringView name)
{
    return pos + 1 < text.size() && text[pos] == u'<' && text[pos + 1] == u'/' && matchesAt(text, pos + 2, name)
        && endsTagName(text, pos + 2 + name.size());
}

int rawIndexOf(QStringView name)
{
    for (int i = 0; i < int(std::size(rawNames)); ++i) {
        if (name.size() == rawNames[i].name.size() && matchesAt(name, 0, rawNames[i].name))
            return i;
    }
    return -1;
}

enum class ScriptState { Data, Escaped, DoubleEscaped };

// Where the content of a script that starts at from ends (the "<" of its end tag, or the end of the text),
// and the state the tokenizer is in there.
qsizetype scriptEnd(QStringView s, qsizetype from, ScriptState &state)
{
    static constexpr QLatin1StringView script("script");
    const qsizetype n = s.size();
    state = ScriptState::Data;
    qsizetype i = from;
    while (i < n) {
        const char16_t c = s[i].unicode();
        if (c == u'-') {
            if (state != ScriptState::Data && i + 2 < n && s[i + 1] == u'-' && s[i + 2] == u'>') {
                state = ScriptState::Data;
                i += 3;
            } else {
                ++i;
            }
            continue;
        }
        if (c != u'<') {
            ++i;
            continue;
        }
        if (endTagAt(s, i, script)) {
            if (state != ScriptState::DoubleEscaped)
                return i;
            state = ScriptState::Escaped;
            i += 2 + script.size();
            continue;
        }
        if (state == ScriptState::Data && i + 3 < n && s[i + 1] == u'!' && s[i + 2] == u'-' && s[i + 3] == u'-') {
            // The "--" of "<!--" already counts towards a "-->": "<!-->" escapes nothing.
            state = ScriptState::Escaped;
            i += 2;
            continue;
        }
        if (state == ScriptState::Escaped && matchesAt(s, i + 1, script) && endsTagName(s, i + 1 + script.size())
            && i + 1 + script.size() < n) {
            state = ScriptState::DoubleEscaped;
            i += 1 + script.size();
            continue;
        }
        ++i;
    }
    return n;
}

} // namespace

qsizetype HtmlScanner::rawTextEnd(qsizetype from) const
{
    const RawName &raw = rawNames[m_raw];
    switch (raw.mode) {
    case RawMode::Plaintext: return m_text.size();
    case RawMode::Script: {
        ScriptState state;
        return scriptEnd(m_text, from, state);
    }
    case RawMode::Text: break;
    }
    for (qsizetype i = m_text.indexOf(u"</", from); i >= 0; i = m_text.indexOf(u"</", i + 2)) {
        if (endTagAt(m_text, i, raw.name))
            return i;
    }
    return m_text.size();
}

void HtmlScanner::scanTag(HtmlScanToken &token, qsizetype lt, bool endTag)
{
    const QStringView s = m_text;
    const qsizetype n = s.size();
    m_values.clear();
    qsizetype i = lt + (endTag ? 2 : 1);
    const qsizetype nameStart = i;
    while (i < n && !endsTagName(s, i))
        ++i;
    token.type = endTag ? HtmlScanTokenType::EndTag : HtmlScanTokenType::StartTag;
    token.start = lt;
    token.nameLength = int(i - nameStart);
    token.selfClosing = false;
    token.complete = false;
    // The attributes: a name, then "=" and a value; only a value that begins with a quote is quoted.
    while (i < n) {
        const char16_t c = s[i].unicode();
        if (c == u'>') {
            token.complete = true;
            ++i;
            break;
        }
        if (isHtmlSpace(c) || c == u'/') {
            token.selfClosing = c == u'/' && i + 1 < n && s[i + 1] == u'>';
            ++i;
            continue;
        }
        // An attribute name (a leading "=" belongs to it).
        ++i;
        while (i < n && !endsTagName(s, i) && s[i] != u'=')
            ++i;
        qsizetype j = i;
        while (j < n && isHtmlSpace(s[j].unicode()))
            ++j;
        if (j >= n || s[j] != u'=')
            continue;
        i = j + 1;
        while (i < n && isHtmlSpace(s[i].unicode()))
            ++i;
        if (i >= n)
            break;
        const char16_t q = s[i].unicode();
        if (q == u'"' || q == u'\'') {
            const qsizetype close = findChar(s, i + 1, q);
            if (close < 0) {
                m_values.emplace_back(i + 1, n);
                i = n;
                break;
            }
            m_values.emplace_back(i + 1, close);
            i = close + 1;
        } else {
            while (i < n && s[i] != u'>' && !isHtmlSpace(s[i].unicode()))
                ++i;
        }
    }
    token.end = i < n ? i : n;
    if (!token.complete)
        token.end = n;
}

bool HtmlScanner::next(HtmlScanToken &token)
{
    const QStringView s = m_text;
    const qsizetype n = s.size();
    if (m_raw >= 0) {
        token = HtmlScanToken();
        token.type = HtmlScanTokenType::RawText;
        token.start = m_pos;
        token.end = rawTextEnd(m_pos);
        m_pos = token.end;
        m_raw = -1;
        return true;
    }
    if (m_pos >= n)
        return false;
    token = HtmlScanToken();
    // Text up to the next "<" that begins markup.
    qsizetype i = m_pos;
    for (;;) {
        const qsizetype lt = findChar(s, i, u'<');
        if (lt < 0) {
            i = n;
            break;
        }
        const char16_t next = lt + 1 < n ? s[lt + 1].unicode() : 0;
        if (isAsciiAlpha(next) || next == u'!' || next == u'?' || (next == u'/' && lt + 2 < n)) {
            i = lt;
            break;
        }
        i = lt + 1;
    }
    if (i > m_pos) {
        token.type = HtmlScanTokenType::Text;
        token.start = m_pos;
        token.end = i;
        m_pos = i;
        return true;
    }
    const qsizetype lt = m_pos;
    const char16_t next = s[lt + 1].unicode();
    if (isAsciiAlpha(next)) {
        scanTag(token, lt, false);
        const int raw = token.complete ? rawIndexOf(name(token)) : -1;
        if (raw >= 0)
            m_raw = raw;
    } else if (next == u'/' && isAsciiAlpha(s[lt + 2].unicode())) {
        scanTag(token, lt, true);
    } else if (next == u'!' && lt + 3 < n && s[lt + 2] == u'-' && s[lt + 3] == u'-') {
        token.type = HtmlScanTokenType::Comment;
        token.start = lt;
        // A comment that never closes runs to the end of the text, its data too; a closed one ends past it.
        const markup::CommentEnd end = markup::commentEnd(s, lt);
        token.complete = end.dataEnd < end.end;
        token.end = end.end;
    } else {
        // "<!...>", "<?...>", "</...>" and "</>": nothing but markup up to the first ">".
        token.type = HtmlScanTokenType::Declaration;
        token.start = lt;
        const qsizetype gt = findChar(s, lt + 2, u'>');
        token.complete = gt >= 0;
        token.end = gt >= 0 ? gt + 1 : n;
    }
    m_pos = token.end;
    return true;
}

std::vector<RawElement> findRawElements(QStringView text)
{
    static constexpr QLatin1StringView pre("pre"), listing("listing");
    std::vector<RawElement> out;
    HtmlScanner scanner(text);
    HtmlScanToken t;
    // The pre element being read: its name, entry, and how many elements of that name are open in it.
    QLatin1StringView preName;
    int preDepth = 0;
    while (scanner.next(t)) {
        if (t.type == HtmlScanTokenType::StartTag) {
            if (!t.complete)
                break; // a start tag that never ends: no content follows it
            const QStringView name = scanner.name(t);
            const bool isPre = name.size() == 3 && matchesAt(name, 0, pre);
            const bool isListing = name.size() == 7 && matchesAt(name, 0, listing);
            if (preDepth > 0) {
                if ((isPre && preName == pre) || (isListing && preName == listing))
                    ++preDepth;
                continue;
            }
            if (isPre || isListing) {
                preName = isPre ? pre : listing;
                preDepth = 1;
                out.push_back({RawKind::Pre, t.start, t.end, text.size(), false});
                continue;
            }
            const int raw = rawIndexOf(name);
            if (raw < 0)
                continue;
            HtmlScanToken content;
            if (!scanner.next(content))
                break;
            HtmlScanToken endTag;
            // An end tag cut off by the end of the text closes nothing: the element runs on.
            const bool closed = scanner.next(endTag) && endTag.complete;
            out.push_back({rawNames[raw].kind, t.start, t.end, content.end, closed});
            if (!closed)
                break;
        } else if (t.type == HtmlScanTokenType::EndTag && preDepth > 0) {
            const QStringView name = scanner.name(t);
            if (name.size() == preName.size() && matchesAt(name, 0, preName) && --preDepth == 0) {
                out.back().contentEnd = t.start;
                out.back().closed = true;
            }
        }
    }
    return out;
}

bool containsRawEndTag(QStringView content, RawKind kind)
{
    if (kind == RawKind::Script) {
        // The content must end where the tokenizer reads the next "</script>" as its end tag.
        ScriptState state;
        return scriptEnd(content, 0, state) < content.size() || state == ScriptState::DoubleEscaped;
    }
    QLatin1StringView name;
    switch (kind) {
    case RawKind::Pre: name = QLatin1StringView("pre"); break;
    case RawKind::Textarea: name = QLatin1StringView("textarea"); break;
    case RawKind::Style: name = QLatin1StringView("style"); break;
    default: return false;
    }
    const qsizetype n = content.size();
    for (qsizetype lt = content.indexOf(u"</"); lt >= 0; lt = content.indexOf(u"</", lt + 2)) {
        const qsizetype after = lt + 2 + name.size();
        if (after < n && endTagAt(content, lt, name))
            return true;
    }
    return false;
}

QString rewriteRawElements(const QString &text, RawKind kind, const RawContentRewrite &rewrite)
{
    struct Change {
        qsizetype start;
        qsizetype end;
        QString content;
    };
    std::vector<Change> changes;
    qsizetype size = text.size();
    for (const RawElement &e : findRawElements(text)) {
        if (e.kind != kind || !e.closed)
            continue;
        const QStringView content = QStringView(text).sliced(e.contentStart, e.contentEnd - e.contentStart);
        QString result = rewrite(QStringView(text).sliced(e.tagStart, e.contentStart - e.tagStart), content);
        // Text such as "</style}" whose brace moves to the next line would become a real end tag.
        if (result.isNull() || result == content || containsRawEndTag(result, kind))
            continue;
        size += result.size() - content.size();
        changes.push_back({e.contentStart, e.contentEnd, std::move(result)});
    }
    if (changes.empty())
        return text;
    // One block of the final size, written once.
    TextBuffer out(size);
    qsizetype copied = 0;
    for (const Change &c : changes) {
        out.append(QStringView(text).sliced(copied, c.start - copied));
        out.append(c.content);
        copied = c.end;
    }
    out.append(QStringView(text).sliced(copied));
    return out.take();
}
