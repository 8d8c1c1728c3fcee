// The visual toolbar's inserts put into the document only what the user inserted. Each command runs at
// each caret place of a small page and of real pages, its dialog answered by script; the whole saved
// source is then compared with the original: only the inserted element may differ (and, for a block, the
// split where the caret was). Ids stay unique, and one page Undo takes the insert back. Return in text
// straight inside a container makes a paragraph; the engine's own background and the white space it drops
// stay out of the source.

#include "dialogs/form/form_dialog.h"
#include "dialogs/image/image_dialog.h"
#include "dialogs/input/input_dialog.h"
#include "dialogs/link/link_dialog.h"
#include "dialogs/list/list_dialog.h"
#include "dialogs/video/video_dialog.h"
#include "document/new_document.h"
#include "platform/source_editor.h"
#include "platform/tab_bar.h"
#include "support/saved_source.h"
#include "support/visual_page.h"
#include "visual/sync.h"

#include <QKeyEvent>

#include <functional>

namespace {

using testsupport::difference;
using testsupport::expectedSource;
using testsupport::repeatedIds;
using testsupport::ScriptedPrompts;

// A command of the visual toolbar with its dialog's answers.
using Press = std::function<void(ScriptedPrompts &)>;

ImageResult imageAnswer(const char *align)
{
    ImageResult r;
    r.src = QStringLiteral("pic.png");
    r.alt = QStringLiteral("Pic");
    r.border = QStringLiteral("0");
    r.align = QString::fromLatin1(align);
    return r;
}
Press image(const char *align)
{
    return [align](ScriptedPrompts &p) { p.expectDialog<ImageRequest>(imageAnswer(align)); };
}
const QString kVideoMarkup = QStringLiteral("<video width=\"320\" controls>\r\n"
                                            "  <source src=\"clip.mp4\" type=\"video/mp4\">\r\n"
                                            "  Your browser does not support the video tag.\r\n"
                                            "</video>");
void video(ScriptedPrompts &p)
{
    p.expectDialog<VideoRequest>({.markup = kVideoMarkup});
}
void form(ScriptedPrompts &p)
{
    p.expectDialog<FormRequest>(FormResult{.action = QStringLiteral("send.php"),
                                           .method = QStringLiteral("POST"),
                                           .autocomplete = QStringLiteral("on"),
                                           .enctype = QStringLiteral("application/x-www-form-urlencoded"),
                                           .elements = {QStringLiteral("text")}});
}
void table(ScriptedPrompts &p)
{
    p.expectDialog<InputRequest>({.text = QStringLiteral("1")});
    p.expectDialog<InputRequest>({.text = QStringLiteral("1")});
}
void link(ScriptedPrompts &p)
{
    p.expectDialog<LinkRequest>(LinkResult{{.linkText = QStringLiteral("more"),
                                            .url = QStringLiteral("https://example.com/more"),
                                            .target = QString(),
                                            .title = QString()}});
}
Press list(const char *code)
{
    return [code](ScriptedPrompts &p) { p.expectDialog<ListRequest>({.code = QString::fromLatin1(code)}); };
}

// The saved forms of what the commands insert, as the page writes them.
// A video is one line: the dialog's line ends go, the two spaces that began its inner lines stay.
const char kVideo[] = "<video width=\"320\" controls=\"\">  <source src=\"clip.mp4\" type=\"video/mp4\">  "
                      "Your browser does not support the video tag.</video>";
const char kForm[] = "<form action=\"send.php\" method=\"POST\" autocomplete=\"on\" "
                     "enctype=\"application/x-www-form-urlencoded\"><p><label for=\"textfield\">Text Field:</label> "
                     "<input type=\"text\" id=\"textfield\" name=\"textfield\"></p></form>";
const char kTable[] = "<table border=\"1\" style=\"border-collapse: collapse; width: 100%;\"><tbody><tr>"
                      "<th style=\"border: 1px solid #ddd; padding: 8px; background-color: #f2f2f2;\">Header 1</th>"
                      "</tr></tbody></table><p></p>";

struct Command {
    const char *name;
    const char *handler;
    Press press;
    bool block;
    const char *saved;
};

const Command kCommands[] = {
    {"Img", "btnWYSIWYGImage_Pressed", image(""), false, "<img src=\"pic.png\" alt=\"Pic\" border=\"0\">"},
    {"Img left", "btnWYSIWYGImage_Pressed", image("left"), false,
     "<img src=\"pic.png\" alt=\"Pic\" style=\"float:left;\" border=\"0\">"},
    {"Img right", "btnWYSIWYGImage_Pressed", image("right"), false,
     "<img src=\"pic.png\" alt=\"Pic\" style=\"float:right;\" border=\"0\">"},
    {"Img top", "btnWYSIWYGImage_Pressed", image("top"), false,
     "<img src=\"pic.png\" alt=\"Pic\" style=\"vertical-align:top;\" border=\"0\">"},
    {"BG Img left", "btnWYSIWYGBGImage_Pressed", image("left"), false,
     "<img src=\"pic.png\" alt=\"Pic\" style=\"float:left;\">"},
    {"Link", "btnWYSIWYGLink_Pressed", link, false, "<a href=\"https://example.com/more\">more</a>"},
    {"Video", "btnWYSIWYGVideo_Pressed", video, false, kVideo},
    {"Form", "btnWYSIWYGForm_Pressed", form, true, kForm},
    {"Table", "btnWYSIWYGTable_Pressed", table, true, kTable},
};

// A caret place in tests/fixtures/inserts/page.html: the source text there, and what it becomes with an
// inline and with a block insert ("{}" for the inserted element).
struct Place {
    const char *name;
    const char *selection;
    const char *inlineFrom, *inlineTo;
    const char *blockFrom, *blockTo;
};

const Place kPlaces[] = {
    {"start of a paragraph with id and class", "caret('#intro', 'Hello', 0)", //
     "class=\"lead\">Hello", "class=\"lead\">{}Hello",                        //
     "<p id=\"intro\" class=\"lead\">Hello", "{}<p id=\"intro\" class=\"lead\">Hello"},
    {"middle of a paragraph with id and class", "caret('#intro', 'world', 1)", //
     "Hello world", "Hello w{}orld",                                           //
     "Hello world and more words here</p>", "Hello w</p>{}<p class=\"lead\">orld and more words here</p>"},
    {"end of a paragraph with id and class", "caret('#intro', 'here', 4)", //
     "words here</p>", "words here{}</p>",                                 //
     "words here</p>", "words here</p>{}"},
    {"a word selected in a paragraph", "select('#intro', 'world')", //
     "Hello world and", "Hello {} and",                             //
     "Hello world and more words here</p>", "Hello </p>{}<p class=\"lead\"> and more words here</p>"},
    {"an empty paragraph", "at('#blank', 0)", "<p id=\"blank\"><br></p>", "<p id=\"blank\">{}</p>",
     "<p id=\"blank\"><br></p>", "{}"},
    {"a heading", "caret('#top', 'heading', 2)",     //
     "A heading here</h2>", "A he{}ading here</h2>", //
     "A heading here</h2>", "A he</h2>{}<h2 class=\"title\">ading here</h2>"},
    {"a definition term", "caret('#term', 'query', 3)", "query</dt>", "que{}ry</dt>", "query</dt>", "que{}ry</dt>"},
    {"a table cell", "caret('#cell', 'text', 2)", "cell text", "cell te{}xt", "cell text", "cell te{}xt"},
    {"inside pre code", "caret('#code', 'x =', 1)", //
     "let x = 1;", "let x{} = 1;",                  //
     "let y = 2;</code></pre>", "let y = 2;</code></pre>{}"},
    {"a list item", "caret('#item', 'item', 2)", "list item</li>", "list it{}em</li>", "list item</li>",
     "list it{}em</li>"},
};

// What a command makes of a place where it differs from the place's block form: at an empty paragraph a
// table, which brings its own line to type in, goes before it.
const struct {
    const char *command;
    const char *place;
    const char *from, *to;
} kOwnWays[] = {
    {"Table", "an empty paragraph", "<p id=\"blank\"><br></p>",
     "<table border=\"1\" style=\"border-collapse: collapse; width: 100%;\"><tbody><tr>"
     "<th style=\"border: 1px solid #ddd; padding: 8px; background-color: #f2f2f2;\">Header 1</th>"
     "</tr></tbody></table><p id=\"blank\"><br></p>"},
};

class VisualInsertsTest : public visualtest::SavedPageTest {
protected:
    // Runs press at the selection on the page text, and checks the saved source against expected, the
    // ids, that one page Undo gives the page back (and the source its original), and that Redo brings the
    // insert back.
    void expectInsert(const QString &original, const char *selection, const Press &press, const char *handler,
                      const QString &expected)
    {
        showVisual(original);
        eval(QString::fromUtf8(selection) + QStringLiteral("; return '';"));
        const QString before = body();
        press(prompts.get());
        w->clearFocus();
        ASSERT_TRUE(w->invokeHandler(QString::fromLatin1(handler)));
        const QString after = body();
        EXPECT_NE(after, before) << "nothing was inserted";
        ASSERT_TRUE(SyncFromWYSIWYGToHTML(*w).ok);
        const QString saved = source();
        EXPECT_TRUE(saved == expected) << difference(saved, expected);
        EXPECT_EQ(repeatedIds(saved), repeatedIds(original));
        eval(QStringLiteral("document.execCommand('undo', false, null); return '';"));
        EXPECT_TRUE(body() == before) << "page Undo:" << difference(body(), before);
        // Redo brings the insert back as it was made, and nothing the insert took away.
        eval(QStringLiteral("document.execCommand('redo', false, null); return '';"));
        EXPECT_TRUE(body() == after) << "page Redo:" << difference(body(), after);
        eval(QStringLiteral("document.execCommand('undo', false, null); return '';"));
        // The page as it was reaches the source again.
        w->tabPane()->setSelectedIndex(0);
        EXPECT_TRUE(source() == original) << "after Undo:" << difference(source(), original);
    }

