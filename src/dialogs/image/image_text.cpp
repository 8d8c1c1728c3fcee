/*
 * Turns image tags into records and records back into markup, for a source text and for a page
 * reached through scripts. A reader (the caret search or the page's JSON answer) fills an
 * ImageInfo, whose kept attributes go back into the builders along with the edited fields. The
 * builders share imageTag and wrapInLink and differ only in the MarkupRules they set. The finished
 * markup then becomes either an ImageTextEdit for the source or a script that swaps the node in
 * the page. Nothing is stored between calls, so spans and page indexes hold only while the text or
 * page they came from is unchanged.
 */
#include "dialogs/image/image_text.h"

#include "dialogs/common/document_paths.h"
#include "dialogs/common/number_text.h"
#include "markup/escape.h"
#include "markup/tag_attributes.h"
#include "markup/tag_scan.h"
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
constexpr qsizetype kLinkReach = 500;

// The blanks allowed between a link's tags and its image. A no-break space is not among them, so
// it counts as content beside the image.
bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')
        || c == QLatin1Char('\f');
}

// Compares whole names with letter case ignored and nothing trimmed, so callers trim first where
// blanks may surround a name.
bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The link start tag that ends just before the image at imageStart (white space between them), and its
// "</a>" just after the image's end (white space between): the link wraps exactly the image.
void findWrappingLink(QStringView text, qsizetype imageStart, qsizetype imageEnd, ImageInfo &info)
{
    // gt ends on the last character before the image that is not blank. For an image at offset 0
    // it starts at -1, and the bounds test below returns.
    qsizetype gt = imageStart - 1;
    while (gt >= 0 && isBlank(text.at(gt)))
        --gt;
    // Anything but a tag's end here is text beside the image, so no link can wrap it exactly.
    if (gt < 0 || text.at(gt) != QLatin1Char('>'))
        return;
    qsizetype close = imageEnd;
    while (close < text.size() && isBlank(text.at(close)))
        ++close;
    if (!textAt(text, close, u"</a>"))
        return;
    // The reach counts back from the image's "<": an image at 700 allows a link from 200 on, an
    // image at 120 one from 0 on.
    const qsizetype earliest = std::max<qsizetype>(0, imageStart - kLinkReach);
    // Walks back over each "<a", since the same two letters also begin tags such as abbr or area,
    // which startTagAt has to rule out.
    for (qsizetype from = gt; from >= earliest;) {
        const qsizetype open = lastIndexOfIgnoringCase(text, u"<a", from);
        // A negative result for no match ends the search here too, because earliest is at least 0.
        if (open < earliest)
            return;
        if (startTagAt(text, open, u"a")) {
            // The nearest link start tag decides. If it does not end at gt, another tag stands
            // between it and the image, and an earlier link is not tried.
            if (startTagEnd(text, open) != gt)
                return;
            info.hasLink = true;
            info.linkStart = open;
            // 4 is the length of "</a>", which makes linkEnd the offset just past the link, as
            // endPos is for the image.
            info.linkEnd = close + 4;
            // The three attributes with fields of their own are skipped, as wrapInLink writes them
            // from the fields and would otherwise write them twice.
            for (const NamedTagAttribute &a : startTagAttributes(text, open)) {
                if (sameName(a.name, u"href") || sameName(a.name, u"target") || sameName(a.name, u"title"))
                    continue;
                const TagAttribute &t = a.attribute;
                // The text is cut from the source as it stands, so its quotes and spelling survive
                // a replacement.
                info.keptLinkAttributes.append({a.name, t.value, text.mid(t.start, t.end - t.start).toString()});
            }
            const QStringView tag = text.mid(open, gt + 1 - open);
            info.linkURL = ExtractAttribute(tag, u"href");
            info.linkTarget = ExtractAttribute(tag, u"target");
            info.linkTitle = ExtractAttribute(tag, u"title");
            return;
        }
        // Steps before this match so that the loop advances. After a match at 0, from is -1 and
        // the loop ends before that value reaches the search.
        from = open - 1;
    }
}

// ---- markup ----

enum class AlignForm { Attribute, FloatStyle };
// The rules differ for "0": NumberNotNegative writes it, NotZeroText leaves it out. NotZeroText
// compares text, not numbers, so "00" is still written.
enum class BorderRule { NumberNotNegative, NotZeroText };

