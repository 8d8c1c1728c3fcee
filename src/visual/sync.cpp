#include "visual/sync.h"

#include "app/win_main.h"

SyncResult SyncFromWYSIWYGToHTML(winMain &)
{
    return {};
}

bool HasWYSIWYGChanges(winMain &)
{
    return false;
}
