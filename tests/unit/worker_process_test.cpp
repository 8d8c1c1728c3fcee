// The helper process that runs HTML Tidy and Discount: its framing, every way a run can end (a reply, a
// library crash, a failing or garbled helper, a helper killed or stopped from outside, the user's Cancel),
// and the inputs on which the libraries crash.
#include "document/markdown.h"
#include "platform/errors.h"
#include "platform/worker_process.h"
#include "source/format/tidy_wrapper.h"
#include "support/helper_crashes.h"
#include "support/test_support.h"
#include "worker/worker_protocol.h"

#include <QFile>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

namespace {

using testsupport::runningWorkers;
using testsupport::ScopedPrompts;

// The message of the AppError that fn throws.
QString failureOf(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const AppError &e) {
        return e.message();
    } catch (const RunCancelled &) {
        return QStringLiteral("<cancelled>");
    }
    return QStringLiteral("<no failure>");
}

// Each test sets what it needs; the defaults come back afterwards.
class WorkerRun : public ::testing::Test {
protected:
    void TearDown() override
    {
        WorkerProcess::setProgramPath(QString());
        WorkerProcess::setStallBound(WorkerProcess::kDefaultStallBoundMs);
        WorkerProcess::setProgressDelay(WorkerProcess::kDefaultProgressDelayMs);
        EXPECT_EQ(runningWorkers(), QList<qint64>()) << "a helper outlived its run";
    }
    // A stand-in helper: a shell script in a temporary folder.
    QString script(const QString &name, const QByteArray &body)
    {
        const QString path = dir.filePath(name);
        testsupport::writeBytes(path, "#!/bin/sh\n" + body);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    QTemporaryDir dir;
    ScopedPrompts prompts;
};

QString deepPage(int levels)
{
    return QStringLiteral("<html><head><title>deep</title></head><body>") + QStringLiteral("<ul><li>").repeated(levels)
        + QStringLiteral("x") + QStringLiteral("</li></ul>").repeated(levels) + QStringLiteral("</body></html>\n");
}

TEST(WorkerProtocol, RepliesRoundTripAndAnythingElseIsRefused)
{
    const std::string nul("a\0b", 3);
    const std::string reply = WorkerProtocol::reply({"", nul, "é€😀\n12\n"});
    const auto parts = WorkerProtocol::parseReply(reply, 3);
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->at(0), "");
    EXPECT_EQ(parts->at(1), nul);
    EXPECT_EQ(parts->at(2), "é€😀\n12\n");

    for (const std::string &bad : {std::string(), std::string("zovezur-worker 1\n"), reply.substr(0, reply.size() - 1),
                                   reply + "x", std::string("zovezur-worker 2\n0\n0\n0\nend\n"),
                                   std::string("zovezur-worker 1\n0\n0\nend\n"),                     // a part short
                                   std::string("zovezur-worker 1\n0\n0\n+1\nxend\n"),                // a sign
                                   std::string("zovezur-worker 1\n0\n0\n9\nxend\n"),                 // cut
                                   std::string("zovezur-worker 1\n0\n0\n1000000000000000000000\nx"), // overlong
                                   std::string("zovezur-worker 1\n0\n0\n\nend\n")})
        EXPECT_FALSE(WorkerProtocol::parseReply(bad, 3)) << bad;
}

TEST_F(WorkerRun, AHelperThatFailsOrAnswersNonsenseIsAReason)
{
    const struct {
        QString program;
        QStringList arguments;
        const char *reason;
    } cases[] = {
        {dir.filePath(QStringLiteral("nowhere")), {}, "is missing beside the editor"},
        {script(QStringLiteral("fails"), "echo 'no room' >&2; exit 3\n"),
         {},
         "the helper process failed (exit status 3: no room)"},
        {script(QStringLiteral("silent"), "exit 0\n"), {}, "not well-formed"},
        {script(QStringLiteral("echo"), "cat\n"), {}, "not well-formed"}, // its input back, framed
        {script(QStringLiteral("extra"), "printf 'zovezur-worker 1\\n1\\nx1\\nyend\\nmore'\n"), {}, "not well-formed"},
        {QString(), {QStringLiteral("nonsense")}, "the helper process failed (exit status 2: unknown job: nonsense)"},
        {QString(), {QStringLiteral("markdown"), QStringLiteral("x"), QStringLiteral("1")}, "not a flag value: x"},
    };
    for (const auto &c : cases) {
        WorkerProcess::setProgramPath(c.program);
        const QString reason = failureOf([&] { WorkerProcess::run(c.arguments, "<p>x</p>", 2, QStringLiteral("t")); });
        EXPECT_TRUE(reason.contains(QLatin1String(c.reason))) << c.reason << " / " << reason.toStdString();
    }
    // A well-formed reply of the stand-in comes through, and the real helper is the default again.
    WorkerProcess::setProgramPath(
        script(QStringLiteral("good"), "cat >/dev/null; printf 'zovezur-worker 1\\n1\\nx2\\nyzend\\n'\n"));
    EXPECT_EQ(WorkerProcess::run({}, "in", 2, QStringLiteral("t")), (QList<QByteArray>{"x", "yz"}));
    WorkerProcess::setProgramPath(QString());
    EXPECT_TRUE(runHtmlTidy(QStringLiteral("<p>x")).output.contains(QStringLiteral("<p>")));
}

