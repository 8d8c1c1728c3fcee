/*
 * Finds, reads, builds and rewrites link elements in source text, and holds the text rules of the
 * link dialog. The functions share no state: they take text and zero-based offsets and return new
 * strings or records, leaving their input unchanged. Two conventions for the end of an element
 * live side by side. LinkInfo's endPos, which linkElementContent and rewriteLinkElement expect as
 * their end, is the index of the last character of the closing tag, while LinkSpan keeps the start
 * of that tag.
 */
#include "dialogs/link/link_markup.h"

#include "dialogs/common/document_paths.h"
#include "markup/escape.h"
#include "markup/html_tokens.h"
#include "markup/tag_attributes.h"
#include "markup/tag_scan.h"

#include <QDir>
#include <QStringList>

#include <algorithm>
#include <vector>

using markup::appendEdited;
using markup::attributeRemovals;
using markup::escapeAttributeValue;
using markup::ExtractAttribute;
using markup::findAttribute;
using markup::findOpeningTag;
using markup::isHtmlSpace;
using markup::lastOpeningTag;
using markup::openingTagAt;
using markup::startTagEnd;
using markup::TagAttribute;
using markup::TagTextEdit;

namespace {

constexpr QStringView kClosingTag(u"</a>");

// Ignores case but wants the four characters together, so a closing tag with a space inside is not
// found. The result is negative when there is none.
qsizetype closingTagFrom(QStringView text, qsizetype from)
{
    return markup::indexOfIgnoringCase(text, kClosingTag, from);
}

void readAttributes(LinkInfo &info, QStringView text, qsizetype tagStart)
{
    info.url = ExtractAttribute(text, u"href", tagStart);
    info.target = ExtractAttribute(text, u"target", tagStart);
    info.title = ExtractAttribute(text, u"title", tagStart);
}

// Takes the name as a parameter so that a caller can pass it in the spelling the document uses.
// The value is escaped here, so callers pass it unescaped.
QString attributeText(QStringView writtenName, const QString &value)
{
    return writtenName.toString() + QStringLiteral("=\"") + escapeAttributeValue(value) + QLatin1Char('"');
}

} // namespace

// Sets isExisting before it looks for anything, so the flag does not tell whether a link was
// found; findSourceLink calls this only once it has seen a complete element. The positions are
// left for the caller to fill in.
LinkInfo ParseSelectedLink(QStringView selectedText)
{
    LinkInfo info;
    info.isExisting = true;
    const qsizetype s = findOpeningTag(selectedText, u"a");
    if (s < 0)
        return info;
    const qsizetype g = startTagEnd(selectedText, s);
    if (g < 0)
        return info;
    // The first "</a>" of the whole selection closes the link; when it comes before the start tag ends
    // the link has no text of its own.
    const qsizetype c = closingTagFrom(selectedText, 0);
    if (c < 0)
        return info;
    // With the start tag's end at g = 11 and the closing tag at c = 14, the text is the 14 - 11 -
    // 1 = 2 characters from index 12.
    if (c > g)
        info.linkText = selectedText.mid(g + 1, c - g - 1).toString();
    readAttributes(info, selectedText, s);
    return info;
}

// Tries the selection first and then the surroundings of its start. A selection that holds a start
// tag but not its closing tag falls through to the second search.
LinkInfo findSourceLink(QStringView text, qsizetype selectionStart, qsizetype selectionEnd)
{
    const qsizetype n = text.size();
    const qsizetype S = std::clamp<qsizetype>(selectionStart, 0, n);
    // S as the lower bound turns an end that lies before the start into an empty selection, which
    // is treated as a caret.
    const qsizetype E = std::clamp<qsizetype>(selectionEnd, S, n);

    // A selection that holds a whole link element: the first one inside it.
    if (S < E) {
        const QStringView selected = text.mid(S, E - S);
        const qsizetype s = findOpeningTag(selected, u"a");
        if (s >= 0) {
            const qsizetype g = startTagEnd(selected, s);
            const qsizetype c = g < 0 ? -1 : closingTagFrom(selected, g);
            if (c >= 0) {
                LinkInfo info = ParseSelectedLink(selected);
                info.startPos = S + s;
                // Back to offsets in the whole text, with the end inclusive: a closing tag at 16
                // occupies 16 to 19, so endPos is 19.
                info.endPos = S + c + 3;
                return info;
            }
        }
    }

    // The nearest start tag at or before the selection start, when its element reaches that far.
    const qsizetype j = lastOpeningTag(text, u"a", std::min(S, n - 1));
    if (j < 0)
        return LinkInfo();
    const qsizetype g = startTagEnd(text, j);
    if (g < 0)
        return LinkInfo();
    const qsizetype c = closingTagFrom(text, g);
    // The caret still counts as inside when it stands directly before the closing tag (c equal to
    // S), but no longer once it is within or behind that tag.
    if (c < 0 || c < S)
        return LinkInfo();
    LinkInfo info;
    info.linkText = text.mid(g + 1, c - g - 1).toString();
    info.isExisting = true;
    info.startPos = j;
    info.endPos = c + 3;
    readAttributes(info, text, j);
    return info;
}

