/*
 * Drives the editor window through its three tabs (0 the source editor, 1 the visual web view, 2
 * the preview) and checks what reaches the source text as the shown tab changes. A typical test
 * opens a saved page, enters the visual tab, edits the page by script and leaves the tab; leaving
 * is what copies the edits, and the source is then compared with the expected text. Messages go
 * through the fixture's scripted prompts, so a test registers the prompt it expects before the
 * action that raises it. Scripts need a loaded page, so the visual tab is entered before any
 * script runs.
 */
#include "document/document_state.h"
#include "platform/source_editor.h"
#include "platform/tab_bar.h"
#include "platform/web_view.h"
#include "support/temp_page_files.h"
#include "support/window_fixture.h"
#include "visual/background_refresh.h"
#include "visual/sync.h"
#include "visual/view_switching.h"

#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QStackedWidget>

#include <csignal>

namespace {

using testsupport::WindowTest;

class ViewSyncTest : public WindowTest {
protected:
    // Opens the window on a saved copy of text.
    winMain &openOn(const QString &text, const QString &name = QStringLiteral("page.html"))
    {
        const QString path = writeDoc(name, text.toUtf8());
        return openWindow({QStringLiteral("zovezur-html-editor"), path});
    }
    // The index is checked before the wait because a refused switch puts tab 0 back, as it does
    // for a document never saved. A fatal assertion here returns from this helper only; the
    // calling test goes on.
    void enterVisual(winMain &w)
    {
        w.tabPane()->setSelectedIndex(1);
        ASSERT_EQ(w.tabPane()->SelectedIndex(), 1);
        ASSERT_TRUE(w.HTMLViewerWYSIWYG()->waitForLoad());
    }
    QString run(winMain &w, const QString &js)
    {
        // An unanswered script yields a visible marker instead of an empty string, so a comparison
        // cannot mistake silence for an empty result.
        return w.HTMLViewerWYSIWYG()->evaluateScript(js).value_or(QStringLiteral("<no answer>"));
    }
    // Reads the Edit tab's text whichever tab is shown, so a test can check a copy while the
    // preview or the visual view is still in front.
    static QString source(winMain &w) { return w.ScintillaControlMBS1()->documentText(); }
};

TEST_F(ViewSyncTest, ARoundTripWithoutEditsLeavesEverySourceByteForByte)
{
    for (const char *name : {"crlf-page.html", "lf-page.html", "fragment.html", "no-body-tag.html", "uppercase.html"}) {
        QFile f(testsupport::fixturePath(QStringLiteral("sync/") + QLatin1String(name)));
        // Opened without text mode, so CR LF pairs arrive as they stand. With translation the
        // expected text would already have lost the line ends this test compares.
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        const QString text = QString::fromUtf8(f.readAll());
        winMain &w = openOn(text);
        enterVisual(w);
        // Loading alone must not count as an edit, although an HTML parser supplies missing tags
        // and lowercases tag names, so the page's own markup can differ from the source from the
        // start.
        EXPECT_FALSE(HasWYSIWYGChanges(w)) << name;
        w.tabPane()->setSelectedIndex(0);
        EXPECT_EQ(w.tabPane()->SelectedIndex(), 0);
        EXPECT_EQ(source(w), text) << name;
        // And once more through the preview.
        enterVisual(w);
        w.tabPane()->setSelectedIndex(2);
        EXPECT_EQ(source(w), text) << name;
    }
}

TEST_F(ViewSyncTest, AnEditReplacesOnlyTheBodyContent)
{
    const QString text = testsupport::readFixture(QStringLiteral("sync/crlf-page.html"));
    winMain &w = openOn(text);
    enterVisual(w);
    // Setting textContent replaces the whole heading text, which is why the expected source loses
    // the written entity too: "Café &amp; crème" becomes "CAFÉ".
    run(w, QStringLiteral("document.querySelector('h1').textContent = 'CAFÉ'; return 1;"));
    EXPECT_TRUE(HasWYSIWYGChanges(w));
    w.tabPane()->setSelectedIndex(0);

    // Exactly the edit: line ends, indentation and everything outside the body stay as they were.
    const QString expected = QString(text).replace(QStringLiteral("Café &amp; crème"), QStringLiteral("CAFÉ"));
    EXPECT_EQ(source(w), expected);

    // Back in the visual view with no further edit, nothing changes again; a second edit does not gain
    // the line ends that follow the body.
    enterVisual(w);
    w.tabPane()->setSelectedIndex(0);
    EXPECT_EQ(source(w), expected);
    enterVisual(w);
    run(w, QStringLiteral("document.querySelector('h1').textContent = 'Again'; return 1;"));
    w.tabPane()->setSelectedIndex(0);
    EXPECT_EQ(source(w), QString(text).replace(QStringLiteral("Café &amp; crème"), QStringLiteral("Again")));
}

TEST_F(ViewSyncTest, CaseOnlyEditsAndDeletingEverythingAreCopied)
{
    winMain &w = openOn(QStringLiteral("<html><body><p>hello</p></body></html>"));
    enterVisual(w);
    // Only the case differs here, so a comparison that ignored case would see no edit and drop it.
    run(w, QStringLiteral("document.querySelector('p').textContent = 'HELLO'; return 1;"));
    w.tabPane()->setSelectedIndex(0);
    EXPECT_EQ(source(w), QStringLiteral("<html><body><p>HELLO</p></body></html>"));

    enterVisual(w);
    // An emptied body is an edit like any other: its empty content has to be copied, not taken for
    // a missing answer. Leaving for the preview copies it just as leaving for the Edit tab does.
    run(w, QStringLiteral("document.body.innerHTML = ''; return 1;"));
    w.tabPane()->setSelectedIndex(2);
    EXPECT_EQ(source(w), QStringLiteral("<html><body></body></html>"));
}

TEST_F(ViewSyncTest, AnEditedFragmentStaysAFragment)
{
    winMain &w = openOn(QStringLiteral("<p>frag</p>\n"));
    enterVisual(w);
    run(w, QStringLiteral("document.body.insertAdjacentHTML('beforeend', '<p>more</p>'); return 1;"));
    w.tabPane()->setSelectedIndex(0);
    // The parser keeps the final line end as text inside the body, so the new paragraph lands
    // after it. No html or body tags are written around the result.
    EXPECT_EQ(source(w), QStringLiteral("<p>frag</p>\n<p>more</p>"));
}

TEST_F(ViewSyncTest, AFailedCopyIsReportedAndTheVisualTabStays)
{
    winMain &w = openOn(QStringLiteral("<html><body><p>x</p></body></html>"));
    enterVisual(w);
    // With the view pointed at a file that does not exist, there is no page content to copy back,
    // so leaving the tab has to fail.
    w.HTMLViewerWYSIWYG()->loadFile(docPath(QStringLiteral("no/such/page.html")));
    prompts->expect(QStringLiteral("message"));
    w.tabPane()->setSelectedIndex(0);
    // The tab bar, the panel and the remembered index must agree after a refused switch; one left
    // behind would show one view while the window acts on another.
    EXPECT_EQ(w.tabPane()->SelectedIndex(), 1);
    EXPECT_EQ(w.PagePanel1()->currentIndex(), 1);
    EXPECT_EQ(w.lastTabIndex, 1);
    ASSERT_EQ(prompts->messages().size(), 1);
    EXPECT_TRUE(prompts->messages().first().startsWith(QStringLiteral("Error syncing WYSIWYG changes: ")));
    EXPECT_EQ(source(w), QStringLiteral("<html><body><p>x</p></body></html>"));
}

TEST_F(ViewSyncTest, APageWhoseProcessEndedIsLoadedAgainAtItsPlace)
{
    QString text = QStringLiteral("<html><body><p>x</p>");
    // The extra lines make the page tall enough to scroll to 400.
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("<p>line %1</p>").arg(i);
    text += QStringLiteral("</body></html>");
    winMain &w = openOn(text);
    enterVisual(w);
    run(w, QStringLiteral("document.querySelector('p').textContent = 'typed'; window.scrollTo(0, 400); return 1;"));
    WebView *view = w.HTMLViewerWYSIWYG();
    // The scroll position reaches the application from the page's process with a delay. Killing
    // the process before it arrives would leave no known place to return to.
    ASSERT_TRUE(testsupport::waitUntil([&] { return view->page()->scrollPosition().y() == 400; }));
    QSignalSpy ended(view->page(), &QWebEnginePage::renderProcessTerminated);
    const qint64 pid = view->page()->renderProcessPid();
    // A pid of 0 given to kill would signal the test's own process group, so the test stops here
    // unless the pid is positive.
    ASSERT_GT(pid, 0);
    prompts->expect(QStringLiteral("message"));
    ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
    // The signal may have come already, and wait() sees only later ones, so the count is looked at
    // first.
    ASSERT_TRUE(ended.count() > 0 || ended.wait(30000));

    // Nothing is sent to a page that cannot answer, so nothing waits for an answer.
    EXPECT_TRUE(view->pageProcessEnded());
    const ScriptReply reply = view->evaluate(QStringLiteral("return 1;"));
    EXPECT_FALSE(reply.answered());
    EXPECT_EQ(reply.text, QStringLiteral("the page's process ended"));

    // The page shown is loaded again from the source, in a new process, at the place it showed, and the
    // user is told that its last edits are lost.
    ASSERT_TRUE(testsupport::waitUntil([&] { return prompts->messages().size() == 1; }));
    EXPECT_EQ(prompts->messages().first(),
              QStringLiteral("The WYSIWYG page stopped and was loaded again from the document: its edits since they "
                             "were last copied to the source are lost."));
    ASSERT_TRUE(view->waitForLoad());
    EXPECT_FALSE(view->pageProcessEnded());
    // The first paragraph reads "x" again, not "typed", because the reload takes the source, which
    // never received that edit.
    EXPECT_EQ(run(w, QStringLiteral("return document.querySelector('p').textContent;")), QStringLiteral("x"));
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return run(w, QStringLiteral("return String(window.scrollY);")) == "400";
    })) << run(w, QStringLiteral("return String(window.scrollY);")).toStdString();

    // Its edits are copied as before, and leaving the tab reports nothing.
    run(w, QStringLiteral("document.querySelector('p').textContent = 'again'; return 1;"));
    w.tabPane()->setSelectedIndex(0);
    EXPECT_EQ(w.tabPane()->SelectedIndex(), 0);
    EXPECT_EQ(source(w), QString(text).replace(QStringLiteral("<p>x</p>"), QStringLiteral("<p>again</p>")));
    EXPECT_EQ(prompts->messages().size(), 1);
}

