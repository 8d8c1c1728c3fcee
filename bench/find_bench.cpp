// The find window's Replace All and Find Next walk on 1 MB and 10 MB documents made from a real page, for
// the three kinds of search: plain text without and with Match Case, and a regular expression. Replace All
// is timed by step: our own work (finding the matches, building the new text of the span) and the editor's
// share (its one replace of the span, the same in pieces of a megabyte as the window makes it, with the
// longest piece, and the undo).
// BM_HostileRegex times Find and Replace All of expressions that make a backtracking matcher take time
// without bound, on one line of 160 KB: each must finish within 50 ms or stop at its bound (the label then
// shows the window's message). BM_HostileSearch times the search the window runs off its thread for
// expressions whose work grows with the square of a line or more (back references, many word starts), on
// one line of 10 KB, 100 KB and 1 MB and on a 10 MB page, beside an ordinary word and ordinary expressions:
// each ends (found, not found, or stopped at its bound) within a fixed multiple of the text's length.

#include "dialogs/find/editor_search.h"
#include "dialogs/find/find_matcher.h"
#include "platform/source_editor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

struct SearchCase {
    const char *name;
    const char *needle;
    const char *replacement;
    qint64 flags;
};

const SearchCase kCases[] = {
    {"plain", "the", "THE", 0},
    {"match-case", "the", "THE", EditorSearch::MatchCase},
    {"regex", "t\\(h\\)e", "T\\1E", EditorSearch::RegularExpression},
};

// UTF-8 text repeated to at most length bytes, cut at a character start.
QByteArray repeatedTo(const QByteArray &unit, qsizetype length)
{
    QByteArray bytes;
    bytes.reserve(length + unit.size());
    while (bytes.size() < length)
        bytes += unit;
    qsizetype cut = length;
    while ((bytes[cut] & 0xC0) == 0x80)
        --cut;
    bytes.truncate(cut);
    return bytes;
}

// An editor holding the corpus page repeated to megabytes * 2^20 bytes (cut at a character start).
SourceEditor &editor(int megabytes)
{
    static std::map<int, std::unique_ptr<SourceEditor>> editors;
    std::unique_ptr<SourceEditor> &e = editors[megabytes];
    if (!e) {
        QFile file(QStringLiteral(ZOVEZUR_CORPUS_DIR "/rust-book-print.html"));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("cannot read the corpus page");
        e = std::make_unique<SourceEditor>();
        e->loadDocumentText(QString::fromUtf8(repeatedTo(file.readAll(), qsizetype(megabytes) << 20)));
    }
    return *e;
}

const SearchCase &searchCase(const benchmark::State &state)
{
    return kCases[state.range(0)];
}

void label(benchmark::State &state, qsizetype matches)
{
    state.SetLabel(std::string(searchCase(state).name) + ", " + std::to_string(state.range(1)) + " MB");
    state.counters["matches"] = double(matches);
}

std::vector<FindText::Replacement> replacements(SourceEditor &e, const SearchCase &c)
{
    EditorSearch search(SearchText::of(e), QString::fromUtf8(c.needle), c.flags);
    return *search.replacementsOfAll(QString::fromUtf8(c.replacement));
}

// Our own work, first half: every match and its replacement text.
void BM_ReplaceAllFindMatches(benchmark::State &state)
{
    SourceEditor &e = editor(int(state.range(1)));
    const SearchCase &c = searchCase(state);
    qsizetype matches = 0;
    for (auto _ : state) {
        const auto all = replacements(e, c);
        matches = qsizetype(all.size());
        benchmark::DoNotOptimize(all.data());
    }
    label(state, matches);
}

// Our own work, second half: the new text of the span from the first match to the last.
void BM_ReplaceAllBuildText(benchmark::State &state)
{
    SourceEditor &e = editor(int(state.range(1)));
    const auto all = replacements(e, searchCase(state));
    const long start = all.front().range.start;
    for (auto _ : state) {
        const QByteArray span = FindText::replacedSpan(e.bytesFrom(start), start, all);
        benchmark::DoNotOptimize(span.constData());
    }
    label(state, qsizetype(all.size()));
}

// The editor's share: its one replace of the span, then (not timed) undo.
void BM_ReplaceAllEditorReplace(benchmark::State &state)
{
    SourceEditor &e = editor(int(state.range(1)));
    const auto all = replacements(e, searchCase(state));
    const long start = all.front().range.start;
    const long end = all.back().range.end;
    const QByteArray span = FindText::replacedSpan(e.bytesFrom(start), start, all);
    for (auto _ : state) {
        e.replaceBytes(start, end, span);
        state.PauseTiming();
        e.undo();
        state.ResumeTiming();
    }
    label(state, qsizetype(all.size()));
}

