#include "visual/view_switching.h"

#include "app/win_main.h"
#include "platform/errors.h"
#include "platform/prompts.h"
#include "platform/source_editor.h"
#include "platform/tab_bar.h"
#include "platform/web_view.h"
#include "visual/preview.h"
#include "visual/sync.h"
#include "visual/visual_load.h"
#include "visual/visual_page.h"
#include "visual/window_title.h"

#include <QApplication>
#include <QDir>
#include <QStackedWidget>
#include <QTimer>

#include <memory>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

const QString kPageEndedMessage =
    QStringLiteral("The WYSIWYG page stopped and was loaded again from the document: its edits since they were "
                   "last copied to the source are lost.");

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

// The view of a tab index; an index outside the three tabs counts as the source view.
View viewOfTab(qint64 index)
{
    switch (index) {
    case 1: return View::Visual;
    case 2: return View::Preview;
    default: return View::Source;
    }
}

// Copies the visual page's edits into the source; answers false after reporting a failed copy.
bool copyVisualEdits(winMain &w)
{
    const SyncResult sync = SyncFromWYSIWYGToHTML(w);
    if (!sync.ok)
        reportSyncFailure(sync);
    return sync.ok;
}

void syncAllPressed(winMain &w, bool fromVisualToolbar)
{
    static const char *const names[] = {"HTML Edit", "WYSIWYG", "Preview"};
    const QString tabName = QLatin1String(names[static_cast<int>(shownView(w))]);
    if (!SyncAllTabs(w))
        return;
    Prompts::instance().message(QStringLiteral("Synchronized all tabs from ") + tabName + QStringLiteral(" tab!"));
    if (fromVisualToolbar)
        w.visualView().setFocus();
}

// The views follow a whole text that came into the editor.
void followArrivedDocument(winMain &w, DocumentArrival arrival)
{
    switch (arrival) {
    case DocumentArrival::StarterPage:
        w.previewView().loadText(w.sourceEditor().documentText());
        InitializeWYSIWYG(w);
        break;
    case DocumentArrival::Document:
        // The previous page's edits are not copied back.
        if ((shownView(w) == View::Visual && !LoadHTMLIntoWYSIWYG(w)) || !UpdatePreview(w))
            leaveCancelledView(w);
        break;
    }
}

// A visit to another tab leaves large blocks freed behind it: the page's text as the view was given it, and
// the copies made to hand it over and to read the edits back. The allocator keeps them for the process,
// which would stay larger after each visit than it was before it: back on the Edit tab, once the switch is
// done, they go back to the system.
void returnFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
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

View shownView(const winMain &w)
{
    return viewOfTab(w.tabs().SelectedIndex());
}

void showView(winMain &w, View view)
{
    w.tabs().setSelectedIndex(static_cast<int>(view));
}

void leaveCancelledView(winMain &w)
{
    const View shown = shownView(w);
    if (shown == View::Source)
        return;
    // The switch leaves the view as it stands, as the tab it was entered from: the preview is emptied, and
    // the visual page, loaded from nothing, has nothing to copy back.
    if (shown == View::Preview)
        w.lastTabIndex = int(View::Preview);
    else if (viewOfTab(w.lastTabIndex) == View::Visual)
        w.lastTabIndex = int(View::Source);
    showView(w, View::Source);
}

bool commitVisualEdits(winMain &w)
{
    return shownView(w) != View::Visual || copyVisualEdits(w);
}

void refreshShownView(winMain &w)
{
    bool shown = true;
    switch (shownView(w)) {
    case View::Preview: shown = UpdatePreview(w); break;
    case View::Visual: shown = LoadHTMLIntoWYSIWYG(w); break;
    case View::Source: break;
    }
    if (!shown)
        leaveCancelledView(w);
}

void refreshAfterSave(winMain &w, const QString &folderBefore)
{
    if (shownView(w) != View::Visual) {
        refreshShownView(w);
        return;
    }
    if (QDir::cleanPath(folderBefore) != QDir::cleanPath(w.document().folder()))
        reloadVisualAtPlace(w);
}

