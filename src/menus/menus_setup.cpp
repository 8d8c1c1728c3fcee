#include "menus/menus_setup.h"

#include "app/main_menu_bar.h"
#include "app/win_main.h"
#include "dialogs/about/about_window.h"
#include "dialogs/license/license_window.h"
#include "menus/edit_commands.h"
#include "menus/help_commands.h"
#include "menus/menu_routing.h"
#include "platform/errors.h"
#include "platform/source_editor.h"
#include "platform/web_view.h"
#include "source/font_size.h"

#include <QKeySequence>
#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

namespace {

// Each item reaches its command by name; Exit closes the window, so the unsaved-change check always runs.
void connectItems(winMain &w, MainMenuBar *bar)
{
    for (const MenuEntry &e : MainMenuBar::entries()) {
        QAction *item = bar->item(QString::fromLatin1(e.name));
        if (e.kind == MenuEntry::Kind::Quit) {
            QObject::connect(item, &QAction::triggered, &w, [&w] { w.close(); });
        } else if (e.kind == MenuEntry::Kind::Item) {
            const QString command = QString::fromLatin1(e.command);
            QObject::connect(item, &QAction::triggered, &w, [&w, command] {
                guarded(command.toUtf8().constData(), [&] { dispatchMenuCommand(w, command); });
            });
        }
    }
}

// The source editor binds many keys itself and would take them before the menu: the menu owns its keys.
void releaseMenuKeysFromEditor(winMain &w)
{
    SourceEditor *editor = w.ScintillaControlMBS1();
    if (!editor)
        return;
    for (const MenuEntry &e : MainMenuBar::entries()) {
        const QKeySequence key(QString::fromLatin1(e.shortcut), QKeySequence::PortableText);
        if (!key.isEmpty())
            editor->releaseKey(key[0].toCombined());
    }
    // The editor's Redo had Ctrl+Y alone, which Beautify CSS takes: it keeps the other usual Redo key, the
    // one the WYSIWYG tab answers too, unless a menu item carries that one as well.
    QsciCommand *redo = editor->standardCommands()->find(QsciCommand::Redo);
    const int otherRedoKey = QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z).toCombined();
    if (redo && redo->key() == 0 && redo->alternateKey() == 0 && !editor->standardCommands()->boundTo(otherRedoKey))
        redo->setKey(otherRedoKey);
}

} // namespace

void setupMenus(winMain &w)
{
    MainMenuBar *bar = w.mainMenuBar();
    if (!bar)
        return;
    w.bindMenuActions({
        {"EditClear", EditClear_Action},
        {"EditCopy", EditCopy_Action},
        {"EditCut", EditCut_Action},
        {"EditorFontSize", EditorFontSize_Action},
        {"EditPaste", EditPaste_Action},
        {"EditSelectAll", EditSelectAll_Action},
        {"EditUndo", EditUndo_Action},
        {"HelpAbout", HelpAbout_Action},
        {"HelpLicenseAgreement", HelpLicenseAgreement_Action},
        {"HelpUserDocumentation", HelpUserDocumentation_Action},
    });
    connectItems(w, bar);
    releaseMenuKeysFromEditor(w);
    for (WebView *view : {w.HTMLViewerWYSIWYG(), w.HTMLViewer1()})
        if (view)
            registerWebViewMenuHandlers(view);

    // Items whose command is not registered stay disabled; others register theirs after this.
    refreshMenuCommandAvailability(w);
    QObject::connect(&w, &winMain::menuActionsChanged, &w, [&w] { refreshMenuCommandAvailability(w); });

    // The About and licence windows belong to the main window's session: they go when it goes, so no
    // hidden or stray window keeps the program running.
    QObject::connect(&w, &QObject::destroyed, [] {
        if (winLicense *license = winLicense::existingInstance())
            license->close();
        if (winAbout *about = winAbout::existingInstance()) {
            about->close();
            delete about;
        }
    });
}
