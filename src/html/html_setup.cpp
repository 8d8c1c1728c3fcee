#include "html/html_setup.h"

#include "app/win_main.h"
#include "html/export_command.h"
#include "html/html5_commands.h"
#include "html/printing.h"

void setupHtmlCommands(winMain &w)
{
    w.setMenuAction(QStringLiteral("FormatConvertHTML5"), [&w] { return FormatConvertHTML5_Action(w); });
    w.setMenuAction(QStringLiteral("FormatConverttoHTML5TidyAll"),
                    [&w] { return FormatConverttoHTML5TidyAll_Action(w); });
    w.setMenuAction(QStringLiteral("FileExportSingleFile"), [&w] { return FileExportSingleFile_Action(w); });
    w.setMenuAction(QStringLiteral("FileExportasPDF"), [&w] { return FileExportasPDF_Action(w); });
    w.setMenuAction(QStringLiteral("FileExportSourceAsPDF"), [&w] { return FileExportSourceAsPDF_Action(w); });
    w.setMenuAction(QStringLiteral("FilePrint"), [&w] { return FilePrint_Action(w); });
    w.setMenuAction(QStringLiteral("FilePrintSource"), [&w] { return FilePrintSource_Action(w); });
}
