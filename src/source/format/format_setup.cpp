/*
 * Passes the window one table that pairs each command's name with a free function taking that
 * window, so a renamed command must be changed here too.
 */
#include "source/format/format_setup.h"

#include "app/win_main.h"
#include "source/format/format_commands.h"

void setupFormatCommands(winMain &w)
{
    w.bindMenuActions({
        {"FormatTidy", FormatTidy_Action},
        {"FormatTidyHTML", FormatTidyHTML_Action},
        {"FormatBeautifyCSS", FormatBeautifyCSS_Action},
        {"FormatBeautifyJS", FormatBeautifyJS_Action},
        {"FormatTidyAll", FormatTidyAll_Action},
        {"FormatIndentHTML", FormatIndentHTML_Action},
        {"FormatOutdentHTML", FormatOutdentHTML_Action},
    });
}
