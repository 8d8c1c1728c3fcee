#include "dialogs/table_list/table_list_commands.h"

#include "app/win_main.h"
#include "dialogs/input/input_dialog.h"
#include "dialogs/list/list_dialog.h"
#include "dialogs/table_list/table_list_markup.h"
#include "platform/web_view.h"
#include "source/commands/source_commands.h"
#include "visual/visual_commands.h"
#include "visual/visual_scripts.h"

#include <optional>

namespace {

struct TableSize {
    qint64 rows = 0;
    qint64 columns = 0;
};

// Both questions first, then both answers read as numbers; nothing when either was cancelled (the rows
// answer is dropped when the columns question is cancelled).
std::optional<TableSize> askTableSize()
{
    const QString title = QStringLiteral("Insert Table");
    const QString rows = winInputDialog::GetInput(QStringLiteral("Number of rows:"), title, QStringLiteral("3"));
    if (rows.isEmpty())
        return std::nullopt;
    const QString columns = winInputDialog::GetInput(QStringLiteral("Number of columns:"), title, QStringLiteral("3"));
    if (columns.isEmpty())
        return std::nullopt;
    return TableSize{tableSizeFromAnswer(rows), tableSizeFromAnswer(columns)};
}

const QString &unorderedListScript()
{
    static const QString s = listCommandScript(QStringLiteral("insertUnorderedList"));
    return s;
}

const QString &orderedListScript()
{
    static const QString s = listCommandScript(QStringLiteral("insertOrderedList"));
    return s;
}

} // namespace

void btnTable_Pressed(winMain &w)
{
    if (const std::optional<TableSize> size = askTableSize())
        InsertText(w, sourceTableMarkup(size->rows, size->columns));
}

void btnWYSIWYGTable_Pressed(winMain &w)
{
    if (const std::optional<TableSize> size = askTableSize()) {
        insertVisualBlock(w, visualTableMarkup(size->rows, size->columns));
        return;
    }
    w.visualView().setFocus();
}

void btnList_Pressed(winMain &w)
{
    const QString answer = winListDialog::GetInput();
    if (answer == QLatin1String("remove"))
        ToggleListText(w, QString());
    else if (answer == QLatin1String("ul") || answer == QLatin1String("ol"))
        ToggleListText(w, answer);
}

void btnWYSIWYGList_Pressed(winMain &w)
{
    // The list the selection lies in as the button was pressed, before the dialog takes the focus.
    const QString current = WYSIWYGSelectionListTag(w);
    const QString answer = winListDialog::GetInput();
    // The page's list commands toggle: sent where the selection lies in a list of their kind, they take
    // that list away.
    const QString list = answer == QLatin1String("remove") ? current : answer;
    if (list == QLatin1String("ul"))
        ExecuteWYSIWYGAndCollapse(w, unorderedListScript());
    else if (list == QLatin1String("ol"))
        ExecuteWYSIWYGAndCollapse(w, orderedListScript());
    else
        w.visualView().setFocus();
}

void setupTableListCommands(winMain &w)
{
    w.bindHandlers({
        {"btnTable_Pressed", btnTable_Pressed},
        {"btnWYSIWYGTable_Pressed", btnWYSIWYGTable_Pressed},
        {"btnList_Pressed", btnList_Pressed},
        {"btnWYSIWYGList_Pressed", btnWYSIWYGList_Pressed},
    });
}
