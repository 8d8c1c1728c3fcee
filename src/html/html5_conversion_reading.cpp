// What the conversion's steps share: the start of the page, a start tag's attributes and its rewriting,
// where alignments place blocks and the legacy sheet's place.
#include "html/html5_conversion_reading.h"

namespace html5conv {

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
    // (Without a paragraph open nothing is looked for: a page of divisions never closed is deep.)
    const auto closeParagraph = [&](qsizetype at) {
        if (paragraphs == 0)
            return;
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
            else if (kind != Other && (kind != Paragraph || paragraphs > 0))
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
                     const std::vector<size_t> &removed, const QString &classes, QStringView newName)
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

} // namespace html5conv
