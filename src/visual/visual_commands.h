#pragma once

class winMain;

// Binds the visual toolbar's buttons and popups to the commands that run in the page.
void setupVisualCommands(winMain &w);
