// The Edit tab's inserts never break a tag: with the caret inside a start tag's attributes, each dialog's
// markup goes in just after the tag's ">", the saved file holds the tag whole, and Undo and Redo give back
// the file byte for byte. Where the caret lies outside a tag the markup goes in at the caret as before.

#include "dialogs/form/form_dialog.h"
#include "dialogs/form/form_markup.h"
#include "dialogs/image/image_dialog.h"
#include "dialogs/input/input_dialog.h"
#include "dialogs/link/link_dialog.h"
#include "dialogs/list/list_dialog.h"
#include "dialogs/table_list/table_list_markup.h"
#include "dialogs/video/video_dialog.h"
#include "markup/html_tokens.h"
#include "platform/source_editor.h"
#include "source/commands/source_text_commands.h"
#include "support/window_fixture.h"

#include <functional>
#include <random>

namespace {

using testsupport::readBytes;
using testsupport::ScriptedPrompts;
using testsupport::WindowTest;
using testsupport::writeBytes;

// "|" marks the point given; the answer is where the insert goes, "^" in the same text.
TEST(InsertionPoint, APointInsideATagMovesJustPastItsEnd)
{
    // Each row carries its own positions, so nobody has to count characters. In the "before the >"
    // row, "|" stands at index 3 of "<br|>" and "^" at index 4 of "<br>^", so the point 3 must
    // give 4. A row needs exactly one of each mark, and its page text may hold neither character.
    const struct {
        const char *what;
        const char16_t *text;
        const char16_t *answer;
    } cases[] = {
        {"in an attribute value", u"<p id=\"p|1\">words</p>", u"<p id=\"p1\">^words</p>"},
        {"in the tag's name", u"<d|iv class=x>", u"<div class=x>^"},
        {"just after the \"<\"", u"a<|b>c", u"a<b>^c"},
        {"before the \">\"", u"<br|>", u"<br>^"},
        {"in an end tag", u"<p>x</p|>\ny", u"<p>x</p>^\ny"},
        {"past a \">\" in a quoted value", u"<a title=\"a>|b\" href=x>t</a>", u"<a title=\"a>b\" href=x>^t</a>"},
        {"in a doctype", u"<!DOC|TYPE html><p>", u"<!DOCTYPE html>^<p>"},
        {"after non-ASCII text", u"<p>é€😀</p><p cl|ass=\"c\">", u"<p>é€😀</p><p class=\"c\">^"},
        {"on the \"<\" itself", u"a|<b>", u"a^<b>"},
        {"just after the \">\"", u"<b>|x", u"<b>^x"},
        {"in text", u"<p>wo|rds</p>", u"<p>wo^rds</p>"},
        {"in a tag the text ends inside", u"<p id=\"x|", u"<p id=\"x^"},
        {"in \"</>\"", u"a</|>b", u"a</>^b"},
        // What the page reads as text: after its end.
        {"in a comment", u"<!-- <p |id> -->x", u"<!-- <p id> -->^x"},
        {"in a script's text", u"<script>if (a <b|) x();</script>y", u"<script>if (a <b) x();</script>^y"},
        {"just inside a script", u"<script>|var a;</script>", u"<script>var a;</script>^"},
        {"before a script's end tag", u"<SCRIPT>var a;|</SCRIPT>", u"<SCRIPT>var a;</SCRIPT>^"},
        {"in a script's start tag", u"<script sr|c=x></script><p>", u"<script src=x></script>^<p>"},
        {"in a style sheet", u"<style>p { |color: red }</style>", u"<style>p { color: red }</style>^"},
        {"in a title", u"<title>T|</title>", u"<title>T</title>^"},
        {"in a text area", u"<textarea>a|<b></textarea>", u"<textarea>a<b></textarea>^"},
        {"in CDATA", u"<svg><![CDATA[a|b]]></svg>", u"<svg><![CDATA[ab]]>^</svg>"},
        {"in a script that never ends", u"<script>a|b", u"<script>ab^"},
        {"just after a script", u"<script>a</script>|b", u"<script>a</script>^b"},
        {"in a style element of svg, which holds markup", u"<svg><style>|a</style></svg>",
         u"<svg><style>^a</style></svg>"},
    };
    for (const auto &c : cases) {
        const QString marked = QString::fromUtf16(c.text), answer = QString::fromUtf16(c.answer);
        // Taking the mark out leaves the text before it in place, so the mark's index in the
        // marked string is the point's index in the clean text. The copy keeps marked whole for
        // the indexOf below.
        const QString text = QString(marked).remove(u'|');
        // Checks the row itself: both columns must be the same page once their marks are gone, or
        // the two indexes would refer to different texts.
        EXPECT_EQ(text, QString(answer).remove(u'^')) << c.what;
        EXPECT_EQ(SourceText::insertionPoint(text, marked.indexOf(u'|')), answer.indexOf(u'^')) << c.what;
    }
}

// The rule over random pages: markup inserted at the answer is read as a start tag there and leaves every
// other token of the page as it was; every point from the one given up to the answer would not (the answer
// is the first place after the point where markup can go). Seeds 1 to 300.
TEST(InsertionPoint, MarkupGoesInAtTheFirstPlaceThatReadsItAsMarkup)
{
    using markup::HtmlToken;
    // No piece below holds this name, and the tag has no attributes or spaces, so where markup is
    // allowed it reads as one start tag.
    const QString marker = QStringLiteral("<zq-mark>");
    // The tokens of a text as the page reads them: kind, and text, the texts of data run together.
    const auto meaning = [](QStringView text, qsizetype skipFrom = -1, qsizetype skipTo = -1) {
        // Two texts mean the same when these lists are equal. Kind and text kind stand before the
        // raw characters, so "a" as page text and "a" as a script's text differ.
        QStringList out;
        bool data = false;
        for (const HtmlToken &t : markup::tokenizeHtml(text)) {
            // Leaves out the inserted marker without touching data, so text the marker split in
            // two is joined again: "wo", marker, "rds" gives the single entry "words". With the
            // default -1 no token matches and nothing is left out.
            if (t.start == skipFrom && t.end == skipTo)
                continue;
            const QString raw = text.sliced(t.start, t.end - t.start).toString();
            // Only ordinary page text is run together; the text of a script, title or comment
            // stays an entry of its own.
            const bool isData = t.kind == HtmlToken::Kind::Text && t.textKind == HtmlToken::TextKind::Data;
            if (isData && data)
                out.last() += raw;
            else
                out << QString::number(int(t.kind)) + u':' + QString::number(int(t.textKind)) + u':' + raw;
            data = isData;
        }
        return out;
    };
    // Both halves of the answer count. With the marker at index 1 of "<p>", the text is
    // "<<zq-mark>p>": the marker reads as a start tag, but "p>" has turned into plain text, so the
    // comparison with the untouched page fails.
    const auto readsAsMarkup = [&](const QString &text, qsizetype at) {
        const QString with = text.left(at) + marker + text.mid(at);
        bool found = false;
        for (const HtmlToken &t : markup::tokenizeHtml(with))
            found = found || (t.kind == HtmlToken::Kind::StartTag && t.start == at && t.end == at + marker.size());
        return found && meaning(with, at, at + marker.size()) == meaning(text);
    };
    // Whole elements are mixed with openings that lack an end, stray end tags and the unfinished
    // "<b", so that a piece can change how the ones after it are read. After "<svg>", for
    // instance, a style element holds markup and CDATA is recognised.
    const char16_t *const pieces[] = {u"<p>",
                                      u"</p>",
                                      u"words",
                                      u" ",
                                      u"&amp;",
                                      u"<!-- a <b> -->",
                                      u"<!--",
                                      u"-->",
                                      u"<script>if (a < b) x();</script>",
                                      u"<script>",
                                      u"</script>",
                                      u"<style>p { color: red }</style>",
                                      u"<title>T</title>",
                                      u"<textarea>a<b</textarea>",
                                      u"<svg>",
                                      u"</svg>",
                                      u"<![CDATA[ x ]]>",
                                      u"<!DOCTYPE html>",
                                      u"<a href=\"x>y\">",
                                      u"</>",
                                      u"<b",
                                      u"<xmp>",
                                      u"</xmp>"};
    for (unsigned seed = 1; seed <= 300; ++seed) {
        // The standard fixes the numbers mt19937 gives for a seed, and the choices use plain
        // remainders, not a library distribution whose results may vary. A failing seed therefore
        // builds the same page on every platform.
        std::mt19937 rng(seed);
        QString text;
        // One to seven pieces, drawn with repeats, so a page is never empty.
        for (int n = 1 + int(rng() % 7); n > 0; --n)
            text += QString::fromUtf16(pieces[rng() % std::size(pieces)]);
        // The end of the text is a point too, hence "<=".
        for (qsizetype point = 0; point <= text.size(); ++point) {
            const qsizetype answer = SourceText::insertionPoint(text, point);
            // Puts the seed, the page and both positions into any failure message, enough to turn
            // the failure into a row of the table above.
            SCOPED_TRACE("seed " + std::to_string(seed) + ", " + text.toStdString() + ", point " + std::to_string(point)
                         + ", answer " + std::to_string(answer));
            // An insert may move forward but never back before the caret. A failure here ends the
            // whole test, not only this point.
            ASSERT_GE(answer, point);
            // Finds the right answer by trying each place in turn, independently of
            // insertionPoint. For "<p>words" and point 1, places 1 and 2 break the tag and place 3
            // works, so 3 is expected. When no place works, first stops at size() + 1.
            qsizetype first = point;
            while (first <= text.size() && !readsAsMarkup(text, first))
                ++first;
            if (first > text.size())
                continue; // nowhere after the point: any answer will do
            EXPECT_EQ(answer, first);
        }
    }
}

// The video element as the video dialog answers it (its lines joined by CR LF).
const QString kVideo = QStringLiteral("<video controls>\r\n"
                                      "  <source src=\"https://example.com/v.mp4\" type=\"video/mp4\">\r\n"
                                      "  Your browser does not support the video tag.\r\n"
                                      "</video>");

// Serves both as the dialog's answer and as the input of BuildFormHTML, so the expected markup is
// built from the same values the handler gets.
const FormResult kForm{.action = QString(),
                       .method = QStringLiteral("GET"),
                       .autocomplete = QStringLiteral("on"),
                       .enctype = QStringLiteral("application/x-www-form-urlencoded"),
                       .novalidate = false,
                       .elements = {QStringLiteral("text")}};

ImageResult imageAnswer()
{
    // Fields not set here keep their defaults; the expected img element has these three attributes
    // and no others.
    ImageResult r;
    r.src = QStringLiteral("pic.png");
    r.alt = QStringLiteral("Pic");
    r.border = QStringLiteral("0");
    return r;
}

// One row for each dialog. The answer function queues the dialog's replies and is called anew
// before each run, because a run uses them up; handler is the name passed to invokeHandler, and
// name only labels failures.
struct Insert {
    const char *name;
    const char *handler;
    std::function<void(ScriptedPrompts &)> answer;
    QByteArray markup; // as it stands in an LF page
};

QByteArray lf(QString s)
{
    // Drops every CR, so "a\r\nb" becomes "a\nb". The argument is taken by value because remove
    // changes it in place.
    return s.remove(u'\r').toUtf8();
}

// The tests search this page by text: "<p" must first occur at the paragraph, and
// "class=\"note\">" and "zq words" must occur once. It is plain ASCII, so a byte offset equals the
// editor's index.
const QByteArray kPage = "<!DOCTYPE html>\n<html>\n<head><title>t</title></head>\n<body>\n"
                         "<p id=\"p1\" class=\"note\">zq words</p>\n</body>\n</html>\n";

// Holds the window and file a test works on. A test writes the file, opens the window and sets win
// before it calls editor() or save().
class SourceInsertPoint : public WindowTest {
protected:
    SourceEditor &editor() { return *win->ScintillaControlMBS1(); }
    QByteArray save()
    {
        // EXPECT, since the ASSERT macros return without a value and can't be used in a function
        // that returns one.
        EXPECT_TRUE(win->runMenuAction(QStringLiteral("FileSave")));
        return readBytes(path);
    }

