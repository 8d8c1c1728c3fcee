// The conversion, single-file export and source printing commands on the main window: tab refusals,
// blank documents, unchanged and changed conversions with their summary, failures, the written export
// and the source's PDF pages read back with Qt PDF.
#include "app/change_tests.h"
#include "document/markdown.h"
#include "html/html5_conversion.h"
#include "html/printing.h"
#include "html/single_file_export.h"
#include "lifecycle/loading.h"
#include "platform/errors.h"
#include "platform/source_editor.h"
#include "platform/tab_bar.h"
#include "source/format/format_commands.h"
#include "support/window_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPdfDocument>
#include <QSignalBlocker>

namespace {

using testsupport::readBytes;
using testsupport::WindowTest;

// The page has no document type and holds a center element, so a conversion has something to
// change. The pre, with its two leading spaces and doubled quotes, is text that must come through
// conversion and formatting intact.
const QString legacy = QStringLiteral(
    "<html><head><title>t</title></head><body><center><b>Hi</b></center>\r\n<pre>  if(x==\"\")</pre></body></html>");

class HtmlCommands : public WindowTest {
protected:
    // A source that fills three pages, ending without a line break.
    static QString threePages()
    {
        // The count and width of the rows are tied to the page size used in the PDF test: 150 rows
        // at 1204 by 1579 pixels must give exactly three pages there. The printing test, whose
        // page differs, accepts two to four.
        QString t;
        for (int i = 0; i < 150; ++i)
            t += QStringLiteral("<p>line %1 of the source text, long enough to fill a row</p>\n").arg(i);
        // The loop writes 150 line feeds and this takes off the last, leaving 149 breaks between
        // 150 rows, numbered 0 to 149. With it left in, the source would end in an empty row 151.
        t.chop(1);
        return t;
    }
};

// Each command is run on tabs 1 and 2 while the source holds real markup, so a refusal there can
// only come from the tab. Tab 0 with a blank source then gives the second message, which shows
// that the two checks are separate.
TEST_F(HtmlCommands, ConversionAndExportWorkOnlyOnTheSourceTabAndNeedText)
{
    winMain &w = openWindow();
    SourceEditor *editor = load(w, legacy);
    const struct {
        const char *item;
        const char *refusal;
        const char *blank;
    } commands[] = {
        {"FormatConvertHTML5", "HTML5 conversion is only available in the HTML Edit tab.",
         "No HTML content to convert."},
        {"FormatConverttoHTML5TidyAll", "HTML5 conversion is only available in the HTML Edit tab.",
         "No HTML content to convert."},
        {"FileExportSingleFile", "Single file export is only available in the HTML Edit tab.",
         "No HTML content to export."},
    };
    // Tab 0 is the source tab. The document text is compared once after all six refusals, so a
    // command that refuses but still edits would be noticed.
    for (int tab : {1, 2}) {
        showTab(w, tab);
        for (const auto &c : commands) {
            // The answer is queued before the command is run, because the message is shown within
            // that call and read from messages() straight after it. This order holds for every
            // prompt in these tests.
            prompts->expect(QStringLiteral("message"));
            // A refused command still returns true: the result says that the menu item was
            // handled, not that the work was done.
            EXPECT_TRUE(w.runMenuAction(QLatin1String(c.item)));
            EXPECT_EQ(prompts->messages().last(), QLatin1String(c.refusal));
        }
    }
    EXPECT_EQ(editor->documentText(), legacy);

    showTab(w, 0);
    // The text is not empty but has only spaces, a tab and line breaks, so a check for zero length
    // alone would let it through to the conversion.
    load(w, QStringLiteral(" \t\r\n  "));
    for (const auto &c : commands) {
        prompts->expect(QStringLiteral("message"));
        EXPECT_TRUE(w.runMenuAction(QLatin1String(c.item)));
        EXPECT_EQ(prompts->messages().last(), QLatin1String(c.blank));
    }
    EXPECT_EQ(editor->documentText(), QStringLiteral(" \t\r\n  ")) << "no formatting pass either";
}

TEST_F(HtmlCommands, ConversionWritesOneUndoStepAndShowsTheSummaryAsPlainText)
{
    winMain &w = openWindow();
    SourceEditor *editor = load(w, legacy);
    // A selection away from the start is set first, so that the 0 and 0 found afterwards show that
    // the command moved it there.
    editor->setSelectionByIndex(5, 9);
    prompts->expect(QStringLiteral("message"));
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FormatConvertHTML5")));

    QStringList log;
    // The expected text comes from calling the conversion directly on the same source. The test
    // thus pins what the command does with the result, and a change in the conversion rules does
    // not break it.
    const QString converted = ConvertToHTML5(legacy, log).text;
    EXPECT_EQ(editor->documentText(), converted);
    EXPECT_TRUE(converted.contains(QStringLiteral("<pre>  if(x==\"\")</pre>")));
    // Measured in the program's engine: the converted page draws as the original did.
    EXPECT_EQ(prompts->messages().last(),
              conversionSummaryText(log,
                                    QStringLiteral("This page draws the same in "
                                                   "this program's engine.")));
    // The summary must carry the element's name with its angle brackets as they are, neither
    // escaped nor swallowed as markup.
    EXPECT_TRUE(prompts->messages().last().contains(QStringLiteral("<center>")));
    EXPECT_EQ(editor->selectionStartIndex(), 0);
    EXPECT_EQ(editor->selectionEndIndex(), 0);
    // The window keeps the log of the last conversion, equal to the one the direct call filled.
    EXPECT_EQ(w.conversionLog, log);
    // One undo has to bring back the whole source. If the replacement were made as a deletion and
    // an insertion in separate steps, this would stop at an empty document.
    editor->undo();
    EXPECT_EQ(editor->documentText(), legacy);
}

TEST_F(HtmlCommands, AnUnchangedDocumentIsSaidSoAndKeepsItsSelection)
{
    winMain &w = openWindow();
    // Conversion leaves this equal; Format All would change it.
    const QString html5 =
        QStringLiteral("<!DOCTYPE html>\r\n<html lang=\"en\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
                       "content=\"width=device-width\"></head><body><p>x</p><div><p>y</p></div></body></html>");
    SourceEditor *editor = load(w, html5);
    // Unlike after a changed conversion, where the selection drops to 0, the range 3 to 7 must
    // survive, which shows that the text was not written back when nothing differed.
    editor->setSelectionByIndex(3, 7);
    prompts->expect(QStringLiteral("message"));
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FormatConvertHTML5")));
    EXPECT_EQ(prompts->messages().last(),
              QStringLiteral("Document is already HTML5 compliant or no changes were needed."));
    EXPECT_EQ(editor->documentText(), html5);
    EXPECT_EQ(editor->selectionStartIndex(), 3);
    EXPECT_EQ(editor->selectionEndIndex(), 7);

    // The Tidy All variant says the same, then formats once without a word.
    prompts->expect(QStringLiteral("message"));
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FormatConverttoHTML5TidyAll")));
    // The kinds add up over the test: one message from the first command and one from this one. A
    // third entry would mean that the formatting pass had shown something too.
    EXPECT_EQ(prompts->shownKinds().size(), 2);
    // This guards the next check. Were the formatter to leave this page as it is, the comparison
    // would pass even if no formatting had run, so the test stops here instead.
    ASSERT_NE(formatAll(html5), html5);
    EXPECT_EQ(editor->documentText(), formatAll(html5));
}

TEST_F(HtmlCommands, TidyAllVariantShowsTheSummaryThenFormats)
{
    winMain &w = openWindow();
    SourceEditor *editor = load(w, legacy);
    prompts->expect(QStringLiteral("message"));
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FormatConverttoHTML5TidyAll")));
    QStringList log;
    const QString converted = ConvertToHTML5(legacy, log).text;
    // The whole list is compared, not just its last entry, so a further message from the
    // formatting pass would fail the test.
    EXPECT_EQ(
        prompts->messages(),
        QStringList{conversionSummaryText(log, QStringLiteral("This page draws the same in this program's engine."))});
    // Formatting has to work on the converted text, once. Formatting the source before the
    // conversion, or skipping it, would give another result.
    EXPECT_EQ(editor->documentText(), formatAll(converted));
    EXPECT_TRUE(editor->documentText().contains(QStringLiteral("if(x==\"\")")));
}

TEST_F(HtmlCommands, AFailedConversionIsReportedNeverAsCompliant)
{
    winMain &w = openWindow();
    SourceEditor *editor = load(w, legacy);
    // The probe is called with the name of each conversion step, and throwing from it stands in
    // for a step that fails midway. It stays set for both commands below, so both meet the same
    // error.
    setConversionStepProbe([](const QString &step) {
        if (step == QLatin1String("CleanupHTML5"))
            throw AppError(QStringLiteral("out of memory"));
    });
    prompts->expect(QStringLiteral("message"));
    w.runMenuAction(QStringLiteral("FormatConvertHTML5"));
    // The failure comes partway through the steps, yet the editor must hold the source unchanged:
    // no half-converted text may be written to it.
    EXPECT_EQ(editor->documentText(), legacy);
    // The Tidy All variant still formats after the report.
    prompts->expect(QStringLiteral("message"));
    w.runMenuAction(QStringLiteral("FormatConverttoHTML5TidyAll"));
    // The probe is set by a free function and not on the window, so it is cleared by hand as soon
    // as both commands have run. Left set, it could make later conversions in the same process
    // throw too.
    setConversionStepProbe({});
    // Builds a list of two equal entries, one for each command. The comparison also rules out the
    // message that the document is already compliant.
    EXPECT_EQ(prompts->messages(), QStringList(2, QStringLiteral("Error converting to HTML5: out of memory")));
    // The expected text is the formatted source without any conversion, since the failed
    // conversion handed nothing on to the formatter.
    EXPECT_EQ(editor->documentText(), formatAll(legacy));
}

TEST_F(HtmlCommands, AMarkdownImportKeepsItsCode)
{
    // Spacing that a formatter would like to tidy is placed in both kinds of code block: two
    // spaces before the brace and an indented line in the fenced one, and a double space in the
    // indented one.
    const QString md = QStringLiteral("# Title\n\n```\nif(x==\"\")  {\n    indented();\n}\n```\n\n    four  spaces\n");
    winMain &w = openWindow();
    ASSERT_TRUE(LoadMarkdown(w, md));
    const QString text = w.ScintillaControlMBS1()->documentText();
    // Quotes in element text may be written raw or as entities with the same meaning, so both
    // spellings are accepted. The spaces and line breaks around them have to match exactly.
    EXPECT_TRUE(text.contains(QStringLiteral("if(x==&quot;&quot;)  {\n    indented();"))
                || text.contains(QStringLiteral("if(x==\"\")  {\n    indented();")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("four  spaces")));
    EXPECT_TRUE(text.contains(QStringLiteral("<meta charset=\"UTF-8\">")));
}

// A Markdown page opened as the program opens it: the conversion adds the document type, the language and,
// right after the head's start tag, the charset and viewport lines, also where its text speaks of "charset"
// (before a code element), and what quirks mode drew otherwise; the page is then formatted twice.
TEST_F(HtmlCommands, AMarkdownPageGetsItsDeclarationsInTheHead)
{
    const QByteArray corpusPage = readBytes(testsupport::corpusPath(QStringLiteral("node-fs-api.md")));
    // Stops the test if the corpus page could not be read or is nearly empty; the checks below
    // would otherwise run on a page that proves little.
    ASSERT_GT(corpusPage.size(), 1000);
    const struct {
        const char *name;
        QByteArray markdown;
    } pages[] = {
        {"node-fs-api.md", corpusPage},
        {"encodings.md",
         "# Encodings\n\nThe charset of a page is named in its `head`:\n\n"
         "    <meta charset=\"utf-8\">\n\nSee *Content-Type*.\n"},
    };
    for (const auto &p : pages) {
        QString markdown = QString::fromUtf8(p.markdown);
        // The expected page is built from text with plain line feeds, whichever line ends the
        // corpus file was stored with. The file written for the command further down keeps its own
        // bytes.
        markdown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        // The expected text is put together from the same stages as the import: compile, wrap as a
        // page, convert, format twice. A difference at the end therefore points at how the command
        // chains them.
        MarkdownDocument compiled(markdown, MarkdownDocument::kDefaultFlags);
        ASSERT_TRUE(compiled.Compile(MarkdownDocument::kDefaultFlags)) << p.name;
        const QString page = markdownPageText(compiled.CSS(), compiled.Document());
        const QString start = QStringLiteral("<html>\r\n<head>");
        ASSERT_TRUE(page.startsWith(start)) << p.name;
        // The converted page: the charset and viewport lines after the head's start tag, and (a page without
        // a document type was drawn in quirks mode) what that mode drew otherwise in the head's style.
        QStringList log;
        const QString converted = ConvertToHTML5(page, log).text;
        ASSERT_TRUE(
            converted.contains(QLatin1String("<head>\n    <meta charset=\"UTF-8\">\n    <meta name=\"viewport\"")))
            << p.name;

        winMain &w = openWindow();
        prompts->expect(QStringLiteral("openFile"), writeDoc(QLatin1String(p.name), p.markdown));
        EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileLoad")));
        const QString text = w.ScintillaControlMBS1()->documentText();
        // The texts are compared inside EXPECT_TRUE and only the first 600 characters are printed,
        // since EXPECT_EQ would print two complete pages on a failure.
        EXPECT_TRUE(text == formatAll(formatAll(converted))) << p.name << "\n" << text.left(600).toStdString();
        // The second page shows a charset line of its own as code, but spelled in lower case, so
        // it does not match here. The count of 1 covers just the declaration added to the head.
        EXPECT_EQ(text.count(QStringLiteral("<meta charset=\"UTF-8\">")), 1) << p.name;
    }
}

// Files outside the document's folder: one question over the program before any is read; No keeps them as
// references and names them, Yes builds them in and names every one. Hidden files and bytes that are no
// image are never built in, and asked about never.
TEST_F(HtmlCommands, SingleFileExportAsksBeforeBuildingInFilesFromOutsideItsFolder)
{
    for (const char *folder : {"site/.git", "shared"})
        QDir().mkpath(docPath(QLatin1String(folder)));
    // The length is given because the bytes include zeros, at which a constructor without a length
    // would stop. It is 8 bytes of PNG signature, 4 of chunk length and 4 of chunk name, 16 in
    // all.
    const QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    writeDoc(QStringLiteral("outside.css"), "b{}");
    writeDoc(QStringLiteral("shared/logo.png"), png);
    writeDoc(QStringLiteral("site/.git/secret.css"), "secret{}");
    // The name promises a picture but the content is text, so the export has to judge by the bytes
    // and leave this one as a reference.
    writeDoc(QStringLiteral("site/fake.png"), "not a picture");
    // The link lies inside the page's folder but its target does not. It must be judged by the
    // target, so linked.css counts as outside just like ../outside.css.
    ASSERT_TRUE(QFile::link(docPath(QStringLiteral("outside.css")), docPath(QStringLiteral("site/linked.css"))));
    const QString html = QStringLiteral(
        "<html lang=\"en\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" content=\"width=1\">\r\n"
        "<link rel=\"stylesheet\" href=\"../outside.css\">\r\n<link rel=\"stylesheet\" href=\"linked.css\">\r\n"
        "<link rel=\"stylesheet\" href=\".git/secret.css\">\r\n</head><body><img src=\"fake.png\" alt=\"a\">"
        "<img src=\"../shared/logo.png\" alt=\"b\"></body></html>");
    // The document type is kept apart from the rest because the export replaces it with a header
    // of its own; the remainder can then be compared as it stands.
    const QString source = QStringLiteral("<!DOCTYPE html>\r\n") + html;
    winMain &w = openSavedWindow(source, QStringLiteral("site/page.html"));
    // The question shows resolved paths, so the expected ones are resolved in the same way. This
    // also makes them agree where the temporary folder is itself reached through a link.
    const QString outsideCss = QFileInfo(docPath(QStringLiteral("outside.css"))).canonicalFilePath();
    const QString logo = QFileInfo(docPath(QStringLiteral("shared/logo.png"))).canonicalFilePath();
    const QString target = docPath(QStringLiteral("export.html"));
    const QString generated = QStringLiteral(
        "<!DOCTYPE html>\r\n<!-- This is a single-file HTML5 export generated by Zovezur HTML Editor -->\r\n\r\n");

    prompts->expect(QStringLiteral("saveFile"), target)
        .expect(QStringLiteral("question"), false)
        .expect(QStringLiteral("message"));
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileExportSingleFile")));
    EXPECT_EQ(prompts->shownKinds(), (QStringList{"saveFile", "question", "message"}));
    EXPECT_EQ(prompts->shown()[1].text,
              "This page uses files from outside its folder:\r\n" + outsideCss + "\r\n" + logo
                  + "\r\n\r\nBuild them into the export? No keeps them as references.");
    // With No, nothing in this page is built in, so the export is the header followed by the
    // source without its document type, byte for byte.
    EXPECT_EQ(readBytes(target), (generated + html).toUtf8());
    EXPECT_EQ(prompts->messages().last(),
              QStringLiteral(
                  "Single file HTML5 export completed successfully!\r\nSaved to: export.html\r\n"
                  "Kept as references, not embedded: .git/secret.css, fake.png\r\n"
                  "Kept as references, outside the document's folder: ../outside.css, linked.css, ../shared/logo.png"));

    prompts->expect(QStringLiteral("saveFile"), target)
        .expect(QStringLiteral("question"), true)
        .expect(QStringLiteral("message"));
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileExportSingleFile")));
    const QString style = QStringLiteral("<style type=\"text/css\">\r\nb{}\r\n</style>");
    // Both stylesheet links become a style block of their own, although the question named their
    // file once. The hidden stylesheet and the false picture stay as references even after Yes.
    EXPECT_EQ(
        readBytes(target),
        (generated + "<html lang=\"en\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" content=\"width=1\">\r\n"
         + style + "\r\n" + style
         + "\r\n<link rel=\"stylesheet\" href=\".git/secret.css\">\r\n</head><body>"
           "<img src=\"fake.png\" alt=\"a\"><img src=\"data:image/png;base64,iVBORw0KGgoAAAANSUhEUg==\" alt=\"b\">"
           "</body></html>")
            .toUtf8());
    // After Yes the report gives resolved paths, each once, whereas after No it gave the
    // references as the page writes them.
    EXPECT_EQ(prompts->messages().last(),
              "Single file HTML5 export completed successfully!\r\nSaved to: export.html\r\n"
              "Kept as references, not embedded: .git/secret.css, fake.png\r\n"
              "Built in from outside the document's folder: "
                  + outsideCss + ", " + logo);
    EXPECT_EQ(w.ScintillaControlMBS1()->documentText(), source);
}

TEST_F(HtmlCommands, SingleFileExportWritesOnlyTheChosenFile)
{
    // Two stylesheet links are put into the head: site.css is written next to the page, gone.css
    // is not, so one export has both a file to build in and a file to report.
    const QByteArray source = legacy.toUtf8().replace("<head>",
                                                      "<head><link rel=\"stylesheet\" href=\"site.css\">"
                                                      "<link rel=\"stylesheet\" href=\"gone.css\">");
    writeDoc(QStringLiteral("site.css"), "p { color: red }");
    winMain &w = openSavedWindow(QString::fromUtf8(source));
    const QString documentFile = w.document().currentFile;
    const QString title = w.windowTitle();

    // Cancelled: nothing written, nothing shown, the title alone.
    prompts->expect(QStringLiteral("saveFile"), QString());
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileExportSingleFile")));
    // The last entry of the request is the proposed path. It lies in the document's folder, and
    // the request is recorded even though the dialog is cancelled.
    EXPECT_EQ(prompts->shown().last().request.toStringList().last(),
              docPath(QStringLiteral("single-file-export.html")));

    // A name without extension gets ".html"; exporting twice replaces the file.
    const QString target = docPath(QStringLiteral("out/single"));
    // The target folder is created here because a save into a missing folder ends in an error, as
    // the failure test below shows.
    QDir().mkpath(docPath(QStringLiteral("out")));
    for (int i = 0; i < 2; ++i) {
        prompts->expect(QStringLiteral("saveFile"), target).expect(QStringLiteral("message"));
        EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileExportSingleFile")));
    }
    QStringList log;
    // The document's path goes in as well as the text, because relative references such as
    // site.css are looked up from it.
    const SingleFileExport expected = ConvertToSingleFileHTML5(QString::fromUtf8(source), documentFile, log);
    EXPECT_EQ(readBytes(target + QStringLiteral(".html")), expected.text.toUtf8());
    EXPECT_EQ(expected.text.count(QStringLiteral("generated by Zovezur HTML Editor")), 1);
    EXPECT_EQ(prompts->messages().last(),
              QStringLiteral("Single file HTML5 export completed successfully!\r\n"
                             "Saved to: single.html\r\n"
                             "Not found, not embedded: gone.css"));
    // The document is untouched: text, file, saved state, title.
    EXPECT_EQ(w.ScintillaControlMBS1()->documentText().toUtf8(), source);
    EXPECT_EQ(w.document().currentFile, documentFile);
    EXPECT_EQ(readBytes(documentFile), source);
    EXPECT_FALSE(HasUnsavedChangesQuick(w));
    EXPECT_EQ(w.windowTitle(), title);
}

TEST_F(HtmlCommands, AFailedExportWritesNothingAndSaysWhy)
{
    winMain &w = openSavedWindow(legacy);
    const QString target = docPath(QStringLiteral("export.html"));
    // The error is raised while stylesheets are built in, after the target was chosen. No file may
    // exist at that path afterwards, not even an empty one.
    setConversionStepProbe([](const QString &step) {
        if (step == QLatin1String("InlineExternalCSS"))
            throw AppError(QStringLiteral("no memory"));
    });
    prompts->expect(QStringLiteral("saveFile"), target).expect(QStringLiteral("message"));
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileExportSingleFile")));
    setConversionStepProbe({});
    EXPECT_EQ(prompts->messages().last(), QStringLiteral("Error exporting single file HTML5: no memory"));
    EXPECT_FALSE(QFileInfo::exists(target));

    // This time the conversion works and the writing fails, as the folder does not exist. The
    // reason then comes from the system, so only the start of the message is compared.
    prompts->expect(QStringLiteral("saveFile"), docPath(QStringLiteral("no/such/folder/x.html")))
        .expect(QStringLiteral("message"));
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileExportSingleFile")));
    EXPECT_TRUE(prompts->messages().last().startsWith(QStringLiteral("Error exporting single file HTML5: ")));
    // The fixed part of the message is 35 characters long with its closing space, so a size above
    // 36 means that at least two characters of reason follow it.
    EXPECT_GT(prompts->messages().last().size(), 36) << "the reason follows";
    EXPECT_EQ(w.ScintillaControlMBS1()->documentText(), legacy);
}

TEST_F(HtmlCommands, SourcePdfHasPicturePagesTitleAndAuthor)
{
    winMain &w = openSavedWindow(threePages(), QStringLiteral("my.page.html"));
    SourceEditor *editor = w.ScintillaControlMBS1();

    // The callback ignores the pictures, as only the positions matter here. Each entry is where a
    // page stopped in the text, so the entries must rise and the last must equal the editor's
    // length, with no text left over.
    const SourcePages pages = renderSourcePages(editor, QSize(1204, 1579), [](int, const QImage &) {});
    ASSERT_EQ(pages.positions.size(), 3u);
    EXPECT_TRUE(pages.positions[0] < pages.positions[1] && pages.positions[1] < pages.positions[2]);
    EXPECT_EQ(pages.positions.back(), long(editor->length()));

    const QString pdfPath = docPath(QStringLiteral("source"));
    prompts->expect(QStringLiteral("saveFile"), pdfPath);
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileExportSourceAsPDF")));
    // The proposed name is cut at the first dot: "my.page.html" gives "my", not "my.page". The
    // title in the file's metadata follows the same rule.
    EXPECT_EQ(prompts->shown().last().request.toStringList(),
              (QStringList{QStringLiteral("application/pdf (*.pdf)"), docPath(QStringLiteral("my"))}));
    QPdfDocument pdf;
    ASSERT_EQ(pdf.load(pdfPath + QStringLiteral(".pdf")), QPdfDocument::Error::None);
    EXPECT_EQ(pdf.pageCount(), 3);
    for (int i = 0; i < pdf.pageCount(); ++i)
        EXPECT_EQ(pdf.pagePointSize(i), QSizeF(578, 758));
    EXPECT_EQ(pdf.metaData(QPdfDocument::MetaDataField::Title).toString(), QStringLiteral("my"));
    EXPECT_EQ(pdf.metaData(QPdfDocument::MetaDataField::Author).toString(), QStringLiteral("Zovezur HTML Editor"));
    // The page is drawn at half its size in points: 578 by 758 becomes 289 by 379. In RGB32 pixels
    // read back with full alpha, just as qRgb builds its colours, so they can be compared
    // directly.
    const QImage first = pdf.render(0, QSize(289, 379)).convertToFormat(QImage::Format_RGB32);
    int inked = 0;
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x)
            inked += first.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_GT(inked, 1000) << "the page picture holds the text";

