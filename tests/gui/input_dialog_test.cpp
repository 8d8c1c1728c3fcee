// The input and list dialogs: their answers for every way of closing, focus, keys and layout, and a
// scripted answer of the wrong type.

#include "dialogs/input/input_dialog.h"
#include "dialogs/list/list_dialog.h"
#include "mainwindow/anchoring.h"
#include "platform/custom_button.h"
#include "platform/errors.h"
#include "support/dialog_keys.h"
#include "support/test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using testsupport::QtPromptsInstalled;

// Finds a button by its object name, so renaming the widget breaks these tests. The result is null
// if no child has that name, and the callers use it unchecked.
QPushButton *button(const winInputDialog &d, const char *name)
{
    return d.findChild<QPushButton *>(QLatin1String(name));
}

TEST(InputDialog, AnswersTheTextAsTypedOnlyWhenConfirmedAndNotBlank)
{
    winInputDialog d;
    d.show();
    d.txtInput()->setText(QStringLiteral("   "));
    // click() on a disabled button does nothing, so the dialog stays open. WasCancelled is already
    // true before any ending, and confirming is what clears it.
    button(d, "btnOK")->click();
    EXPECT_TRUE(d.isVisible()) << "a blank answer cannot be confirmed";
    EXPECT_TRUE(d.WasCancelled);

    // The outer spaces are part of the answer: blankness decides whether OK works, but the text
    // itself is not trimmed.
    d.txtInput()->setText(QStringLiteral(" 14 "));
    button(d, "btnOK")->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_FALSE(d.WasCancelled);
    EXPECT_EQ(d.UserInput, QStringLiteral(" 14 "));

    winInputDialog cancelled;
    cancelled.show();
    cancelled.txtInput()->setText(QStringLiteral("20"));
    button(cancelled, "btnCancel")->click();
    EXPECT_FALSE(cancelled.isVisible());
    EXPECT_TRUE(cancelled.WasCancelled);
}

TEST(InputDialog, ShownThroughPromptsWithItsTitlePromptAndDefault)
{
    // The test main registered the dialogs at start-up, as the program does.
    QtPromptsInstalled qt;
    // Read while the dialog is open and compared once it has closed.
    QString title, prompt, shownDefault;
    // The modal dialog runs its own loop: read it and confirm from there.
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<winInputDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        title = d->windowTitle();
        prompt = d->lblPrompt()->text();
        shownDefault = d->txtInput()->text();
        d->txtInput()->setText(QStringLiteral("16"));
        button(*d, "btnOK")->click();
    });
    const std::optional<InputResult> answer = Prompts::showDialog(InputRequest{.prompt = QStringLiteral("Size?"),
                                                                               .title = QStringLiteral("Font Size"),
                                                                               .defaultAnswer = QStringLiteral("12")});
    // Confirmed, so the optional holds a value; the text is the one typed over the default, 16 and
    // not 12.
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->text, QStringLiteral("16"));
    EXPECT_EQ(title, QStringLiteral("Font Size"));
    EXPECT_EQ(prompt, QStringLiteral("Size?"));
    EXPECT_EQ(shownDefault, QStringLiteral("12"));

    // Cancelled: no result at all, which GetInput answers as the empty text.
    QTimer::singleShot(0, [] {
        auto *d = qobject_cast<winInputDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        // Text is entered before the cancel, to prove that it is dropped and not handed back.
        d->txtInput()->setText(QStringLiteral("20"));
        button(*d, "btnCancel")->click();
    });
    EXPECT_EQ(winInputDialog::GetInput(QStringLiteral("Size?"), QStringLiteral("Font Size"), QString()), QString());
}

// Runs act on the open dialog and returns what GetInput answers. The default is always "3", so a
// result of "3" in the tests below means the text was left untouched.
QString inputAfter(const std::function<void(winInputDialog &)> &act)
{
    return testsupport::answerAfter<winInputDialog>(act, [] {
        return winInputDialog::GetInput(QStringLiteral("Number of rows:"), QStringLiteral("Insert Table"),
                                        QStringLiteral("3"));
    });
}

