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

// The visual view's editing behaviour, a script for the program's script world of every page it loads:
// - window.__zovezurEdit.insertInline(markup) and .insertBlock(markup) put markup in at the selection as
//   only itself: the engine's insertHTML makes the nodes (so that its Undo takes them back in one step),
//   in a place of its own where nothing around bends them, and they take the markup's own attributes and
//   content before they move to the caret. An inline insert leaves its block one element; a block insert
//   splits a paragraph or heading at the caret (the new half keeps no id), goes after a listing, beside
//   (never into) a link or other phrasing content, and copies nothing of its neighbours. An insert over a
//   selection, which the engine deletes first, is one step of the page's Undo; an empty paragraph that
//   takes an insert gives up its line break (Undo gives it back).
// - The block commands (heading, indent, outdent, list, align, rule; see blockCommandsScript) change the
//   nodes themselves, each as one page Undo step.
// - .withoutPageLook(fn) runs the engine's paragraph-moving commands without the editing page's own
//   background (HeadBlock's), which the engine would copy into the document.
// - The paragraph separator is p, and Return in text straight inside a container (main, section, div,
//   the body) starts a paragraph there instead of copying the container.
// - A white-space-only text between two tags that the engine drops beside an edit is put back when it
//   shows nothing where it stood, so the source keeps its own layout there.
// - Every edit (typing, Return, a paste, a deletion, a command run through markChangedScript, which calls
//   .beginCommand() and .endCommand()) is mended as it ends: an element it made gives up an id another
//   element holds; a no-break space it wrote where there was white space is that white space again where
//   that shows the same; layout white space that typing took out of a text goes back where it shows
//   nothing. The texts of the engine's keep their lengths, so that its Undo still counts right.
// - A paste of plain text goes in as typed lines (each line break a Return), and copy, cut and a paste of
//   markup leave the editing page's own background out.
// - .setBodyStyle(declarations) sets the body's own style (BG Color, BG Clear) as a step of the page's
//   Undo; .bodyStyleState() answers the steps in effect and .bodyStyleWritten(record) keeps what the
//   program last wrote of them (SyncFromWYSIWYGToHTML).
// - .place() answers the scroll position and the selection, .showPlace(place) shows them again on a page
//   loaded anew from the same source.
const QString &visualEditingScript();
