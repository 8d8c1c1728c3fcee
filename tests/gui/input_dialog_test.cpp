#include "dialogs/input/input_dialog.h"
#include "platform/errors.h"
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

// Qt's own service for the length of a test, so that Prompts shows the registered dialog itself.
class QtPromptsInstalled {
public:
    QtPromptsInstalled() : m_scripted(Prompts::install(std::make_unique<QtPrompts>())) {}
    ~QtPromptsInstalled() { Prompts::install(std::move(m_scripted)); }

private:
    std::unique_ptr<Prompts> m_scripted;
};

TEST(InputDialog, ShownThroughPromptsWithItsTitlePromptAndDefault)
{
    // The test main registered the dialogs at start-up, as the program does.
    QtPromptsInstalled qt;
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
    const std::optional<InputResult> answer =
        Prompts::showDialog(InputRequest{.prompt = QStringLiteral("Size?"), .title = QStringLiteral("Font Size"),
                                         .defaultAnswer = QStringLiteral("12")});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->text, QStringLiteral("16"));
    EXPECT_EQ(title, QStringLiteral("Font Size"));
    EXPECT_EQ(prompt, QStringLiteral("Size?"));
    EXPECT_EQ(shownDefault, QStringLiteral("12"));

    // Cancelled: no result at all, which GetInput answers as the empty text.
    QTimer::singleShot(0, [] {
        auto *d = qobject_cast<winInputDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->txtInput()->setText(QStringLiteral("20"));
        button(*d, "btnCancel")->click();
    });
    EXPECT_EQ(winInputDialog::GetInput(QStringLiteral("Size?"), QStringLiteral("Font Size"), QString()), QString());
}

TEST(InputDialog, AScriptedAnswerOfTheWrongTypeIsAnError)
{
    testsupport::ScopedPrompts prompts;
    prompts->expect(QStringLiteral("input"), QStringLiteral("12"));
    EXPECT_THROW(winInputDialog::GetInput(QStringLiteral("Size?"), QString(), QString()), AppError);
}

} // namespace
