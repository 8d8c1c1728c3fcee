#pragma once

// The marked-text notation of marks.h ("|" caret, "[" "]" selection) on a real editor, and the window test
// that uses it on the main window's source editor.

#include "platform/source_editor.h"
#include "support/marks.h"
#include "support/window_fixture.h"

namespace marks {

// Puts a marked text into the editor as a freshly loaded document, with its caret or selection.
inline void load(SourceEditor &editor, const QString &marked)
{
    const Marked m = parse(marked);
    editor.loadDocumentText(m.text);
    editor.setSelectionByIndex(static_cast<int>(m.sel.start), static_cast<int>(m.sel.end));
}

// The editor's text with its caret or selection marked.
inline QString state(const SourceEditor &editor)
{
    return render(editor.documentText(),
                  SourceText::Selection{editor.selectionStartIndex(), editor.selectionEndIndex()});
}

} // namespace marks

namespace testsupport {

// A window test on the window's source editor (win, once the test opened it), read and written as marked
// text.
class MarkedEditorTest : public WindowTest {
protected:
    void load(const QString &marked) { marks::load(editor(), marked); }
    QString state() { return marks::state(editor()); }
    SourceEditor &editor() { return *win->ScintillaControlMBS1(); }
    bool focusIn(QWidget *control) const { return WindowTest::focusIn(*win, control); }

    winMain *win = nullptr;
};

} // namespace testsupport
