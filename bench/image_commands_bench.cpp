// The source image command's search and edit on a 10 MB document made from a real page: the image tag at
// the caret found in the editor's text, then put back in place through the editor as the toolbar does
// (one undo step, only the tag's range changed). Also the search alone, as a text function.
#include "app/win_main.h"
#include "dialogs/image/image_commands.h"
#include "platform/source_editor.h"
#include "startup/main_window.h"

#include <QApplication>
#include <QFile>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// The corpus page repeated to 10 MB, with an image tag in the middle.
const QString &document()
{
    static const QString doc = [] {
        QFile f(QStringLiteral(ZOVEZUR_CORPUS_DIR "/rust-book-print.html"));
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "missing corpus page\n");
            std::exit(1);
        }
        const QString page = QString::fromUtf8(f.readAll());
        QString text;
        while (text.size() < (10 << 20))
            text += page;
        const qsizetype middle = text.indexOf(QStringLiteral("<p>"), text.size() / 2);
        text.insert(middle, QStringLiteral("<img src=\"images/figure.png\" alt=\"A figure\" width=\"320\">"));
        return text;
    }();
    return doc;
}

qsizetype caretInImage()
{
    return document().indexOf(QStringLiteral("<img src=\"images/figure.png\"")) + 5;
}

// The main window's editor holding the document, on a screen of its own (the window is never shown).
winMain &window()
{
    static winMain *w = [] {
        winMain *win = winMain::instance();
        SourceEditor *e = win->ScintillaControlMBS1();
        e->setParent(nullptr);
        e->resize(1400, 900);
        e->show();
        e->loadDocumentText(document());
        return win;
    }();
    return *w;
}

void BM_FindImageAtCaret(benchmark::State &state)
{
    const QString &doc = document();
    const qsizetype caret = caretInImage();
    for (auto _ : state)
        benchmark::DoNotOptimize(findImageAtCaret(doc, caret));
}

// What the command does around the dialog: read the record from the editor, replace the tag.
void BM_SearchAndReplaceInEditor(benchmark::State &state)
{
    winMain &w = window();
    SourceEditor &e = w.sourceEditor();
    const QString markups[] = {
        QStringLiteral("<img src=\"images/figure.png\" alt=\"A figure\" width=\"320\" border=\"0\" />"),
        QStringLiteral("<img src=\"images/figure.png\" alt=\"A figure\" width=\"320\">")};
    int i = 0;
    for (auto _ : state) {
        e.setSelectionByIndex(int(caretInImage()), int(caretInImage()));
        const ImageInfo record = GetExistingImageInfo(w);
        if (!record.isExisting)
            state.SkipWithError("no image found");
        ReplaceImageRange(w, record.startPos, record.endPos, markups[i++ % 2]);
    }
}

} // namespace

BENCHMARK(BM_FindImageAtCaret)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchAndReplaceInEditor)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    winMain::setAssembly(mainWindowAssembly());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
