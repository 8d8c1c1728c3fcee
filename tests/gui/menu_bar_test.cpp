// The menu bar: built from its table, every item reaching its command, disabled until its command exists, and
// the shortcuts and commands handed on to the focused control or the visual view.

#include "app/main_menu_bar.h"
#include "dialogs/about/about_window.h"
#include "dialogs/find/find_commands.h"
#include "dialogs/find/find_window.h"
#include "dialogs/license/license_window.h"
#include "menus/help_commands.h"
#include "menus/menu_routing.h"
#include "platform/source_editor.h"
#include "platform/tab_bar.h"
#include "platform/web_view.h"
#include "support/window_fixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QStackedWidget>
#include <QTest>

// Qt's own path for a key press: the shortcut map first (after the focused widget's ShortcutOverride),
// the same way a real key press goes.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject *o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString &text, bool autorep, ushort count);

namespace {

using testsupport::waitUntil;
using testsupport::WindowTest;

// The menu bar as the program shows it: every menu, then its entries top to bottom.
struct Row {
    const char *menu;     // the menu's name
    const char *name;     // objectName of the entry (the menu itself when equal to menu)
    const char *caption;  // "-" for a separator
    const char *shortcut; // "" for none
    bool visible;
    const char *command; // the command it reaches; "" for none
};

const Row kMenuTable[] = {
    {"FileMenu", "FileMenu", "&File", "", true, ""},
    {"FileMenu", "FileNew", "New", "", true, "FileNew"},
    {"FileMenu", "UntitledSeparator0", "-", "", true, ""},
    {"FileMenu", "FileLoad", "Load", "", true, "FileLoad"},
    {"FileMenu", "FileSave", "Save", "", true, "FileSave"},
    {"FileMenu", "FileSaveAs", "Save As", "", true, "FileSaveAs"},
    {"FileMenu", "UntitledSeparator3", "-", "", true, ""},
    {"FileMenu", "FileExportSingleFile", "Export as &Single File HTML5", "Ctrl+E", true, "FileExportSingleFile"},
    {"FileMenu", "FileExportasPDF", "Export as PDF", "", true, "FileExportasPDF"},
    {"FileMenu", "FileExportSourceasPDF", "Export Source as PDF", "", true, "FileExportSourceAsPDF"},
    {"FileMenu", "UntitledSeparator", "-", "", true, ""},
    {"FileMenu", "FilePrint", "&Print", "Ctrl+P", true, "FilePrint"},
    {"FileMenu", "FilePrintSource", "Print Source Code", "", true, "FilePrintSource"},
    {"FileMenu", "UntitledSeparator4", "-", "", true, ""},
    {"FileMenu", "FileAddtoWindowsContextMenu", "Add to Windows Context Menu", "", false,
     "FileAddtoWindowsContextMenu"},
    {"FileMenu", "UntitledSeparator7", "-", "", false, ""},
    {"FileMenu", "FileQuit", "E&xit", "", true, ""},
    {"EditMenu", "EditMenu", "&Edit", "", true, ""},
    {"EditMenu", "EditUndo", "&Undo", "Ctrl+Z", true, "EditUndo"},
    {"EditMenu", "EditSeparator1", "-", "", true, ""},
    {"EditMenu", "EditCut", "Cu&t", "Ctrl+X", true, "EditCut"},
    {"EditMenu", "EditCopy", "&Copy", "Ctrl+C", true, "EditCopy"},
    {"EditMenu", "EditPaste", "&Paste", "Ctrl+V", true, "EditPaste"},
    {"EditMenu", "EditClear", "&Delete", "", true, "EditClear"},
    {"EditMenu", "EditSeparator2", "-", "", true, ""},
    {"EditMenu", "EditSelectAll", "Select &All", "Ctrl+A", true, "EditSelectAll"},
    {"EditMenu", "UntitledSeparator5", "-", "", true, ""},
    {"EditMenu", "EditFind", "&Find", "Ctrl+F", true, "EditFind"},
    {"FormatMenu", "FormatMenu", "&Format", "", true, ""},
    {"FormatMenu", "FormatTidy", "Tidy (with Tidy)", "", true, "FormatTidy"},
    {"FormatMenu", "UntitledSeparator6", "-", "", true, ""},
    {"FormatMenu", "FormatTidyHTML", "&Tidy HTML", "Ctrl+T", true, "FormatTidyHTML"},
    {"FormatMenu", "FormatBeautifyCSS", "Beautify &CSS", "Ctrl+Y", true, "FormatBeautifyCSS"},
    {"FormatMenu", "FormatBeautifyJS", "Beautify &JavaScript", "Ctrl+J", true, "FormatBeautifyJS"},
    {"FormatMenu", "FormatSeparator1", "-", "", true, ""},
    // Ctrl+A stays with Select All: an ambiguous key would reach neither item.
    {"FormatMenu", "FormatTidyAll", "Tidy &All (HTML + CSS + JS)", "", true, "FormatTidyAll"},
    {"FormatMenu", "FormatSeparator2", "-", "", true, ""},
    {"FormatMenu", "FormatIndentHTML", "&Indent Selection", "Ctrl+]", true, "FormatIndentHTML"},
    {"FormatMenu", "FormatOutdentHTML", "&Outdent Selection", "Ctrl+[", true, "FormatOutdentHTML"},
    {"FormatMenu", "UntitledSeparator2", "-", "", true, ""},
    {"FormatMenu", "FormatConvertHTML5", "&Convert to HTML5", "Ctrl+5", true, "FormatConvertHTML5"},
    {"FormatMenu", "FormatConverttoHTML5TidyAll", "Convert to &HTML5 + Tidy All", "Ctrl+H", true,
     "FormatConverttoHTML5TidyAll"},
    {"EditorMenu", "EditorMenu", "Editor", "", true, ""},
    {"EditorMenu", "EditorFontSize", "Font Size", "", true, "EditorFontSize"},
    {"HelpMenu", "HelpMenu", "&Help", "", true, ""},
    {"HelpMenu", "HelpUserDocumentation", "User Documentation", "", true, "HelpUserDocumentation"},
    {"HelpMenu", "HelpWYSIWYGNote", "WYSIWYG Note", "", true, "HelpWYSIWYGNote"},
    {"HelpMenu", "UntitledSeparator1", "-", "", true, ""},
    {"HelpMenu", "HelpAbout", "About", "", true, "HelpAbout"},
    {"HelpMenu", "HelpLicenseAgreement", "License Agreement", "", true, "HelpLicenseAgreement"},
};

QString s(const char *text)
{
    return QString::fromLatin1(text);
}

// Replaces every command of the window with one that records its name and answers `answer`.
QStringList *recordAllCommands(winMain &w, bool answer = true)
{
    static QStringList ran;
    ran.clear();
    for (const Row &r : kMenuTable)
        if (*r.command)
            w.setMenuAction(s(r.command), [name = s(r.command), answer] {
                ran << name;
                return answer;
            });
    return &ran;
}

bool pressKey(QWidget *target, const QKeySequence &seq)
{
    const QKeyCombination k = seq[0];
    if (qt_sendShortcutOverrideEvent(target, 0, k.key(), k.keyboardModifiers(), QString(), false, 1))
        return true;
    QKeyEvent press(QEvent::KeyPress, k.key(), k.keyboardModifiers());
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, k.key(), k.keyboardModifiers());
    QCoreApplication::sendEvent(target, &release);
    return false;
}

