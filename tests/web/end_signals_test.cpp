// The program ended by a signal (a plain kill, a logout, a closed terminal, Ctrl+C) takes its own way out:
// the temporary pages it wrote are gone, and nothing else of the folder.

#include "app/application.h"
#include "app/child_processes.h"
#include "app/win_main.h"
#include "dialogs/find/background_search.h"
#include "dialogs/find/find_window.h"
#include "lifecycle/command_line.h"
#include "platform/prompts.h"
#include "platform/tab_bar.h"
#include "startup/startup.h"
#include "support/ending_commands.h"
#include "support/program_process.h"
#include "support/temp_page_files.h"
#include "support/test_support.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

using testsupport::tempPages;
using testsupport::writeBytes;

const char *const kChildVariable = "ZOVEZUR_ENDING_TEST_DOCUMENT";
const char *const kSearchVariable = "ZOVEZUR_ENDING_TEST_SEARCH"; // the button a long search runs from
const char kStalled[] = "Stalled"; // a search whose thread never ends, whatever it is told
const char kHelp[] = "Help";       // Help > User Documentation, handed to the desktop's opener

// In the child: the program's start-up on the document, both views shown once (each writes its page beside
// the document), then the event loop until the program ends; the process ends with the program's code.
// With a search named, the document stays on the Edit tab and the find window runs a long regular-expression
// search from that button, once the event loop runs; a file beside the document says it has begun. With the
// stalled search, both views are shown and then a search runs whose thread never ends; the child also takes
// the ways of ending it a user has (support/ending_commands.h).
[[noreturn]] void runProgram(const QString &document, const QString &search = QString())
{
    ReadCommandLine::setProcessArguments({QStringLiteral("zovezur-html-editor"), document});
    Startup::lateStartup();
    winMain *w = winMain::existingInstance();
    // From the event loop, as the user's clicks come: a signal while a view waits for its page ends that
    // loop as well.
    const auto showViews = [w] {
        w->tabPane()->setSelectedIndex(1);
        w->tabPane()->setSelectedIndex(2);
    };
    if (search.isEmpty())
        QTimer::singleShot(0, w, showViews);
    if (search == QLatin1String(kHelp)) {
        // The program's own prompts: the page goes to the desktop as the program hands it over.
        Prompts::install(std::make_unique<QtPrompts>());
        testsupport::takeEndingCommands(*w);
        w->runMenuAction(QStringLiteral("HelpUserDocumentation"));
    } else if (search == QLatin1String(kStalled)) {
        testsupport::takeEndingCommands(*w);
        QTimer::singleShot(0, w, [document, showViews] {
            showViews();
            writeBytes(document + QStringLiteral(".searching"), "");
            BackgroundSearch::run(
                [](const std::atomic<bool> &) {
                    for (;;)
                        ::pause();
                },
                QStringLiteral("Searching"));
        });
    } else if (!search.isEmpty()) {
        w->runMenuAction(QStringLiteral("EditFind"));
        FindWindow *find = w->myFindWindow;
        find->FindField()->setText(QStringLiteral("\\(a*\\)\\1b"));
        find->CheckRegEx()->setChecked(true);
        find->ReplaceField()->setText(QStringLiteral("x"));
        QPushButton *button = search == QLatin1String("ReplaceAll") ? find->ReplaceAllButton() : find->FindButton();
        QTimer::singleShot(0, button, [button, document] {
            writeBytes(document + QStringLiteral(".searching"), "");
            button->click();
        });
    }
    // The loop returns once the window is deleted, as in the program's main. The application object of the
    // test's main outlives this: the process ends here, without the static clean-up that would run
    // while the application and its web engine still stand.
    // A prompt the program should not have shown (a search's answer after the signal) fails the child.
    const int code = QCoreApplication::exec();
    std::fflush(nullptr);
    endChildProcesses();
    std::_Exit(::testing::Test::HasFailure() ? 1 : code);
}

