// Reading bin tables and writing updated EDLs at the sizes of a feature's
// bins and cuts, from and to real files.

#include "files/bin_reader.h"
#include "files/edl_reader.h"
#include "files/edl_writer.h"
#include "support/bench_sizes.h"
#include "support/bin_generator.h"
#include "support/edl_generator.h"
#include "support/name_mix.h"
#include "versioning/clip_names.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <vector>

using namespace kestrin;

namespace {

/// A generated bin table of @p rows rows on disk, made once per size.
const bench::ScratchFile& _bin_file(std::size_t rows)
{
    static std::map<std::size_t, std::unique_ptr<bench::ScratchFile>> files;
    auto& file = files[rows];
    if (!file)
        file = std::make_unique<bench::ScratchFile>(QStringLiteral("bin.txt"), bench::generate_bin(rows, 42));
    return *file;
}

// Read, detect, decode and index a bin table from disk.
void BM_ReadBinFile(benchmark::State& state)
{
    const std::size_t rows = std::size_t(state.range(0));
    const bench::ScratchFile& file = _bin_file(rows);
    for (auto _ : state)
        benchmark::DoNotOptimize(parse_bin_file(file.path()));
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * file.size());
}
BENCHMARK(BM_ReadBinFile)->Arg(bench::size(10000))->Arg(bench::size(100000))->Unit(benchmark::kMillisecond);

// The same table already decoded: the reader's own share.
void BM_ParseBinText(benchmark::State& state)
{
    const QString text = QString::fromUtf8(bench::generate_bin(std::size_t(state.range(0)), 42));
    for (auto _ : state)
        benchmark::DoNotOptimize(parse_bin_text(text));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParseBinText)->Arg(bench::size(10000))->Arg(bench::size(100000))->Unit(benchmark::kMillisecond);

/// A generated cut of about @p count events, read as the application reads
/// it, and match tables in which most events take a newer bin version, some
/// keep theirs and a few are unmatched.
struct Cut {
    EdlDocument document;
    MatchTables tables;
};

Cut _cut(std::size_t count)
{
    Cut cut;
    cut.document = parse_edl_text(QString::fromUtf8(bench::generate_edl(count, 7)));
    bench::NameRandom random(7);
    for (std::size_t i = 0; i < cut.document.events.size(); ++i) {
        const EdlClip& event = cut.document.events[i];
        const std::uint32_t kind = random.below(10);
        if (kind < 7)
            cut.tables.matched_clips[i] = BinClip{get_base_name(event.clip_name) + QStringLiteral("_v099"),
                kind < 2 ? event.reel : QString()};
        else if (kind < 9)
            cut.tables.matched_clips[i] = BinClip{event.clip_name, QString()};
        else
            cut.tables.unmatched_clips.push_back(i);
    }
    return cut;
}

const ExportOptions KEEP_ALL{true, false};

// Build the bytes of the updated EDL.
void BM_RenderEdl(benchmark::State& state)
{
    const Cut cut = _cut(std::size_t(state.range(0)));
    std::int64_t bytes = 0;
    for (auto _ : state) {
        const QByteArray out = render_updated_edl(cut.document, cut.tables, KEEP_ALL);
        bytes += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(cut.document.events.size()));
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_RenderEdl)->Arg(bench::size(10000))->Arg(bench::size(100000))->Unit(benchmark::kMillisecond);

// The writer's own share: decisions made beforehand, bytes built.
void BM_RenderEdlDecided(benchmark::State& state)
{
    const Cut cut = _cut(std::size_t(state.range(0)));
    const ExportDecisions decisions = decide_events(cut.document, cut.tables, KEEP_ALL);
    for (auto _ : state) {
        const QByteArray out = render_updated_edl(cut.document, decisions.events);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(cut.document.events.size()));
}
BENCHMARK(BM_RenderEdlDecided)->Arg(bench::size(10000))->Arg(bench::size(100000))->Unit(benchmark::kMillisecond);

// Render and save through the save file (write beside, rename over).
void BM_WriteEdlFile(benchmark::State& state)
{
    const Cut cut = _cut(std::size_t(state.range(0)));
    const bench::ScratchFile out(QStringLiteral("cut_matched.edl"), {});
    for (auto _ : state)
        generate_updated_edl(out.path(), cut.document, cut.tables, KEEP_ALL);
    state.SetItemsProcessed(state.iterations() * std::int64_t(cut.document.events.size()));
    state.SetBytesProcessed(state.iterations() * QFile(out.path()).size());
}
BENCHMARK(BM_WriteEdlFile)->Arg(bench::size(10000))->Arg(bench::size(100000))->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