// The editor's share as the window has it: the replace in pieces from the last, in one undo step; the
// counter holds the longest piece, the longest the window goes without answering.
void BM_ReplaceAllEditorPieces(benchmark::State &state)
{
    SourceEditor &e = editor(int(state.range(1)));
    const auto all = replacements(e, searchCase(state));
    const std::vector<FindText::Replacement> pieces = FindText::replacedPieces(e.bytesFrom(0), 0, all, 1 << 20);
    double longest = 0;
    for (auto _ : state) {
        e.SendScintilla(QsciScintillaBase::SCI_BEGINUNDOACTION);
        for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece) {
            QElapsedTimer timer;
            timer.start();
            e.replaceBytes(long(piece->range.start), long(piece->range.end), piece->text);
            longest = std::max(longest, timer.nsecsElapsed() / 1e6);
        }
        e.SendScintilla(QsciScintillaBase::SCI_ENDUNDOACTION);
        state.PauseTiming();
        e.undo();
        state.ResumeTiming();
    }
    label(state, qsizetype(all.size()));
    state.counters["longest piece ms"] = longest;
    state.counters["pieces"] = double(pieces.size());
}

// The editor's share: undoing Replace All.
void BM_ReplaceAllUndo(benchmark::State &state)
{
    SourceEditor &e = editor(int(state.range(1)));
    const auto all = replacements(e, searchCase(state));
    const long start = all.front().range.start;
    const long end = all.back().range.end;
    const QByteArray span = FindText::replacedSpan(e.bytesFrom(start), start, all);
    for (auto _ : state) {
        state.PauseTiming();
        e.replaceBytes(start, end, span);
        state.ResumeTiming();
        e.undo();
    }
    label(state, qsizetype(all.size()));
}

// Find Next from the start to the last match, each match selected and shown as the window does.
void BM_FindNextWalk(benchmark::State &state)
{
    SourceEditor &e = editor(int(state.range(1)));
    const SearchCase &c = searchCase(state);
    qsizetype matches = 0;
    for (auto _ : state) {
        EditorSearch search(SearchText::of(e), QString::fromUtf8(c.needle), c.flags);
        matches = 0;
        long from = 0;
        while (const auto found = search.next(from)) {
            e.selectAndReveal(found->start, found->end);
            from = search.resumeAfter(*found);
            ++matches;
        }
    }
    label(state, matches);
}

struct HostileCase {
    const char *name;
    QString pattern;
};

const HostileCase &hostileCase(int i)
{
    static const HostileCase cases[] = {
        {".*z", QStringLiteral(".*z")},
        {"a* ten times, b", QStringLiteral("a*").repeated(10) + u'b'},
        {"a? 200 000 times", QStringLiteral("a?").repeated(200000)},
        // The bounds themselves: the longest expression RE2 runs, and the backtracking matcher's step bound.
        {"a? 1000 times", QStringLiteral("a?").repeated(1000)},
        {"\\<a* ten times, b", QStringLiteral("\\<") + QStringLiteral("a*").repeated(10) + u'b'},
        {"\\(a*\\)a*b\\1", QStringLiteral("\\(a*\\)a*b\\1")},
    };
    return cases[i];
}

// One search as the window makes it: the first match from the start, or every match for Replace All.
void searchOnce(const SearchText &text, const QString &pattern, qint64 flags, bool all, qsizetype *matches,
                QString *problem)
{
    EditorSearch search(text, pattern, flags);
    if (all) {
        const auto found = search.replacementsOfAll(QStringLiteral("x"));
        *matches = found ? qsizetype(found->size()) : 0;
    } else {
        *matches = search.next(0) ? 1 : 0;
    }
    *problem = search.problem();
}

// One line of 160 KB of "a": every closure of the expressions above can take it all.
SourceEditor &hostileLine()
{
    static std::unique_ptr<SourceEditor> e;
    if (!e) {
        e = std::make_unique<SourceEditor>();
        e->loadDocumentText(QString(160 * 1024, u'a'));
    }
    return *e;
}

