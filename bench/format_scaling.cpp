// How the formatters' cost grows with the input, one shape of document per line: each shape is made at
// three sizes (1, 4 and 16 MB unless given, in MB, as arguments) and every formatter timed on each (the
// median of five runs, in processor time of this thread, so that other programs on a shared machine count
// less). A linear formatter takes four times as long at four times the size: after the
// times, each row shows how much the time grew from one size to the next (the worst formatter of the row,
// among those that take at least a millisecond), marked "!" where it grew more than 1.2 times as fast as the
// input. The last column is the largest output of the four formatters as a multiple of the input.
//
// Each size is timed in the same state of memory, so that the growth shown is the formatters' own. By
// default every run reuses the memory the run before gave back, at every size: the heap keeps all it
// frees, however large (left to itself, the allocator would keep the blocks of a small size and give
// those of 16 MB back to the system, so that only the large size paid for touching fresh pages). With
// "fresh" first, every buffer of more than 128 KB comes fresh from the system at every size, as in a
// user's first format of a page: the times are higher, and the growth again the formatters' own.
//   build/bench/format_scaling [fresh] [MB MB MB]
#include "source/format/css_beautifier.h"
#include "source/format/format_commands.h"
#include "source/format/html_formatter.h"
#include "source/format/js_beautifier.h"

#include <QFile>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <vector>

namespace {

struct Shape {
    const char *name;
    QString prefix;
    QString unit; // repeated until the text reaches the size
    QString suffix;
};

QString corpusBook()
{
    QFile f(QStringLiteral(ZOVEZUR_CORPUS_DIR "/rust-book-print.html"));
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "missing corpus file rust-book-print.html\n");
        std::exit(1);
    }
    return QString::fromUtf8(f.readAll());
}

QString make(const Shape &s, qsizetype size)
{
    QString text = s.prefix;
    text.reserve(size + s.unit.size() + s.suffix.size());
    while (text.size() < size)
        text += s.unit;
    return text + s.suffix;
}

// A balanced nesting: half the size opens, half closes.
QString balanced(qsizetype size)
{
    const qsizetype n = size / 13;
    return QStringLiteral("<div>\n").repeated(n) + QStringLiteral("</div>\n").repeated(n);
}

double threadMs()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double medianMs(const std::function<QString(const QString &)> &fn, const QString &input, qsizetype &outSize)
{
    std::vector<double> times;
    for (int run = 0; run < 5; ++run) {
        const double t0 = threadMs();
        const QString out = fn(input);
        const double t1 = threadMs();
        outSize = out.size();
        times.push_back(t1 - t0);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "fresh") == 0) {
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
        mallopt(M_TRIM_THRESHOLD, 128 * 1024);
        first = 2;
    } else {
        // Every block from the heap, which is never given back.
        mallopt(M_MMAP_MAX, 0);
        mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
    }
    const qsizetype mb = 1024 * 1024;
    qsizetype sizes[] = {1 * mb, 4 * mb, 16 * mb};
    for (int i = first; i < argc && i - first < 3; ++i)
        sizes[i - first] = std::atoi(argv[i]) * mb;
    constexpr int sizeCount = int(std::size(sizes));
    const Shape shapes[] = {
        {"<div> lines, never closed", {}, QStringLiteral("<div>\n"), {}},
        {"</div> lines, none open", {}, QStringLiteral("</div>\n"), {}},
        {"nested <div> lines, balanced", {}, {}, {}},
        {"inline tags on one line", {}, QStringLiteral("<b>x</b> "), {}},
        {"end tags after tags, one line", {}, QStringLiteral("<i></i>"), {}},
        {"text lines", {}, QStringLiteral("Some text, and more text.\n"), {}},
        {"paragraphs over two lines", {}, QStringLiteral("<p>Some text\nmore text</p>\n"), {}},
        {"attribute values over lines", {}, QStringLiteral("<img alt=\"a\n  b\">\n"), {}},
        {"comments", {}, QStringLiteral("<!-- note --!>\n"), {}},
        {"unclosed comment", QStringLiteral("<!--"), QStringLiteral("<div>\n"), {}},
        {"pre lines", QStringLiteral("<pre>"), QStringLiteral("  x  \n"), QStringLiteral("</pre>")},
        {"style: unclosed {", QStringLiteral("<style>"), QStringLiteral("p{"), QStringLiteral("</style>")},
        {"style: rules", QStringLiteral("<style>"), QStringLiteral("a{b:c}\n"), QStringLiteral("</style>")},
        {"script: unclosed {", QStringLiteral("<script>"), QStringLiteral("if(a){"), QStringLiteral("</script>")},
        {"script: statements", QStringLiteral("<script>"), QStringLiteral("a(b);\n"), QStringLiteral("</script>")},
        {"script: regex and division", QStringLiteral("<script>"), QStringLiteral("a = b++ / 2; r = /x;/g;\n"),
         QStringLiteral("</script>")},
        {"script: nested templates", QStringLiteral("<script>x="), QStringLiteral("`${"), QStringLiteral("</script>")},
        {"script: escaped states", QStringLiteral("<script><!--"),
         QStringLiteral("document.write('<script>a()</script>');\n"), QStringLiteral("--></script>")},
        {"the book page", {}, corpusBook(), {}},
    };
    const std::pair<const char *, QString (*)(const QString &)> formatters[] = {
        {"Tidy HTML", &TidyHTML},
        {"Beautify CSS", &BeautifyEmbeddedCSS},
        {"Beautify JS", &BeautifyEmbeddedJavaScript},
        {"Format All", &formatAll},
    };
    std::printf("%-30s", "shape (ms at each size)");
    for (const auto &[name, fn] : formatters)
        std::printf(" | %-22s", name);
    std::printf(" | growth (x%.0f, x%.0f)", double(sizes[1]) / double(sizes[0]), double(sizes[2]) / double(sizes[1]));
    std::printf(" | out/in\n");
    for (const Shape &shape : shapes) {
        const bool isBalanced = shape.unit.isEmpty() && shape.prefix.isEmpty();
        QString inputs[sizeCount];
        for (int k = 0; k < sizeCount; ++k)
            inputs[k] = isBalanced ? balanced(sizes[k]) : make(shape, sizes[k]);
        std::printf("%-30s", shape.name);
        double growth[sizeCount - 1] = {};
        double outRatio = 0;
        for (const auto &[name, fn] : formatters) {
            double t[sizeCount];
            std::printf(" |");
            for (int k = 0; k < sizeCount; ++k) {
                qsizetype out = 0;
                t[k] = medianMs(fn, inputs[k], out);
                outRatio = std::max(outRatio, double(out) / double(inputs[k].size()));
                std::printf(" %6.1f", t[k]);
            }
            std::printf("  ");
            // Times under a millisecond are mostly noise.
            for (int k = 0; k + 1 < sizeCount; ++k) {
                if (t[k] >= 1.0)
                    growth[k] = std::max(growth[k], t[k + 1] / t[k]);
            }
        }
        std::printf(" |");
        for (int k = 0; k + 1 < sizeCount; ++k) {
            const double linear = double(inputs[k + 1].size()) / double(inputs[k].size());
            std::printf(" %5.1fx%s", growth[k], growth[k] > 1.2 * linear ? "!" : " ");
        }
        std::printf("    | %5.1f\n", outRatio);
        std::fflush(stdout);
    }
    return 0;
}