// Entering the WYSIWYG tab or the Preview takes input while the tab's page is made: a key meanwhile shows
// the wait's progress prompt and reaches no text. Cancelled there, the Edit tab shows, the text as it was,
// with no page of that tab left beside the document; else the tab shows the page.
TEST_F(ViewSyncTest, EnteringAPageTabTakesInputAndItsCancelLeavesTheEditTab)
{
    // The size makes building the page slow enough for a key to arrive meanwhile. The text mixes
    // LF and CR LF line ends with characters of two, three and four UTF-8 bytes, so a slip in
    // either shows in the final comparison.
    const QString text = QStringLiteral("<!DOCTYPE html>\n<html><head><title>t</title></head><body>\n")
        + QStringLiteral("<p>\u00e9\u20ac\U0001F600 <b>x</b></p>\r\n").repeated(40000)
        + QStringLiteral("</body></html>\n");
    winMain &w = openOn(text);
    SourceEditor *editor = w.ScintillaControlMBS1();
    const struct {
        int tab;
        WebView *view;
        TempPage::Kind kind;
        const char *progress;
    } tabs[] = {
        {1, w.HTMLViewerWYSIWYG(), TempPage::Kind::Visual, "Loading the page…"},
        {2, &w.previewView(), TempPage::Kind::Preview, "Loading the preview…"},
    };
    const auto pagesOf = [&](TempPage::Kind kind) {
        return testsupport::tempPages(dir.path()).filter(TempPage::prefix(kind));
    };
    for (const auto &t : tabs) {
        for (const bool cancel : {true, false}) {
            SCOPED_TRACE(testing::Message() << "tab " << t.tab << (cancel ? ", cancelled" : ", finished"));
            // Each entry makes its page from the text afresh, as after an edit: the copy the last entry kept
            // would make it too quick for the key to come while it is made.
            editor->append(QStringLiteral("z"));
            // Positions count bytes: a text of L bytes is L + 1 long after the append, so the one
            // byte deleted at L is the "z", and the text is as before though it was modified.
            editor->SendScintilla(QsciScintillaBase::SCI_DELETERANGE, static_cast<unsigned long>(editor->length() - 1),
                                  1L);
            // Compared inside ASSERT_TRUE, so a failure does not print both huge texts.
            ASSERT_TRUE(source(w) == text);
            prompts->progressShown.clear();
            prompts->onProgress = [cancel](const QString &) { return cancel; };
            // Posted, not sent: the key stays queued until the tab switch handles events during
            // its wait. Sent directly, it would type into the editor before the switch began. The
            // queue owns the event and deletes it.
            QCoreApplication::postEvent(editor, new QKeyEvent(QEvent::KeyPress, Qt::Key_Y, Qt::NoModifier, "y"));
            w.tabPane()->setSelectedIndex(t.tab);
            // Delivers anything still queued, so a key the wait merely put off would reach the
            // editor now and fail the text check below.
            QCoreApplication::processEvents();
            prompts->onProgress = {};
            EXPECT_EQ(prompts->progressShown, QStringList{QString::fromUtf8(t.progress)}) << "the key showed it";
            EXPECT_TRUE(source(w) == text) << "the key reached no text";
            if (cancel) {
                EXPECT_EQ(w.tabPane()->SelectedIndex(), 0);
                EXPECT_EQ(w.PagePanel1()->currentIndex(), 0);
                EXPECT_EQ(w.lastTabIndex, 0);
                EXPECT_EQ(pagesOf(t.kind), QStringList());
                continue;
            }
            EXPECT_EQ(w.tabPane()->SelectedIndex(), t.tab);
            EXPECT_EQ(pagesOf(t.kind).size(), 1);
            ASSERT_TRUE(t.view->waitForLoad());
            const ScriptReply paragraphs =
                t.view->evaluate(QStringLiteral("return document.body.querySelectorAll('p').length;"), 120000);
            EXPECT_EQ(paragraphs.text, QStringLiteral("40000"));
            w.tabPane()->setSelectedIndex(0);
            EXPECT_TRUE(source(w) == text);
        }
    }
}

