// Both Form buttons in a real web view, answered by a scripted form dialog: the page holds the form as it
// was built, wherever the caret stood, and the form reaches the source.

#include "dialogs/form/form_dialog.h"
#include "dialogs/form/form_markup.h"
#include "platform/source_editor.h"
#include "platform/tab_bar.h"
#include "support/visual_page.h"
#include "visual/visual_scripts.h"

namespace {

using visualtest::VisualPageTest;

// The action holds a single quote, double quotes and an ampersand, so it comes through whole only
// if it is escaped both for an HTML attribute and for a script string.
const FormResult kEmailForm{.action = QStringLiteral("it's \"x\" & y.php"),
                            .method = QStringLiteral("POST"),
                            .autocomplete = QStringLiteral("on"),
                            .enctype = QStringLiteral("application/x-www-form-urlencoded"),
                            .elements = {QStringLiteral("email"), QStringLiteral("submit")}};
// The other extreme: an empty action, and novalidate, an attribute without a value.
const FormResult kRadioForm{.action = QString(),
                            .method = QStringLiteral("GET"),
                            .autocomplete = QStringLiteral("off"),
                            .enctype = QStringLiteral("text/plain"),
                            .novalidate = true,
                            .elements = {QStringLiteral("text"), QStringLiteral("radio"), QStringLiteral("submit")}};

// Lets a test compare what the page holds with markup parsed by the same engine. SetUp opens a
// small document; a test that needs its own page opens another window and must point the fixture
// at that window and its view before it places the caret.
class FormWebTest : public VisualPageTest {
protected:
    // The page on the WYSIWYG tab of a saved document, so that the source button sees the visual view.
    void SetUp() override
    {
        w = &openSavedWindow(
            QStringLiteral("<!DOCTYPE html><html><head><title>t</title></head><body><p>x</p></body></html>"));
        view = w->HTMLViewerWYSIWYG();
        w->tabPane()->setSelectedIndex(1);
        ASSERT_EQ(w->tabPane()->SelectedIndex(), 1);
        ASSERT_TRUE(view->waitForLoad());
    }

