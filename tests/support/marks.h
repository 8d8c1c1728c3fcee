#pragma once

// Test notation for a text with a selection: "|" marks the caret, "[" and "]" a selection. The texts of
// these tests never hold the three characters themselves.

#include "source/commands/source_text_commands.h"

#include <QString>
#include <gtest/gtest.h>
#include <initializer_list>
#include <optional>

namespace marks {

struct Marked {
    QString text;
    SourceText::Selection sel;
};

inline Marked parse(const QString &marked)
{
    Marked m;
    m.text.reserve(marked.size());
    qsizetype caret = -1, start = -1, end = -1;
    for (QChar c : marked) {
        if (c == u'|')
            caret = m.text.size();
        else if (c == u'[')
            start = m.text.size();
        else if (c == u']')
            end = m.text.size();
        else
            m.text.append(c);
    }
    if (start >= 0 && end >= 0)
        m.sel = {start, end};
    else if (caret >= 0)
        m.sel = {caret, caret};
    return m;
}

inline QString render(const QString &text, SourceText::Selection sel)
{
    if (sel.isEmpty())
        return text.left(sel.start) + u'|' + text.mid(sel.start);
    return text.left(sel.start) + u'[' + text.mid(sel.start, sel.end - sel.start) + u']' + text.mid(sel.end);
}

// The edit rendered; "unchanged" for a command that found nothing to do.
inline QString render(const std::optional<SourceText::Edit> &edit)
{
    return edit ? render(edit->text, edit->selection) : QStringLiteral("unchanged");
}

// A table row of a text command: what it shows, the marked text before and the marked result ("unchanged"
// when nothing is done).
struct Case {
    const char *what;
    QString before;
    QString after;
};

// Runs command (text, selection -> optional edit) on each case's text and compares the rendered result.
template <typename Fn> void runCases(const std::initializer_list<Case> &cases, Fn command)
{
    for (const Case &c : cases) {
        const Marked in = parse(c.before);
        EXPECT_EQ(render(command(in.text, in.sel)), c.after) << c.what << "\n  on: " << c.before.toStdString();
    }
}

} // namespace marks
