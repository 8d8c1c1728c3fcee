#pragma once

#include <QString>
#include <QStringView>
#include <functional>
#include <vector>

// The elements whose content the formatters must leave exactly as written: pre and textarea (their white
// space is what the page shows) and script and style (their text is code, formatted only by the
// beautifier of its language).
enum class RawKind { Pre, Textarea, Script, Style };

struct RawElement {
    RawKind kind;
    qsizetype tagStart;     // the "<" of the start tag
    qsizetype contentStart; // just after the start tag's first ">"
    qsizetype contentEnd;   // the "<" of the end tag, or the end of the text when there is none
    bool closed;            // the end tag was found
};

// Finds the raw elements of an HTML text in one pass, in document order. A start tag counts when its
// name is followed by white space, ">" or "/"; it ends at its first ">". The content runs to the first
// end tag of the same name, letter case ignored, as the browser reads it: nothing inside (another tag,
// a comment) ends it early. Start tags inside HTML comments are not elements.
std::vector<RawElement> FindRawElements(QStringView text);

// Whether the content of an element of that kind holds its end tag ("</" + name followed by white space,
// ">" or "/"). A beautifier checks its result with this: a body that would end its element early is not
// written. The end of the text is no delimiter here: the element's real end tag follows it.
bool ContainsRawEndTag(QStringView content, RawKind kind);

// Rewrites the content of every closed raw element of that kind: rewrite gets the element's start tag and
// content and answers the new content, or the content unchanged to leave it. A new content that holds the
// element's end tag would end the element early and is not written. One pass; the text comes back
// unchanged (shared) when nothing changed.
using RawContentRewrite = std::function<QString(QStringView startTag, const QString &content)>;
QString RewriteRawElements(const QString &text, RawKind kind, const RawContentRewrite &rewrite);
