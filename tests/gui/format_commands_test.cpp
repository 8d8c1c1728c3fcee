// The Format menu's commands on the main window's source editor: tab refusals and messages, writing back
// as one undo step, caret and selection afterwards, the Tidy command, indent and outdent, the block-aware
// indent and outdent, and the formatting passes after an HTML5 conversion.
#include "document/document_file.h"
#include "platform/source_editor.h"
#include "platform/tab_bar.h"
#include "source/format/block_indent.h"
#include "source/format/css_beautifier.h"
#include "source/format/format_commands.h"
#include "source/format/html_formatter.h"
#include "source/format/js_beautifier.h"
#include "source/format/line_indent.h"
#include "source/format/tidy_wrapper.h"
#include "support/window_fixture.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>

namespace {

using testsupport::WindowTest;

const QString page = QStringLiteral(
    "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<style>p{color:red;margin:0}</style>\r\n"
    "<script>function f(){return 1;}</script>\r\n</head>\r\n<body>\r\n<div><p>é€😀</p></div>\r\n</body>\r\n</html>\r\n");

using FormatCommandsTest = WindowTest;

TEST_F(FormatCommandsTest, EveryFormatItemHasItsAction)
{
    winMain &w = openWindow();
    for (const char *name : {"FormatTidy", "FormatTidyHTML", "FormatBeautifyCSS", "FormatBeautifyJS", "FormatTidyAll",
                             "FormatIndentHTML", "FormatOutdentHTML"})
        EXPECT_TRUE(w.hasMenuAction(QLatin1String(name))) << name;
}

TEST_F(FormatCommandsTest, EngineCommandsWorkOnlyOnTheSourceTab)
{
    winMain &w = openWindow();
    SourceEditor *editor = load(w, page);
    editor->setSelectionByIndex(5, 9);
    const struct {
        const char *item;
        const char *refusal;
    } commands[] = {
        {"FormatBeautifyCSS", "CSS beautification is only available in the HTML Edit tab."},
        {"FormatBeautifyJS", "JavaScript beautification is only available in the HTML Edit tab."},
        {"FormatTidyHTML", "HTML Tidy is only available in the HTML Edit tab."},
        {"FormatTidyAll", "Format All is only available in the HTML Edit tab."},
    };
    for (int tab : {1, 2}) {
        showTab(w, tab);
        for (const auto &c : commands) {
            prompts->expect(QStringLiteral("message"));
            EXPECT_TRUE(w.runMenuAction(QLatin1String(c.item)));
            EXPECT_EQ(prompts->messages().last(), QLatin1String(c.refusal));
        }
        // Indent and outdent do nothing at all there.
        EXPECT_TRUE(w.runMenuAction(QStringLiteral("FormatIndentHTML")));
        EXPECT_TRUE(w.runMenuAction(QStringLiteral("FormatOutdentHTML")));
    }
    EXPECT_EQ(editor->documentText(), page);
    EXPECT_EQ(editor->selectionStartIndex(), 5);
    EXPECT_EQ(editor->selectionEndIndex(), 9);
}

TEST_F(FormatCommandsTest, BeautifyCommandsSayWhenThereIsNothingToDo)
{
    winMain &w = openWindow();
    SourceEditor *editor = load(w,
                                QStringLiteral("<p>a; b { c }</p>\n<script src=\"x.js\"></script>\n"
                                               "<script type=\"application/json\">{\"a\":1}</script>"));
    prompts->expect(QStringLiteral("message")).expect(QStringLiteral("message"));
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FormatBeautifyCSS")));
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FormatBeautifyJS")));
    EXPECT_EQ(prompts->messages(),
              (QStringList{QStringLiteral("No CSS found to beautify in the document."),
                           QStringLiteral("No JavaScript found to beautify in the document.")}));
    EXPECT_FALSE(editor->isUndoAvailable());
}

TEST_F(FormatCommandsTest, EngineCommandsWriteOneUndoStep)
{
    winMain &w = openWindow();
    const struct {
        const char *item;
        QString (*engine)(const QString &);
        bool caretToStart;
    } commands[] = {
        {"FormatBeautifyCSS", &BeautifyEmbeddedCSS, false},
        {"FormatBeautifyJS", &BeautifyEmbeddedJavaScript, false},
        {"FormatTidyHTML", &TidyHTML, true},
        {"FormatTidyAll", &formatAll, true},
    };
    for (const auto &c : commands) {
        SourceEditor *editor = load(w, page);
        const int end = page.indexOf(QStringLiteral("</body>"));
        editor->setSelectionByIndex(end - 3, end);
        EXPECT_TRUE(w.runMenuAction(QLatin1String(c.item)));
        const QString expected = c.engine(page);
        ASSERT_NE(expected, page) << c.item;
        EXPECT_EQ(editor->documentText(), expected) << c.item;
        if (c.caretToStart) {
            EXPECT_EQ(editor->selectionStartIndex(), 0) << c.item;
            EXPECT_EQ(editor->selectionEndIndex(), 0) << c.item;
        }
        // Running it again finds nothing to change and, for these two, says nothing.
        editor->setSelectionByIndex(7, 7);
        if (!c.caretToStart)
            prompts->expect(QStringLiteral("message"));
        EXPECT_TRUE(w.runMenuAction(QLatin1String(c.item)));
        EXPECT_EQ(editor->documentText(), expected) << c.item;
        EXPECT_EQ(editor->caretIndex(), 7) << c.item;

        editor->undo();
        EXPECT_EQ(editor->documentText(), page) << c.item << ": one undo restores the document";
    }
}

// A formatter runs beside the window: a key that comes meanwhile shows its progress prompt and reaches no
// text; the result goes in once it ends, or, cancelled there, the text stays as it was.
TEST_F(FormatCommandsTest, AFormatterTakesInputWhileItRunsAndItsCancelLeavesTheText)
{
    winMain &w = openWindow();
    const QString large = QString(page).replace(QStringLiteral("<div><p>é€😀</p></div>"),
                                                QStringLiteral("<div><p>é€😀 <b>x</b></p></div>\r\n").repeated(40000));
    const QString tidied = TidyHTML(large);
    ASSERT_NE(tidied, large);
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "finished");
        // On a busy machine the formatter may end before the window takes the key: the result then goes in
        // and the key types after it, at the caret the formatter left at the start. Tried again until the key
        // came while the formatter ran.
        bool keyCameMeanwhile = false;
        for (int attempt = 0; attempt < 5 && !keyCameMeanwhile; ++attempt) {
            SCOPED_TRACE(attempt);
            SourceEditor *editor = load(w, large);
            prompts->progressShown.clear();
            prompts->onProgress = [cancel](const QString &) { return cancel; };
            QCoreApplication::postEvent(editor, new QKeyEvent(QEvent::KeyPress, Qt::Key_Y, Qt::NoModifier, "y"));
            EXPECT_TRUE(w.runMenuAction(QStringLiteral("FormatTidyHTML")));
            QCoreApplication::processEvents();
            keyCameMeanwhile = !prompts->progressShown.isEmpty();
            if (!keyCameMeanwhile) {
                EXPECT_TRUE(editor->documentText() == QStringLiteral("y") + tidied);
                continue;
            }
            EXPECT_EQ(prompts->progressShown.value(0), QStringLiteral("Formatting…"));
            EXPECT_TRUE(editor->documentText() == (cancel ? large : tidied)) << "the key reached no text";
            EXPECT_EQ(editor->isUndoAvailable(), !cancel);
        }
        EXPECT_TRUE(keyCameMeanwhile) << "the key showed the progress";
    }
    prompts->onProgress = {};
}

