// A whole conform, from files on disk to the written EDL, as kestrin-conform
// runs it and as the window does over an import of each file and "Match &
// Export": the steps of the conform routine (conform/conform.h) called one by
// one, so that each is timed: the EDL read (one pass, which also looks for
// the generated marker), the bin read, matching (with the count of what the
// whole cut would update among the lines the reading passed over), the
// analysis rows, export_conform (its checks, the count and the write), and
// freeing it all, which a run pays for as well. Counters give each step's share of one run in
// milliseconds and in page faults, and the run's peak memory.
//
// A real run starts with no memory of its own, and on a virtual machine the
// first touch of a page can cost more than the work done on it. So every
// iteration runs in a process of its own, forked for it: the inputs are made
// once in the benchmark's process, and each child reads them as
// kestrin-conform would, with nothing left over from an earlier run. The
// time of an iteration is the child's own time for the steps, not the fork.
// BM_WholeCutConform runs the same steps with the EDL read whole and written
// in place.

#include "analysis/analysis_rows.h"
#include "conform/conform.h"
#include "support/bench_sizes.h"
#include "support/bin_generator.h"
#include "support/edl_generator.h"
#include "support/fresh_process.h"
#include "versioning/matching.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#if defined(__unix__) || defined(__APPLE__)
#define KESTRIN_BENCH_RUSAGE 1
#include <sys/resource.h>
#endif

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
    QString how_to_read_whole() const override { return {}; }
};

enum Step { READ_EDL, READ_BIN, MATCH, ROWS, COUNT_WRITE, FREE, STEP_COUNT };
constexpr std::array<const char*, STEP_COUNT> STEP_NAMES{"read_edl", "read_bin", "match", "rows", "count_write", "free"};

/// What one run measured, handed from the child to the benchmark as bytes.
struct RunFigures {
    double ms[STEP_COUNT] = {};
    double faults[STEP_COUNT] = {};
    double peak_mb = 0; ///< the largest resident memory reached, above the start's
    std::size_t rows = 0;
    std::size_t written = 0;
    std::size_t matched = 0;
    std::size_t downgraded = 0;
    std::size_t passed_over_updates = 0;
};

using Clock = std::chrono::steady_clock;

/// Page faults so far and the peak resident memory so far, in MB.
struct Usage {
    double faults = 0;
    double peak_mb = 0;
};

Usage _usage()
{
#ifdef KESTRIN_BENCH_RUSAGE
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
#ifdef __APPLE__
    const double peak_mb = double(usage.ru_maxrss) / (1024.0 * 1024.0); // bytes
#else
    const double peak_mb = double(usage.ru_maxrss) / 1024.0; // kilobytes
#endif
    return Usage{double(usage.ru_minflt + usage.ru_majflt), peak_mb};
#else
    return Usage{};
#endif
}

/// Times the steps one by one. Each step's figures end where the next begin.
class StepClock {
public:
    explicit StepClock(RunFigures& figures) : figures_(figures), start_usage_(_usage()), last_usage_(start_usage_) {}

    void end(Step step)
    {
        const Clock::time_point now = Clock::now();
        const Usage usage = _usage();
        figures_.ms[step] = std::chrono::duration<double, std::milli>(now - last_).count();
        figures_.faults[step] = usage.faults - last_usage_.faults;
        figures_.peak_mb = usage.peak_mb - start_usage_.peak_mb;
        last_ = now;
        last_usage_ = usage;
    }

private:
    RunFigures& figures_;
    Usage start_usage_;
    Usage last_usage_;
    Clock::time_point last_ = Clock::now();
};

