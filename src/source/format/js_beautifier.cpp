#include "source/format/js_beautifier.h"

#include "memory/large_page_allocator.h"
#include "source/format/format_text.h"
#include "source/format/html_scan.h"

#include <algorithm>
#include <optional>
#include <vector>

using memory::LargeVector;
using namespace formattext;

namespace {

bool isIdentChar(char16_t u)
{
    return isAsciiAlnum(u) || u == u'_' || u == u'$' || u >= 0x80;
}

// Keywords that get a space before a directly following "(".
constexpr QLatin1StringView spacedKeywords[] = {
    QLatin1StringView("if"),  QLatin1StringView("else"),   QLatin1StringView("for"),   QLatin1StringView("while"),
    QLatin1StringView("do"),  QLatin1StringView("switch"), QLatin1StringView("case"),  QLatin1StringView("function"),
    QLatin1StringView("var"), QLatin1StringView("let"),    QLatin1StringView("const"),
};

// Words after which a "/" starts a regular expression rather than a division.
constexpr QLatin1StringView regexKeywords[] = {
    QLatin1StringView("return"), QLatin1StringView("typeof"), QLatin1StringView("instanceof"),
    QLatin1StringView("in"),     QLatin1StringView("of"),     QLatin1StringView("new"),
    QLatin1StringView("delete"), QLatin1StringView("void"),   QLatin1StringView("throw"),
    QLatin1StringView("case"),   QLatin1StringView("do"),     QLatin1StringView("else"),
    QLatin1StringView("yield"),  QLatin1StringView("await"),
};

bool isRegexKeyword(QStringView word)
{
    if (word.size() < 2 || word.size() > 10 || word[0].unicode() < u'a' || word[0].unicode() > u'y')
        return false;
    for (QLatin1StringView k : regexKeywords) {
        if (k.size() == word.size() && k[0] == word[0] && word == k)
            return true;
    }
    return false;
}

// End of a quoted string opening at i: after its closing quote, or at the line break that ends an
// unterminated one, or at the end of the text.
qsizetype skipString(QStringView s, qsizetype i)
{
    const char16_t quote = s[i].unicode();
    const qsizetype n = s.size();
    qsizetype j = i + 1;
    while (j < n) {
        const char16_t c = s[j].unicode();
        if (c == u'\\') {
            j += 2;
            continue;
        }
        if (c == u'\n')
            return j;
        ++j;
        if (c == quote)
            return j;
    }
    return n;
}

// End of the template literal opening at i, with its ${...} expressions (strings, comments, nested
// templates and braces inside them accounted for).
qsizetype skipTemplate(QStringView s, qsizetype i)
{
    const qsizetype n = s.size();
    // Each frame: -1 for template text, otherwise the brace depth inside a ${...} expression.
    LargeVector<int> frames{-1};
    qsizetype j = i + 1;
    while (j < n && !frames.empty()) {
        const char16_t c = s[j].unicode();
        int &top = frames.back();
        if (top < 0) {
            if (c == u'\\') {
                j += 2;
            } else if (c == u'`') {
                frames.pop_back();
                ++j;
            } else if (c == u'$' && j + 1 < n && s[j + 1] == u'{') {
                frames.push_back(0);
                j += 2;
            } else {
                ++j;
            }
            continue;
        }
        if (c == u'{') {
            ++top;
            ++j;
        } else if (c == u'}') {
            if (top == 0)
                frames.pop_back();
            else
                --top;
            ++j;
        } else if (c == u'"' || c == u'\'') {
            j = skipString(s, j);
        } else if (c == u'`') {
            frames.push_back(-1);
            ++j;
        } else if (c == u'/' && j + 1 < n && s[j + 1] == u'/') {
            const qsizetype lf = s.indexOf(u'\n', j);
            j = lf < 0 ? n : lf;
        } else if (c == u'/' && j + 1 < n && s[j + 1] == u'*') {
            const qsizetype close = s.indexOf(u"*/", j + 2);
            j = close < 0 ? n : close + 2;
        } else {
            ++j;
        }
    }
    return std::min(j, n);
}

// End of the regular-expression literal opening at i: after its closing "/", or at the line break that
// ends an unterminated one.
qsizetype skipRegex(QStringView s, qsizetype i)
{
    const qsizetype n = s.size();
    bool inClass = false;
    qsizetype j = i + 1;
    while (j < n) {
        const char16_t c = s[j].unicode();
        if (c == u'\n')
            return j;
        if (c == u'\\') {
            j += 2;
            continue;
        }
        ++j;
        if (c == u'[')
            inClass = true;
        else if (c == u']')
            inClass = false;
        else if (c == u'/' && !inClass)
            return j;
    }
    return n;
}

class JsLayout {
public:
    explicit JsLayout(qsizetype sizeHint) : m_out(2 * sizeHint + 16), m_line(2 * sizeHint + 16) { m_out.append(u'\n'); }

