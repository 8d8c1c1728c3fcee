#include "visual/view_switching.h"

#include "app/win_main.h"
#include "app/window_title.h"
#include "platform/prompts.h"
#include "platform/source_editor.h"
#include "platform/tab_bar.h"
#include "platform/web_view.h"
#include "visual/preview.h"
#include "visual/sync.h"
#include "visual/wysiwyg_load.h"

#include <QApplication>
#include <QStackedWidget>

namespace {

struct MenuRow {
    const char *name;
    bool edit, wysiwyg, preview;
};

// The menu items that depend on the shown view, in the order they are set.
const MenuRow kMenuRows[] = {
    {"FileSave", true, true, false},
    {"EditUndo", true, true, false},
    {"EditClear", true, true, false},
    {"EditCopy", true, false, false},
    {"EditCut", true, false, false},
    {"EditPaste", true, false, false},
    {"EditSelectAll", true, true, false},
    {"EditFind", true, false, false},
    {"EditorFontSize", true, false, false},
    {"FormatTidyHTML", true, false, false},
    {"FormatBeautifyCSS", true, false, false},
    {"FormatBeautifyJS", true, false, false},
    {"FormatTidyAll", true, false, false},
    {"FormatIndentHTML", true, false, false},
    {"FormatOutdentHTML", true, false, false},
    {"FileExportSingleFile", true, false, false},
    {"FileExportSourceasPDF", true, false, false},
    {"FileExportasPDF", false, false, true},
    {"FilePrintSource", true, false, false},
};

void syncAllPressed(winMain &w, bool fromVisualToolbar)
{
    const int index = w.tabPane()->SelectedIndex();
    static const char *const names[] = {"HTML Edit", "WYSIWYG", "Preview"};
    const QString tabName = (index >= 0 && index <= 2) ? QLatin1String(names[index]) : QString();
    if (!SyncAllTabs(w))
        return;
    Prompts::instance().message(QStringLiteral("Synchronized all tabs from ") + tabName + QStringLiteral(" tab!"));
    if (fromVisualToolbar)
        w.HTMLViewerWYSIWYG()->setFocus();
}

} // namespace

bool tabMenuState(const QString &itemName, int index)
{
    for (const MenuRow &row : kMenuRows)
        if (itemName == QLatin1String(row.name))
            return index == 0 ? row.edit : index == 1 ? row.wysiwyg : index == 2 ? row.preview : false;
    return true;
}

void applyTabMenuState(winMain &w, int index)
{
    for (const MenuRow &row : kMenuRows) {
        const QString name = QLatin1String(row.name);
        if (QAction *item = w.menuItem(name))
            item->setEnabled(tabMenuState(name, index));
    }
}

void tabPane_SelectionChanged(winMain &w)
{
    TabBar *tabs = w.tabPane();
    const int index = tabs->SelectedIndex();
    w.PagePanel1()->setCurrentIndex(index);
    applyTabMenuState(w, index);

    if ((index == 1 || index == 2) && w.currentFile.isEmpty()) {
        Prompts::instance().message(
            QStringLiteral("Please save your document first to enable WYSIWYG and Preview editing."));
        w.PagePanel1()->setCurrentIndex(0);
        tabs->setSelectedIndex(0); // runs the switch to the Edit tab at once
        w.lastTabIndex = 0;
        return;
    }

    if (index != 1 && w.lastTabIndex == 1) {
        const SyncResult sync = SyncFromWYSIWYGToHTML(w);
        if (!sync.ok) {
            // The page's edits could not be copied: stay on the visual view so nothing is lost.
            reportSyncFailure(sync);
            tabs->setSelectedIndex(1); // lastTabIndex is still 1, so the page is not reloaded
            return;
        }
    }

    if (index == 0)
        w.ScintillaControlMBS1()->setFocus();
    // Entering the visual view from another tab loads the document into it; a blank document gives a
    // blank editable page, so nothing of an earlier page can reach the document.
    if (index == 1 && w.lastTabIndex != 1)
        LoadHTMLIntoWYSIWYG(w);
    if (index == 2)
        UpdatePreview(w);
    UpdateWindowTitle(w);
    w.lastTabIndex = index;
}

bool SyncAllTabs(winMain &w)
{
    const int index = w.tabPane()->SelectedIndex();
    if (index == 1) {
        const SyncResult sync = SyncFromWYSIWYGToHTML(w);
        if (!sync.ok) {
            reportSyncFailure(sync);
            return false;
        }
    } else {
        LoadHTMLIntoWYSIWYG(w);
    }
    UpdatePreview(w);
    return true;
}

void setupViewSwitching(winMain &w)
{
    w.setHandler(QStringLiteral("tabPane_SelectionChanged"), [&w] { tabPane_SelectionChanged(w); });
    w.setHandler(QStringLiteral("tabPane_Opening"), [&w] {
        // Follow the system's light or dark appearance.
        w.tabPane()->setPalette(QApplication::palette());
    });
    w.setHandler(QStringLiteral("btnSyncAllTabs_Pressed"), [&w] { syncAllPressed(w, false); });
    w.setHandler(QStringLiteral("btnWYSIWYGSyncAllTabs_Pressed"), [&w] { syncAllPressed(w, true); });
}
