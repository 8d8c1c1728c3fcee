#pragma once

#include <QString>

class winMain;

// Configures the source editor for HTML: the styles at the saved font size, margins, folding markers,
// indicators, markers, selection and caret, and the autocompletion options; then it sets the editor's
// status text, and last gives the editor its colouring, the "hypertext" lexer with its keyword sets and
// properties (which a text with a long line shows as plain text: SourceEditor::setColouring). Every run applies every
// setting again and appends the three word lists to the window's autocompletion words once more. It
// never changes the editor's text, selection or caret. A failing step ends the run at once: the settings
// made so far stay and the failure (AppError when the editor is missing) reaches the caller.
void SetupHTML5(winMain &w);

// Appends each space-separated word of words to the window's autocompletion words, in order. Empty
// pieces (after a final space, between two spaces) are not words and are skipped.
void AddWordsForAutoComplete(winMain &w, const QString &words);

// The three word lists the set-up gives the lexer (keyword sets 0, 1 and 2) and the autocompletion
// words: each word followed by one space.
const char *htmlWordList();
const char *javaScriptWordList();
const char *cssWordList();

// The status text a complete set-up leaves in the editor.
QString html5SetupStatusText();
