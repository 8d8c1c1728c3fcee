#pragma once

#include "document/open_document.h"
#include "platform/single_window.h"

#include <QAction>
#include <QAnyStringView>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QStackedWidget>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class CustomButton;
class FindWindow;
class MainMenuBar;
class MarkdownDocument;
class SourceEditor;
class TabBar;
class TempPage;
class WebView;

// How a whole text came into the editor, for the views that follow it (winMain::documentReplaced).
enum class DocumentArrival {
    // The starter page of a new, never-saved document (start-up, New): the preview shows it as page
    // text, the visual view its initial editable page.
    StarterPage,
    // Any other whole text: a file opened (HTML, Markdown, the command line), the text tidied, converted
    // or formatted. The shown view shows it; a hidden preview lets go of the document it held.
    Document,
};

// The main window: the frame of the program. It holds the document's state and the controls, and wires
// their events and the menu items to the subsystems' code by name. The subsystems' behaviour lives in
// their own folders as functions taking the window; the frame knows none of them: the program's assembly
// (setAssembly) makes its controls, binds every subsystem and gives it its opening and its close check.
// The one main window: instance() creates it on first use, existingInstance() answers it if it exists.
class winMain : public QMainWindow, public SingleWindow<winMain> {
    Q_OBJECT
    friend class SingleWindow<winMain>;

public:
    ~winMain() override;

    // ---- what the program makes of the frame ----
    // The program's assembly of its window (src/startup/main_window.h), the one place that knows every
    // subsystem. Start-up registers it once, before the window is made; a window made without one is a
    // bare frame.
    struct Assembly {
        // As the window is made: the views' state it holds (holdViewState), its controls and every
        // subsystem's binding of its handlers and menu actions.
        std::function<void(winMain &)> furnish;
        // At the window's first show (Event_Opening): the opening sequence.
        std::function<void(winMain &)> opening;
        // At each close (Event_Closing): whether the window may close.
        std::function<bool(winMain &)> mayClose;
        // As the window goes, while its state is still there.
        std::function<void(winMain &)> leave;
    };
    static void setAssembly(Assembly assembly);

    // The views' state the window holds for its whole life, made by the assembly as it furnishes the
    // window: the frame holds it by name alone.
    struct ViewState {
        std::shared_ptr<TempPage> visualTempPage;
        std::shared_ptr<TempPage> previewTempPage;
    };
    void holdViewState(ViewState state);

    // ---- document state ----
    // The open document's file: its state, records and answers, owned and reset in one place.
    OpenDocument &openDocument() { return m_openDocument; }
    const OpenDocument &openDocument() const { return m_openDocument; }
    const DocumentState &document() const { return m_openDocument.state(); }
    // The temporary pages the visual view and the preview show (src/visual/temp_pages.h).
    TempPage &visualTempPage() { return *m_visualTempPage; }
    TempPage &previewTempPage() { return *m_previewTempPage; }
    QStringList AutoCompleteWords;
    QStringList conversionLog;
    qint64 lastTabIndex = 0;
    std::shared_ptr<MarkdownDocument> m; // the latest Markdown import
    QPointer<FindWindow> myFindWindow;   // the find window while it is open

    bool updatingPopupSelection() const { return mUpdatingPopupSelection; }
    void setUpdatingPopupSelection(bool on) { mUpdatingPopupSelection = on; }

    // ---- controls, found by name ----
    // The control of that name, or nullptr.
    QWidget *control(const QString &name) const;
    template <typename T> T *controlAs(const QString &name) const { return qobject_cast<T *>(control(name)); }
    // The control of that name and type; throws AppError ("The control ... is missing.") when there is none.
    template <typename T> T &requiredControl(const QString &name) const
    {
        T *c = controlAs<T>(name);
        if (!c)
            throwMissingControl(name);
        return *c;
    }
    // The controls that commands work on, each required as above.
    SourceEditor &sourceEditor() const;
    WebView &visualView() const;
    WebView &previewView() const;
    TabBar &tabs() const;
    // The same controls under their own names; nullptr when missing.
    TabBar *tabPane() const;
    QStackedWidget *PagePanel1() const;
    SourceEditor *ScintillaControlMBS1() const;
    WebView *HTMLViewerWYSIWYG() const;
    WebView *HTMLViewer1() const;
    QComboBox *popHeading() const { return controlAs<QComboBox>(QStringLiteral("popHeading")); }
    QComboBox *popFontSize() const { return controlAs<QComboBox>(QStringLiteral("popFontSize")); }
    QComboBox *popFontFamily() const { return controlAs<QComboBox>(QStringLiteral("popFontFamily")); }
    QComboBox *popWYSIWYGHeading() const { return controlAs<QComboBox>(QStringLiteral("popWYSIWYGHeading")); }
    QComboBox *popWYSIWYGFontSize() const { return controlAs<QComboBox>(QStringLiteral("popWYSIWYGFontSize")); }
    QComboBox *popWYSIWYGFontFamily() const { return controlAs<QComboBox>(QStringLiteral("popWYSIWYGFontFamily")); }