    // Code that counts for the line tests.
    void code(QStringView text, char16_t last)
    {
        if (m_codeStart < 0)
            m_codeStart = m_line.size();
        m_line.append(text);
        m_codeEnd = m_line.size();
        m_lastCode = last;
        m_hasContent = true;
    }
    // A string, template or regular-expression literal: code whose text is never trimmed.
    void literal(QStringView text, char16_t last)
    {
        code(text, last);
        m_keepEnd = m_line.size();
    }
    void blank(QChar c) { m_line.append(c); }
    void comment(QStringView text)
    {
        m_line.append(text);
        m_keepEnd = m_line.size();
        m_hasContent = true;
    }

    bool lineIsBlank() const { return !m_hasContent; }

    // Drops the blanks at the end of the line (before a "{").
    void trimLineEnd()
    {
        qsizetype k = m_line.size();
        while (k > m_keepEnd && isBlank(m_line.at(k - 1)))
            --k;
        m_line.truncate(k);
        if (m_codeEnd > k)
            m_codeEnd = k;
    }
    bool lineEmpty() const { return m_line.isEmpty(); }

    void endLine()
    {
        qsizetype a = 0, b = m_line.size();
        while (a < b && isSpace(m_line.at(a)))
            ++a;
        while (b > std::max(a, m_keepEnd) && isSpace(m_line.at(b - 1)))
            --b;
        if (a == b) {
            if (!(m_emitted && m_lastEmpty))
                emitLine(QStringView());
        } else {
            QStringView codeView;
            if (m_codeStart >= 0)
                codeView = trimmed(m_line.view().sliced(m_codeStart, m_codeEnd - m_codeStart));
            const bool label = matchesAt(codeView, 0, QLatin1StringView("case "))
                || (codeView.size() == 8 && matchesAt(codeView, 0, QLatin1StringView("default:")));
            if ((label || codeView == u"}") && m_level > 0)
                --m_level;
            emitLine(m_line.view().sliced(a, b - a));
            if (label || m_lastCode == u'{')
                ++m_level;
        }
        m_line.clear();
        m_codeStart = -1;
        m_codeEnd = 0;
        m_keepEnd = 0;
        m_lastCode = 0;
        m_hasContent = false;
    }

    QString finish()
    {
        endLine();
        m_out.append(QStringView(u"\n    "));
        return m_out.take();
    }

private:
    void emitLine(QStringView text)
    {
        if (m_emitted)
            m_out.append(u'\n');
        if (!text.isEmpty()) {
            m_out.appendSpaces(8 + qsizetype(std::min(m_level, maxIndentLevels)) * 4);
            m_out.append(text);
        }
        m_emitted = true;
        m_lastEmpty = text.isEmpty();
    }

    TextBuffer m_out;
    TextBuffer m_line;
    qsizetype m_codeStart = -1; // where the line's code begins (leading comments excluded)
    qsizetype m_codeEnd = 0;    // where it ends (trailing comments excluded)
    qsizetype m_keepEnd = 0;    // the end of the line's last literal or comment: no trim reaches into it
    char16_t m_lastCode = 0;    // the line's last code character
    bool m_hasContent = false;  // the line holds more than blanks
    int m_level = 0;
    bool m_emitted = false;
    bool m_lastEmpty = false;
};

enum class Prev { Operator, Operand }; // what a "/" follows: a regular expression, or a division

// The open brackets: a statement block, a brace that is part of an expression (an object literal, the
// body of a function or class expression), the condition of if, while, for or with, other parentheses,
// and square brackets.
enum Bracket : char16_t {
    Block = u'{',
    ExpressionBrace = u'o',
    Condition = u'k',
    Paren = u'(',
    Square = u'[',
};

// Lays out a script body one token at a time: blanks, line breaks and comments pass through, and each code
// token updates what the next "/", "{" or "(" means.
class JsBeautifier {
public:
    explicit JsBeautifier(QStringView s) : s(s), n(s.size()), layout(n) {}