TEST_F(WorkerRun, TextWithNulAndEveryPlanePassesWhole)
{
    const QString text = QStringLiteral("<title>t</title><p>a") + QChar(0) + QStringLiteral("b é€😀 \uFFFD end</p>");
    const HtmlTidyResult tidy = runHtmlTidy(text);
    EXPECT_TRUE(tidy.output.contains(QStringLiteral("ab é€😀 \uFFFD end"))) << tidy.output.toStdString();
    EXPECT_TRUE(tidy.report.contains(QStringLiteral("Warning")));

    MarkdownDocument md(QStringLiteral("*é€😀*") + QChar(0) + QStringLiteral(" x"));
    ASSERT_TRUE(md.Compile());
    EXPECT_TRUE(md.Document().startsWith(QStringLiteral("<p><em>é€😀</em>"))) << md.Document().toStdString();
}

// Both libraries recurse once per nesting level; these inputs exhaust their stack (block quotes, bulleted
// and numbered lists, double-star emphasis). Emphasis with single stars or underscores, nested links and
// nested HTML blocks of the same depth hold.
TEST_F(WorkerRun, InputsThatCrashTheLibrariesAreReasonsAndTheNextRunWorks)
{
    const auto crashed = ::testing::AnyOfArray(testsupport::stackOverflowMessages());
    EXPECT_THAT(failureOf([] { runHtmlTidy(deepPage(150000)); }), crashed);
    EXPECT_THAT(failureOf([] { runHtmlTidy(deepPage(1000000)); }), crashed);
    for (const QString &markdown :
         {QStringLiteral("**").repeated(100000) + QStringLiteral("x") + QStringLiteral("**").repeated(100000),
          QStringLiteral("> ").repeated(100000) + QStringLiteral("x\n"),
          QStringLiteral("- ").repeated(100000) + QStringLiteral("x\n"),
          QStringLiteral("1. ").repeated(100000) + QStringLiteral("x\n")}) {
        MarkdownDocument doc(markdown);
        EXPECT_THAT(failureOf([&] { doc.Compile(); }), crashed) << markdown.left(10).toStdString();
        EXPECT_EQ(doc.Document(), QString());
    }
    MarkdownDocument doc(QStringLiteral("# Fine"));
    ASSERT_TRUE(doc.Compile());
    EXPECT_EQ(doc.Document(), QStringLiteral("<h1>Fine</h1>"));
}

TEST_F(WorkerRun, CancelOrAKillFromOutsideEndsTheRun)
{
    WorkerProcess::setProgressDelay(0);
    // Quadratic inside Discount: many seconds of work, so each run below is still going when it is ended.
    const QString word = QString(64000, QLatin1Char('a'));

    prompts->onProgress = [](const QString &) { return true; };
    MarkdownDocument cancelled(word);
    EXPECT_EQ(failureOf([&] { cancelled.Compile(); }), QStringLiteral("<cancelled>"));
    EXPECT_EQ(prompts->progressShown, QStringList{QStringLiteral("Converting Markdown…")});
    EXPECT_EQ(runningWorkers(), QList<qint64>());

    prompts->onProgress = [](const QString &) {
        for (const qint64 pid : runningWorkers())
            ::kill(pid_t(pid), SIGKILL);
        return false;
    };
    MarkdownDocument killed(word);
    EXPECT_EQ(failureOf([&] { killed.Compile(); }), QStringLiteral("the helper process crashed (Killed)"));
}

TEST_F(WorkerRun, OnlyAHelperThatStoppedMakingProgressIsEnded)
{
    WorkerProcess::setStallBound(1000);
    // Busy for seconds, longer than the bound, but busy all the time: it finishes.
    WorkerProcess::setProgramPath(script(QStringLiteral("busy"),
                                         "cat >/dev/null\n"
                                         "exec bash -c 'while [ $SECONDS -lt 3 ]; do :; done\n"
                                         "printf \"zovezur-worker 1\\n4\\ndoneend\\n\"'\n"));
    EXPECT_EQ(WorkerProcess::run({}, "in", 1, QStringLiteral("busy")), QList<QByteArray>{"done"});

    // Neither using the processor nor reading or writing: ended after the bound.
    WorkerProcess::setProgramPath(script(QStringLiteral("asleep"), "cat >/dev/null; exec sleep 600\n"));
    EXPECT_EQ(failureOf([] { WorkerProcess::run({}, "in", 1, QStringLiteral("asleep")); }),
              QStringLiteral("the helper process stopped making progress and was ended"));

    // Stopped from outside mid-run: the same.
    WorkerProcess::setProgramPath(QString());
    WorkerProcess::setProgressDelay(0);
    prompts->onProgress = [](const QString &) {
        for (const qint64 pid : runningWorkers())
            ::kill(pid_t(pid), SIGSTOP);
        return false;
    };
    EXPECT_EQ(failureOf([] { MarkdownDocument(QString(64000, QLatin1Char('a'))).Compile(); }),
              QStringLiteral("the helper process stopped making progress and was ended"));
}

} // namespace
