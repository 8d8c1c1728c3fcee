#pragma once

class winMain;

// Registers the HTML5 conversion, export and printing commands of the File and Format menus.
void setupHtmlCommands(winMain &w);