    QString run()
    {
        while (i < n) {
            if (!outsideCode())
                codeToken();
        }
        return layout.finish();
    }

private:
    // A line break, a blank or a comment at i: passes it on and returns true.
    bool outsideCode()
    {
        const char16_t c = s[i].unicode();
        const char16_t next = i + 1 < n ? s[i + 1].unicode() : 0;
        if (c == u'\n') {
            layout.endLine();
            lineFromInput = true;
            lineBreakBefore = true;
            codeRunStart = ++i;
            return true;
        }
        if (c == u' ' || c == u'\t') {
            layout.blank(s[i]);
            ++i;
            return true;
        }
        if (c == u'/' && next == u'/') {
            i = lineComment(i);
            return true;
        }
        if (c == u'/' && next == u'*') {
            const qsizetype close = s.indexOf(u"*/", i + 2);
            const qsizetype end = close < 0 ? n : close + 2;
            layout.comment(s.sliced(i, end - i));
            codeRunStart = i = end;
            return true;
        }
        if ((c == u'<' && matchesAt(s, i, QLatin1StringView("<!--")))
            || (c == u'-' && matchesAt(s, i, QLatin1StringView("-->")) && layout.lineIsBlank())) {
            i = lineComment(i); // the HTML-like comments that browsers still honour in scripts
            return true;
        }
        return false;
    }

    // The code token at i.
    void codeToken()
    {
        const char16_t c = s[i].unicode();
        const char16_t next = i + 1 < n ? s[i + 1].unicode() : 0;
        was = {prev, statementStart, arrow, afterFunctionWord, lineBreakBefore};
        statementStart = false;
        lineBreakBefore = false;
        arrow = false;
        afterFunctionWord = false;

        if (literal(c))
            return;
        if (isIdentChar(c)) {
            word();
            return;
        }
        if ((c == u'+' || c == u'-') && next == c) {
            increment(c);
            return;
        }
        if (c == u'\\') {
            escape();
            return;
        }
        punctuation(c);
        prevCodeChar = c;
        controlWord = false;
        ++i;
    }

    // A string, template or regular-expression literal at i: passes it on whole and returns true.
    bool literal(char16_t c)
    {
        qsizetype opaqueEnd = -1;
        if (c == u'"' || c == u'\'')
            opaqueEnd = skipString(s, i);
        else if (c == u'`')
            opaqueEnd = skipTemplate(s, i);
        else if (c == u'/' && was.prev == Prev::Operator)
            opaqueEnd = skipRegex(s, i);
        if (opaqueEnd < 0)
            return false;
        layout.literal(s.sliced(i, opaqueEnd - i), c);
        prev = Prev::Operand;
        controlWord = false;
        prevCodeChar = c;
        codeRunStart = i = opaqueEnd;
        return true;
    }

    // A name or keyword.
    void word()
    {
        qsizetype j = i + 1;
        while (j < n && isIdentChar(s[j].unicode()))
            ++j;
        const QStringView word = s.sliced(i, j - i);
        layout.code(word, s[j - 1].unicode());
        const bool keyword = prevCodeChar != u'.';
        prev = (keyword && isRegexKeyword(word)) ? Prev::Operator : Prev::Operand;
        controlWord = keyword && (word == u"if" || word == u"while" || word == u"for" || word == u"with");
        if (keyword && (word == u"function" || word == u"class")) {
            // In the place of an operand it is an expression, whose "}" an operator may follow.
            const bool expression = was.prev == Prev::Operator && !was.statementStart;
            pendingBody = expression ? ExpressionBrace : Block;
            pendingDepth = brackets.size();
            afterFunctionWord = word == u"function";
        }
        statementStart = keyword && (word == u"else" || word == u"do" || word == u"try" || word == u"finally");
        prevCodeChar = s[j - 1].unicode();
        i = j;
    }

