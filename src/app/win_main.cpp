/*
 * Runs the main window as a frame that knows its parts by name alone. The registered Assembly
 * furnishes it during construction, then gets called at the first show, at each close and at
 * destruction. Controls, event handlers and menu actions live in three hashes keyed by name;
 * binding fills them and emits a change signal, and invoking looks a name up and runs a copy under
 * guarded(). The Assembly therefore has to be registered before the window is constructed, or
 * nothing is furnished.
 */
#include "app/win_main.h"

#include "app/main_menu_bar.h"
#include "platform/errors.h"
#include "platform/prompts.h"
#include "platform/source_editor.h"
#include "platform/tab_bar.h"
#include "platform/web_view.h"

#include <QCloseEvent>
#include <QShowEvent>

namespace {
winMain::Assembly &assembly()
{
    // A function-local static is built at first use, so registration does not depend on the order
    // in which other static objects are initialised.
    static winMain::Assembly a;
    return a;
}
} // namespace

void winMain::setAssembly(Assembly a)
{
    // Furnish is read once, in the constructor, while the other three steps are looked up when
    // they run, so a replacement set later still changes those for an existing window.
    assembly() = std::move(a);
}

winMain::winMain() : QMainWindow(nullptr)
{
    setObjectName(QStringLiteral("winMain"));
    Prompts::setMainWindow(this);

    // Window properties: one background colour for light and dark appearance alike.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xEF, 0xEF, 0xEF));
    setPalette(pal);
    setAutoFillBackground(true);
    setMenuBar(MainMenuBar::instance());
    resize(1120, 600);
    setMinimumSize(1120, 600);
    setMaximumSize(32000, 32000);

    // Comes last in the constructor, so the menu bar is already in place when the subsystems look
    // up items and bind their actions.
    if (assembly().furnish)
        assembly().furnish(*this);
}

winMain::~winMain()
{
    // Members are destroyed only after this body ends, so the callback can still use the document,
    // the temporary pages and the bindings.
    if (assembly().leave)
        assembly().leave(*this);
}

void winMain::holdViewState(ViewState state)
{
    // The page accessors dereference these pointers unchecked, so furnishing has to call this
    // before anything asks for a page.
    m_visualTempPage = std::move(state.visualTempPage);
    m_previewTempPage = std::move(state.previewTempPage);
}

QWidget *winMain::control(const QString &name) const
{
    // The hash holds QPointers: a control that has been deleted answers nullptr, just like a name
    // that was never added.
    return m_controls.value(name).data();
}

void winMain::throwMissingControl(const QString &name)
{
    throw AppError(QStringLiteral("The control %1 is missing.").arg(name));
}

SourceEditor &winMain::sourceEditor() const
{
    return requiredControl<SourceEditor>(QStringLiteral("ScintillaControlMBS1"));
}

WebView &winMain::visualView() const
{
    return requiredControl<WebView>(QStringLiteral("HTMLViewerWYSIWYG"));
}

WebView &winMain::previewView() const
{
    return requiredControl<WebView>(QStringLiteral("HTMLViewer1"));
}

TabBar &winMain::tabs() const
{
    return requiredControl<TabBar>(QStringLiteral("tabPane"));
}

TabBar *winMain::tabPane() const
{
    return controlAs<TabBar>(QStringLiteral("tabPane"));
}

QStackedWidget *winMain::PagePanel1() const
{
    return controlAs<QStackedWidget>(QStringLiteral("PagePanel1"));
}

SourceEditor *winMain::ScintillaControlMBS1() const
{
    return controlAs<SourceEditor>(QStringLiteral("ScintillaControlMBS1"));
}

WebView *winMain::HTMLViewerWYSIWYG() const
{
    return controlAs<WebView>(QStringLiteral("HTMLViewerWYSIWYG"));
}

WebView *winMain::HTMLViewer1() const
{
    return controlAs<WebView>(QStringLiteral("HTMLViewer1"));
}

MainMenuBar *winMain::mainMenuBar() const
{
    // Null when the installed bar is of another class, which is why menuItem() checks before using
    // it.
    return qobject_cast<MainMenuBar *>(menuBar());
}

