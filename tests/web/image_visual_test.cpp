// The visual toolbar's image commands in a real web view: the selected image into the dialog, insert,
// replace and remove, escaping, the page's change flag and the way back to the source.

#include "dialogs/image/image_commands.h"
#include "dialogs/image/image_dialog.h"
#include "platform/source_editor.h"
#include "support/image_answers.h"
#include "support/visual_page.h"
#include "visual/view_switching.h"

namespace {

using testsupport::imageAnswer;

// Drives the image buttons from handler to page: a test loads a body, selects an image or places a
// caret, queues the dialog's answer, presses the button, then compares the request the dialog
// received with what the page became. The answer has to be queued before the press, because the
// press is what opens the dialog. The helpers work on w and view, which openOnVisualTab sets, so a
// test that needs another document closes the window and calls it again. The last two tests also
// go back to the source tab and compare its text.
class ImageVisualTest : public visualtest::VisualPageTest {
protected:
    // The visual tab of a saved document (an unsaved one cannot enter it).
    void SetUp() override
    {
        // A fatal assertion inside the helper returns only from the helper; this macro carries the
        // failure on, so SetUp stops as well and the test body does not run without a loaded view.
        ASSERT_NO_FATAL_FAILURE(
            openOnVisualTab(QStringLiteral("<!DOCTYPE html><html><head><title>t</title></head><body></body></html>")));
    }
    // A window on page, saved, with its visual tab shown and loaded.
    void openOnVisualTab(const QString &page)
    {
        w = &openSavedWindow(page);
        view = w->HTMLViewerWYSIWYG();
        ASSERT_NE(view, nullptr);
        showView(*w, View::Visual);
        // Scripts need a loaded page, so the wait belongs to opening the tab and no test has to
        // repeat it.
        ASSERT_TRUE(view->waitForLoad());
    }
    // Selects the image at index, counted from 0 in document order. The index must exist, since
    // selectNode throws when it is handed undefined.
    void selectImage(int index)
    {
        // selectNode sets the range's ends just before and just after the image in its parent, so
        // the image itself is what is selected. The old ranges are removed first because addRange
        // does nothing while the selection still holds one.
        eval(QStringLiteral(
                 "var r = document.createRange(); r.selectNode(document.body.getElementsByTagName('img')[%1]);"
                 "var s = window.getSelection(); s.removeAllRanges(); s.addRange(r); return '';")
                 .arg(index));
    }
    // The assertion ends only press when the window does not accept the handler; the calling test
    // is marked failed but runs on.
    void press(const char *handler) { ASSERT_TRUE(w->invokeHandler(QString::fromLatin1(handler))); }
    // Waits for the page to show what a command changed (its scripts run without waiting).
    bool bodyBecomes(const QString &expected)
    {
        // Polls the whole body markup and returns the outcome instead of asserting, so that
        // callers can print the markup the page really had.
        return testsupport::waitUntil([&] { return bodyMarkup() == expected; });
    }
    // Valid only once a dialog has been opened, since last() needs a non-empty list; each test
    // therefore calls it after a press.
    ImageRequest lastRequest() { return prompts->dialogRequests<ImageRequest>().last(); }
};

TEST_F(ImageVisualTest, NoImageSelectedOpensAnEmptyDialogAndInsertsAtTheCaret)
{
    loadBody(QStringLiteral("<p id=\"p\">Helloworld</p><p><img src=\"first.png\" alt=\"F\"></p>"));
    // Offset 0 in 'world' puts the caret between 'Hello' and 'world', which is where the new image
    // must appear.
    place(QStringLiteral("caret('#p', 'world', 0)"));
    prompts->expectDialog<ImageRequest>(imageAnswer(QStringLiteral("a.png"), QStringLiteral("A")));
    press("btnWYSIWYGImage_Pressed");
    const ImageRequest asked = lastRequest();
    EXPECT_FALSE(asked.isExisting);
    // QString() equals any empty string, so this accepts a null or an empty address but not
    // first.png.
    EXPECT_EQ(asked.src, QString()) << "the page's first image is not offered";
    EXPECT_EQ(asked.border, QStringLiteral("0"));
    EXPECT_TRUE(bodyBecomes(QStringLiteral("<p id=\"p\">Hello<img src=\"a.png\" alt=\"A\" border=\"0\">world</p>"
                                           "<p><img src=\"first.png\" alt=\"F\"></p>")))
        << bodyMarkup().toStdString();
    EXPECT_TRUE(dirty());
    EXPECT_TRUE(viewHasFocus());
}

TEST_F(ImageVisualTest, TheSelectedImageIsPrefilledAndReplacedKeepingItsOtherAttributes)
{
    // The first image is a decoy: code that took the page's first image instead of the selected
    // one would offer one.png. The bars in the title check that such text reaches the dialog in
    // one piece.
    loadBody(QStringLiteral("<p id=\"p\">a<img src=\"one.png\" alt=\"1\">b<img class=\"wide\" src=\"two.png\" "
                            "alt=\"2\" width=\"50%\" title=\"t|||u\">c</p>"));
    selectImage(1);
    // The alternative text mixes both kinds of quote, an ampersand and angle brackets, each of
    // which could break the attribute if it were written unescaped.
    ImageResult r = imageAnswer(QStringLiteral("new.png"), QStringLiteral("Say \"hi\" & 'bye' <now>"));
    r.align = QStringLiteral("left");
    r.width = QStringLiteral("50%");
    prompts->expectDialog<ImageRequest>(r);
    press("btnWYSIWYGImage_Pressed");

    const ImageRequest asked = lastRequest();
    EXPECT_TRUE(asked.isExisting);
    EXPECT_EQ(asked.src, QStringLiteral("two.png"));
    EXPECT_EQ(asked.title, QStringLiteral("t|||u"));
    EXPECT_EQ(asked.width, QStringLiteral("50%"));
    // Waits for the new address alone, as the exact markup is not compared here. It is fatal
    // because the reads below would otherwise describe the old page.
    ASSERT_TRUE(testsupport::waitUntil([&] { return bodyMarkup().contains(QStringLiteral("new.png")); }));
    // Still two images: the new one took the place of the selected one and was not added beside
    // it.
    EXPECT_EQ(eval(QStringLiteral("return document.body.getElementsByTagName('img').length + '';")),
              QStringLiteral("2"));
    EXPECT_EQ(eval(QStringLiteral("return document.body.getElementsByTagName('img')[0].getAttribute('src');")),
              QStringLiteral("one.png"));
    // Put in front of the scripts below, so that i is the second image in each of them.
    const QString img = QStringLiteral("var i = document.body.getElementsByTagName('img')[1];");
    EXPECT_EQ(eval(img + QStringLiteral("return i.getAttribute('alt');")), r.alt) << "reads back exactly as typed";
    // The class was never part of the answer and must survive, while the alignment 'left' arrives
    // as a CSS float and the width keeps its percent sign.
    EXPECT_EQ(
        eval(img + QStringLiteral("return i.className + '|' + i.style.cssFloat + '|' + i.getAttribute('width');")),
        QStringLiteral("wide|left|50%"));
    // The text nodes on either side are still exactly 'b' and 'c', so the replacement added no
    // blanks or wrapper around the image.
    EXPECT_EQ(eval(img + QStringLiteral("return i.previousSibling.data + i.nextSibling.data;")), QStringLiteral("bc"));
    EXPECT_TRUE(dirty());
}

TEST_F(ImageVisualTest, RemoveDeletesExactlyTheSelectedImageAndNothingWithoutOne)
{
    loadBody(QStringLiteral("<p id=\"p\">ab<img src=\"x.png\" alt=\"X\">cd</p>"));
    selectImage(0);
    ImageResult removed;
    // Only the flag is set; the other fields keep their defaults, as a removal needs none of them.
    removed.removed = true;
    prompts->expectDialog<ImageRequest>(removed);
    press("btnWYSIWYGImage_Pressed");
    EXPECT_TRUE(lastRequest().isExisting);
    EXPECT_TRUE(bodyBecomes(QStringLiteral("<p id=\"p\">abcd</p>"))) << bodyMarkup().toStdString();

    // The blanks beside the image stay as they were written.
    loadBody(QStringLiteral("<p id=\"p\">ab <img src=\"x.png\" alt=\"X\"> cd</p>"));
    selectImage(0);
    prompts->expectDialog<ImageRequest>(removed);
    press("btnWYSIWYGImage_Pressed");
    // One blank from each side of the image remains, so two now stand together between 'ab' and
    // 'cd'.
    EXPECT_TRUE(bodyBecomes(QStringLiteral("<p id=\"p\">ab  cd</p>"))) << bodyMarkup().toStdString();

    // A caret without a selected image: no Remove offered, and nothing deleted whatever the answer.
    loadBody(QStringLiteral("<p id=\"p\">abcd</p>"));
    place(QStringLiteral("caret('#p', 'cd', 0)"));
    // The answer asks for removal although the request did not offer it, so the command itself has
    // to ignore it.
    prompts->expectDialog<ImageRequest>(removed);
    press("btnWYSIWYGImage_Pressed");
    EXPECT_FALSE(lastRequest().isExisting);
    EXPECT_EQ(bodyMarkup(), QStringLiteral("<p id=\"p\">abcd</p>"));
}

TEST_F(ImageVisualTest, AnImageItsLinkWrapsAloneGoesWithItsLink)
{
    // The image is the link's whole content, which is the case where link and image are handled as
    // one; the text x and y lies outside the link.
    const QString body =
        QStringLiteral("<p>x<a href=\"p.html\" target=\"_top\"><img src=\"a.png\" alt=\"A\"></a>y</p>");
    loadBody(body);
    selectImage(0);
    ImageResult r = imageAnswer(QStringLiteral("a.png"), QStringLiteral("A"));
    r.linkURL = QStringLiteral("q.html");
    prompts->expectDialog<ImageRequest>(r);
    press("btnWYSIWYGImage_Pressed");
    EXPECT_EQ(lastRequest().linkURL, QStringLiteral("p.html"));
    EXPECT_EQ(lastRequest().linkTarget, QStringLiteral("_top"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return bodyMarkup().contains(QStringLiteral("q.html")); }));
    // Expects one link, no link inside another, and the new address. A new link written inside the
    // old one would be counted as 2 and be found by 'a a'.
    EXPECT_EQ(
        eval(QStringLiteral("return document.body.getElementsByTagName('a').length + '|' + "
                            "document.querySelector('a a') + '|' + document.querySelector('a').getAttribute('href');")),
        QStringLiteral("1|null|q.html"));