TEST_F(FormatCommandsTest, TidyRewritesTheSourceOnEveryTabAndSaysWhatHappened)
{
    winMain &w = openWindow();
    // <foo> is an error to Tidy; the document is replaced all the same, and the report says so.
    const QString broken = QStringLiteral("<title>t</title><p>one<p>two é€😀 <foo>x</foo>");
    const HtmlTidyResult tidy = runHtmlTidy(broken);
    ASSERT_TRUE(tidy.output.contains(QStringLiteral("<body>\n    <p>one</p>\n    <p>two é€😀 x</p>\n</body>")))
        << "repaired, UTF-8 kept, content indented by four spaces";
    ASSERT_TRUE(tidy.report.contains(QStringLiteral("Warning: missing <!DOCTYPE> declaration")));
    ASSERT_TRUE(tidy.report.contains(QStringLiteral("Error: <foo> is not recognized!")));
    EXPECT_FALSE(tidy.report.contains(QStringLiteral("must be fixed"))) << "the document was tidied all the same";
    QString report = tidy.report;
    while (report.endsWith(u'\n'))
        report.chop(1);
    for (int tab : {0, 2}) {
        SourceEditor *editor = load(w, broken);
        showTab(w, tab);
        prompts->expect(QStringLiteral("message"));
        EXPECT_TRUE(w.runMenuAction(QStringLiteral("FormatTidy")));
        EXPECT_EQ(prompts->messages().last(),
                  report
                      + QStringLiteral("\n\nThe document was replaced by Tidy's output. Edit > Undo brings back the "
                                       "document as it was."));
        EXPECT_EQ(editor->documentText(), tidy.output);

        // Tidy over its own output changes nothing, and says so.
        prompts->expect(QStringLiteral("message"));
        EXPECT_TRUE(w.runMenuAction(QStringLiteral("FormatTidy")));
        EXPECT_TRUE(prompts->messages().last().endsWith(
            QStringLiteral("\n\nTidy's output is the document as it was: nothing changed.")));
        EXPECT_EQ(editor->documentText(), tidy.output);

        editor->undo();
        EXPECT_EQ(editor->documentText(), broken);
    }
}

