// Creating a new database with all reference data, against a plain bulk load of the same rows into the
// same tables, and the per-farm master data of one new farm.
#include "BenchMain.h"
#include "ScriptedDialogs.h"
#include "masterdata/FarmMasterData.h"
#include "setup/DatabaseSetup.h"
#include "store/DatabaseSettings.h"
#include "store/ReferenceData.h"
#include "store/RegionalSettings.h"
#include "store/Schema.h"
#include "store/TADOModConnection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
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
BENCHMARK(BM_CreateNewDatabase)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

namespace {
// A cell of a reference file as the typed column takes it: empty and NULL as null, numbers as numbers.
QVariant cellValue(const QString &cell)
{
    if (cell.isEmpty() || cell == QLatin1String("NULL"))
        return QVariant();
    bool ok = false;
    const qlonglong whole = cell.toLongLong(&ok);
    if (ok)
        return whole;
    const double number = cell.toDouble(&ok);
    return ok ? QVariant(number) : QVariant(cell);
}
} // namespace

// Like for like: the same typed tables (the program's table definitions with their checks) and the same
// reference rows, read from the shipped files, into an empty encrypted database through one connection
// (one key derivation, as the creation), plain inserts in one transaction, no other work. The counter
// "per_creation" relates it to the creation measured just before in the same iteration.
static void BM_BulkLoadSameRows(benchmark::State &state)
{
    QTemporaryDir dir;
    int n = 0;
    double ratio = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString created = dir.filePath(QStringLiteral("neu%1.mdb").arg(n));
        QElapsedTimer t;
        t.start();
        DatabaseSetup::CreateNewDatabase(created);
        const double creation = t.nsecsElapsed() / 1e9;
        QFile::remove(created);
        state.ResumeTiming();
        t.restart();
        const QString file = dir.filePath(QStringLiteral("bulk%1.mdb").arg(n++));
        TADOModConnection c;
        c.setDatenbankName(file);
        c.setPWD(DatabasePassword());
        c.setExclusive(true);
        c.OpenNew();
        TransactionScope tx(c);
        for (const TableDef &def : Schema::Tables())
            c.Execute(Schema::CreateTableSql(def));
        Schema::InsertReferenceFarm(c); // the farm the reference rows belong to
        for (const QString &name : ReferenceTableNames()) {
            const ReferenceTable ref = LoadReferenceTable(name);
            const TableDef *def = Schema::FindTable(ref.name);
            QStringList cols;
            QList<int> positions;
            for (int i = 0; i < ref.columns.size(); ++i)
                if (ref.columns[i] != QLatin1String("_Quelle") && (!def || def->column(ref.columns[i]))) {
                    cols << ref.columns[i];
                    positions << i;
                }
            if (!def)
                c.Execute(QStringLiteral("CREATE TABLE %1 (%2)").arg(ref.name, cols.join(QStringLiteral(", "))));
            QStringList marks;
            for (int i = 0; i < cols.size(); ++i)
                marks << QStringLiteral("?");
            SqlStatement insert(c.handle(),
                                QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                    .arg(ref.name, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
            for (const QStringList &row : ref.rows) {
                SqlParams params;
                for (int i : positions)
                    params.push_back({QString(), cellValue(row[i])});
                insert.reset();
                insert.bind(params);
                insert.step();
            }
        }
        tx.commit();
        c.Close();
        const double bulk = t.nsecsElapsed() / 1e9;
        ratio = bulk > 0 ? creation / bulk : 0;
        QFile::remove(file);
    }
    state.counters["creation_per_bulk"] = ratio;
}
BENCHMARK(BM_BulkLoadSameRows)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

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
    return RunBenchmarks(argc, argv);
}
