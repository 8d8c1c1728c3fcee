#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <vector>

class QsciScintillaBase;

// The source editor's colouring of the text the view does not show, in slices between the window's events,
// that stops where an edit stopped mattering. Scintilla colours what the view shows as it paints; its own
// idle colouring would then go on from the edit to the end of the text, about 40 ms a megabyte after every
// pause in typing. Here each slice keeps the colours, line states and fold levels the text after the edit
// had, and once the slice's last lines come out as they were, the lexer would go on as it went before: the
// text from there counts as coloured. A typed character costs a slice of a few lines; an edit that changes
// what follows it (a comment opened, an element left open) costs what it changed.
//
// The owner reports every change of the text before it is made (changed) and whenever Scintilla may
// colour again from further up (resume); forget drops the colours kept (a new lexer, styles cleared).
class BackgroundStyling : public QObject {
public:
    explicit BackgroundStyling(QsciScintillaBase &editor);

    // length characters at position are about to be deleted, or inserted.
    void changed(long position, long length, bool inserting);
    // The colours of the text are no longer those of a pass over it (a new lexer, styles cleared, new text).
    void forget();
    // Colouring may go on (after a change, or once held colouring was let go).
    void resume();
    // While off (plain text), nothing is coloured here.
    void setEnabled(bool on);

private:
    long sci(unsigned int msg, unsigned long wParam = 0, long lParam = 0) const;
    void slice();
    // The lines [fromLine, toLine) and what they hold now: their styles, states and fold levels.
    struct Lines {
        std::vector<long> starts; // each line's start, and the end of the last
        QByteArray styles;
        std::vector<long> states, levels;
    };
    Lines read(long fromLine, long toLine) const;

    QsciScintillaBase &m_editor;
    QTimer m_timer;
    bool m_enabled = true;
    // The colours in [m_keptFrom, m_keptTo) came from a pass over the text before its last changes (none of
    // them inside): a line there that comes out the same ends the colouring.
    long m_keptFrom = 0;
    long m_keptTo = 0;
    long m_sliceBytes = 0; // the next slice's size; small after a change, growing while it goes on
};
