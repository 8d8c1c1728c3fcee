#pragma once

class winMain;

// The source toolbar's Card command: on the Edit tab it opens the "Create Card" dialog, whose one product
// is the card's markup on the clipboard; on the other tabs it says so and opens nothing. Inserts nothing.
void InsertSimpleCard(winMain &w);
void btnCard_Pressed(winMain &w);

// Binds the Card button.
void setupCardCommands(winMain &w);
