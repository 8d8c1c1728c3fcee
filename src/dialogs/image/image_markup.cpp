/*
 * Reads an image and the link around it out of source text or a page's JSON answer, and writes
 * them back as markup. Both readers fill an ImageInfo, in which attributes without a field of
 * their own are kept aside so that a rewrite does not lose them. On the way out formMarkup builds
 * the image tag and wraps it in the link, unless imageMarkupWritten finds the fields unchanged and
 * returns the existing markup. Alignment is read from and written to the style, so the style
 * functions serve both directions. The edit functions only compute clamped spans and texts, and
 * the functions here hold no state that changes between calls.
 */
#include "dialogs/image/image_markup.h"

#include "dialogs/common/document_paths.h"
#include "dialogs/common/number_text.h"
#include "markup/escape.h"
#include "markup/tag_attributes.h"
#include "markup/tag_scan.h"
#include "platform/page_scripts.h"
#include "visual/visual_scripts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

using markup::escapeAttributeValue;
using markup::ExtractAttribute;
using markup::indexOfIgnoringCase;
using markup::lastIndexOfIgnoringCase;
using markup::NamedTagAttribute;
using markup::startTagAt;
using markup::startTagAttributes;
using markup::startTagEnd;
using markup::TagAttribute;
using markup::textAt;

namespace {

// How far before the caret an image tag may begin, and a wrapping link before the image.
constexpr qsizetype kImageReach = 1000;
// Both reaches count characters back from their starting point and are hard limits: an image tag
// that begins 1001 characters before the caret is not found, even if the caret is inside it.
constexpr qsizetype kLinkReach = 500;

// The white space HTML allows between tags. A no-break space is content, so it is not in the list
// and separates an image from its link.
bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')
        || c == QLatin1Char('\f');
}

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A style the image keeps gives its alignment, as it does in the browser over an align attribute.
void alignFromKeptStyle(ImageInfo &info)
{
    for (const KeptAttribute &k : info.keptAttributes)
        if (sameName(k.name, u"style")) {
            // For align="left" with style="float:right" the result is "right". A style without an
            // alignment leaves the attribute's value in place, so this has to run after the
            // attributes were read.
            const QString fromStyle = styleAlignment(k.value);
            if (!fromStyle.isEmpty())
                info.align = fromStyle;
        }
}

// The link start tag that ends just before the image at imageStart (white space between them), and its
// "</a>" just after the image's end (white space between): the link wraps exactly the image.
void findWrappingLink(QStringView text, qsizetype imageStart, qsizetype imageEnd, ImageInfo &info)
{
    // An image at the very start of the text gives -1 here and ends as unlinked below.
    qsizetype gt = imageStart - 1;
    while (gt >= 0 && isBlank(text.at(gt)))
        --gt;
    if (gt < 0 || text.at(gt) != QLatin1Char('>'))
        return;
    qsizetype close = imageEnd;
    while (close < text.size() && isBlank(text.at(close)))
        ++close;
    if (!textAt(text, close, u"</a>"))
        return;
    const qsizetype earliest = std::max<qsizetype>(0, imageStart - kLinkReach);
    // Walks back to the nearest real link tag, passing over names that merely begin with "a". That
    // tag has to end exactly at gt: in an a tag followed by a b tag and then the image, gt is the
    // end of the b tag, so the link does not count.
    for (qsizetype from = gt; from >= earliest;) {
        const qsizetype open = lastIndexOfIgnoringCase(text, u"<a", from);
        if (open < earliest)
            return;
        if (startTagAt(text, open, u"a")) {
            if (startTagEnd(text, open) != gt)
                return;
            info.hasLink = true;
            info.linkStart = open;
            // The closing tag is 4 characters long and the end is exclusive. A 12-character link
            // tag at 0 with a 13-character image directly behind it gives close = 25 and linkEnd =
            // 29.
            info.linkEnd = close + 4;
            info.linkMarkup = text.mid(open, info.linkEnd - open).toString();
            // The three skipped attributes have fields in the dialog and are written from there.
            // The others are kept with their source text, so they go back with the same quotes and
            // spelling.
            for (const NamedTagAttribute &a : startTagAttributes(text, open)) {
                if (sameName(a.name, u"href") || sameName(a.name, u"target") || sameName(a.name, u"title"))
                    continue;
                const TagAttribute &t = a.attribute;
                info.keptLinkAttributes.append({a.name, t.value, text.mid(t.start, t.end - t.start).toString()});
            }
            const QStringView tag = text.mid(open, gt + 1 - open);
            info.linkURL = ExtractAttribute(tag, u"href");
            info.linkTarget = ExtractAttribute(tag, u"target");
            info.linkTitle = ExtractAttribute(tag, u"title");
            return;
        }
        // Going on before the rejected match avoids finding it again. If it stood at 0 the loop
        // ends, so the search is not called with -1.
        from = open - 1;
    }
}

