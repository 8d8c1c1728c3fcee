/*
 * Edits HTML source as plain strings: a command takes the text and a selection, finds out which
 * tags surround or fill that selection, and builds a new text with a new caret from slices of the
 * old one. Positions are first clamped to the text, then the tag search helpers look for an
 * element, and what they find decides between removing, rewriting and adding markup. When a toggle
 * finds nothing to take away it mostly falls back on wrapping the selection. Nothing is remembered
 * between calls, so a query and the command it announces agree only when both get the same text
 * and selection.
 */
#include "source/commands/source_text_commands.h"

#include "markup/html_tokens.h"
#include "markup/tag_scan.h"
#include "source/commands/search_helpers.h"

#include <QList>

#include <algorithm>
#include <initializer_list>

using markup::cssDeclarationValue;
using markup::ElementMatch;
using markup::enclosingElement;
using markup::EnclosingElements;
using markup::firstElementWithin;
using markup::holdsOnlySelection;
using markup::isWrappedPair;
using markup::matchingEndTag;
using markup::selectedElement;
using markup::startTagAt;
using markup::tagEnd;
using markup::tagNameOf;
using markup::textAt;

namespace SourceText {

namespace {

// One pass into a reserved buffer.
QString concat(std::initializer_list<QStringView> parts)
{
    // The parts may be views into the very text being edited. That is fine here because they are
    // copied into a separate buffer, but they must stay valid until the last append.
    qsizetype size = 0;
    for (QStringView p : parts)
        size += p.size();
    QString out;
    out.reserve(size);
    for (QStringView p : parts)
        out.append(p);
    return out;
}

// Brings both ends into the text. The second clamp uses the corrected start as its lower bound, so
// in a long text a reversed selection 7..3 collapses to a caret at 7, and in a text of 5
// characters 7..9 becomes 5..5. The slicing in the commands relies on this order.
Selection clamped(QStringView text, Selection sel)
{
    sel.start = std::clamp<qsizetype>(sel.start, 0, text.size());
    sel.end = std::clamp<qsizetype>(sel.end, sel.start, text.size());
    return sel;
}

Edit caretAt(QString text, qsizetype caret)
{
    return Edit{std::move(text), Selection{caret, caret}};
}

// Replaces the element's start tag and end tag by opening and closing (either may be empty), keeping its
// content; the caret ends at the start of the content.
Edit rewriteElement(const QString &text, const ElementMatch &m, QStringView opening, QStringView closing)
{
    const QStringView t(text);
    const QStringView content = t.mid(m.contentStart(), m.close - m.contentStart());
    // The caret is counted in the new text, which is unchanged up to m.open: with the element at 4
    // and an opening of 3 characters it lands at 7, and with an empty opening at 4.
    return caretAt(concat({t.left(m.open), opening, content, closing, t.mid(m.afterClose())}), m.open + opening.size());
}

// The kind is one of the two fixed lower case names, whatever letter case the list's tags have in
// the text.
struct ListHit {
    QString kind;
    ElementMatch element;
};

// Looks inside the selection before looking around it, and in each pass tries bulleted lists
// first. Kind therefore outranks nearness: a caret in a numbered list that is nested in a bulleted
// one yields the outer, bulleted list.
std::optional<ListHit> findList(QStringView text, Selection sel)
{
    static const QString kinds[2] = {QStringLiteral("ul"), QStringLiteral("ol")};
    if (!sel.isEmpty()) {
        for (const QString &kind : kinds) {
            const QString closeTag = QStringLiteral("</%1>").arg(kind);
            // The first complete list of that kind inside the selection.
            if (auto m = firstElementWithin(text, sel.start, sel.end, kind, closeTag))
                return ListHit{kind, *m};
        }
    }
    // Reached for a caret, and also for a selection that holds no complete list, for example a few
    // words within one item.
    for (const QString &kind : kinds) {
        const QString closeTag = QStringLiteral("</%1>").arg(kind);
        if (auto m = enclosingElement(text, kind, closeTag, sel.start, sel.end))
            return ListHit{kind, *m};
    }
    return std::nullopt;
}

// The span a style command works on: the one the selection begins with, or the one enclosing it.
std::optional<ElementMatch> styleSpan(QStringView text, Selection sel)
{
    static const QString span = QStringLiteral("span");
    static const QString closeTag = QStringLiteral("</span>");
    // Five characters are the "<" and the name. Once the selection begins with a span's start tag,
    // only that span is considered: if it fails the test below, there is no fallback to an
    // enclosing one.
    if (!sel.isEmpty() && sel.end - sel.start >= 5 && startTagAt(text, sel.start, span)) {
        ElementMatch m;
        m.open = sel.start;
        m.gt = tagEnd(text, sel.start);
        m.close = matchingEndTag(text, sel.start, span, closeTag);
        m.closeLength = closeTag.size();
        // matchingEndTag answers -1 when the span is never closed, and the comparison with gt
        // turns that away.
        if (m.gt > m.open && m.close > m.gt && m.close >= sel.end)
            return m;
        return std::nullopt;
    }
    return enclosingElement(text, span, closeTag, sel.start, sel.end);
}

// Tests only the one span that styleSpan picks. If the nearest span declares another property and
// a span further out declares this one, the answer is nothing.
std::optional<ElementMatch> styleSpanDeclaring(QStringView text, Selection sel, QStringView property)
{
    const auto m = styleSpan(text, sel);
    // The slice runs from the "<" up to and including the ">", so a declaration written in the
    // span's content can not be taken for one of its own.
    if (!m || !cssDeclarationValue(text.mid(m->open, m->gt - m->open + 1), property))
        return std::nullopt;
    return m;
}

} // namespace

Edit WrapText(const QString &text, Selection sel, const QString &opening, const QString &closing)
{
    sel = clamped(text, sel);
    const QStringView t(text);
    // With the text "abcd", the selection 1..3 and an opening of 3 characters, the caret becomes
    // 4, just before the "b". For a caret the middle slice is empty and the two pieces of markup
    // meet.
    return caretAt(concat({t.left(sel.start), opening, t.mid(sel.start, sel.end - sel.start), closing, t.mid(sel.end)}),
                   sel.start + opening.size());
}

Edit ToggleWrapText(const QString &text, Selection sel, const QString &opening, const QString &closing)
{
    sel = clamped(text, sel);
    const QStringView t(text);
    const QStringView selected = t.mid(sel.start, sel.end - sel.start);
    if (sel.isEmpty() || !isWrappedPair(selected, opening, closing))
        return WrapText(text, sel, opening, closing);
    // isWrappedPair has made sure that the selection is at least as long as both tags together, so
    // this length can not be negative.
    const QStringView inner = selected.mid(opening.size(), selected.size() - opening.size() - closing.size());
    return caretAt(concat({t.left(sel.start), inner, t.mid(sel.end)}), sel.start);
}

Edit InsertText(const QString &text, Selection sel, const QString &s)
{
    sel = clamped(text, sel);
    const QStringView t(text);
    // The tail is taken from the selection's start, not its end; that is what keeps the selected
    // text.
    return caretAt(concat({t.left(sel.start), s, t.mid(sel.start)}), sel.start + s.size());
}

// Reads tokens from the beginning of the text, since whether a "<" counts as markup depends on all
// that precedes it. With a three-character start tag at 0 and ordinary content after it, point 1
// gives 3, while points 0 and 3 stay, because a boundary between tokens is a fit place.
qsizetype insertionPoint(QStringView text, qsizetype point)
{
    using Kind = markup::HtmlToken::Kind;
    using TextKind = markup::HtmlToken::TextKind;
    point = std::clamp<qsizetype>(point, 0, text.size());
    markup::HtmlTokenizer tokens(text);
    markup::HtmlToken token;
    // Where the content of the element read last begins, while the page reads it as text (a script, a
    // style sheet, a title); -1 outside such content.
    qsizetype textFrom = -1;
    // Only the text up to the end of what holds point is read.
    while (tokens.next(token)) {
        if (textFrom >= 0) {
            // The element's text, then the end tag that ends it: a point from the content's start up to that
            // end tag's ">" goes after it.
            if (token.kind == Kind::Text)
                continue;
            // The token is now the end tag. One that the end of the text cuts off has no ">", and
            // then only the end of the text lies past it.
            if (point >= textFrom && point < token.end)
                return text[token.end - 1] == u'>' ? token.end : text.size();
            // The point lies beyond this element, so its end tag is handled below like any other
            // token.
            textFrom = -1;
        }
        // Asks for the tokenizer's state just after it has read this start tag, so this must be
        // worked out before the next call of next().
        const bool opensText = token.kind == Kind::StartTag && !tokens.inData() && !tokens.inForeignContent();
        if (token.end <= point) {
            if (opensText)
                textFrom = token.end;
            continue;
        }
        if (token.start >= point)
            break;
        // point lies inside the token: a tag or a doctype (up to its ">"; "</>" too), a comment, a CDATA
        // section.
        const bool markup = token.isTag() || token.kind == Kind::Doctype || token.kind == Kind::Ignored;
        if (markup && text[token.end - 1] == u'>') {
            if (!opensText)
                return token.end;
            // The next rounds then carry the point past the end tag. With a script's start tag at
            // 0..8, its text at 8..12 and its end tag at 12..21, point 3 first becomes 8 and the
            // answer is 21.
            point = token.end; // just after a start tag whose content is text: still inside the element
            textFrom = token.end;
            continue;
        }
        if (token.kind == Kind::Comment || (token.kind == Kind::Text && token.textKind == TextKind::CData))
            return token.end;
        break;
    }
    // Content that runs to the end of the text (no end tag): nothing after it but the end.
    return textFrom >= 0 && point >= textFrom ? text.size() : point;
}

QString withLineEnds(QStringView text, const QString &lineEnd)
{
    QString out;
    // Only line feeds are counted, so many lone carriage returns may make the buffer grow later;
    // the result is the same.
    out.reserve(text.size() + text.count(u'\n') * std::max<qsizetype>(lineEnd.size() - 1, 0));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            out.append(lineEnd);
            // Skips the second half of a CR LF pair, which would otherwise give two line ends. CR
            // CR LF rightly gives two: the lone CR, then the pair.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            out.append(c);
        }
    }
    return out;
}

