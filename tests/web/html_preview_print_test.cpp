// The preview's PDF export and printing, read back with Qt PDF: the page's text, the current document off
// the Preview tab and from the visual view, a page whose style sheet and images lie above its folder; and a
// single-file export shown offline with its styles, script and image; the Preview tab showing its page once
// loaded.
#include "platform/source_editor.h"
#include "platform/web_view.h"
#include "support/stalled_server.h"
#include "support/window_fixture.h"
#include "visual/view_switching.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QNetworkInterface>
#include <QPdfDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

using testsupport::readBytes;
using testsupport::waitUntil;
using testsupport::WindowTest;
using testsupport::writeBytes;

constexpr int kSlowBound = 120000; // bounds a stalled engine only; a busy machine is slow, not failing

class PreviewPrint : public WindowTest {
protected:
    // The PDF written to path once it is complete, as text.
    static QString pdfText(const QString &path)
    {
        QPdfDocument pdf;
        const bool loaded = waitUntil(
            [&] { return QFileInfo(path).size() > 0 && pdf.load(path) == QPdfDocument::Error::None; }, kSlowBound);
        if (!loaded)
            return QStringLiteral("<no PDF>");
        QString text;
        for (int i = 0; i < pdf.pageCount(); ++i)
            text += pdf.getAllText(i).text() + QLatin1Char('\n');
        return text;
    }
    void writeColourImages()
    {
        for (const auto &[name, colour] : {std::pair{"red.png", Qt::red}, std::pair{"blue.png", Qt::blue}}) {
            QImage image(40, 40, QImage::Format_RGB32);
            image.fill(colour);
            ASSERT_TRUE(image.save(docPath(QLatin1String(name))));
        }
    }
    static QString pageShowing(const QString &image)
    {
        return QStringLiteral("<html><body><img src=\"") + image
            + QStringLiteral("\" style=\"width: 400px; height: 400px\"></body></html>");
    }
    // The first page of the PDF written at path, once it can be read; a null image when it cannot.
    static QImage firstPage(const QString &path)
    {
        QPdfDocument pdf;
        if (!waitUntil([&] { return QFileInfo(path).size() > 0 && pdf.load(path) == QPdfDocument::Error::None; },
                       kSlowBound))
            return QImage();
        return pdf.render(0, QSize(300, 420)).convertToFormat(QImage::Format_RGB32);
    }
    // Red or blue: the colour that covers more of the printed PDF's first page (white when neither).
    static Qt::GlobalColor printedColour(const QString &path)
    {
        const QImage page = firstPage(path);
        if (page.isNull())
            return Qt::transparent;
        int red = 0, blue = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const QColor c = page.pixelColor(x, y);
                red += c.red() > 200 && c.green() < 60 && c.blue() < 60;
                blue += c.blue() > 200 && c.red() < 60 && c.green() < 60;
            }
        return red > 1000 && red > blue ? Qt::red : blue > 1000 ? Qt::blue : Qt::white;
    }
    // How many pixels of the PDF's first page are mostly red, and mostly green.
    static std::pair<int, int> redAndGreen(const QString &path)
    {
        const QImage page = firstPage(path);
        if (page.isNull())
            return {-1, -1};
        int red = 0, green = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const QColor c = page.pixelColor(x, y);
                red += c.red() > 200 && c.green() < 60 && c.blue() < 60;
                green += c.green() > 200 && c.red() < 60 && c.blue() < 60;
            }
        return {red, green};
    }
    // A page in docs/sub whose style sheet (../style.css, which draws the page's background from
    // ../img/back.png) and logo (../img/logo.png) lie above its folder.
    QString writePageWithFilesAbove()
    {
        QDir().mkpath(docPath(QStringLiteral("docs/sub")));
        QDir().mkpath(docPath(QStringLiteral("docs/img")));
        QDir().mkpath(docPath(QStringLiteral("img")));
        writeBytes(docPath(QStringLiteral("docs/style.css")),
                   "p { color: rgb(0, 0, 255); } body { background: url(../img/back.png); }");
        for (const auto &[name, colour] :
             {std::pair{"docs/img/logo.png", Qt::red}, std::pair{"img/back.png", Qt::green}}) {
            QImage image(40, 40, QImage::Format_RGB32);
            image.fill(colour);
            EXPECT_TRUE(image.save(docPath(QLatin1String(name))));
        }
        const QString page = docPath(QStringLiteral("docs/sub/page.html"));
        writeBytes(page,
                   "<html><head><LINK REL =\"stylesheet\" TYPE=\"text/css\" HREF=\"../style.css\"></head>"
                   "<body><p id=\"p\">Styled</p>"
                   "<img id=\"logo\" src=\"../img/logo.png\" style=\"width: 200px; height: 200px\"></body></html>");
        return page;
    }
    static QString ask(WebView *view, const char *js)
    {
        return view->evaluateScript(QLatin1String(js)).value_or(QStringLiteral("?"));
    }
    static void show(winMain &w, View view)
    {
        showView(w, view);
        ASSERT_EQ(shownView(w), view);
    }
};

