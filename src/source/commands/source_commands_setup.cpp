#include "source/commands/source_commands_setup.h"

#include "app/win_main.h"

void setupSourceCommands(winMain &)
{
}
