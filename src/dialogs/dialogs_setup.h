#pragma once

class winMain;

// Registers every dialog of the program with Prompts, so that Prompts::showDialog can show it. Called once
// at start-up, before the main window exists.
void setupDialogs();

// Binds the commands of every dialog folder (their buttons and menu items) on the main window. Called once
// by the main window, after its controls exist.
void setupDialogCommands(winMain &w);
