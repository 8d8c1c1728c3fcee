// The "http://" completion of the link dialog's address and the image dialog's link address, driven with
// keys on shown dialogs: an address prefilled from the document is never completed when the user only
// tabs through it, and leaving the dialog's window (another window activated) completes nothing.

#include "dialogs/image/image_dialog.h"
#include "dialogs/link/link_dialog.h"
#include "platform/custom_button.h"
#include "support/test_support.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// One shown, active dialog of either kind, with its address field.
struct Shown {
    std::unique_ptr<QDialog> dialog;
    QLineEdit *field = nullptr;
};

Shown linkDialog(const QString &url)
{
    auto d = std::make_unique<winLinkDialog>();
    LinkRequest request;
    request.linkText = QStringLiteral("Docs");
    request.url = url;
    d->fill(request);
    QLineEdit *field = d->txtURL();
    return Shown{std::move(d), field};
}

Shown imageDialog(const QString &linkURL)
{
    auto d = std::make_unique<winImageDialog>();
    ImageRequest request;
    request.src = QStringLiteral("a.png");
    request.alt = QStringLiteral("A");
    request.linkURL = linkURL;
    d->prefill(request);
    QLineEdit *field = d->txtLinkURL();
    return Shown{std::move(d), field};
}

bool activate(QWidget &window)
{
    window.show();
    QApplication::setActiveWindow(&window);
    return testsupport::waitUntil([&] { return window.isActiveWindow(); });
}

using Maker = Shown (*)(const QString &);
const struct {
    const char *name;
    Maker make;
} kDialogs[] = {{"link dialog", linkDialog}, {"image dialog", imageDialog}};

TEST(AddressCompletion, APrefilledAddressStaysWhenTheUserTabsThroughIt)
{
    for (const auto &kind : kDialogs) {
        for (const char *prefilled : {"docs/", "page.php", "APIchunk2-new.html", "example.com"}) {
            SCOPED_TRACE(std::string(kind.name) + ": " + prefilled);
            const Shown s = kind.make(QString::fromLatin1(prefilled));
            ASSERT_TRUE(activate(*s.dialog));
            s.field->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(testsupport::waitUntil([&] { return s.field->hasFocus(); }));
            QTest::keyClick(s.field, Qt::Key_Tab);
            ASSERT_FALSE(s.field->hasFocus()) << "the Tab key moved on";
            EXPECT_EQ(s.field->text(), QString::fromLatin1(prefilled));
        }
    }
    // A prefilled address the user then edits is completed by the rule for typed addresses.
    const Shown s = linkDialog(QStringLiteral("example.co"));
    ASSERT_TRUE(activate(*s.dialog));
    s.field->setFocus(Qt::TabFocusReason);
    QTest::keyClick(s.field, Qt::Key_End);
    QTest::keyClick(s.field, Qt::Key_M);
    QTest::keyClick(s.field, Qt::Key_Tab);
    EXPECT_EQ(s.field->text(), QStringLiteral("http://example.com"));
}

TEST(AddressCompletion, AnotherWindowTakingTheFocusCompletesNothing)
{
    QWidget other;
    other.setWindowTitle(QStringLiteral("Another window"));
    for (const auto &kind : kDialogs) {
        SCOPED_TRACE(kind.name);
        const Shown s = kind.make(QString());
        ASSERT_TRUE(activate(*s.dialog));
        s.field->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(s.field, QStringLiteral("example.com"));

        ASSERT_TRUE(activate(other));
        EXPECT_EQ(s.field->text(), QStringLiteral("example.com"));

        // Back in the dialog, the field keeps the focus; leaving it there completes the address.
        ASSERT_TRUE(activate(*s.dialog));
        ASSERT_TRUE(testsupport::waitUntil([&] { return s.field->hasFocus(); }));
        EXPECT_EQ(s.field->text(), QStringLiteral("example.com"));
        QTest::keyClick(s.field, Qt::Key_Tab);
        EXPECT_EQ(s.field->text(), QStringLiteral("http://example.com"));
        other.hide();
    }
}

} // namespace
