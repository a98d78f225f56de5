// Application records: adding records one transaction each, opening the records page on a busy field, and
// storing the rows of a quick-recording sheet.
#include "BenchMain.h"
#include "controls/sheet/SheetCells.h"
#include "records/ApplicationRecords.h"
#include "records/QuickRecording.h"
#include "records/ui/TAufzeichnungsForm.h"
#include "store/DatabaseSettings.h"
#include "store/Schema.h"
#include "store/TADODataSetMod.h"
#include "store/TADOModConnection.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
// Builds, in a temporary folder of its own, a database file named by the caller with the full
// schema, farm 2, year 2024, fields 1 and 2 with one crop each (IDs 101 and 102), one S_MinDung
// row of number 25 and one S_OrgDung row of number 29.
struct Fixture
{
    // dir is declared before connection, so the folder exists first and is removed after the
    // connection is destroyed.
    QTemporaryDir dir;
    TADOModConnection connection;
    explicit Fixture(const QString &name)
    {
        connection.setDatenbankName(dir.filePath(name));
        connection.setPWD(DatabasePassword());
        connection.setExclusive(true);
        connection.setWriteAheadLog(true); // as the program's working connection
        connection.OpenNew();
        Schema::CreateFullSchema(connection);
        connection.Execute(QStringLiteral("INSERT INTO Betriebe (ID, Betriebsname) VALUES (2, 'Hof Süd')"));
        connection.Execute(QStringLiteral("INSERT INTO DuengeJahr (BetriebsNr, Duengejahr) VALUES (2, 2024)"));
        // Each field's Kultur_ID equals the ID of its crop row inserted next.
        connection.Execute(
            QStringLiteral("INSERT INTO Schlag (BetriebsNr, Jahr, Parzelle, SchlagName, Groesse, Kultur_ID) VALUES "
                           "(2, 2024, 1, 'Am Weg', 5, 101), (2, 2024, 2, 'Hinterm Hof', 3, 102)"));
        connection.Execute(
            QStringLiteral("INSERT INTO Anbau (ID, BetriebsNr, Jahr, Parzelle, FruchtNr, HauptfruchtNummer, Kultur) "
                           "VALUES (101, 2, 2024, 1, 1, 224101, 'Winterweizen A, B'), "
                           "(102, 2, 2024, 2, 1, 244101, 'Silomais')"));
        connection.Execute(
            QStringLiteral("INSERT INTO S_MinDung (BetriebsNr, DuengeMittelNr, Duengemittel, N, Auswahl) VALUES "
                           "(2, 25, 'KAS 27', 27, 1)"));
        connection.Execute(
            QStringLiteral("INSERT INTO S_OrgDung (BetriebsNr, OrgDngNummer, OrgDng, NT, NH4, P, Auswahl) VALUES "
                           "(2, 29, 'Gülle Rind 8 % TS', 3.8, 1.9, 0.66, 1)"));
    }
};

// Despite its name, mineral alternates: odd i gives a Mineral record of number 25 and even i an
// Organisch record of number 29, the numbers of the fixture's two master-data rows. For i = 9:
// Mineral, 25, menge 1 + 2 = 3, date 2024-03-10.
ApplicationRecords::NewRecord mineral(int parzelle, int i)
{
    ApplicationRecords::NewRecord r;
    r.farm = 2;
    r.year = 2024;
    r.parzelle = parzelle;
    r.kategorie = i % 2 ? ApplicationRecords::Mineral : ApplicationRecords::Organisch;
    r.number = i % 2 ? 25 : 29;
    r.menge = 1 + i % 7;
    r.datum = QDate(2024, 3, 1).addDays(i % 200);
    return r;
}
} // namespace

