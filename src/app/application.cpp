#include "app/application.h"

#include "app/end_signals.h"
#include "app/win_main.h"
#include "dialogs/dialogs_setup.h"
#include "document/file_types.h"
#include "menus/main_menu_bar.h"
#include "platform/errors.h"
#include "platform/page_server.h"
#include "platform/prompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QStyleHints>

App::App(int &argc, char **argv) : QApplication(argc, argv) {}

App::~App() = default;

App *App::instance()
{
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

namespace Startup {

void prepareEnvironment()
{
    // Qt 6 is always DPI-aware; keep fractional scale factors as the screen reports them.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QCoreApplication::setApplicationName(QStringLiteral("Zovezur HTML Editor"));
    QCoreApplication::setOrganizationName(QStringLiteral("Zovezur Software"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZOVEZUR_VERSION));
}

void earlyStartup(App &app)
{
    // The program's fonts are named as on Windows; render them with the system's own faces.
    QFont::insertSubstitution(QStringLiteral("Consolas"), QStringLiteral("DejaVu Sans Mono"));
    QFont::insertSubstitution(QStringLiteral("Monaco"), QStringLiteral("DejaVu Sans Mono"));
    QFont::insertSubstitution(QStringLiteral("Consolas"), QStringLiteral("Monospace"));
    QFont::insertSubstitution(QStringLiteral("Monaco"), QStringLiteral("Monospace"));

    // Pages a killed run of the program left in its private folders.
    PageServer::removeAbandonedPrivateFolders(QDir::tempPath());
    FileTypeGroup1::Initialize();
    app.setVersionData(2, 2, 0, 0, 3, QStringLiteral("Zovezur Software"), QStringLiteral("2.2.0.0"), QString());
    app.MenuBar();
    setupDialogs();
}

void lateStartup()
{
    EndSignals::install();
    winMain *w = winMain::instance();
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
}

} // namespace Startup
