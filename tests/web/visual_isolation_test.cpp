// The visual view is an editor: it runs none of the document's scripts and follows none of its
// navigations; neither view lets a document's script read local files.

#include "platform/source_editor.h"
#include "platform/tab_bar.h"
#include "platform/web_view.h"
#include "support/stalled_server.h"
#include "support/window_fixture.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QWebEngineScript>

namespace {

using testsupport::waitUntil;
using testsupport::WindowTest;

// Writes a page to disk, opens it in the main window and asks the page by script what happened to
// it. Tab 0 holds the source, tab 1 the visual view and tab 2 the preview. Selecting tab 0 again
// is what brings the visual page's edits into the source, so the tests that edit the page go back
// there before they compare the source with the original text. What a page does in its own time is
// polled for up to 120 seconds, never read just once after a fixed pause.
class VisualIsolationTest : public WindowTest {
protected:
    winMain &openOn(const QString &text)
    {
        return openWindow(
            {QStringLiteral("zovezur-html-editor"), writeDoc(QStringLiteral("page.html"), text.toUtf8())});
    }
    // A failed assertion in here returns from this helper only; the calling test goes on.
    static void enterVisual(winMain &w)
    {
        w.tabPane()->setSelectedIndex(1);
        ASSERT_TRUE(w.HTMLViewerWYSIWYG()->waitForLoad(120000));
    }
    static QString run(WebView *view, const QString &js)
    {
        // A script that gives no value yields a text that no test expects, so a missing answer
        // cannot pass for an empty one.
        return view->evaluateScript(js, 120000).value_or(QStringLiteral("<no answer>"));
    }
    static QString source(winMain &w) { return w.ScintillaControlMBS1()->documentText(); }
    // Runs a script in the program's world without waiting for the page's load to finish.
    static QString runNow(WebView *view, const QString &js)
    {
        // The script goes to the engine as it is, so its result is the value of its last
        // expression; scripts given to run() use return instead. The engine answers later through
        // a callback, hence the wait on done.
        QString answer = QStringLiteral("<no answer>");
        bool done = false;
        view->page()->runJavaScript(js, WebView::programWorld(), [&](const QVariant &v) {
            answer = v.toString();
            done = true;
        });
        waitUntil([&] { return done; }, 120000);
        return answer;
    }
    void writeImage(const QString &name)
    {
        // The odd width is what the test looks for: naturalWidth is 37 only once this picture has
        // loaded, and 0 while it has not.
        QImage image(37, 11, QImage::Format_RGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(docPath(name)));
    }
};

TEST_F(VisualIsolationTest, TheVisualViewRunsNoneOfTheDocumentsScriptsThePreviewDoes)
{
    // Each way a page can start a script adds one nav element, so counting them tells how many
    // ran. The text uses single quotes because it also stands inside double-quoted attributes.
    const QString nav = QStringLiteral("document.body.insertAdjacentHTML('beforeend','<nav>%1</nav>')");
    const QString doc =
        QStringLiteral("<!DOCTYPE html><html><head><title>t</title><script>document.title = 'ran';</script>"
                       "</head><body onload=\"%1\">\n<p id=\"p\">text</p>\n"
                       "<img src=\"missing.png\" onerror=\"%2\">\n"
                       "<a id=\"a\" href=\"javascript:%3\">link</a>\n<script>%4</script>\n</body></html>\n")
            .arg(nav.arg(QLatin1String("load")), nav.arg(QLatin1String("error")), nav.arg(QLatin1String("link")),
                 nav.arg(QLatin1String("x")));
    winMain &w = openOn(doc);
    enterVisual(w);
    WebView *view = w.HTMLViewerWYSIWYG();
    // The click would run the javascript: link if the view allowed it. The changed paragraph gives
    // the source comparison below an edit to find.
    run(view,
        QStringLiteral("document.getElementById('a').click(); document.getElementById('p').textContent = 'edited';"));
    // No nav was added, and the title is still t because the script in the head, which would make
    // it ran, did not run either.
    EXPECT_EQ(run(view, QStringLiteral("return document.querySelectorAll('nav').length + ' ' + document.title;")),
              QStringLiteral("0 t"));
    w.tabPane()->setSelectedIndex(0);
    EXPECT_EQ(source(w), QString(doc).replace(QLatin1String(">text<"), QLatin1String(">edited<")));

    // The preview shows the page as a browser does: its scripts run.
    w.tabPane()->setSelectedIndex(2);
    WebView *preview = w.HTMLViewer1();
    ASSERT_TRUE(preview->waitForLoad(120000));
    // Three, not four: the load handler, the image's error handler and the script in the body.
    // Nobody clicks the link in this view.
    EXPECT_TRUE(waitUntil(
        [&] {
            return run(preview, QStringLiteral("return document.querySelectorAll('nav').length;"))
                == QLatin1String("3");
        },
        120000));
    EXPECT_EQ(run(preview, QStringLiteral("return document.title;")), QStringLiteral("ran"));
}

TEST_F(VisualIsolationTest, ADocumentsScriptReadsNoLocalFileButItsImagesAndStylesLoad)
{
    writeImage(QStringLiteral("pic.png"));
    {
        // The block closes both files, and so writes out their contents, before the page is opened
        // and asks for them.
        QFile secret(docPath(QStringLiteral("secret.txt")));
        ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
        secret.write("SECRET");
        QFile style(docPath(QStringLiteral("style.css")));
        ASSERT_TRUE(style.open(QIODevice::WriteOnly));
        style.write("p { color: rgb(1, 2, 3); }");
    }
    // The file is tried in two ways. sync stays 'refused' if the synchronous request throws, and
    // the title is set only when fetch has settled, so one title reports both results. A
    // successful read would show up as "read SECRET".
    const QString doc = QStringLiteral("<html><head><link rel=\"stylesheet\" href=\"style.css\"></head><body><p "
                                       "id=\"p\">x</p><img id=\"i\" src=\"pic.png\">"
                                       "<script>var sync = 'refused';"
                                       "try { var r = new XMLHttpRequest(); r.open('GET', 'secret.txt', false); "
                                       "r.send(); sync = 'read ' + r.responseText; }"
                                       " catch (e) {}"
                                       "fetch('secret.txt').then(function (r) { return r.text(); })"
                                       ".then(function (t) { document.title = sync + ', read ' + t; }, function () { "
                                       "document.title = sync + ', refused'; });"
                                       "</script></body></html>");
    winMain &w = openOn(doc);
    w.tabPane()->setSelectedIndex(2);
    WebView *preview = w.HTMLViewer1();
    ASSERT_TRUE(preview->waitForLoad(120000));
    // The page has no title of its own, so a title that is not empty means both attempts are over.
    EXPECT_TRUE(waitUntil([&] { return !run(preview, QStringLiteral("return document.title;")).isEmpty(); }, 120000));
    EXPECT_EQ(run(preview, QStringLiteral("return document.title;")), QStringLiteral("refused, refused"));
    // The null entry stands for the visual view, which is opened only when its turn comes, after
    // the checks on the preview.
    for (WebView *view : {preview, static_cast<WebView *>(nullptr)}) {
        if (!view) {
            enterVisual(w);
            view = w.HTMLViewerWYSIWYG();
        }
        EXPECT_TRUE(waitUntil(
            [&] {
                return run(view, QStringLiteral("return document.getElementById('i').naturalWidth;"))
                    == QLatin1String("37");
            },
            120000));
        EXPECT_EQ(run(view, QStringLiteral("return getComputedStyle(document.getElementById('p')).color;")),
                  QStringLiteral("rgb(1, 2, 3)"));
    }
}

TEST_F(VisualIsolationTest, TheVisualViewFollowsNoNavigationOfTheDocument)
{
    {
        QFile other(docPath(QStringLiteral("other.html")));
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("<p>another page</p>");
    }
    // A page that refreshes itself at once, and one that moves on to another page.
    for (const char *refresh : {"0", "0; url=other.html"}) {
        const QString doc = QStringLiteral("<html><head><meta http-equiv=\"refresh\" content=\"%1\"></head>"
                                           "<body><p id=\"p\">text</p><a id=\"a\" href=\"other.html\">link</a>"
                                           "<form id=\"f\" action=\"other.html\"></form></body></html>")
                                .arg(QLatin1String(refresh));
        winMain &w = openOn(doc);
        WebView *view = w.HTMLViewerWYSIWYG();
        // The spy is attached before the tab is shown, so a refresh refused during loading is
        // counted too. The count runs on through the steps below: refresh 1, form 2, location 3,
        // reload 4. Each is a lower bound.
        QSignalSpy refused(view->webPage(), &WebPage::navigationRefused);
        enterVisual(w);
        EXPECT_TRUE(waitUntil([&] { return refused.count() >= 1; }, 120000)) << refresh;
        // A link in the editable page is text to edit: a click on it goes nowhere.
        run(view, QStringLiteral("document.getElementById('a').click();"));
        run(view, QStringLiteral("document.getElementById('f').submit();"));
        EXPECT_TRUE(waitUntil([&] { return refused.count() >= 2; }, 120000)) << refresh;
        run(view, QStringLiteral("location.href = 'other.html';"));
        EXPECT_TRUE(waitUntil([&] { return refused.count() >= 3; }, 120000)) << refresh;
        // This reload comes from the widget's side instead of from a script in the page, and it
        // has to be refused as well.
        view->triggerPageAction(QWebEnginePage::Reload);
        EXPECT_TRUE(waitUntil([&] { return refused.count() >= 4; }, 120000)) << refresh;

        // The page is still the document, with its edit, and leaving the tab copies it.
        run(view, QStringLiteral("document.getElementById('p').textContent = 'edited';"));
        w.tabPane()->setSelectedIndex(0);
        // Leaving the tab must succeed without any message to the user, even after all the refused
        // navigations.
        EXPECT_EQ(w.tabPane()->SelectedIndex(), 0) << refresh;
        EXPECT_TRUE(prompts->messages().isEmpty()) << refresh;
        EXPECT_EQ(source(w), QString(doc).replace(QLatin1String(">text<"), QLatin1String(">edited<"))) << refresh;
    }
}

TEST_F(VisualIsolationTest, TextTypedBeforeASlowImageHasLoadedIsKept)
{
    // An image from a server that keeps the page loading until the test lets it go.
    testsupport::StalledServer server;
    ASSERT_TRUE(server.listening());
    const QString doc = QStringLiteral("<html><body><p id=\"p\">text</p><img src=\"%1\"></body></html>")
                            .arg(server.url(QStringLiteral("slow.png")));
    winMain &w = openOn(doc);
    WebView *view = w.HTMLViewerWYSIWYG();
    // enterVisual() would not do here: it waits for the load to finish, which the stalled image
    // prevents.
    w.tabPane()->setSelectedIndex(1);
    // At interactive the document is parsed and its text can be edited, while the image is still
    // outstanding.
    ASSERT_TRUE(waitUntil(
        [&] { return runNow(view, QStringLiteral("document.readyState")) == QLatin1String("interactive"); }, 120000));
    // Makes sure the typing below really happens during the load; otherwise the test would prove
    // nothing.
    ASSERT_FALSE(view->isLoaded());

    // The user types into the page while it still loads.
    runNow(view,
           QStringLiteral("var t = document.getElementById('p').firstChild; document.body.focus();"
                          "window.getSelection().setBaseAndExtent(t, 4, t, 4); ''"));
    view->setFocus();
    // The web view hands its input to a child widget, its focus proxy, so the key events have to
    // go there to reach the page.
    QWidget *target = view->focusProxy() ? view->focusProxy() : view;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_S, Qt::NoModifier, QStringLiteral("s"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_S, Qt::NoModifier, QStringLiteral("s"));
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
    // The page handles the key in its own time. The caret stood at offset 4, the end of "text", so
    // the s makes "texts".
    ASSERT_TRUE(waitUntil(
        [&] {
            return runNow(view, QStringLiteral("document.getElementById('p').textContent")) == QLatin1String("texts");
        },
        120000));

    // The image never comes; the page finishes loading, and the typed text reaches the source.
    server.shutDown();
    // A failed image does not hold up the end of the load, so shutting the server down lets the
    // wait finish.
    ASSERT_TRUE(view->waitForLoad(120000));
    w.tabPane()->setSelectedIndex(0);
    EXPECT_EQ(source(w), QString(doc).replace(QLatin1String(">text<"), QLatin1String(">texts<")));
}

} // namespace
