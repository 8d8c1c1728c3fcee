/*
 * Sends Edit menu commands by name through the window while the visual tab shows an editable page,
 * then checks each result by asking the page itself with a script. The steps build on one another
 * through the page's selection and text, so their order matters: Delete needs what Select All
 * selected, and Undo needs what Delete removed. The source editor's text is taken before the first
 * command and compared after the last.
 */
#include "menus/menu_routing.h"
#include "platform/source_editor.h"
#include "platform/tab_bar.h"
#include "platform/web_view.h"
#include "support/window_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QStackedWidget>

namespace {

using testsupport::waitUntil;
using testsupport::WindowTest;

// The Edit commands on the visual tab, against a real editable page.
TEST_F(WindowTest, EditCommandsActOnTheVisualPage)
{
    winMain &w = openSavedWindow(QStringLiteral("<p>page</p>"));
    WebView *view = w.HTMLViewerWYSIWYG();
    w.tabPane()->setSelectedIndex(1);
    ASSERT_TRUE(view->waitForLoad());
    view->loadText(
        QStringLiteral("<html><body><div id=\"editor\" contenteditable=\"true\">héllo wörld</div></body></html>"));
    ASSERT_TRUE(view->waitForLoad());
    const auto page = [view](const char *js) {
        return view->evaluateScript(QString::fromLatin1(js)).value_or(QStringLiteral("<none>"));
    };
    const QString source = w.ScintillaControlMBS1()->documentText();

    // Select All runs in the page; Delete removes the selection; Undo brings it back.
    view->runScript(QStringLiteral("document.getElementById('editor').focus();"));
    EXPECT_TRUE(dispatchMenuCommand(w, QStringLiteral("EditSelectAll")));
    EXPECT_EQ(page("return String(window.getSelection());"), QStringLiteral("héllo wörld"));
    EXPECT_TRUE(dispatchMenuCommand(w, QStringLiteral("EditClear")));
    EXPECT_EQ(page("return document.getElementById('editor').textContent;"), QString());
    EXPECT_TRUE(dispatchMenuCommand(w, QStringLiteral("EditUndo")));
    EXPECT_EQ(page("return document.getElementById('editor').textContent;"), QStringLiteral("héllo wörld"));

    // Copy is handed on to the page's own copy, which fills the clipboard.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    // Offsets count from 0 within the one text node: "héllo " fills 0 to 5, so 6 to 11 covers
    // "wörld".
    view->runScript(QStringLiteral("var t = document.getElementById('editor').firstChild;"
                                   "var r = document.createRange(); r.setStart(t, 6); r.setEnd(t, 11);"
                                   "var s = window.getSelection(); s.removeAllRanges(); s.addRange(r);"));
    EXPECT_EQ(page("return String(window.getSelection());"), QStringLiteral("wörld"));
    EXPECT_TRUE(dispatchMenuCommand(w, QStringLiteral("EditCopy")));
    // The clipboard is polled because the page's copy may finish after the command has returned.
    EXPECT_TRUE(waitUntil([] { return QApplication::clipboard()->text() == QStringLiteral("wörld"); }))
        << QApplication::clipboard()->text().toStdString();
    EXPECT_EQ(w.ScintillaControlMBS1()->documentText(), source) << "the source is not touched";
}

} // namespace
