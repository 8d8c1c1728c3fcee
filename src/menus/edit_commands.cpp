#include "menus/edit_commands.h"

#include "app/win_main.h"
#include "platform/source_editor.h"
#include "platform/web_view.h"
#include "visual/view_switching.h"
#include "visual/visual_scripts.h"

namespace {

// What one Edit command does in each view. On the source tab it sends `sourceMessage` to the editor
// (after giving the editor the focus when `focusSource`, and only over a selection when
// `needsSelection`). On the visual tab it runs the page's editing command `visualCommand` on its
// selection, the focus staying where it is; with no `visualCommand` it gives the visual view the focus and
// declines, so that the view's own handling receives the command. On the preview it does nothing.
struct EditCommand {
    int sourceMessage;
    bool focusSource;
    bool needsSelection;
    const char *visualCommand;
};

constexpr EditCommand kUndo{QsciScintillaBase::SCI_UNDO, false, false, "undo"};
constexpr EditCommand kCut{QsciScintillaBase::SCI_CUT, true, true, nullptr};
constexpr EditCommand kCopy{QsciScintillaBase::SCI_COPY, true, true, nullptr};
constexpr EditCommand kPaste{QsciScintillaBase::SCI_PASTE, true, false, nullptr};
constexpr EditCommand kClear{QsciScintillaBase::SCI_CLEAR, false, false, "delete"};
constexpr EditCommand kSelectAll{QsciScintillaBase::SCI_SELECTALL, true, false, "selectAll"};

bool hasSelection(const winMain &w)
{
    SourceEditor &e = w.sourceEditor();
    return e.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND)
        - e.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART)
        > 0;
}

bool runEditCommand(winMain &w, const EditCommand &command)
{
    switch (shownView(w)) {
    case View::Visual:
        if (!command.visualCommand) {
            w.visualView().setFocus();
            return false;
        }
        w.visualView().runScript(engineCommandScript(QLatin1String(command.visualCommand)));
        return true;
    case View::Source:
        if (command.focusSource)
            w.sourceEditor().setFocus();
        if (!command.needsSelection || hasSelection(w))
            w.sourceEditor().SendScintilla(command.sourceMessage);
        return true;
    case View::Preview: return true;
    }
    return true;
}

} // namespace

// One line a command: each is its row of the table above.
// clang-format off
bool EditUndo_Action(winMain &w) { return runEditCommand(w, kUndo); }
bool EditCut_Action(winMain &w) { return runEditCommand(w, kCut); }
bool EditCopy_Action(winMain &w) { return runEditCommand(w, kCopy); }
bool EditPaste_Action(winMain &w) { return runEditCommand(w, kPaste); }
bool EditClear_Action(winMain &w) { return runEditCommand(w, kClear); }
bool EditSelectAll_Action(winMain &w) { return runEditCommand(w, kSelectAll); }
// clang-format on
