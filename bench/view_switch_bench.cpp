// Leaving the WYSIWYG tab, on the user's path: the shown window, a click on a tab, the page loaded, and the
// time from the click on the Edit tab until the Edit tab has painted. For pages of 1, 10 and 50 MB (the book
// page of the corpus repeated):
// - leaving unedited at once after the load, and once the page is idle (target: at most 50 ms);
// - leaving after one small edit typed into the page (a few keys in a paragraph in the middle; target: at
//   most 100 ms at 10 MB, 300 ms at 50 MB), with the write-back's own text work (processor time of this
//   thread: the program's own work, whatever else the machine runs).
// Each edited leave is checked: the source changed by exactly the typed text, and one Undo restores it. The
// window title's own check of the document against its file, part of every tab switch, is timed apart.
//
//   QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 build/bench/view_switch_bench [rounds] [sizes in MB...]
//
// With "enter" as its first argument it times entering the visual view instead, at 10 MB: against a bare,
// visible QWebEngineView loading the same file (target: at most 1.3 times that load). With "preview [rounds]
// [sizes in MB...]" it times entering the Preview tab beside the bare view at 1.5 (the book page itself), 10
// and 24 MB, and beside a bare view reading the file through a scheme handler of its own (as the Preview's
// pages are read), with the time at which each bare view's document had its whole body.

#include "app/application.h"
#include "app/win_main.h"
#include "bench_corpus.h"
#include "bench_timing.h"
#include "lifecycle/command_line.h"
#include "platform/source_editor.h"
#include "platform/tab_bar.h"
#include "platform/web_view.h"
#include "startup/startup.h"
#include "visual/sync.h"
#include "visual/window_title.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// Clicks the Edit tab and waits until the editor has painted: the time the user waits.
double leaveForEdit(winMain &w)
{
    PaintWatch watch(w.ScintillaControlMBS1()->viewport());
    QElapsedTimer t;
    t.start();
    clickTab(w, 0);
    while (!watch.painted && t.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return ms(t);
}

bool enterVisual(winMain &w)
{
    clickTab(w, 1);
    return w.HTMLViewerWYSIWYG()->waitForLoad();
}

// Types text into the page at the start of a paragraph in its middle, key by key, and waits until the page
// holds it.
bool typeInPage(winMain &w, const QString &text)
{
    WebView *view = w.HTMLViewerWYSIWYG();
    view->setFocus();
    const ScriptReply placed = view->evaluate(QStringLiteral(
        "var all = document.querySelectorAll('p'); var p = all[Math.floor(all.length / 2)];"
        "var walker = document.createTreeWalker(p, NodeFilter.SHOW_TEXT); var node = walker.nextNode();"
        "document.body.focus(); window.getSelection().collapse(node, 0); window.__benchParagraph = p; return 1;"));
    if (!placed.answered())
        return false;
    QWidget *target = view->focusProxy() ? view->focusProxy() : view;
    for (const QChar c : text) {
        const int key = c.toUpper().unicode();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &release);
    }
    const QString check = QStringLiteral("return window.__benchParagraph.textContent.indexOf('%1') >= 0;").arg(text);
    for (int i = 0; i < 600; ++i) {
        if (view->evaluate(check).text == QLatin1String("true"))
            return true;
        wait(50);
    }
    return false;
}

struct Row {
    double sizeMb = 0;
    std::vector<double> atOnce, idle, edited, ownCpu, title;
    bool exact = true, undone = true;
    bool loaded = true; // every load of the page finished, and its process lived through the rounds
};

Row measure(qsizetype megabytes, int rounds, QTemporaryDir &dir)
{
    Row row;
    const QByteArray bytes = bookPages(megabytes);
    row.sizeMb = bytes.size() / 1048576.0;
    const QString path = dir.filePath(QStringLiteral("page-%1.html").arg(megabytes));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return row;
    out.close();
    // A page the user opens was written a while ago: the window title's change test keeps reading a file
    // written in the last seconds, as it may change again within the file system's time step.
    wait(3000);
    ReadCommandLine::setProcessArguments({QStringLiteral("bench"), path});
    winMain *w = winMain::instance();
    w->show();
    w->activateWindow();
    SourceEditor *editor = w->ScintillaControlMBS1();
    const QString original = editor->documentText();
    // The window settles, and the engine starts, before anything is timed.
    wait(500);

    // Each round loads the page three times. The edited leave comes first: at 50 MB the engine's page
    // process can run out of memory over repeated loads of the page, and the edit is what the user waits on.
    // A page that did not load, or whose process has ended, stops this size: leaving it would report the loss
    // in a message box that no one closes.
    const auto lost = [&](bool loaded) {
        if (row.loaded && (!loaded || w->HTMLViewerWYSIWYG()->pageProcessEnded())) {
            row.loaded = false;
            std::fprintf(stderr,
                         "the page was lost at %lld MB (its load failed or its process ended): this size "
                         "stops here\n",
                         qlonglong(megabytes));
        }
        return !row.loaded;
    };
    for (int r = 0; r < rounds; ++r) {
        if (lost(enterVisual(*w)))
            break;
        wait(megabytes * 200 + 1000); // the page idle, as when the user looks at it
        const QString typed = QStringLiteral("xqzw");
        const bool reached = typeInPage(*w, typed);
        if (lost(true))
            break;
        if (reached) {
            const double cpu = cpuMs();
            row.edited.push_back(leaveForEdit(*w));
            row.ownCpu.push_back(cpuMs() - cpu);
            // Part of every tab switch, whatever the page: the window title's check of the file on disk.
            QElapsedTimer title;
            title.start();
            UpdateWindowTitle(*w);
            row.title.push_back(ms(title));
            const QString now = editor->documentText();
            const qsizetype at = now.indexOf(typed);
            row.exact = row.exact && at >= 0 && now.size() == original.size() + typed.size()
                && QStringView(now).left(at) == QStringView(original).left(at)
                && QStringView(now).sliced(at + typed.size()) == QStringView(original).sliced(at);
            editor->undo();
            row.undone = row.undone && editor->documentText() == original;
        } else {
            std::fprintf(stderr, "the typed text did not reach the page\n");
            row.exact = false;
            leaveForEdit(*w);
        }

        if (lost(enterVisual(*w)))
            break;
        wait(megabytes * 200 + 1000);
        if (lost(true))
            break;
        row.idle.push_back(leaveForEdit(*w));

        if (lost(enterVisual(*w)))
            break;
        row.atOnce.push_back(leaveForEdit(*w));
    }
    delete w;
    return row;
}

