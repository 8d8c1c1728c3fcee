// The Edit tab's block inserts and background commands on whole pages, checked in the file Save writes:
// every line they add ends as the document's lines do, and nothing else in the page changes.

#include "dialogs/form/form_dialog.h"
#include "dialogs/input/input_dialog.h"
#include "dialogs/list/list_dialog.h"
#include "dialogs/video/video_dialog.h"
#include "platform/source_editor.h"
#include "support/window_fixture.h"

#include <QColor>

namespace {

using testsupport::readBytes;
using testsupport::WindowTest;
using testsupport::writeBytes;

// The video element as the video dialog answers it (its lines joined by CR LF).
const QString kVideo = QStringLiteral("<video controls>\r\n"
                                      "  <source src=\"https://example.com/v.mp4\" type=\"video/mp4\">\r\n"
                                      "  Your browser does not support the video tag.\r\n"
                                      "</video>");

// Each test calls open first, since the other helpers work through win. The helpers find their
// places by searching the page's text, so tests name anchors and not offsets.
class SourceInserts : public WindowTest {
protected:
    SourceEditor &editor() { return *win->ScintillaControlMBS1(); }

    void open(const QByteArray &bytes)
    {
        // Set here and read by the tests after Save, which writes to the same file.
        path = docPath(QStringLiteral("page.html"));
        writeBytes(path, bytes);
        win = &openWindow({QStringLiteral("zovezur-html-editor"), path});
        // The text must come through loading unchanged, CRs included. Otherwise a difference in
        // the saved file could come from loading and not from an insert.
        ASSERT_EQ(editor().documentText().toUtf8(), bytes);
    }

    // Puts the caret before the first occurrence of anchor, or selects it.
    void caretBefore(const char *anchor) { place(anchor, false); }
    // A selection matters to the list command, which wraps the selected text in its item.
    void select(const char *anchor) { place(anchor, true); }
    void place(const char *anchor, bool selectIt)
    {
        const QString a = QString::fromUtf8(anchor);
        // Searches the text as it stands now, so earlier inserts may have shifted the anchor. The
        // first match wins: an anchor must not occur earlier in the page or in markup already
        // inserted above it.
        const int at = int(editor().documentText().indexOf(a));
        // indexOf gives -1 for an anchor that isn't there, which must not reach the editor as a
        // position.
        ASSERT_GE(at, 0) << anchor;
        // For "quick" at index n the selection runs from n to n + 5; without selectIt both ends
        // are n, a bare caret.
        editor().setSelectionByIndex(at, selectIt ? at + int(a.size()) : at);
    }

    // Table 2 x 2, a bulleted list on "quick", a video, a form with a text field and a submit button,
    // a background image and a background colour, each at its anchor; then Save.
    void insertEverythingAndSave(const char *tableAt, const char *listOn, const char *videoAt, const char *formAt)
    {
        caretBefore(tableAt);
        // Two rows and two columns. The header row counts as the first, so the expected table has
        // one row of th cells and one of td cells, numbered from "Cell 2,1".
        prompts->expectDialog<InputRequest>({.text = QStringLiteral("2")});
        prompts->expectDialog<InputRequest>({.text = QStringLiteral("2")});
        ASSERT_TRUE(win->invokeHandler(QStringLiteral("btnTable_Pressed")));

        // The command works on the selected word: "quick" ends up inside the li element and is not
        // repeated outside it.
        select(listOn);
        prompts->expectDialog<ListRequest>({.code = QStringLiteral("ul")});
        ASSERT_TRUE(win->invokeHandler(QStringLiteral("btnList_Pressed")));

        caretBefore(videoAt);
        // The answer has CR LF line ends whatever the page uses, so on an LF page the command has
        // to convert them.
        prompts->expectDialog<VideoRequest>({.markup = kVideo});
        ASSERT_TRUE(win->invokeHandler(QStringLiteral("btnVideo_Pressed")));

        // The form's two elements come out in the order listed: the text field with its label,
        // then the submit button.
        caretBefore(formAt);
        prompts->expectDialog<FormRequest>({.action = QString(),
                                            .method = QStringLiteral("GET"),
                                            .autocomplete = QStringLiteral("on"),
                                            .enctype = QStringLiteral("application/x-www-form-urlencoded"),
                                            .novalidate = false,
                                            .elements = {QStringLiteral("text"), QStringLiteral("submit")}});
        ASSERT_TRUE(win->invokeHandler(QStringLiteral("btnForm_Pressed")));

        // Three questions, answered in the order they show up in the result:
        // url('photos/sky.jpg'), then repeat-x, then top. The background commands change the style
        // sheet, not the text at the caret, so none is placed.
        prompts->expectDialog<InputRequest>({.text = QStringLiteral("photos/sky.jpg")});
        prompts->expectDialog<InputRequest>({.text = QStringLiteral("repeat-x")});
        prompts->expectDialog<InputRequest>({.text = QStringLiteral("top")});
        ASSERT_TRUE(win->invokeHandler(QStringLiteral("btnBGImage_Pressed")));

        // Comes after the image on purpose. In CSS the background shorthand resets
        // background-color, so the colour has to stand behind it in the rule. The three parts FF,
        // 80 and 00 appear in the page as #FF8000.
        prompts->expect(QStringLiteral("color"), QColor(0xFF, 0x80, 0x00));
        ASSERT_TRUE(win->invokeHandler(QStringLiteral("btnBGColor_Pressed")));

        // Checked before saving: every reply queued above must have been asked for.
        EXPECT_EQ(prompts->pendingExpectations(), 0);
        ASSERT_TRUE(win->runMenuAction(QStringLiteral("FileSave")));
    }

