// The source toolbar's image and background-image commands on a real editor, answered by script.

#include "dialogs/image/image_commands.h"
#include "dialogs/image/image_dialog.h"
#include "dialogs/input/input_dialog.h"
#include "platform/source_editor.h"
#include "support/image_answers.h"
#include "support/window_fixture.h"

#include <gtest/gtest.h>

namespace {

using testsupport::imageAnswer;

class ImageCommandsTest : public testsupport::WindowTest {
protected:
    // Positions are QString indexes, not bytes. Without selEnd both ends are equal, which gives a
    // bare caret; a selEnd below selStart is passed on and gives a backward selection. Every call
    // opens a window and points w at it, so a test that calls this again should take the editor
    // from w or from the new return value.
    SourceEditor &start(const QString &text, int selStart, int selEnd = -1)
    {
        w = &openWindow();
        SourceEditor &e = w->sourceEditor();
        e.loadDocumentText(text);
        e.setSelectionByIndex(selStart, selEnd < 0 ? selStart : selEnd);
        return e;
    }
    // A fatal assertion needs a function returning void and leaves only this helper, so when the
    // handler is missing the test itself carries on. Call start() first, as w is null until then.
    void press(const char *handler) { ASSERT_TRUE(w->invokeHandler(QString::fromLatin1(handler))); }
    // Valid only after a press that opened the dialog, since last() needs a list that is not
    // empty. Cancelled dialogs count too: their requests are recorded as well.
    ImageRequest lastRequest() { return prompts->dialogRequests<ImageRequest>().last(); }

    winMain *w = nullptr;
};

TEST_F(ImageCommandsTest, InsertsAtTheCaretAfterNonAsciiTextAsOneUndoStep)
{
    // These three characters take 4 QString units (1 + 1 + 2) but 9 bytes in UTF-8 (2 + 3 + 4). An
    // insertion that mixed up the two ways of counting would land in the wrong place.
    const QString before = QStringLiteral("é€😀");
    // The range 4 to 12 covers the word "selected". It has to remain in the text: the image goes
    // in at the start of the selection and does not replace it.
    SourceEditor &e = start(before + QStringLiteral("selected tail"), 4, 12);
    prompts->expectDialog<ImageRequest>(imageAnswer(QStringLiteral("a.png"), QStringLiteral("A")));
    press("btnImage_Pressed");

    const ImageRequest asked = lastRequest();
    EXPECT_FALSE(asked.isExisting);
    EXPECT_EQ(asked.src, QString());
    EXPECT_EQ(asked.border, QStringLiteral("0"));
    const QString markup = QStringLiteral("<img src=\"a.png\" alt=\"A\" border=\"0\" />");
    EXPECT_EQ(e.documentText(), before + markup + QStringLiteral("selected tail"));
    // The caret ends up behind the new markup, which is 38 characters long, so at 42, with nothing
    // selected.
    EXPECT_EQ(e.selectionStartIndex(), 4 + markup.size());
    EXPECT_EQ(e.selectionEndIndex(), 4 + markup.size());
    e.undo();
    EXPECT_EQ(e.documentText(), before + QStringLiteral("selected tail"));
}

TEST_F(ImageCommandsTest, ReplacesTheWholeTagAtTheCaretKeepingWhatTheDialogDoesNotShow)
{
    const QString head = QStringLiteral("<p>é€😀 ");
    const QString tag = QStringLiteral("<img alt=\"a>b\" class=\"c\" SRC=\"x.png\" width=\"100px\" data-id='7'>");
    // The caret stands 20 characters into the tag, on its class attribute, beyond the ">" at
    // offset 11 inside the alt value. A search that took this ">" as the end of the tag would find
    // no image at the caret.
    SourceEditor &e = start(head + tag + QStringLiteral(" after</p>"), head.size() + 20);
    ImageResult r = imageAnswer(QStringLiteral("y.png"), QStringLiteral("a \"b\""));
    r.width = QStringLiteral("100px");
    prompts->expectDialog<ImageRequest>(r);
    press("btnImage_Pressed");

    const ImageRequest asked = lastRequest();
    EXPECT_TRUE(asked.isExisting);
    EXPECT_EQ(asked.src, QStringLiteral("x.png"));
    EXPECT_EQ(asked.alt, QStringLiteral("a>b"));
    EXPECT_EQ(asked.width, QStringLiteral("100px"));
    // The dialog's fields come first in a fixed order, then the attributes it does not show,
    // data-id with its own single quotes. The old upper-case SRC is replaced rather than kept as a
    // second source, and quotes in the alt text become entities.
    const QString markup = QStringLiteral("<img src=\"y.png\" alt=\"a &quot;b&quot;\" width=\"100px\" border=\"0\" "
                                          "class=\"c\" data-id='7' />");
    EXPECT_EQ(e.documentText(), head + markup + QStringLiteral(" after</p>"));
    EXPECT_EQ(e.selectionStartIndex(), head.size() + markup.size());
}

// A whole tag selected (either way, as a double-click and a drag leave it) is the image to edit, as the
// caret inside it is; of two tags side by side, the one the selection begins with.
TEST_F(ImageCommandsTest, ASelectedTagIsTheImageToEdit)
{
    const QString head = QStringLiteral("<p>é😀 ");
    const QString first = QStringLiteral("<img src=\"a.png\" alt=\"A\">");
    const QString second = QStringLiteral("<IMG SRC=b.png ALT=B>");
    const QString text = head + first + second + QStringLiteral("</p>");
    // With this text a is 7, b is 32 and end is 53. The two tags touch, so b is both the end of
    // the first and the start of the second, and the outcome depends on which side the selection
    // lies.
    const int a = int(head.size()), b = a + int(first.size()), end = b + int(second.size());
    const struct {
        // The first four cases select one tag exactly, in both directions. The last starts at a -
        // 1 and so takes in the space before the tag; that is no longer a tag alone, and the
        // dialog opens for a new image.
        int anchor, caret;
        const char *src; // nullptr: no image, a new one goes in
    } cases[] = {{a, b, "a.png"}, {b, a, "a.png"}, {b, end, "b.png"}, {end, b, "b.png"}, {a - 1, b, nullptr}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.anchor) + " to " + std::to_string(c.caret));
        start(text, c.anchor, c.caret);
        // Cancelling is enough here, as the request already shows which image was found and the
        // text stays as it was for the next case.
        prompts->expectDialogCancelled<ImageRequest>();
        press("btnImage_Pressed");
        const ImageRequest asked = lastRequest();
        EXPECT_EQ(asked.isExisting, c.src != nullptr);
        EXPECT_EQ(asked.src, c.src ? QString::fromLatin1(c.src) : QString());
    }

    SourceEditor &e = start(text, b, end);
    prompts->expectDialog<ImageRequest>(imageAnswer(QStringLiteral("c.png"), QStringLiteral("B")));
    press("btnImage_Pressed");
    EXPECT_EQ(e.documentText(), head + first + QStringLiteral("<img src=\"c.png\" alt=\"B\" border=\"0\" /></p>"));
}

