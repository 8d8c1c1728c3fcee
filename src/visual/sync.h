#pragma once

#include <QString>

class winMain;

// The outcome of copying the visual view back into the source.
struct SyncResult {
    bool ok = true;       // false: the copy failed (error says why) and the source was not touched
    bool changed = false; // the source was changed
    QString error;
};

// Copies the visual page's edits back into the source editor.
SyncResult SyncFromWYSIWYGToHTML(winMain &w);
// Whether the visual page was edited since it was loaded. A failure answers true.
bool HasWYSIWYGChanges(winMain &w);
