#pragma once

#include "visual/visual_scripts.h"

#include <QString>

class winMain;

// Binds the visual toolbar's buttons and popups, and the Help menu's WYSIWYG note, to their commands.
void setupVisualCommands(winMain &w);

// Runs a page-changing script (the call of a page script, see visual_scripts.h) in the visual view, in its
// own function scope, without waiting for it; when it changes the document tree the page's change flag
// (window.editorDirty) is set. A script that throws is reported as an unexpected error once its reply
// comes.
void runVisualCommand(winMain &w, const QString &script);
// Runs the script as a command, then collapses the selection onto its end and focuses the visual view.
void ExecuteWYSIWYGAndCollapse(winMain &w, const QString &script);
// Inserts inline markup (an image, a link, a video) at the visual page's selection, replacing what is
// selected, as one undoable edit that marks the page changed, then gives the visual view the focus: the
// markup goes in as written, inside the block the caret stands in, which stays one element
// (visualEditingScript's insertInline); over a selection from one block into another both blocks stay.
// The dialogs put what they build into the visual view this way.
QString insertInlineScript(const QString &markup);
void InsertWYSIWYGHTML(winMain &w, const QString &markup);
// Puts markup that holds blocks (a form, a table) at the selection as a block of its own, as one
// undoable edit (two when a selection is replaced: its deletion first): a paragraph or heading the caret
// stands in is split there (the markup goes before or after it at its start or end, in its place when it
// is empty), a listing keeps it after itself, other blocks take it at the caret. Phrasing content alone
// gets a paragraph of its own; nothing of the neighbours (id, class, style) is copied, no <br> or empty
// element is left. The visual view then has the focus.
QString insertBlockScript(const QString &markup);
void insertVisualBlock(winMain &w, const QString &markup);

void ToggleWYSIWYGElement(winMain &w, const QString &tag, const QString &placeholder, const StyleDeclarations &style);
void ToggleWYSIWYGSingleNode(winMain &w, const QString &tag, const QString &command);
void ToggleWYSIWYGAlignment(winMain &w, const QString &value);

// Whether the selection lies in an element with an inline colour or a color attribute. Throws AppError
// when the page gives no answer.
bool WYSIWYGSelectionHasColorStyle(winMain &w);
// Removes the colour of the nearest coloured element at the selection; collapses and focuses.
void RemoveNearestWYSIWYGColor(winMain &w);
// "ul", "ol" or "" for the list around the selection. Throws AppError when the page gives no answer.
QString WYSIWYGSelectionListTag(winMain &w);