// Find from the start (range(1) 0) or Replace All (1).
void BM_HostileRegex(benchmark::State &state)
{
    SourceEditor &e = hostileLine();
    const HostileCase &c = hostileCase(int(state.range(0)));
    const bool all = state.range(1) == 1;
    qsizetype matches = 0;
    QString problem;
    const SearchText text = SearchText::of(e);
    for (auto _ : state)
        searchOnce(text, c.pattern, EditorSearch::RegularExpression | EditorSearch::MatchCase, all, &matches, &problem);
    state.SetLabel(std::string(c.name) + (all ? ", Replace All" : ", Find")
                   + (problem.isEmpty() ? std::string() : ": " + problem.left(60).toStdString() + "..."));
    state.counters["matches"] = double(matches);
}

struct HostileSearch {
    const char *name;
    QString pattern;
    qint64 flags;
    char text; // the one-line text it runs on: 'a' a run of "a", ' ' of "a ", 'p' the page's own text
};

const HostileSearch &hostileSearch(int i)
{
    constexpr qint64 regex = EditorSearch::RegularExpression | EditorSearch::MatchCase;
    static const HostileSearch cases[] = {
        {"\\(a*\\)\\1b", QStringLiteral("\\(a*\\)\\1b"), regex, 'a'},
        {"\\(.*\\)\\1z", QStringLiteral("\\(.*\\)\\1z"), regex, ' '},
        {"\\(.*\\)\\(.*\\)\\(.*\\)\\3\\2\\1z", QStringLiteral("\\(.*\\)\\(.*\\)\\(.*\\)\\3\\2\\1z"), regex, 'p'},
        {"\\< 999 times, z", QStringLiteral("\\<").repeated(999) + u'z', regex, 'p'},
        {"the (a word)", QStringLiteral("the"), 0, 'p'},
        {"\\<the\\> (a word on the backtracking matcher)", QStringLiteral("\\<the\\>"), regex, 'p'},
        {"<p>[^<]*</p> (an expression on RE2)", QStringLiteral("<p>[^<]*</p>"), regex, 'p'},
    };
    return cases[i];
}

// The text of size (0: 10 KB, 1: 100 KB, 2: 1 MB on one line; 3: the 10 MB page) for a case's kind.
const SearchText &hostileText(char kind, int size)
{
    static std::map<std::pair<char, int>, SearchText> texts;
    const auto key = std::make_pair(kind, size);
    if (const auto it = texts.find(key); it != texts.end())
        return it->second;
    QByteArray bytes;
    if (size == 3) {
        bytes = editor(10).bytesFrom(0).toByteArray();
    } else {
        static constexpr qsizetype lengths[] = {10 * 1024, 100 * 1024, 1024 * 1024};
        const qsizetype length = lengths[size];
        const QByteArray unit = kind == 'a' ? QByteArray("a")
            : kind == ' '                   ? QByteArray("a ")
                                            : [] {
                                QByteArray page = editor(1).bytesFrom(0).toByteArray();
                                page.replace('\r', ' ').replace('\n', ' ');
                                return page;
                            }();
        bytes = repeatedTo(unit, length);
    }
    return texts.emplace(key, SearchText(bytes)).first->second;
}

// Find from the start (range(2) 0) or Replace All's search (1), as the window runs them off its thread.
void BM_HostileSearch(benchmark::State &state)
{
    const HostileSearch &c = hostileSearch(int(state.range(0)));
    const SearchText &text = hostileText(c.text, int(state.range(1)));
    const bool all = state.range(2) == 1;
    qsizetype matches = 0;
    QString problem;
    for (auto _ : state)
        searchOnce(text, c.pattern, c.flags, all, &matches, &problem);
    static const char *const sizes[] = {"10 KB line", "100 KB line", "1 MB line", "10 MB page"};
    state.SetLabel(std::string(c.name) + ", " + sizes[state.range(1)] + (all ? ", Replace All" : ", Find")
                   + (problem.isEmpty() ? std::string() : ": stopped"));
    state.counters["matches"] = double(matches);
}

void args(benchmark::internal::Benchmark *b)
{
    for (int c = 0; c < 3; ++c)
        for (int mb : {1, 10})
            b->Args({c, mb});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ReplaceAllFindMatches)->Apply(args);
BENCHMARK(BM_ReplaceAllBuildText)->Apply(args);
BENCHMARK(BM_ReplaceAllEditorReplace)->Apply(args);
BENCHMARK(BM_ReplaceAllEditorPieces)->Apply(args);
BENCHMARK(BM_ReplaceAllUndo)->Apply(args);
BENCHMARK(BM_FindNextWalk)->Apply(args);
BENCHMARK(BM_HostileRegex)->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostileSearch)->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {0, 1, 2, 3}, {0, 1}})->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
