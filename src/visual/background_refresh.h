#pragma once

#include <QString>

class winMain;

// The script that gives the visual page's body the document's background: the "background" shorthand
// first, then the colour, so that the colour is not reset by the shorthand. An empty, "none" or
// "transparent" value clears its property.
QString visualBackgroundScript(const QString &colour, const QString &background);
// Carries the background colour and background of the document's body rule over to the page that the
// visual view holds, without reloading it.
void UpdateWYSIWYGBackground(winMain &w);