    // The first half changed the page, so the body is loaded afresh before the removal.
    loadBody(body);
    selectImage(0);
    ImageResult removed;
    removed.removed = true;
    prompts->expectDialog<ImageRequest>(removed);
    press("btnWYSIWYGImage_Pressed");
    // Nothing of the link stays behind, not even an empty one between x and y.
    EXPECT_TRUE(bodyBecomes(QStringLiteral("<p>xy</p>"))) << bodyMarkup().toStdString();
}

TEST_F(ImageVisualTest, BackgroundImageButtonInsertsWithItsAlignmentAsCssAndNeverOffersRemove)
{
    loadBody(QStringLiteral("<p id=\"p\">ab<img src=\"x.png\" alt=\"X\">cd</p>"));
    selectImage(0);
    ImageResult r = imageAnswer(QStringLiteral("bg.png"), QStringLiteral("B"));
    r.align = QStringLiteral("right");
    prompts->expectDialog<ImageRequest>(r);
    press("btnWYSIWYGBGImage_Pressed");
    // The selected image still fills in the address, yet the request does not call it existing.
    // The answer nevertheless takes its place, as the markup below shows.
    EXPECT_FALSE(lastRequest().isExisting);
    EXPECT_EQ(lastRequest().src, QStringLiteral("x.png"));
    EXPECT_TRUE(
        bodyBecomes(QStringLiteral("<p id=\"p\">ab<img src=\"bg.png\" alt=\"B\" style=\"float:right;\">cd</p>")))
        << bodyMarkup().toStdString();
    EXPECT_TRUE(viewHasFocus());
}

