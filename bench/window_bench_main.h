#pragma once
// The main of a benchmark that works on the program's main window and its controls: the program's start-up
// (application object, file types, menu bar) headless unless a platform is given, with Chromium as in the
// tests, then every registered benchmark. afterStartup, when given, runs once the application exists.
#include "app/application.h"
#include "bench_start.h"
#include "lifecycle/command_line.h"
#include "startup/startup.h"

#include <QStandardPaths>
#include <benchmark/benchmark.h>

inline int runWindowBenchmarks(int argc, char **argv, void (*afterStartup)() = nullptr)
{
    // The window's web views start Chromium, which runs here without its GPU, as in the tests.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    QStandardPaths::setTestModeEnabled(true);
    prepareBenchEnvironment(BenchScreen::OffscreenUnlessGiven);
    App app(argc, argv);
    Startup::earlyStartup(app);
    // The benchmark's own arguments name no document for the window to open.
    ReadCommandLine::setProcessArguments({QStringLiteral("bench")});
    if (afterStartup)
        afterStartup();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
