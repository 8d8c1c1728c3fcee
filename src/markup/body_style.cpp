#include "markup/body_style.h"

#include "markup/css_scan.h"
#include "markup/tag_attributes.h"
#include "markup/tag_scan.h"

#include <QList>
#include <QStringList>

#include <algorithm>

namespace markup {

namespace {

const QString kDeclarationIndent = QStringLiteral("            "); // 12 blanks

struct Block {
    qsizetype open = -1;     // the "<" of the style start tag
    qsizetype start = -1;    // just after its ">"
    qsizetype end = -1;      // its end tag, or where an unclosed style is taken to end
    qsizetype closeSize = 0; // the end tag's length; 0 for an unclosed style
};

// The first "<body" start tag at or after from; -1 when there is none.
qsizetype bodyStartTag(QStringView text, qsizetype from)
{
    for (qsizetype at = indexOfIgnoringCase(text, u"<body", from); at >= 0;
         at = indexOfIgnoringCase(text, u"<body", at + 5)) {
        const qsizetype next = at + 5;
        if (next == text.size() || text[next].isSpace() || text[next] == u'>' || text[next] == u'/')
            return at;
    }
    return -1;
}

// The attribute's value, trimmed; empty when the tag does not have it.
QString attributeText(QStringView text, const MarkupTag &tag, QStringView name)
{
    const auto a = findAttribute(text.first(tag.end), name, tag.open);
    return a ? a->value.trimmed() : QString();
}

// Whether the style start tag holds a style sheet the browser applies to the page on screen: no type or
// text/css, and no media or one for every medium or for screens.
bool appliesOnScreen(QStringView text, const MarkupTag &tag)
{
    const QString type = attributeText(text, tag, u"type");
    const QString media = attributeText(text, tag, u"media");
    return (type.isEmpty() || type.compare(u"text/css", Qt::CaseInsensitive) == 0)
        && (media.isEmpty() || media.compare(u"all", Qt::CaseInsensitive) == 0
            || media.compare(u"screen", Qt::CaseInsensitive) == 0);
}

// What the markup tells about the page's styles: its style element (the first one, with or without
// attributes, that applies on screen), and, when it has none, where its head ends. Tags are read as a browser reads them: a "<style" in a comment or a script
// is text.
struct PageStyles {
    std::optional<Block> block;
    qsizetype headEnd = -1; // the first "</head>"
};

PageStyles pageStyles(QStringView text)
{
    PageStyles page;
    TagReader reader(text);
    while (const std::optional<MarkupTag> tag = reader.next()) {
        if (tag->closing) {
            if (page.headEnd < 0 && equalsIgnoringCase(tag->name, u"head"))
                page.headEnd = tag->open;
            continue;
        }
        if (!equalsIgnoringCase(tag->name, u"style") || !tag->terminated(text) || !appliesOnScreen(text, *tag))
            continue;
        const qsizetype start = tag->end;
        // The style's content is text up to its end tag, which the reader answers next.
        if (const std::optional<MarkupTag> close = reader.next();
            close && close->closing && equalsIgnoringCase(close->name, u"style")) {
            page.block = Block{tag->open, start, close->open, close->end - close->open};
            return page;
        }
        // A style left open runs to the head's end, else to the body, else to the end of the text: its
        // rules are still the page's, and a new block inserted there would only be more of its text.
        qsizetype end = indexOfIgnoringCase(text, u"</head>", start);
        if (end < 0)
            end = bodyStartTag(text, start);
        if (end < 0)
            end = text.size();
        page.block = Block{tag->open, start, end, 0};
        return page;
    }
    return page;
}

std::optional<Block> styleBlock(QStringView text)
{
    return pageStyles(text).block;
}

bool selectorListHoldsBody(QStringView prelude)
{
    const QList<QStringView> selectors = cssSelectors(prelude);
    return std::any_of(selectors.begin(), selectors.end(),
                       [](QStringView s) { return equalsIgnoringCase(s, u"body"); });
}

struct Rule {
    qsizetype open = -1;  // its "{"
    qsizetype close = -1; // its "}", or the style's end where the rule is left open
};

std::optional<Rule> bodyRule(QStringView text, Block block)
{
    CssRuleReader rules(text, false, block.start, block.end);
    for (CssRule rule; rules.next(rule);)
        if (!rule.at && rule.hasBlock() && selectorListHoldsBody(rule.prelude(text)))
            return Rule{rule.preludeEnd, rule.blockEnd};
    return std::nullopt;
}

struct Declaration {
    qsizetype start = 0;      // its first character
    qsizetype end = 0;        // after its ";", or after its value when it has none
    qsizetype valueStart = 0; // trimmed value
    qsizetype valueEnd = 0;
    bool semicolon = false;
    QStringView name;
};

// The declarations of the rule; the rules nested in it are none.
QList<Declaration> declarations(QStringView text, Rule rule)
{
    QList<Declaration> list;
    CssDeclarationReader reader(text, rule.open + 1, rule.close);
    for (CssDeclaration d; reader.next(d);)
        if (!d.nestedRule)
            list.append({d.start, d.end, d.valueStart, d.valueEnd, d.semicolon, d.name(text)});
    return list;
}

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// shorthand sets property among others: "background" for "background-color", "border" for "border-top-color".
bool isShorthandOf(QStringView shorthand, QStringView property)
{
    return !shorthand.isEmpty() && property.size() > shorthand.size() + 1
        && property.startsWith(shorthand, Qt::CaseInsensitive) && property[shorthand.size()] == u'-';
}

bool onlyBlanks(QStringView s)
{
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c == u' ' || c == u'\t'; });
}