TEST_F(PreviewPrint, ThePreviewTabShowsItsPageOnceRead)
{
    winMain &w = openSavedWindow(QStringLiteral("<html><body><p id=\"p\">Loaded</p></body></html>"));
    WebView &view = w.previewView();
    for (int visit = 0; visit < 2; ++visit) {
        show(w, View::Preview);
        EXPECT_TRUE(view.isHidden()) << "held while its page loads";
        EXPECT_TRUE(waitUntil([&] { return !view.isHidden(); }));
        EXPECT_EQ(ask(&view, "return document.getElementById('p').textContent;"), QStringLiteral("Loaded"));
        show(w, View::Source);
    }
}

TEST_F(PreviewPrint, ThePreviewTabShowsItsPageWhileAnImageNeverComes)
{
    // The Preview refuses the loopback's other servers, so the stalled one listens on another address.
    QHostAddress address;
    for (const QHostAddress &a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback() && !a.isLinkLocal())
            address = a;
    if (address.isNull())
        GTEST_SKIP() << "no network address but the loopback";
    testsupport::StalledServer server(address);
    ASSERT_TRUE(server.listening());
    winMain &w = openSavedWindow(QStringLiteral("<html><body><p id=\"p\">Shown</p><img src=\"")
                                 + server.url(QStringLiteral("never.png")) + QStringLiteral("\"></body></html>"));
    WebView &view = w.previewView();
    QSignalSpy parsed(&view, &WebView::pageParsed);
    QSignalSpy loaded(&view, &WebView::pageLoaded);
    show(w, View::Preview);
    ASSERT_TRUE(waitUntil([&] { return server.hasConnections(); }, kSlowBound)) << "the image is asked for";
    EXPECT_TRUE(waitUntil([&] { return !view.isHidden(); }, kSlowBound));
    EXPECT_EQ(parsed.count(), 1);
    EXPECT_TRUE(loaded.isEmpty()) << "still loading the image";
    server.shutDown();
    EXPECT_TRUE(waitUntil([&] { return !loaded.isEmpty(); }, kSlowBound));
    EXPECT_EQ(ask(&view, "return document.getElementById('p').textContent;"), QStringLiteral("Shown"));
}

TEST_F(PreviewPrint, ExportAsPdfHoldsThePageAndLeavesTheDocument)
{
    const QString page = QStringLiteral("<html><body><h1>Quarterly report</h1><p>Alpha beta</p></body></html>");
    winMain &w = openSavedWindow(page);
    show(w, View::Preview);
    const QString title = w.windowTitle();

    prompts->expect(QStringLiteral("saveFile"), QString());
    EXPECT_FALSE(w.runMenuAction(QStringLiteral("FileExportasPDF")));
    EXPECT_EQ(prompts->shown().last().request.toStringList().last(), docPath(QStringLiteral("document.pdf")));

    prompts->expect(QStringLiteral("saveFile"), docPath(QStringLiteral("report")));
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileExportasPDF")));
    const QString text = pdfText(docPath(QStringLiteral("report.pdf")));
    EXPECT_TRUE(text.contains(QStringLiteral("Quarterly report"))) << text.toStdString();
    EXPECT_EQ(w.document().currentFile, QDir::toNativeSeparators(docPath(QStringLiteral("page.html"))));
    EXPECT_EQ(w.windowTitle(), title);
    EXPECT_EQ(readBytes(docPath(QStringLiteral("page.html"))), page.toUtf8());
}

