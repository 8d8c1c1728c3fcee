#pragma once

#include <QString>

// The fixed block put into the head of the visual view's editable page: viewport, the style rules of the
// editable body and its frame, and the script that keeps the page's change flag (window.editorDirty,
// resetDirtyFlag(), isDirty()) and turns Tab into four non-breaking spaces. 81 lines, each ended by CR LF.
const QString &EditablePageHeadBlock();

// The text of the editable page for a document text: the document's body start tag made editable
// (contenteditable="true" id="editor") unless it already has a contenteditable attribute, and the head
// block put into its head. A fragment (no body, html or head tag) is first put into a page skeleton;
// a page without a body start tag gets one after its head. Comments, the content of script, style and
// other raw-text elements, and attribute values are never taken for tags. One pass over the text.
QString MakeEditablePageText(const QString &documentText);
