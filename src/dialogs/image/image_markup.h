#pragma once

#include "markup/tag_attributes.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

// The image commands' text engine: finding the image tag at the source caret, reading the visual page's
// answer about its selected image, the image markup builders and the alignment styles, the source edits
// and the image dialog's value rules. No widget or web-view code here.

// An attribute of an existing image (or of its link) that the image dialog does not show, kept when the
// image is replaced.
struct KeptAttribute {
    QString name;
    QString value; // the value: as written in the source, as the page gives it in the visual view
    QString text;  // the attribute as it is written back ("class='wide'", "data-id=\"7\"")
};

// The ten texts of an image and its link, as the image dialog shows them: the image's record, the
// dialog's request and its answer each carry them.
struct ImageFields {
    QString src;
    QString alt;
    QString title;
    QString width;
    QString height;
    QString align; // answered: "", "left", "right", "center", "top", "middle" or "bottom"
    QString border;
    QString linkURL;
    QString linkTarget; // answered: "", "_blank", "_parent" or "_top"
    QString linkTitle;
    bool operator==(const ImageFields &) const = default;
};

// The image's attributes that the dialog shows, each with its field, in the dialog's order: every other
// attribute of an image is kept as written. The source reader and the visual page's query both read this
// list (the query gets the names as its argument).
struct ShownImageAttribute {
    const char16_t *name;
    QString ImageFields::*field;
};
inline constexpr ShownImageAttribute kShownImageAttributes[] = {
    {u"src", &ImageFields::src},       {u"alt", &ImageFields::alt},       {u"title", &ImageFields::title},
    {u"width", &ImageFields::width},   {u"height", &ImageFields::height}, {u"align", &ImageFields::align},
    {u"border", &ImageFields::border},
};

// The image the user works on: the image tag found at the source caret, or the image selected in the
// visual page. Every text but border is empty and border "0" while no image was found; align is the
// alignment a style gives it (styleAlignment), else its align attribute, and the link's texts are those of
// the link that wraps exactly the image.
struct ImageInfo : ImageFields {
    ImageInfo() { border = QStringLiteral("0"); }

    bool isExisting = false;
    // The image as it stands: the tag's text in the source, the element's markup in the visual page.
    QString markup;
    // The image tag's span in the source text: its "<" up to just past its ">"; 0 and 0 otherwise.
    qint64 startPos = 0;
    qint64 endPos = 0;

    // The link that wraps exactly the image (nothing but white space beside it inside the link).
    bool hasLink = false;
    // Its span in the source text: its "<a" up to just past its "</a>".
    qint64 linkStart = 0;
    qint64 linkEnd = 0;
    // The link with the image, as it stands (as markup is).
    QString linkMarkup;

    // What a replacement keeps: the image's and the link's other attributes.
    QList<KeptAttribute> keptAttributes;
    QList<KeptAttribute> keptLinkAttributes;

    // Visual view: which image of the page's body it is (counted from 0 in document order); -1 otherwise.
    int pageIndex = -1;
};

// The image dialog's answer after OK (all ten texts as the fields held them) or after Remove Image
// (removed, every text empty). A cancelled dialog answers nothing.
struct ImageResult : ImageFields {
    bool removed = false;
};

// ---- the source search ----

// The image tag around caret in text: the first "<img" (any letter case) at most 1000 characters before
// the caret whose tag covers it. The tag ends at its first ">" outside quoted values; the caret covers a
// tag from just after its "<" to its end marker ("/" of "/>", else ">") and one further. The record
// holds the tag's attributes, its span, its other attributes and the link that wraps exactly it (its
// "<a" at most 500 characters before the tag).
ImageInfo findImageAtCaret(QStringView text, qsizetype caret);
// The image tag a selection from start to end stands for: the one whose "<" the selection begins at (a
// whole tag selected), else the one around start as for a caret there.
ImageInfo findImageAtSelection(QStringView text, qsizetype start, qsizetype end);

// ---- the visual view's query ----

// The function body (for WebView::evaluate) that answers, as JSON, the image the visual page's selection
// holds: the one image wholly inside a selected range (an image selected by a click), else null. Its
// fields: index, src, alt, title, width, height, align, border, kept (pairs of name and value) and link
// (href, target, title, kept) when the image's parent is a link holding nothing else
// (resources/scripts/selected-image.js).
const QString &selectedImageQueryScript();
// The record for the page's answer; the defaults for null, an empty or an unreadable answer.
ImageInfo imageInfoFromPageAnswer(const QString &json);
// The scripts that put markup in place of the body's image at index (or of its link when withLink), or
// delete it; the caret is left after the change (resources/scripts/replace-image.js).
QString replacePageImageScript(int index, bool withLink, const QString &markup);
QString removePageImageScript(int index, bool withLink);

