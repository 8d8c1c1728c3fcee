#pragma once

#include <QString>
#include <functional>
#include <optional>

class winMain;

// File > Load: with unsaved changes asks first (save, don't save, cancel; Cancel changes nothing), then
// removes the temporary pages of the open document's folder, asks for a file and opens it.
// A ".md" file (any letter case) is converted to an HTML page; any other file goes into the editor as its
// text. Answers true: the command is handled, whatever its outcome.
bool FileLoad_Action(winMain &w);

// Opens an HTML file (an absolute path) as the document: its text, read whole (a file that cannot be read
// throws and leaves the open document as it was), goes into the editor, the document is bound to it and
// the shown view follows; the previous page's edits are not copied back.
void openHtml(winMain &w, const QString &path);

// Converts a Markdown text and puts the page into the source editor (converted to HTML5 and formatted
// there) and into both web views. Answers false, after "Failed to process data", when the conversion
// fails, after "Error converting Markdown: " and the reason when its run fails (the library crashed), and
// silently when the user cancelled the run; nothing has changed then. A failure of a later step leaves the
// editor as it was and is thrown on.
bool LoadMarkdown(winMain &w, const QString &markdown);

// The page made from converted Markdown: "<html>", "<head>", the style blocks, "</head>", "<body>", the
// body HTML and "</body>", joined by CR LF.
QString markdownPageText(const QString &css, const QString &body);

// Runs steps that replace the editor's text. If one of them throws, the editor's text (and the record of
// the previous tab, when the tab did not change) is put back before the failure goes on to the caller.
void runRestoringDocumentOnFailure(winMain &w, const std::function<void()> &steps);