    // The page's one form as the page serialises it, against markup parsed on its own.
    QString pageForm()
    {
        // With no form or several, the answer is a count such as "0 forms", so a comparison fails
        // with a readable reason instead of a script error.
        return eval(QStringLiteral("var f = document.querySelectorAll('form');"
                                   "return f.length === 1 ? f[0].outerHTML : f.length + ' forms';"));
    }
    QString parsed(const QString &markup)
    {
        // Parsing and serialising the expected markup in the same engine evens out differences in
        // quoting and entities, leaving only real ones. The markup sits in a single-quoted script
        // string, which the quote in "it's" would end early without the escaping.
        return eval(QStringLiteral("var t = document.createElement('template'); t.innerHTML = '")
                    + EscapeForJavaScript(markup) + QStringLiteral("'; return t.content.firstElementChild.outerHTML;"));
    }
    // Paragraphs that show nothing (no text, nothing but line breaks).
    int emptyParagraphs()
    {
        // A paragraph holding only a line break counts as empty, one holding an image does not.
        // Script trim also strips non-breaking spaces, so a paragraph with just those counts too.
        return eval(QStringLiteral("var n = 0; document.querySelectorAll('p').forEach(function(p) {"
                                   " if (p.textContent.trim() === '' && !p.querySelector(':not(br)')) ++n; });"
                                   "return String(n);"))
            .toInt();
    }
};

TEST_F(FormWebTest, TheFormArrivesWholeWhereverTheCaretStands)
{
    // Each row names the button's handler, the form the dialog answers with, the starting body and
    // the script that places the caret or selection. In the last column "|" marks where the form
    // stands: "before |after" means the paragraph's text was parted there with its space kept. It
    // is absent when only one side has text or, as for the empty body, neither has.
    const struct {
        const char *name;
        const char *handler;
        const FormResult &form;
        const char *body;
        const char *selection;
        const char *textAround; // the body's text outside the form, in order
    } cases[] = {
        {"visual form, caret inside a paragraph", "btnWYSIWYGForm_Pressed", kRadioForm, "<p id=\"p\">before after</p>",
         "caret('#p', 'after', 0)", "before |after"},
        {"source form, caret inside a paragraph", "btnForm_Pressed", kEmailForm, "<p id=\"p\">before after</p>",
         "caret('#p', 'after', 0)", "before |after"},
        {"caret inside bold text", "btnWYSIWYGForm_Pressed", kEmailForm, "<p id=\"p\">one <b>two three</b></p>",
         "caret('#p', 'three', 0)", "one two |three"},
        {"caret at the paragraph's end", "btnWYSIWYGForm_Pressed", kRadioForm, "<p id=\"p\">before</p><p>next</p>",
         "caret('#p', 'before', 6)", "before|next"},
        {"caret at the paragraph's start", "btnForm_Pressed", kEmailForm, "<p>first</p><p id=\"p\">after</p>",
         "caret('#p', 'after', 0)", "first|after"},
        {"caret in an empty paragraph", "btnWYSIWYGForm_Pressed", kRadioForm, "<p>a</p><p id=\"e\"><br></p><p>b</p>",
         "at('#e', 0)", "a|b"},
        {"selection replaced", "btnWYSIWYGForm_Pressed", kEmailForm, "<p id=\"p\">keep drop this</p>",
         "select('#p', 'drop ')", "keep |this"},
        {"caret in a heading", "btnForm_Pressed", kRadioForm, "<h2 id=\"h\">Title text</h2>", "caret('#h', 'text', 0)",
         "Title |text"},
        {"caret in a list item", "btnWYSIWYGForm_Pressed", kEmailForm, "<ul><li id=\"l\">item one</li></ul>",
         "caret('#l', 'one', 0)", "item |one"},
        {"caret in the body's own text", "btnForm_Pressed", kEmailForm, "loose text", "caret('body', 'text', 0)",
         "loose |text"},
        {"empty body", "btnWYSIWYGForm_Pressed", kRadioForm, "", "at('body', 0)", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The body is loaded afresh for every case, which clears away the previous form; pageForm
        // accepts exactly one.
        loadBody(QString::fromUtf8(c.body));
        place(QString::fromUtf8(c.selection));
        // The answer has to be queued before the handler runs, since the handler is what asks for
        // the dialog.
        prompts->expectDialog<FormRequest>(FormResult(c.form));
        // Focus is dropped first so that the check at the end of the loop shows the handler gave
        // it back to the view.
        w->clearFocus();
        ASSERT_TRUE(w->invokeHandler(QLatin1String(c.handler)));
        // The two buttons build their markup with different functions, so the expected form must
        // come from the one that belongs to the handler.
        const bool visual = QLatin1String(c.handler) == QLatin1String("btnWYSIWYGForm_Pressed");
        const QString built = visual ? BuildFormHTMLForWYSIWYG(c.form) : BuildFormHTML(c.form);
        EXPECT_EQ(pageForm(), parsed(built)) << bodyMarkup().toStdString();
        EXPECT_EQ(emptyParagraphs(), 0) << bodyMarkup().toStdString();
        // Walks the text nodes in document order. Text before the form gathers in the first part;
        // the first text node inside the form switches to the second, and the form's own text is
        // skipped. In the bold case "one " and "two " join on the first side and "three" lands on
        // the second, giving "one two |three". Empty sides are dropped before joining.
        EXPECT_EQ(eval(QStringLiteral("var parts = []; var f = document.querySelector('form');"
                                      "var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);"
                                      "var n, side = 0, text = ['', ''];"
                                      "while ((n = walker.nextNode())) {"
                                      "  if (f.contains(n)) { side = 1; continue; }"
                                      "  text[side] += n.data; }"
                                      "return text.filter(function(t) { return t !== ''; }).join('|');")),
                  QString::fromUtf8(c.textAround))
            << bodyMarkup().toStdString();
        EXPECT_TRUE(dirty());
        EXPECT_TRUE(viewHasFocus());
    }
}

TEST_F(FormWebTest, AnInsertedFormReachesTheSource)
{
    const QString head =
        QStringLiteral("<!DOCTYPE html>\r\n<html>\r\n<head>\r\n  <title>Caf\u00e9</title>\r\n</head>\r\n");
    // The three characters before the caret take two, three and four bytes in UTF-8, and the last
    // takes two UTF-16 units, so a position counted in the wrong unit would show up as a form in
    // the wrong place.
    const QString text = head
        + QStringLiteral("<body>\r\n<p id=\"p\">\u00e9\u20ac\U0001F600 before after</p>\r\n</body>\r\n</html>\r\n");
    w = &openSavedWindow(text);
    view = w->HTMLViewerWYSIWYG();
    w->tabPane()->setSelectedIndex(1);
    ASSERT_TRUE(view->waitForLoad());
    place(QStringLiteral("caret('#p', 'after', 0)"));
    prompts->expectDialog<FormRequest>(FormResult(kRadioForm));
    w->invokeHandler(QStringLiteral("btnWYSIWYGForm_Pressed"));
    // Returning to the first tab brings the edited page into the source editor, so the text is
    // read only after this switch.
    w->tabPane()->setSelectedIndex(0);
    ASSERT_EQ(w->tabPane()->SelectedIndex(), 0);

    const QString source = w->ScintillaControlMBS1()->documentText();
    // The paragraph is split around the form: the first half keeps the id and the second is a
    // plain paragraph, so the id is not doubled. The head has to match character for character,
    // its CRLF line ends and indentation included.
    EXPECT_TRUE(source.startsWith(head + QStringLiteral("<body>\r\n<p id=\"p\">\u00e9\u20ac\U0001F600 before </p>")))
        << source.toStdString();
    EXPECT_TRUE(source.endsWith(QStringLiteral("<p>after</p>\r\n</body>\r\n</html>\r\n"))) << source.toStdString();
    EXPECT_EQ(source.count(QStringLiteral("<form")), 1);
    EXPECT_EQ(source.count(QStringLiteral("</form>")), 1);
    const QString form = source.mid(source.indexOf(QStringLiteral("<form")));
    // The form's empty action leaves no action attribute in the tag, which therefore begins with
    // method.
    EXPECT_TRUE(form.startsWith(QStringLiteral("<form method=\"GET\" autocomplete=\"off\" novalidate")))
        << form.toStdString();
    for (const char *part :
         {"<legend>Radio Options:</legend>", "value=\"option2\"", "type=\"submit\"", "id=\"textfield\""})
        EXPECT_LT(form.indexOf(QLatin1String(part)), form.indexOf(QStringLiteral("</form>"))) << part;
    EXPECT_FALSE(source.contains(QStringLiteral("<p></p>")));
    EXPECT_FALSE(source.contains(QStringLiteral("&nbsp;")));
}

TEST_F(FormWebTest, SourceFormInARealPage)
{
    const QString page =
        QString::fromUtf8(testsupport::readBytes(testsupport::corpusPath(QStringLiteral("rust-book-print.html"))));
    w = &openSavedWindow(page);
    view = w->HTMLViewerWYSIWYG();
    w->tabPane()->setSelectedIndex(1);
    ASSERT_TRUE(view->waitForLoad());
    // The page may bring forms and empty paragraphs of its own, so both are counted beforehand and
    // only the change is checked.
    const int formsBefore = eval(QStringLiteral("return String(document.forms.length);")).toInt();
    const int emptyBefore = emptyParagraphs();
    place(QStringLiteral("caret('main', 'assumes', 0)"));
    prompts->expectDialog<FormRequest>(FormResult(kEmailForm));
    w->invokeHandler(QStringLiteral("btnForm_Pressed"));

    EXPECT_EQ(eval(QStringLiteral("return String(document.forms.length);")).toInt(), formsBefore + 1);
    // The form is picked out by its enctype attribute. getAttribute returns the unescaped value,
    // so the action must equal the original text. The two elements are the email field and the
    // submit button. The neighbours' text is cut to nine and seven characters, the lengths of "the
    // text " and "assumes", to show that the form stands exactly at the caret.
    EXPECT_EQ(
        eval(QStringLiteral("var f = document.querySelector('form[enctype]');"
                            "return [f.getAttribute('action'), f.elements.length, f.querySelector('label').textContent,"
                            " f.previousElementSibling.textContent.slice(-9), "
                            " f.nextElementSibling.textContent.slice(0, 7)].join('|');")),
        QStringLiteral("it's \"x\" & y.php|2|Email:|the text |assumes"));
    EXPECT_EQ(emptyParagraphs(), emptyBefore);
    EXPECT_TRUE(dirty());
}

} // namespace