// ---- markup ----

struct MarkupRules {
    // When false, imageTag ignores a kept style too, not just the other kept attributes.
    bool keepAttributes = true;
    bool zeroBorderLeftOut = false; // else a border whose number is 0 or more is written
};

// The result starts with a blank, so callers can append it straight to an open tag. The value is
// escaped here and has to arrive unescaped.
QString attribute(QLatin1String name, const QString &value)
{
    return QLatin1Char(' ') + name + QStringLiteral("=\"") + escapeAttributeValue(value) + QLatin1Char('"');
}

// A style value's declarations, split at the semicolons outside quotes and parentheses, trimmed, the
// empty ones left out.
QStringList styleDeclarations(QStringView style)
{
    // Tracks the open quote and the depth of parentheses. "background:url(a;b); float:left" yields
    // two declarations, because the first semicolon lies at depth 1.
    QStringList out;
    QChar quote;
    int depth = 0;
    qsizetype from = 0;
    const auto take = [&](qsizetype to) {
        const QStringView d = style.sliced(from, to - from).trimmed();
        if (!d.isEmpty())
            out << d.toString();
    };
    for (qsizetype i = 0; i < style.size(); ++i) {
        const QChar c = style.at(i);
        if (!quote.isNull()) {
            // Inside quotes a backslash covers the next character, so an escaped quote does not
            // end the string.
            if (c == QLatin1Char('\\'))
                ++i;
            else if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            // Held at 0, because after a stray ")" a negative depth would stop later semicolons
            // from splitting anything.
            depth = std::max(0, depth - 1);
        } else if (c == QLatin1Char(';') && depth == 0) {
            take(i);
            from = i + 1;
        }
    }
    // The last declaration often has no semicolon after it; after a final semicolon this slice is
    // empty and is dropped.
    take(style.size());
    return out;
}

// A declaration's property in lower case and its value, trimmed; an empty property for text without ":".
std::pair<QString, QString> propertyAndValue(const QString &declaration)
{
    // Only the first colon separates, so a value such as url(data:x) stays whole.
    const qsizetype colon = declaration.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return {};
    return {declaration.left(colon).trimmed().toLower(), declaration.mid(colon + 1).trimmed()};
}

// Compares the whole value without regard to case: "LEFT" equals "left", but "left !important"
// does not.
bool isValue(const QString &value, QStringView word)
{
    return sameName(value, word);
}

// The declarations of style that make the alignment styleAlignment reads: floats and vertical
// alignments always, and the three of a centred block when all three are there.
bool isAlignmentDeclaration(const QString &property, const QString &value, bool centred)
{
    if (property == QLatin1String("float") || property == QLatin1String("vertical-align"))
        return true;
    // Without all three parts, display:block or an auto margin is ordinary styling and survives a
    // change of alignment.
    if (!centred)
        return false;
    return (property == QLatin1String("display") && isValue(value, u"block"))
        || ((property == QLatin1String("margin-left") || property == QLatin1String("margin-right"))
            && isValue(value, u"auto"));
}

