#pragma once

#include <QString>
#include <QStringView>

// Position searches over a text. Positions are 0-based QString indices; every comparison ignores letter
// case; a search that finds nothing answers -1.

// The first index i with pos <= i < length(text) whose character equals ch.
qsizetype FindCharAfterPosition(QStringView text, QChar ch, qsizetype pos);
// The last index i with 0 <= i < pos whose character equals ch (a pos beyond the text acts as its length).
qsizetype FindCharBeforePosition(QStringView text, QChar ch, qsizetype pos);
// The start of the last occurrence of needle that ends at or before pos; -1 for an empty needle.
qsizetype FindLastStringBeforePosition(QStringView text, QStringView needle, qsizetype pos);
// The start of the first occurrence of needle that begins at or after pos and lies wholly in the text.
qsizetype FindStringAfterPosition(QStringView text, QStringView needle, qsizetype pos);

// A line start near pos where a block of markup may be inserted: the start of the line after the first of
// the twelve lines from pos's line whose trimmed text ends a division, section or article, or the start of
// a line holding a division with a class that is no card part, whichever comes first; when neither turns
// up, the start of the line after pos's line; when the text ends first, the start of pos's line.
qsizetype FindSafeHTMLInsertionPoint(QStringView text, qsizetype pos);
