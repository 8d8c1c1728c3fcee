#pragma once

#include <QString>
#include <QStringView>
#include <vector>

// The source editor's lines over a text, as the editor counts them: a line ends at CR LF, LF or CR, and
// a text that ends with a line break has an empty last line. Positions are QString indices.
class TextLines {
public:
    explicit TextLines(QStringView text);

    qsizetype lineCount() const { return qsizetype(m_starts.size()); } // at least 1
    // The line holding pos (a line's start belongs to it; the text's length belongs to the last line).
    qsizetype lineFromPosition(qsizetype pos) const;
    // The first position of the line; the text's length for the line after the last.
    qsizetype positionFromLine(qsizetype line) const;
    // Where the line's text ends, before its line break; the text's length for the last line.
    qsizetype lineEnd(qsizetype line) const;

private:
    std::vector<qsizetype> m_starts;
    std::vector<qsizetype> m_ends;
    qsizetype m_length;
};

// A new text with the selection to set on it: the start first, then the end. An end before the start
// leaves the caret at the end with nothing selected. Both may lie outside the text; the editor keeps
// them inside it.
struct SelectionEdit {
    QString text;
    qsizetype selectionStart = 0;
    qsizetype selectionEnd = 0;
};

// Puts four spaces in front of every line from first to last (inclusive), blank lines included. The
// selection s..e moves with the text: start + 4, end + 4 for every line shifted.
SelectionEdit StandardIndent(const QString &text, qint64 first, qint64 last, qint64 s, qint64 e);

// Takes four spaces, else one tab, else three, two or one space off the start of every line from first
// to last. The selection start moves back by four, but not before the start of the first line; the end
// moves back by everything removed.
SelectionEdit StandardOutdent(const QString &text, qint64 first, qint64 last, qint64 s, qint64 e);

// Takes four spaces, else one tab, off the start of every line from first to last; other lines stay.
// The selection moves as with StandardOutdent.
SelectionEdit outdentFourSpacesOrTab(const QString &text, qint64 first, qint64 last, qint64 s, qint64 e);
