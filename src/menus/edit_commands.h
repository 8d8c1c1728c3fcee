#pragma once

class winMain;

// The Edit menu's commands. Each acts on the view that is shown: the source editor on the source tab, the
// visual view on the visual tab, nothing on the preview. Each answers true, except Cut, Copy and Paste on
// the visual tab: they give the visual view the focus and answer false, so that the command goes on to
// the visual view's own handling.
bool EditUndo_Action(winMain &w);
bool EditCut_Action(winMain &w);
bool EditCopy_Action(winMain &w);
bool EditPaste_Action(winMain &w);
bool EditClear_Action(winMain &w);
bool EditSelectAll_Action(winMain &w);
