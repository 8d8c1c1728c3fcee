// What the WYSIWYG view shows is what is saved: the visual BG Color changes the page body's own style, which
// the write-back of the body's content never carries; it reaches the source as the body rule the Edit tab's
// BG Color writes, as one undo step, and Save writes it.
#include "platform/source_editor.h"
#include "platform/tab_bar.h"
#include "platform/web_view.h"
#include "support/window_fixture.h"

#include <QColor>

namespace {

using testsupport::WindowTest;

const QString kPage = QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<title>Colours</title>\n"
                                     "<style>\nbody { font-family: Georgia; }\np { margin: 0; }\n</style>\n</head>\n"
                                     "<body bgcolor=\"#ffffee\">\n<p>Café ☕</p>\n</body>\n</html>\n");
// The same page as a person would write it with that colour: the body rule gains the declaration.
const QString kColoured = QStringLiteral(
    "<!DOCTYPE html>\n<html>\n<head>\n<title>Colours</title>\n"
    "<style>\nbody { font-family: Georgia; background-color: #CC3300; }\np { margin: 0; }\n</style>\n</head>\n"
    "<body bgcolor=\"#ffffee\">\n<p>Café ☕</p>\n</body>\n</html>\n");

TEST_F(WindowTest, VisualBackgroundColourReachesTheSourceAsOneUndoStep)
{
    winMain &w = openSavedWindow(kPage);
    SourceEditor *editor = w.ScintillaControlMBS1();
    w.tabPane()->setSelectedIndex(1);
    ASSERT_EQ(w.tabPane()->SelectedIndex(), 1);
    ASSERT_TRUE(w.HTMLViewerWYSIWYG()->waitForLoad());

    prompts->expect(QStringLiteral("color"), QColor(0xcc, 0x33, 0x00));
    ASSERT_TRUE(w.invokeHandler(QStringLiteral("btnWYSIWYGBGColor_Pressed")));
    EXPECT_EQ(w.HTMLViewerWYSIWYG()->evaluateScript(
                  QStringLiteral("return getComputedStyle(document.body).backgroundColor;")),
              QStringLiteral("rgb(204, 51, 0)"))
        << "the page shows it";

    w.tabPane()->setSelectedIndex(0);
    ASSERT_EQ(w.tabPane()->SelectedIndex(), 0);
    EXPECT_EQ(editor->documentText(), kColoured) << "the whole source: only the body rule changed";

    // Save writes it.
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileSave")));
    EXPECT_EQ(testsupport::readBytes(docPath(QStringLiteral("page.html"))), kColoured.toUtf8());

    // One undo brings back the page as it was.
    editor->undo();
    EXPECT_EQ(editor->documentText(), kPage);

    // The Edit tab's BG Color writes the same rule.
    prompts->expect(QStringLiteral("color"), QColor(0xcc, 0x33, 0x00));
    ASSERT_TRUE(w.invokeHandler(QStringLiteral("btnBGColor_Pressed")));
    EXPECT_EQ(editor->documentText(), kColoured);
}

TEST_F(WindowTest, VisualBackgroundColourAndAnEditOfTheTextBothReachTheSource)
{
    winMain &w = openSavedWindow(kPage);
    SourceEditor *editor = w.ScintillaControlMBS1();
    w.tabPane()->setSelectedIndex(1);
    ASSERT_TRUE(w.HTMLViewerWYSIWYG()->waitForLoad());
    // The text is edited in the page, then the background chosen, then the text edited again.
    w.HTMLViewerWYSIWYG()->evaluateScript(
        QStringLiteral("document.querySelector('p').firstChild.data = 'Thé'; return 1;"));
    prompts->expect(QStringLiteral("color"), QColor(0xcc, 0x33, 0x00));
    ASSERT_TRUE(w.invokeHandler(QStringLiteral("btnWYSIWYGBGColor_Pressed")));
    w.HTMLViewerWYSIWYG()->evaluateScript(
        QStringLiteral("document.querySelector('p').firstChild.data += ' noir'; return 1;"));

    w.tabPane()->setSelectedIndex(0);
    ASSERT_EQ(w.tabPane()->SelectedIndex(), 0);
    EXPECT_EQ(editor->documentText(), QString(kColoured).replace(QStringLiteral("Café ☕"), QStringLiteral("Thé noir")));
}

} // namespace
