#include "html/html5_conversion.h"

#include "markup/html_tokens.h"
#include "markup/markup_text.h"
#include "markup/tag_attributes.h"
#include "markup/tag_scan.h"
#include "memory/buffer_pool.h"
#include "platform/errors.h"

#include <QColor>

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

using namespace markup;
using namespace memory;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

ConversionStepProbe &stepProbe()
{
    static ConversionStepProbe probe;
    return probe;
}

// ---- document type ----

struct LegacyDoctype {
    QLatin1StringView publicId;
    QLatin1StringView message;
};

const LegacyDoctype kLegacyDoctypes[] = {
    {QLatin1StringView("-//W3C//DTD HTML 4.01//EN"), QLatin1StringView("Converted HTML 4.01 Strict DOCTYPE to HTML5")},
    {QLatin1StringView("-//W3C//DTD HTML 4.01 Transitional//EN"),
     QLatin1StringView("Converted HTML 4.01 Transitional DOCTYPE to HTML5")},
    {QLatin1StringView("-//W3C//DTD XHTML 1.0 Strict//EN"),
     QLatin1StringView("Converted XHTML 1.0 Strict DOCTYPE to HTML5")},
    {QLatin1StringView("-//W3C//DTD XHTML 1.0 Transitional//EN"),
     QLatin1StringView("Converted XHTML 1.0 Transitional DOCTYPE to HTML5")},
    {QLatin1StringView("-//W3C//DTD XHTML 1.1//EN"), QLatin1StringView("Converted XHTML 1.1 DOCTYPE to HTML5")},
};
constexpr int kLegacyCount = int(std::size(kLegacyDoctypes));

qsizetype skipSpaces(QStringView t, qsizetype i)
{
    while (i < t.size() && isHtmlSpace(t[i]))
        ++i;
    return i;
}

// The legacy type of the declaration at i ("<!DOCTYPE", "html", "PUBLIC" and the quoted public
// identifier, separated by white space), or -1.
int legacyDoctypeAt(QStringView t, qsizetype i)
{
    qsizetype p = i + 9; // "<!DOCTYPE"
    qsizetype q = skipSpaces(t, p);
    if (q == p || !textAt(t, q, u"html"))
        return -1;
    p = q + 4;
    q = skipSpaces(t, p);
    if (q == p || !textAt(t, q, u"public"))
        return -1;
    p = skipSpaces(t, q + 6);
    if (p >= t.size() || (t[p] != u'"' && t[p] != u'\''))
        return -1;
    const qsizetype close = t.indexOf(t[p], p + 1);
    if (close < 0)
        return -1;
    const QStringView id = t.sliced(p + 1, close - p - 1);
    for (int k = 0; k < kLegacyCount; ++k)
        if (equalsIgnoringCase(id, QString(kLegacyDoctypes[k].publicId)))
            return k;
    return -1;
}

// ---- reading tags ----

// The tokens of a page as its parser reads them (markup::HtmlTokenizer), each told whether it lies inside
// svg or math, where the parser makes svg and MathML elements: a tag read there is not HTML's. The outermost
// svg or math element's own tags lie outside, and so does a tag that breaks out of them, as p or table does;
// the HTML in a foreignObject lies inside.
class PageTokens {
public:
    explicit PageTokens(QStringView text) : m_text(text), m_tokenizer(text) {}
    // The next token; false at the end of the text.
    bool next(HtmlToken &token)
    {
        const bool before = m_tokenizer.inForeignContent();
        if (!m_tokenizer.next(token))
            return false;
        m_inForeign = before && m_tokenizer.inForeignContent();
        return true;
    }
    // Whether the token just read lies inside svg or math.
    bool inForeignContent() const { return m_inForeign; }
    // A tag's name as written, and its length.
    QStringView name(const HtmlToken &tag) const { return m_text.sliced(tag.nameStart, tag.nameEnd - tag.nameStart); }
    static qsizetype nameLength(const HtmlToken &tag) { return tag.nameEnd - tag.nameStart; }

private:
    QStringView m_text;
    HtmlTokenizer m_tokenizer;
    bool m_inForeign = false;
};

// ---- document structure ----

// The start of a page as a browser reads it, up to the body: where its document type, html start tag and
// first head start tag end, and whether a meta element there declares the charset or the viewport. Text,
// comments, scripts and other raw text hold no tags, so a page that only mentions "charset" declares none.
struct HeadScan {
    qsizetype doctypeEnd = -1; // just past the document type
    qsizetype htmlEnd = -1;    // just past the first html start tag
    qsizetype headStart = -1;  // the first head start tag: its "<"
    qsizetype headEnd = -1;    // and just past its ">"
    bool declaresCharset = false;
    bool declaresViewport = false;
};

QStringView valueOf(QStringView tag, const std::optional<AttributeValue> &v)
{
    return v ? tag.sliced(v->valueStart, v->valueEnd - v->valueStart).trimmed() : QStringView();
}

HeadScan scanHead(QStringView t)
{
    HeadScan scan;
    PageTokens tokens(t);
    HtmlToken token;
    while (tokens.next(token)) {
        if (token.kind == HtmlToken::Kind::Doctype) {
            if (scan.doctypeEnd < 0 && t[token.end - 1] == u'>') // not one the text ends inside
                scan.doctypeEnd = token.end;
            continue;
        }
        // A tag the text ends inside is none: the rest of the text is that tag.
        if (!token.isTag() || tokens.inForeignContent())
            continue;
        const QStringView name = tokens.name(token);
        if (token.kind == HtmlToken::Kind::EndTag) {
            if (equalsIgnoringCase(name, u"head"))
                break;
            continue;
        }
        const QStringView tag = t.sliced(token.start, token.end - token.start);
        if (equalsIgnoringCase(name, u"body")) {
            break;
        } else if (equalsIgnoringCase(name, u"html")) {
            if (scan.htmlEnd < 0)
                scan.htmlEnd = token.end;
        } else if (equalsIgnoringCase(name, u"head")) {
            if (scan.headStart < 0) {
                scan.headStart = token.start;
                scan.headEnd = token.end;
            }
        } else if (equalsIgnoringCase(name, u"meta")) {
            const QStringView equiv = valueOf(tag, attributeIn(tag, u"http-equiv"));
            scan.declaresCharset = scan.declaresCharset || attributeIn(tag, u"charset")
                || (equalsIgnoringCase(equiv, u"content-type")
                    && indexOfIgnoringCase(valueOf(tag, attributeIn(tag, u"content")), u"charset") >= 0);
            scan.declaresViewport =
                scan.declaresViewport || equalsIgnoringCase(valueOf(tag, attributeIn(tag, u"name")), u"viewport");
        }
    }
    return scan;
}

// ---- presentational attributes ----
//
// Each legacy attribute becomes the CSS the engine itself makes of it on that element, so that the page
// keeps its look: align places a table (float, or auto side margins), an image (float or vertical-align)
// or a rule (side margins) and aligns the text of the other elements; a table's cellpadding and border
// reach its own cells, never those of a table nested in them. A value the engine ignores is removed, one
// that no declaration draws the same way stays as written, and an attribute on an element that never had
// it as a presentational attribute (the width of an image) is left alone.

