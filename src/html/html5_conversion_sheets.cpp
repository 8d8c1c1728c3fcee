#include "html/html5_conversion_sheets.h"

#include "document/page_sheets.h"

#include "markup/css_scan.h"
#include "markup/html_tokens.h"
#include "markup/markup_text.h"
#include "markup/tag_scan.h"

#include <QDir>
#include <QRegularExpression>
#include <QUrl>

#include <functional>

using namespace Qt::StringLiterals;

using namespace markup;

namespace html5sheets {

namespace {

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'-' || c == u'_' || c.unicode() >= 0x80;
}

// The names of a selector list's compounds, those in the selector lists of :is(), :not() and the like too.
void addSelectors(StyledNames &names, QStringView selectors, int depth = 0)
{
    const qsizetype n = selectors.size();
    qsizetype i = 0;
    while (i < n) {
        // One compound: a name first, if any, then its tests.
        while (i < n
               && (isHtmlSpace(selectors[i]) || selectors[i] == u',' || selectors[i] == u'>' || selectors[i] == u'+'
                   || selectors[i] == u'~'))
            ++i;
        const qsizetype nameStart = i;
        while (i < n && isNameChar(selectors[i]))
            ++i;
        const QString name = selectors.sliced(nameStart, i - nameStart).toString().toLower();
        bool qualified = false;
        while (i < n && !isHtmlSpace(selectors[i]) && selectors[i] != u',' && selectors[i] != u'>'
               && selectors[i] != u'+' && selectors[i] != u'~') {
            const QChar c = selectors[i];
            if (c == u'.' || c == u'#' || c == u'[')
                qualified = true;
            if (c == u'[') {
                i = std::min(n, cssClosing(selectors, i) + 1);
            } else if (c == u'(') {
                const qsizetype close = cssClosing(selectors, i);
                if (depth < kMaxCssNesting)
                    addSelectors(names, selectors.sliced(i + 1, close - i - 1), depth + 1);
                i = std::min(n, close + 1);
            } else if (const qsizetype past = cssSkip(selectors, i); past != i) {
                i = past;
            } else {
                ++i;
            }
        }
        if (!name.isEmpty() && !name[0].isDigit()) {
            names.named.insert(name);
            if (!qualified)
                names.bare.insert(name);
        }
        if (i == nameStart)
            ++i;
    }
}

} // namespace

// Calls rule with the selector list and the declaration block of each style rule of the sheet, those inside
// @media, @supports and the like too.
static void forEachRule(QStringView css, const std::function<void(QStringView selectors, QStringView block)> &rule)
{
    CssRuleReader rules(css);
    for (CssRule r; rules.next(r);)
        if (!r.at && r.hasBlock())
            rule(r.prelude(css), r.block(css));
}

using DeclarationCall = std::function<void(QStringView name, QStringView value)>;

// Calls f(name, value) for every declaration of the declaration block [from, to) of css, and of the rules
// nested in it.
static void forEachDeclarationIn(QStringView css, qsizetype from, qsizetype to, const DeclarationCall &f, int depth = 0)
{
    CssDeclarationReader reader(css, from, to);
    for (CssDeclaration d; reader.next(d);) {
        if (!d.nestedRule) {
            f(d.name(css), d.value(css));
            continue;
        }
        if (depth >= kMaxCssNesting)
            continue;
        CssRuleReader nested(css, true, d.start, d.end);
        for (CssRule r; nested.next(r);)
            if (r.hasBlock() && !r.isGroup())
                forEachDeclarationIn(css, r.blockStart(), r.blockEnd, f, depth + 1 + r.depth);
    }
}
static void forEachDeclarationIn(QStringView block, const DeclarationCall &f)
{
    forEachDeclarationIn(block, 0, block.size(), f);
}

// Calls f(name, value) for every declaration of a sheet: in its rules, the rules nested in them and its
// at-rules' blocks (@font-face, @page) too.
static void forEachDeclaration(QStringView css, const DeclarationCall &f)
{
    CssRuleReader rules(css);
    for (CssRule r; rules.next(r);)
        if (r.hasBlock() && !r.isGroup())
            forEachDeclarationIn(css, r.blockStart(), r.blockEnd, f);
}

// What the page itself holds of CSS, read in one walk over its tokens: its style elements' text, and its
// style attributes' and height attributes' values (character references read).
struct PageCss {
    QStringList elements;
    QStringList styleAttributes;
    QStringList heights;
};

