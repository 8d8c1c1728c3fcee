#pragma once

#include <QString>

class winMain;

// The Form buttons of the source and visual toolbars.

// Source toolbar, Form: on the Preview tab only a message; otherwise asks the form dialog and inserts the
// multi-line form at the caret (a selection stays after it), or on the WYSIWYG tab into the page.
void btnForm_Pressed(winMain &w);
// Visual toolbar, Form: asks the form dialog and inserts the one-line form into the page; the visual view
// takes the focus, also after a cancel.
void btnWYSIWYGForm_Pressed(winMain &w);

// A page script that puts markup, which holds block elements, at the selection as a block of its own:
// the selection is deleted, a paragraph or heading the caret stands in is split there (or the markup
// takes the place of an empty one), then the page's insertHTML command inserts the markup. Every step
// is an editing command, so the page's Undo takes it back.
QString insertBlockScript(const QString &markup);

// Binds the two buttons.
void setupFormCommands(winMain &w);
