// The source Link command's look-up and edit on a 10 MB document made from a real page, caret near the end:
// the text functions alone, and the whole round through the editor (read the text and the caret, find the
// link, rewrite it in place as one undo step).

#include "dialogs/link/link_markup.h"
#include "platform/source_editor.h"

#include <QApplication>
#include <QFile>
#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

// The corpus page repeated to 10 MB, with a link near the end and the caret inside it.
struct Document {
    QString text;
    int caret = 0;
};

const Document &document()
{
    static Document doc;
    if (doc.text.isEmpty()) {
        QFile file(QStringLiteral(ZOVEZUR_CORPUS_DIR "/rust-book-print.html"));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("cannot read the corpus page");
        const QString page = QString::fromUtf8(file.readAll());
        const qsizetype size = qsizetype(10) << 20;
        doc.text.reserve(size + page.size());
        while (doc.text.size() < size)
            doc.text += page;
        doc.text.truncate(size);
        const qsizetype open = doc.text.lastIndexOf(QStringLiteral("<a href=\""));
        doc.caret = static_cast<int>(doc.text.indexOf(QLatin1Char('>'), open) + 2);
    }
    return doc;
}

// No link anywhere before the caret: the look-up runs back to the start of the text.
const QString &documentWithoutLinks()
{
    static QString text;
    if (text.isEmpty())
        text = QString(qsizetype(10) << 20, QLatin1Char('x'));
    return text;
}

void BM_FindLinkAtCaret(benchmark::State &state)
{
    const Document &doc = document();
    for (auto _ : state)
        benchmark::DoNotOptimize(findSourceLink(doc.text, doc.caret, doc.caret));
}

void BM_FindNoLink(benchmark::State &state)
{
    const QString &text = documentWithoutLinks();
    for (auto _ : state)
        benchmark::DoNotOptimize(findSourceLink(text, text.size() - 1, text.size() - 1));
}

void BM_LookUpAndRewriteInTheEditor(benchmark::State &state)
{
    const Document &doc = document();
    SourceEditor editor;
    editor.loadDocumentText(doc.text);
    bool toggle = false;
    for (auto _ : state) {
        editor.setSelectionByIndex(doc.caret, doc.caret);
        const QString text = editor.documentText();
        const LinkInfo info = findSourceLink(text, editor.selectionStartIndex(), editor.selectionEndIndex());
        toggle = !toggle;
        const QString element =
            rewriteLinkElement(text, info.startPos, info.endPos, info.linkText,
                               toggle ? QStringLiteral("a.html") : QStringLiteral("b.html"), info.target, info.title);
        editor.replaceRange(static_cast<int>(info.startPos), static_cast<int>(info.endPos) + 1, element);
        editor.setSelectionByIndex(doc.caret, doc.caret);
    }
}

} // namespace

BENCHMARK(BM_FindLinkAtCaret)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindNoLink)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookUpAndRewriteInTheEditor)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return EXIT_SUCCESS;
}
