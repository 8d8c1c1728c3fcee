/*
 * Connects the pure text functions of SourceText, markup and BodyBackground to the live source
 * editor. A formatting command goes through run: it takes a snapshot of text and selection, lets
 * the text function compute an edit from it, and applyEdit writes that edit back. The Selection
 * queries take the same snapshot but write nothing, so a caller can ask first and then choose a
 * command. The body rule commands bypass run, because they work on the whole document and leave
 * the caret and focus alone. Nothing is kept between calls; the editor holds all the state.
 */
#include "source/commands/source_commands.h"

#include "app/win_main.h"
#include "markup/body_style.h"
#include "platform/source_editor.h"
#include "source/commands/body_background.h"
#include "source/commands/source_text_commands.h"

#include <algorithm>
#include <optional>

namespace {

// Text and selection are taken together, so the selection's indices belong to exactly this text.
// Any change to the editor makes a snapshot stale.
struct Snapshot {
    QString text;
    SourceText::Selection selection;
};

Snapshot read(SourceEditor &editor)
{
    return Snapshot{editor.documentText(),
                    SourceText::Selection{editor.selectionStartIndex(), editor.selectionEndIndex()}};
}

// Writes the edit back as one undo step, puts the caret at the start of the changed span with nothing
// selected, scrolls it into view and gives the editor the focus.
void applyEdit(SourceEditor &editor, const QString &current, const SourceText::Edit &edit)
{
    // The replacement must come before the caret is set, because edit.selection counts in the new
    // text. current has to be the text the edit was computed from.
    editor.replaceDocumentText(current, edit.text);
    const int caret = static_cast<int>(edit.selection.start);
    editor.setSelectionByIndex(caret, caret);
    editor.ensureCursorVisible();
    editor.setFocus();
}

// An empty edit means the command found nothing to do: text, selection, scroll position and focus
// all stay as they are.
void applyEdit(SourceEditor &editor, const QString &current, const std::optional<SourceText::Edit> &edit)
{
    if (edit)
        applyEdit(editor, current, *edit);
}

// The command may return an Edit or an optional one; its return type picks the applyEdit overload
// at compile time. The snapshot lives until the edit is written, so references the command takes
// to the text stay valid throughout. The command runs before run returns, which is why the
// callers' lambdas can capture by reference.
template <typename Command> void run(winMain &w, Command command)
{
    SourceEditor &editor = w.sourceEditor();
    const Snapshot s = read(editor);
    applyEdit(editor, s.text, command(s.text, s.selection));
}

} // namespace

void InsertText(winMain &w, const QString &s)
{
    const QString inserted = SourceText::withLineEnds(s, w.sourceEditor().lineEnd());
    run(w, [&](const QString &text, SourceText::Selection sel) {
        // Never into a tag: a point inside one moves past its ">", and a selection still follows the text.
        sel.start = SourceText::insertionPoint(text, sel.start);
        // Moving the start past a tag can carry it beyond the old end. With a caret at 5 inside a
        // tag that ends at 13, start becomes 13 and end is raised from 5 to 13, so the selection
        // never runs backwards.
        sel.end = std::max(sel.end, sel.start);
        return SourceText::InsertText(text, sel, inserted);
    });
}

void WrapText(winMain &w, const QString &opening, const QString &closing)
{
    // Both tags are converted before the edit is built, so a multi-line wrapper does not mix line
    // ends into the document.
    const QString lineEnd = w.sourceEditor().lineEnd();
    const QString open = SourceText::withLineEnds(opening, lineEnd), close = SourceText::withLineEnds(closing, lineEnd);
    run(w,
        [&](const QString &text, SourceText::Selection sel) { return SourceText::WrapText(text, sel, open, close); });
}

void ToggleWrapText(winMain &w, const QString &opening, const QString &closing)
{
    // The tags are passed on exactly as given, without the line end conversion WrapText does; the
    // toolbar's callers use single-line tags.
    run(w, [&](const QString &text, SourceText::Selection sel) {
        return SourceText::ToggleWrapText(text, sel, opening, closing);
    });
}

bool SelectionHasElementText(winMain &w, const QString &tagName, const QString &closeTag)
{
    // Reads a fresh snapshot on each call, so the answer holds only until the next edit. The
    // blockquote and section buttons use it to choose between removing and wrapping.
    const Snapshot s = read(w.sourceEditor());
    return SourceText::SelectionHasElementText(s.text, s.selection, tagName, closeTag);
}

