#include "source/format/css_beautifier.h"

#include "source/format/format_text.h"
#include "source/format/html_scan.h"

#include <algorithm>

using namespace formattext;

namespace {

bool isNameChar(QChar c)
{
    const char16_t u = c.unicode();
    return isAsciiAlnum(u) || u == u'-' || u == u'_' || u >= 0x80;
}

// The end of the quoted string that opens at i (after its closing quote, or the end of the text).
qsizetype skipString(QStringView s, qsizetype i)
{
    const char16_t quote = s[i].unicode();
    qsizetype j = i + 1;
    const qsizetype n = s.size();
    while (j < n) {
        const char16_t c = s[j].unicode();
        if (c == u'\\') {
            j += 2;
            continue;
        }
        ++j;
        if (c == quote)
            break;
    }
    return std::min(j, n);
}

// The end of the url( ... ) value that starts at i (after its ")", or the end of the text).
qsizetype skipUrl(QStringView s, qsizetype i)
{
    qsizetype j = i + 4;
    const qsizetype n = s.size();
    while (j < n) {
        const char16_t c = s[j].unicode();
        if (c == u'"' || c == u'\'') {
            j = skipString(s, j);
            continue;
        }
        if (c == u'\\') {
            j += 2;
            continue;
        }
        ++j;
        if (c == u')')
            break;
    }
    return std::min(j, n);
}

class CssLayout {
public:
    explicit CssLayout(qsizetype sizeHint) : m_out(2 * sizeHint + 16), m_line(2 * sizeHint + 16)
    {
        m_out.append(u'\n');
    }

    void space()
    {
        if (!m_line.isEmpty())
            m_pendingSpace = true;
    }

    void code(QStringView text)
    {
        putPendingSpace();
        m_line.append(text);
        m_endsWithBrace = false;
    }

    // Past the deepest indented level a brace starts no line: what it holds stays on the line, so
    // unclosed rules cannot make the output many times the size of the input.
    void openBrace()
    {
        m_pendingSpace = false;
        if (!m_line.isEmpty())
            m_line.append(u' ');
        m_line.append(u'{');
        if (m_level >= maxIndentLevels) {
            ++m_beyond;
            m_pendingSpace = true;
            return;
        }
        m_endsWithBrace = true;
        endLine();
    }

    void closeBrace()
    {
        if (m_beyond > 0) {
            --m_beyond;
            putPendingSpace();
            m_line.append(u'}');
            m_endsWithBrace = false;
            m_pendingSpace = true;
            return;
        }
        endLine();
        m_line.append(u'}');
        m_endsWithBrace = false;
        endLine();
    }

    void semicolon()
    {
        code(u";");
        if (m_beyond == 0)
            endLine();
    }

    // Ends the current line, also when it is empty (an empty line then stands in the output).
    void endLine()
    {
        if (m_lines++ > 0)
            m_out.append(u'\n');
        if (!m_line.isEmpty()) {
            if (m_line.size() == 1 && m_line.at(0) == u'}' && m_level > 0)
                --m_level;
            m_out.appendSpaces(8 + qsizetype(std::min(m_level, maxIndentLevels)) * 4);
            m_out.append(m_line.view());
            if (m_endsWithBrace)
                ++m_level;
        }
        m_line.clear();
        m_pendingSpace = false;
        m_endsWithBrace = false;
    }

    QString finish()
    {
        endLine();
        m_out.append(QStringView(u"\n    "));
        return m_out.take();
    }

private:
    void putPendingSpace()
    {
        if (m_pendingSpace && !m_line.isEmpty())
            m_line.append(u' ');
        m_pendingSpace = false;
    }