/// One whole conform of @p files with both options on: every event is
/// written, the largest output.
RunFigures _run_conform(const ConformFiles& files, EdlReading reading)
{
    RunFigures figures;
    StepClock clock(figures);
    BenchAnswers answers;
    const ExportOptions options{true, true};
    {
        auto edl = std::make_unique<EdlImport>(kestrin::read_edl(files.edl.path(), reading));
        if (edl->generated)
            throw std::logic_error("the generated cut carries the marker");
        const EdlDocument& document = edl->document;
        clock.end(READ_EDL);

        auto bin = std::make_unique<BinIndex>(kestrin::read_bin(files.bin.path()));
        clock.end(READ_BIN);

        // As the window and the command match: with what the whole cut would
        // update among the lines the reading passed over.
        std::optional<DocumentMatch> matched = match_document(document, *bin, files.edl.path(), files.bin.path());
        if (!matched)
            throw std::logic_error("matching did not run");
        std::optional<MatchTables> tables = std::move(matched->tables);
        const PassedOverUpdates passed_over = matched->passed_over_updates;
        clock.end(MATCH);

        // Decided once, as the window decides when it rebuilds its view.
        const ExportDecisions decisions = decide_events(document, *tables, options);
        auto analysis = std::make_unique<std::vector<AnalysisRow>>(build_analysis_rows(document, *bin, *tables, decisions));
        clock.end(ROWS);

        const ExportOutcome outcome = export_conform(
            ExportInputs{files.edl.path(), files.bin.path(), document, *tables, decisions, options, &passed_over},
            answers);
        clock.end(COUNT_WRITE);

        figures.rows = analysis->size();
        figures.written = outcome.counts.written;
        figures.matched = tables->matched_clips.size();
        figures.passed_over_updates = passed_over.under(options);
        figures.downgraded = tables->downgrade_clips.size();
        analysis.reset();
        tables.reset();
        bin.reset();
        edl.reset();
    }
    clock.end(FREE);
    return figures;
}

/// Runs @p files' conform in a child process of its own, so that it starts
/// with fresh memory as a real run does.
RunFigures _run_fresh(const ConformFiles& files, EdlReading reading)
{
    return bench::in_fresh_process<RunFigures>([&] { return _run_conform(files, reading); });
}

void _whole_conform(benchmark::State& state, EdlReading reading)
{
    const ConformFiles& files = _files(std::size_t(state.range(0)));

    RunFigures total;
    RunFigures last;
    for (auto _ : state) {
        last = _run_fresh(files, reading);
        double seconds = 0;
        for (int step = 0; step < STEP_COUNT; ++step) {
            total.ms[step] += last.ms[step];
            total.faults[step] += last.faults[step];
            seconds += last.ms[step] / 1000.0;
        }
        total.peak_mb = std::max(total.peak_mb, last.peak_mb);
        state.SetIterationTime(seconds);
    }

    const auto average = benchmark::Counter::kAvgIterations;
    for (int step = 0; step < STEP_COUNT; ++step) {
        state.counters[std::string(STEP_NAMES[step]) + "_ms"] = benchmark::Counter(total.ms[step], average);
        state.counters[std::string(STEP_NAMES[step]) + "_pf"] = benchmark::Counter(total.faults[step], average);
    }
    state.counters["peak_mb"] = total.peak_mb;
    state.counters["rows"] = double(last.rows);
    state.counters["written"] = double(last.written);
    state.counters["matched"] = double(last.matched);
    state.counters["downgrade"] = double(last.downgraded);
    state.counters["passed_over_updates"] = double(last.passed_over_updates);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
void BM_WholeConform(benchmark::State& state) { _whole_conform(state, EdlReading::standard); }

// The same steps on the same files with the EDL read whole and written in place.
void BM_WholeCutConform(benchmark::State& state) { _whole_conform(state, EdlReading::whole_cut); }

// On a busy machine the fastest of several repetitions says most about the
// code: run with --benchmark_repetitions=N to get it.
void _conform_runs(benchmark::internal::Benchmark* runs)
{
    runs->Arg(bench::size(10000))
        ->Arg(bench::size(100000))
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->ComputeStatistics("min", [](const std::vector<double>& values) {
            return *std::min_element(values.begin(), values.end());
        });
}
BENCHMARK(BM_WholeConform)->Apply(_conform_runs);
BENCHMARK(BM_WholeCutConform)->Apply(_conform_runs);

} // namespace

BENCHMARK_MAIN();