    // original with each (before, after) replacement made once, where before occurs exactly once.
    static QByteArray edited(QByteArray original, std::initializer_list<std::pair<const char *, const char *>> changes)
    {
        for (const auto &[before, after] : changes) {
            // replace changes all matches, so a second match would alter the expected page in a
            // place no command touched. The count is taken after the earlier changes, so no
            // replacement may bring in the text a later one looks for.
            EXPECT_EQ(original.count(before), 1) << before;
            original.replace(before, after);
        }
        // The argument was taken by value, so the caller's page is still unchanged.
        return original;
    }

    // Null until open has run.
    winMain *win = nullptr;
    QString path;
};

// Runs all the commands on a real page, with anchors in the middle of lines, and builds the
// expected file from the original, so any byte changed elsewhere shows up.
TEST_F(SourceInserts, AnLfCorpusPageGetsLfLinesAndNothingElseChanges)
{
    const QByteArray original = readBytes(testsupport::corpusPath(QStringLiteral("legacy-html4.html")));
    // The test's premise: with a CR already in the corpus page, the check for none after saving
    // would say nothing about the inserts.
    ASSERT_EQ(original.count('\r'), 0);
    open(original);
    // The table's anchor begins with "</h2>", so the table goes in before that end tag, in the
    // middle of a line. The form's anchor includes the link to tell its paragraph from others.
    insertEverythingAndSave("</h2><h2>Letter q:", "quick", "<h2>Letter r:", "<p><a href=\"bugs.html\">");

    const QByteArray saved = readBytes(path);
    EXPECT_EQ(saved.count('\r'), 0);
    // Each pair is one command's effect; only the last covers two. There the page already has a
    // BODY rule whose last declaration lacks a semicolon, so one is added before the background
    // and the colour, and no second rule appears.
    EXPECT_EQ(
        saved,
        edited(original,
               {{"</h2><h2>Letter q:",
                 "<table border=\"1\">\n"
                 "  <tr>\n"
                 "    <th>Header 1</th>\n"
                 "    <th>Header 2</th>\n"
                 "  </tr>\n"
                 "  <tr>\n"
                 "    <td>Cell 2,1</td>\n"
                 "    <td>Cell 2,2</td>\n"
                 "  </tr>\n"
                 "</table>\n"
                 "</h2><h2>Letter q:"},
                {"<dt>quick</dt>", "<dt><ul>\n  <li>quick</li>\n</ul></dt>"},
                {"<h2>Letter r:",
                 "<video controls>\n"
                 "  <source src=\"https://example.com/v.mp4\" type=\"video/mp4\">\n"
                 "  Your browser does not support the video tag.\n"
                 "</video>\n"
                 "<h2>Letter r:"},
                {"<p><a href=\"bugs.html\">",
                 "<form method=\"GET\" autocomplete=\"on\" enctype=\"application/x-www-form-urlencoded\">\n"
                 "    <label for=\"textfield\">Text Field:</label>\n"
                 "    <input type=\"text\" id=\"textfield\" name=\"textfield\" />\n"
                 "    <input type=\"submit\" value=\"Submit\" />\n"
                 "</form>\n"
                 "<p><a href=\"bugs.html\">"},
                {"BODY {font-family: Verdana,Arial,Helvetica; margin-top: 2em; margin-left: 0em; margin-right: 0em}\n",
                 "BODY {font-family: Verdana,Arial,Helvetica; margin-top: 2em; margin-left: 0em; margin-right: 0em; "
                 "background: url('photos/sky.jpg') repeat-x top; background-color: #FF8000;}\n"}}));
}

// The counterpart on a CR LF page. Its style sheet has no body rule, so the background commands
// must create one, and the second must add to the rule the first made.
TEST_F(SourceInserts, ACrLfPageGetsCrLfLinesAndNothingElseChanges)
{
    // Written out in full with short lines, so that the expected page below can be compared with
    // it line by line.
    const QByteArray original = "<!DOCTYPE html>\r\n"
                                "<html>\r\n"
                                "<head>\r\n"
                                "<title>Notes</title>\r\n"
                                "<style type=\"text/css\">\r\n"
                                "p { color: #333; }\r\n"
                                "</style>\r\n"
                                "</head>\r\n"
                                "<body>\r\n"
                                "<h1>Notes</h1>\r\n"
                                "<p>A quick note.</p>\r\n"
                                "<p>The end.</p>\r\n"
                                "</body>\r\n"
                                "</html>\r\n";
    open(original);
    // "quick" stands inside a sentence, so the list splits the line: "<p>A " stays before it and "
    // note.</p>" directly after "</ul>".
    insertEverythingAndSave("<h1>", "quick", "<p>The end.", "</body>");

    const QByteArray saved = readBytes(path);
    // Equal counts mean each LF belongs to a pair. For "a\r\nb\n" they would be 2 and 1. The next
    // check does the same for CR, which catches a pair turned into "\r\r\n".
    EXPECT_EQ(saved.count('\n'), saved.count("\r\n")) << "no LF without its CR";
    EXPECT_EQ(saved.count('\r'), saved.count("\r\n")) << "no CR without its LF";
    // The new body rule comes after the existing p rule on a line of its own, just before
    // "</style>", and holds both background declarations.
    EXPECT_EQ(saved,
              QByteArray("<!DOCTYPE html>\r\n"
                         "<html>\r\n"
                         "<head>\r\n"
                         "<title>Notes</title>\r\n"
                         "<style type=\"text/css\">\r\n"
                         "p { color: #333; }\r\n"
                         "body { background: url('photos/sky.jpg') repeat-x top; background-color: #FF8000; }\r\n"
                         "</style>\r\n"
                         "</head>\r\n"
                         "<body>\r\n"
                         "<table border=\"1\">\r\n"
                         "  <tr>\r\n"
                         "    <th>Header 1</th>\r\n"
                         "    <th>Header 2</th>\r\n"
                         "  </tr>\r\n"
                         "  <tr>\r\n"
                         "    <td>Cell 2,1</td>\r\n"
                         "    <td>Cell 2,2</td>\r\n"
                         "  </tr>\r\n"
                         "</table>\r\n"
                         "<h1>Notes</h1>\r\n"
                         "<p>A <ul>\r\n"
                         "  <li>quick</li>\r\n"
                         "</ul> note.</p>\r\n"
                         "<video controls>\r\n"
                         "  <source src=\"https://example.com/v.mp4\" type=\"video/mp4\">\r\n"
                         "  Your browser does not support the video tag.\r\n"
                         "</video>\r\n"
                         "<p>The end.</p>\r\n"
                         "<form method=\"GET\" autocomplete=\"on\" enctype=\"application/x-www-form-urlencoded\">\r\n"
                         "    <label for=\"textfield\">Text Field:</label>\r\n"
                         "    <input type=\"text\" id=\"textfield\" name=\"textfield\" />\r\n"
                         "    <input type=\"submit\" value=\"Submit\" />\r\n"
                         "</form>\r\n"
                         "</body>\r\n"
                         "</html>\r\n"));
}

// Covers the case where there is no style sheet to change, so the command has to write the whole
// element and choose its line ends from the page.
TEST_F(SourceInserts, AnLfPageWithoutAStyleElementGetsAnLfStyleElement)
{
    const QByteArray original =
        "<html>\n<head>\n<title>Notes</title>\n</head>\n<body>\n<p>Text</p>\n</body>\n</html>\n";
    open(original);
    // No replies are queued, as this command is expected to ask nothing. It sets explicit "none"
    // and "transparent" values even though the page had no background to remove.
    win->invokeHandler(QStringLiteral("btnBGClear_Pressed"));
    ASSERT_TRUE(win->runMenuAction(QStringLiteral("FileSave")));
    // The element goes in directly before "</head>", indented by four spaces a level, and its last
    // line ends with LF so that "</head>" keeps a line of its own. The space after "body {" is
    // part of the expected bytes.
    EXPECT_EQ(readBytes(path),
              QByteArray("<html>\n<head>\n<title>Notes</title>\n"
                         "    <style>\n"
                         "        body { \n"
                         "            background: none;\n"
                         "            background-color: transparent;\n"
                         "        }\n"
                         "    </style>\n"
                         "</head>\n<body>\n<p>Text</p>\n</body>\n</html>\n"));
}

} // namespace
