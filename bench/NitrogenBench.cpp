// "Berechnen" for a whole farm year (groups 20, 35 and 25 in the farm-year form over two crops per field,
// organic records of the year before) at 1,000, 5,000 and 20,000 fields, on a connection opened as the
// program opens it, against one plain UPDATE of the same crop rows. Every repetition is reported; the
// cost per crop should stay flat from 1,000 to 20,000 fields.
#include "BenchDatabases.h"
#include "BenchMain.h"
#include "requirement/NitrogenRequirement.h"
#include "store/Dialogs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <map>

namespace {
struct Fixture
{
    BenchFolder folder;
    TADOModConnection &c;
    int crops = 0;
    explicit Fixture(int fields) : folder(FarmYearDatabase(fields)), c(folder.open())
    {
        crops = c.ScalarValue(QStringLiteral("SELECT count(*) FROM Anbau WHERE BetriebsNr = 2 AND Jahr = 2024 AND "
                                             "FruchtNr >= 1"))
                    .toInt();
    }
};

Fixture &fixture(int fields)
{
    static std::map<int, std::unique_ptr<Fixture>> fixtures;
    auto &f = fixtures[fields];
    if (!f)
        f = std::make_unique<Fixture>(fields);
    return *f;
}
} // namespace

static void BM_Berechnen(benchmark::State &state)
{
    Fixture &f = fixture(int(state.range(0)));
    double cpu = 0, wall = 0, plainCpu = 0, plainWall = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        double before = ProcessCpuSeconds();
        const NitrogenRequirement::YearResult r = NitrogenRequirement::CalculateYear(f.c, 2, 2024);
        benchmark::DoNotOptimize(r.computed);
        cpu = ProcessCpuSeconds() - before;
        wall = t.nsecsElapsed() / 1e9;
        state.SetIterationTime(wall);
        t.restart();
        before = ProcessCpuSeconds();
        f.c.Execute(QStringLiteral(
            "UPDATE Anbau SET Duengebedarf = IFNULL(Duengebedarf, 0) + 0 WHERE BetriebsNr = 2 AND Jahr = 2024"));
        plainCpu = ProcessCpuSeconds() - before;
        plainWall = t.nsecsElapsed() / 1e9;
    }
    state.counters["crops"] = f.crops;
    state.counters["cpu_s"] = cpu;
    state.counters["cpu_us_per_crop"] = cpu * 1e6 / f.crops;
    state.counters["wall_us_per_crop"] = wall * 1e6 / f.crops;
    state.counters["plain_cpu_s"] = plainCpu;
    state.counters["ratio_cpu"] = plainCpu > 0 ? cpu / plainCpu : 0;
    state.counters["ratio_wall"] = plainWall > 0 ? wall / plainWall : 0;
    state.counters["peak_MB"] = PeakResidentMB();
}
BENCHMARK(BM_Berechnen)->Apply(OnEachFarmSize);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetDialogHandler(std::make_unique<ConsoleDialogHandler>(false));
    return RunBenchmarks(argc, argv);
}
