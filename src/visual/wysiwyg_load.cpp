#include "visual/wysiwyg_load.h"

#include "app/win_main.h"
#include "platform/source_editor.h"
#include "platform/web_view.h"

void LoadHTMLIntoWYSIWYG(winMain &w)
{
    w.HTMLViewerWYSIWYG()->loadText(w.ScintillaControlMBS1()->documentText());
}
