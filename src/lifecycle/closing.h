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

// The program's way out, once its window may go (the close check let it close: File > Exit, its close
// button) or an end signal came. The temporary pages are gone before it begins; from then on the program
// ends within a second, whatever a thread of its own is doing (the file server's, a search, a formatter's
// wait). The rest ends the ordinary way when it can: the window and its views, the engine, the file server.
// What has not ended by the bound is cut short: every process the program started is ended, the views'
// private folders are removed, and the process ends with the code.
namespace WayOut {
// The time the ordinary way has, from the beginning of the way out.
inline constexpr int kBoundMs = 800;
// For the program's start-up: from then on a close the close check lets through begins the way out (a
// test's window closes without it).
void install();
// Begins the way out, once; code is what the process ends with should it be cut short.
void begin(int code);
} // namespace WayOut
