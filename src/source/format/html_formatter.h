#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// The built-in HTML formatter: re-indents a whole document by the nesting of its tags, one line at a
// time, without building a document tree.
//
// - Line ends become LF; every line is right-trimmed; at most one empty line stands between two lines;
//   the output ends with exactly one LF.
// - An end tag that directly follows another tag ("></") starts a line of its own.
// - Each line is indented by four spaces per open element; the level rises after a line that opens an
//   element (see the four line tests below) and falls before a line that begins with "</".
// - The content of pre, textarea, script and style elements is left exactly as it was: the lines it
//   touches keep their own indentation, nothing inside is split, trimmed or re-indented, and those lines
//   leave the level as it is.
// Formatting the output again changes nothing. Any failure answers the input unchanged.
QString TidyHTML(const QString &text);

// The line tests of the formatter. Each trims the line first; tag names compare without regard to case.
// A line that begins with "<" but not with "</" or "<!--" and holds a ">".
bool IsOpeningTag(QStringView line);
// A line that ends with "/>", or holds "<" directly followed by one of the names anywhere.
bool IsSelfClosingTag(QStringView line, const QStringList &tags);
// A line that holds "<" + name + ">" or "<" + name + " " for one of the names.
bool IsInlineTag(QStringView line, const QStringList &tags);
// A line whose first tag's name (up to its first space) is closed later on the line by "</name>".
bool IsTagClosedOnSameLine(QStringView line);

// The formatter's tag lists: a start tag alone on its line of one of these names does not open a level.
const QStringList &inlineTags();
const QStringList &voidTags();