TEST_F(ViewSyncTest, ANeverSavedDocumentStaysOnTheEditTab)
{
    winMain &w = openWindow();
    for (int tab : {1, 2}) {
        prompts->expect(QStringLiteral("message"));
        w.tabPane()->setSelectedIndex(tab);
        EXPECT_EQ(w.tabPane()->SelectedIndex(), 0);
        EXPECT_EQ(w.PagePanel1()->currentIndex(), 0);
        EXPECT_EQ(w.lastTabIndex, 0);
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Zovezur HTML Editor   [Edit]  *"));
    }
    // One message for each of the two refused tabs.
    EXPECT_EQ(prompts->messages(),
              QStringList(2, QStringLiteral("Please save your document first to enable WYSIWYG and Preview editing.")));
}

TEST_F(ViewSyncTest, SyncAllCopiesFromTheShownViewAndConfirms)
{
    winMain &w = openOn(QStringLiteral("<html><body><p>a</p></body></html>"));
    enterVisual(w);
    run(w, QStringLiteral("document.querySelector('p').textContent = 'b'; return 1;"));
    prompts->expect(QStringLiteral("message"));
    w.invokeHandler(QStringLiteral("btnWYSIWYGSyncAllTabs_Pressed"));
    EXPECT_EQ(source(w), QStringLiteral("<html><body><p>b</p></body></html>"));
    EXPECT_EQ(prompts->messages(), QStringList{QStringLiteral("Synchronized all tabs from WYSIWYG tab!")});
    // A successful copy also resets what counts as changed, while the visual tab stays shown.
    EXPECT_FALSE(HasWYSIWYGChanges(w));

    // A failed copy shows the error instead of the confirmation.
    w.HTMLViewerWYSIWYG()->loadFile(docPath(QStringLiteral("no/such/page.html")));
    prompts->expect(QStringLiteral("message"));
    w.invokeHandler(QStringLiteral("btnWYSIWYGSyncAllTabs_Pressed"));
    EXPECT_TRUE(prompts->messages().last().startsWith(QStringLiteral("Error syncing WYSIWYG changes: ")));
}

