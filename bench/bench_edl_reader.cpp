// Reading an EDL of a long cut (100,000 events) from disk, as the conform
// reads it (read_edl), against the floor of any reader: reading the file,
// decoding it and cutting it into lines. The reader should stay within a
// small multiple of that floor.

#include "conform/conform.h"
#include "files/edl_reader.h"
#include "files/text_file.h"
#include "support/bench_sizes.h"
#include "support/edl_generator.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <vector>

using namespace kestrin;

namespace {

/// A generated EDL of @p events events on disk, made once per size.
const bench::ScratchFile& _edl_file(std::size_t events)
{
    static std::map<std::size_t, std::unique_ptr<bench::ScratchFile>> files;
    auto& file = files[events];
    if (!file)
        file = std::make_unique<bench::ScratchFile>(QStringLiteral("cut_%1.edl").arg(events),
            bench::generate_edl(events, 42));
    return *file;
}

inline bool _is_line_boundary(char16_t c)
{
    if (c >= 0x20)
        return c >= 0x85 && (c == 0x85 || c == 0x2028 || c == 0x2029);
    return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x1C || c == 0x1D || c == 0x1E;
}

/// The floor: the whole file read, detected, decoded and cut into lines.
std::size_t _floor(const QString& path, std::vector<QStringView>& lines)
{
    const QString text = read_text_file(path);
    lines.clear();
    const QChar* data = text.constData();
    const qsizetype size = text.size();
    qsizetype begin = 0;
    while (begin < size) {
        qsizetype end = begin;
        while (end < size && !_is_line_boundary(data[end].unicode()))
            ++end;
        lines.emplace_back(data + begin, end - begin);
        begin = end + 1;
    }
    return lines.size();
}

// As the application reads: the new list is built while the previous one
// is still held, then replaces it (and the previous one is freed, inside the
// timing). Freshly mapped memory costs a page fault per 4 KiB, which on a
// small virtual machine can outweigh the reading itself: a first read in a
// new process pays for all of it, a re-import mostly reuses memory.
void BM_ReadEdlFile(benchmark::State& state)
{
    const bench::ScratchFile& file = _edl_file(std::size_t(state.range(0)));
    EdlDocument current;
    for (auto _ : state) {
        current = read_edl(file.path()).document;
        benchmark::DoNotOptimize(current.events.data());
    }
    state.counters["events"] = double(current.events.size());
    state.SetBytesProcessed(state.iterations() * file.size());
}
BENCHMARK(BM_ReadEdlFile)
    ->Arg(bench::size(1000))
    ->Arg(bench::size(100000))
    ->MinTime(bench::min_time(3.0))
    ->Unit(benchmark::kMillisecond);

void BM_ReadFloor(benchmark::State& state)
{
    const bench::ScratchFile& file = _edl_file(std::size_t(state.range(0)));
    std::vector<QStringView> lines;
    for (auto _ : state)
        benchmark::DoNotOptimize(_floor(file.path(), lines));
    state.counters["lines"] = double(lines.size());
    state.SetBytesProcessed(state.iterations() * file.size());
}
BENCHMARK(BM_ReadFloor)->Arg(bench::size(100000))->Unit(benchmark::kMillisecond);

// Both in turn on the same file, so that the ratio compares like with like.
void BM_ReadEdlFileOverFloor(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const bench::ScratchFile& file = _edl_file(std::size_t(state.range(0)));
    std::vector<QStringView> lines;
    EdlDocument current;
    Clock::duration floor_time{};
    Clock::duration read_time{};
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(_floor(file.path(), lines));
        const auto middle = Clock::now();
        current = read_edl(file.path()).document;
        benchmark::DoNotOptimize(current.events.data());
        const auto end = Clock::now();
        floor_time += middle - start;
        read_time += end - middle;
    }
    const auto ms = [&](Clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count() / double(state.iterations());
    };
    state.counters["floor_ms"] = ms(floor_time);
    state.counters["read_ms"] = ms(read_time);
    state.counters["ratio"] = ms(read_time) / ms(floor_time);
}
BENCHMARK(BM_ReadEdlFileOverFloor)
    ->Arg(bench::size(100000))
    ->MinTime(bench::min_time(3.0))
    ->Unit(benchmark::kMillisecond);

// The reader's own share: the text already decoded.
void BM_ParseEdlText(benchmark::State& state)
{
    const QString text = QString::fromUtf8(bench::generate_edl(std::size_t(state.range(0)), 42));
    EdlDocument current;
    for (auto _ : state) {
        current = parse_edl_text(text);
        benchmark::DoNotOptimize(current.events.data());
    }
    state.SetBytesProcessed(state.iterations() * text.size() * qsizetype(sizeof(QChar)));
}
BENCHMARK(BM_ParseEdlText)
    ->Arg(bench::size(100000))
    ->MinTime(bench::min_time(3.0))
    ->Unit(benchmark::kMillisecond);

// Detection reads 10,000 bytes: uchardet runs on an ASCII head; a head with
// UTF-8 letters is settled by the UTF-8 check alone.
void BM_DetectFileEncoding(benchmark::State& state)
{
    const bool utf8 = state.range(0) != 0;
    static const bench::ScratchFile ascii(QStringLiteral("ascii.edl"), bench::generate_edl(2000, 1));
    static const bench::ScratchFile accented(QStringLiteral("utf8.edl"),
        "TITLE: Caf\xC3\xA9\n" + bench::generate_edl(2000, 1));
    const QString& path = utf8 ? accented.path() : ascii.path();
    for (auto _ : state)
        benchmark::DoNotOptimize(detect_file_encoding(path));
    state.SetLabel(detect_file_encoding(path).toStdString());
}
BENCHMARK(BM_DetectFileEncoding)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
