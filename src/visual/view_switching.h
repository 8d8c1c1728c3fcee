#pragma once

#include <QString>

class winMain;

// ---- the seam between document commands and the views ----

// The three views, in the order of their tabs.
enum class View { Source, Visual, Preview };

// The view whose tab is selected.
View shownView(const winMain &w);
// Selects the view's tab; the tab switch runs at once, inside this call.
void showView(winMain &w, View view);
// Before a command reads or changes the source: when the visual view is shown, copies its edits into the
// source. Answers false after reporting a failed copy ("Error syncing WYSIWYG changes: "); the command
// must then leave the document alone.
bool commitVisualEdits(winMain &w);
// After the source changed: reloads the shown view from it (the visual page or the preview); the source
// view shows the editor itself and needs nothing. A load the user cancelled leaves that view
// (leaveCancelledView).
void refreshShownView(winMain &w);
// After the user cancelled the load of the shown visual page or preview: shows the Edit tab, the view left
// as it stands (the visual page then copies nothing back).
void leaveCancelledView(winMain &w);
// After a save (folderBefore: the document's folder before it): the visual page already shows what was
// saved, since its edits were copied first, and stays as it is, with the reader's place and caret; only a
// document that moved to another folder, where the page's relative links resolve anew, has it loaded again,
// at the same place. Another shown view is refreshed as refreshShownView does.
void refreshAfterSave(winMain &w, const QString &folderBefore);

// ---- the tab switch ----

// Binds the tab bar's handlers, the two Sync All buttons, the views' reaction to a document that arrived
// (winMain::documentReplaced) and the preparation of the visual view's write-back.
void setupViewSwitching(winMain &w);

// The tab switch: shows the chosen view and keeps the three views in step.
void tabPane_SelectionChanged(winMain &w);
// Sets the menu items that depend on the shown view for tab index (0 Edit, 1 WYSIWYG, 2 Preview).
void applyTabMenuState(winMain &w, int index);
// Whether the item is enabled on that tab by the view table (items outside the table answer true).
bool tabMenuState(const QString &itemName, int index);

// Brings the views in step from the shown one, then regenerates the preview. Answers false when the copy
// from the visual view failed (it was reported) or the user cancelled the load of a page.
bool SyncAllTabs(winMain &w);
