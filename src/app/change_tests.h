#pragma once

class winMain;

// Whether the document has changes that are not in its file (for a never-saved document: whether it holds
// anything but the starter page). A failure answers true.
bool HasUnsavedChangesQuick(winMain &w);
bool HasUnsavedChanges(winMain &w);
