#include "markup/tag_attributes.h"

#include <algorithm>

namespace markup {

namespace {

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

// The attribute as the dialogs read it, with its value's text.
TagAttribute tagAttribute(QStringView text, const HtmlAttribute &a)
{
    TagAttribute t;
    if (a.hasValue)
        t.value = text.sliced(a.valueStart, a.valueEnd - a.valueStart).toString();
    t.start = a.nameStart;
    t.end = a.end;
    t.valueStart = a.valueStart;
    t.valueEnd = a.valueEnd;
    t.hasValue = a.hasValue;
    return t;
}

// Walks the attributes of the start tag at tagStart, calling visit with each until it answers true.
// Answers the index of the ">" that ends the tag, or -1 (-2 when visit stopped the walk).
template <typename Visit> qsizetype walkStartTag(QStringView text, qsizetype tagStart, Visit visit)
{
    const qsizetype n = text.size();
    qsizetype i = tagStart;
    if (i < n && text[i] == u'<')
        ++i;
    // The element's name.
    while (i < n && !isHtmlSpace(text[i]) && text[i] != u'>' && text[i] != u'/')
        ++i;
    HtmlAttribute a;
    while (readAttribute(text, i, n, a)) {
        if (a.unclosed)
            return -1; // the value, and with it the tag, runs to the end of the text
        if (visit(a))
            return -2;
    }
    return i < n ? i : -1;
}

} // namespace

std::optional<TagAttribute> findAttribute(QStringView text, QStringView name, qsizetype tagStart)
{
    std::optional<TagAttribute> found;
    walkStartTag(text, tagStart, [&](const HtmlAttribute &a) {
        if (!sameName(text.sliced(a.nameStart, a.nameEnd - a.nameStart), name))
            return false;
        found = tagAttribute(text, a);
        return true;
    });
    return found;
}

qsizetype startTagEnd(QStringView text, qsizetype tagStart)
{
    return walkStartTag(text, tagStart, [](const HtmlAttribute &) { return false; });
}

QList<NamedTagAttribute> startTagAttributes(QStringView text, qsizetype tagStart)
{
    QList<NamedTagAttribute> attributes;
    walkStartTag(text, tagStart, [&](const HtmlAttribute &a) {
        attributes.append({text.sliced(a.nameStart, a.nameEnd - a.nameStart).toString(), tagAttribute(text, a)});
        return false;
    });
    return attributes;
}

QString ExtractAttribute(QStringView text, QStringView name, qsizetype tagStart)
{
    const std::optional<TagAttribute> a = findAttribute(text, name, tagStart);
    return a ? a->value : QString();
}

std::vector<TagTextEdit> attributeRemovals(QStringView tag, std::vector<TagAttribute> removed)
{
    std::sort(removed.begin(), removed.end(),
              [](const TagAttribute &x, const TagAttribute &y) { return x.start < y.start; });
    // Every attribute of the tag, to know what stands around each run of removed ones.
    std::vector<HtmlAttribute> all;
    walkStartTag(tag, 0, [&](const HtmlAttribute &a) {
        all.push_back(a);
        return false;
    });
    std::vector<TagTextEdit> edits;
    size_t k = 0; // the next attribute of all
    for (size_t r = 0; r < removed.size();) {
        // The run: removed attributes with none kept between them.
        const size_t first = r;
        while (k < all.size() && all[k].nameStart < removed[r].start)
            ++k;
        const HtmlAttribute *before = k > 0 ? &all[k - 1] : nullptr;
        while (r + 1 < removed.size() && k + 1 < all.size() && all[k + 1].nameStart == removed[r + 1].start) {
            ++r;
            ++k;
        }
        const qsizetype to = removed[r].end;
        ++r;
        ++k;
        const HtmlAttribute *after = k < all.size() ? &all[k] : nullptr;
        qsizetype from = removed[first].start;
        while (from > 0 && isHtmlSpace(tag.at(from - 1)))
            --from;
        // What stood before the run would run into what follows it: another attribute, or the "/" of the
        // tag's end, which an unquoted value before it would take in.
        const bool touching = from > 0 && to < tag.size() && !isHtmlSpace(tag.at(to)) && tag.at(to) != u'>';
        // A bare name takes an "=" after white space as the start of its value: an attribute whose name
        // begins with "=" would become it.
        const bool takenAsValue = before && !before->hasValue && after && tag.at(after->nameStart) == u'=';
        edits.push_back({from, to, takenAsValue ? QStringLiteral("/") : touching ? QStringLiteral(" ") : QString()});
    }
    return edits;
}

TagTextEdit attributeRemoval(QStringView tag, const TagAttribute &a)
{
    return attributeRemovals(tag, {a}).front();
}

void appendEdited(QString &out, QStringView text, std::vector<TagTextEdit> &edits)
{
    std::stable_sort(edits.begin(), edits.end(),
                     [](const TagTextEdit &a, const TagTextEdit &b) { return a.from < b.from; });
    qsizetype copied = 0;
    for (const TagTextEdit &e : edits) {
        out += text.sliced(copied, e.from - copied);
        out += e.replacement;
        copied = e.to;
    }
    out += text.sliced(copied);
}

} // namespace markup
