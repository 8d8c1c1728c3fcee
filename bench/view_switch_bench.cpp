// Entering the visual view and leaving it on a 10 MB document, against the web view's own load of the same
// file, side by side in one run. Prints both times and their ratio.
//
//   QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 build/bench/view_switch_bench [rounds]

#include "app/application.h"
#include "app/command_line.h"
#include "app/win_main.h"
#include "platform/source_editor.h"
#include "platform/tab_bar.h"
#include "platform/web_view.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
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
    const QString before = w->ScintillaControlMBS1()->documentText();

    WebView plain;
    std::vector<double> plainMs, switchMs;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        plain.loadFile(path);
        plain.waitForLoad(120000);
        plainMs.push_back(t.nsecsElapsed() / 1e6);

        t.restart();
        w->tabPane()->setSelectedIndex(1);
        visual->waitForLoad(120000);
        w->tabPane()->setSelectedIndex(0);
        switchMs.push_back(t.nsecsElapsed() / 1e6);
    }
    const bool unchanged = w->ScintillaControlMBS1()->documentText() == before;
    const double a = median(plainMs), b = median(switchMs);
    std::printf("document: %.1f MB, rounds: %d\n", bytes.size() / 1048576.0, rounds);
    std::printf("web view load of the file:        %8.1f ms\n", a);
    std::printf("enter WYSIWYG and leave it:       %8.1f ms\n", b);
    std::printf("ratio (target at most 1.3):       %8.2f\n", a > 0 ? b / a : 0);
    std::printf("source unchanged by the trip:     %s\n", unchanged ? "yes" : "NO");
    delete w;
    return unchanged ? 0 : 1;
}