// A tag's name in lower case, made without allocating. A name longer than any looked for reads as "-".
class LowerName {
public:
    explicit LowerName(QStringView name)
    {
        if (name.size() > qsizetype(std::size(m_chars))) {
            m_chars[0] = u'-';
            m_size = 1;
            return;
        }
        for (const QChar c : name)
            m_chars[m_size++] = (c >= u'A' && c <= u'Z') ? char16_t(c.unicode() + 32) : c.unicode();
    }
    LowerName(const LowerName &) = delete;
    LowerName &operator=(const LowerName &) = delete;
    QStringView view() const { return QStringView(m_chars, m_size); }
    operator QStringView() const { return view(); }
    bool operator==(QStringView other) const { return view() == other; }

private:
    char16_t m_chars[12];
    qsizetype m_size = 0;
};

bool isOneOf(QStringView name, std::initializer_list<QStringView> names)
{
    return std::any_of(names.begin(), names.end(), [&](QStringView n) { return name == n; });
}

QStringView trimmedHtml(QStringView v)
{
    qsizetype a = 0, b = v.size();
    while (a < b && isHtmlSpace(v[a]))
        ++a;
    while (b > a && isHtmlSpace(v[b - 1]))
        --b;
    return v.sliced(a, b - a);
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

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
    const QString decoded = decodeHtmlText(raw, true);
    const QStringView v = trimmedHtml(decoded);
    if (v.isEmpty() || equalsIgnoringCase(v, u"transparent"))
        return std::nullopt;
    if ((v.size() == 4 || v.size() == 7) && v[0] == u'#'
        && std::all_of(v.begin() + 1, v.end(), [](QChar c) { return hexValue(c) >= 0; }))
        return v.toString();
    const bool letters =
        std::all_of(v.begin(), v.end(), [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); });
    if (letters && (QColor::isValidColorName(v) || equalsIgnoringCase(v, u"rebeccapurple")))
        return v.toString();
    // The legacy rules: every character that is no hexadecimal digit counts as "0", the digits are cut into
    // three equal parts, and each part keeps at most its two leading significant digits.
    QString digits;
    for (qsizetype i = 0; i < v.size() && digits.size() < 128; ++i) {
        if (v[i].isHighSurrogate() && i + 1 < v.size() && v[i + 1].isLowSurrogate()) {
            digits += QStringLiteral("00");
            ++i;
        } else if (!(i == 0 && v[i] == u'#')) {
            digits += hexValue(v[i]) >= 0 ? v[i] : QChar(u'0');
        }
    }
    digits.truncate(128);
    while (digits.isEmpty() || digits.size() % 3 != 0)
        digits += u'0';
    qsizetype length = digits.size() / 3;
    QStringView parts[3] = {QStringView(digits).sliced(0, length), QStringView(digits).sliced(length, length),
                            QStringView(digits).sliced(2 * length, length)};
    if (length > 8) {
        for (QStringView &p : parts)
            p = p.sliced(length - 8);
        length = 8;
    }
    while (length > 2 && parts[0][0] == u'0' && parts[1][0] == u'0' && parts[2][0] == u'0') {
        for (QStringView &p : parts)
            p = p.sliced(1);
        --length;
    }
    QString colour = QStringLiteral("#");
    for (QStringView p : parts) {
        int value = 0;
        for (QChar c : p.first(std::min<qsizetype>(length, 2)))
            value = value * 16 + hexValue(c);
        colour += QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0'));
    }
    return colour;
}

