#pragma once

class winMain;

// Creates the main window's controls, each registered under its name, and binds their events to the
// window's handlers by name.
void createControls(winMain &w);
// The opening sequence's sizing of the three views, so that their bottom edges meet the window's.
void applyOpeningViewHeights(winMain &w);
