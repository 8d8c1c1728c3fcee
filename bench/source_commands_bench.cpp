// The source toolbar's commands on 1 MB and 10 MB documents made from a real page. Each command family runs
// as a text function, and bold also runs through the editor as the toolbar does (read, command, write back).

#include "dialogs/table_list/table_list_markup.h"
#include "markup/body_style.h"
#include "platform/source_editor.h"
#include "source/commands/source_text_commands.h"

#include <QApplication>
#include <QFile>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>

using namespace SourceText;
using namespace markup;

namespace {

// The corpus page repeated to megabytes * 2^20 characters.
const QString &document(int megabytes)
{
    static std::map<int, QString> docs;
    QString &doc = docs[megabytes];
    if (doc.isEmpty()) {
        QFile file(QStringLiteral(ZOVEZUR_CORPUS_DIR "/rust-book-print.html"));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("cannot read the corpus page");
        const QString page = QString::fromUtf8(file.readAll());
        const qsizetype size = qsizetype(megabytes) << 20;
        doc.reserve(size + page.size());
        while (doc.size() < size)
            doc += page;
        doc.truncate(size);
    }
    return doc;
}

// The text of the paragraph nearest the middle of the document, selected.
Selection middleParagraph(const QString &doc)
{
    const qsizetype open = doc.indexOf(QStringLiteral("<p>"), doc.size() / 2);
    const qsizetype close = doc.indexOf(QStringLiteral("</p>"), open);
    return Selection{open + 3, close};
}

// A caret inside the list item nearest the middle of the document.
Selection middleListItem(const QString &doc)
{
    const qsizetype ul = doc.indexOf(QStringLiteral("<ul>"), doc.size() / 2);
    const qsizetype li = doc.indexOf(QStringLiteral("<li>"), ul);
    return Selection{li + 4, li + 4};
}

template <typename Command> void runCommand(benchmark::State &state, Command command)
{
    const QString &doc = document(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto result = command(doc);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * doc.size() * 2);
}

void BM_ToggleWrapBold(benchmark::State &state)
{
    runCommand(state, [](const QString &doc) {
        return ToggleWrapText(doc, middleParagraph(doc), QStringLiteral("<strong>"), QStringLiteral("</strong>"));
    });
}

void BM_ToggleElementParagraph(benchmark::State &state)
{
    runCommand(state, [](const QString &doc) {
        return ToggleElementText(doc, middleParagraph(doc), QStringLiteral("p"), QStringLiteral("<p>"),
                                 QStringLiteral("</p>"));
    });
}

// No enclosing element of that name: the search runs back to the start of the document.
void BM_ToggleElementNoneAround(benchmark::State &state)
{
    runCommand(state, [](const QString &doc) {
        const Selection nearEnd{doc.size() - 10, doc.size() - 10};
        return ToggleElementText(doc, nearEnd, QStringLiteral("aside"), QStringLiteral("<aside>"),
                                 QStringLiteral("</aside>"));
    });
}

void BM_ToggleInsertedBreak(benchmark::State &state)
{
    runCommand(state, [](const QString &doc) {
        return ToggleInsertedTagText(doc, middleParagraph(doc), QStringLiteral("<br>"));
    });
}

void BM_AlignCenter(benchmark::State &state)
{
    runCommand(state, [](const QString &doc) {
        return ToggleStyledElementText(doc, middleParagraph(doc), QStringLiteral("div"), QStringLiteral("text-align"),
                                       QStringLiteral("center"), QStringLiteral("<div style=\"text-align: center\">"),
                                       QStringLiteral("</div>"));
    });
}

void BM_Outdent(benchmark::State &state)
{
    runCommand(state, [](const QString &doc) {
        return RemoveNearestWrapperText(doc, middleParagraph(doc), QStringLiteral("<blockquote>"),
                                        QStringLiteral("</blockquote>"));
    });
}

void BM_HeadingToggleAndNone(benchmark::State &state)
{
    runCommand(state, [](const QString &doc) {
        const Edit h2 = ToggleHeadingText(doc, middleParagraph(doc), 2);
        const Selection whole{h2.selection.start - 4, doc.indexOf(QStringLiteral("</h2>"), h2.selection.start) + 5};
        return RemoveHeadingFromSelection(h2.text, whole);
    });
}

void BM_ListRemove(benchmark::State &state)
{
    runCommand(state, [](const QString &doc) {
        return ToggleListText(doc, middleListItem(doc), QStringLiteral("ul"), QStringLiteral("\n"));
    });
}

void BM_ListQueryNoneAround(benchmark::State &state)
{
    runCommand(state, [](const QString &doc) {
        return SelectionListTagText(doc, Selection{doc.size() - 10, doc.size() - 10});
    });
}

void BM_StyleSpanFontSize(benchmark::State &state)
{
    runCommand(state, [](const QString &doc) {
        return ToggleStyleSpanText(doc, middleParagraph(doc), QStringLiteral("font-size"), QStringLiteral("24px"));
    });
}

// BG Clear on a page without a style block: a default block goes before "</head>" with both declarations.
void BM_BodyStyleClear(benchmark::State &state)
{
    runCommand(state, [](const QString &doc) {
        return UpdateBodyStyle(doc,
                               {{QStringLiteral("background"), QStringLiteral("none")},
                                {QStringLiteral("background-color"), QStringLiteral("transparent")}},
                               QStringLiteral("\n"));
    });
}

// BG Color after BG Clear: the colour moves past the shorthand.
void BM_BodyStyleColourAfterClear(benchmark::State &state)
{
    const QString &doc = document(static_cast<int>(state.range(0)));
    const QString cleared = *UpdateBodyStyle(doc,
                                             {{QStringLiteral("background-color"), QStringLiteral("#FFFFFF")},
                                              {QStringLiteral("background"), QStringLiteral("none")}},
                                             QStringLiteral("\n"));
    for (auto _ : state) {
        auto result = UpdateBodyStyle(cleared, QStringLiteral("background-color"), QStringLiteral("#123456"),
                                      QStringLiteral("\n"));
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * doc.size() * 2);
}

void BM_ExtractCSSProperty(benchmark::State &state)
{
    runCommand(state, [](const QString &doc) { return ExtractCSSProperty(doc, u"background-color"); });
}

// Bold as the toolbar runs it: read the editor, run the command, write back as one undo step. The
// iterations alternate between wrapping the paragraph's text and unwrapping the bold run again.
void BM_BoldThroughTheEditor(benchmark::State &state)
{
    const QString &doc = document(static_cast<int>(state.range(0)));
    SourceEditor editor;
    editor.loadDocumentText(doc);
    const Selection plain = middleParagraph(doc);
    const Selection bold{plain.start, plain.end + 17};
    bool wrapped = false;
    for (auto _ : state) {
        const Selection sel = wrapped ? bold : plain;
        editor.setSelectionByIndex(int(sel.start), int(sel.end));
        const QString text = editor.documentText();
        const Selection current{editor.selectionStartIndex(), editor.selectionEndIndex()};
        const Edit edit = ToggleWrapText(text, current, QStringLiteral("<strong>"), QStringLiteral("</strong>"));
        editor.replaceDocumentText(text, edit.text);
        editor.setSelectionByIndex(int(edit.selection.start), int(edit.selection.start));
        wrapped = !wrapped;
    }
    if (editor.documentText().size() != doc.size() + (wrapped ? 17 : 0))
        state.SkipWithError("the command did not toggle");
    state.SetBytesProcessed(int64_t(state.iterations()) * doc.size() * 2);
}

// The Table button's insertion as the toolbar runs it, near the end of the document: read the editor, insert
// the default table at the caret, write back as one undo step, caret after the table and kept in view. The
// undo that restores the document runs outside the timing and checks that the insertion was one step, and
// the first shown line must not move.
void BM_TableNearTheEnd(benchmark::State &state)
{
    const QString &doc = document(static_cast<int>(state.range(0)));
    SourceEditor editor;
    editor.resize(800, 600);
    editor.show();
    QApplication::processEvents(); // the editor learns its size
    editor.loadDocumentText(doc);
    // The caret ten lines into the view, a few hundred lines before the end: the table's lines fit below it.
    const int caret = static_cast<int>(doc.lastIndexOf(QStringLiteral("<p>"), doc.size() - 20000));
    editor.setSelectionByIndex(caret, caret);
    editor.SendScintilla(QsciScintillaBase::SCI_SETFIRSTVISIBLELINE,
                         editor.SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, editor.positionFromIndex(caret))
                             - 10);
    const long firstLine = editor.SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE);
    const QString table = sourceTableMarkup(3, 3);
    for (auto _ : state) {
        const QString text = editor.documentText();
        const Selection current{editor.selectionStartIndex(), editor.selectionEndIndex()};
        const Edit edit = InsertText(text, current, table);
        editor.replaceDocumentText(text, edit.text);
        editor.setSelectionByIndex(int(edit.selection.start), int(edit.selection.start));
        editor.ensureCursorVisible();
        state.PauseTiming();
        const bool viewMoved = editor.SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE) != firstLine;
        editor.undo();
        const bool oneStep = editor.documentText().size() == doc.size();
        editor.setSelectionByIndex(caret, caret);
        state.ResumeTiming();
        if (viewMoved || !oneStep) {
            state.SkipWithError(viewMoved ? "the view moved" : "the insertion was not one undo step");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * doc.size() * 2);
}

} // namespace

#define SIZES Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_ToggleWrapBold)->SIZES;
BENCHMARK(BM_ToggleElementParagraph)->SIZES;
BENCHMARK(BM_ToggleElementNoneAround)->SIZES;
BENCHMARK(BM_ToggleInsertedBreak)->SIZES;
BENCHMARK(BM_AlignCenter)->SIZES;
BENCHMARK(BM_Outdent)->SIZES;
BENCHMARK(BM_HeadingToggleAndNone)->SIZES;
BENCHMARK(BM_ListRemove)->SIZES;
BENCHMARK(BM_ListQueryNoneAround)->SIZES;
BENCHMARK(BM_StyleSpanFontSize)->SIZES;
BENCHMARK(BM_BodyStyleClear)->SIZES;
BENCHMARK(BM_BodyStyleColourAfterClear)->SIZES;
BENCHMARK(BM_ExtractCSSProperty)->SIZES;
BENCHMARK(BM_BoldThroughTheEditor)->SIZES;
BENCHMARK(BM_TableNearTheEnd)->SIZES;

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv); // the editor is a widget
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