// The choices by which the markup builders differ. The defaults write an align attribute, take
// every non-empty alignment literally and write a border of "0"; each builder changes only what it
// needs.
struct MarkupRules {
    bool placeholders = false;
    AlignForm align = AlignForm::Attribute;
    bool noneMeansNoAlign = false;
    BorderRule border = BorderRule::NumberNotNegative;
};

// The result begins with a blank, so callers append it straight after the tag name or another
// attribute. The value is escaped here and must arrive unescaped.
QString attribute(QLatin1String name, const QString &value)
{
    return QLatin1Char(' ') + name + QStringLiteral("=\"") + escapeAttributeValue(value) + QLatin1Char('"');
}

// A style value without its float declarations, followed by the float of align.
QString floatStyle(const QString &keptStyle, const QString &align)
{
    // Rebuilds the list one declaration at a time: "color:red; float:left" with align "right"
    // becomes "color:red; float:right;", and an empty kept style gives just "float:right;".
    QStringList declarations;
    for (const QString &d : keptStyle.split(QLatin1Char(';'))) {
        const QString t = d.trimmed();
        if (t.isEmpty())
            continue;
        const qsizetype colon = t.indexOf(QLatin1Char(':'));
        // Only the trimmed property name is compared, so "FLOAT : left" is dropped too, while a
        // piece without a colon is kept as it is.
        if (colon >= 0 && sameName(QStringView(t).left(colon).trimmed(), u"float"))
            continue;
        declarations << t;
    }
    declarations << QStringLiteral("float:") + align;
    return declarations.join(QStringLiteral("; ")) + QLatin1Char(';');
}

// Builds the tag from the fields under the given rules, then appends the kept attributes. Kept
// attributes must not repeat a field's name; both readers leave those names out of their kept
// lists.
QString imageTag(const ImageResult &a, const MarkupRules &rules, const QList<KeptAttribute> &kept)
{
    const QString src = rules.placeholders && a.src.isEmpty() ? QStringLiteral("image.jpg") : a.src;
    const QString alt = rules.placeholders && a.alt.isEmpty() ? QStringLiteral("Image") : a.alt;
    QString tag = QStringLiteral("<img") + attribute(QLatin1String("src"), src) + attribute(QLatin1String("alt"), alt);
    if (!a.title.isEmpty())
        tag += attribute(QLatin1String("title"), a.title);
    // The number read only decides whether the attribute appears; what is written is the field's
    // own text, so a unit typed after the number is not lost. The height follows the same rule.
    if (!a.width.isEmpty() && leadingNumber(a.width) > 0)
        tag += attribute(QLatin1String("width"), a.width);
    if (!a.height.isEmpty() && leadingNumber(a.height) > 0)
        tag += attribute(QLatin1String("height"), a.height);
    // Without noneMeansNoAlign the word "none" is an alignment like the others, and with
    // FloatStyle it is written as "float:none".
    const bool aligned = !a.align.isEmpty() && !(rules.noneMeansNoAlign && sameName(a.align, u"none"));
    const bool floated = aligned && rules.align == AlignForm::FloatStyle;
    if (aligned && rules.align == AlignForm::Attribute)
        tag += attribute(QLatin1String("align"), a.align);
    // The kept style is merged with the float into one new attribute. The loop over the kept
    // attributes below then skips the old style, as a tag with two would have the second ignored
    // by the browser.
    if (floated) {
        QString keptStyle;
        for (const KeptAttribute &k : kept)
            if (sameName(k.name, u"style"))
                keptStyle = k.value;
        tag += attribute(QLatin1String("style"), floatStyle(keptStyle, a.align));
    }
    const bool border = rules.border == BorderRule::NumberNotNegative
        ? !a.border.isEmpty() && leadingNumber(a.border) >= 0
        : !a.border.isEmpty() && a.border != QLatin1String("0");
    if (border)
        tag += attribute(QLatin1String("border"), a.border);
    // Each kept text is already a complete attribute, quotes included, so it is added without
    // escaping; escaping it again would change its value.
    for (const KeptAttribute &k : kept)
        if (!(floated && sameName(k.name, u"style")))
            tag += QLatin1Char(' ') + k.text;
    return tag + QStringLiteral(" />");
}