// ---- the alignment ----

// The alignment a style attribute's value gives an image, as the popup names it: "left" or "right" for a
// float, "center" for a block with automatic left and right margins, "top", "middle" or "bottom" for a
// vertical alignment (a float first, as it is what shows), else the empty text.
QString styleAlignment(QStringView style);
// The style value of an image aligned as align says (a popup value; anything else is no alignment): the
// kept style without its alignment declarations (those styleAlignment reads), followed by the
// declarations of align: "float:left;", "vertical-align:middle;", "display:block; margin-left:auto;
// margin-right:auto;" for center. Empty when nothing is left.
QString alignedStyle(const QString &keptStyle, const QString &align);

// ---- the markup builders ----

// The image commands' markup (both views): src and alt always, title when not empty, width and height
// when their number is above 0, the style when an alignment is chosen or the kept style holds one
// (alignedStyle; a kept style otherwise stays as written, in its place), border when its number is 0 or
// more, then the kept attributes and " />"; wrapped in a link (href, target, title, the link's kept
// attributes) when linkURL is not empty. Values are escaped for their attribute.
QString BuildImageHTML(const ImageResult &answer, const QList<KeptAttribute> &kept = {},
                       const QList<KeptAttribute> &keptLink = {});
// The visual view's "BG Img" command: as BuildImageHTML without kept attributes, border left out for "0".
QString visualBackgroundImageMarkup(const ImageResult &answer);

// How the command that asks the image dialog writes its answer, so that the dialog's preview shows
// exactly that.
enum class ImageMarkupForm { Image, Background };
struct ImageWriting {
    ImageMarkupForm form = ImageMarkupForm::Image;
    QList<KeptAttribute> kept;
    QList<KeptAttribute> keptLink;
    // The existing image (with its link when the answer stands for both) that the answer replaces, as it
    // stands; empty when the answer is inserted.
    QString existingMarkup;
};
// The fields as the image dialog shows them when it opens on values: an empty border shows "0", an
// alignment or link target without a row shows the first row.
ImageResult imageFieldsShown(const ImageResult &values);
// Whether answer leaves an existing image as it was: writing.existingMarkup is not empty and every field
// of answer is the one the dialog opened with (opened, as imageFieldsShown gives it).
bool imageLeftUnchanged(const ImageWriting &writing, const ImageResult &opened, const ImageResult &answer);
// What the command writes for answer: the existing markup when the image is left unchanged, else the
// markup of writing's form. The image dialog's preview shows it for the fields as they stand.
QString imageMarkupWritten(const ImageWriting &writing, const ImageResult &opened, const ImageResult &answer);

// ---- the source edits ----

// An edit of the source text: [start, end) becomes text, and the caret stands at caret afterwards.
struct ImageTextEdit {
    qsizetype start = 0;
    qsizetype end = 0;
    QString text;
    qsizetype caret = 0;
};
// The offsets clamped to a text of length size.
ImageTextEdit removeImageEdit(qsizetype size, qint64 startPos, qint64 endPos);
ImageTextEdit replaceImageEdit(qsizetype size, qint64 startPos, qint64 endPos, const QString &markup);
ImageTextEdit insertImageEdit(qsizetype size, qint64 caret, const QString &markup);
QString applyImageEdit(const QString &text, const ImageTextEdit &edit);

// ---- the image dialog's rules ----

// Popup rows for values (letter case ignored, nothing trimmed; anything else row 0) and values for rows
// (row 0 and rows out of range the empty text).
int alignmentRow(QStringView align);
QString alignmentValue(int row);
int linkTargetRow(QStringView target);
QString linkTargetValue(int row);

// The alternative text proposed for a picture file's name: the name without its last extension, "_" and
// "-" as blanks.
QString altTextFromFileName(QStringView fileName);

// The aspect lock: the other size field's new text when the edited field (whole number n >= 1) changes
// under ratio (width / height, above 0); nothing otherwise. The width's change divides by the ratio, the
// height's multiplies; the result is truncated toward zero and clamped to 64 bits.
std::optional<QString> aspectLockedSize(QStringView edited, double ratio, bool editedIsWidth);
// The ratio captured when a size field is left: width / height when both are non-empty and read above 0.
std::optional<double> capturedAspectRatio(QStringView width, QStringView height);

// The address Browse writes for a picked picture: relative to the document's folder when it lies in that
// folder's tree, else the full path (documentRelativePath).
QString MakePathRelative(const QString &documentFile, const QString &path);

// ---- the background image ----

// The CSS background value "url('U') R P" with the address escaped for its CSS string ("\" and "'" get a
// backslash); nothing when the address holds a line break, which a CSS string cannot.
std::optional<QString> backgroundImageValue(const QString &address, const QString &repeat, const QString &position);
