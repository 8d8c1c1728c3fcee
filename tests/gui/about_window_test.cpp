// The About and licence windows: their contents, the donate picture, the link, and every way of closing them.

#include "dialogs/about/about_window.h"
#include "dialogs/license/license_window.h"
#include "support/dialog_keys.h"
#include "support/window_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

using testsupport::waitUntil;
using testsupport::WindowTest;

TEST(AboutProgramName, DropsOnlyATrailingExe)
{
    // The suffix is matched without regard to case and only at the very end: "Tool.EXE" loses four
    // characters, "notes.exe.txt" loses none. A name that is nothing but the suffix becomes empty,
    // and "abc", shorter than the suffix, comes back whole.
    const struct {
        const char *displayName;
        const char *name;
    } cases[] = {
        {"Zovezur HTML Editor.exe", "Zovezur HTML Editor"},
        {"zovezur-html-editor", "zovezur-html-editor"},
        {"abc", "abc"},
        {"Tool.EXE", "Tool"},
        {".exe", ""},
        {"notes.exe.txt", "notes.exe.txt"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(programNameFromDisplayName(QString::fromUtf8(c.displayName)), QString::fromUtf8(c.name))
            << c.displayName;
}

// A picture whose halves (left and right, or top and bottom) are red and blue.
QPixmap halves(int width, int height, bool sideBySide)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QPainter p(&image);
    // Red is painted over the blue fill, so the border lies at half the size: for 380 by 105 side
    // by side, red covers x 0 to 189; for 95 by 210 stacked, y 0 to 104.
    p.fillRect(sideBySide ? QRect(0, 0, width / 2, height) : QRect(0, 0, width, height / 2), Qt::red);
    p.end();
    return QPixmap::fromImage(image);
}

TEST_F(WindowTest, AboutOpensFilledAndKeepsItsContentsAcrossOK)
{
    winMain &w = openWindow();
    // Asking for the existing instance must not create the window: it stays null until the menu
    // action below opens About.
    EXPECT_EQ(winAbout::existingInstance(), nullptr);
    ASSERT_TRUE(w.runMenuAction(QStringLiteral("HelpAbout")));
    winAbout *about = winAbout::existingInstance();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->size(), QSize(234, 398));
    EXPECT_EQ(about->lblProgramName()->text(), QStringLiteral("Zovezur HTML Editor"));
    EXPECT_EQ(about->lblVersionNumber()->text(), QStringLiteral("2.2.0"));
    EXPECT_EQ(about->lblCopywrite()->text(),
              QStringLiteral("Author: Zovezur Software\r\nCopywrite: July 2025\r\nLicense: GPL-3.0-or-later"));
    EXPECT_EQ(about->lblLink()->text(), QStringLiteral("zovezur.example"));
    const QPixmap picture = about->imgDonate()->pixmap();
    ASSERT_FALSE(picture.isNull()) << "DonatePayPal.png ships beside the program";
    EXPECT_EQ(picture.size(), QSize(190, 105));

    // OK hides; About again shows the same window, not filled or scaled a second time.
    about->lblVersionNumber()->setText(QStringLiteral("kept"));
    about->Button1()->click();
    EXPECT_FALSE(about->isVisible());
    ASSERT_TRUE(w.runMenuAction(QStringLiteral("HelpAbout")));
    EXPECT_EQ(winAbout::existingInstance(), about);
    EXPECT_TRUE(about->isVisible());
    // "kept" serves as a marker: filling the labels again would bring back 2.2.0.
    EXPECT_EQ(about->lblVersionNumber()->text(), QStringLiteral("kept"));
    // A pixmap's cache key changes when its contents are replaced, so an equal key shows that the
    // picture was not scaled again, which a comparison of sizes could not tell.
    EXPECT_EQ(about->imgDonate()->pixmap().cacheKey(), picture.cacheKey());
}