// An empty address returns the bare image, and the target, title and kept link attributes go with
// it. Clearing the address is therefore how an existing link is taken off.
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

// Reads the name and value pairs that the page query's others() collects. A value that is not an
// array gives an empty list.
QList<KeptAttribute> keptFromJson(const QJsonValue &value)
{
    QList<KeptAttribute> kept;
    for (const QJsonValue &pair : value.toArray()) {
        const QJsonArray p = pair.toArray();
        // A malformed or short pair reads as empty texts, and without a name there is no attribute
        // to write, so it is skipped.
        const QString name = p.at(0).toString();
        if (name.isEmpty())
            continue;
        const QString v = p.at(1).toString();
        // The page hands over values without their source quoting, so the text is built anew: the
        // pair data-id and 7 becomes data-id="7".
        kept.append({name, v, name + QStringLiteral("=\"") + escapeAttributeValue(v) + QLatin1Char('"')});
    }
    return kept;
}

// A value's index is its row, so reordering these entries changes what each row means. Entry 0
// must stay empty, because rowOf falls back to it.
const char16_t *const kAlignments[] = {u"", u"left", u"right", u"center", u"top", u"middle", u"bottom"};
const char16_t *const kTargets[] = {u"", u"_blank", u"_parent", u"_top"};

template <size_t N> int rowOf(const char16_t *const (&values)[N], QStringView value)
{
    // Starts at 1 because row 0 is the answer for everything unmatched: "RIGHT" gives 2 among the
    // alignments, " left" with its blank gives 0.
    for (size_t i = 1; i < N; ++i)
        if (sameName(value, QStringView(values[i])))
            return int(i);
    return 0;
}

template <size_t N> QString valueOf(const char16_t *const (&values)[N], int row)
{
    return row >= 0 && size_t(row) < N ? QString::fromUtf16(values[row]) : QString();
}

// The body's image at index, or its link when withLink and the image's parent is a link, as node.
QString pageImageNodeScript(int index, bool withLink)
{
    // The index counts the same list as selectedImageQueryScript, so it must be used before the
    // page's images change; an index past the end leaves node null. With withLink the parent link
    // is taken without checking that it holds only the image, so pass it only where the query
    // reported a link, or the link's other content goes too.
    return QStringLiteral("var imgs = document.body ? document.body.getElementsByTagName('img') : [];"
                          "var img = imgs[%1]; var node = img || null;"
                          "if (img && %2 && img.parentElement && img.parentElement.tagName === 'A'"
                          "    && img.parentElement !== document.body) node = img.parentElement;")
        .arg(index)
        .arg(withLink ? QStringLiteral("true") : QStringLiteral("false"));
}

// Leaves a caret at the range's start.
const char *const kCaretAtRange = "var sel = window.getSelection(); sel.removeAllRanges(); sel.addRange(range);";

} // namespace

