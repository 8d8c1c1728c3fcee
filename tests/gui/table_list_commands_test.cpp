// The Table and List buttons of the source toolbar, answered by scripted dialogs on a real editor; the
// visual toolbar's buttons as far as they go without a page (the questions, the focus after a cancel).

#include "dialogs/input/input_dialog.h"
#include "dialogs/list/list_dialog.h"
#include "dialogs/table_list/table_list_markup.h"
#include "platform/source_editor.h"
#include "platform/web_view.h"
#include "support/marked_editor.h"
#include "support/window_fixture.h"

#include <QPushButton>

namespace {

// Runs the Table and List buttons by handler name, with the dialogs' answers scripted beforehand,
// and compares the editor's marked text afterwards. SetUp() opens the window for each test, so win
// is ready when a test begins. Table tests script their two questions through answerSize() and
// build the expected text with sourceTableMarkup(), so they check the size and the place of the
// table rather than its markup. List tests spell out the whole result.
class TableListCommands : public testsupport::MarkedEditorTest {
protected:
    void SetUp() override { win = &openWindow(); }

    // Scripts the two size questions; an unset answer cancels that question.
    void answerSize(const std::optional<QString> &rows, const std::optional<QString> &columns = std::nullopt)
    {
        // Follows the command's own order, rows and then columns. Left out, the second argument is
        // a cancel, so answerSize("2") answers the rows and cancels the columns.
        for (const auto &a : {rows, columns}) {
            if (a)
                prompts->expectDialog<InputRequest>({.text = *a});
            else
                prompts->expectDialogCancelled<InputRequest>();
            // A cancel ends the questions, so a further expectation would never be used and would
            // still be pending at the end.
            if (!a)
                break;
        }
    }
};

TEST_F(TableListCommands, ButtonsAreBoundAndEnabled)
{
    for (const char *name : {"btnTable", "btnWYSIWYGTable", "btnList", "btnWYSIWYGList"}) {
        auto *button = win->controlAs<QPushButton>(QLatin1String(name));
        ASSERT_NE(button, nullptr) << name;
        EXPECT_TRUE(button->isEnabled()) << name;
    }
}

TEST_F(TableListCommands, SourceTableGoesInAtTheCaretAsOneUndoStep)
{
    const QString before = QStringLiteral("<p>é€😀|text</p>\r\n");
    load(before);
    answerSize(QStringLiteral("2"), QStringLiteral("2"));
    ASSERT_TRUE(win->invokeHandler(QStringLiteral("btnTable_Pressed")));

    const QList<InputRequest> asked = prompts->dialogRequests<InputRequest>();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0].prompt, QStringLiteral("Number of rows:"));
    EXPECT_EQ(asked[1].prompt, QStringLiteral("Number of columns:"));
    for (const InputRequest &r : asked) {
        EXPECT_EQ(r.title, QStringLiteral("Insert Table"));
        // Both questions offer the same default answer.
        EXPECT_EQ(r.defaultAnswer, QStringLiteral("3"));
    }
    // The caret ends behind the table, so typing goes on in front of the text that followed it.
    EXPECT_EQ(state(), QStringLiteral("<p>é€😀") + sourceTableMarkup(2, 2) + QStringLiteral("|text</p>\r\n"));
    EXPECT_TRUE(focusIn(&editor()));
    editor().undo();
    // parse() takes the | out of the marked string, leaving the text as it was loaded.
    EXPECT_EQ(editor().documentText(), marks::parse(before).text) << "one undo step";
}

TEST_F(TableListCommands, SourceTableGoesBeforeASelectionWhichStays)
{
    load(QStringLiteral("<p>[keep me]</p>"));
    // The space before the 1 is ignored, and 25 columns are cut to the upper limit of 20.
    answerSize(QStringLiteral(" 1"), QStringLiteral("25"));
    win->invokeHandler(QStringLiteral("btnTable_Pressed"));
    // The selected words are kept and not replaced, but the selection itself collapses to the
    // caret in front of them.
    EXPECT_EQ(state(), QStringLiteral("<p>") + sourceTableMarkup(1, 20) + QStringLiteral("|keep me</p>"));
}

