// The presentational attributes as CSS: what each one draws on its element, and their values as the engine
// reads them.
#include "html/html5_conversion_css.h"

#include "html/html5_conversion.h"
#include "markup/html_tokens.h"
#include "markup/tag_scan.h"

#include <QColor>

using namespace markup;

namespace html5css {

// Looks at the type attribute alone, not at the element, so callers test for "input" first. The
// value is compared as written, without decoding character references; a tag with no type is no
// image button.
bool StartTag::imageInput() const
{
    const HtmlAttribute *type = findIn(tag, attributes, u"type");
    return type && equalsIgnoringCase(trimmedHtml(valueText(tag, *type)), u"image");
}

// Returns a view into the caller's text, not a copy, so the string behind v has to outlive the
// result. That is why callers keep the decoded text in a named string or copy the result in the
// same expression. Text that is empty or all white space gives an empty view.
QStringView trimmedHtml(QStringView v)
{
    qsizetype a = 0, b = v.size();
    while (a < b && isHtmlSpace(v[a]))
        ++a;
    // The test b > a stops this loop where the first one ended, so a value made of white space
    // alone does not run past its start.
    while (b > a && isHtmlSpace(v[b - 1]))
        --b;
    return v.sliced(a, b - a);
}

// The digit's value, 0 to 15, or -1 for any other character. Callers use the sign as the test for
// a hexadecimal digit.
int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// The CSS colour a legacy colour attribute (bgcolor, text, color) sets: a "#" colour of three or six digits
// or a colour name as written, anything else as the "#rrggbb" that the legacy rules make of it. Nothing
// for an empty value or "transparent", which set no colour.
std::optional<QString> legacyColour(QStringView raw)
{
    // Kept in a named string because v below is a view into it.
    const QString decoded = decodeHtmlText(raw, true);
    const QStringView v = trimmedHtml(decoded);
    if (v.isEmpty() || equalsIgnoringCase(v, u"transparent"))
        return std::nullopt;
    // Other lengths after a "#" are left to the legacy rules below: "#12345" is padded to "123450"
    // and comes out as "#123450".
    if ((v.size() == 4 || v.size() == 7) && v[0] == u'#'
        && std::all_of(v.begin() + 1, v.end(), [](QChar c) { return hexValue(c) >= 0; }))
        return v.toString();
    // Asking for letters alone keeps "#" forms of other lengths away from QColor, which accepts
    // some of them with a meaning of its own.
    const bool letters =
        std::all_of(v.begin(), v.end(), [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); });
    if (letters && (QColor::isValidColorName(v) || equalsIgnoringCase(v, u"rebeccapurple")))
        return v.toString();
    // The legacy rules: every character that is no hexadecimal digit counts as "0", the digits are cut into
    // three equal parts, and each part keeps at most its two leading significant digits.
    QString digits;
    // Reading stops at 128 digits, which bounds the work on a long value.
    for (qsizetype i = 0; i < v.size() && digits.size() < 128; ++i) {
        // A character outside the basic plane takes two QChars and counts as two zeros. Skipping
        // its second half keeps it from being counted again.
        if (v[i].isHighSurrogate() && i + 1 < v.size() && v[i + 1].isLowSurrogate()) {
            digits += QStringLiteral("00");
            ++i;
        } else if (!(i == 0 && v[i] == u'#')) {
            // A "#" is dropped in first place and counts as "0" anywhere else.
            digits += hexValue(v[i]) >= 0 ? v[i] : QChar(u'0');
        }
    }
    // A surrogate pair met at 127 digits adds two and makes 129, so the surplus digit is cut here.
    digits.truncate(128);
    // The test for an empty string matters for a lone "#": its length 0 is a multiple of three
    // already, yet the parts below need at least one digit each. It becomes "000".
    while (digits.isEmpty() || digits.size() % 3 != 0)
        digits += u'0';
    qsizetype length = digits.size() / 3;
    QStringView parts[3] = {QStringView(digits).sliced(0, length), QStringView(digits).sliced(length, length),
                            QStringView(digits).sliced(2 * length, length)};
    // Of parts longer than eight digits the last eight count, so the front is cut before leading
    // zeros are looked for.
    if (length > 8) {
        for (QStringView &p : parts)
            p = p.sliced(length - 8);
        length = 8;
    }
    // A leading zero goes when the three parts have one in common, which keeps their proportions.
    // "#001002003" splits into 001, 002 and 003, loses one zero from each and gives "#010203".
    while (length > 2 && parts[0][0] == u'0' && parts[1][0] == u'0' && parts[2][0] == u'0') {
        for (QStringView &p : parts)
            p = p.sliced(1);
        --length;
    }
    QString colour = QStringLiteral("#");
    for (QStringView p : parts) {
        int value = 0;
        // Parts may be a single digit long, where taking two would run past the end: "#f" is
        // padded to "f00" and gives "#0f0000".
        for (QChar c : p.first(std::min<qsizetype>(length, 2)))
            value = value * 16 + hexValue(c);
        colour += QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0'));
    }
    return colour;
}

