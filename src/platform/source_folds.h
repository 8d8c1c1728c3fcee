#pragma once

#include <optional>
#include <utility>
#include <vector>

class QsciScintillaBase;

// What the source editor does with its folds beyond Scintilla's own clicks: it follows a change of the fold
// levels while lines are folded away, and keeps the folds of lines a change takes out and puts back.
class SourceFolds {
public:
    explicit SourceFolds(QsciScintillaBase &editor) : m_editor(editor) {}

    // Scintilla's automatic folding (SC_AUTOMATICFOLD_* flags). What it does when an edit or the styling
    // changes the fold structure (SC_AUTOMATICFOLD_CHANGE: it shows the lines a change would otherwise leave
    // hidden) is done here, and only while lines are folded away, at a cost that follows the lines whose
    // levels changed: for every changed line Scintilla looks for its fold header by reading the lines above it
    // one by one, which after an edit that changed most of a large page's levels (a tag near its top, Tidy, an
    // indent of every line) kept the window busy for seconds to minutes.
    void setAutomaticFold(int flags);
    int automaticFold() const { return m_automaticFold; }

    // A line's fold level changed (Scintilla's notice).
    void levelChanged(long line, long levelNow, long levelPrev);
    // The text changed: what was read of the headers above a line is read again.
    void textChanged();

    // The folds of lines [first, last]: their levels, whether each shows, and whether each header is open.
    struct Lines {
        std::vector<long> levels;
        std::vector<char> shown, open;
    };
    // Nothing while no line is folded away (there is nothing to keep).
    std::optional<Lines> keep(long first, long last) const;
    // Puts kept lines back from line first on, where a change took them out and put as many lines back (a
    // replacement whose new text has the lines of the old one): the folds there stay as they were, where
    // the new lines would come in open and shown. Changes no fold where the count differs.
    void putBack(const Lines &lines, long first);

private:
    long sci(unsigned int msg, unsigned long wParam = 0, long lParam = 0) const;
    // The fold header that holds line (-1 for none), by the levels of the lines above it as they stand.
    long foldParent(long line);
    // Opens the fold header at line, and every header under it, and shows its block (as level tells it).
    void showFoldBlock(long line, long level);

    QsciScintillaBase &m_editor;
    int m_automaticFold = 0;
    bool m_puttingBack = false;
    // The fold headers above line m_foldParentsRead that may hold a line below it, with their level numbers,
    // the nearest last (foldParent).
    std::vector<std::pair<long, long>> m_foldParents;
    long m_foldParentsRead = 0;
};
