// The visual view's whole-document text work on 10 MB documents made from the corpus.

#include "markup/body_span.h"
#include "visual/editable_page.h"
#include "visual/sync.h"
#include "visual/visual_commands.h"
#include "visual/write_back/body_write_back.h"

#include <QFile>
#include <benchmark/benchmark.h>

using markup::BodySpan;
using markup::findBodySpan;

namespace {

QString tenMegabytes(const char *name)
{
    QFile file(QStringLiteral(ZOVEZUR_CORPUS_DIR "/") + QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QString piece = QString::fromUtf8(file.readAll());
    QString text;
    while (!piece.isEmpty() && text.size() < 10 * 1024 * 1024)
        text += piece;
    return text;
}

void BM_MakeEditablePageText(benchmark::State &state)
{
    const QString text = tenMegabytes("rust-book-print.html");
    if (text.isEmpty()) {
        state.SkipWithError("corpus file missing");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(makeEditablePageText(text));
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(BM_MakeEditablePageText)->Unit(benchmark::kMillisecond);

// The script that hands 10 MB of markup to the page's insert: the markup written as its argument.
void BM_InsertScript(benchmark::State &state)
{
    const QString text = tenMegabytes("legacy-html4.html");
    if (text.isEmpty()) {
        state.SkipWithError("corpus file missing");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(insertBlockScript(text));
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(BM_InsertScript)->Unit(benchmark::kMillisecond);

// One word changed in the middle of a 10 MB body. The recorded body stands in for the engine's: the
// source's own body content (this corpus page is written much as the engine writes it), so the numbers
// are those of the text work alone; bench/view_switch_bench measures it on the engine's own text.
struct OneEdit {
    QString source, recorded, current;
};

const OneEdit &oneEdit()
{
    static const OneEdit edit = [] {
        OneEdit e;
        e.source = tenMegabytes("rust-book-print.html");
        const BodySpan span = findBodySpan(e.source);
        e.recorded = e.source.mid(span.contentStart, span.contentEnd - span.contentStart);
        e.current = e.recorded;
        const qsizetype at = e.current.indexOf(QLatin1String("memory safety"), e.current.size() / 2);
        if (at >= 0)
            e.current.replace(at, 6, QStringLiteral("MEMORY"));
        return e;
    }();
    return edit;
}

void BM_WriteBackOneEdit(benchmark::State &state)
{
    const OneEdit &e = oneEdit();
    if (e.source.isEmpty() || e.recorded == e.current) {
        state.SkipWithError("corpus file missing");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(writeBackBodyEdits(e.source, e.recorded, e.current));
    state.SetBytesProcessed(state.iterations() * e.source.size() * 2);
}
BENCHMARK(BM_WriteBackOneEdit)->Unit(benchmark::kMillisecond);

// The whole-body copy the write-back replaces (its text part).
void BM_WholeBodyCopy(benchmark::State &state)
{
    const OneEdit &e = oneEdit();
    if (e.source.isEmpty()) {
        state.SkipWithError("corpus file missing");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(spliceBodyContent(e.source, e.current));
    state.SetBytesProcessed(state.iterations() * e.source.size() * 2);
}
BENCHMARK(BM_WholeBodyCopy)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