// Each of the three properties is decided by its last declaration, so "display:block;
// display:inline" is no block. The margins have to be given one by one: the shorthand "margin:0
// auto" is not recognised.
bool isCentredBlock(const QStringList &declarations)
{
    bool block = false, left = false, right = false;
    for (const QString &d : declarations) {
        const auto [property, value] = propertyAndValue(d);
        if (property == QLatin1String("display"))
            block = isValue(value, u"block");
        else if (property == QLatin1String("margin-left"))
            left = isValue(value, u"auto");
        else if (property == QLatin1String("margin-right"))
            right = isValue(value, u"auto");
    }
    return block && left && right;
}

// Writes the tag in a fixed order, the edited attributes first and the kept ones last. src and alt
// are always there, even when empty; the others depend on their values.
QString imageTag(const ImageResult &a, const MarkupRules &rules, const QList<KeptAttribute> &kept)
{
    QString tag =
        QStringLiteral("<img") + attribute(QLatin1String("src"), a.src) + attribute(QLatin1String("alt"), a.alt);
    if (!a.title.isEmpty())
        tag += attribute(QLatin1String("title"), a.title);
    // The text is written as entered, and its number only decides whether it is written. A width
    // of "0" is left out.
    if (!a.width.isEmpty() && leadingNumber(a.width) > 0)
        tag += attribute(QLatin1String("width"), a.width);
    if (!a.height.isEmpty() && leadingNumber(a.height) > 0)
        tag += attribute(QLatin1String("height"), a.height);
    // The alignment rewrites the style; a kept style without an alignment, with none chosen, stays as it is.
    const QString align = alignmentValue(alignmentRow(a.align));
    const KeptAttribute *keptStyle = nullptr;
    if (rules.keepAttributes)
        for (const KeptAttribute &k : kept)
            if (sameName(k.name, u"style"))
                keptStyle = &k;
    // The second half is for choosing None on an aligned image: a kept "float:left; color:red" has
    // to be rewritten as "color:red;" or the image would stay floated.
    const bool restyled = !align.isEmpty() || (keptStyle && !styleAlignment(keptStyle->value).isEmpty());
    if (restyled) {
        const QString style = alignedStyle(keptStyle ? keptStyle->value : QString(), align);
        // A kept style that held nothing but the alignment is empty now, and then no style
        // attribute is written.
        if (!style.isEmpty())
            tag += attribute(QLatin1String("style"), style);
    }
    // A border of "0" shows the difference between the rules: it is written for an ordinary image
    // and left out for the background form.
    const bool border = rules.zeroBorderLeftOut ? !a.border.isEmpty() && a.border != QLatin1String("0")
                                                : !a.border.isEmpty() && leadingNumber(a.border) >= 0;
    if (border)
        tag += attribute(QLatin1String("border"), a.border);
    // A restyled image already has its style attribute from above, so the kept one is skipped to
    // avoid a second.
    if (rules.keepAttributes)
        for (const KeptAttribute &k : kept)
            if (!(restyled && sameName(k.name, u"style")))
                tag += QLatin1Char(' ') + k.text;
    return tag + QStringLiteral(" />");
}

// Without an address there is no link at all: target, title and the kept attributes are dropped
// with it, which is how emptying the Link URL field unlinks an image.
QString wrapInLink(const ImageResult &a, const QString &image, const QList<KeptAttribute> &keptLink)
{
    if (a.linkURL.isEmpty())
        return image;
    QString link = QStringLiteral("<a") + attribute(QLatin1String("href"), a.linkURL);
    if (!a.linkTarget.isEmpty())
        link += attribute(QLatin1String("target"), a.linkTarget);
    if (!a.linkTitle.isEmpty())
        link += attribute(QLatin1String("title"), a.linkTitle);
    for (const KeptAttribute &k : keptLink)
        link += QLatin1Char(' ') + k.text;
    return link + QLatin1Char('>') + image + QStringLiteral("</a>");
}

