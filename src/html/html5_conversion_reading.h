#pragma once

// What the steps of the HTML5 conversion share: the page's tags as its parser reads them, the start of the
// page up to its body, a start tag's attributes, where alignments place blocks, the rewriting of start tags,
// and the legacy style sheet the steps write into the head.

#include "html/html5_conversion.h"
#include "html/html5_conversion_css.h"

#include "markup/html_tokens.h"
#include "markup/markup_text.h"
#include "markup/tag_attributes.h"
#include "markup/tag_scan.h"
#include "memory/buffer_pool.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <optional>
#include <vector>

namespace html5conv {

using namespace markup;
using namespace html5css;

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

QStringView valueOf(QStringView tag, const std::optional<AttributeValue> &v);
HeadScan scanHead(QStringView t);

// The attributes of a complete start tag, in order, positions counted in the tag's text.
void attributesOf(QStringView tag, qsizetype nameLength, std::vector<HtmlAttribute> &list);
std::vector<HtmlAttribute> attributesOf(QStringView tag, qsizetype nameLength);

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

// Text for a double-quoted attribute value.
QString quotedValue(QStringView v);
// Edits a start tag: the attributes of removed taken out with the white space before them, and an attribute
// named name made with value (unless it is empty): where the first removed attribute stood, else right after
// the tag's name (afterName) or before the tag's end.
void placeAttribute(std::vector<TagTextEdit> &edits, QStringView tag, qsizetype nameLength,
                    const std::vector<HtmlAttribute> &attributes, const std::vector<size_t> &removed, QStringView name,
                    const QString &value, bool afterName);
// The tag with its edits made; added is about how many characters they add.
QString editedTag(QStringView tag, std::vector<TagTextEdit> &edits, qsizetype added);
// The start tag with the attributes of removed taken out and classes added to its class attribute.
QString reclassedTag(QStringView tag, qsizetype nameLength, const std::vector<HtmlAttribute> &attributes,
                     const std::vector<size_t> &removed, const QString &classes, QStringView newName = {});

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

SheetPlace sheetPlace(const HeadScan &head);

// The page rewritten as a step's walk goes: the stretches between the tags it changes copied as they are,
// and where the legacy sheet's place (sheetAt in the page) lies in the new text noted on the way. Nothing
// is copied until the first change.
class PageRewriter {
public:
    PageRewriter(QStringView t, qsizetype sheetAt) : m_text(t), m_sheetAt(sheetAt) {}
    // Puts with in place of [from, to) of the page; from is never before the end of the last change.
    void replace(qsizetype from, qsizetype to, QStringView with)
    {
        if (!m_writing) {
            // Tags that gain a class grow most: a legacy page's layout cells, an eighth.
            m_out = memory::takeBuffer(m_text.size() + m_text.size() / 8);
            m_writing = true;
        }
        copyTo(from);
        m_out += with;
        m_copied = to;
    }
    bool changed() const { return m_writing; }
    // The whole new page, insertion at the sheet's place.
    QString finish(const QString &insertion)
    {
        if (!m_writing) {
            m_out = memory::takeBuffer(m_text.size() + insertion.size());
            m_writing = true;
        }
        copyTo(m_text.size());
        if (!insertion.isEmpty())
            m_out.insert(m_sheetOut, insertion);
        return std::move(m_out);
    }

private:
    void copyTo(qsizetype to)
    {
        if (m_sheetOut < 0 && m_sheetAt >= m_copied && m_sheetAt <= to)
            m_sheetOut = m_out.size() + (m_sheetAt - m_copied);
        m_out += m_text.sliced(m_copied, to - m_copied);
        m_copied = to;
    }
    QStringView m_text;
    qsizetype m_sheetAt;
    QString m_out;
    bool m_writing = false;
    qsizetype m_copied = 0;
    qsizetype m_sheetOut = -1;
};

} // namespace html5conv
