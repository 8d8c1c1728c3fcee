#pragma once

class winMain;

// Binds the document commands: New, Load, Save, Save As.
void setupLifecycle(winMain &w);

// File > New: replaces the document with the starter page, unbound to any file, in the source view. With
// unsaved changes it asks first (save, don't save, cancel); Cancel changes nothing. Answers true.
bool FileNew_Action(winMain &w);
