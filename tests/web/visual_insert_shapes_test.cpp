// The WYSIWYG tab's inserts and the body's background on small pages, each saved by File > Save and read
// back whole: a video at a caret stands inside the block it was put in, as one line, after a link it stood
// in; an image or a link over a selection from one paragraph into the next keeps both paragraphs and their
// ids; BG Color on a page without a style element writes the colour and nothing else. The page's Undo (Ctrl+Z) gives back the
// file byte for byte, and its Redo (Ctrl+Shift+Z) the file the command wrote.

#include "dialogs/image/image_dialog.h"
#include "dialogs/link/link_dialog.h"
#include "dialogs/video/video_dialog.h"
#include "platform/tab_bar.h"
#include "support/saved_source.h"
#include "support/visual_page.h"

#include <QColor>

#include <functional>

namespace {

using testsupport::difference;
using testsupport::ScriptedPrompts;

const QString kVideoMarkup = QStringLiteral("<video width=\"320\" controls>\r\n"
                                            "  <source src=\"clip.mp4\" type=\"video/mp4\">\r\n"
                                            "  Your browser does not support the video tag.\r\n"
                                            "</video>");
// The video as the page writes it: its lines joined, the two spaces that began them kept.
const char kVideo[] = "<video width=\"320\" controls=\"\">  <source src=\"clip.mp4\" type=\"video/mp4\">  "
                      "Your browser does not support the video tag.</video>";

void video(ScriptedPrompts &p)
{
    p.expectDialog<VideoRequest>({.markup = kVideoMarkup});
}
void image(ScriptedPrompts &p)
{
    ImageResult r;
    r.src = QStringLiteral("zq.png");
    r.alt = QStringLiteral("Zq");
    r.border = QStringLiteral("0");
    p.expectDialog<ImageRequest>(r);
}
// An image with a link of its own: links cannot nest.
void linkedImage(ScriptedPrompts &p)
{
    ImageResult r;
    r.src = QStringLiteral("zq.png");
    r.alt = QStringLiteral("Zq");
    r.border = QStringLiteral("0");
    r.linkURL = QStringLiteral("big.png");
    p.expectDialog<ImageRequest>(r);
}
// A link whose text is not the selected text: the markup takes the selection's place.
void link(ScriptedPrompts &p)
{
    p.expectDialog<LinkRequest>(LinkResult{{.linkText = QStringLiteral("zq link"),
                                            .url = QStringLiteral("https://example.com/zq"),
                                            .target = QString(),
                                            .title = QString()}});
}
void bgColor(ScriptedPrompts &p)
{
    p.expect(QStringLiteral("color"), QColor(0xAB, 0xCD, 0xEF));
}

const QString kHead = QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<title>Shapes</title>\n</head>\n<body>\n");
const QString kTail = QStringLiteral("</body>\n</html>\n");

struct Shape {
    const char *what;
    const char *body;      // the page's body, between kHead and kTail
    const char *selection; // a call of the selection helpers
    std::function<void(ScriptedPrompts &)> answer;
    const char *handler;
    const char *from, *to; // the saved file is the page with from replaced by to
};

const Shape kShapes[] = {
    {"Video at a caret in a paragraph", "<p id=\"words\" class=\"lead\">Plain zq words here</p>\n",
     "caret('#words', 'zq', 1)", video, "btnWYSIWYGVideo_Pressed", "Plain zq words", "Plain z{}q words"},
    {"Video at a caret in a heading with an id", "<h1 id=\"top\">Main heading words</h1>\n<p>after</p>\n",
     "caret('#top', 'heading', 0)", video, "btnWYSIWYGVideo_Pressed", "Main heading", "Main {}heading"},
    {"Video at a caret in a list item", "<ul>\n<li id=\"item\">first zq item</li>\n<li>second</li>\n</ul>\n",
     "caret('#item', 'item', 0)", video, "btnWYSIWYGVideo_Pressed", "zq item</li>", "zq {}item</li>"},
    {"Video at a caret in a table cell",
     "<table>\n<tr><td id=\"cell\">cell zq text</td><td>other</td></tr>\n</table>\n", "caret('#cell', 'zq', 2)", video,
     "btnWYSIWYGVideo_Pressed", "cell zq text", "cell zq{} text"},
    // A link cannot hold a video (content that takes clicks of its own): it goes after the link.
    {"Video at a caret inside a link's text", "<p id=\"words\">See <a href=\"clip.html\">the zq clip</a> here</p>\n",
     "caret('#words', 'zq', 1)", video, "btnWYSIWYGVideo_Pressed", "the zq clip</a> here", "the zq clip</a>{} here"},
    {"Video over the last word of a table cell", "<table>\n<tr><td id=\"cell\">the zq document</td></tr>\n</table>\n",
     "select('#cell', 'document')", video, "btnWYSIWYGVideo_Pressed", "the zq document", "the zq {}"},
    {"Image over a selection from one paragraph into the next",
     "<p id=\"one\">alpha bravo charlie</p>\n<p id=\"two\">delta echo</p>\n",
     "extent('#one', 'bravo', 0, '#two', 'echo', 0)", image, "btnWYSIWYGImage_Pressed",
     "alpha bravo charlie</p>\n<p id=\"two\">delta echo",
     "alpha <img src=\"zq.png\" alt=\"Zq\" border=\"0\"></p>\n<p id=\"two\">echo"},
    {"Image over a selection of all of one paragraph and some of a heading",
     "<p id=\"one\">alpha bravo</p>\n<h2 id=\"head\">delta echo</h2>\n",
     "extent('#one', 'alpha', 0, '#head', 'echo', 1)", image, "btnWYSIWYGImage_Pressed",
     "<p id=\"one\">alpha bravo</p>\n<h2 id=\"head\">delta echo",
     "<p id=\"one\"><img src=\"zq.png\" alt=\"Zq\" border=\"0\"></p>\n<h2 id=\"head\">cho"},
    {"Linked image over a selection from inside a link into the next paragraph",
     "<p id=\"one\">see <a href=\"a.html\">the page</a> now</p>\n<p id=\"two\">delta echo</p>\n",
     "extent('#one', 'page', 0, '#two', 'echo', 0)", linkedImage, "btnWYSIWYGImage_Pressed",
     "the page</a> now</p>\n<p id=\"two\">delta echo",
     "the </a><a href=\"big.png\"><img src=\"zq.png\" alt=\"Zq\" border=\"0\"></a></p>\n<p id=\"two\">echo"},
    {"Link with its own text over a selection from one paragraph into the next",
     "<p id=\"one\">alpha bravo charlie</p>\n<p id=\"two\">delta echo</p>\n",
     "extent('#one', 'charlie', 0, '#two', 'echo', 0)", link, "btnWYSIWYGLink_Pressed",
     "bravo charlie</p>\n<p id=\"two\">delta echo",
     "bravo <a href=\"https://example.com/zq\">zq link</a></p>\n<p id=\"two\">echo"},
    {"BG Color on a page without a style element", "<p id=\"words\">Plain words</p>\n", "caret('#words', 'Plain', 2)",
     bgColor, "btnWYSIWYGBGColor_Pressed", "</head>",
     "    <style>\n        body { \n            background-color: #ABCDEF;\n        }\n    </style>\n</head>"},
};

class VisualInsertShapes : public visualtest::SavedPageTest {
protected:
    QString saved()
    {
        EXPECT_TRUE(w->runMenuAction(QStringLiteral("FileSave")));
        return QString::fromUtf8(testsupport::readBytes(docPath(QStringLiteral("page.html"))));
    }
    // The page as the user sees it: the body's own style (BG Color) and its content.
    QString state()
    {
        return eval(QStringLiteral("return document.body.getAttribute('style') + '|' + document.body.innerHTML;"));
    }
    // The page's Undo or Redo by its key; waits for the page to show wanted.
    void history(Qt::KeyboardModifiers modifiers, const QString &wanted)
    {
        key(Qt::Key_Z, modifiers);
        EXPECT_TRUE(testsupport::waitUntil([&] { return state() == wanted; }, 5000))
            << "the page after the key:" << difference(state(), wanted);
    }
};

TEST_F(VisualInsertShapes, EachShapeSavesOnlyItsChangeAndUndoRedoGiveTheBytesBack)
{
    openPage(kHead + kTail);
    for (const Shape &s : kShapes) {
        SCOPED_TRACE(s.what);
        const QString original = kHead + QString::fromUtf8(s.body) + kTail;
        showVisual(original);
        ASSERT_EQ(saved(), original) << "the page shown changes nothing";
        eval(QString::fromUtf8(s.selection) + QStringLiteral("; return '';"));
        const QString before = state();
        s.answer(prompts.get());
        w->clearFocus();
        ASSERT_TRUE(w->invokeHandler(QString::fromLatin1(s.handler)));
        const QString after = state();
        ASSERT_NE(after, before) << "the command did nothing";

        const QString expected = testsupport::expectedSource(original, s.from, s.to, QString::fromUtf8(kVideo));
        const QString written = saved();
        EXPECT_TRUE(written == expected) << "the command:" << difference(written, expected);

        history(Qt::ControlModifier, before);
        EXPECT_TRUE(saved() == original) << "after Undo:" << difference(saved(), original);
        history(Qt::ControlModifier | Qt::ShiftModifier, after);
        EXPECT_TRUE(saved() == written) << "after Redo:" << difference(saved(), written);
    }
}

} // namespace