TEST_F(WindowTest, AboutFitsAnyDonatePictureToItsViewerAndBearsNone)
{
    openWindow();
    winAbout *about = winAbout::instance();
    QLabel *viewer = about->imgDonate();
    const QColor red(Qt::red), blue(Qt::blue);

    // Each axis is scaled by its own factor: a wide picture is squeezed, a tall one stretched and squeezed.
    viewer->setPixmap(halves(380, 105, true));
    // The opening handler is called directly, so that it works on the picture just set here
    // instead of the one the program ships.
    about->Event_Opening();
    QImage fitted = viewer->pixmap().toImage();
    ASSERT_EQ(fitted.size(), QSize(190, 105));
    // Halving the width moves the colour border from x 190 to 95, so 40 is red and 150 blue. A fit
    // that kept the proportions would give a height of about 52 and fail the size check above.
    EXPECT_EQ(fitted.pixelColor(40, 50), red);
    EXPECT_EQ(fitted.pixelColor(150, 50), blue);

    viewer->setPixmap(halves(95, 210, false));
    about->Event_Opening();
    fitted = viewer->pixmap().toImage();
    ASSERT_EQ(fitted.size(), QSize(190, 105));
    // The width doubles and the height halves, which puts the border near y 52. Sampling red close
    // to both the left and the right edge shows that the picture fills the whole width, without
    // bars at its sides.
    EXPECT_EQ(fitted.pixelColor(10, 20), red);
    EXPECT_EQ(fitted.pixelColor(180, 20), red);
    EXPECT_EQ(fitted.pixelColor(10, 90), blue);

    // No picture: the labels are filled all the same and the viewer stays empty.
    viewer->setPixmap(QPixmap());
    // Emptied first, so that the texts checked below can only come from this call of the handler.
    about->lblProgramName()->clear();
    about->lblCopywrite()->clear();
    about->Event_Opening();
    EXPECT_TRUE(viewer->pixmap().isNull());
    EXPECT_EQ(about->lblProgramName()->text(), QStringLiteral("Zovezur HTML Editor"));
    EXPECT_EQ(about->lblCopywrite()->text().count(QStringLiteral("\r\n")), 2);
}

TEST_F(WindowTest, AboutLinkAndPictureOpenTheirPageOnEveryPress)
{
    winMain &w = openWindow();
    w.runMenuAction(QStringLiteral("HelpAbout"));
    winAbout *about = winAbout::existingInstance();
    ASSERT_NE(about, nullptr);

    QLabel *link = about->lblLink();
    // The last point repeats the first, so a link that answered only one press, or only one press
    // per place, would fail here.
    for (const QPoint at : {QPoint(2, 2), QPoint(150, 15), QPoint(2, 2)}) {
        // The answer has to be queued before the press, because the press itself asks for the page
        // to be opened.
        prompts->expect(QStringLiteral("openUrl"), true);
        QTest::mousePress(link, Qt::LeftButton, {}, at);
        EXPECT_EQ(prompts->shown().last().text, QStringLiteral("http://") + link->text());
        // The release opens nothing further (an unexpected prompt fails the test).
        QTest::mouseRelease(link, Qt::LeftButton, {}, at);
    }
    // The answer false plays a browser that could not be started.
    prompts->expect(QStringLiteral("openUrl"), false);
    QTest::mousePress(about->imgDonate(), Qt::LeftButton, {}, QPoint(100, 50));
    QTest::mouseRelease(about->imgDonate(), Qt::LeftButton, {}, QPoint(100, 50));
    EXPECT_EQ(prompts->shown().last().text, QStringLiteral("https://donate.example/donate/?hosted_button_id=ZOVEZUR"));
    // Three presses on the link and one on the picture; the releases added nothing.
    EXPECT_EQ(prompts->shown().size(), 4);
    EXPECT_TRUE(prompts->messages().isEmpty()) << "a browser that does not open is not reported";
    EXPECT_TRUE(about->isVisible());

    // One answer for each of the two direct calls below. Both handlers return false even though
    // opening the page succeeds.
    prompts->expect(QStringLiteral("openUrl"), true).expect(QStringLiteral("openUrl"), true);
    EXPECT_FALSE(about->lblLink_MouseDown(0, 0));
    EXPECT_FALSE(about->imgDonate_MouseDown(0, 0));
}