    // Null until the test has opened its window.
    winMain *win = nullptr;
    // The page's file: written before the window opens, read back after each save.
    QString path;
};

TEST_F(SourceInsertPoint, EachDialogsMarkupGoesAfterTheTagTheCaretIsIn)
{
    // The markup column includes the line break a handler adds. The video's has one more than the
    // dialog's answer, which ends at "</video>", while the list, link and image go in with nothing
    // after them.
    const Insert inserts[] = {
        {"Table", "btnTable_Pressed",
         [](ScriptedPrompts &p) {
             // The table command asks two questions. Both get "1", matching sourceTableMarkup(1,
             // 1) below.
             p.expectDialog<InputRequest>({.text = QStringLiteral("1")});
             p.expectDialog<InputRequest>({.text = QStringLiteral("1")});
         },
         lf(sourceTableMarkup(1, 1))},
        {"Video", "btnVideo_Pressed", [](ScriptedPrompts &p) { p.expectDialog<VideoRequest>({.markup = kVideo}); },
         lf(kVideo) + "\n"},
        {"List", "btnList_Pressed",
         [](ScriptedPrompts &p) { p.expectDialog<ListRequest>({.code = QStringLiteral("ul")}); },
         "<ul>\n  <li></li>\n</ul>"},
        {"Link", "btnLink_Pressed",
         [](ScriptedPrompts &p) {
             // The empty target and title must leave no attributes behind: the expected link has
             // an href only.
             p.expectDialog<LinkRequest>(LinkResult{{.linkText = QStringLiteral("zq link"),
                                                     .url = QStringLiteral("https://example.com/"),
                                                     .target = QString(),
                                                     .title = QString()}});
         },
         "<a href=\"https://example.com/\">zq link</a>"},
        {"Image", "btnImage_Pressed", [](ScriptedPrompts &p) { p.expectDialog<ImageRequest>(imageAnswer()); },
         "<img src=\"pic.png\" alt=\"Pic\" border=\"0\" />"},
        {"Form", "btnForm_Pressed", [](ScriptedPrompts &p) { p.expectDialog<FormRequest>(kForm); },
         lf(BuildFormHTML(kForm))},
    };
    path = docPath(QStringLiteral("page.html"));
    // The file has to exist before the window opens, as its path is among the arguments.
    writeBytes(path, kPage);
    win = &openWindow({QStringLiteral("zovezur-html-editor"), path});
    // Inside the id's value, and inside the tag's name.
    for (const char *caretAfter : {"<p id=\"p", "<p"}) {
        for (const Insert &insert : inserts) {
            SCOPED_TRACE(std::string(insert.name) + " at a caret after " + caretAfter);
            // All twelve runs, six dialogs at two carets, share one window, so each starts by
            // loading the page afresh over what the last Redo left.
            editor().loadDocumentText(QString::fromUtf8(kPage));
            // Index of the match plus its length puts the caret just after the matched text: for
            // "<p id=\"p" that is between "p" and "1" in the value.
            const int caret = int(kPage.indexOf(caretAfter) + qstrlen(caretAfter));
            editor().setSelectionByIndex(caret, caret);
            // The replies must be queued before the handler runs, because the handler opens its
            // dialog at once.
            insert.answer(prompts.get());
            ASSERT_TRUE(win->invokeHandler(QLatin1String(insert.handler)));

            QByteArray expected = kPage;
            // QByteArray::replace changes every match; the page has just one, at the end of the
            // tag.
            expected.replace("class=\"note\">", "class=\"note\">" + insert.markup);
            const QByteArray written = save();
            EXPECT_EQ(QString::fromUtf8(written), QString::fromUtf8(expected));
            // Index of the first character after the tag's ">", which is where the markup begins.
            // The caret must lie beyond it, so a caret left in front of the markup fails.
            const qsizetype tagEnd = QString::fromUtf8(kPage).indexOf(u"zq words");
            EXPECT_GT(editor().caretIndex(), tagEnd) << "the caret in or after the markup";

            // A single Undo has to bring back the whole page, so the insert must be one step in
            // the undo history.
            ASSERT_TRUE(win->runMenuAction(QStringLiteral("EditUndo")));
            EXPECT_EQ(save(), kPage) << "after Undo";
            editor().redo(); // the editor's own Ctrl+Shift+Z
            EXPECT_EQ(save(), written) << "after Redo";
        }
    }
    // A handler that skipped one of its dialogs would leave a reply behind here.
    EXPECT_EQ(prompts->pendingExpectations(), 0);
}

// Inside what the page reads as text, the markup goes after its end, where it is read as markup: the script
// and the sheet keep parsing as they did.
TEST_F(SourceInsertPoint, AnInsertInAScriptAStyleSheetOrACommentGoesAfterItsEnd)
{
    // The script holds a bare "<" that isn't a tag, so finding the script's end takes more than
    // looking for the next ">".
    const QByteArray page =
        "<!DOCTYPE html>\n<html>\n<head><title>t</title>\n<style>p { color: red }</style>\n"
        "<script>var a = 1 < 2;</script>\n</head>\n<body>\n<!-- note -->\n<p>x</p>\n</body>\n</html>\n";
    path = docPath(QStringLiteral("page.html"));
    writeBytes(path, page);
    win = &openWindow({QStringLiteral("zovezur-html-editor"), path});
    const struct {
        const char *caretAfter;
        // In the title row the caret is just after the ">" of "<title>", outside any tag. The
        // insert still has to move, because a title's content is read as text.
        const char *end; // what the video goes after
    } cases[] = {{"var a = ", "</script>"}, {"p { ", "</style>"}, {"<!-- no", "-->"}, {"<title>", "</title>"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.caretAfter);
        editor().loadDocumentText(QString::fromUtf8(page));
        const int caret = int(page.indexOf(c.caretAfter) + qstrlen(c.caretAfter));
        editor().setSelectionByIndex(caret, caret);
        prompts->expectDialog<VideoRequest>({.markup = kVideo});
        ASSERT_TRUE(win->invokeHandler(QLatin1String("btnVideo_Pressed")));
        QByteArray expected = page;
        // Searches from the caret onward and then steps over the end mark, giving the offset right
        // behind it. The page's line break that follows stays after the video.
        const qsizetype end = expected.indexOf(c.end, caret) + qstrlen(c.end);
        expected.insert(end, lf(kVideo) + "\n");
        EXPECT_EQ(QString::fromUtf8(save()), QString::fromUtf8(expected));
    }
    EXPECT_EQ(prompts->pendingExpectations(), 0);
}

} // namespace
