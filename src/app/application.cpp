/*
 * Gives the program one typed way to the running application object, its folder and its version
 * fields. The path helpers are static but ask QCoreApplication, so the application object must
 * exist before they are called.
 */
#include "app/application.h"

#include "app/main_menu_bar.h"

#include <QCoreApplication>
#include <QDir>

App::App(int &argc, char **argv) : QApplication(argc, argv) {}

App::~App() = default;

App *App::instance()
{
    // Null while no application object exists, or when it is not an App.
    return qobject_cast<App *>(QCoreApplication::instance());
}

MainMenuBar *App::MenuBar() const
{
    // The one menu bar; the main window shows the same instance.
    return MainMenuBar::instance();
}

QString App::ExecutableFile()
{
    return QCoreApplication::applicationFilePath();
}

QString App::programFolder()
{
    return QCoreApplication::applicationDirPath();
}

QString App::resourcePath(const QString &fileName)
{
    // An absolute fileName comes back unchanged, not joined to the folder.
    return QDir(programFolder()).filePath(fileName);
}

void App::setVersionData(int major, int minor, int bug, int nonRelease, int stage, const QString &longVersion,
                         const QString &shortVersion, const QString &packageInfo)
{
    MajorVersion = major;
    MinorVersion = minor;
    BugVersion = bug;
    NonReleaseVersion = nonRelease;
    StageCode = stage;
    LongVersion = longVersion;
    ShortVersion = shortVersion;
    PackageInfo = packageInfo;
}
