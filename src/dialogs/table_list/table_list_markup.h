#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

// The table skeletons of the two Table buttons, as text: one header row ("Header 1" ...) and rows - 1 body
// rows ("Cell 2,1" ...), rows counted with the header row.

// The row or column count an answer to the size questions gives: the whole number it starts with (the
// fraction dropped), where anything below 1 (no number included) gives 3 and anything above 20 gives 20.
//   "2.9" -> 2   "25" -> 20   "0", "-4", "abc" -> 3   " 5" -> 5   "99999999999999999999" -> 20
qint64 tableSizeFromAnswer(QStringView answer);

// The source view's table: one element or cell per line, rows indented by two spaces and cells by four,
// every line (the last included) ended by CR LF.
QString sourceTableMarkup(qint64 rows, qint64 columns);

// The visual view's table: one line with inline styles (grey header cells), followed by an empty paragraph.
QString visualTableMarkup(qint64 rows, qint64 columns);