ImageInfo findImageAtCaret(QStringView text, qsizetype caret)
{
    ImageInfo info;
    const qsizetype size = text.size();
    const qsizetype c = std::clamp<qsizetype>(caret, 0, size);
    // Searching forward from the window's start, not back from the caret, makes the earliest tag
    // that covers the caret win.
    const qsizetype windowStart = std::max<qsizetype>(0, c - kImageReach);
    for (qsizetype from = windowStart; from < size;) {
        const qsizetype s = indexOfIgnoringCase(text, u"<img", from);
        // A tag covers the caret only when it begins before it.
        if (s < 0 || s >= c)
            return info;
        const qsizetype g = startTagEnd(text, s);
        // A tag without an end is passed over, and the search goes on behind its "<".
        if (g > s) {
            // In "<img />" the slash is at 5, so carets 1 to 6 belong to the tag and 7, just past
            // it, does not. In "<img>" the end is at 4, so carets 1 to 5 belong to it.
            const qsizetype marker = text.at(g - 1) == QLatin1Char('/') ? g - 1 : g;
            if (c <= marker + 1) {
                info.isExisting = true;
                info.startPos = s;
                info.endPos = g + 1;
                // shown and names run in parallel: entry k of one belongs to entry k of the other.
                // A new attribute needs a place in both, and the two sevens below must grow with
                // them.
                QString *const shown[] = {&info.src,    &info.alt,   &info.title, &info.width,
                                          &info.height, &info.align, &info.border};
                const char16_t *const names[] = {u"src", u"alt", u"title", u"width", u"height", u"align", u"border"};
                bool seen[7] = {};
                for (const NamedTagAttribute &a : startTagAttributes(text, s)) {
                    const TagAttribute &t = a.attribute;
                    bool isShown = false;
                    for (int k = 0; k < 7; ++k) {
                        if (!sameName(a.name, QStringView(names[k])))
                            continue;
                        // Set for repeats as well, so a second src is neither read nor kept and
                        // disappears when the tag is rewritten.
                        isShown = true;
                        // The first of a repeated name counts, as in the browser.
                        if (!seen[k] && !t.value.isEmpty())
                            *shown[k] = t.value;
                        // Marked even when the value was empty: an empty alt followed by a filled
                        // one stays empty. An empty border likewise leaves the record's default
                        // "0" in place.
                        seen[k] = true;
                    }
                    if (!isShown)
                        info.keptAttributes.append({a.name, t.value, text.mid(t.start, t.end - t.start).toString()});
                }
                findWrappingLink(text, s, g + 1, info);
                return info;
            }
        }
        // Moves on by one character only, so an image tag beginning inside the span just rejected
        // is still tried.
        from = s + 1;
    }
    return info;
}

const QString &selectedImageQueryScript()
{
    // An image counts as selected when the range starts at or before it and ends at or after it; a
    // second such image makes the answer null. A missing width or height is filled with the
    // displayed size, but only once the picture has loaded. The link is reported only if its other
    // children are text nodes of white space, the page's counterpart of findWrappingLink.
    static const QString js = QStringLiteral(R"JS(
var sel = window.getSelection();
if (!sel || !document.body) return 'null';
var imgs = document.body.getElementsByTagName('img');
var found = -1;
for (var r = 0; r < sel.rangeCount; r++) {
  var range = sel.getRangeAt(r);
  if (range.collapsed) continue;
  for (var i = 0; i < imgs.length; i++) {
    var around = document.createRange();
    around.selectNode(imgs[i]);
    if (range.compareBoundaryPoints(Range.START_TO_START, around) <= 0
        && range.compareBoundaryPoints(Range.END_TO_END, around) >= 0) {
      if (found >= 0 && found !== i) return 'null';
      found = i;
    }
  }
}
if (found < 0) return 'null';
var img = imgs[found];
function others(el, shown) {
  var out = [];
  for (var k = 0; k < el.attributes.length; k++) {
    var a = el.attributes[k];
    if (shown.indexOf(a.name.toLowerCase()) < 0) out.push([a.name, a.value]);
  }
  return out;
}
function size(name, shownSize) {
  var written = img.getAttribute(name);
  if (written) return written;
  return img.complete && img.naturalWidth > 0 && shownSize > 0 ? String(shownSize) : '';
}
var answer = {
  index: found,
  src: img.getAttribute('src') || img.src || '',
  alt: img.getAttribute('alt') || '',
  title: img.getAttribute('title') || '',
  width: size('width', img.width),
  height: size('height', img.height),
  align: img.getAttribute('align') || '',
  border: img.getAttribute('border') || '0',
  kept: others(img, ['src', 'alt', 'title', 'width', 'height', 'align', 'border'])
};
var link = img.parentElement;
if (link && link.tagName === 'A' && link !== document.body) {
  var alone = true;
  for (var c = link.firstChild; c; c = c.nextSibling)
    if (c !== img && !(c.nodeType === 3 && !/\S/.test(c.data))) alone = false;
  if (alone)
    answer.link = { href: link.getAttribute('href') || '', target: link.getAttribute('target') || '',
                    title: link.getAttribute('title') || '', kept: others(link, ['href', 'target', 'title']) };
}
return JSON.stringify(answer);
)JS");
    return js;
}

