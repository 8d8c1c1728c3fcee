// The Form buttons of both toolbars with a scripted form dialog, on a real source editor: the source
// form at the caret, cancels, the Preview tab, and the focus.

#include "dialogs/form/form_dialog.h"
#include "dialogs/form/form_markup.h"
#include "platform/source_editor.h"
#include "platform/tab_bar.h"
#include "platform/web_view.h"
#include "support/marked_editor.h"
#include "support/window_fixture.h"
#include "visual/view_switching.h"

#include <QPushButton>

namespace {

// The dialog's defaults with "Submit Button" and "Text Input" chosen.
const FormResult kDefaultsTextSubmit{.action = QString(),
                                     .method = QStringLiteral("GET"),
                                     .autocomplete = QStringLiteral("on"),
                                     .enctype = QStringLiteral("application/x-www-form-urlencoded"),
                                     .novalidate = false,
                                     .elements = {QStringLiteral("text"), QStringLiteral("submit")}};

// The exact source for the record above. The empty action and the false novalidate leave no
// attribute, each element is indented by four spaces, and every line ends in CR LF, the last one
// too. The tests compare this text whole and use its length to find the caret, so a change in the
// generated markup must be made here as well.
const QString kDefaultsTextSubmitMarkup =
    QStringLiteral("<form method=\"GET\" autocomplete=\"on\" enctype=\"application/x-www-form-urlencoded\">\r\n"
                   "    <label for=\"textfield\">Text Field:</label>\r\n"
                   "    <input type=\"text\" id=\"textfield\" name=\"textfield\" />\r\n"
                   "    <input type=\"submit\" value=\"Submit\" />\r\n"
                   "</form>\r\n");

class FormCommands : public testsupport::MarkedEditorTest {
protected:
    // The window is held by pointer so that a test can replace it, as the Preview test does with a
    // saved document.
    void SetUp() override { win = &openWindow(); }
};

TEST_F(FormCommands, ButtonsAreBoundAndEnabled)
{
    for (const char *name : {"btnForm", "btnWYSIWYGForm"}) {
        auto *button = win->controlAs<QPushButton>(QLatin1String(name));
        // An assertion that ends the test is needed here because the next line uses the pointer.
        ASSERT_NE(button, nullptr) << name;
        EXPECT_TRUE(button->isEnabled()) << name;
    }
}

TEST_F(FormCommands, SourceFormGoesInAtTheCaretAsOneUndoStep)
{
    // In these texts "|" is the caret and "[" with "]" encloses the selection. A caret inside a
    // tag is first moved behind its ">", so the form never splits the tag. A selection is not
    // replaced: the form goes in at its start, and the caret ends between the form and the text
    // that was selected, with nothing selected any more.
    const struct {
        const char *name;
        const char *before;
        const char *after; // "%1" stands for the form
    } cases[] = {
        {"caret after non-ASCII text", "<p>é€😀|text</p>\r\n", "<p>é€😀%1|text</p>\r\n"},
        {"caret at the start", "|<p>x</p>", "%1|<p>x</p>"},
        {"caret at the end", "<p>x</p>\r\n|", "<p>x</p>\r\n%1|"},
        {"empty document", "|", "%1|"},
        {"inside a tag: after it", "<p cl|ass=\"a\">x</p>", "<p class=\"a\">%1|x</p>"},
        {"selection kept after the form", "<p>[keep me]</p>", "<p>%1|keep me</p>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString before = QString::fromUtf8(c.before);
        load(before);
        prompts->expectDialog<FormRequest>(FormResult(kDefaultsTextSubmit));
        ASSERT_TRUE(win->invokeHandler(QStringLiteral("btnForm_Pressed")));
        // One comparison covers both the text and the caret, because state() writes the marks into
        // the text.
        EXPECT_EQ(state(), QString::fromUtf8(c.after).arg(kDefaultsTextSubmitMarkup));
        EXPECT_TRUE(focusIn(&editor()));
        editor().undo();
        // A single undo must bring back the whole text. If the insertion were recorded in several
        // steps, part of the form would still be there.
        EXPECT_EQ(editor().documentText(), marks::parse(before).text) << "one undo step";
    }
}

TEST_F(FormCommands, CancelledDialogChangesNothing)
{
    load(QStringLiteral("ab[c]d"));
    prompts->expectDialogCancelled<FormRequest>();
    win->invokeHandler(QStringLiteral("btnForm_Pressed"));
    EXPECT_EQ(state(), QStringLiteral("ab[c]d"));
    // This also catches an insertion of nothing, which would leave the text equal but add an undo
    // step.
    EXPECT_FALSE(editor().isUndoAvailable());

    // The visual button gives the visual view the focus after a cancel, and changes nothing either.
    editor().setFocus();
    prompts->expectDialogCancelled<FormRequest>();
    win->invokeHandler(QStringLiteral("btnWYSIWYGForm_Pressed"));
    // The editor was given the focus just before, so the visual view can have it only through the
    // handler.
    EXPECT_TRUE(focusIn(win->HTMLViewerWYSIWYG()));
    EXPECT_EQ(state(), QStringLiteral("ab[c]d"));
    // No expectation is left over, so both buttons really opened their dialog and the unchanged
    // text is the result of the cancel.
    EXPECT_EQ(prompts->pendingExpectations(), 0);
    EXPECT_TRUE(prompts->messages().isEmpty());
}

TEST_F(FormCommands, PreviewTabShowsTheMessageAndNoDialog)
{
    const QString text = QStringLiteral("<html><body><p>x</p></body></html>");
    win = &openSavedWindow(text);
    win->tabPane()->setSelectedIndex(2);
    // Ends the test if tab 2 is not the Preview, since the checks below would then say nothing
    // about it.
    ASSERT_EQ(shownView(*win), View::Preview);
    prompts->expect(QStringLiteral("message"));
    win->invokeHandler(QStringLiteral("btnForm_Pressed"));
    EXPECT_EQ(prompts->messages(),
              QStringList{QStringLiteral("Please switch to the Editor or WYSIWYG tab to insert forms.")});
    EXPECT_TRUE(prompts->dialogRequests<FormRequest>().isEmpty());
    EXPECT_EQ(editor().documentText(), text);
}

TEST_F(FormCommands, LargeDocumentTakesTheFormInOneStep)
{
    // 10 MB of text: the form goes in at the middle, and one Undo gives back the text exactly.
    QString big;
    // The characters outside ASCII make text indexes and UTF-8 byte offsets drift apart: on each
    // line é, € and 😀 take 4 UTF-16 units but 9 bytes. A mix-up of the two would put the form far
    // from the middle of the document.
    const QString line = QStringLiteral("<p>Lorem ipsum dolor sit amet, é€😀 consectetur adipiscing elit.</p>\r\n");
    while (big.size() < 10 * 1024 * 1024)
        big += line;
    editor().loadDocumentText(big);
    // Dividing and multiplying by the line length rounds half the size down to a line start. With
    // 5 lines of 10 units, 50 / 2 is 25, 25 / 10 is 2, and the result is 20. The caret must not
    // fall inside a tag, where the form would be moved behind it.
    const int middle = static_cast<int>(big.size() / 2 / line.size() * line.size());
    editor().setSelectionByIndex(middle, middle);
    prompts->expectDialog<FormRequest>(FormResult(kDefaultsTextSubmit));
    win->invokeHandler(QStringLiteral("btnForm_Pressed"));
    const QString after = editor().documentText();
    EXPECT_EQ(after.size(), big.size() + kDefaultsTextSubmitMarkup.size());
    EXPECT_EQ(after.mid(middle, kDefaultsTextSubmitMarkup.size()), kDefaultsTextSubmitMarkup);
    EXPECT_EQ(editor().caretIndex(), middle + kDefaultsTextSubmitMarkup.size());
    editor().undo();
    // The comparison is inside EXPECT_TRUE so that a failure does not print two texts of 10 MB.
    EXPECT_TRUE(editor().documentText() == big);
}

} // namespace
