// Reading the headers of a delivery: 2,000 image sequences, of which the
// first frame of each is read (half EXR, half DPX, each with its own
// timecode), and 500 movies (copies of the corpus movies, or movies
// written here when there is no corpus), the cache warm (every iteration
// after the first reads what the system keeps).

#include "files/media_header.h"
#include "support/bench_sizes.h"
#include "tests/support/media_fixtures.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

using namespace kestrin;

namespace {

/// The delivery, made once: the first frame of every sequence in a folder
/// of its own, and the movies beside them.
class Delivery {
public:
    Delivery(std::int64_t sequences, std::int64_t movies)
    {
        for (std::int64_t at = 0; at < sequences; ++at) {
            const QString shot = QStringLiteral("SH%1_comp_v001").arg(at * 10, 5, 10, QLatin1Char('0'));
            QDir().mkpath(dir_.filePath(shot));
            // Each sequence starts an hour and `at` seconds in, at 24 fps.
            const int seconds = int(at % 3600);
            const std::uint32_t word = test::smpte_word(1, seconds / 60, seconds % 60, 0);
            QByteArray bytes;
            QString extension;
            if (at % 2 == 0) {
                bytes = test::exr_file({word, exr_attr_rational_t{24, 1}});
                extension = QStringLiteral("exr");
            } else {
                test::DpxFixture dpx;
                dpx.timecode = word;
                dpx.tv_rate = 24.0f;
                bytes = test::dpx_file(dpx);
                extension = QStringLiteral("dpx");
            }
            _write(dir_.filePath(shot + u'/' + shot + QStringLiteral(".1001.") + extension), bytes);
        }
        const QStringList sources = _corpus_movies();
        for (std::int64_t at = 0; at < movies; ++at) {
            const QString path = dir_.filePath(QStringLiteral("SH%1_comp_v002.mov").arg(at * 10, 5, 10, QLatin1Char('0')));
            if (!sources.isEmpty()) {
                if (!QFile::copy(sources[at % sources.size()], path))
                    throw std::runtime_error("cannot copy a corpus movie");
            } else if (const std::string failed = test::write_movie(path, {{24, 1}, "01:00:00:00", 50}); !failed.empty()) {
                throw std::runtime_error(failed);
            }
            paths_.append(path);
        }
    }

    const QStringList& paths() const { return paths_; }

private:
    void _write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            throw std::runtime_error("cannot write " + path.toStdString());
        paths_.append(path);
    }

    static QStringList _corpus_movies()
    {
        const QDir folder(QStringLiteral(KESTRIN_CORPUS_DIR "/media/otio-aaf-adapter"));
        if (QStringLiteral(KESTRIN_CORPUS_DIR).isEmpty() || !folder.exists())
            return {};
        QStringList movies;
        for (const QString& name : folder.entryList({QStringLiteral("*.mov")}, QDir::Files, QDir::Name))
            movies.append(folder.filePath(name));
        return movies;
    }

    QTemporaryDir dir_;
    QStringList paths_;
};

void BM_ReadDeliveryHeaders(benchmark::State& state)
{
    static std::unique_ptr<Delivery> delivery;
    if (!delivery)
        delivery = std::make_unique<Delivery>(state.range(0), state.range(1));
    std::int64_t started = 0;
    for (auto _ : state) {
        started = 0;
        for (const QString& path : delivery->paths())
            started += read_media_header(path).start.has_value() ? 1 : 0;
        benchmark::DoNotOptimize(started);
    }
    if (started != std::int64_t(delivery->paths().size()))
        state.SkipWithError("a header gave no start");
    state.counters["files"] = double(delivery->paths().size());
    state.SetItemsProcessed(state.iterations() * delivery->paths().size());
}
BENCHMARK(BM_ReadDeliveryHeaders)
    ->Args({bench::size(2000), bench::size(500)})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(bench::min_time(3.0));

// Each reader alone, on the first of the files it reads, to see where the
// time goes.
void BM_ReadOneHeader(benchmark::State& state)
{
    static std::unique_ptr<Delivery> delivery;
    if (!delivery)
        delivery = std::make_unique<Delivery>(2, 1);
    const QString path = delivery->paths()[state.range(0)];
    for (auto _ : state)
        benchmark::DoNotOptimize(read_media_header(path));
    state.SetLabel(path.section(u'.', -1).toStdString());
}
BENCHMARK(BM_ReadOneHeader)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond)->MinTime(bench::min_time(1.0));

} // namespace

BENCHMARK_MAIN();
