// Dataset figures: open and walk 5,000 rows, post 1,000 single edits.
#include "BenchMain.h"
#include "store/DatabaseSettings.h"
#include "store/RegionalSettings.h"
#include "store/Schema.h"
#include "store/TADODataSetMod.h"
#include "store/TADOModConnection.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
// Builds, once, a new exclusive database in a temporary folder with the full schema and 5,000 rows
// in S_Orte.
struct Fixture
{
    QTemporaryDir dir;
    TADOModConnection connection;
    Fixture()
    {
        connection.setDatenbankName(dir.filePath(QStringLiteral("bench.mdb")));
        connection.setPWD(DatabasePassword());
        connection.setExclusive(true);
        connection.OpenNew();
        Schema::CreateFullSchema(connection);
        // The 5,000 inserts run in one transaction that is committed at the end. OrtsNr = 12000 +
        // i / 4 gives four rows per number (i = 5 gives 12001), while OrtsteilNr = 12000000 + i is
        // unique.
        TransactionScope tx(connection);
        for (int i = 0; i < 5000; ++i)
            connection.Execute(
                QStringLiteral("insert into S_Orte (BLCODE, ORT, ORTSTEIL, OrtsNr, OrtsteilNr, PLZ, Kreis) "
                               "values (12, :o, :t, :n, :nt, '14806', 'Potsdam-Mittelmark')"),
                {{QStringLiteral(":o"), QStringLiteral("Ort %1").arg(i)},
                 {QStringLiteral(":t"), QStringLiteral("Ortsteil %1").arg(i)},
                 {QStringLiteral(":n"), 12000 + i / 4},
                 {QStringLiteral(":nt"), 12000000 + i}});
        tx.commit();
    }
};

// A function-local static, built by whichever benchmark calls it first; both benchmarks then share
// its connection and its rows.
Fixture &fixture()
{
    static Fixture f;
    return f;
}
} // namespace

static void BM_OpenAndWalk5000(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        // A new dataset in each run puts the opening of the query into the measured time.
        TADODataSetMod ds(&f.connection);
        ds.OpenSQL(QStringLiteral("select * from S_Orte order by OrtsteilNr"));
        double sum = 0;
        ds.First();
        while (!ds.Eof()) {
            // Looking up the field by name on every row is part of what is measured.
            sum += ds.FieldByName(QStringLiteral("OrtsteilNr"))->AsFloat();
            ds.Next();
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_OpenAndWalk5000)->Unit(benchmark::kMillisecond);

static void BM_Post1000Edits(benchmark::State &state)
{
    Fixture &f = fixture();
    // The dataset is opened once, outside the loop, on the first 1,000 rows in OrtsteilNr order.
    TADODataSetMod ds(&f.connection);
    ds.OpenSQL(QStringLiteral("select * from S_Orte order by OrtsteilNr limit 1000"));
    int round = 0;
    for (auto _ : state) {
        // With round % 100, the value written changes from one run to the next (99 is followed by
        // 0), so every Post stores a changed value.
        ++round;
        ds.First();
        while (!ds.Eof()) {
            ds.Edit();
            ds.FieldByName(QStringLiteral("BKR"))->setAsInteger(round % 100);
            ds.Post();
            ds.Next();
        }
    }
}
BENCHMARK(BM_Post1000Edits)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    InstallGermanFormats();
    return RunBenchmarks(argc, argv);
}