TEST_F(ImageCommandsTest, RemoveCutsExactlyTheTagAndCancelChangesNothing)
{
    const QString text = QStringLiteral("<p>\n    <img alt=\"a>b\" src=\"x.png\">\n</p>");
    // Position 12 is just behind "<img", which starts at 8 after the paragraph tag, a line break
    // and four spaces.
    SourceEditor &e = start(text, 12);
    prompts->expectDialogCancelled<ImageRequest>();
    press("btnImage_Pressed");
    EXPECT_EQ(e.documentText(), text);
    EXPECT_EQ(e.selectionStartIndex(), 12);

    ImageResult removed;
    removed.removed = true;
    prompts->expectDialog<ImageRequest>(removed);
    press("btnImage_Pressed");
    // Only the tag is cut: the indentation before it and the line break after it stay, and the
    // caret rests at 8, where the tag began.
    EXPECT_EQ(e.documentText(), QStringLiteral("<p>\n    \n</p>"));
    EXPECT_EQ(e.selectionStartIndex(), 8);
}

TEST_F(ImageCommandsTest, AnImageItsLinkWrapsAloneIsEditedAndRemovedWithItsLink)
{
    const QString link =
        QStringLiteral("<a href=\"p.html\" target=\"_blank\" class=\"k\"><img src=\"a.png\" alt=\"A\"></a>");
    const QString text = QStringLiteral("<p>") + link + QStringLiteral("</p>");
    // Three characters into "<img" is inside the image's tag and not in the link's, so the link
    // has to be found from the image outwards.
    const int caret = text.indexOf(QStringLiteral("<img")) + 3;

    // The dialog opens with the link; a new address replaces link and image together.
    SourceEditor &e = start(text, caret);
    // The answer sets address and target but has no field for the link's class. The class "k" in
    // the expected text must therefore come from the old link.
    ImageResult r = imageAnswer(QStringLiteral("a.png"), QStringLiteral("A"));
    r.linkURL = QStringLiteral("q.html");
    r.linkTarget = QStringLiteral("_blank");
    prompts->expectDialog<ImageRequest>(r);
    press("btnImage_Pressed");
    EXPECT_EQ(lastRequest().linkURL, QStringLiteral("p.html"));
    EXPECT_EQ(lastRequest().linkTarget, QStringLiteral("_blank"));
    EXPECT_EQ(e.documentText(),
              QStringLiteral("<p><a href=\"q.html\" target=\"_blank\" class=\"k\"><img src=\"a.png\" "
                             "alt=\"A\" border=\"0\" /></a></p>"));

    // The link address emptied: the image alone.
    start(text, caret);
    // This answer sets no link address, which takes away both the opening and the closing tag of
    // the link around the image.
    prompts->expectDialog<ImageRequest>(imageAnswer(QStringLiteral("a.png"), QStringLiteral("A")));
    press("btnImage_Pressed");
    EXPECT_EQ(w->sourceEditor().documentText(), QStringLiteral("<p><img src=\"a.png\" alt=\"A\" border=\"0\" /></p>"));

    // Remove leaves no empty link behind.
    start(text, caret);
    ImageResult removed;
    removed.removed = true;
    prompts->expectDialog<ImageRequest>(removed);
    press("btnImage_Pressed");
    EXPECT_EQ(w->sourceEditor().documentText(), QStringLiteral("<p></p>"));
}

