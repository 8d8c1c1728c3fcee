// What the former quirks or limited quirks mode drew otherwise: the walks that find the places, the keeps
// and the sentences that name them.
#include "html/html5_conversion_quirks.h"

#include "html/html5_conversion_sheets.h"

namespace html5conv {

bool isPhrasing(QStringView name)
{
    return isOneOf(name,
                   {u"a",     u"span", u"font", u"strong", u"em",      u"b",      u"i",   u"code", u"tt",  u"del",
                    u"small", u"big",  u"nobr", u"u",      u"s",       u"strike", u"sub", u"sup",  u"kbd", u"samp",
                    u"var",   u"cite", u"dfn",  u"abbr",   u"acronym", u"q",      u"ins", u"label"});
}

// The blocks whose lines are made of inline elements: table cells, list items, terms and descriptions,
// paragraphs, headings and captions; and divisions, of a line of images alone.
enum class LineBlock { None, Cell, Item, Term, Paragraph, Other, Division };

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
    if (name == u"div" || name == u"center")
        return LineBlock::Division;
    return LineBlock::None;
}

// The classes of the legacy layer whose rule sets a font size smaller than a block's own, sorted: the font
// elements of size 1 and 2 the element step made spans of (9px and 10px in monospace text).
std::vector<QString> smallerFontClasses(QStringView t, const HeadScan &head)
{
    std::vector<QString> found;
    if (head.legacyRulesEnd < 0)
        return found;
    const qsizetype open = t.lastIndexOf(u"@layer legacy {", head.legacyRulesEnd);
    if (open < 0)
        return found;
    for (const QStringView line : t.sliced(open, head.legacyRulesEnd - open).split(u'\n')) {
        // ".legacy-N { declarations }": a rule of the class itself, not one of what it holds.
        const QStringView rule = line.trimmed();
        if (!rule.startsWith(u".legacy-") || !rule.endsWith(u'}'))
            continue;
        qsizetype k = 8;
        while (k < rule.size() && isAsciiDigit(rule[k]))
            ++k;
        if (k == 8 || !rule.sliced(k).startsWith(u" { "))
            continue;
        const QStringView declarations = rule.sliced(k + 3);
        for (const QStringView size :
             {u"font-size: x-small;", u"font-size: small;", u"font-size: 9px;", u"font-size: 10px;"})
            if (declarations.contains(size)) {
                found.push_back(rule.sliced(1, k - 1).toString());
                break;
            }
    }
    std::sort(found.begin(), found.end());
    return found;
}

// Reads a page's blocks for lineCells, token by token: the block being read, and what has stood in its line.
class LineReader {
public:
    LineReader(QStringView t, const HeadScan &head, bool quirks)
        : m_text(t), m_quirks(quirks), m_smallerClasses(smallerFontClasses(t, head))
    {
    }

    void read(const PageTokens &tokens, const HtmlToken &token)
    {
        noteEmptyAnchors(tokens, token);
        if (m_cell < 0 && !(token.kind == HtmlToken::Kind::StartTag && !tokens.inForeignContent()))
            return;
        if (token.kind == HtmlToken::Kind::Text && token.textKind == HtmlToken::TextKind::Raw)
            return; // a script's text, which draws nothing
        if (token.kind == HtmlToken::Kind::Text) {
            readText(token);
            return;
        }
        if (!token.isTag() || tokens.inForeignContent()) {
            if (token.kind != HtmlToken::Kind::Comment)
                m_cell = -1;
            return;
        }
        const LowerName name(tokens.name(token));
        if (name == u"script" || name == u"noscript")
            return; // nothing drawn while scripts run
        readTag(name, token.kind == HtmlToken::Kind::StartTag, token);
    }

    LineScan finish()
    {
        close();
        std::sort(m_scan.holders.begin(), m_scan.holders.end());
        return std::move(m_scan);
    }

private:
    // An empty element standing alone before a heading: a line of its own, which no CSS makes as low as the
    // old mode drew it when the page's sheet makes it an inline block.
    void noteEmptyAnchors(const PageTokens &tokens, const HtmlToken &token)
    {
        if (token.isTag() && !tokens.inForeignContent()) {
            const LowerName n(tokens.name(token));
            const bool opening = token.kind == HtmlToken::Kind::StartTag;
            if (m_empty == EmptyClosed && opening && n.view().size() == 2 && n.view()[0] == u'h' && n.view()[1] >= u'1'
                && n.view()[1] <= u'6')
                ++m_scan.emptyBeforeHeadings;
            m_empty = opening && n == u"a"                      ? EmptyOpen
                : !opening && n == u"a" && m_empty == EmptyOpen ? EmptyClosed
                                                                : Nothing;
        } else if (token.kind != HtmlToken::Kind::Comment && !(token.kind == HtmlToken::Kind::Text && blank(token))) {
            m_empty = Nothing;
        }
    }

