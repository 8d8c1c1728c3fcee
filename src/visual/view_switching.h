#pragma once

class winMain;

// Binds the tab bar's selection handler.
void setupViewSwitching(winMain &w);
