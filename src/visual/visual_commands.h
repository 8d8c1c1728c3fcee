#pragma once

#include <QString>

class winMain;

// Binds the visual toolbar's buttons and popups, and the Help menu's WYSIWYG note, to their commands.
void setupVisualCommands(winMain &w);

// Runs a page-changing script in the visual view, in its own function scope, without waiting for it;
// when it changes the document tree the page's change flag (window.editorDirty) is set.
void RunWYSIWYGCommand(winMain &w, const QString &script);
// Runs the script as a command, then collapses the selection onto its end and focuses the visual view.
void ExecuteWYSIWYGAndCollapse(winMain &w, const QString &script);
// Inserts markup at the visual page's selection (replacing what is selected) with the page's insertHTML
// command, as one undoable edit that marks the page changed, then gives the visual view the focus. The
// dialogs put what they build into the visual view this way.
void InsertWYSIWYGHTML(winMain &w, const QString &markup);
// The page's insertHTML merges markup that holds blocks into the paragraph the caret stands in, and can pull
// the next paragraph's text into it. This puts such markup at the selection as a block of its own: the
// selection is deleted, a paragraph or heading the caret stands in is split there (or the markup takes the
// place of an empty one), then insertHTML inserts the markup. Every step is an editing command, so the
// page's Undo takes it back. The visual view then has the focus.
QString insertBlockScript(const QString &markup);
void InsertWYSIWYGBlock(winMain &w, const QString &markup);

void ToggleWYSIWYGElement(winMain &w, const QString &tag, const QString &placeholder, const QString &styleScript);
void ToggleWYSIWYGSingleNode(winMain &w, const QString &tag, const QString &command);
void ToggleWYSIWYGAlignment(winMain &w, const QString &value);

// Whether the selection lies in an element with an inline colour or a color attribute. Throws AppError
// when the page gives no answer.
bool WYSIWYGSelectionHasColorStyle(winMain &w);
// Removes the colour of the nearest coloured element at the selection; collapses and focuses.
void RemoveNearestWYSIWYGColor(winMain &w);
// "ul", "ol" or "" for the list around the selection. Throws AppError when the page gives no answer.
QString WYSIWYGSelectionListTag(winMain &w);