// A length as the engine reads a width, height or cellspacing attribute: white space, digits, an optional
// fraction, then "%" for a percentage or "*" for a share; anything after that is ignored.
struct Dimension {
    QString number;
    bool percent = false;
    bool relative = false;
    bool zero = false;
    QString css() const { return number + (percent ? QStringLiteral("%") : QStringLiteral("px")); }
};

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
        const qsizetype fraction = ++i;
        while (i < v.size() && isAsciiDigit(v[i]))
            ++i;
        if (i > fraction) {
            d.number += u'.' + v.sliced(fraction, i - fraction);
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
    if (i < v.size() && v[i] == u'+')
        ++i;
    const qsizetype start = i;
    qint64 n = 0;
    while (i < v.size() && isAsciiDigit(v[i])) {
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
    if (v.isEmpty() || v.size() > 6 || !std::all_of(v.begin(), v.end(), isAsciiDigit))
        return std::nullopt;
    return v.toLongLong();
}

QString valueText(QStringView tag, const HtmlAttribute &a)
{
    return a.hasValue ? tag.sliced(a.valueStart, a.valueEnd - a.valueStart).toString() : QString();
}

QStringView attributeName(QStringView tag, const HtmlAttribute &a)
{
    return tag.sliced(a.nameStart, a.nameEnd - a.nameStart);
}

// The attributes of a complete start tag, in order, positions counted in the tag's text.
void attributesOf(QStringView tag, qsizetype nameLength, std::vector<HtmlAttribute> &list)
{
    list.clear();
    qsizetype p = 1 + nameLength;
    HtmlAttribute a;
    while (readAttribute(tag, p, tag.size(), a) && !a.unclosed)
        list.push_back(a);
}

std::vector<HtmlAttribute> attributesOf(QStringView tag, qsizetype nameLength)
{
    std::vector<HtmlAttribute> list;
    attributesOf(tag, nameLength, list);
    return list;
}

const HtmlAttribute *findIn(QStringView tag, const std::vector<HtmlAttribute> &attributes, QStringView name)
{
    for (const HtmlAttribute &a : attributes)
        if (equalsIgnoringCase(attributeName(tag, a), name))
            return &a;
    return nullptr;
}

// ---- where blocks are placed by an alignment ----

// The engine aligns more than text with the align of a div, p, center element, table cell, row or row group:
// its keywords for them (-webkit-center, -webkit-left, -webkit-right) also place the blocks inside that are
// narrower than their container: tables, and elements given a width by their style. The standard
// keyword does the same wherever no such block is inside. This finds, as the parser closes those elements,
// which of them hold one.
class AlignedContent {
public:
    explicit AlignedContent(QStringView text);
    // Whether the element whose start tag begins at tagStart holds a block that its alignment places.
    bool holdsPlacedBlock(qsizetype tagStart) const
    {
        const auto e = std::lower_bound(m_extents.begin(), m_extents.end(), std::pair{tagStart, qsizetype(-1)});
        if (e == m_extents.end() || e->first != tagStart)
            return true; // not known: the keyword that places blocks is right either way
        const auto b = std::upper_bound(m_blocks.begin(), m_blocks.end(), tagStart);
        return b != m_blocks.end() && *b < e->second;
    }

private:
    std::vector<std::pair<qsizetype, qsizetype>> m_extents; // start tag's "<" and the element's end, by start
    std::vector<qsizetype> m_blocks;                        // where placed blocks begin, in order
};

AlignedContent::AlignedContent(QStringView text)
{
    enum Kind { Table, Caption, Section, Row, Cell, Division, Centre, Paragraph, Other };
    const auto kindOf = [](QStringView n) {
        switch (n.size()) {
        case 1: return n[0] == u'p' ? Paragraph : Other;
        case 2: return n == u"td" || n == u"th" ? Cell : n == u"tr" ? Row : Other;
        case 3: return n == u"div" ? Division : Other;
        case 5: return n == u"table" ? Table : n == u"tbody" || n == u"thead" || n == u"tfoot" ? Section : Other;
        case 6: return n == u"center" ? Centre : Other;
        case 7: return n == u"caption" ? Caption : Other;
        default: return Other;
        }
    };
    struct Open {
        Kind kind;
        size_t extent;
    };
    std::vector<Open> open;
    int paragraphs = 0; // open p elements
    const auto closeFrom = [&](size_t k, qsizetype at) {
        for (size_t j = k; j < open.size(); ++j) {
            m_extents[open[j].extent].second = at;
            paragraphs -= open[j].kind == Paragraph;
        }
        open.resize(std::min(k, open.size()));
    };
    // The nearest open element of one of the kinds, not beyond one of the boundaries.
    const auto nearest = [&](std::initializer_list<Kind> kinds,
                             std::initializer_list<Kind> boundaries) -> std::optional<size_t> {
        for (size_t k = open.size(); k-- > 0;) {
            if (std::find(kinds.begin(), kinds.end(), open[k].kind) != kinds.end())
                return k;
            if (std::find(boundaries.begin(), boundaries.end(), open[k].kind) != boundaries.end())
                return std::nullopt;
        }
        return std::nullopt;
    };
    const auto push = [&](Kind kind, qsizetype at) {
        m_extents.push_back({at, text.size()});
        open.push_back({kind, m_extents.size() - 1});
        paragraphs += kind == Paragraph;
    };
    const auto closeParagraph = [&](qsizetype at) {
        if (const auto p = nearest({Paragraph}, {Cell, Caption, Table}))
            closeFrom(*p, at);
    };
    // A cell ends the cell before it, a row the row before it, a row group the group before it: within their
    // table, or (a fragment of a page) wherever they stand.
    const auto startTablePart = [&](Kind kind, std::initializer_list<Kind> parents, qsizetype at) {
        if (const auto k = nearest(parents, {}))
            closeFrom(*k + 1, at);
        else if (const auto sibling = nearest({kind}, {}))
            closeFrom(*sibling, at);
        push(kind, at);
    };

    // The elements inside svg and math are not the page's blocks.
    PageTokens tokens(text);
    HtmlToken token;
    while (tokens.next(token)) {
        if (!token.isTag() || tokens.inForeignContent())
            continue;
        const LowerName name(tokens.name(token));
        const Kind kind = kindOf(name);
        const qsizetype at = token.start;
        if (token.kind == HtmlToken::Kind::EndTag) {
            std::optional<size_t> k;
            if (kind == Table)
                k = nearest({Table}, {});
            else if (kind == Cell || kind == Row || kind == Section || kind == Caption)
                k = nearest({kind}, {Table});
            else if (kind != Other)
                k = nearest({kind}, {Cell, Caption, Table});
            if (k)
                closeFrom(*k, at);
            continue;
        }
        const QStringView tag = text.sliced(token.start, token.end - token.start);
        if (kind == Table) {
            m_blocks.push_back(at);
        } else if (indexOfIgnoringCase(tag, u"style") >= 0) {
            const auto style = attributeIn(tag, u"style");
            const QStringView value =
                style ? tag.sliced(style->valueStart, style->valueEnd - style->valueStart) : QStringView();
            if (indexOfIgnoringCase(value, u"width") >= 0 || indexOfIgnoringCase(value, u"display") >= 0)
                m_blocks.push_back(at);
        }
        switch (kind) {
        case Cell: startTablePart(Cell, {Row, Section, Table}, at); break;
        case Row: startTablePart(Row, {Section, Table}, at); break;
        case Section:
        case Caption: startTablePart(kind, {Table}, at); break;
        case Table:
            closeParagraph(at);
            // A table begun where no cell or caption is open ends the table it stands in.
            if (const auto k = nearest({Cell, Caption, Table}, {}); k && open[*k].kind == Table)
                closeFrom(*k, at);
            push(Table, at);
            break;
        case Division:
        case Centre:
        case Paragraph:
            closeParagraph(at);
            push(kind, at);
            break;
        case Other:
            if (paragraphs > 0
                && isOneOf(name,
                           {u"address", u"article",  u"aside",      u"blockquote", u"details", u"dialog", u"dir",
                            u"dl",      u"fieldset", u"figcaption", u"figure",     u"footer",  u"form",   u"h1",
                            u"h2",      u"h3",       u"h4",         u"h5",         u"h6",      u"header", u"hgroup",
                            u"hr",      u"main",     u"menu",       u"nav",        u"ol",      u"pre",    u"section",
                            u"summary", u"ul",       u"listing",    u"xmp"}))
                closeParagraph(at);
            break;
        }
    }
    closeFrom(0, text.size());
}

// Built on the first question: most pages align nothing.
class LazyAlignedContent {
public:
    explicit LazyAlignedContent(QStringView text) : m_text(text) {}
    bool holdsPlacedBlock(qsizetype tagStart) const
    {
        if (!m_content)
            m_content.emplace(m_text);
        return m_content->holdsPlacedBlock(tagStart);
    }

private:
    QStringView m_text;
    mutable std::optional<AlignedContent> m_content;
};

// ---- rewriting start tags ----

// Text for a double-quoted attribute value.
QString quotedValue(QStringView v)
{
    QString s = v.toString();
    s.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    return s;
}

// The start tag with its name replaced by newName (when given), the attributes of removed taken out with the
// white space before them, and declarations put first in its style attribute, so that what the style
// already declares still wins. Without a style attribute, one is made: where the first removed attribute
// stood, else right after the name (afterName) or before the tag's end.
QString restyledTag(QStringView tag, qsizetype nameLength, QStringView newName,
                    const std::vector<HtmlAttribute> &attributes, const std::vector<size_t> &removed,
                    const QString &declarations, bool afterName = false)
{
    std::vector<TagTextEdit> edits;
    if (!newName.isEmpty())
        edits.push_back({1, 1 + nameLength, newName.toString()});
    const HtmlAttribute *style = findIn(tag, attributes, u"style");
    bool placed = declarations.isEmpty();
    if (style && !placed) {
        const QString existing = valueText(tag, *style);
        const QString merged =
            trimmedHtml(existing).isEmpty() ? declarations : declarations + QLatin1Char(' ') + existing;
        edits.push_back({style->nameStart, style->end, QStringLiteral("style=\"") + quotedValue(merged) + u'"'});
        placed = true;
    }
    const QString newStyle = QStringLiteral(" style=\"") + quotedValue(declarations) + u'"';
    if (!placed && afterName) {
        edits.push_back({1 + nameLength, 1 + nameLength, newStyle});
        placed = true;
    }
    std::vector<TagAttribute> gone;
    for (const size_t k : removed) {
        TagAttribute a;
        a.start = attributes[k].nameStart;
        a.end = attributes[k].end;
        a.hasValue = attributes[k].hasValue;
        gone.push_back(a);
    }
    // Removed together, so that two of them side by side leave one space.
    for (const TagTextEdit &removal : attributeRemovals(tag, gone)) {
        if (!placed) {
            // The new style attribute stands where they stood, apart from what follows them (after its
            // quoted value nothing is taken as a value).
            const bool touching = removal.to < tag.size() && !isHtmlSpace(tag[removal.to]) && tag[removal.to] != u'>';
            edits.push_back({removal.from, removal.to, newStyle + (touching ? QStringLiteral(" ") : QString())});
            placed = true;
        } else {
            edits.push_back(removal);
        }
    }
    if (!placed) {
        // Before the tag's ">", or before its "/>" where the "/" ends no bare value.
        qsizetype at = tag.size() - 1;
        if (at >= 2 && tag[at - 1] == u'/'
            && (isHtmlSpace(tag[at - 2]) || tag[at - 2] == u'"' || tag[at - 2] == u'\'' || at - 1 == 1 + nameLength))
            --at;
        edits.push_back({at, at, newStyle});
    }
    QString out;
    out.reserve(tag.size() + declarations.size() + 16);
    appendEdited(out, tag, edits);
    return out;
}

// ---- the attributes, element by element ----

enum Attribute { Bgcolor, Text, Align, Valign, Width, Height, Border, Cellpadding, Cellspacing, AttributeCount };

constexpr QStringView kAttributeNames[AttributeCount] = {u"bgcolor", u"text",   u"align",       u"valign",     u"width",
                                                         u"height",  u"border", u"cellpadding", u"cellspacing"};

// What becomes of one attribute.
struct Change {
    enum Kind {
        Absent,    // not a presentational attribute of this element: left alone, not counted
        Kept,      // no declaration draws it the same way: stays as written
        Removed,   // the engine ignores its value: taken out
        Converted, // taken out, its declarations written in the style attribute (possibly none: a table's
                   // cellpadding reaches only its cells)
    } kind = Absent;
    QString declarations;
};

Change kept()
{
    return {Change::Kept, {}};
}
Change removed()
{
    return {Change::Removed, {}};
}
Change converted(const QString &declarations)
{
    return {Change::Converted, declarations};
}

bool isTablePart(QStringView e)
{
    return isOneOf(e, {u"tr", u"td", u"th", u"thead", u"tbody", u"tfoot", u"col", u"colgroup"});
}

// The start tag being rewritten.
struct StartTag {
    QStringView tag;
    QStringView element; // lower case
    const std::vector<HtmlAttribute> &attributes;
    const LazyAlignedContent &content;
    qsizetype position; // its "<" in the text
    bool imageInput() const
    {
        const HtmlAttribute *type = findIn(tag, attributes, u"type");
        return type && equalsIgnoringCase(trimmedHtml(valueText(tag, *type)), u"image");
    }
};

Change colourChange(QStringView value, QStringView property)
{
    if (const auto colour = legacyColour(value))
        return converted(property.toString() + QStringLiteral(": ") + *colour + u';');
    return removed();
}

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
        if (is(u"left") || is(u"right"))
            return converted(QStringLiteral("float: ") + value.toString().toLower() + u';');
        const struct {
            QStringView align, verticalAlign;
        } kImageAlign[] = {
            {u"top", u"top"},          {u"texttop", u"text-top"}, {u"middle", u"-webkit-baseline-middle"},
            {u"absmiddle", u"middle"}, {u"abscenter", u"middle"}, {u"center", u"middle"},
            {u"absbottom", u"bottom"}};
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
    if (keyword.startsWith(u'-') && !s.content.holdsPlacedBlock(s.position))
        keyword = keyword.sliced(8); // "-webkit-" off: no block inside tells them apart
    return converted(QStringLiteral("text-align: ") + keyword + u';');
}