    // Sends keys to the visual view as the user types them ("\r" is Return, "\b" Backspace) and waits for the
    // page to show the change.
    void type(const QString &keys)
    {
        focusPage();
        if (HasFatalFailure())
            return;
        QWidget *target = view->focusProxy() ? view->focusProxy() : view;
        for (const QChar c : keys) {
            const QString before = body();
            const int key = c == QLatin1Char('\r') ? int(Qt::Key_Return)
                : c == QLatin1Char('\b')           ? int(Qt::Key_Backspace)
                                                   : int(c.toUpper().unicode());
            const QString text = c == QLatin1Char('\b') ? QString() : QString(c);
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
            QApplication::sendEvent(target, &press);
            QApplication::sendEvent(target, &release);
            ASSERT_TRUE(testsupport::waitUntil([&] { return body() != before; })) << "key " << int(c.unicode());
        }
    }
};

// Every insert command at every caret place of the small page: only the inserted element reaches the
// source (a block also splits the paragraph or heading it was put in, the new half without the id).
TEST_F(VisualInsertsTest, EachInsertAtEachCaretPlace)
{
    const QString original = testsupport::readFixture(QStringLiteral("inserts/page.html"));
    ASSERT_FALSE(original.isEmpty());
    openPage(original);
    for (const Place &place : kPlaces) {
        for (const Command &command : kCommands) {
            SCOPED_TRACE(std::string(command.name) + " at " + place.name);
            QString expected = command.block
                ? expectedSource(original, place.blockFrom, place.blockTo, QString::fromUtf8(command.saved))
                : expectedSource(original, place.inlineFrom, place.inlineTo, QString::fromUtf8(command.saved));
            for (const auto &own : kOwnWays)
                if (qstrcmp(own.command, command.name) == 0 && qstrcmp(own.place, place.name) == 0)
                    expected = expectedSource(original, own.from, own.to);
            expectInsert(original, place.selection, command.press, command.handler, expected);
        }
    }
}

// The same on real pages: a long book page (paragraphs with inline markup, listings with spans, lists) and
// an old index page whose definition terms stand in coloured table cells.
TEST_F(VisualInsertsTest, InsertsOnRealPages)
{
    const auto cmd = [](const char *name) {
        for (const Command &c : kCommands)
            if (qstrcmp(c.name, name) == 0)
                return c;
        ADD_FAILURE() << name;
        return kCommands[0];
    };
    const struct {
        const char *page;
        const char *what;
        const char *selection;
        Command command;
        const char *from, *to;
    } cases[] = {
        {"rust-book-print.html", "Img left in a paragraph", "caret('main', 'text assumes', 8)", cmd("Img left"),
         "text assumes you’re", "text ass{}umes you’re"},
        {"rust-book-print.html", "Video in a paragraph with emphasis", "caret('main', 'introductory book', 6)",
         cmd("Video"), "an introductory book about", "an introd{}uctory book about"},
        {"rust-book-print.html", "Form in a listing with spans", "caret('main', '#![allow(unused)]', 3)", cmd("Form"),
         "<span class=\"boring\">}\n</span></code></pre></pre>\n<p>This line does all the work",
         "<span class=\"boring\">}\n</span></code></pre></pre>{}\n<p>This line does all the work"},
        {"rust-book-print.html", "Table at the end of a list item",
         "caret('main', 'Installing Rust on Linux, macOS, and Windows', 44)", cmd("Table"),
         "Installing Rust on Linux, macOS, and Windows</li>", "Installing Rust on Linux, macOS, and Windows{}</li>"},
        {"legacy-html4.html", "Img left in a definition term", "caret('body', 'query', 3)", cmd("Img left"),
         "<dt>query</dt>", "<dt>que{}ry</dt>"},
        {"legacy-html4.html", "numbered List on a term in a coloured cell", "caret('body', 'quote', 2)",
         Command{"List", "btnWYSIWYGList_Pressed", list("ol"), false, "<ol><li>quote</li></ol>"}, "<dt>quote</dt>",
         "<dt>{}</dt>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.page) + ": " + c.what);
        const QString original =
            QString::fromUtf8(testsupport::readBytes(testsupport::corpusPath(QLatin1String(c.page))));
        ASSERT_FALSE(original.isEmpty());
        openPageOnce(QLatin1String(c.page), original, QLatin1String(c.page));
        expectInsert(original, c.selection, c.command.press, c.command.handler,
                     expectedSource(original, c.from, c.to, QString::fromUtf8(c.command.saved)));
    }
}

// A picture with a link, inserted in the text of a link, goes after that link: links cannot nest.
TEST_F(VisualInsertsTest, ALinkedPictureInALinkGoesAfterIt)
{
    const QString original = QStringLiteral("<!DOCTYPE html>\n<html>\n<head><title>t</title></head>\n<body>\n"
                                            "<p id=\"p\">See <a href=\"other.html\">the other page</a> too.</p>\n"
                                            "</body>\n</html>\n");
    openPage(original);
    ImageResult linked = imageAnswer("");
    linked.linkURL = QStringLiteral("big.png");
    expectInsert(
        original, "caret('#p', 'other', 2)", [&](ScriptedPrompts &p) { p.expectDialog<ImageRequest>(linked); },
        "btnWYSIWYGImage_Pressed",
        expectedSource(
            original, "the other page</a> too.",
            "the other page</a><a href=\"big.png\"><img src=\"pic.png\" alt=\"Pic\" border=\"0\"></a> too."));
}

// A video in a CR LF page is one line all the same: none of the dialog's line ends reaches the page.
TEST_F(VisualInsertsTest, AVideoIsOneLineInACrLfPage)
{
    const QString original = testsupport::readFixture(QStringLiteral("inserts/page.html"))
                                 .replace(QLatin1String("\n"), QLatin1String("\r\n"));
    openPage(original);
    expectInsert(original, "caret('#intro', 'world', 1)", video, "btnWYSIWYGVideo_Pressed",
                 expectedSource(original, "Hello world", "Hello w{}orld", QString::fromUtf8(kVideo)));
}

// The list commands: from a paragraph, a list item and a definition term, with no background or other
// style of the editing page's own.
TEST_F(VisualInsertsTest, ListsWriteOnlyTheList)
{
    const QString original = testsupport::readFixture(QStringLiteral("inserts/page.html"));
    openPage(original);
    const struct {
        const char *name;
        const char *selection;
        const char *code;
        const char *from, *to;
    } cases[] = {
        {"a paragraph", "caret('#intro', 'world', 1)", "ul", //
         "<p id=\"intro\" class=\"lead\">Hello world and more words here</p>",
         "<ul><li id=\"intro\" class=\"lead\">Hello world and more words here</li></ul>"},
        {"a list item", "caret('#item', 'item', 2)", "ol", //
         "<ul>\n<li id=\"item\">list item</li>\n</ul>", "<ol>\n<li id=\"item\">list item</li>\n</ol>"},
        {"a definition term", "caret('#term', 'query', 2)", "ul", //
         "<dt id=\"term\">query</dt>", "<dt id=\"term\"><ul><li>query</li></ul></dt>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        expectInsert(original, c.selection, list(c.code), "btnWYSIWYGList_Pressed",
                     expectedSource(original, c.from, c.to));
    }
}

// Return at the end of the starter page's text, and in a section, makes a paragraph in the one container.
TEST_F(VisualInsertsTest, ReturnMakesParagraphsInOneContainer)
{
    openPage(NewDocumentTemplate());
    showVisual(NewDocumentTemplate());
    eval(QStringLiteral("caret('main', 'here...', 7); return '';"));
    type(QStringLiteral("\ralpha\rbeta"));
    ASSERT_TRUE(SyncFromWYSIWYGToHTML(*w).ok);
    EXPECT_EQ(source(),
              QString(NewDocumentTemplate())
                  .replace(QLatin1String("here...\r\n    </main>"),
                           QLatin1String("here...\r\n    <p>alpha</p><p>beta</p></main>")));

    const QString page = QStringLiteral("<!DOCTYPE html>\n<html>\n<head><title>t</title></head>\n<body>\n"
                                        "<section id=\"s\"><h3>Title</h3>loose text</section>\n"
                                        "<div id=\"d\">one two</div>\n</body>\n</html>\n");
    showVisual(page);
    eval(QStringLiteral("caret('#s', 'loose text', 10); return '';"));
    type(QStringLiteral("\rgamma"));
    eval(QStringLiteral("caret('#d', 'two', 0); return '';"));
    type(QStringLiteral("\r"));
    ASSERT_TRUE(SyncFromWYSIWYGToHTML(*w).ok);
    EXPECT_EQ(source(),
              QString(page)
                  .replace(QLatin1String("loose text</section>"), QLatin1String("loose text<p>gamma</p></section>"))
                  .replace(QLatin1String("one two</div>"), QLatin1String("one <p>two</p></div>")));
}

// White space between tags that the engine drops while the user types beside it, and that showed
// nothing, stays in the source; a space that shows goes when the user deletes it.
TEST_F(VisualInsertsTest, TypingKeepsTheWhiteSpaceThatShowsNothing)
{
    const QString page = QStringLiteral(
        "<!DOCTYPE html>\n<html>\n<head>\n<title>Chapter</title>\n<style>\n"
        ".nav-chapters { position: absolute; top: 50px; }\n.previous { left: 10px; }\n.next { right: 10px; }\n"
        "</style>\n</head>\n<body>\n<p id=\"words\"><b>one</b> <i>two</i></p>\n"
        "<nav class=\"nav-wrapper\" aria-label=\"Page navigation\">\n"
        "    <!-- Mobile navigation buttons -->\n"
        "        <a rel=\"prev\" href=\"ch01.html\" class=\"nav-chapters previous\" title=\"Previous chapter\">\n"
        "            <i class=\"fa fa-angle-left\">Prev</i>\n"
        "        </a>\n"
        "\n"
        "        <a rel=\"next\" href=\"ch03.html\" class=\"nav-chapters next\" title=\"Next chapter\">\n"
        "            <i class=\"fa fa-angle-right\">Next</i>\n"
        "        </a>\n"
        "\n"
        "    <div style=\"clear: both\"></div>\n"
        "</nav>\n</body>\n</html>\n");
    openPage(page);
    showVisual(page);
    eval(QStringLiteral("caret('a[rel=prev]', 'Prev', 4); return '';"));
    type(QStringLiteral("abc"));
    eval(QStringLiteral("caret('a[rel=next]', 'Next', 0); return '';"));
    type(QStringLiteral("xyz"));
    eval(QStringLiteral("caret('#words', 'two', 0); return '';"));
    type(QStringLiteral("\b"));
    ASSERT_TRUE(SyncFromWYSIWYGToHTML(*w).ok);
    EXPECT_EQ(source(),
              QString(page)
                  .replace(QLatin1String(">Prev<"), QLatin1String(">Prevabc<"))
                  .replace(QLatin1String(">Next<"), QLatin1String(">xyzNext<"))
                  .replace(QLatin1String("</b> <i>"), QLatin1String("</b><i>")));
}

} // namespace
