#pragma once

// The presentational attributes as CSS, for the HTML5 conversion: what each legacy attribute draws on its
// element, as the declarations that draw it the same, and the attributes' values as the engine reads them.

#include "html/html5_conversion.h"
#include "markup/html_tokens.h"

#include <QString>
#include <QStringView>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

namespace html5css {

inline bool isOneOf(QStringView name, std::initializer_list<QStringView> names)
{
    return std::any_of(names.begin(), names.end(), [&](QStringView n) { return name == n; });
}

inline bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The value without the HTML white space around it.
QStringView trimmedHtml(QStringView v);
// The CSS colour a legacy colour attribute (bgcolor, text, color) sets; nothing for one that sets none.
std::optional<QString> legacyColour(QStringView raw);
// Digits alone (white space around them allowed).
std::optional<qint64> plainInteger(QStringView raw);
// The integer at the start of a legacy attribute's value as the engine reads it: white space, a sign, digits
// (their value at most cap), anything after them ignored. Nothing where no digit follows.
struct LeadingInteger {
    int sign = 0; // -1 or +1 as written, 0 without one
    qint64 digits = 0;
    qint64 value() const { return sign < 0 ? -digits : digits; }
};
std::optional<LeadingInteger> leadingInteger(QStringView raw, qint64 cap);
// An attribute's value as written (without its quotes), and its name.
QString valueText(QStringView tag, const markup::HtmlAttribute &a);
QStringView attributeName(QStringView tag, const markup::HtmlAttribute &a);
// The first attribute of that name (letter case ignored), or nullptr.
const markup::HtmlAttribute *findIn(QStringView tag, const std::vector<markup::HtmlAttribute> &attributes,
                                    QStringView name);

// In the order the log names them.
enum Attribute {
    Bgcolor,
    Text,
    Link,
    Vlink,
    Alink,
    Background,
    Align,
    Valign,
    Width,
    Height,
    Border,
    Cellpadding,
    Cellspacing,
    Hspace,
    Vspace,
    Clear,
    Noshade,
    Size,
    Color,
    Type,
    Frameborder,
    Nowrap,
    Marginwidth,
    Marginheight,
    Leftmargin,
    Topmargin,
    Rightmargin,
    Bottommargin,
    Bordercolor,
    Frame,
    Rules,
    Scrolling,
    Char,
    Charoff,
    Compact,
    AttributeCount
};

inline constexpr QStringView kAttributeNames[AttributeCount] = {
    u"bgcolor",     u"text",        u"link",         u"vlink",      u"alink",       u"background",  u"align",
    u"valign",      u"width",       u"height",       u"border",     u"cellpadding", u"cellspacing", u"hspace",
    u"vspace",      u"clear",       u"noshade",      u"size",       u"color",       u"type",        u"frameborder",
    u"nowrap",      u"marginwidth", u"marginheight", u"leftmargin", u"topmargin",   u"rightmargin", u"bottommargin",
    u"bordercolor", u"frame",       u"rules",        u"scrolling",  u"char",        u"charoff",     u"compact"};

// What becomes of one attribute.
struct Change {
    enum Kind {
        Absent,    // not a presentational attribute of this element: left alone, not counted
        Kept,      // no declaration draws it the same way: stays as written
        Removed,   // the engine ignores its value: taken out
        Converted, // taken out, its declarations given to the element's class (possibly none: a table's
                   // cellpadding reaches only its cells)
    } kind = Absent;
    QString declarations;
    QString rule; // a rule of its own for the page's style sheet (the body's link colours)
};

Change removed();

// What a table gives its own cells.
struct OpenTable {
    QString cellDeclarations;
    bool inCell = false;    // a cell or caption of it is open: a table begun now is nested in it
    qint64 cellPadding = 1; // of its cells, by its attributes
    qint64 cellBorder = 0;
};

// The declarations written with values of an engine's own, where no standard value draws the same: how many
// of each.
struct EngineValues {
    // text-align: -webkit-center, -webkit-left, -webkit-right, on an element whose alignment places the
    // tables or blocks of a set width in it
    int placingAlign[3] = {};
    // vertical-align: -moz-middle-with-baseline (Firefox's) then -webkit-baseline-middle (this engine's), each
    // engine dropping the other's, on an image without a height
    int middleImages = 0;
    bool any() const { return placingAlign[0] + placingAlign[1] + placingAlign[2] + middleImages > 0; }
};

// The start tag being rewritten.
struct StartTag {
    QStringView tag;
    QStringView element; // lower case
    const std::vector<markup::HtmlAttribute> &attributes;
    const std::function<bool(qsizetype)> &holdsPlacedBlock; // whether the element at a position holds a
                                                            // block its alignment places
    qsizetype position;                                     // its "<" in the text
    RenderingMode formerMode;
    EngineValues &engineValues;
    const OpenTable *inTable = nullptr; // a cell's table
    bool imageInput() const;            // an input of type image
};

// What becomes of one attribute of the start tag: its raw value as written. A table's own entry (table)
// gathers what it gives its cells.
Change attributeChange(const StartTag &s, Attribute attribute, const QString &raw, OpenTable *table);

} // namespace html5css
