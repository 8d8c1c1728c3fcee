#include "dialogs/find/find_commands.h"

#include "app/win_main.h"
#include "dialogs/find/find_window.h"

#include <QLineEdit>

void ShowFind(winMain &w)
{
    if (FindWindow *open = w.myFindWindow) {
        open->setWindowState(open->windowState() & ~Qt::WindowMinimized);
        open->show();
        open->raise();
        open->activateWindow();
        open->FindField()->setFocus();
        return;
    }
    // A window the user closed goes at the next turn of the event loop; one still waiting for it must not
    // be shown again as the new one.
    delete FindWindow::existingInstance();
    FindWindow *window = FindWindow::instance();
    window->Parent = &w;
    window->control = &w.sourceEditor();
    window->show();
    window->activateWindow(); // the keyboard goes to the search field
    w.myFindWindow = window;
}

bool EditFind_Action(winMain &w)
{
    ShowFind(w);
    return true;
}

void setupFindWindow(winMain &w)
{
    w.bindMenuActions({{"EditFind", EditFind_Action}});
}
