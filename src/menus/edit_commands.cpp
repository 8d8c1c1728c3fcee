#include "menus/edit_commands.h"

#include "app/win_main.h"
#include "platform/source_editor.h"
#include "platform/web_view.h"
#include "visual/view_switching.h"

namespace {

bool hasSelection(const winMain &w)
{
    SourceEditor &e = w.sourceEditor();
    return e.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND) -
               e.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART) >
           0;
}

// Runs one of the page's editing commands on its selection; the focus stays where it is.
bool runInVisualView(winMain &w, const char *command)
{
    w.visualView().runScript(QStringLiteral("document.execCommand('%1', false, null);").arg(QLatin1String(command)));
    return true;
}

// Gives the visual view the focus and declines, so the view's own handling receives the command.
bool handOnToVisualView(winMain &w)
{
    w.visualView().setFocus();
    return false;
}

} // namespace

bool EditUndo_Action(winMain &w)
{
    switch (shownView(w)) {
    case View::Visual:
        return runInVisualView(w, "undo");
    case View::Source:
        w.sourceEditor().SendScintilla(QsciScintillaBase::SCI_UNDO);
        break;
    case View::Preview:
        break;
    }
    return true;
}

bool EditCut_Action(winMain &w)
{
    switch (shownView(w)) {
    case View::Visual:
        return handOnToVisualView(w);
    case View::Source:
        w.sourceEditor().setFocus();
        if (hasSelection(w))
            w.sourceEditor().SendScintilla(QsciScintillaBase::SCI_CUT);
        break;
    case View::Preview:
        break;
    }
    return true;
}

bool EditCopy_Action(winMain &w)
{
    switch (shownView(w)) {
    case View::Visual:
        return handOnToVisualView(w);
    case View::Source:
        w.sourceEditor().setFocus();
        if (hasSelection(w))
            w.sourceEditor().SendScintilla(QsciScintillaBase::SCI_COPY);
        break;
    case View::Preview:
        break;
    }
    return true;
}

bool EditPaste_Action(winMain &w)
{
    switch (shownView(w)) {
    case View::Visual:
        return handOnToVisualView(w);
    case View::Source:
        w.sourceEditor().setFocus();
        w.sourceEditor().SendScintilla(QsciScintillaBase::SCI_PASTE);
        break;
    case View::Preview:
        break;
    }
    return true;
}

bool EditClear_Action(winMain &w)
{
    switch (shownView(w)) {
    case View::Visual:
        return runInVisualView(w, "delete");
    case View::Source:
        w.sourceEditor().SendScintilla(QsciScintillaBase::SCI_CLEAR);
        break;
    case View::Preview:
        break;
    }
    return true;
}

bool EditSelectAll_Action(winMain &w)
{
    switch (shownView(w)) {
    case View::Visual:
        return runInVisualView(w, "selectAll");
    case View::Source:
        w.sourceEditor().setFocus();
        w.sourceEditor().SendScintilla(QsciScintillaBase::SCI_SELECTALL);
        break;
    case View::Preview:
        break;
    }
    return true;
}