// Every commit is synced in the log, so this rate depends on the disk's sync time; see the next
// benchmark for the target.
static void BM_AddRecords10000(benchmark::State &state)
{
    // Each iteration builds a fresh fixture while timing is paused, so only the 10,000 AddRecord
    // calls are measured.
    for (auto _ : state) {
        state.PauseTiming();
        // Held by unique_ptr so it can be destroyed inside the paused section at the end of the
        // iteration.
        auto f = std::make_unique<Fixture>(QStringLiteral("add.mdb"));
        // The window appends to its record list of the field and commits each record on its own.
        TADODataSetMod records(&f->connection);
        records.setCommandText(ApplicationRecords::RecordListQuery());
        records.SetParam(QStringLiteral("f"), ParamType::Integer, 2);
        records.SetParam(QStringLiteral("p"), ParamType::Integer, 1);
        records.SetParam(QStringLiteral("j"), ParamType::Integer, 2024);
        // The list is opened for farm 2, field 1 and year 2024, the same field every record of
        // mineral(1, i) goes to.
        records.Open();
        state.ResumeTiming();
        // An id of 0 is taken as a refused record.
        for (int i = 0; i < 10000; ++i)
            if (ApplicationRecords::AddRecord(records, f->connection, mineral(1, i)).id == 0)
                state.SkipWithError("record refused");
        state.PauseTiming();
        // The dataset is closed before the fixture is reset, since it works on f->connection.
        records.Close();
        f.reset();
        state.ResumeTiming();
    }
    // kIsRate divides the count by the measured time; with one iteration that is 10,000 records
    // per elapsed second.
    state.counters["records_per_s"] =
        benchmark::Counter(10000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AddRecords10000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Target: one record added through the records window's list, its sync to the disk included, below
// 10 ms. The database lies in the temporary folder on the disk (not in memory), so the sync is real.
static void BM_AddOneRecordWithSync(benchmark::State &state)
{
    // One fixture serves all 300 iterations, so the list grows by one record each time, and i
    // advances so consecutive records alternate.
    Fixture f(QStringLiteral("one.mdb"));
    TADODataSetMod records(&f.connection);
    records.setCommandText(ApplicationRecords::RecordListQuery());
    records.SetParam(QStringLiteral("f"), ParamType::Integer, 2);
    records.SetParam(QStringLiteral("p"), ParamType::Integer, 1);
    records.SetParam(QStringLiteral("j"), ParamType::Integer, 2024);
    records.Open();
    int i = 0;
    for (auto _ : state)
        if (ApplicationRecords::AddRecord(records, f.connection, mineral(1, i++)).id == 0)
            state.SkipWithError("record refused");
}
BENCHMARK(BM_AddOneRecordWithSync)->Iterations(300)->Unit(benchmark::kMillisecond)->UseRealTime();

// Target: below 100 ms.
static void BM_OpenPageOn200Records(benchmark::State &state)
{
    Fixture f(QStringLiteral("page.mdb"));
    // The 200 records are added before the loop through the overload taking only the connection,
    // so they are not timed.
    for (int i = 0; i < 200; ++i)
        ApplicationRecords::AddRecord(f.connection, mineral(1, i));
    for (auto _ : state) {
        // Each iteration constructs the form anew on the same 200 records; its record count is
        // kept alive with DoNotOptimize.
        TAufzeichnungsForm form(f.connection, 2, 2024, QStringLiteral("Hof Süd"));
        benchmark::DoNotOptimize(form.records().RecordCount());
    }
}
BENCHMARK(BM_OpenPageOn200Records)->Unit(benchmark::kMillisecond)->UseRealTime();

// Target: below 1 s (one transaction, one sync).
static void BM_QuickRecording2000Rows(benchmark::State &state)
{
    using namespace QuickRecording;
    // Fixture and sheet are built with timing paused; only StoreRows is timed.
    for (auto _ : state) {
        state.PauseTiming();
        auto f = std::make_unique<Fixture>(QStringLiteral("quick.mdb"));
        SheetCells cells;
        WriteCaptions(cells);
        for (int i = 0; i < 2000; ++i) {
            const int row = FirstDataRow + i;
            // Odd rows hold a Mineral entry on field 2, "Hinterm Hof", crop 102, and even rows an
            // Organisch entry on field 1, "Am Weg", crop 101, matching the fixture's fields, crops
            // and master-data numbers.
            const bool mineral = i % 2;
            cells.WriteCell(ColParzelle, row, QString::number(1 + i % 2));
            cells.WriteCell(ColSchlagName, row, i % 2 ? QStringLiteral("Hinterm Hof") : QStringLiteral("Am Weg"));
            cells.WriteCell(ColDatum, row, FormatSheetDate(QDate(2024, 3, 1).addDays(i % 200)));
            // The amount is written with a decimal comma, e.g. "4,5" for i = 3.
            cells.WriteCell(ColMenge, row, QStringLiteral("%1,5").arg(1 + i % 7));
            cells.WriteCell(ColKategorie, row,
                            CategoryLabel(mineral ? ApplicationRecords::Mineral : ApplicationRecords::Organisch));
            cells.WriteCellInteger(ColKategorieNr, row,
                                   mineral ? ApplicationRecords::Mineral : ApplicationRecords::Organisch);
            cells.WriteCell(ColBezeichnung, row,
                            mineral ? QStringLiteral("KAS 27") : QStringLiteral("Gülle Rind 8 % TS"));
            cells.WriteCellInteger(ColDngNummer, row, mineral ? 25 : 29);
            cells.WriteCell(ColKultur, row, mineral ? QStringLiteral("Silomais") : QStringLiteral("Winterweizen A, B"));
            cells.WriteCellInteger(ColKulturId, row, mineral ? 102 : 101);
        }
        state.ResumeTiming();
        const StoreResult result = StoreRows(f->connection, 2, 2024, cells);
        // Storing fewer than all 2,000 rows counts as an error.
        if (result.stored != 2000)
            state.SkipWithError("rows refused");
        state.PauseTiming();
        // The fixture is destroyed with timing paused, so removing the file is not measured.
        f.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_QuickRecording2000Rows)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    UseOffscreenPlatformUnlessSet();
    // QApplication is created after the platform choice and before any benchmark builds
    // TAufzeichnungsForm.
    QApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