    // The export leaves the document's own state alone.
    EXPECT_EQ(w.document().currentFileName, QStringLiteral("my.page.html"));
    EXPECT_EQ(editor->documentText(), threePages());
}

TEST_F(HtmlCommands, SourcePdfOfANeverSavedOrEmptyDocument)
{
    winMain &w = openWindow();
    load(w, QString());
    const QString title = w.windowTitle();
    // This name already has its extension, and the file is then opened under exactly that name, so
    // no second extension may be added.
    const QString pdfPath = docPath(QStringLiteral("empty.pdf"));
    prompts->expect(QStringLiteral("saveFile"), pdfPath);
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileExportSourceAsPDF")));
    // Without a saved file there is no folder or file name to propose, so the suggestion is the
    // bare program name, and the metadata title below falls back to the window title.
    EXPECT_EQ(prompts->shown().last().request.toStringList().last(), QStringLiteral("Zovezur HTML Editor"));
    QPdfDocument pdf;
    ASSERT_EQ(pdf.load(pdfPath), QPdfDocument::Error::None);
    // An empty source still yields one page, whereas printing one writes nothing.
    EXPECT_EQ(pdf.pageCount(), 1);
    EXPECT_EQ(pdf.metaData(QPdfDocument::MetaDataField::Title).toString(), title);

    // Cancelled: nothing is written.
    prompts->expect(QStringLiteral("saveFile"), QString());
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileExportSourceAsPDF")));
    // The whole folder is listed, so a file written under some other name after the cancelled
    // dialog would show up as well.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("empty.pdf")});
}

