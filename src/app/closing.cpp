#include "app/closing.h"

#include "app/change_tests.h"
#include "app/saving.h"
#include "app/win_main.h"
#include "platform/prompts.h"
#include "visual/sync.h"
#include "visual/temp_pages.h"
#include "visual/view_switching.h"

bool CloseDocumentCheck(winMain &w)
{
    bool changed = false;
    if (shownView(w) == View::Visual) {
        // The page's edits, and also edits made in the source before the visual tab was entered.
        changed = HasWYSIWYGChanges(w) || HasUnsavedChanges(w);
    } else {
        changed = HasUnsavedChanges(w);
    }
    if (changed)
        return ShowSaveDialog(w);
    CleanupTempFiles(w);
    return true;
}

bool ShowSaveDialog(winMain &w)
{
    const Prompts::SaveAnswer answer = Prompts::instance().savePrompt(
        QStringLiteral("You have unsaved changes. Do you want to save before closing?"),
        QStringLiteral("Your changes will be lost if you don't save them."));
    switch (answer) {
    case Prompts::SaveAnswer::Save:
        if (!SaveDocumentWithSync(w, false))
            return false;
        break;
    case Prompts::SaveAnswer::Cancel:
        return false;
    case Prompts::SaveAnswer::DontSave:
        break;
    }
    CleanupTempFiles(w);
    return true;
}
