// What the WYSIWYG view shows is what is saved: the visual BG Color changes the page body's own style, which
// the write-back of the body's content never carries; it reaches the source as the body rule the Edit tab's
// BG Color writes, as one undo step, and Save writes it.
#include "dialogs/input/input_dialog.h"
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

// BG IMG after BG Color keeps the colour, chosen on either tab, as one undo step of its own; the page shows
// both.
TEST_F(WindowTest, BackgroundImageAfterBackgroundColourKeepsTheColour)
{
    const QString withImage = QString(kColoured).replace(
        QStringLiteral("background-color: #CC3300; }"),
        QStringLiteral("background-color: #CC3300; background: url('tile.png') no-repeat center #CC3300; }"));
    for (const char *colourButton : {"btnWYSIWYGBGColor_Pressed", "btnBGColor_Pressed"}) {
        SCOPED_TRACE(colourButton);
        winMain &w = openSavedWindow(kPage);
        SourceEditor *editor = w.ScintillaControlMBS1();
        const bool visual = QByteArray(colourButton).contains("WYSIWYG");
        if (visual) {
            w.tabPane()->setSelectedIndex(1);
            ASSERT_TRUE(w.HTMLViewerWYSIWYG()->waitForLoad());
        }
        prompts->expect(QStringLiteral("color"), QColor(0xcc, 0x33, 0x00));
        ASSERT_TRUE(w.invokeHandler(QLatin1String(colourButton)));
        if (visual)
            w.tabPane()->setSelectedIndex(0);
        ASSERT_EQ(w.tabPane()->SelectedIndex(), 0);
        ASSERT_EQ(editor->documentText(), kColoured);

        prompts->expectDialog<InputRequest>({.text = QStringLiteral("tile.png")});
        prompts->expectDialog<InputRequest>({.text = QStringLiteral("no-repeat")});
        prompts->expectDialog<InputRequest>({.text = QStringLiteral("center")});
        ASSERT_TRUE(w.invokeHandler(QStringLiteral("btnBGImage_Pressed")));
        EXPECT_EQ(editor->documentText(), withImage);
        w.tabPane()->setSelectedIndex(1);
        ASSERT_TRUE(w.HTMLViewerWYSIWYG()->waitForLoad());
        EXPECT_TRUE(testsupport::waitUntil(
            [&] {
                return w.HTMLViewerWYSIWYG()->evaluateScript(
                           QStringLiteral("var s = getComputedStyle(document.body); return s.backgroundColor + ' ' + "
                                          "s.backgroundRepeat;"))
                    == QStringLiteral("rgb(204, 51, 0) no-repeat");
            },
            20000))
            << "the page shows the colour and the image";
        w.tabPane()->setSelectedIndex(0);
        ASSERT_EQ(w.tabPane()->SelectedIndex(), 0);
        editor->undo();
        EXPECT_EQ(editor->documentText(), kColoured) << "one undo takes the image back, the colour stays";
        EXPECT_EQ(prompts->pendingExpectations(), 0);
    }
}

} // namespace
