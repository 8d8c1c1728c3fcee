#include "source/format/format_commands.h"

#include "app/win_main.h"
#include "document/page_sheets.h"
#include "platform/errors.h"
#include "platform/prompts.h"
#include "platform/source_editor.h"
#include "platform/waiting.h"
#include "platform/worker_process.h"
#include "source/format/block_indent.h"
#include "source/format/css_beautifier.h"
#include "source/format/html_formatter.h"
#include "source/format/js_beautifier.h"
#include "source/format/line_indent.h"
#include "source/format/tidy_wrapper.h"
#include "visual/view_switching.h"

#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <memory>

namespace {

void message(const QString &text)
{
    Prompts::instance().message(text);
}

// Sets the selection as the editor's start-then-end setters would: an end before the start leaves the
// caret at the end with nothing selected. Both stay inside the text.
void setSelection(SourceEditor *editor, qint64 start, qint64 end)
{
    const qint64 length = editor->textLength();
    start = std::clamp<qint64>(start, 0, length);
    end = std::clamp<qint64>(end, 0, length);
    if (end < start)
        start = end;
    editor->setSelectionByIndex(int(start), int(end));
}

void applyEdit(SourceEditor *editor, const SelectionEdit &edit)
{
    editor->replaceDocumentText(edit.text);
    setSelection(editor, edit.selectionStart, edit.selectionEnd);
}

// How long a formatter runs before its progress prompt shows (at once on the user's input).
constexpr int kProgressDelayMs = 500;

struct EngineCommand {
    const char *refusal;
    const char *nothingFound; // nullptr: say nothing when the text stays the same
    QString (*engine)(const QString &text, const QString &documentFile);
    bool caretToStart;
    const char *failurePrefix;
};

bool runEngineCommand(winMain &w, const EngineCommand &cmd)
{
    if (shownView(w) != View::Source) {
        message(QString::fromUtf8(cmd.refusal));
        return true;
    }
    try {
        SourceEditor *editor = &w.sourceEditor();
        const quint64 version = editor->textVersion();
        // On a thread of its own, with copies of what it reads, the text decoded there too: the window answers
        // meanwhile (Wait). Cancelled, or the text changed meanwhile (nothing the user does changes it): the
        // text stays.
        struct Outcome {
            QString text, result;
            bool same = false;
        };
        const auto outcome = std::make_shared<Outcome>();
        if (!Wait::runBeside(
                [engine = cmd.engine, source = editor->textCopy(), path = w.document().path(), outcome] {
                    outcome->text = source.text();
                    outcome->result = engine(outcome->text, path);
                    outcome->same = outcome->result.compare(outcome->text, Qt::CaseInsensitive) == 0;
                },
                QStringLiteral("Formatting…"), kProgressDelayMs)
            || editor->textVersion() != version)
            return true;
        const QString &text = outcome->text;
        if (outcome->same) {
            if (cmd.nothingFound)
                message(QString::fromUtf8(cmd.nothingFound));
            return true;
        }
        if (!editor->replaceDocumentTextInParts(text, outcome->result))
            return true;
        Q_EMIT w.documentReplaced(DocumentArrival::Document);
        if (cmd.caretToStart)
            setSelection(editor, 0, 0);
        editor->setFocus();
    } catch (...) {
        message(QString::fromUtf8(cmd.failurePrefix) + currentExceptionMessage());
    }
    return true;
}

// The range of the block-aware commands: the selection, or without one the caret's line up to its line
// break.
std::pair<qint64, qint64> blockRange(const QString &text, SourceEditor *editor)
{
    qint64 start = editor->selectionStartIndex();
    qint64 end = editor->selectionEndIndex();
    if (start == end) {
        const TextLines lines(text);
        const qsizetype line = lines.lineFromPosition(start);
        start = lines.positionFromLine(line);
        end = lines.lineEnd(line);
    }
    return {start, end};
}

} // namespace

QStringList pageSheetTexts(const QString &text, const QString &documentFile)
{
    QStringList sheets;
    const QUrl document =
        documentFile.isEmpty() ? QUrl() : QUrl::fromLocalFile(QFileInfo(documentFile).absoluteFilePath());
    for (const PageSheet &sheet : pageStyleSheets(text, document))
        sheets << sheet.text;
    return sheets;
}

QString tidyPage(const QString &text, const QString &documentFile)
{
    return TidyHTMLWithSheets(text, pageSheetTexts(text, documentFile));
}

QString formatPage(const QString &text, const QString &documentFile)
{
    return tidyPage(BeautifyEmbeddedJavaScript(BeautifyEmbeddedCSS(text)), documentFile);
}

QString formatAll(const QString &text)
{
    return formatPage(text, QString());
}

bool FormatBeautifyCSS_Action(winMain &w)
{
    return runEngineCommand(w,
                            {"CSS beautification is only available in the HTML Edit tab.",
                             "No CSS found to beautify in the document.",
                             [](const QString &text, const QString &) { return BeautifyEmbeddedCSS(text); }, false,
                             "Error beautifying CSS: "});
}

bool FormatBeautifyJS_Action(winMain &w)
{
    return runEngineCommand(w,
                            {"JavaScript beautification is only available in the HTML Edit tab.",
                             "No JavaScript found to beautify in the document.",
                             [](const QString &text, const QString &) { return BeautifyEmbeddedJavaScript(text); },
                             false, "Error beautifying JavaScript: "});
}

bool FormatTidyHTML_Action(winMain &w)
{
    return runEngineCommand(
        w, {"HTML Tidy is only available in the HTML Edit tab.", nullptr, &tidyPage, true, "Error tidying HTML: "});
}

