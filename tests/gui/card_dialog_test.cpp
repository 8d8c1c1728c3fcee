// The Create Card dialog and the Card command: its defaults and keys, the live preview, the copy to the
// clipboard and what cancelling leaves.

#include "app/win_main.h"
#include "dialogs/card/card_commands.h"
#include "dialogs/card/card_dialog.h"
#include "platform/custom_button.h"
#include "platform/source_editor.h"
#include "platform/tab_bar.h"
#include "support/dialog_keys.h"
#include "support/window_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace {

using testsupport::ScriptedPrompts;
using testsupport::WindowTest;

// The whole confirmation, compared exactly by the two tests that copy successfully and check the
// message; its paragraph break is CR LF, so a bare LF in the message would fail them.
const QString kCopied = QStringLiteral("Card HTML copied to clipboard!\r\n\r\n"
                                       "Position your cursor where you want the card and paste with Cmd+V.");

// The markup as the preview area shows it: one line per line of the card (the area keeps no CR).
QString asShown(QString html)
{
    // The parameter is a copy because replace() works in place; the caller's markup keeps its CR
    // LF. "one\r\ntwo" comes back as "one\ntwo".
    return html.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// Scripted prompts that also note whether the dialog was still shown when a message came, and can hand
// the clipboard on to the real one.
class CardPrompts : public ScriptedPrompts {
public:
    // Not owned. Set it before the dialog can send a message: while it is null, a message is noted
    // as false, the same as for a hidden dialog.
    QWidget *dialog = nullptr;
    // One entry a message, in the order they came, so the length also tells how many there were.
    QList<bool> dialogShownAtMessage;
    bool realClipboard = false;

    void message(const QString &text) override
    {
        // Noted before the message is passed on, so the entry holds the dialog's state at the
        // moment the message arrived.
        dialogShownAtMessage << (dialog && dialog->isVisible());
        ScriptedPrompts::message(text);
    }
    bool setClipboardText(const QString &text) override
    {
        // With realClipboard set, the scripted base is not called at all, so its clipboard text
        // and clipboardRefuses play no part.
        return realClipboard ? QtPrompts().setClipboardText(text) : ScriptedPrompts::setClipboardText(text);
    }
};

// Tests of the dialog alone, without a main window. Each test gets fresh prompts in SetUp, and
// TearDown puts the earlier ones back.
class CardDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto p = std::make_unique<CardPrompts>();
        // The plain pointer is taken before the move below hands ownership to Prompts; the tests
        // script and read the prompts through it.
        prompts = p.get();
        previous = Prompts::install(std::move(p));
    }
    void TearDown() override
    {
        // An announced message that did not come fails the test here. This has to be read before
        // the next line: install() there returns the CardPrompts, the result is dropped, and
        // prompts points to nothing from then on.
        EXPECT_EQ(prompts->pendingExpectations(), 0);
        Prompts::install(std::move(previous));
    }
    // A dialog shown as the command shows it (without blocking the test).
    std::unique_ptr<winCardDialog> openDialog()
    {
        auto dialog = std::make_unique<winCardDialog>();
        // Set before show(), so that a message sent at any time after it finds the dialog to look
        // at.
        prompts->dialog = dialog.get();
        dialog->show();
        return dialog;
    }

    // Borrowed from Prompts; valid from SetUp until the install() in TearDown.
    CardPrompts *prompts = nullptr;
    std::unique_ptr<Prompts> previous;
};