    bool blank(const HtmlToken &token) const
    {
        return std::all_of(m_text.begin() + token.start, m_text.begin() + token.end, isHtmlSpace);
    }

    // Whether the inline element of this start tag makes its text smaller than the block's.
    bool makesSmaller(QStringView name, const HtmlToken &token) const
    {
        if (isOneOf(name, {u"code", u"tt", u"kbd", u"samp", u"font", u"small", u"sub", u"sup"}))
            return true;
        if (m_smallerClasses.empty() || name != u"span")
            return false;
        const QStringView tag = m_text.sliced(token.start, token.end - token.start);
        const std::vector<HtmlAttribute> attributes = attributesOf(tag, PageTokens::nameLength(token));
        const HtmlAttribute *classes = findIn(tag, attributes, u"class");
        if (!classes)
            return false;
        const QString value = valueText(tag, *classes);
        for (const QStringView c : QStringView(value).split(u' ', Qt::SkipEmptyParts))
            if (std::binary_search(m_smallerClasses.begin(), m_smallerClasses.end(), c))
                return true;
        return false;
    }

    bool inSuperscript() const
    {
        return std::any_of(m_open.begin(), m_open.end(), [&](qsizetype at) {
            const qsizetype after = at + 4;
            return after < m_text.size() && equalsIgnoringCase(m_text.sliced(at + 1, 3), u"sup")
                && (m_text[after] == u'>' || isHtmlSpace(m_text[after]) || m_text[after] == u'/');
        });
    }

    void breakLines()
    {
        if (m_brokenLines.empty() || m_brokenLines.back() != m_cell)
            m_brokenLines.push_back(m_cell);
    }

    void readText(const HtmlToken &token)
    {
        const bool isBlank = blank(token);
        if (m_depth > 0) {
            if (!isBlank && m_imageLines) {
                // Text below lines of images: lines of two kinds, which no keep of the cell holds.
                breakLines();
                m_cell = -1;
                return;
            }
            if (!isBlank) {
                m_textSeen = true;
                m_textOutsideSuperscripts = m_textOutsideSuperscripts || !inSuperscript();
                m_textInBlockFont = m_textInBlockFont || m_smallerOpen == 0;
                if (!m_open.empty() && (m_cellHolders.empty() || m_cellHolders.back() != m_open.back()))
                    m_cellHolders.push_back(m_open.back());
            }
        } else if (!isBlank && m_divisions > 0) {
            m_divisionText = true;
        } else if (!isBlank) {
            if (m_imageLines)
                breakLines();
            m_cell = -1; // text of the block's own
        } else if (m_afterChild) {
            m_apart = true; // a space between two children is text of the block's own, one at the end is not
        }
    }

    void readTag(QStringView name, bool start, const HtmlToken &token)
    {
        const LineBlock block = lineBlockOf(name);
        // A block that turned out more than one line of inline elements is read no further: only a block
        // begun now is one to read (what the walk records is always the start tag of a block it reads).
        if (m_cell < 0 && block == LineBlock::None)
            return;
        // A division or heading in a cell, item, term or description stands on lines of its own. An item's
        // marker stands in its first line: a first line of the item's own has text, one of a division takes
        // the division's height.
        const bool division = m_cell >= 0 && m_depth == 0
            && (m_kind == LineBlock::Cell || m_kind == LineBlock::Item || m_kind == LineBlock::Term)
            && (name == u"div" || (block == LineBlock::Other && name != u"caption"));
        if (division)
            readDivision(start, token.start);
        else if (start && block != LineBlock::None)
            begin(block, token.start);
        else if (!start && (block != LineBlock::None || isOneOf(name, {u"tr", u"table", u"tbody", u"thead", u"tfoot"})))
            close();
        else if (name == u"img" || isPhrasing(name))
            readInline(name, start, token);
        else if (name == u"br" && m_depth > 0)
            ; // a line break inside an inline element: the lines on both sides of it are made of inline elements
        else if (start && name == u"br")
            readLineBreak();
        else if (!start && name != u"br")
            close(); // the end of what holds the block ends it
        else if (start && m_kind == LineBlock::Paragraph && m_depth == 0
                 && isOneOf(name,
                            {u"hr", u"div", u"pre", u"ul", u"ol", u"dl", u"blockquote", u"address", u"center", u"form",
                             u"menu", u"dir"}))
            close(); // a paragraph left open ends before the block that follows it (a table does not end it)
        else
            m_cell = -1; // another block, a control: not one line
    }

