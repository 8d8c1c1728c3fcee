/*
 * Routes a command name first to the window's registered action, then outwards from the focused
 * control to the first one with a handler of that name. Handlers are kept in a child object of
 * each control, which registration creates on demand and dispatch looks up. The same name lookup
 * decides which menu items are available.
 */
#include "menus/menu_routing.h"

#include "app/main_menu_bar.h"
#include "app/win_main.h"
#include "platform/errors.h"
#include "platform/web_view.h"

#include <QHash>
#include <QObject>
#include <QWidget>

namespace {

// A control's menu handlers live in a child object, so they go with the control.
class ControlMenuHandlers : public QObject {
public:
    explicit ControlMenuHandlers(QObject *parent) : QObject(parent)
    {
        setObjectName(QStringLiteral("controlMenuHandlers"));
    }
    QHash<QString, ControlMenuHandler> handlers;
};

ControlMenuHandlers *handlersOf(const QWidget *control)
{
    // Direct children only: a deeper search would credit a parent with the handlers of a control
    // inside it.
    return control->findChild<ControlMenuHandlers *>(QStringLiteral("controlMenuHandlers"), Qt::FindDirectChildrenOnly);
}

} // namespace

void registerControlMenuHandler(QWidget *control, const QString &commandName, ControlMenuHandler handler)
{
    ControlMenuHandlers *h = handlersOf(control);
    if (!h)
        h = new ControlMenuHandlers(control);
    // A second registration under the same name replaces the first.
    h->handlers.insert(commandName, std::move(handler));
}

void registerWebViewMenuHandlers(WebView *view)
{
    // A handler that outlives the view finds this pointer null, does nothing and still answers
    // true.
    const QPointer<WebView> v(view);
    const auto pageAction = [v](QWebEnginePage::WebAction action) {
        return [v, action] {
            if (v)
                v->triggerPageAction(action);
            return true;
        };
    };
    // This entry is not redundant: it ends the search at the view, so no parent is offered the
    // command.
    registerControlMenuHandler(view, QStringLiteral("EditClear"), [] { return false; });
    registerControlMenuHandler(view, QStringLiteral("EditCopy"), pageAction(QWebEnginePage::Copy));
    registerControlMenuHandler(view, QStringLiteral("EditCut"), pageAction(QWebEnginePage::Cut));
    registerControlMenuHandler(view, QStringLiteral("EditPaste"), pageAction(QWebEnginePage::Paste));
    registerControlMenuHandler(view, QStringLiteral("EditSelectAll"), pageAction(QWebEnginePage::SelectAll));
}

QString resolveMenuCommand(const winMain &w, const QString &commandName)
{
    if (commandName.isEmpty())
        return {};
    if (w.hasMenuAction(commandName))
        return commandName;
    // An exact match has already won, so letter case matters only here: "editcopy" finds
    // "EditCopy".
    const QStringList names = w.menuActionNames();
    for (const QString &n : names)
        if (n.compare(commandName, Qt::CaseInsensitive) == 0)
            return n;
    return {};
}

bool dispatchMenuCommand(winMain &w, const QString &commandName)
{
    // The window's action runs under its registered spelling, while controls are searched below
    // for the name exactly as given.
    const QString registered = resolveMenuCommand(w, commandName);
    if (!registered.isEmpty() && w.runMenuAction(registered))
        return true;

    // Handed on: the focused control of the window (it keeps its focus child while the window is inactive).
    for (QWidget *c = w.focusWidget(); c && c != &w; c = c->parentWidget()) {
        ControlMenuHandlers *h = handlersOf(c);
        if (!h)
            continue;
        const auto it = h->handlers.constFind(commandName);
        if (it == h->handlers.constEnd())
            continue;
        // A copy, so the handler stays valid while it runs even if it registers a replacement for
        // itself.
        const ControlMenuHandler handler = *it;
        bool handled = false;
        // Held in a variable so that the bytes outlive the pointer handed to the guard.
        const QByteArray context = commandName.toUtf8();
        guarded(context.constData(), [&] { handled = handler(); });
        // The nearest handler's answer is final: even false does not pass the command on to the
        // parents.
        return handled;
    }
    return false;
}

void refreshMenuCommandAvailability(winMain &w)
{
    MainMenuBar *bar = w.mainMenuBar();
    if (!bar)
        return;
    for (const MenuEntry &e : MainMenuBar::entries()) {
        if (e.kind != MenuEntry::Kind::Item)
            continue;
        // Uses the same lookup as dispatch, so an item whose command differs only in letter case
        // is available too.
        bar->setCommandAvailable(QString::fromLatin1(e.name),
                                 !resolveMenuCommand(w, QString::fromLatin1(e.command)).isEmpty());
    }
}
