// The HTML5 conversion, the single-file export and the source PDF on real pages, beside the cost of one
// copy of the text. Inputs are made from
// the shared corpus at run time: the legacy XHTML page repeated to 1 MB and 10 MB (the two sizes show
// whether the cost grows in step with the text); the HTML5 print page repeated to 10 MB; a page of
// 100 000 font elements; pages of elements never closed, or carried over blocks; a 10 MB legacy page
// that names 300 generated local files (100 style sheets, 100 scripts, 100 images); and the source PDF of
// the long print page, with its seconds and bytes per page.
#include "app/application.h"
#include "app/win_main.h"
#include "bench_corpus.h"
#include "html/html5_conversion.h"
#include "html/printing.h"
#include "html/single_file_export.h"
#include "platform/source_editor.h"
#include "source/editor_setup.h"
#include "window_bench_main.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// The unit repeated to megabytes * 2^20 characters at least.
QString repeated(const QString &unit, int megabytes)
{
    const qsizetype target = qsizetype(megabytes) * 1024 * 1024;
    QString text;
    text.reserve(target + unit.size());
    while (text.size() < target)
        text += unit;
    return text;
}

const QString &legacy(int megabytes)
{
    static const QString unit = corpus("legacy-html4.html");
    static const QString one = repeated(unit, 1);
    static const QString ten = repeated(unit, 10);
    return megabytes == 1 ? one : ten;
}

// The whole conversion of text, timed.
void runConversion(benchmark::State &state, const QString &text, const std::string &label)
{
    QStringList log;
    for (auto _ : state)
        benchmark::DoNotOptimize(ConvertToHTML5(text, log));
    state.SetLabel(label);
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}