    // "++" and "--": after an operand on the same line they end it (a "/" then divides).
    void increment(char16_t c)
    {
        layout.code(s.sliced(i, 2), c);
        prev = (was.prev == Prev::Operand && !was.lineBreak) ? Prev::Operand : Prev::Operator;
        prevCodeChar = c;
        controlWord = false;
        i += 2;
    }

    // An escape in an identifier; a line break after it still ends the line.
    void escape()
    {
        qsizetype end = (i + 1 < n && s[i + 1] != u'\n') ? i + 2 : i + 1;
        if (end == i + 2 && s[i + 1] == u'u' && i + 2 < n && s[i + 2] == u'{') {
            // A code point escape, "\u{42}": its braces are no block.
            qsizetype close = i + 3;
            while (close < n && isAsciiAlnum(s[close].unicode()))
                ++close;
            if (close < n && s[close] == u'}')
                end = close + 1;
        }
        layout.code(s.sliced(i, end - i), s[end - 1].unicode());
        prev = Prev::Operand;
        prevCodeChar = u'\\';
        controlWord = false;
        i = end;
    }

    // Any other one-character token at i.
    void punctuation(char16_t c)
    {
        switch (c) {
        case u';': semicolon(); break;
        case u'{': openBrace(); break;
        case u'}': closeBrace(); break;
        case u'(': openParen(); break;
        case u'[':
            layout.code(u"[", c);
            brackets.push_back(Square);
            prev = Prev::Operator;
            break;
        case u')':
        case u']': closeBracket(c); break;
        case u':':
            layout.code(u":", c);
            prev = Prev::Operator;
            statementStart = brackets.empty() || brackets.back() == Block; // after a label or a case
            break;
        case u'*':
            layout.code(u"*", c);
            prev = Prev::Operator;
            afterFunctionWord = was.functionWord; // function*
            break;
        default:
            layout.code(s.sliced(i, 1), c);
            prev = Prev::Operator;
            arrow = c == u'>' && prevCodeChar == u'=' && i > 0 && s[i - 1] == u'=';
            break;
        }
    }

    void semicolon()
    {
        layout.code(u";", u';');
        if (brackets.size() <= pendingDepth)
            pendingBody = 0; // a keyword with no body
        if (inBlock() && braces <= maxIndentLevels) {
            breakAfter(i + 1);
            statementStart = true;
        }
        prev = Prev::Operator;
    }

    void openBrace()
    {
        char16_t kind = Block;
        if (pendingBody && brackets.size() == pendingDepth) {
            kind = pendingBody;
            pendingBody = 0;
        } else if (was.prev == Prev::Operator && !was.statementStart && !was.arrow) {
            kind = ExpressionBrace; // an object literal
        }
        layout.trimLineEnd();
        if (!layout.lineEmpty())
            layout.blank(QChar(u' '));
        layout.code(u"{", u'{');
        brackets.push_back(kind);
        if (++braces <= maxIndentLevels)
            breakAfter(i + 1);
        prev = Prev::Operator;
        statementStart = kind == Block;
    }

    void closeBrace()
    {
        char16_t kind = Block;
        const bool beyond = braces > maxIndentLevels;
        if (!brackets.empty() && (brackets.back() == Block || brackets.back() == ExpressionBrace)) {
            kind = brackets.back();
            brackets.pop_back();
            --braces;
        }
        // A "}" stands on a line of its own: a line break goes before it unless one stands already.
        if (!beyond && !(lineFromInput && layout.lineIsBlank()))
            layout.endLine();
        lineFromInput = false;
        layout.code(u"}", u'}');
        // A "++" or "--" after it on the same line ends the expression the "}" closes; on a line of its
        // own it would begin the next statement (and a "/" after it a regular expression).
        qsizetype after = i + 1;
        while (after < n && isBlank(s[after]))
            ++after;
        const bool increment = after + 1 < n && (s[after] == u'+' || s[after] == u'-') && s[after + 1] == s[after];
        if (!beyond && !increment)
            breakAfter(i + 1);
        prev = kind == ExpressionBrace ? Prev::Operand : Prev::Operator;
        statementStart = kind == Block;
    }