TEST(InputDialog, EveryWayOfClosingAndItsAnswer)
{
    // An empty answer here means cancelled. GetInput cannot tell that from a blank confirmation,
    // which is why blank text must not be confirmable in this form of the prompt.
    const struct {
        const char *name;
        std::function<void(winInputDialog &)> act;
        const char *answer;
    } cases[] = {
        {"OK at once", [](winInputDialog &d) { d.btnOK()->click(); }, "3"},
        {"Return at once", [](winInputDialog &d) { QTest::keyClick(d.txtInput(), Qt::Key_Return); }, "3"},
        {"keypad Enter", [](winInputDialog &d) { QTest::keyClick(d.txtInput(), Qt::Key_Enter); }, "3"},
        {"typing replaces the selected default",
         [](winInputDialog &d) {
             // No clearing is needed: the default is selected on opening, so the first key
             // replaces it. Without the selection, the digit would be added to the "3" instead.
             QTest::keyClicks(d.txtInput(), QStringLiteral("5"));
             QTest::keyClick(d.txtInput(), Qt::Key_Return);
         },
         "5"},
        {"spaces typed stay",
         [](winInputDialog &d) {
             QTest::keyClicks(d.txtInput(), QStringLiteral(" 12 "));
             d.btnOK()->click();
         },
         " 12 "},
        {"Escape after typing",
         [](winInputDialog &d) {
             QTest::keyClicks(d.txtInput(), QStringLiteral("7"));
             QTest::keyClick(d.txtInput(), Qt::Key_Escape);
         },
         ""},
        {"Cancel", [](winInputDialog &d) { d.btnCancel()->click(); }, ""},
        {"close box", [](winInputDialog &d) { d.close(); }, ""},
        {"Return on blank text keeps the dialog open",
         [](winInputDialog &d) {
             // The spaces replace the selected "3" and leave a blank text, which disables OK. The
             // 4 is then added behind them and enables it again, hence the answer of two spaces
             // and a 4.
             QTest::keyClicks(d.txtInput(), QStringLiteral("  "));
             EXPECT_FALSE(d.btnOK()->isEnabled());
             QTest::keyClick(d.txtInput(), Qt::Key_Return);
             EXPECT_TRUE(d.isVisible());
             d.btnOK()->click(); // disabled: nothing
             EXPECT_TRUE(d.isVisible());
             QTest::keyClicks(d.txtInput(), QStringLiteral("4"));
             EXPECT_TRUE(d.btnOK()->isEnabled());
             QTest::keyClick(d.txtInput(), Qt::Key_Return);
         },
         "  4"},
    };
    for (const auto &c : cases) {
        // Names the row in a failure message, since all the cases share the same check.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(inputAfter(c.act), QString::fromLatin1(c.answer));
    }
}

TEST(InputDialog, OpensOverTheActiveWindowWithItsFieldFocusedAndTheDefaultSelected)
{
    QWidget owner;
    owner.resize(800, 600);
    owner.show();
    // The dialog takes the active window as its parent, so one has to be made active before it
    // opens.
    QApplication::setActiveWindow(&owner);
    QWidget *parent = nullptr;
    QSize size;
    QPoint okPos, cancelPos;
    QString selected;
    QWidget *focused = nullptr;
    const QString answer = inputAfter([&](winInputDialog &d) {
        // The values are copied out here because the dialog is open only while this function runs.
        parent = d.parentWidget();
        size = d.size();
        okPos = d.btnOK()->geometry().topLeft();
        cancelPos = d.btnCancel()->geometry().topLeft();
        selected = d.txtInput()->selectedText();
        focused = d.focusWidget();
        // Equal minimum and maximum sizes are what fix the size of the window.
        EXPECT_EQ(d.minimumSize(), d.maximumSize()) << "not resizable";
        // Tab reaches the buttons; a click on one leaves the focus in the field.
        EXPECT_EQ(d.btnOK()->focusPolicy(), Qt::TabFocus);
        EXPECT_EQ(d.btnCancel()->focusPolicy(), Qt::TabFocus);
        EXPECT_FALSE(d.btnOK()->isDefault() || d.btnOK()->autoDefault());
        EXPECT_EQ(d.lblPrompt()->font().pixelSize(), 14);
        EXPECT_FALSE(d.lblPrompt()->font().bold());
        EXPECT_TRUE(d.btnOK()->font().bold());
        d.btnCancel()->click();
    });
    EXPECT_EQ(answer, QString());
    EXPECT_EQ(parent, &owner);
    // Laid out for 350 x 128 but held to its minimum height of 160: the buttons follow the bottom edge.
    EXPECT_EQ(size, QSize(350, 160));
    // The height rose from 128 to 160, so the buttons sit 32 lower than laid out, at 122 instead
    // of 90. Anchored to the top edge they would have stayed at 90.
    EXPECT_EQ(okPos, QPoint(175, 122));
    EXPECT_EQ(cancelPos, QPoint(260, 122));
    EXPECT_EQ(selected, QStringLiteral("3"));
    EXPECT_EQ(focused && focused->objectName() == QLatin1String("txtInput"), true);
}

