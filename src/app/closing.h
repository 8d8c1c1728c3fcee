#pragma once

class winMain;

// The close check: answers true when the window may close. Without unsaved changes, or after "Don't Save",
// or after a save that completes, the temporary pages are removed and the answer is true. Cancel, or a save
// that does not complete, keeps the window open. On the visual tab both the page's own change flag and the
// source's changes against the file count.
bool CloseDocumentCheck(winMain &w);
// The three-button save prompt of the close check; answers true when the window may close.
bool ShowSaveDialog(winMain &w);
