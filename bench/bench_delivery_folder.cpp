// Scanning a delivery folder as the bin: 100,000 files in 2,000 folders, the
// cache warm (every iteration after the first reads what the system keeps),
// half of the folders image sequences of a shot version, half movies.

#include "files/delivery_folder.h"
#include "support/bench_sizes.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

using namespace kestrin;

namespace {

/// A delivery of @p folders folders and 50 files in each, made once.
class Delivery {
public:
    explicit Delivery(std::int64_t folders)
    {
        for (std::int64_t folder = 0; folder < folders; ++folder) {
            const QString shot = QStringLiteral("SH%1").arg(folder / 2 * 10, 5, 10, QLatin1Char('0'));
            const QString version = QStringLiteral("_comp_v%1").arg(folder % 2 + 1, 3, 10, QLatin1Char('0'));
            // Even folders: one sequence of 50 frames named after its version
            // folder. Odd folders: 50 movies, a version each.
            const QString path = dir_.filePath(shot + version);
            QDir().mkpath(path);
            for (int n = 0; n < FILES_PER_FOLDER; ++n) {
                const QString name = folder % 2 == 0
                    ? shot + version + QStringLiteral(".%1.exr").arg(1001 + n)
                    : shot + QStringLiteral("_alt%1").arg(n) + version + QStringLiteral(".mov");
                QFile file(path + u'/' + name);
                if (file.open(QIODevice::WriteOnly))
                    file.write("x");
            }
            ++folders_;
            files_ += FILES_PER_FOLDER;
        }
    }

    QString path() const { return dir_.path(); }
    std::int64_t files() const { return files_; }

    static constexpr int FILES_PER_FOLDER = 50;

private:
    QTemporaryDir dir_;
    std::int64_t folders_ = 0;
    std::int64_t files_ = 0;
};

void BM_ScanDeliveryFolder(benchmark::State& state)
{
    static std::unique_ptr<Delivery> delivery;
    if (!delivery)
        delivery = std::make_unique<Delivery>(state.range(0));
    std::size_t clips = 0;
    for (auto _ : state) {
        const DeliveryBin bin = read_delivery_folder(delivery->path());
        clips = bin.counts.clips;
        benchmark::DoNotOptimize(clips);
    }
    state.counters["clips"] = double(clips);
    state.SetItemsProcessed(state.iterations() * delivery->files());
    state.SetLabel("files: " + std::to_string(delivery->files()));
}
BENCHMARK(BM_ScanDeliveryFolder)
    ->Arg(bench::size(2000))
    ->Unit(benchmark::kMillisecond)
    ->MinTime(bench::min_time(3.0));

} // namespace

BENCHMARK_MAIN();