static PageCss pageCss(QStringView page)
{
    PageCss css;
    HtmlTokenizer tokenizer(page);
    bool inStyle = false;
    for (HtmlToken token; tokenizer.next(token);) {
        if (inStyle && token.kind == HtmlToken::Kind::Text)
            css.elements << page.sliced(token.start, token.end - token.start).toString();
        inStyle = token.kind == HtmlToken::Kind::StartTag && tagNameIs(page, token, "style");
        if (token.kind != HtmlToken::Kind::StartTag
            || !page.sliced(token.start, token.end - token.start).contains(u'='))
            continue;
        for (const HtmlAttribute &a : tagAttributes(page, token)) {
            const QStringView name = page.sliced(a.nameStart, a.nameEnd - a.nameStart);
            const bool style = equalsIgnoringCase(name, u"style");
            if (a.hasValue && (style || equalsIgnoringCase(name, u"height")))
                (style ? css.styleAttributes : css.heights)
                    << decodeHtmlText(page.sliced(a.valueStart, a.valueEnd - a.valueStart), true);
        }
    }
    return css;
}

// Calls f(name, value) for every declaration of the page's style elements, its style attributes and the
// sheets it links to.
static void forEachPageDeclaration(const PageCss &page, const QStringList &linkedSheets, const DeclarationCall &f)
{
    for (const QString &css : page.elements)
        forEachDeclaration(css, f);
    for (const QString &css : linkedSheets)
        forEachDeclaration(css, f);
    for (const QString &declarations : page.styleAttributes)
        forEachDeclarationIn(declarations, f);
}

void StyledNames::add(QStringView css)
{
    forEachRule(css, [&](QStringView selectors, QStringView) { addSelectors(*this, selectors); });
}

QStringList styleElementTexts(QStringView page)
{
    return pageCss(page).elements;
}

// Whether a declaration sets a line height: line-height, or a font shorthand that holds one ("/" after the size).
static bool setsLineHeight(QStringView name, QStringView value)
{
    return equalsIgnoringCase(name, u"line-height") || (equalsIgnoringCase(name, u"font") && value.contains(u'/'));
}

// Whether a style attribute of the page declares what declares asks for, or a rule of its style elements or of
// linkedSheets does whose selector list selects answers for.
static bool anyRuleDeclares(QStringView page, const QStringList &linkedSheets,
                            bool (*declares)(QStringView, QStringView),
                            const std::function<bool(QStringView selectors)> &selects)
{
    const auto sheetSets = [&](QStringView css) {
        bool sets = false;
        forEachRule(css, [&](QStringView selectors, QStringView block) {
            if (sets)
                return;
            bool declared = false;
            forEachDeclarationIn(
                block, [&](QStringView name, QStringView value) { declared = declared || declares(name, value); });
            sets = declared && selects(selectors);
        });
        return sets;
    };
    // Style attributes count wherever they stand.
    const PageCss own = pageCss(page);
    bool attributeSets = false;
    for (const QString &declarations : own.styleAttributes)
        forEachDeclarationIn(declarations, [&](QStringView name, QStringView value) {
            attributeSets = attributeSets || declares(name, value);
        });
    return attributeSets || std::any_of(own.elements.begin(), own.elements.end(), sheetSets)
        || std::any_of(linkedSheets.begin(), linkedSheets.end(), sheetSets);
}

bool setsLineHeights(QStringView page, const QStringList &linkedSheets)
{
    // A rule counts when what it selects may hold a block: a rule for links or code alone sets the line
    // height of nothing a line of text inherits.
    return anyRuleDeclares(page, linkedSheets, setsLineHeight, [](QStringView selectors) {
        for (const QStringView selector : cssSelectors(selectors)) {
            QStringView subject = selector;
            for (qsizetype k = subject.size(); k-- > 0;)
                if (isHtmlSpace(subject[k]) || subject[k] == u'>' || subject[k] == u'+' || subject[k] == u'~') {
                    subject = subject.sliced(k + 1);
                    break;
                }
            qsizetype e = 0;
            while (e < subject.size() && isNameChar(subject[e]))
                ++e;
            const QString name = subject.first(e).toString().toLower();
            static const QSet<QString> inline_ = {u"a"_s,    u"span"_s, u"code"_s,   u"tt"_s,    u"b"_s,
                                                  u"i"_s,    u"em"_s,   u"strong"_s, u"var"_s,   u"kbd"_s,
                                                  u"samp"_s, u"sup"_s,  u"sub"_s,    u"small"_s, u"big"_s,
                                                  u"font"_s, u"img"_s,  u"abbr"_s,   u"cite"_s,  u"q"_s};
            if (!inline_.contains(name))
                return true;
        }
        return false;
    });
}

// Whether a declaration sets a font: font, font-family or font-size.
static bool setsFont(QStringView name, QStringView)
{
    return equalsIgnoringCase(name, u"font") || equalsIgnoringCase(name, u"font-family")
        || equalsIgnoringCase(name, u"font-size");
}

