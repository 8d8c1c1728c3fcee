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

QString beautifyCssBody(QStringView s)
{
    const qsizetype n = s.size();
    CssLayout layout(n);
    qsizetype i = 0;
    while (i < n) {
        const char16_t c = s[i].unicode();
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') {
            layout.space();
            ++i;
        } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            const qsizetype close = s.indexOf(u"*/", i + 2);
            const qsizetype end = close < 0 ? n : close + 2;
            layout.code(s.sliced(i, end - i));
            i = end;
        } else if (c == u'"' || c == u'\'') {
            const qsizetype end = skipString(s, i);
            layout.code(s.sliced(i, end - i));
            i = end;
        } else if ((c == u'u' || c == u'U') && matchesAt(s, i, QLatin1StringView("url("))
                   && (i == 0 || !isNameChar(s[i - 1]))) {
            const qsizetype end = skipUrl(s, i);
            layout.code(s.sliced(i, end - i));
            i = end;
        } else if (c == u'\\') {
            const qsizetype end = std::min(i + 2, n);
            layout.code(s.sliced(i, end - i));
            i = end;
        } else if (c == u';') {
            layout.semicolon();
            ++i;
        } else if (c == u'{') {
            layout.openBrace();
            ++i;
        } else if (c == u'}') {
            layout.closeBrace();
            ++i;
        } else {
            // A run of characters with no meaning to the layout.
            qsizetype j = i + 1;
            while (j < n) {
                const char16_t d = s[j].unicode();
                if (d == u' ' || d == u'\t' || d == u'\n' || d == u'\r' || d == u'/' || d == u'"' || d == u'\''
                    || d == u'u' || d == u'U' || d == u'\\' || d == u';' || d == u'{' || d == u'}')
                    break;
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
