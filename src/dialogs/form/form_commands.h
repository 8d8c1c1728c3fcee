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

// Binds the two buttons.
void setupFormCommands(winMain &w);
