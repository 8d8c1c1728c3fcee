#include "menus/menus_setup.h"

#include "app/win_main.h"

void setupMenus(winMain &)
{
}
