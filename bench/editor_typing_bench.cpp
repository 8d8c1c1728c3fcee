// Typing in a 10 MB document, near its start and near its end, through the set-up source editor with the
// screen painted after each step: a typed character, a caret move and a page down (or up). Near the end
// each must cost what it costs near the start. The input repeats a long real page from the shared corpus.
#include "app/win_main.h"
#include "platform/source_editor.h"
#include "source/editor_setup.h"
#include "window_bench_main.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QPixmap>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using Sci = QsciScintillaBase;

const QString &tenMegabytes()
{
    static const QString text = [] {
        QFile f(QStringLiteral(ZOVEZUR_CORPUS_DIR "/rust-book-print.html"));
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "missing corpus file rust-book-print.html\n");
            std::exit(1);
        }
        const QString page = QString::fromUtf8(f.readAll());
        QString t;
        t.reserve(10 * 1024 * 1024 + page.size());
        while (t.size() < 10 * 1024 * 1024)
            t += page;
        return t;
    }();
    return text;
}

// The main window's editor, set up, shown on its own and holding the focus (the window itself is never
// shown, so no web view starts).
SourceEditor &editor()
{
    static SourceEditor *e = [] {
        winMain *w = winMain::instance();
        SetupHTML5(*w);
        SourceEditor *ed = w->ScintillaControlMBS1();
        ed->setParent(nullptr);
        ed->resize(1400, 900);
        ed->show();
        ed->activateWindow();
        ed->setFocus();
        ed->loadDocumentText(tenMegabytes());
        return ed;
    }();
    return *e;
}

void paint(SourceEditor &e)
{
    benchmark::DoNotOptimize(e.viewport()->grab());
}

void press(SourceEditor &e, int key, const QString &text = QString())
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(&e, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(&e, &up);
}

// The caret a few screens from the start (0) or from the end (1) of the document, everything styled.
void placeCaret(benchmark::State &state, SourceEditor &e)
{
    const long length = e.SendScintilla(Sci::SCI_GETLENGTH);
    e.SendScintilla(Sci::SCI_COLOURISE, 0, -1);
    const long line = state.range(0) == 0 ? 200 : e.SendScintilla(Sci::SCI_LINEFROMPOSITION, length) - 200;
    e.SendScintilla(Sci::SCI_GOTOLINE, line);
    paint(e);
    QApplication::processEvents();
    state.SetLabel(state.range(0) == 0 ? "start" : "end");
}

void BM_TypeCharacter10MB(benchmark::State &state)
{
    SourceEditor &e = editor();
    // Each run starts from the whole document, without what the runs before typed.
    e.loadDocumentText(tenMegabytes());
    placeCaret(state, e);
    for (auto _ : state) {
        press(e, Qt::Key_A, QStringLiteral("a"));
        paint(e);
    }
}
BENCHMARK(BM_TypeCharacter10MB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CaretMove10MB(benchmark::State &state)
{
    SourceEditor &e = editor();
    placeCaret(state, e);
    bool right = true;
    for (auto _ : state) {
        press(e, right ? Qt::Key_Right : Qt::Key_Left);
        paint(e);
        right = !right;
    }
}
BENCHMARK(BM_CaretMove10MB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PageDown10MB(benchmark::State &state)
{
    SourceEditor &e = editor();
    placeCaret(state, e);
    bool down = true;
    for (auto _ : state) {
        press(e, down ? Qt::Key_PageDown : Qt::Key_PageUp);
        paint(e);
        down = !down;
    }
}
BENCHMARK(BM_PageDown10MB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runWindowBenchmarks(
        argc, argv, [] { std::printf("accessibility active: %s\n", QAccessible::isActive() ? "yes" : "no"); });
}