bool SelectionHasStyleSpanText(winMain &w, const QString &property)
{
    const Snapshot s = read(w.sourceEditor());
    return SourceText::SelectionHasStyleSpanText(s.text, s.selection, property);
}

QString SelectionListTagText(winMain &w)
{
    const Snapshot s = read(w.sourceEditor());
    return SourceText::SelectionListTagText(s.text, s.selection);
}

void ToggleElementText(winMain &w, const QString &tagName, const QString &openingTag, const QString &closeTag)
{
    run(w, [&](const QString &text, SourceText::Selection sel) {
        return SourceText::ToggleElementText(text, sel, tagName, openingTag, closeTag);
    });
}

void ToggleInsertedTagText(winMain &w, const QString &tag)
{
    run(w, [&](const QString &text, SourceText::Selection sel) {
        return SourceText::ToggleInsertedTagText(text, sel, tag);
    });
}

void RemoveNearestTagText(winMain &w, const QString &tagName, const QString &closeTag)
{
    run(w, [&](const QString &text, SourceText::Selection sel) {
        return SourceText::RemoveNearestTagText(text, sel, tagName, closeTag);
    });
}

void RemoveNearestWrapperText(winMain &w, const QString &openingTag, const QString &closeTag)
{
    run(w, [&](const QString &text, SourceText::Selection sel) {
        return SourceText::RemoveNearestWrapperText(text, sel, openingTag, closeTag);
    });
}

void ToggleStyledElementText(winMain &w, const QString &tagName, const QString &property, const QString &value,
                             const QString &openingTag, const QString &closeTag)
{
    run(w, [&](const QString &text, SourceText::Selection sel) {
        return SourceText::ToggleStyledElementText(text, sel, tagName, property, value, openingTag, closeTag);
    });
}

void ToggleHeadingText(winMain &w, qint64 level)
{
    run(w, [&](const QString &text, SourceText::Selection sel) {
        return SourceText::ToggleHeadingText(text, sel, level);
    });
}

void RemoveHeadingFromSelection(winMain &w)
{
    run(w, [&](const QString &text, SourceText::Selection sel) {
        return SourceText::RemoveHeadingFromSelection(text, sel);
    });
}

void ToggleListText(winMain &w, const QString &kind)
{
    const QString lineEnd = w.sourceEditor().lineEnd();
    // The list function gets the document's line end as an argument, because it sees only the text
    // and has no access to the editor.
    run(w, [&](const QString &text, SourceText::Selection sel) {
        return SourceText::ToggleListText(text, sel, kind, lineEnd);
    });
}

void ToggleStyleSpanText(winMain &w, const QString &property, const QString &value)
{
    // The popups' None row and the colour button's second press pass an empty value here to take
    // the property off.
    run(w, [&](const QString &text, SourceText::Selection sel) {
        return SourceText::ToggleStyleSpanText(text, sel, property, value);
    });
}

void UpdateBodyStyle(winMain &w, const QString &property, const QString &value)
{
    // Goes through the list overload, so one declaration and several take the same path.
    UpdateBodyStyle(w, {{property, value}});
}

void UpdateBodyStyle(winMain &w, const QList<std::pair<QString, QString>> &declarations)
{
    SourceEditor &editor = w.sourceEditor();
    const QString original = editor.documentText();
    // An empty result writes nothing, so no undo step is made. Handing over the whole list in one
    // call is what keeps several declarations within a single step.
    if (const auto text = markup::UpdateBodyStyle(original, declarations, editor.lineEnd()))
        editor.replaceDocumentText(original, *text);
}

void UpdateBodyBackgroundImage(winMain &w, const QString &imageValue)
{
    SourceEditor &editor = w.sourceEditor();
    const QString original = editor.documentText();
    // The colour is read from the same text that is then updated. With a body background-color of
    // #FFEECC, an image value of "url(a.png) no-repeat" becomes "url(a.png) no-repeat #FFEECC";
    // with no colour or a transparent one it stays as it was.
    const QString value = BodyBackground::imageKeepingColour(original, imageValue);
    if (const auto text = markup::UpdateBodyStyle(original, QStringLiteral("background"), value, editor.lineEnd()))
        editor.replaceDocumentText(original, *text);
}

QString ExtractCSSProperty(winMain &w, const QString &property)
{
    return markup::ExtractCSSProperty(w.sourceEditor().documentText(), property);
}
