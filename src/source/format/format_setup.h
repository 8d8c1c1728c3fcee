#pragma once

class winMain;

// Binds the Format menu's formatting, Tidy, indent and outdent commands.
void setupFormatCommands(winMain &w);