TEST_F(CardDialogTest, OpensWithTheDefaultCardAndTheFocusInTheTitle)
{
    winCardDialog dialog;
    // The preview is filled by showing the dialog, not by creating it; the same area is read again
    // after show() below.
    EXPECT_TRUE(dialog.txtPreview()->toPlainText().isEmpty()) << "creating the dialog refreshes nothing";
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Create Card"));
    EXPECT_EQ(dialog.size(), QSize(520, 650));
    EXPECT_EQ(dialog.txtTitle()->placeholderText(), QStringLiteral("Enter card title"));
    EXPECT_EQ(dialog.txtWidth()->text(), QStringLiteral("400px"));
    EXPECT_EQ(dialog.popCardType()->currentText(), QStringLiteral("Basic Card"));
    EXPECT_EQ(dialog.popButtonStyle()->currentText(), QStringLiteral("Primary"));
    // Direct children only, labels and the like included. Adding or removing a control in the
    // dialog changes this number.
    EXPECT_EQ(dialog.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).size(), 23);

    dialog.show();
    const QString preview = dialog.txtPreview()->toPlainText();
    // Counted in UTF-16 units with CR LF line ends; the preview's text is shorter by one for each
    // line end. Any change to the default markup shows up here first.
    EXPECT_EQ(dialog.BuildCardHTML().size(), 476);
    EXPECT_EQ(preview, asShown(dialog.BuildCardHTML()));
    EXPECT_TRUE(preview.contains(QStringLiteral(">Card Title</h3>")));
    // Asked of the dialog rather than the application, so the answer does not depend on the window
    // system making the dialog the active window.
    EXPECT_EQ(dialog.focusWidget(), dialog.txtTitle());
    EXPECT_FALSE(dialog.WasCancelled());
    EXPECT_TRUE(dialog.txtPreview()->isReadOnly());
    // Tab reaches the button, but a click on it does not take the focus out of a field.
    EXPECT_EQ(dialog.btnCopyToClipboard()->focusPolicy(), Qt::TabFocus);
}

