#pragma once

#include <QString>

class winMain;

// Binds the tab bar's handlers and the two Sync All buttons.
void setupViewSwitching(winMain &w);

// The tab switch: shows the chosen view and keeps the three views in step.
void tabPane_SelectionChanged(winMain &w);
// Sets the menu items that depend on the shown view for tab index (0 Edit, 1 WYSIWYG, 2 Preview).
void applyTabMenuState(winMain &w, int index);
// Whether the item is enabled on that tab by the view table (items outside the table answer true).
bool tabMenuState(const QString &itemName, int index);

// Brings the views in step from the shown one, then regenerates the preview. Answers false when the copy
// from the visual view failed (it was reported).
bool SyncAllTabs(winMain &w);