// The window active and its source editor focused, as a user finds it; nullptr when it cannot be.
SourceEditor *focusEditor(winMain &w)
{
    w.activateWindow();
    if (!waitUntil([&] { return QApplication::activeWindow() == &w; }))
        return nullptr;
    SourceEditor *editor = w.ScintillaControlMBS1();
    editor->setFocus();
    return waitUntil([&] { return QApplication::focusWidget() == editor; }) ? editor : nullptr;
}

TEST_F(WindowTest, MenuBarIsBuiltAsItsTableSays)
{
    winMain &w = openWindow();
    MainMenuBar *bar = w.mainMenuBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar, MainMenuBar::instance()) << "one menu bar for the application and the window";

    // Walk the bar as shown: its menus, then each menu's entries, against the table in order.
    QList<QAction *> shown;
    for (QAction *menuAction : bar->actions()) {
        shown << menuAction;
        ASSERT_NE(menuAction->menu(), nullptr);
        shown << menuAction->menu()->actions();
    }
    ASSERT_EQ(shown.size(), int(std::size(kMenuTable)));
    for (int i = 0; i < shown.size(); ++i) {
        const Row &r = kMenuTable[i];
        QAction *a = shown[i];
        SCOPED_TRACE(r.name);
        EXPECT_EQ(a->objectName(), s(r.name));
        if (s(r.caption) == QLatin1String("-")) {
            EXPECT_TRUE(a->isSeparator());
        } else {
            EXPECT_FALSE(a->isSeparator());
            EXPECT_EQ(a->text(), s(r.caption));
        }
        EXPECT_EQ(a->shortcut().toString(QKeySequence::PortableText), s(r.shortcut));
        EXPECT_LE(a->shortcuts().size(), 1);
        EXPECT_EQ(a->isVisible(), r.visible);
        if (s(r.name) == s(r.menu)) {
            EXPECT_EQ(a->menu()->objectName(), s(r.name));
            EXPECT_EQ(bar->menu(s(r.name)), a->menu());
        }
        // Found by name anywhere in the bar, exactly once.
        EXPECT_EQ(w.menuItem(s(r.name)), a);
        const auto sameName = bar->findChildren<QAction *>(s(r.name));
        EXPECT_EQ(sameName.size(), 1);
    }
    EXPECT_EQ(w.menuItem(QStringLiteral("FileQuit"))->menuRole(), QAction::QuitRole);
    EXPECT_EQ(w.menuItem(QStringLiteral("NoSuchItem")), nullptr);
}