// Expects an array of [name, value] pairs. Anything that is not an array gives an empty list, and
// a pair without a name is skipped.
QList<KeptAttribute> keptFromJson(const QJsonValue &value)
{
    QList<KeptAttribute> kept;
    for (const QJsonValue &pair : value.toArray()) {
        const QJsonArray p = pair.toArray();
        const QString name = p.at(0).toString();
        if (name.isEmpty())
            continue;
        const QString v = p.at(1).toString();
        // The page hands over values rather than source text, so the text to write back is put
        // together here, escaped and in double quotes.
        kept.append({name, v, name + QStringLiteral("=\"") + escapeAttributeValue(v) + QLatin1Char('"')});
    }
    return kept;
}

// The position is the popup's row, so a new value has to be added at the same place in the
// dialog's list. Entry 0 stands for none.
const char16_t *const kAlignments[] = {u"", u"left", u"right", u"center", u"top", u"middle", u"bottom"};
const char16_t *const kTargets[] = {u"", u"_blank", u"_parent", u"_top"};

// The search starts at 1 because row 0 is also the answer for anything not in the table, the empty
// text included.
template <size_t N> int rowOf(const char16_t *const (&values)[N], QStringView value)
{
    for (size_t i = 1; i < N; ++i)
        if (sameName(value, QStringView(values[i])))
            return int(i);
    return 0;
}

// The range check covers the -1 of a popup without a selection, which reads as none.
template <size_t N> QString valueOf(const char16_t *const (&values)[N], int row)
{
    return row >= 0 && size_t(row) < N ? QString::fromUtf16(values[row]) : QString();
}

// The rules come by value, so the changes for the background form stay in this call. That form
// also drops the kept attributes of both the image and the link.
QString formMarkup(const ImageWriting &writing, const ImageResult &answer, MarkupRules rules)
{
    if (writing.form == ImageMarkupForm::Background) {
        rules.keepAttributes = false;
        rules.zeroBorderLeftOut = true;
        return wrapInLink(answer, imageTag(answer, rules, {}), {});
    }
    return wrapInLink(answer, imageTag(answer, rules, writing.kept), writing.keptLink);
}

} // namespace

// Goes forward through the image tags that begin in the reach before the caret and returns the
// first that covers it. If none does, the answer has isExisting false.
ImageInfo findImageAtCaret(QStringView text, qsizetype caret)
{
    ImageInfo info;
    const qsizetype size = text.size();
    // A caret outside the text is moved to its nearer end, so the positions below stay valid.
    const qsizetype c = std::clamp<qsizetype>(caret, 0, size);
    const qsizetype windowStart = std::max<qsizetype>(0, c - kImageReach);
    for (qsizetype from = windowStart; from < size;) {
        const qsizetype s = indexOfIgnoringCase(text, u"<img", from);
        // A tag covers the caret only when it begins before it.
        if (s < 0 || s >= c)
            return info;
        const qsizetype g = startTagEnd(text, s);
        if (g > s) {
            // Decides how far right the caret may stand. In "<img>" the ">" is at 4, so caret 5,
            // just behind the tag, still counts. In "<img/>" the slash is at 4, so caret 5 counts
            // but 6, behind the tag, does not.
            const qsizetype marker = text.at(g - 1) == QLatin1Char('/') ? g - 1 : g;
            if (c <= marker + 1) {
                info.isExisting = true;
                info.startPos = s;
                info.endPos = g + 1;
                constexpr qsizetype shownCount = std::size(kShownImageAttributes);
                bool seen[shownCount] = {};
                for (const NamedTagAttribute &a : startTagAttributes(text, s)) {
                    const TagAttribute &t = a.attribute;
                    bool isShown = false;
                    for (qsizetype k = 0; k < shownCount; ++k) {
                        if (!sameName(a.name, QStringView(kShownImageAttributes[k].name)))
                            continue;
                        isShown = true;
                        // The first of a repeated name counts, as in the browser.
                        if (!seen[k] && !t.value.isEmpty())
                            info.*kShownImageAttributes[k].field = t.value;
                        // Set even when the value is empty: in alt="" alt="x" the first one
                        // counts, so the second is not read.
                        seen[k] = true;
                    }
                    // Kept as source text, so an attribute the dialog does not show goes back
                    // unchanged.
                    if (!isShown)
                        info.keptAttributes.append({a.name, t.value, text.mid(t.start, t.end - t.start).toString()});
                }
                alignFromKeptStyle(info);
                info.markup = text.mid(s, g + 1 - s).toString();
                findWrappingLink(text, s, g + 1, info);
                return info;
            }
        }
        // This tag ended before the caret or has no end, so the search goes on behind its "<".
        from = s + 1;
    }
    return info;
}

