#include "platform/source_folds.h"

#include <Qsci/qsciscintillabase.h>

namespace {

constexpr unsigned int SCI_SETAUTOMATICFOLD = QsciScintillaBase::SCI_SETAUTOMATICFOLD;
constexpr unsigned int SCI_GETFOLDLEVEL = QsciScintillaBase::SCI_GETFOLDLEVEL;
constexpr unsigned int SCI_SETFOLDLEVEL = QsciScintillaBase::SCI_SETFOLDLEVEL;
constexpr unsigned int SCI_SETFOLDEXPANDED = QsciScintillaBase::SCI_SETFOLDEXPANDED;
constexpr unsigned int SCI_GETFOLDEXPANDED = QsciScintillaBase::SCI_GETFOLDEXPANDED;
constexpr unsigned int SCI_GETLASTCHILD = QsciScintillaBase::SCI_GETLASTCHILD;
constexpr unsigned int SCI_GETFOLDPARENT = QsciScintillaBase::SCI_GETFOLDPARENT;
constexpr unsigned int SCI_SHOWLINES = QsciScintillaBase::SCI_SHOWLINES;
constexpr unsigned int SCI_HIDELINES = QsciScintillaBase::SCI_HIDELINES;
constexpr unsigned int SCI_GETLINEVISIBLE = QsciScintillaBase::SCI_GETLINEVISIBLE;
constexpr unsigned int SCI_GETALLLINESVISIBLE = QsciScintillaBase::SCI_GETALLLINESVISIBLE;
constexpr unsigned int SCI_FOLDLINE = QsciScintillaBase::SCI_FOLDLINE;
constexpr int SC_AUTOMATICFOLD_CHANGE = QsciScintillaBase::SC_AUTOMATICFOLD_CHANGE;
constexpr int SC_FOLDACTION_EXPAND = QsciScintillaBase::SC_FOLDACTION_EXPAND;

bool isHeader(long level)
{
    return level & QsciScintillaBase::SC_FOLDLEVELHEADERFLAG;
}

bool isBlank(long level)
{
    return level & QsciScintillaBase::SC_FOLDLEVELWHITEFLAG;
}

long levelNumber(long level)
{
    return level & QsciScintillaBase::SC_FOLDLEVELNUMBERMASK;
}

} // namespace

long SourceFolds::sci(unsigned int msg, unsigned long wParam, long lParam) const
{
    return m_editor.SendScintilla(msg, wParam, lParam);
}

void SourceFolds::setAutomaticFold(int flags)
{
    m_automaticFold = flags;
    // What an edit does to the folds is handled here (levelChanged), never by Scintilla.
    m_editor.SendScintilla(SCI_SETAUTOMATICFOLD, static_cast<unsigned long>(flags & ~SC_AUTOMATICFOLD_CHANGE));
}

long SourceFolds::foldParent(long line)
{
    // The fold header a line belongs to: the nearest header above it with a lower level. The headers above
    // the lines read so far that may still be one, each with a higher level than the one below it (a later
    // header at the same level or lower stands in front of it for every line after), are kept while the
    // styling goes on down the text; a change above them, or of the lines, reads them again from the top.
    if (line < m_foldParentsRead) {
        m_foldParents.clear();
        m_foldParentsRead = 0;
    }
    for (; m_foldParentsRead < line; ++m_foldParentsRead) {
        const long level = sci(SCI_GETFOLDLEVEL, static_cast<unsigned long>(m_foldParentsRead));
        if (!isHeader(level))
            continue;
        while (!m_foldParents.empty() && m_foldParents.back().second >= levelNumber(level))
            m_foldParents.pop_back();
        m_foldParents.emplace_back(m_foldParentsRead, levelNumber(level));
    }
    const long number = levelNumber(sci(SCI_GETFOLDLEVEL, static_cast<unsigned long>(line)));
    for (auto it = m_foldParents.rbegin(); it != m_foldParents.rend(); ++it) {
        if (it->second < number)
            return it->first;
    }
    return -1;
}

void SourceFolds::textChanged()
{
    m_foldParents.clear();
    m_foldParentsRead = 0;
}

void SourceFolds::showFoldBlock(long line, long level)
{
    // The header and every header under it unfolded, and every line of its block shown.
    m_editor.SendScintilla(SCI_SETFOLDEXPANDED, static_cast<unsigned long>(line), 1L);
    const long last = sci(SCI_GETLASTCHILD, static_cast<unsigned long>(line), levelNumber(level));
    if (last <= line)
        return;
    m_editor.SendScintilla(SCI_SHOWLINES, static_cast<unsigned long>(line + 1), last);
    for (long child = line + 1; child <= last; ++child) {
        if (isHeader(sci(SCI_GETFOLDLEVEL, static_cast<unsigned long>(child))))
            m_editor.SendScintilla(SCI_SETFOLDEXPANDED, static_cast<unsigned long>(child), 1L);
    }
}

