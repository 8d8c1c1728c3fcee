#include "html/html5_conversion.h"

#include "html/html5_conversion_quirks.h"
#include "html/html5_conversion_sheets.h"
#include "memory/buffer_pool.h"
#include "platform/errors.h"

using namespace html5conv;
using namespace memory;

namespace {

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

// The values of an engine's own that the page now holds, each named with the elements it is written for.
void logEngineValues(QStringList &log, const EngineValues &values)
{
    QStringList written;
    const char *const keywords[] = {"-webkit-center", "-webkit-left", "-webkit-right"};
    for (size_t k = 0; k < std::size(keywords); ++k)
        if (const int n = values.placingAlign[k]; n > 0)
            written << QStringLiteral("text-align: %1 for %2 that %3")
                           .arg(QLatin1String(keywords[k]), counted(n, "cell or block", "cells or blocks"),
                                n == 1 ? QStringLiteral("places a table or a block of a set width in it")
                                       : QStringLiteral("place tables or blocks of a set width in them"));
    if (values.middleImages > 0)
        written << QStringLiteral("vertical-align: -webkit-baseline-middle for %1 without a height, after "
                                  "Firefox's own -moz-middle-with-baseline")
                       .arg(counted(values.middleImages, "image, object or frame", "images, objects or frames"));
    LogConversion(log, QStringLiteral("info"),
                  (values.middleImages > 0 ? QStringLiteral("Wrote this engine's and Firefox's own values")
                                           : QStringLiteral("Wrote this engine's own values"))
                      + QStringLiteral(", where no standard value draws the same: ")
                      + written.join(QStringLiteral("; ")));
}

// The lines (1-based) of places in the converted page, in order: places in t, the sheet's lines standing
// before those at or past sheetAt. A place outside the text is a fault of the walk that found it, reported
// as the step's failure (the conversion then gives the page back as it was).
QList<int> lineNumbersOf(QStringView t, std::vector<qsizetype> places, qsizetype sheetAt, int sheetLines)
{
    std::sort(places.begin(), places.end());
    if (!places.empty() && (places.front() < 0 || places.back() > t.size()))
        throw AppError(QStringLiteral("a place to name in the summary lies outside the page (%1)")
                           .arg(places.front() < 0 ? places.front() : places.back()));
    QList<int> lines;
    qsizetype from = 0;
    int line = 1;
    for (const qsizetype at : places) {
        line += int(t.sliced(from, at - from).count(u'\n'));
        from = at;
        lines << line + (at >= sheetAt ? sheetLines : 0);
    }
    return lines;
}

// What the page's former quirks or limited quirks mode needs kept, found before the walk: the blocks of one
// line and the elements holding their text, what no keep holds, and the paragraphs that hold tables.
struct ModeKeeps {
    std::vector<LineCell> lines;
    std::vector<qsizetype> textHolders;
    int emptyBeforeHeadings = 0;
    std::vector<qsizetype> brokenLines;
    std::vector<qsizetype> imageLinesLeft; // left as they now draw: the page's rules add text to them
    std::vector<qsizetype> textLinesLeft;  // left: the page's sheets set line heights
    ParagraphTables paragraphTables;
    std::vector<qsizetype> paragraphsGoOn;  // last tables whose paragraph's text goes on after them, kept
    std::vector<qsizetype> paragraphsMoved; // the same, whose paragraph no keep holds
    std::vector<qsizetype> afterText;
    std::vector<qsizetype> afterOutOfFlow; // blocksAfterOutOfFlow
};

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
    keeps.lines = lineCells(t, head, keeps.textHolders, keeps.emptyBeforeHeadings, keeps.brokenLines, quirks);
    // The page's generated text (::before, ::after) stands in the elements its rules select, which no keep
    // can tell: the lines of images alone are left as they now draw, rather than hide that text.
    if (!keeps.lines.empty() && html5sheets::generatesText(t, linkedSheets))
        keeps.imageLinesLeft = takeLines(keeps.lines, [](const LineCell &l) { return !l.imagesOnly; });
    // The elements holding the text take the normal line height, which is what they had only where no
    // style sheet sets another; elsewhere the lines of inline text are named instead. Lines of images take
    // none either way.
    if (!keeps.lines.empty() && html5sheets::setsLineHeights(t, linkedSheets)) {
        keeps.textLinesLeft = takeLines(keeps.lines, [](const LineCell &l) { return l.imagesOnly; });
        keeps.textHolders.clear();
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

// What the walk did besides the attributes' tally.
struct AttributeWalk {
    AttributeTally tally;
    int obsolete[std::size(kObsoleteAttributes)] = {};
    EngineValues engineValues;
    bool quirksRuleApplies[std::size(kQuirksRules)] = {}; // the page has one of the rule's elements
    int strayEnds = 0;
    int paragraphsGoOn = 0;
};

const QString kAfterTableClass = QStringLiteral("legacy-after-table");

// What the former rendering mode adds to the start tag at position (a p or table name) of the walk's page.
ModeChange modeChangeAt(const ModeKeeps &keeps, qsizetype position, QStringView name)
{
    ModeChange change;
    const std::vector<LineCell> &lines = keeps.lines;
    if (const auto line = std::lower_bound(lines.begin(), lines.end(), LineCell{position, false});
        line != lines.end() && line->position == position) {
        change.lineClass = line->imagesOnly ? &kImageLineClass : line->firstLine ? &kFirstLineClass : &kTextLineClass;
    } else if (std::binary_search(keeps.textHolders.begin(), keeps.textHolders.end(), position)) {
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

// The walk over the tags that rewrites the start tags into page.
void rewriteAttributes(QStringView t, const ModeKeeps &keeps, RenderingMode formerMode, bool oldMode,
                       LegacySheet &sheet, PageRewriter &page, AttributeWalk &walk)
{
    const LazyAlignedContent content(t);
    const std::function<bool(qsizetype)> placesBlocks = [&](qsizetype at) { return content.holdsPlacedBlock(at); };
    std::vector<OpenTable> tables;         // a stack of the open tables tells each table whether it is nested
    std::vector<HtmlAttribute> attributes; // of the tag being read, its memory reused
    // After the last table of a paragraph that holds tables: up to the paragraph's end tag, if it has one
    // (only text and inline elements between), which goes; or, where its text goes on after the table, a
    // paragraph begun after it.
    enum class StrayEnd { None, InLastTable, Awaited } strayEnd = StrayEnd::None;
    size_t lastTableDepth = 0;
    bool goesOn = false;
    const bool quirks = oldMode && formerMode == RenderingMode::Quirks;
    PageTokens tokens(t);
    HtmlToken token;
    while (tokens.nextHtmlTag(token)) {
        const bool start = token.kind == HtmlToken::Kind::StartTag;
        const LowerName name(tokens.name(token));
        if (name == u"svg" || name == u"math")
            continue;
        if (start && quirks)
            for (size_t r = 0; r < std::size(kQuirksRules); ++r)
                walk.quirksRuleApplies[r] = walk.quirksRuleApplies[r]
                    || std::find(kQuirksRules[r].elements.begin(), kQuirksRules[r].elements.end(), name.view())
                        != kQuirksRules[r].elements.end();
        if (strayEnd == StrayEnd::Awaited && !isPhrasing(name) && name != u"br" && name != u"img") {
            // The end tag of a paragraph that a table now ends before it would make an empty paragraph.
            if (!start && name == u"p") {
                page.replace(token.start, token.end, {});
                ++walk.strayEnds;
            }
            strayEnd = StrayEnd::None;
        }
        if (!start) {
            if (name == u"table" && !tables.empty() && strayEnd == StrayEnd::InLastTable
                && tables.size() == lastTableDepth) {
                strayEnd = goesOn ? StrayEnd::None : StrayEnd::Awaited;
                if (goesOn) {
                    sheet.addRule(QStringLiteral(".%1 { margin-top: 0 !important; }").arg(kAfterTableClass));
                    page.replace(token.end, token.end, QStringLiteral("<p class=\"%1\">").arg(kAfterTableClass));
                    ++walk.paragraphsGoOn;
                }
            }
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
        const ModeChange modeChange = oldMode ? modeChangeAt(keeps, token.start, name) : ModeChange();
        if (name == u"table"
            && std::binary_search(keeps.paragraphTables.around.begin(), keeps.paragraphTables.around.end(),
                                  qsizetype(token.start))) {
            strayEnd = StrayEnd::InLastTable;
            lastTableDepth = tables.size();
            goesOn =
                std::binary_search(keeps.paragraphsGoOn.begin(), keeps.paragraphsGoOn.end(), qsizetype(token.start));
        }
        const qsizetype nameLength = PageTokens::nameLength(token);
        if (!modeChange.lineClass && !modeChange.afterText && modeChange.declarations.isEmpty()
            && token.end - token.start <= nameLength + 2)
            continue; // no attributes
        const QStringView tag = t.sliced(token.start, token.end - token.start);
        attributesOf(tag, nameLength, attributes);
        for (size_t k = 0; k < std::size(kObsoleteAttributes); ++k)
            if (name == kObsoleteAttributes[k].element && findIn(tag, attributes, kObsoleteAttributes[k].attribute))
                ++walk.obsolete[k];
        const StartTag s{tag,
                         name,
                         attributes,
                         placesBlocks,
                         token.start,
                         formerMode,
                         walk.engineValues,
                         isOneOf(name, {u"td", u"th"}) && !tables.empty() ? &tables.back() : nullptr};
        if (const auto rewritten = rewriteStartTag(s, nameLength, own, modeChange, walk.tally, sheet))
            page.replace(token.start, token.end, *rewritten);
    }
}

void logWalk(QStringList &log, const AttributeWalk &walk)
{
    logAttributeTally(log, walk.tally);
    if (walk.strayEnds > 0)
        LogConversion(log, QStringLiteral("success"),
                      QStringLiteral("Removed %1 after tables begun in a paragraph: the tables now end the paragraph, "
                                     "and the end tag would make an empty one")
                          .arg(walk.strayEnds == 1 ? QStringLiteral("1 </p> end tag")
                                                   : QStringLiteral("%1 </p> end tags").arg(walk.strayEnds)));
    if (walk.paragraphsGoOn > 0)
        LogConversion(log, QStringLiteral("success"),
                      QStringLiteral("Began %1 after tables begun in a paragraph, for the paragraph's text after the "
                                     "table, which the table now ends")
                          .arg(walk.paragraphsGoOn == 1 ? QStringLiteral("1 paragraph")
                                                        : QStringLiteral("%1 paragraphs").arg(walk.paragraphsGoOn)));
    for (size_t k = 0; k < std::size(kObsoleteAttributes); ++k)
        if (walk.obsolete[k] > 0)
            LogConversion(log, QStringLiteral("warning"),
                          QStringLiteral("Kept ") + attributeCount(walk.obsolete[k], kObsoleteAttributes[k].attribute)
                              + QStringLiteral(" of <") + kObsoleteAttributes[k].element.toString()
                              + QStringLiteral(">, obsolete in HTML5"));
    if (walk.engineValues.any())
        logEngineValues(log, walk.engineValues);
}

// The rules of the former quirks mode the page needs, into the sheet, and the line that says what the
// sheet keeps of the former mode.
void logModeKept(QStringList &log, const ModeKeeps &keeps, const AttributeWalk &walk, RenderingMode formerMode,
                 LegacySheet &sheet)
{
    QStringList kept;
    if (formerMode == RenderingMode::Quirks) {
        for (size_t r = 0; r < std::size(kQuirksRules); ++r) {
            const QuirksRule &rule = kQuirksRules[r];
            if (!walk.quirksRuleApplies[r])
                continue;
            for (const QString &line : QString::fromLatin1(rule.rule).split(u'\n'))
                sheet.addRule(line);
            kept << QLatin1String(rule.described);
        }
    }
    const std::vector<LineCell> &lines = keeps.lines;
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

// The places no keep holds: how many, what they are, where (start tags in the walk's page).
struct Move {
    qsizetype count;
    QString described;
    std::vector<qsizetype> at;
};

// "block" or "blocks" and the rest of the description.
QString blocks(qsizetype n, const char *one, const char *more, const char *rest)
{
    return QLatin1String(n == 1 ? one : more) + QLatin1String(rest);
}

std::vector<Move> modeMoves(QStringView t, const ModeKeeps &keeps, RenderingMode formerMode,
                            const QStringList &linkedSheets)
{
    std::vector<Move> moves;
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
    moves.push_back({qsizetype(keeps.brokenLines.size()),
                     keeps.brokenLines.size() == 1
                         ? QStringLiteral("block whose line of images or smaller text ends in a line break, which may "
                                          "now be taller")
                         : QStringLiteral("blocks whose lines of images or smaller text end in a line break, which "
                                          "may now be taller"),
                     keeps.brokenLines});
    listOf(keeps.imageLinesLeft, "block", "blocks",
           " whose line holds images alone, which may now be taller: the page's rules add text that a keep would "
           "hide");
    listOf(keeps.textLinesLeft, "block", "blocks",
           " whose line is made of inline elements, which may now be taller: the page's style sheets set line "
           "heights that the elements holding the text would lose");
    if (keeps.emptyBeforeHeadings > 0 && html5sheets::makesInlineBlocks(t, linkedSheets))
        moves.push_back({keeps.emptyBeforeHeadings,
                         blocks(keeps.emptyBeforeHeadings, "heading", "headings",
                                " with an empty anchor before it, whose line may now be taller"),
                         {}});
    const auto positionsOf = [&](auto keep) {
        std::vector<qsizetype> at;
        for (const LineCell &l : keeps.lines)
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

} // namespace

QString RemoveDeprecatedAttributes(QString text, QStringList &log, RenderingMode formerMode, RenderingMode mode,
                                   const QStringList &linkedSheets)
{
    // One walk over the tags, as the page's parser reads them: text, comments and raw text hold none, and svg
    // and MathML elements are not HTML's.
    const QStringView t(text);
    const bool oldMode = formerMode != RenderingMode::NoQuirks && mode == RenderingMode::NoQuirks;
    const HeadScan head = scanHead(t);
    const ModeKeeps keeps = oldMode ? modeKeeps(t, head, formerMode, linkedSheets) : ModeKeeps();
    const SheetPlace place = sheetPlace(head);
    LegacySheet sheet(t, head);
    PageRewriter page(t, place.at);
    AttributeWalk walk;
    rewriteAttributes(t, keeps, formerMode, oldMode, sheet, page, walk);
    logWalk(log, walk);
    std::vector<Move> moves;
    if (oldMode) {
        logModeKept(log, keeps, walk, formerMode, sheet);
        moves = modeMoves(t, keeps, formerMode, linkedSheets);
    }
    for (OtherEnginePlaces &p : firefoxPlaces(t, oldMode ? formerMode : RenderingMode::NoQuirks, keeps.lines))
        moves.push_back({qsizetype(p.at.size()), QLatin1String(p.at.size() == 1 ? p.one : p.many), std::move(p.at)});
    const QString insertion = sheet.isEmpty() ? QString() : sheet.insertion(lineEndOf(t), place.join, place.first);
    // The lines of the places in the converted page: the sheet's lines stand before them.
    const int sheetLines = int(insertion.count(u'\n'));
    for (const Move &move : moves)
        logMayLookDifferent(log, move.count, move.described, lineNumbersOf(t, move.at, place.at, sheetLines));
    if (insertion.isEmpty() && !page.changed())
        return text;
    return page.finish(insertion);
}
