// The conversion, single-file export and source printing commands on the main window: tab refusals,
// blank documents, unchanged and changed conversions with their summary, failures, the written export
// and the source's PDF pages read back with Qt PDF.
#include "app/change_tests.h"
#include "app/loading.h"
#include "html/html5_conversion.h"
#include "html/printing.h"
#include "html/single_file_export.h"
#include "platform/errors.h"
#include "platform/source_editor.h"
#include "platform/tab_bar.h"
#include "source/format/format_commands.h"
#include "support/window_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QPdfDocument>
#include <QSignalBlocker>

namespace {

using testsupport::readBytes;
using testsupport::WindowTest;

const QString legacy = QStringLiteral(
    "<html><head><title>t</title></head><body><center><b>Hi</b></center>\r\n<pre>  if(x==\"\")</pre></body></html>");

class HtmlCommands : public WindowTest {
protected:
    // A source that fills three pages, ending without a line break.
    static QString threePages()
    {
        QString t;
        for (int i = 0; i < 150; ++i)
            t += QStringLiteral("<p>line %1 of the source text, long enough to fill a row</p>\n").arg(i);
        t.chop(1);
        return t;
    }
};

TEST_F(HtmlCommands, ConversionAndExportWorkOnlyOnTheSourceTabAndNeedText)
{
    winMain &w = openWindow();
    SourceEditor *editor = load(w, legacy);
    const struct {
        const char *item;
        const char *refusal;
        const char *blank;
    } commands[] = {
        {"FormatConvertHTML5", "HTML5 conversion is only available in the HTML Edit tab.", "No HTML content to convert."},
        {"FormatConverttoHTML5TidyAll", "HTML5 conversion is only available in the HTML Edit tab.",
         "No HTML content to convert."},
        {"FileExportSingleFile", "Single file export is only available in the HTML Edit tab.", "No HTML content to export."},
    };
    for (int tab : {1, 2}) {
        showTab(w, tab);
        for (const auto &c : commands) {
            prompts->expect(QStringLiteral("message"));
            EXPECT_TRUE(w.runMenuAction(QLatin1String(c.item)));
            EXPECT_EQ(prompts->messages().last(), QLatin1String(c.refusal));
        }
    }
    EXPECT_EQ(editor->documentText(), legacy);

    showTab(w, 0);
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
    editor->setSelectionByIndex(5, 9);
    prompts->expect(QStringLiteral("message"));
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FormatConvertHTML5")));

    QStringList log;
    const QString converted = ConvertToHTML5(legacy, log).text;
    EXPECT_EQ(editor->documentText(), converted);
    EXPECT_TRUE(converted.contains(QStringLiteral("<pre>  if(x==\"\")</pre>")));
    EXPECT_EQ(prompts->messages().last(), conversionSummaryText(log));
    EXPECT_TRUE(prompts->messages().last().contains(QStringLiteral("<center>")));
    EXPECT_EQ(editor->selectionStartIndex(), 0);
    EXPECT_EQ(editor->selectionEndIndex(), 0);
    EXPECT_EQ(w.conversionLog, log);
    editor->undo();
    EXPECT_EQ(editor->documentText(), legacy);
}

TEST_F(HtmlCommands, AnUnchangedDocumentIsSaidSoAndKeepsItsSelection)
{
    winMain &w = openWindow();
    // Conversion leaves this equal; Format All would change it.
    const QString html5 = QStringLiteral(
        "<!DOCTYPE html>\r\n<html lang=\"en\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
        "content=\"width=device-width\"></head><body><p>x</p><div><p>y</p></div></body></html>");
    SourceEditor *editor = load(w, html5);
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
    EXPECT_EQ(prompts->shownKinds().size(), 2);
    ASSERT_NE(FormatAll(html5), html5);
    EXPECT_EQ(editor->documentText(), FormatAll(html5));
}

TEST_F(HtmlCommands, TidyAllVariantShowsTheSummaryThenFormats)
{
    winMain &w = openWindow();
    SourceEditor *editor = load(w, legacy);
    prompts->expect(QStringLiteral("message"));
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FormatConverttoHTML5TidyAll")));
    QStringList log;
    const QString converted = ConvertToHTML5(legacy, log).text;
    EXPECT_EQ(prompts->messages(), QStringList{conversionSummaryText(log)});
    EXPECT_EQ(editor->documentText(), FormatAll(converted));
    EXPECT_TRUE(editor->documentText().contains(QStringLiteral("if(x==\"\")")));
}

TEST_F(HtmlCommands, AFailedConversionIsReportedNeverAsCompliant)
{
    winMain &w = openWindow();
    SourceEditor *editor = load(w, legacy);
    setConversionStepProbe([](const QString &step) {
        if (step == QLatin1String("CleanupHTML5"))
            throw AppError(QStringLiteral("out of memory"));
    });
    prompts->expect(QStringLiteral("message"));
    w.runMenuAction(QStringLiteral("FormatConvertHTML5"));
    EXPECT_EQ(editor->documentText(), legacy);
    // The Tidy All variant still formats after the report.
    prompts->expect(QStringLiteral("message"));
    w.runMenuAction(QStringLiteral("FormatConverttoHTML5TidyAll"));
    setConversionStepProbe({});
    EXPECT_EQ(prompts->messages(), QStringList(2, QStringLiteral("Error converting to HTML5: out of memory")));
    EXPECT_EQ(editor->documentText(), FormatAll(legacy));
}

TEST_F(HtmlCommands, AMarkdownImportKeepsItsCode)
{
    const QString md = QStringLiteral("# Title\n\n```\nif(x==\"\")  {\n    indented();\n}\n```\n\n    four  spaces\n");
    winMain &w = openWindow();
    ASSERT_TRUE(LoadMarkdown(w, md));
    const QString text = w.ScintillaControlMBS1()->documentText();
    EXPECT_TRUE(text.contains(QStringLiteral("if(x==&quot;&quot;)  {\n    indented();")) ||
                text.contains(QStringLiteral("if(x==\"\")  {\n    indented();")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("four  spaces")));
    EXPECT_TRUE(text.contains(QStringLiteral("<meta charset=\"UTF-8\">")));
}

TEST_F(HtmlCommands, SingleFileExportWritesOnlyTheChosenFile)
{
    const QByteArray source = legacy.toUtf8().replace("<head>", "<head><link rel=\"stylesheet\" href=\"site.css\">"
                                                               "<link rel=\"stylesheet\" href=\"gone.css\">");
    writeDoc(QStringLiteral("site.css"), "p { color: red }");
    winMain &w = openSavedWindow(QString::fromUtf8(source));
    const QString documentFile = w.document().currentFile;
    const QString title = w.windowTitle();

    // Cancelled: nothing written, nothing shown, the title alone.
    prompts->expect(QStringLiteral("saveFile"), QString());
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileExportSingleFile")));
    EXPECT_EQ(prompts->shown().last().request.toStringList().last(), docPath(QStringLiteral("single-file-export.html")));

    // A name without extension gets ".html"; exporting twice replaces the file.
    const QString target = docPath(QStringLiteral("out/single"));
    QDir().mkpath(docPath(QStringLiteral("out")));
    for (int i = 0; i < 2; ++i) {
        prompts->expect(QStringLiteral("saveFile"), target).expect(QStringLiteral("message"));
        EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileExportSingleFile")));
    }
    QStringList log;
    const SingleFileExport expected = ConvertToSingleFileHTML5(QString::fromUtf8(source), documentFile, log);
    EXPECT_EQ(readBytes(target + QStringLiteral(".html")), expected.text.toUtf8());
    EXPECT_EQ(expected.text.count(QStringLiteral("generated by Zovezur HTML Editor")), 1);
    EXPECT_EQ(prompts->messages().last(), QStringLiteral("Single file HTML5 export completed successfully!\r\n"
                                                         "Saved to: single.html\r\n"
                                                         "Kept as references, not embedded: gone.css"));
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
    setConversionStepProbe([](const QString &step) {
        if (step == QLatin1String("InlineExternalCSS"))
            throw AppError(QStringLiteral("no memory"));
    });
    prompts->expect(QStringLiteral("saveFile"), target).expect(QStringLiteral("message"));
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileExportSingleFile")));
    setConversionStepProbe({});
    EXPECT_EQ(prompts->messages().last(), QStringLiteral("Error exporting single file HTML5: no memory"));
    EXPECT_FALSE(QFileInfo::exists(target));

    prompts->expect(QStringLiteral("saveFile"), docPath(QStringLiteral("no/such/folder/x.html")))
        .expect(QStringLiteral("message"));
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileExportSingleFile")));
    EXPECT_TRUE(prompts->messages().last().startsWith(QStringLiteral("Error exporting single file HTML5: ")));
    EXPECT_GT(prompts->messages().last().size(), 36) << "the reason follows";
    EXPECT_EQ(w.ScintillaControlMBS1()->documentText(), legacy);
}

TEST_F(HtmlCommands, SourcePdfHasPicturePagesTitleAndAuthor)
{
    winMain &w = openSavedWindow(threePages(), QStringLiteral("my.page.html"));
    SourceEditor *editor = w.ScintillaControlMBS1();

    const SourcePages pages = renderSourcePages(editor, QSize(1204, 1579), [](int, const QImage &) {});
    ASSERT_EQ(pages.positions.size(), 3u);
    EXPECT_TRUE(pages.positions[0] < pages.positions[1] && pages.positions[1] < pages.positions[2]);
    EXPECT_EQ(pages.positions.back(), long(editor->length()));

    const QString pdfPath = docPath(QStringLiteral("source"));
    prompts->expect(QStringLiteral("saveFile"), pdfPath);
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileExportSourceAsPDF")));
    EXPECT_EQ(prompts->shown().last().request.toStringList(),
              (QStringList{QStringLiteral("application/pdf (*.pdf)"), docPath(QStringLiteral("my"))}));
    QPdfDocument pdf;
    ASSERT_EQ(pdf.load(pdfPath + QStringLiteral(".pdf")), QPdfDocument::Error::None);
    EXPECT_EQ(pdf.pageCount(), 3);
    for (int i = 0; i < pdf.pageCount(); ++i)
        EXPECT_EQ(pdf.pagePointSize(i), QSizeF(578, 758));
    EXPECT_EQ(pdf.metaData(QPdfDocument::MetaDataField::Title).toString(), QStringLiteral("my"));
    EXPECT_EQ(pdf.metaData(QPdfDocument::MetaDataField::Author).toString(), QStringLiteral("Zovezur HTML Editor"));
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
    const QString pdfPath = docPath(QStringLiteral("empty.pdf"));
    prompts->expect(QStringLiteral("saveFile"), pdfPath);
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileExportSourceAsPDF")));
    EXPECT_EQ(prompts->shown().last().request.toStringList().last(), QStringLiteral("Zovezur HTML Editor"));
    QPdfDocument pdf;
    ASSERT_EQ(pdf.load(pdfPath), QPdfDocument::Error::None);
    EXPECT_EQ(pdf.pageCount(), 1);
    EXPECT_EQ(pdf.metaData(QPdfDocument::MetaDataField::Title).toString(), title);

    // Cancelled: nothing is written.
    prompts->expect(QStringLiteral("saveFile"), QString());
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileExportSourceAsPDF")));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("empty.pdf")});
}

TEST_F(HtmlCommands, PrintSourceSetsItsModesAndPrintsEveryPage)
{
    winMain &w = openWindow();
    SourceEditor *editor = load(w, threePages());
    const QString printed = docPath(QStringLiteral("printed.pdf"));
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
    prompts->expect(QStringLiteral("print"), empty);
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FilePrintSource")));
    EXPECT_FALSE(QFileInfo::exists(empty));
}

TEST_F(HtmlCommands, APageLoopThatMakesNoProgressStops)
{
    winMain &w = openWindow();
    SourceEditor *editor = load(w, threePages());
    int drawn = 0;
    const SourcePages pages = renderSourcePages(editor, QSize(4, 4), [&](int, const QImage &) { ++drawn; });
    EXPECT_EQ(pages.stalledAt, 0L);
    EXPECT_TRUE(pages.positions.empty());
    EXPECT_EQ(drawn, 0);
}

} // namespace
