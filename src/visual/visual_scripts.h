#pragma once

#include <QColor>
#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <utility>

// The scripts that the visual toolbar runs in the visual view's page: calls of the page scripts in
// resources/scripts/ (platform/page_scripts.h), with what they work on as their arguments. Each is an
// expression: it runs as a script of its own (the web view gives it its own function scope, so its names
// never become globals of the page and never meet the document's own; see runVisualCommand), and it is
// what markChangedScript wraps.

// Body style declarations, [property, value], in their order.
using StyleDeclarations = QList<std::pair<QString, QString>>;

// Prepares text to stand between single quotes in a script written by hand: backslashes doubled, quotes
// escaped, line feeds and carriage returns written as \n and \r (the text keeps its line breaks), tabs as
// one blank. The program's own scripts take their text as arguments; the tests write scripts this way.
QString EscapeForJavaScript(const QString &text);
// Text a command hands to the page (markup, a placeholder, a link's or a style's values), as the page gets
// it: each tab one blank, as EscapeForJavaScript writes it; line breaks stay.
QString tabsAsBlanks(const QString &text);

// Collapses the page's selection onto its end and leaves it as the only range.
const QString &collapseSelectionScript();

// Clears the page's change flag through its resetDirtyFlag(); a page without one is left alone.
const QString &resetDirtyFlagScript();

// Wraps a page-changing script (an expression, the call of a page script) so that the page's change flag
// (window.editorDirty) is set when the script changed the document tree, whatever the script is and
// whichever page the view holds. On the editing page the script runs as one command of the editing
// script's, whose changes are mended once it is done (no id written twice, spaces as spaces), and what it
// changes of the page's nodes itself, without an edit of the engine's, is one step of the page's Undo. The
// wrapped script answers what the script answers.
QString markChangedScript(const QString &script);

// Calls the editing script's command method with the arguments (the block commands of block-commands.js:
// "indent", "align" with "left"...), or, in a page without it, runs the engine's editing command
// engineCommand with engineValue.
QString editCommandScript(const QString &method, const QJsonArray &arguments, const QString &engineCommand,
                          const QJsonValue &engineValue = QJsonValue::Null);
// What the editing script's method answers for the arguments (window.__zovezurEdit.place()), or
// otherwise in a page without it.
QString editCallScript(const QString &method, const QJsonArray &arguments = {},
                       const QJsonValue &otherwise = QJsonValue::Null);
// The engine's editing command on the selection ("bold", "foreColor" with "#ff0000"...).
QString engineCommandScript(const QString &command, const QJsonValue &value = QJsonValue::Null);
// The list command ("insertUnorderedList" or "insertOrderedList") on the selection: the page's own (see
// block-commands.js), or the engine's in a page without it.
QString listCommandScript(const QString &command);

// Toggles a wrapping element of tag around the selection: unwraps the one whose shown content is what the
// user selected (white space aside; the innermost of such nested ones), or else wraps the selection in a
// new one (at a caret: a new one holding placeholder) with the style declarations. The editable root is
// never unwrapped.
QString toggleElementScript(const QString &tag, const QString &placeholder, const StyleDeclarations &style);
// Removes an element of tag at the selection (the element, or its previous or next sibling), else runs
// the editing command that inserts one. With a pageCommand, a page with the editing script runs that
// command of its own instead ("rule").
QString toggleSingleNodeScript(const QString &tag, const QString &command, const QString &pageCommand = QString());
// Sets the inline text-align of the nearest block that holds the caret to value ("left", "center", "right"
// or "justify"; another value counts as "left"), or removes it when it already is value: the page's
// align command (see block-commands.js). Text straight in the body or another container gets a
// paragraph of its own; the body's own style never changes.
QString toggleAlignmentScript(const QString &value);

// Answers "true" when the selection's anchor or focus lies in an element with an inline colour or a
// color attribute, else "false". A function body for WebView::evaluate.
const QString &colorQueryScript();
// Removes the colour of the nearest coloured element around the anchor (else the focus).
const QString &colorRemovalScript();
// Answers "ul", "ol" or "" for the list around the selection. A function body for WebView::evaluate.
const QString &listQueryScript();

// The heading popup's script for a row (1 "None" gives a div, 2 to 7 h1 to h6), the page's heading command
// (see block-commands.js); empty for other rows.
QString headingScript(int row);
// Wraps the selected content in a new span with the given font size.
QString fontSizeWrapScript(const QString &size);
// Removes the font size of the nearest span at or above the selection's common ancestor.
const QString &fontSizeClearScript();
// The font-family popup: the family name of a row text ("Arial (Sans-serif)" gives "Arial").
QString fontFamilyName(const QString &rowText);
// The CSS font stack of a family name; a name not in the table gets ", sans-serif" after it.
QString fontStackFor(const QString &familyName);
// Applies the font stack to the selection: a new span around selected content, else the page's fontName
// command.
QString fontFamilyScript(const QString &stack);
// Removes the font family of the nearest span around the anchor (else the focus).
const QString &fontFamilyClearScript();

// "#rrggbb" of a colour; the alpha channel is ignored.
QString colorText(const QColor &color);
// The same in capital letters, "#FF8000", as the source toolbar and the page's body rule write a colour.
QString upperCaseColorText(const QColor &color);
QString textColorScript(const QString &colorText);
// Gives the page body inline declarations, marked !important so that the editable page's own rules (a
// white background) cannot override them.
QString bodyStyleScript(const StyleDeclarations &declarations);
// Sets the body's own style as a step of the editing script's Undo (BG Color, BG Clear); a page without the
// editing script gets the declarations as bodyStyleScript gives them. Answers whether the page has the
// editing script.
QString setBodyStyleScript(const StyleDeclarations &declarations);

// The Help menu's note on cutting, copying and pasting in the visual view.
QString visualNoteText();
