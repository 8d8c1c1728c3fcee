#pragma once

#include <QString>
#include <QStringView>

// The JavaScript beautifier: lays out the inline scripts of an HTML document.

// Every inline script's body replaced by its beautified form. A script is left alone when its start tag
// holds "src=", when its type is not JavaScript (a template, JSON, an import map...), or when its end tag
// is missing (then everything after it stays as well). Scripts are found as the browser finds them: not
// inside comments or other raw text. Answers the text itself when no body changed.
QString BeautifyEmbeddedJavaScript(const QString &text);

// One script body: a line break after each ";" outside parentheses, each "{" ending its line after one
// space, each "}" on a line of its own, a space between the keywords if, else, for, while, do, switch,
// case, function, var, let and const and a directly following "(", at most one empty line in a row, and
// lines indented by brace depth under eight spaces (four more per level; case and default labels stand
// at the level of their switch). Strings, comments, regular-expression literals and template literals
// are copied exactly as written, and line breaks that already stand are kept. The result starts with an
// LF and ends with an LF and four spaces. A blank body, or one that fails, comes back unchanged.
// Beautifying the result again changes nothing.
QString BeautifyJavaScript(const QString &body);

// Whether a script start tag ("<script ...>") declares JavaScript: no type (or an empty one), a
// JavaScript MIME type, or "module"; without a type, a language attribute names the language.
bool isJavaScriptScriptTag(QStringView startTag);
