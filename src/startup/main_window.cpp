/*
 * Supplies the four functions through which the frame, winMain, becomes the program's main window.
 * Furnishing gives the window its controls and handlers, opening then puts a document into it, and
 * leaving clears its temporary pages. The functions keep no state here and work on the window they
 * are handed.
 */
#include "startup/main_window.h"

#include "app/shell_registration.h"
#include "dialogs/dialogs_setup.h"
#include "document/new_document.h"
#include "html/html_setup.h"
#include "lifecycle/closing.h"
#include "lifecycle/command_line.h"
#include "lifecycle/lifecycle.h"
#include "mainwindow/controls.h"
#include "menus/menus_setup.h"
#include "platform/source_editor.h"
#include "source/commands/source_commands_setup.h"
#include "source/editor_setup.h"
#include "source/format/format_setup.h"
#include "visual/temp_pages.h"
#include "visual/view_switching.h"
#include "visual/visual_commands.h"
#include "visual/window_title.h"

#include <QAction>

namespace {

void furnish(winMain &w)
{
    w.holdViewState(
        {std::make_shared<TempPage>(TempPage::Kind::Visual), std::make_shared<TempPage>(TempPage::Kind::Preview)});
    setShortWindowTitle(w);

    createControls(w);

    // Each subsystem binds its handlers and menu actions by name.
    setupMenus(w);
    setupLifecycle(w);
    setupShellRegistration(w);
    setupViewSwitching(w);
    setupVisualCommands(w);
    setupSourceCommands(w);
    setupFormatCommands(w);
    setupHtmlCommands(w);
    setupDialogCommands(w);
}

void opening(winMain &w)
{
    applyOpeningViewHeights(w);
    SetupHTML5(w);

    w.sourceEditor().loadDocumentText(NewDocumentTemplate());
    Q_EMIT w.documentReplaced(DocumentArrival::StarterPage);

    ReadCommandLine::CommandLineLoad();
    // The starter page is already loaded, so it stays when no argument is given. Two entries must
    // exist before at(1) is read; later ones are not looked at here.
    if (ReadCommandLine::args().size() >= 2)
        LoadFromCommandLine(w, ReadCommandLine::args().at(1));

    if (QAction *exportPdf = w.FileExportasPDF())
        exportPdf->setEnabled(false);
    w.sourceEditor().update();
    UpdateWindowTitle(w);
    // Adds the maximised flag and keeps the other state flags.
    w.setWindowState(w.windowState() | Qt::WindowMaximized);
}

// However the window goes, the pages it wrote go with it.
void leave(winMain &w)
{
    CleanupTempFiles(w);
}

} // namespace

winMain::Assembly mainWindowAssembly()
{
    // Designated initialisers must follow the order in which Assembly declares its members.
    return {.furnish = furnish, .opening = opening, .mayClose = closeDocumentCheck, .leave = leave};
}
