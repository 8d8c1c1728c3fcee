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

} // namespace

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
    OpenNames openNamed;
    const auto push = [&](QStringView lower, qsizetype at, bool again) {
        open.emplace_back(lower, at, again);
        openNamed.add(lower);
    };
    const auto dropTop = [&] {
        openNamed.remove(open.back().own());
        open.pop_back();
    };
    const auto isOpen = [&](QStringView lower) { return openNamed.mayHold(lower); };
    const auto popTo = [&](size_t k) {
        while (open.size() > k) {
            if (open.back().reopened) {
                found.push_back(open.back().position);
                --reopenedOpen;
            }
            dropTop();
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
                push(name.view(), token.start, false);
            else if (!start && isOpen(name.view()))
                for (size_t k = open.size(); k-- > 0;)
                    if (open[k].own() == name.view()) {
                        while (open.size() > k)
                            dropTop();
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
            push(name.view(), token.start, reopened);
            reopenedOpen += reopened;
            continue;
        }
        if (!isOpen(name.view()))
            continue;
        for (size_t k = open.size(); k-- > 0;) {
            if (open[k].own() != name.view())
                continue;
            if (open[k].reopened && k + 1 < open.size()) {
                found.push_back(open[k].position); // its end tag finds others open in it
                --reopenedOpen;
                openNamed.remove(open[k].own());
                open.erase(open.begin() + qsizetype(k));
                popTo(k);
            } else {
                popTo(k + 1);
                reopenedOpen -= open[k].reopened;
                dropTop();
            }
            break;
        }
    }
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

UnfitElements unfitElements(QStringView t)
{
    static const QStringView kVoid[] = {u"area",  u"base", u"br",   u"col",   u"embed",  u"hr",    u"img",
                                        u"input", u"link", u"meta", u"param", u"source", u"track", u"wbr"};
    static const QStringView kBlocks[] = {
        u"address", u"article", u"aside",     u"blockquote", u"caption", u"center",   u"dd",         u"details",
        u"dialog",  u"dir",     u"div",       u"dl",         u"dt",      u"fieldset", u"figcaption", u"figure",
        u"footer",  u"form",    u"h1",        u"h2",         u"h3",      u"h4",       u"h5",         u"h6",
        u"header",  u"hgroup",  u"hr",        u"li",         u"listing", u"main",     u"menu",       u"nav",
        u"ol",      u"p",       u"plaintext", u"pre",        u"section", u"summary",  u"table",      u"tbody",
        u"td",      u"tfoot",   u"th",        u"thead",      u"tr",      u"ul",       u"xmp"};
    const auto among = [](const auto &list, QStringView name) {
        return std::find(std::begin(list), std::end(list), name) != std::end(list);
    };
    struct Open {
        QStringView name; // as written
        const ElementRule *rule;
        qsizetype at;
    };
    UnfitElements found;
    std::vector<Open> open;
    // The open elements below this depth are listed already where they hold a block: a page that never
    // closes its paragraphs and fonts holds them open all the way down, and each is looked at once.
    size_t listedBelow = 0;
    OpenNames openNamed;
    const auto popTo = [&](size_t k) {
        for (size_t j = k; j < open.size(); ++j)
            openNamed.remove(LowerName(open[j].name));
        open.resize(std::min(open.size(), k));
        listedBelow = std::min(listedBelow, open.size());
    };
    PageTokens tokens(t);
    HtmlToken token;
    while (tokens.nextHtmlTag(token)) {
        const LowerName name(tokens.name(token));
        const QStringView n = name.view();
        if (token.kind != HtmlToken::Kind::StartTag) {
            if (!openNamed.mayHold(n))
                continue;
            for (size_t k = open.size(); k-- > 0;)
                if (equalsIgnoringCase(open[k].name, n)) {
                    popTo(k);
                    break;
                }
            continue;
        }
        const ElementRule *rule = elementRule(n);
        if (rule) {
            const QStringView tag = t.sliced(token.start, token.end - token.start);
            for (const HtmlAttribute &a : attributesOf(tag, PageTokens::nameLength(token))) {
                const QStringView attribute = attributeName(tag, a);
                if (isGlobalAttribute(attribute)
                    || (rule->opening == OpeningTag::Font
                        && isOneOf(LowerName(attribute), {u"color", u"face", u"size"})))
                    continue;
                if (found.foreignAttributes.empty() || found.foreignAttributes.back() != token.start)
                    found.foreignAttributes.push_back(token.start);
                QStringList &names = found.foreign[size_t(rule - kElementRules)];
                if (const QString lower = attribute.toString().toLower(); !names.contains(lower))
                    names << lower;
            }
        }
        if (among(kBlocks, n)) {
            // A cell, row or item begun ends the one before it, and what is open in it.
            const bool cell = isOneOf(name, {u"td", u"th", u"tr", u"tbody", u"thead", u"tfoot", u"caption"});
            const bool item = n == u"li" || n == u"dt" || n == u"dd";
            for (size_t k = open.size(); (cell || item) && k-- > 0;) {
                const LowerName o(open[k].name);
                if (cell && (o == u"table" || o == u"td" || o == u"th" || o == u"tr")) {
                    popTo(o == u"table" ? k + 1 : k);
                    break;
                }
                if (item && (o == u"ul" || o == u"ol" || o == u"dl" || o == u"li" || o == u"dt" || o == u"dd")) {
                    popTo(o == u"li" || o == u"dt" || o == u"dd" ? k : k + 1);
                    break;
                }
            }
            // Every rule element still open holds the block.
            for (size_t k = listedBelow; k < open.size(); ++k)
                if (const ElementRule *r = open[k].rule; r
                    && (r->newName == u"span" || r->newName == u"strong" || r->newName == u"em"
                        || r->newName == u"code"))
                    found.holdingBlocks.push_back(open[k].at);
            listedBelow = open.size();
        }
        if (!among(kVoid, n)) {
            open.push_back({tokens.name(token), rule, token.start});
            openNamed.add(n);
        }
    }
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
            if (fonts.empty())
                continue;
            // The innermost font's; the fonts around it learn it when it ends.
            OpenFont &f = fonts.back();
            if (!std::all_of(text.begin(), text.end(), isHtmlSpace))
                (monospace > 0 ? f.monospace : f.proportional) = true;
            f.lines = f.lines || (preformatted > 0 && text.contains(u'\n'));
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
    const UnfitElements unfit = unfitElements(t);
    int holdingBlocks[std::size(kElementRules)] = {};
    int foreignAttributes[std::size(kElementRules)] = {};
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
    // In quirks mode such a first line was as high as its smaller text: the heading's first line now takes
    // that size, for its strut, while its text keeps its own.
    const std::vector<std::pair<qsizetype, QString>> headings =
        formerMode == RenderingMode::Quirks ? smallFirstLineHeadings(t) : std::vector<std::pair<qsizetype, QString>>();
    auto nextHeading = headings.begin();
    PageTokens tokens(t);
    HtmlToken token;
    while (tokens.nextHtmlTag(token)) {
        const LowerName name(tokens.name(token));
        const ElementRule *rule = elementRule(name);
        if (nextHeading != headings.end() && nextHeading->first == token.start) {
            const QString firstLine = QStringLiteral("legacy-first-line-") + nextHeading->second;
            sheet.addRule(QStringLiteral(".%1::first-line { font-size: %2; }").arg(firstLine, nextHeading->second));
            const QStringView tag = t.sliced(token.start, token.end - token.start);
            const std::vector<HtmlAttribute> attributes = attributesOf(tag, PageTokens::nameLength(token));
            if (!writing) {
                out = takeBuffer(text.size() + text.size() / 8);
                writing = true;
            }
            copyTo(token.start);
            out += reclassedTag(tag, PageTokens::nameLength(token), attributes, {}, firstLine);
            copied = token.end;
            ++nextHeading;
            continue;
        }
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
            const bool spans = listed(reopened, token.start);
            const bool blocks = !spans && listed(unfit.holdingBlocks, token.start);
            const bool foreign = !spans && !blocks && listed(unfit.foreignAttributes, token.start);
            keptOpen[r].push_back(spans || blocks || foreign);
            if (spans || blocks || foreign) {
                ++(spans ? spanning : blocks ? holdingBlocks : foreignAttributes)[r];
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
    for (size_t r = 0; r < std::size(kElementRules); ++r)
        if (holdingBlocks[r] > 0)
            LogConversion(log, QStringLiteral("warning"),
                          QStringLiteral("Kept ") + elementCount(holdingBlocks[r], kElementRules[r].name)
                              + QStringLiteral(" as written: they hold blocks (paragraphs, lists, tables...), which "
                                               "a <%1> may not hold in HTML5")
                                    .arg(kElementRules[r].newName));
    for (size_t r = 0; r < std::size(kElementRules); ++r)
        if (foreignAttributes[r] > 0)
            LogConversion(log, QStringLiteral("warning"),
                          QStringLiteral("Kept ") + elementCount(foreignAttributes[r], kElementRules[r].name)
                              + QStringLiteral(" as written: they have attributes (%1) that a <%2> may not have in "
                                               "HTML5")
                                    .arg(unfit.foreign[r].join(QStringLiteral(", ")), kElementRules[r].newName));
    if (engineKeywords > 0)
        LogConversion(log, QStringLiteral("info"),
                      QStringLiteral("Centred the tables in %1 of the <center> elements with text-align: "
                                     "-webkit-center, this engine's own value: no standard value centres them the same")
                          .arg(engineKeywords));
    if (!headings.empty())
        LogConversion(log, QStringLiteral("success"),
                      QStringLiteral("Kept the height of the first line of %1, smaller text up to a line break, "
                                     "which the page's former quirks mode drew as high as that text")
                          .arg(headings.size() == 1 ? QStringLiteral("1 heading")
                                                    : QStringLiteral("%1 headings").arg(headings.size())));
    // In limited quirks mode this engine drew such a first line as high as the heading's own, and Firefox as
    // high as its smaller text: left as this engine drew it.
    if (formerMode == RenderingMode::LimitedQuirks)
        if (const auto n = qsizetype(smallFirstLineHeadings(t).size()); n > 0)
            logMayLookDifferent(log, n,
                                QLatin1String(n == 1 ? "heading" : "headings")
                                    + QStringLiteral(" whose first line is smaller text up to a line break, which "
                                                     "this program drew as high as the heading's line and Firefox "
                                                     "as high as that text"),
                                {});
    if (monospaceSized > 0)
        LogConversion(log, QStringLiteral("success"),
                      QStringLiteral("Kept the size of %1 in monospace text, which the former quirks mode drew "
                                     "smaller: 9px for size 1, 10px for size 2")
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
