#pragma once

class winMain;

// Binds the source toolbar's buttons and popups to the source formatting commands.
void setupSourceCommands(winMain &w);