TEST(InputDialog, AnEmptyDefaultLeavesOkDisabled)
{
    const QString answer = testsupport::answerAfter<winInputDialog>(
        [](winInputDialog &d) {
            EXPECT_FALSE(d.btnOK()->isEnabled());
            // Return has to respect the disabled OK as well; the Escape that follows is what ends
            // the dialog and lets the call return.
            QTest::keyClick(d.txtInput(), Qt::Key_Return);
            EXPECT_TRUE(d.isVisible());
            QTest::keyClick(d.txtInput(), Qt::Key_Escape);
        },
        [] {
            return winInputDialog::GetInput(QStringLiteral("Add id or class?"), QStringLiteral("Section"), QString());
        });
    EXPECT_EQ(answer, QString());
}

// The counterpart of inputAfter for prompts that may be left blank. The optional keeps apart two
// cases that GetInput merges: no value is a cancel, an empty text is a confirmed blank answer.
std::optional<QString> askOptional(const std::function<void(winInputDialog &)> &act)
{
    return testsupport::answerAfter<winInputDialog>(act, [] {
        return winInputDialog::getOptionalInput(
            QStringLiteral("Add id or class? (Optional - leave blank for plain section):"),
            QStringLiteral("Section Options"));
    });
}

TEST(InputDialog, APromptThatOffersABlankAnswerTellsItFromACancel)
{
    using testsupport::pressKey;
    const struct {
        const char *name;
        std::function<void(winInputDialog &)> act;
        // A plain QString() in a row makes an optional that holds an empty text, which does not
        // compare equal to nullopt. The comparison at the end relies on that difference.
        std::optional<QString> answer; // nothing: cancelled
    } cases[] = {
        {"OK at once",
         [](winInputDialog &d) {
             // The field starts empty, and yet OK is enabled: in this form of the prompt a blank
             // text is a valid answer.
             EXPECT_TRUE(d.btnOK()->isEnabled());
             d.btnOK()->click();
         },
         QString()},
        {"Return at once", [](winInputDialog &d) { pressKey(d, Qt::Key_Return); }, QString()},
        {"spaces only, Return",
         [](winInputDialog &d) {
             // Spaces come back as typed and are not reduced to an empty text, so a caller that
             // wants to treat them as blank has to trim them itself.
             testsupport::typeKeys(d, QStringLiteral("  "));
             pressKey(d, Qt::Key_Enter);
         },
         QStringLiteral("  ")},
        {"an answer",
         [](winInputDialog &d) {
             testsupport::typeKeys(d, QStringLiteral("#main"));
             pressKey(d, Qt::Key_Return);
         },
         QStringLiteral("#main")},
        {"Cancel", [](winInputDialog &d) { d.btnCancel()->click(); }, std::nullopt},
        {"Escape", [](winInputDialog &d) { pressKey(d, Qt::Key_Escape); }, std::nullopt},
        {"close box", [](winInputDialog &d) { d.close(); }, std::nullopt},
        {"Tab to Cancel, Return",
         [](winInputDialog &d) {
             // From the field, the first Tab reaches OK and the second Cancel. Return must then
             // press the focused button; if it acted as OK, the case would give an empty text
             // instead of no value.
             pressKey(d, Qt::Key_Tab);
             pressKey(d, Qt::Key_Tab);
             EXPECT_EQ(testsupport::focusName(d), QStringLiteral("btnCancel"));
             pressKey(d, Qt::Key_Return);
         },
         std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(askOptional(c.act), c.answer);
    }
}

TEST(InputDialog, TabGoesFromTheFieldToOkAndCancelAndAFocusedButtonTakesReturnAndSpace)
{
    using testsupport::pressKey;
    QStringList cycle;
    EXPECT_EQ(inputAfter([&](winInputDialog &d) {
                  // The cycle ends back in the field, so the single Tab after it lands on OK.
                  cycle = testsupport::tabCycle(d);
                  pressKey(d, Qt::Key_Tab);
                  // If the key still reached the field, the answer would no longer be the default
                  // "3".
                  testsupport::typeKeys(d, QStringLiteral("7")); // on OK: typing changes nothing
                  pressKey(d, Qt::Key_Space);
              }),
              QStringLiteral("3"));
    EXPECT_EQ(cycle, (QStringList{QStringLiteral("txtInput"), QStringLiteral("btnOK"), QStringLiteral("btnCancel")}));
    // Space on the focused Cancel has to win over the valid default in the field, so the answer is
    // empty although "3" could have been confirmed.
    EXPECT_EQ(inputAfter([](winInputDialog &d) {
                  pressKey(d, Qt::Key_Tab);
                  pressKey(d, Qt::Key_Tab);
                  pressKey(d, Qt::Key_Space);
              }),
              QString());
}

TEST(InputDialog, ALongPromptWrapsAndTheDialogGrowsForIt)
{
    const QString longPrompt = QStringLiteral("Add citation source? (Optional - leave blank for plain blockquote):");
    QSize oneLine, wrapped;
    QRect fieldAtOneLine, fieldWrapped, okWrapped, promptWrapped;
    bool wraps = false;
    // Both prompts run through the same code, and the short one supplies the measurements the long
    // one is compared with. The title and the empty default are the same, so the prompt text is
    // the one thing that differs.
    for (const QString &prompt : {QStringLiteral("Number of rows:"), longPrompt}) {
        testsupport::answerAfter<winInputDialog>(
            [&](winInputDialog &d) {
                if (prompt == longPrompt) {
                    wrapped = d.size();
                    fieldWrapped = d.txtInput()->geometry();
                    okWrapped = d.btnOK()->geometry();
                    promptWrapped = d.lblPrompt()->geometry();
                    wraps = d.lblPrompt()->wordWrap();
                } else {
                    oneLine = d.size();
                    fieldAtOneLine = d.txtInput()->geometry();
                }
                d.btnCancel()->click();
            },
            [&] { return winInputDialog::GetInput(prompt, QStringLiteral("Blockquote Citation"), QString()); });
    }
    EXPECT_EQ(oneLine, QSize(350, 160));
    EXPECT_EQ(fieldAtOneLine, QRect(20, 50, 310, 22));
    ASSERT_TRUE(wraps);
    // The growth depends on the font, so it is measured rather than fixed. All of it goes to the
    // prompt, and the field and buttons move down by the same amount: with a growth of 20, the
    // prompt would be 40 high, the field would start at 70 and OK at 142.
    const int extra = wrapped.height() - oneLine.height();
    EXPECT_GT(extra, 0);
    EXPECT_EQ(wrapped.width(), 350);
    EXPECT_EQ(promptWrapped, QRect(20, 20, 310, 20 + extra));
    EXPECT_EQ(fieldWrapped, QRect(20, 50 + extra, 310, 22));
    EXPECT_EQ(okWrapped, QRect(175, 122 + extra, 70, 30));
}

// Runs act on the open list dialog and returns the code GetInput answers, or an empty text after a
// cancel.
QString listAfter(const std::function<void(winListDialog &)> &act)
{
    return testsupport::answerAfter<winListDialog>(act, [] { return winListDialog::GetInput(); });
}

TEST(ListDialog, EachRowAndClosingAnswersItsCode)
{
    // The first row needs no choice to be confirmed, so -1 and 0 both answer "ul". The rows that
    // cancel pick another entry first, to show that the choice is dropped with the dialog.
    const struct {
        int row; // chosen before closing; -1 leaves the popup alone
        const char *close;
        const char *answer;
    } cases[] = {
        {-1, "OK", "ul"},  {1, "OK", "ol"},      {2, "OK", "remove"}, {0, "OK", "ul"},
        {1, "Cancel", ""}, {2, "close box", ""}, {2, "Escape", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.close) + " on row " + std::to_string(c.row));
        const QString answer = listAfter([&](winListDialog &d) {
            // Checked before anything is chosen, so a row left over from the case before would be
            // noticed here.
            EXPECT_EQ(d.popListType()->currentIndex(), 0) << "every use starts on the first row";
            if (c.row >= 0)
                d.popListType()->setCurrentIndex(c.row);
            // Changing the popup must not count as confirming; the flag stays set until OK is
            // pressed, which is how the other three endings come to answer an empty text.
            EXPECT_TRUE(d.WasCancelled) << "choosing a row answers nothing yet";
            const QString close = QString::fromLatin1(c.close);
            if (close == QLatin1String("OK"))
                d.btnOK()->click();
            else if (close == QLatin1String("Cancel"))
                d.btnCancel()->click();
            else if (close == QLatin1String("Escape"))
                QTest::keyClick(d.popListType(), Qt::Key_Escape);
            else
                d.close();
        });
        EXPECT_EQ(answer, QString::fromLatin1(c.answer));
    }
}