bool isBreak(QChar c)
{
    return c == u'\r' || c == u'\n';
}

struct Splice {
    qsizetype pos;
    qsizetype removed;
    QString inserted;
};

QString applySplices(QStringView text, QList<Splice> splices)
{
    std::stable_sort(splices.begin(), splices.end(), [](const Splice &a, const Splice &b) { return a.pos < b.pos; });
    qsizetype size = text.size();
    for (const Splice &s : splices)
        size += s.inserted.size() - s.removed;
    QString out;
    out.reserve(size);
    qsizetype at = 0;
    for (const Splice &s : splices) {
        out.append(text.mid(at, s.pos - at));
        out.append(s.inserted);
        at = s.pos + s.removed;
    }
    out.append(text.mid(at));
    return out;
}

// Removes a declaration: its whole line when it stands alone there, else the declaration and the blanks
// after it.
Splice removal(QStringView text, Rule rule, const Declaration &d)
{
    qsizetype lineStart = d.start;
    while (lineStart > rule.open + 1 && !isBreak(text[lineStart - 1]))
        --lineStart;
    qsizetype lineEnd = d.end;
    while (lineEnd < rule.close && !isBreak(text[lineEnd]))
        ++lineEnd;
    const bool aloneOnLine = lineStart > rule.open + 1 && onlyBlanks(text.mid(lineStart, d.start - lineStart))
        && lineEnd < rule.close && onlyBlanks(text.mid(d.end, lineEnd - d.end));
    if (aloneOnLine) {
        qsizetype after = lineEnd + 1;
        if (text[lineEnd] == u'\r' && after < rule.close && text[after] == u'\n')
            ++after;
        return Splice{lineStart, after - lineStart, {}};
    }
    qsizetype after = d.end;
    while (after < rule.close && (text[after] == u' ' || text[after] == u'\t'))
        ++after;
    return Splice{d.start, after - d.start, {}};
}

// The style element a page without one gets before its head's end: the body rule with the declaration
// alone, so that a command adds nothing to the page's look but what it was asked for.
QString newStyleBlock(const QString &declaration, const QString &eol)
{
    return QStringLiteral("    <style>") + eol + QStringLiteral("        body { ") + eol + kDeclarationIndent
        + declaration + eol + QStringLiteral("        }") + eol + QStringLiteral("    </style>") + eol;
}

// A body rule holding the declaration, added at the end of a style element that has none: on a line of its
// own before an end tag that stands on its own line, else after the last rule.
Splice newBodyRule(QStringView text, const Block &block, const QString &declaration, const QString &eol)
{
    const QString rule = QStringLiteral("body { ") + declaration + QStringLiteral(" }");
    qsizetype lineStart = block.end;
    while (lineStart > block.start && !isBreak(text[lineStart - 1]))
        --lineStart;
    if (lineStart > block.start && onlyBlanks(text.mid(lineStart, block.end - lineStart)))
        return Splice{lineStart, 0, rule + eol};
    if (lineStart > block.start)
        return Splice{block.end, 0, eol + rule};
    const bool spaced = block.end == block.start || text[block.end - 1].isSpace();
    return Splice{block.end, 0, spaced ? rule : u' ' + rule};
}

