#include "app/closing.h"

#include "app/change_tests.h"
#include "app/saving.h"
#include "app/win_main.h"
#include "platform/prompts.h"
#include "visual/sync.h"
#include "visual/temp_pages.h"
#include "visual/view_switching.h"

namespace {

const QString kLostExplanation = QStringLiteral("Your changes will be lost if you don't save them.");

// Asks whether to save the document's changes first. True when the caller may go on: "Don't Save", or
// "Save" and the save completed; false for Cancel or a save that did not complete.
bool saveChangesFirst(winMain &w, const QString &question)
{
    switch (Prompts::instance().savePrompt(question, kLostExplanation)) {
    case Prompts::SaveAnswer::Save: return SaveDocumentWithSync(w, false);
    case Prompts::SaveAnswer::Cancel: return false;
    case Prompts::SaveAnswer::DontSave: return true;
    }
    return false;
}

} // namespace

bool documentHasChanges(winMain &w)
{
    if (shownView(w) == View::Visual) {
        // The page's edits, and also edits made in the source before the visual tab was entered.
        return HasWYSIWYGChanges(w) || HasUnsavedChanges(w);
    }
    return HasUnsavedChanges(w);
}

bool closeDocumentCheck(winMain &w)
{
    if (documentHasChanges(w))
        return ShowSaveDialog(w);
    CleanupTempFiles(w);
    return true;
}

bool ShowSaveDialog(winMain &w)
{
    if (!saveChangesFirst(w, QStringLiteral("You have unsaved changes. Do you want to save before closing?")))
        return false;
    CleanupTempFiles(w);
    return true;
}

bool mayReplaceDocument(winMain &w)
{
    if (!documentHasChanges(w))
        return true;
    return saveChangesFirst(w, QStringLiteral("You have unsaved changes. Do you want to save them first?"));
}
