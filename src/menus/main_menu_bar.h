#pragma once

#include <QAction>
#include <QHash>
#include <QMenuBar>

// The application's menu bar: one instance, shared by the application object and the main window. Every
// menu, item and separator carries its name as objectName and can be found by it.
class MainMenuBar : public QMenuBar {
    Q_OBJECT
public:
    static MainMenuBar *instance();

    // The menu, item or separator of that name (a menu answers its menuAction()).
    QAction *item(const QString &name) const;
    QMenu *menu(const QString &name) const;

private:
    MainMenuBar();
    void build();

    QHash<QString, QAction *> m_items;
    QHash<QString, QMenu *> m_menus;
};