void tabPane_SelectionChanged(winMain &w)
{
    TabBar &tabs = w.tabs();
    const int index = tabs.SelectedIndex();
    const View view = viewOfTab(index);
    const View last = viewOfTab(w.lastTabIndex);
    // The page's edits are copied while the page is still shown: a page hidden a moment before answers only
    // once the engine has done with the hiding. If they could not be copied, the visual view stays, so
    // nothing is lost; lastTabIndex still names it, so the page is not reloaded. A page whose process has
    // ended holds nothing more to lose: the switch goes on, once that is reported, rather than keep the
    // user on a blank page.
    if (view != View::Visual && last == View::Visual) {
        const SyncResult sync = SyncFromWYSIWYGToHTML(w);
        reportSyncFailure(sync);
        if (!sync.ok && !sync.pageGone) {
            showView(w, View::Visual);
            return;
        }
    }

    w.PagePanel1()->setCurrentIndex(index);
    applyTabMenuState(w, index);
    // Its edits are in the source now, and entering the tab again loads the page anew from there: the
    // hidden page would only hold the whole document in its page process.
    if (view != View::Visual && last == View::Visual) {
        VisualPage::of(w.visualView()).leave();
    }

    if (view != View::Source && w.document().currentFile.isEmpty()) {
        Prompts::instance().message(
            QStringLiteral("Please save your document first to enable WYSIWYG and Preview editing."));
        w.PagePanel1()->setCurrentIndex(0);
        showView(w, View::Source); // runs the switch to the Edit tab at once
        w.lastTabIndex = 0;
        return;
    }

    if (view == View::Source)
        w.sourceEditor().setFocus();
    // Entering the visual view from another tab loads the document into it; a blank document gives a
    // blank editable page, so nothing of an earlier page can reach the document. Entering the preview
    // shows the document there; leaving it empties the preview, so the document's scripts run only while
    // they are seen. The user may cancel the wait for either page: the Edit tab shows then.
    if ((view == View::Visual && last != View::Visual && !LoadHTMLIntoWYSIWYG(w))
        || ((view == View::Preview || last == View::Preview) && !UpdatePreview(w))) {
        leaveCancelledView(w);
        return;
    }
    UpdateWindowTitle(w);
    w.lastTabIndex = index;
    if (view == View::Source && last != View::Source) {
        QTimer::singleShot(0, &w, [&w] {
            w.sourceEditor().releaseTextCopy();
            returnFreedMemory();
        });
    }
}

bool SyncAllTabs(winMain &w)
{
    if (shownView(w) == View::Visual) {
        if (!copyVisualEdits(w))
            return false;
    } else if (!LoadHTMLIntoWYSIWYG(w)) {
        return false;
    }
    if (!UpdatePreview(w)) {
        leaveCancelledView(w);
        return false;
    }
    return true;
}

void setupViewSwitching(winMain &w)
{
    w.bindHandlers({
        {"tabPane_SelectionChanged", tabPane_SelectionChanged},
        // Follow the system's light or dark appearance.
        {"tabPane_Opening", [](winMain &m) { m.tabs().setPalette(QApplication::palette()); }},
        {"btnSyncAllTabs_Pressed", [](winMain &m) { syncAllPressed(m, false); }},
        {"btnWYSIWYGSyncAllTabs_Pressed", [](winMain &m) { syncAllPressed(m, true); }},
    });
    if (WebView *view = w.HTMLViewerWYSIWYG()) {
        // The visual view's edits are copied through its page's state (the record of its body among it),
        // made before its first page loads.
        auto *page = new VisualPage(*view);
        QObject::connect(&page->recording(), &BodyRecording::recordedBodyComplete, &w, [&w] {
            guarded("Preparing the visual view's write-back", [&] { prepareVisualWriteBack(w); });
        });
        // A page whose process ended while it is shown would stay blank until the tab is entered again: it
        // is loaded again from the source, at the place it showed, and the user told what was lost. A page
        // that ended during its own load is not loaded again, or a page that ends its process would do so
        // for ever.
        // The engine forgets the scroll position with the process: the last one the page showed is kept.
        auto lastScroll = std::make_shared<QPointF>();
        QObject::connect(view->page(), &QWebEnginePage::scrollPositionChanged, &w,
                         [lastScroll](const QPointF &at) { *lastScroll = at; });
        QObject::connect(view->page(), &QWebEnginePage::renderProcessTerminated, &w, [&w, view, lastScroll] {
            if (shownView(w) != View::Visual || !view->lastLoadSucceeded())
                return;
            const QPointF at = *lastScroll;
            QTimer::singleShot(0, &w, [&w, at] {
                if (shownView(w) != View::Visual)
                    return;
                guarded("Loading the visual view again", [&] { reloadVisualAtScroll(w, at); });
                Prompts::instance().message(kPageEndedMessage);
            });
        });
    }
    // The document has already arrived when this runs: a view that cannot show it is reported on its own.
    QObject::connect(&w, &winMain::documentReplaced, &w, [&w](DocumentArrival arrival) {
        guarded("Showing the loaded document", [&] { followArrivedDocument(w, arrival); });
    });
}
