#pragma once

class winMain;

// The close check: answers true when the window may close. Without unsaved changes, or after "Don't Save",
// or after a save that completes, the temporary pages are removed and the answer is true. Cancel, or a save
// that does not complete, keeps the window open. On the visual tab both the page's own change flag and the
// source's changes against the file count.
bool closeDocumentCheck(winMain &w);
// The three-button save prompt of the close check; answers true when the window may close.
bool ShowSaveDialog(winMain &w);

// The change test of the close check: on the visual tab the page's own change flag or the source's
// changes against the file, on the other tabs the source's changes.
bool documentHasChanges(winMain &w);
// Before New or Load replace the document: with changes, the close check's three-button prompt. Answers
// true when the document may be replaced (no changes, "Don't Save", or "Save" and the save completed);
// false after Cancel or a save that did not complete, with nothing else changed.
bool mayReplaceDocument(winMain &w);
