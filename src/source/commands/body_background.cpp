#include "source/commands/body_background.h"

#include "markup/body_style.h"

#include <QStringList>

namespace BodyBackground {

namespace {

bool named(QStringView a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// The value without a final "!important".
QStringView withoutImportant(QStringView value)
{
    const qsizetype bang = value.lastIndexOf(u'!');
    if (bang >= 0 && named(value.sliced(bang + 1).trimmed(), "important"))
        return value.first(bang).trimmed();
    return value.trimmed();
}

// The parts of a value at its top level: split at white space and at commas (a comma is a part of its
// own), never inside parentheses or quotes.
QStringList parts(QStringView value)
{
    QStringList out;
    QString part;
    int depth = 0;
    QChar quote;
    const auto flush = [&] {
        if (!part.isEmpty())
            out << std::exchange(part, QString());
    };
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (!quote.isNull()) {
            part += c;
            if (c == u'\\' && i + 1 < value.size())
                part += value[++i];
            else if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
            part += c;
        } else if (c == u'(') {
            ++depth;
            part += c;
        } else if (c == u')') {
            depth = std::max(0, depth - 1);
            part += c;
        } else if (depth == 0 && (c.isSpace() || c == u',' || c == u'/')) {
            flush();
            if (c == u',')
                out << QStringLiteral(",");
        } else {
            part += c;
        }
    }
    flush();
    return out;
}

// Whether a part of a background shorthand is anything but its colour: an image, a position or size, a
// repeat, an attachment or a box.
bool notAColour(const QString &part)
{
    static const char *const keywords[] = {
        "none",      "left",  "right", "top",     "bottom",  "center",  "repeat",     "repeat-x",    "repeat-y",
        "no-repeat", "space", "round", "scroll",  "fixed",   "local",   "border-box", "padding-box", "content-box",
        "text",      "auto",  "cover", "contain", "inherit", "initial", "unset",      "revert",      "revert-layer"};
    for (const char *k : keywords)
        if (named(part, k))
            return true;
    const QChar first = part.at(0);
    if (first.isDigit() || first == u'.' || first == u'+' || first == u'-')
        return true;
    const qsizetype paren = part.indexOf(u'(');
    if (paren < 0)
        return false;
    const QStringView function = QStringView(part).first(paren);
    static const char *const colours[] = {"rgb", "rgba",  "hsl",   "hsla",  "hwb",       "lab",
                                          "lch", "oklab", "oklch", "color", "color-mix", "light-dark"};
    for (const char *f : colours)
        if (named(function, f))
            return false;
    return true; // url(), the gradients, image-set() and the like
}

// The colour a background shorthand's value writes, as written; empty for none. *unsure: the value holds
// a part that could be anything (var(), env()).
QString colourIn(QStringView value, bool *unsure)
{
    const QStringList all = parts(withoutImportant(value));
    // Only the last layer holds a colour.
    const qsizetype comma = all.lastIndexOf(QStringLiteral(","));
    QString found;
    for (qsizetype i = comma + 1; i < all.size(); ++i) {
        const QString &part = all[i];
        if (part.contains(u'(')
            && (part.startsWith(QLatin1String("var("), Qt::CaseInsensitive)
                || part.startsWith(QLatin1String("env("), Qt::CaseInsensitive))) {
            *unsure = true;
            return QString();
        }
        if (!notAColour(part))
            found = part;
    }
    return found;
}

} // namespace

QString colour(QStringView text)
{
    QString found;
    for (const auto &[property, value] : markup::BodyRuleDeclarations(text)) {
        if (named(property, "background-color")) {
            found = withoutImportant(value).toString();
        } else if (named(property, "background")) {
            bool unsure = false;
            found = colourIn(value, &unsure);
            if (unsure)
                return QString();
        }
    }
    if (named(found, "transparent"))
        return QString();
    return found;
}

QString imageKeepingColour(QStringView text, const QString &imageValue)
{
    const QString kept = colour(text);
    return kept.isEmpty() ? imageValue : imageValue + u' ' + kept;
}

} // namespace BodyBackground