TEST_F(WindowTest, EveryItemReachesItsCommand)
{
    winMain &w = openWindow();
    QStringList *ran = recordAllCommands(w);
    for (const Row &r : kMenuTable) {
        SCOPED_TRACE(r.name);
        if (s(r.name) == QLatin1String("FileQuit"))
            continue;
        ran->clear();
        QAction *a = w.menuItem(s(r.name));
        if (!*r.command) {
            EXPECT_FALSE(a->isEnabled() && !a->menu() && !a->isSeparator())
                << "an entry without command is not a command item";
            continue;
        }
        a->setEnabled(true); // as the tab switch does (the opening disabled Export as PDF)
        EXPECT_EQ(a->isEnabled(), r.visible) << "a command item with a command is enabled (a hidden one is not)";
        a->trigger();
        EXPECT_EQ(*ran, QStringList{s(r.command)});
    }
}

TEST_F(WindowTest, ACommandRegisteredUnderAnotherLetterCaseIsFound)
{
    winMain &w = openWindow();
    int ran = 0;
    // A name no real command uses, so that only the letter-case-blind lookup can find it.
    w.setMenuAction(QStringLiteral("TestOnlyCommandName"), [&] { return ++ran > 0; });
    EXPECT_EQ(resolveMenuCommand(w, QStringLiteral("testonlycommandNAME")), QStringLiteral("TestOnlyCommandName"));
    EXPECT_TRUE(dispatchMenuCommand(w, QStringLiteral("testonlycommandNAME")));
    EXPECT_EQ(ran, 1);
}

TEST_F(WindowTest, ExitClosesTheWindowThroughItsCloseCheck)
{
    winMain &w = openWindow();
    QStringList *ran = recordAllCommands(w);

    struct CloseSpy : QObject {
        int closes = 0;
        bool eventFilter(QObject *, QEvent *e) override
        {
            closes += e->type() == QEvent::Close;
            return false;
        }
    } spy;
    w.installEventFilter(&spy);
    w.menuItem(QStringLiteral("FileQuit"))->trigger();
    w.removeEventFilter(&spy);
    EXPECT_EQ(spy.closes, 1);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(ran->isEmpty()) << "Exit runs no command of the window";
}

