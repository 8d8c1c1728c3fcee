#pragma once

class winMain;

// Brings the preview in step with the editor's text. The preview runs the document's scripts, so it holds
// the document only while its tab is shown: there it shows the whole text (loadPreview); on another tab it
// is emptied, and the document's scripts stop, until the tab is shown again. False when the user cancelled
// the wait for the page (loadPreview): the preview then holds what it held before.
bool UpdatePreview(winMain &w);

// Shows the editor's whole text in the preview now, whichever tab is shown (printing the rendered page
// needs it), through a temporary page beside the document when the document has a file, so that its
// images and style sheets resolve. The page is made on a thread of its own while the window waits (Wait);
// false when the user cancelled that wait or the program is quitting, and nothing was loaded.
bool loadPreview(winMain &w);
