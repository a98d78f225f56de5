// Record exports of a farm-year with 1,000 fields and 10,000 records. Targets: each CSV list and
// reporting file below 1 s, the workbook below 3 s.
#include "BenchMain.h"
#include "records/RecordExports.h"
#include "records/RecordQueries.h"
#include "store/DatabaseSettings.h"
#include "store/Schema.h"
#include "store/TADOModConnection.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {
// Builds one database file in a temporary folder with the full schema, farm 2, its year 2024,
// 1,000 fields, 1,000 crops and 10,000 records, all by SQL.
struct Fixture
{
    // dir is declared before connection, so the folder exists when the file is created and is
    // removed only after the connection is destroyed.
    QTemporaryDir dir;
    TADOModConnection connection;
    Fixture()
    {
        connection.setDatenbankName(dir.filePath(QStringLiteral("export.mdb")));
        connection.setPWD(DatabasePassword());
        connection.setExclusive(true);
        connection.OpenNew();
        Schema::CreateFullSchema(connection);
        auto &c = connection;
        c.Execute(QStringLiteral("INSERT INTO Betriebe (ID, Betriebsname, EU_NUMMER, KreisNr, SitzOrt) VALUES "
                                 "(2, 'Hof Süd', '276091234567', 7, 'Heide')"));
        c.Execute(QStringLiteral("INSERT INTO DuengeJahr (BetriebsNr, Duengejahr, Betriebsgroesse, Flaeche170kg) "
                                 "VALUES (2, 2024, 5000, 5000)"));
        // The three bulk inserts run inside one explicit transaction, closed by the COMMIT below.
        c.Execute(QStringLiteral("BEGIN"));
        // The recursive CTE yields i = 1 to 1000; Groesse runs 1 to 9, and Kultur_ID 10000 + i
        // points at the crop row of ID 10000 + i inserted next.
        c.Execute(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
            "INSERT INTO Schlag (BetriebsNr, Jahr, Parzelle, SchlagNr, SchlagName, Feldblock, Groesse, Kultur_ID, "
            "BewirtschaftungsAuflagen, HD_DNG, P_DuengeBedarf) SELECT 2, 2024, i, i, 'Schlag ' || i, 'DEBBLI' || i, "
            "1 + i % 9, 10000 + i, 1 + i % 2, 30, 20 FROM n"));
        c.Execute(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
            "INSERT INTO Anbau (ID, BetriebsNr, Jahr, Parzelle, FruchtNr, HauptfruchtNummer, Kultur, Duengebedarf) "
            "SELECT 10000 + i, 2, 2024, i, 1, 224101, 'Winterweizen A, B', 180 FROM n"));
        // i runs 0 to 9999, one row each; Parzelle 1 + i % 1000 puts ten records on every field,
        // and ProbenID 10001 + i % 1000 equals that field's crop ID. For i = 1002: field 3,
        // ProbenID 10003, date 2024-02-01 plus 102 days, Kategorie 4 and WeideTiere 20. WeideTiere
        // and WeideTage are NULL unless i % 4 is 2.
        c.Execute(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9999) "
            "INSERT INTO Dung (BetriebsNr, Jahr, Parzelle, ProbenID, Datum, Kategorie, DngNummer, Dng, Menge, NT, "
            "NH4N, P, "
            "Nges, Nverf, Pges, DngGrpNummer, GruppeNr, TaVerfNr, Herkunft_Nr, IstHerbstDuengung, WeideTiere, "
            "WeideTage) "
            "SELECT 2, 2024, 1 + i % 1000, 10001 + i % 1000, date('2024-02-01', '+' || (i % 300) || ' days'), "
            "CASE i % 4 WHEN 0 THEN 1 WHEN 1 THEN 2 WHEN 2 THEN 4 ELSE 5 END, 25, 'Dünger ' || (i % 40), 1 + i % 20, "
            "3.8, 1.9, 0.66, 40, 20, 8, 1, 1, 1 + i % 26, 1, 0, CASE i % 4 WHEN 2 THEN 20 END, "
            "CASE i % 4 WHEN 2 THEN 30 END FROM n"));
        c.Execute(QStringLiteral("COMMIT"));
    }
};

// Every benchmark of the file shares this one static database, built on its first call and
// therefore before the first timed loop.
Fixture &fixture()
{
    static Fixture f;
    return f;
}

// Calls write once per iteration and reports an error whenever it returns an empty string.
template <typename Write> void run(benchmark::State &state, Write write)
{
    Fixture &f = fixture();
    for (auto _ : state)
        if (write(f).isEmpty())
            state.SkipWithError("nothing written");
}
} // namespace

// The share of the record queries in the exports above.
static void BM_FieldRecordQuery(benchmark::State &state)
{
    // Measures FieldRecords alone, without writing any file.
    Fixture &f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(RecordQueries::FieldRecords(f.connection, 2, 2024));
}
// UseRealTime reports wall time rather than processor time.
BENCHMARK(BM_FieldRecordQuery)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_RecordsCsv(benchmark::State &state)
{
    run(state, [](Fixture &f) {
        // Each iteration overwrites the same Liste.csv in the fixture's folder.
        return RecordExports::WriteRecordsCsv(f.connection, 2, 2024, f.dir.filePath(QStringLiteral("Liste.csv")));
    });
}
BENCHMARK(BM_RecordsCsv)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_ApplicationsFile(benchmark::State &state)
{
    // This writer and the two below get the folder instead of a file name.
    run(state, [](Fixture &f) { return RecordExports::WriteApplicationsFile(f.connection, 2, 2024, f.dir.path()); });
}
BENCHMARK(BM_ApplicationsFile)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_StatementFile(benchmark::State &state)
{
    run(state, [](Fixture &f) { return RecordExports::WriteStatementFile(f.connection, 2, 2024, f.dir.path()); });
}
BENCHMARK(BM_StatementFile)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_NitrateStatementFile(benchmark::State &state)
{
    run(state,
        [](Fixture &f) { return RecordExports::WriteNitrateStatementFile(f.connection, 2, 2024, f.dir.path()); });
}
BENCHMARK(BM_NitrateStatementFile)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_RecordsWorkbook(benchmark::State &state)
{
    run(state, [](Fixture &f) {
        const QString target = f.dir.filePath(QStringLiteral("Liste.xlsx"));
        // The bool of WriteRecordsWorkbook is turned into the target path or an empty string, so
        // that run's emptiness check applies.
        return RecordExports::WriteRecordsWorkbook(f.connection, 2, 2024, target, f.dir.path(), false) ? target
                                                                                                       : QString();
    });
}
BENCHMARK(BM_RecordsWorkbook)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    // The platform choice has to come before QGuiApplication is constructed, because Qt selects
    // its platform at that point.
    UseOffscreenPlatformUnlessSet();
    QGuiApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
