// The element step: the presentational elements renamed or styled, and those kept as written where the
// parser would read them otherwise (the open elements as it holds them).
#include "html/html5_conversion.h"

#include "html/html5_conversion_reading.h"
#include "html/html5_conversion_sheets.h"
#include "memory/buffer_pool.h"

using namespace html5conv;
using namespace memory;

namespace {

// ---- center and font ----

// The CSS keyword of a legacy font size: "1" to "7", or "+n" and "-n" from 3, kept within 1 to 7. In
// monospace text on a quirks page the two smallest sizes drew 9 and 10 pixels, at the default monospace size
// of 13 pixels: this engine's quirks table and Firefox's agree there, their keywords for it do not.
std::optional<QString> legacyFontSize(QStringView raw, bool quirksMonospace = false)
{
    const auto n = leadingInteger(raw, 1000);
    if (!n)
        return std::nullopt;
    const int size = int(std::clamp<qint64>(n->sign == 0 ? n->digits : 3 + n->value(), 1, 7));
    if (quirksMonospace && size <= 2)
        return size == 1 ? QStringLiteral("9px") : QStringLiteral("10px");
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
// Answers the class it gave the element, if any.
QString appendStartTag(QString &out, QStringView tag, qsizetype nameLength, const ElementRule &rule,
                       const LazyAlignedContent &content, qsizetype tagStart, int &engineKeywords, LegacySheet &sheet,
                       bool quirksMonospace)
{
    if (rule.opening == OpeningTag::Renamed) {
        out += u'<';
        out += rule.newName;
        out += tag.sliced(1 + nameLength);
        return {};
    }
    const std::vector<HtmlAttribute> attributes = attributesOf(tag, nameLength);
    std::vector<size_t> taken;
    const QString declarations = rule.opening == OpeningTag::Font
        ? fontDeclarations(tag, attributes, taken, quirksMonospace)
        : rule.opening == OpeningTag::Centred ? centreDeclaration(content, tagStart, engineKeywords)
                                              : rule.declarations.toString();
    const QString classes = declarations.isEmpty() ? QString() : sheet.classFor(declarations, QString());
    out += reclassedTag(tag, nameLength, attributes, taken, classes, rule.newName);
    return classes;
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

} // namespace

// How many elements of each name are open, counted by a small hash of the name in lower case: where none
// is counted under a name, no element of that name is open, and an end tag of it ends nothing, without a
// walk down through all that is open (a page that never closes its paragraphs is deep).
class OpenNames {
public:
    void add(QStringView lower) { ++m_counts[bucket(lower)]; }
    void remove(QStringView lower) { --m_counts[bucket(lower)]; }
    bool mayHold(QStringView lower) const { return m_counts[bucket(lower)] > 0; }

private:
    static size_t bucket(QStringView name)
    {
        size_t h = size_t(name.size());
        for (const QChar c : name)
            h = h * 31 + c.unicode();
        return h % kBuckets;
    }
    static constexpr size_t kBuckets = 256;
    int m_counts[kBuckets] = {};
};

// The elements the parser holds open as it reads a page, as far as the element step needs them. A start tag
// opens its element (not a void one) after ending what it ends: a block the paragraph open around it, an item
// the item before it, a cell or row the cell. An end tag ends the innermost open element of its name within
// its scope (not past a cell, caption or table that is not that element), and those open in it with it; the
// body's and the page's end tags end nothing. A formatting element (b, code, font, tt...) that something
// other than its own end tag ends, the parser opens again, as the same element, at the next text or inline
// element in the same cell (its list of formatting elements: at most three of a name).
class OpenElements {
public:
    struct Element {
        char16_t chars[12] = {}; // the name in lower case, as LowerName has it (no allocation a tag)
        qsizetype size = 0;
        qsizetype position = 0; // its start tag's "<"
        int cells = 0;          // the cells, captions and objects open around it
        int flags = 0;          // flagsOf its name
        Element(QStringView name, qsizetype at, int cellDepth)
            : size(name.size()), position(at), cells(cellDepth), flags(flagsOf(name))
        {
            std::copy(name.utf16(), name.utf16() + name.size(), chars);
        }
        QStringView name() const { return QStringView(chars, size); }
    };

    // Reads a start or end tag; ended(k, by) is called for each element ended, innermost first, before it
    // goes, with the name of the tag that ended it. An end tag answers the start tag of the element it ended
    // (or of the carried one it made the parser forget), or -1; a start tag whether it opened its element
    // (1, the last of open()) or not (0).
    template <typename Ended> qsizetype read(QStringView name, bool start, qsizetype at, Ended &&ended)
    {
        if (!start) {
            if (name == u"body" || name == u"html")
                return -1;
            const std::optional<size_t> k = innermost(name);
            if (!k)
                return dropCarried(name); // the parser forgets the last it carries of the name
            const qsizetype position = m_open[*k].position;
            popTo(*k, name, ended);
            return position;
        }
        const int flags = flagsOf(name);
        if (!(flags & OwnLine))
            reopenCarried();
        if (flags & Void)
            return 0;
        if (flags & EndsParagraph)
            if (const std::optional<size_t> k = innermost(u"p"))
                popTo(*k, name, ended);
        if (name == u"li")
            endBefore({u"li"}, {u"ul", u"ol", u"td", u"th", u"table", u"body"}, name, ended);
        else if (name == u"dt" || name == u"dd")
            endBefore({u"dt", u"dd"}, {u"dl", u"td", u"th", u"table", u"body"}, name, ended);
        else if (isOneOf(name, {u"td", u"th", u"tr", u"tbody", u"thead", u"tfoot", u"caption"}))
            endBefore({u"td", u"th", u"caption"}, {u"table"}, name, ended);
        push(name, at);
        return 1;
    }
    // Reads text: the parser opens again what it carries, unless the text is white space between a table's
    // rows.
    void readText(QStringView text)
    {
        if (m_carried.empty() || m_carried.back().cells != m_cells)
            return;
        if (!m_open.empty() && isOneOf(m_open.back().name(), {u"table", u"tbody", u"thead", u"tfoot", u"tr"})
            && std::all_of(text.begin(), text.end(), isHtmlSpace))
            return;
        reopenCarried();
    }
    const std::vector<Element> &open() const { return m_open; }
    bool mayHold(QStringView name) const { return m_named.mayHold(name); }
    // Names the open elements are counted under as well (an element's name once renamed), for mayHoldAlias.
    using Alias = std::function<QStringView(QStringView name, qsizetype at)>;
    void setAlias(Alias alias) { m_alias = std::move(alias); }
    bool mayHoldAlias(QStringView name) const { return m_aliased.mayHold(name); }
    // The innermost open element that is, within the scope an end tag's search has; or none.
    template <typename Is> std::optional<size_t> innermostWhere(Is &&is) const
    {
        for (size_t k = m_open.size(); k-- > 0;) {
            if (is(m_open[k]))
                return k;
            if (m_open[k].flags & Boundary)
                break;
        }
        return std::nullopt;
    }

    static bool isVoid(QStringView n) { return flagsOf(n) & Void; }
    static bool endsParagraph(QStringView n) { return flagsOf(n) & EndsParagraph; }

private:
    // What the parser does with an element of a name: whether it is void, ends a paragraph, is one before
    // which it does not open again what it carries (OwnLine), is a formatting element it opens again, a
    // cell (caption, object...) that what it carries stays outside of, or a boundary of an end tag's search.
    enum Flag { Void = 1, EndsParagraph = 2, OwnLine = 4, Formatting = 8, Cell = 16, Boundary = 32 };
    static int flagsOf(QStringView n)
    {
        static const std::vector<std::pair<QStringView, int>> table = [] {
            std::vector<std::pair<QStringView, int>> t;
            const auto mark = [&](std::initializer_list<QStringView> names, int flag) {
                for (const QStringView name : names) {
                    const auto at = std::find_if(t.begin(), t.end(), [&](const auto &e) { return e.first == name; });
                    if (at == t.end())
                        t.push_back({name, flag});
                    else
                        at->second |= flag;
                }
            };
            mark({u"area", u"base", u"br", u"col", u"embed", u"hr", u"img", u"input", u"link", u"meta", u"param",
                  u"source", u"track", u"wbr"},
                 Void);
            mark({u"address", u"article",  u"aside",  u"blockquote", u"center", u"details", u"dialog", u"dir", u"div",
                  u"dl",      u"fieldset", u"figure", u"footer",     u"form",   u"h1",      u"h2",     u"h3",  u"h4",
                  u"h5",      u"h6",       u"header", u"hr",         u"main",   u"menu",    u"nav",    u"ol",  u"p",
                  u"pre",     u"section",  u"ul",     u"li",         u"dt",     u"dd"},
                 EndsParagraph | OwnLine);
            mark({u"table", u"caption",  u"colgroup", u"col",        u"tbody",    u"thead",    u"tfoot",
                  u"tr",    u"td",       u"th",       u"html",       u"head",     u"body",     u"base",
                  u"link",  u"meta",     u"style",    u"script",     u"title",    u"template", u"frameset",
                  u"frame", u"textarea", u"iframe",   u"noembed",    u"noframes", u"listing",  u"plaintext",
                  u"form",  u"menuitem", u"summary",  u"figcaption", u"hgroup"},
                 OwnLine);
            mark({u"a", u"b", u"big", u"code", u"em", u"font", u"i", u"nobr", u"s", u"small", u"strike", u"strong",
                  u"tt", u"u"},
                 Formatting);
            mark({u"td", u"th", u"caption", u"marquee", u"object", u"applet", u"template"}, Cell | Boundary);
            mark({u"table", u"html"}, Boundary);
            std::sort(t.begin(), t.end());
            return t;
        }();
        const auto at = std::lower_bound(table.begin(), table.end(), std::pair{n, 0});
        return at != table.end() && at->first == n ? at->second : 0;
    }

    void push(QStringView name, qsizetype at)
    {
        m_open.emplace_back(name, at, m_cells);
        m_named.add(name);
        if (m_alias)
            m_aliased.add(m_alias(name, at));
        m_cells += (m_open.back().flags & Cell) != 0;
    }
    std::optional<size_t> innermost(QStringView n) const
    {
        if (!m_named.mayHold(n))
            return std::nullopt;
        for (size_t k = m_open.size(); k-- > 0;) {
            if (m_open[k].name() == n)
                return k;
            if (m_open[k].flags & Boundary)
                break;
        }
        return std::nullopt;
    }
    template <typename Ended> void popTo(size_t k, QStringView by, Ended &&ended)
    {
        for (size_t j = m_open.size(); j-- > k;) {
            ended(j, by);
            const Element &e = m_open[j];
            if (e.flags & Cell) {
                // What the cell carried goes with it.
                m_cells = e.cells;
                while (!m_carried.empty() && m_carried.back().cells > m_cells)
                    m_carried.pop_back();
            } else if ((e.flags & Formatting) && e.name() != by) {
                carry(e);
            }
            m_named.remove(e.name());
            if (m_alias)
                m_aliased.remove(m_alias(e.name(), e.position));
            m_open.pop_back();
        }
    }
    // Carried on, in the order the parser opens them again: the order they were opened in (one tag ends
    // them innermost first). The earliest of four of a name in a cell is forgotten.
    void carry(const Element &e)
    {
        const auto sameName = [&](const Element &c) { return c.cells == e.cells && c.name() == e.name(); };
        if (std::count_if(m_carried.begin(), m_carried.end(), sameName) >= 3)
            m_carried.erase(std::find_if(m_carried.begin(), m_carried.end(), sameName));
        auto at = m_carried.end();
        while (at != m_carried.begin() && (at - 1)->cells == e.cells && (at - 1)->position > e.position)
            --at;
        m_carried.insert(at, e);
    }
    // Forgets the last carried element of the name in this cell: its start tag, or -1.
    qsizetype dropCarried(QStringView name)
    {
        for (auto c = m_carried.end(); c != m_carried.begin();) {
            --c;
            if (c->cells != m_cells)
                return -1;
            if (c->name() == name) {
                const qsizetype at = c->position;
                m_carried.erase(c);
                return at;
            }
        }
        return -1;
    }
    void reopenCarried()
    {
        auto from = m_carried.end();
        while (from != m_carried.begin() && (from - 1)->cells == m_cells)
            --from;
        for (auto c = from; c != m_carried.end(); ++c)
            push(c->name(), c->position);
        m_carried.erase(from, m_carried.end());
    }
    template <typename Ended> void endBefore(std::initializer_list<QStringView> names,
                                             std::initializer_list<QStringView> stops, QStringView by, Ended &&ended)
    {
        for (size_t k = m_open.size(); k-- > 0;) {
            if (isOneOf(m_open[k].name(), stops))
                return;
            if (isOneOf(m_open[k].name(), names)) {
                popTo(k, by, ended);
                return;
            }
        }
    }

    std::vector<Element> m_open;
    OpenNames m_named;
    Alias m_alias;
    OpenNames m_aliased;
    int m_cells = 0;                // the cells, captions and objects open
    std::vector<Element> m_carried; // in the order the parser opens them again
};

// Reads the page's tokens as the parser holds its elements (open): text opens again what it carries, and each
// tag outside svg and math goes to onTag(token, its name in lower case), which reads it into open.
template <typename OnTag> void readOpenElements(QStringView t, OpenElements &open, OnTag &&onTag)
{
    PageTokens tokens(t);
    HtmlToken token;
    while (tokens.next(token)) {
        if (tokens.inForeignContent())
            continue;
        if (token.kind == HtmlToken::Kind::Text) {
            if (token.textKind == HtmlToken::TextKind::Data)
                open.readText(t.sliced(token.start, token.end - token.start));
        } else if (token.isTag()) {
            const LowerName name(tokens.name(token));
            onTag(token, name);
        }
    }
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
    std::vector<qsizetype> found;
    OpenElements open;
    readOpenElements(t, open, [&](const HtmlToken &token, const LowerName &name) {
        bool others = false; // the tag ended others before the element it names
        open.read(name.view(), token.kind == HtmlToken::Kind::StartTag, token.start, [&](size_t j, QStringView by) {
            const OpenElements::Element &e = open.open()[j];
            if (isOneOf(e.name(), {u"font", u"u", u"big", u"strike", u"s"}) && (e.name() != by || others))
                found.push_back(e.position);
            others = true;
        });
    });
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

// Whether HTML5 allows the attribute on every element: the global attributes, event handlers, data-* and
// aria-* ones.
bool isGlobalAttribute(QStringView name)
{
    if (textAt(name, 0, u"on") || textAt(name, 0, u"data-") || textAt(name, 0, u"aria-"))
        return true;
    static const QStringView kGlobal[] = {u"accesskey",    u"autocapitalize",
                                          u"autocorrect",  u"autofocus",
                                          u"class",        u"contenteditable",
                                          u"dir",          u"draggable",
                                          u"enterkeyhint", u"hidden",
                                          u"id",           u"inert",
                                          u"inputmode",    u"is",
                                          u"itemid",       u"itemprop",
                                          u"itemref",      u"itemscope",
                                          u"itemtype",     u"lang",
                                          u"nonce",        u"popover",
                                          u"role",         u"slot",
                                          u"spellcheck",   u"style",
                                          u"tabindex",     u"title",
                                          u"translate",    u"writingsuggestions",
                                          u"xml:lang",     u"xml:space",
                                          u"xmlns"};
    return std::any_of(std::begin(kGlobal), std::end(kGlobal),
                       [&](QStringView g) { return equalsIgnoringCase(name, g); });
}

// The elements of the rules that HTML5 would not allow as their new elements where they stand: those whose
// new element holds phrasing content only (span, strong, em, code) holding a block (a paragraph, a list, a
// table...), and those with an attribute the new element does not have (a font's color, face and size
// become its style). The positions of their start tags, each list in order; foreign names the attributes.
struct UnfitElements {
    std::vector<qsizetype> holdingBlocks, foreignAttributes;
    QStringList foreign[std::size(kElementRules)]; // by rule
};

// The attributes of a rule's start tag (at) that its new element has not, noted.
void noteForeignAttributes(QStringView tag, qsizetype nameLength, qsizetype at, const ElementRule &rule,
                           UnfitElements &found)
{
    for (const HtmlAttribute &a : attributesOf(tag, nameLength)) {
        const QStringView attribute = attributeName(tag, a);
        if (isGlobalAttribute(attribute)
            || (rule.opening == OpeningTag::Font && isOneOf(LowerName(attribute), {u"color", u"face", u"size"})))
            continue;
        if (found.foreignAttributes.empty() || found.foreignAttributes.back() != at)
            found.foreignAttributes.push_back(at);
        QStringList &names = found.foreign[size_t(&rule - kElementRules)];
        if (const QString lower = attribute.toString().toLower(); !names.contains(lower))
            names << lower;
    }
}

UnfitElements unfitElements(QStringView t)
{
    static const QStringView kBlocks[] = {
        u"address", u"article", u"aside",     u"blockquote", u"caption", u"center",   u"dd",         u"details",
        u"dialog",  u"dir",     u"div",       u"dl",         u"dt",      u"fieldset", u"figcaption", u"figure",
        u"footer",  u"form",    u"h1",        u"h2",         u"h3",      u"h4",       u"h5",         u"h6",
        u"header",  u"hgroup",  u"hr",        u"li",         u"listing", u"main",     u"menu",       u"nav",
        u"ol",      u"p",       u"plaintext", u"pre",        u"section", u"summary",  u"table",      u"tbody",
        u"td",      u"tfoot",   u"th",        u"thead",      u"tr",      u"ul",       u"xmp"};
    const auto isBlock = [](QStringView name) {
        return std::find(std::begin(kBlocks), std::end(kBlocks), name) != std::end(kBlocks);
    };
    const auto holdsPhrasingOnly = [](const ElementRule *r) {
        return r && (r->newName == u"span" || r->newName == u"strong" || r->newName == u"em" || r->newName == u"code");
    };
    UnfitElements found;
    OpenElements open;
    // The open elements below this depth are listed already where they hold a block: a page that never
    // closes its paragraphs and fonts holds them open all the way down, and each is looked at once.
    size_t listedBelow = 0;
    const auto ended = [&](size_t j, QStringView) { listedBelow = std::min(listedBelow, j); };
    readOpenElements(t, open, [&](const HtmlToken &token, const LowerName &name) {
        const QStringView n = name.view();
        const bool start = token.kind == HtmlToken::Kind::StartTag;
        const ElementRule *rule = elementRule(n);
        if (start && rule)
            noteForeignAttributes(t.sliced(token.start, token.end - token.start), PageTokens::nameLength(token),
                                  token.start, *rule, found);
        const bool opened = open.read(n, start, token.start, ended) > 0 && start;
        if (start && isBlock(n)) {
            // Every rule element still open around the block holds it.
            const size_t around = open.open().size() - (opened ? 1 : 0);
            for (size_t k = listedBelow; k < around; ++k)
                if (holdsPhrasingOnly(elementRule(open.open()[k].name())))
                    found.holdingBlocks.push_back(open.open()[k].position);
            listedBelow = around;
        }
    });
    std::sort(found.holdingBlocks.begin(), found.holdingBlocks.end());
    found.holdingBlocks.erase(std::unique(found.holdingBlocks.begin(), found.holdingBlocks.end()),
                              found.holdingBlocks.end());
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
    static const QStringView kMonospace[] = {u"pre", u"code", u"tt", u"kbd", u"samp", u"listing", u"xmp", u"plaintext"};
    // The open elements that set the font's family, innermost last: one of kMonospace (by its index) or a font
    // (kFace, the family around it without a face); and whether the family is the monospace one, whose smaller sizes quirks mode sized
    // from a table of its own (a face that names another family, Courier New too, is not).
    constexpr int kFace = int(std::size(kMonospace));
    std::vector<std::pair<int, bool>> families;
    int preformatted = 0;
    PageTokens tokens(t);
    HtmlToken token;
    while (tokens.next(token)) {
        if (tokens.inForeignContent())
            continue;
        if (token.kind == HtmlToken::Kind::Text) {
            const QStringView text = t.sliced(token.start, token.end - token.start);
            if (token.textKind == HtmlToken::TextKind::Raw)
                continue;
            if (fonts.empty())
                continue;
            // The innermost font's; the fonts around it learn it when it ends.
            OpenFont &f = fonts.back();
            if (!std::all_of(text.begin(), text.end(), isHtmlSpace))
                (!families.empty() && families.back().second ? f.monospace : f.proportional) = true;
            f.lines = f.lines || (preformatted > 0 && text.contains(u'\n'));
            continue;
        }
        if (!token.isTag())
            continue;
        const LowerName name(tokens.name(token));
        const bool start = token.kind == HtmlToken::Kind::StartTag;
        const auto ends = [&](int kind) {
            for (size_t k = families.size(); k-- > 0;)
                if (families[k].first == kind) {
                    families.erase(families.begin() + qsizetype(k));
                    return;
                }
        };
        if (const auto *m = std::find(std::begin(kMonospace), std::end(kMonospace), name.view());
            m != std::end(kMonospace)) {
            const int kind = int(m - std::begin(kMonospace));
            if (start)
                families.push_back({kind, true});
            else
                ends(kind);
            if (isOneOf(name, {u"pre", u"listing", u"xmp", u"plaintext"}))
                preformatted = std::max(0, preformatted + (start ? 1 : -1));
        } else if (name == u"font" && start) {
            fonts.push_back({token.start});
            const QStringView tag = t.sliced(token.start, token.end - token.start);
            const std::vector<HtmlAttribute> attributes = attributesOf(tag, PageTokens::nameLength(token));
            if (const HtmlAttribute *face = findIn(tag, attributes, u"face"))
                families.push_back(
                    {kFace,
                     equalsIgnoringCase(trimmedHtml(decodeHtmlText(valueText(tag, *face), true)), u"monospace")});
            else
                families.push_back({kFace, !families.empty() && families.back().second}); // the family around
        } else if (name == u"font" && !fonts.empty()) {
            ends(kFace);
            const OpenFont f = fonts.back();
            if (f.monospace)
                (f.proportional ? found.mixed : found.whole).push_back(f.at);
            if (f.lines)
                found.lines.push_back(f.at);
            fonts.pop_back();
            if (!fonts.empty()) {
                fonts.back().monospace = fonts.back().monospace || f.monospace;
                fonts.back().proportional = fonts.back().proportional || f.proportional;
                fonts.back().lines = fonts.back().lines || f.lines;
            }
        }
    }
    for (std::vector<qsizetype> *list : {&found.whole, &found.mixed, &found.lines})
        std::sort(list->begin(), list->end());
    return found;
}

// Headings whose first line is one font element of a smaller size, right after the heading's start tag, and
// a line break right after it (an old API page's package name above its class name): each heading's start tag
// and the keyword of its font's size. In order.
std::vector<std::pair<qsizetype, QString>> smallFirstLineHeadings(QStringView t)
{
    std::vector<std::pair<qsizetype, QString>> found;
    enum { None, Heading, Font, FontEnded } state = None;
    qsizetype heading = -1;
    QString keyword;
    PageTokens tokens(t);
    HtmlToken token;
    while (tokens.next(token)) {
        if (token.kind == HtmlToken::Kind::Comment)
            continue;
        if (token.kind == HtmlToken::Kind::Text) {
            const bool blank = std::all_of(t.begin() + token.start, t.begin() + token.end, isHtmlSpace);
            if (state != Font && !blank)
                state = None;
            continue;
        }
        if (!token.isTag() || tokens.inForeignContent()) {
            state = None;
            continue;
        }
        const LowerName name(tokens.name(token));
        const bool start = token.kind == HtmlToken::Kind::StartTag;
        if (start && name.view().size() == 2 && name.view()[0] == u'h' && name.view()[1] >= u'1'
            && name.view()[1] <= u'6') {
            state = Heading;
            heading = token.start;
        } else if (state == Heading && start && name == u"font") {
            const QStringView tag = t.sliced(token.start, token.end - token.start);
            const std::vector<HtmlAttribute> attributes = attributesOf(tag, PageTokens::nameLength(token));
            const HtmlAttribute *size = findIn(tag, attributes, u"size");
            const auto k = size ? legacyFontSize(valueText(tag, *size)) : std::nullopt;
            state = k && (*k == u"x-small" || *k == u"small") ? Font : None;
            keyword = k.value_or(QString());
        } else if (state == Font && !start && name == u"font") {
            state = FontEnded;
        } else if (state == FontEnded && start && name == u"br") {
            found.push_back({heading, keyword});
            state = None;
        } else if (state != Font || !isOneOf(name, {u"a", u"b", u"i", u"code", u"tt", u"strong", u"em"})) {
            state = None;
        }
    }
    return found;
}

namespace {

// The end tags of the rules' elements, each with the start tag of the element it ends as the parser pairs
// them (none where it ends none: one whose element a block, a cell or an element around it ended first), and
// the elements that would pair otherwise under their new names: an end tag of the new name written in the
// page would end one (a </div> a center in it), or its own end tag, renamed, would end another element of
// the new name first (a center's a division in it). Each in order.
struct EndTagPairs {
    std::vector<std::pair<qsizetype, qsizetype>> ends; // the end tag's "<" and the start tag's, or -1
    std::vector<qsizetype> pairedOtherwise;
    qsizetype startOf(qsizetype endTag) const
    {
        const auto e = std::lower_bound(ends.begin(), ends.end(), std::pair{endTag, qsizetype(-1)});
        return e != ends.end() && e->first == endTag ? e->second : -1;
    }
};

// kept tells the elements of the rules that stay as written, by their start tags.
EndTagPairs endTagPairs(QStringView t, const std::function<bool(const ElementRule &, qsizetype)> &kept)
{
    // An element's name once the rules are applied.
    const auto newName = [&](QStringView name, qsizetype at) {
        const ElementRule *rule = elementRule(name);
        return rule && !kept(*rule, at) ? rule->newName : name;
    };
    EndTagPairs pairs;
    OpenElements open;
    // Open elements are counted under their new names too: an end tag of a name none of them has looks no
    // further (a page that never closes its divisions is deep).
    open.setAlias(newName);
    readOpenElements(t, open, [&](const HtmlToken &token, const LowerName &name) {
        const bool start = token.kind == HtmlToken::Kind::StartTag;
        const ElementRule *rule = elementRule(name);
        // The element this end tag would end were every element renamed: its start tag, and whether it is one
        // a rule renames.
        qsizetype renamedAt = -1;
        bool renamedByRule = false;
        // (An end tag is renamed as the element it ends; one of a rule that ends none is not.)
        const QStringView asNamed = rule ? rule->newName : name.view();
        if (!start && open.mayHoldAlias(asNamed))
            if (const auto k = open.innermostWhere(
                    [&](const OpenElements::Element &e) { return newName(e.name(), e.position) == asNamed; })) {
                renamedAt = open.open()[*k].position;
                renamedByRule = open.open()[*k].name() != asNamed;
            }
        const qsizetype ended = open.read(name.view(), start, token.start, [](size_t, QStringView) {});
        if (start)
            return;
        if (rule) {
            pairs.ends.push_back({token.start, ended});
            // Renamed, it would end another element first.
            if (ended >= 0 && !kept(*rule, ended) && renamedAt >= 0 && renamedAt != ended)
                pairs.pairedOtherwise.push_back(ended);
        } else if (renamedByRule) {
            // An end tag of the new name, which would end the renamed element.
            pairs.pairedOtherwise.push_back(renamedAt);
        }
    });
    std::sort(pairs.pairedOtherwise.begin(), pairs.pairedOtherwise.end());
    pairs.pairedOtherwise.erase(std::unique(pairs.pairedOtherwise.begin(), pairs.pairedOtherwise.end()),
                                pairs.pairedOtherwise.end());
    return pairs;
}

bool listed(const std::vector<qsizetype> &list, qsizetype at)
{
    return !list.empty() && std::binary_search(list.begin(), list.end(), at);
}

constexpr size_t kRules = std::size(kElementRules);

// What the step finds of the page before it rewrites it: which elements stay as written and why, and what
// the former quirks mode drew otherwise.
struct ElementPlan {
    // An element whose old name the page's style sheets name, or whose new name they name where it would
    // match it, keeps its name: its rules stay its own, and no rule of the other name reaches it.
    html5sheets::StyledNames styled;
    bool styledRule[kRules] = {};
    std::vector<qsizetype> reopened; // spanningElements
    UnfitElements unfit;
    EndTagPairs pairs;
    // The page's own rules for monospace elements may give them another family, which the quirks table
    // never sized: their fonts keep the ordinary keywords.
    bool ownMonospaceRules = false;
    MonospaceFonts monospace;
    // In quirks mode such a first line was as high as its smaller text: the heading's first line now takes
    // that size, for its strut, while its text keeps its own.
    std::vector<std::pair<qsizetype, QString>> headings;
};

ElementPlan planElements(QStringView t, const QStringList &linkedSheets, RenderingMode formerMode)
{
    ElementPlan plan;
    for (const QString &css : html5sheets::styleElementTexts(t))
        plan.styled.add(css);
    for (const QString &css : linkedSheets)
        plan.styled.add(css);
    for (size_t r = 0; r < kRules; ++r)
        plan.styledRule[r] = plan.styled.named.contains(kElementRules[r].name.toString())
            || plan.styled.bare.contains(kElementRules[r].newName.toString());
    plan.reopened = spanningElements(t);
    plan.unfit = unfitElements(t);
    // Which elements would pair otherwise depends on which others stay as written: looked for again with
    // those it found kept, until it finds no more (a few rounds on the most tangled page).
    std::vector<qsizetype> keptBefore;
    for (const auto *list : {&plan.reopened, &plan.unfit.holdingBlocks, &plan.unfit.foreignAttributes})
        keptBefore.insert(keptBefore.end(), list->begin(), list->end());
    std::sort(keptBefore.begin(), keptBefore.end());
    const auto kept = [&](const ElementRule &rule, qsizetype at) {
        return plan.styledRule[size_t(&rule - kElementRules)] || listed(keptBefore, at)
            || listed(plan.pairs.pairedOtherwise, at);
    };
    for (int round = 0; round < 8; ++round) {
        EndTagPairs pairs = endTagPairs(t, kept);
        std::vector<qsizetype> &found = pairs.pairedOtherwise;
        const std::vector<qsizetype> &before = plan.pairs.pairedOtherwise;
        const size_t had = before.size();
        found.insert(found.end(), before.begin(), before.end());
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        plan.pairs = std::move(pairs);
        if (plan.pairs.pairedOtherwise.size() == had)
            break;
    }
    // The page's own fonts of monospace text decide its size instead (a rule that gives code a margin does not).
    plan.ownMonospaceRules = html5sheets::setsFontsOf(t, linkedSheets, {u"pre", u"code", u"tt", u"kbd", u"samp"});
    if (formerMode == RenderingMode::Quirks)
        plan.monospace = monospaceFonts(t);
    if (formerMode != RenderingMode::NoQuirks)
        plan.headings = smallFirstLineHeadings(t);
    return plan;
}

// What the step did, rule by rule.
struct ElementTally {
    int starts[kRules] = {};
    int ends[kRules] = {};
    int styled[kRules] = {};            // kept for the page's style sheets
    int spanning[kRules] = {};          // kept: the parser opens them again
    int pairedOtherwise[kRules] = {};   // kept: under the new name, end tags would pair otherwise
    int holdingBlocks[kRules] = {};     // kept: they hold blocks
    int foreignAttributes[kRules] = {}; // kept: attributes the new element has not
    int obsolete[std::size(kObsoleteElements)] = {};
    int engineKeywords = 0;
    int monospaceSized = 0, mixedSized = 0, monospaceMoved = 0, linesMoved = 0;
};

// Where a rule's start tag that stays as written is counted, by why it stays; nothing when it is rewritten.
int *keptCount(const ElementPlan &plan, ElementTally &tally, size_t r, qsizetype at)
{
    if (listed(plan.reopened, at))
        return &tally.spanning[r];
    if (listed(plan.pairs.pairedOtherwise, at))
        return &tally.pairedOtherwise[r];
    if (listed(plan.unfit.holdingBlocks, at))
        return &tally.holdingBlocks[r];
    if (listed(plan.unfit.foreignAttributes, at))
        return &tally.foreignAttributes[r];
    return nullptr;
}

// Where a font start tag of a smaller size keeps the size the former quirks mode drew its monospace text in
// (counted): on the font, whose text is all monospace, or on the monospace elements in it, beside its other
// text.
enum class MonospaceKeep { None, Font, Inside };

MonospaceKeep quirksMonospaceSize(const ElementPlan &plan, ElementTally &tally, QStringView tag, qsizetype nameLength,
                                  qsizetype at)
{
    const bool whole = listed(plan.monospace.whole, at), mixed = listed(plan.monospace.mixed, at);
    if (!whole && !mixed)
        return MonospaceKeep::None;
    const std::vector<HtmlAttribute> attributes = attributesOf(tag, nameLength);
    const HtmlAttribute *size = findIn(tag, attributes, u"size");
    const auto keyword = size ? legacyFontSize(valueText(tag, *size)) : std::nullopt;
    if (!keyword || (*keyword != u"x-small" && *keyword != u"small"))
        return MonospaceKeep::None;
    tally.linesMoved += listed(plan.monospace.lines, at);
    if (plan.ownMonospaceRules) {
        ++tally.monospaceMoved;
        return MonospaceKeep::None;
    }
    ++(mixed ? tally.mixedSized : tally.monospaceSized);
    return mixed ? MonospaceKeep::Inside : MonospaceKeep::Font;
}

const QString kMonospaceElements = QStringLiteral(":is(pre, code, tt, kbd, samp, listing, xmp, plaintext)");

// A font of a smaller size kept as written, with monospace text in it: the monospace elements in every font
// of its size as written take the size the former quirks mode drew them in.
void keepMonospaceSizeOfKeptFont(const ElementPlan &plan, ElementTally &tally, QStringView tag, qsizetype nameLength,
                                 qsizetype at, LegacySheet &sheet)
{
    if (quirksMonospaceSize(plan, tally, tag, nameLength, at) == MonospaceKeep::None)
        return;
    const std::vector<HtmlAttribute> attributes = attributesOf(tag, nameLength);
    const QString value = valueText(tag, *findIn(tag, attributes, u"size"));
    QString quoted = decodeHtmlText(value, true);
    quoted.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    sheet.addRule(QStringLiteral("font[size=\"%1\"] %2 { font-size: %3; }")
                      .arg(quoted, kMonospaceElements, *legacyFontSize(value, true)));
}

// The walk over the tags that rewrites them into page.
void rewriteElements(QStringView t, const ElementPlan &plan, RenderingMode formerMode, LegacySheet &sheet,
                     PageRewriter &page, ElementTally &tally)
{
    const LazyAlignedContent content(t);
    std::vector<qsizetype> renamed; // the start tags rewritten, in order
    auto nextHeading = plan.headings.begin();
    QString written;
    PageTokens tokens(t);
    HtmlToken token;
    while (tokens.nextHtmlTag(token)) {
        const LowerName name(tokens.name(token));
        const ElementRule *rule = elementRule(name);
        const QStringView tag = t.sliced(token.start, token.end - token.start);
        const qsizetype nameLength = PageTokens::nameLength(token);
        if (nextHeading != plan.headings.end() && nextHeading->first == token.start) {
            const QString firstLine = QStringLiteral("legacy-first-line-") + nextHeading->second;
            // Limited quirks mode drew the first line so on screen only; in print as high as the heading's line.
            const QString rule =
                QStringLiteral(".%1::first-line { font-size: %2; }").arg(firstLine, nextHeading->second);
            sheet.addRule(formerMode == RenderingMode::Quirks ? rule
                                                              : QStringLiteral("@media screen { %1 }").arg(rule));
            page.replace(token.start, token.end,
                         reclassedTag(tag, nameLength, attributesOf(tag, nameLength), {}, firstLine));
            ++nextHeading;
            continue;
        }
        const bool start = token.kind == HtmlToken::Kind::StartTag;
        if (!rule) {
            if (start)
                for (size_t k = 0; k < std::size(kObsoleteElements); ++k)
                    tally.obsolete[k] += name == kObsoleteElements[k];
            continue;
        }
        const size_t r = size_t(rule - kElementRules);
        if (plan.styledRule[r]) {
            tally.styled[r] += start;
            continue;
        }
        if (!start) {
            // An end tag is rewritten where the element it ends was: one that ends none, or one kept, stays.
            if (!listed(renamed, plan.pairs.startOf(token.start)))
                continue;
            ++tally.ends[r];
            // The end tag keeps what stood between its name and its ">", line breaks too.
            written = QStringLiteral("</") + rule->newName.toString()
                + t.sliced(token.nameEnd, token.end - token.nameEnd).toString();
            page.replace(token.start, token.end, written);
            continue;
        }
        if (int *kept = keptCount(plan, tally, r, token.start)) {
            ++*kept;
            if (rule->opening == OpeningTag::Font && formerMode == RenderingMode::Quirks)
                keepMonospaceSizeOfKeptFont(plan, tally, tag, nameLength, token.start, sheet);
            continue;
        }
        ++tally.starts[r];
        renamed.push_back(token.start);
        const MonospaceKeep monospace = rule->opening == OpeningTag::Font && formerMode == RenderingMode::Quirks
            ? quirksMonospaceSize(plan, tally, tag, nameLength, token.start)
            : MonospaceKeep::None;
        written.clear();
        const QString classes = appendStartTag(written, tag, nameLength, *rule, content, token.start,
                                               tally.engineKeywords, sheet, monospace == MonospaceKeep::Font);
        if (monospace == MonospaceKeep::Inside && !classes.isEmpty()) {
            // Every monospace element in such a font drew in the quirks size, whatever else the font holds.
            const std::vector<HtmlAttribute> attributes = attributesOf(tag, nameLength);
            const HtmlAttribute *size = findIn(tag, attributes, u"size");
            sheet.addRule(QStringLiteral(".%1 %2 { font-size: %3; }")
                              .arg(classes, kMonospaceElements, *legacyFontSize(valueText(tag, *size), true)));
        }
        page.replace(token.start, token.end, written);
    }
}

// "Kept 2 <font> elements as written: " and why, for each rule that kept some for that reason.
void logKept(QStringList &log, const int (&kept)[kRules], const std::function<QString(size_t)> &why)
{
    for (size_t r = 0; r < kRules; ++r)
        if (kept[r] > 0)
            LogConversion(log, QStringLiteral("warning"),
                          QStringLiteral("Kept ") + elementCount(kept[r], kElementRules[r].name)
                              + QStringLiteral(" as written: ") + why(r));
}

void logElementTally(QStringList &log, const ElementPlan &plan, const ElementTally &tally)
{
    for (size_t r = 0; r < kRules; ++r) {
        const int n = tally.starts[r] > 0 ? tally.starts[r] : tally.ends[r];
        if (n > 0)
            LogConversion(log, QStringLiteral("success"),
                          QStringLiteral("Converted ") + elementCount(n, kElementRules[r].name) + QStringLiteral(" to ")
                              + kElementRules[r].described.toString());
    }
    const auto newName = [](size_t r) { return kElementRules[r].newName.toString(); };
    logKept(log, tally.styled, [&](size_t r) {
        const QString oldName = kElementRules[r].name.toString();
        return plan.styled.named.contains(oldName)
            ? QStringLiteral("the page's style sheets have rules for <%1>, which a <%2> would lose")
                  .arg(oldName, newName(r))
            : QStringLiteral("the page's style sheets have rules for <%1>, which would reach them as <%1>")
                  .arg(newName(r));
    });
    logKept(log, tally.spanning, [&](size_t r) {
        return QStringLiteral("what they hold reaches past a block or an element around them, where the parser opens "
                              "them again and a <%1> would end")
            .arg(newName(r));
    });
    logKept(log, tally.pairedOtherwise, [&](size_t r) {
        return QStringLiteral("as <%1> elements, another end tag would end them, or theirs another <%1>")
            .arg(newName(r));
    });
    logKept(log, tally.holdingBlocks, [&](size_t r) {
        return QStringLiteral("they hold blocks (paragraphs, lists, tables...), which a <%1> may not hold in HTML5")
            .arg(newName(r));
    });
    logKept(log, tally.foreignAttributes, [&](size_t r) {
        return QStringLiteral("they have attributes (%1) that a <%2> may not have in HTML5")
            .arg(plan.unfit.foreign[r].join(QStringLiteral(", ")), newName(r));
    });
    if (tally.engineKeywords > 0)
        LogConversion(log, QStringLiteral("info"),
                      QStringLiteral("Centred the tables in %1 of the <center> elements with text-align: "
                                     "-webkit-center, this engine's own value: no standard value centres them the same")
                          .arg(tally.engineKeywords));
}

// What the former rendering mode drew otherwise that the step kept, or could not keep.
void logElementModeKeeps(QStringList &log, const ElementPlan &plan, const ElementTally &tally, RenderingMode formerMode)
{
    if (const auto n = qsizetype(plan.headings.size()); n > 0)
        LogConversion(log, QStringLiteral("success"),
                      QStringLiteral("Kept the height of the first line of %1, smaller text up to a line break, "
                                     "which the page's former %2 mode drew as high as that text")
                          .arg(n == 1 ? QStringLiteral("1 heading") : QStringLiteral("%1 headings").arg(n),
                               formerMode == RenderingMode::Quirks ? QStringLiteral("quirks")
                                                                   : QStringLiteral("limited quirks")));
    if (tally.monospaceSized > 0)
        LogConversion(log, QStringLiteral("success"),
                      QStringLiteral("Kept the size of %1 in monospace text, which the former quirks mode drew "
                                     "smaller: 9px for size 1, 10px for size 2")
                          .arg(elementCount(tally.monospaceSized, u"font")));
    const auto fonts = [](int n) { return QLatin1String(n == 1 ? "<font> element" : "<font> elements"); };
    if (tally.monospaceMoved > 0)
        logMayLookDifferent(log, tally.monospaceMoved,
                            fonts(tally.monospaceMoved)
                                + QStringLiteral(" of a smaller size in monospace text that the page's style sheets "
                                                 "style, which quirks mode drew smaller still"),
                            {});
    if (tally.mixedSized > 0)
        LogConversion(log, QStringLiteral("success"),
                      QStringLiteral("Kept the size of the monospace text in %1 holding it beside other text, which "
                                     "the former quirks mode drew smaller: 9px for size 1, 10px for size 2")
                          .arg(elementCount(tally.mixedSized, u"font")));
    logMayLookDifferent(log, tally.linesMoved,
                        fonts(tally.linesMoved)
                            + QStringLiteral(" of a smaller size over several lines of preformatted text, whose lines "
                                             "may now stand further apart"),
                        {});
    for (size_t k = 0; k < std::size(kObsoleteElements); ++k)
        if (tally.obsolete[k] > 0)
            LogConversion(log, QStringLiteral("warning"),
                          QStringLiteral("Kept ") + elementCount(tally.obsolete[k], kObsoleteElements[k])
                              + QStringLiteral(", obsolete in HTML5"));
}

} // namespace

QString ConvertDeprecatedElements(QString text, QStringList &log, const QStringList &linkedSheets,
                                  RenderingMode formerMode)
{
    // One walk over the tags, as the page's parser reads them (any letter case, white space or line breaks
    // before the ">"): the text, comments, scripts, style sheets and other raw text hold none, and inside svg
    // and math the names are not HTML's. Only the tags' names change, and the declarations a rule adds go to
    // a class of the legacy sheet; their attributes stay as written.
    const QStringView t(text);
    const ElementPlan plan = planElements(t, linkedSheets, formerMode);
    const HeadScan head = scanHead(t);
    const SheetPlace place = sheetPlace(head);
    LegacySheet sheet(t, head);
    PageRewriter page(t, place.at);
    ElementTally tally;
    rewriteElements(t, plan, formerMode, sheet, page, tally);
    logElementTally(log, plan, tally);
    logElementModeKeeps(log, plan, tally, formerMode);
    if (!page.changed())
        return text;
    return page.finish(sheet.isEmpty() ? QString() : sheet.insertion(lineEndOf(t), place.join, place.first));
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
