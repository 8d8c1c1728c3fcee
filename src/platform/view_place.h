#pragma once

#include <functional>

class QsciScintillaBase;

// Where the user is in the source editor: the selection, the line at the top of the view and how far the view
// is scrolled across, as they are when it is made. It follows every change of the text it hears of (before
// the change is made) and puts the view back there. A large change made, taken back or made again in parts
// keeps it: the parts are spans of many matches, each taken out and its other text put in its place, and a
// place in a span taken out goes to the same line of the text put back there (its column as far as the line
// reaches), so that the view keeps its lines.
class ViewPlace {
public:
    explicit ViewPlace(QsciScintillaBase &editor);

    // length characters at position are about to be deleted, or inserted.
    void follow(long position, long length, bool inserting);
    // The same place in the text a change made of it, as moved tells: the new position of each position of
    // the text before.
    void moveWith(const std::function<long(long)> &moved);
    // The selection and the view as they were, in the text as it is now.
    void restore();

private:
    struct Place {
        long at = 0;
        // The last change took out the text it was in (or just after): its line in that text and its column
        // there.
        bool inDeletion = false;
        long linesIn = 0;
        long column = 0;
        long insertedLength = -1; // and the text put back there since, not yet placed in
    };
    long sci(unsigned int msg, unsigned long wParam = 0, long lParam = 0) const;
    // Places what a change took out in the text it put back, once that is in.
    void place();

    QsciScintillaBase &m_editor;
    Place m_anchor, m_caret, m_top;
    long m_xOffset = 0;
};