// Printing goes through page pictures, so which document was printed is told by a picture's colour.
TEST_F(PreviewPrint, PrintOffThePreviewTabPrintsTheCurrentSource)
{
    writeColourImages();
    winMain &w = openSavedWindow(pageShowing(QStringLiteral("red.png")));
    ASSERT_TRUE(w.HTMLViewer1()->waitForLoad(kSlowBound));
    w.ScintillaControlMBS1()->replaceDocumentText(pageShowing(QStringLiteral("blue.png")));

    const QString printed = docPath(QStringLiteral("printed.pdf"));
    QSignalSpy finished(w.HTMLViewer1(), &QWebEngineView::printFinished);
    prompts->expect(QStringLiteral("print"), printed);
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FilePrint")));
    EXPECT_EQ(printedColour(printed), Qt::blue);
    // The file can be complete before the web view reports the job finished; until then a new job is
    // refused.
    ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }, kSlowBound));

    // A cancelled dialog prints nothing.
    prompts->expect(QStringLiteral("print"), false);
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FilePrint")));
}

// Off the Preview tab the page is loaded for the print job alone: a page that alerts every 200 ms from a
// timer runs neither while the dialog is open nor after the job, printed or cancelled.
TEST_F(PreviewPrint, PrintOffThePreviewTabRunsThePageOnlyForTheJob)
{
    winMain &w = openSavedWindow(
        QStringLiteral("<p id=\"p\">ticking</p><script>setInterval(function () { alert('tick'); }, 200);</script>"));
    WebView *preview = w.HTMLViewer1();
    const auto alerts = [&] {
        const QList<testsupport::ScriptedPrompts::Shown> shown = prompts->shown();
        return std::count_if(shown.begin(), shown.end(), [](const auto &s) { return s.kind == "pageAlert"; });
    };
    const auto previewHoldsPage = [&] {
        return preview->evaluateScript(QStringLiteral("return document.getElementById('p') ? 'page' : '';"))
            == QStringLiteral("page");
    };
    prompts->allow(QStringLiteral("pageAlert"));
    QSignalSpy finished(preview, &QWebEngineView::printFinished);
    // What the preview's page had sent is in once it answers a script: its alerts come before the answer.
    // With no page of the document in it (previewHoldsPage), none can follow.
    const auto settled = [&] { ASSERT_TRUE(preview->evaluateScript(QStringLiteral("return 1;"), kSlowBound)); };

    // Cancelled: the page never loads, not even while the dialog is open.
    prompts->expect(QStringLiteral("print"), false);
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FilePrint")));
    ASSERT_TRUE(preview->waitForLoad(kSlowBound));
    EXPECT_FALSE(previewHoldsPage());
    settled();
    EXPECT_EQ(alerts(), 0);

    // Printed: the page runs for the job, then the preview is emptied and nothing more happens.
    const QString printed = docPath(QStringLiteral("printed.pdf"));
    prompts->expect(QStringLiteral("print"), printed);
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FilePrint")));
    ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }, kSlowBound));
    EXPECT_GT(QFileInfo(printed).size(), 0);
    ASSERT_TRUE(waitUntil([&] { return preview->waitForLoad(kSlowBound) && !previewHoldsPage(); }, kSlowBound));
    const auto afterJob = alerts();
    settled();
    EXPECT_EQ(alerts(), afterJob);
    EXPECT_EQ(shownView(w), View::Source);
}

