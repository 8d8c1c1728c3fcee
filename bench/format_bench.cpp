// The formatters over the real documents of the shared corpus and over 10 MB made from them at run time:
// the built-in HTML formatter, the CSS and JavaScript beautifiers (on whole files and embedded in a page),
// Format All, and indenting and outdenting every line of a 10 MB text. Each size is run at 1x and at
// about 10 MB so that the cost per byte can be compared: it should stay the same.
#include "bench_corpus.h"
#include "source/format/css_beautifier.h"
#include "source/format/format_commands.h"
#include "source/format/html_formatter.h"
#include "source/format/html_scan.h"
#include "source/format/js_beautifier.h"
#include "source/format/line_indent.h"

#include <QFile>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The unit repeated until the text holds at least `bytes` characters.
QString repeated(const QString &unit, qsizetype bytes)
{
    QString text;
    text.reserve(bytes + unit.size());
    while (text.size() < bytes)
        text += unit;
    return text;
}

constexpr qsizetype tenMB = 10 * 1024 * 1024;

const QString &book()
{
    static const QString s = corpus("rust-book-print.html");
    return s;
}
const QString &bookTen()
{
    static const QString s = repeated(book(), tenMB);
    return s;
}
const QString &css()
{
    static const QString s = corpus("rustdoc.css");
    return s;
}
const QString &cssTen()
{
    static const QString s = repeated(css(), css().size() * 10);
    return s;
}
const QString &js()
{
    static const QString s = corpus("rustdoc-scripts.js");
    return s;
}
const QString &jsTen()
{
    static const QString s = repeated(js(), js().size() * 10);
    return s;
}
// A page with the style sheet and the script embedded, repeated to 10 MB.
const QString &mixedTen()
{
    static const QString s =
        repeated(QStringLiteral("<html>\n<head>\n<style>\n") + css() + QStringLiteral("</style>\n<script>\n") + js()
                     + QStringLiteral("</script>\n</head>\n<body>\n") + book().left(200000)
                     + QStringLiteral("\n</body>\n</html>\n"),
                 tenMB);
    return s;
}

template <typename Fn> void run(benchmark::State &state, const QString &input, Fn fn)
{
    for (auto _ : state) {
        QString out = fn(input);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * input.size() * 2);
}

void BM_TidyHTML_Book(benchmark::State &s)
{
    run(s, book(), TidyHTML);
}
void BM_TidyHTML_Book10MB(benchmark::State &s)
{
    run(s, bookTen(), TidyHTML);
}
void BM_FindRawElements_Book10MB(benchmark::State &s)
{
    for (auto _ : s)
        benchmark::DoNotOptimize(findRawElements(bookTen()));
    s.SetBytesProcessed(int64_t(s.iterations()) * bookTen().size() * 2);
}
void BM_BeautifyCSS_Rustdoc(benchmark::State &s)
{
    run(s, css(), BeautifyCSS);
}
void BM_BeautifyCSS_Rustdoc10x(benchmark::State &s)
{
    run(s, cssTen(), BeautifyCSS);
}
void BM_BeautifyJavaScript_Rustdoc(benchmark::State &s)
{
    run(s, js(), BeautifyJavaScript);
}
void BM_BeautifyJavaScript_Rustdoc10x(benchmark::State &s)
{
    run(s, jsTen(), BeautifyJavaScript);
}
void BM_BeautifyEmbeddedCSS_Mixed10MB(benchmark::State &s)
{
    run(s, mixedTen(), BeautifyEmbeddedCSS);
}
void BM_BeautifyEmbeddedJavaScript_Mixed10MB(benchmark::State &s)
{
    run(s, mixedTen(), BeautifyEmbeddedJavaScript);
}
void BM_FormatAll_Book(benchmark::State &s)
{
    run(s, book(), formatAll);
}
void BM_FormatAll_Mixed10MB(benchmark::State &s)
{
    run(s, mixedTen(), formatAll);
}
void BM_IndentAllLines_Book10MB(benchmark::State &s)
{
    const TextLines lines(bookTen());
    run(s, bookTen(), [&](const QString &t) { return StandardIndent(t, 0, lines.lineCount() - 1, 0, t.size()).text; });
}
void BM_OutdentAllLines_Book10MB(benchmark::State &s)
{
    const TextLines lines(bookTen());
    run(s, bookTen(), [&](const QString &t) { return StandardOutdent(t, 0, lines.lineCount() - 1, 0, t.size()).text; });
}

} // namespace

BENCHMARK(BM_TidyHTML_Book)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TidyHTML_Book10MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindRawElements_Book10MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BeautifyCSS_Rustdoc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BeautifyCSS_Rustdoc10x)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BeautifyJavaScript_Rustdoc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BeautifyJavaScript_Rustdoc10x)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BeautifyEmbeddedCSS_Mixed10MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BeautifyEmbeddedJavaScript_Mixed10MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormatAll_Book)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormatAll_Mixed10MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndentAllLines_Book10MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OutdentAllLines_Book10MB)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