TEST_F(FormatCommandsTest, TidyOnALatin1PageDeclaresWhatSaveWrites)
{
    // A legacy page: Latin-1 bytes, declared ISO-8859-1. Tidy works in UTF-8 and writes charset=utf-8; Save
    // writes the page in its own encoding again, so the declaration must say that encoding.
    const QByteArray bytes = testsupport::readBytes(testsupport::fixturePath(QStringLiteral("tidy/latin1-page.html")));
    ASSERT_TRUE(bytes.contains("charset=ISO-8859-1\">"));
    winMain &w = openWindow({QStringLiteral("zovezur-html-editor"), writeDoc(QStringLiteral("carte.html"), bytes)});
    prompts->expect(QStringLiteral("message"));
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FormatTidy")));
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileSave")));
    const QByteArray saved = testsupport::readBytes(docPath(QStringLiteral("carte.html")));
    EXPECT_TRUE(saved.contains("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">"))
        << saved.toStdString();
    EXPECT_FALSE(saved.contains("utf-8"));
    // The accented text is written as Latin-1 bytes, as before.
    for (const char *latin1 : {"Caf\xe9 du Th\xe9\xe2tre",
                               "cr\xe8me br\xfbl\xe9"
                               "e",
                               "\xa9 1998 Fran\xe7ois M\xfcller", "Cr\xeape au sucre"})
        EXPECT_TRUE(saved.contains(latin1)) << QString::fromLatin1(latin1).toStdString();

    // A page that gains a character Latin-1 cannot hold is saved as UTF-8: then it says utf-8.
    SourceEditor *editor = w.ScintillaControlMBS1();
    editor->loadDocumentText(
        QString::fromLatin1(bytes).replace(QStringLiteral("Bienvenue"), QStringLiteral("Bienvenue ✓")));
    prompts->expect(QStringLiteral("message"));
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FormatTidy")));
    EXPECT_TRUE(editor->documentText().contains(QStringLiteral("charset=utf-8")));
}

TEST_F(FormatCommandsTest, ALongReportScrollsInsideABoxThatFitsTheScreen)
{
    winMain &w = openWindow();
    const QString text = tidyReportMessage(runHtmlTidy(QString::fromUtf8(testsupport::readBytes(testsupport::corpusPath(
                                                           QStringLiteral("legacy-html4.html")))))
                                               .report,
                                           TidyOutcome::Replaced);
    ASSERT_GT(text.count(u'\n'), 30);
    const QRect screen = w.screen()->availableGeometry();
    bool seen = false;
    QTimer::singleShot(0, [&] {
        QWidget *box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        auto *view = box->findChild<QPlainTextEdit *>();
        ASSERT_NE(view, nullptr);
        seen = true;
        EXPECT_EQ(view->toPlainText(), text);
        EXPECT_TRUE(view->isReadOnly());
        EXPECT_TRUE(screen.contains(box->frameGeometry())) << "box " << box->frameGeometry().height() << " px high";
        EXPECT_GT(view->verticalScrollBar()->maximum(), 0) << "the report scrolls inside the box";
        auto *buttons = box->findChild<QDialogButtonBox *>();
        ASSERT_NE(buttons, nullptr);
        buttons->button(QDialogButtonBox::Ok)->click();
    });
    QtPrompts().message(text);
    EXPECT_TRUE(seen);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // A short message is the usual message box.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QStringLiteral("Tidy gave no output: the document was left as it was."));
        box->accept();
    });
    QtPrompts().message(tidyReportMessage(QString(), TidyOutcome::NoOutput));
}

