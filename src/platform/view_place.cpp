/*
 * Records an editor's anchor, caret, top line and horizontal scroll on construction, carries them
 * through edits and sets them again in restore(). A position caught in a deletion remembers its
 * line and column there; if text is then inserted at the same spot, it lands at the matching place
 * in the new text. That needs the new text to be in the document, so place() runs at the start of
 * the next call.
 */
#include "platform/view_place.h"

#include <Qsci/qsciscintillabase.h>

#include <algorithm>

namespace {
using Sci = QsciScintillaBase;
}

ViewPlace::ViewPlace(QsciScintillaBase &editor) : m_editor(editor)
{
    const long topLine =
        sci(Sci::SCI_DOCLINEFROMVISIBLE, static_cast<unsigned long>(sci(Sci::SCI_GETFIRSTVISIBLELINE)));
    m_anchor.at = sci(Sci::SCI_GETANCHOR);
    m_caret.at = sci(Sci::SCI_GETCURRENTPOS);
    // Kept as a position, not a line number, so that edits above the top line shift it like the
    // caret.
    m_top.at = sci(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(topLine));
    m_xOffset = sci(Sci::SCI_GETXOFFSET);
}

long ViewPlace::sci(unsigned int msg, unsigned long wParam, long lParam) const
{
    return m_editor.SendScintilla(msg, wParam, lParam);
}

void ViewPlace::follow(long position, long length, bool inserting)
{
    place();
    for (Place *kept : {&m_anchor, &m_caret, &m_top}) {
        if (!inserting) {
            // Deleting 5 at 10 leaves 10 alone, catches 15 and moves 18 to 13. The line reads
            // below need the old text, so a deletion must be reported before it happens.
            kept->inDeletion = kept->at > position && kept->at <= position + length;
            if (kept->inDeletion) {
                const long line = sci(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(kept->at));
                const long firstLine = sci(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
                kept->linesIn = line - firstLine;
                kept->column =
                    kept->at - std::max(position, sci(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line)));
                kept->at = position;
            } else if (kept->at > position) {
                kept->at -= length;
            }
        } else if (kept->inDeletion && kept->at == position) {
            kept->insertedLength = length; // placed once the text is in
        } else {
            if (kept->at > position)
                kept->at += length;
            // An insertion elsewhere ends the wait for replacement text.
            kept->inDeletion = false;
        }
    }
}

void ViewPlace::moveWith(const std::function<long(long)> &moved)
{
    place();
    for (Place *kept : {&m_anchor, &m_caret, &m_top})
        kept->at = moved(kept->at);
}

void ViewPlace::place()
{
    for (Place *kept : {&m_anchor, &m_caret, &m_top}) {
        if (!kept->inDeletion || kept->insertedLength < 0)
            continue;
        const long end = kept->at + kept->insertedLength;
        const long firstLine = sci(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(kept->at));
        const long line =
            std::min(firstLine + kept->linesIn, sci(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(end)));
        const long lineStart = std::max(kept->at, sci(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line)));
        const long lineEnd = std::min(end, sci(Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line)));
        // A shorter line limits the column: with "ab\ncdef" inserted at 10, one line in and column
        // 6 gives 17, not 19.
        kept->at = std::min(lineStart + kept->column, std::max(lineStart, lineEnd));
        kept->inDeletion = false;
        kept->insertedLength = -1;
    }
}

void ViewPlace::restore()
{
    place();
    const long length = sci(Sci::SCI_GETLENGTH);
    m_editor.SendScintilla(Sci::SCI_SETSEL, static_cast<unsigned long>(std::min(m_anchor.at, length)),
                           std::min(m_caret.at, length));
    // The scroll offsets come after SCI_SETSEL, which scrolls the caret into view and would undo
    // them.
    const long topLine = sci(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(std::min(m_top.at, length)));
    m_editor.SendScintilla(Sci::SCI_SETFIRSTVISIBLELINE,
                           sci(Sci::SCI_VISIBLEFROMDOCLINE, static_cast<unsigned long>(topLine)));
    m_editor.SendScintilla(Sci::SCI_SETXOFFSET, static_cast<unsigned long>(m_xOffset));
}