// Makes the same search as RemoveNearestTagText, so a true answer means that the removal will find
// its element. Change both together.
bool SelectionHasElementText(QStringView text, Selection sel, QStringView tagName, QStringView closeTag)
{
    sel = clamped(text, sel);
    return selectedElement(text, tagName, closeTag, sel.start, sel.end).has_value();
}

// Shares styleSpanDeclaring with ToggleStyleSpanText: true means that the toggle will rewrite or
// remove a span instead of adding one.
bool SelectionHasStyleSpanText(QStringView text, Selection sel, QStringView property)
{
    return styleSpanDeclaring(text, clamped(text, sel), property).has_value();
}

// Shares findList with ToggleListText, so a non-empty answer means that the toggle will remove
// that list.
QString SelectionListTagText(QStringView text, Selection sel)
{
    const auto hit = findList(text, clamped(text, sel));
    return hit ? hit->kind : QString();
}

// Removal is a rewrite with two empty tags, which leaves the caret where the start tag began. The
// empty answer is what tells ToggleElementText to wrap instead.
std::optional<Edit> RemoveNearestTagText(const QString &text, Selection sel, const QString &tagName,
                                         const QString &closeTag)
{
    sel = clamped(text, sel);
    const auto m = selectedElement(text, tagName, closeTag, sel.start, sel.end);
    if (!m)
        return std::nullopt;
    return rewriteElement(text, *m, {}, {});
}

