/*
 * Turns a piece of HTML source into its indented or outdented form, and offers the tests by which
 * a caller picks the form. The list and block functions get just the range to change and return
 * its replacement; the two code-line functions take the whole text with a range and return a whole
 * edit. The caller asks the list test first, then the block test, and falls back to code lines. No
 * state is kept between calls, so each result depends on the arguments alone.
 */
#include "source/format/block_indent.h"

#include "source/format/format_text.h"

#include <QStringList>

using namespace formattext;

namespace {

// Used for both split and join, so empty lines, a last one included, survive the round trip. Text
// broken by bare LFs counts as a single line here.
const QString crlf = QStringLiteral("\r\n");

bool equalsNoCase(QStringView a, QLatin1StringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Non-overlapping occurrences of find in text, letter case ignored.
qsizetype countOccurrences(QStringView text, QLatin1StringView find)
{
    qsizetype count = 0;
    // The search resumes after the whole match, so find must not be empty: it would never advance.
    for (qsizetype at = text.indexOf(find, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(find, at + find.size(), Qt::CaseInsensitive))
        ++count;
    return count;
}

// A trimmed line that begins with "<li>" and ends with "</li>".
bool isOneLineItem(QStringView t)
{
    // Nine is the length of both tags together, so the callers' sliced(4, size - 9) never gets a
    // negative length. "<li></li>" passes with empty content.
    return t.size() >= 9 && t.startsWith(QLatin1StringView("<li>"), Qt::CaseInsensitive)
        && t.endsWith(QLatin1StringView("</li>"), Qt::CaseInsensitive);
}

} // namespace

QString GetLineIndentation(QStringView line)
{
    qsizetype k = 0;
    while (k < line.size() && isBlank(line[k]))
        ++k;
    return line.first(k).toString();
}

bool IsListContent(QStringView text)
{
    return trimmed(text).contains(QLatin1StringView("<li>"), Qt::CaseInsensitive);
}

QString IndentListContent(const QString &text)
{
    const QStringList lines = text.split(crlf);
    QStringList out;
    out.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringView t = trimmed(lines[i]);
        if (!isOneLineItem(t)) {
            out.append(lines[i]);
            continue;
        }
        // Four skips "<li>", nine is both tags: "<li>One</li>" has 12 characters, so 3 are taken
        // from position 4.
        const QStringView content = t.sliced(4, t.size() - 9);
        const QString indent = GetLineIndentation(lines[i]);
        QLatin1StringView type("ul");
        // Looks back through the input lines, not the rewritten ones, and stops at the range's
        // first line: a list tag above the range has no say. "<ol" without its ">" also matches
        // tags with attributes, but not "</ol>".
        for (qsizetype back = 1; back <= 5 && i - back >= 0; ++back) {
            const QString &before = lines[i - back];
            if (before.contains(QLatin1StringView("<ol"), Qt::CaseInsensitive)) {
                type = QLatin1StringView("ol");
                break;
            }
            if (before.contains(QLatin1StringView("<ul"), Qt::CaseInsensitive))
                break;
        }
        // An item indented by 4 gives list tags at 8 and the item at 12; OutdentListContent brings
        // it back to 4.
        out.append(indent + QLatin1StringView("    <") + type + u'>');
        out.append(indent + QLatin1StringView("        <li>") + content.toString() + QLatin1StringView("</li>"));
        out.append(indent + QLatin1StringView("    </") + type + u'>');
    }
    return out.join(crlf);
}

bool IsBlockContent(QStringView text)
{
    static constexpr QLatin1StringView names[] = {
        QLatin1StringView("p"),       QLatin1StringView("div"),     QLatin1StringView("h1"), QLatin1StringView("h2"),
        QLatin1StringView("h3"),      QLatin1StringView("h4"),      QLatin1StringView("h5"), QLatin1StringView("h6"),
        QLatin1StringView("section"), QLatin1StringView("article"),
    };
    for (QLatin1StringView name : names) {
        const QString open = u'<' + QString(name);
        // The character after the name must match too, or "<pre>" would pass for "<p".
        if (text.contains(QString(open + u'>'), Qt::CaseInsensitive)
            || text.contains(QString(open + u' '), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QString IndentBlockContent(const QString &text)
{
    const QStringList lines = text.split(crlf);
    // Stays empty when all lines are blank; the tags then stand at the left edge.
    QString base;
    for (const QString &line : lines) {
        if (!trimmed(line).isEmpty()) {
            base = GetLineIndentation(line);
            break;
        }
    }
    QStringList out;
    out.reserve(lines.size() + 2);
    out.append(base + QLatin1StringView("<blockquote>"));
    // Blank lines get no spaces, so the wrapping adds no trailing white space to them.
    for (const QString &line : lines)
        out.append(trimmed(line).isEmpty() ? line : QLatin1StringView("    ") + line);
    out.append(base + QLatin1StringView("</blockquote>"));
    return out.join(crlf);
}

bool IsNestedListContent(QStringView text)
{
    const qsizetype ul = countOccurrences(text, QLatin1StringView("<ul>"));
    const qsizetype ol = countOccurrences(text, QLatin1StringView("<ol>"));
    const qsizetype ulEnd = countOccurrences(text, QLatin1StringView("</ul>"));
    const qsizetype olEnd = countOccurrences(text, QLatin1StringView("</ol>"));
    // An unclosed "<ul>" gives 0 < 1 and passes, so a range that cuts through a list is taken too.
    // One closed list alone does not pass.
    return ul > 1 || ol > 1 || ulEnd + olEnd < ul + ol;
}

QString OutdentListContent(const QString &text)
{
    const QStringList lines = text.split(crlf);
    QStringList out;
    out.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringView t = trimmed(lines[i]);
        // The whole trimmed line must be the bare tag, and two more lines must follow, since both
        // are read below.
        if ((equalsNoCase(t, QLatin1StringView("<ul>")) || equalsNoCase(t, QLatin1StringView("<ol>")))
            && i + 2 < lines.size()) {
            const QStringView item = trimmed(lines[i + 1]);
            const QStringView close = trimmed(lines[i + 2]);
            if (isOneLineItem(item)
                && (equalsNoCase(close, QLatin1StringView("</ul>"))
                    || equalsNoCase(close, QLatin1StringView("</ol>")))) {
                QString indent = GetLineIndentation(lines[i]);
                // Counts characters, not columns: 8 spaces become 4, while an indentation of 3 or
                // fewer stays as it is.
                if (indent.size() > 3)
                    indent.remove(0, 4);
                out.append(indent + QLatin1StringView("<li>") + item.sliced(4, item.size() - 9).toString()
                           + QLatin1StringView("</li>"));
                // With the loop's own step this passes all three lines. The folded line is not
                // looked at again, so one call takes off one level.
                i += 2;
                continue;
            }
        }
        out.append(lines[i]);
    }
    return out.join(crlf);
}

bool IsBlockquoteContent(QStringView text)
{
    return text.contains(QLatin1StringView("<blockquote>"), Qt::CaseInsensitive)
        || text.contains(QLatin1StringView("</blockquote>"), Qt::CaseInsensitive);
}

QString OutdentBlockContent(const QString &text)
{
    const QStringList lines = text.split(crlf);
    QStringList out;
    out.reserve(lines.size());
    bool inside = false;
    for (const QString &line : lines) {
        const QStringView t = trimmed(line);
        // Tag lines are dropped by not being appended. A tag that shares its line with other text
        // is handled as an ordinary line.
        if (equalsNoCase(t, QLatin1StringView("<blockquote>"))) {
            inside = true;
        } else if (equalsNoCase(t, QLatin1StringView("</blockquote>"))) {
            // Lines after this tag keep their indentation, as do those before the start tag.
            inside = false;
        } else if (inside && line.startsWith(QLatin1StringView("    "))) {
            out.append(line.mid(4));
        } else {
            out.append(line);
        }
    }
    return out.join(crlf);
}

namespace {

// The lines a code-line range touches: a range of several lines that ends at the very start of its
// last line leaves that line out.
std::pair<qint64, qint64> codeLineRange(const TextLines &lines, qint64 start, qint64 end)
{
    const qint64 first = lines.lineFromPosition(start);
    qint64 last = lines.lineFromPosition(end);
    if (first < last && lines.positionFromLine(last) == end)
        --last;
    return {first, last};
}

} // namespace

SelectionEdit IndentCodeLines(const QString &text, qint64 start, qint64 end)
{
    // Only the line numbers are narrowed; start and end go on unchanged, as the selection is
    // worked out from them.
    const auto [first, last] = codeLineRange(TextLines(text), start, end);
    return StandardIndent(text, first, last, start, end);
}

SelectionEdit OutdentCodeLines(const QString &text, qint64 start, qint64 end)
{
    // The same rule for the last line as in IndentCodeLines, so both commands touch the same lines
    // for a given range.
    const auto [first, last] = codeLineRange(TextLines(text), start, end);
    return outdentFourSpacesOrTab(text, first, last, start, end);
}
