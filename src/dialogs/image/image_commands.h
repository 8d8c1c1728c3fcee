#pragma once

#include "dialogs/image/image_markup.h"

#include <QString>

class winMain;

// The image commands of both toolbars and the source toolbar's background image.

// The image the user works on, by the view shown: the image tag around the source caret or the one the
// source selection begins with, the image the visual page's selection holds, or (preview) none.
ImageInfo GetExistingImageInfo(winMain &w);

// The three source edits: each replaces its span as one undo step, leaves the caret after what it put in
// (at the span's start for a removal) with nothing selected and gives the editor the focus.
void RemoveImageRange(winMain &w, qint64 startPos, qint64 endPos);
// An image at a caret inside a tag goes just after the tag.
void InsertImageAtCaret(winMain &w, const QString &markup);
void ReplaceImageRange(winMain &w, qint64 startPos, qint64 endPos, const QString &markup);

// Source toolbar "Img": inserts an image at the caret, or edits or removes the image tag (with the link
// that wraps exactly it) around the caret.
void btnImage_Pressed(winMain &w);
// Source toolbar "BG IMG": asks for the address, repeat and position and sets the body's background.
void btnBGImage_Pressed(winMain &w);
// Visual toolbar "Img": inserts an image at the selection, or edits or removes the selected image.
void btnWYSIWYGImage_Pressed(winMain &w);
// Visual toolbar "BG Img": inserts an image (alignment as an align attribute) at the selection.
void btnWYSIWYGBGImage_Pressed(winMain &w);

// Binds the four buttons.
void setupImageCommands(winMain &w);
