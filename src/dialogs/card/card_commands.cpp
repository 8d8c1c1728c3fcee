#include "dialogs/card/card_commands.h"

#include "app/win_main.h"
#include "dialogs/card/card_dialog.h"
#include "platform/prompts.h"
#include "visual/view_switching.h"

void InsertSimpleCard(winMain &w)
{
    if (shownView(w) != View::Source) {
        Prompts::instance().message(QStringLiteral("Card insertion is only available in the HTML Edit tab."));
        return;
    }
    // The dialog puts the card on the clipboard itself; the user pastes it where it belongs.
    Prompts::showDialog(CardRequest{});
}

void btnCard_Pressed(winMain &w)
{
    InsertSimpleCard(w);
}

void setupCardCommands(winMain &w)
{
    w.bindHandlers({{"btnCard_Pressed", btnCard_Pressed}});
}
