#include "menus/edit_commands.h"

#include "app/win_main.h"
#include "platform/errors.h"
#include "platform/source_editor.h"
#include "platform/tab_bar.h"
#include "platform/web_view.h"

namespace {

enum Tab { SourceTab = 0, VisualTab = 1 };

template <typename T> T *required(T *control, const char *name)
{
    if (!control)
        throw AppError(QStringLiteral("The control %1 is missing.").arg(QLatin1String(name)));
    return control;
}

int shownTab(const winMain &w)
{
    return required(w.tabPane(), "tabPane")->SelectedIndex();
}

SourceEditor *editor(const winMain &w)
{
    return required(w.ScintillaControlMBS1(), "ScintillaControlMBS1");
}

WebView *visualView(const winMain &w)
{
    return required(w.HTMLViewerWYSIWYG(), "HTMLViewerWYSIWYG");
}

bool hasSelection(const winMain &w)
{
    SourceEditor *e = editor(w);
    return e->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND) -
               e->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART) >
           0;
}

// Runs one of the page's editing commands on its selection; the focus stays where it is.
bool runInVisualView(winMain &w, const char *command)
{
    visualView(w)->runScript(QStringLiteral("document.execCommand('%1', false, null);").arg(QLatin1String(command)));
    return true;
}

// Gives the visual view the focus and declines, so the view's own handling receives the command.
bool handOnToVisualView(winMain &w)
{
    visualView(w)->setFocus();
    return false;
}

} // namespace

bool EditUndo_Action(winMain &w)
{
    switch (shownTab(w)) {
    case VisualTab:
        return runInVisualView(w, "undo");
    case SourceTab:
        editor(w)->SendScintilla(QsciScintillaBase::SCI_UNDO);
        break;
    }
    return true;
}

bool EditCut_Action(winMain &w)
{
    switch (shownTab(w)) {
    case VisualTab:
        return handOnToVisualView(w);
    case SourceTab:
        editor(w)->setFocus();
        if (hasSelection(w))
            editor(w)->SendScintilla(QsciScintillaBase::SCI_CUT);
        break;
    }
    return true;
}

bool EditCopy_Action(winMain &w)
{
    switch (shownTab(w)) {
    case VisualTab:
        return handOnToVisualView(w);
    case SourceTab:
        editor(w)->setFocus();
        if (hasSelection(w))
            editor(w)->SendScintilla(QsciScintillaBase::SCI_COPY);
        break;
    }
    return true;
}

bool EditPaste_Action(winMain &w)
{
    switch (shownTab(w)) {
    case VisualTab:
        return handOnToVisualView(w);
    case SourceTab:
        editor(w)->setFocus();
        editor(w)->SendScintilla(QsciScintillaBase::SCI_PASTE);
        break;
    }
    return true;
}

bool EditClear_Action(winMain &w)
{
    switch (shownTab(w)) {
    case VisualTab:
        return runInVisualView(w, "delete");
    case SourceTab:
        editor(w)->SendScintilla(QsciScintillaBase::SCI_CLEAR);
        break;
    }
    return true;
}

bool EditSelectAll_Action(winMain &w)
{
    switch (shownTab(w)) {
    case VisualTab:
        return runInVisualView(w, "selectAll");
    case SourceTab:
        editor(w)->setFocus();
        editor(w)->SendScintilla(QsciScintillaBase::SCI_SELECTALL);
        break;
    }
    return true;
}
