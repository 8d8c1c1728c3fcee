#pragma once

#include "app/win_main.h"

// The program's main window: the frame (src/app/win_main.h) made the program's by every subsystem. This
// is the one place that knows them all; start-up registers it with the frame (winMain::setAssembly)
// before the window is made.
//
// As the window is made: the views' temporary pages, the short title, the
// controls, then each subsystem's setup function, which binds its handlers and menu actions by name. At
// its first show, the opening sequence: the views' heights, the editor's set-up, the starter page, the
// file named on the command line, Export as PDF disabled, the title, the window maximised. At a close,
// the close check (src/lifecycle/closing.h). As it goes, the temporary pages it wrote.
winMain::Assembly mainWindowAssembly();