Change valignChange(const StartTag &s, const QString &raw)
{
    if (s.element != u"table" && !isTablePart(s.element))
        return {};
    const QString value = trimmedHtml(decodeHtmlText(raw, true)).toString().toLower();
    if (isOneOf(value, {u"top", u"middle", u"bottom", u"baseline"}))
        return converted(QStringLiteral("vertical-align: ") + value + u';');
    return value.isEmpty() ? removed() : kept();
}

Change sizeChange(const StartTag &s, Attribute attribute, const QString &raw)
{
    const QStringView e = s.element;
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
    if (!d || d->relative || (d->zero && !zeroCounts))
        return removed();
    return converted(kAttributeNames[attribute].toString() + QStringLiteral(": ") + d->css() + u';');
}

// What a table gives its own cells.
struct OpenTable {
    QString cellDeclarations;
    bool inCell = false; // a cell or caption of it is open: a table begun now is nested in it
};

Change borderChange(const StartTag &s, const QString &raw, OpenTable *table)
{
    if (s.element == u"table") {
        // Frames, rules and border colours draw borders no plain declarations repeat.
        for (QStringView other : {u"frame", u"rules", u"bordercolor"})
            if (findIn(s.tag, s.attributes, other))
                return kept();
        const qint64 width = htmlNonNegativeInteger(raw).value_or(1);
        if (width == 0)
            return removed();
        table->cellDeclarations += QStringLiteral("border-width: 1px; border-style: inset; border-color: inherit;");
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

Change attributeChange(const StartTag &s, Attribute attribute, const QString &raw, OpenTable *table)
{
    const QStringView e = s.element;
    switch (attribute) {
    case Bgcolor:
        if (e == u"body" || e == u"table" || isTablePart(e))
            return colourChange(raw, u"background-color");
        return {};
    case Text: return e == u"body" ? colourChange(raw, u"color") : Change{};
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
        if (!padding)
            return kept();
        table->cellDeclarations = QStringLiteral("padding: %1px; ").arg(*padding) + table->cellDeclarations;
        return converted(QString());
    }
    case Cellspacing: {
        if (e != u"table")
            return {};
        const auto d = htmlDimension(raw);
        if (!d || d->relative || d->percent)
            return removed();
        return converted(QStringLiteral("border-spacing: ") + d->css() + u';');
    }
    case AttributeCount: break;
    }
    return {};
}

// What the step did, attribute by attribute.
struct AttributeTally {
    int converted[AttributeCount] = {};
    int removed[AttributeCount] = {};
    int kept[AttributeCount] = {};
};

// The start tag with its presentational attributes turned into declarations (after the cell declarations
// its table gives it); nothing when it stays as it is. table is the tag's own entry for a table, else the
// table it stands in.
std::optional<QString> rewriteStartTag(const StartTag &s, qsizetype nameLength, OpenTable *table,
                                       const QString &cellDeclarations, AttributeTally &tally)
{
    QString ownDeclarations[AttributeCount];
    std::vector<size_t> taken;
    bool seen[AttributeCount] = {};
    for (size_t k = 0; k < s.attributes.size(); ++k) {
        const QStringView name = attributeName(s.tag, s.attributes[k]);
        const auto *row = std::find_if(std::begin(kAttributeNames), std::end(kAttributeNames),
                                       [&](QStringView n) { return equalsIgnoringCase(name, n); });
        if (row == std::end(kAttributeNames))
            continue;
        const auto attribute = Attribute(row - std::begin(kAttributeNames));
        OpenTable scratch; // a repeated attribute reaches no cell
        Change change =
            attributeChange(s, attribute, valueText(s.tag, s.attributes[k]), seen[attribute] ? &scratch : table);
        if (change.kind == Change::Absent)
            continue;
        if (seen[attribute])
            change = removed(); // the engine reads the first one only
        seen[attribute] = true;
        switch (change.kind) {
        case Change::Converted:
            ++tally.converted[attribute];
            ownDeclarations[attribute] = change.declarations;
            taken.push_back(k);
            break;
        case Change::Removed:
            ++tally.removed[attribute];
            taken.push_back(k);
            break;
        case Change::Kept: ++tally.kept[attribute]; break;
        case Change::Absent: break;
        }
    }
    QStringList declarations;
    if (!cellDeclarations.isEmpty())
        declarations << cellDeclarations.trimmed();
    for (const QString &d : ownDeclarations)
        if (!d.isEmpty())
            declarations << d;
    if (taken.empty() && declarations.isEmpty())
        return std::nullopt;
    return restyledTag(s.tag, nameLength, {}, s.attributes, taken, declarations.join(u' '));
}

QString attributeCount(int n, QStringView attribute)
{
    return QStringLiteral("%1 %2 attribute%3").arg(n).arg(attribute).arg(n == 1 ? "" : "s");
}

void logAttributeTally(QStringList &log, const AttributeTally &tally)
{
    for (int a = 0; a < AttributeCount; ++a) {
        if (tally.converted[a])
            LogConversion(log, QStringLiteral("success"),
                          QStringLiteral("Converted ") + attributeCount(tally.converted[a], kAttributeNames[a])
                              + QStringLiteral(" to CSS style"));
        if (tally.removed[a])
            LogConversion(log, QStringLiteral("success"),
                          QStringLiteral("Removed ") + attributeCount(tally.removed[a], kAttributeNames[a])
                              + QStringLiteral(" without effect"));
        if (tally.kept[a])
            LogConversion(log, QStringLiteral("warning"),
                          QStringLiteral("Kept ") + attributeCount(tally.kept[a], kAttributeNames[a])
                              + QStringLiteral(" that no CSS draws the same way"));
    }
}

// ---- center and font ----

// The CSS keyword of a legacy font size: "1" to "7", or "+n" and "-n" from 3, kept within 1 to 7.
std::optional<QString> legacyFontSize(QStringView raw)
{
    const QString v = decodeHtmlText(raw, true);
    qsizetype i = 0;
    while (i < v.size() && isHtmlSpace(v[i]))
        ++i;
    int sign = 0;
    if (i < v.size() && (v[i] == u'+' || v[i] == u'-'))
        sign = v[i++] == u'+' ? 1 : -1;
    const qsizetype start = i;
    int n = 0;
    while (i < v.size() && isAsciiDigit(v[i])) {
        n = std::min(n * 10 + (v[i].unicode() - '0'), 1000);
        ++i;
    }
    if (i == start)
        return std::nullopt;
    const int size = std::clamp(sign == 0 ? n : 3 + sign * n, 1, 7);
    static const QString kKeywords[] = {
        QStringLiteral("x-small"), QStringLiteral("small"),    QStringLiteral("medium"),   QStringLiteral("large"),
        QStringLiteral("x-large"), QStringLiteral("xx-large"), QStringLiteral("xxx-large")};
    return kKeywords[size - 1];
}

// The declarations of a font element's color, face and size, in that order. Every one of the three
// attributes is taken out (into taken), with or without a declaration: on a span none would mean anything.
QString fontDeclarations(QStringView tag, const std::vector<HtmlAttribute> &attributes, std::vector<size_t> &taken)
{
    QString colour, family, size;
    bool seen[3] = {};
    for (size_t k = 0; k < attributes.size(); ++k) {
        const QStringView name = attributeName(tag, attributes[k]);
        const int which = equalsIgnoringCase(name, u"color") ? 0
            : equalsIgnoringCase(name, u"face")              ? 1
            : equalsIgnoringCase(name, u"size")              ? 2
                                                             : -1;
        if (which < 0)
            continue;
        taken.push_back(k);
        if (std::exchange(seen[which], true))
            continue; // the engine reads the first one only
        const QString raw = valueText(tag, attributes[k]);
        if (which == 0) {
            if (const auto c = legacyColour(raw))
                colour = QStringLiteral("color: ") + *c + u';';
        } else if (which == 1) {
            // The face is read as a font-family value; one that could end the declaration means nothing.
            const QStringView face = trimmedHtml(raw);
            if (!face.isEmpty() && !std::any_of(face.begin(), face.end(), [](QChar c) {
                    return c == u';' || c == u'{' || c == u'}' || c == u'!';
                }))
                family = QStringLiteral("font-family: ") + face.toString() + u';';
        } else if (const auto keyword = legacyFontSize(raw)) {
            size = QStringLiteral("font-size: ") + *keyword + u';';
        }
    }
    QStringList declarations;
    for (const QString &d : {colour, family, size})
        if (!d.isEmpty())
            declarations << d;
    return declarations.join(u' ');
}

// ---- elements ----

// How a rule writes an opening tag that has attributes.
enum class OpeningTag {
    Renamed, // the new name text in front of the attributes as written
    Centred, // a div whose style centres what it holds
    Font,    // a span whose style holds what the font's color, face and size drew
};

struct ElementRule {
    QStringView name;
    bool prefixTest; // runs on "<" + name alone; otherwise on "<" + name + ">" or " "
    QStringView newNameText;
    QStringView closing;
    QStringView message;
    OpeningTag opening = OpeningTag::Renamed;
};

const ElementRule kElementRules[] = {
    {u"center", true, u"div style=\"text-align: center;\"", u"</div>", u"Converted <center> elements to styled <div>",
     OpeningTag::Centred},
    {u"font", true, u"span", u"</span>", u"Converted <font> elements to <span>", OpeningTag::Font},
    {u"b", false, u"strong", u"</strong>", u"Converted <b> elements to <strong>"},
    {u"i", false, u"em", u"</em>", u"Converted <i> elements to <em>"},
    {u"u", false, u"span style=\"text-decoration: underline;\"", u"</span>",
     u"Converted <u> elements to styled <span>"},
    {u"strike", true, u"del", u"</del>", u"Converted <strike> elements to <del>"},
    {u"s", false, u"del", u"</del>", u"Converted <s> elements to <del>"},
    {u"tt", true, u"code", u"</code>", u"Converted <tt> elements to <code>"},
    {u"big", true, u"span style=\"font-size: larger;\"", u"</span>", u"Converted <big> elements to styled <span>"},
};

// The first letters of the rules' names.
QStringView ruleNameFirsts()
{
    static const QString firsts = [] {
        QString s;
        for (const ElementRule &rule : kElementRules)
            if (!s.contains(rule.name[0]))
                s += rule.name[0];
        return s;
    }();
    return firsts;
}

bool ruleApplies(QStringView t, const ElementRule &rule)
{
    const QString open = QLatin1Char('<') + rule.name.toString();
    if (rule.prefixTest)
        return indexOfIgnoringCase(t, open) >= 0;
    return indexOfIgnoringCase(t, open + QLatin1Char('>')) >= 0 || indexOfIgnoringCase(t, open + QLatin1Char(' ')) >= 0;
}

// The tag text [lt, gt] of an opening tag with attributes, with every "<" + name in it renamed and the end
// tag that may close it (its ">" is the tag's) rewritten.
void appendRenamedTag(QString &out, QStringView tag, QStringView name, QStringView newNameText, QStringView closing)
{
    const QString open = QLatin1Char('<') + name.toString();
    const QString end = QStringLiteral("</") + name.toString() + QLatin1Char('>');
    qsizetype tail = tag.size();
    bool endAtTail = false;
    if (tag.size() > end.size() && textAt(tag, tag.size() - end.size(), end)) {
        tail = tag.size() - end.size();
        endAtTail = true;
    }
    qsizetype from = 0;
    for (qsizetype i = indexOfIgnoringCase(tag.first(tail), open); i >= 0;
         i = indexOfIgnoringCase(tag.first(tail), open, from)) {
        out += tag.sliced(from, i - from);
        out += QLatin1Char('<');
        out += newNameText;
        from = i + open.size();
    }
    out += tag.sliced(from, tail - from);
    if (endAtTail)
        out += closing;
}

// The declaration of a center element: the engine's keyword also centres the tables and narrow blocks in it.
QString centreDeclaration(const LazyAlignedContent &content, qsizetype tagStart)
{
    return content.holdsPlacedBlock(tagStart) ? QStringLiteral("text-align: -webkit-center;")
                                              : QStringLiteral("text-align: center;");
}

// An opening tag with attributes as the rule writes it.
void appendOpeningTag(QString &out, QStringView tag, const ElementRule &rule, const LazyAlignedContent &content,
                      qsizetype tagStart)
{
    const qsizetype nameLength = rule.name.size();
    const std::vector<HtmlAttribute> attributes = attributesOf(tag, nameLength);
    if (rule.opening == OpeningTag::Centred) {
        out += restyledTag(tag, nameLength, u"div", attributes, {}, centreDeclaration(content, tagStart), true);
    } else {
        std::vector<size_t> taken;
        const QString declarations = fontDeclarations(tag, attributes, taken);
        out += restyledTag(tag, nameLength, u"span", attributes, taken, declarations);
    }
}

// One rule's rewrite of the three exact forms: "<name>", "</name>" and "<name " opening tags. rewrote tells
// whether anything was rewritten.
QString rewriteElement(const QString &text, const ElementRule &rule, bool &rewrote)
{
    const QStringView t(text);
    const QString open = QLatin1Char('<') + rule.name.toString() + QLatin1Char('>');
    const QString openWithAttributes = QLatin1Char('<') + rule.name.toString() + QLatin1Char(' ');
    const QString end = QStringLiteral("</") + rule.name.toString() + QLatin1Char('>');
    const QString newOpen = QLatin1Char('<') + rule.newNameText.toString() + QLatin1Char('>');

    const LazyAlignedContent content(t);
    // A font's attributes grow into declarations.
    QString out = takeBuffer(text.size() + text.size() / (rule.opening == OpeningTag::Font ? 4 : 16));
    qsizetype copied = 0;
    const QStringView first = rule.name.first(1);
    // Only where one of the three forms may begin: "<" or "</" and the name's first letter.
    for (qsizetype i = findTagOf(t, first, true); i >= 0; i = findTagOf(t, first, true, i)) {
        if (textAt(t, i, end)) {
            out += t.sliced(copied, i - copied);
            out += rule.closing;
            copied = i = i + end.size();
        } else if (textAt(t, i, open)) {
            out += t.sliced(copied, i - copied);
            if (rule.opening == OpeningTag::Centred)
                out += QStringLiteral("<div style=\"") + centreDeclaration(content, i) + QStringLiteral("\">");
            else
                out += newOpen;
            copied = i = i + open.size();
        } else if (textAt(t, i, openWithAttributes)) {
            // A renamed tag ends at its first ">"; one rewritten whole ends as the browser ends it.
            const qsizetype gt = rule.opening == OpeningTag::Renamed ? t.indexOf(u'>', i) : startTagEnd(t, i);
            if (gt < 0)
                break; // no tag can end after this one
            out += t.sliced(copied, i - copied);
            if (rule.opening == OpeningTag::Renamed)
                appendRenamedTag(out, t.sliced(i, gt + 1 - i), rule.name, rule.newNameText, rule.closing);
            else
                appendOpeningTag(out, t.sliced(i, gt + 1 - i), rule, content, i);
            copied = i = gt + 1;
        } else {
            ++i;
        }
    }
    rewrote = copied > 0;
    if (copied == 0) {
        giveBuffer(std::move(out));
        return text;
    }
    out += t.sliced(copied);
    return out;
}

// ---- clean-up ----

// The first place at or after from where the clean-up may change something: two spaces, or "=" and two
// double quotes.
qsizetype findCleanupMark(QStringView part, qsizetype from)
{
    const qsizetype n = part.size();
    const auto at = [&](qsizetype i) {
        return (part[i] == u' ' && i + 1 < n && part[i + 1] == u' ')
            || (part[i] == u'=' && i + 2 < n && part[i + 1] == u'"' && part[i + 2] == u'"');
    };
    [[maybe_unused]] const auto screen = [](const char16_t *data, qsizetype i) {
#if defined(__SSE2__)
        const __m128i b0 = bytesAt(data, i), b1 = bytesAt(data, i + 1);
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i spaces =
            _mm_and_si128(_mm_cmpeq_epi8(b0, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(b1, _mm_set1_epi8(' ')));
        const __m128i empty =
            _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(b0, _mm_set1_epi8('=')), _mm_cmpeq_epi8(b1, quote)),
                          _mm_cmpeq_epi8(bytesAt(data, i + 2), quote));
        return unsigned(_mm_movemask_epi8(_mm_or_si128(spaces, empty)));
#else
        return 0xFFFFu;
#endif
    };
    return screenedSearch(part, from, n - 1, screen, at);
}

