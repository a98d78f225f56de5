// Creating a new database with all reference data, against a plain bulk load of the same rows,
// and the per-farm master data of one new farm.
#include "DatabaseSettings.h"
#include "DatabaseSetup.h"
#include "FarmMasterData.h"
#include "ReferenceData.h"
#include "RegionalSettings.h"
#include "Schema.h"
#include "ScriptedDialogs.h"
#include "TADOModConnection.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

static void BM_CreateNewDatabase(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Nivaro2021.mdb"));
    for (auto _ : state)
        DatabaseSetup::CreateNewDatabase(file);
}
BENCHMARK(BM_CreateNewDatabase)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The same reference rows into an empty encrypted database: one table per file, plain inserts,
// one transaction.
static void BM_BulkLoadSameRows(benchmark::State &state)
{
    QTemporaryDir dir;
    std::vector<ReferenceTable> tables;
    for (const QString &name : ReferenceTableNames())
        tables.push_back(LoadReferenceTable(name));
    int n = 0;
    for (auto _ : state) {
        const QString file = dir.filePath(QStringLiteral("bulk%1.mdb").arg(n++));
        TADOModConnection c;
        c.setDatenbankName(file);
        c.setPWD(DatabasePassword());
        c.setExclusive(true);
        c.OpenNew();
        TransactionScope tx(c);
        for (const ReferenceTable &t : tables) {
            QStringList cols = t.columns;
            cols.removeAll(QStringLiteral("_Quelle"));
            c.Execute(QStringLiteral("CREATE TABLE %1 (%2)").arg(t.name, cols.join(QStringLiteral(", "))));
            QStringList marks;
            for (int i = 0; i < cols.size(); ++i)
                marks << QStringLiteral("?");
            SqlStatement insert(c.handle(), QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(t.name, marks.join(QStringLiteral(", "))));
            for (const QStringList &row : t.rows) {
                SqlParams params;
                for (int i = 0; i < cols.size(); ++i)
                    params.push_back({QString(), row[i]});
                insert.reset();
                insert.bind(params);
                insert.step();
            }
        }
        tx.commit();
        c.Close();
        QFile::remove(file);
    }
}
BENCHMARK(BM_BulkLoadSameRows)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

static void BM_SyncFarmMasterDataNewFarm(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Nivaro2021.mdb"));
    DatabaseSetup::CreateNewDatabase(file);
    TADOModConnection c;
    c.setDatenbankName(file);
    c.setPWD(DatabasePassword());
    c.setExclusive(true);
    c.Open();
    int farm = 2;
    for (auto _ : state) {
        c.Execute(QStringLiteral("INSERT INTO Betriebe (ID, Betriebsname) VALUES (%1, 'Hof')").arg(farm));
        FarmMasterData::SyncFarmMasterData(c, farm++);
    }
}
BENCHMARK(BM_SyncFarmMasterDataNewFarm)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    InstallGermanFormats();
    ScriptedDialogsGuard dialogs;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
