// HTML Tidy and the Markdown conversion in the editor's own process (the libraries called directly, as
// the editor did before) against the helper process the editor runs them in now, on the pages of the
// shared corpus and on about 10 MB and 20 MB made from the largest one. Prints one line per page: the median of
// several runs of each and what the helper process adds.
//
//   build/bench/worker_compare [runs]
#include "document/markdown.h"
#include "platform/worker_process.h"
#include "source/format/tidy_wrapper.h"
#include "worker/markdown_job.h"
#include "worker/tidy_job.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

QByteArray corpus(const char *name)
{
    QFile f(QStringLiteral(ZOVEZUR_CORPUS_DIR "/") + QString::fromLatin1(name));
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "missing corpus file %s\n", name);
        std::exit(1);
    }
    return f.readAll();
}

double medianMs(int runs, const std::function<void()> &fn)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        fn();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

void row(const char *what, const char *name, qsizetype bytes, double inProcess, double worker)
{
    std::printf("%-9s %-28s %9.2f MB %12.1f %12.1f %+10.1f %8.2fx\n", what, name, double(bytes) / 1048576.0, inProcess,
                worker, worker - inProcess, inProcess > 0 ? worker / inProcess : 0.0);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    WorkerProcess::setProgramPath(QStringLiteral(ZOVEZUR_WORKER_PATH));
    WorkerProcess::setProgressDelay(INT_MAX); // no dialog in the measurement

    std::printf("%-9s %-28s %12s %12s %12s %10s %9s\n", "job", "input", "size", "in-process", "worker", "added",
                "ratio");
    std::printf("%-9s %-28s %12s %12s %12s %10s %9s\n", "", "", "", "ms", "ms", "ms", "");

    struct Page {
        const char *name;
        QByteArray bytes;
    };
    const QByteArray book = corpus("rust-book-print.html");
    QByteArray bookTen;
    while (bookTen.size() < 10 * 1024 * 1024)
        bookTen += book;
    QByteArray bookTwenty;
    while (bookTwenty.size() < 20 * 1024 * 1024)
        bookTwenty += book;
    const std::vector<Page> pages = {
        {"empty page", QByteArray()},
        {"legacy-xhtml-latin1.html", corpus("legacy-xhtml-latin1.html")},
        {"legacy-html4.html", corpus("legacy-html4.html")},
        {"rust-book-print.html", book},
        {"rust-book-print.html x6", bookTen},
        {"rust-book-print.html x12", bookTwenty},
    };
    for (const Page &p : pages) {
        // Both sides start from the editor's text and end with text, as the Tidy command does.
        const QString text = QString::fromUtf8(p.bytes);
        const double in = medianMs(runs, [&] {
            const QByteArray utf8 = text.toUtf8();
            const TidyJobResult r = runTidyJob(std::string_view(utf8.constData(), std::size_t(utf8.size())));
            const QString output = QString::fromStdString(r.output);
            const QString report = QString::fromStdString(r.report);
            if (output.isEmpty() && report.isEmpty())
                std::abort();
        });
        const double out = medianMs(runs, [&] {
            if (runHtmlTidy(text).report.isEmpty())
                std::abort();
        });
        row("tidy", p.name, p.bytes.size(), in, out);
    }

    const QByteArray md = corpus("node-fs-api.md");
    QByteArray mdTen;
    while (mdTen.size() < 10 * 1024 * 1024)
        mdTen += md + "\n\n";
    for (const Page &p :
         std::vector<Page>{{"empty text", QByteArray()}, {"node-fs-api.md", md}, {"node-fs-api.md x40", mdTen}}) {
        const QString text = QString::fromUtf8(p.bytes);
        const double in = medianMs(runs, [&] {
            const QByteArray utf8 = text.toUtf8();
            const MarkdownJobResult r =
                runMarkdownJob(std::string_view(utf8.constData(), std::size_t(utf8.size())),
                               MarkdownDocument::kDefaultFlags, MarkdownDocument::kDefaultFlags);
            if (!r.compiled || QString::fromStdString(r.document).size() < 0)
                std::abort();
        });
        const double out = medianMs(runs, [&] {
            MarkdownDocument doc(text);
            if (!doc.Compile())
                std::abort();
        });
        row("markdown", p.name, p.bytes.size(), in, out);
    }
    return 0;
}
