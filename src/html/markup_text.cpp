#include "html/markup_text.h"

#include "source/commands/tag_scan.h"

#include <QString>

namespace markuptext {

namespace {
struct ViewText {
    QStringView s;
    QChar at(qsizetype i) const { return s[i]; }
    qsizetype indexOf(QChar c, qsizetype from) const { return s.indexOf(c, from); }
};
} // namespace

qsizetype findStartTag(QStringView text, QStringView name, qsizetype from)
{
    const QString open = QLatin1Char('<') + name.toString();
    for (qsizetype p = indexOfIgnoringCase(text, open, from); p >= 0; p = indexOfIgnoringCase(text, open, p + 1))
        if (startTagAt(text, p, name))
            return p;
    return -1;
}

std::optional<AttributeValue> attributeIn(QStringView tag, QStringView name)
{
    const QString nameEq = name.toString() + QLatin1Char('=');
    for (qsizetype p = indexOfIgnoringCase(tag, nameEq); p >= 0; p = indexOfIgnoringCase(tag, nameEq, p + 1)) {
        if (p == 0 || !isHtmlSpace(tag[p - 1]))
            continue;
        if (auto v = attributeValueAt(ViewText{tag}, p + nameEq.size(), tag.size()))
            return v;
    }
    return std::nullopt;
}

QString escapeEndTag(const QString &text, QStringView endTag)
{
    qsizetype p = indexOfIgnoringCase(text, endTag);
    if (p < 0)
        return text;
    QString out;
    out.reserve(text.size() + 16);
    qsizetype copied = 0;
    for (; p >= 0; p = indexOfIgnoringCase(text, endTag, p + endTag.size())) {
        out += QStringView(text).sliced(copied, p + 1 - copied); // through the "<"
        out += QLatin1Char('\\');
        copied = p + 1;
    }
    out += QStringView(text).sliced(copied);
    return out;
}

} // namespace markuptext