TEST_F(WindowTest, AnItemStaysDisabledUntilItsCommandExistsAndKeepsItsOwnSetting)
{
    winMain &w = openWindow();
    // No subsystem has registered these names.
    QAction *item = w.menuItem(QStringLiteral("FormatTidy"));
    if (w.hasMenuAction(QStringLiteral("FormatTidy")))
        GTEST_SKIP() << "FormatTidy already has a command";
    EXPECT_FALSE(item->isEnabled());
    item->setEnabled(true); // e.g. a tab switch enabling the item
    EXPECT_FALSE(item->isEnabled()) << "no command yet";
    item->setEnabled(false);
    w.setMenuAction(QStringLiteral("FormatTidy"), [] { return true; });
    EXPECT_FALSE(item->isEnabled()) << "the item's own setting survives the command's arrival";
    item->setEnabled(true);
    EXPECT_TRUE(item->isEnabled());

    // The commands of this subsystem are there from the start.
    for (const char *name : {"EditUndo", "EditCut", "EditCopy", "EditPaste", "EditClear", "EditSelectAll",
                             "EditorFontSize", "HelpUserDocumentation", "HelpAbout", "HelpLicenseAgreement"})
        EXPECT_TRUE(w.menuItem(s(name))->isEnabled()) << name;
    // The opening disables Export as PDF.
    w.setMenuAction(QStringLiteral("FileExportasPDF"), [] { return true; });
    EXPECT_FALSE(w.FileExportasPDF()->isEnabled());
}

TEST_F(WindowTest, FileSaveAccessorFindsTheWindowsSaveItem)
{
    winMain &w = openWindow();
    w.setMenuAction(QStringLiteral("FileSave"), [] { return true; });
    QAction *save = FileSaveItem();
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->text(), QStringLiteral("Save"));
    EXPECT_EQ(save, w.FileSaveItem());
    EXPECT_EQ(FileSaveItem(), save);
    save->setEnabled(false);
    EXPECT_FALSE(w.menuItem(QStringLiteral("FileSave"))->isEnabled());
    save->setEnabled(true);
    EXPECT_TRUE(w.menuItem(QStringLiteral("FileSave"))->isEnabled());
}

// A control standing in for a web view: it records the commands handed on to it.
struct FakeControl {
    explicit FakeControl(QWidget *parent) : widget(new QWidget(parent)), inner(new QWidget(widget))
    {
        widget->setObjectName(QStringLiteral("fakeControl"));
        inner->setFocusPolicy(Qt::StrongFocus);
        for (const char *name : {"EditClear", "EditCopy", "EditCut", "EditPaste", "EditSelectAll"})
            registerControlMenuHandler(widget, s(name), [this, n = s(name)] {
                received << n;
                return n != QLatin1String("EditClear");
            });
    }
    QWidget *widget;
    QWidget *inner; // takes the focus, as a web view's focus proxy does
    QStringList received;
};

TEST_F(WindowTest, ADeclinedCommandGoesOnToTheFocusedControl)
{
    winMain &w = openWindow();
    FakeControl fake(w.centralWidget());
    fake.inner->setFocus();
    ASSERT_EQ(w.focusWidget(), fake.inner);

    w.setMenuAction(QStringLiteral("EditCopy"), [] { return false; });
    w.setMenuAction(QStringLiteral("EditCut"), [] { return true; });
    EXPECT_TRUE(dispatchMenuCommand(w, QStringLiteral("EditCopy")));
    EXPECT_EQ(fake.received, QStringList{QStringLiteral("EditCopy")});
    EXPECT_TRUE(dispatchMenuCommand(w, QStringLiteral("EditCut")));
    EXPECT_EQ(fake.received, QStringList{QStringLiteral("EditCopy")}) << "an accepted command ends there";

    // A command the window does not have goes to the focused control as well; its answer is the result.
    fake.received.clear();
    w.setMenuAction(QStringLiteral("EditClear"), [] { return false; });
    EXPECT_FALSE(dispatchMenuCommand(w, QStringLiteral("EditClear")));
    EXPECT_EQ(fake.received, QStringList{QStringLiteral("EditClear")});

    // Without the focus, the control receives nothing.
    fake.received.clear();
    w.ScintillaControlMBS1()->setFocus();
    EXPECT_FALSE(dispatchMenuCommand(w, QStringLiteral("EditCopy")));
    EXPECT_TRUE(fake.received.isEmpty());
}

