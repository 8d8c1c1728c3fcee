#include "document/new_document.h"
#include "platform/source_editor.h"
#include "platform/tab_bar.h"
#include "platform/web_view.h"
#include "support/file_size_limit.h"
#include "support/temp_page_files.h"
#include "support/window_fixture.h"
#include "visual/preview.h"
#include "visual/temp_pages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

using testsupport::readBytes;
using testsupport::tempPages;
using testsupport::writeBytes;

const QString kProgram = QStringLiteral("zovezur-html-editor");

// The body text a view shows, once its page has loaded.
QString shownText(WebView *view)
{
    EXPECT_TRUE(view->waitForLoad());
    return view->evaluateScript(QStringLiteral("return document.body ? document.body.innerText : '';"))
        .value_or(QStringLiteral("<no answer>"));
}

class Closing : public testsupport::WindowTest {
protected:
    SourceEditor *editor() { return winMain::instance()->ScintillaControlMBS1(); }
};

// How the save chosen in the prompt ends.
enum class Save { NotAsked, Written, WriteFails, DialogCancelled };

struct Row {
    int tab;
    bool bound;         // the document has a file
    const char *edit;   // what the source gets before the close (on the source tab, before any other tab)
    const char *answer; // the prompt's answer; nullptr: no prompt
    Save save;
    bool closes;
};

