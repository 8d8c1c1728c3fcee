#include "app/closing.h"

#include "app/win_main.h"

bool CloseDocumentCheck(winMain &)
{
    return true;
}
