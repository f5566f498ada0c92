// Reading bin tables and writing updated EDLs at the sizes of a feature's
// bins and cuts, from and to real files.

#include "files/bin_reader.h"
#include "files/edl_writer.h"
#include "support/bin_generator.h"
#include "support/name_mix.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <stdexcept>

using namespace kestrin;

namespace {

QTemporaryDir& _scratch()
{
    static QTemporaryDir dir;
    if (!dir.isValid())
        throw std::runtime_error("no temporary folder for the benchmarks");
    return dir;
}

/// A generated bin table of @p rows rows on disk, made once per size.
const QString& _bin_file(std::size_t rows)
{
    static std::map<std::size_t, QString> files;
    auto it = files.find(rows);
    if (it == files.end()) {
        const QString path = _scratch().filePath(QStringLiteral("bin_%1.txt").arg(rows));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bench::generate_bin(rows, 42)) < 0)
            throw std::runtime_error("cannot write the benchmark bin table");
        it = files.emplace(rows, path).first;
    }
    return it->second;
}

// Read, detect, decode and index a bin table from disk.
void BM_ReadBinFile(benchmark::State& state)
{
    const std::size_t rows = std::size_t(state.range(0));
    const QString& path = _bin_file(rows);
    for (auto _ : state)
        benchmark::DoNotOptimize(parse_bin_file(path));
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
}
BENCHMARK(BM_ReadBinFile)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same table already decoded: the reader's own share.
void BM_ParseBinText(benchmark::State& state)
{
    const QString text = QString::fromUtf8(bench::generate_bin(std::size_t(state.range(0)), 42));
    for (auto _ : state)
        benchmark::DoNotOptimize(parse_bin_text(text));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParseBinText)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

/// A cut of @p count events with timecodes, and match tables in which most
/// events take a newer bin version, some keep theirs and a few are unmatched.
struct Cut {
    EdlDocument document;
    MatchTables tables;
};

Cut _cut(std::size_t count)
{
    Cut cut;
    cut.document.title = QStringLiteral("REEL 1 LOCK");
    bench::NameRandom random(7);
    const std::vector<QString> names = bench::realistic_clip_names(count, 7);
    const auto timecode = [](std::size_t frames) {
        const auto two = [](std::size_t value) { return QString::number(value % 100).rightJustified(2, u'0'); };
        return two(frames / 86400) + u':' + two(frames / 1440 % 60) + u':' + two(frames / 24 % 60) + u':'
            + two(frames % 24);
    };
    cut.document.events.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const QString reel = bench::camera_clip_name(random);
        const std::size_t record = 86400 + 48 * i;
        cut.document.events.push_back(EdlClip{QString::number(i + 1).rightJustified(3, u'0'), reel,
            QStringLiteral("V"), QStringLiteral("C"), timecode(3600 + i), timecode(3648 + i),
            timecode(record), timecode(record + 48), names[i].trimmed()});
        const std::uint32_t kind = random.below(10);
        if (kind < 7)
            cut.tables.matched_clips[i] = BinClip{names[i].trimmed() + QStringLiteral("_v99"), kind < 2 ? reel : QString()};
        else if (kind < 9)
            cut.tables.matched_clips[i] = BinClip{names[i].trimmed(), QString()};
        else
            cut.tables.unmatched_clips.emplace_back(i, cut.document.events[i]);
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
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_RenderEdl)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Render and save through the save file (write beside, rename over).
void BM_WriteEdlFile(benchmark::State& state)
{
    const Cut cut = _cut(std::size_t(state.range(0)));
    const QString path = _scratch().filePath(QStringLiteral("cut_matched.edl"));
    for (auto _ : state)
        generate_updated_edl(path, cut.document, cut.tables, KEEP_ALL);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
}
BENCHMARK(BM_WriteEdlFile)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
