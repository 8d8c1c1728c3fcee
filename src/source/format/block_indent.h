#pragma once

#include "source/format/line_indent.h"

#include <QString>
#include <QStringView>

// The block-aware indent and outdent: what a selection holds decides how it moves. One-line list items
// become one-item nested lists (and fold back), text holding block elements is wrapped in a blockquote
// (and unwrapped), anything else moves by four spaces a line. The list and block forms split and join
// their text at CR LF. Tag tests ignore letter case.

// A line's leading run of spaces and tabs.
QString GetLineIndentation(QStringView line);

// Whether the text holds "<li>".
bool IsListContent(QStringView text);
// Each one-line item ("<li>...</li>" alone on its line) becomes a nested list of one item, of the type
// of the nearest list start tag among the five lines before it ("ul" when none decides).
QString IndentListContent(const QString &text);
// Whether the text holds a start tag of p, div, h1 to h6, section or article.
bool IsBlockContent(QStringView text);
// The text wrapped in "<blockquote>" and "</blockquote>" at the indentation of its first non-blank line,
// its non-blank lines indented by four spaces.
QString IndentBlockContent(const QString &text);

// Whether the text holds a nested list: "<ul>" or "<ol>" more than once, or fewer end tags than start
// tags.
bool IsNestedListContent(QStringView text);
// Folds every one-item nested list (a "<ul>" or "<ol>" line, an item line, an end tag line) back into one
// item line four characters less indented.
QString OutdentListContent(const QString &text);
// Whether the text holds "<blockquote>" or "</blockquote>".
bool IsBlockquoteContent(QStringView text);
// Drops the bare blockquote tag lines and takes four spaces off the lines between them.
QString OutdentBlockContent(const QString &text);

// Four spaces in front of each line from the line of start to the line of end; a range of several lines
// that ends at the very start of a line leaves that line out. The selection moves with the text.
SelectionEdit IndentCodeLines(const QString &text, qint64 start, qint64 end);
// Four spaces, else one tab, off each such line; the selection start moves back by four (not before
// the first line's start), the end by everything removed.
SelectionEdit OutdentCodeLines(const QString &text, qint64 start, qint64 end);
