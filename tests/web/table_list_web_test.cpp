// The visual toolbar's Table and List buttons in a real web view, answered by scripted dialogs, and the
// round trip of an inserted table to the source.

#include "dialogs/input/input_dialog.h"
#include "dialogs/list/list_dialog.h"
#include "platform/source_editor.h"
#include "platform/tab_bar.h"
#include "support/visual_page.h"

namespace {

using visualtest::VisualPageTest;

// Presses the Table and List handlers against a page held by a web view and compares the markup,
// change flag and focus that result. A test loads a page, places the caret or selection, queues
// the dialog answers in prompts and only then invokes the handler, because the dialogs are
// answered while the handler runs. The w, view and prompts members are shared with the base
// fixture's helpers. The last test points w and view at a window opened from a saved text, so that
// it can follow the table through a tab change into the source.
class TableListWebTest : public VisualPageTest {
protected:
    // An empty optional scripts a cancelled dialog; any held string is returned as the dialog's
    // code, such as "ul", "ol" or "remove".
    void answerList(const std::optional<QString> &code)
    {
        if (code)
            prompts->expectDialog<ListRequest>({.code = *code});
        else
            prompts->expectDialogCancelled<ListRequest>();
    }
};

TEST_F(TableListWebTest, TableWithGreyHeaderCellsAndAParagraphAfterIt)
{
    loadBody(QStringLiteral("<p id=\"p\">before</p><p id=\"q\">after</p>"));
    place(QStringLiteral("caret('#p', 'before', 6)"));
    // The two answers are used in the order they are queued: first 2 rows, then 1 column. The
    // "2|1" expected below depends on that order.
    prompts->expectDialog<InputRequest>({.text = QStringLiteral("2")});
    prompts->expectDialog<InputRequest>({.text = QStringLiteral("1")});
    // With the focus taken away first, the viewHasFocus check at the end can hold only if the
    // command gives the focus back.
    w->clearFocus();
    ASSERT_TRUE(w->invokeHandler(QStringLiteral("btnWYSIWYGTable_Pressed")));

    // The style checks read computed values, so a grey of #f2f2f2 appears as rgb(242, 242, 242),
    // f2 being 242. The last two entries require the table's next sibling to be an empty P.
    EXPECT_EQ(eval(QStringLiteral("var t = document.querySelector('table');"
                                  "var th = t.querySelector('th'), td = t.querySelector('td');"
                                  "return [t.rows.length, t.rows[0].cells.length, th.textContent, td.textContent,"
                                  " getComputedStyle(th).backgroundColor, getComputedStyle(th).paddingTop,"
                                  " getComputedStyle(t).borderCollapse, t.nextElementSibling.tagName,"
                                  " t.nextElementSibling.textContent === ''].join('|');")),
              QStringLiteral("2|1|Header 1|Cell 2,1|rgb(242, 242, 242)|8px|collapse|P|true"));
    // Position 0 for 'before' shows that no text was put ahead of the first paragraph.
    EXPECT_EQ(eval(QStringLiteral("return document.querySelectorAll('table').length + ' ' + "
                                  "document.body.textContent.indexOf('before') + ' ' + "
                                  "(document.body.textContent.indexOf('after') > 0);")),
              QStringLiteral("1 0 true"));
    // The paragraphs around the table keep their own text.
    EXPECT_EQ(eval(QStringLiteral("return document.querySelector('#p').textContent + '|' + "
                                  "document.querySelector('#q').textContent;")),
              QStringLiteral("before|after"))
        << bodyMarkup().toStdString();
    EXPECT_TRUE(dirty());
    EXPECT_TRUE(viewHasFocus());
}

TEST_F(TableListWebTest, ListsMadeRemovedAndSwitched)
{
    // Each expected value is the whole body markup, so a leftover wrapper, an extra paragraph or a
    // lost id fails the case.
    const struct {
        const char *name;
        const char *body;
        const char *selection;
        std::optional<const char *> answer; // none: cancelled
        const char *expected;
        bool scriptRuns; // a list script ran: the page is changed and the selection collapsed
    } cases[] = {
        // The paragraph becomes the list's item (a list inside a paragraph would not survive the source).
        {"bulleted list made", "<p id=\"p\">one</p>", "select('#p', 'one')", "ul", "<ul><li id=\"p\">one</li></ul>",
         true},
        {"numbered list made", "<p id=\"p\">one</p>", "select('#p', 'one')", "ol", "<ol><li id=\"p\">one</li></ol>",
         true},
        // The item leaves its list as a paragraph.
        {"remove in a numbered list", "<ol id=\"l\"><li>one</li></ol>", "select('#l', 'one')", "remove", "<p>one</p>",
         true},
        {"remove in a bulleted list", "<ul id=\"l\"><li>one</li></ul>", "select('#l', 'one')", "remove", "<p>one</p>",
         true},
        {"bulleted again removes the bulleted list", "<ul id=\"l\"><li>one</li></ul>", "select('#l', 'one')", "ul",
         "<p>one</p>", true},
        {"bulleted in a numbered list switches it, keeping its id", "<ol id=\"l\"><li>one</li></ol>",
         "select('#l', 'one')", "ul", "<ul id=\"l\"><li>one</li></ul>", true},
        {"remove in no list changes nothing", "<p id=\"p\">one</p>", "select('#p', 'one')", "remove",
         "<p id=\"p\">one</p>", false},
        {"cancelled changes nothing", "<ol id=\"l\"><li>one</li></ol>", "select('#l', 'one')", std::nullopt,
         "<ol id=\"l\"><li>one</li></ol>", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        loadBody(QString::fromUtf8(c.body));
        place(QString::fromUtf8(c.selection));
        // The conversion keeps "none" distinct from a text: cancel stays an empty optional and is
        // not turned into an empty code.
        answerList(c.answer ? std::optional<QString>(QString::fromLatin1(*c.answer)) : std::nullopt);
        w->clearFocus();
        ASSERT_TRUE(w->invokeHandler(QStringLiteral("btnWYSIWYGList_Pressed")));
        EXPECT_EQ(bodyMarkup(), QString::fromUtf8(c.expected));
        // The flag must be unset again after loadBody: the "remove in no list" case expects false
        // although the cases before it changed the page.
        EXPECT_EQ(dirty(), c.scriptRuns);
        EXPECT_EQ(collapsed(), c.scriptRuns) << "no script: the selection stays";
        // The focus returns in every case, including the cancelled one where no script runs.
        EXPECT_TRUE(viewHasFocus());
    }
}

TEST_F(TableListWebTest, AListQueryWaitsForALoadingPage)
{
    // There is deliberately no waitForLoad here. The handler may meet a page still loading, and
    // the isLoaded check after it shows that the wait took place inside the command.
    view->loadText(makeEditablePageText(QStringLiteral("<html><body><p>one</p></body></html>")));
    answerList(QStringLiteral("ul"));
    ASSERT_TRUE(w->invokeHandler(QStringLiteral("btnWYSIWYGList_Pressed")));
    EXPECT_TRUE(view->isLoaded());
    // One list dialog and no message mean the page's answer arrived after the wait and was not
    // taken for a failure.
    EXPECT_EQ(prompts->dialogRequests<ListRequest>().size(), 1);
    EXPECT_TRUE(prompts->messages().isEmpty());
}

TEST_F(TableListWebTest, APageThatDoesNotAnswerIsReportedAndNothingIsAsked)
{
    view->loadFile(QStringLiteral("/nonexistent/folder/page.html"));
    // The load has to end in failure before the button is pressed; otherwise the test would
    // exercise the waiting path instead.
    ASSERT_FALSE(view->waitForLoad());
    prompts->expect(QStringLiteral("message"));
    // The handler call returns true here as well, so its result does not tell whether a list was
    // made. The message and the absent dialog do.
    ASSERT_TRUE(w->invokeHandler(QStringLiteral("btnWYSIWYGList_Pressed")));
    EXPECT_TRUE(prompts->dialogRequests<ListRequest>().isEmpty());
    // This one is an ASSERT because first() below needs a non-empty list.
    ASSERT_EQ(prompts->messages().size(), 1);
    EXPECT_TRUE(prompts->messages().first().contains(QStringLiteral("did not answer")))
        << prompts->messages().first().toStdString();
}

TEST_F(TableListWebTest, AnInsertedTableReachesTheSourceAndNothingElseChanges)
{
    // CRLF line ends and characters of different widths make any rewriting visible. In UTF-8 the é
    // takes 2 bytes, the euro sign 3 and the emoji 4, and in a QString the emoji takes two units,
    // so a mix-up of offsets or encodings would damage the text.
    const QString head =
        QStringLiteral("<!DOCTYPE html>\r\n<html>\r\n<head>\r\n  <title>Caf\u00e9</title>\r\n</head>\r\n");
    const QString text =
        head + QStringLiteral("<body>\r\n<p id=\"p\">\u00e9\u20ac\U0001F600 here</p>\r\n</body>\r\n</html>\r\n");
    w = &openSavedWindow(text);
    // The helpers work on view as well as w, so both must move to the new window before place is
    // called.
    view = w->HTMLViewerWYSIWYG();
    w->tabPane()->setSelectedIndex(1);
    // The caret can be placed only once the visual tab's page has loaded.
    ASSERT_TRUE(view->waitForLoad());
    place(QStringLiteral("caret('#p', 'here', 4)"));
    prompts->expectDialog<InputRequest>({.text = QStringLiteral("2")});
    prompts->expectDialog<InputRequest>({.text = QStringLiteral("1")});
    w->invokeHandler(QStringLiteral("btnWYSIWYGTable_Pressed"));
    w->tabPane()->setSelectedIndex(0);
    // Reading the source makes sense only if the change back to tab 0 really happened, hence the
    // ASSERT.
    ASSERT_EQ(w->tabPane()->SelectedIndex(), 0);

    const QString source = w->ScintillaControlMBS1()->documentText();
    // The comparison runs from the doctype to the end of the paragraph, so the table must come
    // after the complete paragraph even though the caret stood inside it, behind 'here'.
    EXPECT_TRUE(source.startsWith(head + QStringLiteral("<body>\r\n<p id=\"p\">\u00e9\u20ac\U0001F600 here</p>")))
        << source.toStdString();
    EXPECT_TRUE(source.endsWith(QStringLiteral("</body>\r\n</html>\r\n"))) << source.toStdString();
    // The source is compared as written text, so the colour is expected as #f2f2f2 here and not in
    // the computed rgb form.
    EXPECT_TRUE(source.contains(
        QStringLiteral("<th style=\"border: 1px solid #ddd; padding: 8px; background-color: #f2f2f2;\">Header 1</th>")))
        << source.toStdString();
    EXPECT_TRUE(source.contains(QStringLiteral("<td style=\"border: 1px solid #ddd; padding: 8px;\">Cell 2,1</td>")))
        << source.toStdString();
    EXPECT_EQ(source.count(QStringLiteral("<table")), 1);
}

} // namespace