TEST_F(ImageVisualTest, EachAlignmentDoesWhatThePopupSays)
{
    // A wide paragraph of large text with a small image in it; each alignment chosen for the selected image.
    const QString body = QStringLiteral(
        "<p id=\"p\" style=\"width: 400px; font: 40px/60px sans-serif; margin: 0\">Ab"
        "<img src=\"data:image/gif;base64,R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==\" "
        "alt=\"x\" width=\"20\" height=\"10\">cd</p>");
    // Where the image stands: its left edge in the paragraph, its top against the line's, and whether it
    // sits on a line of its own.
    const QString geometry =
        QStringLiteral("var p = document.getElementById('p').getBoundingClientRect();"
                       "var i = document.body.getElementsByTagName('img')[0]; var r = i.getBoundingClientRect();"
                       "var s = getComputedStyle(i);"
                       "return [Math.round(r.left - p.left), Math.round(r.top - p.top), s.cssFloat, s.verticalAlign, "
                       "s.display].join('|');");
    // The expected parts are left, top, float, vertical-align and display; an empty part is not
    // compared because it depends on the font. With a 400px paragraph, 60px lines and a 20 by 10
    // image, right gives 400 - 20 = 380, center gives (400 - 20) / 2 = 190 on the second line at
    // 60, and bottom gives 60 - 10 = 50. A floated image computes to display block.
    const struct {
        const char *align;
        const char *expected;
    } cases[] = {
        {"left", "0|0|left|baseline|block"},      {"right", "380|0|right|baseline|block"},
        {"center", "190|60|none|baseline|block"}, {"top", "|0|none|top|inline"},
        {"bottom", "|50|none|bottom|inline"},     {"middle", "||none|middle|inline"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.align);
        loadBody(body);
        selectImage(0);
        ImageResult r = imageAnswer(QStringLiteral("x.gif"), QStringLiteral("x"));
        r.align = QString::fromLatin1(c.align);
        r.width = QStringLiteral("20");
        r.height = QStringLiteral("10");
        // The address stays the page's own (a picture that loads at once); only the alignment changes.
        r.src = eval(QStringLiteral("return document.body.getElementsByTagName('img')[0].getAttribute('src');"));
        prompts->expectDialog<ImageRequest>(r);
        press("btnWYSIWYGImage_Pressed");
        // The loaded image has no style attribute, so its appearance marks the replacement;
        // measuring earlier would give the old position.
        ASSERT_TRUE(testsupport::waitUntil([&] {
            return eval(QStringLiteral("var i = document.body.getElementsByTagName('img')[0];"
                                       "return String(!!i && i.hasAttribute('style'));"))
                == QLatin1String("true");
        }));
        // split keeps empty parts, so '|0|none|top|inline' still yields five and each part stays
        // at its own index.
        const QStringList got = eval(geometry).split(QLatin1Char('|'));
        const QStringList want = QString::fromLatin1(c.expected).split(QLatin1Char('|'));
        // Fatal, because the loop below indexes got by the size of want.
        ASSERT_EQ(got.size(), want.size());
        for (int k = 0; k < want.size(); ++k) {
            if (!want[k].isEmpty()) {
                EXPECT_EQ(got[k], want[k]) << "part " << k << " of " << eval(geometry).toStdString();
            }
        }
    }
}

