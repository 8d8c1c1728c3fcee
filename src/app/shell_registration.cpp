/*
 * Adds the program to the Windows file-manager context menu by writing a verb key, its icon and
 * its command under HKEY_CLASSES_ROOT. The work runs when the bound File menu action is chosen,
 * not at start-up.
 */
#include "app/shell_registration.h"

#include "app/application.h"
#include "app/win_main.h"
#include "platform/prompts.h"
#include "platform/registry.h"

#include <QDir>

QString shellVerbCommand(const QString &programPath)
{
    // A path C:\My Apps\z.exe yields "C:\My Apps\z.exe" "%1"; without the quotes, spaces in either
    // path would split it into several arguments.
    return QStringLiteral("\"") + programPath + QStringLiteral("\" \"%1\"");
}

void RegisterZovezurHTMLEditor()
{
    const QString program = QDir::toNativeSeparators(App::ExecutableFile());
    try {
        Registry &reg = Registry::instance();
        const QString star = reg.openKey(QStringLiteral("HKEY_CLASSES_ROOT\\*"));
        const QString verb = reg.addSubkey(star, QStringLiteral("shell\\Zovezur HTML Editor"));
        reg.setValue(verb, QStringLiteral("Icon"), program);
        const QString command = reg.addSubkey(verb, QStringLiteral("command"));
        reg.setValue(command, QString(), shellVerbCommand(program));
    } catch (const RegistryAccessError &) {
        // Only access errors end here; other exceptions pass to the caller.
        Prompts::instance().message(
            QStringLiteral("Error: Administrator privileges may be required to modify HKEY_CLASSES_ROOT."));
    }
}

void setupShellRegistration(winMain &w)
{
    w.bindMenuActions({
        {"FileAddtoWindowsContextMenu",
         [](winMain &) {
             RegisterZovezurHTMLEditor();
             return true;
         }},
    });
}