bool setsFontsOf(QStringView page, const QStringList &linkedSheets, std::initializer_list<QStringView> names)
{
    return anyRuleDeclares(page, linkedSheets, setsFont, [&](QStringView selectors) {
        StyledNames named;
        named.add(selectors.toString() + QStringLiteral(" {}"));
        return std::any_of(names.begin(), names.end(),
                           [&](QStringView n) { return named.named.contains(n.toString()); });
    });
}

bool makesInlineBlocks(QStringView page, const QStringList &linkedSheets)
{
    bool makes = false;
    forEachPageDeclaration(pageCss(page), linkedSheets, [&](QStringView name, QStringView value) {
        if (!makes && equalsIgnoringCase(name, u"display"))
            for (const QStringView inlineBlock : {u"inline-block", u"inline-table", u"inline-flex", u"inline-grid"})
                makes = makes || indexOfIgnoringCase(value, inlineBlock) >= 0;
    });
    return makes;
}

bool generatesText(QStringView page, const QStringList &linkedSheets)
{
    const auto generates = [](QStringView css) {
        bool found = false;
        forEachRule(css, [&](QStringView selectors, QStringView block) {
            if (found)
                return;
            const QList<QStringView> list = cssSelectors(selectors);
            if (std::none_of(list.begin(), list.end(), cssSelectsBeforeOrAfter) && !block.contains(u'{'))
                return;
            // The rule's own content, or one of a rule nested in it (whose selector may add the pseudo-element).
            forEachDeclarationIn(block, [&](QStringView name, QStringView value) {
                found = found || (equalsIgnoringCase(name, u"content") && cssContentGeneratesBox(value));
            });
        });
        return found;
    };
    const QStringList own = styleElementTexts(page);
    return std::any_of(own.begin(), own.end(), generates)
        || std::any_of(linkedSheets.begin(), linkedSheets.end(), generates);
}

std::pair<qsizetype, QString> quirksValues(QStringView page, const QStringList &linkedSheets)
{
    static const QRegularExpression percentHeight(QStringLiteral(R"(^["']?\d+(?:\.\d+)?%)"));
    static const QRegularExpression bareLength(QStringLiteral(R"(^-?(?:\d*\.)?\d*[1-9]\d*$)"));
    static const QRegularExpression bareColour(QStringLiteral(R"(^(?:[0-9a-f]{6}|[0-9a-f]{3})$)"),
                                               QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression heights(QStringLiteral(R"(^(?:min-|max-)?height$)"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression lengths(
        QStringLiteral(R"(^(?:width|height|top|left|right|bottom|margin(?:-(?:top|right|bottom|left))?|)"
                       R"(padding(?:-(?:top|right|bottom|left))?|font-size|text-indent)$)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression colours(
        QStringLiteral(R"(^(?:color|background(?:-color)?|border(?:-(?:top|right|bottom|left))?-color)$)"),
        QRegularExpression::CaseInsensitiveOption);
    qsizetype counts[3] = {};
    const PageCss own = pageCss(page);
    forEachPageDeclaration(own, linkedSheets, [&](QStringView name, QStringView value) {
        QStringView v = value;
        if (v.endsWith(u"!important", Qt::CaseInsensitive))
            v = v.chopped(10).trimmed();
        if (heights.match(name).hasMatch() && percentHeight.match(value).hasMatch())
            ++counts[0];
        if (lengths.match(name).hasMatch() && bareLength.match(v).hasMatch())
            ++counts[1];
        if (colours.match(name).hasMatch() && bareColour.match(v).hasMatch())
            ++counts[2];
    });
    // A table's or cell's height attribute in per cent counts too.
    for (const QString &height : own.heights)
        if (percentHeight.match(height.trimmed()).hasMatch())
            ++counts[0];
    QStringList which;
    if (counts[0] > 0)
        which << QStringLiteral("percentage heights measured against the window");
    if (counts[1] > 0)
        which << QStringLiteral("lengths without a unit");
    if (counts[2] > 0)
        which << QStringLiteral("colours without \"#\"");
    return {counts[0] + counts[1] + counts[2], which.join(QStringLiteral(", "))};
}

QStringList linkedStyleSheets(QStringView page, const QString &folder)
{
    QStringList sheets;
    if (folder.isEmpty())
        return sheets;
    for (const PageSheet &sheet :
         pageStyleSheets(page, QUrl::fromLocalFile(QDir(folder).filePath(QStringLiteral("-")))))
        if (!sheet.file.isEmpty())
            sheets << sheet.text;
    return sheets;
}

} // namespace html5sheets
