/*
 * Turns the answers to the size questions into counts and writes the table skeletons for the
 * source and visual views. Both views share one builder, tableMarkup, and differ only in the
 * TableStyle pieces they hand it. The builder does not limit the counts itself;
 * tableSizeFromAnswer is where they are brought into range.
 */
#include "dialogs/table_list/table_list_markup.h"

#include "dialogs/common/number_text.h"

namespace {

constexpr qint64 kSmallestSize = 1;
constexpr qint64 kLargestSize = 20;
constexpr qint64 kSizeBelowRange = 3;

// The markup of one table, from the pieces around its rows and cells.
struct TableStyle {
    // The pieces are views that own no text. They may outlive the call that fills them only
    // because they point at string literals.
    QLatin1StringView tableStart;
    QLatin1StringView rowStart;
    QLatin1StringView headerStart; // followed by the column number
    QLatin1StringView headerEnd;
    QLatin1StringView cellStart; // followed by "row,column"
    QLatin1StringView cellEnd;
    QLatin1StringView rowEnd;
    QLatin1StringView tableEnd;
};

// The header row counts as row 1, so the body starts at 2. With 2 rows and 2 columns the cells are
// "Header 1", "Header 2", "Cell 2,1" and "Cell 2,2"; with 1 row there is only the header.
QString tableMarkup(const TableStyle &s, qint64 rows, qint64 columns)
{
    QString out;
    out += s.tableStart;
    out += s.rowStart;
    for (qint64 c = 1; c <= columns; ++c)
        out += s.headerStart + QString::number(c) + s.headerEnd;
    out += s.rowEnd;
    for (qint64 r = 2; r <= rows; ++r) {
        out += s.rowStart;
        for (qint64 c = 1; c <= columns; ++c)
            out += s.cellStart + QString::number(r) + QLatin1Char(',') + QString::number(c) + s.cellEnd;
        out += s.rowEnd;
    }
    out += s.tableEnd;
    return out;
}

} // namespace

qint64 tableSizeFromAnswer(QStringView answer)
{
    // A number beyond the 64-bit range arrives at its nearest end, so both rules still apply.
    const qint64 n = leadingInteger(answer);
    // Too small an answer falls back to the default of 3 and not to the nearest allowed size,
    // while too large a one is cut to 20.
    if (n < kSmallestSize)
        return kSizeBelowRange;
    return qMin(n, kLargestSize);
}

QString sourceTableMarkup(qint64 rows, qint64 columns)
{
    static const TableStyle style{
        QLatin1StringView("<table border=\"1\">\r\n"),
        QLatin1StringView("  <tr>\r\n"),
        QLatin1StringView("    <th>Header "),
        QLatin1StringView("</th>\r\n"),
        QLatin1StringView("    <td>Cell "),
        QLatin1StringView("</td>\r\n"),
        QLatin1StringView("  </tr>\r\n"),
        QLatin1StringView("</table>\r\n"),
    };
    return tableMarkup(style, rows, columns);
}

QString visualTableMarkup(qint64 rows, qint64 columns)
{
    static const TableStyle style{
        QLatin1StringView("<table border='1' style='border-collapse: collapse; width: 100%;'>"),
        QLatin1StringView("<tr>"),
        QLatin1StringView("<th style='border: 1px solid #ddd; padding: 8px; background-color: #f2f2f2;'>Header "),
        QLatin1StringView("</th>"),
        QLatin1StringView("<td style='border: 1px solid #ddd; padding: 8px;'>Cell "),
        QLatin1StringView("</td>"),
        QLatin1StringView("</tr>"),
        QLatin1StringView("</table><p></p>"),
    };
    return tableMarkup(style, rows, columns);
}