// Walks from the innermost enclosing element outwards and passes over those whose start tag is
// written differently, for instance with another attribute, until one matches openingTag, ASCII
// letter case aside.
std::optional<Edit> RemoveNearestWrapperText(const QString &text, Selection sel, const QString &openingTag,
                                             const QString &closeTag)
{
    sel = clamped(text, sel);
    const QStringView t(text);
    const QStringView name = tagNameOf(openingTag);
    if (name.isEmpty() || openingTag.isEmpty() || closeTag.isEmpty())
        return std::nullopt;
    // The innermost enclosing element written exactly as openingTag.
    EnclosingElements walk(t, name, closeTag, sel.start, sel.end);
    while (const auto m = walk.next()) {
        if (!textAt(t, m->open, openingTag))
            continue;
        const qsizetype inner = m->open + openingTag.size();
        // Refuses a selection that begins within the opening text itself, and an opening text
        // reaching past the end tag, which would give the slice below a negative length.
        if (sel.start < inner || inner > m->close)
            return std::nullopt;
        return caretAt(concat({t.left(m->open), t.mid(inner, m->close - inner), t.mid(m->afterClose())}), m->open);
    }
    return std::nullopt;
}

// Passes sel on unclamped, because both functions it calls clamp it themselves.
Edit ToggleElementText(const QString &text, Selection sel, const QString &tagName, const QString &openingTag,
                       const QString &closeTag)
{
    if (auto removed = RemoveNearestTagText(text, sel, tagName, closeTag))
        return std::move(*removed);
    return WrapText(text, sel, openingTag, closeTag);
}

