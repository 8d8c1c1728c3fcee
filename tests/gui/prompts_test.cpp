#include "platform/prompts.h"
#include "support/window_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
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

    const QString report = QStringLiteral("Tidy found 2 problems:\n<table><tr><td>line 1</td></tr></table>\nline 2 <b>");
    QtPrompts qt;
    const struct {
        const char *what;
        std::function<void()> show;
    } cases[] = {
        {"message", [&] { qt.message(report); }},
        {"question", [&] { qt.question(report); }},
        {"save prompt", [&] { qt.savePrompt(report, QStringLiteral("Your changes will be lost if you don't save them.")); }},
        {"page alert", [&] { qt.pageAlert(report); }},
        {"page confirm", [&] { qt.pageConfirm(report); }},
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
}

} // namespace