ImageInfo imageInfoFromPageAnswer(const QString &json)
{
    ImageInfo info;
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    // The query's answer for no image, the text null, is no JSON object and so ends here like
    // unreadable text.
    if (!doc.isObject())
        return info;
    const QJsonObject o = doc.object();
    // A numeric index is what marks a real answer; without it the replace and remove scripts could
    // not find the image again.
    if (!o.value(QLatin1String("index")).isDouble())
        return info;
    info.isExisting = true;
    info.pageIndex = o.value(QLatin1String("index")).toInt(-1);
    info.src = o.value(QLatin1String("src")).toString();
    info.alt = o.value(QLatin1String("alt")).toString();
    info.title = o.value(QLatin1String("title")).toString();
    info.width = o.value(QLatin1String("width")).toString();
    info.height = o.value(QLatin1String("height")).toString();
    info.align = o.value(QLatin1String("align")).toString();
    // The fallback "0" applies when the border is missing or not a text; an empty text is taken as
    // it is.
    info.border = o.value(QLatin1String("border")).toString(QStringLiteral("0"));
    info.keptAttributes = keptFromJson(o.value(QLatin1String("kept")));
    const QJsonValue link = o.value(QLatin1String("link"));
    if (link.isObject()) {
        const QJsonObject l = link.toObject();
        info.hasLink = true;
        info.linkURL = l.value(QLatin1String("href")).toString();
        info.linkTarget = l.value(QLatin1String("target")).toString();
        info.linkTitle = l.value(QLatin1String("title")).toString();
        info.keptLinkAttributes = keptFromJson(l.value(QLatin1String("kept")));
    }
    return info;
}

// The node is replaced in the tree rather than through the page's editing commands, which would turn the
// blanks beside it into no-break spaces.
QString replacePageImageScript(int index, bool withLink, const QString &markup)
{
    // The last node is noted before the swap, because replaceChild moves the template's children
    // into the page and leaves it empty. Both texts go into one arg call: with chained calls, a
    // "%20" in an image address would be taken for a placeholder and overwritten.
    return pageImageNodeScript(index, withLink)
        + QStringLiteral("if (node) {"
                         "  var t = document.createElement('template'); t.innerHTML = '%1';"
                         "  var last = t.content.lastChild;"
                         "  node.parentNode.replaceChild(t.content, node);"
                         "  if (last) { var range = document.createRange(); range.setStartAfter(last); %2 } }")
              .arg(EscapeForJavaScript(markup), QLatin1String(kCaretAtRange));
}

QString removePageImageScript(int index, bool withLink)
{
    // The range is set before the node is removed, while its position can still be named, and the
    // browser keeps it there afterwards. Setting only the start suffices: a new range ends at the
    // document's beginning, so its end moves along and it is collapsed.
    return pageImageNodeScript(index, withLink)
        + QStringLiteral("if (node) { var range = document.createRange(); range.setStartBefore(node);"
                         "  node.parentNode.removeChild(node); %1 }")
              .arg(QLatin1String(kCaretAtRange));
}

QString BuildImageHTML(const ImageResult &answer, const QList<KeptAttribute> &kept,
                       const QList<KeptAttribute> &keptLink)
{
    MarkupRules rules;
    // Keeps the word "none" from being written as an align attribute. The other defaults stay, so
    // a border of "0" is written.
    rules.noneMeansNoAlign = true;
    return wrapInLink(answer, imageTag(answer, rules, kept), keptLink);
}

// Puts the alignment into the style, merged with a kept style: "left" adds "float:left;" and no
// align attribute is written. Without an alignment the kept style goes back unchanged.
QString visualImageMarkup(const ImageResult &answer, const QList<KeptAttribute> &kept,
                          const QList<KeptAttribute> &keptLink)
{
    MarkupRules rules;
    rules.align = AlignForm::FloatStyle;
    return wrapInLink(answer, imageTag(answer, rules, kept), keptLink);
}

QString visualBackgroundImageMarkup(const ImageResult &answer)
{
    MarkupRules rules;
    // Leaves out the "0" that a border field holds by default. No kept attributes are passed on,
    // neither for the image nor for the link.
    rules.border = BorderRule::NotZeroText;
    return wrapInLink(answer, imageTag(answer, rules, {}), {});
}

QString imagePreviewMarkup(const ImageResult &fields)
{
    MarkupRules rules;
    rules.placeholders = true;
    rules.border = BorderRule::NotZeroText;
    return wrapInLink(fields, imageTag(fields, rules, {}), {});
}