// A length as the engine reads a width, height or cellspacing attribute: white space, digits, an optional
// fraction, then "%" for a percentage or "*" for a share; anything after that is ignored.
struct Dimension {
    // The digits as written, with the fraction if there is one. They go into the CSS unchanged, so
    // no rounding takes place.
    QString number;
    bool percent = false;
    // A share has no CSS unit and css() would print it as pixels, so callers turn a relative value
    // away before they call css().
    bool relative = false;
    // True when each digit of the number is 0, fraction included. It lets sizeChange ignore a zero
    // width or height on the elements where zero means no size.
    bool zero = false;
    QString css() const { return number + (percent ? QStringLiteral("%") : QStringLiteral("px")); }
};

// Needs a digit straight after the white space, so "-3", ".5" and "auto" give nothing. "12.5%x"
// gives the number 12.5 as a percentage, and the "x" is ignored.
std::optional<Dimension> htmlDimension(QStringView raw)
{
    const QString v = decodeHtmlText(raw, true);
    qsizetype i = 0;
    while (i < v.size() && isHtmlSpace(v[i]))
        ++i;
    const qsizetype start = i;
    while (i < v.size() && isAsciiDigit(v[i]))
        ++i;
    if (i == start)
        return std::nullopt;
    Dimension d;
    d.number = v.sliced(start, i - start);
    d.zero = std::all_of(d.number.begin(), d.number.end(), [](QChar c) { return c == u'0'; });
    if (i < v.size() && v[i] == u'.') {
        // A point with no digits after it is stepped over but not kept: "10.%" is read as 10
        // percent.
        const qsizetype fraction = ++i;
        while (i < v.size() && isAsciiDigit(v[i]))
            ++i;
        if (i > fraction) {
            d.number += u'.' + v.sliced(fraction, i - fraction);
            // "0.0" stays zero, while "0.5" is a real size although its whole part is zero.
            d.zero = d.zero && std::all_of(v.begin() + fraction, v.begin() + i, [](QChar c) { return c == u'0'; });
        }
    }
    d.percent = i < v.size() && v[i] == u'%';
    d.relative = i < v.size() && v[i] == u'*';
    return d;
}

// A non-negative integer as the engine reads a border attribute: white space, an optional "+", digits;
// anything after them is ignored.
std::optional<qint64> htmlNonNegativeInteger(QStringView raw)
{
    const QString v = decodeHtmlText(raw, true);
    qsizetype i = 0;
    while (i < v.size() && isHtmlSpace(v[i]))
        ++i;
    // A minus sign is not skipped, so "-5" has no digits where they are expected and gives
    // nothing. Each caller then applies its own default.
    if (i < v.size() && v[i] == u'+')
        ++i;
    const qsizetype start = i;
    qint64 n = 0;
    while (i < v.size() && isAsciiDigit(v[i])) {
        // The cap is applied at each digit, so the product stays far below the limit of qint64
        // however many digits follow.
        n = std::min<qint64>(n * 10 + (v[i].unicode() - '0'), 1 << 20);
        ++i;
    }
    if (i == start)
        return std::nullopt;
    return n;
}