TEST_F(ViewSyncTest, MenuItemsFollowTheShownView)
{
    // Each row gives an item and whether it is enabled on tabs 0, 1 and 2.
    for (const auto &[item, edit, wysiwyg, preview] :
         {std::tuple{"FileSave", true, true, false}, std::tuple{"EditCopy", true, false, false},
          std::tuple{"EditUndo", true, true, false}, std::tuple{"FileExportasPDF", false, false, true},
          std::tuple{"FormatTidyAll", true, false, false}}) {
        const QString name = QLatin1String(item);
        EXPECT_EQ(tabMenuState(name, 0), edit) << item;
        EXPECT_EQ(tabMenuState(name, 1), wysiwyg) << item;
        EXPECT_EQ(tabMenuState(name, 2), preview) << item;
    }
    EXPECT_TRUE(tabMenuState(QStringLiteral("FileNew"), 2));
}

TEST_F(ViewSyncTest, BackgroundCommandsShowTheirColourInTheVisualView)
{
    const QString page =
        QStringLiteral("<html><head><style>\nbody {\n    background: none;\n    background-color: #ff8000;\n}\n"
                       "</style></head><body><p>x</p></body></html>");
    winMain &w = openOn(page);
    enterVisual(w);
    w.tabPane()->setSelectedIndex(0);
    UpdateWYSIWYGBackground(w);
    // The view keeps its page after the tab is left, so it can still be asked. The hex pairs ff,
    // 80 and 00 are 255, 128 and 0.
    EXPECT_EQ(run(w, QStringLiteral("return getComputedStyle(document.body).backgroundColor;")),
              QStringLiteral("rgb(255, 128, 0)"));

    // The visual toolbar's BG Clear clears the page, and the document's body rule once the page's edits
    // are copied.
    enterVisual(w);
    w.invokeHandler(QStringLiteral("btnWYSIWYGBGClear_Pressed"));
    EXPECT_EQ(run(w, QStringLiteral("return document.body.style.backgroundColor;")), QStringLiteral("transparent"));
    w.tabPane()->setSelectedIndex(0);
    EXPECT_TRUE(source(w).contains(QStringLiteral("background-color: transparent;")));
    EXPECT_FALSE(source(w).contains(QStringLiteral("#ff8000")));
}

TEST_F(ViewSyncTest, SaveAndCloseOnTheVisualTabNeverSaveStaleText)
{
    const QByteArray original = "<html><body><p>x</p></body></html>";
    winMain &w = openOn(QString::fromUtf8(original));
    enterVisual(w);
    run(w, QStringLiteral("document.querySelector('p').textContent = 'edited'; return 1;"));
    // The page can no longer be read: its edits cannot be copied.
    w.HTMLViewerWYSIWYG()->loadFile(docPath(QStringLiteral("no/such/page.html")));

    prompts->expect(QStringLiteral("message"));
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileSave")));
    ASSERT_EQ(prompts->messages().size(), 1);
    EXPECT_TRUE(prompts->messages().first().startsWith(QStringLiteral("Error syncing WYSIWYG changes: ")));

    // Closing and choosing Save keeps the window open rather than writing the old text.
    prompts->expect(QStringLiteral("savePrompt"), QStringLiteral("Save")).expect(QStringLiteral("message"));
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());

    // Reads the file on disk, since the editor's text alone would not show whether something was
    // written.
    QFile file(w.document().currentFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), original);
}

} // namespace
