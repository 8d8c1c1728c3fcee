// The source toolbar's buttons and popups on a real editor: each command as one undo step, the heading and
// font popups, the wheel, the colour, blockquote, section and background commands.

#include "dialogs/input/input_dialog.h"
#include "document/new_document.h"
#include "platform/source_editor.h"
#include "source/commands/source_commands.h"
#include "support/marked_editor.h"
#include "support/window_fixture.h"

#include <QComboBox>

namespace {

// Loads marked text into a real source editor, runs a toolbar handler by name or a popup row, and
// compares the marked text that comes back. In those strings | is the caret and [ ] the selection,
// so one comparison covers both the text and where the caret ends up. Each test calls open()
// first, because it sets the win pointer that popup() and the handler calls go through. Answers to
// the questions a command asks are scripted through prompts before the command runs, and prompts
// keeps what was shown for later checks.
class SourceToolbar : public testsupport::MarkedEditorTest {
protected:
    // Stores the window in win as well as returning its editor, so it has to run before popup() or
    // a handler call, which both use win.
    SourceEditor &open()
    {
        winMain &w = openWindow();
        win = &w;
        return *w.ScintillaControlMBS1();
    }

    // The popup as the layout makes it; a stand-in with the same rows while the window has none.
    QComboBox *popup(const QString &name, const QStringList &rows)
    {
        if (auto *p = win->controlAs<QComboBox>(name))
            return p;
        auto *p = new QComboBox(win);
        p->setObjectName(name);
        // Filling an empty combo box moves its index from -1 to 0. Here that happens before the
        // popup is handed to addControl().
        p->addItems(rows);
        win->addControl(p);
        return p;
    }

