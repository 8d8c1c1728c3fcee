// The visual view's pages: the built-in initial page, and the document loaded as an editable page.

#include "platform/source_editor.h"
#include "platform/web_view.h"
#include "support/window_fixture.h"
#include "visual/temp_pages.h"
#include "visual/visual_load.h"
#include "visual/visual_page.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

using testsupport::waitUntil;
using testsupport::WindowTest;

// Runs a real editor window with its embedded web view and checks what the visual tab displays:
// the built-in start page, a saved document turned into an editable temporary page, and the
// read-only display of plain text used when no such page can be made. A test opens the window,
// with or without a document, triggers a load, waits for it to finish, and then questions the page
// through JavaScript. The window pointer is shared by the helpers, so it has to be set before they
// are used. Expected message boxes are queued before the call that raises them.
class VisualLoadTest : public WindowTest {
protected:
    // The body is run as a function body, so it has to use "return" to hand back a value. A
    // missing answer is recorded as a failure without stopping the test, and the reply text is
    // then returned as it is.
    QString eval(const QString &body)
    {
        const ScriptReply r = w->HTMLViewerWYSIWYG()->evaluate(body, 120000);
        EXPECT_TRUE(r.answered()) << r.text.toStdString() << " for " << body.toStdString();
        return r.text;
    }
    // Opens the window on a document file written with these bytes.
    void openDocument(const QString &name, const QByteArray &bytes)
    {
        // The ASSERT macros below return from this helper only. After a fatal failure here the
        // calling test still runs on.
        const QString path = writeDoc(name, bytes);
        w = &openWindow({QStringLiteral("zovezur-html-editor"), path});
        // The window keeps the path with the platform's own separators, so the expected path is
        // converted before comparing.
        ASSERT_EQ(w->document().currentFile, QDir::toNativeSeparators(path));
        ASSERT_TRUE(w->HTMLViewerWYSIWYG()->waitForLoad(120000));
    }
    // Lists files only: a folder that happens to bear a temporary page's name is not counted,
    // which the test with the undeletable page relies on.
    QStringList tempPages() const
    {
        return QDir(dir.path()).entryList({QStringLiteral("temp_wysiwyg_*.html")}, QDir::Files);
    }
    void pressKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        WebView *view = w->HTMLViewerWYSIWYG();
        // A web view may hand its keyboard input to an inner widget through the focus proxy. The
        // events go to that widget when there is one, otherwise to the view itself.
        QWidget *target = view->focusProxy() ? view->focusProxy() : view;
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        // sendEvent delivers at once, so the events can live on the stack. The page's reaction may
        // come later, and callers poll for it.
        QApplication::sendEvent(target, &press);
        QApplication::sendEvent(target, &release);
    }

    // Null until the test opens a window; eval and pressKey dereference it unchecked.
    winMain *w = nullptr;
};

