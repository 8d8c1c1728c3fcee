// Start-up: the application object, the starter page, a file named on the command line (and one that cannot
// be opened), and a failing handler.

#include "app/application.h"
#include "app/main_menu_bar.h"
#include "document/file_types.h"
#include "document/new_document.h"
#include "platform/errors.h"
#include "platform/page_server.h"
#include "platform/source_editor.h"
#include "platform/tab_bar.h"
#include "platform/web_view.h"
#include "support/permission_bits.h"
#include "support/window_fixture.h"
#include "visual/temp_pages.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQuickWindow>
#include <QStackedWidget>
#include <QWebEngineUrlScheme>

#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::WindowTest;

// Checks the state of the process and its main window right after start-up. The first two tests
// open no window: they read the application object, the file type table and the settings made
// before that object existed. The others open winMain through the fixture, some with command-line
// arguments, and compare the editor's text, the document's file name, the window title and the
// temporary pages. Where a message is expected, it is announced to prompts before the step that
// shows it.
TEST(Startup, ApplicationObjectCarriesTheVersionAndTheSharedMenuBar)
{
    App *app = App::instance();
    ASSERT_NE(app, nullptr);
    // Repeated calls have to give the same object, since the window and the tests reach shared
    // state such as the menu bar through it.
    EXPECT_EQ(App::instance(), app);
    EXPECT_EQ(app->ShortVersion, QStringLiteral("2.2.0.0"));
    EXPECT_EQ(app->MajorVersion, 2);
    EXPECT_EQ(app->MinorVersion, 2);
    EXPECT_EQ(app->BugVersion, 0);
    EXPECT_EQ(app->StageCode, 3);
    EXPECT_EQ(app->LongVersion, QStringLiteral("Zovezur Software"));
    // Qt is given the same version string, so code that asks QCoreApplication agrees with
    // ShortVersion.
    EXPECT_EQ(QCoreApplication::applicationVersion(), QStringLiteral("2.2.0.0"));

    const auto &types = FileTypeGroup1::AllFileTypes();
    // The size is asserted because the checks below index the list by position, and the order is
    // part of what they test.
    ASSERT_EQ(types.size(), 4);
    EXPECT_EQ(types[0], FileTypeGroup1::HTML());
    EXPECT_EQ(types[1], FileTypeGroup1::Any());
    EXPECT_EQ(types[2], FileTypeGroup1::Pdf());
    EXPECT_EQ(types[3], FileTypeGroup1::MD());
    // The type is four characters long, so PDF carries a trailing space.
    EXPECT_EQ(FileTypeGroup1::Pdf()->MacType, QStringLiteral("PDF "));
    // The filter follows the order of its argument, not that of AllFileTypes(). Qt's file dialogs
    // split such a string at ;; and read the patterns in brackets, separated by spaces.
    EXPECT_EQ(FileTypeGroup1::filter({FileTypeGroup1::HTML(), FileTypeGroup1::MD(), FileTypeGroup1::Any()}),
              QStringLiteral("Web/HTML (*.html *.htm);;application/md (*.md);;special/any (*)"));
}

// Start-up makes the settings of the whole process before the application object exists (the tests' main
// runs it as the program's does): among them, the web views draw through Qt Quick's software scene graph,
// and the engine knows the Preview's page scheme.
TEST(Startup, MakesTheSettingsOfTheWholeProcess)
{
    // Qt Quick also takes its backend from this environment variable, so the check applies only
    // when nobody has set it.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) {
        EXPECT_EQ(QQuickWindow::sceneGraphBackend(), QStringLiteral("software"));
    }
    // schemeByName() returns a default scheme with an empty name when nothing is registered, so
    // comparing the name is enough to prove the registration.
    EXPECT_EQ(QWebEngineUrlScheme::schemeByName(PageServer::scheme()).name(), QByteArray(PageServer::scheme()));
}

