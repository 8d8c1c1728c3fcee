// Another process of this machine that floods the preview's file server with connections, of any shape
// (one byte each, nothing, a byte a second, half a request, or shapes drawn at random from a printed seed),
// as fast as it can, neither keeps the preview from its images nor the server from its rest: a reload
// during the flood and one right after it show every image, the server's thread is back at rest within a
// second of the flood's end, and the program holds no more memory than before, give or take. The flood
// lasts 8 s a shape here; ZOVEZUR_FLOOD_SECONDS sets another length (20 for the long run) and
// ZOVEZUR_FLOOD_SEED another seed.

#include "app/application.h"
#include "app/child_processes.h"
#include "app/win_main.h"
#include "lifecycle/command_line.h"
#include "platform/file_server.h"
#include "platform/tab_bar.h"
#include "platform/web_view.h"
#include "startup/startup.h"
#include "support/connection_flood.h"
#include "support/ending_commands.h"
#include "support/program_process.h"
#include "support/temp_page_files.h"
#include "support/window_fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

using testsupport::ConnectionFlood;
using testsupport::waitUntil;
using testsupport::WindowTest;

constexpr int kImages = 40;
// The longest a reload may take: its load and its images are each waited for a minute without progress.
constexpr qint64 kReloadBoundMs = 120000;

qint64 floodMs()
{
    const int seconds = qEnvironmentVariableIntValue("ZOVEZUR_FLOOD_SECONDS");
    return seconds > 0 ? qint64(seconds) * 1000 : 8000;
}

std::uint32_t floodSeed()
{
    bool ok = false;
    const uint seed = qEnvironmentVariable("ZOVEZUR_FLOOD_SEED").toUInt(&ok);
    return ok ? seed : 1;
}

// The processor time the file server's thread has had, in milliseconds; -1 when it is not found.
qint64 serverThreadCpuMs()
{
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &task : tasks) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "file server")
            continue;
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(task));
        if (!stat.open(QIODevice::ReadOnly))
            return -1;
        // "tid (name) state ...": utime and stime are the 12th and 13th fields after the name.
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.sliced(text.lastIndexOf(')') + 1).simplified().split(' ');
        if (fields.size() < 13)
            return -1;
        return (fields[11].toLongLong() + fields[12].toLongLong()) * 1000 / ::sysconf(_SC_CLK_TCK);
    }
    return -1;
}

// The program's resident memory, in MB.
qint64 residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.sliced(6).trimmed().split(' ').value(0).toLongLong() / 1024;
    return -1;
}

const char *const kChildVariable = "ZOVEZUR_FLOOD_TEST_DOCUMENT";

