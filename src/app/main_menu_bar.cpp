#include "app/main_menu_bar.h"

#include <QActionGroup>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>
#include <QStyle>
#include <QWindow>

namespace {

using K = MenuEntry::Kind;

// Separators carry no caption, shortcut or command.
constexpr MenuEntry sep(const char *name, bool visible = true)
{
    return {K::Separator, name, "", "", visible, ""};
}

} // namespace

const std::vector<MenuEntry> &MainMenuBar::entries()
{
    static const std::vector<MenuEntry> table = {
        {K::Menu, "FileMenu", "&File", "", true, ""},
        {K::Item, "FileNew", "New", "", true, "FileNew"},
        sep("UntitledSeparator0"),
        {K::Item, "FileLoad", "Load", "", true, "FileLoad"},
        {K::Item, "FileSave", "Save", "", true, "FileSave"},
        {K::Item, "FileSaveAs", "Save As", "", true, "FileSaveAs"},
        sep("UntitledSeparator3"),
        {K::Item, "FileExportSingleFile", "Export as &Single File HTML5", "Ctrl+E", true, "FileExportSingleFile"},
        {K::Item, "FileExportasPDF", "Export as PDF", "", true, "FileExportasPDF"},
        // The command is registered as "FileExportSourceAsPDF"; the item's name differs in one letter's case.
        {K::Item, "FileExportSourceasPDF", "Export Source as PDF", "", true, "FileExportSourceAsPDF"},
        sep("UntitledSeparator"),
        {K::Item, "FilePrint", "&Print", "Ctrl+P", true, "FilePrint"},
        {K::Item, "FilePrintSource", "Print Source Code", "", true, "FilePrintSource"},
        sep("UntitledSeparator4"),
        {K::Item, "FileAddtoWindowsContextMenu", "Add to Windows Context Menu", "", false,
         "FileAddtoWindowsContextMenu"},
        sep("UntitledSeparator7", false),
        {K::Quit, "FileQuit", "E&xit", "", true, ""},

        {K::Menu, "EditMenu", "&Edit", "", true, ""},
        {K::Item, "EditUndo", "&Undo", "Ctrl+Z", true, "EditUndo"},
        sep("EditSeparator1"),
        {K::Item, "EditCut", "Cu&t", "Ctrl+X", true, "EditCut"},
        {K::Item, "EditCopy", "&Copy", "Ctrl+C", true, "EditCopy"},
        {K::Item, "EditPaste", "&Paste", "Ctrl+V", true, "EditPaste"},
        {K::Item, "EditClear", "&Delete", "", true, "EditClear"},
        sep("EditSeparator2"),
        {K::Item, "EditSelectAll", "Select &All", "Ctrl+A", true, "EditSelectAll"},
        sep("UntitledSeparator5"),
        {K::Item, "EditFind", "&Find", "Ctrl+F", true, "EditFind"},

        {K::Menu, "FormatMenu", "&Format", "", true, ""},
        {K::Item, "FormatTidy", "Tidy (with Tidy)", "", true, "FormatTidy"},
        sep("UntitledSeparator6"),
        {K::Item, "FormatTidyHTML", "&Tidy HTML", "Ctrl+T", true, "FormatTidyHTML"},
        {K::Item, "FormatBeautifyCSS", "Beautify &CSS", "Ctrl+Y", true, "FormatBeautifyCSS"},
        {K::Item, "FormatBeautifyJS", "Beautify &JavaScript", "Ctrl+J", true, "FormatBeautifyJS"},
        sep("FormatSeparator1"),
        // No shortcut: Ctrl+A belongs to Select All (a key bound twice would reach neither item).
        {K::Item, "FormatTidyAll", "Tidy &All (HTML + CSS + JS)", "", true, "FormatTidyAll"},
        sep("FormatSeparator2"),
        {K::Item, "FormatIndentHTML", "&Indent Selection", "Ctrl+]", true, "FormatIndentHTML"},
        {K::Item, "FormatOutdentHTML", "&Outdent Selection", "Ctrl+[", true, "FormatOutdentHTML"},
        sep("UntitledSeparator2"),
        {K::Item, "FormatConvertHTML5", "&Convert to HTML5", "Ctrl+5", true, "FormatConvertHTML5"},
        {K::Item, "FormatConverttoHTML5TidyAll", "Convert to &HTML5 + Tidy All", "Ctrl+H", true,
         "FormatConverttoHTML5TidyAll"},

        {K::Menu, "EditorMenu", "Editor", "", true, ""},
        {K::Item, "EditorFontSize", "Font Size", "", true, "EditorFontSize"},

        {K::Menu, "HelpMenu", "&Help", "", true, ""},
        {K::Item, "HelpUserDocumentation", "User Documentation", "", true, "HelpUserDocumentation"},
        {K::Item, "HelpWYSIWYGNote", "WYSIWYG Note", "", true, "HelpWYSIWYGNote"},
        sep("UntitledSeparator1"),
        {K::Item, "HelpAbout", "About", "", true, "HelpAbout"},
        {K::Item, "HelpLicenseAgreement", "License Agreement", "", true, "HelpLicenseAgreement"},
    };
    return table;
}