ImageInfo findImageAtSelection(QStringView text, qsizetype start, qsizetype end)
{
    // A caret covers a tag only from just after its "<": a selection that begins at the "<" reads from there.
    if (start < end && start >= 0 && start < text.size()) {
        // With two images side by side, a caret between them belongs to the first when that ends
        // in a plain ">". Reading one character further in picks the second, which is the one the
        // selection begins with.
        ImageInfo selected = findImageAtCaret(text, start + 1);
        // A selection that begins inside a tag or in text before one fails this test and is
        // treated as a caret at its start.
        if (selected.isExisting && selected.startPos == start)
            return selected;
    }
    return findImageAtCaret(text, start);
}

const QString &selectedImageQueryScript()
{
    // Built on the first call and kept, since it depends only on the fixed attribute table. The
    // names are passed to the page so that its answer uses the keys imageInfoFromPageAnswer looks
    // up.
    static const QString script = [] {
        QJsonArray names;
        for (const ShownImageAttribute &a : kShownImageAttributes)
            names.append(QString::fromUtf16(a.name));
        return answerOf(pageScriptCall(u"selected-image", {QJsonValue(names)}));
    }();
    return script;
}

ImageInfo imageInfoFromPageAnswer(const QString &json)
{
    ImageInfo info;
    // Text that is not JSON gives a document without an object, which ends as "no image" just as
    // an answer without a numeric index does.
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    if (!doc.isObject())
        return info;
    const QJsonObject o = doc.object();
    if (!o.value(QLatin1String("index")).isDouble())
        return info;
    info.isExisting = true;
    info.pageIndex = o.value(QLatin1String("index")).toInt(-1);
    for (const ShownImageAttribute &a : kShownImageAttributes) {
        const QJsonValue value = o.value(QStringView(a.name));
        // A missing key leaves the field's initial value, while a key with an empty string does
        // overwrite it.
        if (!value.isUndefined())
            info.*a.field = value.toString();
    }
    info.keptAttributes = keptFromJson(o.value(QLatin1String("kept")));
    alignFromKeptStyle(info);
    info.markup = o.value(QLatin1String("markup")).toString();
    const QJsonValue link = o.value(QLatin1String("link"));
    // The link's position in the text is not set on this path; the image is addressed by pageIndex
    // instead.
    if (link.isObject()) {
        const QJsonObject l = link.toObject();
        info.hasLink = true;
        info.linkURL = l.value(QLatin1String("href")).toString();
        info.linkTarget = l.value(QLatin1String("target")).toString();
        info.linkTitle = l.value(QLatin1String("title")).toString();
        info.keptLinkAttributes = keptFromJson(l.value(QLatin1String("kept")));
        info.linkMarkup = l.value(QLatin1String("markup")).toString();
    }
    return info;
}

QString replacePageImageScript(int index, bool withLink, const QString &markup)
{
    return pageScriptCall(u"replace-image", {index, withLink, tabsAsBlanks(markup)});
}

QString removePageImageScript(int index, bool withLink)
{
    // Calls the same page script as a replacement, with a JSON null where the markup would be.
    return pageScriptCall(u"replace-image", {index, withLink, QJsonValue()});
}

// Reads one alignment out of a style. A float goes first, then a centred block, then the vertical
// alignment: "vertical-align:top; float:left" gives "left". A later "float:none" clears an earlier
// float, and the others get their turn.
QString styleAlignment(QStringView style)
{
    const QStringList declarations = styleDeclarations(style);
    QString floated, vertical;
    for (const QString &d : declarations) {
        const auto [property, value] = propertyAndValue(d);
        // The last declaration of a property counts, as in the browser.
        if (property == QLatin1String("float"))
            floated = isValue(value, u"left") || isValue(value, u"right") ? value.toLower() : QString();
        else if (property == QLatin1String("vertical-align"))
            vertical = isValue(value, u"top") || isValue(value, u"middle") || isValue(value, u"bottom")
                ? value.toLower()
                : QString();
    }
    if (!floated.isEmpty())
        return floated;
    if (isCentredBlock(declarations))
        return QStringLiteral("center");
    return vertical;
}

