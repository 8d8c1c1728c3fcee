// The commands that run a C library (Format > Tidy, File > Load of Markdown) on input that crashes the
// library, or on a run the user cancels: the window lives on, the document, its selection and its undo
// history stay exactly as they were, and the next run works.
#include "app/win_main.h"
#include "platform/source_editor.h"
#include "platform/worker_process.h"
#include "source/format/format_commands.h"
#include "source/format/tidy_wrapper.h"
#include "support/helper_crashes.h"
#include "support/window_fixture.h"

#include <QSet>
#include <gmock/gmock.h>

#include <signal.h>

namespace {

using testsupport::readBytes;

class LibraryFailures : public testsupport::WindowTest {
protected:
    void TearDown() override
    {
        WorkerProcess::setProgressDelay(WorkerProcess::kDefaultProgressDelayMs);
        WindowTest::TearDown();
    }
    SourceEditor *editor() { return winMain::instance()->ScintillaControlMBS1(); }
    // File > Load of path, answered in the open dialog; then a message when one is expected.
    void load(winMain &w, const QString &path, bool message = false)
    {
        prompts->expect(QStringLiteral("openFile"), path);
        if (message)
            prompts->expect(QStringLiteral("message"));
        EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileLoad")));
    }
};

TEST_F(LibraryFailures, TidyOnAPageThatCrashesTheLibraryChangesNothingAndTheNextRunWorks)
{
    const int levels = 150000;
    const QString deep = QStringLiteral("<html><head><title>deep</title></head><body>")
        + QStringLiteral("<ul>").repeated(levels) + QStringLiteral("<li>x") + QStringLiteral("</ul>").repeated(levels)
        + QStringLiteral("</body></html>\n");
    winMain &w = openSavedWindow(deep);
    SourceEditor *ed = editor();
    ASSERT_EQ(ed->documentText(), deep);
    // An edit to undo later, and a selection.
    ed->setSelectionByIndex(0, 0);
    ed->insert(QStringLiteral("<!-- é€😀 -->"));
    const QString edited = ed->documentText();
    ed->setSelectionByIndex(20, 60);

    prompts->expect(QStringLiteral("message"));
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FormatTidy")));
    EXPECT_THAT(prompts->messages().last(),
                ::testing::AnyOfArray(testsupport::stackOverflowMessages(QStringLiteral("Error running Tidy: "))));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(ed->documentText(), edited);
    EXPECT_EQ(ed->selectionStartIndex(), 20);
    EXPECT_EQ(ed->selectionEndIndex(), 60);
    ed->undo();
    EXPECT_EQ(ed->documentText(), deep) << "the undo history is the one from before";
    EXPECT_FALSE(ed->isUndoAvailable());

    // A real page then tidies as ever.
    const QString page = QString::fromUtf8(readBytes(testsupport::corpusPath(QStringLiteral("legacy-html4.html"))));
    ed->loadDocumentText(page);
    const HtmlTidyResult expected = runHtmlTidy(page);
    prompts->expect(QStringLiteral("message"));
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FormatTidy")));
    EXPECT_EQ(prompts->messages().last(), tidyReportMessage(expected.report, TidyOutcome::Replaced));
    EXPECT_EQ(ed->documentText(), expected.output);
}

TEST_F(LibraryFailures, ATidyRunKilledFromOutsideChangesNothingAndTheNextRunWorks)
{
    // The book page three times over: seconds of work for Tidy, so the run is still going when its
    // progress box first asks.
    const QString book = QString::fromUtf8(readBytes(testsupport::corpusPath(QStringLiteral("rust-book-print.html"))));
    const QString page = book.repeated(3);
    winMain &w = openSavedWindow(page);
    SourceEditor *ed = editor();
    ed->setSelectionByIndex(0, 0);
    ed->insert(QStringLiteral("<!-- é€😀 -->"));
    const QString edited = ed->documentText();
    ed->setSelectionByIndex(100, 140);

    WorkerProcess::setProgressDelay(0);
    // The progress box can ask again before the killed helper is reaped: each helper is killed once.
    QSet<qint64> killed;
    prompts->onProgress = [&](const QString &) {
        for (const qint64 pid : testsupport::runningWorkers()) {
            if (!killed.contains(pid))
                ::kill(pid_t(pid), SIGKILL);
            killed.insert(pid);
        }
        return false;
    };
    prompts->expect(QStringLiteral("message"));
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FormatTidy")));
    EXPECT_EQ(killed.size(), 1);
    EXPECT_EQ(prompts->progressShown, QStringList{QStringLiteral("Running HTML Tidy…")});
    EXPECT_EQ(prompts->messages().last(), QStringLiteral("Error running Tidy: the helper process crashed (Killed)"));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(ed->documentText(), edited);
    EXPECT_EQ(ed->selectionStartIndex(), 100);
    EXPECT_EQ(ed->selectionEndIndex(), 140);
    EXPECT_EQ(testsupport::runningWorkers(), QList<qint64>());
    ed->undo();
    EXPECT_EQ(ed->documentText(), page) << "the undo history is the one from before";

    // Left alone, the next run tidies the page.
    prompts->onProgress = nullptr;
    const QString small = QString::fromUtf8(readBytes(testsupport::corpusPath(QStringLiteral("legacy-html4.html"))));
    ed->loadDocumentText(small);
    const HtmlTidyResult expected = runHtmlTidy(small);
    prompts->expect(QStringLiteral("message"));
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FormatTidy")));
    EXPECT_EQ(prompts->messages().last(), tidyReportMessage(expected.report, TidyOutcome::Replaced));
    EXPECT_EQ(ed->documentText(), expected.output);
}

TEST_F(LibraryFailures, MarkdownThatCrashesTheLibraryLeavesTheOpenDocument)
{
    const QString start = QStringLiteral("<p>start</p>");
    winMain &w = openSavedWindow(start);
    const QString title = w.windowTitle();
    const QString file = w.document().currentFile;
    const QString md = writeDoc(QStringLiteral("deep.md"), QByteArray("> ").repeated(100000) + "x\n");

    load(w, md, true);
    EXPECT_THAT(
        prompts->messages().last(),
        ::testing::AnyOfArray(testsupport::stackOverflowMessages(QStringLiteral("Error converting Markdown: "))));
    EXPECT_EQ(editor()->documentText(), start);
    EXPECT_EQ(w.document().currentFile, file);
    EXPECT_EQ(w.windowTitle(), title);
}

TEST_F(LibraryFailures, ASlowMarkdownChangesNothingUntilItIsConvertedAndCancelChangesNothing)
{
    const QString start = QStringLiteral("<p>start</p>");
    winMain &w = openSavedWindow(start);
    const QString title = w.windowTitle();
    const QString file = w.document().currentFile;
    WorkerProcess::setProgressDelay(0);

    // One long word: Discount takes seconds over it. While it works, the window shows the old document.
    const QString slow = writeDoc(QStringLiteral("word.md"), QByteArray(32000, 'a') + "\n");
    int polls = 0;
    int changedWhileRunning = 0;
    prompts->onProgress = [&](const QString &) {
        ++polls;
        if (editor()->documentText() != start || w.document().currentFile != file || w.windowTitle() != title)
            ++changedWhileRunning;
        return false;
    };
    load(w, slow);
    EXPECT_GT(polls, 0);
    EXPECT_EQ(changedWhileRunning, 0);
    EXPECT_EQ(prompts->progressShown, QStringList{QStringLiteral("Converting Markdown…")});
    EXPECT_TRUE(editor()->documentText().contains(QString(32000, QLatin1Char('a'))));
    EXPECT_EQ(w.document().currentFile, slow);

    // Cancelled: no message, the document and its file as they were.
    const QString converted = editor()->documentText();
    const QString convertedTitle = w.windowTitle();
    const QString slower = writeDoc(QStringLiteral("longer.md"), QByteArray(64000, 'b') + "\n");
    prompts->onProgress = [](const QString &) { return true; };
    // The converted page is unedited: Load asks nothing about it.
    load(w, slower);
    EXPECT_EQ(prompts->messages(), QStringList());
    EXPECT_EQ(editor()->documentText(), converted);
    EXPECT_EQ(w.document().currentFile, slow);
    EXPECT_EQ(w.windowTitle(), convertedTitle);
    EXPECT_EQ(testsupport::runningWorkers(), QList<qint64>());
}

} // namespace
