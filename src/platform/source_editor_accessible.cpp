/*
 * Answers accessibility queries about the source editor by turning each one into calls on the
 * editor widget. Qt obtains the object through the factory and reaches its text functions through
 * interface_cast. Callers speak in QString indices while Scintilla speaks in byte positions, so
 * geometry and window lookups convert on the way in and, where an offset is returned, on the way
 * out. Boundary questions copy a small window of text around the offset, let Qt's default rules
 * run on that copy, and shift the result back to whole-text offsets. Edits all end in replaceText,
 * which checks for read-only.
 */
#include "platform/source_editor_accessible.h"

#include "platform/source_editor.h"

#include <algorithm>

namespace {

using Sci = QsciScintillaBase;

// A stretch of text with no caret or selection of its own: Qt's own boundary rules (characters, words,
// sentences, lines) run on it.
class WindowText : public QAccessibleTextInterface {
public:
    explicit WindowText(const QString &text) : m_text(text) {}
    void selection(int, int *startOffset, int *endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    // Qt's default boundary functions read the text through this and characterCount(), so the two
    // must describe the same string. The other overrides are inert and exist because the interface
    // declares them pure virtual.
    QString text(int startOffset, int endOffset) const override
    {
        // mid() takes a length, not an end: offsets 3 and 8 ask for 5 characters from index 3.
        return m_text.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(m_text.size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        return {};
    }

private:
    QString m_text;
};

} // namespace

SourceEditorAccessible::SourceEditorAccessible(SourceEditor *editor)
    : QAccessibleWidget(editor, QAccessible::EditableText)
{
}

QAccessibleInterface *SourceEditorAccessible::factory(const QString &className, QObject *object)
{
    // Nothing but the class name vouches for the static_cast below, so the name must be matched
    // before it is made.
    if (className == QLatin1String("SourceEditor") && object && object->isWidgetType())
        return new SourceEditorAccessible(static_cast<SourceEditor *>(object));
    // A null answer lets Qt go on to its other factories for objects that are not this editor.
    return nullptr;
}

SourceEditor *SourceEditorAccessible::editor() const
{
    // The downcast holds because the constructor accepts nothing but a SourceEditor.
    return static_cast<SourceEditor *>(widget());
}

// The result is a void pointer, so each cast must first select the right base: with several bases,
// their subobjects lie at different addresses, and returning plain this would make the caller use
// the wrong vtable.
void *SourceEditorAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State SourceEditorAccessible::state() const
{
    QAccessible::State st = QAccessibleWidget::state();
    st.multiLine = true;
    st.selectableText = true;
    // Read from the editor at each call, so a change of its read-only mode shows in the next
    // answer; editable is kept its exact opposite.
    st.readOnly = editor()->isReadOnly();
    st.editable = !st.readOnly;
    return st;
}

QString SourceEditorAccessible::text(QAccessible::Text t) const
{
    // The value is the whole document; other kinds of text, such as the name, are left to the base
    // class.
    if (t == QAccessible::Value)
        return editor()->documentText();
    return QAccessibleWidget::text(t);
}

void SourceEditorAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    // The offsets were zeroed first, so an unknown index or an empty selection yields the empty
    // range 0 to 0.
    if (selectionIndex != 0 || selectionCount() == 0)
        return;
    *startOffset = editor()->selectionStartIndex();
    *endOffset = editor()->selectionEndIndex();
}

int SourceEditorAccessible::selectionCount() const
{
    // One selection at most is reported, which is why index 0 is the sole index the other
    // selection methods accept.
    return editor()->SendScintilla(Sci::SCI_GETSELECTIONEMPTY) ? 0 : 1;
}

void SourceEditorAccessible::addSelection(int startOffset, int endOffset)
{
    // With a single selection to offer, adding one replaces whatever was selected.
    setSelection(0, startOffset, endOffset);
}

void SourceEditorAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex != 0)
        return;
    // Collapsing onto the caret drops the selection without moving the caret.
    const int caret = editor()->caretIndex();
    editor()->setSelectionByIndex(caret, caret);
}

void SourceEditorAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex == 0)
        editor()->setSelectionByIndex(startOffset, endOffset);
}

int SourceEditorAccessible::cursorPosition() const
{
    return editor()->caretIndex();
}

void SourceEditorAccessible::setCursorPosition(int position)
{
    editor()->setSelectionByIndex(position, position);
}

QString SourceEditorAccessible::text(int startOffset, int endOffset) const
{
    return editor()->textBetween(startOffset, endOffset);
}

SourceEditorAccessible::Window SourceEditorAccessible::windowAround(int offset) const
{
    SourceEditor *e = editor();
    const long lines = e->SendScintilla(Sci::SCI_GETLINECOUNT);
    const long position = e->positionFromIndex(offset);
    const long line = e->SendScintilla(Sci::SCI_LINEFROMPOSITION, position);
    const long first = std::max(0L, line - 1);
    const long last = std::min(lines - 1, line + 1);
    // A long line (a minified page on one line) is answered in a stretch around the offset, as if it were
    // broken there: the whole line would be copied at every caret move.
    const long reach = SourceEditor::kLongLineBytes / 2;
    // The later of the two starts wins, so the window is cut inside a line only when the line
    // start lies further back than reach. The cut falls on a character start, as half a multi-byte
    // character could not be decoded.
    const long startPos =
        std::max(e->SendScintilla(Sci::SCI_POSITIONFROMLINE, first), e->characterStartAtOrBefore(position - reach));
    // The last line has no following line whose start could mark its end, so the document's length
    // in bytes stands in.
    const long endPos =
        std::min(last + 1 < lines ? e->SendScintilla(Sci::SCI_POSITIONFROMLINE, last + 1) : e->byteLength(),
                 e->characterStartAtOrBefore(position + reach));
    Window w;
    // The start is handed on as a string index, not a byte position: after a two-byte "é" the two
    // already differ by one.
    w.start = e->indexFromPosition(startPos);
    w.text = e->text(static_cast<int>(startPos), static_cast<int>(endPos));
    return w;
}

namespace {
// The offsets Qt gives special meanings: -1 the end of the text, -2 the caret.
int resolveOffset(int offset, const QAccessibleTextInterface &text)
{
    // Must be resolved against the full text before a window is cut, since a WindowText would give
    // its own length and a caret of 0.
    if (offset == -1)
        return text.characterCount();
    if (offset == -2)
        return text.cursorPosition();
    return offset;
}

// Asks one of Qt's boundary rules on the window of text [windowStart, ...) and answers in the whole text's
// offsets.
template <typename Ask> QString askWindow(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                          int *endOffset, int windowStart, const QString &windowText, Ask ask)
{
    const WindowText window(windowText);
    // With a window starting at 100, offset 105 is asked as 5, and an answer of 3 to 8 becomes 103
    // to 108.
    const QString answer = ask(window, offset - windowStart, boundaryType, startOffset, endOffset);
    // Qt's rules report -1 when there is no answer; shifting that would turn it into a plausible
    // offset.
    if (*startOffset >= 0) {
        *startOffset += windowStart;
        *endOffset += windowStart;
    }
    return answer;
}
} // namespace

QString SourceEditorAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                                 int *startOffset, int *endOffset) const
{
    // Without a boundary the question concerns the whole text, so Qt's rule runs on this object
    // rather than on a window.
    if (boundaryType == QAccessible::NoBoundary)
        return QAccessibleTextInterface::textBeforeOffset(offset, boundaryType, startOffset, endOffset);
    offset = resolveOffset(offset, *this);
    // The window holds the preceding line too, which is what a question about the line before
    // needs.
    const Window w = windowAround(offset);
    return askWindow(offset, boundaryType, startOffset, endOffset, w.start, w.text,
                     [](const WindowText &t, int o, QAccessible::TextBoundaryType b, int *s, int *e) {
                         return t.textBeforeOffset(o, b, s, e);
                     });
}

