// Start-up to the ready main window (offscreen): the first start in an empty folder, and a later start
// (after a clean close) on a new database and on databases with 1,000 and 20,000 fields. Each measured
// start is paired with the start of an empty Qt main window in the same iteration, and the counter
// "ratio" relates the two (target: 2 at most, on every size alike). Every window is the first of its
// process (a child of the benchmark, which itself shows none), so that both pay what a program start
// pays for its first window. Every repetition is reported.
#include "BenchDatabases.h"
#include "BenchMain.h"
#include "ScriptedDialogs.h"
#include "shell/Startup.h"
#include "shell/ui/TMainForm.h"
#include "store/RegionalSettings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <functional>

namespace {
// Wall time and processor time of one start (negative when it failed).
struct Start
{
    double wall = -1, cpu = -1;
};

// Seconds from creating the window to its first drawn frame; the window closes afterwards, untimed.
Start emptyMainWindow()
{
    const double cpu = ProcessCpuSeconds();
    QElapsedTimer t;
    t.start();
    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("Nivaro"), &window));
    window.resize(1008, 768);
    window.show();
    QApplication::processEvents();
    return Start{t.nsecsElapsed() / 1e9, ProcessCpuSeconds() - cpu};
}

// The same for the program's main window with its start-up; closing (stamp, backup) is not timed.
Start programStart(const ProgramFolder &folder)
{
    const double cpu = ProcessCpuSeconds();
    QElapsedTimer t;
    t.start();
    auto form = std::make_unique<TMainForm>(folder);
    form->setDisclaimerHook([](TADOModConnection &c) { AcceptDisclaimer(c); });
    form->show();
    if (!form->StartUp())
        throw std::runtime_error("start-up failed");
    QApplication::processEvents();
    const Start start{t.nsecsElapsed() / 1e9, ProcessCpuSeconds() - cpu};
    form.reset();
    return start;
}

void laterStart(benchmark::State &state, const QString &database)
{
    BenchFolder f(database);
    InChild<Start>([&] { return programStart(f.folder); }); // accepts the disclaimer and closes cleanly
    Start program, empty;
    for (auto _ : state) {
        empty = InChild<Start>(emptyMainWindow);
        program = InChild<Start>([&] { return programStart(f.folder); });
        if (empty.wall < 0 || program.wall < 0) {
            state.SkipWithError("start-up failed");
            return;
        }
        state.SetIterationTime(program.wall);
    }
    state.counters["empty_window_ms"] = empty.wall * 1e3;
    state.counters["ratio"] = empty.wall > 0 ? program.wall / empty.wall : 0;
    state.counters["cpu_ms"] = program.cpu * 1e3;
    state.counters["empty_window_cpu_ms"] = empty.cpu * 1e3;
    state.counters["ratio_cpu"] = empty.cpu > 0 ? program.cpu / empty.cpu : 0;
}
} // namespace

static void BM_FirstStartInEmptyFolder(benchmark::State &state)
{
    // Creating and removing the empty folder is part of each measured run (a few milliseconds at most).
    for (auto _ : state) {
        QTemporaryDir dir;
        state.SetIterationTime(InChild<Start>([&] { return programStart(ProgramFolder{dir.path()}); }).wall);
    }
}
BENCHMARK(BM_FirstStartInEmptyFolder)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

static void BM_LaterStartNewDatabase(benchmark::State &state)
{
    laterStart(state, NewDatabaseFile());
}
BENCHMARK(BM_LaterStartNewDatabase)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

static void BM_LaterStartFields(benchmark::State &state)
{
    laterStart(state, FarmYearDatabase(int(state.range(0))));
}
BENCHMARK(BM_LaterStartFields)
    ->Arg(1000)
    ->Arg(20000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InstallGermanFormats();
    ScriptedDialogsGuard dialogs;
    return RunBenchmarks(argc, argv);
}
