/*
 * Finds the charset labels a page declares and can rewrite them in place. charsetDeclarations
 * walks the tokens up to the body tag and reports each label as a range of offsets, with
 * labelAfter cutting it out of longer values. declaredCharset picks one of these ranges and
 * declareCharset replaces those that name another encoding. The offsets hold only for the very
 * text that was scanned.
 */
#include "document/page_charset.h"

#include "markup/html_tokens.h"

#include <QStringList>

#include <algorithm>
#include <optional>
#include <utility>

using markup::HtmlAttribute;
using markup::HtmlToken;
using markup::HtmlTokenizer;
using markup::isHtmlSpace;
using markup::tagAttributes;
using markup::tagNameIs;

namespace {

bool isQuote(QChar c)
{
    return c == QLatin1Char('"') || c == QLatin1Char('\'');
}

// Where the label stands in "...charset=label; ..." (a meta's content) or in an XML declaration's
// encoding="label", from position from to end: [start, end), or nothing.
std::optional<std::pair<qsizetype, qsizetype>> labelAfter(QStringView text, qsizetype from, qsizetype end,
                                                          QStringView keyword, bool quoted)
{
    // Only the first occurrence of keyword is tried. In "text/html; charset=utf-8" it is found at
    // 11, the "=" stands at 18 and the label is [19, 24).
    const qsizetype k = text.sliced(from, end - from).indexOf(keyword, 0, Qt::CaseInsensitive);
    if (k < 0)
        return std::nullopt;
    qsizetype p = from + k + keyword.size();
    while (p < end && isHtmlSpace(text[p]))
        ++p;
    if (p >= end || text[p] != QLatin1Char('='))
        return std::nullopt;
    ++p;
    while (p < end && isHtmlSpace(text[p]))
        ++p;
    // Stays null for an unquoted label, which the loop below uses to choose where the label ends.
    QChar quote;
    if (p < end && isQuote(text[p]))
        quote = text[p++];
    else if (quoted)
        return std::nullopt;
    qsizetype q = p;
    // A quoted label runs to the same quote character, so it may hold spaces or the other quote;
    // an unquoted one stops at a semicolon, white space or any quote. Both stop at end when
    // nothing closes them.
    while (q < end && text[q] != quote
           && (!quote.isNull() || (text[q] != QLatin1Char(';') && !isHtmlSpace(text[q]) && !isQuote(text[q]))))
        ++q;
    if (q == p)
        return std::nullopt;
    return std::make_pair(p, q);
}

} // namespace

CharsetFamily charsetFamily(QStringView label)
{
    static const QStringList utf8 = {QStringLiteral("unicode-1-1-utf-8"),
                                     QStringLiteral("unicode11utf8"),
                                     QStringLiteral("unicode20utf8"),
                                     QStringLiteral("utf-8"),
                                     QStringLiteral("utf8"),
                                     QStringLiteral("x-unicode20utf8")};
    // The labels a browser reads as Windows-1252.
    static const QStringList legacy = {QStringLiteral("ansi_x3.4-1968"),
                                       QStringLiteral("ascii"),
                                       QStringLiteral("cp1252"),
                                       QStringLiteral("cp819"),
                                       QStringLiteral("csisolatin1"),
                                       QStringLiteral("ibm819"),
                                       QStringLiteral("iso-8859-1"),
                                       QStringLiteral("iso-ir-100"),
                                       QStringLiteral("iso8859-1"),
                                       QStringLiteral("iso88591"),
                                       QStringLiteral("iso_8859-1"),
                                       QStringLiteral("iso_8859-1:1987"),
                                       QStringLiteral("l1"),
                                       QStringLiteral("latin1"),
                                       QStringLiteral("us-ascii"),
                                       QStringLiteral("windows-1252"),
                                       QStringLiteral("x-cp1252")};
    // The lists hold lower-case names, so " UTF-8 " is found as "utf-8".
    const QString l = label.trimmed().toString().toLower();
    if (utf8.contains(l))
        return CharsetFamily::Utf8;
    if (legacy.contains(l))
        return CharsetFamily::Windows1252;
    return CharsetFamily::Other;
}