TEST_F(ImageCommandsTest, OkOnAnImageLeftAsItOpenedChangesNothingAndThePreviewSaidSo)
{
    const struct {
        const char *text;
        const char *existing; // what the dialog is told stands there
    } cases[] = {
        {"<p>x <img src=\"a.png\" alt=\"first\"> y</p>", "<img src=\"a.png\" alt=\"first\">"},
        {"<p><a href=p.html><IMG SRC=a.png ALT=first style=\"float: left\"></a></p>",
         "<a href=p.html><IMG SRC=a.png ALT=first style=\"float: left\"></a>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        // The search ignores case because the second page writes its tag as "<IMG".
        const int caret = int(text.indexOf(QStringLiteral("<img"), 0, Qt::CaseInsensitive)) + 3;
        start(text, caret);
        // First cancelled, to read what the dialog is asked; then answered as the dialog opened.
        prompts->expectDialogCancelled<ImageRequest>();
        press("btnImage_Pressed");
        const ImageRequest asked = lastRequest();
        EXPECT_EQ(asked.writing.existingMarkup, QString::fromUtf8(c.existing));
        const ImageResult opened = imageFieldsShown(asked.fields());
        // The same values are passed as opened and as answered, which means nothing was edited.
        // The result must be the markup as it stands, upper case and missing quotes included,
        // instead of a newly written tag.
        EXPECT_EQ(imageMarkupWritten(asked.writing, opened, opened), asked.writing.existingMarkup);

        SourceEditor &e = start(text, caret);
        prompts->expectDialog<ImageRequest>(opened);
        press("btnImage_Pressed");
        EXPECT_EQ(e.documentText(), text);
        // Comparing the text is not enough, as replacing the tag with an equal one would leave the
        // same text but add an undo step.
        EXPECT_FALSE(w->sourceEditor().isUndoAvailable()) << "not even an undo step";
    }
}

TEST_F(ImageCommandsTest, AnAlignmentIsWrittenAsCssAndTheWholeDocumentElseStays)
{
    const QString head = QStringLiteral("<!DOCTYPE html>\n<html><body>\n<p>Text <img src=\"a.png\" alt=\"A\" ");
    const QString tail = QStringLiteral("> more</p>\n</body></html>\n");
    // Each case gives the attributes before, the chosen alignment and the attributes after. An old
    // align attribute turns into a style, "center" replaces a float with block margins, and an
    // empty choice drops vertical-align but keeps the colour. The "/" at the end joins the ">"
    // that the tail starts with.
    const struct {
        const char *before, *align, *after;
    } cases[] = {
        {"align=\"top\"", "middle", "style=\"vertical-align:middle;\" border=\"0\" /"},
        {"style=\"float:left\" class=\"c\"", "center",
         "style=\"display:block; margin-left:auto; margin-right:auto;\" border=\"0\" class=\"c\" /"},
        {"style=\"color:red; vertical-align:top\"", "", "style=\"color:red;\" border=\"0\" /"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.before);
        // Three characters before the end of the head is within the alt value, so the caret is
        // inside the image's tag in every case.
        SourceEditor &e = start(head + QString::fromUtf8(c.before) + tail, int(head.size()) - 3);
        ImageResult r = imageAnswer(QStringLiteral("a.png"), QStringLiteral("A"));
        r.align = QString::fromUtf8(c.align);
        prompts->expectDialog<ImageRequest>(r);
        press("btnImage_Pressed");
        EXPECT_EQ(e.documentText(), head + QString::fromUtf8(c.after) + tail);
    }
}

// The page already has a body rule with a margin, so there is a place for the background to go,
// and its line breaks are CRLF.
const QString kStyledPage =
    QStringLiteral("<html><head>\r\n    <style>\r\n        body { \r\n            margin: 20px;\r\n"
                   "        }\r\n    </style>\r\n</head><body><p>x</p></body></html>");

TEST_F(ImageCommandsTest, BackgroundImageWritesOneBackgroundDeclaration)
{
    SourceEditor &e = start(kStyledPage, 0);
    // The answers are queued in the order of the questions: address, repeat, position. They end up
    // in the declaration in that same order.
    prompts->expectDialog<InputRequest>({.text = QStringLiteral("image.jpg")});
    prompts->expectDialog<InputRequest>({.text = QStringLiteral("no-repeat")});
    prompts->expectDialog<InputRequest>({.text = QStringLiteral("center")});
    press("btnBGImage_Pressed");
    const QList<InputRequest> asked = prompts->dialogRequests<InputRequest>();
    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(asked[0].prompt, QStringLiteral("Enter background image URL or path:"));
    EXPECT_EQ(asked[0].title, QStringLiteral("Background Image"));
    EXPECT_EQ(asked[1].defaultAnswer, QStringLiteral("no-repeat"));
    EXPECT_EQ(asked[2].title, QStringLiteral("Background Position"));
    EXPECT_TRUE(e.documentText().contains(QStringLiteral("background: url('image.jpg') no-repeat center;")));

    // A data address holding ";", set twice: one declaration.
    const QString data = QStringLiteral("data:image/png;base64,iVBOR'w0");
    // Together with image.jpg above the background is set three times on the same page, and each
    // setting has to replace the one before it, which leaves a single declaration.
    for (int i = 0; i < 2; ++i) {
        prompts->expectDialog<InputRequest>({.text = data});
        prompts->expectDialog<InputRequest>({.text = QStringLiteral("repeat-x")});
        prompts->expectDialog<InputRequest>({.text = QStringLiteral("top")});
        press("btnBGImage_Pressed");
    }
    const QString text = e.documentText();
    EXPECT_EQ(text.count(QStringLiteral("background:")), 1) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("background: url('data:image/png;base64,iVBOR\\'w0') repeat-x top;")))
        << text.toStdString();
}

