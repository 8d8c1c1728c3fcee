// The "Insert Form" dialog as a widget: its answer for every way of closing it, and its layout.

#include "dialogs/form/form_dialog.h"
#include "mainwindow/anchoring.h"
#include "platform/custom_button.h"
#include "support/dialog_keys.h"
#include "support/test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using testsupport::QtPromptsInstalled;

} // namespace

// Readable records in failure messages.
void PrintTo(const FormResult &r, std::ostream *os)
{
    *os << r.action.toStdString() << ' ' << r.method.toStdString() << ' ' << r.autocomplete.toStdString() << ' '
        << r.enctype.toStdString() << (r.novalidate ? " novalidate " : " ") << '['
        << r.elements.join(u',').toStdString() << ']';
}

namespace {

// Opens the dialog through the program's Prompts, runs act on it from inside its modal loop (act must
// close it) and answers the form record.
std::optional<FormResult> formInfoAfter(const std::function<void(winFormDialog &)> &act)
{
    return testsupport::answerAfter<winFormDialog>(act, [] { return winFormDialog::GetFormInfo(); });
}

// Setting the flag on each item adds to the selection, so the rows may come in any order. Each row
// must exist, 0 to 20, because the item is used without a check.
void selectRows(winFormDialog &d, std::initializer_list<int> rows)
{
    for (int row : rows)
        d.lstElements()->item(row)->setSelected(true);
}

// The answer: nothing when cancelled (no text, no box, no element), else the record.
std::optional<FormResult> expectedRecord(bool cancelled, const char *action, const char *method,
                                         const char *autocomplete, const char *enctype, bool novalidate,
                                         const QStringList &elements)
{
    // A cancelled dialog has no record, so the other arguments must be empty or false. The check
    // catches a table row that asks for a cancel and still lists values.
    if (cancelled) {
        EXPECT_TRUE(!*action && !*method && !*autocomplete && !*enctype && !novalidate && elements.isEmpty());
        return std::nullopt;
    }
    // Only the action can hold characters outside ASCII, so it is read as UTF-8, while the other
    // values are plain keywords.
    return FormResult{.action = QString::fromUtf8(action),
                      .method = QLatin1String(method),
                      .autocomplete = QLatin1String(autocomplete),
                      .enctype = QLatin1String(enctype),
                      .novalidate = novalidate,
                      .elements = elements};
}

// The same changes are closed once with OK or Return and once with Cancel, Escape or the close
// box, which shows that the way of closing alone decides between a record and nothing.
TEST(FormDialog, EveryWayOfClosingAndItsRecord)
{
    const std::optional<FormResult> cancelledRecord = expectedRecord(true, "", "", "", "", false, {});
    const auto fillEverything = [](winFormDialog &d) {
        // The spaces around the name are typed on purpose: the record must hold "send.php" without
        // them.
        QTest::keyClicks(d.txtAction(), QStringLiteral("  send.php "));
        // The popup rows chosen here are POST, off and text/plain, as the expected records show.
        d.popMethod()->setCurrentIndex(1);
        d.popAutocomplete()->setCurrentIndex(1);
        d.popEnctype()->setCurrentIndex(2);
        d.chkNoValidate()->setChecked(true);
        // The rows are picked out of order, but the record lists them from the top down: 20, 0, 8
        // gives text, radio, hidden.
        selectRows(d, {20, 0, 8});
    };
    // Built from the row numbers with the dialog's own function, so this case checks that all 21
    // rows arrive in order; the names themselves are checked in ElementRowsNameTheirKinds.
    QStringList all;
    for (int row = 0; row < 21; ++row)
        all << winFormDialog::GetElementTypeFromIndex(row);
    // With no popup row chosen, the method falls back to GET and the autocomplete to on, while the
    // encoding stays empty. White space is cut only at the ends of the action, tabs included, and
    // quotes, "&" and characters outside ASCII pass through unescaped, since this record is not
    // markup yet.
    const struct {
        const char *name;
        std::function<void(winFormDialog &)> act;
        std::optional<FormResult> record;
    } cases[] = {
        {"OK as it opened", [](winFormDialog &d) { d.btnOK()->click(); },
         expectedRecord(false, "", "GET", "on", "application/x-www-form-urlencoded", false, {})},
        {"Submit Button, then Text Input",
         [](winFormDialog &d) {
             selectRows(d, {17, 0});
             d.btnOK()->click();
         },
         expectedRecord(false, "", "GET", "on", "application/x-www-form-urlencoded", false, {"text", "submit"})},
        {"everything changed, rows chosen bottom-up",
         [&](winFormDialog &d) {
             fillEverything(d);
             d.btnOK()->click();
         },
         expectedRecord(false, "send.php", "POST", "off", "text/plain", true, {"text", "radio", "hidden"})},
        {"all rows",
         [](winFormDialog &d) {
             d.lstElements()->selectAll();
             d.btnOK()->click();
         },
         expectedRecord(false, "", "GET", "on", "application/x-www-form-urlencoded", false, all)},
        {"popups without a row, blank action",
         [](winFormDialog &d) {
             d.txtAction()->setText(QStringLiteral(" \t "));
             d.popMethod()->setCurrentIndex(-1);
             d.popAutocomplete()->setCurrentIndex(-1);
             d.popEnctype()->setCurrentIndex(-1);
             d.btnOK()->click();
         },
         expectedRecord(false, "", "GET", "on", "", false, {})},
        {"inner spaces and any characters stay",
         [](winFormDialog &d) {
             d.txtAction()->setText(QStringLiteral(" it's \"x\" & y.php?q=é€😀 "));
             d.btnOK()->click();
         },
         expectedRecord(false, "it's \"x\" & y.php?q=é€😀", "GET", "on", "application/x-www-form-urlencoded", false,
                        {})},
        {"Cancel after changing everything",
         [&](winFormDialog &d) {
             fillEverything(d);
             d.btnCancel()->click();
         },
         cancelledRecord},
        {"Escape",
         [&](winFormDialog &d) {
             fillEverything(d);
             QTest::keyClick(d.txtAction(), Qt::Key_Escape);
         },
         cancelledRecord},
        {"Return in the action field is OK",
         [&](winFormDialog &d) {
             fillEverything(d);
             QTest::keyClick(d.txtAction(), Qt::Key_Return);
         },
         expectedRecord(false, "send.php", "POST", "off", "text/plain", true, {"text", "radio", "hidden"})},
        {"close box",
         [&](winFormDialog &d) {
             fillEverything(d);
             d.close();
         },
         cancelledRecord},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // On a mismatch GoogleTest prints the records with PrintTo. It finds that function through
        // the namespace of FormResult, which is why PrintTo stands outside the unnamed namespace.
        EXPECT_EQ(formInfoAfter(c.act), c.record);
    }
}

TEST(FormDialog, EachUseOpensWithTheDesignSettings)
{
    // The first dialog is closed with OK, not cancelled, so settings remembered from an accepted
    // form would show up in the second one. Its answer is not needed.
    formInfoAfter([](winFormDialog &d) {
        d.txtAction()->setText(QStringLiteral("a.php"));
        d.popMethod()->setCurrentIndex(1);
        selectRows(d, {3});
        d.btnOK()->click();
    });
    formInfoAfter([](winFormDialog &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Insert Form"));
        EXPECT_EQ(d.txtAction()->text(), QString());
        EXPECT_EQ(d.popMethod()->currentText(), QStringLiteral("GET"));
        EXPECT_EQ(d.popAutocomplete()->currentText(), QStringLiteral("on"));
        EXPECT_EQ(d.popEnctype()->currentText(), QStringLiteral("application/x-www-form-urlencoded"));
        EXPECT_FALSE(d.chkNoValidate()->isChecked());
        EXPECT_TRUE(d.lstElements()->selectedItems().isEmpty());
        EXPECT_EQ(d.lstElements()->count(), 21);
        EXPECT_EQ(d.lstElements()->item(0)->text(), QStringLiteral("Text Input"));
        EXPECT_EQ(d.lstElements()->item(20)->text(), QStringLiteral("Hidden Input"));
        EXPECT_EQ(d.lstElements()->selectionMode(), QAbstractItemView::ExtendedSelection);
        // Typing goes straight into the action field.
        EXPECT_EQ(d.focusWidget(), d.txtAction());
        d.btnCancel()->click();
    });
}

TEST(FormDialog, ElementRowsNameTheirKinds)
{
    // The valid rows are 0 to 20. The numbers just outside, 21 and -1, give "text" instead of
    // failing.
    const struct {
        qint64 index;
        const char *kind;
    } cases[] = {{0, "text"},    {8, "radio"}, {15, "progress"}, {17, "submit"},
                 {20, "hidden"}, {21, "text"}, {-1, "text"}};
    for (const auto &c : cases)
        EXPECT_EQ(winFormDialog::GetElementTypeFromIndex(c.index), QLatin1String(c.kind)) << c.index;
}

TEST(FormDialog, LayoutAtTheDesignSizeAndAtTheMinimum)
{
    // The dialog is made directly and shown without its modal loop, so the test can go on to
    // measure and resize it.
    winFormDialog d;
    d.show();
    EXPECT_EQ(d.size(), QSize(500, 570));
    // At least 400 x 300, and wide enough that the encoding popup shows its longest type whole.
    EXPECT_EQ(d.minimumHeight(), 300);
    EXPECT_GE(d.minimumWidth(), 400);
    // The minimum width depends on how wide the encoding popup must be with the fonts in use. What
    // it has beyond 400 is added to every expected place that moves or stretches with the window:
    // with a minimum of 420, the action field is 245 wide and OK starts at 240.
    const int wider = d.minimumWidth() - 400;
    EXPECT_EQ(d.maximumSize(), QSize(32000, 32000));
    // Finds a control by its object name and gives its place within its parent. The name must
    // exist, because the result is used directly.
    const auto at = [&](const char *name) { return d.findChild<QWidget *>(QLatin1String(name))->geometry(); };
    // Fields and buttons share one right edge: 145 + 325 and 400 + 70 are both 470, which leaves
    // 30 of the 500. The minimum keeps that margin, with 370 of 400.
    EXPECT_EQ(at("txtAction"), QRect(145, 20, 325, 22));
    EXPECT_EQ(at("popEnctype"), QRect(145, 110, 325, 20));
    EXPECT_EQ(at("lstElements"), QRect(145, 150, 325, 350));
    EXPECT_EQ(at("btnOK"), QRect(320, 520, 70, 30));
    EXPECT_EQ(at("btnCancel"), QRect(400, 520, 70, 30));

    d.resize(400, 300);
    // A resize may take effect only after events are handled, so the test waits for it. It
    // compares with the minimum size because a request for 400 is raised to the minimum when that
    // is wider.
    ASSERT_TRUE(testsupport::waitUntil([&] { return d.size() == d.minimumSize(); }));
    EXPECT_GE(d.popEnctype()->width(), d.popEnctype()->sizeHint().width());
    // The labels' column fits "Form Elements:"; the encoding popup has a row of its own.
    const struct {
        // From 570 down to 300 the height loses 270, and the element list takes all of it: 350
        // becomes 80. The buttons move up by the same 270, from 520 to 250, so the gap of 20
        // between list and buttons stays. The rows above the list keep their height and place.
        const char *name;
        QRect rect;
    } atMinimum[] = {
        {"lblAction", {20, 20, 110, 20}},
        {"txtAction", {145, 20, 225 + wider, 22}},
        {"lblMethod", {20, 50, 110, 20}},
        {"popMethod", {145, 50, 100, 20}},
        {"chkNoValidate", {255, 50, 130, 20}},
        {"lblAutocomplete", {20, 80, 110, 20}},
        {"popAutocomplete", {145, 80, 100, 20}},
        {"lblEnctype", {20, 110, 110, 20}},
        {"popEnctype", {145, 110, 225 + wider, 20}},
        {"lblElements", {20, 150, 110, 20}},
        {"lstElements", {145, 150, 225 + wider, 80}},
        {"btnOK", {220 + wider, 250, 70, 30}},
        {"btnCancel", {300 + wider, 250, 70, 30}},
    };
    for (const auto &c : atMinimum) {
        EXPECT_EQ(at(c.name), c.rect) << c.name;
        for (const auto &other : atMinimum) {
            // The address tells a row from itself; every other pair must be free of overlap.
            if (&other != &c) {
                EXPECT_FALSE(at(c.name).intersects(at(other.name))) << c.name << " overlaps " << other.name;
            }
        }
    }

    // Thirteen controls; neither button is a default.
    const QStringList names{"lblAction",       "txtAction",       "lblMethod",  "popMethod",  "chkNoValidate",
                            "lblAutocomplete", "popAutocomplete", "lblEnctype", "popEnctype", "lblElements",
                            "lstElements",     "btnOK",           "btnCancel"};
    for (const QString &name : names)
        EXPECT_NE(d.findChild<QWidget *>(name), nullptr) << name.toStdString();
    for (CustomButton *button : {d.btnOK(), d.btnCancel()}) {
        // With both flags off, the Return key that acts as OK in the other tests does not rest on
        // a default button.
        EXPECT_FALSE(button->isDefault() || button->autoDefault());
        EXPECT_EQ(button->font().pixelSize(), 16);
        EXPECT_TRUE(button->font().bold());
    }
    EXPECT_EQ(d.btnOK()->colors().button, QColor(0x80, 0xFF, 0x80));
    EXPECT_EQ(d.btnOK()->colors().border, QColor(0x00, 0x80, 0x00));
    EXPECT_EQ(d.btnCancel()->colors().button, QColor(0xFF, 0x80, 0x80));
    EXPECT_EQ(d.btnCancel()->colors().border, QColor(0xF0, 0x00, 0x00));
    EXPECT_EQ(d.lblAutocomplete()->font().pixelSize(), 12);
    EXPECT_TRUE(d.lblAutocomplete()->font().bold() && d.chkNoValidate()->font().bold());
}

TEST(FormDialog, FinishedWithKeysOnly)
{
    using testsupport::pressKey;
    using testsupport::typeKeys;
    // Filled inside the dialog's modal loop and compared after it has closed, so it has to live
    // outside the function passed in.
    QStringList cycle;
    // Every control in the order of the rows, then OK and Cancel; Space and the arrows set the popups and
    // the box; in the element list the arrows move and Space picks or unpicks one row at a time, and Return
    // there is OK.
    EXPECT_EQ(formInfoAfter([&](winFormDialog &d) {
                  // The walk through the controls must end where it began, because the next keys
                  // are meant for the action field.
                  cycle = testsupport::tabCycle(d);
                  typeKeys(d, QStringLiteral("send.php"));
                  pressKey(d, Qt::Key_Tab);
                  pressKey(d, Qt::Key_Down); // POST
                  pressKey(d, Qt::Key_Tab);
                  pressKey(d, Qt::Key_Space); // No Validation
                  pressKey(d, Qt::Key_Tab);
                  pressKey(d, Qt::Key_Down); // off
                  pressKey(d, Qt::Key_Tab);
                  pressKey(d, Qt::Key_End); // text/plain
                  pressKey(d, Qt::Key_Tab);
                  pressKey(d, Qt::Key_Space); // Text Input, current since the list took the focus
                  // The first Down lands on row 1 and the second on row 2. Neither picks a row nor
                  // drops Text Input, which was picked before.
                  pressKey(d, Qt::Key_Down);
                  pressKey(d, Qt::Key_Down);
                  pressKey(d, Qt::Key_Space); // Password Input
                  pressKey(d, Qt::Key_Down);
                  pressKey(d, Qt::Key_Space); // Number Input
                  // Back from row 3 to row 2, where the next Space takes Password Input out again.
                  // Text and number remain picked.
                  pressKey(d, Qt::Key_Up);
                  pressKey(d, Qt::Key_Space);        // Password Input again: unpicked
                  typeKeys(d, QStringLiteral("Hi")); // to Hidden Input, picking nothing
                  pressKey(d, Qt::Key_Space);
                  pressKey(d, Qt::Key_Return);
              }),
              expectedRecord(false, "send.php", "POST", "off", "text/plain", true, {"text", "number", "hidden"}));
    // Eight stops for thirteen controls: the five labels take no focus.
    EXPECT_EQ(cycle,
              (QStringList{"txtAction", "popMethod", "chkNoValidate", "popAutocomplete", "popEnctype", "lstElements",
                           "btnOK", "btnCancel"}));

    // Return on a popup, or on a focused OK, is OK; on a focused Cancel it cancels.
    EXPECT_EQ(formInfoAfter([](winFormDialog &d) {
                  pressKey(d, Qt::Key_Tab);
                  pressKey(d, Qt::Key_Return);
              }),
              expectedRecord(false, "", "GET", "on", "application/x-www-form-urlencoded", false, {}));
    EXPECT_EQ(formInfoAfter([](winFormDialog &d) {
                  // Shift+Tab from the action field wraps round to the end of the cycle: the first
                  // press reaches Cancel, the second OK.
                  pressKey(d, Qt::Key_Tab, Qt::ShiftModifier);
                  pressKey(d, Qt::Key_Tab, Qt::ShiftModifier);
                  EXPECT_EQ(testsupport::focusName(d), QStringLiteral("btnOK"));
                  pressKey(d, Qt::Key_Return);
              }),
              expectedRecord(false, "", "GET", "on", "application/x-www-form-urlencoded", false, {}));
    EXPECT_EQ(formInfoAfter([](winFormDialog &d) {
                  // One step back is enough for Cancel, and Return there must not act as the OK it
                  // is elsewhere.
                  pressKey(d, Qt::Key_Tab, Qt::ShiftModifier);
                  pressKey(d, Qt::Key_Return);
              }),
              expectedRecord(true, "", "", "", "", false, {}));
}

} // namespace
