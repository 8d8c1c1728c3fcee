#pragma once

#include <QString>
#include <functional>

class QWidget;
class WebView;
class winMain;

// How a chosen menu item reaches the program. The main window's command registered for the item comes
// first; when it answers false (or there is none) the command is offered to the control holding the
// keyboard focus, or the nearest of its parents, that registered a handler under the same name. Only the
// two web views register such handlers.

// A control's own handler of a menu command; answers whether it handled the command.
using ControlMenuHandler = std::function<bool()>;
void registerControlMenuHandler(QWidget *control, const QString &commandName, ControlMenuHandler handler);
// The web view's own Delete (which does nothing and declines), Copy, Cut, Paste and Select All.
void registerWebViewMenuHandlers(WebView *view);

// The name under which the window holds the command for commandName: the same name, else one that differs
// only in letter case; empty when there is none.
QString resolveMenuCommand(const winMain &w, const QString &commandName);

// Runs a menu command as described above. Answers whether some handler answered true.
bool dispatchMenuCommand(winMain &w, const QString &commandName);

// Opens the gate of every command item whose command is registered in w and closes the others.
void refreshMenuCommandAvailability(winMain &w);