    TextBuffer m_out;
    TextBuffer m_line;
    qsizetype m_lines = 0;
    int m_level = 0;
    int m_beyond = 0; // braces open past the deepest indented level
    bool m_pendingSpace = false;
    bool m_endsWithBrace = false;
};

bool isHexDigit(char16_t u)
{
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

// The end of the escape that starts with the "\" at i: a hex escape with the one white space character that
// may end it (that character belongs to the escape: the white space after it is what separates), or the
// escaped character.
qsizetype escapeEnd(QStringView s, qsizetype i)
{
    const qsizetype n = s.size();
    qsizetype j = i + 1;
    if (j >= n)
        return n;
    if (!isHexDigit(s[j].unicode()))
        return j + 1;
    while (j < n && j < i + 7 && isHexDigit(s[j].unicode()))
        ++j;
    if (j < n && (s[j] == u' ' || s[j] == u'\t' || s[j] == u'\n' || s[j] == u'\r' || s[j] == u'\f'))
        ++j;
    return j;
}

// The end of a custom property's value that starts at i: the ";" or "}" that ends the declaration, outside
// strings, comments and the brackets, braces and parentheses the value holds (or the end of the text).
qsizetype customValueEnd(QStringView s, qsizetype i)
{
    const qsizetype n = s.size();
    int depth = 0;
    while (i < n) {
        const char16_t c = s[i].unicode();
        if (c == u'"' || c == u'\'') {
            i = skipString(s, i);
            continue;
        }
        if (c == u'\\') {
            i = escapeEnd(s, i);
            continue;
        }
        if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            const qsizetype close = s.indexOf(u"*/", i + 2);
            i = close < 0 ? n : close + 2;
            continue;
        }
        if (c == u'{' || c == u'(' || c == u'[') {
            ++depth;
        } else if (c == u'}' || c == u')' || c == u']') {
            if (depth == 0 && c == u'}')
                return i;
            depth = std::max(0, depth - 1);
        } else if (c == u';' && depth == 0) {
            return i;
        }
        ++i;
    }
    return n;
}

QString beautifyCssBody(QStringView s)
{
    const qsizetype n = s.size();
    CssLayout layout(n);
    qsizetype i = 0;
    int group = 0;                // parentheses and brackets open: what they hold is no block
    bool declarationStart = true; // after "{" or ";": where a custom property's name may stand
    while (i < n) {
        const char16_t c = s[i].unicode();
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') {
            layout.space();
            ++i;
            continue;
        }
        if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            const qsizetype close = s.indexOf(u"*/", i + 2);
            const qsizetype end = close < 0 ? n : close + 2;
            layout.code(s.sliced(i, end - i));
            i = end;
            continue;
        }
        const bool atDeclarationStart = declarationStart;
        declarationStart = false;
        if (c == u'-' && atDeclarationStart && group == 0 && i + 1 < n && s[i + 1] == u'-') {
            // A custom property: its value is kept as written, braces and all.
            qsizetype j = i + 2;
            while (j < n && (isNameChar(s[j]) || s[j] == u'\\'))
                j = s[j] == u'\\' ? escapeEnd(s, j) : j + 1;
            qsizetype k = j;
            while (k < n && (s[k] == u' ' || s[k] == u'\t' || s[k] == u'\n' || s[k] == u'\r'))
                ++k;
            if (k < n && s[k] == u':') {
                layout.code(s.sliced(i, j - i));
                layout.code(u":");
                qsizetype v = k + 1;
                while (v < n && (s[v] == u' ' || s[v] == u'\t' || s[v] == u'\n' || s[v] == u'\r'))
                    ++v;
                if (v > k + 1)
                    layout.space();
                qsizetype end = customValueEnd(s, v);
                qsizetype e = end;
                while (e > v && (s[e - 1] == u' ' || s[e - 1] == u'\t' || s[e - 1] == u'\n' || s[e - 1] == u'\r'))
                    --e;
                if (e > v)
                    layout.code(s.sliced(v, e - v));
                i = end;
                continue;
            }
        }
        if (c == u'"' || c == u'\'') {
            const qsizetype end = skipString(s, i);
            layout.code(s.sliced(i, end - i));
            i = end;
        } else if ((c == u'u' || c == u'U') && matchesAt(s, i, QLatin1StringView("url("))
                   && (i == 0 || !isNameChar(s[i - 1]))) {
            const qsizetype end = skipUrl(s, i);
            layout.code(s.sliced(i, end - i));
            i = end;
        } else if (c == u'\\') {
            const qsizetype end = escapeEnd(s, i);
            layout.code(s.sliced(i, end - i));
            i = end;
        } else if (group > 0 && (c == u';' || c == u'{' || c == u'}')) {
            // Inside parentheses or brackets (a condition, an attribute selector): plain text.
            layout.code(s.sliced(i, 1));
            ++i;
        } else if (c == u';') {
            layout.semicolon();
            declarationStart = true;
            ++i;
        } else if (c == u'{') {
            layout.openBrace();
            declarationStart = true;
            ++i;
        } else if (c == u'}') {
            layout.closeBrace();
            declarationStart = true;
            ++i;
        } else {
            // A run of characters with no meaning to the layout but its parentheses and brackets.
            qsizetype j = i;
            while (j < n) {
                const char16_t d = s[j].unicode();
                if (j > i
                    && (d == u' ' || d == u'\t' || d == u'\n' || d == u'\r' || d == u'/' || d == u'"' || d == u'\''
                        || d == u'u' || d == u'U' || d == u'\\' || d == u';' || d == u'{' || d == u'}'))
                    break;
                if (d == u'(' || d == u'[')
                    ++group;
                else if ((d == u')' || d == u']') && group > 0)
                    --group;
                ++j;
            }
            layout.code(s.sliced(i, j - i));
            i = j;
        }
    }
    return layout.finish();
}

// One style body laid out, or a null text when it is blank or fails.
QString beautifyCss(QStringView body)
{
    try {
        const QStringView t = trimmed(body);
        if (t.isEmpty())
            return QString();
        if (t.contains(u'\r'))
            return beautifyCssBody(normalizeLineEnds(t.toString()));
        return beautifyCssBody(t);
    } catch (...) {
        return QString();
    }
}

} // namespace

QString BeautifyCSS(const QString &body)
{
    QString out = beautifyCss(body);
    return out.isNull() ? body : out;
}

QString BeautifyEmbeddedCSS(const QString &text)
{
    return rewriteRawElements(text, RawKind::Style,
                              [](QStringView, QStringView content) { return beautifyCss(content); });
}

QString RegexReplace(const QString &text, const QString &pattern, const QString &replacement)
{
    if (pattern.compare(QLatin1StringView("\\s+"), Qt::CaseInsensitive) != 0)
        return text;
    QString out;
    out.reserve(text.size());
    const QChar *d = text.constData();
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        if (isSpace(d[i])) {
            while (i < n && isSpace(d[i]))
                ++i;
            out.append(replacement);
            continue;
        }
        const qsizetype start = i;
        while (i < n && !isSpace(d[i]))
            ++i;
        out.append(QStringView(d + start, i - start));
    }
    return out;
}
