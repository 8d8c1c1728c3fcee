#pragma once

class winMain;

// Binds the menu items to the window's commands: Edit, Editor and Help commands and the menu routing.
void setupMenus(winMain &w);