// Appends the tag [start, end) cleaned: an attribute's empty double-quoted value ("=" right before it)
// leaves its bare name where that stays apart from what follows, and a run of spaces between the attributes becomes one space. What stands inside
// a quoted value (values holds them, [start, end) each, in order) is copied as written.
void appendCleanedTag(QString &out, QStringView t, qsizetype tagStart, qsizetype tagEnd,
                      const std::vector<std::pair<qsizetype, qsizetype>> &values)
{
    const auto appendMarkup = [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i)
            if (t[i] != u' ' || out.back() != u' ')
                out += t[i];
    };
    qsizetype done = tagStart;
    for (const auto &[start, end] : values) {
        const bool emptyDoubleQuoted = start == end && start >= tagStart + 2 && t[start - 1] == u'"'
            && t[start - 2] == u'=' && end < tagEnd && t[end] == u'"';
        // The bare name must not run into what follows: a name right after the quote, or (after white
        // space) an "=" that it would take as its value.
        qsizetype next = end + 1;
        while (next < tagEnd && isHtmlSpace(t[next]))
            ++next;
        const bool apart = next < tagEnd && (next > end + 1 || t[next] == u'>' || t[next] == u'/') && t[next] != u'=';
        if (emptyDoubleQuoted && apart) {
            appendMarkup(done, start - 2);
            done = end + 1;
        } else {
            appendMarkup(done, start);
            out += t.sliced(start, end - start);
            done = end;
        }
    }
    appendMarkup(done, tagEnd);
}

} // namespace