TEST(EndSignals, TermHangUpAndInterruptLeaveNoTemporaryPageAndTakeNoOtherFile)
{
    if (qEnvironmentVariableIsSet(kChildVariable))
        runProgram(qEnvironmentVariable(kChildVariable), qEnvironmentVariable(kSearchVariable));

    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        QTemporaryDir dir;
        const QString document = dir.filePath(QStringLiteral("page.html"));
        writeBytes(document, "<html><body><p>A page</p></body></html>\n");
        writeBytes(dir.filePath(QStringLiteral("temp_preview_123.html")), "the user's own");

        testsupport::ProgramProcess child;
        QProcess &program = child.process();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kChildVariable), document);
        child.start(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_filter=EndSignals.TermHangUpAndInterruptLeaveNoTemporaryPageAndTakeNoOtherFile")},
            environment);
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
        // Nor are the folders the views keep for themselves left behind, nor a process of its engine.
        EXPECT_EQ(QDir(QDir::tempPath()).entryList({QStringLiteral("zovezur-view-%1-*").arg(pid)}), QStringList());
        EXPECT_TRUE(testsupport::waitUntil([&] { return !child.groupRuns(); }, 10000))
            << "a process the program started outlived it";
    }
}

// A signal during a long search, or during a Replace All's search of a large page, ends the program at once:
// the search is cancelled rather than waited for (its answer is never shown), nothing is replaced or
// written, and the document's file is whole. (The time from the signal to the end is printed: about a tenth of a second, where the search
// itself runs for seconds.)
TEST(EndSignals, ASignalDuringALongSearchOrReplaceAllEndsTheProgramAtOnceWritingNothing)
{
    if (qEnvironmentVariableIsSet(kChildVariable))
        runProgram(qEnvironmentVariable(kChildVariable), qEnvironmentVariable(kSearchVariable));

    // On a line of eight million "a" the expression runs for seconds before it gives the line up; a search
    // that ran to its end would say so, in a message the child does not expect.
    const QByteArray page = "<p>" + QByteArray(8'000'000, 'a') + "</p>\n";
    for (const char *button : {"Find", "ReplaceAll"}) {
        SCOPED_TRACE(button);
        QTemporaryDir dir;
        const QString document = dir.filePath(QStringLiteral("page.html"));
        writeBytes(document, page);

        testsupport::ProgramProcess child;
        QProcess &program = child.process();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kChildVariable), document);
        environment.insert(QString::fromLatin1(kSearchVariable), QString::fromLatin1(button));
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=EndSignals."
                                    "ASignalDuringALongSearchOrReplaceAllEndsTheProgramAtOnceWritingNothing")},
                    environment);
        ASSERT_TRUE(program.waitForStarted());
        ASSERT_TRUE(testsupport::waitUntil([&] {
            return QFileInfo::exists(document + QStringLiteral(".searching"))
                || program.state() == QProcess::NotRunning;
        }));
        ASSERT_EQ(program.state(), QProcess::Running);

        QElapsedTimer sinceSignal;
        sinceSignal.start();
        ASSERT_EQ(::kill(pid_t(program.processId()), SIGTERM), 0);
        ASSERT_TRUE(testsupport::waitUntil([&] { return program.state() == QProcess::NotRunning; }));
        std::printf("%s: the program ended %lld ms after the signal\n", button, sinceSignal.elapsed());
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "the program ended by its own way out";
        EXPECT_EQ(program.exitCode(), 128 + SIGTERM);
        EXPECT_EQ(testsupport::readBytes(document), page) << "the document's file is whole";
        EXPECT_EQ(tempPages(dir.path()), QStringList());
    }
}