TEST_F(TableListCommands, SizeAnswersAreBroughtIntoRange)
{
    const struct {
        const char *rows;
        const char *columns;
        // The size comes from the whole number at the start of the answer: 2.9 gives 2 and 1e3
        // gives 1. No number, or one below 1, gives the default 3, and one above 20 gives 20. The
        // 20-digit answers follow the same rule and do not wrap: the positive one gives 20, the
        // negative one 3.
        qint64 r, c;
    } cases[] = {
        {"abc", "-4", 3, 3},  {"2.9", "0", 2, 3},
        {"1e3", "20", 1, 20}, {"99999999999999999999", "-99999999999999999999", 20, 3},
        {"   ", "1", 3, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.rows) + " x " + c.columns);
        load(QStringLiteral("|"));
        answerSize(QString::fromLatin1(c.rows), QString::fromLatin1(c.columns));
        win->invokeHandler(QStringLiteral("btnTable_Pressed"));
        EXPECT_EQ(editor().documentText(), sourceTableMarkup(c.r, c.c));
    }
}

TEST_F(TableListCommands, ACancelledQuestionInsertsNothing)
{
    // Rows cancelled: the columns question is never asked. Columns cancelled: the rows answer is dropped.
    for (const std::optional<QString> &rows : {std::optional<QString>(), std::optional<QString>(QStringLiteral("4"))}) {
        load(QStringLiteral("ab[c]d"));
        answerSize(rows);
        win->invokeHandler(QStringLiteral("btnTable_Pressed"));
        EXPECT_EQ(prompts->pendingExpectations(), 0);
        EXPECT_EQ(state(), QStringLiteral("ab[c]d"));
        // Not even an empty undo step may be left by a cancelled command.
        EXPECT_FALSE(editor().isUndoAvailable());
    }
    // The first round asked one question and the second asked two, which makes three.
    EXPECT_EQ(prompts->dialogRequests<InputRequest>().size(), 3);

    // The visual button gives the visual view the focus after a cancel.
    editor().setFocus();
    answerSize(QStringLiteral("2"));
    win->invokeHandler(QStringLiteral("btnWYSIWYGTable_Pressed"));
    EXPECT_TRUE(focusIn(win->HTMLViewerWYSIWYG()));
}

TEST_F(TableListCommands, SourceListFollowsTheListDialogsAnswer)
{
    const struct {
        const char *name;
        const char *before;
        std::optional<const char *> answer; // none: the dialog is cancelled
        // Removing a list takes out only its tags: the line breaks and the two spaces of indent
        // stay, and the caret moves to where the list began. With no list around the caret, both
        // text and caret stay as they were.
        const char *after;
    } cases[] = {
        {"cancelled", "<p>[one]</p>", std::nullopt, "<p>[one]</p>"},
        {"bulleted around a selection", "<p>[one]</p>", "ul", "<p><ul>\r\n  <li>|one</li>\r\n</ul></p>"},
        {"numbered around a selection", "<p>[one]</p>", "ol", "<p><ol>\r\n  <li>|one</li>\r\n</ol></p>"},
        {"remove in no list", "<p>o|ne</p>", "remove", "<p>o|ne</p>"},
        {"remove in a list", "<ol>\r\n  <li>o|ne</li>\r\n</ol>", "remove", "|\r\n  one\r\n"},
        {"numbered inside a bulleted list removes it", "<ul>\r\n  <li>o|ne</li>\r\n</ul>", "ol", "|\r\n  one\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        load(QString::fromUtf8(c.before));
        // Like the table's sizes, an unset answer scripts a cancel. Otherwise the code is what the
        // dialog returns: ul, ol or remove.
        if (c.answer)
            prompts->expectDialog<ListRequest>({.code = QString::fromLatin1(*c.answer)});
        else
            prompts->expectDialogCancelled<ListRequest>();
        win->invokeHandler(QStringLiteral("btnList_Pressed"));
        EXPECT_EQ(state(), QString::fromUtf8(c.after));
    }
}

} // namespace
