// The farm nutrient statement of a busy farm year (ten records per field) at 1,000, 5,000 and 20,000 fields,
// on a connection opened as the program opens it, against one aggregate query over the same records, and
// the record query of the reports on the same year. The file also holds the year before. Every
// repetition is one run of each and is reported.
#include "BenchDatabases.h"
#include "BenchMain.h"
#include "records/NutrientStatement.h"
#include "records/RecordQueries.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <map>

namespace {
// The records the statement sums: the farm's records dated in the calendar year and its legume records of
// the crop year that are not, each with the area of its field, read through the same indexes.
const char *const kCountedRecords =
    "SELECT Nges, Flaeche FROM DungMitFlaeche WHERE BetriebsNr = 2 AND Datum >= '2024-01-01' AND "
    "Datum < '2025-01-01' UNION ALL SELECT Nges, Flaeche FROM DungMitFlaeche WHERE BetriebsNr = 2 AND "
    "Jahr = 2024 AND Kategorie = 3 AND NOT IFNULL(Datum >= '2024-01-01' AND Datum < '2025-01-01', 0)";

double aggregate(TADOModConnection &c)
{
    return c.ScalarValue(QStringLiteral("SELECT total(Nges * Flaeche) FROM (%1)").arg(QLatin1String(kCountedRecords)))
        .toDouble();
}

// The dated records only, the comparison of earlier measurements (it leaves out the legume records).
double datedAggregate(TADOModConnection &c)
{
    return c
        .ScalarValue(QStringLiteral("SELECT total(Nges * Flaeche) FROM DungMitFlaeche WHERE BetriebsNr = 2 AND "
                                    "Datum >= '2024-01-01' AND Datum < '2025-01-01'"))
        .toDouble();
}

struct Farm
{
    BenchFolder folder;
    TADOModConnection &c;
    int records = 0;     // the records the statement sums
    int yearRecords = 0; // the records of the crop year
    explicit Farm(int fields) : folder(FarmYearDatabase(fields)), c(folder.open())
    {
        yearRecords =
            c.ScalarValue(QStringLiteral("SELECT count(*) FROM Dung WHERE BetriebsNr = 2 AND Jahr = 2024")).toInt();
        records =
            c.ScalarValue(QStringLiteral("SELECT count(*) FROM (%1)").arg(QLatin1String(kCountedRecords))).toInt();
        // Both sides find the pages in the cache from the first measured run on.
        NutrientStatement::ComputeStatement(c, 2, 2024, NutrientStatement::Scope::Gesamtbetrieb);
        aggregate(c);
        datedAggregate(c);
    }
};

std::map<int, std::unique_ptr<Farm>> &farms()
{
    static std::map<int, std::unique_ptr<Farm>> farms;
    return farms;
}

Farm &farm(int fields)
{
    auto &f = farms()[fields];
    if (!f)
        f = std::make_unique<Farm>(fields);
    return *f;
}

struct Timing
{
    double wall = 0, cpu = 0;
};

template <typename Work> Timing timed(Work work)
{
    QElapsedTimer t;
    t.start();
    const double before = ProcessCpuSeconds();
    work();
    return {t.nsecsElapsed() / 1e9, ProcessCpuSeconds() - before};
}
} // namespace

// The counters "ratio_wall" and "ratio_cpu" compare the statement with one aggregate query over the same
// records (target: 2 at most); "ratio_dated_only" with the sum of the dated records alone.
static void BM_Statement(benchmark::State &state)
{
    Farm &f = farm(int(state.range(0)));
    const auto scope = NutrientStatement::Scope(state.range(1));
    // The order of the two alternates between repetitions, so that neither always runs after the other.
    static int run = 0;
    const bool statementFirst = run++ % 2 == 0;
    Timing statement, same, dated;
    for (auto _ : state) {
        auto runStatement = [&] {
            statement =
                timed([&] { benchmark::DoNotOptimize(NutrientStatement::ComputeStatement(f.c, 2, 2024, scope)); });
        };
        if (statementFirst)
            runStatement();
        same = timed([&] { benchmark::DoNotOptimize(aggregate(f.c)); });
        dated = timed([&] { benchmark::DoNotOptimize(datedAggregate(f.c)); });
        if (!statementFirst)
            runStatement();
        state.SetIterationTime(statement.wall);
    }
    state.counters["records"] = f.records;
    state.counters["cpu_us_per_record"] = statement.cpu * 1e6 / f.records;
    state.counters["aggregate_ms"] = same.wall * 1e3;
    state.counters["ratio_wall"] = same.wall > 0 ? statement.wall / same.wall : 0;
    state.counters["ratio_cpu"] = same.cpu > 0 ? statement.cpu / same.cpu : 0;
    state.counters["ratio_dated_only"] = dated.wall > 0 ? statement.wall / dated.wall : 0;
}
BENCHMARK(BM_Statement)
    ->ArgsProduct({{1000, 5000, 20000},
                   {int(NutrientStatement::Scope::Gesamtbetrieb), int(NutrientStatement::Scope::Nitratgebiet)}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(8);

static void BM_FieldRecordQuery(benchmark::State &state)
{
    Farm &f = farm(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(RecordQueries::FieldRecords(f.c, 2, 2024).size());
    state.counters["records"] = f.yearRecords;
    state.counters["us_per_record"] = benchmark::Counter(
        double(f.yearRecords), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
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
    const int result = RunBenchmarks(argc, argv);
    // The connections close while the program still runs, not among the static objects at its end.
    farms().clear();
    return result;
}
