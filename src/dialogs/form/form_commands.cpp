/*
 * Carries a press of either Form button from the dialog to the document: the FormResult it answers
 * goes to one of the two whole-form builders, and the text they return goes to the insert function
 * of the source or the visual view.
 */
#include "dialogs/form/form_commands.h"

#include "app/win_main.h"
#include "dialogs/form/form_dialog.h"
#include "dialogs/form/form_markup.h"
#include "platform/prompts.h"
#include "platform/web_view.h"
#include "source/commands/source_commands.h"
#include "visual/view_switching.h"
#include "visual/visual_commands.h"

void btnForm_Pressed(winMain &w)
{
    // The Preview tab cannot take a form: said before the dialog is shown, not after.
    if (shownView(w) == View::Preview) {
        Prompts::instance().message(QStringLiteral("Please switch to the Editor or WYSIWYG tab to insert forms."));
        return;
    }
    const std::optional<FormResult> info = winFormDialog::GetFormInfo();
    if (!info)
        return;
    const QString markup = BuildFormHTML(*info);
    // The view is asked for again once the dialog has closed, and it picks the insertion. Preview
    // has nothing to insert into, so its case only completes the switch.
    switch (shownView(w)) {
    case View::Source: InsertText(w, markup); break;
    case View::Visual: insertVisualBlock(w, markup); break;
    case View::Preview: break;
    }
}

void btnWYSIWYGForm_Pressed(winMain &w)
{
    const std::optional<FormResult> info = winFormDialog::GetFormInfo();
    if (!info) {
        w.visualView().setFocus();
        return;
    }
    insertVisualBlock(w, BuildFormHTMLForWYSIWYG(*info));
}

void setupFormCommands(winMain &w)
{
    w.bindHandlers({
        {"btnForm_Pressed", btnForm_Pressed},
        {"btnWYSIWYGForm_Pressed", btnWYSIWYGForm_Pressed},
    });
}