    // Chooses a row as the user does, from the popup's open list.
    void choose(QComboBox *p, int row) { ASSERT_TRUE(testsupport::chooseFromList(p, row)); }
};

// Every case starts from the same text with the same word selected. The é and 😀 ahead of it take
// two and four bytes in UTF-8 but one and two units in a QString, so an offset counted in the
// wrong unit would misplace the tags or the caret.
TEST_F(SourceToolbar, EachButtonChangesTheSelectionAsOneUndoStep)
{
    open();
    const struct {
        const char *button;
        // The selection is collapsed in each result: the caret stands right before the word, after
        // whatever was put in. btnParagraph is the removal among these cases, since the word
        // already sits in a p element, while btnBR and btnHR put a single tag ahead of the word.
        const char *expected;
    } cases[] = {
        {"btnBold", "é😀<p><strong>|wörd</strong></p>\r\n"},
        {"btnItalic", "é😀<p><em>|wörd</em></p>\r\n"},
        {"btnUnderline", "é😀<p><u>|wörd</u></p>\r\n"},
        {"btnStrikethrough", "é😀<p><s>|wörd</s></p>\r\n"},
        {"btnSuperscript", "é😀<p><sup>|wörd</sup></p>\r\n"},
        {"btnSubscript", "é😀<p><sub>|wörd</sub></p>\r\n"},
        {"btnParagraph", "é😀|wörd\r\n"},
        {"btnDiv", "é😀<p><div>|wörd</div></p>\r\n"},
        {"btnSpan", "é😀<p><span>|wörd</span></p>\r\n"},
        {"btnBR", "é😀<p><br>|wörd</p>\r\n"},
        {"btnHR", "é😀<p><hr>|wörd</p>\r\n"},
        {"btnIndent", "é😀<p><blockquote>|wörd</blockquote></p>\r\n"},
        {"btnAlignLeft", "é😀<p><div style=\"text-align: left\">|wörd</div></p>\r\n"},
        {"btnAlignCenter", "é😀<p><div style=\"text-align: center\">|wörd</div></p>\r\n"},
        {"btnAlignRight", "é😀<p><div style=\"text-align: right\">|wörd</div></p>\r\n"},
        {"btnAlignJustify", "é😀<p><div style=\"text-align: justify\">|wörd</div></p>\r\n"},
    };
    const QString start = QStringLiteral("é😀<p>[wörd]</p>\r\n");
    int changes = 0;
    QObject::connect(&editor(), &QsciScintilla::textChanged, [&changes] { ++changes; });
    for (const auto &c : cases) {
        load(start);
        // The plain text without marks, kept because the undo check below compares text and leaves
        // the selection aside.
        const QString original = editor().documentText();
        // Loading and undoing change the text too, so the count restarts here and covers the press
        // alone.
        changes = 0;
        // A handler is named after its control, so btnBold gives btnBold_Pressed. A name that
        // finds no handler ends the test here instead of comparing text no command has touched.
        ASSERT_TRUE(win->invokeHandler(QString::fromLatin1(c.button) + QStringLiteral("_Pressed"))) << c.button;
        EXPECT_EQ(state(), QString::fromUtf8(c.expected)) << c.button;
        EXPECT_EQ(changes, 1) << c.button << ": the editor's listeners hear of the change once";
        // A single undo has to bring the loaded text back. A command that wrote its opening and
        // closing tags as separate steps would leave one of them behind.
        editor().undo();
        EXPECT_EQ(editor().documentText(), original) << c.button << ": one undo step";
    }

    // A button pressed again on its result takes its markup off.
    load(QStringLiteral("é😀<p><div style=\"text-align: left\">[wörd]</div></p>"));
    // The selection holds just the word. The div tags around it lie outside the selection and
    // still go, while the outer p stays.
    win->invokeHandler(QStringLiteral("btnAlignLeft_Pressed"));
    EXPECT_EQ(state(), QStringLiteral("é😀<p>|wörd</p>"));
    load(QStringLiteral("é😀<blockquote>\r\nw|ö\r\n</blockquote>"));
    // With no selection, a caret inside the blockquote is enough. Only the tags are removed: the
    // line breaks next to them stay, and the caret moves to where the opening tag stood.
    win->invokeHandler(QStringLiteral("btnOutdent_Pressed"));
    EXPECT_EQ(state(), QStringLiteral("é😀|\r\nwö\r\n"));
}

// Two commands run on the same loaded text with no reload between them, so the undo steps must
// come back in reverse order and must not merge.
TEST_F(SourceToolbar, SuccessiveCommandsUndoOneAtATime)
{
    open();
    load(QStringLiteral("€ [text] €"));
    win->invokeHandler(QStringLiteral("btnBold_Pressed"));
    const QString bold = editor().documentText();
    // Positions count QString units, where € is one. The opening tag therefore starts at 2, and
    // the last > is at 22, so the selection ends at 23 and takes in both strong tags.
    editor().setSelectionByIndex(2, static_cast<int>(bold.lastIndexOf(u'>') + 1)); // the whole bold run
    win->invokeHandler(QStringLiteral("btnItalic_Pressed"));
    EXPECT_EQ(state(), QStringLiteral("€ <em>|<strong>text</strong></em> €"));
    // The first undo removes the em pair alone and leaves the bold text as it was saved. The
    // second removes the strong pair.
    editor().undo();
    EXPECT_EQ(editor().documentText(), bold);
    editor().undo();
    EXPECT_EQ(editor().documentText(), QStringLiteral("€ text €"));
}

// The popup works as a menu: row 0 is its title, row 1 removes a heading, and level n is on row n
// + 1, so H4 is row 5.
TEST_F(SourceToolbar, HeadingPopupRunsOneCommandAndShowsItsTitleAgain)
{
    open();
    QComboBox *headings =
        popup(QStringLiteral("popHeading"),
              {QStringLiteral("Heading"), QStringLiteral("None"), QStringLiteral("H1"), QStringLiteral("H2"),
               QStringLiteral("H3"), QStringLiteral("H4"), QStringLiteral("H5"), QStringLiteral("H6")});
    load(QStringLiteral("😀 [Title]"));
    choose(headings, 5); // H4
    EXPECT_EQ(state(), QStringLiteral("😀 <h4>|Title</h4>"));
    // After the command the popup is back on its title row and the updating flag is down again.
    EXPECT_EQ(headings->currentIndex(), 0);
    EXPECT_FALSE(win->updatingPopupSelection());

    // Here the selection includes the heading tags themselves, unlike the button cases where it
    // held the content alone.
    load(QStringLiteral("😀 [<h4>Title</h4>]"));
    choose(headings, 1); // None
    EXPECT_EQ(state(), QStringLiteral("😀 |Title"));

    // The title row, and no row at all, run nothing.
    for (int row : {0, -1}) {
        load(QStringLiteral("😀 [Title]"));
        // The handler is called directly, because -1 is the combo box's index for no current row
        // and cannot be picked from an open list.
        win->invokeHandler(QStringLiteral("popHeading_SelectionChanged"), row);
        // The brackets in the expected text matter: the selection has to survive, whereas choosing
        // "None" below collapses it even when the text stays the same.
        EXPECT_EQ(state(), QStringLiteral("😀 [Title]")) << row;
    }
    // "None" on a selection that is no heading changes no text; the selection still collapses.
    load(QStringLiteral("a[bc]"));
    choose(headings, 1);
    EXPECT_EQ(state(), QStringLiteral("a|bc"));
}

// The size steps build on each other without a reload, since each uses the caret the one before
// left behind. The family cases each load their own text.
TEST_F(SourceToolbar, FontPopupsSetAndRemoveStyleSpans)
{
    open();
    QComboBox *sizes =
        popup(QStringLiteral("popFontSize"),
              {QStringLiteral("Size"), QStringLiteral("None"), QStringLiteral("10px"), QStringLiteral("12px"),
               QStringLiteral("14px"), QStringLiteral("16px"), QStringLiteral("18px"), QStringLiteral("20px"),
               QStringLiteral("24px"), QStringLiteral("28px"), QStringLiteral("32px")});
    QComboBox *fonts = popup(QStringLiteral("popFontFamily"),
                             {QStringLiteral("Font Family"), QStringLiteral("None"),
                              QStringLiteral("Arial (Sans-serif)"), QStringLiteral("Helvetica (Sans-serif)"),
                              QStringLiteral("Times New Roman (Serif)"), QStringLiteral("Georgia (Serif)"),
                              QStringLiteral("Courier New (Monospace)"), QStringLiteral("Verdana (Sans-serif)"),
                              QStringLiteral("Tahoma (Sans-serif)"), QStringLiteral("Trebuchet MS (Sans-serif)"),
                              QStringLiteral("Impact (Display)"), QStringLiteral("Comic Sans MS (Casual)"),
                              QStringLiteral("Lucida Console (Monospace)"), QStringLiteral("Palatino (Serif)")});

    load(QStringLiteral("é [big] é"));
    // The row is looked up by its text, so the test does not depend on where 24px stands in the
    // list.
    choose(sizes, sizes->findText(QStringLiteral("24px")));
    EXPECT_EQ(state(), QStringLiteral("é <span style=\"font-size: 24px\">|big</span> é"));
    EXPECT_EQ(sizes->currentIndex(), 0);
    // The caret was left just inside the new span, which is how "None" finds it with nothing
    // selected.
    choose(sizes, 1); // None: the span around the caret goes
    EXPECT_EQ(state(), QStringLiteral("é |big é"));
    choose(sizes, 1); // None again: nothing around, nothing changes
    EXPECT_EQ(state(), QStringLiteral("é |big é"));
    // Row 0 is the title, so the handler has to return without touching text or caret.
    win->invokeHandler(QStringLiteral("popFontSize_SelectionChanged"), 0);
    EXPECT_EQ(state(), QStringLiteral("é |big é"));

    // A row's text is a label, and its part in brackets is not written. The style gets a list of
    // fallbacks instead: "Impact (Display)" becomes "Impact, Arial Black, sans-serif". Names that
    // are quoted use single quotes, because the style attribute is itself in double quotes.
    const struct {
        const char *row;
        const char *stack;
    } cases[] = {
        {"Times New Roman (Serif)", "'Times New Roman', Times, serif"},
        {"Impact (Display)", "Impact, Arial Black, sans-serif"},
        {"Palatino (Serif)", "Palatino, 'Palatino Linotype', serif"},
    };
    for (const auto &c : cases) {
        load(QStringLiteral("😀[x]"));
        choose(fonts, fonts->findText(QString::fromUtf8(c.row)));
        EXPECT_EQ(state(), QStringLiteral("😀<span style=\"font-family: %1\">|x</span>").arg(QString::fromUtf8(c.stack)))
            << c.row;
        EXPECT_EQ(fonts->currentIndex(), 0);
    }
}

TEST_F(SourceToolbar, TheWheelOverAPopupRunsNoCommand)
{
    open();
    // The wheel would step the size popup from its title row to "None", which removes the span at the caret.
    load(QStringLiteral("é <span style=\"font-size: 24px\">b|ig</span> é"));
    // The marked state is saved rather than the bare text, so a moved caret would fail the
    // comparison as well.
    const QString before = state();
    // If the popup followed the wheel, its rows would go 1, 2 and back to 1. The turns do not
    // cancel out, so a step could not hide behind an equal one in the other direction.
    for (int delta : {-120, -120, 120})
        testsupport::wheelOver(win->popFontSize(), delta);
    EXPECT_EQ(state(), before);
    EXPECT_EQ(win->popFontSize()->currentIndex(), 0);

    // No popup of either toolbar runs its handler for the wheel.
    QStringList ran;
    const QStringList popups = {QStringLiteral("popHeading"),         QStringLiteral("popFontSize"),
                                QStringLiteral("popFontFamily"),      QStringLiteral("popWYSIWYGHeading"),
                                QStringLiteral("popWYSIWYGFontSize"), QStringLiteral("popWYSIWYGFontFamily")};
    // Registers a recorder under each popup's handler name. The name is captured by value because
    // the loop variable is gone when the handler runs, and ran by reference so that all recorders
    // share one list.
    for (const QString &name : popups)
        win->setHandler(name + QStringLiteral("_SelectionChanged"), [&ran, name] { ran << name; });
    for (const QString &name : popups) {
        QComboBox *p = win->controlAs<QComboBox>(name);
        ASSERT_NE(p, nullptr) << name.toStdString();
        // A popup that followed these turns would go 1, 2, 1, 0 and then stop at the top, back on
        // row 0. The index check alone would miss that, so the empty list after the loop is what
        // proves no step ran.
        for (int delta : {-120, -120, 120, 120, 120})
            testsupport::wheelOver(p, delta);
        EXPECT_EQ(p->currentIndex(), 0) << name.toStdString();
    }
    EXPECT_EQ(ran, QStringList());

    // A row chosen from the open list still runs the handler, once.
    ASSERT_TRUE(testsupport::chooseFromList(win->popWYSIWYGFontSize(), 3));
    // This also shows that the recorders do work, which gives the empty list above its meaning.
    EXPECT_EQ(ran, QStringList{QStringLiteral("popWYSIWYGFontSize")});
}

// The button toggles: with the caret or selection in a text colour span it removes the span,
// otherwise it opens the picker and writes the answer.
TEST_F(SourceToolbar, ColourButtonAsksForAColourOrRemovesOne)
{
    open();
    load(QStringLiteral("é [red] é"));
    prompts->expect(QStringLiteral("color"), QColor(0, 10, 255));
    win->invokeHandler(QStringLiteral("btnColor_Pressed"));
    // Each channel is written as two upper-case hex digits, so 0, 10 and 255 give 00, 0A and FF.
    // Without the padding the 10 would shorten the value.
    EXPECT_EQ(state(), QStringLiteral("é <span style=\"color: #000AFF\">|red</span> é"));
    ASSERT_EQ(prompts->shown().size(), 1);
    EXPECT_EQ(prompts->shown()[0].text, QStringLiteral("Select Text Color"));
    EXPECT_EQ(prompts->shown()[0].request.value<QColor>(), QColor(255, 255, 255)) << "the picker opens on white";

    // Inside a colour span: removed without a picker.
    win->invokeHandler(QStringLiteral("btnColor_Pressed"));
    // The caret was still inside the span from the step before, and no picker answer is scripted
    // for this press.
    EXPECT_EQ(state(), QStringLiteral("é |red é"));

    // A highlight is no text colour: the picker is asked and black is written with all its digits.
    load(QStringLiteral("<span style=\"background-color: yellow\">[hi]</span>"));
    // The property name background-color ends in "color", so a plain search for that word would
    // take the highlight for a text colour and remove it. The expected result keeps the highlight
    // and nests the new span inside it.
    prompts->expect(QStringLiteral("color"), QColor(0, 0, 0));
    win->invokeHandler(QStringLiteral("btnColor_Pressed"));
    EXPECT_EQ(
        state(),
        QStringLiteral("<span style=\"background-color: yellow\"><span style=\"color: #000000\">|hi</span></span>"));

    load(QStringLiteral("a[b]c"));
    prompts->expect(QStringLiteral("color"), QVariant()); // cancelled
    win->invokeHandler(QStringLiteral("btnColor_Pressed"));
    // A cancel leaves the selection in place as well as the text.
    EXPECT_EQ(state(), QStringLiteral("a[b]c"));
}

// Both buttons toggle: inside their element they remove it, elsewhere they ask for one line of
// text that becomes an attribute. The first part checks the question itself, the table the
// answers.
TEST_F(SourceToolbar, BlockquoteAndSectionAskForAnAttributeOrRemoveTheElement)
{
    open();
    load(QStringLiteral("é[q]"));
    // This answer holds nothing that needs escaping, so it appears in the cite attribute exactly
    // as given.
    prompts->expectDialog<InputRequest>({.text = QStringLiteral("https://example.org/a?b=1")});
    win->invokeHandler(QStringLiteral("btnBlockquote_Pressed"));
    EXPECT_EQ(state(), QStringLiteral("é<blockquote cite=\"https://example.org/a?b=1\">|q</blockquote>"));
    ASSERT_EQ(prompts->dialogRequests<InputRequest>().size(), 1);
    const InputRequest request = prompts->dialogRequests<InputRequest>().at(0);
    EXPECT_EQ(request.prompt, QStringLiteral("Add citation source? (Optional - leave blank for plain blockquote):"));
    EXPECT_EQ(request.title, QStringLiteral("Blockquote Citation"));
    EXPECT_EQ(request.defaultAnswer, QString());
    EXPECT_TRUE(request.blankAllowed) << "the prompt offers a blank answer: OK takes it";

    // Its content selected, whatever its attributes: removed without a question.
    const int content = editor().selectionStartIndex();
    editor().setSelectionByIndex(content, content + 1);
    win->invokeHandler(QStringLiteral("btnBlockquote_Pressed"));
    EXPECT_EQ(state(), QStringLiteral("é|q"));

    // A blank answer gives the plain element; Cancel inserts nothing.
    const struct {
        const char *handler;
        const char *before;
        const char *answer; // null: cancelled
        // Inside an attribute value &, ", < and > are written as entities. The answer x"
        // onclick="y therefore stays one class value instead of closing the quotes and starting a
        // second attribute.
        const char *expected;
    } cases[] = {
        {"btnBlockquote_Pressed", "é[q]", nullptr, "é[q]"},
        {"btnBlockquote_Pressed", "é[q]", "", "é<blockquote>|q</blockquote>"},
        {"btnBlockquote_Pressed", "é[q]", "  ", "é<blockquote>|q</blockquote>"},
        {"btnBlockquote_Pressed", "é[q]", "a.html?x=1&y=\"2\"",
         "é<blockquote cite=\"a.html?x=1&amp;y=&quot;2&quot;\">|q</blockquote>"},
        {"btnSection_Pressed", "😀|", nullptr, "😀|"},
        {"btnSection_Pressed", "😀|", "", "😀<section>|</section>"},
        {"btnSection_Pressed", "😀|", " ", "😀<section>|</section>"},
        {"btnSection_Pressed", "😀|", "#main", "😀<section id=\"main\">|</section>"},
        {"btnSection_Pressed", "😀|", "#", "😀<section id=\"\">|</section>"},
        {"btnSection_Pressed", "😀|", ".wide dark", "😀<section class=\"wide dark\">|</section>"},
        {"btnSection_Pressed", "😀|", " #x", "😀<section class=\" #x\">|</section>"},
        // What the user typed is the attribute's value, whatever its characters.
        {"btnSection_Pressed", "😀|", "#a\"b<c>", "😀<section id=\"a&quot;b&lt;c&gt;\">|</section>"},
        {"btnSection_Pressed", "😀|", "x\" onclick=\"y", "😀<section class=\"x&quot; onclick=&quot;y\">|</section>"},
    };
    // For a section the first character decides: # makes the rest an id, a dot makes it a class,
    // and other text is a class as a whole. So " #x" starts with a space and becomes the class "
    // #x" with its space kept, though an answer of spaces alone counts as blank. A lone # gives an
    // empty id.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.handler) + " " + (c.answer ? c.answer : "(cancelled)"));
        load(QString::fromUtf8(c.before));
        // An empty string is a real answer, OK with nothing typed, so only a null pointer may lead
        // to the cancel.
        if (c.answer)
            prompts->expectDialog<InputRequest>({.text = QString::fromUtf8(c.answer)});
        else
            prompts->expectDialogCancelled<InputRequest>();
        win->invokeHandler(QString::fromLatin1(c.handler));
        EXPECT_EQ(state(), QString::fromUtf8(c.expected));
    }
    EXPECT_EQ(prompts->dialogRequests<InputRequest>().last().title, QStringLiteral("Section Options"));
    EXPECT_TRUE(prompts->dialogRequests<InputRequest>().last().blankAllowed);
    // The last case left the caret inside its section, and no dialog is scripted here: the second
    // press takes the element off without asking.
    win->invokeHandler(QStringLiteral("btnSection_Pressed"));
    EXPECT_EQ(state(), QStringLiteral("😀|"));
}