// No argument is given, so the starter page is in the editor, no file belongs to the document, and
// neither temporary page has been written yet.
TEST_F(WindowTest, OpensWithTheStarterPageAndItsState)
{
    winMain &w = openWindow();
    EXPECT_EQ(winMain::instance(), &w);
    EXPECT_EQ(App::instance()->MenuBar(), w.menuBar());
    EXPECT_EQ(w.ScintillaControlMBS1()->documentText(), NewDocumentTemplate());
    EXPECT_TRUE(w.document().currentFile.isEmpty());
    EXPECT_TRUE(w.document().currentFileName.isEmpty());
    EXPECT_EQ(w.lastTabIndex, 0);
    EXPECT_TRUE(w.previewTempPage().path().isEmpty());
    EXPECT_TRUE(w.visualTempPage().path().isEmpty());
    EXPECT_EQ(w.tabPane()->SelectedIndex(), 0);
    EXPECT_EQ(w.PagePanel1()->currentIndex(), 0);
    // The star appears for the starter page, which no file holds yet. The title of a file just
    // loaded, in the next test, has none.
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Zovezur HTML Editor   [Edit]  *"));
    // The state is a set of flags, so the one bit is tested rather than the whole value.
    EXPECT_TRUE(w.windowState() & Qt::WindowMaximized);
    EXPECT_GE(w.minimumWidth(), 1120);
    EXPECT_GE(w.minimumHeight(), 600);
    for (const char *name : {"tabPane", "PagePanel1", "ScintillaControlMBS1", "HTMLViewerWYSIWYG", "HTMLViewer1"})
        EXPECT_NE(w.control(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(w.control(QStringLiteral("HTMLViewer1"))->objectName(), QStringLiteral("HTMLViewer1"));
}

TEST_F(WindowTest, LoadsTheFileNamedOnTheCommandLine)
{
    // A name with spaces and a quote arrives whole, as the system hands over arguments.
    const QString path = writeDoc(QStringLiteral("my \"page\" é.html"), "<p>Café</p>\n");
    // The first argument is the program's own name and the second is the file to open. The third
    // is there to show that further names are not used.
    winMain &w = openWindow({QStringLiteral("zovezur-html-editor"), path, QStringLiteral("ignored.html")});
    // The single \n comes back unchanged, so loading does not convert the line endings.
    EXPECT_EQ(w.ScintillaControlMBS1()->documentText(), QStringLiteral("<p>Café</p>\n"));
    EXPECT_EQ(w.document().currentFile, QDir::toNativeSeparators(path));
    EXPECT_EQ(w.document().currentFileName, QStringLiteral("my \"page\" é.html"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Zovezur HTML Editor - my \"page\" é.html   [Edit]"));
    // The preview runs the document only once its tab is shown, through a temporary page beside it.
    EXPECT_TRUE(w.previewTempPage().path().isEmpty());
    w.tabPane()->setSelectedIndex(2);
    EXPECT_TRUE(w.previewTempPage().path().contains(QStringLiteral("temp_preview_")));
    // absolutePath() leaves the file name out, so this compares the two folders.
    EXPECT_EQ(QFileInfo(w.previewTempPage().path()).absolutePath(), QFileInfo(path).absolutePath());
}

TEST_F(WindowTest, AFileThatCannotBeOpenedIsNamedWithTheReasonAndTheNewDocumentStays)
{
    const QString missing = docPath(QStringLiteral("mistyped.html"));
    const QString locked = writeDoc(QStringLiteral("locked.html"), "<p>x</p>");
    // Mode 0200 leaves the owner write permission but no read permission. If chmod failed, the
    // file would open normally and its case would test nothing, hence the assert.
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0200), 0);
    const struct {
        QString argument;
        // A missing file is named by its full path, and a relative argument is first resolved
        // against the current folder. A folder or an unreadable file is named by its last part
        // only.
        QString reason;
    } cases[] = {
        {missing, QStringLiteral("\"%1\" does not exist.").arg(missing)},
        {QStringLiteral("mistyped.html"), // from the current folder
         QStringLiteral("\"%1\" does not exist.")
             .arg(QDir::current().absoluteFilePath(QStringLiteral("mistyped.html")))},
        {dir.path(), QStringLiteral("\"%1\" is a folder, not a file.").arg(QFileInfo(dir.path()).fileName())},
        {locked, QStringLiteral("There is no permission to read \"locked.html\".")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.argument.toStdString());
        std::optional<testsupport::PermissionBitsHold> hold; // root reads any file, as no user can
        // For other arguments the first test is false, so hold stays empty. For the locked file
        // emplace() creates the hold, and the case is skipped only if that did not take effect and
        // the process runs as root. An ordinary user goes on either way, since the mode alone
        // stops the read.
        if (c.argument == locked && !hold.emplace().held() && ::geteuid() == 0)
            continue;
        // The message comes up while the window is opening, so it has to be expected before
        // openWindow().
        prompts->expect(QStringLiteral("message"));
        winMain &w = openWindow({QStringLiteral("zovezur-html-editor"), c.argument});
        // Ends the hold as soon as the load has been tried. On an empty optional this does
        // nothing.
        hold.reset();
        // The same prompts object serves all the cases, so the last message is the one that
        // belongs to this case.
        EXPECT_EQ(prompts->messages().last(), QStringLiteral("Error loading file: ") + c.reason);
        EXPECT_EQ(w.ScintillaControlMBS1()->documentText(), NewDocumentTemplate());
        EXPECT_TRUE(w.document().currentFile.isEmpty());
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Zovezur HTML Editor   [Edit]  *"));
    }
}

TEST_F(WindowTest, AFailingHandlerIsReportedAndTheProgramGoesOn)
{
    winMain &w = openWindow();
    w.setHandler(QStringLiteral("btnTest_Pressed"), [] { throw AppError(QStringLiteral("boom")); });
    prompts->expect(QStringLiteral("message"));
    // The result tells whether a handler was found, not whether it succeeded. This one throws and
    // still gives true, because the error is caught and turned into a message, while the unknown
    // name below gives false.
    EXPECT_TRUE(w.invokeHandler(QStringLiteral("btnTest_Pressed")));
    EXPECT_EQ(prompts->messages(), QStringList{QStringLiteral("Unexpected error: boom")});
    EXPECT_FALSE(w.invokeHandler(QStringLiteral("btnNothing_Pressed")));
}

} // namespace