// The close decision: tab x change x answer x save result.
TEST_F(Closing, DecisionTable)
{
    const char *none = nullptr;
    const char *big = "big";                                    // 64 KB: more than a full disk takes
    const char *upper = "<HTML><BODY><P>old</P></BODY></HTML>"; // only letter case differs from the file
    const char *shortText = "<p>hi</p>";                        // a never-saved text of fewer than 50 characters
    const Row rows[] = {
        // tab 0
        {0, true, none, none, Save::NotAsked, true},
        {0, true, big, "Save", Save::Written, true},
        {0, true, big, "Save", Save::WriteFails, false},
        {0, true, upper, "DontSave", Save::NotAsked, true},
        {0, true, big, "Cancel", Save::NotAsked, false},
        {0, false, none, none, Save::NotAsked, true}, // the starter page
        {0, false, shortText, "Save", Save::Written, true},
        {0, false, shortText, "Save", Save::DialogCancelled, false},
        {0, false, big, "DontSave", Save::NotAsked, true},
        {0, false, big, "Cancel", Save::NotAsked, false},
        // tab 1: the source was edited before the visual tab was entered
        {1, true, none, none, Save::NotAsked, true},
        {1, true, big, "Save", Save::Written, true},
        {1, true, big, "Save", Save::WriteFails, false},
        {1, true, upper, "DontSave", Save::NotAsked, true},
        {1, true, big, "Cancel", Save::NotAsked, false},
        // tab 2
        {2, true, none, none, Save::NotAsked, true},
        {2, true, big, "Save", Save::Written, true},
        {2, true, big, "Save", Save::WriteFails, false},
        {2, true, upper, "DontSave", Save::NotAsked, true},
        {2, true, big, "Cancel", Save::NotAsked, false},
    };

    int n = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(::testing::Message() << "row " << n << ": tab " << row.tab << (row.bound ? " bound" : " new")
                                          << " edit " << (row.edit ? row.edit : "-") << " answer "
                                          << (row.answer ? row.answer : "-") << " save " << int(row.save));
        const QString folder = dir.filePath(QStringLiteral("row%1").arg(n++));
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/page.html");
        const QByteArray old = "<html><body><p>old</p></body></html>";
        winMain *w = nullptr;
        if (row.bound) {
            writeBytes(path, old);
            w = &openWindow({kProgram, path});
        } else {
            w = &openWindow();
        }
        QString text = editor()->documentText();
        if (row.edit) {
            text = QString::fromUtf8(row.edit);
            if (text == QLatin1String("big"))
                text = QStringLiteral("<html><body><p>") + QString(64 * 1024, QLatin1Char('x'))
                    + QStringLiteral("</p></body></html>");
            editor()->loadDocumentText(text);
        }
        w->tabPane()->setSelectedIndex(row.tab);
        // A file of the user's that merely carries a temporary page's name, beside the views' own pages.
        const QString users = QStringLiteral("temp_preview_1.html");
        writeBytes(folder + QLatin1Char('/') + users, "the user's");
        const QStringList pagesBefore = tempPages(folder);

        if (row.answer)
            prompts->expect(QStringLiteral("savePrompt"), QString::fromUtf8(row.answer));
        if (!row.bound && row.save == Save::Written)
            prompts->expect(QStringLiteral("saveFile"), path);
        if (row.save == Save::DialogCancelled)
            prompts->expect(QStringLiteral("saveFile"), QString());
        if (row.save == Save::WriteFails)
            prompts->expect(QStringLiteral("message"));

        bool closed = false;
        if (row.save == Save::WriteFails && row.tab == 1) {
            // The simulated full disk would also stop the web engine from answering, so on the visual
            // tab the write fails by the document's folder being gone for the moment.
            const QString away = folder + QStringLiteral("-away");
            ASSERT_TRUE(w->HTMLViewerWYSIWYG()->waitForLoad());
            ASSERT_TRUE(QDir().rename(folder, away));
            closed = w->close();
            ASSERT_TRUE(QDir().rename(away, folder));
        } else if (row.save == Save::WriteFails) {
            testsupport::FileSizeLimit diskFull(16 * 1024);
            closed = w->close();
        } else {
            closed = w->close();
        }

        EXPECT_EQ(closed, row.closes);
        EXPECT_EQ(w->isVisible(), !row.closes);
        if (row.answer) {
            const auto &shown = prompts->shown();
            ASSERT_FALSE(shown.isEmpty());
            EXPECT_EQ(shown.first().kind, QStringLiteral("savePrompt"));
            EXPECT_EQ(shown.first().text,
                      QStringLiteral("You have unsaved changes. Do you want to save before closing?"));
            EXPECT_EQ(shown.first().request.toString(),
                      QStringLiteral("Your changes will be lost if you don't save them."));
        } else {
            EXPECT_EQ(prompts->shownKinds(), QStringList());
        }
        if (row.save == Save::WriteFails) {
            ASSERT_FALSE(prompts->messages().isEmpty());
            EXPECT_TRUE(prompts->messages().last().startsWith(QStringLiteral("Error saving file: ")))
                << prompts->messages().last().toStdString();
        }

        // What is on disk.
        if (row.save == Save::Written)
            EXPECT_EQ(readBytes(path), text.toUtf8());
        else if (row.bound)
            EXPECT_EQ(readBytes(path), old) << "nothing written";
        else
            EXPECT_FALSE(QFileInfo::exists(path));

        // The views' pages go exactly when the window closes, and only they; a refused close leaves the
        // document as it was.
        if (row.bound) {
            EXPECT_EQ(tempPages(folder), row.closes ? QStringList{users} : pagesBefore);
            EXPECT_EQ(readBytes(folder + QLatin1Char('/') + users), QByteArray("the user's"));
        }
        if (!row.closes) {
            EXPECT_EQ(editor()->documentText(), text);
            EXPECT_EQ(w->tabPane()->SelectedIndex(), row.tab);
        }
        // Each expectation is consumed by its own row.
        EXPECT_EQ(prompts->pendingExpectations(), 0);
        prompts.get() = testsupport::ScriptedPrompts();
    }
}

TEST_F(Closing, ARefusedCloseAsksAgainNextTime)
{
    winMain &w = openWindow();
    editor()->loadDocumentText(QStringLiteral("<p>keep me</p>"));
    prompts->expect(QStringLiteral("savePrompt"), QStringLiteral("Save")).expect(QStringLiteral("saveFile"), QString());
    EXPECT_FALSE(w.close());
    const QString path = docPath(QStringLiteral("kept.html"));
    prompts->expect(QStringLiteral("savePrompt"), QStringLiteral("Save")).expect(QStringLiteral("saveFile"), path);
    EXPECT_TRUE(w.close());
    EXPECT_EQ(readBytes(path), QByteArray("<p>keep me</p>"));
}

