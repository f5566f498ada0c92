// The window's own imports, offscreen, beside the same steps as
// kestrin-conform takes them: the generated 100,000-event EDL imported
// through the window's workflow (scripted open dialog, the read, the rows,
// the list), then the 100,000-row bin (read, matching, the rows, the list);
// the repaint of the list holding very long clip names; and the context
// menu of every row.
//
//   build/bench/bench_window_gui --benchmark_filter=Import
//   build/bench/bench_window_gui --benchmark_filter=Repaint
//   build/bench/bench_window_gui --benchmark_filter=RowMenu

#include "analysis/analysis_model.h"
#include "analysis/analysis_rows.h"
#include "app/kestrin_app.h"
#include "support/bench_dialogs.h"
#include "conform/conform.h"
#include "support/bin_generator.h"
#include "support/edl_generator.h"
#include "versioning/matching.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <stdexcept>

using namespace kestrin;

namespace {

constexpr std::size_t EVENTS = 100'000;
constexpr std::size_t BIN_ROWS = 100'000;

/// The generated inputs on disk, made once.
struct Inputs {
    bench::ScratchFile edl{QStringLiteral("cut.edl"), bench::generate_edl(EVENTS, 11)};
    bench::ScratchFile bin{QStringLiteral("bin.txt"), bench::generate_bin(BIN_ROWS, 42)};
};

const Inputs& inputs()
{
    static const Inputs made;
    return made;
}

/// A shown main window of its own, over a temporary preferences folder.
struct Window {
    QTemporaryDir prefs;
    bench::BenchDialogs dialogs;
    QMainWindow window;
    KestrinApp* app;

    // The recent list goes beside the preferences, not into the user's own.
    Window()
        : app(new KestrinApp(&window, dialogs,
                             KestrinAppEnvironment{prefs.path(), nullptr, ResourceLocation{}, prefs.path()}))
    {
        dialogs.paths_expected = true;
        dialogs.yes_no_answer = true;
        window.show();
        QApplication::processEvents();
    }

    void import_edl()
    {
        dialogs.paths.push_back(inputs().edl.path());
        app->select_edl_file();
        QApplication::processEvents(); // the list lays out and paints
    }