    void readDivision(bool start, qsizetype at)
    {
        m_apart = m_afterChild = false; // a line of its own begins and ends with it
        if (start && m_divisions++ == 0) {
            m_divisionStart = at;
            m_divisionHolders = m_cellHolders.size();
            m_divisionText = false;
            m_markerLine = m_markerLine && m_textSeen;
        } else if (!start && m_divisions > 0 && --m_divisions == 0 && m_divisionText) {
            m_cellHolders.resize(m_divisionHolders); // what it holds takes its line height
            m_cellHolders.push_back(m_divisionStart);
            m_blockText = true;
            m_divisionText = false;
        }
    }

    // A cell ends the cell before it, an item the item, a term or description the one before it, and every
    // block a paragraph; any other block begun inside a block makes it more than one line.
    void begin(LineBlock block, qsizetype at)
    {
        const bool ends = m_cell >= 0
            && (m_kind == block || m_kind == LineBlock::Paragraph
                || (m_kind == LineBlock::Term && block == LineBlock::Term));
        if (ends)
            close();
        m_cell = at;
        m_kind = block;
        m_depth = m_divisions = 0;
        m_textSeen = m_images = m_apart = m_afterChild = m_divisionText = m_blockText = m_textOutsideSuperscripts =
            m_textInBlockFont = m_imageLines = false;
        m_markerLine = block == LineBlock::Item;
        m_open.clear();
        m_openSmaller.clear();
        m_smallerOpen = 0;
        m_cellHolders.clear();
    }

    void readInline(QStringView name, bool start, const HtmlToken &token)
    {
        if (start && m_depth == 0 && m_apart && !m_divisionText)
            m_cell = -1;
        if (name == u"img") {
            m_images = m_images || start;
            m_afterChild = m_afterChild || m_depth == 0;
        } else if (start) {
            ++m_depth;
            m_open.push_back(token.start);
            m_openSmaller.push_back(makesSmaller(name, token));
            m_smallerOpen += m_openSmaller.back();
        } else if (m_depth > 0) {
            m_open.pop_back();
            m_smallerOpen -= m_openSmaller.back();
            m_openSmaller.pop_back();
            if (--m_depth == 0)
                m_afterChild = true;
        }
    }

    // A line break outside the block's inline elements.
    void readLineBreak()
    {
        const bool firstLine = m_divisions == 0 && m_textSeen && !m_textInBlockFont && !m_blockText && !m_images
            && m_kind != LineBlock::Item && m_kind != LineBlock::Other && m_kind != LineBlock::Division;
        if (firstLine) {
            // A first line of code or smaller text ended by a line break (a term above its description, a
            // summary row's name above its text); the lines after it may have text of their own. Quirks and
            // limited quirks mode drew it as high as its inline elements, white space before the line break
            // and all. (A first line in the block's own font is as high either way.)
            LineCell first{m_cell, false, m_kind == LineBlock::Cell};
            first.firstLine = true;
            first.spaced = m_apart;
            m_cells.push_back(first);
            m_holders.insert(m_holders.end(), m_cellHolders.begin(), m_cellHolders.end());
            m_cell = -1;
            return;
        }
        if (m_kind == LineBlock::Cell && m_divisions == 0 && m_images && !m_textSeen && !m_blockText) {
            // A cell of lines of images between line breaks: each line as high as its images, as in a cell of
            // one such line.
            m_afterChild = m_apart = false;
            m_imageLines = true;
            return;
        }
        // A line of images, or of smaller text, ended by a line break: quirks mode drew it as high as what it
        // holds, which no rule says for one line of several. (A heading whose first line the element step kept
        // is not one.)
        if (m_divisions == 0 && !m_apart && !m_blockText && m_kind != LineBlock::Division
            && (m_images || (m_quirks && m_textSeen && (!m_textInBlockFont || m_kind == LineBlock::Other)))
            && !(m_kind == LineBlock::Other
                 && indexOfIgnoringCase(m_text.sliced(m_cell, m_text.indexOf(u'>', m_cell) + 1 - m_cell),
                                        u"legacy-first-line-")
                     >= 0))
            breakLines();
        m_cell = -1; // a line break: not one line
    }

    void close()
    {
        // A cell's or division's line of images alone takes no room for letters under them; another block's
        // takes the height of its images as a line of inline elements does (its line height, its margins
        // stay).
        const bool imagesAlone = m_images && !m_textSeen && !m_blockText;
        const bool imageLine = imagesAlone && (m_kind == LineBlock::Cell || m_kind == LineBlock::Division);
        const bool imagesAsText = imagesAlone && !imageLine;
        if (m_cell >= 0 && !(m_kind == LineBlock::Item && m_markerLine)
            && ((m_textSeen && m_kind != LineBlock::Division) || imageLine || imagesAsText)) {
            m_cells.push_back({m_cell, imageLine, m_kind == LineBlock::Cell, m_kind == LineBlock::Item,
                               m_textSeen && !m_textOutsideSuperscripts && !m_blockText});
            // (A term in the block's own font is as high either way.)
            m_cells.back().term = m_kind == LineBlock::Term && m_textSeen && !m_textInBlockFont;
            m_holders.insert(m_holders.end(), m_cellHolders.begin(), m_cellHolders.end());
        }
        m_cell = -1;
    }

