// The change list of a 10,000-event conform: its rows made from the export's
// decisions, then written as CSV and printed as a PDF (laid out and painted
// by QPdfWriter, offscreen). Each is measured from the matched conform to
// the bytes of the file.

#include "report/change_list_report.h"
#include "conform/change_list.h"
#include "files/bin_reader.h"
#include "files/edl_reader.h"
#include "support/bench_sizes.h"
#include "support/bin_generator.h"
#include "support/edl_generator.h"
#include "versioning/matching.h"

#include <QDateTime>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

using namespace kestrin;

namespace {

/// A matched conform of @p events generated events against a bin of a third
/// as many clips.
struct MatchedConform {
    EdlDocument document;
    MatchTables tables;
    ExportDecisions decisions;

    explicit MatchedConform(std::size_t events)
        : document(parse_edl_text(QString::fromUtf8(bench::generate_edl(events, 21))))
    {
        const BinIndex bin = parse_bin_text(QString::fromUtf8(bench::generate_bin(events / 3 + 1, 22)));
        tables = perform_matching(document.events, bin).value_or(MatchTables{});
        decisions = decide_events(document, tables, ExportOptions{true, false});
    }
};

const MatchedConform& conform_of(std::size_t events)
{
    static const MatchedConform conform(events);
    return conform;
}

void BM_ChangeListRows(benchmark::State& state)
{
    const MatchedConform& conform = conform_of(std::size_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(make_change_list(conform.document, conform.tables, ExportOptions{true, false}, conform.decisions));
    state.counters["events"] = double(conform.document.events.size());
}

void BM_ChangeListCsv(benchmark::State& state)
{
    const MatchedConform& conform = conform_of(std::size_t(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const ChangeList list = make_change_list(conform.document, conform.tables, ExportOptions{true, false}, conform.decisions);
        bytes = std::size_t(render_change_list_csv(list).size());
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["events"] = double(conform.document.events.size());
    state.counters["KiB"] = double(bytes) / 1024;
}

void BM_ChangeListPdf(benchmark::State& state)
{
    const MatchedConform& conform = conform_of(std::size_t(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const ChangeList list = make_change_list(conform.document, conform.tables, ExportOptions{true, false}, conform.decisions);
        bytes = std::size_t(render_change_list_pdf(ChangeListReport{list, QStringLiteral("/cuts/bench.edl"),
                                                                    QStringLiteral("/bins/bench.txt"),
                                                                    QDateTime::currentDateTime(), kestrin_version()})
                                .size());
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["events"] = double(conform.document.events.size());
    state.counters["KiB"] = double(bytes) / 1024;
}

} // namespace

BENCHMARK(BM_ChangeListRows)->Arg(bench::size(10000))->Unit(benchmark::kMillisecond)->MinTime(bench::min_time(1));
BENCHMARK(BM_ChangeListCsv)->Arg(bench::size(10000))->Unit(benchmark::kMillisecond)->MinTime(bench::min_time(1));
BENCHMARK(BM_ChangeListPdf)->Arg(bench::size(10000))->Unit(benchmark::kMillisecond)->MinTime(bench::min_time(2));

int main(int argc, char** argv)
{
    // Printing needs fonts, which need a QGuiApplication; nothing is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
