/*
 * Walks an HTML text from one "<" to the next and records the offsets of the page's landmarks.
 * Each round of scanPageTags passes over a comment, declaration, processing instruction or stray
 * "<", or reads a tag name and handles an end tag or a start tag. Start tags go through
 * scanAttributes, so a ">" inside a quoted value doesn't end them, and the content of raw-text
 * elements is jumped over. Nothing is kept between calls, and a tag cut off by the end of the text
 * stops the scan with what was found so far.
 */
#include "visual/page_tags.h"

namespace {

bool isSpace(QChar c)
{
    // Narrower than QChar::isSpace(): a no-break space or vertical tab doesn't separate names
    // here.
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')
        || c == QLatin1Char('\f');
}

bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

bool sameName(QStringView a, const char *b)
{
    // The whole name must match, so "header" is not taken for "head".
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// Elements whose content the HTML parser reads as text up to their end tag.
bool isRawTextElement(QStringView name)
{
    // "plaintext" is absent because no end tag closes it; scanPageTags stops there instead.
    for (const char *raw : {"script", "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes",
                            "noscript"}) {
        if (sameName(name, raw))
            return true;
    }
    return false;
}

// Reads the attributes of a start tag from pos (just after its name) to its ">"; answers the position of
// that ">", or -1 when the text ends first. Quoted values may hold ">" and "<".
qsizetype scanAttributes(const QString &text, qsizetype pos, bool *hasContentEditable)
{
    const qsizetype n = text.size();
    while (pos < n) {
        const QChar c = text[pos];
        if (isSpace(c) || c == QLatin1Char('/')) {
            ++pos;
            continue;
        }
        if (c == QLatin1Char('>'))
            return pos;
        // An attribute name runs to a blank, "/", ">" or "=" (a leading "=" belongs to the name).
        const qsizetype nameStart = pos;
        // Stepping over the first character unconditionally lets a leading "=" join the name and
        // guarantees that every round advances.
        ++pos;
        while (pos < n && !isSpace(text[pos]) && text[pos] != QLatin1Char('/') && text[pos] != QLatin1Char('>')
               && text[pos] != QLatin1Char('='))
            ++pos;
        // Only ever set to true, so the caller must start it at false; null means the caller
        // doesn't need the answer.
        if (hasContentEditable && sameName(QStringView(text).sliced(nameStart, pos - nameStart), "contenteditable"))
            *hasContentEditable = true;
        // Looks ahead with a separate index, so pos moves past the blanks only when "=" follows,
        // as in id = "a".
        qsizetype after = pos;
        while (after < n && isSpace(text[after]))
            ++after;
        if (after < n && text[after] == QLatin1Char('=')) {
            pos = after + 1;
            while (pos < n && isSpace(text[pos]))
                ++pos;
            if (pos < n && (text[pos] == QLatin1Char('"') || text[pos] == QLatin1Char('\''))) {
                const qsizetype close = text.indexOf(text[pos], pos + 1);
                if (close < 0)
                    return -1;
                pos = close + 1;
            } else {
                // A "/" belongs to an unquoted value: href=a/b> gives a/b, and the ">" is left for
                // the next round to end the tag.
                while (pos < n && !isSpace(text[pos]) && text[pos] != QLatin1Char('>'))
                    ++pos;
            }
        }
    }
    return -1;
}

} // namespace

PageTags scanPageTags(const QString &text)
{
    PageTags tags;
    const qsizetype n = text.size();
    qsizetype pos = 0;
    while (pos < n) {
        const qsizetype lt = text.indexOf(QLatin1Char('<'), pos);
        // A "<" as the last character can't open anything, and stopping here keeps the read of
        // text[lt + 1] in range.
        if (lt < 0 || lt + 1 >= n)
            break;
        const QChar next = text[lt + 1];
        if (next == QLatin1Char('!')) {
            if (QStringView(text).sliced(lt).startsWith(QLatin1String("<!--"))) {
                const qsizetype close = text.indexOf(QLatin1String("-->"), lt + 4);
                pos = close < 0 ? n : close + 3;
            } else {
                const qsizetype close = text.indexOf(QLatin1Char('>'), lt + 2);
                pos = close < 0 ? n : close + 1;
            }
            continue;
        }
        if (next == QLatin1Char('?')) {
            const qsizetype close = text.indexOf(QLatin1Char('>'), lt + 2);
            pos = close < 0 ? n : close + 1;
            continue;
        }
        const bool endTag = next == QLatin1Char('/');
        const qsizetype nameStart = lt + (endTag ? 2 : 1);
        if (nameStart >= n || !isAsciiLetter(text[nameStart])) {
            pos = lt + 1; // not a tag: a "<" in text
            continue;
        }
        qsizetype nameEnd = nameStart;
        while (nameEnd < n && !isSpace(text[nameEnd]) && text[nameEnd] != QLatin1Char('/')
               && text[nameEnd] != QLatin1Char('>'))
            ++nameEnd;
        const QStringView name = QStringView(text).sliced(nameStart, nameEnd - nameStart);

        if (endTag) {
            const qsizetype close = text.indexOf(QLatin1Char('>'), nameEnd);
            if (close < 0)
                break;
            if (tags.headEndTag < 0 && sameName(name, "head")) {
                tags.headEndTag = lt;
                tags.headEndTagEnd = close + 1;
            } else if (tags.htmlEndTag < 0 && sameName(name, "html")) {
                // A "</body" ahead of the body start tag is ignored, so bodyEndTag always lies
                // after bodyStart.
                tags.htmlEndTag = lt;
            } else if (tags.bodyEndTag < 0 && tags.bodyStart >= 0 && sameName(name, "body")) {
                tags.bodyEndTag = lt;
            }
            pos = close + 1;
            continue;
        }

        const bool isBody = tags.bodyStart < 0 && sameName(name, "body");
        bool editable = false;
        const qsizetype close = scanAttributes(text, nameEnd, isBody ? &editable : nullptr);
        // The body is recorded even when its tag never ends, leaving bodyEnd at -1; html and head
        // need a finished tag. In "<html><body id=a>", htmlStartEnd is 6, just past the ">", while
        // bodyEnd is 16, the ">" itself.
        if (isBody) {
            tags.bodyStart = lt;
            tags.bodyEnd = close;
            tags.bodyEditable = editable;
        } else if (close >= 0 && tags.htmlStart < 0 && sameName(name, "html")) {
            tags.htmlStart = lt;
            tags.htmlStartEnd = close + 1;
        } else if (close >= 0 && tags.headStart < 0 && sameName(name, "head")) {
            tags.headStart = lt;
            tags.headStartEnd = close + 1;
        }
        if (close < 0)
            break;
        pos = close + 1;
        if (sameName(name, "plaintext"))
            break;
        if (isRawTextElement(name)) {
            // The content runs to the first end tag of the same name.
            qsizetype search = pos;
            qsizetype found = -1;
            while ((found = text.indexOf(QLatin1String("</"), search)) >= 0) {
                const qsizetype after = found + 2 + name.size();
                // The length test must come first, since sliced() needs its range inside the text.
                // The character after the name is checked so that "</scripts>" doesn't close a
                // script.
                if (after <= n && QStringView(text).sliced(found + 2, name.size()).compare(name, Qt::CaseInsensitive) == 0
                    && (after == n || isSpace(text[after]) || text[after] == QLatin1Char('>')
                        || text[after] == QLatin1Char('/')))
                    break;
                search = found + 2;
            }
            // Stays on the "</" so that the main loop reads it as an ordinary end tag; unclosed
            // content runs to the end of the text and finishes the scan.
            pos = found < 0 ? n : found;
        }
    }
    return tags;
}