    void openParen()
    {
        for (QLatin1StringView k : spacedKeywords) {
            if (i - k.size() >= codeRunStart && matchesAt(s, i - k.size(), k)) {
                layout.blank(QChar(u' '));
                break;
            }
        }
        layout.code(u"(", u'(');
        if (was.functionWord && pendingBody)
            pendingBody = ExpressionBrace; // an unnamed function
        // The condition of if, while, for and with is marked: a "/" after its ")" starts a
        // regular expression, not a division.
        brackets.push_back(controlWord ? Condition : Paren);
        prev = Prev::Operator;
    }

    void closeBracket(char16_t c)
    {
        layout.code(s.sliced(i, 1), c);
        prev = Prev::Operand;
        if (!brackets.empty() && c == u')' && brackets.back() == Condition) {
            brackets.pop_back();
            prev = Prev::Operator;
            statementStart = true;
        } else if (!brackets.empty() && brackets.back() == (c == u')' ? Paren : Square)) {
            brackets.pop_back();
        }
    }

    bool inBlock() const { return brackets.empty() || brackets.back() == Block || brackets.back() == ExpressionBrace; }
    // Whether only blanks, then a line break or a line comment, follow position j.
    bool lineEndsAfter(qsizetype j) const
    {
        while (j < n && isBlank(s[j]))
            ++j;
        return j < n && (s[j] == u'\n' || (s[j] == u'/' && j + 1 < n && s[j + 1] == u'/'));
    }
    void breakAfter(qsizetype j)
    {
        if (!lineEndsAfter(j)) {
            layout.endLine();
            lineFromInput = false;
        }
    }
    qsizetype lineComment(qsizetype at)
    {
        const qsizetype lf = s.indexOf(u'\n', at);
        const qsizetype end = lf < 0 ? n : lf;
        layout.comment(s.sliced(at, end - at));
        codeRunStart = end;
        return end;
    }

    const QStringView s;
    const qsizetype n;
    JsLayout layout;
    qsizetype i = 0;
    LargeVector<char16_t> brackets;
    // Whether a "/" here starts a regular expression (after an operator, a "(", a keyword such as return,
    // a block's "}") or is a division (after a name, a literal, a ")", a "]", a postfix "++" or the "}"
    // of an expression), as the language decides it from the token before.
    Prev prev = Prev::Operator;
    char16_t prevCodeChar = 0;    // the last code character before the current token
    bool lineFromInput = false;   // the current line was begun by a line break of the input
    qsizetype codeRunStart = 0;   // where the current run of code begins in the input
    bool controlWord = false;     // the last code token is the word if, while, for or with
    bool statementStart = true;   // the next token begins a statement
    bool lineBreakBefore = false; // a line break stands between the last code token and here
    bool arrow = false;           // the last code token is "=>"
    // A function or class keyword whose body brace is still to come: whether it is an expression, and
    // the bracket depth of the keyword. An unnamed function is always an expression.
    char16_t pendingBody = 0;
    size_t pendingDepth = 0;
    bool afterFunctionWord = false; // the last code token is the function keyword (or its "*")
    // The braces open in brackets. Past the deepest indented level the beautifier breaks no line of its
    // own (the script's own line breaks stay), so unclosed blocks cannot multiply the output's size.
    int braces = 0;
    // What stood before the current code token.
    struct {
        Prev prev;
        bool statementStart;
        bool arrow;
        bool functionWord;
        bool lineBreak;
    } was{};
};

QString beautifyJsBody(QStringView s)
{
    return JsBeautifier(s).run();
}

bool isAsciiSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == u'\n' || u == u'\r' || u == u'\f';
}

