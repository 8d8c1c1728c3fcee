#include "source/format/format_setup.h"

#include "app/win_main.h"

void setupFormatCommands(winMain &)
{
}
