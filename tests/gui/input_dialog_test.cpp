#include "dialogs/input/input_dialog.h"
#include "support/test_support.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

QPushButton *button(const winInputDialog &d, const char *name)
{
    return d.findChild<QPushButton *>(QLatin1String(name));
}

TEST(InputDialog, AnswersTheTextAsTypedOnlyWhenConfirmedAndNotBlank)
{
    winInputDialog d;
    d.show();
    d.txtInput()->setText(QStringLiteral("   "));
    button(d, "btnOK")->click();
    EXPECT_TRUE(d.isVisible()) << "a blank answer cannot be confirmed";
    EXPECT_TRUE(d.WasCancelled);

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
    winInputDialog::registerDialog();
    QtPrompts qt;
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
    const QVariantMap request{{QStringLiteral("prompt"), QStringLiteral("Size?")},
                              {QStringLiteral("title"), QStringLiteral("Font Size")},
                              {QStringLiteral("default"), QStringLiteral("12")}};
    EXPECT_EQ(qt.runDialog(QStringLiteral("input"), request).toString(), QStringLiteral("16"));
    EXPECT_EQ(title, QStringLiteral("Font Size"));
    EXPECT_EQ(prompt, QStringLiteral("Size?"));
    EXPECT_EQ(shownDefault, QStringLiteral("12"));
}

} // namespace