void SourceFolds::levelChanged(long line, long levelNow, long levelPrev)
{
    if (m_puttingBack)
        return;
    // While lines are folded away, an edit or the styling that changes a line's fold level shows the lines it
    // would otherwise leave hidden with no fold arrow to open them, as Scintilla's own handling of fold changes
    // does. Scintilla looks for each changed line's header by reading the lines above it one by one: with a
    // fold closed, an edit near the top of a large page, which changes the level of every line after it,
    // read the page once for every line. The headers are kept here as the styling goes down the text.
    if (!(m_automaticFold & SC_AUTOMATICFOLD_CHANGE) || sci(SCI_GETALLLINESVISIBLE))
        return;
    const auto visible = [this](long l) { return sci(SCI_GETLINEVISIBLE, static_cast<unsigned long>(l)) != 0; };
    const auto expanded = [this](long l) { return sci(SCI_GETFOLDEXPANDED, static_cast<unsigned long>(l)) != 0; };
    if (isHeader(levelNow)) {
        // A new fold header: open, with its block shown.
        if (!isHeader(levelPrev))
            showFoldBlock(line, levelPrev);
    } else if (isHeader(levelPrev)) {
        // A header no longer. Two blocks joined where the first was folded: that one opens.
        const long prevLevel = line > 0 ? sci(SCI_GETFOLDLEVEL, static_cast<unsigned long>(line - 1)) : 0;
        if (line > 0 && levelNumber(prevLevel) == levelNumber(levelNow) && !visible(line - 1)) {
            const long parent = sci(SCI_GETFOLDPARENT, static_cast<unsigned long>(line - 1));
            if (parent >= 0)
                m_editor.SendScintilla(SCI_FOLDLINE, static_cast<unsigned long>(parent), long(SC_FOLDACTION_EXPAND));
        }
        // It was folded: what it hid shows.
        if (!expanded(line))
            showFoldBlock(line, levelPrev);
    }
    if (isBlank(levelNow) || levelNumber(levelPrev) == levelNumber(levelNow) || sci(SCI_GETALLLINESVISIBLE))
        return;
    if (levelNumber(levelPrev) > levelNumber(levelNow)) {
        // Out of a block: a hidden line shows unless a folded header above still holds it.
        if (visible(line))
            return;
        const long parent = foldParent(line);
        if (parent < 0 || (expanded(parent) && visible(parent)))
            m_editor.SendScintilla(SCI_SHOWLINES, static_cast<unsigned long>(line), line);
    } else if (visible(line)) {
        // Into a block: a shown line taken into a folded block opens it.
        const long parent = foldParent(line);
        if (parent >= 0 && !expanded(parent))
            m_editor.SendScintilla(SCI_FOLDLINE, static_cast<unsigned long>(parent), long(SC_FOLDACTION_EXPAND));
    }
}

std::optional<SourceFolds::Lines> SourceFolds::keep(long first, long last) const
{
    if (first > last || sci(SCI_GETALLLINESVISIBLE))
        return std::nullopt;
    Lines lines;
    for (long line = first; line <= last; ++line) {
        lines.levels.push_back(sci(SCI_GETFOLDLEVEL, static_cast<unsigned long>(line)));
        lines.shown.push_back(char(sci(SCI_GETLINEVISIBLE, static_cast<unsigned long>(line)) != 0));
        lines.open.push_back(char(sci(SCI_GETFOLDEXPANDED, static_cast<unsigned long>(line)) != 0));
    }
    return lines;
}

void SourceFolds::putBack(const Lines &lines, long first)
{
    // Levels as they were, which the colouring finds again where the text is unchanged: no header comes and
    // goes to open a fold. Set quietly: the lines' levels are not the change's.
    m_puttingBack = true;
    for (size_t i = 0; i < lines.levels.size(); ++i) {
        const auto line = static_cast<unsigned long>(first + long(i));
        m_editor.SendScintilla(SCI_SETFOLDLEVEL, line, lines.levels[i]);
        m_editor.SendScintilla(SCI_SETFOLDEXPANDED, line, long(lines.open[i]));
    }
    m_puttingBack = false;
    // The hidden lines, a run at a time.
    for (size_t i = 0; i < lines.shown.size();) {
        size_t end = i;
        while (end < lines.shown.size() && lines.shown[end] == lines.shown[i])
            ++end;
        m_editor.SendScintilla(lines.shown[i] ? SCI_SHOWLINES : SCI_HIDELINES,
                               static_cast<unsigned long>(first + long(i)), first + long(end) - 1);
        i = end;
    }
    textChanged();
}