TEST_F(FormatCommandsTest, AnEmptyTidyOutputNeverEmptiesTheDocument)
{
    winMain &w = openWindow();
    SourceEditor *editor = load(w, page);
    prompts->expect(QStringLiteral("message"));
    applyTidyResult(w, editor, HtmlTidyResult{QString(), QStringLiteral("Tidy gave up.\n")});
    EXPECT_EQ(editor->documentText(), page);
    EXPECT_EQ(prompts->messages().last(),
              QStringLiteral("Tidy gave up.\n\nTidy gave no output: the document was left as it was."));
    EXPECT_FALSE(editor->isUndoAvailable());
}

TEST_F(FormatCommandsTest, IndentAndOutdentRewriteOnceAndMoveTheSelection)
{
    winMain &w = openWindow();
    const QString text = QStringLiteral("é€😀 a\r\n  b\r\n\tc\r\nd");
    SourceEditor *editor = load(w, text);
    const int s = text.indexOf(u'a');
    const int e = text.indexOf(u'c') + 1;
    editor->setSelectionByIndex(s, e);

    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FormatIndentHTML")));
    EXPECT_EQ(editor->documentText(), QStringLiteral("    é€😀 a\r\n      b\r\n    \tc\r\nd"));
    EXPECT_EQ(editor->selectionStartIndex(), s + 4);
    EXPECT_EQ(editor->selectionEndIndex(), e + 12);

    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FormatOutdentHTML")));
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FormatOutdentHTML")));
    EXPECT_EQ(editor->documentText(), QStringLiteral("é€😀 a\r\nb\r\nc\r\nd"));
    EXPECT_EQ(editor->caretIndex(), editor->selectionEndIndex());

    // Each command was one undo step.
    editor->undo();
    EXPECT_EQ(editor->documentText(), QStringLiteral("é€😀 a\r\n  b\r\n\tc\r\nd"));
    editor->undo();
    EXPECT_EQ(editor->documentText(), QStringLiteral("    é€😀 a\r\n      b\r\n    \tc\r\nd"));
    editor->undo();
    EXPECT_EQ(editor->documentText(), text);

    // Outdent at the start of an indented line leaves the caret four characters before it.
    editor = load(w, QStringLiteral("xyz\n    a"));
    editor->setSelectionByIndex(4, 4);
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FormatOutdentHTML")));
    EXPECT_EQ(editor->documentText(), QStringLiteral("xyz\na"));
    EXPECT_EQ(editor->selectionStartIndex(), 0);
    EXPECT_EQ(editor->selectionEndIndex(), 0);
}

