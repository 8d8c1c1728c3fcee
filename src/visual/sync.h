#pragma once

#include <QList>
#include <QString>

#include <utility>

class winMain;

// The outcome of copying the visual view back into the source.
struct SyncResult {
    bool ok = true;        // false: the copy failed (error says why) and the source was not touched
    bool changed = false;  // the source was changed
    bool pageGone = false; // the page's process ended: its edits went with it, and nothing is left to copy
    QString error;
};

// Copies the visual page's edits back into the source editor. The page counts as edited when its body
// differs from the body it recorded before it could be edited; an unedited page leaves the source as it
// is, byte for byte, and reads no body text. An edited page changes the source only where the page
// changed (writeBackBodyChange), in one undo step.
SyncResult SyncFromWYSIWYGToHTML(winMain &w);
// Once the visual page's copy of its recorded body is complete, works out beside the program where a
// later write-back can start its walk (WriteBackStarts).
void prepareVisualWriteBack(winMain &w);
// Shows "Error syncing WYSIWYG changes: " with the reason.
void reportSyncFailure(const SyncResult &result);
// A visual command's change to the page body's own style (BG Color, BG Clear), as one step of the page's
// Undo. The page shows the declarations as inline ones marked !important, over the editable page's own
// white background. Only the body's content travels back with the write-back, so the copy of the page's
// edits (SyncFromWYSIWYGToHTML) writes the steps still in effect as the body rule the Edit tab's background
// commands write (UpdateBodyStyle), one undo step; a step the page's Undo took back goes from the source.
void setVisualBodyStyle(winMain &w, const QList<std::pair<QString, QString>> &declarations);

// Whether the visual page was edited since it was loaded (or last copied), as the page itself noted: its
// body's content, or the body's own style (BG Color) in steps not yet written to the source. A
// failure answers true.
bool HasWYSIWYGChanges(winMain &w);
// Clears the page's own change flag.
void ResetWYSIWYGDirtyFlag(winMain &w);

// The comparison form of a piece of HTML: trimmed, every run of tabs, line feeds, carriage returns and
// spaces made one space, the editable-root attributes removed, trimmed again.
QString NormalizeHTMLContent(const QString &html);