TEST_F(VisualLoadTest, InitialPageCarriesTheScriptContract)
{
    w = &openWindow();
    WebView *view = w->HTMLViewerWYSIWYG();
    ASSERT_TRUE(view->waitForLoad(120000));
    // Here the editable element is a division inside the body. In a page made from a document it
    // is the body itself that carries the id "editor".
    EXPECT_EQ(eval(QStringLiteral("var e = document.getElementById('editor');"
                                  "return [e.tagName, e.className, e.isContentEditable, window.editorDirty,"
                                  " typeof resetDirtyFlag, document.title].join(' ');")),
              QStringLiteral("DIV editable true false function WYSIWYG Editor"));
    // The body's markup is the division followed by the page's script.
    const QString body = eval(QStringLiteral("return document.body.innerHTML;"));
    EXPECT_TRUE(body.contains(QStringLiteral("<div class=\"editable\" contenteditable=\"true\" id=\"editor\">")));
    EXPECT_TRUE(body.contains(QStringLiteral("<strong>Sync\u2192HTML</strong>")));
    // A missing script gives index -1, which fails this comparison as well.
    EXPECT_GT(body.indexOf(QStringLiteral("<script>")), body.indexOf(QStringLiteral("</div>")));

    // Typing marks the page changed; the reset clears it.
    eval(QStringLiteral("var t = document.querySelector('#editor p').firstChild;"
                        "window.getSelection().setBaseAndExtent(t, 5, t, 5); document.getElementById('editor').focus();"
                        "document.execCommand('insertText', false, 'x'); return '';"));
    // The caret was set at offset 5, just after "Start", so the paragraph now begins "Startx
    // typing here".
    EXPECT_EQ(eval(QStringLiteral("return String(window.editorDirty);")), QStringLiteral("true"));
    eval(QStringLiteral("resetDirtyFlag(); return '';"));
    EXPECT_EQ(eval(QStringLiteral("return String(window.editorDirty);")), QStringLiteral("false"));

    // Tab and Shift+Tab put four non-breaking spaces at the caret and keep the focus in the page.
    view->setFocus();
    pressKey(Qt::Key_Tab);
    pressKey(Qt::Key_Backtab, Qt::ShiftModifier);
    // Two key presses of four spaces each make the eight 0xA0 characters, placed after the typed x
    // where the caret stood. Polling is needed because the page handles the keys in its own time.
    EXPECT_TRUE(waitUntil([&] {
        return eval(QStringLiteral("return document.querySelector('#editor p').textContent;"))
            == QStringLiteral("Startx") + QString(8, QChar(0xA0))
            + QStringLiteral(" typing here... This is a visual HTML editor!");
    }));
    EXPECT_EQ(eval(QStringLiteral("return document.activeElement.id;")), QStringLiteral("editor"));

    // A second call loads the page afresh.
    InitializeWYSIWYG(*w);
    ASSERT_TRUE(view->waitForLoad(120000));
    // Both the typed x and the eight spaces are gone and the flag is back to false, so nothing of
    // the edited page survives the reload.
    EXPECT_EQ(
        eval(QStringLiteral("return window.editorDirty + ' ' + document.querySelector('#editor p').textContent;")),
        QStringLiteral("false Start typing here... This is a visual HTML editor!"));
}

TEST_F(VisualLoadTest, SavedDocumentBecomesAnEditablePageBesideIt)
{
    // The width of 37 is what the page must report later as naturalWidth; an image that failed to
    // load would report 0.
    QImage image(37, 11, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(dir.filePath(QStringLiteral("pic.png"))));
    const QByteArray doc = "<!DOCTYPE html>\n<html>\n<head>\n<title>Doc</title>\n</head>\n<body class=\"b\">\n"
                           "<p>Hello</p><img id=\"i\" src=\"pic.png\">\n</body>\n</html>\n";
    openDocument(QStringLiteral("doc.html"), doc);
    // Kept to show that the id and the editable state given to the body reach only the temporary
    // page and not the source text.
    const QString before = w->ScintillaControlMBS1()->documentText();

    LoadHTMLIntoWYSIWYG(*w);
    // The path is already recorded when the call returns, while the view may still be loading.
    // That is why file checks can come first but script checks wait for the load.
    const QString first = w->visualTempPage().path();
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^temp_wysiwyg_\\d+\\.html$")).match(QFileInfo(first).fileName()).hasMatch())
        << first.toStdString();
    // Relative links such as "pic.png" resolve against the page's own folder, so the page has to
    // lie beside the document.
    EXPECT_EQ(QFileInfo(first).absolutePath(), QFileInfo(w->document().currentFile).absolutePath());
    ASSERT_TRUE(w->HTMLViewerWYSIWYG()->waitForLoad(120000));
    EXPECT_EQ(eval(QStringLiteral("return [document.body.id, document.body.className, document.body.isContentEditable,"
                                  " window.editorDirty, typeof isDirty, document.title].join(' ');")),
              QStringLiteral("editor b true false function Doc"));
    // The image beside the document shows: the page's base is the document's folder.
    EXPECT_TRUE(waitUntil([&] {
        return eval(QStringLiteral("return String(document.getElementById('i').naturalWidth);")) == QLatin1String("37");
    }));
    // The line ends after "</body>" do not join the body.
    EXPECT_EQ(eval(QStringLiteral("return document.body.innerHTML;")),
              QStringLiteral("\n<p>Hello</p><img id=\"i\" src=\"pic.png\">\n"));
    EXPECT_EQ(w->ScintillaControlMBS1()->documentText(), before);

    // The next load replaces the page of the previous one.
    LoadHTMLIntoWYSIWYG(*w);
    // Each of these loads writes a page under a new name, deletes the old one and records the new
    // path, so exactly one temporary page remains in the folder.
    EXPECT_NE(w->visualTempPage().path(), first);
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_EQ(tempPages(), QStringList{QFileInfo(w->visualTempPage().path()).fileName()});
    ASSERT_TRUE(w->HTMLViewerWYSIWYG()->waitForLoad(120000));

    // A recorded page that is gone already does not stop the load.
    QFile::remove(w->visualTempPage().path());
    LoadHTMLIntoWYSIWYG(*w);
    // The page count is one again: the missing file was passed over and a new page written.
    EXPECT_EQ(tempPages().size(), 1);
}

