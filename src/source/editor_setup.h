#pragma once

#include <QString>

class winMain;

// Configures the source editor for HTML. It never changes the editor's text.
void SetupHTML5(winMain &w);
// Appends each blank-separated piece of words to the window's autocompletion words.
void AddWordsForAutoComplete(winMain &w, const QString &words);