TEST_F(Closing, LoadAndSaveBringTheShownViewUpToDate)
{
    const QString a = dir.filePath(QStringLiteral("a"));
    const QString b = dir.filePath(QStringLiteral("b"));
    QDir().mkpath(a);
    QDir().mkpath(b);
    writeBytes(a + QStringLiteral("/first.html"), "<p>first</p>");
    writeBytes(b + QStringLiteral("/second.html"), "<p>second</p>");
    winMain &w = openWindow({kProgram, a + QStringLiteral("/first.html")});

    // On the preview tab the loaded file is shown at once, from a page beside it.
    w.tabPane()->setSelectedIndex(2);
    prompts->expect(QStringLiteral("openFile"), b + QStringLiteral("/second.html"));
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileLoad")));
    EXPECT_EQ(shownText(w.HTMLViewer1()), QStringLiteral("second"));
    EXPECT_EQ(QFileInfo(w.previewTempPage().path()).absolutePath(), b);
    EXPECT_EQ(tempPages(a), QStringList()) << "removed before the dialog";

    // Saving on the preview tab shows the saved text.
    editor()->loadDocumentText(QStringLiteral("<p>saved</p>"));
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileSave")));
    EXPECT_EQ(shownText(w.HTMLViewer1()), QStringLiteral("saved"));

    // On the visual tab the visual view gets the loaded text.
    w.tabPane()->setSelectedIndex(1);
    prompts->expect(QStringLiteral("openFile"), a + QStringLiteral("/first.html"));
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileLoad")));
    EXPECT_EQ(shownText(w.HTMLViewerWYSIWYG()), QStringLiteral("first"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Zovezur HTML Editor - first.html   [WYSIWYG]"));

    // A Markdown file: the Edit tab, the unconverted page in the visual view; the preview, which runs a
    // page's scripts, holds nothing of it until its tab is shown, and then the converted text.
    writeBytes(b + QStringLiteral("/notes.md"), "# Notes\n\nSome *text*.\n");
    prompts->expect(QStringLiteral("openFile"), b + QStringLiteral("/notes.md"));
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileLoad")));
    EXPECT_EQ(w.tabPane()->SelectedIndex(), 0);
    EXPECT_EQ(shownText(w.HTMLViewerWYSIWYG()), QStringLiteral("Notes\n\nSome text."));
    EXPECT_EQ(shownText(w.HTMLViewer1()), QString());
    w.tabPane()->setSelectedIndex(2);
    EXPECT_EQ(shownText(w.HTMLViewer1()), QStringLiteral("Notes\n\nSome text."));
    EXPECT_EQ(QFileInfo(w.previewTempPage().path()).absolutePath(), b);
    w.tabPane()->setSelectedIndex(0);

    // New (nothing asked: the converted page is unedited): the preview shows the starter page, the visual
    // view the initial page.
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileNew")));
    EXPECT_EQ(shownText(w.HTMLViewer1()), QStringLiteral("Start typing your HTML here..."));
    EXPECT_EQ(tempPages(b), QStringList()) << "the folder left behind is swept";
}

TEST_F(Closing, TheViewsShowLargeDocuments)
{
    QByteArray html = "<!DOCTYPE html><html><body>\n";
    // Well above what a page can be handed over as text, so it goes through a file.
    html.reserve(6 * 1024 * 1024 + 100);
    int count = 0;
    while (html.size() < 6 * 1024 * 1024)
        html += "<p>Paragraph number " + QByteArray::number(++count) + " of the large page.</p>\n";
    html += "<p id='last'>The end.</p></body></html>";
    const QString path = docPath(QStringLiteral("large.html"));
    writeBytes(path, html);
    writeBytes(docPath(QStringLiteral("small.html")), "<p>small</p>");

    winMain &w = openWindow({kProgram, docPath(QStringLiteral("small.html"))});
    w.tabPane()->setSelectedIndex(2);
    prompts->expect(QStringLiteral("openFile"), path);
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileLoad")));
    WebView *preview = w.HTMLViewer1();
    ASSERT_TRUE(preview->waitForLoad());
    EXPECT_EQ(preview->evaluateScript(QStringLiteral("return document.getElementById('last').textContent;")),
              std::optional<QString>(QStringLiteral("The end.")));
    EXPECT_EQ(preview->evaluateScript(QStringLiteral("return document.getElementsByTagName('p').length;")),
              std::optional<QString>(QString::number(count + 1)));

    // In a folder that takes no new file (/proc refuses even root), the whole page is shown all the same.
    w.openDocument().boundTo(QStringLiteral("/proc/version"));
    UpdatePreview(w);
    ASSERT_TRUE(preview->waitForLoad());
    EXPECT_EQ(preview->evaluateScript(QStringLiteral("return document.getElementById('last').textContent;")),
              std::optional<QString>(QStringLiteral("The end.")));
    EXPECT_EQ(w.previewTempPage().path(), QString()) << "the page before is gone and none was recorded";
}

} // namespace
