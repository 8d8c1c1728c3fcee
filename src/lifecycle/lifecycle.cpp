#include "lifecycle/lifecycle.h"

#include "app/win_main.h"
#include "document/new_document.h"
#include "lifecycle/closing.h"
#include "lifecycle/loading.h"
#include "lifecycle/saving.h"
#include "platform/source_editor.h"
#include "visual/temp_pages.h"
#include "visual/view_switching.h"
#include "visual/window_title.h"

#include <QAction>

bool FileNew_Action(winMain &w)
{
    if (!mayReplaceDocument(w))
        return true;
    SourceEditor &editor = w.sourceEditor();
    // One undo step: the text New replaced can still be brought back.
    editor.replaceDocumentText(NewDocumentTemplate());
    editor.followDocumentLineEnds(); // CR LF, as the starter page is written
    // The document leaves its folder: the temporary pages written there would be left behind.
    leaveDocumentFolder(w, QString());
    w.openDocument().madeNew(editor.lineEnd());
    // Recorded before the tab changes, so the switch does not copy the visual page into the new document.
    w.lastTabIndex = 0;
    showView(w, View::Source);
    if (QAction *save = w.FileSaveItem())
        save->setEnabled(true);
    setShortWindowTitle(w);
    editor.update();
    Q_EMIT w.documentReplaced(DocumentArrival::StarterPage);
    UpdateWindowTitle(w);
    return true;
}

void setupLifecycle(winMain &w)
{
    w.bindMenuActions({
        {"FileNew", FileNew_Action},
        {"FileLoad", FileLoad_Action},
        {"FileSave", FileSave_Action},
        {"FileSaveAs", FileSaveAs_Action},
    });
}
