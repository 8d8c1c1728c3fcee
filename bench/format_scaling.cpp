// How the formatters' cost grows with the input, one shape of document per line: each shape is made at
// two sizes (1 MB and 4 MB unless given, in MB, as the two arguments) and every formatter timed on both
// (the best of three runs). A linear formatter takes about four times as long on the larger one; the last
// column is the largest output of the four formatters as a multiple of the input.
//   build/bench/format_scaling [small-MB large-MB]
#include "source/format/css_beautifier.h"
#include "source/format/format_commands.h"
#include "source/format/html_formatter.h"
#include "source/format/js_beautifier.h"

#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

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

double bestMs(const std::function<QString(const QString &)> &fn, const QString &input, qsizetype &outSize)
{
    double best = 1e300;
    for (int run = 0; run < 3; ++run) {
        const auto t0 = std::chrono::steady_clock::now();
        const QString out = fn(input);
        const auto t1 = std::chrono::steady_clock::now();
        outSize = out.size();
        best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    const qsizetype mb = 1024 * 1024;
    const qsizetype small = (argc > 1 ? std::atoi(argv[1]) : 1) * mb;
    const qsizetype large = (argc > 2 ? std::atoi(argv[2]) : 4) * mb;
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
        {"Format All", &FormatAll},
    };
    std::printf("%-32s", "shape (ms at the two sizes)");
    for (const auto &[name, fn] : formatters)
        std::printf(" | %-18s", name);
    std::printf(" | out/in\n");
    for (const Shape &shape : shapes) {
        const bool isBalanced = shape.unit.isEmpty() && shape.prefix.isEmpty();
        const QString a = isBalanced ? balanced(small) : make(shape, small);
        const QString b = isBalanced ? balanced(large) : make(shape, large);
        std::printf("%-32s", shape.name);
        double growth = 0;
        for (const auto &[name, fn] : formatters) {
            qsizetype outA = 0, outB = 0;
            const double ta = bestMs(fn, a, outA);
            const double tb = bestMs(fn, b, outB);
            std::printf(" | %7.1f %7.1f   ", ta, tb);
            growth = std::max(growth, double(outB) / double(b.size()));
        }
        std::printf(" | %5.1f\n", growth);
        std::fflush(stdout);
    }
    return 0;
}