// The value of the first attribute called name in a start tag, or nothing.
std::optional<QStringView> attributeValue(QStringView tag, QLatin1StringView name)
{
    const qsizetype n = tag.size();
    qsizetype i = 1;
    while (i < n && !isAsciiSpace(tag[i]) && tag[i] != u'>' && tag[i] != u'/')
        ++i; // the element name
    while (i < n) {
        while (i < n && (isAsciiSpace(tag[i]) || tag[i] == u'/'))
            ++i;
        if (i >= n || tag[i] == u'>')
            break;
        const qsizetype nameStart = i;
        while (i < n && !isAsciiSpace(tag[i]) && tag[i] != u'>' && tag[i] != u'/' && (i == nameStart || tag[i] != u'='))
            ++i;
        const QStringView attr = tag.sliced(nameStart, i - nameStart);
        while (i < n && isAsciiSpace(tag[i]))
            ++i;
        QStringView value;
        if (i < n && tag[i] == u'=') {
            ++i;
            while (i < n && isAsciiSpace(tag[i]))
                ++i;
            if (i < n && (tag[i] == u'"' || tag[i] == u'\'')) {
                const QChar quote = tag[i];
                const qsizetype close = tag.indexOf(quote, i + 1);
                const qsizetype end = close < 0 ? n : close;
                value = tag.sliced(i + 1, end - i - 1);
                i = close < 0 ? n : close + 1;
            } else {
                const qsizetype start = i;
                while (i < n && !isAsciiSpace(tag[i]) && tag[i] != u'>')
                    ++i;
                value = tag.sliced(start, i - start);
            }
        }
        if (attr.size() == name.size() && matchesAt(attr, 0, name))
            return value;
    }
    return std::nullopt;
}

bool isJavaScriptType(QStringView type)
{
    static constexpr QLatin1StringView types[] = {
        QLatin1StringView("application/ecmascript"),
        QLatin1StringView("application/javascript"),
        QLatin1StringView("application/x-ecmascript"),
        QLatin1StringView("application/x-javascript"),
        QLatin1StringView("text/ecmascript"),
        QLatin1StringView("text/javascript"),
        QLatin1StringView("text/javascript1.0"),
        QLatin1StringView("text/javascript1.1"),
        QLatin1StringView("text/javascript1.2"),
        QLatin1StringView("text/javascript1.3"),
        QLatin1StringView("text/javascript1.4"),
        QLatin1StringView("text/javascript1.5"),
        QLatin1StringView("text/jscript"),
        QLatin1StringView("text/livescript"),
        QLatin1StringView("text/x-ecmascript"),
        QLatin1StringView("text/x-javascript"),
        QLatin1StringView("module"),
    };
    for (QLatin1StringView t : types) {
        if (type.size() == t.size() && matchesAt(type, 0, t))
            return true;
    }
    return false;
}

QStringView trimAscii(QStringView v)
{
    qsizetype a = 0, b = v.size();
    while (a < b && isAsciiSpace(v[a]))
        ++a;
    while (b > a && isAsciiSpace(v[b - 1]))
        --b;
    return v.sliced(a, b - a);
}

} // namespace

bool isJavaScriptScriptTag(QStringView startTag)
{
    if (const auto type = attributeValue(startTag, QLatin1StringView("type"))) {
        const QStringView t = trimAscii(*type);
        return t.isEmpty() || isJavaScriptType(t);
    }
    if (const auto language = attributeValue(startTag, QLatin1StringView("language"))) {
        if (!language->isEmpty())
            return isJavaScriptType(QString(QStringLiteral("text/") + language->toString()));
    }
    return true;
}

namespace {

// One script body laid out, or a null text when it is blank or fails.
QString beautifyJs(QStringView body)
{
    try {
        const QStringView t = trimmed(body);
        if (t.isEmpty())
            return QString();
        if (t.contains(u'\r'))
            return beautifyJsBody(normalizeLineEnds(t.toString()));
        return beautifyJsBody(t);
    } catch (...) {
        return QString();
    }
}

} // namespace

QString BeautifyJavaScript(const QString &body)
{
    QString out = beautifyJs(body);
    return out.isNull() ? body : out;
}

QString BeautifyEmbeddedJavaScript(const QString &text)
{
    return rewriteRawElements(text, RawKind::Script, [](QStringView startTag, QStringView content) {
        // External scripts and scripts that are not JavaScript stay as they are.
        if (startTag.contains(u"src=", Qt::CaseInsensitive) || !isJavaScriptScriptTag(startTag))
            return QString();
        return beautifyJs(content);
    });
}