// When the page's document had its whole body, in ms from the start of its navigation.
double bodyReceivedMs(QWebEnginePage *page)
{
    QEventLoop loop;
    double received = 0;
    page->runJavaScript(QStringLiteral("performance.getEntriesByType('navigation')[0].responseEnd"),
                        [&](const QVariant &v) {
                            received = v.toDouble();
                            loop.quit();
                        });
    loop.exec();
    return received;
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

// A scheme of the bench's own, answered as the Preview's pages are (the engine reads a file through a
// scheme handler) but with nothing of the program around it: what the engine's reading through a handler
// costs by itself, beside its reading of a file: address.
const char kBenchScheme[] = "zovezur-bench";

void registerBenchScheme()
{
    QWebEngineUrlScheme scheme(kBenchScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // The flags of the Preview's scheme; the others (secure, local, CORS, no CSP) load no faster.
    scheme.setFlags(QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
}

class BenchSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    QString file;
    void requestStarted(QWebEngineUrlRequestJob *job) override
    {
        if (job->requestUrl().path() != QLatin1String("/page.html")) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        auto *device = new QFile(file, job);
        if (!device->open(QIODevice::ReadOnly)) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        job->reply("text/html", device);
    }
};

BenchSchemeHandler &benchSchemeHandler()
{
    static BenchSchemeHandler *handler = [] {
        auto *h = new BenchSchemeHandler(QWebEngineProfile::defaultProfile());
        QWebEngineProfile::defaultProfile()->installUrlSchemeHandler(kBenchScheme, h);
        return h;
    }();
    return *handler;
}

// Loads the file through the bench's scheme into a bare engine view and waits for the load to finish.
void bareSchemeLoad(QWebEngineView &view, const QString &path)
{
    benchSchemeHandler().file = path;
    QEventLoop loop;
    const QMetaObject::Connection c = QObject::connect(&view, &QWebEngineView::loadFinished, &loop, &QEventLoop::quit);
    view.load(QUrl(QLatin1String(kBenchScheme) + QStringLiteral("://bench/page.html")));
    loop.exec();
    QObject::disconnect(c);
}

int enterRows(int rounds)
{
    const QByteArray bytes = bookPages(10);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.html"));
    QFile out(path);
    if (bytes.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return 1;
    out.close();
    ReadCommandLine::setProcessArguments({QStringLiteral("bench"), path});
    winMain *w = winMain::instance();
    w->show();
    QWebEngineView bare;
    bare.resize(w->size());
    bare.show();
    std::vector<double> bareMs, enterMs;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        bareLoad(bare, path);
        bareMs.push_back(ms(t));
        t.restart();
        enterVisual(*w);
        enterMs.push_back(ms(t));
        clickTab(*w, 0);
    }
    const double a = median(bareMs), b = median(enterMs);
    std::printf("document: %.1f MB, rounds: %d\n", bytes.size() / 1048576.0, rounds);
    std::printf("bare QWebEngineView load of the file:  %8.1f ms\n", a);
    std::printf("entering the WYSIWYG tab:              %8.1f ms (ratio %.2f, target at most 1.3)\n", b,
                a > 0 ? b / a : 0);
    delete w;
    return 0;
}

// Entering the Preview tab beside a bare, visible QWebEngineView loading the same file, on the book page and
// the page repeated to 10 and 24 MB: from the click on the tab until the page has loaded, the medians of
// rounds; the two take turns, each round starting with the other.
int previewRows(int rounds, const std::vector<qsizetype> &sizes)
{
    QTemporaryDir dir;
    std::printf("rounds: %d; ms from the click on the Preview tab (or the bare view's load) until loaded, medians "
                "(min-max)\n",
                rounds);
    std::printf("%8s | %-24s | %-24s | %-24s | %s\n", "page MB", "bare view load", "bare view, scheme", "Preview tab",
                "ratio (target 1.1)");
    for (const qsizetype mb : sizes) {
        const QByteArray bytes = bookPages(mb); // 1: the book page itself, 1.5 MB
        const QString path = dir.filePath(QStringLiteral("page-%1.html").arg(mb));
        QFile out(path);
        if (bytes.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return 1;
        out.close();
        wait(3000);
        ReadCommandLine::setProcessArguments({QStringLiteral("bench"), path});
        winMain *w = winMain::instance();
        w->show();
        wait(500);
        std::vector<double> bareMs, schemeMs, previewMs, fileBodyMs, schemeBodyMs;
        for (int r = 0; r < rounds; ++r) {
            for (int turn = 0; turn < 3; ++turn) {
                const int which = (turn + r) % 3;
                QElapsedTimer t;
                if (which < 2) {
                    QWebEngineView bare;
                    bare.resize(w->size());
                    bare.show();
                    t.start();
                    if (which == 0) {
                        bareLoad(bare, path);
                        bareMs.push_back(ms(t));
                        fileBodyMs.push_back(bodyReceivedMs(bare.page()));
                    } else {
                        bareSchemeLoad(bare, path);
                        schemeMs.push_back(ms(t));
                        schemeBodyMs.push_back(bodyReceivedMs(bare.page()));
                    }
                } else {
                    t.start();
                    clickTab(*w, 2);
                    w->previewView().waitForLoad();
                    previewMs.push_back(ms(t));
                    clickTab(*w, 0);
                }
                wait(1000);
            }
        }
        const auto cell = [](const std::vector<double> &v) {
            char buffer[64];
            if (v.empty())
                return std::string("-");
            std::snprintf(buffer, sizeof buffer, "%7.0f (%.0f-%.0f)", median(v), *std::min_element(v.begin(), v.end()),
                          *std::max_element(v.begin(), v.end()));
            return std::string(buffer);
        };
        std::printf("%8.1f | %-24s | %-24s | %-24s | %.2f\n", bytes.size() / 1048576.0, cell(bareMs).c_str(),
                    cell(schemeMs).c_str(), cell(previewMs).c_str(), median(previewMs) / median(bareMs));
        std::printf("%8s | body in at %7.0f        | body in at %7.0f        |\n", "", median(fileBodyMs),
                    median(schemeBodyMs));
        std::fflush(stdout);
        delete w;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    Startup::prepareEnvironment();
    registerBenchScheme();
    App app(argc, argv);
    Startup::earlyStartup(app);
    if (bookPages(1).isEmpty()) {
        std::fprintf(stderr, "corpus file missing\n");
        return 1;
    }
    if (argc > 1 && QByteArray(argv[1]) == "preview") {
        std::vector<qsizetype> sizes;
        for (int i = 3; i < argc; ++i)
            sizes.push_back(std::max(1, atoi(argv[i])));
        return previewRows(argc > 2 ? std::max(1, atoi(argv[2])) : 3,
                           sizes.empty() ? std::vector<qsizetype>{1, 10, 24} : sizes);
    }
    if (argc > 1 && QByteArray(argv[1]) == "enter")
        return enterRows(argc > 2 ? std::max(1, atoi(argv[2])) : 3);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    std::vector<qsizetype> sizes;
    for (int i = 2; i < argc; ++i)
        sizes.push_back(std::max(1, atoi(argv[i])));
    if (sizes.empty())
        sizes = {1, 10, 50};

    QTemporaryDir dir;
    std::printf("rounds: %d; times in ms, medians (min-max), from the click on the Edit tab until it painted\n",
                rounds);
    std::printf("%8s | %-22s | %-22s | %-22s | %-22s | %-22s | %s\n", "page MB", "unedited, at once", "unedited, idle",
                "one edit", "one edit: cpu", "of each: window title", "edit exact, undo");
    bool ok = true;
    for (const qsizetype mb : sizes) {
        const Row row = measure(mb, rounds, dir);
        const auto cell = [](const std::vector<double> &v) {
            char buffer[64];
            if (v.empty())
                return std::string("-");
            std::snprintf(buffer, sizeof buffer, "%7.1f (%.1f-%.1f)", median(v), *std::min_element(v.begin(), v.end()),
                          *std::max_element(v.begin(), v.end()));
            return std::string(buffer);
        };
        std::printf("%8.1f | %-22s | %-22s | %-22s | %-22s | %-22s | %s, %s\n", row.sizeMb, cell(row.atOnce).c_str(),
                    cell(row.idle).c_str(), cell(row.edited).c_str(), cell(row.ownCpu).c_str(), cell(row.title).c_str(),
                    row.exact ? "yes" : "NO", row.undone ? "yes" : "NO");
        if (!row.loaded)
            std::printf("%8s   (the page was lost: the rounds stopped there)\n", "");
        std::fflush(stdout);
        ok = ok && row.exact && row.undone && row.loaded;
    }
    return ok ? 0 : 1;
}