// The Edit commands on the visual and preview tabs, with the web views' own handlers replaced by fakes.
TEST_F(WindowTest, EditCommandsHandOnToTheVisualViewOnlyForCutCopyPaste)
{
    winMain &w = openSavedWindow(QStringLiteral("<p>page</p>"));
    QStringList visualReceived, previewReceived;
    for (const char *name : {"EditClear", "EditCopy", "EditCut", "EditPaste", "EditSelectAll"}) {
        registerControlMenuHandler(w.HTMLViewerWYSIWYG(), s(name), [&, n = s(name)] {
            visualReceived << n;
            return true;
        });
        registerControlMenuHandler(w.HTMLViewer1(), s(name), [&, n = s(name)] {
            previewReceived << n;
            return true;
        });
    }
    const QString text = w.ScintillaControlMBS1()->documentText();

    // Visual tab: Cut, Copy and Paste give the view the focus and reach its own handling; Undo, Delete and
    // Select All run in the page and end there.
    w.tabPane()->setSelectedIndex(1);
    w.PagePanel1()->setCurrentIndex(1);
    for (const char *name : {"EditCopy", "EditCut", "EditPaste"}) {
        w.ScintillaControlMBS1()->setFocus();
        EXPECT_FALSE(w.runMenuAction(s(name))) << name;
        EXPECT_TRUE(w.HTMLViewerWYSIWYG()->isAncestorOf(w.focusWidget()) || w.focusWidget() == w.HTMLViewerWYSIWYG())
            << name;
        EXPECT_TRUE(dispatchMenuCommand(w, s(name)));
    }
    for (const char *name : {"EditUndo", "EditClear", "EditSelectAll"})
        EXPECT_TRUE(dispatchMenuCommand(w, s(name))) << name;
    EXPECT_EQ(visualReceived,
              (QStringList{QStringLiteral("EditCopy"), QStringLiteral("EditCut"), QStringLiteral("EditPaste")}));

    // Preview tab: every Edit command does nothing and answers true, even with the focus in the preview.
    w.tabPane()->setSelectedIndex(2);
    w.PagePanel1()->setCurrentIndex(2);
    w.HTMLViewer1()->setFocus();
    for (const char *name : {"EditUndo", "EditCut", "EditCopy", "EditPaste", "EditClear", "EditSelectAll"})
        EXPECT_TRUE(dispatchMenuCommand(w, s(name))) << name;
    EXPECT_TRUE(previewReceived.isEmpty());
    EXPECT_EQ(w.ScintillaControlMBS1()->documentText(), text);
}

TEST_F(WindowTest, EveryShortcutPressedInTheEditorReachesItsCommand)
{
    winMain &w = openWindow();
    SourceEditor *editor = focusEditor(w);
    ASSERT_NE(editor, nullptr);
    const QString text = editor->documentText();

    QStringList *ran = recordAllCommands(w);
    int withShortcut = 0;
    for (const Row &r : kMenuTable) {
        if (!*r.shortcut)
            continue;
        ++withShortcut;
        ran->clear();
        EXPECT_TRUE(pressKey(editor, QKeySequence(s(r.shortcut)))) << r.shortcut;
        EXPECT_EQ(*ran, QStringList{s(r.command)}) << r.shortcut;
    }
    EXPECT_EQ(withShortcut, 15);
    EXPECT_EQ(editor->documentText(), text) << "the editor acted on none of the keys itself";

    // A key no menu item carries stays with the editor: Ctrl+D duplicates the line.
    ran->clear();
    EXPECT_FALSE(pressKey(editor, QKeySequence(QStringLiteral("Ctrl+D"))));
    EXPECT_TRUE(ran->isEmpty());
    EXPECT_NE(editor->documentText(), text);

    // Ctrl+Y is Beautify CSS's; the editor's Redo still has a key: Ctrl+Shift+Z makes the undone duplicate again.
    const QString duplicated = editor->documentText();
    editor->undo();
    ASSERT_EQ(editor->documentText(), text);
    EXPECT_FALSE(pressKey(editor, QKeySequence(QStringLiteral("Ctrl+Shift+Z"))));
    EXPECT_TRUE(ran->isEmpty());
    EXPECT_EQ(editor->documentText(), duplicated);
}