// Digits alone (white space around them allowed): the only cellpadding values whose padding is certain.
std::optional<qint64> plainInteger(QStringView raw)
{
    const QString decoded = decodeHtmlText(raw, true);
    const QStringView v = trimmedHtml(decoded);
    // At most six characters means at most 999999, so the conversion below cannot overflow, nor
    // can the sums made from it in halfHeightOf.
    if (v.isEmpty() || v.size() > 6 || !std::all_of(v.begin(), v.end(), isAsciiDigit))
        return std::nullopt;
    return v.toLongLong();
}

// The value as it stands in the tag, with character references still in it. The readers in this
// namespace decode it themselves, so text that is already decoded must not be passed to them as
// raw. An attribute without a value gives the same empty string as one with an empty value.
QString valueText(QStringView tag, const HtmlAttribute &a)
{
    return a.hasValue ? tag.sliced(a.valueStart, a.valueEnd - a.valueStart).toString() : QString();
}

QStringView attributeName(QStringView tag, const HtmlAttribute &a)
{
    return tag.sliced(a.nameStart, a.nameEnd - a.nameStart);
}

// The first attribute of that name wins when a tag repeats it. The pointer leads into the caller's
// vector and holds as long as that vector is not changed.
const HtmlAttribute *findIn(QStringView tag, const std::vector<HtmlAttribute> &attributes, QStringView name)
{
    for (const HtmlAttribute &a : attributes)
        if (equalsIgnoringCase(attributeName(tag, a), name))
            return &a;
    return nullptr;
}

Change kept()
{
    return {Change::Kept, {}, {}};
}
Change removed()
{
    return {Change::Removed, {}, {}};
}
// The declarations may be empty: the attribute then has its effect elsewhere, as in the rule for a
// body's link colours or the cell declarations of a table.
Change converted(const QString &declarations)
{
    return {Change::Converted, declarations, {}};
}

// Leaves out the table itself and its caption, which callers handle by tests of their own.
bool isTablePart(QStringView e)
{
    return isOneOf(e, {u"tr", u"td", u"th", u"thead", u"tbody", u"tfoot", u"col", u"colgroup"});
}

Change colourChange(QStringView value, QStringView property)
{
    if (const auto colour = legacyColour(value))
        return converted(property.toString() + QStringLiteral(": ") + *colour + u';');
    return removed();
}

// Half the height of an image's margin box, where its height, vspace and border attributes give it in pixels.
std::optional<QString> halfHeightOf(const StartTag &s)
{
    // A height of 21 with vspace 2 and border 1 makes 21 + 4 + 2 = 27, and half of that is "13.5".
    const HtmlAttribute *height = findIn(s.tag, s.attributes, u"height");
    const auto h = height ? plainInteger(valueText(s.tag, *height)) : std::nullopt;
    if (!h)
        return std::nullopt;
    qint64 total = *h;
    // An edge that is absent adds nothing. One that is present but not plain digits makes the sum
    // uncertain, so no half is given at all.
    for (const QStringView edge : {u"vspace", u"border"}) {
        if (const HtmlAttribute *a = findIn(s.tag, s.attributes, edge)) {
            const auto n = plainInteger(valueText(s.tag, *a));
            if (!n)
                return std::nullopt;
            total += 2 * *n;
        }
    }
    // Integer arithmetic throughout: an odd total gets ".5" written after its whole half, free of
    // floating-point formatting.
    return total % 2 ? QStringLiteral("%1.5").arg(total / 2) : QString::number(total / 2);
}

