#pragma once

class winMain;

// The Video buttons of the source and visual toolbars, and the editing of a video element in the source.

// Source toolbar, Video: asks the video dialog, then inserts its element and a CR LF at the caret (a
// selection stays after it, the caret lands after the CR LF) as one undo step and refreshes the title.
void btnVideo_Pressed(winMain &w);
// Visual toolbar, Video: asks the same, then has the page insert the element as one line at its selection,
// inside the block the caret stands in (the page is marked changed), and gives the visual view the focus.
void btnWYSIWYGVideo_Pressed(winMain &w);

// Opens the video dialog on the <video> element at the source editor's caret, filled from its attributes,
// and puts the dialog's markup in place of exactly that element; the caret lands after its "</video>". In
// the source view only; no command reaches it yet.
void EditExistingVideo(winMain &w);

// Binds the two buttons.
void setupVideoCommands(winMain &w);
