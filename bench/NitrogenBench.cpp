// "Berechnen" for a whole farm year (groups 20, 35 and 25 in the farm-year form over two crops per field,
// organic records of the year before) at 1,000, 5,000 and 20,000 fields, on a connection opened as the
// program opens it, against one plain UPDATE of the same crop rows. Every repetition is reported; the
// cost per crop should stay flat from 1,000 to 20,000 fields.
//
// Each repetition runs in a process of its own (opening the database, calculating the year once, then
// the plain UPDATE), so that its peak memory is that of one program working on one file of that size
// and not of all sizes measured before it.
#include "BenchDatabases.h"
#include "BenchMain.h"
#include "requirement/NitrogenRequirement.h"
#include "store/Dialogs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

namespace {
struct Run
{
    bool ok = false;
    int crops = 0;
    double cpu = 0, wall = 0, plainCpu = 0, plainWall = 0, peakMB = 0;
};

// Opens a copy of the database of `fields` fields, calculates its year and then runs the plain UPDATE.
Run measure(const QString &database)
{
    Run run;
    BenchFolder folder(database);
    TADOModConnection &c = folder.open();
    run.crops = c.ScalarValue(QStringLiteral("SELECT count(*) FROM Anbau WHERE BetriebsNr = 2 AND Jahr = 2024 AND "
                                             "FruchtNr >= 1"))
                    .toInt();
    QElapsedTimer t;
    t.start();
    double before = ProcessCpuSeconds();
    const NitrogenRequirement::YearResult r = NitrogenRequirement::CalculateYear(c, 2, 2024);
    benchmark::DoNotOptimize(r.computed);
    run.cpu = ProcessCpuSeconds() - before;
    run.wall = t.nsecsElapsed() / 1e9;
    t.restart();
    before = ProcessCpuSeconds();
    c.Execute(QStringLiteral(
        "UPDATE Anbau SET Duengebedarf = IFNULL(Duengebedarf, 0) + 0 WHERE BetriebsNr = 2 AND Jahr = 2024"));
    run.plainCpu = ProcessCpuSeconds() - before;
    run.plainWall = t.nsecsElapsed() / 1e9;
    run.peakMB = PeakResidentMB();
    run.ok = r.computed > 0;
    c.Close();
    return run;
}

} // namespace

static void BM_Berechnen(benchmark::State &state)
{
    // Generated (or found in the cache) before any child starts, so that no child builds it.
    const QString database = FarmYearDatabase(int(state.range(0)));
    Run run;
    for (auto _ : state) {
        run = InChild<Run>([&] { return measure(database); });
        if (!run.ok) {
            state.SkipWithError("the calculation failed");
            return;
        }
        state.SetIterationTime(run.wall);
    }
    state.counters["crops"] = run.crops;
    state.counters["cpu_s"] = run.cpu;
    state.counters["cpu_us_per_crop"] = run.cpu * 1e6 / run.crops;
    state.counters["wall_us_per_crop"] = run.wall * 1e6 / run.crops;
    state.counters["plain_cpu_s"] = run.plainCpu;
    state.counters["ratio_cpu"] = run.plainCpu > 0 ? run.cpu / run.plainCpu : 0;
    state.counters["ratio_wall"] = run.plainWall > 0 ? run.wall / run.plainWall : 0;
    // Peak resident memory of the process that opened the file and calculated the year.
    state.counters["peak_MB"] = run.peakMB;
}
BENCHMARK(BM_Berechnen)->Apply(OnEachFarmSize);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetDialogHandler(std::make_unique<ConsoleDialogHandler>(false));
    return RunBenchmarks(argc, argv);
}