// Which keywords count depends on the element, so the branches go from the special elements to the
// general text-align at the end. The value is decoded but not trimmed, so a keyword with white
// space around it matches none of them. Element names are compared in lower case.
Change alignChange(const StartTag &s, const QString &raw)
{
    const QString decoded = decodeHtmlText(raw, true);
    const QStringView value(decoded);
    const auto is = [&](QStringView keyword) { return equalsIgnoringCase(value, keyword); };
    const QStringView e = s.element;
    if (e == u"input" && !s.imageInput())
        return {}; // only an image button is placed by it
    if (e == u"legend")
        return kept(); // the engine places a legend by its align alone
    if (e == u"table") {
        if (is(u"center"))
            return converted(QStringLiteral("margin-left: auto; margin-right: auto;"));
        if (is(u"left") || is(u"right"))
            return converted(QStringLiteral("float: ") + value.toString().toLower() + u';');
        // An empty value draws nothing and can go. An unknown one stays in the markup, since no
        // declaration is known for it; the caption and the general case below do the same.
        return value.isEmpty() ? removed() : kept();
    }
    if (e == u"hr") {
        if (is(u"left"))
            return converted(QStringLiteral("margin-left: 0; margin-right: auto;"));
        if (is(u"right"))
            return converted(QStringLiteral("margin-left: auto; margin-right: 0;"));
        return removed(); // centred, as every rule is
    }
    if (isOneOf(e, {u"img", u"object", u"embed", u"iframe", u"input"})) {
        if (is(u"left") || is(u"right")) {
            // The keyword was matched without regard to case, so it is lowered for the CSS.
            QString floated = QStringLiteral("float: ") + value.toString().toLower() + u';';
            // Quirks mode gives a floated image 3px beside it, unless its hspace says otherwise.
            if (s.formerMode == RenderingMode::Quirks && e == u"img" && !findIn(s.tag, s.attributes, u"hspace"))
                floated += is(u"left") ? QStringLiteral(" margin-right: 3px;") : QStringLiteral(" margin-left: 3px;");
            return converted(floated);
        }
        if (is(u"middle")) {
            // Its middle on the baseline: lowered by half its height, where the tag gives it.
            if (const auto shift = halfHeightOf(s))
                return converted(QStringLiteral("vertical-align: -%1px;").arg(*shift));
            // No standard value stands its middle on the baseline: each engine's own, the other's dropped.
            ++s.engineValues.middleImages;
            return converted(
                QStringLiteral("vertical-align: -moz-middle-with-baseline; vertical-align: -webkit-baseline-middle;"));
        }
        const struct {
            QStringView align, verticalAlign;
        } kImageAlign[] = {{u"top", u"top"},          {u"texttop", u"text-top"}, {u"absmiddle", u"middle"},
                           {u"abscenter", u"middle"}, {u"center", u"middle"},    {u"absbottom", u"bottom"}};
        for (const auto &a : kImageAlign)
            if (is(a.align))
                return converted(QStringLiteral("vertical-align: ") + a.verticalAlign.toString() + u';');
        return removed(); // bottom and baseline are where an image stands anyway; others mean nothing
    }
    if (e == u"caption") {
        if (is(u"top") || is(u"bottom"))
            return converted(QStringLiteral("caption-side: ") + value.toString().toLower() + u';');
        return value.isEmpty() ? removed() : kept();
    }
    QString keyword;
    // On these elements align moves the blocks inside as well as the text. The "-webkit-" keywords
    // do that, whereas the standard ones place inline content alone.
    const bool placesBlocks = isOneOf(e, {u"td", u"th", u"tr", u"thead", u"tbody", u"tfoot", u"div", u"p"});
    if (is(u"center") || is(u"middle"))
        keyword = placesBlocks ? QStringLiteral("-webkit-center") : QStringLiteral("center");
    else if (is(u"left") || is(u"right"))
        keyword = (placesBlocks ? QStringLiteral("-webkit-") : QString()) + value.toString().toLower();
    else if (is(u"justify"))
        keyword = QStringLiteral("justify");
    else if (isTablePart(e) && is(u"absmiddle"))
        keyword = QStringLiteral("center");
    else
        return value.isEmpty() ? removed() : kept();
    if (keyword.startsWith(u'-')) {
        // Asked just for keywords with the prefix. When a block would be placed, the prefixed
        // value stays and is counted by direction: 0 for center, 1 for left, 2 for right.
        if (!s.holdsPlacedBlock(s.position))
            keyword = keyword.sliced(8); // "-webkit-" off: no block inside tells them apart
        else
            ++s.engineValues.placingAlign[keyword == u"-webkit-center" ? 0 : keyword == u"-webkit-left" ? 1 : 2];
    }
    return converted(QStringLiteral("text-align: ") + keyword + u';');
}

