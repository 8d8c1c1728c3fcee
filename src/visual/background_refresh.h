#pragma once

#include "visual/visual_scripts.h"

#include <QString>

class winMain;

// The declarations that give the visual page's body the document's background (see bodyStyleScript): the
// "background" shorthand first, then the colour, so that the colour is not reset by the shorthand. An
// empty, "none" or "transparent" value clears its property.
StyleDeclarations visualBackgroundDeclarations(const QString &colour, const QString &background);
// Carries the background colour and background of the document's body rule over to the page that the
// visual view holds, without reloading it.
void UpdateWYSIWYGBackground(winMain &w);