// Tries three places in turn: inside the selection, right after its start, right before it. The
// last one makes a second press undo the first: a four-character tag inserted at 4 leaves the
// caret at 8, and the next call finds the tag at 8 - 4 and returns the caret to 4.
Edit ToggleInsertedTagText(const QString &text, Selection sel, const QString &tag)
{
    sel = clamped(text, sel);
    const QStringView t(text);
    const qsizetype n = tag.size();
    if (n > 0 && !sel.isEmpty()) {
        const QStringView selected = t.mid(sel.start, sel.end - sel.start);
        if (selected.contains(tag, Qt::CaseInsensitive)) {
            // Takes out every occurrence in the selection, not just the first, and leaves the text
            // outside it alone.
            QString cleaned = selected.toString();
            cleaned.remove(tag, Qt::CaseInsensitive);
            return caretAt(concat({t.left(sel.start), cleaned, t.mid(sel.end)}), sel.start);
        }
    }
    if (n > 0 && textAt(t, sel.start, tag))
        return caretAt(concat({t.left(sel.start), t.mid(sel.start + n)}), sel.start);
    if (n > 0 && sel.start >= n && textAt(t, sel.start - n, tag))
        return caretAt(concat({t.left(sel.start - n), t.mid(sel.start)}), sel.start - n);
    return InsertText(text, sel, tag);
}

// Judges only the innermost enclosing element of that name. Its start tag leads to one of four
// outcomes: no such declaration nests a new element, another value rewrites the tag, the same
// value removes the element or wraps once more.
Edit ToggleStyledElementText(const QString &text, Selection sel, const QString &tagName, const QString &property,
                             const QString &value, const QString &openingTag, const QString &closeTag)
{
    sel = clamped(text, sel);
    const QStringView t(text);
    const auto m = enclosingElement(t, tagName, closeTag, sel.start, sel.end);
    if (!m)
        return WrapText(text, sel, openingTag, closeTag);
    const auto declared = cssDeclarationValue(t.mid(m->open, m->gt - m->open + 1), property);
    if (!declared)
        return WrapText(text, sel, openingTag, closeTag); // a new element nests inside the one found
    // The whole start tag is exchanged for openingTag, so whatever other attributes it had go with
    // it.
    if (declared->compare(value, Qt::CaseInsensitive) != 0)
        return rewriteElement(text, *m, openingTag, closeTag);
    // The same alignment again takes the element away only when the user selected its content.
    if (!holdsOnlySelection(t, *m, sel.start, sel.end))
        return WrapText(text, sel, openingTag, closeTag);
    return rewriteElement(text, *m, {}, {});
}

// Takes off only a bare heading of this same level: a selected level 3 heading toggled with 2 is
// wrapped in a level 2 one. RemoveHeadingFromSelection is the function that tries all six levels.
Edit ToggleHeadingText(const QString &text, Selection sel, qint64 level)
{
    const QString n = QString::number(level);
    return ToggleWrapText(text, sel, QStringLiteral("<h") + n + u'>', QStringLiteral("</h") + n + u'>');
}

// The selection must hold the heading's tags as well as its content, and the start tag must be
// bare: with attributes it does not match the opening built here.
std::optional<Edit> RemoveHeadingFromSelection(const QString &text, Selection sel)
{
    sel = clamped(text, sel);
    if (sel.end - sel.start < 1)
        return std::nullopt;
    const QStringView t(text);
    const QStringView selected = t.mid(sel.start, sel.end - sel.start);
    for (int level = 1; level <= 6; ++level) {
        const QString opening = QStringLiteral("<h%1>").arg(level);
        const QString closing = QStringLiteral("</h%1>").arg(level);
        if (!isWrappedPair(selected, opening, closing))
            continue;
        // The tags take 4 and 5 characters, so a selection of 12 leaves an inner text of 3.
        const QStringView inner = selected.mid(opening.size(), selected.size() - opening.size() - closing.size());
        return caretAt(concat({t.left(sel.start), inner, t.mid(sel.end)}), sel.start);
    }
    return std::nullopt;
}

