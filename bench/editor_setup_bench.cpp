// A 10 MB document in the set-up source editor: opening it, jumping to its end, scrolling page by page,
// and running the set-up again on it, each with the screen painted. Inputs are made from the shared corpus
// at run time: "html" repeats a long real page; "mixed" adds its style sheet and minified script (lines
// of 20 to 90 thousand characters) inside <style> and <script>.
#include "app/win_main.h"
#include "bench_corpus.h"
#include "platform/source_editor.h"
#include "source/editor_setup.h"
#include "window_bench_main.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

namespace {

using Sci = QsciScintillaBase;

// Repeats unit until the text holds at least 10 MB.
QString tenMegabytes(const QString &unit)
{
    const qsizetype target = 10 * 1024 * 1024;
    QString text;
    text.reserve(target + unit.size());
    while (text.size() < target)
        text += unit;
    return text;
}

const QString &input(int kind)
{
    static const QString html = tenMegabytes(corpus("rust-book-print.html"));
    static const QString mixed =
        tenMegabytes(QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<style>\n") + corpus("rustdoc.css")
                     + QStringLiteral("</style>\n<script>\n") + corpus("rustdoc-scripts.js")
                     + QStringLiteral("</script>\n</head>\n<body>\n") + corpus("rust-book-print.html")
                     + QStringLiteral("</body></html>\n"));
    return kind == 0 ? html : mixed;
}

// The main window's editor, set up, on a screen of its own (the window itself is never shown, so no web
// view starts).
SourceEditor &editor()
{
    static SourceEditor *e = [] {
        winMain *w = winMain::instance();
        SetupHTML5(*w);
        SourceEditor *ed = w->ScintillaControlMBS1();
        ed->setParent(nullptr);
        ed->resize(1400, 900);
        ed->show();
        return ed;
    }();
    return *e;
}

void paint(SourceEditor &e)
{
    benchmark::DoNotOptimize(e.viewport()->grab());
}

void setLabel(benchmark::State &state)
{
    state.SetLabel(state.range(0) == 0 ? "html" : "mixed");
    state.SetBytesProcessed(state.iterations() * input(static_cast<int>(state.range(0))).size() * 2);
}

// Load the text and paint the first screen.
void BM_Open10MB(benchmark::State &state)
{
    SourceEditor &e = editor();
    const QString &text = input(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        e.loadDocumentText(text);
        paint(e);
    }
    setLabel(state);
}
BENCHMARK(BM_Open10MB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Ctrl+End on a freshly opened document: the lexer styles and folds everything before the last screen.
void BM_JumpToEnd10MB(benchmark::State &state)
{
    SourceEditor &e = editor();
    const QString &text = input(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        e.loadDocumentText(text);
        paint(e);
        state.ResumeTiming();
        e.SendScintilla(Sci::SCI_DOCUMENTEND);
        paint(e);
    }
    setLabel(state);
}
BENCHMARK(BM_JumpToEnd10MB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One page down and a paint, through the document from its start; the time is per page.
void BM_PageDown10MB(benchmark::State &state)
{
    SourceEditor &e = editor();
    const QString &text = input(static_cast<int>(state.range(0)));
    e.loadDocumentText(text);
    paint(e);
    for (auto _ : state) {
        if (e.SendScintilla(Sci::SCI_GETCURRENTPOS) >= e.SendScintilla(Sci::SCI_GETLENGTH)) {
            state.PauseTiming();
            e.SendScintilla(Sci::SCI_DOCUMENTSTART);
            paint(e);
            state.ResumeTiming();
        }
        e.SendScintilla(Sci::SCI_PAGEDOWN);
        paint(e);
    }
    state.SetLabel(state.range(0) == 0 ? "html" : "mixed");
}
BENCHMARK(BM_PageDown10MB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// After opening, the rest of the document is styled in idle time: the total time until the whole document
// is styled, and the longest single pass of the event loop meanwhile (what the user could feel as a stall).
void BM_BackgroundStyling10MB(benchmark::State &state)
{
    SourceEditor &e = editor();
    const QString &text = input(static_cast<int>(state.range(0)));
    double longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        e.loadDocumentText(text);
        paint(e);
        state.ResumeTiming();
        const long length = e.SendScintilla(Sci::SCI_GETLENGTH);
        while (e.SendScintilla(Sci::SCI_GETENDSTYLED) < length) {
            QElapsedTimer pass;
            pass.start();
            QCoreApplication::processEvents();
            longest = std::max(longest, pass.nsecsElapsed() / 1e6);
        }
    }
    state.counters["longest_pass_ms"] = longest;
    state.SetLabel(state.range(0) == 0 ? "html" : "mixed");
}
BENCHMARK(BM_BackgroundStyling10MB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The set-up again on the loaded document, as the Markdown open does, with the screen repainted.
void BM_SetupOnLoaded10MB(benchmark::State &state)
{
    SourceEditor &e = editor();
    e.loadDocumentText(input(static_cast<int>(state.range(0))));
    e.SendScintilla(Sci::SCI_GOTOLINE, e.SendScintilla(Sci::SCI_GETLINECOUNT) / 2);
    paint(e);
    winMain &w = *winMain::instance();
    for (auto _ : state) {
        SetupHTML5(w);
        paint(e);
    }
    state.SetLabel(state.range(0) == 0 ? "html" : "mixed");
}
BENCHMARK(BM_SetupOnLoaded10MB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runWindowBenchmarks(argc, argv);
}
