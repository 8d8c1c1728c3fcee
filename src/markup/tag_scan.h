#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

namespace markup {

// Finding elements around a selection in source text. Markup is read as a browser reads it: comments,
// declarations and processing instructions hold no tags, the content of script, style, textarea and title
// is text, and a ">" or "<" inside a quoted attribute value belongs to the value. A start tag is "<" and
// the element's name as a whole name (the next character ends the name: white space, ">", "/" or the end
// of the text), so "<p" never matches "<pre>"; an end tag is the exact closing text given, such as "</p>".
// Markup compares as HTML does: ASCII letters without regard to case. Start and end tags of one name pair
// by nesting depth.

// Letter-case-blind text search, quick for needles that begin with a character without case ("<", "/"):
// the same answers as QStringView::indexOf and lastIndexOf with Qt::CaseInsensitive.
bool equalsIgnoringCase(QStringView a, QStringView b);
qsizetype indexOfIgnoringCase(QStringView text, QStringView needle, qsizetype from = 0);
// The last occurrence that starts at or before from.
qsizetype lastIndexOfIgnoringCase(QStringView text, QStringView needle, qsizetype from);

// A start tag of name begins at i; the first one at or after from (-1 for none).
bool startTagAt(QStringView text, qsizetype i, QStringView name);
qsizetype findStartTag(QStringView text, QStringView name, qsizetype from = 0);
// A start tag of name begins at i and the name is followed by HTML white space or ">": the stricter rule by
// which the link commands find a link ("<a/>", "<a" and a no-break space, or "<a" at the end of the text,
// open none). The first such tag at or after from, and the last one at or before from; -1 for none.
bool openingTagAt(QStringView text, qsizetype i, QStringView name);
qsizetype findOpeningTag(QStringView text, QStringView name, qsizetype from = 0);
qsizetype lastOpeningTag(QStringView text, QStringView name, qsizetype from);
// The markup s begins at i (ASCII letter case ignored).
bool textAt(QStringView text, qsizetype i, QStringView s);
// The closing text closeTag begins at i.
inline bool endTagAt(QStringView text, qsizetype i, QStringView closeTag)
{
    return textAt(text, i, closeTag);
}
// The element name of an opening tag such as "<blockquote>" or "<div class=x>"; empty when it has none.
QStringView tagNameOf(QStringView openingTag);

// One tag as a browser reads it.
struct MarkupTag {
    qsizetype open = -1;  // its "<"
    qsizetype end = -1;   // just after its ">"; the end of the text for a tag that is never closed
    bool closing = false; // an end tag
    QStringView name;     // as written

    bool terminated(QStringView text) const { return end > open && end <= text.size() && text[end - 1] == u'>'; }
};

// Reads the tags of a text in order, from from on, which must be a place where markup begins (the text's
// start or a tag's "<").
class TagReader {
public:
    explicit TagReader(QStringView text, qsizetype from = 0);
    // The next tag; nothing at the end of the text.
    std::optional<MarkupTag> next();

private:
    QStringView m_text;
    qsizetype m_pos;
};

struct ElementMatch {
    qsizetype open = -1;  // the "<" of the start tag
    qsizetype gt = -1;    // the ">" that ends the start tag
    qsizetype close = -1; // the start of the end tag
    qsizetype closeLength = 0;

    qsizetype contentStart() const { return gt + 1; }
    qsizetype afterClose() const { return close + closeLength; }
};

// Walks the elements of one name that enclose the selection [start, end), innermost first. An element
// encloses the selection when its start tag's name ends at or before start and its end tag begins at or
// after end. The tags are read once from the start of the text, and only as far as the walk needs them.
class EnclosingElements {
public:
    EnclosingElements(QStringView text, QStringView name, QStringView closeTag, qsizetype start, qsizetype end);

    // The next enclosing element outwards, with open < gt < close; nothing when there is none.
    std::optional<ElementMatch> next();

private:
    bool isStart(const MarkupTag &tag) const;
    bool isEnd(const MarkupTag &tag) const;
    void readUpToSelection();
    qsizetype nextUnmatchedEnd();

    QStringView m_text;
    QStringView m_name;
    QStringView m_closeTag;
    qsizetype m_start;
    qsizetype m_end;
    TagReader m_reader;
    bool m_begun = false;
    std::optional<MarkupTag> m_pending; // the first tag after the selection start, read but not yet used
    QList<ElementMatch> m_unclosed;     // start tags before the selection still open there, innermost last
    qsizetype m_depth = 0;              // start tags after the selection start not yet closed
};

// The innermost element of that name enclosing the selection.
std::optional<ElementMatch> enclosingElement(QStringView text, QStringView name, QStringView closeTag, qsizetype start,
                                             qsizetype end);

// Whether the element's content is the selection [start, end), white space aside: only white space lies
// between its start tag and start and between end and its end tag.
bool holdsOnlySelection(QStringView text, const ElementMatch &m, qsizetype start, qsizetype end);
// The element that a toggle of name takes away: the innermost element of that name enclosing the selection,
// when its content is the selection (white space aside). An element that holds more than the selection
// (a word selected in a paragraph, a caret in a section of a page) is not the one the user pointed at.
std::optional<ElementMatch> selectedElement(QStringView text, QStringView name, QStringView closeTag, qsizetype start,
                                            qsizetype end);

// The end tag that pairs with the start tag at open (nesting counted); -1 when it is missing.
qsizetype matchingEndTag(QStringView text, qsizetype open, QStringView name, QStringView closeTag);

// The ">" that ends the tag whose "<" is at open; -1 when the tag is never closed.
qsizetype tagEnd(QStringView text, qsizetype open);

// Of the complete elements of that name lying inside [start, end), the one whose start tag comes first.
std::optional<ElementMatch> firstElementWithin(QStringView text, qsizetype start, qsizetype end, QStringView name,
                                               QStringView closeTag);

// A selection that is exactly one element: it begins with opening and ends with closing (letter case
// ignored) and that closing text is the end tag of that opening tag, nesting counted.
bool isWrappedPair(QStringView selected, QStringView opening, QStringView closing);

// CSS declarations in a start tag or a declaration list: the value of the first declaration of property,
// matched as a whole property name (so "color" is not "background-color"), with optional white space
// before the colon. The value runs to the next ";", quote or ">" and is trimmed.
std::optional<QStringView> cssDeclarationValue(QStringView text, QStringView property);

} // namespace markup
