// Importing a 2,000-row part-area table into created fields (reading, proposals, fields, crops, legume
// records and the rule groups of the year); target below 2 s.
#include "BenchMain.h"
#include "TempDatabase.h"
#include "controls/sheet/SheetCells.h"
#include "masterdata/FarmMasterData.h"
#include "shell/ShapeImport.h"
#include "store/Dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <benchmark/benchmark.h>
#include <shapefil.h>

namespace {
// Writes `rows` records into a table file named Bench_teilflaechen.dbf in dir through shapelib and
// returns its path. The file has six columns: a running number, a fixed text, a field id, an area,
// a use code and its label.
QString WriteTable(const QString &dir, int rows)
{
    const QString file = QDir(dir).filePath(QStringLiteral("Bench_teilflaechen.dbf"));
    DBFHandle h = DBFCreateEx(QFile::encodeName(file).constData(), "LDID/87");
    DBFAddField(h, "NUMMER", FTString, 10, 0);
    DBFAddField(h, "CONSTANT", FTString, 6, 0);
    DBFAddField(h, "FLIK_FLEK", FTString, 12, 0);
    DBFAddField(h, "FLAECHE", FTDouble, 12, 4);
    DBFAddField(h, "CODE", FTInteger, 4, 0);
    DBFAddField(h, "CODE_BEZ", FTString, 60, 0);
    // The use codes repeat every six rows, so 2,000 rows give each code 333 or 334 times (2000 = 6
    // × 333 + 2, and the first two codes get one more).
    const int codes[] = {115, 421, 210, 131, 411, 311};
    for (int r = 0; r < rows; ++r) {
        DBFWriteStringAttribute(h, r, 0, QByteArray::number(r + 1).constData());
        DBFWriteStringAttribute(h, r, 1, "DEBBLI");
        // Row r gets the id 1000000 + r, so no two rows name the same field.
        DBFWriteStringAttribute(h, r, 2, QByteArray::number(1000000 + r).constData());
        // The areas repeat every 17 rows from 0.5 to 16.5; for example, row 20 gives 0.5 + 20 % 17
        // = 3.5.
        DBFWriteDoubleAttribute(h, r, 3, 0.5 + r % 17);
        DBFWriteIntegerAttribute(h, r, 4, codes[r % 6]);
        DBFWriteStringAttribute(h, r, 5, "Nutzung");
    }
    // Closing the handle finishes the file before the import reads it.
    DBFClose(h);
    return file;
}
} // namespace

static void BM_ShapeImport2000Rows(benchmark::State &state)
{
    TempDatabase db{TempDatabase::NewDatabase};
    TADOModConnection &c = db.connection();
    // Farm 2, its synced master data and its row for the year 2025 must exist before CreateFields
    // can run for farm 2 and 2025.
    c.Execute(
        QStringLiteral("INSERT INTO Betriebe (ID, Betriebsname, BKR, Bundesland, EU_NUMMER) VALUES (2, 'Hof', 104, 12, "
                       "'276120000001')"));
    FarmMasterData::SyncFarmMasterData(c, 2);
    c.Execute(QStringLiteral("INSERT INTO DuengeJahr (BetriebsNr, Duengejahr, Bundesland) VALUES (2, 2025, 12)"));
    const QString file = WriteTable(db.dir(), 2000);
    int fields = 0;
    for (auto _ : state) {
        // Each run empties Dung, Anbau and Schlag, so every run creates the same fields from
        // scratch and does not meet the rows left by the run before. This clearing runs before the
        // timer starts.
        c.Execute(QStringLiteral("DELETE FROM Dung; DELETE FROM Anbau; DELETE FROM Schlag"));
        QElapsedTimer t;
        t.start();
        ShapeImport::Options options;
        SheetCells cells;
        ShapeImport::ReadAttributeTable(c, 2, file, options, cells);
        const ShapeImport::CreateResult result = ShapeImport::CreateFields(c, 2, 2025, cells);
        // The benchmark uses manual time, so only the reading and the creating are reported.
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        fields = int(result.fields.size());
    }
    // The number of fields that the last run created.
    state.counters["Schlaege"] = fields;
}
BENCHMARK(BM_ShapeImport2000Rows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetDialogHandler(std::make_unique<ConsoleDialogHandler>(false));
    return RunBenchmarks(argc, argv);
}
