#include "source/format/html_scan.h"

#include "source/format/format_text.h"

using namespace formattext;

namespace {

struct RawName {
    RawKind kind;
    QLatin1StringView name;
};

constexpr RawName rawNames[] = {
    {RawKind::Pre, QLatin1StringView("pre")},
    {RawKind::Textarea, QLatin1StringView("textarea")},
    {RawKind::Script, QLatin1StringView("script")},
    {RawKind::Style, QLatin1StringView("style")},
};

bool endsTagName(QStringView text, qsizetype pos)
{
    if (pos >= text.size())
        return true; // the end of the text ends the name (the formatter's final line break would)
    const char16_t u = text[pos].unicode();
    return u == u'>' || u == u'/' || isSpace(text[pos]);
}

// The raw name that starts at pos (just after "<"), or nullptr.
const RawName *rawNameAt(QStringView text, qsizetype pos)
{
    if (pos >= text.size())
        return nullptr;
    const char16_t first = asciiLower(text[pos].unicode());
    for (const RawName &r : rawNames) {
        if (char16_t(r.name[0].toLatin1()) == first && matchesAt(text, pos, r.name) &&
            endsTagName(text, pos + r.name.size()))
            return &r;
    }
    return nullptr;
}

} // namespace

std::vector<RawElement> FindRawElements(QStringView text)
{
    std::vector<RawElement> out;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype lt = text.indexOf(u'<', i);
        if (lt < 0)
            break;
        if (matchesAt(text, lt, QLatin1StringView("<!--"))) {
            const qsizetype close = text.indexOf(QLatin1StringView("-->"), lt + 2);
            if (close < 0)
                break; // the rest of the text is a comment
            i = close + 3;
            continue;
        }
        const RawName *raw = rawNameAt(text, lt + 1);
        if (!raw) {
            i = lt + 1;
            continue;
        }
        const qsizetype gt = text.indexOf(u'>', lt + 1 + raw->name.size());
        if (gt < 0)
            break; // a start tag that never ends: no content follows it
        RawElement e{raw->kind, lt, gt + 1, n, false};
        qsizetype j = gt + 1;
        while (j < n) {
            const qsizetype close = text.indexOf(u'<', j);
            if (close < 0)
                break;
            if (close + 1 < n && text[close + 1] == u'/' && matchesAt(text, close + 2, raw->name) &&
                endsTagName(text, close + 2 + raw->name.size())) {
                e.contentEnd = close;
                e.closed = true;
                break;
            }
            j = close + 1;
        }
        out.push_back(e);
        if (!e.closed)
            break;
        i = e.contentEnd + 2;
    }
    return out;
}

bool ContainsRawEndTag(QStringView content, RawKind kind)
{
    QLatin1StringView name;
    for (const RawName &r : rawNames) {
        if (r.kind == kind)
            name = r.name;
    }
    const qsizetype n = content.size();
    for (qsizetype lt = content.indexOf(u"</"); lt >= 0; lt = content.indexOf(u"</", lt + 2)) {
        const qsizetype after = lt + 2 + name.size();
        if (after < n && matchesAt(content, lt + 2, name) && endsTagName(content, after))
            return true;
    }
    return false;
}

QString RewriteRawElements(const QString &text, RawKind kind, const RawContentRewrite &rewrite)
{
    QString out;
    qsizetype copied = 0;
    bool changed = false;
    for (const RawElement &e : FindRawElements(text)) {
        if (e.kind != kind || !e.closed)
            continue;
        const QString content = text.mid(e.contentStart, e.contentEnd - e.contentStart);
        const QString result =
            rewrite(QStringView(text).sliced(e.tagStart, e.contentStart - e.tagStart), content);
        // Text such as "</style}" whose brace moves to the next line would become a real end tag.
        if (result == content || ContainsRawEndTag(result, kind))
            continue;
        if (!changed) {
            out.reserve(text.size() + text.size() / 2);
            changed = true;
        }
        out.append(QStringView(text).sliced(copied, e.contentStart - copied));
        out.append(result);
        copied = e.contentEnd;
    }
    if (!changed)
        return text;
    out.append(QStringView(text).sliced(copied));
    return out;
}
