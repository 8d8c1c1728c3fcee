#include "source/format/format_setup.h"

#include "app/win_main.h"
#include "source/format/format_commands.h"

void setupFormatCommands(winMain &w)
{
    w.setMenuAction(QStringLiteral("FormatTidy"), [&w] { return FormatTidy_Action(w); });
    w.setMenuAction(QStringLiteral("FormatTidyHTML"), [&w] { return FormatTidyHTML_Action(w); });
    w.setMenuAction(QStringLiteral("FormatBeautifyCSS"), [&w] { return FormatBeautifyCSS_Action(w); });
    w.setMenuAction(QStringLiteral("FormatBeautifyJS"), [&w] { return FormatBeautifyJS_Action(w); });
    w.setMenuAction(QStringLiteral("FormatTidyAll"), [&w] { return FormatTidyAll_Action(w); });
    w.setMenuAction(QStringLiteral("FormatIndentHTML"), [&w] { return FormatIndentHTML_Action(w); });
    w.setMenuAction(QStringLiteral("FormatOutdentHTML"), [&w] { return FormatOutdentHTML_Action(w); });
}
