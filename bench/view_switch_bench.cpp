// The visual view on a 10 MB document, side by side in one run:
// - entering the visual view and leaving it unedited, against a bare, visible QWebEngineView loading the
//   same file (target: at most 1.3 times that load);
// - leaving it unedited alone (target: at most 50 ms of the program's own work);
// - leaving it after one edit: the write-back against the whole-body copy it replaced (read the body,
//   splice it in, write it to the editor), and the write-back's own text work (target: at most 50 ms and
//   at most 1.2 times the whole-body copy).
//
//   QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 build/bench/view_switch_bench [rounds]

#include "app/application.h"
#include "app/command_line.h"
#include "app/win_main.h"
#include "platform/source_editor.h"
#include "platform/tab_bar.h"
#include "platform/web_view.h"
#include "visual/body_write_back.h"
#include "visual/sync.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineView>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

QByteArray tenMegabytes()
{
    QFile file(QStringLiteral(ZOVEZUR_CORPUS_DIR "/rust-book-print.html"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray piece = file.readAll();
    QByteArray text;
    while (!piece.isEmpty() && text.size() < 10 * 1024 * 1024)
        text += piece;
    return text;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double ms(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

// Processor time of this thread: the program's own work, whatever else the machine is running.
double cpuMs()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Loads the file into a bare engine view and waits for the load to finish.
void bareLoad(QWebEngineView &view, const QString &path)
{
    QEventLoop loop;
    const QMetaObject::Connection c = QObject::connect(&view, &QWebEngineView::loadFinished, &loop, &QEventLoop::quit);
    view.load(QUrl::fromLocalFile(path));
    loop.exec();
    QObject::disconnect(c);
}

} // namespace

int main(int argc, char **argv)
{
    Startup::prepareEnvironment();
    App app(argc, argv);
    Startup::earlyStartup(app);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;

    const QByteArray bytes = tenMegabytes();
    if (bytes.isEmpty()) {
        std::fprintf(stderr, "corpus file missing\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.html"));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return 1;
    out.close();

    ReadCommandLine::setProcessArguments({QStringLiteral("bench"), path});
    winMain *w = winMain::instance();
    w->show();
    WebView *visual = w->HTMLViewerWYSIWYG();
    SourceEditor *editor = w->ScintillaControlMBS1();
    const QString before = editor->documentText();

    QWebEngineView bare;
    bare.resize(w->size());
    bare.show();
    std::vector<double> bareMs, switchMs, leaveMs;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        bareLoad(bare, path);
        bareMs.push_back(ms(t));

        t.restart();
        w->tabPane()->setSelectedIndex(1);
        visual->waitForLoad(120000);
        QElapsedTimer leave;
        leave.start();
        w->tabPane()->setSelectedIndex(0);
        leaveMs.push_back(ms(leave));
        switchMs.push_back(ms(t));
    }
    const bool unchanged = editor->documentText() == before;

    // Unedited: what the copy itself costs when leaving.
    w->tabPane()->setSelectedIndex(1);
    visual->waitForLoad(120000);
    std::vector<double> uneditedCopyMs, uneditedCopyCpu;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        const double c = cpuMs();
        SyncFromWYSIWYGToHTML(*w);
        uneditedCopyCpu.push_back(cpuMs() - c);
        uneditedCopyMs.push_back(ms(t));
    }

    // One edit in the middle of the page.
    visual->evaluate(QStringLiteral("var all = document.querySelectorAll('p'); var p = all[Math.floor(all.length / 2)];"
                                    "p.insertBefore(document.createTextNode('One edit. '), p.firstChild); return 1;"),
                     120000);
    SourceEditor scratch;
    std::vector<double> wholeMs, writeBackMs, ownMs, ownCpu;
    int regions = 0;
    bool placed = false, onlyTheEdit = false;
    for (int r = 0; r < rounds; ++r) {
        // The whole-body copy: the body read back, spliced in, written to the editor.
        scratch.loadDocumentText(before);
        QElapsedTimer t;
        t.start();
        const std::optional<QString> body = visual->evaluateScript(QStringLiteral("return document.body.innerHTML;"), 120000);
        scratch.replaceDocumentText(spliceBodyContent(scratch.documentText(), body.value_or(QString())));
        wholeMs.push_back(ms(t));

        // The write-back: the page's record of its body and what changed, placed, written to the editor.
        scratch.loadDocumentText(before);
        t.restart();
        const BodyChanges changes = visual->bodyChanges(120000);
        const QString text = scratch.documentText();
        QElapsedTimer own;
        own.start();
        const double c = cpuMs();
        const BodySourceEdit result
            = writeBackBodyChange(text, changes.recorded, BodyChange{changes.common, changes.tail, changes.middle});
        ownCpu.push_back(cpuMs() - c);
        ownMs.push_back(ms(own));
        scratch.replaceRange(int(result.from), int(result.to), result.text);
        writeBackMs.push_back(ms(t));
        regions = result.regions;
        onlyTheEdit = result.from == result.to && result.text == QLatin1String("One edit. ");
        placed = result.placed;
    }

    const double a = median(bareMs), b = median(switchMs);
    std::printf("document: %.1f MB, rounds: %d\n", bytes.size() / 1048576.0, rounds);
    std::printf("bare QWebEngineView load of the file:      %8.1f ms\n", a);
    std::printf("enter WYSIWYG and leave it unedited:       %8.1f ms\n", b);
    std::printf("  ratio (target at most 1.3):              %8.2f\n", a > 0 ? b / a : 0);
    std::printf("  of which leaving:                        %8.1f ms\n", median(leaveMs));
    std::printf("unedited copy on leaving (target <= 50):   %8.1f ms (processor %.1f ms)\n", median(uneditedCopyMs),
                median(uneditedCopyCpu));
    std::printf("one edit, whole-body copy:                 %8.1f ms\n", median(wholeMs));
    std::printf("one edit, write-back:                      %8.1f ms (%d region%s%s)\n", median(writeBackMs), regions,
                regions == 1 ? "" : "s", placed ? "" : ", copied whole");
    std::printf("  ratio (target at most 1.2):              %8.2f\n",
                median(wholeMs) > 0 ? median(writeBackMs) / median(wholeMs) : 0);
    std::printf("  own text work (target <= 50):            %8.1f ms (processor %.1f ms; first round %.1f ms)\n", median(ownMs),
                median(ownCpu), ownMs.empty() ? 0.0 : ownMs.front());
    std::printf("write-back inserted only the edit's text:  %s\n", onlyTheEdit ? "yes" : "NO");
    std::printf("source unchanged by the unedited trips:    %s\n", unchanged ? "yes" : "NO");
    delete w;
    return unchanged ? 0 : 1;
}