TEST_F(PreviewPrint, PrintOnTheVisualTabCopiesItsEditsFirst)
{
    writeColourImages();
    winMain &w = openSavedWindow(pageShowing(QStringLiteral("red.png")));
    show(w, View::Visual);
    ASSERT_TRUE(w.HTMLViewerWYSIWYG()->waitForLoad(kSlowBound));
    ASSERT_TRUE(w.HTMLViewerWYSIWYG()->evaluateScript(
        QStringLiteral("document.querySelector('img').setAttribute('src', 'blue.png'); return 1;")));

    const QString printed = docPath(QStringLiteral("visual.pdf"));
    prompts->expect(QStringLiteral("print"), printed);
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FilePrint")));
    EXPECT_EQ(printedColour(printed), Qt::blue);
    EXPECT_TRUE(w.ScintillaControlMBS1()->documentText().contains(QStringLiteral("blue.png")));
    // The job done, the preview holds nothing of the page.
    WebView *preview = w.HTMLViewer1();
    EXPECT_TRUE(waitUntil(
        [&] {
            return preview->waitForLoad(kSlowBound)
                && preview->evaluateScript(QStringLiteral("return document.images.length;")) == QStringLiteral("0");
        },
        kSlowBound));
}

// Asked once, Yes shows the files above the page's folder in the preview and in its PDF; No leaves them
// out, and the status line says how many.
TEST_F(PreviewPrint, FilesAboveThePagesFolderAreShownOnlyAfterYes)
{
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        winMain &w = openWindow({QStringLiteral("zovezur-html-editor"), writePageWithFilesAbove()});
        prompts->expect(QStringLiteral("question"), yes);
        show(w, View::Preview);
        const QString question = prompts->shown().last().text;
        for (const char *file : {"docs/style.css", "docs/img/logo.png", "img/back.png"})
            EXPECT_TRUE(question.contains(QFileInfo(docPath(QLatin1String(file))).canonicalFilePath()))
                << file << ": " << question.toStdString();
        EXPECT_TRUE(question.startsWith(QStringLiteral("This page uses files from outside its folder:")));
        WebView *preview = w.HTMLViewer1();
        ASSERT_TRUE(preview->waitForLoad(kSlowBound));
        const auto styled = [&] {
            return ask(preview, "return getComputedStyle(document.getElementById('p')).color;")
                == QLatin1String("rgb(0, 0, 255)");
        };
        if (yes) {
            EXPECT_TRUE(waitUntil(styled, kSlowBound));
            EXPECT_TRUE(
                waitUntil([&] { return ask(preview, "return document.getElementById('logo').naturalWidth;") == "40"; },
                          kSlowBound));
            // The background is drawn from the sheet's image, fetched once the sheet is applied: the PDF is
            // written once it is in.
            EXPECT_TRUE(waitUntil(
                [&] {
                    return ask(preview,
                               "return String(performance.getEntriesByType('resource').some("
                               "function (e) { return /back\\.png/.test(e.name) && e.responseEnd > 0; }));")
                        == "true";
                },
                kSlowBound));
            EXPECT_FALSE(w.ScintillaControlMBS1()->statusText().contains(QLatin1String("leaves out")));
        } else {
            EXPECT_TRUE(
                waitUntil([&] { return ask(preview, "return document.getElementById('logo').complete;") == "true"; },
                          kSlowBound));
            EXPECT_FALSE(styled());
            EXPECT_EQ(ask(preview, "return document.getElementById('logo').naturalWidth;"), QStringLiteral("0"));
            EXPECT_EQ(w.ScintillaControlMBS1()->statusText(),
                      QStringLiteral("The preview leaves out 3 files from outside the document's folder."));
        }

        // The PDF is the page as the preview shows it; the question is not asked again.
        const QString pdf = docPath(yes ? QStringLiteral("yes.pdf") : QStringLiteral("no.pdf"));
        prompts->expect(QStringLiteral("saveFile"), pdf);
        EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileExportasPDF")));
        const auto [red, green] = redAndGreen(pdf);
        if (yes) {
            EXPECT_GT(red, 1000);
            EXPECT_GT(green, 1000);
        } else {
            EXPECT_EQ(red, 0);
            EXPECT_EQ(green, 0);
        }
        show(w, View::Source);
        show(w, View::Preview);
        ASSERT_TRUE(preview->waitForLoad(kSlowBound));
        EXPECT_EQ(prompts->pendingExpectations(), 0);
    }
}