// Takes the old alignment out and appends the new one. "color:red; float:left" with "center"
// becomes "color:red; display:block; margin-left:auto; margin-right:auto;".
QString alignedStyle(const QString &keptStyle, const QString &align)
{
    const QStringList declarations = styleDeclarations(keptStyle);
    // Decided on the whole list before the loop, because a single declaration does not tell
    // whether its two partners are there.
    const bool centred = isCentredBlock(declarations);
    QStringList out;
    for (const QString &d : declarations) {
        const auto [property, value] = propertyAndValue(d);
        if (!isAlignmentDeclaration(property, value, centred))
            out << d;
    }
    const QString a = alignmentValue(alignmentRow(align));
    if (a == QLatin1String("left") || a == QLatin1String("right"))
        out << QStringLiteral("float:") + a;
    else if (a == QLatin1String("center"))
        out << QStringLiteral("display:block") << QStringLiteral("margin-left:auto")
            << QStringLiteral("margin-right:auto");
    else if (!a.isEmpty())
        out << QStringLiteral("vertical-align:") + a;
    // An empty result tells imageTag to write no style attribute.
    return out.isEmpty() ? QString() : out.join(QStringLiteral("; ")) + QLatin1Char(';');
}

QString BuildImageHTML(const ImageResult &answer, const QList<KeptAttribute> &kept,
                       const QList<KeptAttribute> &keptLink)
{
    return formMarkup(ImageWriting{ImageMarkupForm::Image, kept, keptLink, QString()}, answer, MarkupRules());
}

QString visualBackgroundImageMarkup(const ImageResult &answer)
{
    return formMarkup(ImageWriting{ImageMarkupForm::Background, {}, {}, QString()}, answer, MarkupRules());
}

// Brings values into the form the dialog's controls can hold, so that opened and answered fields
// compare equal when nobody edited them. A target of "_self" is not in the table and becomes
// empty, as the popup would show it.
ImageResult imageFieldsShown(const ImageResult &values)
{
    ImageResult shown = values;
    if (shown.border.isEmpty())
        shown.border = QStringLiteral("0");
    shown.align = alignmentValue(alignmentRow(values.align));
    shown.linkTarget = linkTargetValue(linkTargetRow(values.linkTarget));
    shown.removed = false;
    return shown;
}

bool imageLeftUnchanged(const ImageWriting &writing, const ImageResult &opened, const ImageResult &answer)
{
    // Only the ImageFields part is compared; removed belongs to ImageResult and is tested on its
    // own. An empty existing markup means a new image, which has to be built even when no field
    // was edited.
    return !writing.existingMarkup.isEmpty() && !answer.removed
        && static_cast<const ImageFields &>(answer) == static_cast<const ImageFields &>(opened);
}

QString imageMarkupWritten(const ImageWriting &writing, const ImageResult &opened, const ImageResult &answer)
{
    // Returning the source as it was keeps its spacing, quotes and attribute order, which building
    // the tag again would change.
    if (imageLeftUnchanged(writing, opened, answer))
        return writing.existingMarkup;
    return formMarkup(writing, answer, MarkupRules());
}

ImageTextEdit removeImageEdit(qsizetype size, qint64 startPos, qint64 endPos)
{
    return replaceImageEdit(size, startPos, endPos, QString());
}

ImageTextEdit replaceImageEdit(qsizetype size, qint64 startPos, qint64 endPos, const QString &markup)
{
    ImageTextEdit e;
    // The end is clamped against the clamped start, so the span is never negative. In a text of
    // 10, start 12 and end 5 both become 10, and the edit turns into an insertion at the end.
    e.start = qsizetype(std::clamp<qint64>(startPos, 0, size));
    e.end = qsizetype(std::clamp<qint64>(endPos, e.start, size));
    e.text = markup;
    // The caret goes behind the new text; for a removal the markup is empty and it stays at the
    // start.
    e.caret = e.start + markup.size();
    return e;
}

