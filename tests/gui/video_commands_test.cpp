// The source toolbar's Video button and the editing of a video element in the source, the dialog answered
// by script on a real editor.

#include "dialogs/video/video_commands.h"
#include "dialogs/video/video_dialog.h"
#include "lifecycle/saving.h"
#include "platform/source_editor.h"
#include "support/marked_editor.h"
#include "support/window_fixture.h"
#include "visual/window_title.h"

#include <QPushButton>

namespace {

// An element as the dialog writes it, lines joined by CR LF, nothing after "</video>".
const QString kElement = QStringLiteral("<video controls>\r\n"
                                        "  <source src=\"https://example.com/v.mp4\" type=\"video/mp4\">\r\n"
                                        "  Your browser does not support the video tag.\r\n"
                                        "</video>");

class VideoCommands : public testsupport::MarkedEditorTest {
protected:
    void SetUp() override { win = &openSavedWindow(QStringLiteral("AB")); }

    bool titleMarked() const { return win->windowTitle().endsWith(QStringLiteral("  *")); }
    bool editorHasFocus() { return win->focusWidget() == &editor(); }
    // The document's file holds the editor's text, saved by the program, and the title says so.
    void matchFile()
    {
        ASSERT_TRUE(SaveDocument(*win, false));
        UpdateWindowTitle(*win);
        ASSERT_FALSE(titleMarked());
    }
};

TEST_F(VideoCommands, ButtonsAreBound)
{
    for (const char *name : {"btnVideo", "btnWYSIWYGVideo"}) {
        auto *button = win->controlAs<QPushButton>(QLatin1String(name));
        ASSERT_NE(button, nullptr) << name;
        EXPECT_TRUE(button->isEnabled()) << name;
    }
}

TEST_F(VideoCommands, SourceElementGoesInAtTheCaretWithACrLfAsOneUndoStep)
{
    for (const QString &before :
         {QStringLiteral("A|B"), QStringLiteral("é€😀|B"), QStringLiteral("|AB"), QStringLiteral("AB|")}) {
        SCOPED_TRACE(before.toStdString());
        load(before);
        const QString plain = marks::parse(before).text;
        matchFile();
        prompts->expectDialog<VideoRequest>({.markup = kElement});
        ASSERT_TRUE(win->invokeHandler(QStringLiteral("btnVideo_Pressed")));

        const int caret = static_cast<int>(before.indexOf(u'|'));
        EXPECT_EQ(state(), plain.left(caret) + kElement + QStringLiteral("\r\n|") + plain.mid(caret));
        EXPECT_TRUE(titleMarked());
        EXPECT_TRUE(editorHasFocus());
        editor().undo();
        EXPECT_EQ(editor().documentText(), plain) << "one undo step";
    }
    const VideoRequest asked = prompts->dialogRequests<VideoRequest>().last();
    EXPECT_FALSE(asked.existing.has_value());
    EXPECT_EQ(asked.documentFile, docPath(QStringLiteral("page.html")));
}

TEST_F(VideoCommands, ASelectionStaysAfterTheElement)
{
    load(QStringLiteral("<p>[keep me]</p>"));
    prompts->expectDialog<VideoRequest>({.markup = kElement});
    win->invokeHandler(QStringLiteral("btnVideo_Pressed"));
    EXPECT_EQ(state(), QStringLiteral("<p>") + kElement + QStringLiteral("\r\n|keep me</p>"));
}

TEST_F(VideoCommands, CancelChangesNothing)
{
    load(QStringLiteral("A[B]C"));
    matchFile();
    const QString title = win->windowTitle();
    prompts->expectDialogCancelled<VideoRequest>();
    win->invokeHandler(QStringLiteral("btnVideo_Pressed"));
    EXPECT_EQ(state(), QStringLiteral("A[B]C"));
    EXPECT_FALSE(editor().isUndoAvailable());
    EXPECT_EQ(win->windowTitle(), title);
}

TEST_F(VideoCommands, EditReplacesExactlyTheElementAtTheCaret)
{
    const QString replacement =
        QStringLiteral("<video width=\"320\">\r\n  Your browser does not support the video tag.\r\n</video>");
    const struct {
        const char *name;
        const char16_t *before; // "|" marks the caret
        const char16_t *after;  // "|" marks the caret afterwards
        VideoInfo asked;
    } cases[] = {
        {"one line inside a paragraph", u"<p>See <video src=\"a.mp4\" controls>x</vid|eo> here</p>\r\nnext",
         u"<p>See <video width=\"320\">\r\n  Your browser does not support the video tag.\r\n</video>| "
         u"here</p>\r\nnext",
         VideoInfo{.src = QStringLiteral("a.mp4"), .controls = true}},
        {"the second of two, CR LF lines, caret at the closing line's end",
         u"<video src=\"1.mp4\"></video>\r\n  <video loop\r\n poster=\"p.jpg\">\r\n  <source "
         u"src=\"https://x/2.webm\">\r\n</video>|\r\nend",
         u"<video src=\"1.mp4\"></video>\r\n  <video width=\"320\">\r\n  Your browser does not support the video "
         u"tag.\r\n</video>|\r\nend",
         VideoInfo{.src = QStringLiteral("https://x/2.webm"), .poster = QStringLiteral("p.jpg"), .loop = true}},
        {"an earlier unclosed element is not read; an LF document gets LF lines",
         u"<video src=\"old.mp4\" muted>\n<p>t</p>\n<vi|deo></video>",
         u"<video src=\"old.mp4\" muted>\n<p>t</p>\n<video width=\"320\">\n  Your browser does not support the video "
         u"tag.\n</video>|",
         VideoInfo{}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        load(QString::fromUtf16(c.before));
        prompts->expectDialog<VideoRequest>({.markup = replacement});
        EditExistingVideo(*win);
        EXPECT_EQ(state(), QString::fromUtf16(c.after));
        EXPECT_TRUE(editorHasFocus());
        EXPECT_TRUE(titleMarked());
        const VideoRequest asked = prompts->dialogRequests<VideoRequest>().last();
        ASSERT_TRUE(asked.existing.has_value());
        EXPECT_EQ(*asked.existing, c.asked);
        editor().undo();
        EXPECT_EQ(editor().documentText(), marks::parse(QString::fromUtf16(c.before)).text);
    }
}

TEST_F(VideoCommands, EditWithoutAnElementOrCancelledChangesNothing)
{
    const QString notFound = QStringLiteral(
        "No video element found at current cursor position. Position cursor within a video element to edit it.");
    for (const char16_t *text :
         {u"<p>no |video</p>", u"<video controls>\n|<p>never closed</p>", u"<p>|</p>\n<video></video>"}) {
        load(QString::fromUtf16(text));
        prompts->expect(QStringLiteral("message"));
        EditExistingVideo(*win);
        EXPECT_EQ(prompts->messages().last(), notFound);
        EXPECT_EQ(state(), QString::fromUtf16(text));
    }

    load(QStringLiteral("<video src=\"a.mp4\">|</video>"));
    matchFile();
    const QString title = win->windowTitle();
    prompts->expectDialogCancelled<VideoRequest>();
    EditExistingVideo(*win);
    EXPECT_EQ(state(), QStringLiteral("<video src=\"a.mp4\">|</video>"));
    EXPECT_FALSE(editor().isUndoAvailable());
    EXPECT_EQ(win->windowTitle(), title);

    // A failure inside is reported with its own message, the text untouched.
    prompts->expect(QStringLiteral("video"), QStringLiteral("not an answer"));
    prompts->expect(QStringLiteral("message"));
    EditExistingVideo(*win);
    EXPECT_TRUE(prompts->messages().last().startsWith(QStringLiteral("Error editing video: ")));
    EXPECT_EQ(state(), QStringLiteral("<video src=\"a.mp4\">|</video>"));
}

} // namespace
