#include "app/lifecycle.h"

#include "app/closing.h"
#include "app/document_state.h"
#include "app/loading.h"
#include "app/new_document.h"
#include "app/saving.h"
#include "app/temp_cleanup.h"
#include "app/win_main.h"
#include "app/window_title.h"
#include "platform/source_editor.h"
#include "platform/tab_bar.h"
#include "platform/web_view.h"
#include "visual/wysiwyg_page.h"

#include <QAction>

bool FileNew_Action(winMain &w)
{
    if (!MayReplaceDocument(w))
        return true;
    SourceEditor *editor = w.ScintillaControlMBS1();
    // One undo step: the text New replaced can still be brought back.
    editor->replaceDocumentText(NewDocumentTemplate());
    editor->followDocumentLineEnds(); // CR LF, as the starter page is written
    w.HTMLViewer1()->loadText(editor->documentText());
    // The document leaves its folder: the temporary pages written there would be left behind.
    LeaveDocumentFolder(w, QString());
    clearDocumentFile(w);
    // Recorded before the tab changes, so the switch does not copy the visual page into the new document.
    w.lastTabIndex = 0;
    w.tabPane()->setSelectedIndex(0);
    if (QAction *save = w.FileSaveItem())
        save->setEnabled(true);
    w.setWindowTitle(QStringLiteral("Zovezur HTML Editor"));
    editor->update();
    InitializeWYSIWYG(w);
    UpdateWindowTitle(w);
    return true;
}

void setupLifecycle(winMain &w)
{
    w.setMenuAction(QStringLiteral("FileNew"), [&w] { return FileNew_Action(w); });
    w.setMenuAction(QStringLiteral("FileLoad"), [&w] { return FileLoad_Action(w); });
    w.setMenuAction(QStringLiteral("FileSave"), [&w] { return FileSave_Action(w); });
    w.setMenuAction(QStringLiteral("FileSaveAs"), [&w] { return FileSaveAs_Action(w); });
}
