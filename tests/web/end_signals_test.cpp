// The program ended by a signal (a plain kill, a logout, a closed terminal, Ctrl+C) takes its own way out:
// the temporary pages it wrote are gone, and nothing else of the folder.

#include "app/application.h"
#include "app/command_line.h"
#include "app/win_main.h"
#include "platform/tab_bar.h"
#include "support/temp_page_files.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

using testsupport::tempPages;
using testsupport::writeBytes;

const char *const kChildVariable = "ZOVEZUR_ENDING_TEST_DOCUMENT";

// In the child: the program's start-up on the document, both views shown once (each writes its page beside
// the document), then the event loop until the program ends; the process ends with the program's code.
[[noreturn]] void runProgram(const QString &document)
{
    ReadCommandLine::setProcessArguments({QStringLiteral("zovezur-html-editor"), document});
    Startup::lateStartup();
    winMain *w = winMain::existingInstance();
    w->tabPane()->setSelectedIndex(1);
    w->tabPane()->setSelectedIndex(2);
    // The loop returns once the window is deleted, as in the program's main. The application object of the
    // test's main outlives this: the process ends here, without the static clean-up that would run
    // while the application and its web engine still stand.
    const int code = QCoreApplication::exec();
    std::fflush(nullptr);
    std::_Exit(code);
}

TEST(EndSignals, TermHangUpAndInterruptLeaveNoTemporaryPageAndTakeNoOtherFile)
{
    if (qEnvironmentVariableIsSet(kChildVariable))
        runProgram(qEnvironmentVariable(kChildVariable));

    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        QTemporaryDir dir;
        const QString document = dir.filePath(QStringLiteral("page.html"));
        writeBytes(document, "<html><body><p>A page</p></body></html>\n");
        writeBytes(dir.filePath(QStringLiteral("temp_preview_123.html")), "the user's own");

        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kChildVariable), document);
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_filter=EndSignals.TermHangUpAndInterruptLeaveNoTemporaryPageAndTakeNoOtherFile")});
        ASSERT_TRUE(program.waitForStarted());
        // The visual view's page and the preview's, beside the user's file.
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return tempPages(dir.path()).size() == 3 || program.state() == QProcess::NotRunning; }));
        ASSERT_EQ(program.state(), QProcess::Running);

        const qint64 pid = program.processId();
        ASSERT_EQ(::kill(pid_t(pid), signal), 0);
        ASSERT_TRUE(testsupport::waitUntil([&] { return program.state() == QProcess::NotRunning; }));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "the program ended by its own way out";
        EXPECT_EQ(program.exitCode(), 128 + signal);
        EXPECT_EQ(tempPages(dir.path()), QStringList{QStringLiteral("temp_preview_123.html")});
        EXPECT_EQ(testsupport::readBytes(dir.filePath(QStringLiteral("temp_preview_123.html"))),
                  QByteArray("the user's own"));
        // Nor are the folders the views keep for themselves left behind.
        EXPECT_EQ(QDir(QDir::tempPath()).entryList({QStringLiteral("zovezur-view-%1-*").arg(pid)}), QStringList());
    }
}

} // namespace