    QStringView m_text;
    bool m_quirks;
    const std::vector<QString> m_smallerClasses;
    LineScan m_scan;
    std::vector<LineCell> &m_cells = m_scan.cells;
    std::vector<qsizetype> &m_holders = m_scan.holders;
    std::vector<qsizetype> &m_brokenLines = m_scan.brokenLines;
    enum { Nothing, EmptyOpen, EmptyClosed } m_empty = Nothing;
    qsizetype m_cell = -1; // the block being read
    LineBlock m_kind = LineBlock::None;
    int m_depth = 0; // open inline elements in it
    bool m_textSeen = false, m_images = false, m_apart = false, m_afterChild = false;
    std::vector<qsizetype> m_open;        // the open inline elements' start tags
    std::vector<bool> m_openSmaller;      // of each: it makes its text smaller than the block's
    int m_smallerOpen = 0;                // how many of them do
    std::vector<qsizetype> m_cellHolders; // those of the block that hold text
    // A division or heading in the block: its lines are the block's own, or (when it holds text of its own)
    // lines of text below or above them, which take the page's line height again.
    int m_divisions = 0;            // open divisions in the block
    qsizetype m_divisionStart = -1; // the outermost one's start tag
    size_t m_divisionHolders = 0;   // the holders found before it
    bool m_divisionText = false, m_blockText = false;
    bool m_markerLine = false; // an item's first line holds its marker, text of its own
    bool m_imageLines = false; // a cell's lines of images, ended by line breaks
    bool m_textOutsideSuperscripts = false;
    // Text in a font smaller than the block's (code, a smaller font) makes a line lower than the block's.
    bool m_textInBlockFont = false;
};

