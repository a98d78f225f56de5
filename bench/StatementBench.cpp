// The farm nutrient statement of a busy farm year (ten records per field) at 1,000, 5,000 and 20,000 fields,
// on a connection opened as the program opens it, against one aggregate query over the same records, and
// the record query of the reports on the same year. The file also holds the year before. Every
// repetition is reported.
#include "BenchDatabases.h"
#include "BenchMain.h"
#include "records/NutrientStatement.h"
#include "records/RecordQueries.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <map>

namespace {
struct Farm
{
    BenchFolder folder;
    TADOModConnection &c;
    int records = 0;
    explicit Farm(int fields) : folder(FarmYearDatabase(fields)), c(folder.open())
    {
        records =
            c.ScalarValue(QStringLiteral("SELECT count(*) FROM Dung WHERE BetriebsNr = 2 AND Jahr = 2024")).toInt();
    }
};

Farm &farm(int fields)
{
    static std::map<int, std::unique_ptr<Farm>> farms;
    auto &f = farms[fields];
    if (!f)
        f = std::make_unique<Farm>(fields);
    return *f;
}

double aggregate(TADOModConnection &c)
{
    return c
        .ScalarValue(QStringLiteral("SELECT total(Nges * Flaeche) FROM DungMitFlaeche WHERE BetriebsNr = 2 AND "
                                    "Datum >= '2024-01-01' AND Datum < '2025-01-01'"))
        .toDouble();
}
} // namespace

// The counter "ratio" compares the statement with one aggregate query over the same records (target: 2 at most).
static void BM_Statement(benchmark::State &state)
{
    Farm &f = farm(int(state.range(0)));
    const auto scope = NutrientStatement::Scope(state.range(1));
    double statementCpu = 0, aggregateCpu = 0, statementWall = 0, aggregateWall = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        double before = ProcessCpuSeconds();
        benchmark::DoNotOptimize(NutrientStatement::ComputeStatement(f.c, 2, 2024, scope).NSumme);
        statementCpu = ProcessCpuSeconds() - before;
        statementWall = t.nsecsElapsed() / 1e9;
        state.SetIterationTime(statementWall);
        t.restart();
        before = ProcessCpuSeconds();
        benchmark::DoNotOptimize(aggregate(f.c));
        aggregateCpu = ProcessCpuSeconds() - before;
        aggregateWall = t.nsecsElapsed() / 1e9;
    }
    state.counters["records"] = f.records;
    state.counters["cpu_us_per_record"] = statementCpu * 1e6 / f.records;
    state.counters["aggregate_ms"] = aggregateWall * 1e3;
    state.counters["ratio_wall"] = aggregateWall > 0 ? statementWall / aggregateWall : 0;
    state.counters["ratio_cpu"] = aggregateCpu > 0 ? statementCpu / aggregateCpu : 0;
}
BENCHMARK(BM_Statement)
    ->ArgsProduct({{1000, 5000, 20000},
                   {int(NutrientStatement::Scope::Gesamtbetrieb), int(NutrientStatement::Scope::Nitratgebiet)}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(3);

static void BM_FieldRecordQuery(benchmark::State &state)
{
    Farm &f = farm(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(RecordQueries::FieldRecords(f.c, 2, 2024).size());
    state.counters["records"] = f.records;
    state.counters["us_per_record"] = benchmark::Counter(
        double(f.records), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FieldRecordQuery)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(3);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