TEST_F(PreviewPrint, AnExportShowsItsStylesScriptAndImageOffline)
{
    QDir().mkpath(docPath(QStringLiteral("css")));
    QDir().mkpath(docPath(QStringLiteral("img")));
    writeBytes(docPath(QStringLiteral("css/site.css")),
               "p {\r\n  color: rgb(255, 0, 0);\r\n  background-image: url(../img/dot.png);\r\n}\r\n");
    writeBytes(docPath(QStringLiteral("css/heading.css")), "h1 { color: rgb(0, 0, 255); }");
    ASSERT_TRUE(QFile::link(docPath(QStringLiteral("css/heading.css")), docPath(QStringLiteral("heading.css"))));
    writeBytes(docPath(QStringLiteral("empty.css")), "");
    writeBytes(docPath(QStringLiteral("app.js")), "document.title = 'scripted </script> title';");
    QImage dot(3, 2, QImage::Format_RGB32);
    dot.fill(Qt::green);
    ASSERT_TRUE(dot.save(docPath(QStringLiteral("img/dot.png"))));

    winMain &w = openSavedWindow(QStringLiteral(
        "<html><head><link rel=\"stylesheet\" href=\"css/site.css\"><link rel=\"stylesheet\" href=\"heading.css\">"
        "<link rel=\"stylesheet\" href=\"empty.css\"><link rel=\"stylesheet\" href=\"gone.css\">"
        "<script src=\"app.js\"></script></head>"
        "<body><h1>Head</h1><p>Text</p><img src=\"img/dot.png\"></body></html>"));
    QTemporaryDir elsewhere;
    const QString exported = elsewhere.filePath(QStringLiteral("export.html"));
    prompts->expect(QStringLiteral("saveFile"), exported).expect(QStringLiteral("message"));
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileExportSingleFile")));
    EXPECT_TRUE(prompts->messages().last().endsWith(QStringLiteral("Not found, not embedded: gone.css\r\n"
                                                                   "Kept as references, not embedded: empty.css")))
        << prompts->messages().last().toStdString();

    WebView view;
    view.loadFile(exported);
    ASSERT_TRUE(view.waitForLoad(kSlowBound));
    const auto ask = [&](const char *js) {
        return view.evaluateScript(QLatin1String(js)).value_or(QStringLiteral("?"));
    };
    EXPECT_EQ(ask("return getComputedStyle(document.querySelector('p')).color;"), QStringLiteral("rgb(255, 0, 0)"));
    EXPECT_EQ(ask("return getComputedStyle(document.querySelector('h1')).color;"), QStringLiteral("rgb(0, 0, 255)"));
    EXPECT_EQ(ask("return document.querySelector('img').naturalWidth;"), QStringLiteral("3"));
    EXPECT_EQ(ask("return document.title;"), QStringLiteral("scripted </script> title"));

    // Saved beside the document, the built-in sheet's image is the one the sheet named from its folder.
    const QString beside = docPath(QStringLiteral("export.html"));
    prompts->expect(QStringLiteral("saveFile"), beside).expect(QStringLiteral("message"));
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileExportSingleFile")));
    view.loadFile(beside);
    ASSERT_TRUE(view.waitForLoad(kSlowBound));
    EXPECT_EQ(ask("return getComputedStyle(document.querySelector('p')).backgroundImage;"),
              ask("return 'url(\"' + new URL('img/dot.png', document.baseURI).href + '\")';"));
}

} // namespace
