#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// The source toolbar's commands as text functions: each takes the document text and the selection and
// answers the new text and selection, or nothing when it finds nothing to do (then the text, the selection
// and the focus stay as they were). Positions are QString indices; every tag search ignores letter case.
// The commands end with the caret at the start of the changed span and nothing selected.
namespace SourceText {

struct Selection {
    qsizetype start = 0;
    qsizetype end = 0; // never below start
    bool isEmpty() const { return end <= start; }
};

struct Edit {
    QString text;
    Selection selection;
};

// ---- wrapping ----
// Surrounds the selection with opening and closing, or inserts both at the caret; the caret ends right
// after opening.
Edit WrapText(const QString &text, Selection sel, const QString &opening, const QString &closing);
// Takes opening and closing off a selection that is exactly one such element (it begins with opening,
// ends with closing, and they pair); otherwise wraps.
Edit ToggleWrapText(const QString &text, Selection sel, const QString &opening, const QString &closing);
// Inserts s at the selection start; a selection stays in place after it; the caret ends after s.
Edit InsertText(const QString &text, Selection sel, const QString &s);
// Where markup inserted at point goes: point itself where the page reads markup there, else just after what
// holds point, as a browser reads the text: a tag or doctype (after its "<" and before the ">" that ends it),
// a comment, a CDATA section, or an element whose content is taken as text (a script, a style sheet, a
// title, a text area: from just after its start tag up to its end tag, the end tag included). The markup
// never lands in a tag's name or attributes, or where it would be read as text.
qsizetype insertionPoint(QStringView text, qsizetype point);

// text with every line end (CR LF, a lone CR or a lone LF) written as lineEnd: markup made with one kind
// of line end, put into a document that uses another.
QString withLineEnds(QStringView text, const QString &lineEnd);

// ---- enclosure queries ----
// The selection is the content of an element of that name, white space aside (whole name, nesting
// counted; see selectedElement): the element a toggle takes away.
bool SelectionHasElementText(QStringView text, Selection sel, QStringView tagName, QStringView closeTag);
// The selection lies in, or begins with, a span whose start tag declares property.
bool SelectionHasStyleSpanText(QStringView text, Selection sel, QStringView property);
// "ul" or "ol" for the list the selection holds or lies in (bulleted lists first), else empty.
QString SelectionListTagText(QStringView text, Selection sel);

// ---- element toggles and removal ----
// The toggles take an element away only when the user selected its content (white space aside): the
// element SelectionHasElementText finds. Otherwise ToggleElementText wraps the selection, as does
// ToggleStyledElementText when the enclosing element already has that value; with another value it
// rewrites the enclosing element's start tag.
std::optional<Edit> RemoveNearestTagText(const QString &text, Selection sel, const QString &tagName,
                                         const QString &closeTag);
std::optional<Edit> RemoveNearestWrapperText(const QString &text, Selection sel, const QString &openingTag,
                                             const QString &closeTag);
Edit ToggleElementText(const QString &text, Selection sel, const QString &tagName, const QString &openingTag,
                       const QString &closeTag);
Edit ToggleInsertedTagText(const QString &text, Selection sel, const QString &tag);
Edit ToggleStyledElementText(const QString &text, Selection sel, const QString &tagName, const QString &property,
                             const QString &value, const QString &openingTag, const QString &closeTag);

// ---- headings and lists ----
Edit ToggleHeadingText(const QString &text, Selection sel, qint64 level);
std::optional<Edit> RemoveHeadingFromSelection(const QString &text, Selection sel);
// A new list's lines end with lineEnd; a removed list's lines keep the line ends they had. A new list at a
// caret inside a tag goes just after the tag (insertionPoint).
std::optional<Edit> ToggleListText(const QString &text, Selection sel, const QString &kind, const QString &lineEnd);
QString StripImmediateListItemTags(QStringView content);

// ---- style spans ----
std::optional<Edit> ToggleStyleSpanText(const QString &text, Selection sel, const QString &property,
                                        const QString &value);

} // namespace SourceText