// Unlike align, this value is trimmed as well as decoded. An unknown keyword is kept and an empty
// one dropped.
Change valignChange(const StartTag &s, const QString &raw)
{
    if (s.element != u"table" && !isTablePart(s.element))
        return {};
    const QString value = trimmedHtml(decodeHtmlText(raw, true)).toString().toLower();
    if (isOneOf(value, {u"top", u"middle", u"bottom", u"baseline"}))
        return converted(QStringLiteral("vertical-align: ") + value + u';');
    return value.isEmpty() ? removed() : kept();
}

// A cell's height in quirks mode held its padding and borders: the height as the box's, or, where the cell has a
// width too (which that would change), less the padding and borders its table's attributes give it.
QString quirksCellHeight(const StartTag &s, const Dimension &d)
{
    // With no width on the cell, box-sizing can change without side effects on it.
    if (!findIn(s.tag, s.attributes, u"width"))
        return QStringLiteral("height: ") + d.css() + QStringLiteral("; box-sizing: border-box;");
    // Both sides count, top and bottom: padding 5 and border 1 take 2 * (5 + 1) = 12 pixels, so a
    // height of 100 becomes 88. Outside a table nothing is taken off.
    const qint64 around = s.inTable ? 2 * (s.inTable->cellPadding + s.inTable->cellBorder) : 0;
    return QStringLiteral("height: %1px;").arg(std::max<qint64>(0, d.number.toLongLong() - around));
}

Change sizeChange(const StartTag &s, Attribute attribute, const QString &raw)
{
    const QStringView e = s.element;
    // Whether a zero is a real size on this element. In the height branch it turns false for td
    // and th alone, which the quirks test further down relies on to recognise a cell.
    bool zeroCounts = true;
    if (attribute == Width) {
        if (e == u"pre")
            return removed(); // the engine draws preformatted text at its container's width
        if (isOneOf(e, {u"table", u"td", u"th"}))
            zeroCounts = false;
        else if (!isOneOf(e, {u"col", u"colgroup", u"hr"}))
            return {};
    } else {
        if (isOneOf(e, {u"td", u"th"}))
            zeroCounts = false;
        else if (e != u"table" && (!isTablePart(e)))
            return {};
    }
    const auto d = htmlDimension(raw);
    // A missing number, a share, or a zero where zero means no size leaves the element sized as if
    // the attribute were absent.
    if (!d || d->relative || (d->zero && !zeroCounts))
        return removed();
    // Percentages are left to the plain declaration, since pixels of padding and border cannot be
    // subtracted from them here.
    if (attribute == Height && zeroCounts == false && s.formerMode == RenderingMode::Quirks && !d->percent)
        return converted(quirksCellHeight(s, *d));
    // The attribute's name doubles as the property's name, which holds for width and height, the
    // two attributes sent here.
    return converted(kAttributeNames[attribute].toString() + QStringLiteral(": ") + d->css() + u';');
}

