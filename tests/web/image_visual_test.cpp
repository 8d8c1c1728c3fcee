// The visual toolbar's image commands in a real web view: the selected image into the dialog, insert,
// replace and remove, escaping, the page's change flag and the way back to the source.

#include "dialogs/image/image_commands.h"
#include "dialogs/image/image_dialog.h"
#include "platform/source_editor.h"
#include "visual/view_switching.h"
#include "visual_test_page.h"

namespace {

class ImageVisualTest : public visualtest::VisualPageTest {
protected:
    // The visual tab of a saved document (an unsaved one cannot enter it).
    void SetUp() override
    {
        w = &openSavedWindow(QStringLiteral("<!DOCTYPE html><html><head><title>t</title></head><body></body></html>"));
        view = w->HTMLViewerWYSIWYG();
        ASSERT_NE(view, nullptr);
        showView(*w, View::Visual);
        ASSERT_TRUE(view->waitForLoad());
    }
    void selectImage(int index)
    {
        eval(QStringLiteral(
                 "var r = document.createRange(); r.selectNode(document.body.getElementsByTagName('img')[%1]);"
                 "var s = window.getSelection(); s.removeAllRanges(); s.addRange(r); return '';")
                 .arg(index));
    }
    void press(const char *handler) { ASSERT_TRUE(w->invokeHandler(QString::fromLatin1(handler))); }
    // Waits for the page to show what a command changed (its scripts run without waiting).
    bool bodyBecomes(const QString &expected)
    {
        return testsupport::waitUntil([&] { return bodyMarkup() == expected; });
    }
    ImageRequest lastRequest() { return prompts->dialogRequests<ImageRequest>().last(); }
};

ImageResult answer(const QString &src, const QString &alt)
{
    ImageResult r;
    r.src = src;
    r.alt = alt;
    r.border = QStringLiteral("0");
    return r;
}

TEST_F(ImageVisualTest, NoImageSelectedOpensAnEmptyDialogAndInsertsAtTheCaret)
{
    loadBody(QStringLiteral("<p id=\"p\">Helloworld</p><p><img src=\"first.png\" alt=\"F\"></p>"));
    place(QStringLiteral("caret('#p', 'world', 0)"));
    prompts->expectDialog<ImageRequest>(answer(QStringLiteral("a.png"), QStringLiteral("A")));
    press("btnWYSIWYGImage_Pressed");
    const ImageRequest asked = lastRequest();
    EXPECT_FALSE(asked.isExisting);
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
    loadBody(QStringLiteral("<p id=\"p\">a<img src=\"one.png\" alt=\"1\">b<img class=\"wide\" src=\"two.png\" "
                            "alt=\"2\" width=\"50%\" title=\"t|||u\">c</p>"));
    selectImage(1);
    ImageResult r = answer(QStringLiteral("new.png"), QStringLiteral("Say \"hi\" & 'bye' <now>"));
    r.align = QStringLiteral("left");
    r.width = QStringLiteral("50%");
    prompts->expectDialog<ImageRequest>(r);
    press("btnWYSIWYGImage_Pressed");

    const ImageRequest asked = lastRequest();
    EXPECT_TRUE(asked.isExisting);
    EXPECT_EQ(asked.src, QStringLiteral("two.png"));
    EXPECT_EQ(asked.title, QStringLiteral("t|||u"));
    EXPECT_EQ(asked.width, QStringLiteral("50%"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return bodyMarkup().contains(QStringLiteral("new.png")); }));
    EXPECT_EQ(eval(QStringLiteral("return document.body.getElementsByTagName('img').length + '';")),
              QStringLiteral("2"));
    EXPECT_EQ(eval(QStringLiteral("return document.body.getElementsByTagName('img')[0].getAttribute('src');")),
              QStringLiteral("one.png"));
    const QString img = QStringLiteral("var i = document.body.getElementsByTagName('img')[1];");
    EXPECT_EQ(eval(img + QStringLiteral("return i.getAttribute('alt');")), r.alt) << "reads back exactly as typed";
    EXPECT_EQ(
        eval(img + QStringLiteral("return i.className + '|' + i.style.cssFloat + '|' + i.getAttribute('width');")),
        QStringLiteral("wide|left|50%"));
    EXPECT_EQ(eval(img + QStringLiteral("return i.previousSibling.data + i.nextSibling.data;")), QStringLiteral("bc"));
    EXPECT_TRUE(dirty());
}