// linkText goes in as markup, exactly as given, while the attribute values are escaped. href is
// written even when empty; an empty target or title is left out.
QString buildLinkMarkup(const QString &linkText, const QString &url, const QString &target, const QString &title)
{
    QString markup = QStringLiteral("<a href=\"") + escapeAttributeValue(url) + QLatin1Char('"');
    if (!target.isEmpty())
        markup += QStringLiteral(" target=\"") + escapeAttributeValue(target) + QLatin1Char('"');
    if (!title.isEmpty())
        markup += QStringLiteral(" title=\"") + escapeAttributeValue(title) + QLatin1Char('"');
    markup += QLatin1Char('>') + linkText + QStringLiteral("</a>");
    return markup;
}

QString linkElementContent(QStringView text, qsizetype start, qsizetype end)
{
    const qsizetype g = startTagEnd(text, start);
    // end is the index of the closing tag's last character, so its "<" lies 3 before: 16 for an
    // end of 19.
    const qsizetype closeStart = end - 3;
    if (g < 0 || g >= closeStart)
        return QString();
    return text.mid(g + 1, closeStart - g - 1).toString();
}

// Changes only href, target and title in the start tag and replaces the content; other attributes
// and the closing tag stay as they were written.
QString rewriteLinkElement(QStringView text, qsizetype start, qsizetype end, const QString &linkText,
                           const QString &url, const QString &target, const QString &title)
{
    const qsizetype g = startTagEnd(text, start);
    const qsizetype closeStart = end - 3;
    // When the start tag does not end before the closing tag, the span is no usable element and
    // comes back unchanged.
    if (g < 0 || g > closeStart)
        return text.mid(start, end - start + 1).toString();
    QString tag = text.mid(start, g - start).toString(); // the start tag without its ">"

    struct Wanted {
        QStringView name;
        const QString &value;
        bool keepWhenEmpty;
    };
    const Wanted wanted[] = {{u"href", url, true}, {u"target", target, false}, {u"title", title, false}};
    std::vector<TagTextEdit> edits;
    std::vector<TagAttribute> removed;
    QString appended;
    for (const Wanted &w : wanted) {
        // An empty url still counts as a value for href, whereas an empty target or title asks for
        // the attribute to be removed.
        const bool present = w.keepWhenEmpty || !w.value.isEmpty();
        const std::optional<TagAttribute> a = findAttribute(tag, w.name);
        if (!a) {
            if (present)
                appended += QLatin1Char(' ') + attributeText(w.name, w.value);
            continue;
        }
        if (!present) {
            // An attribute that already has the wanted value gets no edit, which keeps its quotes
            // and spelling as written.
            removed.push_back(*a);
        } else if (!a->hasValue || a->value != w.value) {
            // The name is cut from the tag itself, so an HREF in capitals stays in capitals.
            edits.push_back({a->start, a->end, attributeText(QStringView(tag).mid(a->start, w.name.size()), w.value)});
        }
    }
    // Removed together, so that two of them side by side leave one space.
    for (const TagTextEdit &removal : attributeRemovals(tag, removed))
        edits.push_back(removal);
    QString edited;
    // The offsets in the edits refer to the unedited tag, so they are applied in one pass and the
    // tag is replaced only afterwards.
    appendEdited(edited, tag, edits);
    tag = edited;
    if (!appended.isEmpty()) {
        // New attributes go in before trailing white space, so a space the document had ahead of
        // the closing bracket stays there. The place is measured after the edits, which may have
        // changed the length.
        qsizetype at = tag.size();
        while (at > 0 && isHtmlSpace(tag.at(at - 1)))
            --at;
        tag.insert(at, appended);
    }
    return tag + QLatin1Char('>') + linkText + text.mid(closeStart, 4).toString();
}

// Walks forwards and returns the first link that reaches the position; an empty span means none,
// or a position outside the text.
LinkSpan linkSpanAtPosition(QStringView text, qint64 position)
{
    const qsizetype n = text.size();
    if (position < 0 || position > n)
        return LinkSpan();
    const qsizetype P = static_cast<qsizetype>(position);
    // Only start tags at most 200 characters before the position are considered: for position 1000
    // the search begins at 800, and for 50 at 0.
    for (qsizetype s = std::max<qsizetype>(0, P - 200); s <= P; ++s) {
        if (!openingTagAt(text, s, u"a"))
            continue;
        const qsizetype g = startTagEnd(text, s);
        if (g < 0)
            continue;
        const qsizetype c = closingTagFrom(text, g);
        if (c < 0)
            continue;
        // c + 4 is the place right behind the closing tag and still belongs to the link. Between
        // two links that touch, the position therefore goes to the first.
        if (P <= c + 4)
            return LinkSpan{s, g, c};
    }
    return LinkSpan();
}

