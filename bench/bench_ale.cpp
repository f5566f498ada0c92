// Reading a bin exported as an ALE against the same rows as a tab-delimited
// table: finding the sections should cost next to nothing beside the rows.

#include "files/bin_reader.h"
#include "support/bench_sizes.h"
#include "support/bin_generator.h"
#include "support/edl_generator.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <utility>

using namespace kestrin;

namespace {

enum Layout : std::int64_t { TAB_DELIMITED = 0, ALE = 1 };

QByteArray _bin_bytes(std::size_t rows, std::int64_t layout)
{
    return layout == ALE ? bench::generate_ale(rows, 42) : bench::generate_bin(rows, 42);
}

/// The bin of @p rows rows in @p layout on disk, made once per size.
const bench::ScratchFile& _bin_file(std::size_t rows, std::int64_t layout)
{
    static std::map<std::pair<std::size_t, std::int64_t>, std::unique_ptr<bench::ScratchFile>> files;
    auto& file = files[{rows, layout}];
    if (!file) {
        file = std::make_unique<bench::ScratchFile>(layout == ALE ? QStringLiteral("bin.ale") : QStringLiteral("bin.txt"),
                                                    _bin_bytes(rows, layout));
    }
    return *file;
}

// Read, detect, decode and index the bin from disk. Arguments: rows, layout.
void BM_ReadBinLayout(benchmark::State& state)
{
    const std::size_t rows = std::size_t(state.range(0));
    const bench::ScratchFile& file = _bin_file(rows, state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(parse_bin_file(file.path()));
    state.SetLabel(state.range(1) == ALE ? "ALE" : "tab-delimited");
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * file.size());
}
BENCHMARK(BM_ReadBinLayout)
    ->Args({bench::size(100000), TAB_DELIMITED})
    ->Args({bench::size(100000), ALE})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(bench::min_time(3.0));

/// Whether both layouts of @p rows rows give the same clips under the same
/// keys: otherwise the two timings would not compare like with like.
bool _layouts_agree(std::size_t rows)
{
    const BinIndex table = parse_bin_text(QString::fromUtf8(_bin_bytes(rows, TAB_DELIMITED)));
    const BinIndex ale = parse_bin_text(QString::fromUtf8(_bin_bytes(rows, ALE)));
    if (table.clip_count() != rows || table.key_count() != ale.key_count())
        return false;
    for (std::size_t i = 0; i < table.key_count(); ++i) {
        if (table.entries()[i].key != ale.entries()[i].key || table.entries()[i].clips != ale.entries()[i].clips)
            return false;
    }
    return true;
}

// The same, decoded already: the reader's own share.
void BM_ParseBinLayout(benchmark::State& state)
{
    if (!_layouts_agree(std::size_t(state.range(0)))) {
        state.SkipWithError("the ALE and the tab-delimited bin give different clips");
        return;
    }
    const QString text = QString::fromUtf8(_bin_bytes(std::size_t(state.range(0)), state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(parse_bin_text(text));
    state.SetLabel(state.range(1) == ALE ? "ALE" : "tab-delimited");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParseBinLayout)
    ->Args({bench::size(100000), TAB_DELIMITED})
    ->Args({bench::size(100000), ALE})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(bench::min_time(3.0));

} // namespace

BENCHMARK_MAIN();
