/*
 * Turns plain strings into text that can stand in HTML, in one pass that copies each character or
 * its replacement into a new string. The attribute path looks ahead at each "&" through
 * characterReferenceAt, which checks only the form of a reference and not whether its name exists,
 * so that one already written is kept. The text path has no such exception and escapes every "&".
 * Empty input gives an empty string.
 */
#include "markup/escape.h"

namespace markup {

namespace {

bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isHexDigit(QChar c)
{
    return isAsciiDigit(c) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// Whether a character reference begins at i: "&", then a name (an ASCII letter, then letters and digits)
// or "#" and decimal digits or "#x" and hex digits, then ";".
bool characterReferenceAt(QStringView text, qsizetype i)
{
    if (i < 0 || i >= text.size() || text.at(i) != QLatin1Char('&'))
        return false;
    qsizetype j = i + 1;
    qsizetype first = j;
    bool (*accepts)(QChar) = nullptr;
    if (j < text.size() && text.at(j) == QLatin1Char('#')) {
        ++j;
        if (j < text.size() && (text.at(j) == QLatin1Char('x') || text.at(j) == QLatin1Char('X'))) {
            ++j;
            accepts = isHexDigit;
        } else {
            accepts = isAsciiDigit;
        }
        // Digits are counted from here, past "#" or "#x", so that j > first fails below when there
        // are none: "&#x;" is no reference.
        first = j;
    } else {
        if (j >= text.size() || !isAsciiLetter(text.at(j)))
            return false;
        accepts = [](QChar c) { return isAsciiLetter(c) || isAsciiDigit(c); };
    }
    while (j < text.size() && accepts(text.at(j)))
        ++j;
    // The run must stop at a ";": "&copy=1" stops at "=" and fails, as does a run that meets the
    // end of the text.
    return j > first && j < text.size() && text.at(j) == QLatin1Char(';');
}

} // namespace

QString escapeAttributeValue(QStringView value)
{
    QString out;
    out.reserve(value.size() + value.size() / 8);
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        switch (c.unicode()) {
        case '"': out += QLatin1String("&quot;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '&': out += characterReferenceAt(value, i) ? QLatin1String("&") : QLatin1String("&amp;"); break;
        default: out += c; break;
        }
    }
    return out;
}

QString escapeTextContent(QStringView text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        default: out += c; break;
        }
    }
    return out;
}

} // namespace markup
