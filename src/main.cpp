// Zovezur HTML Editor: the program entry. Start-up runs in its documented order and nothing else happens here.
#include "app/application.h"
#include "app/end_signals.h"

#include <unistd.h>

int main(int argc, char **argv)
{
    // Chromium refuses to start its sandbox as root (as in a container); the editor shows local pages only.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");

    Startup::prepareEnvironment();
    int code = 0;
    {
        App app(argc, argv);
        Startup::earlyStartup(app);
        Startup::lateStartup();
        code = app.exec();
    }
    // The application is gone, and the web engine with it: none of the engine's processes outlives it.
    EndSignals::endChildProcesses();
    return code;
}