// ---- log ----

void LogConversion(QStringList &log, const QString &type, const QString &message)
{
    log.append(type + QStringLiteral(": ") + message);
}

QString conversionSummaryText(const QStringList &log)
{
    if (log.isEmpty())
        return QStringLiteral("HTML5 conversion completed with no changes needed.");
    QString text = QStringLiteral("HTML5 Conversion Summary:") + kCrLf + kCrLf;
    for (const QString &entry : log)
        text += QStringLiteral("\u2022 ") + entry + kCrLf;
    return text;
}

void setConversionStepProbe(ConversionStepProbe probe)
{
    stepProbe() = std::move(probe);
}

void probeConversionStep(const QString &step)
{
    if (stepProbe())
        stepProbe()(step);
}

// ---- pipeline ----

Html5Conversion ConvertToHTML5(const QString &text, QStringList &log)
{
    const BufferRun run;
    try {
        log.clear();
        probeConversionStep(QStringLiteral("ConvertDoctype"));
        QString t = ConvertDoctype(text, log);
        probeConversionStep(QStringLiteral("EnsureHTML5Structure"));
        advance(t, EnsureHTML5Structure(t, log));
        probeConversionStep(QStringLiteral("ConvertDeprecatedElements"));
        advance(t, ConvertDeprecatedElements(std::move(t), log));
        probeConversionStep(QStringLiteral("RemoveDeprecatedAttributes"));
        advance(t, RemoveDeprecatedAttributes(std::move(t), log));
        probeConversionStep(QStringLiteral("AddSemanticSuggestions"));
        AddSemanticSuggestions(t, log);
        probeConversionStep(QStringLiteral("CleanupHTML5"));
        advance(t, CleanupHTML5(t, log));
        return {std::move(t), std::nullopt};
    } catch (...) {
        return {text, currentExceptionMessage()};
    }
}

