#pragma once

class App;

// The start-up steps that come before the main window: the process-wide settings, DPI and appearance
// support, the file types, the application object with its version data and menu bar, the dialogs and the
// main window's assembly. Used by the program entry, the tests and the benchmarks.
namespace Startup {
// Every setting made for the whole process, before the application object exists: the web engine's sandbox
// as root, the Qt Quick renderer the web views draw through, the Preview's page scheme, the allocator's
// mapping of large blocks, the scaling policy and the application's names.
void prepareEnvironment();
// Builds the file types, sets the version data, installs the menu bar on app, registers the dialogs and
// gives the main window its assembly (src/startup/main_window.h), so that a window made from then on is
// the program's.
void earlyStartup(App &app);
// Hands the end signals to the event loop (src/startup/end_signals.h), takes the program's way out for a
// window close (src/lifecycle/closing.h), creates the main window (its opening sequence runs when it is
// first shown) and shows it.
void lateStartup();
} // namespace Startup
