// The visual view's whole-document text work on 10 MB documents made from the corpus.

#include "visual/editable_page.h"
#include "visual/visual_scripts.h"

#include <QFile>
#include <benchmark/benchmark.h>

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
        benchmark::DoNotOptimize(MakeEditablePageText(text));
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(BM_MakeEditablePageText)->Unit(benchmark::kMillisecond);

void BM_EscapeForJavaScript(benchmark::State &state)
{
    const QString text = tenMegabytes("legacy-html4.html");
    if (text.isEmpty()) {
        state.SkipWithError("corpus file missing");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(EscapeForJavaScript(text));
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(BM_EscapeForJavaScript)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
