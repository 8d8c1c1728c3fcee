#include "visual/visual_commands.h"

#include "app/win_main.h"

void setupVisualCommands(winMain &)
{
}