TEST_F(ImageCommandsTest, BackgroundImageCancelledAtAnyQuestionChangesNothing)
{
    SourceEditor &e = start(kStyledPage, 0);
    // In round n the first n - 1 questions are answered and the next is cancelled: in round 3, two
    // answers and then the cancel. The rounds share one editor, so an undo step left by an earlier
    // round would still be seen later.
    for (int cancelledAt = 1; cancelledAt <= 3; ++cancelledAt) {
        SCOPED_TRACE(cancelledAt);
        const char *answers[] = {"image.jpg", "no-repeat", "center"};
        for (int question = 1; question < cancelledAt; ++question)
            prompts->expectDialog<InputRequest>({.text = QLatin1String(answers[question - 1])});
        prompts->expectDialogCancelled<InputRequest>();
        press("btnBGImage_Pressed");
        EXPECT_EQ(e.documentText(), kStyledPage);
        EXPECT_EQ(e.isUndoAvailable(), false);
    }
}

TEST_F(ImageCommandsTest, BackgroundImageStopsOnALineBreak)
{
    SourceEditor &e = start(kStyledPage, 0);
    // A quoted CSS string cannot run across a raw line break, so this address cannot be written as
    // a declaration. All three answers are given, then a message appears and the page is left as
    // it was.
    prompts->expectDialog<InputRequest>({.text = QStringLiteral("a\nb.png")});
    prompts->expectDialog<InputRequest>({.text = QStringLiteral("repeat")});
    prompts->expectDialog<InputRequest>({.text = QStringLiteral("top")});
    prompts->expect(QStringLiteral("message"));
    press("btnBGImage_Pressed");
    EXPECT_EQ(e.documentText(), kStyledPage);
}

} // namespace