// Both buttons edit the CSS of the document, and the order of the declarations decides what shows:
// in CSS the background shorthand resets background-color, so a colour placed before it would have
// no effect.
TEST_F(SourceToolbar, BackgroundClearThenColourShowsTheColour)
{
    open();
    // The template is loaded as it is, without going through the marked text.
    editor().loadDocumentText(NewDocumentTemplate());

    win->invokeHandler(QStringLiteral("btnBGClear_Pressed"));
    EXPECT_EQ(ExtractCSSProperty(*win, QStringLiteral("background")), QStringLiteral("none"));
    EXPECT_EQ(ExtractCSSProperty(*win, QStringLiteral("background-color")), QStringLiteral("transparent"));
    // Saved between the two commands, so that the first undo below can be checked against exactly
    // this state.
    const QString cleared = editor().documentText();

    prompts->expect(QStringLiteral("color"), QColor(0x12, 0x34, 0x56));
    win->invokeHandler(QStringLiteral("btnBGColor_Pressed"));
    EXPECT_EQ(prompts->shown().last().text, QStringLiteral("Select Background Color"));
    const QString text = editor().documentText();
    EXPECT_EQ(ExtractCSSProperty(*win, QStringLiteral("background-color")), QStringLiteral("#123456"));
    // indexOf() gives -1 for text that is not found, so a missing colour declaration fails here
    // too.
    EXPECT_GT(text.indexOf(QStringLiteral("background-color: #123456;")),
              text.indexOf(QStringLiteral("background: none;")))
        << "the colour follows the shorthand that would reset it";

    // A cancelled picker changes nothing.
    prompts->expect(QStringLiteral("color"), QVariant());
    win->invokeHandler(QStringLiteral("btnBGColor_Pressed"));
    EXPECT_EQ(editor().documentText(), text);

    // The cancelled picker must not have added a step, or this undo would not reach the colour.
    editor().undo();
    EXPECT_EQ(editor().documentText(), cleared);
    // BG Clear wrote two properties, and this one undo has to take both back.
    editor().undo();
    EXPECT_EQ(editor().documentText(), NewDocumentTemplate()) << "BG Clear is one undo step";
}

} // namespace