ImageTextEdit removeImageEdit(qsizetype size, qint64 startPos, qint64 endPos)
{
    // Removal is a replacement by nothing, which also leaves the caret at the start of the gap.
    return replaceImageEdit(size, startPos, endPos, QString());
}

ImageTextEdit replaceImageEdit(qsizetype size, qint64 startPos, qint64 endPos, const QString &markup)
{
    ImageTextEdit e;
    e.start = qsizetype(std::clamp<qint64>(startPos, 0, size));
    // The lower bound is the clamped start, so a reversed span turns into an insertion: 40 to 20
    // in a text of 100 becomes 40 to 40.
    e.end = qsizetype(std::clamp<qint64>(endPos, e.start, size));
    e.text = markup;
    // The caret counts in the text after the edit: replacing 40 to 60 by 30 characters puts it at
    // 70.
    e.caret = e.start + markup.size();
    return e;
}

ImageTextEdit insertImageEdit(qsizetype size, qint64 caret, const QString &markup)
{
    // Clamped once and used for both ends, so the span is empty and no existing text is replaced.
    const qint64 at = std::clamp<qint64>(caret, 0, size);
    return replaceImageEdit(size, at, at, markup);
}

QString applyImageEdit(const QString &text, const ImageTextEdit &edit)
{
    // Works on a copy. The offsets are not checked again, so the edit must have been made for the
    // length of this very text.
    QString out = text;
    out.replace(edit.start, edit.end - edit.start, edit.text);
    return out;
}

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
    // Only the last dot counts: "my_cat-01.final.png" gives "my cat 01.final". A name without a
    // dot is used whole, and ".png" gives an empty text.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    QString alt = (dot >= 0 ? fileName.left(dot) : fileName).toString();
    alt.replace(QLatin1Char('_'), QLatin1Char(' '));
    alt.replace(QLatin1Char('-'), QLatin1Char(' '));
    return alt;
}

std::optional<QString> aspectLockedSize(QStringView edited, double ratio, bool editedIsWidth)
{
    // Rejects zero, negative, infinite and NaN ratios before the division below.
    if (!std::isfinite(ratio) || ratio <= 0)
        return std::nullopt;
    const qint64 n = leadingInteger(edited);
    if (n < 1)
        return std::nullopt;
    // With a ratio of 1.5, a width of 500 gives 333.33 and so "333", and a height of 500 gives
    // "750". A width of 1 gives "0", as the result has no lower limit of 1.
    const double scaled = editedIsWidth ? double(n) / ratio : double(n) * ratio;
    // 2^63 and beyond (and infinity) give the largest 64-bit number.
    constexpr double kLimit = 9223372036854775808.0;
    // The limit is tested before the cast, because converting a double outside the 64-bit range is
    // undefined in C++. No lower test is needed, as n and ratio are both above 0.
    const qint64 whole = scaled >= kLimit ? std::numeric_limits<qint64>::max() : qint64(std::trunc(scaled));
    return QString::number(whole);
}

std::optional<double> capturedAspectRatio(QStringView width, QStringView height)
{
    if (width.isEmpty() || height.isEmpty())
        return std::nullopt;
    const double w = leadingNumber(width);
    const double h = leadingNumber(height);
    // Written as a negated comparison so that NaN is refused as well, which "w <= 0" would let
    // through.
    if (!(w > 0) || !(h > 0))
        return std::nullopt;
    const double ratio = w / h;
    // Two valid numbers can still divide to infinity or to 0 when they lie extremely far apart.
    // Refusing both means that a captured ratio always passes the check in aspectLockedSize.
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
        // One line break refuses the whole address; dropping the character would silently point to
        // another file.
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\f'))
            return std::nullopt;
        // The backslash goes in before the character it protects: it's.png is written as
        // it\'s.png, so the quote does not end the CSS string.
        if (c == QLatin1Char('\\') || c == QLatin1Char('\''))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    // Only the address is escaped; repeat and position are written as given and must already be
    // CSS keywords or lengths.
    return QStringLiteral("url('") + escaped + QStringLiteral("') ") + repeat + QLatin1Char(' ') + position;
}
