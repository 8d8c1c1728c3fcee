// The "Insert Form" dialog as a widget: its answer for every way of closing it, and its layout.

#include "dialogs/form/form_dialog.h"
#include "mainwindow/anchoring.h"
#include "platform/custom_button.h"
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

// Opens the dialog through the program's Prompts, runs act on it from inside its modal loop (act must
// close it) and answers the form record.
QVariantMap formInfoAfter(const std::function<void(winFormDialog &)> &act)
{
    return testsupport::answerAfter<winFormDialog>(act, [] { return winFormDialog::GetFormInfo(); });
}

void selectRows(winFormDialog &d, std::initializer_list<int> rows)
{
    for (int row : rows)
        d.lstElements()->item(row)->setSelected(true);
}

QVariantMap expectedRecord(bool cancelled, const char *action, const char *method, const char *autocomplete,
                           const char *enctype, bool novalidate, const QStringList &elements)
{
    return QVariantMap{{"cancelled", cancelled},
                       {"action", QString::fromUtf8(action)},
                       {"method", QLatin1String(method)},
                       {"autocomplete", QLatin1String(autocomplete)},
                       {"enctype", QLatin1String(enctype)},
                       {"novalidate", novalidate},
                       {"elements", elements}};
}

TEST(FormDialog, EveryWayOfClosingAndItsRecord)
{
    const QVariantMap cancelledRecord = expectedRecord(true, "", "", "", "", false, {});
    const auto fillEverything = [](winFormDialog &d) {
        QTest::keyClicks(d.txtAction(), QStringLiteral("  send.php "));
        d.popMethod()->setCurrentIndex(1);
        d.popAutocomplete()->setCurrentIndex(1);
        d.popEnctype()->setCurrentIndex(2);
        d.chkNoValidate()->setChecked(true);
        selectRows(d, {20, 0, 8});
    };
    QStringList all;
    for (int row = 0; row < 21; ++row)
        all << winFormDialog::GetElementTypeFromIndex(row);
    const struct {
        const char *name;
        std::function<void(winFormDialog &)> act;
        QVariantMap record;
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
        {"all rows", [](winFormDialog &d) {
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
         expectedRecord(false, "it's \"x\" & y.php?q=é€😀", "GET", "on", "application/x-www-form-urlencoded", false, {})},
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
        {"Return is no OK: Escape afterwards still cancels",
         [&](winFormDialog &d) {
             fillEverything(d);
             QTest::keyClick(d.txtAction(), Qt::Key_Return);
             EXPECT_TRUE(d.isVisible());
             d.reject();
         },
         cancelledRecord},
        {"close box",
         [&](winFormDialog &d) {
             fillEverything(d);
             d.close();
         },
         cancelledRecord},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(formInfoAfter(c.act), c.record);
    }
}

TEST(FormDialog, EachUseOpensWithTheDesignSettings)
{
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
    const struct {
        qint64 index;
        const char *kind;
    } cases[] = {{0, "text"}, {8, "radio"}, {15, "progress"}, {17, "submit"}, {20, "hidden"}, {21, "text"}, {-1, "text"}};
    for (const auto &c : cases)
        EXPECT_EQ(winFormDialog::GetElementTypeFromIndex(c.index), QLatin1String(c.kind)) << c.index;
}

TEST(FormDialog, LayoutAtTheDesignSizeAndAtTheMinimum)
{
    winFormDialog d;
    d.show();
    EXPECT_EQ(d.size(), QSize(500, 570));
    EXPECT_EQ(d.minimumSize(), QSize(400, 300));
    EXPECT_EQ(d.maximumSize(), QSize(32000, 32000));
    const auto at = [&](const char *name) { return d.findChild<QWidget *>(QLatin1String(name))->geometry(); };
    EXPECT_EQ(at("txtAction"), QRect(110, 20, 360, 22));
    EXPECT_EQ(at("lstElements"), QRect(130, 120, 340, 380));
    EXPECT_EQ(at("btnOK"), QRect(320, 520, 70, 30));
    EXPECT_EQ(at("btnCancel"), QRect(400, 520, 70, 30));

    d.resize(400, 300);
    const struct {
        const char *name;
        QRect rect;
    } atMinimum[] = {
        {"lblAction", {20, 20, 80, 20}},       {"txtAction", {110, 20, 260, 22}},
        {"lblMethod", {20, 50, 80, 20}},       {"popMethod", {110, 50, 100, 20}},
        {"chkNoValidate", {220, 50, 120, 20}}, {"lblAutocomplete", {20, 80, 87, 20}},
        {"popAutocomplete", {110, 80, 100, 20}}, {"lblEnctype", {220, 80, 60, 20}},
        {"popEnctype", {290, 80, 80, 20}},     {"lblElements", {20, 120, 100, 20}},
        {"lstElements", {130, 120, 240, 110}}, {"btnOK", {220, 250, 70, 30}},
        {"btnCancel", {300, 250, 70, 30}},
    };
    for (const auto &c : atMinimum) {
        EXPECT_EQ(at(c.name), c.rect) << c.name;
        for (const auto &other : atMinimum) {
            if (&other != &c) {
                EXPECT_FALSE(at(c.name).intersects(at(other.name))) << c.name << " overlaps " << other.name;
            }
        }
    }

    // Thirteen controls, none a Tab stop; the buttons never take the focus and neither is a default.
    const QStringList names{"lblAction", "txtAction", "lblMethod", "popMethod", "chkNoValidate",
                            "lblAutocomplete", "popAutocomplete", "lblEnctype", "popEnctype", "lblElements",
                            "lstElements", "btnOK", "btnCancel"};
    for (const QString &name : names) {
        const QWidget *control = d.findChild<QWidget *>(name);
        ASSERT_NE(control, nullptr) << name.toStdString();
        EXPECT_FALSE(control->focusPolicy() & Qt::TabFocus) << name.toStdString();
    }
    for (CustomButton *button : {d.btnOK(), d.btnCancel()}) {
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

} // namespace