// However the program is ended (a signal, the window's close button), it ends within its bound even while a
// thread of its own never ends (here a search that heeds no cancel): the way out waits for the ordinary
// end only so long, then ends every process the program started and the program itself, with its code; the
// temporary pages are gone as always. (The time from the end asked to the end is printed.)
TEST(EndSignals, TheProgramEndsWhateverAThreadOfItsOwnIsDoing)
{
    if (qEnvironmentVariableIsSet(kChildVariable))
        runProgram(qEnvironmentVariable(kChildVariable), qEnvironmentVariable(kSearchVariable));

    for (const char *how : {"SIGTERM", "close"}) {
        SCOPED_TRACE(how);
        QTemporaryDir dir;
        const QString document = dir.filePath(QStringLiteral("page.html"));
        writeBytes(document, "<html><body><p>A page</p></body></html>\n");

        testsupport::ProgramProcess child;
        QProcess &program = child.process();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kChildVariable), document);
        environment.insert(QString::fromLatin1(kSearchVariable), QString::fromLatin1(kStalled));
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=EndSignals.TheProgramEndsWhateverAThreadOfItsOwnIsDoing")},
                    environment);
        ASSERT_TRUE(program.waitForStarted());
        ASSERT_TRUE(testsupport::waitUntil([&] {
            return QFileInfo::exists(document + QStringLiteral(".searching"))
                || program.state() == QProcess::NotRunning;
        }));
        ASSERT_EQ(program.state(), QProcess::Running);
        EXPECT_EQ(tempPages(dir.path()).size(), 2);

        const qint64 endedMs = testsupport::endChild(program, how);
        ASSERT_GE(endedMs, 0) << "the program did not end";
        std::printf("%s: the program ended %lld ms after it was asked\n", how, endedMs);
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), QByteArray(how) == "SIGTERM" ? 128 + SIGTERM : 0);
        EXPECT_EQ(tempPages(dir.path()), QStringList());
        EXPECT_TRUE(testsupport::waitUntil([&] { return !child.groupRuns(); }, 10000))
            << "a process the program started outlived it";
    }
}

// An X server of the test's own, on the first free display: the desktop's services (opening a page in the
// browser) need a platform with a display, which the offscreen one the tests run on is not.
class OwnDisplay {
public:
    OwnDisplay()
    {
        m_server.start(QStringLiteral("Xvfb"),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                        QStringLiteral("0"), QStringLiteral("800x600x24"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp")});
        if (!m_server.waitForStarted())
            return;
        testsupport::waitUntil([&] { return m_server.canReadLine() || m_server.state() == QProcess::NotRunning; },
                               30000);
        const QByteArray number = m_server.readLine().trimmed();
        if (!number.isEmpty())
            m_name = QLatin1Char(':') + QString::fromLatin1(number);
    }
    ~OwnDisplay()
    {
        m_server.kill();
        m_server.waitForFinished(10000);
    }
    // Its name (":N"); empty when there is none.
    const QString &name() const { return m_name; }

private:
    QProcess m_server;
    QString m_name;
};

// A program the user starts from a help link is the user's, not one of the program's: the desktop starts it
// detached, and it runs on after the program ends (by a signal, or by File > Exit), however the program
// ends its own processes. Here the desktop's opener is a stand-in first on the path, which starts a
// long-running "browser" and ends; the program runs on a display of the test's own.
TEST(EndSignals, AProgramStartedFromAHelpLinkOutlivesTheProgram)
{
    if (qEnvironmentVariableIsSet(kChildVariable))
        runProgram(qEnvironmentVariable(kChildVariable), qEnvironmentVariable(kSearchVariable));

    const OwnDisplay display;
    if (display.name().isEmpty())
        GTEST_SKIP() << "no X server (Xvfb) to run the program on";
    // A folder whose path has no space: the desktop's services split the opener's command line at spaces.
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/zovezur-help-XXXXXX"));
    const QString document = dir.filePath(QStringLiteral("page.html"));
    writeBytes(document, "<html><body><p>A page</p></body></html>\n");
    const QString opener = dir.filePath(QStringLiteral("bin/xdg-open"));
    const QString browserPid = dir.filePath(QStringLiteral("browser.pid"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("bin"))));
    writeBytes(opener,
               "#!/bin/sh\nsleep 600 </dev/null >/dev/null 2>&1 &\necho $! > \"$ZOVEZUR_BROWSER_PID.part\"\n"
               "mv \"$ZOVEZUR_BROWSER_PID.part\" \"$ZOVEZUR_BROWSER_PID\"\n");
    ASSERT_TRUE(QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    for (const char *how : {"SIGTERM", "exit"}) {
        SCOPED_TRACE(how);
        QFile::remove(browserPid);
        testsupport::ProgramProcess child;
        QProcess &program = child.process();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kChildVariable), document);
        environment.insert(QString::fromLatin1(kSearchVariable), QString::fromLatin1(kHelp));
        environment.insert(QStringLiteral("ZOVEZUR_BROWSER_PID"), browserPid);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), display.name());
        environment.insert(QStringLiteral("PATH"),
                           dir.filePath(QStringLiteral("bin")) + QLatin1Char(':') + environment.value("PATH"));
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=EndSignals.AProgramStartedFromAHelpLinkOutlivesTheProgram")},
                    environment);
        ASSERT_TRUE(program.waitForStarted());
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return QFileInfo::exists(browserPid) || program.state() == QProcess::NotRunning; }));
        ASSERT_EQ(program.state(), QProcess::Running) << "the help link started nothing";
        const pid_t browser = pid_t(testsupport::readBytes(browserPid).trimmed().toInt());
        ASSERT_GT(browser, 0);

        ASSERT_GE(testsupport::endChild(program, how), 0) << "the program did not end";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_TRUE(testsupport::waitUntil([&] { return !child.groupRuns(); }, 10000))
            << "a process the program started outlived it";
        // The browser runs on (not ended, nor a process that ended and waits to be let go of).
        QFile stat(QStringLiteral("/proc/%1/stat").arg(browser));
        const bool opened = stat.open(QIODevice::ReadOnly);
        const QByteArray text = opened ? stat.readAll() : QByteArray();
        const QList<QByteArray> fields = text.sliced(text.lastIndexOf(')') + 1).simplified().split(' ');
        EXPECT_TRUE(opened && fields.value(0) != "Z") << "the browser ended with the program";
        ::kill(browser, SIGKILL);
    }
}