ImageTextEdit insertImageEdit(qsizetype size, qint64 caret, const QString &markup)
{
    const qint64 at = std::clamp<qint64>(caret, 0, size);
    return replaceImageEdit(size, at, at, markup);
}

// Works on a copy. The edit has to be made for this text's size, because its span is not clamped
// again.
QString applyImageEdit(const QString &text, const ImageTextEdit &edit)
{
    QString out = text;
    out.replace(edit.start, edit.end - edit.start, edit.text);
    return out;
}

// The inverse of alignmentValue for values in the table. Calling one on the other's result is how
// this code normalises an alignment.
int alignmentRow(QStringView align)
{
    return rowOf(kAlignments, align);
}

QString alignmentValue(int row)
{
    return valueOf(kAlignments, row);
}

int linkTargetRow(QStringView target)
{
    return rowOf(kTargets, target);
}

QString linkTargetValue(int row)
{
    return valueOf(kTargets, row);
}

QString altTextFromFileName(QStringView fileName)
{
    // Only the last extension goes: "my_photo-1.final.png" gives "my photo 1.final". A name such
    // as ".png" gives an empty text.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    QString alt = (dot >= 0 ? fileName.left(dot) : fileName).toString();
    alt.replace(QLatin1Char('_'), QLatin1Char(' '));
    alt.replace(QLatin1Char('-'), QLatin1Char(' '));
    return alt;
}

std::optional<QString> aspectLockedSize(QStringView edited, double ratio, bool editedIsWidth)
{
    // Rejects a ratio that was never captured (0), as well as infinity and NaN.
    if (!std::isfinite(ratio) || ratio <= 0)
        return std::nullopt;
    const qint64 n = leadingInteger(edited);
    if (n < 1)
        return std::nullopt;
    // The ratio is width divided by height: at 1.5 a width of 300 gives 200, and a height of 200
    // gives 300.
    const double scaled = editedIsWidth ? double(n) / ratio : double(n) * ratio;
    // 2^63 and beyond (and infinity) give the largest 64-bit number.
    constexpr double kLimit = 9223372036854775808.0;
    // The limit is tested before the cast, because converting a double that does not fit into the
    // integer is undefined. The fraction is cut off: a width of 1 at a ratio of 2 gives "0".
    const qint64 whole = scaled >= kLimit ? std::numeric_limits<qint64>::max() : qint64(std::trunc(scaled));
    return QString::number(whole);
}

std::optional<double> capturedAspectRatio(QStringView width, QStringView height)
{
    if (width.isEmpty() || height.isEmpty())
        return std::nullopt;
    const double w = leadingNumber(width);
    const double h = leadingNumber(height);
    // Written as a negation so that NaN is rejected too.
    if (!(w > 0) || !(h > 0))
        return std::nullopt;
    const double ratio = w / h;
    // Two valid sizes can still overflow to infinity or shrink to 0 when divided.
    if (!std::isfinite(ratio) || !(ratio > 0))
        return std::nullopt;
    return ratio;
}

QString MakePathRelative(const QString &documentFile, const QString &path)
{
    return documentRelativePath(documentFile, path);
}

std::optional<QString> backgroundImageValue(const QString &address, const QString &repeat, const QString &position)
{
    QString escaped;
    escaped.reserve(address.size());
    for (const QChar c : address) {
        // A raw line break would end the quoted CSS string early, so such an address gives no
        // value at all.
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\f'))
            return std::nullopt;
        // Both characters have a meaning inside the single quotes. An address of it's.png is
        // written as url('it\'s.png').
        if (c == QLatin1Char('\\') || c == QLatin1Char('\''))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    // Only the address is escaped; repeat and position go in as given and have to be valid CSS
    // words already.
    return QStringLiteral("url('") + escaped + QStringLiteral("') ") + repeat + QLatin1Char(' ') + position;
}