TEST(ListDialog, WindowAndControls)
{
    // Not shown at first: these are the values a new dialog has before it is used, with
    // WasCancelled already true and no input.
    winListDialog d;
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(d.WasCancelled);
    EXPECT_EQ(d.UserInput, QString());
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Input Dialog"));
    EXPECT_EQ(d.lblPrompt()->text(), QStringLiteral("Choose Type:"));
    EXPECT_TRUE(d.lblPrompt()->font().bold());
    QStringList rows;
    for (int i = 0; i < d.popListType()->count(); ++i)
        rows << d.popListType()->itemText(i);
    EXPECT_EQ(rows,
              (QStringList{QStringLiteral("Unordered List (Bulleted)"), QStringLiteral("Ordered List (Number)"),
                           QStringLiteral("Remove List")}));
    // Minimum and maximum are the same, so the window cannot be resized.
    EXPECT_EQ(d.minimumSize(), QSize(350, 160));
    EXPECT_EQ(d.maximumSize(), QSize(350, 160));
    EXPECT_EQ(d.btnOK()->colors().button, QColor(0x80, 0xFF, 0x80));
    EXPECT_EQ(d.btnCancel()->colors().border, QColor(0xF0, 0x00, 0x00));

    // Opened, the popup has the keyboard.
    QWidget *focused = nullptr;
    listAfter([&](winListDialog &shown) {
        focused = shown.focusWidget();
        shown.btnCancel()->click();
    });
    EXPECT_EQ(focused && focused->objectName() == QLatin1String("popListType"), true);
}

