#pragma once

#include <QString>

// The fixed block put into the head of the visual view's editable page: viewport, the style rules of the
// editable body and its frame, and the script that keeps the page's change flag (window.editorDirty,
// resetDirtyFlag(), isDirty()) and turns Tab into four non-breaking spaces. 81 lines, each ended by CR LF.
const QString &editablePageHeadBlock();

// The text of the editable page for a document text, read as the parser reads it (scanPageTags): the
// body start tag that starts the body made editable (contenteditable="true" id="editor") unless the
// document's body start tag already has a contenteditable attribute, or, where the body starts without a
// tag (a fragment, a page that leaves out its optional tags), such a tag put there; and the head block put
// where the parser keeps it in the head (before "</head>", after "<head>" when something else ends the
// head, else before the body). Nothing of the program's can land in the body. White space between the
// tags after the body is left out, since the parser would add it to the body. One pass over the text.
QString makeEditablePageText(const QString &documentText);

// The visual view's editing behaviour (window.__zovezurEdit), a script for the program's script world of
// every page it loads: resources/scripts/visual-editing.js, with the block commands of block-commands.js
// and the page's key rules of page-keys.js inside it, called with the text of the head block's style
// element. The files say what it does.
const QString &visualEditingScript();
