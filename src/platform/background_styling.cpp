#include "platform/background_styling.h"

#include <QWidget>
#include <Qsci/qsciscintillabase.h>

#include <algorithm>
#include <cstring>

namespace {

using Sci = QsciScintillaBase;

// The first slice after a change is small: a typed character most often changes nothing after its line.
constexpr long kFirstSliceBytes = 2048;
// How many lines in a row at the end of a slice come out as they were before the colouring stops there.
constexpr size_t kSettledLines = 2;
// Slices grow to this size while the colouring goes on: a few milliseconds of the lexer (it runs between two
// events, so a key waits at most that).
constexpr long kLargestSliceBytes = 64 * 1024;

} // namespace

BackgroundStyling::BackgroundStyling(QsciScintillaBase &editor) : QObject(&editor), m_editor(editor)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &BackgroundStyling::slice);
}

long BackgroundStyling::sci(unsigned int msg, unsigned long wParam, long lParam) const
{
    return m_editor.SendScintilla(msg, wParam, lParam);
}

void BackgroundStyling::changed(long position, long length, bool inserting)
{
    m_sliceBytes = kFirstSliceBytes;
    if (position >= m_keptTo)
        return;
    // A place moves with the text after the change; one inside deleted text goes to where it was.
    const auto moved = [&](long p) {
        if (inserting)
            return p >= position ? p + length : p;
        return p <= position ? p : std::max(position, p - length);
    };
    m_keptTo = moved(m_keptTo);
    m_keptFrom = std::min(m_keptTo, std::max(moved(m_keptFrom), position + (inserting ? length : 0)));
}

void BackgroundStyling::forget()
{
    m_keptFrom = m_keptTo = 0;
    m_sliceBytes = kFirstSliceBytes;
}

void BackgroundStyling::resume()
{
    if (m_enabled)
        m_timer.start();
}

void BackgroundStyling::setEnabled(bool on)
{
    m_enabled = on;
    if (!on)
        m_timer.stop();
}

BackgroundStyling::Lines BackgroundStyling::read(long fromLine, long toLine) const
{
    Lines lines;
    for (long line = fromLine; line <= toLine; ++line)
        lines.starts.push_back(sci(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line)));
    for (long line = fromLine; line < toLine; ++line) {
        lines.states.push_back(sci(Sci::SCI_GETLINESTATE, static_cast<unsigned long>(line)));
        lines.levels.push_back(sci(Sci::SCI_GETFOLDLEVEL, static_cast<unsigned long>(line)));
    }
    const long from = lines.starts.front(), to = lines.starts.back();
    // Each character with its style after it, and two zero bytes at the end.
    QByteArray styled(2 * (to - from) + 2, '\0');
    m_editor.SendScintilla(Sci::SCI_GETSTYLEDTEXT, from, to, styled.data());
    lines.styles.resize(to - from);
    char *out = lines.styles.data();
    for (long i = 0; i < to - from; ++i)
        out[i] = styled.at(qsizetype(2 * i + 1));
    return lines;
}

void BackgroundStyling::slice()
{
    if (!m_enabled)
        return;
    const long length = sci(Sci::SCI_GETLENGTH);
    const long styled = sci(Sci::SCI_GETENDSTYLED);
    if (styled >= length)
        return;
    const long lineCount = sci(Sci::SCI_GETLINECOUNT);
    const auto lineStart = [&](long line) {
        return line >= lineCount ? length : sci(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    };
    const long firstLine = sci(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(styled));
    const long from = lineStart(firstLine);
    const long lastLine =
        sci(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(std::min(length, from + std::max(m_sliceBytes, 1L))));
    const long to = lineStart(lastLine + 1);

    // The lines of the slice whose colours were kept from the pass before the changes: whole lines within
    // [m_keptFrom, m_keptTo).
    long keptFirst = sci(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(std::max(from, m_keptFrom)));
    if (lineStart(keptFirst) < std::max(from, m_keptFrom))
        ++keptFirst;
    long keptEnd = keptFirst; // past the last one
    while (keptEnd <= lastLine && lineStart(keptEnd + 1) <= m_keptTo)
        ++keptEnd;
    const bool compare = m_keptFrom < m_keptTo && keptFirst < keptEnd;
    Lines before;
    if (compare)
        before = read(keptFirst, keptEnd);

    // Scintilla repaints the whole view after a colouring asked for: below the view's last line that shows
    // nothing new, and the repaint is held back.
    const long viewLast =
        sci(Sci::SCI_DOCLINEFROMVISIBLE,
            static_cast<unsigned long>(sci(Sci::SCI_GETFIRSTVISIBLELINE) + sci(Sci::SCI_LINESONSCREEN)));
    QWidget *const view = m_editor.viewport();
    const bool hold = firstLine > viewLast && !view->testAttribute(Qt::WA_UpdatesDisabled);
    if (hold)
        view->setAttribute(Qt::WA_UpdatesDisabled, true);
    m_editor.SendScintilla(Sci::SCI_COLOURISE, static_cast<unsigned long>(from), to);
    if (hold)
        view->setAttribute(Qt::WA_UpdatesDisabled, false);

    bool settled = false;
    if (compare) {
        const Lines after = read(keptFirst, keptEnd);
        // The same text at the same place: the lines start where they started. The lexer writes what it carries
        // from a line to the next (the state it goes on in, the fold level it ends with) as the next line's
        // state and level: a line is as it was once its styles, its state and level and the next line's are.
        // Not the slice's first line: the colouring that ended there wrote its state and level already. The
        // slice's last lines count, and all of them: one above them may come out the same while the lexer
        // carries something on past it that a later line shows.
        const auto same = [&](size_t i) {
            const long at = before.starts[i] - before.starts.front();
            const long size = before.starts[i + 1] - before.starts[i];
            return before.states[i] == after.states[i] && before.levels[i] == after.levels[i]
                && before.states[i + 1] == after.states[i + 1] && before.levels[i + 1] == after.levels[i + 1]
                && std::memcmp(before.styles.constData() + at, after.styles.constData() + at, size_t(size)) == 0;
        };
        const size_t first = keptFirst == firstLine ? 1 : 0;
        const size_t pairs = before.levels.size() - 1; // lines with their next line
        settled = pairs >= first + kSettledLines;
        for (size_t i = pairs - kSettledLines; settled && i < pairs; ++i)
            settled = i >= first && same(i);
    }
    if (settled) {
        // The lexer goes on from that line as it went before: the kept colours stand.
        m_editor.SendScintilla(Sci::SCI_STARTSTYLING, static_cast<unsigned long>(m_keptTo), 0L);
        m_keptFrom = 0;
    } else if (to >= m_keptTo) {
        m_keptFrom = 0;
        m_keptTo = to;
    } else {
        m_keptFrom = std::max(m_keptFrom, to);
    }
    m_sliceBytes = std::min(2 * m_sliceBytes, kLargestSliceBytes);
    if (sci(Sci::SCI_GETENDSTYLED) < length)
        m_timer.start();
}
