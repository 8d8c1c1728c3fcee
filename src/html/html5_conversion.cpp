#include "html/html5_conversion.h"

#include "html/html5_conversion_css.h"
#include "html/html5_conversion_sheets.h"

#include "markup/html_tokens.h"
#include "markup/markup_text.h"
#include "markup/tag_attributes.h"
#include "markup/tag_scan.h"
#include "memory/buffer_pool.h"
#include "platform/errors.h"

#include <QColor>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

using namespace html5css;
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

// The quoted public identifier of the declaration at i ("<!DOCTYPE", "html", "PUBLIC" and the identifier,
// separated by white space), if it has one.
std::optional<QStringView> publicIdAt(QStringView t, qsizetype i)
{
    qsizetype p = i + 9; // "<!DOCTYPE"
    qsizetype q = skipSpaces(t, p);
    if (q == p || !textAt(t, q, u"html"))
        return std::nullopt;
    p = q + 4;
    q = skipSpaces(t, p);
    if (q == p || !textAt(t, q, u"public"))
        return std::nullopt;
    p = skipSpaces(t, q + 6);
    if (p >= t.size() || (t[p] != u'"' && t[p] != u'\''))
        return std::nullopt;
    const qsizetype close = t.indexOf(t[p], p + 1);
    if (close < 0)
        return std::nullopt;
    return t.sliced(p + 1, close - p - 1);
}

