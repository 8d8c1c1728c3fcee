// Zovezur HTML Editor: the program entry. Start-up runs in its documented order and nothing else happens here.
#include "app/application.h"

#include <unistd.h>

int main(int argc, char **argv)
{
    // Chromium refuses to start its sandbox as root (as in a container); the editor shows local pages only.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");

    Startup::prepareEnvironment();
    App app(argc, argv);
    Startup::earlyStartup(app);
    Startup::lateStartup();
    return app.exec();
}