LineScan lineCells(QStringView t, const HeadScan &head, bool quirks)
{
    LineReader reader(t, head, quirks);
    PageTokens tokens(t);
    HtmlToken token;
    while (tokens.next(token))
        reader.read(tokens, token);
    return reader.finish();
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

// Whether a style sheet positions something fixed or absolute ("position", ":" and the value, white space
// and comments aside).
bool positionsOutOfFlow(QStringView css)
{
    for (qsizetype p = indexOfIgnoringCase(css, u"position"); p >= 0;
         p = indexOfIgnoringCase(css, u"position", p + 8)) {
        qsizetype q = p + 8;
        while (q < css.size() && (isHtmlSpace(css[q]) || css[q] == u':'))
            ++q;
        if (textAt(css, q, u"fixed") || textAt(css, q, u"absolute"))
            return true;
    }
    return false;
}

std::vector<qsizetype> blocksAfterOutOfFlow(QStringView t, const QStringList &linkedSheets)
{
    std::vector<qsizetype> found;
    QStringList sheets = html5sheets::styleElementTexts(t);
    sheets << linkedSheets;
    if (std::none_of(sheets.begin(), sheets.end(), [](const QString &css) { return positionsOutOfFlow(css); }))
        return found;
    // The body's element children, up to its first block: those before it, and text of the body's own.
    int depth = -1; // inside the body: how deep, 0 for its children
    bool before = false;
    PageTokens tokens(t);
    HtmlToken token;
    while (tokens.next(token)) {
        if (tokens.inForeignContent() || token.kind == HtmlToken::Kind::Comment)
            continue;
        if (token.kind == HtmlToken::Kind::Text) {
            if (depth == 0 && token.textKind == HtmlToken::TextKind::Data
                && !std::all_of(t.begin() + token.start, t.begin() + token.end, isHtmlSpace))
                return found; // text of the body's own: no block is its first
            continue;
        }
        if (!token.isTag())
            continue;
        const LowerName name(tokens.name(token));
        const bool start = token.kind == HtmlToken::Kind::StartTag;
        if (depth < 0) {
            depth = start && name == u"body" ? 0 : -1;
            continue;
        }
        if (!start) {
            depth = std::max(0, depth - 1);
            continue;
        }
        if (isOneOf(name, {u"br", u"img", u"hr", u"input", u"meta", u"link", u"wbr", u"area", u"col", u"embed"})) {
            if (depth == 0)
                return found; // a line of the body's own
            continue;
        }
        if (depth == 0) {
            if (isOneOf(name,
                        {u"p", u"h1", u"h2", u"h3", u"h4", u"h5", u"h6", u"blockquote", u"ul", u"ol", u"dl", u"menu",
                         u"dir", u"pre", u"listing", u"xmp", u"plaintext"})) {
                if (before)
                    found.push_back(token.start);
                return found;
            }
            if (isOneOf(name, {u"script", u"style", u"noscript", u"template"}))
                continue; // (its text is raw text; its end tag is read as any)
            before = true;
        }
        ++depth;
    }
    return found;
}

std::vector<OtherEnginePlaces> firefoxPlaces(QStringView t, RenderingMode formerMode, const LineScan &scan)
{
    const std::vector<LineCell> &lines = scan.cells;
    OtherEnginePlaces firstLines{"block whose first line is made of inline elements up to a line break, kept as this "
                                 "program draws it, which Firefox draws a few pixels taller",
                                 "blocks whose first line is made of inline elements up to a line break, kept as this "
                                 "program draws them, which Firefox draws a few pixels taller",
                                 {}};
    OtherEnginePlaces terms{"term or description whose line is made of inline elements, kept as this program drew "
                            "it, which Firefox drew as high as a line of text",
                            "terms or descriptions whose line is made of inline elements, kept as this program drew "
                            "them, which Firefox drew as high as a line of text",
                            {}};
    for (const LineCell &l : lines) {
        if (l.firstLine)
            firstLines.at.push_back(l.position);
        else if (l.term)
            terms.at.push_back(l.position);
    }
    OtherEnginePlaces headings{"heading whose first line is smaller text up to a line break, kept as this program "
                               "draws it, which Firefox draws as high as the heading's line",
                               "headings whose first line is smaller text up to a line break, kept as this program "
                               "draws them, which Firefox draws as high as the heading's line",
                               {}};
    OtherEnginePlaces inlineFirst{"table cell whose first block stands inside an inline element, kept as this "
                                  "program drew it, which Firefox drew with the block's margins",
                                  "table cells whose first block stands inside an inline element, kept as this "
                                  "program drew them, which Firefox drew with the block's margins",
                                  {}};
    OtherEnginePlaces preLast{"table cell ending in preformatted text, kept as this program drew it, which Firefox "
                              "drew with the text's bottom margin",
                              "table cells ending in preformatted text, kept as this program drew them, which "
                              "Firefox drew with the text's bottom margin",
                              {}};
    OtherEnginePlaces middleCells{"cell of valign=\"middle\" in a row of another valign, which Firefox drew as the "
                                  "row says",
                                  "cells of valign=\"middle\" in a row of another valign, which Firefox drew as the "
                                  "row says",
                                  {}};
    OtherEnginePlaces centredImages{"image of align=\"center\", which Firefox draws with its middle on the baseline, "
                                    "a few pixels lower",
                                    "images of align=\"center\", which Firefox draws with their middle on the "
                                    "baseline, a few pixels lower",
                                    {}};
    const bool quirks = formerMode == RenderingMode::Quirks;
    const auto valueIs = [&](QStringView tag, qsizetype nameLength, QStringView attribute,
                             std::initializer_list<QStringView> values) {
        const std::vector<HtmlAttribute> attributes = attributesOf(tag, nameLength);
        const HtmlAttribute *a = findIn(tag, attributes, attribute);
        if (!a)
            return false;
        const QString value = trimmedHtml(valueText(tag, *a)).toString().toLower();
        return std::any_of(values.begin(), values.end(), [&](QStringView v) { return value == v; });
    };
    // The cell just begun and what has stood in it: nothing yet, an inline element alone.
    qsizetype cell = -1;
    enum { CellStart, InlineFirst, Other } inCell = Other;
    std::vector<bool> rowAligned; // of each open table: its open row's valign is top, bottom or baseline
    qsizetype preEnded = -1;      // the cell whose preformatted text just ended
    PageTokens tokens(t);
    HtmlToken token;
    while (tokens.next(token)) {
        if (token.kind == HtmlToken::Kind::Comment
            || (token.kind == HtmlToken::Kind::Text
                && std::all_of(t.begin() + token.start, t.begin() + token.end, isHtmlSpace)))
            continue;
        if (!token.isTag() || tokens.inForeignContent()) {
            inCell = Other;
            preEnded = -1;
            continue;
        }
        const LowerName name(tokens.name(token));
        const bool start = token.kind == HtmlToken::Kind::StartTag;
        const QStringView tag = t.sliced(token.start, token.end - token.start);
        const qsizetype nameLength = PageTokens::nameLength(token);
        const bool cellStart = start && (name == u"td" || name == u"th");
        if (preEnded >= 0 && (cellStart || isOneOf(name, {u"td", u"th", u"tr", u"table"})))
            preLast.at.push_back(preEnded);
        preEnded = -1;
        if (cellStart) {
            cell = token.start;
            inCell = CellStart;
            if (!rowAligned.empty() && rowAligned.back() && valueIs(tag, nameLength, u"valign", {u"middle"}))
                middleCells.at.push_back(token.start);
            continue;
        }
        if (start && name == u"table")
            rowAligned.push_back(false);
        else if (!start && name == u"table" && !rowAligned.empty())
            rowAligned.pop_back();
        else if (name == u"tr" && !rowAligned.empty())
            rowAligned.back() = start && valueIs(tag, nameLength, u"valign", {u"top", u"bottom", u"baseline"});
        if (start && name == u"img" && valueIs(tag, nameLength, u"align", {u"center"}))
            centredImages.at.push_back(token.start);
        // (Only as the quirks or limited quirks page is converted: a later conversion of the page finds the class
        // and no quirks.)
        if (formerMode != RenderingMode::NoQuirks && start && lineBlockOf(name) == LineBlock::Other
            && name != u"caption" && indexOfIgnoringCase(tag, u"legacy-first-line-small") >= 0)
            headings.at.push_back(token.start);
        if (quirks && !start && isOneOf(name, {u"pre", u"listing", u"xmp", u"plaintext"}) && cell >= 0)
            preEnded = cell;
        if (quirks && start && inCell == CellStart && isPhrasing(name)) {
            inCell = InlineFirst;
            continue;
        }
        if (quirks && start && inCell == InlineFirst
            && isOneOf(name,
                       {u"p", u"h1", u"h2", u"h3", u"h4", u"h5", u"h6", u"blockquote", u"ul", u"ol", u"dl", u"menu",
                        u"dir", u"pre", u"listing", u"xmp", u"plaintext"}))
            inlineFirst.at.push_back(cell);
        inCell = Other;
        if (!start && isOneOf(name, {u"td", u"th"}))
            cell = -1;
    }
    std::vector<OtherEnginePlaces> places;
    for (OtherEnginePlaces *p : {&firstLines, &terms, &headings, &inlineFirst, &preLast, &middleCells, &centredImages})
        if (!p->at.empty())
            places.push_back(std::move(*p));
    return places;
}

ParagraphTables paragraphsAroundTables(QStringView t)
{
    ParagraphTables tables;
    std::vector<qsizetype> &found = tables.around;
    // The last table of the innermost open paragraph, once it has ended there, until text follows it.
    qsizetype ended = -1;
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
    while (tokens.next(token)) {
        if (tokens.inForeignContent() || token.kind == HtmlToken::Kind::Comment)
            continue;
        const bool text = token.kind == HtmlToken::Kind::Text && token.textKind == HtmlToken::TextKind::Data
            && !std::all_of(t.begin() + token.start, t.begin() + token.end, isHtmlSpace);
        if (!token.isTag() && !text)
            continue;
        const LowerName name(text ? QStringView() : tokens.name(token));
        const bool start = token.kind == HtmlToken::Kind::StartTag;
        if (ended >= 0 && (text || (start && name == u"img"))) {
            tables.textAfter.push_back(ended);
            ended = -1;
        }
        if (text)
            continue;
        const bool boundary =
            isOneOf(name, {u"td", u"th", u"caption", u"table", u"button", u"object", u"marquee", u"applet"});
        if (!start) {
            if (name == u"p") {
                ended = -1;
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
                // The paragraph's last table ended in it: what follows still stands in the paragraph.
                if (name == u"table" && !open.empty() && open.back().first && found.size() >= 2
                    && found[found.size() - 2] == paragraphs.back())
                    ended = found.back();
            }
            continue;
        }
        if (!isPhrasing(name))
            ended = -1; // a block ends the paragraph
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
    std::sort(tables.textAfter.begin(), tables.textAfter.end());
    tables.textAfter.erase(std::unique(tables.textAfter.begin(), tables.textAfter.end()), tables.textAfter.end());
    return tables;
}

// ---- the keeps of the attribute step ----

// n and the word for one or for more.
QString counted(qsizetype n, const char *one, const char *more)
{
    return QString::number(n) + u' ' + QLatin1String(n == 1 ? one : more);
}

// The lines of a partition's second part: their positions, taken out of lines.
template <typename Keep> std::vector<qsizetype> takeLines(std::vector<LineCell> &lines, Keep keep)
{
    const auto taken = std::stable_partition(lines.begin(), lines.end(), keep);
    std::vector<qsizetype> at;
    for (auto l = taken; l != lines.end(); ++l)
        at.push_back(l->position);
    lines.erase(taken, lines.end());
    return at;
}

ModeKeeps modeKeeps(QStringView t, const HeadScan &head, RenderingMode formerMode, const QStringList &linkedSheets)
{
    ModeKeeps keeps;
    const bool quirks = formerMode == RenderingMode::Quirks;
    keeps.scan = lineCells(t, head, quirks);
    // The page's generated text (::before, ::after) stands in the elements its rules select, which no keep
    // can tell: the lines of images alone are left as they now draw, rather than hide that text.
    if (!keeps.scan.cells.empty() && html5sheets::generatesText(t, linkedSheets))
        keeps.imageLinesLeft = takeLines(keeps.scan.cells, [](const LineCell &l) { return !l.imagesOnly; });
    // The elements holding the text take the normal line height, which is what they had only where no
    // style sheet sets another; elsewhere the lines of inline text are named instead. Lines of images take
    // none either way.
    if (!keeps.scan.cells.empty() && html5sheets::setsLineHeights(t, linkedSheets)) {
        keeps.textLinesLeft = takeLines(keeps.scan.cells, [](const LineCell &l) { return l.imagesOnly; });
        keeps.scan.holders.clear();
    }
    if (!quirks)
        return keeps;
    keeps.paragraphTables = paragraphsAroundTables(t);
    // Where the paragraph's text goes on after its last table, a paragraph of its own holds it, without the
    // top margin: only where the paragraph has no attributes (which the new one would need too, an id
    // twice) and the page's sheets do not style paragraphs (which could reach the new one otherwise).
    const std::vector<qsizetype> &around = keeps.paragraphTables.around;
    bool styledParagraphs = false;
    if (!keeps.paragraphTables.textAfter.empty()) {
        html5sheets::StyledNames styled;
        for (const QString &css : html5sheets::styleElementTexts(t))
            styled.add(css);
        for (const QString &css : linkedSheets)
            styled.add(css);
        styledParagraphs = styled.named.contains(QStringLiteral("p")) || styled.bare.contains(QStringLiteral("p"));
    }
    for (const qsizetype table : keeps.paragraphTables.textAfter) {
        const auto at = std::lower_bound(around.begin(), around.end(), table);
        if (at == around.end() || *at != table || at == around.begin())
            continue; // not the paragraph's last table
        const qsizetype paragraph = *(at - 1);
        const bool bare = paragraph >= 0 && paragraph + 2 < t.size() && t[paragraph + 2] == u'>';
        (bare && !styledParagraphs ? keeps.paragraphsGoOn : keeps.paragraphsMoved).push_back(table);
    }
    keeps.afterText = blocksAfterText(t);
    keeps.afterOutOfFlow = blocksAfterOutOfFlow(t, linkedSheets);
    return keeps;
}

// What the former rendering mode adds to the start tag at position (a p or table name) of the walk's page.
ModeChange modeChangeAt(const ModeKeeps &keeps, qsizetype position, QStringView name)
{
    ModeChange change;
    const std::vector<LineCell> &lines = keeps.scan.cells;
    if (const auto line = std::lower_bound(lines.begin(), lines.end(), LineCell{position, false});
        line != lines.end() && line->position == position) {
        change.lineClass = line->imagesOnly ? &kImageLineClass
            : line->firstLine               ? (line->spaced ? &kSpacedFirstLineClass : &kFirstLineClass)
                                            : &kTextLineClass;
    } else if (std::binary_search(keeps.scan.holders.begin(), keeps.scan.holders.end(), position)) {
        change.lineClass = &kLineTextClass;
    }
    change.afterText = std::binary_search(keeps.afterText.begin(), keeps.afterText.end(), position);
    const std::vector<qsizetype> &around = keeps.paragraphTables.around;
    if ((name == u"p" || name == u"table") && std::binary_search(around.begin(), around.end(), position)) {
        // The table now stands after the paragraph, which ended before it: the paragraph's bottom margin
        // goes below the table, where it was (or below the text after it, in a paragraph of its own).
        if (name == u"p")
            change.declarations = QStringLiteral("margin-bottom: 0 !important;");
        else if (!std::binary_search(keeps.paragraphsGoOn.begin(), keeps.paragraphsGoOn.end(), position))
            change.declarations = QStringLiteral("margin-bottom: 1em;");
    }
    return change;
}

// The rules of the former quirks mode the page needs, into the sheet, and the line that says what the
// sheet keeps of the former mode.
void logModeKept(QStringList &log, const ModeKeeps &keeps, const bool (&quirksRuleApplies)[std::size(kQuirksRules)],
                 RenderingMode formerMode, LegacySheet &sheet)
{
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
    const std::vector<LineCell> &lines = keeps.scan.cells;
    const auto firstLines = std::count_if(lines.begin(), lines.end(), [](const LineCell &l) { return l.firstLine; });
    if (qsizetype(lines.size()) > firstLines) {
        const auto cells =
            std::count_if(lines.begin(), lines.end(), [](const LineCell &l) { return l.cell && !l.firstLine; });
        const auto blocks = qsizetype(lines.size()) - firstLines - cells;
        QStringList which;
        if (cells > 0)
            which << counted(cells, "table cell", "table cells");
        if (blocks > 0)
            which << counted(blocks, "other block (a list item, term, paragraph, heading or division)",
                             "other blocks (list items, terms, paragraphs, headings or divisions)");
        kept << QStringLiteral("the height of %1 whose line holds no text of their own")
                    .arg(which.join(QStringLiteral(" and ")));
    }
    if (firstLines > 0)
        kept << QStringLiteral("the height of the first line of %1, made of inline elements up to a line break")
                    .arg(counted(firstLines, "block", "blocks"));
    if (!keeps.paragraphTables.around.empty())
        kept << QStringLiteral("the bottom margin of %1 holding tables, below the last table")
                    .arg(counted(qsizetype(keeps.paragraphTables.around.size() / 2), "paragraph", "paragraphs"));
    const QString modeName =
        formerMode == RenderingMode::Quirks ? QStringLiteral("quirks") : QStringLiteral("limited quirks");
    if (!kept.isEmpty())
        LogConversion(
            log, QStringLiteral("success"),
            QStringLiteral("Kept in the head's style what the page's former %1 mode drew otherwise: ").arg(modeName)
                + kept.join(QStringLiteral(", ")));
}

// "block" or "blocks" and the rest of the description.
QString blocks(qsizetype n, const char *one, const char *more, const char *rest)
{
    return QLatin1String(n == 1 ? one : more) + QLatin1String(rest);
}

std::vector<PlacesMoved> modeMoves(QStringView t, const ModeKeeps &keeps, RenderingMode formerMode,
                                   const QStringList &linkedSheets)
{
    std::vector<PlacesMoved> moves;
    // What no CSS says without changing the page's boxes, and where it shows.
    if (formerMode == RenderingMode::Quirks)
        if (const auto [values, which] = html5sheets::quirksValues(t, linkedSheets); values > 0)
            moves.push_back({values,
                             (values == 1 ? QStringLiteral("value ") : QStringLiteral("values "))
                                 + QStringLiteral("of the page's style sheets or style attributes that quirks "
                                                  "mode read otherwise (")
                                 + which + u')',
                             {}});
    const auto listOf = [&](const std::vector<qsizetype> &at, const char *one, const char *more, const char *rest) {
        moves.push_back({qsizetype(at.size()), blocks(qsizetype(at.size()), one, more, rest), at});
    };
    moves.push_back({qsizetype(keeps.scan.brokenLines.size()),
                     keeps.scan.brokenLines.size() == 1
                         ? QStringLiteral("block whose line of images or smaller text ends in a line break, which may "
                                          "now be taller")
                         : QStringLiteral("blocks whose lines of images or smaller text end in a line break, which "
                                          "may now be taller"),
                     keeps.scan.brokenLines});
    listOf(keeps.imageLinesLeft, "block", "blocks",
           " whose line holds images alone, which may now be taller: the page's rules add text that a keep would "
           "hide");
    listOf(keeps.textLinesLeft, "block", "blocks",
           " whose line is made of inline elements, which may now be taller: the page's style sheets set line "
           "heights that the elements holding the text would lose");
    if (keeps.scan.emptyBeforeHeadings > 0 && html5sheets::makesInlineBlocks(t, linkedSheets))
        moves.push_back({keeps.scan.emptyBeforeHeadings,
                         blocks(keeps.scan.emptyBeforeHeadings, "heading", "headings",
                                " with an empty anchor before it, whose line may now be taller"),
                         {}});
    const auto positionsOf = [&](auto keep) {
        std::vector<qsizetype> at;
        for (const LineCell &l : keeps.scan.cells)
            if (keep(l))
                at.push_back(l.position);
        return at;
    };
    listOf(positionsOf([](const LineCell &l) { return l.superscripts; }), "block", "blocks",
           " whose superscripts stand alone in their line, a pixel or two lower");
    listOf(positionsOf([](const LineCell &l) { return l.item; }), "list item", "list items",
           " whose first line is a heading or division, the marker higher");
    listOf(keeps.afterOutOfFlow, "block", "blocks",
           " first in the body after elements the page's style sheets may take out of the flow (a bar in a fixed "
           "place): this program left out its top margin, as the first block's, and it may now stand lower");
    listOf(keeps.paragraphsMoved, "table", "tables",
           " in a paragraph whose text goes on after it, which now stands after the table's margin");
    return moves;
}

} // namespace html5conv