TEST_F(ImageVisualTest, OkOnAnImageLeftAsItOpenedChangesNeitherPageNorSource)
{
    // The tag is in capitals and unquoted on purpose: the page gives it back in lower case with
    // quotes, so any rewriting of the source from the page would show.
    const QString page = QStringLiteral("<!DOCTYPE html>\n<html>\n<head><title>t</title></head>\n<body>\n"
                                        "<p>Logo: <IMG SRC=logo.png ALT=first> here</p>\n</body>\n</html>\n");
    // SetUp has already opened a window on another document; it is closed before this test opens
    // its own.
    closeWindow();
    ASSERT_NO_FATAL_FAILURE(openOnVisualTab(page));
    selectImage(0);
    // The first opening is cancelled and serves only to obtain the request, from which the
    // unchanged answer is built.
    prompts->expectDialogCancelled<ImageRequest>();
    press("btnWYSIWYGImage_Pressed");
    const ImageRequest asked = lastRequest();
    EXPECT_EQ(asked.writing.existingMarkup, QStringLiteral("<img src=\"logo.png\" alt=\"first\">"));
    const ImageResult opened = imageFieldsShown(asked.fields());
    // With the same fields before and after, the writer must return the existing markup and not
    // compose a new tag.
    EXPECT_EQ(imageMarkupWritten(asked.writing, opened, opened), asked.writing.existingMarkup);

    selectImage(0);
    prompts->expectDialog<ImageRequest>(opened);
    press("btnWYSIWYGImage_Pressed");
    EXPECT_TRUE(viewHasFocus());
    EXPECT_FALSE(dirty());
    showView(*w, View::Source);
    // The source is still the original text, capitals and missing quotes included, although the
    // visual tab was shown and OK was given.
    EXPECT_EQ(w->sourceEditor().documentText(), page);
}

TEST_F(ImageVisualTest, AReplacedImageReachesTheSourceWithTheRestOfTheDocumentUntouched)
{
    const QString page = QStringLiteral("<!DOCTYPE html>\n<html>\n<head><title>t</title></head>\n<body>\n"
                                        "<p>Logo: <img src=\"logo.png\" alt=\"Logo\"> here</p>\n</body>\n</html>\n"
                                        "<!-- after the body -->\n");
    closeWindow();
    ASSERT_NO_FATAL_FAILURE(openOnVisualTab(page));
    selectImage(0);
    prompts->expectDialog<ImageRequest>(imageAnswer(QStringLiteral("logo2.png"), QStringLiteral("New logo")));
    press("btnWYSIWYGImage_Pressed");
    // The new image has to be in the page before the tab changes, since the source is compared
    // right after the switch.
    ASSERT_TRUE(testsupport::waitUntil([&] { return bodyMarkup().contains(QStringLiteral("logo2.png")); }));
    showView(*w, View::Source);
    const QString source = w->sourceEditor().documentText();
    EXPECT_TRUE(
        source.contains(QStringLiteral("<p>Logo: <img src=\"logo2.png\" alt=\"New logo\" border=\"0\"> here</p>")))
        << source.toStdString();
    // 'logo.png' is not contained in 'logo2.png', so this really shows that the old address is
    // gone.
    EXPECT_FALSE(source.contains(QStringLiteral("logo.png")));
    // A count of exactly one catches both losing the comment after the body and writing it twice.
    EXPECT_EQ(source.count(QStringLiteral("<!-- after the body -->")), 1);
    EXPECT_TRUE(source.startsWith(QStringLiteral("<!DOCTYPE html>\n<html>\n<head><title>t</title></head>")));
}

} // namespace