bool FormatTidyAll_Action(winMain &w)
{
    return runEngineCommand(w,
                            {"Format All is only available in the HTML Edit tab.", nullptr, &formatPage, true,
                             "Error formatting document: "});
}

bool FormatTidy_Action(winMain &w)
{
    TidyScintillaContent(w, &w.sourceEditor());
    return true;
}

void TidyScintillaContent(winMain &w, SourceEditor *editor)
{
    // On the visual tab the page may hold edits the source has not seen yet: they go into the source
    // first, and the page is reloaded from the tidied source afterwards. Otherwise the next copy from
    // the page would quietly put the untidied document back.
    if (!commitVisualEdits(w))
        return;
    HtmlTidyResult result;
    try {
        result = runHtmlTidy(editor->documentText(), w.document().currentFileEncoding);
    } catch (const RunCancelled &) {
        return; // the user's own choice: nothing changed, nothing to say
    } catch (...) {
        // The library crashed or its run failed: the document, its selection and its undo history stay
        // as they were.
        message(QStringLiteral("Error running Tidy: ") + currentExceptionMessage());
        return;
    }
    applyTidyResult(w, editor, result);
}

void applyTidyResult(winMain &w, SourceEditor *editor, const HtmlTidyResult &result)
{
    // An empty output is Tidy failing to make a document of the text: the text then stays.
    TidyOutcome outcome = TidyOutcome::NoOutput;
    if (!result.output.isEmpty()) {
        outcome = result.output == editor->documentText() ? TidyOutcome::Unchanged : TidyOutcome::Replaced;
        editor->replaceDocumentText(result.output);
        Q_EMIT w.documentReplaced(DocumentArrival::Document);
    }
    message(tidyReportMessage(result.report, outcome));
}

QString tidyReportMessage(const QString &report, TidyOutcome outcome)
{
    QString said;
    switch (outcome) {
    case TidyOutcome::Replaced:
        said = QStringLiteral(
            "The document was replaced by Tidy's output. Edit > Undo brings back the document as it was.");
        break;
    case TidyOutcome::Unchanged:
        said = QStringLiteral("Tidy's output is the document as it was: nothing changed.");
        break;
    case TidyOutcome::NoOutput: said = QStringLiteral("Tidy gave no output: the document was left as it was."); break;
    }
    QString text = report;
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    return text.isEmpty() ? said : text + QStringLiteral("\n\n") + said;
}

namespace {

// One standard indent or outdent of the lines the selection touches, on the source tab.
bool moveSelectedLines(winMain &w, SelectionEdit (*move)(const QString &, qint64, qint64, qint64, qint64))
{
    if (shownView(w) != View::Source)
        return true;
    SourceEditor *editor = &w.sourceEditor();
    const QString text = editor->documentText();
    const qint64 s = editor->selectionStartIndex();
    const qint64 e = editor->selectionEndIndex();
    const TextLines lines(text);
    applyEdit(editor, move(text, lines.lineFromPosition(s), lines.lineFromPosition(e), s, e));
    return true;
}

} // namespace

bool FormatIndentHTML_Action(winMain &w)
{
    return moveSelectedLines(w, &StandardIndent);
}

bool FormatOutdentHTML_Action(winMain &w)
{
    return moveSelectedLines(w, &StandardOutdent);
}

void ReplaceSelection(winMain &w, qint64 start, qint64 end, const QString &newText)
{
    SourceEditor *editor = &w.sourceEditor();
    editor->replaceRange(int(start), int(end), newText);
    const qint64 caret = start + newText.size();
    setSelection(editor, caret, caret);
}

namespace {

// A block-aware move of the selection's lines, or of the caret's line: the list items or blocks it holds
// when it holds them whole, else its lines as code.
struct BlockMove {
    bool (*isList)(QStringView);
    QString (*list)(const QString &);
    bool (*isBlock)(QStringView);
    QString (*block)(const QString &);
    SelectionEdit (*code)(const QString &, qint64, qint64);
};

void moveBlockLines(winMain &w, const BlockMove &move)
{
    SourceEditor *editor = &w.sourceEditor();
    const QString text = editor->documentText();
    const auto [start, end] = blockRange(text, editor);
    const QString range = text.mid(start, end - start);
    if (move.isList(range))
        ReplaceSelection(w, start, end, move.list(range));
    else if (move.isBlock(range))
        ReplaceSelection(w, start, end, move.block(range));
    else
        applyEdit(editor, move.code(text, start, end));
    editor->setFocus();
}

} // namespace

void IndentLines(winMain &w)
{
    moveBlockLines(w, {&IsListContent, &IndentListContent, &IsBlockContent, &IndentBlockContent, &IndentCodeLines});
}

// Outdent takes a list only where it is nested, and a block only where it is a blockquote: the others have
// no level to give back.
void OutdentLines(winMain &w)
{
    moveBlockLines(
        w, {&IsNestedListContent, &OutdentListContent, &IsBlockquoteContent, &OutdentBlockContent, &OutdentCodeLines});
}

void formatDocumentPass(winMain &w)
{
    try {
        SourceEditor *editor = &w.sourceEditor();
        const QString text = editor->documentText();
        const QString result = formatPage(text, w.document().path());
        if (result.compare(text, Qt::CaseInsensitive) != 0) {
            editor->replaceDocumentText(result);
            setSelection(editor, 0, 0);
            editor->setFocus();
        }
    } catch (...) {
        message(QStringLiteral("Error formatting document: ") + currentExceptionMessage());
    }
}

void formatDocumentTwice(winMain &w)
{
    formatDocumentPass(w);
    formatDocumentPass(w);
}
