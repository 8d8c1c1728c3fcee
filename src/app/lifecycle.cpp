#include "app/lifecycle.h"

#include "app/win_main.h"

void setupLifecycle(winMain &)
{
}