TEST_F(HtmlCommands, PrintSourceSetsItsModesAndPrintsEveryPage)
{
    winMain &w = openWindow();
    SourceEditor *editor = load(w, threePages());
    const QString printed = docPath(QStringLiteral("printed.pdf"));
    // The scripted answer is a path, and the print job ends up in a PDF file there, which lets the
    // pages be counted without a printer.
    prompts->expect(QStringLiteral("print"), printed);
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FilePrintSource")));
    EXPECT_EQ(editor->printColourMode(), int(QsciScintillaBase::SC_PRINT_COLOURONWHITE));
    EXPECT_EQ(editor->printWrapMode(), int(QsciScintillaBase::SC_WRAP_WORD));
    QPdfDocument pdf;
    ASSERT_EQ(pdf.load(printed), QPdfDocument::Error::None);
    EXPECT_GE(pdf.pageCount(), 2);
    EXPECT_LE(pdf.pageCount(), 4) << "a page of the printer holds about as much as a PDF page";

    // Cancelled, or an empty source: nothing is printed.
    prompts->expect(QStringLiteral("print"), false);
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FilePrintSource")));
    load(w, QString());
    const QString empty = docPath(QStringLiteral("empty.pdf"));
    // The answer names a file again, so if the empty source were printed after all, that file
    // would exist and the check below would fail.
    prompts->expect(QStringLiteral("print"), empty);
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FilePrintSource")));
    EXPECT_FALSE(QFileInfo::exists(empty));
}

TEST_F(HtmlCommands, APageLoopThatMakesNoProgressStops)
{
    winMain &w = openWindow();
    SourceEditor *editor = load(w, threePages());
    int drawn = 0;
    // A page of 4 by 4 pixels has no room for a line of text, so drawing cannot move on from
    // position 0. The loop must then stop, report that position in stalledAt, and neither record
    // the page nor hand it to the callback; otherwise it would run without end.
    const SourcePages pages = renderSourcePages(editor, QSize(4, 4), [&](int, const QImage &) { ++drawn; });
    EXPECT_EQ(pages.stalledAt, 0L);
    EXPECT_TRUE(pages.positions.empty());
    EXPECT_EQ(drawn, 0);
}

} // namespace