// For a table element the table pointer must not be null, because the border its cells get is
// stored there. For other elements it is not used.
Change borderChange(const StartTag &s, const QString &raw, OpenTable *table)
{
    if (s.element == u"table") {
        // Frames, rules and border colours draw borders no plain declarations repeat.
        for (QStringView other : {u"frame", u"rules", u"bordercolor"})
            if (findIn(s.tag, s.attributes, other))
                return kept();
        // A border attribute without a readable number still asks for a border, so it counts as 1.
        // For images further down the same case counts as 0.
        const qint64 width = htmlNonNegativeInteger(raw).value_or(1);
        if (width == 0)
            return removed();
        // The cells get one pixel whatever the table's own width: border 5 gives the table 5px
        // outset and each cell 1px inset. This is appended, while cellpadding puts its part in
        // front, so the order of the two attributes in the tag does not change the result.
        table->cellDeclarations += QStringLiteral("border-width: 1px; border-style: inset; border-color: inherit;");
        table->cellBorder = 1;
        return converted(QStringLiteral("border-width: %1px; border-style: outset;").arg(width));
    }
    if (isOneOf(s.element, {u"img", u"object"}) || (s.element == u"input" && s.imageInput())) {
        const qint64 width = htmlNonNegativeInteger(raw).value_or(0);
        if (width == 0)
            return removed();
        return converted(QStringLiteral("border-width: %1px; border-style: solid;").arg(width));
    }
    return {};
}

// A CSS string of a text, with nothing in it that could end the string, the rule or the style element.
QString cssString(QStringView v)
{
    QString s = QStringLiteral("\"");
    for (const QChar c : v) {
        if (c == u'"' || c == u'\\')
            s += u'\\' + QString(c);
        else if (c == u'<' || c == u'\n' || c == u'\r' || c == u'\f')
            s += QStringLiteral("\\%1 ").arg(c.unicode(), 0, 16);
        else
            s += c;
    }
    return s + u'"';
}

// A length as the engine reads hspace, vspace and the body's margins: pixels, or a percentage.
Change lengthChange(const QString &raw, std::initializer_list<QStringView> properties)
{
    // One value goes to each property given: "10" for the left and right margins writes 10px
    // twice. Negative values have no leading digit for htmlDimension and are dropped.
    const auto d = htmlDimension(raw);
    if (!d || d->relative)
        return removed();
    QStringList declarations;
    for (const QStringView property : properties)
        declarations << property.toString() + QStringLiteral(": ") + d->css() + u';';
    return converted(declarations.join(u' '));
}

// The sign is held apart from the digits, and a sign with no digits after it gives nothing. The
// cap limits the digits at each step; it must be small enough that ten times the cap plus nine
// fits in qint64.
std::optional<LeadingInteger> leadingInteger(QStringView raw, qint64 cap)
{
    const QString v = decodeHtmlText(raw, true);
    qsizetype i = 0;
    while (i < v.size() && isHtmlSpace(v[i]))
        ++i;
    LeadingInteger n;
    if (i < v.size() && (v[i] == u'+' || v[i] == u'-'))
        n.sign = v[i++] == u'-' ? -1 : 1;
    const qsizetype start = i;
    while (i < v.size() && isAsciiDigit(v[i])) {
        n.digits = std::min<qint64>(n.digits * 10 + (v[i].unicode() - '0'), cap);
        ++i;
    }
    if (i == start)
        return std::nullopt;
    return n;
}

// An integer as the engine reads an hr's size or an iframe's frameborder: 0 where there are no digits.
qint64 looseInteger(QStringView raw)
{
    const auto n = leadingInteger(raw, 1 << 20);
    return n ? n->value() : 0;
}

Change listTypeChange(QStringView e, const QString &raw)
{
    const QString v = trimmedHtml(decodeHtmlText(raw, true)).toString();
    // Numbering styles are taken on a list item alone, and matched by case, since "a" and "A" mean
    // different styles. The value is therefore lowered only after this test.
    if (e == u"li") {
        const struct {
            QStringView type, style;
        } kNumbering[] = {{u"a", u"lower-alpha"},
                          {u"A", u"upper-alpha"},
                          {u"i", u"lower-roman"},
                          {u"I", u"upper-roman"},
                          {u"1", u"decimal"}};
        for (const auto &n : kNumbering)
            if (v == n.type)
                return converted(QStringLiteral("list-style-type: ") + n.style.toString() + u';');
    }
    const QString lower = v.toLower();
    if (isOneOf(lower, {u"disc", u"circle", u"square", u"none"}))
        return converted(QStringLiteral("list-style-type: ") + lower + u';');
    return removed();
}