// How the log names a document type by its public identifier: the name of its DTD ("HTML 4.0
// Transitional" of "-//W3C//DTD HTML 4.0 Transitional//EN"), else the identifier.
QString doctypeName(QStringView id)
{
    const qsizetype dtd = indexOfIgnoringCase(id, u"//DTD ");
    if (dtd >= 0) {
        const qsizetype end = id.indexOf(u"//", dtd + 6);
        const QStringView name = id.sliced(dtd + 6, (end < 0 ? id.size() : end) - dtd - 6).trimmed();
        if (!name.isEmpty())
            return name.toString();
    }
    return id.toString();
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

// The rendering mode of a document type declaration [start, end): the quoted public identifier after
// "PUBLIC", and whether a system identifier follows it.
RenderingMode doctypeMode(QStringView d)
{
    qsizetype p = 9; // "<!DOCTYPE"
    p = skipSpaces(d, p);
    if (!textAt(d, p, u"html") || (p + 4 < d.size() && !isHtmlSpace(d[p + 4]) && d[p + 4] != u'>'))
        return RenderingMode::Quirks;
    p = skipSpaces(d, p + 4);
    if (!textAt(d, p, u"public"))
        return RenderingMode::NoQuirks; // "<!DOCTYPE html>", or one with a system identifier alone
    p = skipSpaces(d, p + 6);
    if (p >= d.size() || (d[p] != u'"' && d[p] != u'\''))
        return RenderingMode::NoQuirks;
    const qsizetype close = d.indexOf(d[p], p + 1);
    if (close < 0)
        return RenderingMode::Quirks;
    const QString id = d.sliced(p + 1, close - p - 1).toString().toLower();
    const qsizetype after = skipSpaces(d, close + 1);
    const bool systemId = after < d.size() && (d[after] == u'"' || d[after] == u'\'');
    const auto starts = [&](const char *prefix) { return id.startsWith(QLatin1String(prefix)); };
    if (starts("-//w3c//dtd xhtml 1.0 transitional//") || starts("-//w3c//dtd xhtml 1.0 frameset//"))
        return RenderingMode::LimitedQuirks;
    if (starts("-//w3c//dtd html 4.01 transitional//") || starts("-//w3c//dtd html 4.01 frameset//"))
        return systemId ? RenderingMode::LimitedQuirks : RenderingMode::Quirks;
    static const char *const kQuirksPrefixes[] = {"-//w3c//dtd html 4.0 transitional//",
                                                  "-//w3c//dtd html 4.0 frameset//",
                                                  "-//w3c//dtd html 3",
                                                  "-//w3c//dtd html experimental",
                                                  "-//w3o//dtd w3 html",
                                                  "-//ietf//dtd html",
                                                  "-//netscape comm. corp.//",
                                                  "-//microsoft//dtd internet explorer",
                                                  "-//sq//dtd html 2.0",
                                                  "-//spyglass//",
                                                  "-//o'reilly and associates//",
                                                  "-//softquad",
                                                  "-//webtechs//",
                                                  "-//advasoft ltd//",
                                                  "-//as//dtd html",
                                                  "-//metrius//",
                                                  "-//sun microsystems",
                                                  "+//silmaril//",
                                                  "-//w3c//dtd w3 html",
                                                  "-//w3c//dtd html 2.0"};
    for (const char *prefix : kQuirksPrefixes)
        if (starts(prefix))
            return RenderingMode::Quirks;
    if (id == u"html" || id == u"-/w3c/dtd html 4.0 transitional/en" || id == u"-//w3o//dtd w3 html strict 3.0//en//")
        return RenderingMode::Quirks;
    return RenderingMode::NoQuirks;
}

// ---- reading tags ----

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
    // The next start or end tag outside svg and math, passing the other tokens; false at the end.
    bool nextHtmlTag(HtmlToken &token)
    {
        while (next(token))
            if (token.isTag() && !m_inForeign)
                return true;
        return false;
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
    qsizetype doctypeEnd = -1;     // just past the document type
    qsizetype htmlEnd = -1;        // just past the first html start tag
    qsizetype headStart = -1;      // the first head start tag: its "<"
    qsizetype headEnd = -1;        // and just past its ">"
    qsizetype headClose = -1;      // where the head ends: its end tag's or the body's start tag's "<"
    qsizetype headBreak = -1;      // the first text or element in the head that the parser takes as the body's
                                   // start (an <xml> island), which ends the head there
    qsizetype legacyRulesEnd = -1; // the "}" that ends the legacy layer an earlier conversion wrote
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
        if (scan.headStart >= 0 && scan.headBreak < 0 && token.kind == HtmlToken::Kind::Text
            && token.textKind == HtmlToken::TextKind::Data
            && !std::all_of(t.begin() + token.start, t.begin() + token.end, isHtmlSpace))
            scan.headBreak = token.start;
        // A tag the text ends inside is none: the rest of the text is that tag.
        if (!token.isTag() || tokens.inForeignContent())
            continue;
        const QStringView name = tokens.name(token);
        if (scan.headStart >= 0 && scan.headBreak < 0 && token.kind == HtmlToken::Kind::StartTag
            && !isOneOf(LowerName(name),
                        {u"html", u"head", u"body", u"base", u"basefont", u"bgsound", u"link", u"meta", u"title",
                         u"noscript", u"script", u"style", u"template"}))
            scan.headBreak = token.start;
        if (token.kind == HtmlToken::Kind::EndTag) {
            if (equalsIgnoringCase(name, u"head")) {
                scan.headClose = token.start;
                break;
            }
            continue;
        }
        const QStringView tag = t.sliced(token.start, token.end - token.start);
        if (equalsIgnoringCase(name, u"body")) {
            scan.headClose = token.start;
            break;
        } else if (equalsIgnoringCase(name, u"html")) {
            if (scan.htmlEnd < 0)
                scan.htmlEnd = token.end;
        } else if (equalsIgnoringCase(name, u"head")) {
            if (scan.headStart < 0) {
                scan.headStart = token.start;
                scan.headEnd = token.end;
            }
        } else if (equalsIgnoringCase(name, u"style")) {
            // A style sheet whose text is the legacy layer alone: an earlier conversion's.
            HtmlToken text;
            if (scan.legacyRulesEnd < 0 && tokens.next(text) && text.kind == HtmlToken::Kind::Text) {
                const QStringView css = t.sliced(text.start, text.end - text.start);
                if (css.trimmed().startsWith(u"@layer legacy {") && css.trimmed().endsWith(u'}'))
                    scan.legacyRulesEnd = text.start + css.lastIndexOf(u'}');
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
// it as a presentational attribute (the width of an image) is left alone (html5_conversion_css.cpp, attribute
// by attribute). The declarations go to a class of the head's style sheet, in a layer below the page's own
// style sheets, where the attributes stood too.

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
    while (tokens.nextHtmlTag(token)) {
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

// Edits a start tag: the attributes of removed taken out with the white space before them, and an attribute
// named name made with value (unless it is empty): where the first removed attribute stood, else right after
// the tag's name (afterName) or before the tag's end.
void placeAttribute(std::vector<TagTextEdit> &edits, QStringView tag, qsizetype nameLength,
                    const std::vector<HtmlAttribute> &attributes, const std::vector<size_t> &removed, QStringView name,
                    const QString &value, bool afterName)
{
    bool placed = value.isEmpty();
    const QString made = u' ' + name.toString() + QStringLiteral("=\"") + quotedValue(value) + u'"';
    if (!placed && afterName) {
        edits.push_back({1 + nameLength, 1 + nameLength, made});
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
            // The new attribute stands where they stood, apart from what follows them (after its quoted
            // value nothing is taken as a value).
            const bool touching = removal.to < tag.size() && !isHtmlSpace(tag[removal.to]) && tag[removal.to] != u'>';
            edits.push_back({removal.from, removal.to, made + (touching ? QStringLiteral(" ") : QString())});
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
        edits.push_back({at, at, made});
    }
}

// The tag with its edits made; added is about how many characters they add.
QString editedTag(QStringView tag, std::vector<TagTextEdit> &edits, qsizetype added)
{
    QString out;
    out.reserve(tag.size() + added + 16);
    appendEdited(out, tag, edits);
    return out;
}

// The start tag with the attributes of removed taken out and classes added to its class attribute.
QString reclassedTag(QStringView tag, qsizetype nameLength, const std::vector<HtmlAttribute> &attributes,
                     const std::vector<size_t> &removed, const QString &classes, QStringView newName = {})
{
    std::vector<TagTextEdit> edits;
    if (!newName.isEmpty())
        edits.push_back({1, 1 + nameLength, newName.toString()});
    const HtmlAttribute *existing = findIn(tag, attributes, u"class");
    QString made = classes;
    if (existing && !classes.isEmpty()) {
        const QString value = valueText(tag, *existing);
        const QString joined = trimmedHtml(value).isEmpty() ? classes : value + QLatin1Char(' ') + classes;
        const QChar quote = existing->valueStart > 0 ? tag[existing->valueStart - 1] : QChar();
        const QString written = quote == u'\'' && !joined.contains(u'\'')
            ? QStringLiteral("'") + joined + u'\''
            : QStringLiteral("\"") + quotedValue(joined) + u'"';
        edits.push_back(
            {existing->nameStart, existing->end, attributeName(tag, *existing).toString() + u'=' + written});
        made.clear();
    }
    placeAttribute(edits, tag, nameLength, attributes, removed, u"class", made, false);
    return editedTag(tag, edits, classes.size());
}

// ---- the attributes, element by element ----

// Obsolete attributes that draw nothing: named in the log with their count, left as written.
struct ObsoleteAttribute {
    QStringView element, attribute;
};
constexpr ObsoleteAttribute kObsoleteAttributes[] = {{u"table", u"summary"},   {u"table", u"datapagesize"},
                                                     {u"a", u"name"},          {u"a", u"charset"},
                                                     {u"a", u"coords"},        {u"a", u"shape"},
                                                     {u"a", u"rev"},           {u"a", u"urn"},
                                                     {u"a", u"methods"},       {u"link", u"charset"},
                                                     {u"link", u"rev"},        {u"link", u"target"},
                                                     {u"link", u"urn"},        {u"link", u"methods"},
                                                     {u"area", u"nohref"},     {u"head", u"profile"},
                                                     {u"html", u"version"},    {u"meta", u"scheme"},
                                                     {u"script", u"language"}, {u"script", u"event"},
                                                     {u"script", u"for"},      {u"img", u"longdesc"},
                                                     {u"img", u"lowsrc"},      {u"img", u"name"},
                                                     {u"iframe", u"longdesc"}, {u"td", u"axis"},
                                                     {u"th", u"axis"},         {u"td", u"abbr"},
                                                     {u"td", u"scope"},        {u"object", u"archive"},
                                                     {u"object", u"classid"},  {u"object", u"code"},
                                                     {u"object", u"codebase"}, {u"object", u"codetype"},
                                                     {u"object", u"declare"},  {u"object", u"standby"},
                                                     {u"param", u"type"},      {u"param", u"valuetype"}};

// What the step did, attribute by attribute.
struct AttributeTally {
    int converted[AttributeCount] = {};
    int removed[AttributeCount] = {};
    int kept[AttributeCount] = {};
};

// The start tag with its presentational attributes turned into declarations (after the cell declarations
// its table gives it); nothing when it stays as it is. table is the tag's own entry for a table, else the
// table it stands in.
// The style sheet the attribute step writes into the head. The converted declarations are rules of classes
// in a cascade layer, which every rule of the page's own style sheets beats, as they beat the attributes;
// a style attribute still wins over them. The rendering mode's rules stand in the same layer: the engine
// had them below the page's rules too.
class LegacySheet {
public:
    // A sheet for the page t: its classes are numbered on past the highest legacy-N the page holds, so that
    // what an earlier conversion wrote keeps its meaning, and a rule of the earlier layer is not written
    // twice.
    explicit LegacySheet(QStringView t, const HeadScan &head) : m_next(highestLegacyNumber(t) + 1)
    {
        if (head.legacyRulesEnd >= 0) {
            const qsizetype open = t.lastIndexOf(u"@layer legacy {", head.legacyRulesEnd);
            m_earlier = t.sliced(open, head.legacyRulesEnd - open);
        }
    }
    // The class of an element with these declarations of its own and for its own cells (a table's).
    QString classFor(const QString &own, const QString &cells)
    {
        const QString key = own + u'\n' + cells;
        auto found = m_classes.constFind(key);
        if (found == m_classes.constEnd()) {
            const QString name = QStringLiteral("legacy-%1").arg(m_next++);
            found = m_classes.insert(key, name);
            if (!own.isEmpty())
                m_rules << QStringLiteral(".%1 { %2 }").arg(name, own);
            if (!cells.isEmpty())
                m_rules << QStringLiteral(".%1 > * > tr > :is(td, th) { %2 }").arg(name, cells);
        }
        return *found;
    }
    // A rule of its own, written once.
    void addRule(const QString &rule)
    {
        if (!m_added.contains(rule) && !m_earlier.contains(rule)) {
            m_added.insert(rule);
            m_rules << rule;
        }
    }
    bool isEmpty() const { return m_rules.isEmpty(); }
    // What goes into the page: its rules, each ended by eol, into the layer an earlier conversion wrote
    // (join), else a style element of their own (its lines ended by eol), before what follows it (first) or
    // after what stands before it.
    QString insertion(const QString &eol, bool join, bool first) const
    {
        QString rules;
        for (const QString &rule : m_rules)
            rules += rule + eol;
        if (join)
            return rules;
        const QString element = QStringLiteral("<style>") + eol + QStringLiteral("@layer legacy {") + eol + rules + u'}'
            + eol + QStringLiteral("</style>");
        return first ? element + eol : eol + element;
    }

    // The highest n of a name legacy-n in the text, or 0.
    static int highestLegacyNumber(QStringView t)
    {
        int highest = 0;
        for (qsizetype p = t.indexOf(u"legacy-"); p >= 0; p = t.indexOf(u"legacy-", p + 7)) {
            qsizetype q = p + 7;
            int n = 0;
            while (q < t.size() && isAsciiDigit(t[q]) && n < 100000000)
                n = n * 10 + (t[q++].unicode() - '0');
            if (q > p + 7)
                highest = std::max(highest, n);
        }
        return highest;
    }

private:
    int m_next;
    QStringView m_earlier;             // the rules of the earlier layer
    QHash<QString, QString> m_classes; // by their declarations
    QSet<QString> m_added;
    QStringList m_rules;
};

// Where the legacy sheet goes in the page: into the layer an earlier conversion wrote, else in the head,
// before its end (or the body), else after its start tag, else after the html start tag or the document
// type, else in front.
struct SheetPlace {
    qsizetype at;
    bool join;  // into the earlier layer
    bool first; // before what follows
};

SheetPlace sheetPlace(const HeadScan &head)
{
    if (head.legacyRulesEnd >= 0)
        return {head.legacyRulesEnd, true, true};
    const qsizetype at =
        head.headStart >= 0 && head.headBreak >= 0 && (head.headClose < 0 || head.headBreak < head.headClose)
        ? head.headBreak
        : head.headStart >= 0 && head.headClose >= 0 ? head.headClose
        : head.headStart >= 0                        ? head.headEnd
        : head.htmlEnd >= 0                          ? head.htmlEnd
        : head.doctypeEnd >= 0                       ? head.doctypeEnd
                                                     : 0;
    return {at, false, at == 0 || (head.headStart >= 0 && (head.headClose >= 0 || head.headBreak >= 0))};
}

// The classes a table cell gets when no text of its own stands in its line, and their rules: in quirks and
// limited quirks mode such a line is as high as its images, with no room under them for the letters of a
// line of text, or as high as the text of its one inline element in that element's font, as a block of
// it is.
const QString kImageLineClass = QStringLiteral("legacy-image-line");
// An image that does not load shows its text in its place: in a font of its own.
const QString kImageLineRules[] = {
    QStringLiteral(
        ".legacy-image-line, .legacy-image-line :not(img) { font-size: 0 !important; line-height: 0 !important; }"),
    QStringLiteral(".legacy-image-line img { font-size: medium; line-height: normal; }")};
const QString kTextLineClass = QStringLiteral("legacy-text-line");
// A cell of lines of inline elements ignores its own line height, and an inline element without text of
// its own takes none either: the cell's line height is 0, and the elements that hold text have theirs.
// Nothing's display, box, margins or padding changes.
const QString kTextLineRules[] = {QStringLiteral(".legacy-text-line { line-height: 0 !important; }"),
                                  QStringLiteral(".legacy-text-line .legacy-line-text { line-height: normal; }")};
const QString kLineTextClass = QStringLiteral("legacy-line-text");
// A block whose first line is made of inline elements up to a line break right after them, and whose later
// lines have text of their own: only its first line ignores the block's line height.
const QString kFirstLineClass = QStringLiteral("legacy-first-line");
const QString kFirstLineRules[] = {QStringLiteral(".legacy-first-line::first-line { line-height: 0; }"),
                                   QStringLiteral(".legacy-first-line .legacy-line-text { line-height: normal; }")};

// What quirks mode draws otherwise, as far as CSS can say it, each for the elements it is about: the default
// margins at the top of the body and of table cells and a paragraph's at the bottom of a cell, the fonts of
// tables,
// the bottom margin of forms and the sizing of text fields.
struct QuirksRule {
    std::initializer_list<QStringView> elements; // a page with none of them needs no rule
    const char *rule;
    const char *described;
};
const QuirksRule kQuirksRules[] = {
    {{u"p", u"h1", u"h2", u"h3", u"h4", u"h5", u"h6", u"blockquote", u"ul", u"ol", u"dl", u"menu", u"dir", u"pre",
      u"listing", u"xmp", u"plaintext"},
     ":is(body, td, th) > :is(p, h1, h2, h3, h4, h5, h6, blockquote, ul, ol, dl, menu, dir, pre, listing, xmp, "
     "plaintext):first-child:not(.legacy-after-text), :is(body, td, th) > :is(div, span, a, strong, em, code, del, "
     "small, sub, sup, nobr, font, b, i, u, s, strike, tt, big):first-child:not(.legacy-after-text) > :is(p, h1, h2, "
     "h3, h4, h5, h6, blockquote, ul, ol, dl, menu, dir, pre, listing, xmp, plaintext):first-child { margin-top: 0; }\n"
     ":is(td, th) > :is(p, pre, listing, xmp, plaintext):last-child, :is(td, th) > :is(div, span, a, strong, em, "
     "code, del, small, sub, sup, nobr, font, b, i, u, s, strike, tt, big):last-child > :is(p, pre, listing, xmp, "
     "plaintext):last-child { margin-bottom: 0; }",
     "the margins at the top of the body and of table cells and at the bottom of a cell's last paragraph"},
    {{u"table"},
     "table { font-size: medium; font-weight: normal; font-style: normal; font-variant: normal; line-height: normal; "
     "white-space: normal; text-align: start; }",
     "the fonts of tables"},
    {{u"form"}, "form { margin-bottom: 1em; }", "the bottom margin of forms"},
    {{u"input", u"textarea"},
     "input:not([type=\"image\" i]), textarea { box-sizing: border-box; }",
     "the sizing of text fields"},
};

// A block that is its cell's or the body's first element but has text before it: quirks mode kept its top
// margin, which :first-child cannot tell.
const QString kAfterTextClass = QStringLiteral("legacy-after-text");

// What the former rendering mode adds to a start tag.
struct ModeChange {
    QString declarations; // of its own
    const QString *lineClass = nullptr;
    bool afterText = false; // kAfterTextClass
};

// The start tag with its presentational attributes taken out and a class of the sheet given for their
// declarations (and for those of the former rendering mode); nothing when it stays as it is. table is the
// tag's own entry for a table, else the table it stands in.
std::optional<QString> rewriteStartTag(const StartTag &s, qsizetype nameLength, OpenTable *table,
                                       const ModeChange &mode, AttributeTally &tally, LegacySheet &sheet)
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
            if (!change.rule.isEmpty())
                sheet.addRule(change.rule);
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
    for (const QString &d : ownDeclarations)
        if (!d.isEmpty())
            declarations << d;
    if (!mode.declarations.isEmpty())
        declarations << mode.declarations;
    const QString cells = s.element == u"table" ? table->cellDeclarations.trimmed() : QString();
    if (taken.empty() && declarations.isEmpty() && cells.isEmpty() && !mode.lineClass && !mode.afterText)
        return std::nullopt;
    QStringList classes;
    if (mode.afterText)
        classes << kAfterTextClass;
    if (!declarations.isEmpty() || !cells.isEmpty())
        classes << sheet.classFor(declarations.join(u' '), cells);
    if (mode.lineClass == &kImageLineClass) {
        classes << kImageLineClass;
        for (const QString &rule : kImageLineRules)
            sheet.addRule(rule);
    } else if (mode.lineClass == &kFirstLineClass) {
        classes << kFirstLineClass;
        for (const QString &rule : kFirstLineRules)
            sheet.addRule(rule);
    } else if (mode.lineClass == &kTextLineClass) {
        classes << kTextLineClass;
        for (const QString &rule : kTextLineRules)
            sheet.addRule(rule);
    } else if (mode.lineClass) {
        classes << *mode.lineClass; // the rules came with the block it stands in
    }
    return reclassedTag(s.tag, nameLength, s.attributes, taken, classes.join(u' '));
}

// n and the word for one or for more.
QString counted(qsizetype n, const char *one, const char *more)
{
    return QString::number(n) + u' ' + QLatin1String(n == 1 ? one : more);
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

// The CSS keyword of a legacy font size: "1" to "7", or "+n" and "-n" from 3, kept within 1 to 7. In
// monospace text on a quirks page the two smallest sizes drew what xx-small and x-small draw there now.
std::optional<QString> legacyFontSize(QStringView raw, bool quirksMonospace = false)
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
    if (quirksMonospace && size <= 2)
        return size == 1 ? QStringLiteral("xx-small") : QStringLiteral("x-small");
    static const QString kKeywords[] = {
        QStringLiteral("x-small"), QStringLiteral("small"),    QStringLiteral("medium"),   QStringLiteral("large"),
        QStringLiteral("x-large"), QStringLiteral("xx-large"), QStringLiteral("xxx-large")};
    return kKeywords[size - 1];
}

// The declarations of a font element's color, face and size, in that order. Every one of the three
// attributes is taken out (into taken), with or without a declaration: on a span none would mean anything.
QString fontDeclarations(QStringView tag, const std::vector<HtmlAttribute> &attributes, std::vector<size_t> &taken,
                         bool quirksMonospace)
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
        } else if (const auto keyword = legacyFontSize(raw, quirksMonospace)) {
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

// How a rule writes a start tag.
enum class OpeningTag {
    Renamed, // the new name in front of the attributes as written
    Styled,  // the new name, and the rule's declarations first in its style attribute
    Centred, // a div whose style centres what it holds
    Font,    // a span whose style holds what the font's color, face and size drew
};

struct ElementRule {
    QStringView name;
    QStringView newName;
    QStringView declarations; // of a Styled rule
    QStringView described;    // how the log names what it became
    OpeningTag opening = OpeningTag::Renamed;
};

const ElementRule kElementRules[] = {
    {u"center", u"div", u"", u"styled <div>", OpeningTag::Centred},
    {u"font", u"span", u"", u"<span>", OpeningTag::Font},
    {u"b", u"strong", u"", u"<strong>"},
    {u"i", u"em", u"", u"<em>"},
    {u"u", u"span", u"text-decoration: underline;", u"styled <span>", OpeningTag::Styled},
    {u"strike", u"del", u"", u"<del>"},
    {u"s", u"del", u"", u"<del>"},
    {u"tt", u"code", u"", u"<code>"},
    {u"big", u"span", u"font-size: larger;", u"styled <span>", OpeningTag::Styled},
};

const ElementRule *elementRule(QStringView lowerName)
{
    for (const ElementRule &rule : kElementRules)
        if (rule.name == lowerName)
            return &rule;
    return nullptr;
}

// The declaration of a center element: the engine's keyword also centres the tables and narrow blocks in it.
QString centreDeclaration(const LazyAlignedContent &content, qsizetype tagStart, int &engineKeywords)
{
    if (!content.holdsPlacedBlock(tagStart))
        return QStringLiteral("text-align: center;");
    ++engineKeywords;
    return QStringLiteral("text-align: -webkit-center;");
}

// A start tag as the rule writes it: the attributes as written, only the name changed, or a class of the
// legacy sheet added for the rule's declarations (a style attribute, and every rule of the page's own style
// sheets, still win over them).
void appendStartTag(QString &out, QStringView tag, qsizetype nameLength, const ElementRule &rule,
                    const LazyAlignedContent &content, qsizetype tagStart, int &engineKeywords, LegacySheet &sheet,
                    bool quirksMonospace)
{
    if (rule.opening == OpeningTag::Renamed) {
        out += u'<';
        out += rule.newName;
        out += tag.sliced(1 + nameLength);
        return;
    }
    const std::vector<HtmlAttribute> attributes = attributesOf(tag, nameLength);
    std::vector<size_t> taken;
    const QString declarations = rule.opening == OpeningTag::Font
        ? fontDeclarations(tag, attributes, taken, quirksMonospace)
        : rule.opening == OpeningTag::Centred ? centreDeclaration(content, tagStart, engineKeywords)
                                              : rule.declarations.toString();
    const QString classes = declarations.isEmpty() ? QString() : sheet.classFor(declarations, QString());
    out += reclassedTag(tag, nameLength, attributes, taken, classes, rule.newName);
}

QString elementCount(int n, QStringView name)
{
    return QStringLiteral("%1 <%2> element%3").arg(n).arg(name).arg(n == 1 ? "" : "s");
}

// The elements obsolete in HTML5 that no rule rewrites: named in the log with their count.
constexpr QStringView kObsoleteElements[] = {
    u"acronym", u"applet",   u"basefont",  u"bgsound", u"blink",    u"dir",      u"frame",  u"frameset",
    u"isindex", u"keygen",   u"listing",   u"marquee", u"menuitem", u"multicol", u"nextid", u"nobr",
    u"noembed", u"noframes", u"plaintext", u"rb",      u"rtc",      u"spacer",   u"xmp"};

// ---- clean-up ----

// The first place at or after from where the clean-up may change something: two spaces.
qsizetype findCleanupMark(QStringView part, qsizetype from)
{
    const qsizetype n = part.size();
    const auto at = [&](qsizetype i) { return part[i] == u' ' && i + 1 < n && part[i + 1] == u' '; };
    [[maybe_unused]] const auto screen = [](const char16_t *data, qsizetype i) {
#if defined(__SSE2__)
        const __m128i b0 = bytesAt(data, i), b1 = bytesAt(data, i + 1);
        const __m128i spaces =
            _mm_and_si128(_mm_cmpeq_epi8(b0, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(b1, _mm_set1_epi8(' ')));
        return unsigned(_mm_movemask_epi8(spaces));
#else
        return 0xFFFFu;
#endif
    };
    return screenedSearch(part, from, n - 1, screen, at);
}

// Appends the tag [start, end) cleaned: a run of spaces between the attributes becomes one space. What stands
// inside a quoted value (values holds them, [start, end) each, in order) is copied as written, an empty one
// with its "=" and quotes too.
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
        appendMarkup(done, start);
        out += t.sliced(start, end - start);
        done = end;
    }
    appendMarkup(done, tagEnd);
}

// A table cell or other block whose one line no text of its own stands in: in quirks and limited quirks
// mode the line is as high as what stands in it (a cell's images, or the text of its inline elements in
// their own font), without the room a line of the block's own font takes.
struct LineCell {
    qsizetype position;        // the block's start tag
    bool imagesOnly;           // no text at all
    bool cell = true;          // a table cell
    bool item = false;         // a list item, whose first line is a division's or heading's
    bool superscripts = false; // all its text stands in superscripts
    bool firstLine = false;    // only its first line, up to a line break, is made of inline elements
    bool operator<(const LineCell &other) const { return position < other.position; }
};

bool isPhrasing(QStringView name)
{
    return isOneOf(name,
                   {u"a",     u"span", u"font", u"strong", u"em",      u"b",      u"i",   u"code", u"tt",  u"del",
                    u"small", u"big",  u"nobr", u"u",      u"s",       u"strike", u"sub", u"sup",  u"kbd", u"samp",
                    u"var",   u"cite", u"dfn",  u"abbr",   u"acronym", u"q",      u"ins", u"label"});
}

// The blocks whose lines are made of inline elements: table cells, list items, terms and descriptions,
// paragraphs, headings and captions.
enum class LineBlock { None, Cell, Item, Term, Paragraph, Other };

LineBlock lineBlockOf(QStringView name)
{
    if (name == u"td" || name == u"th")
        return LineBlock::Cell;
    if (name == u"li")
        return LineBlock::Item;
    if (name == u"dt" || name == u"dd")
        return LineBlock::Term;
    if (name == u"p")
        return LineBlock::Paragraph;
    if (isOneOf(name, {u"h1", u"h2", u"h3", u"h4", u"h5", u"h6", u"caption"}))
        return LineBlock::Other;
    return LineBlock::None;
}

// The blocks of one line, and (into holders, in order) the inline elements in them that hold text of
// their own. A cell may hold the lines of images too, and divisions of such lines. brokenLines gets the
// blocks of several lines, one of them made of images or smaller text up to a line break.
std::vector<LineCell> lineCells(QStringView t, std::vector<qsizetype> &holders, int &emptyBeforeHeadings,
                                std::vector<qsizetype> &brokenLines)
{
    // An empty element standing alone before a heading: a line of its own, which no CSS makes as low as
    // the old mode drew it when the page's sheet makes it an inline block.
    enum { Nothing, EmptyOpen, EmptyClosed } empty = Nothing;
    std::vector<LineCell> cells;
    qsizetype cell = -1; // the block being read
    LineBlock kind = LineBlock::None;
    int depth = 0; // open inline elements in it
    bool text = false, images = false, apart = false, afterChild = false;
    std::vector<qsizetype> open;        // the open inline elements' start tags
    std::vector<qsizetype> cellHolders; // those of the block that hold text
    // A division or heading in the block: its lines are the block's own, or (when it holds text of its own)
    // lines of text below or above them, which take the page's line height again.
    int divisions = 0;            // open divisions in the block
    qsizetype divisionStart = -1; // the outermost one's start tag
    size_t divisionHolders = 0;   // the holders found before it
    bool divisionText = false, blockText = false;
    bool markerLine = false; // an item's first line holds its marker, text of its own
    bool textOutsideSuperscripts = false;
    // Text in a font smaller than the block's (code, a smaller font) makes a line lower than the block's.
    bool textInBlockFont = false;
    const auto inElement = [&](std::initializer_list<QStringView> names) {
        return std::any_of(open.begin(), open.end(), [&](qsizetype at) {
            for (const QStringView n : names) {
                const qsizetype after = at + 1 + n.size();
                if (after < t.size() && equalsIgnoringCase(t.sliced(at + 1, n.size()), n)
                    && (t[after] == u'>' || isHtmlSpace(t[after]) || t[after] == u'/'))
                    return true;
            }
            return false;
        });
    };
    const auto inSuperscript = [&] { return inElement({u"sup"}); };
    const auto close = [&] {
        if (cell >= 0 && !(kind == LineBlock::Item && markerLine)
            && (text || (images && kind == LineBlock::Cell && !blockText))) {
            cells.push_back({cell, !text, kind == LineBlock::Cell, kind == LineBlock::Item,
                             text && !textOutsideSuperscripts && !blockText});
            holders.insert(holders.end(), cellHolders.begin(), cellHolders.end());
        }
        cell = -1;
    };
    PageTokens tokens(t);
    HtmlToken token;
    while (tokens.next(token)) {
        if (token.isTag() && !tokens.inForeignContent()) {
            const LowerName n(tokens.name(token));
            const bool opening = token.kind == HtmlToken::Kind::StartTag;
            if (empty == EmptyClosed && opening && n.view().size() == 2 && n.view()[0] == u'h' && n.view()[1] >= u'1'
                && n.view()[1] <= u'6')
                ++emptyBeforeHeadings;
            empty = opening && n == u"a"                      ? EmptyOpen
                : !opening && n == u"a" && empty == EmptyOpen ? EmptyClosed
                                                              : Nothing;
        } else if (token.kind != HtmlToken::Kind::Comment
                   && !(token.kind == HtmlToken::Kind::Text
                        && std::all_of(t.begin() + token.start, t.begin() + token.end, isHtmlSpace))) {
            empty = Nothing;
        }
        if (cell < 0 && !(token.kind == HtmlToken::Kind::StartTag && !tokens.inForeignContent()))
            continue;
        if (token.kind == HtmlToken::Kind::Text && token.textKind == HtmlToken::TextKind::Raw)
            continue; // a script's text, which draws nothing
        if (token.kind == HtmlToken::Kind::Text) {
            const bool blank = std::all_of(t.begin() + token.start, t.begin() + token.end, isHtmlSpace);
            if (depth > 0) {
                if (!blank) {
                    text = true;
                    textOutsideSuperscripts = textOutsideSuperscripts || !inSuperscript();
                    textInBlockFont = textInBlockFont
                        || !inElement({u"code", u"tt", u"kbd", u"samp", u"font", u"small", u"sub", u"sup"});
                    if (!open.empty() && (cellHolders.empty() || cellHolders.back() != open.back()))
                        cellHolders.push_back(open.back());
                }
            } else if (!blank && divisions > 0) {
                divisionText = true;
            } else if (!blank) {
                cell = -1; // text of the block's own
            } else if (afterChild) {
                apart = true; // a space between two children is text of the block's own, one at the end is not
            }
            continue;
        }
        if (!token.isTag() || tokens.inForeignContent()) {
            if (token.kind != HtmlToken::Kind::Comment)
                cell = -1;
            continue;
        }
        const LowerName name(tokens.name(token));
        const bool start = token.kind == HtmlToken::Kind::StartTag;
        if (name == u"script" || name == u"noscript")
            continue; // nothing drawn while scripts run
        const LineBlock block = lineBlockOf(name);
        // A division or heading in a cell, item, term or description stands on lines of its own. An item's
        // marker stands in its first line: a first line of the item's own has text, one of a division takes
        // the division's height.
        const bool division = cell >= 0 && depth == 0
            && (kind == LineBlock::Cell || kind == LineBlock::Item || kind == LineBlock::Term)
            && (name == u"div" || (block == LineBlock::Other && name != u"caption"));
        if (division) {
            apart = afterChild = false; // a line of its own begins and ends with it
            if (start && divisions++ == 0) {
                divisionStart = token.start;
                divisionHolders = cellHolders.size();
                divisionText = false;
                markerLine = markerLine && text;
            } else if (!start && divisions > 0 && --divisions == 0 && divisionText) {
                cellHolders.resize(divisionHolders); // what it holds takes its line height
                cellHolders.push_back(divisionStart);
                blockText = true;
                divisionText = false;
            }
        } else if (start && block != LineBlock::None) {
            // A cell ends the cell before it, an item the item, a term or description the one before it, and
            // every block a paragraph; any other block begun inside a block makes it more than one line.
            const bool ends = cell >= 0
                && (kind == block || kind == LineBlock::Paragraph
                    || (kind == LineBlock::Term && block == LineBlock::Term));
            if (ends)
                close();
            cell = token.start;
            kind = block;
            depth = divisions = 0;
            text = images = apart = afterChild = divisionText = blockText = textOutsideSuperscripts = textInBlockFont =
                false;
            markerLine = block == LineBlock::Item;
            open.clear();
            cellHolders.clear();
        } else if (!start
                   && (block != LineBlock::None || isOneOf(name, {u"tr", u"table", u"tbody", u"thead", u"tfoot"}))) {
            close();
        } else if (name == u"img" || isPhrasing(name)) {
            if (start && depth == 0 && apart && !divisionText)
                cell = -1;
            if (name == u"img") {
                images = images || start;
                afterChild = afterChild || depth == 0;
            } else if (start) {
                ++depth;
                open.push_back(token.start);
            } else if (depth > 0) {
                open.pop_back();
                if (--depth == 0)
                    afterChild = true;
            }
        } else if (name == u"br" && depth > 0) {
            // A line break inside an inline element: the lines on both sides of it are made of inline elements.
        } else if (start && name == u"br" && depth == 0 && divisions == 0 && text && !textInBlockFont && !apart
                   && !blockText && !images && kind != LineBlock::Item && kind != LineBlock::Other) {
            // A first line of code or smaller text ended by a line break right after it (a term above its
            // description); the lines after it may have text of their own. (A first line in the block's own
            // font is as high either way.)
            LineCell first{cell, false, kind == LineBlock::Cell};
            first.firstLine = true;
            cells.push_back(first);
            holders.insert(holders.end(), cellHolders.begin(), cellHolders.end());
            cell = -1;
        } else if (!start && !isOneOf(name, {u"br", u"p"})) {
            close(); // the end of what holds the block ends it
        } else if (start && kind == LineBlock::Paragraph && depth == 0
                   && isOneOf(name,
                              {u"hr", u"div", u"pre", u"ul", u"ol", u"dl", u"blockquote", u"address", u"center",
                               u"form", u"menu", u"dir"})) {
            close(); // a paragraph left open ends before the block that follows it (a table does not end it)
        } else {
            // A line of images, or of smaller text, ended by a line break: quirks mode drew it as high as
            // what it holds, which no rule says for one line of several.
            if (start && name == u"br" && cell >= 0 && depth == 0 && divisions == 0 && !apart && !blockText
                && (images || (text && (!textInBlockFont || kind == LineBlock::Other)))
                && (brokenLines.empty() || brokenLines.back() != cell))
                brokenLines.push_back(cell);
            cell = -1; // another block, a line break, a control: not one line
        }
    }
    close();
    std::sort(holders.begin(), holders.end());
    return cells;
}

// The blocks of the quirks rule on first children that are the first element of a cell or of the body, with
// text of the cell's or body's own before them: the positions of their start tags, in order.
std::vector<qsizetype> blocksAfterText(QStringView t)
{
    std::vector<qsizetype> found;
    bool pending = false, text = false;
    PageTokens tokens(t);
    HtmlToken token;
    while (tokens.next(token)) {
        if (tokens.inForeignContent() || token.kind == HtmlToken::Kind::Comment)
            continue;
        if (token.kind == HtmlToken::Kind::Text) {
            text = text
                || (pending && token.textKind == HtmlToken::TextKind::Data
                    && !std::all_of(t.begin() + token.start, t.begin() + token.end, isHtmlSpace));
            continue;
        }
        if (!token.isTag())
            continue;
        const LowerName name(tokens.name(token));
        const bool start = token.kind == HtmlToken::Kind::StartTag;
        if (start && isOneOf(name, {u"td", u"th", u"body"})) {
            pending = true;
            text = false;
            continue;
        }
        if (pending && start && text
            && isOneOf(name,
                       {u"p",    u"h1",   u"h2",     u"h3",  u"h4",   u"h5",      u"h6",     u"blockquote", u"ul",
                        u"ol",   u"dl",   u"menu",   u"dir", u"pre",  u"listing", u"xmp",    u"plaintext",  u"div",
                        u"span", u"a",    u"strong", u"em",  u"code", u"del",     u"small",  u"sub",        u"sup",
                        u"nobr", u"font", u"b",      u"i",   u"u",    u"s",       u"strike", u"tt",         u"big"}))
            found.push_back(token.start);
        // The first block inside an inline element or division that stands first is the cell's first block.
        pending = pending && start && !text && (name == u"div" || isPhrasing(name));
    }
    return found;
}

// The paragraphs that hold a table in quirks mode, where a table does not end the paragraph it starts in,
// and the last table of each: the positions of their start tags, in order.
std::vector<qsizetype> paragraphsAroundTables(QStringView t)
{
    std::vector<qsizetype> found;
    std::vector<std::pair<bool, QString>> open; // a paragraph, or a boundary of paragraphs by its name
    std::vector<qsizetype> paragraphs;
    const auto closeParagraph = [&] {
        if (!open.empty() && open.back().first) {
            open.pop_back();
            paragraphs.pop_back();
        }
    };
    PageTokens tokens(t);
    HtmlToken token;
    while (tokens.nextHtmlTag(token)) {
        const LowerName name(tokens.name(token));
        const bool start = token.kind == HtmlToken::Kind::StartTag;
        const bool boundary =
            isOneOf(name, {u"td", u"th", u"caption", u"table", u"button", u"object", u"marquee", u"applet"});
        if (!start) {
            if (name == u"p") {
                closeParagraph();
            } else if (boundary || name == u"tr" || name == u"body" || name == u"html") {
                // Everything up to the nearest open element of the name ends (the cells, for a row).
                std::optional<size_t> k;
                if (name == u"body" || name == u"html")
                    k = 0;
                for (size_t j = open.size(); !k && j-- > 0;)
                    if (!open[j].first
                        && (name == open[j].second
                            || (name == u"tr" && (open[j].second == u"td" || open[j].second == u"th"))))
                        k = j;
                while (k && open.size() > *k) {
                    if (open.back().first)
                        paragraphs.pop_back();
                    open.pop_back();
                }
            }
            continue;
        }
        if (name == u"table") {
            if (!open.empty() && open.back().first) {
                // The paragraph's bottom margin goes below its last table only.
                if (!found.empty() && found[found.size() - 2] == paragraphs.back())
                    found.back() = token.start;
                else
                    found.insert(found.end(), {paragraphs.back(), qsizetype(token.start)});
            }
        } else if (isOneOf(name, {u"td", u"th", u"tr", u"tbody", u"thead", u"tfoot"})) {
            // A cell or row begun ends the cell before it, within its table.
            for (size_t k = open.size(); k-- > 0;) {
                if (open[k].first)
                    continue;
                if (open[k].second == u"table")
                    break;
                if (open[k].second == u"td" || open[k].second == u"th") {
                    while (open.size() > k) {
                        if (open.back().first)
                            paragraphs.pop_back();
                        open.pop_back();
                    }
                    break;
                }
            }
        } else if (name == u"p"
                   || isOneOf(name, {u"address", u"article", u"aside",   u"blockquote", u"center",   u"details",
                                     u"dialog",  u"dir",     u"div",     u"dl",         u"fieldset", u"figcaption",
                                     u"figure",  u"footer",  u"form",    u"h1",         u"h2",       u"h3",
                                     u"h4",      u"h5",      u"h6",      u"header",     u"hgroup",   u"hr",
                                     u"main",    u"menu",    u"nav",     u"ol",         u"pre",      u"section",
                                     u"summary", u"ul",      u"listing", u"xmp",        u"plaintext"})) {
            closeParagraph();
        }
        if (name == u"p") {
            open.push_back({true, QString()});
            paragraphs.push_back(token.start);
        } else if (boundary) {
            open.push_back({false, name.view().toString()});
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace

RenderingMode renderingModeOf(QStringView text)
{
    // The first token other than white space and comments (an XML declaration reads as one) decides.
    HtmlTokenizer tokenizer(text);
    HtmlToken token;
    while (tokenizer.next(token)) {
        if (token.kind == HtmlToken::Kind::Comment)
            continue;
        if (token.kind == HtmlToken::Kind::Text
            && std::all_of(text.begin() + token.start, text.begin() + token.end, isHtmlSpace))
            continue;
        if (token.kind == HtmlToken::Kind::Doctype)
            return doctypeMode(text.sliced(token.start, token.end - token.start));
        break;
    }
    return RenderingMode::Quirks;
}

// ---- log ----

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

Html5Conversion ConvertToHTML5(const QString &text, QStringList &log, const QString &pageFolder)
{
    const BufferRun run;
    try {
        log.clear();
        probeConversionStep(QStringLiteral("ConvertDoctype"));
        const RenderingMode formerMode = renderingModeOf(text);
        QString t = ConvertDoctype(text, log);
        const RenderingMode mode = renderingModeOf(t);
        probeConversionStep(QStringLiteral("EnsureHTML5Structure"));
        advance(t, EnsureHTML5Structure(t, log));
        probeConversionStep(QStringLiteral("ConvertDeprecatedElements"));
        const QStringList linkedSheets = html5sheets::linkedStyleSheets(t, pageFolder);
        advance(t,
                ConvertDeprecatedElements(std::move(t), log, linkedSheets,
                                          mode == RenderingMode::NoQuirks ? formerMode : RenderingMode::NoQuirks));
        probeConversionStep(QStringLiteral("RemoveDeprecatedAttributes"));
        advance(t, RemoveDeprecatedAttributes(std::move(t), log, formerMode, mode, linkedSheets));
        probeConversionStep(QStringLiteral("AddSemanticSuggestions"));
        AddSemanticSuggestions(t, log);
        probeConversionStep(QStringLiteral("CleanupHTML5"));
        advance(t, CleanupHTML5(t, log));
        return {std::move(t), std::nullopt};
    } catch (...) {
        return {text, currentExceptionMessage()};
    }
}

namespace {

// Where the front of a page lies as its parser reads it: its first token other than white space and
// comments, and the XML declaration before it, if any. A document type after that token is read as none.
struct PageFront {
    qsizetype at = 0;            // the first such token, or the text's end
    qsizetype xmlStart = -1;     // "<?xml ...?>" before it
    qsizetype xmlEnd = -1;       // and past it, with the line end after it
    qsizetype firstDoctype = -1; // the first document type the tokenizer reads
    qsizetype firstDoctypeEnd = -1;
};

// Past the line end at i, if one stands there.
qsizetype pastLineEnd(QStringView t, qsizetype i)
{
    if (i < t.size() && t[i] == u'\r')
        ++i;
    if (i < t.size() && t[i] == u'\n')
        ++i;
    return i;
}

PageFront pageFront(QStringView t)
{
    PageFront front;
    front.at = t.size();
    bool atFront = true;
    HtmlTokenizer tokenizer(t);
    HtmlToken token;
    while (tokenizer.next(token)) {
        if (token.kind == HtmlToken::Kind::Doctype) {
            if (front.firstDoctype < 0) {
                front.firstDoctype = token.start;
                front.firstDoctypeEnd = token.end;
            }
            if (atFront) {
                front.at = token.start;
                atFront = false;
            }
            break;
        }
        if (!atFront)
            continue;
        if (token.kind == HtmlToken::Kind::Comment) {
            if (front.xmlStart < 0 && textAt(t, token.start, u"<?xml")
                && (token.start + 5 >= t.size() || isHtmlSpace(t[token.start + 5]) || t[token.start + 5] == u'?')) {
                front.xmlStart = token.start;
                front.xmlEnd = pastLineEnd(t, token.end);
            }
            continue;
        }
        if (token.kind == HtmlToken::Kind::Text
            && std::all_of(t.begin() + token.start, t.begin() + token.end, isHtmlSpace))
            continue;
        front.at = token.start;
        atFront = false;
    }
    return front;
}

} // namespace

QString ConvertDoctype(const QString &text, QStringList &log)
{
    const QStringView t(text);
    const PageFront front = pageFront(t);
    bool converted[kLegacyCount] = {};
    bool declared = false;
    std::vector<TagTextEdit> edits;
    QStringList others; // the other legacy types converted, by name, in order
    // A document type after an element (a base element written first) leaves the page in quirks mode: the
    // HTML5 one goes in front, where the parser reads it, and the old one goes.
    const bool misplaced = front.firstDoctype > front.at;
    bool moved = false;
    for (qsizetype i = indexOfIgnoringCase(t, u"<!DOCTYPE"); i >= 0; i = indexOfIgnoringCase(t, u"<!DOCTYPE", i + 1)) {
        declared = true;
        if (misplaced && i == front.firstDoctype) {
            const qsizetype end = front.firstDoctypeEnd;
            // Its line goes with it when it stood alone there.
            const bool ownLine = (i == 0 || t[i - 1] == u'\n') && pastLineEnd(t, end) > end;
            edits.push_back({i, ownLine ? pastLineEnd(t, end) : end, QString()});
            moved = true;
        }
        const int k = legacyDoctypeAt(t, i);
        // Every other type with a public identifier is a legacy one too (HTML 4.0, 3.2, 2.0, the framesets,
        // the browsers' own): the page is drawn by HTML5's rules once it declares HTML5.
        const std::optional<QStringView> id = k < 0 ? publicIdAt(t, i) : std::nullopt;
        if (k < 0 && !id)
            continue;
        const qsizetype gt = t.indexOf(u'>', i);
        if (gt < 0)
            break;
        if (!(misplaced && i == front.firstDoctype))
            edits.push_back({i, gt + 1, QStringLiteral("<!DOCTYPE html>")});
        if (k >= 0)
            converted[k] = true;
        else if (const QString name = doctypeName(*id); !others.contains(name))
            others << name;
        i = gt;
    }
    for (int k = 0; k < kLegacyCount; ++k)
        if (converted[k])
            LogConversion(log, QStringLiteral("success"), kLegacyDoctypes[k].message);
    for (const QString &name : others)
        LogConversion(log, QStringLiteral("success"), QStringLiteral("Converted %1 DOCTYPE to HTML5").arg(name));
    const QString eol = lineEndOf(t);
    // The XML declaration before the front draws nothing in HTML and is no part of HTML5's syntax.
    const bool xml = front.xmlStart >= 0;
    if (xml) {
        edits.push_back({front.xmlStart, front.xmlEnd, QString()});
        LogConversion(log, QStringLiteral("success"),
                      QStringLiteral("Removed the XML declaration before the DOCTYPE (")
                          + t.sliced(front.xmlStart, front.xmlEnd - front.xmlStart).trimmed().toString()
                          + QStringLiteral(")"));
    }
    if (moved) {
        edits.push_back({front.at, front.at, QStringLiteral("<!DOCTYPE html>") + eol});
        LogConversion(log, QStringLiteral("success"),
                      QStringLiteral("Moved the DOCTYPE before the page's first element, where the parser reads it"));
    } else if (!declared) {
        LogConversion(log, QStringLiteral("success"), QStringLiteral("Added HTML5 DOCTYPE declaration"));
        edits.push_back({xml ? front.xmlEnd : 0, xml ? front.xmlEnd : 0, QStringLiteral("<!DOCTYPE html>") + eol});
    }
    if (edits.empty())
        return text;
    QString out = takeBuffer(text.size() + 32);
    appendEdited(out, t, edits);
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

// The start tags of the font, u, big, strike and s elements that the parser does not end where their own
// end tag stands: an end tag of an element around them or a block that ends the paragraph they stand in
// ends them first, and the parser opens them again in what follows; or their end tag finds other elements
// still open in them. A span or del, which the parser never opens again, would leave out what follows.
// Whether the text holds "<" and one of the names the parser opens again, followed by what ends a tag's name:
// a page without any needs no walk. One pass over the "<" of the text.
bool mayHoldReopened(QStringView t)
{
    for (qsizetype p = t.indexOf(u'<'); p >= 0 && p + 1 < t.size(); p = t.indexOf(u'<', p + 1)) {
        const char16_t c = t[p + 1].unicode() | 0x20;
        if (c != u'f' && c != u'u' && c != u'b' && c != u's')
            continue;
        qsizetype e = p + 1;
        while (e < t.size() && e - p <= 7 && t[e].isLetter())
            ++e;
        if (e < t.size() && !(isHtmlSpace(t[e]) || t[e] == u'>' || t[e] == u'/'))
            continue;
        const QStringView name = t.sliced(p + 1, e - p - 1);
        for (const QStringView n : {u"font", u"u", u"big", u"strike", u"s"})
            if (equalsIgnoringCase(name, n))
                return true;
    }
    return false;
}

std::vector<qsizetype> spanningElements(QStringView t)
{
    if (!mayHoldReopened(t))
        return {};
    struct Open {
        char16_t chars[12] = {}; // the name in lower case, as LowerName has it (no allocation a tag)
        qsizetype size = 0;
        qsizetype position = 0;
        bool reopened = false; // one of the elements the parser opens again
        Open() = default;
        Open(QStringView name, qsizetype at, bool again) : size(name.size()), position(at), reopened(again)
        {
            std::copy(name.utf16(), name.utf16() + name.size(), chars);
        }
        QStringView own() const { return QStringView(chars, size); }
    };
    static const QStringView kReopened[] = {u"font", u"u", u"big", u"strike", u"s"};
    static const QStringView kVoid[] = {u"area",  u"base", u"br",   u"col",   u"embed",  u"hr",    u"img",
                                        u"input", u"link", u"meta", u"param", u"source", u"track", u"wbr"};
    std::vector<qsizetype> found;
    std::vector<Open> open;
    int reopenedOpen = 0;
    const auto popTo = [&](size_t k) {
        while (open.size() > k) {
            if (open.back().reopened) {
                found.push_back(open.back().position);
                --reopenedOpen;
            }
            open.pop_back();
        }
    };
    PageTokens tokens(t);
    HtmlToken token;
    while (tokens.nextHtmlTag(token)) {
        const LowerName name(tokens.name(token));
        const bool start = token.kind == HtmlToken::Kind::StartTag;
        const bool reopened = std::find(std::begin(kReopened), std::end(kReopened), name.view()) != std::end(kReopened);
        if (!reopened && reopenedOpen == 0) {
            // Nothing to watch: only the elements' nesting is kept, cheaply.
            if (start && std::find(std::begin(kVoid), std::end(kVoid), name.view()) == std::end(kVoid))
                open.emplace_back(name.view(), token.start, false);
            else if (!start)
                for (size_t k = open.size(); k-- > 0;)
                    if (open[k].own() == name.view()) {
                        open.resize(k);
                        break;
                    }
            continue;
        }
        if (start) {
            if (std::find(std::begin(kVoid), std::end(kVoid), name.view()) != std::end(kVoid))
                continue;
            // A block ends the paragraph open around it, an item the item before it.
            const bool endsParagraph =
                isOneOf(name, {u"address", u"article", u"aside", u"blockquote", u"center", u"details", u"dialog",
                               u"dir",     u"div",     u"dl",    u"fieldset",   u"figure", u"footer",  u"form",
                               u"h1",      u"h2",      u"h3",    u"h4",         u"h5",     u"h6",      u"header",
                               u"hr",      u"main",    u"menu",  u"nav",        u"ol",     u"p",       u"pre",
                               u"section", u"ul",      u"li",    u"dt",         u"dd"});
            for (size_t k = open.size(); endsParagraph && k-- > 0;) {
                const QStringView n = open[k].own();
                if (n == u"p" || ((name == u"li") && n == u"li")
                    || ((name == u"dt" || name == u"dd") && (n == u"dt" || n == u"dd"))) {
                    popTo(k);
                    break;
                }
                if (isOneOf(n, {u"td", u"th", u"table", u"button", u"ul", u"ol", u"dl", u"div", u"body"}))
                    break;
            }
            open.emplace_back(name.view(), token.start, reopened);
            reopenedOpen += reopened;
            continue;
        }
        for (size_t k = open.size(); k-- > 0;) {
            if (open[k].own() != name.view())
                continue;
            if (open[k].reopened && k + 1 < open.size()) {
                found.push_back(open[k].position); // its end tag finds others open in it
                --reopenedOpen;
                open.erase(open.begin() + qsizetype(k));
                popTo(k);
            } else {
                popTo(k + 1);
                reopenedOpen -= open[k].reopened;
                open.pop_back();
            }
            break;
        }
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

// The font start tags whose text is monospace text (inside pre, code, tt, kbd, samp, listing, xmp or
// plaintext, or inside such elements within the font): all of it (whole), some of it beside proportional
// text (mixed), and those of several lines in preformatted text (lines). Each in order.
struct MonospaceFonts {
    std::vector<qsizetype> whole, mixed, lines;
};

MonospaceFonts monospaceFonts(QStringView t)
{
    struct OpenFont {
        qsizetype at;
        bool monospace = false, proportional = false, lines = false;
    };
    std::vector<OpenFont> fonts;
    MonospaceFonts found;
    int monospace = 0, preformatted = 0;
    PageTokens tokens(t);
    HtmlToken token;
    while (tokens.next(token)) {
        if (tokens.inForeignContent())
            continue;
        if (token.kind == HtmlToken::Kind::Text) {
            const QStringView text = t.sliced(token.start, token.end - token.start);
            if (token.textKind == HtmlToken::TextKind::Raw)
                continue;
            const bool blank = std::all_of(text.begin(), text.end(), isHtmlSpace);
            for (OpenFont &f : fonts) {
                if (!blank)
                    (monospace > 0 ? f.monospace : f.proportional) = true;
                f.lines = f.lines || (preformatted > 0 && text.contains(u'\n'));
            }
            continue;
        }
        if (!token.isTag())
            continue;
        const LowerName name(tokens.name(token));
        const bool start = token.kind == HtmlToken::Kind::StartTag;
        if (isOneOf(name, {u"pre", u"code", u"tt", u"kbd", u"samp", u"listing", u"xmp", u"plaintext"})) {
            monospace = std::max(0, monospace + (start ? 1 : -1));
            if (isOneOf(name, {u"pre", u"listing", u"xmp", u"plaintext"}))
                preformatted = std::max(0, preformatted + (start ? 1 : -1));
        } else if (name == u"font" && start) {
            fonts.push_back({token.start});
        } else if (name == u"font" && !fonts.empty()) {
            const OpenFont &f = fonts.back();
            if (f.monospace)
                (f.proportional ? found.mixed : found.whole).push_back(f.at);
            if (f.lines)
                found.lines.push_back(f.at);
            fonts.pop_back();
        }
    }
    for (std::vector<qsizetype> *list : {&found.whole, &found.mixed, &found.lines})
        std::sort(list->begin(), list->end());
    return found;
}

QString ConvertDeprecatedElements(QString text, QStringList &log, const QStringList &linkedSheets,
                                  RenderingMode formerMode)
{
    // One walk over the tags, as the page's parser reads them (any letter case, white space or line breaks
    // before the ">"): the text, comments, scripts, style sheets and other raw text hold none, and inside svg
    // and math the names are not HTML's. Only the tags' names change, and the declarations a rule adds go to
    // a class of the legacy sheet; their attributes stay as written.
    const QStringView t(text);
    const LazyAlignedContent content(t);
    // An element whose old name the page's style sheets name, or whose new name they name where it would
    // match it, keeps its name: its rules stay its own, and no rule of the other name reaches it.
    html5sheets::StyledNames styled;
    for (const QString &css : html5sheets::styleElementTexts(t))
        styled.add(css);
    for (const QString &css : linkedSheets)
        styled.add(css);
    bool keep[std::size(kElementRules)] = {};
    for (size_t r = 0; r < std::size(kElementRules); ++r)
        keep[r] = styled.named.contains(kElementRules[r].name.toString())
            || styled.bare.contains(kElementRules[r].newName.toString());
    const HeadScan head = scanHead(t);
    const SheetPlace place = sheetPlace(head);
    LegacySheet sheet(t, head);
    int starts[std::size(kElementRules)] = {};
    int ends[std::size(kElementRules)] = {};
    int kept[std::size(kElementRules)] = {};
    int spanning[std::size(kElementRules)] = {};
    const std::vector<qsizetype> reopened = spanningElements(t);
    // The page's own rules for monospace elements may give them another family, which the quirks table
    // never sized: their fonts keep the ordinary keywords.
    bool ownMonospaceRules = false;
    for (const char *n : {"pre", "code", "tt", "kbd", "samp"})
        ownMonospaceRules = ownMonospaceRules || styled.named.contains(QLatin1String(n));
    const MonospaceFonts monospace = formerMode == RenderingMode::Quirks ? monospaceFonts(t) : MonospaceFonts();
    int monospaceSized = 0, monospaceMoved = 0, mixedMoved = 0, linesMoved = 0;
    const auto listed = [](const std::vector<qsizetype> &list, qsizetype at) {
        return !list.empty() && std::binary_search(list.begin(), list.end(), at);
    };
    // Whether each open element of a rule was kept as written, so that its end tag is too.
    std::vector<bool> keptOpen[std::size(kElementRules)];
    int obsolete[std::size(kObsoleteElements)] = {};
    int engineKeywords = 0;
    QString out;
    bool writing = false;
    qsizetype copied = 0;
    qsizetype sheetOut = -1;
    const auto copyTo = [&](qsizetype to) {
        if (sheetOut < 0 && place.at >= copied && place.at <= to)
            sheetOut = out.size() + (place.at - copied);
        out += t.sliced(copied, to - copied);
        copied = to;
    };
    PageTokens tokens(t);
    HtmlToken token;
    while (tokens.nextHtmlTag(token)) {
        const LowerName name(tokens.name(token));
        const ElementRule *rule = elementRule(name);
        if (!rule) {
            if (token.kind == HtmlToken::Kind::StartTag)
                for (size_t k = 0; k < std::size(kObsoleteElements); ++k)
                    obsolete[k] += name == kObsoleteElements[k];
            continue;
        }
        const size_t r = size_t(rule - kElementRules);
        if (keep[r]) {
            kept[r] += token.kind == HtmlToken::Kind::StartTag;
            continue;
        }
        if (token.kind == HtmlToken::Kind::StartTag) {
            const bool spans = !reopened.empty() && std::binary_search(reopened.begin(), reopened.end(), token.start);
            keptOpen[r].push_back(spans);
            if (spans) {
                ++spanning[r];
                continue;
            }
        } else if (!keptOpen[r].empty()) {
            const bool wasKept = keptOpen[r].back();
            keptOpen[r].pop_back();
            if (wasKept)
                continue;
        }
        if (!writing) {
            out = takeBuffer(text.size() + text.size() / 8);
            writing = true;
        }
        copyTo(token.start);
        if (token.kind == HtmlToken::Kind::EndTag) {
            ++ends[r];
            // The end tag keeps what stood between its name and its ">", line breaks too.
            out += QStringLiteral("</") + rule->newName.toString();
            out += t.sliced(token.nameEnd, token.end - token.nameEnd);
        } else {
            ++starts[r];
            const QStringView tag = t.sliced(token.start, token.end - token.start);
            bool quirksMonospace = false;
            if (rule->opening == OpeningTag::Font && formerMode == RenderingMode::Quirks) {
                const bool whole = listed(monospace.whole, token.start), mixed = listed(monospace.mixed, token.start);
                if (whole || mixed) {
                    const std::vector<HtmlAttribute> attributes = attributesOf(tag, PageTokens::nameLength(token));
                    const HtmlAttribute *size = findIn(tag, attributes, u"size");
                    const auto keyword = size ? legacyFontSize(valueText(tag, *size)) : std::nullopt;
                    if (keyword && (*keyword == u"x-small" || *keyword == u"small")) {
                        quirksMonospace = whole && !ownMonospaceRules;
                        if (mixed)
                            ++mixedMoved;
                        else
                            ++(ownMonospaceRules ? monospaceMoved : monospaceSized);
                        linesMoved += listed(monospace.lines, token.start);
                    }
                }
            }
            appendStartTag(out, tag, PageTokens::nameLength(token), *rule, content, token.start, engineKeywords, sheet,
                           quirksMonospace);
        }
        copied = token.end;
    }
    for (size_t r = 0; r < std::size(kElementRules); ++r) {
        const int n = starts[r] > 0 ? starts[r] : ends[r];
        if (n > 0)
            LogConversion(log, QStringLiteral("success"),
                          QStringLiteral("Converted ") + elementCount(n, kElementRules[r].name) + QStringLiteral(" to ")
                              + kElementRules[r].described.toString());
    }
    for (size_t r = 0; r < std::size(kElementRules); ++r) {
        if (kept[r] == 0)
            continue;
        const QString oldName = kElementRules[r].name.toString(), newName = kElementRules[r].newName.toString();
        LogConversion(log, QStringLiteral("warning"),
                      QStringLiteral("Kept ") + elementCount(kept[r], oldName) + QStringLiteral(" as written: ")
                          + (styled.named.contains(oldName)
                                 ? QStringLiteral("the page's style sheets have rules for <%1>, which a <%2> would "
                                                  "lose")
                                       .arg(oldName, newName)
                                 : QStringLiteral("the page's style sheets have rules for <%1>, which would reach "
                                                  "them as <%1>")
                                       .arg(newName)));
    }
    for (size_t r = 0; r < std::size(kElementRules); ++r)
        if (spanning[r] > 0)
            LogConversion(log, QStringLiteral("warning"),
                          QStringLiteral("Kept ") + elementCount(spanning[r], kElementRules[r].name)
                              + QStringLiteral(" as written: what they hold reaches past a block or an element "
                                               "around them, where the parser opens them again and a <%1> would "
                                               "end")
                                    .arg(kElementRules[r].newName));
    if (engineKeywords > 0)
        LogConversion(log, QStringLiteral("info"),
                      QStringLiteral("Centred the tables in %1 of the <center> elements with text-align: "
                                     "-webkit-center, this engine's own value: no standard value centres them the same")
                          .arg(engineKeywords));
    if (monospaceSized > 0)
        LogConversion(log, QStringLiteral("success"),
                      QStringLiteral("Kept the size of %1 in monospace text, which the former quirks mode drew "
                                     "smaller: xx-small for size 1, x-small for size 2")
                          .arg(elementCount(monospaceSized, u"font")));
    if (monospaceMoved > 0)
        logMayLookDifferent(log, monospaceMoved,
                            QLatin1String(monospaceMoved == 1 ? "<font> element" : "<font> elements")
                                + QStringLiteral(" of a smaller size in monospace text that the page's style sheets "
                                                 "style, which quirks mode drew smaller still"),
                            {});
    logMayLookDifferent(log, mixedMoved,
                        QLatin1String(mixedMoved == 1 ? "<font> element" : "<font> elements")
                            + QStringLiteral(" of a smaller size holding code beside other text, whose code quirks "
                                             "mode drew smaller"),
                        {});
    logMayLookDifferent(log, linesMoved,
                        QLatin1String(linesMoved == 1 ? "<font> element" : "<font> elements")
                            + QStringLiteral(" of a smaller size over several lines of preformatted text, whose lines "
                                             "may now stand further apart"),
                        {});
    for (size_t k = 0; k < std::size(kObsoleteElements); ++k)
        if (obsolete[k] > 0)
            LogConversion(log, QStringLiteral("warning"),
                          QStringLiteral("Kept ") + elementCount(obsolete[k], kObsoleteElements[k])
                              + QStringLiteral(", obsolete in HTML5"));
    if (!writing)
        return text;
    copyTo(text.size());
    if (!sheet.isEmpty())
        out.insert(sheetOut, sheet.insertion(lineEndOf(t), place.join, place.first));
    return out;
}

QString ReplaceTagWithAttributes(const QString &text, QStringView oldName, QStringView newNameText)
{
    const QStringView t(text);
    QString out;
    qsizetype copied = 0;
    PageTokens tokens(t);
    HtmlToken token;
    while (tokens.next(token)) {
        if (token.kind != HtmlToken::Kind::StartTag || tokens.inForeignContent()
            || !equalsIgnoringCase(tokens.name(token), oldName))
            continue;
        const qsizetype after = token.nameEnd;
        if (after >= token.end || t[after] == u'>'
            || attributesOf(t.sliced(token.start, token.end - token.start), PageTokens::nameLength(token)).empty())
            continue;
        out += t.sliced(copied, token.start - copied);
        out += u'<';
        out += newNameText;
        out += t.sliced(after, token.end - after);
        copied = token.end;
    }
    if (copied == 0)
        return text;
    out += t.sliced(copied);
    return out;
}

QString RemoveDeprecatedAttributes(QString text, QStringList &log, RenderingMode formerMode, RenderingMode mode,
                                   const QStringList &linkedSheets)
{
    // One walk over the tags, as the page's parser reads them: text, comments and raw text hold none, and svg
    // and MathML elements are not HTML's. A stack of the open tables tells each table whether it is nested.
    const QStringView t(text);
    const LazyAlignedContent content(t);
    const std::function<bool(qsizetype)> placesBlocks = [&](qsizetype at) { return content.holdsPlacedBlock(at); };
    const bool oldMode = formerMode != RenderingMode::NoQuirks && mode == RenderingMode::NoQuirks;
    std::vector<qsizetype> textHolders;
    int emptyBeforeHeadings = 0;
    std::vector<qsizetype> brokenLines;
    std::vector<LineCell> lines =
        oldMode ? lineCells(t, textHolders, emptyBeforeHeadings, brokenLines) : std::vector<LineCell>();
    // The page's generated text (::before, ::after) stands in the elements its rules select, which no keep
    // can tell: the lines of images alone are left as they now draw, rather than hide that text.
    qsizetype imageLinesLeft = 0;
    std::vector<qsizetype> imageLinesLeftAt;
    if (!lines.empty() && html5sheets::generatesText(t, linkedSheets)) {
        const auto images =
            std::stable_partition(lines.begin(), lines.end(), [](const LineCell &l) { return !l.imagesOnly; });
        for (auto l = images; l != lines.end(); ++l)
            imageLinesLeftAt.push_back(l->position);
        imageLinesLeft = lines.end() - images;
        lines.erase(images, lines.end());
    }
    // The elements holding the text take the normal line height, which is what they had only where no
    // style sheet sets another; elsewhere the lines of inline text are named instead. Lines of images take
    // none either way.
    qsizetype textLinesLeft = 0;
    std::vector<qsizetype> textLinesLeftAt;
    if (!lines.empty() && html5sheets::setsLineHeights(t, linkedSheets)) {
        const auto images =
            std::stable_partition(lines.begin(), lines.end(), [](const LineCell &l) { return l.imagesOnly; });
        for (auto l = images; l != lines.end(); ++l)
            textLinesLeftAt.push_back(l->position);
        textLinesLeft = lines.end() - images;
        lines.erase(images, lines.end());
        textHolders.clear();
    }
    const std::vector<qsizetype> aroundTables =
        oldMode && formerMode == RenderingMode::Quirks ? paragraphsAroundTables(t) : std::vector<qsizetype>();
    const std::vector<qsizetype> afterText =
        oldMode && formerMode == RenderingMode::Quirks ? blocksAfterText(t) : std::vector<qsizetype>();
    // The places no keep holds: how many, what they are, where.
    struct Move {
        qsizetype count;
        QString described;
        std::vector<qsizetype> at;
    };
    std::vector<Move> moves;
    AttributeTally tally;
    int obsolete[std::size(kObsoleteAttributes)] = {};
    int engineKeywords = 0;
    std::vector<OpenTable> tables;
    std::vector<HtmlAttribute> attributes; // of the tag being read, its memory reused
    const HeadScan head = scanHead(t);
    const SheetPlace place = sheetPlace(head);
    const qsizetype sheetAt = place.at;
    LegacySheet sheet(t, head);
    // The rewritten page is written as the walk goes; the sheet's place in it is noted on the way.
    QString out;
    bool writing = false;
    qsizetype copied = 0;
    qsizetype sheetOut = -1;
    const auto copyTo = [&](qsizetype to) {
        if (sheetOut < 0 && sheetAt >= copied && sheetAt <= to)
            sheetOut = out.size() + (sheetAt - copied);
        out += t.sliced(copied, to - copied);
        copied = to;
    };
    bool quirksRuleApplies[std::size(kQuirksRules)] = {}; // the page has one of the rule's elements
    PageTokens tokens(t);
    HtmlToken token;
    while (tokens.nextHtmlTag(token)) {
        const bool start = token.kind == HtmlToken::Kind::StartTag;
        const LowerName name(tokens.name(token));
        if (name == u"svg" || name == u"math")
            continue;
        if (start && oldMode && formerMode == RenderingMode::Quirks)
            for (size_t r = 0; r < std::size(kQuirksRules); ++r)
                quirksRuleApplies[r] = quirksRuleApplies[r]
                    || std::find(kQuirksRules[r].elements.begin(), kQuirksRules[r].elements.end(), name.view())
                        != kQuirksRules[r].elements.end();
        if (!start) {
            if (name == u"table" && !tables.empty())
                tables.pop_back();
            else if (isOneOf(name, {u"td", u"th", u"caption"}) && !tables.empty())
                tables.back().inCell = false;
            continue;
        }
        OpenTable scratch;
        OpenTable *own = &scratch;
        if (name == u"table") {
            if (!tables.empty() && !tables.back().inCell)
                tables.pop_back(); // a table begun outside any cell ends the one it stands in
            tables.emplace_back();
            own = &tables.back();
        } else if (!tables.empty()) {
            if (isOneOf(name, {u"td", u"th", u"caption"}))
                tables.back().inCell = true;
            else if (isOneOf(name, {u"tr", u"tbody", u"thead", u"tfoot"}))
                tables.back().inCell = false;
        }
        ModeChange modeChange;
        if (const auto line = std::lower_bound(lines.begin(), lines.end(), LineCell{token.start, false});
            line != lines.end() && line->position == token.start) {
            modeChange.lineClass = line->imagesOnly ? &kImageLineClass
                : line->firstLine                   ? &kFirstLineClass
                                                    : &kTextLineClass;
        } else if (!textHolders.empty() && std::binary_search(textHolders.begin(), textHolders.end(), token.start)) {
            modeChange.lineClass = &kLineTextClass;
        }
        modeChange.afterText =
            !afterText.empty() && std::binary_search(afterText.begin(), afterText.end(), qsizetype(token.start));
        if (!aroundTables.empty() && (name == u"p" || name == u"table")
            && std::binary_search(aroundTables.begin(), aroundTables.end(), qsizetype(token.start)))
            // The table now stands after the paragraph, which ended before it: the paragraph's bottom margin
            // goes below the table, where it was.
            modeChange.declarations =
                name == u"p" ? QStringLiteral("margin-bottom: 0 !important;") : QStringLiteral("margin-bottom: 1em;");
        const qsizetype nameLength = PageTokens::nameLength(token);
        if (!modeChange.lineClass && !modeChange.afterText && modeChange.declarations.isEmpty()
            && token.end - token.start <= nameLength + 2)
            continue; // no attributes
        const QStringView tag = t.sliced(token.start, token.end - token.start);
        attributesOf(tag, nameLength, attributes);
        for (size_t k = 0; k < std::size(kObsoleteAttributes); ++k)
            if (name == kObsoleteAttributes[k].element && findIn(tag, attributes, kObsoleteAttributes[k].attribute))
                ++obsolete[k];
        const StartTag s{tag, name, attributes, placesBlocks, token.start, formerMode, engineKeywords};
        const auto rewritten = rewriteStartTag(s, nameLength, own, modeChange, tally, sheet);
        if (!rewritten)
            continue;
        if (!writing) {
            // Cells that gain a class grow most: a legacy page's layout tables, an eighth.
            out = takeBuffer(text.size() + text.size() / 8);
            writing = true;
        }
        copyTo(token.start);
        out += *rewritten;
        copied = token.end;
    }
    logAttributeTally(log, tally);
    for (size_t k = 0; k < std::size(kObsoleteAttributes); ++k)
        if (obsolete[k] > 0)
            LogConversion(log, QStringLiteral("warning"),
                          QStringLiteral("Kept ") + attributeCount(obsolete[k], kObsoleteAttributes[k].attribute)
                              + QStringLiteral(" of <") + kObsoleteAttributes[k].element.toString()
                              + QStringLiteral(">, obsolete in HTML5"));
    if (engineKeywords > 0)
        LogConversion(log, QStringLiteral("info"),
                      QStringLiteral("Wrote %1 with this engine's own values (text-align: -webkit-center, "
                                     "-webkit-left or -webkit-right for a cell or block that places the tables in "
                                     "it; vertical-align: -webkit-baseline-middle for an image without a height): no "
                                     "standard value draws them the same")
                          .arg(counted(engineKeywords, "declaration", "declarations")));
    if (oldMode) {
        QStringList kept;
        if (formerMode == RenderingMode::Quirks) {
            for (size_t r = 0; r < std::size(kQuirksRules); ++r) {
                const QuirksRule &rule = kQuirksRules[r];
                if (!quirksRuleApplies[r])
                    continue;
                for (const QString &line : QString::fromLatin1(rule.rule).split(u'\n'))
                    sheet.addRule(line);
                kept << QLatin1String(rule.described);
            }
        }
        const auto firstLines =
            std::count_if(lines.begin(), lines.end(), [](const LineCell &l) { return l.firstLine; });
        if (qsizetype(lines.size()) > firstLines) {
            const auto cells =
                std::count_if(lines.begin(), lines.end(), [](const LineCell &l) { return l.cell && !l.firstLine; });
            const auto blocks = qsizetype(lines.size()) - firstLines - cells;
            QStringList which;
            if (cells > 0)
                which << counted(cells, "table cell", "table cells");
            if (blocks > 0)
                which << counted(blocks, "other block (a list item, term, paragraph or heading)",
                                 "other blocks (list items, terms, paragraphs or headings)");
            kept << QStringLiteral("the height of %1 whose line holds no text of their own")
                        .arg(which.join(QStringLiteral(" and ")));
        }
        if (firstLines > 0)
            kept << QStringLiteral("the height of the first line of %1, made of inline elements up to a line break")
                        .arg(counted(firstLines, "block", "blocks"));
        if (!aroundTables.empty())
            kept << QStringLiteral("the bottom margin of %1 holding tables, below the last table")
                        .arg(counted(qsizetype(aroundTables.size() / 2), "paragraph", "paragraphs"));
        const QString modeName =
            formerMode == RenderingMode::Quirks ? QStringLiteral("quirks") : QStringLiteral("limited quirks");
        if (!kept.isEmpty())
            LogConversion(
                log, QStringLiteral("success"),
                QStringLiteral("Kept in the head's style what the page's former %1 mode drew otherwise: ").arg(modeName)
                    + kept.join(QStringLiteral(", ")));
        // What no CSS says without changing the page's boxes, and where it shows.
        if (formerMode == RenderingMode::Quirks)
            if (const auto [values, which] = html5sheets::quirksValues(t, linkedSheets); values > 0)
                moves.push_back({values,
                                 (values == 1 ? QStringLiteral("value ") : QStringLiteral("values "))
                                     + QStringLiteral("of the page's style sheets or style attributes that quirks "
                                                      "mode read otherwise (")
                                     + which + u')',
                                 {}});
        const auto positionsOf = [&](auto keep) {
            std::vector<qsizetype> at;
            for (const LineCell &l : lines)
                if (keep(l))
                    at.push_back(l.position);
            return at;
        };
        moves.push_back({qsizetype(brokenLines.size()),
                         brokenLines.size() == 1
                             ? QStringLiteral("block whose line of images or smaller text ends in a line break, "
                                              "which may now be taller")
                             : QStringLiteral("blocks whose lines of images or smaller text end in a line break, "
                                              "which may now be taller"),
                         brokenLines});
        moves.push_back({imageLinesLeft,
                         imageLinesLeft == 1 ? QStringLiteral("block whose line holds images alone, which may now be "
                                                              "taller: the page's rules add text that a keep would "
                                                              "hide")
                                             : QStringLiteral("blocks whose line holds images alone, which may now be "
                                                              "taller: the page's rules add text that a keep would "
                                                              "hide"),
                         imageLinesLeftAt});
        moves.push_back({textLinesLeft,
                         (textLinesLeft == 1 ? QStringLiteral("block") : QStringLiteral("blocks"))
                             + QStringLiteral(" whose line is made of inline elements, which may now be taller: the "
                                              "page's style sheets set line heights that the elements holding the "
                                              "text would lose"),
                         textLinesLeftAt});
        if (emptyBeforeHeadings > 0 && html5sheets::makesInlineBlocks(t, linkedSheets))
            moves.push_back({emptyBeforeHeadings,
                             (emptyBeforeHeadings == 1 ? QStringLiteral("heading") : QStringLiteral("headings"))
                                 + QStringLiteral(" with an empty anchor before it, whose line may now be taller"),
                             {}});
        const std::vector<qsizetype> superscripts = positionsOf([](const LineCell &l) { return l.superscripts; });
        moves.push_back({qsizetype(superscripts.size()),
                         (superscripts.size() == 1 ? QStringLiteral("block") : QStringLiteral("blocks"))
                             + QStringLiteral(" whose superscripts stand alone in their line, a pixel or two lower"),
                         superscripts});
        const std::vector<qsizetype> items = positionsOf([](const LineCell &l) { return l.item; });
        moves.push_back({qsizetype(items.size()),
                         (items.size() == 1 ? QStringLiteral("list item") : QStringLiteral("list items"))
                             + QStringLiteral(" whose first line is a heading or division, the marker higher"),
                         items});
    }
    QString insertion;
    if (!sheet.isEmpty())
        insertion = sheet.insertion(lineEndOf(t), place.join, place.first);
    // The lines of the places in the converted page: the sheet's lines stand before them.
    const int sheetLines = int(insertion.count(u'\n'));
    for (Move &move : moves) {
        std::sort(move.at.begin(), move.at.end());
        QList<int> lineNumbers;
        qsizetype from = 0;
        int line = 1;
        for (const qsizetype at : move.at) {
            line += int(t.sliced(from, at - from).count(u'\n'));
            from = at;
            lineNumbers << line + (at >= sheetAt ? sheetLines : 0);
        }
        logMayLookDifferent(log, move.count, move.described, lineNumbers);
    }
    if (sheet.isEmpty() && !writing)
        return text;
    if (!writing)
        out = takeBuffer(text.size() + 4096);
    copyTo(text.size());
    if (!insertion.isEmpty())
        out.insert(sheetOut, insertion);
    return out;
}

void AddSemanticSuggestions(const QString &text, QStringList &log)
{
    // Only the page's div elements are asked about, by their id and each word of their class.
    enum Hint { Header, Footer, Nav, Sidebar, Article, HintCount };
    bool found[HintCount] = {};
    const QStringView t(text);
    PageTokens tokens(t);
    HtmlToken token;
    std::vector<HtmlAttribute> attributes;
    while (tokens.next(token)) {
        if (token.kind != HtmlToken::Kind::StartTag || tokens.inForeignContent()
            || !equalsIgnoringCase(tokens.name(token), u"div"))
            continue;
        const QStringView tag = t.sliced(token.start, token.end - token.start);
        attributesOf(tag, PageTokens::nameLength(token), attributes);
        const auto ask = [&](QStringView word) {
            found[Header] = found[Header] || equalsIgnoringCase(word, u"header");
            found[Footer] = found[Footer] || equalsIgnoringCase(word, u"footer");
            found[Nav] = found[Nav] || textAt(word, 0, u"nav");
            found[Sidebar] = found[Sidebar] || indexOfIgnoringCase(word, u"sidebar") >= 0;
            found[Article] = found[Article] || textAt(word, 0, u"article");
        };
        if (const HtmlAttribute *id = findIn(tag, attributes, u"id"))
            ask(trimmedHtml(tag.sliced(id->valueStart, id->valueEnd - id->valueStart)));
        if (const HtmlAttribute *c = findIn(tag, attributes, u"class")) {
            const QStringView value = tag.sliced(c->valueStart, c->valueEnd - c->valueStart);
            qsizetype i = 0;
            while (i < value.size()) {
                while (i < value.size() && isHtmlSpace(value[i]))
                    ++i;
                const qsizetype start = i;
                while (i < value.size() && !isHtmlSpace(value[i]))
                    ++i;
                if (i > start)
                    ask(value.sliced(start, i - start));
            }
        }
    }
    const auto info = [&](const char *message) { LogConversion(log, QStringLiteral("info"), QLatin1String(message)); };
    if (found[Header])
        info("Consider replacing header div with <header> element");
    if (found[Footer])
        info("Consider replacing footer div with <footer> element");
    if (found[Nav])
        info("Consider replacing navigation div with <nav> element");
    if (found[Sidebar])
        info("Consider using <aside> for sidebar content");
    if (found[Article])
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
