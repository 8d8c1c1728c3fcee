#pragma once

class winMain;

// Converts the source editor's text to HTML5 and formats it, without a conversion summary. Selects the
// Edit tab first when another tab is shown; a blank document shows "No content to convert.".
void ConverttoHTML5TidyAll(winMain &w);