    void import_bin()
    {
        dialogs.paths.push_back(inputs().bin.path());
        app->select_bin_file();
        QApplication::processEvents();
    }
};

// ---- The window's imports ------------------------------------------------------------

void BM_WindowImportEdl(benchmark::State& state)
{
    inputs();
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<Window>();
        state.ResumeTiming();
        window->import_edl();
        state.PauseTiming();
        state.counters["rows"] = double(window->app->all_tree_items.size());
        window.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WindowImportEdl)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WindowImportBinAfterEdl(benchmark::State& state)
{
    inputs();
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<Window>();
        window->import_edl();
        state.ResumeTiming();
        window->import_bin();
        state.PauseTiming();
        state.counters["rows"] = double(window->app->all_tree_items.size());
        window.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WindowImportBinAfterEdl)->Unit(benchmark::kMillisecond)->UseRealTime();

// The list's context menu over every row selected (Ctrl+A, then a right
// click): the clip names, the names the export writes and the rows' texts
// of all of them, made once when the menu opens, then "Copy Row".
void BM_WindowRowMenuOfEveryRow(benchmark::State& state)
{
    inputs();
    Window window;
    window.import_edl();
    window.import_bin();
    window.app->analysis_tree->selectAll();
    for (auto _ : state) {
        QMenu* menu = window.app->open_row_menu(QPoint(5, 5));
        menu->findChild<QAction*>(QStringLiteral("copy_row_action"))->trigger();
        state.PauseTiming();
        menu->close();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(window.app->all_tree_items.size());
}
BENCHMARK(BM_WindowRowMenuOfEveryRow)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- The same steps as kestrin-conform takes them ----------------------------------------

// The same imports as a user's first ones in a session: each in a process
// of its own, with no memory left over from an earlier iteration. This
// program is started anew for each (forking it would not do: the child would
// lack the threads Qt's painting waits on), imports and prints how long the
// import took. Set beside the fresh-process steps of the conform benchmark.
constexpr char IMPORT_ONCE[] = "--import-once=";

using Clock = std::chrono::steady_clock;

/// Runs this program to import the EDL, and then the bin when @p with_bin,
/// in a window of its own; the milliseconds of the last import.
double _import_in_fresh_process(bool with_bin)
{
    QProcess run;
    run.start(QCoreApplication::applicationFilePath(),
              {QString::fromLatin1(IMPORT_ONCE) + (with_bin ? QStringLiteral("bin") : QStringLiteral("edl")), inputs().edl.path(),
               inputs().bin.path()});
    if (!run.waitForFinished(-1) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0)
        throw std::runtime_error("the import in a fresh process failed: " + run.readAllStandardError().toStdString());
    bool number = false;
    const double ms = run.readAllStandardOutput().trimmed().toDouble(&number);
    if (!number)
        throw std::runtime_error("the import in a fresh process printed no time");
    return ms;
}

/// The child's side: @p what is "edl" or "bin" (after the EDL).
int _import_once(QStringView what, const QString& edl, const QString& bin)
{
    Window window;
    window.dialogs.paths = {edl, bin};
    if (what == u"bin")
        window.app->select_edl_file();
    QApplication::processEvents();
    const Clock::time_point start = Clock::now();
    if (what == u"bin")
        window.app->select_bin_file();
    else
        window.app->select_edl_file();
    QApplication::processEvents(); // the list lays out and paints
    std::printf("%.3f\n", std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    return 0;
}

void BM_WindowImportEdlFresh(benchmark::State& state)
{
    inputs();
    for (auto _ : state)
        state.SetIterationTime(_import_in_fresh_process(false) / 1000.0);
}
BENCHMARK(BM_WindowImportEdlFresh)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_WindowImportBinAfterEdlFresh(benchmark::State& state)
{
    inputs();
    for (auto _ : state)
        state.SetIterationTime(_import_in_fresh_process(true) / 1000.0);
}
BENCHMARK(BM_WindowImportBinAfterEdlFresh)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_CommandReadEdl(benchmark::State& state)
{
    inputs();
    for (auto _ : state) {
        EdlImport edl = read_edl(inputs().edl.path());
        benchmark::DoNotOptimize(edl.document.events.data());
    }
}
BENCHMARK(BM_CommandReadEdl)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CommandReadBinAndMatch(benchmark::State& state)
{
    const EdlDocument document = read_edl(inputs().edl.path()).document;
    for (auto _ : state) {
        const BinIndex bin = read_bin(inputs().bin.path());
        std::optional<MatchTables> tables = perform_matching(document.events, bin);
        benchmark::DoNotOptimize(tables);
    }
}
BENCHMARK(BM_CommandReadBinAndMatch)->Unit(benchmark::kMillisecond)->UseRealTime();

// The command's analysis output builds the same rows the window shows.
void BM_CommandReadBinMatchAndRows(benchmark::State& state)
{
    const EdlDocument document = read_edl(inputs().edl.path()).document;
    for (auto _ : state) {
        const BinIndex bin = read_bin(inputs().bin.path());
        const MatchTables tables = *perform_matching(document.events, bin);
        auto rows = build_analysis_rows(document, bin, tables, decide_events(document, tables, ExportOptions{}));
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_CommandReadBinMatchAndRows)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- Very long clip names ------------------------------------------------------------------

/// A shown list whose rows hold @p count names of @p length characters each,
/// among ordinary ones.
struct LongNames {
    std::vector<AnalysisRow> rows;
    AnalysisModel model{rows};
    QTreeView view;

    LongNames(int count, qsizetype length)
    {
        for (int i = 0; i < 40; ++i) {
            AnalysisRow row;
            row.clip_name = i % 8 == 0 && i / 8 < count ? QString(length, QChar(u'A' + i % 26))
                                                         : QStringLiteral("SH%1_COMP (no new version: will be skipped)").arg(i);
            row.edl_version = QStringLiteral("V001");
            rows.push_back(row);
        }
        view.setModel(&model);
        view.setUniformRowHeights(true);
        view.resize(650, 400);
        std::vector<std::size_t> all(rows.size());
        for (std::size_t i = 0; i < all.size(); ++i)
            all[i] = i;
        model.show_rows(all);
        view.show();
        QApplication::processEvents();
    }
};

// A click in the list repaints it: the whole viewport is drawn again.
void BM_RepaintWithLongNames(benchmark::State& state)
{
    LongNames list(int(state.range(0)), qsizetype(state.range(1)));
    for (auto _ : state)
        list.view.viewport()->repaint();
    state.counters["names"] = double(state.range(0));
    state.counters["characters"] = double(state.range(1));
}
BENCHMARK(BM_RepaintWithLongNames)
    ->Args({1, 20'000'000})
    ->Args({5, 2'000'000})
    ->Args({0, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    if (argc == 4 && std::strncmp(argv[1], IMPORT_ONCE, sizeof IMPORT_ONCE - 1) == 0) {
        try {
            return _import_once(QString::fromLocal8Bit(argv[1] + sizeof IMPORT_ONCE - 1), QString::fromLocal8Bit(argv[2]),
                                QString::fromLocal8Bit(argv[3]));
        } catch (const std::exception& failure) {
            std::fprintf(stderr, "%s\n", failure.what());
            return 1;
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
