// The analysis view in the window, offscreen: a search keystroke over about
// 100,000 stored rows (filter, model reset, the list's layout and paint), a
// full rebuild of the rows, and the start-up of the window up to its first
// shown frame.

#include "analysis/analysis_model.h"
#include "analysis/analysis_rows.h"
#include "app/kestrin_app.h"
#include "support/bench_dialogs.h"
#include "files/bin_reader.h"
#include "files/edl_reader.h"
#include "support/bench_sizes.h"
#include "support/bin_generator.h"
#include "support/edl_generator.h"
#include "versioning/matching.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <memory>

using namespace kestrin;

namespace {

/// A shown window holding a conform of about 100,000 rows: 90,000 generated
/// events against a bin of 30,000 clips (a thousandth in a smoke run).
struct LoadedWindow {
    QTemporaryDir prefs;
    bench::BenchDialogs dialogs; // every dialog cancelled: a benchmark never meets one
    QMainWindow window;
    KestrinApp* app;

    LoadedWindow()
        : app(new KestrinApp(&window, dialogs,
                             KestrinAppEnvironment{prefs.path(), nullptr, ResourceLocation{}, prefs.path()}))
    {
        EdlDocument document = parse_edl_text(QString::fromUtf8(bench::generate_edl(std::size_t(bench::size(90000)), 11)));
        app->edl_title = document.title;
        app->edl_fcm = document.fcm;
        app->edl_clips = std::move(document.events);
        app->bin_clips = parse_bin_text(QString::fromUtf8(bench::generate_bin(std::size_t(bench::size(30000)), 42)));
        app->perform_matching(); // ends with a rebuild
        window.show();
        QApplication::processEvents();
    }
};

// Made on first use and gone before the application object is.
std::unique_ptr<LoadedWindow> loaded_window;

LoadedWindow& loaded()
{
    if (!loaded_window)
        loaded_window = std::make_unique<LoadedWindow>();
    return *loaded_window;
}

/// Drains the event queue: the list lays out and paints what the reset left.
void settle()
{
    QApplication::processEvents();
}

// From nothing to the first shown frame of the main window: the window, the
// application object with its menus, preferences and widgets, show, and one
// turn of the event loop (ended by a zero-delay timer).
void start_window_once()
{
    QTemporaryDir prefs;
    bench::BenchDialogs dialogs; // every dialog cancelled: a benchmark never meets one
    QMainWindow window;
    KestrinApp app(&window, dialogs,
                   KestrinAppEnvironment{prefs.path(), nullptr, ResourceLocation{}, prefs.path()});
    window.show();
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

// The first run pays for what Qt loads once (style, fonts, platform); it is
// what a user waits for, so it is measured alone, before any warm run.
void BM_StartUpFirstWindowCold(benchmark::State& state)
{
    for (auto _ : state)
        start_window_once();
}
BENCHMARK(BM_StartUpFirstWindowCold)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_StartUpFirstWindowWarm(benchmark::State& state)
{
    for (auto _ : state)
        start_window_once();
}
BENCHMARK(BM_StartUpFirstWindowWarm)->Unit(benchmark::kMillisecond);

// Typing a clip name letter by letter and deleting it again: each step is one
// write of the search text, as a keystroke in the entry makes.
void BM_SearchKeystroke(benchmark::State& state)
{
    LoadedWindow& w = loaded();
    const QString typed = QStringLiteral("sh0120_comp");
    QStringList steps;
    for (qsizetype n = 1; n <= typed.size(); ++n)
        steps << typed.left(n);
    for (qsizetype n = typed.size() - 1; n >= 0; --n)
        steps << typed.left(n);
    qsizetype step = 0;
    for (auto _ : state) {
        w.app->set_search_var(steps[step]);
        settle();
        step = (step + 1) % steps.size();
    }
    w.app->clear_search();
    state.counters["stored_rows"] = double(w.app->all_tree_items.size());
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);

// The filter and the model reset alone, without the list's layout and paint.
void BM_SearchFilterAndReset(benchmark::State& state)
{
    LoadedWindow& w = loaded();
    const QString needles[] = {QStringLiteral("s"), QStringLiteral("skipped"), QString(),
                               QStringLiteral("sh01")};
    std::size_t i = 0;
    for (auto _ : state) {
        w.app->analysis_model->show_rows(filter_rows(w.app->all_tree_items, needles[i % 4]));
        ++i;
    }
    w.app->on_search_changed();
    settle();
    state.counters["stored_rows"] = double(w.app->all_tree_items.size());
}
BENCHMARK(BM_SearchFilterAndReset)->Unit(benchmark::kMillisecond);

// What ticking an export option costs: every row built anew, filtered and shown.
void BM_UpdateAnalysis(benchmark::State& state)
{
    LoadedWindow& w = loaded();
    for (auto _ : state) {
        w.app->keep_unmatched_clips = 1 - w.app->keep_unmatched_clips;
        w.app->update_analysis();
        settle();
    }
    state.counters["stored_rows"] = double(w.app->all_tree_items.size());
}
BENCHMARK(BM_UpdateAnalysis)->Unit(benchmark::kMillisecond);

// The rows alone, as the core builds them, for the share of the rebuild.
void BM_BuildRowsOnly(benchmark::State& state)
{
    LoadedWindow& w = loaded();
    for (auto _ : state) {
        auto rows = build_analysis_rows(w.app->edl_document, w.app->bin_clips, w.app->match_tables,
                                        w.app->export_decisions);
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_BuildRowsOnly)->Unit(benchmark::kMillisecond);

double application_construction_ms = 0;

void BM_ApplicationObject(benchmark::State& state)
{
    // Reported, not measured here: QApplication exists once per process.
    for (auto _ : state)
        benchmark::DoNotOptimize(qApp);
    state.counters["qapplication_ms"] = application_construction_ms;
}
BENCHMARK(BM_ApplicationObject)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QElapsedTimer timer;
    timer.start();
    QApplication application(argc, argv);
    application_construction_ms = double(timer.nsecsElapsed()) / 1e6;
    QApplication::setQuitOnLastWindowClosed(false);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    loaded_window.reset();
    return 0;
}