TEST(ListDialog, FinishedWithKeysOnly)
{
    using testsupport::pressKey;
    QStringList cycle;
    // Down picks the next row; Return on the popup is OK.
    EXPECT_EQ(listAfter([&](winListDialog &d) {
                  // The cycle finishes on the popup again, so the Down that follows moves its row
                  // from the first to the second, which answers "ol".
                  cycle = testsupport::tabCycle(d);
                  pressKey(d, Qt::Key_Down);
                  pressKey(d, Qt::Key_Return);
              }),
              QStringLiteral("ol"));
    EXPECT_EQ(cycle, (QStringList{"popListType", "btnOK", "btnCancel"}));
    // Tab to OK and Return there; Tab twice to Cancel and Return there.
    EXPECT_EQ(listAfter([](winListDialog &d) {
                  // End jumps to the last of the three rows, "Remove List". The choice has to
                  // survive the move of the focus to OK.
                  pressKey(d, Qt::Key_End);
                  pressKey(d, Qt::Key_Tab);
                  pressKey(d, Qt::Key_Return);
              }),
              QStringLiteral("remove"));
    // The first row could be confirmed as it stands, so an empty answer proves that Return pressed
    // the focused Cancel and was not taken as OK.
    EXPECT_EQ(listAfter([](winListDialog &d) {
                  pressKey(d, Qt::Key_Tab);
                  pressKey(d, Qt::Key_Tab);
                  pressKey(d, Qt::Key_Return);
              }),
              QString());
}

TEST(InputDialog, AScriptedAnswerOfTheWrongTypeIsAnError)
{
    testsupport::ScopedPrompts prompts;
    // The script answers with a plain text, but an input prompt is answered with an InputResult.
    // The mismatch has to throw: turned into an empty text, it would look like a cancel and hide
    // the mistake in the script.
    prompts->expect(QStringLiteral("input"), QStringLiteral("12"));
    EXPECT_THROW(winInputDialog::GetInput(QStringLiteral("Size?"), QString(), QString()), AppError);
}

} // namespace
