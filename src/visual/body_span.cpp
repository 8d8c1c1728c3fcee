#include "visual/body_span.h"

namespace {

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char(':') || c == QLatin1Char('_');
}

// Elements whose content is text up to their own end tag.
bool isRawTextElement(const QString &name)
{
    static const char *const names[] = {"script", "style", "textarea", "title", "xmp", "noscript", "iframe", "noembed", "noframes"};
    for (const char *n : names)
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Index just past the '>' that closes the tag starting at from, honouring quoted attribute values; the
// text length when the tag is never closed.
int tagEnd(const QString &s, int from)
{
    const int n = s.size();
    QChar quote;
    for (int i = from; i < n; ++i) {
        const QChar c = s.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // A quote only opens a value right after "=" (allowing spaces).
            int j = i - 1;
            while (j > from && s.at(j).isSpace())
                --j;
            if (j > from && s.at(j) == QLatin1Char('='))
                quote = c;
        } else if (c == QLatin1Char('>')) {
            return i + 1;
        }
    }
    return n;
}

} // namespace

BodySpan findBodySpan(const QString &s)
{
    const int n = s.size();
    int bodyTag = -1, bodyContent = -1, bodyEnd = -1;
    int htmlTagEnd = -1, headStart = -1, headEndTagEnd = -1, htmlEndTag = -1;

    int i = 0;
    while (i < n) {
        const int lt = s.indexOf(QLatin1Char('<'), i);
        if (lt < 0)
            break;
        if (s.mid(lt, 4) == QLatin1String("<!--")) {
            const int close = s.indexOf(QLatin1String("-->"), lt + 4);
            i = close < 0 ? n : close + 3;
            continue;
        }
        if (lt + 1 < n && (s.at(lt + 1) == QLatin1Char('!') || s.at(lt + 1) == QLatin1Char('?'))) {
            const int close = s.indexOf(QLatin1Char('>'), lt + 2);
            i = close < 0 ? n : close + 1;
            continue;
        }
        const bool isEnd = lt + 1 < n && s.at(lt + 1) == QLatin1Char('/');
        const int nameStart = lt + (isEnd ? 2 : 1);
        int nameEnd = nameStart;
        while (nameEnd < n && isNameChar(s.at(nameEnd)))
            ++nameEnd;
        if (nameEnd == nameStart || !s.at(nameStart).isLetter()) {
            i = lt + 1; // a bare "<" in text
            continue;
        }
        const QString name = s.mid(nameStart, nameEnd - nameStart).toLower();
        const int end = tagEnd(s, nameEnd);
        if (isEnd) {
            if (name == QLatin1String("body") && bodyContent >= 0 && bodyEnd < 0)
                bodyEnd = lt;
            else if (name == QLatin1String("head") && headEndTagEnd < 0)
                headEndTagEnd = end;
            else if (name == QLatin1String("html") && htmlEndTag < 0)
                htmlEndTag = lt;
            i = end;
            continue;
        }
        if (name == QLatin1String("body") && bodyTag < 0) {
            bodyTag = lt;
            bodyContent = end;
        } else if (name == QLatin1String("html") && htmlTagEnd < 0) {
            htmlTagEnd = end;
        } else if (name == QLatin1String("head") && headStart < 0) {
            headStart = lt;
        }
        i = end;
        if (isRawTextElement(name)) {
            // Skip to this element's own end tag.
            const QString closer = QStringLiteral("</") + name;
            int k = end;
            while (true) {
                k = s.indexOf(closer, k, Qt::CaseInsensitive);
                if (k < 0) {
                    i = n;
                    break;
                }
                const int after = k + closer.size();
                if (after >= n || !isNameChar(s.at(after))) {
                    i = k;
                    break;
                }
                k = after;
            }
        }
    }

    BodySpan span;
    if (bodyTag >= 0) {
        span.kind = BodySpan::Kind::Body;
        span.tagStart = bodyTag;
        span.contentStart = bodyContent;
        if (bodyEnd >= 0)
            span.contentEnd = bodyEnd;
        else if (htmlEndTag >= bodyContent)
            span.contentEnd = htmlEndTag;
        else
            span.contentEnd = n;
        return span;
    }
    if (htmlTagEnd >= 0 || headStart >= 0) {
        span.kind = BodySpan::Kind::ImplicitBody;
        if (headEndTagEnd >= 0)
            span.contentStart = headEndTagEnd;
        else if (htmlTagEnd >= 0 && headStart < 0)
            span.contentStart = htmlTagEnd;
        else
            span.contentStart = htmlEndTag >= 0 ? htmlEndTag : n; // an unclosed head: add after it
        span.contentEnd = (htmlEndTag >= span.contentStart) ? htmlEndTag : n;
        return span;
    }
    span.kind = BodySpan::Kind::Fragment;
    span.contentStart = 0;
    span.contentEnd = n;
    return span;
}