std::optional<Edit> ToggleListText(const QString &text, Selection sel, const QString &kind, const QString &lineEnd)
{
    sel = clamped(text, sel);
    const auto hit = findList(text, sel);
    if (!hit) {
        // The kind is checked only when a list is to be made; when one is found it goes without a
        // look at kind. The name is written in the letter case it was given.
        if (kind.compare(u"ul", Qt::CaseInsensitive) != 0 && kind.compare(u"ol", Qt::CaseInsensitive) != 0)
            return std::nullopt;
        // A new empty list at a caret inside a tag goes after the tag.
        if (sel.isEmpty())
            sel.start = sel.end = insertionPoint(text, sel.start);
        // The whole selection goes into a single item, even when it spans several lines.
        return WrapText(text, sel, u'<' + kind + u'>' + lineEnd + QStringLiteral("  <li>"),
                        QStringLiteral("</li>") + lineEnd + QStringLiteral("</") + kind + u'>');
    }
    // Inside a list, whatever kind was asked for: the list goes, its lines lose their item tags.
    const ElementMatch &m = hit->element;
    const QStringView t(text);
    // The content is handed over without the list's own tags, so only item tags are left to strip.
    const QString stripped = StripImmediateListItemTags(t.mid(m.contentStart(), m.close - m.contentStart()));
    return caretAt(concat({t.left(m.open), stripped, t.mid(m.afterClose())}), m.open);
}

// Works line by line and takes at most one item start tag from the front and one item end tag from
// the back of each. An indented item "one" on its own line keeps its two leading spaces and loses
// both tags. Start tags with attributes do not match and stay.
QString StripImmediateListItemTags(QStringView content)
{
    static const QString openItem = QStringLiteral("<li>");
    static const QString closeItem = QStringLiteral("</li>");
    QString out;
    out.reserve(content.size() + content.count(u'\n') + content.count(u'\r') + 2);
    qsizetype pos = 0;
    for (;;) {
        // The line runs to the next CR LF, lone CR or lone LF.
        qsizetype eol = pos;
        while (eol < content.size() && content[eol] != u'\r' && content[eol] != u'\n')
            ++eol;
        const QStringView line = content.mid(pos, eol - pos);

        qsizetype lead = 0;
        while (lead < line.size() && line[lead].isSpace())
            ++lead;
        QStringView indent;
        QStringView body = line;
        if (line.mid(lead).startsWith(openItem, Qt::CaseInsensitive)) {
            indent = line.left(lead);
            body = line.mid(lead + openItem.size());
        }
        out.append(indent);
        // The trimmed copy is only for the test. The cut is made in the untrimmed body, at the
        // last end tag, so white space after the tag survives.
        if (body.trimmed().endsWith(closeItem, Qt::CaseInsensitive)) {
            const qsizetype cut = body.lastIndexOf(closeItem, body.size() - closeItem.size(), Qt::CaseInsensitive);
            out.append(body.left(cut));
            out.append(body.mid(cut + closeItem.size()));
        } else {
            out.append(body);
        }

        // Tested after the line is written, so a last line without a line end is not lost.
        if (eol >= content.size())
            break;
        // The line's own line end stays.
        const qsizetype next =
            eol + ((content[eol] == u'\r' && eol + 1 < content.size() && content[eol + 1] == u'\n') ? 2 : 1);
        out.append(content.mid(eol, next - eol));
        pos = next;
    }
    return out;
}

// An empty value means removal: it unwraps the span that declares property, or answers nothing
// when there is none. Any other value replaces that span's entire start tag, other declarations
// included, or wraps the selection in a new span.
std::optional<Edit> ToggleStyleSpanText(const QString &text, Selection sel, const QString &property,
                                        const QString &value)
{
    sel = clamped(text, sel);
    const QString opening =
        QStringLiteral("<span style=\"") + property + QStringLiteral(": ") + value + QStringLiteral("\">");
    static const QString closing = QStringLiteral("</span>");
    if (const auto m = styleSpanDeclaring(text, sel, property)) {
        if (value.isEmpty())
            return rewriteElement(text, *m, {}, {});
        return rewriteElement(text, *m, opening, closing);
    }
    if (value.isEmpty())
        return std::nullopt;
    return WrapText(text, sel, opening, closing);
}

} // namespace SourceText
