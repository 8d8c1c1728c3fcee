#pragma once

class winMain;

// Binds the document commands: New, Load, Save, Save As.
void setupLifecycle(winMain &w);