QString ConvertDoctype(const QString &text, QStringList &log)
{
    const QStringView t(text);
    bool converted[kLegacyCount] = {};
    bool declared = false;
    QString out;
    qsizetype copied = 0;
    for (qsizetype i = indexOfIgnoringCase(t, u"<!DOCTYPE"); i >= 0; i = indexOfIgnoringCase(t, u"<!DOCTYPE", i + 1)) {
        declared = true;
        const int k = legacyDoctypeAt(t, i);
        if (k < 0)
            continue;
        const qsizetype gt = t.indexOf(u'>', i);
        if (gt < 0)
            break;
        if (copied == 0)
            out = takeBuffer(text.size());
        out += t.sliced(copied, i - copied);
        out += u"<!DOCTYPE html>";
        copied = gt + 1;
        converted[k] = true;
        i = gt;
    }
    for (int k = 0; k < kLegacyCount; ++k)
        if (converted[k])
            LogConversion(log, QStringLiteral("success"), kLegacyDoctypes[k].message);
    if (copied > 0) {
        out += t.sliced(copied);
        return out;
    }
    if (declared)
        return text;
    LogConversion(log, QStringLiteral("success"), QStringLiteral("Added HTML5 DOCTYPE declaration"));
    out = takeBuffer(text.size() + 17);
    out += u"<!DOCTYPE html>";
    out += lineEndOf(t);
    out += text;
    return out;
}