// One declaration, on a text that holds the style element.
std::optional<QString> updateOne(const QString &text, const QString &property, const QString &value, const QString &eol)
{
    const QStringView t(text);
    const QString declaration = property + QStringLiteral(": ") + value + u';';

    const auto block = styleBlock(t);
    if (!block)
        return std::nullopt;
    const auto rule = bodyRule(t, *block);
    if (!rule)
        return applySplices(t, {newBodyRule(t, *block, declaration, eol)});

    const QList<Declaration> decls = declarations(t, *rule);
    qsizetype found = -1;
    for (qsizetype i = 0; i < decls.size() && found < 0; ++i)
        if (sameName(decls[i].name, property))
            found = i;
    bool overridden = false;
    for (qsizetype i = found + 1; found >= 0 && i < decls.size(); ++i)
        if (sameName(decls[i].name, property) || isShorthandOf(decls[i].name, property))
            overridden = true;

    QList<Splice> splices;
    if (found >= 0 && !overridden) {
        const Declaration &d = decls[found];
        splices.append(Splice{d.start, d.end - d.start, declaration});
        return applySplices(t, splices);
    }

    // Append at the rule's end, where nothing after it can override it.
    if (found >= 0)
        splices.append(removal(t, *rule, decls[found]));
    const Declaration *last = decls.isEmpty() ? nullptr : &decls.last();
    if (last && !last->semicolon)
        splices.append(Splice{last->end, 0, QStringLiteral(";")});
    const qsizetype afterLast = last ? last->end : rule->open + 1;
    const QStringView body = t.mid(rule->open + 1, rule->close - rule->open - 1);
    if (body.contains(u'\n') || body.contains(u'\r')) {
        qsizetype closeLine = rule->close;
        while (closeLine > afterLast && !isBreak(t[closeLine - 1]))
            --closeLine;
        if (closeLine > afterLast && onlyBlanks(t.mid(closeLine, rule->close - closeLine)))
            splices.append(Splice{closeLine, 0, kDeclarationIndent + declaration + eol}); // "}" on its own line
        else
            splices.append(Splice{afterLast, 0, eol + kDeclarationIndent + declaration});
    } else {
        splices.append(Splice{afterLast, 0, u' ' + declaration});
    }
    return applySplices(t, splices);
}

} // namespace

std::optional<QString> UpdateBodyStyle(const QString &text, const QString &property, const QString &value,
                                       const QString &lineEnd)
{
    return UpdateBodyStyle(text, {{property, value}}, lineEnd);
}

std::optional<QString> UpdateBodyStyle(const QString &text, const QList<std::pair<QString, QString>> &declarations,
                                       const QString &lineEnd)
{
    // Every change falls inside the page's style element, or right before "</head>" where a new one goes:
    // the declarations are set on that small region and the document is put together once.
    const QStringView t(text);
    const PageStyles page = pageStyles(t);
    qsizetype regionStart, regionEnd;
    if (page.block) {
        regionStart = page.block->open;
        regionEnd = page.block->end + page.block->closeSize;
    } else {
        regionStart = regionEnd = page.headEnd;
        if (regionStart < 0)
            return std::nullopt;
    }
    QString region = t.mid(regionStart, regionEnd - regionStart).toString();
    bool changed = false;
    for (const auto &[property, value] : declarations) {
        if (region.isEmpty()) {
            region = newStyleBlock(property + QStringLiteral(": ") + value + u';', lineEnd);
            changed = true;
        } else if (auto updated = updateOne(region, property, value, lineEnd)) {
            region = std::move(*updated);
            changed = true;
        }
    }
    if (!changed)
        return std::nullopt;
    return applySplices(t, {Splice{regionStart, regionEnd - regionStart, region}});
}

QString ExtractCSSProperty(QStringView text, QStringView property)
{
    const auto block = styleBlock(text);
    if (!block)
        return {};
    const auto rule = bodyRule(text, *block);
    if (!rule)
        return {};
    QString value;
    for (const Declaration &d : declarations(text, *rule))
        if (sameName(d.name, property))
            value = text.mid(d.valueStart, d.valueEnd - d.valueStart).trimmed().toString();
    return value;
}

QList<std::pair<QString, QString>> BodyRuleDeclarations(QStringView text)
{
    QList<std::pair<QString, QString>> list;
    const auto block = styleBlock(text);
    const auto rule = block ? bodyRule(text, *block) : std::nullopt;
    if (rule)
        for (const Declaration &d : declarations(text, *rule))
            list.append({d.name.toString(), text.mid(d.valueStart, d.valueEnd - d.valueStart).trimmed().toString()});
    return list;
}

QString UpdateElementStyle(const QString &markup, const QString &alignment)
{
    const auto wrapped = [&] {
        return QStringLiteral("<div style=\"text-align: ") + alignment + QStringLiteral("\">") + markup
            + QStringLiteral("</div>");
    };
    const qsizetype attr = markup.indexOf(QStringLiteral("style=\""), 0, Qt::CaseInsensitive);
    if (attr < 0)
        return wrapped();
    const qsizetype valueStart = attr + 7;
    const qsizetype valueEnd = markup.indexOf(u'"', valueStart);
    if (valueEnd < 0)
        return wrapped();
    QString style = RemoveTextAlign(markup.mid(valueStart, valueEnd - valueStart));
    if (!style.isEmpty() && !style.endsWith(u';'))
        style += QStringLiteral("; ");
    style += QStringLiteral("text-align: ") + alignment + u';';
    return markup.left(valueStart) + style + markup.mid(valueEnd);
}

QString RemoveTextAlign(const QString &styleValue)
{
    if (styleValue.trimmed().isEmpty())
        return {};
    QStringList kept;
    for (const QString &part : styleValue.split(u';')) {
        const QString d = part.trimmed();
        if (!d.isEmpty() && !d.startsWith(QStringLiteral("text-align"), Qt::CaseInsensitive))
            kept << d;
    }
    return kept.join(QStringLiteral("; "));
}

} // namespace markup