    // ---- menu items, found by name ----
    MainMenuBar *mainMenuBar() const;
    QAction *menuItem(const QString &name) const;
    QAction *FileSaveItem() const { return menuItem(QStringLiteral("FileSave")); }
    QAction *FileExportasPDF() const { return menuItem(QStringLiteral("FileExportasPDF")); }

    // ---- handlers, bound by name ----
    // Event handlers of controls ("btnBold_Pressed", "popHeading_SelectionChanged", "tabPane_SelectionChanged").
    // A popup's handler receives the selected row; a button's an invalid QVariant.
    using Handler = std::function<void(const QVariant &arg)>;

    // One row of a setup function's table of handlers: the handler's name and the command it runs, which
    // receives the window (and, for a popup, the selected row):
    //     w.bindHandlers({
    //         {"btnBold_Pressed", [](winMain &w) { ... }},
    //         {"popHeading_SelectionChanged", [](winMain &w, const QVariant &row) { ... }},
    //     });
    struct HandlerBinding {
        HandlerBinding(QAnyStringView name, std::function<void(winMain &)> command);
        HandlerBinding(QAnyStringView name, std::function<void(winMain &, const QVariant &arg)> command);
        QString name;
        std::function<void(winMain &, const QVariant &arg)> command;
    };
    // One row of a setup function's table of menu commands: the item's name and its action.
    //     w.bindMenuActions({{"FileNew", FileNew_Action}, {"FileLoad", FileLoad_Action}});
    struct MenuActionBinding {
        MenuActionBinding(QAnyStringView name, std::function<bool(winMain &)> action);
        QString name;
        std::function<bool(winMain &)> action;
    };
    // The one way the subsystems' setup functions bind their commands.
    void bindHandlers(const std::vector<HandlerBinding> &bindings);
    void bindMenuActions(const std::vector<MenuActionBinding> &bindings);

    // Binds or replaces one handler (tests put their own in place this way).
    void setHandler(const QString &name, Handler handler);
    void setHandler(const QString &name, const std::function<void()> &handler);
    bool hasHandler(const QString &name) const { return m_handlers.contains(name); }
    QStringList handlerNames() const { return m_handlers.keys(); }
    // Runs the handler (guarded); a name without a handler does nothing. Answers whether one ran.
    bool invokeHandler(const QString &name, const QVariant &arg = QVariant());

    // Menu actions by item name ("FileNew"); they answer true when the command was handled. A menu item
    // stays disabled until its action is bound.
    using MenuAction = std::function<bool()>;
    void setMenuAction(const QString &itemName, MenuAction action);
    bool hasMenuAction(const QString &itemName) const { return m_menuActions.contains(itemName); }
    // Runs the item's action (guarded). Answers its result; false without an action or after a failure.
    bool runMenuAction(const QString &itemName);
    QStringList menuActionNames() const { return m_menuActions.keys(); }

    // Called by the subsystem that builds controls: registers a control under its name (its objectName).
    void addControl(QWidget *w);

    // The window's two handled events.
    void Event_Opening();
    // Answers true when the window may close.
    bool Event_Closing();

Q_SIGNALS:
    void menuActionsChanged();
    // A handler was bound: a toolbar button stays disabled until its handler is bound.
    void handlersChanged();
    // The editor holds a different whole text now: the views catch up (src/visual/view_switching.cpp).
    // Every way a whole document arrives says so here, once it has arrived; the views are told nothing
    // else.
    void documentReplaced(DocumentArrival arrival);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    winMain();
    [[noreturn]] static void throwMissingControl(const QString &name);

    OpenDocument m_openDocument;
    std::shared_ptr<TempPage> m_visualTempPage;
    std::shared_ptr<TempPage> m_previewTempPage;
    bool mUpdatingPopupSelection = false;
    bool m_opened = false;
    QHash<QString, QPointer<QWidget>> m_controls;
    QHash<QString, Handler> m_handlers;
    QHash<QString, MenuAction> m_menuActions;
};
