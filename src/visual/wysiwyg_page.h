#pragma once

class winMain;

// Loads the initial editable page into the visual view.
void InitializeWYSIWYG(winMain &w);
