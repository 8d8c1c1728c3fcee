#include "markup/tag_attributes.h"

#include <functional>

namespace markup {

namespace {

bool isSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')
        || c == QLatin1Char('\f');
}

bool sameName(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a.at(i).unicode(), y = b.at(i).unicode();
        const char16_t lx = (x >= 'A' && x <= 'Z') ? x + 32 : x;
        const char16_t ly = (y >= 'A' && y <= 'Z') ? y + 32 : y;
        if (lx != ly)
            return false;
    }
    return true;
}

// Walks the attributes of the start tag at tagStart, calling visit with each until it answers true.
// Answers the index of the ">" that ends the tag, or -1.
qsizetype walkStartTag(QStringView text, qsizetype tagStart,
                       const std::function<bool(QStringView name, const TagAttribute &)> &visit)
{
    const qsizetype n = text.size();
    qsizetype i = tagStart;
    if (i < n && text.at(i) == QLatin1Char('<'))
        ++i;
    // The element's name.
    while (i < n && !isSpace(text.at(i)) && text.at(i) != QLatin1Char('>') && text.at(i) != QLatin1Char('/'))
        ++i;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('>'))
            return i;
        if (isSpace(c) || c == QLatin1Char('/')) {
            ++i;
            continue;
        }
        TagAttribute a;
        a.start = i;
        // A name may begin with "=", as the browser reads it; after that "=" ends it.
        ++i;
        while (i < n && !isSpace(text.at(i)) && text.at(i) != QLatin1Char('>') && text.at(i) != QLatin1Char('/')
               && text.at(i) != QLatin1Char('='))
            ++i;
        const QStringView name = text.mid(a.start, i - a.start);
        a.end = a.valueStart = a.valueEnd = i;
        qsizetype j = i;
        while (j < n && isSpace(text.at(j)))
            ++j;
        if (j < n && text.at(j) == QLatin1Char('=')) {
            ++j;
            while (j < n && isSpace(text.at(j)))
                ++j;
            a.hasValue = true;
            if (j < n && (text.at(j) == QLatin1Char('"') || text.at(j) == QLatin1Char('\''))) {
                const QChar quote = text.at(j);
                a.valueStart = j + 1;
                qsizetype k = a.valueStart;
                while (k < n && text.at(k) != quote)
                    ++k;
                if (k >= n)
                    return -1; // the value, and with it the tag, runs to the end of the text
                a.valueEnd = k;
                a.end = k + 1;
            } else {
                a.valueStart = j;
                qsizetype k = j;
                while (k < n && !isSpace(text.at(k)) && text.at(k) != QLatin1Char('>'))
                    ++k;
                a.valueEnd = a.end = k;
            }
            a.value = text.mid(a.valueStart, a.valueEnd - a.valueStart).toString();
            i = a.end;
        }
        if (visit(name, a))
            return -2;
    }
    return -1;
}

} // namespace

std::optional<TagAttribute> findAttribute(QStringView text, QStringView name, qsizetype tagStart)
{
    std::optional<TagAttribute> found;
    walkStartTag(text, tagStart, [&](QStringView attrName, const TagAttribute &a) {
        if (!sameName(attrName, name))
            return false;
        found = a;
        return true;
    });
    return found;
}

qsizetype startTagEnd(QStringView text, qsizetype tagStart)
{
    return walkStartTag(text, tagStart, [](QStringView, const TagAttribute &) { return false; });
}

QList<NamedTagAttribute> startTagAttributes(QStringView text, qsizetype tagStart)
{
    QList<NamedTagAttribute> attributes;
    walkStartTag(text, tagStart, [&](QStringView name, const TagAttribute &a) {
        attributes.append({name.toString(), a});
        return false;
    });
    return attributes;
}

QString ExtractAttribute(QStringView text, QStringView name, qsizetype tagStart)
{
    const std::optional<TagAttribute> a = findAttribute(text, name, tagStart);
    return a ? a->value : QString();
}

TagTextEdit attributeRemoval(QStringView tag, const TagAttribute &a)
{
    qsizetype from = a.start;
    while (from > 0 && isSpace(tag.at(from - 1)))
        --from;
    // What stood before the attribute would run into what follows it: another attribute, or the "/" of
    // the tag's end, which an unquoted value before it would take in.
    const bool joined = from > 0 && !isSpace(tag.at(from - 1)) && a.end < tag.size() && !isSpace(tag.at(a.end))
        && tag.at(a.end) != QLatin1Char('>');
    return {from, a.end, joined ? QStringLiteral(" ") : QString()};
}

} // namespace markup
