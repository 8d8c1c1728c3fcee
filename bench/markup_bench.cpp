// Reading markup on a 10 MB page made from the corpus: the case-insensitive find and the attribute reader.

#include "bench_corpus.h"
#include "markup/html_tokens.h"
#include "markup/markup_text.h"
#include "markup/tag_attributes.h"
#include "markup/tag_scan.h"

#include <benchmark/benchmark.h>

using markup::equalsIgnoringCase;
using markup::findAttribute;
using markup::HtmlAttribute;
using markup::HtmlToken;
using markup::indexOfIgnoringCase;
using markup::tagAttributes;
using markup::tokenizeHtml;

namespace {

const QString &page()
{
    // Built once, on the first call, and never changed after, so the offsets kept by startTags()
    // stay valid for every benchmark.
    static const QString text = [] {
        const QString piece = corpus("rust-book-print.html");
        QString t;
        // An empty piece would never reach the size, so it ends the loop at once. Whole copies are
        // added, so the text may overshoot: a piece of 3,000,000 characters goes in four times and
        // gives 12,000,000.
        while (!piece.isEmpty() && t.size() < 10 * 1024 * 1024)
            t += piece;
        return t;
    }();
    return text;
}

// The needles the program searches for: tags, an end tag, a declaration, attribute names and words.
const char16_t *const kNeedles[] = {u"<img", u"</script>", u"<!DOCTYPE", u"href=", u"viewport", u"<p"};

template <qsizetype (*Find)(QStringView, QStringView, qsizetype)> void findAll(benchmark::State &state)
{
    const QString &text = page();
    const QStringView needle(kNeedles[state.range(0)]);
    state.SetLabel(needle.toString().toStdString());
    for (auto _ : state) {
        qsizetype count = 0;
        // Restarts one character after each match, not after its end, until Find returns a
        // negative position.
        for (qsizetype p = Find(text, needle, 0); p >= 0; p = Find(text, needle, p + 1))
            ++count;
        benchmark::DoNotOptimize(count);
    }
    // A QString character is a two-byte UTF-16 unit, hence the 2: 10,485,760 characters count as
    // 20,971,520 bytes a pass.
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
void BM_IndexOfIgnoringCase(benchmark::State &state)
{
    findAll<&indexOfIgnoringCase>(state);
}
// Both ends of the range are included, and each value indexes kNeedles, so a needle added or
// removed must change the 5 as well.
BENCHMARK(BM_IndexOfIgnoringCase)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// Every start tag of the page, to read one attribute of each.
const std::vector<HtmlToken> &startTags()
{
    static const std::vector<HtmlToken> tags = [] {
        std::vector<HtmlToken> out;
        for (const HtmlToken &t : tokenizeHtml(page()))
            if (t.kind == HtmlToken::Kind::StartTag)
                out.push_back(t);
        return out;
    }();
    return tags;
}

const char16_t *const kNames[] = {u"href", u"class", u"id"};

void BM_ReadAttributeFromTagStart(benchmark::State &state)
{
    const QString &text = page();
    const QStringView name(kNames[state.range(0)]);
    state.SetLabel(name.toString().toStdString());
    for (auto _ : state) {
        qsizetype found = 0;
        // The view is cut at the tag's end but keeps the page's start, so t.start is still a
        // correct index and nothing after the tag can be read.
        for (const HtmlToken &t : startTags())
            if (const auto a = findAttribute(QStringView(text).first(t.end), name, t.start))
                found += a->valueEnd - a->valueStart;
        benchmark::DoNotOptimize(found);
    }
    // Counts tags read, with or without the attribute, so the rate is tags per second.
    state.SetItemsProcessed(state.iterations() * qsizetype(startTags().size()));
}
void BM_ReadAttributeInTagText(benchmark::State &state)
{
    const QString &text = page();
    const QStringView name(kNames[state.range(0)]);
    state.SetLabel(name.toString().toStdString());
    for (auto _ : state) {
        qsizetype found = 0;
        // Here the view holds the tag alone: one from 100 to 130 becomes 30 characters, indexed
        // from 0.
        for (const HtmlToken &t : startTags())
            if (const auto a = markup::attributeIn(QStringView(text).sliced(t.start, t.end - t.start), name))
                found += a->valueEnd - a->valueStart;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * qsizetype(startTags().size()));
}
void BM_ReadAttributeOfToken(benchmark::State &state)
{
    const QString &text = page();
    const QStringView name(kNames[state.range(0)]);
    state.SetLabel(name.toString().toStdString());
    for (auto _ : state) {
        qsizetype found = 0;
        // Takes the tag's attributes from tagAttributes and compares names one by one.
        for (const HtmlToken &t : startTags())
            for (const HtmlAttribute &a : tagAttributes(text, t))
                if (equalsIgnoringCase(QStringView(text).sliced(a.nameStart, a.nameEnd - a.nameStart), name)) {
                    found += a.valueEnd - a.valueStart;
                    // Only the first attribute of that name counts; a duplicate is ignored.
                    break;
                }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * qsizetype(startTags().size()));
}
// The values 0 to 2 index kNames in all three readers.
BENCHMARK(BM_ReadAttributeFromTagStart)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAttributeInTagText)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAttributeOfToken)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
