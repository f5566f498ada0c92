// A whole conform, from files on disk to the written EDL, as kestrin-conform
// runs it and as the window does over an import of each file and "Match &
// Export": the steps of the conform routine (conform/conform.h) called one by
// one, so that each is timed: the EDL read (one pass, which also looks for
// the generated marker), the bin read, matching, the analysis rows, and
// export_conform (its checks, the count and the write). Counters give each
// step's share of one run in milliseconds. BM_WholeCutConform runs the same
// steps on the same files with the EDL read whole and written in place.

#include "analysis/analysis_rows.h"
#include "conform/conform.h"
#include "files/edl_in_place_writer.h"
#include "support/bench_sizes.h"
#include "support/bin_generator.h"
#include "support/edl_generator.h"
#include "versioning/matching.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

using namespace kestrin;

namespace {

/// A generated EDL of @p count events and a bin table of as many clips on
/// disk, made once per size; the output goes into the EDL's folder.
struct ConformFiles {
    explicit ConformFiles(std::size_t count)
        : edl(QStringLiteral("cut.edl"), bench::generate_edl(count, 11)),
          bin(QStringLiteral("bin.txt"), bench::generate_bin(count, 42))
    {
    }

    bench::ScratchFile edl;
    bench::ScratchFile bin;
};

const ConformFiles& _files(std::size_t count)
{
    static std::map<std::size_t, std::unique_ptr<ConformFiles>> made;
    auto& files = made[count];
    if (!files)
        files = std::make_unique<ConformFiles>(count);
    return *files;
}

/// Writes into the EDL's own folder, over the previous run's output.
class BenchAnswers : public ExportQuestions {
public:
    void match() override { throw std::logic_error("matching did not run"); }
    std::optional<QString> output_folder(const QString& edl_folder) override { return edl_folder; }
    bool replace_existing(const ExistingOutput&) override { return true; }
};

using Clock = std::chrono::steady_clock;

double _ms_since(Clock::time_point& start)
{
    const Clock::time_point now = Clock::now();
    const double ms = std::chrono::duration<double, std::milli>(now - start).count();
    start = now;
    return ms;
}

void _conform(benchmark::State& state, EdlReading reading)
{
    const ConformFiles& files = _files(std::size_t(state.range(0)));
    BenchAnswers answers;
    // Both options on: every event is written, the largest output.
    const ExportOptions options{true, true};

    double read_edl = 0, read_bin = 0, match = 0, rows = 0, write = 0;
    std::size_t written = 0;
    std::size_t row_count = 0;
    std::size_t matched = 0;
    std::size_t downgraded = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        const EdlImport edl = kestrin::read_edl(files.edl.path(), reading);
        if (edl.generated)
            throw std::logic_error("the generated cut carries the marker");
        const EdlDocument& document = edl.document;
        read_edl += _ms_since(start);

        const BinIndex bin = kestrin::read_bin(files.bin.path());
        read_bin += _ms_since(start);

        std::optional<MatchTables> tables = perform_matching(document.events, bin);
        if (!tables)
            throw std::logic_error("matching did not run");
        match += _ms_since(start);

        const std::vector<AnalysisRow> analysis
            = build_analysis_rows(document.events, bin, *tables, export_options_for(document, options));
        rows += _ms_since(start);

        const ExportOutcome outcome = export_conform(
            ExportInputs{files.edl.path(), files.bin.path(), document, *tables, options}, answers);
        written = outcome.events_written;
        write += _ms_since(start);

        row_count = analysis.size();
        matched = tables->matched_clips.size();
        downgraded = tables->downgrade_clips.size();
        benchmark::DoNotOptimize(analysis.data());
    }

    const auto average = benchmark::Counter::kAvgIterations;
    state.counters["read_edl_ms"] = benchmark::Counter(read_edl, average);
    state.counters["read_bin_ms"] = benchmark::Counter(read_bin, average);
    state.counters["match_ms"] = benchmark::Counter(match, average);
    state.counters["rows_ms"] = benchmark::Counter(rows, average);
    state.counters["count_write_ms"] = benchmark::Counter(write, average);
    state.counters["rows"] = double(row_count);
    state.counters["written"] = double(written);
    state.counters["matched"] = double(matched);
    state.counters["downgrade"] = double(downgraded);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_WholeConform(benchmark::State& state) { _conform(state, EdlReading::standard); }

void BM_WholeCutConform(benchmark::State& state) { _conform(state, EdlReading::whole_cut); }
// On a busy machine the fastest of several repetitions says most about the
// code: run with --benchmark_repetitions=N to get it.
BENCHMARK(BM_WholeConform)
    ->Arg(bench::size(10000))
    ->Arg(bench::size(100000))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", [](const std::vector<double>& values) {
        return *std::min_element(values.begin(), values.end());
    });
// Within 1.5 times BM_WholeConform on the same files.
BENCHMARK(BM_WholeCutConform)
    ->Arg(bench::size(10000))
    ->Arg(bench::size(100000))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", [](const std::vector<double>& values) {
        return *std::min_element(values.begin(), values.end());
    });

} // namespace

BENCHMARK_MAIN();