TEST_F(VisualLoadTest, TheDocumentsOwnScriptCannotMarkThePageChanged)
{
    // The document's own script would mark the page changed as it finishes loading: it does not run.
    openDocument(QStringLiteral("flag.html"),
                 "<html><head></head><body><p>x</p><script>window.addEventListener('load', function() {"
                 " window.editorDirty = true; });</script></body></html>");
    LoadHTMLIntoWYSIWYG(*w);
    ASSERT_TRUE(w->HTMLViewerWYSIWYG()->waitForLoad(120000));
    EXPECT_TRUE(waitUntil(
        [&] { return eval(QStringLiteral("return String(window.editorDirty);")) == QLatin1String("false"); }));
}

// An edit made as soon as the page has loaded keeps its change mark: nothing clears the flag afterwards, or
// leaving the tab would take the edit for no change and drop it.
TEST_F(VisualLoadTest, AnEditRightAfterTheLoadStaysMarked)
{
    openDocument(QStringLiteral("quick.html"), "<html><head></head><body><p id=\"p\">x</p></body></html>");
    LoadHTMLIntoWYSIWYG(*w);
    ASSERT_TRUE(w->HTMLViewerWYSIWYG()->waitForLoad(120000));
    // As the user types: the engine's own insert, which fires the page's input event.
    eval(QStringLiteral("var t = document.getElementById('p').firstChild;"
                        "window.getSelection().setBaseAndExtent(t, 1, t, 1); document.body.focus();"
                        "document.execCommand('insertText', false, 'z'); return '';"));
    // Precondition for the rest: without the mark being set here, the later check would say
    // nothing about it being kept.
    ASSERT_EQ(eval(QStringLiteral("return String(window.editorDirty);")), QStringLiteral("true"));
    QElapsedTimer settle;
    settle.start();
    // Keeps the event loop turning for 600 ms, at most about 50 ms a round, so that delayed
    // callbacks and page messages get their chance to run before the flag is read again.
    while (settle.elapsed() < 600)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(eval(QStringLiteral("return String(window.editorDirty);")), QStringLiteral("true"));
}

