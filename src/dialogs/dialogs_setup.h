#pragma once

// Registers every dialog of the program with Prompts, so that Prompts::showDialog can show it. Called once
// at start-up, before the main window exists.
void setupDialogs();
