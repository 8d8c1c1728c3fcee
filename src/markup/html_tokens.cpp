/*
 * Splits HTML text into tokens that lie end to end, and reads names, attributes and character
 * references out of their ranges. HtmlTokenizer::next emits character data up to the next markup,
 * or hands a "<" to readMarkup, which finds the token's end and moves m_pos there. afterStartTag
 * leaves state for later calls: m_content and m_rawName for raw content, m_foreignDepth and
 * m_htmlInForeign for svg and math. Tokens hold offsets, not text, so the helpers need the same
 * text that was tokenized. Decoding references is a separate step for the caller.
 */
#include "markup/html_tokens.h"

#include "markup/html_entities.h"

namespace markup {

namespace {

bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

bool isAsciiAlnum(QChar c)
{
    const char16_t u = c.unicode();
    return isAsciiLetter(c) || (u >= '0' && u <= '9');
}

char16_t asciiLower(char16_t u)
{
    return (u >= 'A' && u <= 'Z') ? char16_t(u + 32) : u;
}

// Folds the case of text only, so lower must already be in lower case. The size test at the end
// refuses a longer text: "scripts" matches all of "script" but has a character left.
bool equalsLower(QStringView text, const char *lower)
{
    qsizetype i = 0;
    for (; lower[i]; ++i) {
        if (i >= text.size() || asciiLower(text[i].unicode()) != char16_t(lower[i]))
            return false;
    }
    return i == text.size();
}

bool startsWithLower(QStringView text, qsizetype at, const char *lower)
{
    for (qsizetype i = 0; lower[i]; ++i) {
        if (at + i >= text.size() || asciiLower(text[at + i].unicode()) != char16_t(lower[i]))
            return false;
    }
    return true;
}

// "</" + name followed by a blank, "/" or ">" at pos.
bool endTagOf(QStringView text, qsizetype pos, QStringView name)
{
    // The character after the name must exist, so an end tag cut off by the end of the text does
    // not count. The same test keeps every index below in range: for "script" at pos 10, after is
    // 10 + 2 + 6 = 18.
    const qsizetype after = pos + 2 + name.size();
    if (after >= text.size() || text[pos] != QLatin1Char('<') || text[pos + 1] != QLatin1Char('/'))
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (asciiLower(text[pos + 2 + i].unicode()) != name[i].unicode())
            return false;
    }
    const QChar c = text[after];
    return isHtmlSpace(c) || c == QLatin1Char('/') || c == QLatin1Char('>');
}

bool oneOf(QStringView lowerName, std::initializer_list<const char *> names)
{
    for (const char *n : names)
        if (equalsLower(lowerName, n))
            return true;
    return false;
}

// Elements that end svg or math content when they start inside it.
bool breaksOutOfForeignContent(QStringView name)
{
    return oneOf(name,
                 {"b",     "big",   "blockquote", "body",   "br",   "center", "code",  "dd", "div",  "dl",   "dt",
                  "em",    "embed", "h1",         "h2",     "h3",   "h4",     "h5",    "h6", "head", "hr",   "i",
                  "img",   "li",    "listing",    "menu",   "meta", "nobr",   "ol",    "p",  "pre",  "ruby", "s",
                  "small", "span",  "strong",     "strike", "sub",  "sup",    "table", "tt", "u",    "ul",   "var"});
}

// Windows-1252 meanings of the numeric references 0x80 to 0x9F (0 where the reference stands for itself).
const char16_t kC1Replacements[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

void appendCodePoint(QString &out, char32_t cp)
{
    // A code point past U+FFFF takes two QChars, so a single reference can add more than one unit
    // to out.
    if (cp >= 0x10000) {
        out += QChar::highSurrogate(cp);
        out += QChar::lowSurrogate(cp);
    } else {
        out += QChar(char16_t(cp));
    }
}

// Reads the character reference at raw[i] == '&'. Answers the characters consumed (0: none, the "&" is
// text) and appends what it stands for.
qsizetype readReference(QStringView raw, qsizetype i, bool inAttribute, QString &out)
{
    const qsizetype n = raw.size();
    qsizetype j = i + 1;
    if (j < n && raw[j] == QLatin1Char('#')) {
        ++j;
        const bool hex = j < n && (raw[j] == QLatin1Char('x') || raw[j] == QLatin1Char('X'));
        if (hex)
            ++j;
        const qsizetype digitsStart = j;
        char32_t value = 0;
        bool overflow = false;
        for (; j < n; ++j) {
            const char16_t u = raw[j].unicode();
            int d;
            if (u >= '0' && u <= '9')
                d = u - '0';
            else if (hex && u >= 'a' && u <= 'f')
                d = u - 'a' + 10;
            else if (hex && u >= 'A' && u <= 'F')
                d = u - 'A' + 10;
            else
                break;
            // Once past 0x10FFFF the value is left alone, so that it cannot wrap round to a valid
            // code point; the largest step, 0x10FFFF * 16 + 15, still fits in 32 bits. The loop
            // runs on so that all the digits are consumed.
            if (!overflow) {
                value = value * (hex ? 16 : 10) + char32_t(d);
                if (value > 0x10FFFF)
                    overflow = true;
            }
        }
        // "&#" or "&#x" without a digit is text. Nothing has been appended to out at this point,
        // which the caller relies on when it gets 0 and adds the "&" itself.
        if (j == digitsStart)
            return 0;
        if (j < n && raw[j] == QLatin1Char(';'))
            ++j;
        // Zero, surrogates and numbers that are too large become U+FFFD. "&#128;" is 0x80, entry 0
        // of the table, and gives U+20AC; "&#129;" finds 0 in entry 1 and stays U+0081.
        if (overflow || value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            value = 0xFFFD;
        else if (value >= 0x80 && value <= 0x9F && kC1Replacements[value - 0x80])
            value = kC1Replacements[value - 0x80];
        appendCodePoint(out, value);
        return j - i;
    }
    // Holds at most 32 characters of the name, which leaves room for the ";" that the search below
    // writes at name[len].
    char name[34];
    qsizetype run = 0;
    while (run < 32 && j + run < n && isAsciiAlnum(raw[j + run])) {
        name[run] = char(raw[j + run].unicode());
        ++run;
    }
    if (run == 0)
        return 0;
    // The longest name wins, so the search begins with the whole run and drops one character at a
    // time: in text, "&notit" ends up matching "not" and leaves "it" to be read as text.
    for (qsizetype len = run; len > 0; --len) {
        const HtmlEntity *entity = nullptr;
        qsizetype consumed = 0;
        // The spelling with ";" is tried before the one without. consumed counts the "&" and the
        // ";" too: "&amp;" has len 3 and gives 5.
        if (j + len < n && raw[j + len] == QLatin1Char(';')) {
            const char saved = name[len];
            name[len] = ';';
            entity = findHtmlEntity(name, std::size_t(len + 1));
            name[len] = saved;
            consumed = len + 2;
        }
        if (!entity) {
            entity = findHtmlEntity(name, std::size_t(len));
            consumed = len + 1;
            // In an attribute, a reference without ";" that runs on into "=" or a letter or digit
            // stays text, so that "?a=1&copy=2" keeps its parameter name.
            if (entity && inAttribute && j + len < n
                && (raw[j + len] == QLatin1Char('=') || isAsciiAlnum(raw[j + len])))
                return 0;
        }
        if (entity) {
            appendCodePoint(out, entity->first);
            if (entity->second)
                appendCodePoint(out, entity->second);
            return consumed;
        }
    }
    return 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------

bool HtmlTokenizer::next(HtmlToken &token)
{
    const qsizetype n = m_text.size();
    if (m_pos >= n)
        return false;
    // Not every branch below sets every field, so nothing may be left over from the token the
    // caller passed in last time.
    token = HtmlToken();

    // The last start tag opened content with rules of its own. Everything up to its end tag
    // becomes one text token, and a "<" inside it begins no markup.
    if (m_content != Content::Data) {
        qsizetype end = n;
        HtmlToken::TextKind kind = HtmlToken::TextKind::Raw;
        switch (m_content) {
        case Content::PlainText: break;
        case Content::RcData:
            kind = HtmlToken::TextKind::RcData;
            end = rawTextEnd(m_pos, m_rawName);
            break;
        case Content::RawText: end = rawTextEnd(m_pos, m_rawName); break;
        case Content::Script: end = scriptDataEnd(m_pos); break;
        case Content::Data: break;
        }
        // Back to Data before the token is handed out, so that the next call reads the end tag as
        // markup. PlainText stays set, as no end tag closes it.
        if (m_content != Content::PlainText)
            m_content = Content::Data;
        // Empty content makes no token: when the end tag follows at once, control goes on to the
        // code below, which reads that end tag in this same call.
        if (end > m_pos) {
            token.kind = HtmlToken::Kind::Text;
            token.textKind = kind;
            token.start = token.nameStart = int(m_pos);
            token.end = token.nameEnd = int(end);
            m_pos = end;
            return true;
        }
    }

    // Character data runs to the next "<" that begins markup.
    qsizetype p = m_pos;
    // A "<" that begins no markup stays in the text. In "a < b<i>" the one at 2 is followed by a
    // blank, so the search goes on from 3 and stops at 5; the text token is [0, 5).
    while (p < n) {
        const qsizetype lt = m_text.indexOf(QLatin1Char('<'), p);
        if (lt < 0 || lt + 1 >= n) {
            p = n;
            break;
        }
        const QChar c = m_text[lt + 1];
        const bool markup =
            isAsciiLetter(c) || c == QLatin1Char('!') || c == QLatin1Char('?') || (c == QLatin1Char('/') && lt + 2 < n);
        if (markup) {
            p = lt;
            break;
        }
        p = lt + 1;
    }
    if (p > m_pos) {
        token.kind = HtmlToken::Kind::Text;
        token.start = token.nameStart = int(m_pos);
        token.end = token.nameEnd = int(p);
        m_pos = p;
        return true;
    }
    return readMarkup(m_pos, token);
}

// Reads the markup at lt. The text must go on past the "<", and past the "/" of an end tag, which
// next has checked. Each path leaves m_pos at token.end, beyond lt, so that the tokenizer keeps
// moving.
bool HtmlTokenizer::readMarkup(qsizetype lt, HtmlToken &token)
{
    const qsizetype n = m_text.size();
    const QChar c = m_text[lt + 1];
    token.start = int(lt);
    const auto until = [&](qsizetype from) {
        const qsizetype gt = m_text.indexOf(QLatin1Char('>'), from);
        return gt < 0 ? n : gt + 1;
    };
    // Ends at the first ">", whatever quotes or dashes come before it, or at the end of the text.
    // The ">" belongs to the token but not to its data.
    const auto bogusComment = [&](qsizetype dataStart) {
        const qsizetype gt = m_text.indexOf(QLatin1Char('>'), dataStart);
        token.kind = HtmlToken::Kind::Comment;
        token.nameStart = int(dataStart);
        token.nameEnd = int(gt < 0 ? n : gt);
        token.end = int(gt < 0 ? n : gt + 1);
    };

    if (c == QLatin1Char('!')) {
        if (m_text.sliced(lt).startsWith(QLatin1String("<!--"))) {
            token.kind = HtmlToken::Kind::Comment;
            const CommentEnd comment = commentEnd(m_text, lt);
            token.nameStart = int(lt + 4);
            token.nameEnd = int(comment.dataEnd);
            token.end = int(comment.end);
        } else if (startsWithLower(m_text, lt + 2, "doctype")) {
            token.kind = HtmlToken::Kind::Doctype;
            token.end = int(until(lt + 2));
            token.nameStart = int(lt + 2);
            token.nameEnd = token.end;
        } else if (m_foreignDepth > 0 && m_htmlInForeign == 0
                   && m_text.sliced(lt).startsWith(QLatin1String("<![CDATA["))) {
            // A CDATA section exists only directly in svg or math content. In HTML, including the
            // HTML inside foreignobject, the same characters go to the bogus comment below and end
            // at the first ">" instead of at "]]>".
            token.kind = HtmlToken::Kind::Text;
            token.textKind = HtmlToken::TextKind::CData;
            token.nameStart = int(lt + 9);
            const qsizetype close = m_text.indexOf(QLatin1String("]]>"), lt + 9);
            token.nameEnd = int(close < 0 ? n : close);
            token.end = int(close < 0 ? n : close + 3);
        } else {
            bogusComment(lt + 2);
        }
        m_pos = token.end;
        return true;
    }
    if (c == QLatin1Char('?')) {
        // The data starts at the "?" itself, which is part of the comment, whereas the "!" above
        // is left out.
        bogusComment(lt + 1);
        m_pos = token.end;
        return true;
    }
    const bool endTag = c == QLatin1Char('/');
    const qsizetype nameStart = lt + (endTag ? 2 : 1);
    if (endTag && !isAsciiLetter(m_text[nameStart])) {
        // "</>" stands for nothing, but it still gets a token, so that the tokens go on covering
        // the text without a gap.
        if (m_text[nameStart] == QLatin1Char('>')) {
            token.kind = HtmlToken::Kind::Ignored;
            token.end = int(nameStart + 1);
        } else {
            bogusComment(nameStart);
        }
        m_pos = token.end;
        return true;
    }
    qsizetype nameEnd = nameStart;
    // Only a blank, "/" or ">" ends a name, so that other characters, such as "-", ":" or "=", are
    // part of it.
    while (nameEnd < n && !isHtmlSpace(m_text[nameEnd]) && m_text[nameEnd] != QLatin1Char('/')
           && m_text[nameEnd] != QLatin1Char('>'))
        ++nameEnd;
    token.nameStart = int(nameStart);
    token.nameEnd = int(nameEnd);
    bool selfClosing = false;
    const qsizetype gt = tagEnd(nameEnd, &selfClosing);
    if (gt < 0) {
        // The text ends inside the tag: the tokenizer drops it.
        token.kind = HtmlToken::Kind::Ignored;
        token.end = int(n);
        m_pos = n;
        return true;
    }
    token.kind = endTag ? HtmlToken::Kind::EndTag : HtmlToken::Kind::StartTag;
    token.selfClosing = selfClosing && !endTag;
    token.end = int(gt + 1);
    m_pos = token.end;
    if (endTag) {
        const QStringView name = m_text.sliced(nameStart, nameEnd - nameStart);
        // The counts are lowered only while m_foreignDepth is above 0, so a stray svg end tag
        // cannot take it below 0. Directly in foreign content, an end tag for p or br drops the
        // whole depth at once, as the start tags that break out do.
        if (m_foreignDepth > 0) {
            if (m_htmlInForeign > 0 && equalsLower(name, "foreignobject"))
                --m_htmlInForeign;
            else if (m_htmlInForeign == 0 && (equalsLower(name, "svg") || equalsLower(name, "math")))
                --m_foreignDepth;
            else if (m_htmlInForeign == 0 && (equalsLower(name, "p") || equalsLower(name, "br")))
                m_foreignDepth = 0;
        }
    } else {
        afterStartTag(token);
    }
    return true;
}

// Walks the attributes from p, just past the tag's name, and answers the index of the ">" that
// ends the tag, or -1 when the text ends first. selfClosing is only ever set to true, so the
// caller must pass it in as false.
qsizetype HtmlTokenizer::tagEnd(qsizetype p, bool *selfClosing) const
{
    const qsizetype n = m_text.size();
    enum { BeforeName, Name, AfterName, BeforeValue, AfterQuoted, Unquoted, SelfClosing } state = BeforeName;
    while (p < n) {
        const QChar c = m_text[p];
        switch (state) {
        case BeforeName:
            if (c == QLatin1Char('>'))
                return p;
            // An "=" is not singled out here: with no name before it, it begins one.
            if (c == QLatin1Char('/'))
                state = SelfClosing;
            else if (!isHtmlSpace(c))
                state = Name;
            ++p;
            break;
        case Name:
            if (c == QLatin1Char('>'))
                return p;
            if (isHtmlSpace(c))
                state = AfterName;
            else if (c == QLatin1Char('/'))
                state = SelfClosing;
            else if (c == QLatin1Char('='))
                state = BeforeValue;
            ++p;
            break;
        case AfterName:
            if (c == QLatin1Char('>'))
                return p;
            if (c == QLatin1Char('/'))
                state = SelfClosing;
            else if (c == QLatin1Char('='))
                state = BeforeValue;
            else if (!isHtmlSpace(c))
                state = Name;
            ++p;
            break;
        case BeforeValue:
            if (c == QLatin1Char('>'))
                return p;
            if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                // A quoted value is skipped in one step, so that a ">" or "/" inside it does not
                // reach the states. When the quote never closes, the tag has no end and readMarkup
                // drops the rest of the text.
                const qsizetype close = m_text.indexOf(c, p + 1);
                if (close < 0)
                    return -1;
                p = close + 1;
                state = AfterQuoted;
                break;
            }
            if (!isHtmlSpace(c))
                state = Unquoted;
            ++p;
            break;
        case Unquoted:
            if (c == QLatin1Char('>'))
                return p;
            // A "/" is part of an unquoted value, so a tag ending in href=x/> has the value "x/"
            // and is not self-closing.
            if (isHtmlSpace(c))
                state = BeforeName;
            ++p;
            break;
        case AfterQuoted:
            if (c == QLatin1Char('>'))
                return p;
            if (c == QLatin1Char('/')) {
                state = SelfClosing;
                ++p;
            } else {
                state = BeforeName; // the blank before the next attribute may be missing
                if (isHtmlSpace(c))
                    ++p;
            }
            break;
        case SelfClosing:
            if (c == QLatin1Char('>')) {
                *selfClosing = true;
                return p;
            }
            // A "/" without ">" after it only separates attributes. p stays where it is, so that
            // BeforeName reads this same character as a possible start of a name.
            state = BeforeName;
            break;
        }
    }
    return -1;
}

// Answers the "<" of the first end tag of that name, or the end of the text. Other end tags are
// content, and so is a longer name: "</styles>" does not end a style element.
qsizetype HtmlTokenizer::rawTextEnd(qsizetype from, QStringView name) const
{
    const qsizetype n = m_text.size();
    qsizetype p = from;
    while (true) {
        const qsizetype k = m_text.indexOf(QLatin1String("</"), p);
        if (k < 0)
            return n;
        if (endTagOf(m_text, k, name))
            return k;
        p = k + 2;
    }
}

// Finds the "<" of the end tag that closes a script. After "<!--" the script is Escaped, where an
// end tag still closes it; a further "<script" makes it DoubleEscaped, where the next "</script"
// only leads back to Escaped. A "-->" returns to Normal from either state. So in
// "<!--<script>a</script>b--></script>" the second end tag is the one that counts.
qsizetype HtmlTokenizer::scriptDataEnd(qsizetype from) const
{
    const qsizetype n = m_text.size();
    static const QString script = QStringLiteral("script");
    const auto scriptTagAt = [&](qsizetype k) {
        // "<script" followed by a blank, "/" or ">"
        if (k + 7 >= n || !startsWithLower(m_text, k + 1, "script"))
            return false;
        const QChar c = m_text[k + 7];
        return isHtmlSpace(c) || c == QLatin1Char('/') || c == QLatin1Char('>');
    };
    enum { Normal, Escaped, DoubleEscaped } state = Normal;
    qsizetype p = from;
    while (p < n) {
        if (state == Normal) {
            const qsizetype k = m_text.indexOf(QLatin1Char('<'), p);
            if (k < 0)
                return n;
            if (endTagOf(m_text, k, script))
                return k;
            if (m_text.sliced(k).startsWith(QLatin1String("<!--"))) {
                p = k + 4;
                qsizetype d = p;
                while (d < n && m_text[d] == QLatin1Char('-'))
                    ++d;
                if (d < n && m_text[d] == QLatin1Char('>'))
                    p = d + 1; // "<!-->" or "<!--->": the escape ends at once
                else
                    state = Escaped;
            } else {
                p = k + 1;
            }
            continue;
        }
        // Both escaped states compare this "-->" with the next tag they look for, and whichever
        // comes first decides the step.
        const qsizetype dashes = m_text.indexOf(QLatin1String("-->"), p);
        if (state == Escaped) {
            const qsizetype k = m_text.indexOf(QLatin1Char('<'), p);
            if (dashes >= 0 && (k < 0 || dashes < k)) {
                state = Normal;
                p = dashes + 3;
                continue;
            }
            if (k < 0)
                return n;
            if (endTagOf(m_text, k, script))
                return k;
            if (scriptTagAt(k)) {
                state = DoubleEscaped;
                // Past "<script", seven characters.
                p = k + 7;
            } else {
                p = k + 1;
            }
            continue;
        }
        // Double escaped: "</script" only leaves the inner escape.
        qsizetype k = m_text.indexOf(QLatin1String("</"), p);
        // End tags of other elements are script text and are passed over.
        while (k >= 0 && !endTagOf(m_text, k, script))
            k = m_text.indexOf(QLatin1String("</"), k + 2);
        if (dashes >= 0 && (k < 0 || dashes < k)) {
            state = Normal;
            p = dashes + 3;
        } else if (k >= 0) {
            state = Escaped;
            // Past "</script", eight characters; the character after the name is read again as
            // Escaped text.
            p = k + 8;
        } else {
            return n;
        }
    }
    return n;
}

// Sets the state from which the next token is read. Directly in svg or math, a style or title
// element opens no raw content, hence the early return. A start tag that breaks out resets the
// depth and is then handled as an HTML tag.
void HtmlTokenizer::afterStartTag(const HtmlToken &token)
{
    const QStringView name = m_text.sliced(token.nameStart, token.nameEnd - token.nameStart);
    if (m_foreignDepth > 0 && m_htmlInForeign == 0) {
        if (breaksOutOfForeignContent(name)) {
            m_foreignDepth = 0;
        } else {
            // An svg inside an svg is counted, so that the inner end tag does not end the outer
            // one. A self-closing element has no end tag to wait for and is left out of the
            // counts.
            if (!token.selfClosing && (equalsLower(name, "svg") || equalsLower(name, "math")))
                ++m_foreignDepth;
            else if (!token.selfClosing && equalsLower(name, "foreignobject"))
                ++m_htmlInForeign;
            return;
        }
    }
    // Only names of 3 to 9 letters beginning with one of "imnpstx" change what follows: most tags are
    // told apart by their length and first letter.
    if (name.size() < 3 || name.size() > 9)
        return;
    switch (asciiLower(name[0].unicode())) {
    case u'i':
    case u'm':
    case u'n':
    case u'p':
    case u's':
    case u't':
    case u'x': break;
    default: return;
    }
    if (equalsLower(name, "svg") || equalsLower(name, "math")) {
        if (!token.selfClosing)
            ++m_foreignDepth;
        return;
    }
    // selfClosing is not consulted from here on: in HTML a "/" does not close elements such as
    // script or title, so what follows is still their content.
    Content content = Content::Data;
    if (equalsLower(name, "script"))
        content = Content::Script;
    else if (oneOf(name, {"style", "xmp", "iframe", "noembed", "noframes"}))
        content = Content::RawText;
    else if (oneOf(name, {"title", "textarea"}))
        content = Content::RcData;
    else if (equalsLower(name, "plaintext"))
        content = Content::PlainText;
    if (content == Content::Data)
        return;
    m_content = content;
    // endTagOf folds only the text it searches, so the name must be kept in lower case: stored as
    // "STYLE" it would match no end tag.
    m_rawName = name.toString().toLower();
}

// Answers where the data of the comment at open ends, and the position past its closing mark. The
// dashes of "<!--" may serve the close as well, so "<!-->" and "<!--->" are complete, empty
// comments.
CommentEnd commentEnd(QStringView text, qsizetype open)
{
    const qsizetype n = text.size();
    const qsizetype data = open + 4;
    if (data < n && text[data] == u'>')
        return {data, data + 1};
    if (data + 1 < n && text[data] == u'-' && text[data + 1] == u'>')
        return {data, data + 2};
    // The search moves on by one character, not two, since dashes may overlap: in "<!--a--->" the
    // pair at 5 has no ">" after it but the pair at 6 does, so the data is "a-" and the end is 9.
    // "--!>" closes a comment too; with no close it runs to the end of the text.
    for (qsizetype k = text.indexOf(u"--", data); k >= 0; k = text.indexOf(u"--", k + 1)) {
        if (k + 2 < n && text[k + 2] == u'>')
            return {k, k + 3};
        if (k + 3 < n && text[k + 2] == u'!' && text[k + 3] == u'>')
            return {k, k + 4};
    }
    return {n, n};
}

std::vector<HtmlToken> tokenizeHtml(QStringView text)
{
    std::vector<HtmlToken> tokens;
    // A rough guess of one token for 16 characters, to save reallocations; the vector still grows
    // when there are more.
    tokens.reserve(std::size_t(text.size() / 16 + 4));
    HtmlTokenizer tokenizer(text);
    HtmlToken token;
    while (tokenizer.next(token))
        tokens.push_back(token);
    return tokens;
}

QString tagName(QStringView text, const HtmlToken &token)
{
    QString name = text.sliced(token.nameStart, token.nameEnd - token.nameStart).toString();
    // Lowers ASCII letters only, so that a character past ASCII stays as the page has it.
    for (QChar &c : name)
        c = QChar(asciiLower(c.unicode()));
    return name;
}

// Compares in place, without the string that tagName builds. A token that is no tag answers false,
// even where its range happens to spell the name.
bool tagNameIs(QStringView text, const HtmlToken &token, const char *lowerName)
{
    return token.isTag() && equalsLower(text.sliced(token.nameStart, token.nameEnd - token.nameStart), lowerName);
}

// Reads one attribute at p and moves p past it; false at limit or at a ">". The offsets in a refer
// to text. It separates names and values as tagEnd does, and the two must stay in step, or
// attributes would be cut differently from the tag around them.
bool readAttribute(QStringView text, qsizetype &p, qsizetype limit, HtmlAttribute &a)
{
    while (p < limit && (isHtmlSpace(text[p]) || text[p] == u'/'))
        ++p;
    if (p >= limit || text[p] == u'>')
        return false;
    // The first character is taken whatever it is, even "=", so each attribute read moves p
    // forward and a caller's loop comes to an end.
    a.nameStart = p++;
    while (p < limit && !isHtmlSpace(text[p]) && text[p] != u'/' && text[p] != u'>' && text[p] != u'=')
        ++p;
    a.nameEnd = a.valueStart = a.valueEnd = a.end = p;
    a.hasValue = a.unclosed = false;
    // q looks past the blanks for an "=" while p stays at the name's end. Without one, the
    // attribute has no value and the next call skips those blanks: "checked disabled" is two
    // attributes.
    qsizetype q = p;
    while (q < limit && isHtmlSpace(text[q]))
        ++q;
    if (q >= limit || text[q] != u'=')
        return true;
    ++q;
    while (q < limit && isHtmlSpace(text[q]))
        ++q;
    a.hasValue = true;
    if (q < limit && (text[q] == u'"' || text[q] == u'\'')) {
        // Searched only up to limit, so that a quote further on in the text cannot close this
        // value. When there is none, the value takes everything up to limit and unclosed is set.
        const qsizetype close = text.first(limit).indexOf(text[q], q + 1);
        a.unclosed = close < 0;
        a.valueStart = q + 1;
        a.valueEnd = a.unclosed ? limit : close;
        a.end = a.unclosed ? limit : close + 1;
    } else {
        a.valueStart = q;
        while (q < limit && !isHtmlSpace(text[q]) && text[q] != u'>')
            ++q;
        a.valueEnd = a.end = q;
    }
    p = a.end;
    return true;
}

std::vector<HtmlAttribute> tagAttributes(QStringView text, const HtmlToken &token)
{
    std::vector<HtmlAttribute> attrs;
    if (!token.isTag())
        return attrs;
    qsizetype p = token.nameEnd;
    HtmlAttribute a;
    // token.end - 1 is the tag's ">", which stays outside the limit. Attributes come in the order
    // written, and a repeated name is kept each time.
    while (readAttribute(text, p, token.end - 1, a))
        attrs.push_back(a);
    return attrs;
}

// Replaces references and makes every line break "\n". rawStarts, when given, gets for each QChar
// of the result the raw index it came from: "&lt;b" becomes "<b" with 0, 4 and 5, the last being
// the end of the text.
QString decodeHtmlText(QStringView raw, bool inAttribute, std::vector<qsizetype> *rawStarts)
{
    QString out;
    out.reserve(raw.size());
    if (rawStarts) {
        rawStarts->clear();
        rawStarts->reserve(std::size_t(raw.size() + 1));
    }
    const qsizetype n = raw.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = raw[i];
        const qsizetype before = out.size();
        qsizetype consumed = 1;
        if (c == QLatin1Char('\r')) {
            out += QLatin1Char('\n');
            if (i + 1 < n && raw[i + 1] == QLatin1Char('\n'))
                consumed = 2;
        } else if (c == QLatin1Char('&')) {
            consumed = readReference(raw, i, inAttribute, out);
            if (consumed == 0) {
                out += c;
                consumed = 1;
            }
        } else if (c.unicode() == 0) {
            // A null character becomes U+FFFD in an attribute and is dropped from text, where it
            // adds no entry to rawStarts either.
            if (inAttribute)
                out += QChar(0xFFFD);
        } else {
            out += c;
        }
        // One step may add no unit or several, and all of them map to the start of the same raw
        // piece, so that no half of a reference can be addressed.
        if (rawStarts)
            for (qsizetype k = before; k < out.size(); ++k)
                rawStarts->push_back(i);
        i += consumed;
    }
    if (rawStarts)
        rawStarts->push_back(n);
    return out;
}

QString normalizeLineEnds(QStringView raw, std::vector<qsizetype> *rawStarts)
{
    QString out;
    out.reserve(raw.size());
    if (rawStarts) {
        rawStarts->clear();
        rawStarts->reserve(std::size_t(raw.size() + 1));
    }
    const qsizetype n = raw.size();
    for (qsizetype i = 0; i < n; ++i) {
        // Each pass adds exactly one character, so one entry goes with it, taken before i steps
        // over the "\n" of a pair: "a\r\nb" becomes "a\nb" with 0, 1, 3 and 4.
        if (rawStarts)
            rawStarts->push_back(i);
        if (raw[i] == QLatin1Char('\r')) {
            out += QLatin1Char('\n');
            if (i + 1 < n && raw[i + 1] == QLatin1Char('\n'))
                ++i;
        } else {
            out += raw[i];
        }
    }
    // The extra entry lets a range that ends at the end of the result be mapped back to raw.
    if (rawStarts)
        rawStarts->push_back(n);
    return out;
}

} // namespace markup