// A page of kImages images in folder; answers its path.
QString writeImagesPage(const QString &folder)
{
    QByteArray page = "<html><body>";
    for (int i = 0; i < kImages; ++i) {
        QImage image(5 + i % 7, 5, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(i * 9, 200, 200));
        EXPECT_TRUE(image.save(QDir(folder).filePath(QStringLiteral("pic%1.png").arg(i))));
        page += "<img src=\"pic" + QByteArray::number(i) + ".png\">";
    }
    page += "</body></html>\n";
    const QString path = QDir(folder).filePath(QStringLiteral("page.html"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(page) == page.size());
    return path;
}

// In the child: the program's start-up on the page, its Preview shown; it tells the file server's port,
// takes the ways a user ends it, and runs until it ends, as the program's main does.
[[noreturn]] void runProgram(const QString &document)
{
    ReadCommandLine::setProcessArguments({QStringLiteral("zovezur-html-editor"), document});
    Startup::lateStartup();
    winMain *w = winMain::existingInstance();
    w->tabPane()->setSelectedIndex(2);
    EXPECT_TRUE(w->HTMLViewer1()->waitForLoad(60000));
    testsupport::takeEndingCommands(*w);
    std::printf("PORT %d\n", int(FileServer::instance().port()));
    std::fflush(stdout);
    const int code = QCoreApplication::exec();
    std::fflush(nullptr);
    endChildProcesses();
    std::_Exit(::testing::Test::HasFailure() ? 1 : code);
}

class PreviewFloodTest : public WindowTest {
protected:
    winMain &openImagesPage()
    {
        return openWindow({QStringLiteral("zovezur-html-editor"), writeImagesPage(dir.path())});
    }

    // The images the preview shows once each has loaded or failed (or the bound passed).
    int shownImages(WebView *preview)
    {
        const auto evaluate = [&](const char *js) {
            return preview->evaluateScript(QLatin1String(js), 30000).value_or(QString());
        };
        int shown = 0;
        waitUntil(
            [&] {
                shown = evaluate("return Array.prototype.filter.call(document.images, function (i) {"
                                 " return i.complete && i.naturalWidth > 0; }).length;")
                            .toInt();
                return shown == kImages
                    || evaluate("return Array.prototype.every.call(document.images, function (i) {"
                                " return i.complete; });")
                    == QLatin1String("true");
            },
            60000);
        return shown;
    }

    // Leaves the preview and shows it again: the page is loaded anew, every image asked for again.
    int reload(winMain &w)
    {
        w.tabPane()->setSelectedIndex(0);
        w.tabPane()->setSelectedIndex(2);
        EXPECT_TRUE(w.HTMLViewer1()->waitForLoad(60000));
        return shownImages(w.HTMLViewer1());
    }
};

TEST_F(PreviewFloodTest, NoFloodKeepsThePreviewFromItsImagesOrTheServerFromItsRest)
{
    winMain &w = openImagesPage();
    w.tabPane()->setSelectedIndex(2);
    ASSERT_TRUE(w.HTMLViewer1()->waitForLoad(60000));
    ASSERT_EQ(shownImages(w.HTMLViewer1()), kImages);
    const quint16 port = FileServer::instance().port();
    ASSERT_NE(port, 0);
    ASSERT_GE(serverThreadCpuMs(), 0) << "no thread named \"file server\"";
    const std::uint32_t seed = floodSeed();
    std::printf("flood seed %u, %lld ms a shape\n", seed, floodMs());

    const qint64 before = residentMb();
    for (const auto shape :
         {ConnectionFlood::Shape::OneByte, ConnectionFlood::Shape::Idle, ConnectionFlood::Shape::Slow,
          ConnectionFlood::Shape::HalfRequest, ConnectionFlood::Shape::Random}) {
        SCOPED_TRACE(ConnectionFlood::nameOf(shape));
        // Eight clients' worth, each as fast as it can, for the flood's time; the reload halfway through it,
        // the flood going on until the reload is done however long a busy machine takes over it (the bound
        // only ends a reload that never comes back).
        ConnectionFlood flood(port, shape, 8, floodMs() + kReloadBoundMs, seed);
        ASSERT_TRUE(waitUntil([&] { return flood.ms() >= floodMs() / 2; }, floodMs()));
        QElapsedTimer reloading;
        reloading.start();
        const long madeBefore = flood.made();
        const int during = reload(w);
        const qint64 reloadMs = reloading.elapsed();
        const bool inTime = flood.running() && flood.made() > madeBefore;
        waitUntil([&] { return flood.ms() >= floodMs(); }, floodMs());
        flood.stop();
        QElapsedTimer sinceEnd;
        sinceEnd.start();
        const int after = reload(w);
        // At rest a second after the end: over the next second the thread takes almost nothing.
        waitUntil([&] { return sinceEnd.elapsed() >= 1000; }, 2000);
        const qint64 cpuAtOne = serverThreadCpuMs();
        waitUntil([&] { return sinceEnd.elapsed() >= 2000; }, 2000);
        const qint64 restMs = serverThreadCpuMs() - cpuAtOne;
        const qint64 resident = residentMb();
        std::printf("%s: %ld connections in %lld ms; reload during it %d of %d images in %lld ms, after it %d; "
                    "the server's thread took %lld ms of the second after the first; resident %lld MB (before "
                    "%lld MB)\n",
                    ConnectionFlood::nameOf(shape), flood.made(), flood.ms(), during, kImages, reloadMs, after, restMs,
                    resident, before);
        std::fflush(stdout);
        EXPECT_TRUE(inTime) << "the flood made no connection during the reload, or ended before it";
        EXPECT_EQ(during, kImages);
        EXPECT_EQ(after, kImages);
        EXPECT_LE(restMs, 50) << "the server's thread is not at rest";
#ifndef __SANITIZE_ADDRESS__ // which keeps freed memory aside, a few hundred MB of it, to catch its use
        EXPECT_LE(resident, before + 50);
#endif
    }
}

// During a flood of one-byte connections the program ends as soon as it is asked, by File > Exit, by its
// close button or by SIGTERM: with its code, its temporary pages gone and no process of its own left. (The
// time from the end asked to the end is printed.)
TEST(PreviewFloodEnding, TheProgramEndsDuringAFlood)
{
    if (qEnvironmentVariableIsSet(kChildVariable))
        runProgram(qEnvironmentVariable(kChildVariable));

    for (const char *how : {"exit", "close", "SIGTERM"}) {
        SCOPED_TRACE(how);
        QTemporaryDir dir;
        const QString document = writeImagesPage(dir.path());
        testsupport::ProgramProcess child(true);
        QProcess &program = child.process();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kChildVariable), document);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=PreviewFloodEnding.TheProgramEndsDuringAFlood")}, environment);
        ASSERT_TRUE(program.waitForStarted());
        QByteArray line;
        ASSERT_TRUE(waitUntil(
            [&] {
                while (program.canReadLine() && !line.startsWith("PORT "))
                    line = program.readLine().trimmed();
                return line.startsWith("PORT ") || program.state() == QProcess::NotRunning;
            },
            120000));
        const quint16 port = line.sliced(5).toUShort();
        ASSERT_NE(port, 0) << line.toStdString();
        EXPECT_EQ(testsupport::tempPages(dir.path()).size(), 1);

        ConnectionFlood flood(port, ConnectionFlood::Shape::OneByte, 8, 120000);
        ASSERT_TRUE(waitUntil([&] { return flood.ms() >= 2000; }, 10000));
        const qint64 endedMs = testsupport::endChild(program, how);
        const long made = flood.made();
        flood.stop();
        ASSERT_GE(endedMs, 0) << "the program did not end";
        std::printf("%s: the program ended %lld ms after it was asked, under %ld connections\n", how, endedMs, made);
        std::fflush(stdout);
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), QByteArray(how) == "SIGTERM" ? 128 + SIGTERM : 0);
        EXPECT_EQ(testsupport::tempPages(dir.path()), QStringList());
        EXPECT_TRUE(waitUntil([&] { return !child.groupRuns(); })) << "a process the program started outlived it";
    }
}

} // namespace
