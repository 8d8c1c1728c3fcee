// The visual toolbar's Video button in a real web view, the dialog answered by script: the element the page
// then holds, its change flag, a cancel, and the round trip to the source; the element editing's refusal
// outside the source view.

#include "dialogs/video/video_commands.h"
#include "dialogs/video/video_dialog.h"
#include "platform/source_editor.h"
#include "platform/tab_bar.h"
#include "support/visual_page.h"

namespace {

using visualtest::VisualPageTest;

// Drives the Video button on a saved document shown in the visual tab and inspects the page, the
// change flag and the source. SetUp opens this text in a window, changes to tab 1 and waits for
// the load, so each test starts with a page ready for a caret. The insertion tests queue a
// VideoRequest answer before invoking the handler, then query the page by script; one goes back to
// tab 0 to read the source. The last test calls EditExistingVideo directly and expects only
// messages, with this text unchanged.
const QString kDocument = QStringLiteral("<!DOCTYPE html>\n<html>\n<head><title>t</title></head>\n<body>\n"
                                         "<p id=\"p\">Hello world</p>\n<p id=\"q\">after</p>\n</body>\n</html>\n");

class VisualVideoCommand : public VisualPageTest {
protected:
    // A failed ASSERT here keeps the test body from running, so no test works on the wrong tab or
    // on a page that is not loaded.
    void SetUp() override
    {
        w = &openSavedWindow(kDocument);
        view = w->HTMLViewerWYSIWYG();
        w->tabPane()->setSelectedIndex(1);
        ASSERT_EQ(w->tabPane()->SelectedIndex(), 1);
        ASSERT_TRUE(view->waitForLoad());
    }
};

TEST_F(VisualVideoCommand, ThePageHoldsTheElementWithItsAttributes)
{
    // As the dialog writes a file named with quotes and an apostrophe, outside the document's folder.
    const QString markup =
        QStringLiteral("<video width=\"640\" controls muted poster=\"poster.jpg\">\r\n"
                       "  <source src=\"/media/it's my &quot;cut&quot;.webm\" type=\"video/webm\">\r\n"
                       "  Your browser does not support the video tag.\r\n"
                       "</video>");
    // Offset 2 puts the caret inside the word 'world', not at a word or block boundary.
    place(QStringLiteral("caret('#p', 'world', 2)"));
    w->clearFocus();
    // The answer is the finished markup, not a file name. Its apostrophe and CRLF line ends would
    // break a single-quoted JavaScript string if they were put into one unescaped.
    prompts->expectDialog<VideoRequest>({.markup = markup});
    ASSERT_TRUE(w->invokeHandler(QStringLiteral("btnWYSIWYGVideo_Pressed")));

    // A wrong number of videos returns early with the count, which gives a readable failure
    // instead of a script error on v[0]. getAttribute yields the decoded value, so the &quot; of
    // the markup is expected as a plain quote.
    EXPECT_EQ(eval(QStringLiteral(
                  "var v = document.querySelectorAll('video');"
                  "if (v.length != 1) return 'videos: ' + v.length;"
                  "var s = v[0].querySelectorAll('source');"
                  "return [v[0].getAttribute('width'), v[0].hasAttribute('controls'), v[0].hasAttribute('muted'),"
                  "  v[0].hasAttribute('autoplay'), v[0].getAttribute('poster'), s.length,"
                  "  s[0].getAttribute('src'), s[0].getAttribute('type')].join('|');")),
              QStringLiteral("640|true|true|false|poster.jpg|1|/media/it's my \"cut\".webm|video/webm"));
    EXPECT_EQ(eval(QStringLiteral("return document.querySelector('#q').textContent;")), QStringLiteral("after"));
    EXPECT_TRUE(dirty());
    EXPECT_TRUE(viewHasFocus());

    // Back in the source: the element is there, its source one valid attribute.
    w->tabPane()->setSelectedIndex(0);
    // The text is read after the change to tab 0, which is what carries the page's edit into the
    // source.
    const QString source = w->ScintillaControlMBS1()->documentText();
    // In the source the inner quotes must be entities again; a bare quote would end the src
    // attribute early.
    EXPECT_TRUE(
        source.contains(QStringLiteral("<source src=\"/media/it's my &quot;cut&quot;.webm\" type=\"video/webm\">")))
        << source.toStdString();
    // The match stops after controls, so it holds whether the attribute is written bare or as
    // controls="".
    EXPECT_TRUE(source.contains(QStringLiteral("<video width=\"640\" controls"))) << source.toStdString();
    EXPECT_TRUE(source.contains(QStringLiteral("<p id=\"q\">after</p>")));
}

// Wherever the caret stands, the video arrives whole inside the block it was put in: no block is split,
// merged or left empty, and the block keeps its id.
TEST_F(VisualVideoCommand, TheVideoStandsInTheBlockAtTheCaret)
{
    const QString markup =
        QStringLiteral("<video width=\"320\" controls>\r\n  <source src=\"a.mp4\" type=\"video/mp4\">\r\n"
                       "  Your browser does not support the video tag.\r\n</video>");
    const struct {
        const char *name;
        const char *body;
        const char *selection;
        // An element without an id leaves nothing before the colon, as in "|:next". In "p:Hello
        // Vworld" the caret at offset 0 of 'world' puts the video between the space and the word.
        const char *blocks; // each block's id and text in order, "V" where the video stands
    } cases[] = {
        {"caret at the paragraph's end", "<p id=\"p\">Hello world</p><p id=\"q\">after</p>", "caret('#p', 'world', 5)",
         "p:Hello worldV|q:after"},
        {"caret at the paragraph's start", "<p id=\"p\">Hello world</p><p id=\"q\">after</p>",
         "caret('#q', 'after', 0)", "p:Hello world|q:Vafter"},
        {"caret inside a paragraph", "<p id=\"p\">Hello world</p><p id=\"q\">after</p>", "caret('#p', 'world', 0)",
         "p:Hello Vworld|q:after"},
        {"caret in a heading", "<h2 id=\"h\">Main title</h2><p>next</p>", "caret('#h', 'title', 0)",
         "h:Main Vtitle|:next"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case replaces the body, so a video from the case before cannot be counted in this
        // one.
        loadBody(QString::fromUtf8(c.body));
        place(QString::fromUtf8(c.selection));
        // The focus is off the page when the handler runs, so the insertion has to use the caret
        // position the page still holds.
        w->clearFocus();
        prompts->expectDialog<VideoRequest>({.markup = markup});
        ASSERT_TRUE(w->invokeHandler(QStringLiteral("btnWYSIWYGVideo_Pressed")));
        // The count is needed besides the block check, which swaps only the first video of a block
        // for "V".
        EXPECT_EQ(eval(QStringLiteral("return document.querySelectorAll('video').length;")), QStringLiteral("1"))
            << bodyMarkup().toStdString();
        // The loop edits clones, leaving the page itself untouched. Replacing the whole video also
        // removes its fallback sentence from the text. A split paragraph, or a video placed
        // directly in the body, would show up as an additional entry.
        EXPECT_EQ(eval(QStringLiteral("var out = [];"
                                      "for (var b = document.body.firstElementChild; b; b = b.nextElementSibling) {"
                                      "  var c = b.cloneNode(true), v = c.querySelector('video');"
                                      "  if (v) v.replaceWith('V');"
                                      "  out.push(b.id + ':' + c.textContent); }"
                                      "return out.join('|');")),
                  QString::fromUtf8(c.blocks))
            << bodyMarkup().toStdString();
        EXPECT_TRUE(dirty());
    }
}

TEST_F(VisualVideoCommand, CancelLeavesThePageAsItWas)
{
    place(QStringLiteral("select('#p', 'world')"));
    // Taken after the selection is placed, so the comparison covers only what the cancelled
    // command does.
    const QString before = bodyMarkup();
    prompts->expectDialogCancelled<VideoRequest>();
    w->invokeHandler(QStringLiteral("btnWYSIWYGVideo_Pressed"));
    EXPECT_EQ(bodyMarkup(), before);
    // The selection must survive the cancel too, so that the user can go on with the same word.
    EXPECT_EQ(selectedText(), QStringLiteral("world"));
    EXPECT_FALSE(dirty());
}

TEST_F(VisualVideoCommand, EditingAnElementWorksInTheSourceViewOnly)
{
    // One message is queued ahead of each call. The first call runs in tab 1, where SetUp left the
    // window, and the second in tab 2, and each tab has its own wording.
    prompts->expect(QStringLiteral("message"));
    EditExistingVideo(*w);
    w->tabPane()->setSelectedIndex(2);
    prompts->expect(QStringLiteral("message"));
    EditExistingVideo(*w);
    // Comparing the whole list checks the order of the messages and that there are exactly two.
    EXPECT_EQ(prompts->messages(),
              (QStringList{QStringLiteral("Edit video functionality in WYSIWYG mode is not yet implemented. Switch to "
                                          "Edit tab to edit existing videos."),
                           QStringLiteral("Edit video functionality is only available in Edit and WYSIWYG tabs.")}));
    EXPECT_TRUE(prompts->dialogRequests<VideoRequest>().isEmpty());
    // A refusal must leave the source exactly as it was opened, even after the changes of tab.
    EXPECT_EQ(w->ScintillaControlMBS1()->documentText(), kDocument);
}

} // namespace