// In windows-1252 the bytes E9 and 80 stand for é and €. The document is decoded with that
// charset, but the page made from it has to be read as UTF-8 although its meta tag says otherwise.
TEST_F(VisualLoadTest, PageDeclaringAnotherCharsetIsReadAsUtf8)
{
    openDocument(QStringLiteral("cp.html"),
                 "<html><head><meta charset=\"windows-1252\"><title>Caf\xe9</title></head><body><p>Caf\xe9 "
                 "\x80</p></body></html>");
    ASSERT_EQ(w->document().currentFileEncoding, DocumentFile::Encoding::Windows1252);
    LoadHTMLIntoWYSIWYG(*w);
    ASSERT_TRUE(w->HTMLViewerWYSIWYG()->waitForLoad(120000));
    // If the declared charset won, the two UTF-8 bytes of é (C3 A9) would show as "Ã©".
    EXPECT_EQ(eval(QStringLiteral("return document.body.innerHTML;")), QStringLiteral("<p>Café €</p>"));
    EXPECT_EQ(eval(QStringLiteral("return document.title;")), QStringLiteral("Café"));
}

TEST_F(VisualLoadTest, TextLoadsAreReadAsUtf8WhateverTheDeclaredCharset)
{
    // A never-saved document is shown from its text; a large one goes through a file.
    w = &openWindow();
    WebView *view = w->HTMLViewerWYSIWYG();
    const QString head =
        QStringLiteral("<html><head><meta charset=\"windows-1252\"></head><body><p id=\"c\">Café €</p>");
    view->loadText(head + QStringLiteral("</body></html>"));
    ASSERT_TRUE(view->waitForLoad(120000));
    EXPECT_EQ(eval(QStringLiteral("return document.getElementById('c').textContent;")), QStringLiteral("Café €"));

    // Each round adds 208 characters (3 + 200 + 4 + 1) until the text reaches 3,145,728. The
    // paragraph with the accented text stays at the front, so the same query works for both sizes.
    QString large = head;
    while (large.size() < 3 * 1024 * 1024)
        large += QStringLiteral("<p>") + QString(200, QLatin1Char('x')) + QStringLiteral("</p>\n");
    view->loadText(large + QStringLiteral("</body></html>"));
    ASSERT_TRUE(view->waitForLoad(120000));
    EXPECT_EQ(eval(QStringLiteral("return document.getElementById('c').textContent;")), QStringLiteral("Café €"));
}

// With no body tag in the source, the parser opens the body itself at the first paragraph. The
// page must still get its editable body without losing the title and style.
TEST_F(VisualLoadTest, PageWithoutBodyTagKeepsItsHead)
{
    openDocument(
        QStringLiteral("nobody.html"),
        "<html><head><title>Kept</title><style>p { color: rgb(1, 2, 3); }</style></head><p id=\"p\">x</p></html>");
    LoadHTMLIntoWYSIWYG(*w);
    ASSERT_TRUE(w->HTMLViewerWYSIWYG()->waitForLoad(120000));
    // The values are joined with a bar because the colour text contains spaces itself.
    EXPECT_EQ(
        eval(QStringLiteral("return [document.title, getComputedStyle(document.getElementById('p')).color,"
                            " document.body.id, document.body.isContentEditable, window.editorDirty].join('|');")),
        QStringLiteral("Kept|rgb(1, 2, 3)|editor|true|false"));
    // An exact match also shows that neither head content nor the change-tracking script ended up
    // in the body.
    EXPECT_EQ(eval(QStringLiteral("return document.body.innerHTML;")), QStringLiteral("<p id=\"p\">x</p>"));
}