// The program itself, ended by a signal, leaves none of the processes it started
// (its web engine's) running after it: they would hold whatever they inherited, a terminal's or a test
// runner's output among them.
TEST(EndSignals, NoProcessOfTheProgramOutlivesIt)
{
    const QString program = QStringLiteral(ZOVEZUR_PROGRAM_DIR "/zovezur-html-editor");
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
    QTemporaryDir dir;
    const QString document = dir.filePath(QStringLiteral("page.html"));
    writeBytes(document, "<html><body><p>A page</p><img src=\"pic.png\"></body></html>\n");
    for (const int signal : {SIGTERM, SIGINT, SIGKILL}) {
        SCOPED_TRACE(signal);
        testsupport::ProgramProcess child;
        child.start(program, {document});
        ASSERT_TRUE(child->waitForStarted());
        // Its engine has started: the program is not alone in its group.
        const auto engineRuns = [&] { return child.groupProcesses() > 1; };
        ASSERT_TRUE(
            testsupport::waitUntil([&] { return engineRuns() || child->state() == QProcess::NotRunning; }, 60000));
        ASSERT_EQ(child->state(), QProcess::Running);
        ASSERT_EQ(::kill(child.group(), signal), 0);
        ASSERT_TRUE(testsupport::waitUntil([&] { return child->state() == QProcess::NotRunning; }, 60000));
        if (signal == SIGKILL) {
            // Killed, the program takes no way out at all: its engine's processes end by themselves, once
            // they find it gone.
            EXPECT_TRUE(testsupport::waitUntil([&] { return !child.groupRuns(); }, 30000))
                << "a process of the engine outlived the killed program";
            continue;
        }
        EXPECT_EQ(child->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child->exitCode(), 128 + signal);
        EXPECT_TRUE(testsupport::waitUntil([&] { return !child.groupRuns(); }, 2000))
            << "a process the program started outlived it";
    }
}

} // namespace
