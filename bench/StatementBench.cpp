// The farm nutrient statement of a busy farm year (1,000 fields, 10,000 records), against one aggregate query
// over the same records, and the record query of the reports on the same year.
#include "DatabaseSettings.h"
#include "NutrientStatement.h"
#include "RecordQueries.h"
#include "Schema.h"
#include "TADOModConnection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
constexpr int kFields = 1000;
constexpr int kRecords = 10000;

struct Farm
{
    QTemporaryDir dir;
    TADOModConnection c;
    Farm()
    {
        c.setDatenbankName(dir.filePath(QStringLiteral("statement.mdb")));
        c.setPWD(DatabasePassword());
        c.setExclusive(true);
        c.OpenNew();
        Schema::CreateFullSchema(c);
        c.Execute(QStringLiteral("INSERT INTO Betriebe (ID, Betriebsname) VALUES (2, 'Hof Süd')"));
        c.Execute(QStringLiteral("INSERT INTO DuengeJahr (BetriebsNr, Duengejahr, Betriebsgroesse, Flaeche170kg) "
                                 "VALUES (2, 2024, 5000, 5000)"));
        TransactionScope tx(c);
        for (int p = 1; p <= kFields; ++p) {
            c.Execute(QStringLiteral("INSERT INTO Schlag (BetriebsNr, Jahr, Parzelle, SchlagName, Groesse, "
                                     "BewirtschaftungsAuflagen, HD_DNG, HD_DNG_RG, P_DuengeBedarf, P2O5_DuengeBedarf, "
                                     "Kultur_ID) VALUES (2, 2024, %1, 'Schlag %1', %2, %3, 30, 20, 10, 22.9, %1)")
                          .arg(p)
                          .arg(1 + p % 9)
                          .arg(p % 4 == 0 ? 2 : 1));
            c.Execute(QStringLiteral("INSERT INTO Anbau (ID, BetriebsNr, Jahr, Parzelle, FruchtNr, HauptfruchtNummer, "
                                     "Kultur, Duengebedarf) VALUES (%1, 2, 2024, %1, 1, 224101, 'Winterweizen', 180)")
                          .arg(p));
        }
        // Every kind of input; a tenth lies in the following January, some carry no date.
        for (int i = 0; i < kRecords; ++i) {
            const int p = 1 + i % kFields;
            const int kategorie = 1 + i % 5;
            const QString date = i % 10 == 9 ? QStringLiteral("'2025-01-15 00:00:00'")
                                 : i % 97 == 0
                                     ? QStringLiteral("NULL")
                                     : QStringLiteral("'2024-%1-10 00:00:00'").arg(1 + i % 12, 2, 10, QLatin1Char('0'));
            c.Execute(QStringLiteral("INSERT INTO Dung (BetriebsNr, Jahr, Parzelle, ProbenID, Datum, Kategorie, "
                                     "TaVerfNr, DngGrpNummer, Menge, NT, NH4N, P, Nges, Nverf, Pges) VALUES "
                                     "(2, 2024, %1, %1, %2, %3, %4, %5, 10, 4, 2, 1, 40, 20, 10)")
                          .arg(p)
                          .arg(kategorie == 3 ? QStringLiteral("NULL") : date)
                          .arg(kategorie)
                          .arg(1 + i % 26)
                          .arg(1 + i % 6));
        }
        tx.commit();
    }
};

Farm &farm()
{
    static Farm f;
    return f;
}

double aggregate(TADOModConnection &c)
{
    return c
        .ScalarValue(QStringLiteral("SELECT total(Nges * Flaeche) FROM DungMitFlaeche WHERE BetriebsNr = 2 AND "
                                    "Datum >= '2024-01-01' AND Datum < '2025-01-01'"))
        .toDouble();
}
} // namespace

// Target: below 200 ms. The counter "ratio" compares it with one aggregate query over the same records.
static void BM_Statement(benchmark::State &state)
{
    TADOModConnection &c = farm().c;
    const auto scope = NutrientStatement::Scope(state.range(0));
    double statementNs = 0, aggregateNs = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        benchmark::DoNotOptimize(NutrientStatement::ComputeStatement(c, 2, 2024, scope).NSumme);
        statementNs += double(t.nsecsElapsed());
        state.PauseTiming();
        t.restart();
        benchmark::DoNotOptimize(aggregate(c));
        aggregateNs += double(t.nsecsElapsed());
        state.ResumeTiming();
    }
    state.counters["aggregate_ms"] = aggregateNs / 1e6 / double(state.iterations());
    state.counters["ratio"] = aggregateNs > 0 ? statementNs / aggregateNs : 0;
}
BENCHMARK(BM_Statement)
    ->Arg(int(NutrientStatement::Scope::Gesamtbetrieb))
    ->Arg(int(NutrientStatement::Scope::Nitratgebiet))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

static void BM_SingleAggregateQuery(benchmark::State &state)
{
    TADOModConnection &c = farm().c;
    for (auto _ : state)
        benchmark::DoNotOptimize(aggregate(c));
}
BENCHMARK(BM_SingleAggregateQuery)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_FieldRecordQuery(benchmark::State &state)
{
    TADOModConnection &c = farm().c;
    for (auto _ : state)
        benchmark::DoNotOptimize(RecordQueries::FieldRecords(c, 2, 2024).size());
}
BENCHMARK(BM_FieldRecordQuery)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
