/*
 * Connects the dialogs to the rest of the program in two separate steps. setupDialogs pairs
 * request types with the functions that show their dialogs, so a dialog is found by the type of
 * the request. setupDialogCommands passes the main window to the set-up functions of the dialog
 * folders.
 */
#include "dialogs/dialogs_setup.h"

#include "dialogs/card/card_commands.h"
#include "dialogs/card/card_dialog.h"
#include "dialogs/find/find_commands.h"
#include "dialogs/form/form_commands.h"
#include "dialogs/form/form_dialog.h"
#include "dialogs/image/image_commands.h"
#include "dialogs/image/image_dialog.h"
#include "dialogs/input/input_dialog.h"
#include "dialogs/link/link_commands.h"
#include "dialogs/link/link_dialog.h"
#include "dialogs/list/list_dialog.h"
#include "dialogs/table_list/table_list_commands.h"
#include "dialogs/video/video_commands.h"
#include "dialogs/video/video_dialog.h"
#include "platform/prompts.h"

void setupDialogs()
{
    // One line per dialog: its request type and the function that shows it.
    Prompts::registerDialog<FormRequest>(&winFormDialog::run);
    Prompts::registerDialog<InputRequest>(&winInputDialog::run);
    Prompts::registerDialog<ImageRequest>(&winImageDialog::run);
    Prompts::registerDialog<LinkRequest>(&winLinkDialog::run);
    Prompts::registerDialog<ListRequest>(&winListDialog::run);
    Prompts::registerDialog<CardRequest>(&winCardDialog::run);
    Prompts::registerDialog<VideoRequest>(&winVideoDialog::run);
}

void setupDialogCommands(winMain &w)
{
    // One line per dialog folder that has commands: its setup function.
    setupFindWindow(w);
    // The two lists differ: the find window is set up here but not registered above, while
    // InputRequest has no set-up call here.
    setupImageCommands(w);
    setupLinkCommands(w);
    setupTableListCommands(w);
    setupCardCommands(w);
    setupVideoCommands(w);
    setupFormCommands(w);
}
