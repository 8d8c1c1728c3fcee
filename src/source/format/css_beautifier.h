#pragma once

#include <QString>

// The CSS beautifier: lays out the style sheets written inside an HTML document.

// Every style element's body replaced by its beautified form (style elements are found as the browser
// finds them: not inside comments, scripts or other raw text). Answers the text itself when no body
// changed. A style element without its end tag, and everything after it, stays as it was.
QString BeautifyEmbeddedCSS(const QString &text);

// One style body: white space collapsed, a line break after each ";", each "{" ending its line after one
// space, each "}" on a line of its own, lines indented by brace depth under eight spaces (four more per
// level). Strings, comments and url(...) values are copied exactly as written. The result starts with an
// LF and ends with an LF and four spaces (the indentation of the end tag). A blank body, or one that
// fails, comes back unchanged. Beautifying the result again changes nothing.
QString BeautifyCSS(const QString &body);

// The white-space collapser: with the pattern "\s+" (letter case ignored) every run of tabs, LFs, CRs
// and spaces becomes the replacement text; with any other pattern the text comes back unchanged.
QString RegexReplace(const QString &text, const QString &pattern, const QString &replacement);