// The element test comes first for an input, because imageInput() does not check which element it
// is given.
bool isImageLike(const StartTag &s)
{
    return isOneOf(s.element, {u"img", u"object", u"embed"}) || (s.element == u"input" && s.imageInput());
}

// Sends each attribute to the rule for its element. A default Change comes back where the
// attribute is not handled on that element. The raw value is passed on undecoded, and table must
// point to the table being opened when the element is a table, as border and cellpadding write to
// it.
Change attributeChange(const StartTag &s, Attribute attribute, const QString &raw, OpenTable *table)
{
    const QStringView e = s.element;
    switch (attribute) {
    case Bgcolor:
        if (e == u"body" || e == u"table" || isTablePart(e))
            return colourChange(raw, u"background-color");
        return {};
    case Text: return e == u"body" ? colourChange(raw, u"color") : Change{};
    case Link:
    case Vlink:
    case Alink: {
        if (e != u"body")
            return {};
        const auto colour = legacyColour(raw);
        if (!colour)
            return removed();
        // The active selectors carry two pseudo-classes each, so they outweigh the link and
        // visited rules whatever order the rules are written in.
        const QString selector = attribute == Link ? QStringLiteral("a:link")
            : attribute == Vlink                   ? QStringLiteral("a:visited")
                                                   : QStringLiteral("a:link:active, a:visited:active");
        // Link colours apply to the anchors inside the body, which declarations on the body itself
        // cannot select. They travel as a rule of their own, with no declarations.
        Change c = converted(QString());
        c.rule = selector + QStringLiteral(" { color: ") + *colour + QStringLiteral("; }");
        return c;
    }
    case Background: {
        // Narrower than isTablePart: col and colgroup are left out here, though they do take a
        // bgcolor.
        if (e != u"body" && e != u"table" && !isOneOf(e, {u"tr", u"td", u"th", u"thead", u"tbody", u"tfoot"}))
            return {};
        const QString url = trimmedHtml(decodeHtmlText(raw, true)).toString();
        if (url.isEmpty())
            return removed();
        return converted(QStringLiteral("background-image: url(") + cssString(url) + QStringLiteral(");"));
    }
    case Hspace:
    case Vspace:
        if (!isImageLike(s))
            return {};
        return attribute == Hspace ? lengthChange(raw, {u"margin-left", u"margin-right"})
                                   : lengthChange(raw, {u"margin-top", u"margin-bottom"});
    case Clear: {
        if (e != u"br")
            return {};
        const QString v = trimmedHtml(decodeHtmlText(raw, true)).toString().toLower();
        // "all" is the HTML word for what CSS calls "both".
        if (v == u"all" || v == u"both")
            return converted(QStringLiteral("clear: both;"));
        if (isOneOf(v, {u"left", u"right", u"none"}))
            return converted(QStringLiteral("clear: ") + v + u';');
        return removed();
    }
    case Noshade:
        if (e != u"hr")
            return {};
        // The presence of color is enough, whatever its value, because the Color case gives a
        // solid border even when it can read no colour.
        if (findIn(s.tag, s.attributes, u"color"))
            return removed(); // the colour draws the rule
        return converted(QStringLiteral("border-style: solid; border-color: gray; background-color: gray;"));
    case Size: {
        if (e != u"hr")
            return {};
        const qint64 size = looseInteger(raw);
        // The rule's own top and bottom borders take up two pixels, so size 10 leaves a height of
        // 8. At 1 or less, or with no digits, the bottom border goes and the top one is the line.
        return converted(size <= 1 ? QStringLiteral("border-bottom-width: 0px;")
                                   : QStringLiteral("height: %1px;").arg(size - 2));
    }
    case Color: {
        if (e != u"hr")
            return {};
        const auto colour = legacyColour(raw);
        if (!colour)
            return converted(QStringLiteral("border-style: solid;"));
        return converted(QStringLiteral("border-style: solid; border-color: %1; background-color: %1;").arg(*colour));
    }
    case Type:
        if (e != u"ul" && e != u"li")
            return {};
        return listTypeChange(e, raw);
    case Frameborder:
        if (e != u"iframe")
            return {};
        // A word such as "no" has no digits and reads as 0, so it removes the border too. Any
        // other number asks for the border a frame has by default.
        return looseInteger(raw) == 0 ? converted(QStringLiteral("border-width: 0px;")) : removed();
    case Nowrap: return e == u"td" || e == u"th" ? converted(QStringLiteral("white-space: nowrap;")) : Change{};
    // Either attribute sets both sides of the body, and topmargin and marginheight do the same for
    // top and bottom. The right and bottom ones add no declarations.
    case Marginwidth:
    case Leftmargin:
        if (e == u"iframe" && attribute == Marginwidth)
            return kept(); // the margin of the page inside
        return e == u"body" ? lengthChange(raw, {u"margin-right", u"margin-left"}) : Change{};
    case Marginheight:
    case Topmargin:
        if (e == u"iframe" && attribute == Marginheight)
            return kept();
        return e == u"body" ? lengthChange(raw, {u"margin-bottom", u"margin-top"}) : Change{};
    case Rightmargin:
    case Bottommargin: return e == u"body" ? removed() : Change{};
    // Kept together with border: borderChange leaves a table's border attribute in place when one
    // of these three is present, so the engine still draws the whole set.
    case Bordercolor:
    case Frame:
    case Rules: return e == u"table" ? kept() : Change{};
    case Scrolling: return e == u"iframe" ? kept() : Change{};
    case Char:
    case Charoff:
        return isOneOf(e, {u"col", u"colgroup", u"tbody", u"td", u"tfoot", u"th", u"thead", u"tr"}) ? removed()
                                                                                                    : Change{};
    case Compact: return isOneOf(e, {u"dl", u"menu", u"ol", u"ul", u"dir"}) ? removed() : Change{};
    case Align: return alignChange(s, raw);
    case Valign: return valignChange(s, raw);
    case Width:
    case Height: return sizeChange(s, attribute, raw);
    case Border: return borderChange(s, raw, table);
    case Cellpadding: {
        if (e != u"table")
            return {};
        if (trimmedHtml(raw).isEmpty())
            return removed(); // the one pixel cells have anyway
        const auto padding = plainInteger(raw);
        // A value such as "5%" or "5px" stays as an attribute, and the table's stored padding is
        // left untouched.
        if (!padding)
            return kept();
        // The padding belongs to the cells, so the table gets no declaration of its own. With
        // border read first and cellpadding 4, the cells' text becomes "padding: 4px; " followed
        // by the border declarations. The number is stored as well, for the arithmetic on cell
        // heights.
        table->cellDeclarations = QStringLiteral("padding: %1px; ").arg(*padding) + table->cellDeclarations;
        table->cellPadding = *padding;
        return converted(QString());
    }
    case Cellspacing: {
        if (e != u"table")
            return {};
        const auto d = htmlDimension(raw);
        // CSS border-spacing takes no percentages, so those are dropped along with shares and
        // values without a number.
        if (!d || d->relative || d->percent)
            return removed();
        return converted(QStringLiteral("border-spacing: ") + d->css() + u';');
    }
    // The count is no attribute. Naming it in place of a default label lets a compiler warn when a
    // new enumerator has no case.
    case AttributeCount: break;
    }
    return {};
}

} // namespace html5css
