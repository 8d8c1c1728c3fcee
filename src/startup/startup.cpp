#include "startup/startup.h"

#include "app/application.h"
#include "app/win_main.h"
#include "dialogs/dialogs_setup.h"
#include "document/file_types.h"
#include "lifecycle/closing.h"
#include "memory/allocator.h"
#include "platform/page_server.h"
#include "startup/end_signals.h"
#include "startup/main_window.h"

#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QQuickWindow>

#include <unistd.h>

namespace Startup {

void prepareEnvironment()
{
    // Chromium refuses to start its sandbox as root (as in a container); the editor shows local pages only.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The web views draw their pages through Qt Quick. With its OpenGL scene graph, a window that holds one
    // is composed whole through OpenGL at every paint from then on, a caret blink's on the Edit tab too
    // (without a GPU, some 5 % of a core at rest): the software scene graph leaves the window's paints to
    // the rectangles that changed. Chosen before the first view exists; a backend the user names stays.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") && QQuickWindow::sceneGraphBackend().isEmpty())
        QQuickWindow::setSceneGraphBackend(QStringLiteral("software"));
    // The Preview's pages have a scheme of their own, which the engine takes only before it starts.
    PageServer::registerScheme();
    Allocator::keepLargeBlocksMapped();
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
    winMain::setAssembly(mainWindowAssembly());
}

void lateStartup()
{
    EndSignals::install();
    WayOut::install();
    winMain *w = winMain::instance();
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
}

} // namespace Startup
