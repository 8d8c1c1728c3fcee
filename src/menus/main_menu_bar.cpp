/*
 * Builds the menu bar on first use and records its actions and menus by name, so that other code
 * can look them up. An unknown name gives null.
 */
#include "menus/main_menu_bar.h"

#include "app/win_main.h"

#include <QApplication>
#include <QMenu>
#include <QPointer>

MainMenuBar *MainMenuBar::instance()
{
    // The pointer clears itself when the bar is deleted, so the next call builds a new bar instead
    // of returning a dangling one.
    static QPointer<MainMenuBar> bar;
    if (!bar)
        bar = new MainMenuBar();
    return bar;
}

MainMenuBar::MainMenuBar() : QMenuBar(nullptr)
{
    setObjectName(QStringLiteral("MainMenuBar"));
    build();
}

QAction *MainMenuBar::item(const QString &name) const
{
    return m_items.value(name, nullptr);
}

QMenu *MainMenuBar::menu(const QString &name) const
{
    return m_menus.value(name, nullptr);
}

void MainMenuBar::build()
{
    QMenu *file = addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("FileMenu"));
    file->menuAction()->setObjectName(QStringLiteral("FileMenu"));
    m_menus.insert(QStringLiteral("FileMenu"), file);
    // The menu's own action goes in under the menu's name, so item() finds it too.
    m_items.insert(QStringLiteral("FileMenu"), file->menuAction());

    QAction *quit = file->addAction(QStringLiteral("E&xit"));
    quit->setObjectName(QStringLiteral("FileQuit"));
    quit->setMenuRole(QAction::QuitRole);
    m_items.insert(QStringLiteral("FileQuit"), quit);
    // Exit closes the main window, so its unsaved-change check always runs.
    connect(quit, &QAction::triggered, this, [] {
        // The window is looked up at the click, since it may not exist when the bar is built.
        if (winMain *w = winMain::existingInstance())
            w->close();
    });
}