QString EnsureHTML5Structure(const QString &text, QStringList &log)
{
    // Every change is an insertion, or a head start tag written in lower case, at places found in the
    // text as given; the text is then built once.
    const QStringView t(text);
    std::vector<TagTextEdit> edits;
    const auto success = [&](const char *message) {
        LogConversion(log, QStringLiteral("success"), QLatin1String(message));
    };

    // The language of the first html start tag.
    const qsizetype html = findStartTag(t, u"html");
    if (html >= 0) {
        const qsizetype gt = t.indexOf(u'>', html);
        if (gt >= 0 && indexOfIgnoringCase(t.sliced(html, gt + 1 - html), u"lang") < 0) {
            edits.push_back({html + 5, html + 5, QStringLiteral(" lang=\"en\"")});
            success("Added lang attribute to html element");
        }
    }

    // The charset and viewport lines go after the head's start tag, only where no meta element declares
    // them; a page without a head gets one.
    const HeadScan head = scanHead(t);
    const QString eol = lineEndOf(t);
    QString lines;
    if (!head.declaresCharset)
        lines += eol + QStringLiteral("    <meta charset=\"UTF-8\">");
    if (!head.declaresViewport)
        lines += eol + QStringLiteral("    <meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">");
    if (!lines.isEmpty()) {
        if (head.headStart >= 0) {
            if (head.headEnd == head.headStart + 6) // "<HEAD>" is written in lower case
                edits.push_back({head.headStart, head.headEnd, QStringLiteral("<head>") + lines});
            else
                edits.push_back({head.headEnd, head.headEnd, lines});
        } else {
            const QString made = QStringLiteral("<head>") + lines + eol + QStringLiteral("</head>");
            if (head.htmlEnd >= 0)
                edits.push_back({head.htmlEnd, head.htmlEnd, eol + made});
            else if (head.doctypeEnd >= 0)
                edits.push_back({head.doctypeEnd, head.doctypeEnd, eol + made});
            else
                edits.push_back({0, 0, made + eol});
            success("Added head element");
        }
        if (!head.declaresCharset)
            success("Added UTF-8 charset declaration");
        if (!head.declaresViewport)
            success("Added responsive viewport meta tag");
    }

    if (edits.empty())
        return text;
    QString out = takeBuffer(text.size() + 160 * qsizetype(edits.size()));
    appendEdited(out, t, edits);
    return out;
}

QString ConvertDeprecatedElements(QString text, QStringList &log)
{
    // Which rules the text calls for, found in one pass. No rule writes markup that another rule looks
    // for, so a rule that does not apply to the text as given applies to none of the later texts either;
    // one that does is checked again once an earlier rule has rewritten the text.
    QString t = std::move(text);
    bool applies[std::size(kElementRules)] = {};
    const QStringView given(t);
    for (qsizetype i = findTagOf(given, ruleNameFirsts(), false); i >= 0;
         i = findTagOf(given, ruleNameFirsts(), false, i + 1)) {
        for (size_t r = 0; r < std::size(kElementRules); ++r) {
            const ElementRule &rule = kElementRules[r];
            if (applies[r] || !textAt(given, i + 1, rule.name))
                continue;
            const qsizetype after = i + 1 + rule.name.size();
            applies[r] = rule.prefixTest || (after < given.size() && (given[after] == u'>' || given[after] == u' '));
        }
    }
    bool rewritten = false;
    for (size_t r = 0; r < std::size(kElementRules); ++r) {
        const ElementRule &rule = kElementRules[r];
        if (!applies[r] || (rewritten && !ruleApplies(t, rule)))
            continue;
        bool rewrote = false;
        advance(t, rewriteElement(t, rule, rewrote));
        if (!rewrote)
            continue;
        rewritten = true;
        LogConversion(log, QStringLiteral("success"), rule.message.toString());
    }
    return t;
}

QString ReplaceTagWithAttributes(const QString &text, QStringView oldName, QStringView newNameText)
{
    const QStringView t(text);
    const QString pattern = QLatin1Char('<') + oldName.toString() + QLatin1Char(' ');
    QString out;
    qsizetype copied = 0;
    for (qsizetype i = indexOfIgnoringCase(t, pattern); i >= 0; i = indexOfIgnoringCase(t, pattern, copied)) {
        const qsizetype gt = t.indexOf(u'>', i);
        if (gt < 0)
            break;
        if (out.isEmpty())
            out.reserve(text.size() + text.size() / 16);
        out += t.sliced(copied, i - copied);
        // No end tag to rewrite here: pass one that cannot occur.
        appendRenamedTag(out, t.sliced(i, gt + 1 - i), oldName, newNameText, {});
        copied = gt + 1;
    }
    if (copied == 0)
        return text;
    out += t.sliced(copied);
    return out;
}

QString RemoveDeprecatedAttributes(QString text, QStringList &log)
{
    // One walk over the tags, as the page's parser reads them: text, comments and raw text hold none, and svg
    // and MathML elements are not HTML's. A stack of the open tables brings each cell what its own table gives
    // it.
    const QStringView t(text);
    const LazyAlignedContent content(t);
    AttributeTally tally;
    std::vector<OpenTable> tables;
    std::vector<HtmlAttribute> attributes; // of the tag being read, its memory reused
    QString out;
    bool writing = false;
    qsizetype copied = 0;
    PageTokens tokens(t);
    HtmlToken token;
    while (tokens.next(token)) {
        if (!token.isTag() || tokens.inForeignContent())
            continue;
        const bool start = token.kind == HtmlToken::Kind::StartTag;
        const LowerName name(tokens.name(token));
        if (name == u"svg" || name == u"math")
            continue;
        if (!start) {
            if (name == u"table" && !tables.empty())
                tables.pop_back();
            else if (isOneOf(name, {u"td", u"th", u"caption"}) && !tables.empty())
                tables.back().inCell = false;
            continue;
        }
        OpenTable scratch;
        OpenTable *own = &scratch;
        QString cellDeclarations;
        if (name == u"table") {
            if (!tables.empty() && !tables.back().inCell)
                tables.pop_back(); // a table begun outside any cell ends the one it stands in
            tables.emplace_back();
            own = &tables.back();
        } else if (!tables.empty()) {
            if (isOneOf(name, {u"td", u"th"}))
                cellDeclarations = tables.back().cellDeclarations;
            if (isOneOf(name, {u"td", u"th", u"caption"}))
                tables.back().inCell = true;
            else if (isOneOf(name, {u"tr", u"tbody", u"thead", u"tfoot"}))
                tables.back().inCell = false;
        }
        const qsizetype nameLength = PageTokens::nameLength(token);
        if (cellDeclarations.isEmpty() && token.end - token.start <= nameLength + 2)
            continue; // no attributes
        const QStringView tag = t.sliced(token.start, token.end - token.start);
        attributesOf(tag, nameLength, attributes);
        const StartTag s{tag, name, attributes, content, token.start};
        const auto rewritten = rewriteStartTag(s, nameLength, own, cellDeclarations, tally);
        if (!rewritten)
            continue;
        if (!writing) {
            // Cells that gain their table's padding grow most: a legacy page's layout tables, a fifth.
            out = takeBuffer(text.size() + text.size() / 4);
            writing = true;
        }
        out += t.sliced(copied, token.start - copied);
        out += *rewritten;
        copied = token.end;
    }
    logAttributeTally(log, tally);
    if (!writing)
        return text;
    out += t.sliced(copied);
    return out;
}

void AddSemanticSuggestions(const QString &text, QStringList &log)
{
    const QStringView t(text);
    const auto attribute = [&](QStringView value) {
        return indexOfIgnoringCase(t, QStringLiteral("id=\"") + value.toString()) >= 0
            || indexOfIgnoringCase(t, QStringLiteral("class=\"") + value.toString()) >= 0;
    };
    const auto info = [&](const char *message) { LogConversion(log, QStringLiteral("info"), QLatin1String(message)); };
    if (attribute(u"header\""))
        info("Consider replacing header div with <header> element");
    if (attribute(u"footer\""))
        info("Consider replacing footer div with <footer> element");
    if (attribute(u"nav"))
        info("Consider replacing navigation div with <nav> element");
    if (indexOfIgnoringCase(t, u"sidebar") >= 0)
        info("Consider using <aside> for sidebar content");
    if (indexOfIgnoringCase(t, u"article") >= 0)
        info("Consider using <article> for article content");
}

QString CleanupHTML5(const QString &text, QStringList &log)
{
    // Only tags are cleaned: text, comments, raw text (scripts, styles, text areas, titles) and attribute
    // values stay as written. A tag is rewritten only when it holds a mark; the next mark in the text is
    // looked for ahead of the tags, each stretch searched once.
    // Tags are read as the page's parser reads them (markup::HtmlTokenizer): inside svg and math a script
    // or style holds markup, so "<!</script>" there is a comment, not an end tag.
    const QStringView t(text);
    QString out;
    qsizetype copied = 0;
    qsizetype mark = findCleanupMark(t, 0);
    HtmlTokenizer tokenizer(t);
    HtmlToken token;
    std::vector<std::pair<qsizetype, qsizetype>> values;
    while (mark >= 0 && tokenizer.next(token)) {
        if (!token.isTag())
            continue;
        if (mark < token.start && (mark = findCleanupMark(t, token.start)) < 0)
            break;
        if (mark >= token.end)
            continue;
        values.clear();
        for (const HtmlAttribute &a : tagAttributes(t, token)) {
            const bool quoted = a.hasValue && a.valueStart > token.start && a.end > a.valueEnd
                && (t[a.valueStart - 1] == u'"' || t[a.valueStart - 1] == u'\'');
            if (quoted)
                values.push_back({a.valueStart, a.valueEnd});
        }
        if (copied == 0)
            out = takeBuffer(text.size());
        out += t.sliced(copied, token.start - copied);
        appendCleanedTag(out, t, token.start, token.end, values);
        copied = token.end;
    }
    LogConversion(log, QStringLiteral("success"), QStringLiteral("Cleaned up HTML structure"));
    if (copied == 0)
        return text;
    out += t.sliced(copied);
    if (out != text)
        return out;
    giveBuffer(std::move(out));
    return text;
}

qsizetype CountOccurrences(QStringView text, QStringView search)
{
    if (search.isEmpty())
        return 0;
    qsizetype count = 0;
    for (qsizetype p = indexOfIgnoringCase(text, search); p >= 0;
         p = indexOfIgnoringCase(text, search, p + search.size()))
        ++count;
    return count;
}

QString html5StructureStatus(const QString &text)
{
    bool doctype = false, html = false, head = false, body = false;
    for (const QStringView line : QStringView(text).split(u'\n')) {
        const QString l = line.trimmed().toString().toLower();
        doctype = doctype || l.contains(QLatin1String("<!doctype html"));
        html = html || l.contains(QLatin1String("<html"));
        head = head || l.contains(QLatin1String("<head"));
        body = body || l.contains(QLatin1String("<body"));
    }
    QStringList missing;
    if (!doctype)
        missing << QStringLiteral("Missing HTML5 DOCTYPE declaration");
    if (!html)
        missing << QStringLiteral("Missing <html> element");
    if (!head)
        missing << QStringLiteral("Missing <head> element");
    if (!body)
        missing << QStringLiteral("Missing <body> element");
    if (missing.isEmpty())
        return QStringLiteral("HTML5 document structure is valid");
    return QStringLiteral("HTML5 Validation: ") + missing.join(QStringLiteral("; "));
}