// File and Format share the letter F: Alt+F opens File whenever no menu is open, also after a menu was
// left with Escape, so a keyboard Save (Alt+F, Down, Down, Return) saves every time; the other letters open
// their own menus.
TEST_F(WindowTest, AltFOpensFileWheneverNoMenuIsOpen)
{
    winMain &w = openWindow();
    SourceEditor *editor = focusEditor(w);
    ASSERT_NE(editor, nullptr);
    QStringList *ran = recordAllCommands(w);
    MainMenuBar *bar = w.mainMenuBar();
    // Laid out, as a shown bar is: it takes the letters of its menus once it knows where they stand.
    ASSERT_FALSE(bar->actionGeometry(bar->menu(QStringLiteral("FileMenu"))->menuAction()).isEmpty());
    // A key as the system hands it to the window (to the open menu's, else the main window's), which
    // delivers it as a real key is: through the shortcuts, to the focused control.
    const auto press = [&](int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget *to = QApplication::activePopupWidget() ? QApplication::activePopupWidget() : &w;
        ASSERT_NE(to->windowHandle(), nullptr);
        QTest::keyClick(to->windowHandle(), Qt::Key(k), modifiers);
    };
    const auto openMenu = [] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        press(Qt::Key_F, Qt::AltModifier);
        ASSERT_TRUE(waitUntil([&] { return openMenu() != nullptr; }));
        EXPECT_EQ(openMenu(), bar->menu(QStringLiteral("FileMenu")));
        press(Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return openMenu() == nullptr; }));
        // Escape leaves the bar with the keys, where F alone opens File too.
        if (QApplication::focusWidget() == bar) {
            press(Qt::Key_F);
            ASSERT_TRUE(waitUntil([&] { return openMenu() != nullptr; }));
            EXPECT_EQ(openMenu(), bar->menu(QStringLiteral("FileMenu")));
            press(Qt::Key_Escape);
            ASSERT_TRUE(waitUntil([&] { return openMenu() == nullptr; }));
        }
        // A second Escape gives the keys back to the editor.
        press(Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == editor; }));
    }
    for (int save = 0; save < 3; ++save) {
        SCOPED_TRACE(save);
        ran->clear();
        press(Qt::Key_F, Qt::AltModifier);
        ASSERT_TRUE(waitUntil([&] { return openMenu() != nullptr; }));
        press(Qt::Key_Down);
        press(Qt::Key_Down);
        press(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return !ran->isEmpty(); }));
        EXPECT_EQ(*ran, QStringList{QStringLiteral("FileSave")});
        ASSERT_TRUE(waitUntil([&] { return openMenu() == nullptr; }));
    }
    // Another menu's letter opens that menu.
    press(Qt::Key_E, Qt::AltModifier);
    ASSERT_TRUE(waitUntil([&] { return openMenu() != nullptr; }));
    EXPECT_EQ(openMenu(), bar->menu(QStringLiteral("EditMenu")));
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return openMenu() == nullptr; }));
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == editor; }));

    // A window of the program's own closed by Escape gives the keys back to the main window: Alt+F opens
    // File there, and the keys of a keyboard Save reach the menu, not the text.
    const QString text = editor->text();
    const std::pair<const char *, QWidget *(*)(winMain &)> windows[] = {
        {"find",
         [](winMain &m) -> QWidget * {
             ShowFind(m);
             return m.myFindWindow;
         }},
        {"about",
         [](winMain &m) -> QWidget * {
             HelpAbout_Action(m);
             return winAbout::instance();
         }},
        {"licence",
         [](winMain &m) -> QWidget * {
             HelpLicenseAgreement_Action(m);
             return winLicense::instance();
         }},
    };
    for (const auto &[name, open] : windows) {
        SCOPED_TRACE(name);
        // The find window goes once it is closed.
        const QPointer<QWidget> other = open(w);
        ASSERT_NE(other, nullptr);
        ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == other; }));
        QTest::keyClick(other->windowHandle(), Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return !other || !other->isVisible(); }));
        ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &w; }));
        ran->clear();
        press(Qt::Key_F, Qt::AltModifier);
        ASSERT_TRUE(waitUntil([&] { return openMenu() != nullptr; }));
        EXPECT_EQ(openMenu(), bar->menu(QStringLiteral("FileMenu")));
        press(Qt::Key_Down);
        press(Qt::Key_Down);
        press(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return !ran->isEmpty(); }));
        EXPECT_EQ(*ran, QStringList{QStringLiteral("FileSave")});
        EXPECT_EQ(editor->text(), text);
    }
}

} // namespace