QAction *winMain::menuItem(const QString &name) const
{
    MainMenuBar *bar = mainMenuBar();
    return bar ? bar->item(name) : nullptr;
}

void winMain::addControl(QWidget *w)
{
    Q_ASSERT(!w->objectName().isEmpty());
    // A second control with the same object name takes the place of the first in lookups.
    m_controls.insert(w->objectName(), w);
}

// Wraps the command in the two-argument form, dropping the argument, so that both kinds of row are
// stored and run alike.
winMain::HandlerBinding::HandlerBinding(QAnyStringView name, std::function<void(winMain &)> command)
    : name(name.toString()), command([command](winMain &w, const QVariant &) { command(w); })
{
}

winMain::HandlerBinding::HandlerBinding(QAnyStringView name, std::function<void(winMain &, const QVariant &)> command)
    : name(name.toString()), command(std::move(command))
{
}

winMain::MenuActionBinding::MenuActionBinding(QAnyStringView name, std::function<bool(winMain &)> action)
    : name(name.toString()), action(std::move(action))
{
}

void winMain::bindHandlers(const std::vector<HandlerBinding> &bindings)
{
    // Each closure copies its command, so the table may be a temporary. A name bound before gets
    // the new command.
    for (const HandlerBinding &b : bindings)
        m_handlers.insert(b.name, [this, command = b.command](const QVariant &arg) { command(*this, arg); });
    // Sent once after the whole table is in, so listeners see the complete set of bindings.
    Q_EMIT handlersChanged();
}

void winMain::bindMenuActions(const std::vector<MenuActionBinding> &bindings)
{
    for (const MenuActionBinding &b : bindings)
        m_menuActions.insert(b.name, [this, action = b.action] { return action(*this); });
    Q_EMIT menuActionsChanged();
}

void winMain::setHandler(const QString &name, Handler handler)
{
    m_handlers.insert(name, std::move(handler));
    Q_EMIT handlersChanged();
}

void winMain::setHandler(const QString &name, const std::function<void()> &handler)
{
    setHandler(name, Handler([handler](const QVariant &) { handler(); }));
}

bool winMain::invokeHandler(const QString &name, const QVariant &arg)
{
    const auto it = m_handlers.constFind(name);
    if (it == m_handlers.constEnd())
        return false;
    const Handler handler = *it; // a copy: the handler may replace itself
    const QByteArray context = name.toUtf8();
    guarded(context.constData(), [&] { handler(arg); });
    return true;
}

void winMain::setMenuAction(const QString &itemName, MenuAction action)
{
    m_menuActions.insert(itemName, std::move(action));
    Q_EMIT menuActionsChanged();
}

bool winMain::runMenuAction(const QString &itemName)
{
    const auto it = m_menuActions.constFind(itemName);
    if (it == m_menuActions.constEnd())
        return false;
    // Copied for the same reason as in invokeHandler(): an action that rebinds items could
    // otherwise destroy the function while it runs.
    const MenuAction action = *it;
    // Stays false if the action throws before it returns a value.
    bool result = false;
    const QByteArray context = itemName.toUtf8();
    guarded(context.constData(), [&] { result = action(); });
    return result;
}

void winMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_opened) {
        // Set before the opening sequence runs, so a further show event, even one arriving during
        // that sequence, cannot start it again.
        m_opened = true;
        guarded("Event_Opening", [this] { Event_Opening(); });
    }
}

void winMain::closeEvent(QCloseEvent *event)
{
    bool mayClose = false;
    // A failing close check keeps the window, and the document, open.
    guarded("Event_Closing", [&] { mayClose = Event_Closing(); });
    if (mayClose)
        event->accept();
    else
        event->ignore();
}

void winMain::Event_Opening()
{
    if (assembly().opening)
        assembly().opening(*this);
}

bool winMain::Event_Closing()
{
    // Without a close check the window may close; the test also keeps an empty std::function from
    // being called, which would throw.
    return !assembly().mayClose || assembly().mayClose(*this);
}
