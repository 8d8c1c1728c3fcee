#pragma once

class winMain;

// The Table and List buttons of the source and visual toolbars.

// Source toolbar, Table: asks for the rows and the columns, then inserts the table at the caret (a
// selection stays after it).
void btnTable_Pressed(winMain &w);
// Visual toolbar, Table: asks the same, then inserts the styled table and an empty paragraph at the page's
// selection; the visual view takes the focus, also after a cancel.
void btnWYSIWYGTable_Pressed(winMain &w);
// Source toolbar, List: asks the list dialog and makes or removes the list around the selection.
void btnList_Pressed(winMain &w);
// Visual toolbar, List: reads the list around the page's selection, asks the list dialog, then runs the
// page's list command; "Remove List" toggles the list the selection is in.
void btnWYSIWYGList_Pressed(winMain &w);

// Binds the four buttons.
void setupTableListCommands(winMain &w);
