/*
 * Fills the visual view, which must already exist, with an empty editable page whose script starts
 * editorDirty at false and defines resetDirtyFlag to clear it.
 */
#include "visual/wysiwyg_page.h"

#include "app/win_main.h"
#include "platform/web_view.h"

void InitializeWYSIWYG(winMain &w)
{
    w.HTMLViewerWYSIWYG()->loadText(QStringLiteral(
        "<!DOCTYPE html><html><head><meta charset=\"UTF-8\"></head><body>"
        "<div id=\"editor\" contenteditable=\"true\"></div>"
        "<script>window.editorDirty=false;function resetDirtyFlag(){window.editorDirty=false;}</script>"
        "</body></html>"));
}
