#pragma once
// How a benchmark that starts the program begins: the environment the tests give Chromium (no sandbox),
// headless unless the benchmark needs a display, then the program's own process-wide settings. The
// benchmark then makes its App and runs Startup::earlyStartup as main does.
#include "startup/startup.h"

#include <QtGlobal>

enum class BenchScreen {
    OffscreenUnlessGiven, // QT_QPA_PLATFORM=offscreen unless the caller names a platform
    AsGiven,              // the display the caller gives (the benchmark times what X sees)
};

inline void prepareBenchEnvironment(BenchScreen screen)
{
    if (screen == BenchScreen::OffscreenUnlessGiven && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    Startup::prepareEnvironment();
}
