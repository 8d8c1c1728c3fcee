/*
 * Hands the main window one table that pairs each command name with its handler; the names are
 * plain strings, so the compiler does not catch a misspelt one.
 */
#include "html/html_setup.h"

#include "app/win_main.h"
#include "html/export_command.h"
#include "html/html5_commands.h"
#include "html/printing.h"

void setupHtmlCommands(winMain &w)
{
    w.bindMenuActions({
        {"FormatConvertHTML5", FormatConvertHTML5_Action},
        {"FormatConverttoHTML5TidyAll", FormatConverttoHTML5TidyAll_Action},
        {"FileExportSingleFile", FileExportSingleFile_Action},
        {"FileExportasPDF", FileExportasPDF_Action},
        {"FileExportSourceAsPDF", FileExportSourceAsPDF_Action},
        {"FilePrint", FilePrint_Action},
        {"FilePrintSource", FilePrintSource_Action},
    });
}
