#pragma once

// The marked-text notation of source_commands_marks.h ("|" caret, "[" "]" selection) on a real editor.

#include "platform/source_editor.h"
#include "unit/source_commands_marks.h"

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