MainMenuBar *MainMenuBar::instance()
{
    static QPointer<MainMenuBar> bar;
    if (!bar)
        bar = new MainMenuBar();
    return bar;
}

MainMenuBar::MainMenuBar() : QMenuBar(nullptr)
{
    setObjectName(QStringLiteral("MainMenuBar"));
    build();
    // File and Format both take the letter F. Qt takes a key that two shortcuts share as ambiguous and
    // hands it to them by turns, a turn that outlasts the menu it opened: Alt+F opened File and Format
    // alternately, so a keyboard Save (Alt+F, Down, Down, Return) ran Beautify CSS every second time. As on
    // the desktops the menus were made for, the letter opens the first of them, File, whenever no menu is
    // open; the other letters stay Qt's.
    qApp->installEventFilter(this);
}

bool MainMenuBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_F || QApplication::activePopupWidget() || !isVisible())
        return false;
    // Alt+F from anywhere in the window; F alone on the bar itself, once Alt (or Escape from a menu) has
    // given it the keys.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    const bool onBar = watched == this && (modifiers == Qt::NoModifier || modifiers == Qt::AltModifier);
    const auto *widget = qobject_cast<QWidget *>(watched);
    const bool inWindow = modifiers == Qt::AltModifier
        && ((widget && widget->window() == window())
            || (window()->windowHandle() && watched == window()->windowHandle()));
    if (!(onBar || inWindow) || !window()->isActiveWindow())
        return false;
    // Taken here, before the shortcuts: the press that follows the override opens the menu.
    event->accept();
    if (event->type() == QEvent::KeyPress)
        openByKey(menu(QStringLiteral("FileMenu")));
    return true;
}

void MainMenuBar::openByKey(QMenu *menu)
{
    setActiveAction(menu->menuAction());
    const bool disabledToo = style()->styleHint(QStyle::SH_Menu_AllowActiveAndDisabled, nullptr, menu);
    for (QAction *a : menu->actions()) {
        if (a->isVisible() && !a->isSeparator() && (a->isEnabled() || disabledToo)) {
            menu->setActiveAction(a);
            break;
        }
    }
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
    QMenu *current = nullptr;
    for (const MenuEntry &e : entries()) {
        const QString name = QString::fromLatin1(e.name);
        QAction *a = nullptr;
        switch (e.kind) {
        case K::Menu:
            current = addMenu(QString::fromLatin1(e.caption));
            current->setObjectName(name);
            m_menus.insert(name, current);
            a = current->menuAction();
            break;
        case K::Separator: a = current->addSeparator(); break;
        case K::Item:
        case K::Quit: {
            a = current->addAction(QString::fromLatin1(e.caption));
            a->setShortcut(QKeySequence(QString::fromLatin1(e.shortcut), QKeySequence::PortableText));
            if (e.kind == K::Quit) {
                a->setMenuRole(QAction::QuitRole);
                break;
            }
            // The gate: an item's own group, disabled until a command is registered for the item. A group
            // keeps the item's own enabled setting and restores it when the group is enabled again.
            auto *gate = new QActionGroup(this);
            gate->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
            gate->addAction(a);
            gate->setEnabled(false);
            break;
        }
        }
        a->setObjectName(name);
        a->setVisible(e.visible); // after joining a group, which would show the item
        m_items.insert(name, a);
    }
}

void MainMenuBar::setCommandAvailable(const QString &name, bool available)
{
    QAction *a = item(name);
    if (a && a->actionGroup())
        a->actionGroup()->setEnabled(available);
}

QAction *FileSaveItem()
{
    // The application's menu bar is the one instance.
    return MainMenuBar::instance()->item(QStringLiteral("FileSave"));
}
