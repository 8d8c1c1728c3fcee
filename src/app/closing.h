#pragma once

class winMain;

// The close check: answers true when the window may close.
bool CloseDocumentCheck(winMain &w);
