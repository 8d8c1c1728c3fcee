// The attribute step: the presentational attributes as rules of the legacy sheet, and the keeps of the
// former rendering mode written on the way.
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
    } else if (mode.lineClass == &kSpacedFirstLineClass) {
        classes << kSpacedFirstLineClass;
        for (const QString &rule : kSpacedFirstLineRules)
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

// What the walk did besides the attributes' tally.
struct AttributeWalk {
    AttributeTally tally;
    int obsolete[std::size(kObsoleteAttributes)] = {};
    EngineValues engineValues;
    bool quirksRuleApplies[std::size(kQuirksRules)] = {}; // the page has one of the rule's elements
    int strayEnds = 0;
    int paragraphsGoOn = 0;
};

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
                          .arg(counted(walk.strayEnds, "</p> end tag", "</p> end tags")));
    if (walk.paragraphsGoOn > 0)
        LogConversion(log, QStringLiteral("success"),
                      QStringLiteral("Began %1 after tables begun in a paragraph, for the paragraph's text after the "
                                     "table, which the table now ends")
                          .arg(counted(walk.paragraphsGoOn, "paragraph", "paragraphs")));
    for (size_t k = 0; k < std::size(kObsoleteAttributes); ++k)
        if (walk.obsolete[k] > 0)
            LogConversion(log, QStringLiteral("warning"),
                          QStringLiteral("Kept ") + attributeCount(walk.obsolete[k], kObsoleteAttributes[k].attribute)
                              + QStringLiteral(" of <") + kObsoleteAttributes[k].element.toString()
                              + QStringLiteral(">, obsolete in HTML5"));
    if (walk.engineValues.any())
        logEngineValues(log, walk.engineValues);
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
    std::vector<PlacesMoved> moves;
    if (oldMode) {
        logModeKept(log, keeps, walk.quirksRuleApplies, formerMode, sheet);
        moves = modeMoves(t, keeps, formerMode, linkedSheets);
    }
    for (OtherEnginePlaces &p : firefoxPlaces(t, oldMode ? formerMode : RenderingMode::NoQuirks, keeps.scan))
        moves.push_back({qsizetype(p.at.size()), QLatin1String(p.at.size() == 1 ? p.one : p.many), std::move(p.at)});
    const QString insertion = sheet.isEmpty() ? QString() : sheet.insertion(lineEndOf(t), place.join, place.first);
    // The lines of the places in the converted page: the sheet's lines stand before them.
    const int sheetLines = int(insertion.count(u'\n'));
    for (const PlacesMoved &move : moves)
        logMayLookDifferent(log, move.count, move.described, lineNumbersOf(t, move.at, place.at, sheetLines));
    if (insertion.isEmpty() && !page.changed())
        return text;
    return page.finish(insertion);
}