std::vector<CharsetDeclaration> charsetDeclarations(QStringView text)
{
    std::vector<CharsetDeclaration> found;
    HtmlTokenizer tokenizer(text);
    HtmlToken t;
    // True while nothing but white space has been passed; an XML declaration counts only then.
    bool first = true;
    while (tokenizer.next(t)) {
        // HTML has no XML declarations: the tokenizer reports "<?xml ...?>" as a comment, as the
        // standard has it parsed.
        if (first && t.kind == HtmlToken::Kind::Comment
            && text.sliced(t.start).startsWith(u"<?xml", Qt::CaseInsensitive)) {
            if (const auto label = labelAfter(text, t.start, t.end, u"encoding", true))
                found.push_back({label->first, label->second, true});
        }
        if (t.kind != HtmlToken::Kind::Text || !std::all_of(text.begin() + t.start, text.begin() + t.end, isHtmlSpace))
            first = false;
        if (t.kind != HtmlToken::Kind::StartTag)
            continue;
        // A meta after the body's start tag declares nothing here. A page without a body tag is
        // scanned to its end.
        if (tagNameIs(text, t, "body"))
            break;
        if (!tagNameIs(text, t, "meta"))
            continue;
        const std::vector<HtmlAttribute> attrs = tagAttributes(text, t);
        auto named = [&](const HtmlAttribute &a, QStringView name) {
            return text.sliced(a.nameStart, a.nameEnd - a.nameStart).compare(name, Qt::CaseInsensitive) == 0;
        };
        auto value = [&](const HtmlAttribute &a) { return text.sliced(a.valueStart, a.valueEnd - a.valueStart); };
        // http-equiv and content may come in either order, so both are gathered first and judged
        // after the loop.
        bool contentType = false;
        const HtmlAttribute *content = nullptr;
        for (const HtmlAttribute &a : attrs) {
            if (named(a, u"charset") && !value(a).trimmed().isEmpty()) {
                // The range is narrowed to the label itself, so a replacement keeps the white
                // space around it: for charset=" utf-8 " only the five characters of the label are
                // reported.
                qsizetype s = a.valueStart, e = a.valueEnd;
                while (s < e && isHtmlSpace(text[s]))
                    ++s;
                while (e > s && isHtmlSpace(text[e - 1]))
                    --e;
                found.push_back({s, e, false});
            } else if (named(a, u"http-equiv")
                       && value(a).trimmed().compare(u"content-type", Qt::CaseInsensitive) == 0) {
                contentType = true;
            } else if (named(a, u"content")) {
                content = &a;
            }
        }
        // content alone means nothing: in a meta with name="description" the word charset is just
        // text.
        if (contentType && content) {
            if (const auto label = labelAfter(text, content->valueStart, content->valueEnd, u"charset", false))
                found.push_back({label->first, label->second, false});
        }
    }
    return found;
}

QString declaredCharset(QStringView text)
{
    const std::vector<CharsetDeclaration> found = charsetDeclarations(text);
    // A meta wins even though an XML declaration stands before it in the list; the first entry is
    // used only when no meta is found.
    const auto meta = std::find_if(found.begin(), found.end(), [](const CharsetDeclaration &d) { return !d.xml; });
    if (meta != found.end())
        return text.sliced(meta->start, meta->end - meta->start).toString();
    return found.empty() ? QString()
                         : text.sliced(found.front().start, found.front().end - found.front().start).toString();
}

QString declareCharset(const QString &text, const QString &label)
{
    const CharsetFamily wanted = charsetFamily(label);
    QString out;
    qsizetype copied = 0;
    for (const auto &[start, end, xml] : charsetDeclarations(text)) {
        const QStringView current = QStringView(text).sliced(start, end - start);
        // Another label of the same family is left as written: "latin1" stays when "windows-1252"
        // is wanted. Two labels in Other may be different encodings, so with such a label each
        // declaration is overwritten.
        if (wanted != CharsetFamily::Other && charsetFamily(current) == wanted)
            continue;
        // out stays null until the first replacement, which is how the end of the function knows
        // that the text can be returned as it is.
        if (out.isNull())
            out.reserve(text.size() + label.size());
        // With "utf-8" for <meta charset="latin1">, the label is [15, 21): the first 15 characters
        // are copied, then "utf-8", and copying goes on at 21.
        out.append(QStringView(text).sliced(copied, start - copied));
        out.append(label);
        copied = end;
    }
    if (out.isNull())
        return text;
    out.append(QStringView(text).sliced(copied));
    return out;
}