TEST_F(ImageVisualTest, RemoveDeletesExactlyTheSelectedImageAndNothingWithoutOne)
{
    loadBody(QStringLiteral("<p id=\"p\">ab<img src=\"x.png\" alt=\"X\">cd</p>"));
    selectImage(0);
    ImageResult removed;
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
    EXPECT_TRUE(bodyBecomes(QStringLiteral("<p id=\"p\">ab  cd</p>"))) << bodyMarkup().toStdString();

    // A caret without a selected image: no Remove offered, and nothing deleted whatever the answer.
    loadBody(QStringLiteral("<p id=\"p\">abcd</p>"));
    place(QStringLiteral("caret('#p', 'cd', 0)"));
    prompts->expectDialog<ImageRequest>(removed);
    press("btnWYSIWYGImage_Pressed");
    EXPECT_FALSE(lastRequest().isExisting);
    EXPECT_EQ(bodyMarkup(), QStringLiteral("<p id=\"p\">abcd</p>"));
}

TEST_F(ImageVisualTest, AnImageItsLinkWrapsAloneGoesWithItsLink)
{
    const QString body =
        QStringLiteral("<p>x<a href=\"p.html\" target=\"_top\"><img src=\"a.png\" alt=\"A\"></a>y</p>");
    loadBody(body);
    selectImage(0);
    ImageResult r = answer(QStringLiteral("a.png"), QStringLiteral("A"));
    r.linkURL = QStringLiteral("q.html");
    prompts->expectDialog<ImageRequest>(r);
    press("btnWYSIWYGImage_Pressed");
    EXPECT_EQ(lastRequest().linkURL, QStringLiteral("p.html"));
    EXPECT_EQ(lastRequest().linkTarget, QStringLiteral("_top"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return bodyMarkup().contains(QStringLiteral("q.html")); }));
    EXPECT_EQ(
        eval(QStringLiteral("return document.body.getElementsByTagName('a').length + '|' + "
                            "document.querySelector('a a') + '|' + document.querySelector('a').getAttribute('href');")),
        QStringLiteral("1|null|q.html"));

    loadBody(body);
    selectImage(0);
    ImageResult removed;
    removed.removed = true;
    prompts->expectDialog<ImageRequest>(removed);
    press("btnWYSIWYGImage_Pressed");
    EXPECT_TRUE(bodyBecomes(QStringLiteral("<p>xy</p>"))) << bodyMarkup().toStdString();
}

TEST_F(ImageVisualTest, BackgroundImageButtonInsertsWithAnAlignAttributeAndNeverOffersRemove)
{
    loadBody(QStringLiteral("<p id=\"p\">ab<img src=\"x.png\" alt=\"X\">cd</p>"));
    selectImage(0);
    ImageResult r = answer(QStringLiteral("bg.png"), QStringLiteral("B"));
    r.align = QStringLiteral("right");
    prompts->expectDialog<ImageRequest>(r);
    press("btnWYSIWYGBGImage_Pressed");
    EXPECT_FALSE(lastRequest().isExisting);
    EXPECT_EQ(lastRequest().src, QStringLiteral("x.png"));
    EXPECT_TRUE(bodyBecomes(QStringLiteral("<p id=\"p\">ab<img src=\"bg.png\" alt=\"B\" align=\"right\">cd</p>")))
        << bodyMarkup().toStdString();
    EXPECT_TRUE(viewHasFocus());
}

TEST_F(ImageVisualTest, AReplacedImageReachesTheSourceWithTheRestOfTheDocumentUntouched)
{
    const QString page = QStringLiteral("<!DOCTYPE html>\n<html>\n<head><title>t</title></head>\n<body>\n"
                                        "<p>Logo: <img src=\"logo.png\" alt=\"Logo\"> here</p>\n</body>\n</html>\n"
                                        "<!-- after the body -->\n");
    closeWindow();
    w = &openSavedWindow(page);
    view = w->HTMLViewerWYSIWYG();
    showView(*w, View::Visual);
    ASSERT_TRUE(view->waitForLoad());
    selectImage(0);
    prompts->expectDialog<ImageRequest>(answer(QStringLiteral("logo2.png"), QStringLiteral("New logo")));
    press("btnWYSIWYGImage_Pressed");
    ASSERT_TRUE(testsupport::waitUntil([&] { return bodyMarkup().contains(QStringLiteral("logo2.png")); }));
    showView(*w, View::Source);
    const QString source = w->sourceEditor().documentText();
    EXPECT_TRUE(
        source.contains(QStringLiteral("<p>Logo: <img src=\"logo2.png\" alt=\"New logo\" border=\"0\"> here</p>")))
        << source.toStdString();
    EXPECT_FALSE(source.contains(QStringLiteral("logo.png")));
    EXPECT_EQ(source.count(QStringLiteral("<!-- after the body -->")), 1);
    EXPECT_TRUE(source.startsWith(QStringLiteral("<!DOCTYPE html>\n<html>\n<head><title>t</title></head>")));
}

} // namespace
