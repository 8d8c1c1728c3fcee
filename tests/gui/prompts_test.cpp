// The message boxes Prompts shows: plain text over the main window, and a choice answered by its buttons.

#include "platform/prompts.h"
#include "support/window_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

using testsupport::WindowTest;

struct SeenBox {
    bool seen = false;
    Qt::TextFormat format = Qt::AutoText;
    QString text;
    QWidget *parent = nullptr;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// Runs show, which opens a message box and waits for it; notes the box as it stood and presses its Escape
// (or only) button.
SeenBox watchMessageBox(const std::function<void()> &show)
{
    auto seen = std::make_shared<SeenBox>();
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [seen, poll] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) {
            QTimer::singleShot(10, *poll);
            return;
        }
        seen->seen = true;
        seen->format = box->textFormat();
        seen->text = box->text();
        seen->parent = box->parentWidget();
        if (box->defaultButton())
            seen->defaultButton = box->standardButton(box->defaultButton());
        if (QAbstractButton *escape = box->escapeButton())
            escape->click();
        else
            box->buttons().first()->click();
    };
    QTimer::singleShot(0, *poll);
    show();
    *poll = nullptr;
    return *seen;
}

TEST_F(WindowTest, MessageBoxesShowPlainTextOverTheMainWindow)
{
    winMain &w = openWindow();
    // Another window is active when the message comes.
    QWidget other;
    other.setWindowTitle(QStringLiteral("other"));
    other.show();
    other.activateWindow();
    testsupport::waitUntil([&] { return QApplication::activeWindow() == &other; });

    const QString report =
        QStringLiteral("Tidy found 2 problems:\n<table><tr><td>line 1</td></tr></table>\nline 2 <b>");
    QtPrompts qt;
    const struct {
        const char *what;
        std::function<void()> show;
    } cases[] = {
        {"message", [&] { qt.message(report); }},
        {"question", [&] { qt.question(report); }},
        {"save prompt",
         [&] { qt.savePrompt(report, QStringLiteral("Your changes will be lost if you don't save them.")); }},
        {"choice",
         [&] {
             qt.choice(report, {QStringLiteral("Overwrite"), QStringLiteral("Cancel")});
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const SeenBox box = watchMessageBox(c.show);
        ASSERT_TRUE(box.seen);
        EXPECT_EQ(box.format, Qt::PlainText);
        EXPECT_EQ(box.text, report);
        EXPECT_EQ(box.parent, &w);
    }
    // A question (building files from elsewhere into an export) is agreed to only by choosing Yes.
    EXPECT_EQ(watchMessageBox([&] { qt.question(report); }).defaultButton, QMessageBox::No);

    // A page's message is shown beside the window without waiting; its questions are answered Cancel at
    // once, with nothing shown.
    const auto shown = [] {
        QList<QMessageBox *> boxes;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(top); box && box->isVisible())
                boxes.append(box);
        return boxes;
    };
    qt.pageAlert(report);
    ASSERT_EQ(shown().size(), 1);
    QMessageBox *alert = shown().first();
    EXPECT_EQ(alert->textFormat(), Qt::PlainText);
    EXPECT_EQ(alert->text(), report);
    EXPECT_EQ(alert->parentWidget(), &w);
    EXPECT_FALSE(alert->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(qt.pageConfirm(report));
    EXPECT_EQ(qt.pagePrompt(report, QStringLiteral("default")), std::nullopt);
    EXPECT_EQ(shown().size(), 1);
    // A few at a time: those beyond are dropped while they are shown.
    for (int i = 0; i < 10; ++i)
        qt.pageAlert(QString::number(i));
    EXPECT_EQ(shown().size(), QtPrompts::kMaxPageMessages);
    alert->close();
    EXPECT_TRUE(testsupport::waitUntil([&] { return shown().size() == QtPrompts::kMaxPageMessages - 1; }));
    qt.pageAlert(QStringLiteral("next"));
    EXPECT_EQ(shown().size(), QtPrompts::kMaxPageMessages);
    for (QMessageBox *box : shown())
        box->close();
}

// A question too tall for the screen (the files a preview would show) scrolls inside a box that fits it;
// No is its default, so that Return alone agrees to nothing, and only Yes answers yes.
TEST_F(WindowTest, ATallQuestionScrollsAndIsAgreedToOnlyByYes)
{
    openWindow();
    QStringList lines{QStringLiteral("This page uses files from outside its folder:")};
    for (int i = 0; i < 400; ++i)
        lines << QStringLiteral("/somewhere/file%1.png").arg(i);
    const QString text = lines.join(QStringLiteral("\r\n"));
    QtPrompts qt;
    for (const char *press : {"Return", "Yes"}) {
        SCOPED_TRACE(press);
        QString shownText;
        bool fits = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget *box = QApplication::activeModalWidget();
            if (auto *message = qobject_cast<QMessageBox *>(box); message && message->isVisible()) {
                poll.stop(); // a box that grows with its text: nothing scrolls
                message->done(QMessageBox::No);
                return;
            }
            auto *view = box ? box->findChild<QPlainTextEdit *>() : nullptr;
            auto *buttons = box ? box->findChild<QDialogButtonBox *>() : nullptr;
            if (!view || !buttons || !box->isVisible())
                return;
            poll.stop();
            shownText = view->toPlainText();
            fits = box->frameGeometry().height() <= box->screen()->availableGeometry().height();
            if (QLatin1String(press) == QLatin1String("Yes"))
                buttons->button(QDialogButtonBox::Yes)->click();
            else
                QTest::keyClick(box, Qt::Key_Return);
        });
        poll.start(10);
        const bool yes = qt.question(text);
        EXPECT_EQ(yes, QLatin1String(press) == QLatin1String("Yes"));
        EXPECT_EQ(shownText, QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        EXPECT_TRUE(fits);
    }
}

TEST_F(WindowTest, AChoiceAnswersTheButtonPressedAndOnlyAChosenOneDoesAnything)
{
    openWindow();
    QtPrompts qt;
    const QStringList buttons = {QStringLiteral("Overwrite"), QStringLiteral("Save As"), QStringLiteral("Cancel")};
    // Each way of answering, done to the box once it is up; the index it answers.
    const struct {
        const char *what;
        std::function<void(QMessageBox &)> act;
        int answer;
    } cases[] = {
        {"Overwrite clicked", [](QMessageBox &box) { box.buttons().at(0)->click(); }, 0},
        {"Save As clicked",
         [](QMessageBox &box) {
             for (QAbstractButton *b : box.buttons())
                 if (b->text() == QLatin1String("Save As"))
                     b->click();
         },
         1},
        {"Escape", [](QMessageBox &box) { QTest::keyClick(&box, Qt::Key_Escape); }, 2},
        {"Return alone", [](QMessageBox &box) { QTest::keyClick(&box, Qt::Key_Return); }, 2},
        {"closed", [](QMessageBox &box) { box.close(); }, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QStringList captions;
        auto poll = std::make_shared<std::function<void()>>();
        *poll = [&, poll] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) {
                QTimer::singleShot(10, *poll);
                return;
            }
            for (QAbstractButton *b : box->buttons())
                captions << b->text();
            c.act(*box);
        };
        QTimer::singleShot(0, *poll);
        EXPECT_EQ(qt.choice(QStringLiteral("The file was changed."), buttons), c.answer);
        *poll = nullptr;
        captions.sort();
        EXPECT_EQ(captions,
                  (QStringList{QStringLiteral("Cancel"), QStringLiteral("Overwrite"), QStringLiteral("Save As")}));
    }
}

} // namespace
