#pragma once

#include "source/format/tidy_wrapper.h"

#include <QString>
#include <QStringList>

class SourceEditor;
class winMain;

// The Format menu's commands and the window's block-aware indent and outdent, on the source editor.

// The texts of the page's style sheets, as the formatters read them: its style elements and the local
// sheets it links to and imports, in cascade order (pageStyleSheets), read beside documentFile; without a
// file, the style elements alone.
QStringList pageSheetTexts(const QString &text, const QString &documentFile);

// TidyHTML with the page's sheets (pageSheetTexts).
QString tidyPage(const QString &text, const QString &documentFile);

// The three engines in turn: BeautifyEmbeddedCSS, BeautifyEmbeddedJavaScript, TidyHTML with the page's sheets.
QString formatPage(const QString &text, const QString &documentFile);
// The same with the page's style elements alone.
QString formatAll(const QString &text);

// The four engine commands work only on the source tab (another tab shows why and changes nothing).
// They write the result back as one undo step when it differs from the text, letter case ignored; Tidy
// HTML and Format All then put the caret at the start. A failure shows the command's error prefix and
// the message. All answer true.
bool FormatBeautifyCSS_Action(winMain &w);
bool FormatBeautifyJS_Action(winMain &w);
bool FormatTidyHTML_Action(winMain &w);
bool FormatTidyAll_Action(winMain &w);

// "Tidy (with Tidy)", on any tab: HTML Tidy over the source text, then Tidy's report. On the visual tab
// the page's edits are first copied into the source, and afterwards the visual view shows the tidied
// document.
bool FormatTidy_Action(winMain &w);
// Runs HTML Tidy over the editor's text (its charset declared as Save will write it: see runHtmlTidy),
// writes the output back (never an empty one) as one undo step and shows Tidy's report with what happened
// to the document (tidyReportMessage). A run that fails (the library crashed, its helper process failed)
// shows "Error running Tidy: " and the reason, one the user cancelled nothing; the document, its selection
// and its undo history then stay as they were.
void TidyScintillaContent(winMain &w, SourceEditor *editor);
// The second half of that: puts a Tidy run's output into the editor unless it is empty, reloads the
// visual view from it when that view is shown, and shows the report.
void applyTidyResult(winMain &w, SourceEditor *editor, const HtmlTidyResult &result);

// What a Tidy run did to the document.
enum class TidyOutcome { Replaced, Unchanged, NoOutput };
// The report box's text: Tidy's report, then a line that says what happened to the document (its text
// alone when the report is empty).
QString tidyReportMessage(const QString &report, TidyOutcome outcome);

// Indent and outdent of the lines the selection touches, on the source tab only (elsewhere nothing
// happens). Each rewrites the text once, as one undo step, and then sets the selection.
bool FormatIndentHTML_Action(winMain &w);
bool FormatOutdentHTML_Action(winMain &w);

// The block-aware indent and outdent of the selection, or of the caret's line.
void IndentLines(winMain &w);
void OutdentLines(winMain &w);
// Replaces the editor's text from start up to end with newText (one undo step); the caret goes after it.
void ReplaceSelection(winMain &w, qint64 start, qint64 end, const QString &newText);

// The formatting after an HTML5 conversion: one pass runs formatAll over the editor's text and, when the
// result differs (letter case ignored), writes it back, puts the caret at the start and focuses the editor.
// A failing pass shows "Error formatting document: " and the message. After a Markdown file is opened the
// pass runs twice.
void formatDocumentPass(winMain &w);
void formatDocumentTwice(winMain &w);
