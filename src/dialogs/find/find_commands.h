#pragma once

class winMain;

// Binds Edit > Find to the main window's find window.
void setupFindWindow(winMain &w);

// Edit > Find: shows the main window's find window; answers true.
bool EditFind_Action(winMain &w);
// Shows the main window's find window, creating it when there is none; a window already open is restored,
// raised and given the keyboard, as the user left it.
void ShowFind(winMain &w);
