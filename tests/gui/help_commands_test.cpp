// The Help menu: the one About and licence window, their going with the main window, and the user's guide.

#include "app/application.h"
#include "dialogs/about/about_window.h"
#include "dialogs/license/license_window.h"
#include "menus/help_commands.h"
#include "platform/tab_bar.h"
#include "support/window_fixture.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>

namespace {

using testsupport::waitUntil;
using testsupport::WindowTest;

// Counts the top-level widgets of type T that exist now, hidden ones included, since
// topLevelWidgets() does not look at visibility. The cast gives null for other widgets, so each
// comparison adds 0 or 1, and a result of 1 also rules out a hidden duplicate.
template <typename T> int countWindows()
{
    int n = 0;
    for (QWidget *top : QApplication::topLevelWidgets())
        n += qobject_cast<T *>(top) != nullptr;
    return n;
}

TEST_F(WindowTest, AboutShowsTheOneAboutWindowAgainAfterItsOK)
{
    winMain &w = openWindow();
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("HelpAbout")));
    winAbout *about = winAbout::existingInstance();
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(about->windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(about->lblProgramName()->text(), QStringLiteral("Zovezur HTML Editor"));
    EXPECT_EQ(about->lblVersionNumber()->text(), QStringLiteral("2.2.0"));

    EXPECT_TRUE(w.runMenuAction(QStringLiteral("HelpAbout")));
    // The first window is still open here, so a command that built a new one each time would give
    // 2.
    EXPECT_EQ(countWindows<winAbout>(), 1);

    about->Button1()->click();
    EXPECT_FALSE(about->isVisible());
    EXPECT_EQ(winAbout::existingInstance(), about) << "OK hides the window; it is not closed";
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("HelpAbout")));
    // The same address as before OK means the hidden window was shown again, not replaced by a new
    // one.
    EXPECT_EQ(winAbout::instance(), about);
    EXPECT_TRUE(about->isVisible());
}

TEST_F(WindowTest, LicenseWindowIsSingleUntilItsOKClosesIt)
{
    winMain &w = openWindow();
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("HelpLicenseAgreement")));
    // A QPointer turns null when its object is destroyed, which the wait after OK relies on; a
    // plain pointer would be left dangling.
    QPointer<winLicense> license = winLicense::existingInstance();
    ASSERT_TRUE(license);
    EXPECT_TRUE(license->isVisible());
    const QString text = license->txtLicense()->toPlainText();
    EXPECT_TRUE(
        text.contains(QStringLiteral("either version 3 of the License, or (at your option) any later version")));
    // The heading and the closing line are both looked for, so a text cut off before its end
    // fails.
    EXPECT_TRUE(text.contains(QStringLiteral("GNU GENERAL PUBLIC LICENSE"))) << "the full licence text is built in";
    EXPECT_TRUE(text.contains(QStringLiteral("END OF TERMS AND CONDITIONS")));

    // The About window's button and the menu command reach the same window.
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("HelpLicenseAgreement")));
    // No command has opened the About window in this test, so instance() has to supply one for the
    // click.
    winAbout::instance()->btnLicense()->click();
    EXPECT_EQ(winLicense::existingInstance(), license);
    EXPECT_EQ(countWindows<winLicense>(), 1);

    license->btnOK()->click();
    // The window may outlive the click and go only once events are handled, hence the wait instead
    // of a direct check.
    ASSERT_TRUE(waitUntil([&] { return license.isNull(); })) << "OK closes and destroys the window";
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("HelpLicenseAgreement")));
    // The old pointer is null by now, so the window is looked up again.
    ASSERT_NE(winLicense::existingInstance(), nullptr);
    EXPECT_TRUE(winLicense::existingInstance()->isVisible());
}

TEST_F(WindowTest, HelpWindowsGoWithTheMainWindow)
{
    winMain &w = openWindow();
    w.runMenuAction(QStringLiteral("HelpAbout"));
    w.runMenuAction(QStringLiteral("HelpLicenseAgreement"));
    // Both pointers are taken before closing. The About window must be gone when closeWindow()
    // returns, while the licence window is given time to go.
    QPointer<winAbout> about = winAbout::existingInstance();
    QPointer<winLicense> license = winLicense::existingInstance();
    closeWindow();
    EXPECT_TRUE(about.isNull());
    EXPECT_TRUE(waitUntil([&] { return license.isNull(); })) << "no stray window keeps the program running";
}

TEST_F(WindowTest, UserDocumentationOpensTheGuideBesideTheProgramOnEveryTab)
{
    winMain &w = openSavedWindow(QStringLiteral("<p>page</p>"));
    const QString guide = App::resourcePath(QStringLiteral("User.html"));
    EXPECT_TRUE(QFile::exists(guide)) << "the guide ships beside the program";
    const QString url = QUrl::fromLocalFile(guide).toString();
    EXPECT_EQ(userDocumentationUrl(), url);
    for (int tab : {0, 1, 2}) {
        w.tabPane()->setSelectedIndex(tab);
        // The expectation is set anew for each of the three tabs, before the command that uses it.
        prompts->expect(QStringLiteral("openUrl"), true);
        EXPECT_TRUE(w.runMenuAction(QStringLiteral("HelpUserDocumentation")));
        EXPECT_EQ(prompts->shown().last().text, url);
    }
    // The browser failing to open it is no error of the program.
    prompts->expect(QStringLiteral("openUrl"), false);
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("HelpUserDocumentation")));
    // This covers the three successful runs as well as the failed one.
    EXPECT_TRUE(prompts->messages().isEmpty());
}

} // namespace