TEST_F(WindowTest, AboutHidesOnReturnOrEscapeWhereverItsFocusIsAndOnTheWindowManagersClose)
{
    winMain &w = openWindow();
    // Each key where the keyboard is when the window opens (OK), and on the licence button (Tab gives it).
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        for (const int tabs : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "key " << key << ", Tab pressed " << tabs << " times");
            ASSERT_TRUE(w.runMenuAction(QStringLiteral("HelpAbout")));
            winAbout *about = winAbout::existingInstance();
            ASSERT_NE(about, nullptr);
            ASSERT_TRUE(about->isVisible());
            // All rounds share one window that is hidden and shown again, so the focus is put back
            // on OK; otherwise the Tab of an earlier round could decide where this one starts.
            about->Button1()->setFocus();
            for (int i = 0; i < tabs; ++i)
                testsupport::pressKey(*about, Qt::Key_Tab);
            EXPECT_EQ(testsupport::focusName(*about), tabs ? QStringLiteral("btnLicense") : QStringLiteral("Button1"));
            testsupport::pressKey(*about, key);
            EXPECT_FALSE(about->isVisible());
            EXPECT_EQ(winAbout::existingInstance(), about) << "hidden, not closed";
            // With the focus on btnLicense, Return or Enter could have pressed that button instead
            // of hiding the window; an open licence window would reveal it.
            EXPECT_EQ(winLicense::existingInstance(), nullptr) << "the licence button was not pressed";
        }
    }

    w.runMenuAction(QStringLiteral("HelpAbout"));
    winAbout *about = winAbout::existingInstance();
    // QWidget::close returns false when the widget declines the close event, so the instance
    // survives and the menu can show it again.
    EXPECT_FALSE(about->close()) << "a close from the window manager only hides it";
    EXPECT_FALSE(about->isVisible());
    EXPECT_EQ(winAbout::existingInstance(), about);
}

TEST_F(WindowTest, AboutAndLicenseWindowsStandSideBySide)
{
    winMain &w = openWindow();
    w.runMenuAction(QStringLiteral("HelpAbout"));
    winAbout *about = winAbout::existingInstance();
    ASSERT_NE(about, nullptr);
    about->btnLicense()->click();
    // The QPointer turns null when the window is destroyed, which lets the test wait for that
    // without touching a dangling pointer.
    QPointer<winLicense> license = winLicense::existingInstance();
    ASSERT_TRUE(license);
    EXPECT_TRUE(license->isVisible());
    EXPECT_TRUE(about->isVisible()) << "the licence does not replace the About window";
    EXPECT_FALSE(license->isModal());

    // OK in About leaves the licence open; the licence's OK leaves About alone.
    about->Button1()->click();
    EXPECT_TRUE(license->isVisible());
    // About was hidden by its own OK, so it has to be shown again before the check that the
    // licence's OK leaves it visible.
    w.runMenuAction(QStringLiteral("HelpAbout"));
    license->btnOK()->click();
    // The window need not be gone as soon as the click returns, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return license.isNull(); }));
    EXPECT_TRUE(about->isVisible());

    // A new licence window comes with its text filled afresh.
    about->btnLicense()->click();
    ASSERT_NE(winLicense::existingInstance(), nullptr);
    EXPECT_EQ(winLicense::existingInstance()->txtLicense()->toPlainText(), winLicense::licenseText());
}

TEST_F(WindowTest, EscapeClosesTheLicenseWindowWhereverItsFocusIs)
{
    winMain &w = openWindow();
    for (const char *focus : {"txtLicense", "btnOK"}) {
        SCOPED_TRACE(focus);
        w.runMenuAction(QStringLiteral("HelpLicenseAgreement"));
        QPointer<winLicense> license = winLicense::existingInstance();
        ASSERT_TRUE(license);
        // The controls are found by object name, so renaming txtLicense or btnOK in the window
        // breaks this test.
        QWidget *control = license->findChild<QWidget *>(QLatin1String(focus));
        ASSERT_NE(control, nullptr);
        control->setFocus();
        // The key goes to the control, not to the window: a text field or button that swallowed
        // Escape would keep the window open and the wait below would fail.
        QTest::keyClick(control, Qt::Key_Escape);
        // The old window must be gone before the next round, which would otherwise pick it up
        // again as the existing instance.
        ASSERT_TRUE(waitUntil([&] { return license.isNull(); }));
    }
}

} // namespace