TEST_F(CardDialogTest, FinishedWithKeysOnly)
{
    using testsupport::pressKey;
    using testsupport::typeKeys;
    // Tab visits every input in the order of the rows, the preview, then the buttons; Return in a one-line
    // field copies, as the dialog's OK.
    auto dialog = openDialog();
    // The cycle starts at the title and ends at btnUpdatePreview. The key presses below count on
    // these steps, so a change of order has to be followed there too.
    EXPECT_EQ(testsupport::tabCycle(*dialog),
              (QStringList{"txtTitle", "txtSubtitle", "txtContent", "txtImageURL", "popCardType", "txtWidth",
                           "txtButtonText", "txtButtonURL", "popButtonStyle", "txtPreview", "btnCopyToClipboard",
                           "btnCancel", "btnUpdatePreview"}));
    typeKeys(*dialog, QStringLiteral("Plans"));
    pressKey(*dialog, Qt::Key_Tab);
    // The second Tab passes the subtitle, which stays empty, and lands in the content area.
    pressKey(*dialog, Qt::Key_Tab);
    typeKeys(*dialog, QStringLiteral("one"));
    pressKey(*dialog, Qt::Key_Return); // a new line in the content area
    EXPECT_TRUE(dialog->isVisible());
    typeKeys(*dialog, QStringLiteral("two"));
    pressKey(*dialog, Qt::Key_Tab);
    // From the content area, over the image URL, to popCardType.
    pressKey(*dialog, Qt::Key_Tab);
    pressKey(*dialog, Qt::Key_Down); // Info Card
    // The expectation comes before the key, because Return copies and sends the message before
    // pressKey() comes back.
    prompts->expect(QStringLiteral("message"));
    pressKey(*dialog, Qt::Key_Return);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(prompts->clipboard.contains(QStringLiteral(">Plans</h3>")));
    // The line break typed as Return in the content area is a plain LF there; the markup gives it
    // as CR LF.
    EXPECT_TRUE(prompts->clipboard.contains(QStringLiteral(">one\r\ntwo</p>")));
    EXPECT_TRUE(prompts->clipboard.contains(QStringLiteral("#ebf8ff"))) << "Info Card";

    // Return on a focused button presses that button: Update Preview stays, Cancel closes.
    dialog = openDialog();
    // The focus starts in the title, the first stop, so one step back wraps round to the last one.
    pressKey(*dialog, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(testsupport::focusName(*dialog), QStringLiteral("btnUpdatePreview"));
    // A text the card cannot produce, so a match afterwards proves that the press rebuilt the
    // preview.
    dialog->txtPreview()->setPlainText(QStringLiteral("stale"));
    pressKey(*dialog, Qt::Key_Return);
    EXPECT_EQ(dialog->txtPreview()->toPlainText(), asShown(dialog->BuildCardHTML()));
    EXPECT_TRUE(dialog->isVisible());
    // One more step back from btnUpdatePreview is btnCancel.
    pressKey(*dialog, Qt::Key_Tab, Qt::ShiftModifier);
    pressKey(*dialog, Qt::Key_Return);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(dialog->WasCancelled());
    // Escape closes it too, copying nothing.
    dialog = openDialog();
    pressKey(*dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

TEST_F(CardDialogTest, EveryInputRefreshesThePreview)
{
    const auto dialog = openDialog();
    QPlainTextEdit *preview = dialog->txtPreview();
    const QString stale = QStringLiteral("stale");
    // The two popups are missing here because they are changed by index, not by typing; they have
    // their own loop below.
    const QList<QWidget *> inputs = {dialog->txtTitle(),    dialog->txtSubtitle(), dialog->txtContent(),
                                     dialog->txtImageURL(), dialog->txtWidth(),    dialog->txtButtonText(),
                                     dialog->txtButtonURL()};
    for (QWidget *input : inputs) {
        // Without the stale text, a key that refreshed nothing could pass wherever the markup
        // happens to stay the same.
        preview->setPlainText(stale);
        QTest::keyClick(input, Qt::Key_A);
        EXPECT_EQ(preview->toPlainText(), asShown(dialog->BuildCardHTML())) << input->objectName().toStdString();
        preview->setPlainText(stale);
        // Takes the typed letter out again, so each field is back as it was before the next one is
        // tried.
        QTest::keyClick(input, Qt::Key_Backspace);
        EXPECT_EQ(preview->toPlainText(), asShown(dialog->BuildCardHTML())) << input->objectName().toStdString();
    }
    // Gives the card a button, so that the button's colours can be looked for in the markup below.
    dialog->txtButtonText()->setText(QStringLiteral("Go"));
    dialog->txtButtonURL()->setText(QStringLiteral("/go"));
    for (QComboBox *popup : {dialog->popCardType(), dialog->popButtonStyle()}) {
        preview->setPlainText(stale);
        // Qt signals only a real change of index, so this must differ from the entry selected at
        // the start. The two colours checked after the loop belong to the entries at index 3.
        popup->setCurrentIndex(3);
        EXPECT_EQ(preview->toPlainText(), asShown(dialog->BuildCardHTML())) << popup->objectName().toStdString();
    }
    EXPECT_TRUE(preview->toPlainText().contains(QStringLiteral("#f0fff4")));
    EXPECT_TRUE(preview->toPlainText().contains(QStringLiteral("background: #e53e3e; color: white")));

    // Update Preview with nothing changed gives the same text; after a stale text, the card again.
    const QString current = preview->toPlainText();
    dialog->btnUpdatePreview()->click();
    EXPECT_EQ(preview->toPlainText(), current);
    preview->setPlainText(stale);
    dialog->btnUpdatePreview()->click();
    EXPECT_EQ(preview->toPlainText(), current);
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(CardDialogTest, ReadsTheFieldsAsTyped)
{
    const auto dialog = openDialog();
    dialog->txtTitle()->insert(QStringLiteral("  é€😀 ")); // as typed through an input method
    dialog->txtContent()->setFocus();
    QTest::keyClicks(dialog->txtContent(), QStringLiteral("one"));
    QTest::keyClick(dialog->txtContent(), Qt::Key_Return);
    QTest::keyClicks(dialog->txtContent(), QStringLiteral("two"));
    QTest::keyClicks(dialog->txtImageURL(), QStringLiteral("a\"b.png"));
    dialog->txtWidth()->clear();
    const QString preview = dialog->txtPreview()->toPlainText();
    EXPECT_EQ(preview, asShown(dialog->BuildCardHTML()));
    // The two spaces before the title and the one after it are trimmed, while the characters
    // beyond ASCII, one of them a surrogate pair, stay as they are.
    EXPECT_TRUE(preview.contains(QStringLiteral("\">é€😀</h3>\n")));
    EXPECT_TRUE(dialog->BuildCardHTML().contains(QStringLiteral("\">one\r\ntwo</p>\r\n")))
        << "a new line in the content is CR LF";
    // The quote typed in a"b.png is escaped; as it stands it would end the src attribute after the
    // a.
    EXPECT_TRUE(preview.contains(QStringLiteral("<img src=\"a&quot;b.png\" ")));
    EXPECT_TRUE(preview.contains(QStringLiteral("max-width: 400px;"))) << "an empty width is the default";

    // Tab leaves the content area instead of going into the text.
    dialog->txtContent()->setFocus();
    QTest::keyClick(dialog->txtContent(), Qt::Key_Tab);
    EXPECT_FALSE(dialog->txtContent()->toPlainText().contains(QLatin1Char('\t')));
    EXPECT_EQ(dialog->focusWidget(), dialog->txtImageURL());
}

TEST_F(CardDialogTest, CopyPutsTheCardOnTheClipboardClosesThenConfirms)
{
    const auto dialog = openDialog();
    QTest::keyClicks(dialog->txtTitle(), QStringLiteral("Plans"));
    // Taken before the click, as the text that the copy has to match.
    const QString html = dialog->BuildCardHTML();
    prompts->expect(QStringLiteral("message"));
    dialog->btnCopyToClipboard()->click();
    EXPECT_EQ(prompts->clipboard, html);
    EXPECT_TRUE(prompts->clipboard.contains(QStringLiteral("\r\n<!-- CARD START -->\r\n")));
    EXPECT_EQ(prompts->messages(), QStringList{kCopied});
    // Exactly one entry, and it is false: a single message came, after the dialog was hidden.
    EXPECT_EQ(prompts->dialogShownAtMessage, QList<bool>{false}) << "the dialog is gone before the message";
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(dialog->WasCancelled());
}

TEST_F(CardDialogTest, RefusedCopyIsReportedAndTheDialogStays)
{
    const auto dialog = openDialog();
    prompts->clipboard = QStringLiteral("before");
    // The scripted clipboard now turns the text down, which the dialog has to notice from the
    // result of the call.
    prompts->clipboardRefuses = true;
    prompts->expect(QStringLiteral("message"));
    dialog->btnCopyToClipboard()->click();
    EXPECT_EQ(prompts->messages(),
              QStringList{QStringLiteral("Error copying to clipboard: the clipboard did not take the card's text.")});
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(prompts->clipboard, QStringLiteral("before"));

    // Once the clipboard takes it, the same dialog copies.
    prompts->clipboardRefuses = false;
    // Each message needs an expectation of its own; the one above was used up by the error, this
    // one is for the confirmation.
    prompts->expect(QStringLiteral("message"));
    dialog->btnCopyToClipboard()->click();
    EXPECT_EQ(prompts->clipboard, dialog->BuildCardHTML());
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(CardDialogTest, CancelAndTheCloseBoxCopyNothing)
{
    prompts->clipboard = QStringLiteral("before");
    auto dialog = openDialog();
    dialog->btnCancel()->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_TRUE(dialog->WasCancelled());

    dialog = openDialog();
    EXPECT_TRUE(dialog->close());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    // Only the Cancel button sets this flag here; the close box leaves it false. Code that must
    // know whether the card was copied should go by result(), which is Rejected in both cases.
    EXPECT_FALSE(dialog->WasCancelled());
    // The marker was set once, before the first dialog, so this covers both ways of closing.
    EXPECT_EQ(prompts->clipboard, QStringLiteral("before"));
    EXPECT_TRUE(prompts->shown().isEmpty());
}

TEST_F(WindowTest, CardCommandOpensTheDialogOnlyOnTheEditTab)
{
    winMain &w = openSavedWindow(QStringLiteral("<p>page</p>"));
    const QString before = w.sourceEditor().documentText();
    prompts->clipboard = QStringLiteral("before");

    // The scripted answer has to be in place before the click, which asks for the dialog at once.
    prompts->expectDialogCancelled<CardRequest>();
    w.requiredControl<CustomButton>(QStringLiteral("btnCard")).click();
    EXPECT_EQ(prompts->dialogRequests<CardRequest>().size(), 1);

    // Tab 0 is the HTML Edit tab; these are the other two.
    for (int tab : {1, 2}) {
        w.tabPane()->setSelectedIndex(tab);
        prompts->expect(QStringLiteral("message"));
        // Called directly, not through btnCard, so it is the command's own check of the tab that
        // is tested.
        InsertSimpleCard(w);
        EXPECT_EQ(prompts->messages().last(), QStringLiteral("Card insertion is only available in the HTML Edit tab."));
    }
    // Still the one request from the button: the command refuses before it asks for a dialog.
    EXPECT_EQ(prompts->dialogRequests<CardRequest>().size(), 1);
    EXPECT_EQ(prompts->clipboard, QStringLiteral("before"));
    w.tabPane()->setSelectedIndex(0);
    EXPECT_EQ(w.sourceEditor().documentText(), before);
}

TEST_F(WindowTest, CopiedCardPastesIntoTheEditorThroughTheRealClipboard)
{
    winMain &w = openSavedWindow(QStringLiteral("<body>\n</body>\n"));
    auto cardPrompts = std::make_unique<CardPrompts>();
    CardPrompts *p = cardPrompts.get();
    p->realClipboard = true;
    // The window's own scripted prompts come back when the test ends, however it ends.
    struct Restore {
        std::unique_ptr<Prompts> saved;
        // Runs after the dialog below is destroyed, since locals go in reverse order; the dialog
        // therefore has its prompts for as long as it lives. The CardPrompts end here, and p with
        // them.
        ~Restore() { Prompts::install(std::move(saved)); }
    } restore{Prompts::install(std::move(cardPrompts))};

    winCardDialog dialog(&w);
    // Set by hand, because openDialog() belongs to the other fixture.
    p->dialog = &dialog;
    dialog.show();
    QTest::keyClicks(dialog.txtTitle(), QStringLiteral("Pasted"));
    const QString html = dialog.BuildCardHTML();
    p->expect(QStringLiteral("message"));
    dialog.btnCopyToClipboard()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), html) << "CR LF kept on the clipboard";
    EXPECT_EQ(p->messages(), QStringList{kCopied});
    EXPECT_EQ(w.sourceEditor().documentText(), QStringLiteral("<body>\n</body>\n")) << "the copy inserts nothing";

    // "<body>\n" is seven characters, so index 7 is the start of the second line; equal ends make
    // a caret with nothing selected, and the paste replaces nothing.
    w.sourceEditor().setSelectionByIndex(7, 7);
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("EditPaste")));
    const QString text = w.sourceEditor().documentText();
    // Either form of line end is accepted, as the document itself uses LF and the clipboard holds
    // CR LF.
    EXPECT_TRUE(text.contains(html)
                || text.contains(QString(html).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(">Pasted</h3>")));
    // Checked here because these prompts are the test's own, not the ones the fixture installed.
    EXPECT_EQ(p->pendingExpectations(), 0);
}

} // namespace