void BM_ConvertToHTML5(benchmark::State &state)
{
    runConversion(state, legacy(int(state.range(0))), std::to_string(state.range(0)) + " MB legacy page");
}
BENCHMARK(BM_ConvertToHTML5)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// The cost of one copy of the text into a new string: the unit the steps are measured against (each step
// that changes the text writes it once; on a busy machine memory bandwidth sets the pace).
void BM_OneCopyOfTheText(benchmark::State &state)
{
    const QString &text = legacy(int(state.range(0)));
    for (auto _ : state) {
        QString copy;
        copy.reserve(text.size());
        copy += text;
        benchmark::DoNotOptimize(copy);
    }
    state.SetLabel(std::to_string(state.range(0)) + " MB");
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(BM_OneCopyOfTheText)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// An HTML5 page, indented throughout and full of code samples: the clean-up reads every tag and changes
// almost none.
void BM_ConvertHtml5PrintPage(benchmark::State &state)
{
    static const QString text = repeated(corpus("rust-book-print.html"), 10);
    runConversion(state, text, "10 MB of the HTML5 print page");
}
BENCHMARK(BM_ConvertHtml5PrintPage)->Unit(benchmark::kMillisecond);

void BM_ConvertManyFontElements(benchmark::State &state)
{
    QString text = QStringLiteral("<html><head></head><body>\r\n");
    for (int i = 0; i < 100000; ++i)
        text += QStringLiteral("<font color=\"red\" size=\"2\">word</font> <FONT>x</FONT>\r\n");
    text += QStringLiteral("</body></html>");
    runConversion(state, text, "100 000 font elements");
}
BENCHMARK(BM_ConvertManyFontElements)->Unit(benchmark::kMillisecond);

// Terms in a small size of font elements on a page drawn in quirks mode, ten times as many in the second
// row: the lines of each are read, the class of each term's span looked up among the legacy sheet's.
void BM_ConvertManyFontTerms(benchmark::State &state)
{
    QString text = QStringLiteral("<html><head></head><body><dl>\r\n");
    for (int i = 0; i < state.range(0); ++i)
        text += QStringLiteral("<dt><font size=\"-1\">--option</font><dd>Says what the option does.\r\n");
    text += QStringLiteral("</dl></body></html>");
    runConversion(state, text, std::to_string(state.range(0)) + " terms");
}
BENCHMARK(BM_ConvertManyFontTerms)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Paragraphs, fonts and divisions the page never closes, as old hand-written pages have them, and end tags
// of elements none of them opened; four times as many in the second row: the cost grows in step.
void BM_ConvertUnclosedParagraphs(benchmark::State &state)
{
    QString text = QStringLiteral("<html><head></head><body>\r\n");
    for (int i = 0; i < state.range(0); ++i)
        text += QStringLiteral("<P><FONT SIZE=2>Words of a paragraph left open.</SPAN>\r\n<DIV><CENTER>Words.\r\n");
    text += QStringLiteral("</body></html>");
    runConversion(state, text, std::to_string(state.range(0)) + " paragraphs");
}
BENCHMARK(BM_ConvertUnclosedParagraphs)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Code and bold text the page never closes, which the parser opens again in every block after it, and
// centres and divisions closed by each other's end tags; four times as many in the second row: the cost
// grows in step.
void BM_ConvertCarriedElements(benchmark::State &state)
{
    QString text = QStringLiteral("<html><head></head><body>\r\n");
    for (int i = 0; i < state.range(0); ++i)
        text += QStringLiteral("<P><TT>code <B>bold</P>\r\n<H2>Head</H2>\r\n<UL><LI>item</UL>\r\n"
                               "<CENTER><DIV>Words.</CENTER></DIV>\r\n");
    text += QStringLiteral("</body></html>");
    runConversion(state, text, std::to_string(state.range(0)) + " carried blocks");
}
BENCHMARK(BM_ConvertCarriedElements)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Each conversion step alone on the legacy page, to tell which one costs what.
void BM_ConversionStep(benchmark::State &state)
{
    static const char *const names[] = {"document type", "structure", "elements", "attributes", "hints", "clean-up"};
    const QString &text = legacy(int(state.range(0)));
    const int step = int(state.range(1));
    QStringList log;
    for (auto _ : state) {
        switch (step) {
        case 0: benchmark::DoNotOptimize(ConvertDoctype(text, log)); break;
        case 1: benchmark::DoNotOptimize(EnsureHTML5Structure(text, log)); break;
        case 2: benchmark::DoNotOptimize(ConvertDeprecatedElements(text, log)); break;
        case 3: benchmark::DoNotOptimize(RemoveDeprecatedAttributes(text, log)); break;
        case 4: AddSemanticSuggestions(text, log); break;
        default: benchmark::DoNotOptimize(CleanupHTML5(text, log)); break;
        }
        log.clear();
    }
    state.SetLabel(std::to_string(state.range(0)) + " MB, " + names[step]);
}
BENCHMARK(BM_ConversionStep)->ArgsProduct({{10}, {0, 1, 2, 3, 4, 5}})->Unit(benchmark::kMillisecond);

// A saved 10 MB legacy document beside 300 small local files it names.
struct ExportFixture {
    QTemporaryDir dir;
    QString document;
    QString text;

    ExportFixture()
    {
        QDir(dir.path()).mkpath(QStringLiteral("assets"));
        QString head, body;
        for (int i = 0; i < 100; ++i) {
            const QString n = QString::number(i);
            write(QStringLiteral("assets/s") + n + QStringLiteral(".css"),
                  "p.c" + n.toUtf8() + " { color: #123; }\r\n");
            write(QStringLiteral("assets/j") + n + QStringLiteral(".js"), "var v" + n.toUtf8() + " = 1;\n");
            write(QStringLiteral("assets/i") + n + QStringLiteral(".gif"),
                  QByteArray("GIF89a") + QByteArray(400, '\1'));
            head += QStringLiteral("<link rel=\"stylesheet\" href=\"assets/s%1.css\">\r\n").arg(i);
            head += QStringLiteral("<script src=\"assets/j%1.js\"></script>\r\n").arg(i);
            body += QStringLiteral("<img src=\"assets/i%1.gif\" alt=\"\">\r\n").arg(i);
        }
        text = QStringLiteral("<html><head>\r\n") + head + QStringLiteral("</head><body>\r\n") + body + legacy(10)
            + QStringLiteral("</body></html>");
        document = dir.filePath(QStringLiteral("page.html"));
    }
    void write(const QString &name, const QByteArray &bytes)
    {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            std::exit(1);
    }
};

void BM_SingleFileExport(benchmark::State &state)
{
    static ExportFixture fixture;
    QStringList log;
    for (auto _ : state) {
        const SingleFileExport result = ConvertToSingleFileHTML5(fixture.text, fixture.document, log);
        for (const QString &value : result.leftExternal)
            if (value.startsWith(QLatin1String("assets/")))
                state.SkipWithError("a generated file was not embedded");
        benchmark::DoNotOptimize(result);
    }
    state.SetLabel("10 MB legacy page naming 300 local files");
    state.SetBytesProcessed(state.iterations() * fixture.text.size() * 2);
}
BENCHMARK(BM_SingleFileExport)->Unit(benchmark::kMillisecond);

// The source PDF of the 1.9 MB print page in the set-up editor: one run, with seconds and bytes per page.
void BM_SourcePdfOfThePrintPage(benchmark::State &state)
{
    winMain *w = winMain::instance();
    SetupHTML5(*w);
    SourceEditor *editor = w->ScintillaControlMBS1();
    editor->loadDocumentText(corpus("rust-book-print.html"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("source.pdf"));
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const SourcePages pages = writeSourcePdf(editor, path, QStringLiteral("rust-book-print"));
        const double seconds = timer.nsecsElapsed() / 1e9;
        const double count = double(pages.positions.size());
        state.counters["pages"] = count;
        state.counters["s_per_page"] = seconds / count;
        state.counters["bytes_per_page"] = double(QFileInfo(path).size()) / count;
    }
}
BENCHMARK(BM_SourcePdfOfThePrintPage)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    return runWindowBenchmarks(argc, argv);
}
