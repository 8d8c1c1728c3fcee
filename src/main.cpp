// Zovezur HTML Editor: the program entry. Start-up runs in its documented order and nothing else happens here.
#include "app/application.h"
#include "app/child_processes.h"
#include "startup/startup.h"

int main(int argc, char **argv)
{
    Startup::prepareEnvironment();
    int code = 0;
    {
        App app(argc, argv);
        Startup::earlyStartup(app);
        Startup::lateStartup();
        code = app.exec();
    }
    // The application is gone, and the web engine with it: none of the engine's processes outlives it.
    endChildProcesses();
    return code;
}
