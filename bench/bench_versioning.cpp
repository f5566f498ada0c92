// Name splitting, matching, analysis rows and the search filter at the
// sizes of a long feature's conform (100,000 events and bin clips).

#include "analysis/analysis_rows.h"
#include "common/text_rules.h"
#include "support/bench_sizes.h"
#include "support/name_mix.h"
#include "versioning/clip_names.h"
#include "versioning/matching.h"

#include <benchmark/benchmark.h>

#include <utility>

using namespace kestrin;

namespace {

// One name split as matching and the analysis view do it: base name,
// version number and version text of one name.
void BM_NameSplit(benchmark::State& state)
{
    const std::vector<QString> names = bench::realistic_clip_names(4096, 7);
    std::size_t i = 0;
    for (auto _ : state) {
        const QString& name = names[i++ & 4095];
        benchmark::DoNotOptimize(get_base_name(name));
        benchmark::DoNotOptimize(extract_version_number(name));
        benchmark::DoNotOptimize(extract_version_string(name));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NameSplit);

/// A conform: a bin of @p bin_count clips (four versions per shot, shuffled)
/// and @p event_count events, four fifths of them versions of the bin's
/// shots (with frame suffixes and ranges), one fifth camera clips that no
/// bin key holds, which take the exact-name path.
struct Conform {
    std::vector<EdlClip> events;
    BinIndex bin_clips;
};

Conform make_conform(std::size_t event_count, std::size_t bin_count)
{
    bench::NameRandom random(42);
    const std::size_t shots = std::max<std::size_t>(1, bin_count / 4);

    std::vector<BinClip> clips;
    clips.reserve(bin_count);
    for (std::size_t i = 0; i < bin_count; ++i) {
        const QString name = bench::versioned_shot_name(i % shots, unsigned(i / shots + 1) * 3, random);
        clips.push_back(BinClip{name, random.chance(70) ? QStringLiteral("TAPE_%1").arg(i) : QString()});
    }
    for (std::size_t i = clips.size(); i > 1; --i)
        std::swap(clips[i - 1], clips[random.below(std::uint32_t(i))]);

    Conform conform;
    conform.bin_clips.reserve(shots);
    for (BinClip& clip : clips) {
        const QString key = unicode_lower(get_base_name(clip.name));
        conform.bin_clips.append(key, std::move(clip));
    }

    conform.events.reserve(event_count);
    for (std::size_t i = 0; i < event_count; ++i) {
        EdlClip event;
        event.event = QString::number(i + 1).rightJustified(3, u'0');
        event.reel = QStringLiteral("R%1").arg(i % 200);
        if (i % 5 == 4) {
            event.clip_name = bench::camera_clip_name(random);
        } else {
            const std::size_t shot = random.below(std::uint32_t(shots));
            event.clip_name = bench::with_editor_tail(
                bench::versioned_shot_name(shot, random.below(14) + 1, random), random);
        }
        conform.events.push_back(std::move(event));
    }
    return conform;
}

void BM_Matching(benchmark::State& state)
{
    const Conform conform = make_conform(std::size_t(state.range(0)), std::size_t(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(perform_matching(conform.events, conform.bin_clips));
    state.SetItemsProcessed(state.iterations() * state.range(0));
    // Seconds per event, so that sizes compare at a glance.
    state.counters["per_event"] = benchmark::Counter(
        double(state.iterations()) * double(state.range(0)), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Matching)
    ->ArgNames({"events", "bin"})
    ->Args({bench::size(1'000), bench::size(1'000)})
    ->Args({bench::size(10'000), bench::size(10'000)})
    ->Args({bench::size(100'000), bench::size(100'000)})
    ->Args({bench::size(10'000), bench::size(100'000)})
    ->Unit(benchmark::kMillisecond);

void BM_BuildRows(benchmark::State& state)
{
    const auto size = std::size_t(state.range(0));
    const Conform conform = make_conform(size, size);
    const MatchTables tables = perform_matching(conform.events, conform.bin_clips).value();
    EdlDocument document;
    document.events = conform.events;
    const ExportDecisions decisions = decide_events(document, tables, ExportOptions{true, false});
    for (auto _ : state)
        benchmark::DoNotOptimize(build_analysis_rows(document, conform.bin_clips, tables, decisions));
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["per_event"] = benchmark::Counter(
        double(state.iterations()) * double(state.range(0)), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BuildRows)
    ->ArgName("events_and_bin")
    ->Arg(bench::size(1'000))
    ->Arg(bench::size(10'000))
    ->Arg(bench::size(100'000))
    ->Unit(benchmark::kMillisecond);

void BM_FilterRows(benchmark::State& state)
{
    const auto size = std::size_t(state.range(0));
    const Conform conform = make_conform(size, size);
    const MatchTables tables = perform_matching(conform.events, conform.bin_clips).value();
    EdlDocument document;
    document.events = conform.events;
    const std::vector<AnalysisRow> rows = build_analysis_rows(
        document, conform.bin_clips, tables, decide_events(document, tables, ExportOptions{false, false}));
    // The first keystroke of a search: one letter that most rows contain.
    std::size_t shown = 0;
    for (auto _ : state) {
        const std::vector<std::size_t> indices = filter_rows(rows, u"S");
        shown = indices.size();
        benchmark::DoNotOptimize(indices.data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(rows.size()));
    state.counters["per_row"] = benchmark::Counter(
        double(state.iterations()) * double(rows.size()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["rows"] = double(rows.size());
    state.counters["shown"] = double(shown);
}
BENCHMARK(BM_FilterRows)
    ->ArgName("events_and_bin")
    ->Arg(bench::size(1'000))
    ->Arg(bench::size(10'000))
    ->Arg(bench::size(100'000))
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