TEST_F(VisualLoadTest, DocumentWithoutPageIsShownFromItsText)
{
    // Never saved: a message, then the text as it is.
    w = &openWindow();
    w->ScintillaControlMBS1()->loadDocumentText(QStringLiteral("<p id=\"p\">unsaved</p>"));
    prompts->expect(QStringLiteral("message"));
    LoadHTMLIntoWYSIWYG(*w);
    EXPECT_EQ(prompts->messages(),
              QStringList{QStringLiteral(
                  "Please save your HTML file first so images can be displayed properly in WYSIWYG mode.")});
    ASSERT_TRUE(w->HTMLViewerWYSIWYG()->waitForLoad(120000));
    // Text shown this way is read-only and has no change flag at all, hence "undefined" rather
    // than "false".
    EXPECT_EQ(eval(QStringLiteral("return document.body.innerHTML + ' ' + document.body.isContentEditable + ' ' + "
                                  "typeof window.editorDirty;")),
              QStringLiteral("<p id=\"p\">unsaved</p> false undefined"));
    // No file was written, so there is no path to record for a later load to delete.
    EXPECT_TRUE(w->visualTempPage().path().isEmpty());

    // A document whose file has gone: no message.
    w->openDocument().boundTo(dir.filePath(QStringLiteral("gone.html")));
    w->ScintillaControlMBS1()->loadDocumentText(QStringLiteral("<p>gone</p>"));
    LoadHTMLIntoWYSIWYG(*w);
    ASSERT_TRUE(w->HTMLViewerWYSIWYG()->waitForLoad(120000));
    EXPECT_EQ(eval(QStringLiteral("return document.body.innerHTML;")), QStringLiteral("<p>gone</p>"));
    EXPECT_TRUE(tempPages().isEmpty());
    // The list accumulates over the test, so a count of one means the second load added no
    // message.
    EXPECT_EQ(prompts->messages().size(), 1);
}

TEST_F(VisualLoadTest, APageThatCannotBeMadeIsReportedAndTheTextShown)
{
    openDocument(QStringLiteral("doc.html"), "<html><head></head><body><p>text</p></body></html>");
    // The recorded page cannot be deleted: it became a folder with something in it.
    LoadHTMLIntoWYSIWYG(*w);
    ASSERT_TRUE(w->HTMLViewerWYSIWYG()->waitForLoad(120000));
    const QString stuck = w->visualTempPage().path();
    ASSERT_TRUE(QFile::remove(stuck));
    // Making the inner folder also creates a folder under the page's old name. Being non-empty, it
    // can be removed neither as a file nor as an empty folder.
    ASSERT_TRUE(QDir().mkpath(stuck + QStringLiteral("/inside")));
    prompts->expect(QStringLiteral("message"));
    LoadHTMLIntoWYSIWYG(*w);
    ASSERT_EQ(prompts->messages().size(), 1);
    EXPECT_TRUE(prompts->messages().at(0).startsWith(QStringLiteral("Error creating WYSIWYG temp file: ")));
    // The record still names the page that could not be deleted, and is not cleared or replaced.
    EXPECT_EQ(w->visualTempPage().path(), stuck);
    EXPECT_TRUE(tempPages().isEmpty()); // no new page was written
    EXPECT_TRUE(QFileInfo(stuck).isDir());
    ASSERT_TRUE(w->HTMLViewerWYSIWYG()->waitForLoad(120000));
    // The fallback shows the document's text without making it editable, as for a document that
    // was not saved.
    EXPECT_EQ(eval(QStringLiteral("return document.body.innerHTML + ' ' + document.body.isContentEditable;")),
              QStringLiteral("<p>text</p> false"));
}

TEST_F(VisualLoadTest, HelpMenuShowsTheClipboardNote)
{
    w = &openWindow();
    // One expectation is queued for each of the two menu calls, which shows that the note appears
    // every time it is chosen and not just the first time.
    prompts->expect(QStringLiteral("message")).expect(QStringLiteral("message"));
    EXPECT_TRUE(w->runMenuAction(QStringLiteral("HelpWYSIWYGNote")));
    EXPECT_TRUE(w->runMenuAction(QStringLiteral("HelpWYSIWYGNote")));
    const QString note =
        QStringLiteral("When in the WYSIWYG editing tab you need to use the keyboard shortcuts for Cut, "
                       "Copy, and Paste.\r\n\r\nThis is due to security restrictions in the HTML viewer.");
    EXPECT_EQ(prompts->messages(), (QStringList{note, note}));
}

} // namespace
