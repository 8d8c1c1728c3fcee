#pragma once

class winMain;
struct ConversionMeasurement;

// The Format menu's HTML5 conversion commands, on the source editor's whole text. Both work only on the
// Edit tab (elsewhere they say so), convert, and after a change put the caret at the start, focus the
// editor and show the conversion summary. A failed conversion shows "Error converting to HTML5: " and
// the reason. The summary's first line says what the program's engine drew of the page before and after
// the conversion (measured with a progress that can be cancelled). The Tidy All variant then formats the
// document once, one Undo taking back both. Both answer true.
bool FormatConvertHTML5_Action(winMain &w);
bool FormatConverttoHTML5TidyAll_Action(winMain &w);

// Converts the source editor's text to HTML5 and formats it twice, without a conversion summary. Selects
// the Edit tab first when another tab is shown; a blank document shows "No content to convert.". Runs
// after a Markdown file is opened.
void ConverttoHTML5TidyAll(winMain &w);

// Shows the window's conversion log in one message box, under what the measurement found.
void ShowConversionSummary(winMain &w, const ConversionMeasurement &measured);

// Clears the editor's indicators and sets its status text to what the document's structure lacks.
void ValidateHTML5Syntax(winMain &w);
