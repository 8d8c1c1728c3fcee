// The one gtest main of every test binary: it creates the application object the program runs in.
#include "app/application.h"
#include "app/child_processes.h"
#include "startup/startup.h"
#include "support/engine_deletes.h"
#include "support/test_support.h"

#include <QStandardPaths>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::excuseEngineSizedDeletes();
    QStandardPaths::setTestModeEnabled(true);
    Startup::prepareEnvironment();
    int code = 0;
    {
        App app(argc, argv);
        Startup::earlyStartup(app);
        // No test may block on a dialog: anything modal goes to a scripted service that fails on surprises.
        testsupport::installStrictPrompts();
        code = RUN_ALL_TESTS();
    }
    // As the program does: no process of the engine outlives the tests, holding the test runner's output.
    endChildProcesses();
    return code;
}
