#pragma once

#include <QList>
#include <QString>

#include <utility>

class winMain;

// The source formatting commands on the main window's source editor: each reads the editor's text and
// selection, runs its text function (source_text_commands.h, markup/body_style.h) and writes the result back as
// one undo step, then puts the caret at the start of the changed span and gives the editor the focus. A
// command that finds nothing to do leaves the editor as it was.

// Inserted text and wrapping tags take the document's line ends, whatever line ends they were written with.
// Inserted text goes in at the selection start, or just after the tag that point lies in
// (SourceText::insertionPoint).
void InsertText(winMain &w, const QString &s);
void WrapText(winMain &w, const QString &opening, const QString &closing);
void ToggleWrapText(winMain &w, const QString &opening, const QString &closing);

bool SelectionHasElementText(winMain &w, const QString &tagName, const QString &closeTag);
bool SelectionHasStyleSpanText(winMain &w, const QString &property);
QString SelectionListTagText(winMain &w);

void ToggleElementText(winMain &w, const QString &tagName, const QString &openingTag, const QString &closeTag);
void ToggleInsertedTagText(winMain &w, const QString &tag);
void RemoveNearestTagText(winMain &w, const QString &tagName, const QString &closeTag);
void RemoveNearestWrapperText(winMain &w, const QString &openingTag, const QString &closeTag);
void ToggleStyledElementText(winMain &w, const QString &tagName, const QString &property, const QString &value,
                             const QString &openingTag, const QString &closeTag);

void ToggleHeadingText(winMain &w, qint64 level);
void RemoveHeadingFromSelection(winMain &w);
// kind is "ul", "ol" or empty (remove only).
void ToggleListText(winMain &w, const QString &kind);

void ToggleStyleSpanText(winMain &w, const QString &property, const QString &value);

// Sets a declaration in the page's body rule, in the document's line ends; no caret, selection or focus
// change.
void UpdateBodyStyle(winMain &w, const QString &property, const QString &value);
// Sets several declarations, in order, as one undo step.
void UpdateBodyStyle(winMain &w, const QList<std::pair<QString, QString>> &declarations);
// Sets the background image value (an image, its repeat and position) as the body rule's background, keeping
// the colour the rule holds (BodyBackground::imageKeepingColour), as one undo step.
void UpdateBodyBackgroundImage(winMain &w, const QString &imageValue);
// The body rule's value of property in the editor's text.
QString ExtractCSSProperty(winMain &w, const QString &property);
