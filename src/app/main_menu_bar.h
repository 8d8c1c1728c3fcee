#pragma once

#include <QAction>
#include <QHash>
#include <QMenuBar>
#include <QString>
#include <vector>

// One row of the menu table: a menu, a command item or a separator.
struct MenuEntry {
    enum class Kind { Menu, Item, Separator, Quit };
    Kind kind;
    const char *name;     // objectName; unique in the whole bar
    const char *caption;  // "&" marks the access key; empty for a separator
    const char *shortcut; // portable text ("Ctrl+E"); empty for none
    bool visible;
    // The name the item's command is registered under in the main window (usually the item's own name);
    // empty for menus, separators and Exit.
    const char *command;
};

// The application's menu bar: one instance, shared by the application object and the main window, built
// from one table (entries()). Every menu, item and separator carries its name as objectName and is found by
// it. The bar sets no enabled state of its own but one gate: a command item stays disabled while no
// command is registered for it (setCommandAvailable). Code that enables or disables items for the view that
// is shown just calls setEnabled() on the item: the item's own setting is kept and shows as soon as the
// item has a command.
class MainMenuBar : public QMenuBar {
    Q_OBJECT
public:
    static MainMenuBar *instance();

    // The whole menu table, menus first and each followed by its entries, in bar and menu order.
    static const std::vector<MenuEntry> &entries();

    // The menu, item or separator of that name (a menu answers its menuAction()); nullptr for an unknown name.
    QAction *item(const QString &name) const;
    QMenu *menu(const QString &name) const;

    // Opens or closes the gate of a command item: closed, the item is disabled whatever its own setting.
    void setCommandAvailable(const QString &name, bool available);

protected:
    // The letter that File and Format share: see the constructor.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    MainMenuBar();
    void build();
    // Opens menu as its letter does: with its first item chosen.
    void openByKey(QMenu *menu);

    QHash<QString, QAction *> m_items;
    QHash<QString, QMenu *> m_menus;
};

// The File > Save item of the application's menu bar.
QAction *FileSaveItem();