QString SourceEditorAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                                int *startOffset, int *endOffset) const
{
    if (boundaryType == QAccessible::NoBoundary)
        return QAccessibleTextInterface::textAfterOffset(offset, boundaryType, startOffset, endOffset);
    offset = resolveOffset(offset, *this);
    // Here it is the window's following line that matters, for the line after the offset.
    const Window w = windowAround(offset);
    return askWindow(offset, boundaryType, startOffset, endOffset, w.start, w.text,
                     [](const WindowText &t, int o, QAccessible::TextBoundaryType b, int *s, int *e) {
                         return t.textAfterOffset(o, b, s, e);
                     });
}

QString SourceEditorAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                             int *endOffset) const
{
    if (boundaryType == QAccessible::NoBoundary)
        return QAccessibleTextInterface::textAtOffset(offset, boundaryType, startOffset, endOffset);
    offset = resolveOffset(offset, *this);
    const Window w = windowAround(offset);
    return askWindow(offset, boundaryType, startOffset, endOffset, w.start, w.text,
                     [](const WindowText &t, int o, QAccessible::TextBoundaryType b, int *s, int *e) {
                         return t.textAtOffset(o, b, s, e);
                     });
}

int SourceEditorAccessible::characterCount() const
{
    return editor()->textLength();
}

QRect SourceEditorAccessible::characterRect(int offset) const
{
    SourceEditor *e = editor();
    const long pos = e->positionFromIndex(offset);
    // At the end of the document this returns pos itself, which the width below allows for.
    const long next = e->SendScintilla(Sci::SCI_POSITIONAFTER, pos);
    const int x = static_cast<int>(e->SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0UL, pos));
    const int y = static_cast<int>(e->SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0UL, pos));
    const int nextX = static_cast<int>(e->SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0UL, next));
    const int height =
        static_cast<int>(e->SendScintilla(Sci::SCI_TEXTHEIGHT, e->SendScintilla(Sci::SCI_LINEFROMPOSITION, pos)));
    // The next character may be on another row, with a smaller x, or not exist; the width is then
    // 1 so the rectangle is never empty across. Otherwise x 40 and nextX 48 give 8.
    const int width = next > pos && nextX > x ? nextX - x : 1;
    return QRect(e->viewport()->mapToGlobal(QPoint(x, y)), QSize(width, height));
}

int SourceEditorAccessible::offsetAtPoint(const QPoint &point) const
{
    SourceEditor *e = editor();
    const QPoint local = e->viewport()->mapFromGlobal(point);
    const long pos =
        e->SendScintilla(Sci::SCI_POSITIONFROMPOINTCLOSE, static_cast<unsigned long>(local.x()), local.y());
    // Scintilla answers -1 when no text is close to the point, and that must not reach the index
    // conversion.
    return pos < 0 ? -1 : e->indexFromPosition(pos);
}

void SourceEditorAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    SourceEditor *e = editor();
    // Scintilla takes the secondary position first and the primary second, and favours the primary
    // if both cannot fit, so the start of the range stays in view.
    e->SendScintilla(Sci::SCI_SCROLLRANGE, static_cast<unsigned long>(e->positionFromIndex(endIndex)),
                     e->positionFromIndex(startIndex));
}

QString SourceEditorAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    // No text attributes are reported: the whole text is one run.
    Q_UNUSED(offset);
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

void SourceEditorAccessible::deleteText(int startOffset, int endOffset)
{
    // An empty replacement deletes the range, under the same read-only check as other edits.
    replaceText(startOffset, endOffset, QString());
}

void SourceEditorAccessible::insertText(int offset, const QString &text)
{
    // An empty range at offset takes nothing out, so the text is purely inserted.
    replaceText(offset, offset, text);
}

void SourceEditorAccessible::replaceText(int startOffset, int endOffset, const QString &text)
{
    // The single read-only check for all three edit methods; a refused edit is dropped silently,
    // as the interface returns nothing.
    if (!editor()->isReadOnly())
        editor()->replaceRange(startOffset, endOffset, text);
}