// Joins what stands before the link, its content and what follows. With a start at 2, the tag's
// end at 13 and the closing tag at 16, the content kept is the 2 characters from 14. found may be
// null; without a link the text comes back unchanged.
QString RemoveLinkAtPosition(const QString &text, qint64 position, bool *found)
{
    const LinkSpan span = linkSpanAtPosition(text, position);
    if (found)
        *found = span.found();
    if (!span.found())
        return text;
    QString result = text.left(span.start);
    result += QStringView(text).mid(span.tagEnd + 1, span.closeStart - span.tagEnd - 1);
    result += QStringView(text).mid(span.end());
    return result;
}

QString ReplaceLinkAtPosition(const QString &text, qint64 position, const QString &markup, bool *found)
{
    const LinkSpan span = linkSpanAtPosition(text, position);
    if (found)
        *found = span.found();
    if (!span.found())
        return text;
    QString result = text.left(span.start);
    // Replaces the whole element, content included, and inserts the markup without escaping it.
    result += markup;
    result += QStringView(text).mid(span.end());
    return result;
}

// ---- the link dialog's text rules ----

int targetRow(const QString &target)
{
    if (target.isEmpty())
        return -1;
    if (target.compare(QLatin1String("_blank"), Qt::CaseInsensitive) == 0)
        return 1;
    if (target.compare(QLatin1String("_parent"), Qt::CaseInsensitive) == 0)
        return 3;
    if (target.compare(QLatin1String("_top"), Qt::CaseInsensitive) == 0)
        return 4;
    return 0;
}

// Both "New Window" and "New Tab" write the same target, so a link saved from row 2 opens again at
// row 1. Row 0 and a popup without a selection (-1) give an empty target.
QString targetForRow(int row)
{
    switch (row) {
    case 1:
    case 2: return QStringLiteral("_blank");
    case 3: return QStringLiteral("_parent");
    case 4: return QStringLiteral("_top");
    default: return QString();
    }
}

QString linkPreviewText(const QString &linkText, const QString &url, const QString &target, const QString &title)
{
    QString preview = QStringLiteral("<a href=\"") + (url.isEmpty() ? QStringLiteral("#") : url) + QLatin1Char('"');
    if (!target.isEmpty())
        preview += QStringLiteral(" target=\"") + target + QLatin1Char('"');
    if (!title.isEmpty())
        preview += QStringLiteral(" title=\"") + title + QLatin1Char('"');
    preview +=
        QLatin1Char('>') + (linkText.isEmpty() ? QStringLiteral("Link Text") : linkText) + QStringLiteral("</a>");
    return preview;
}

bool IsWebURL(const QString &address)
{
    static const char *const prefixes[] = {"http://", "https://", "ftp://", "ftps://", "mailto:", "tel:", "//"};
    const QString trimmed = address.trimmed();
    for (const char *prefix : prefixes)
        if (trimmed.startsWith(QLatin1String(prefix), Qt::CaseInsensitive))
            return true;
    return false;
}

QString CreateRelativePath(const QString &file, const QString &baseFolder)
{
    if (file.isEmpty() || baseFolder.isEmpty())
        return QString();
    const QString filePath = QDir::fromNativeSeparators(file);
    QString folderPath = QDir::fromNativeSeparators(baseFolder);
    // The added slash gives B an empty last part, which the - 1 in the count of steps up takes off
    // again.
    if (!folderPath.endsWith(QLatin1Char('/')))
        folderPath += QLatin1Char('/');
    const QStringList F = filePath.split(QLatin1Char('/'));
    const QStringList B = folderPath.split(QLatin1Char('/'));
    qsizetype i = 0;
    // For /s/img/x.png seen from /s/pages the parts "" and "s" match, so i is 2; B has 4 parts,
    // which makes 4 - 2 - 1 = 1 step up and the result "../img/x.png". Names are compared with
    // case.
    while (i < F.size() && i < B.size() && F[i] == B[i])
        ++i;
    QString result;
    for (qsizetype up = B.size() - i - 1; up > 0; --up)
        result += QStringLiteral("../");
    for (qsizetype k = i; k < F.size(); ++k) {
        if (!result.isEmpty() && !result.endsWith(QLatin1Char('/')))
            result += QLatin1Char('/');
        result += F[k];
    }
    if (result.isEmpty())
        result = F.last();
    // Encoded last, so that the comparison above works on the plain names.
    return percentEncodedPath(result);
}

// Cuts at the first dot, so "archive.tar.gz" gives "archive". A name without a dot, or with one
// only at its start such as ".profile", is kept whole and never becomes empty text.
QString linkTextForFile(const QString &fileName)
{
    const qsizetype dot = fileName.indexOf(QLatin1Char('.'));
    return dot >= 1 ? fileName.left(dot) : fileName;
}
