#pragma once

class winMain;

// The close check: answers true when the window may close. Without unsaved changes, or after "Don't Save",
// or after a save that completes, the temporary pages are removed and the answer is true. Cancel, or a save
// that does not complete, keeps the window open. On the visual tab both the page's own change flag and the
// source's changes since the file was read or written count. Where another program changed the file too,
// "The file was changed by another program since it was opened or saved." offers Save As, Discard and
// Cancel (the default) instead: nothing the question offers writes over the other program's text.
bool closeDocumentCheck(winMain &w);
// The three-button save prompt of the close check; answers true when the window may close.
bool ShowSaveDialog(winMain &w);

// The change test of the close check: on the visual tab the page's own change flag or the source's
// changes, on the other tabs the source's changes (HasUnsavedChanges).
bool documentHasChanges(winMain &w);
// Before New or Load replace the document: with changes, the close check's questions. Answers true when the
// document may be replaced (no changes, "Don't Save" or Discard, or a save that completed); false after
// Cancel or a save that did not complete, with nothing else changed.
bool mayReplaceDocument(winMain &w);