TEST_F(FormatCommandsTest, BlockAwareIndentAndOutdent)
{
    winMain &w = openWindow();
    // A one-line item with the caret on its line: a nested list, the caret after it.
    SourceEditor *editor = load(w, QStringLiteral("<ul>\r\n    <li>é€😀</li>\r\n</ul>"));
    editor->setSelectionByIndex(12, 12);
    IndentLines(w);
    const QString nested = QStringLiteral("<ul>\r\n        <ul>\r\n            <li>é€😀</li>\r\n        </ul>\r\n</ul>");
    EXPECT_EQ(editor->documentText(), nested);
    const int afterList = nested.indexOf(QStringLiteral("</ul>")) + 5;
    EXPECT_EQ(editor->caretIndex(), afterList);
    EXPECT_EQ(editor->selectionStartIndex(), afterList);

    // The nested list selected: it folds back.
    editor->setSelectionByIndex(0, nested.size());
    OutdentLines(w);
    EXPECT_EQ(editor->documentText(), QStringLiteral("<ul>\r\n    <li>é€😀</li>\r\n</ul>"));

    // A paragraph is wrapped in a blockquote and unwrapped.
    editor = load(w, QStringLiteral("x\r\n  <p>a</p>\r\ny"));
    editor->setSelectionByIndex(3, 13);
    IndentLines(w);
    EXPECT_EQ(editor->documentText(), QStringLiteral("x\r\n  <blockquote>\r\n      <p>a</p>\r\n  </blockquote>\r\ny"));
    editor->setSelectionByIndex(3, 50);
    OutdentLines(w);
    EXPECT_EQ(editor->documentText(), QStringLiteral("x\r\n  <p>a</p>\r\ny"));

    // Plain lines move by four spaces, as one undo step.
    editor = load(w, QStringLiteral("a\nb\nc"));
    editor->setSelectionByIndex(0, 4);
    IndentLines(w);
    EXPECT_EQ(editor->documentText(), QStringLiteral("    a\n    b\nc"));
    EXPECT_EQ(editor->selectionStartIndex(), 4);
    EXPECT_EQ(editor->selectionEndIndex(), 12);
    editor->undo();
    EXPECT_EQ(editor->documentText(), QStringLiteral("a\nb\nc"));
}

TEST_F(FormatCommandsTest, FormattingAfterAConversionRunsTwoPasses)
{
    winMain &w = openWindow();
    SourceEditor *editor = load(w, page);
    editor->setSelectionByIndex(10, 20);
    formatDocumentTwice(w);
    EXPECT_EQ(editor->documentText(), formatAll(page));
    EXPECT_EQ(formatAll(formatAll(page)), formatAll(page)) << "the second pass finds nothing to change";
    EXPECT_EQ(editor->selectionStartIndex(), 0);
    EXPECT_EQ(editor->selectionEndIndex(), 0);
}

} // namespace

namespace {

// A second Convert to HTML5 + Tidy All that leaves the document as it was leaves no step in the editor's
// Undo: the next Undo takes back the first one.
TEST_F(FormatCommandsTest, AConversionAndTidyAllThatChangeNothingLeaveNoUndoStep)
{
    winMain &w = openWindow();
    for (const char *name : {"legacy-html4.html", "legacy-xhtml-latin1.html"}) {
        SCOPED_TRACE(name);
        const DocumentFile::Content legacy = DocumentFile::read(testsupport::corpusPath(QLatin1String(name)));
        SourceEditor *editor = load(w, legacy.text);
        prompts->expect(QStringLiteral("message"));
        ASSERT_TRUE(w.runMenuAction(QStringLiteral("FormatConverttoHTML5TidyAll")));
        const QString once = editor->documentText();
        ASSERT_NE(once, legacy.text);
        prompts->expect(QStringLiteral("message"));
        ASSERT_TRUE(w.runMenuAction(QStringLiteral("FormatConverttoHTML5TidyAll")));
        if (editor->documentText() != once)
            continue; // the second run changed something: its step is a real one
        editor->undo();
        EXPECT_EQ(editor->documentText(), legacy.text) << "one Undo after a second run that changed nothing";
    }
}

} // namespace
