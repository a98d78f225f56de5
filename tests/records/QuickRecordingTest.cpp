// Quick recording: the checks of a sheet row and the storing of all rows in one step.
#include "records/QuickRecording.h"

#include "RecordsFixture.h"
#include "controls/sheet/SheetCells.h"
#include "controls/sheet/SheetFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <map>

using namespace QuickRecording;

namespace {
// One sheet row as the lists fill it; the numbers are those of the fixture's farm.
struct Row
{
    // The defaults form a valid mineral row: fertilizer 25 (27 % N) at 3 on field 1 with its crop
    // 101, which stores Nges 3 × 27 = 81.
    QString parzelle = QStringLiteral("1");
    QString schlagName = QStringLiteral("Am Weg");
    QString datum = QStringLiteral("01.04.23");
    QString menge = QStringLiteral("3");
    int kategorie = Mineral;
    int dngNummer = 25;
    QString bezeichnung = QStringLiteral("KAS 27");
    // This is the crop ID as the list sets it. A value of 0 leaves the crop ID cell unwritten, as
    // for a crop name typed by hand.
    int kulturId = 101;
    QString kultur = QStringLiteral("Winterweizen A, B");
    // Empty means no autumn mark. The checks accept "X" and refuse other text such as "ja".
    QString herbst;
    QString tiere, tage;
};

// The two number columns are written only when nonzero, so a zero leaves those cells as they were.
void put(SheetCells &cells, int row, const Row &r)
{
    cells.WriteCell(ColParzelle, row, r.parzelle);
    cells.WriteCell(ColSchlagName, row, r.schlagName);
    cells.WriteCell(ColDatum, row, r.datum);
    cells.WriteCell(ColMenge, row, r.menge);
    cells.WriteCell(ColKategorie, row, CategoryLabel(r.kategorie));
    if (r.kategorie)
        cells.WriteCellInteger(ColKategorieNr, row, r.kategorie);
    cells.WriteCell(ColBezeichnung, row, r.bezeichnung);
    cells.WriteCellInteger(ColDngNummer, row, r.dngNummer);
    cells.WriteCell(ColKultur, row, r.kultur);
    if (r.kulturId)
        cells.WriteCellInteger(ColKulturId, row, r.kulturId);
    cells.WriteCell(ColHerbst, row, r.herbst);
    cells.WriteCell(ColTiere, row, r.tiere);
    cells.WriteCell(ColTage, row, r.tage);
}

// Grazing takes animals and days instead of an amount, so the amount is cleared. Animal 42 is the
// one SetUp adds.
Row grazing(QString tiere, QString tage, int animal = 42)
{
    Row r;
    r.kategorie = Beweidung;
    r.dngNummer = animal;
    r.bezeichnung = QStringLiteral("Mutterkühe");
    r.menge.clear();
    r.tiere = tiere;
    r.tage = tage;
    return r;
}

class QuickRecordingDb : public RecordsDb
{
protected:
    SheetCells cells;

    void SetUp() override
    {
        RecordsDb::SetUp();
        // Animal 42 gives 100 kg N less a 25 % grazing loss, so its grazing records carry NT 75.
        c.Execute(QStringLiteral(
            "INSERT INTO S_Tiere (BetriebsNr, TA_NR, TIERART, TIERGRUPPE_NR, N_ANFALL, P_ANFALL, VERLUST_WEIDE, "
            "Auswahl) VALUES (2, 42, 'Mutterkühe', 1, 100, 18.25, 25, 1)"));
        // The captions fill the top rows. Data rows start at row 4, and a sheet holding only
        // captions ends at HintRow.
        WriteCaptions(cells);
    }
    StoreResult store() { return StoreRows(c, 2, 2023, cells); }
    QVariant last(const char *column)
    {
        // The newest Dung row, found by the highest ID, is the one a case has just stored.
        return c.ScalarValue(QStringLiteral("SELECT %1 FROM Dung ORDER BY ID DESC LIMIT 1").arg(QLatin1String(column)));
    }
};

TEST(QuickRecordingSheet, categoryLettersAndDates)
{
    // Letters match in either case, and an unknown letter gives null. Dates accept two- or
    // four-digit years and reject impossible days and the blank placeholder; formatting writes a
    // two-digit year.
    EXPECT_EQ(CategoryOfLetter(QLatin1Char('o'))->label, QStringLiteral("Org-Dünger"));
    EXPECT_EQ(CategoryOfLetter(QLatin1Char('o'))->kategorie, Organisch);
    EXPECT_EQ(CategoryOfLetter(QLatin1Char('M'))->kategorie, Mineral);
    EXPECT_EQ(CategoryOfLetter(QLatin1Char('w'))->label, QStringLiteral("Beweidung"));
    EXPECT_EQ(CategoryOfLetter(QLatin1Char('S'))->label, QStringLiteral("sonst. Stoffe"));
    EXPECT_FALSE(CategoryOfLetter(QLatin1Char('x')));

    EXPECT_EQ(ParseSheetDate(QStringLiteral("01.04.23")), QDate(2023, 4, 1));
    EXPECT_EQ(ParseSheetDate(QStringLiteral("1.4.2023")), QDate(2023, 4, 1));
    EXPECT_FALSE(ParseSheetDate(QStringLiteral("31.02.23")).isValid());
    EXPECT_FALSE(ParseSheetDate(QStringLiteral("__.__.__")).isValid());
    EXPECT_EQ(FormatSheetDate(QDate(2026, 12, 13)), QStringLiteral("13.12.26"));
}

// One row on its own: stored with the expected value, or refused in the expected column with nothing written.
TEST_F(QuickRecordingDb, rowChecks)
{
    // Starts from the valid default row and applies one change.
    auto with = [](std::function<void(Row &)> change) {
        Row r;
        change(r);
        return r;
    };
    struct Case
    {
        const char *name;
        Row row;
        int refusedCol; // 0: stored
        const char *column = nullptr;
        double value = 0;
    };
    // Worked values: 3 × 27 = 81 kg N, and 1,5 is read as 1.5, giving 40.5. Grazing gives NT 75
    // and 20 × 75 × 30 / (5 × 365) ≈ 24.66 kg N/ha on the 5 ha of field 1. Crop 201 belongs to the
    // following year and gives the record 2024. Crop 104 belongs to field 4, so on field 1 it is
    // refused in the crop column.
    const Case cases[] = {
        {"mineral 27 % N at 3 dt/ha", Row{}, 0, "Nges", 81},
        {"grazing loss taken from the animal", grazing(QStringLiteral("20"), QStringLiteral("30")), 0, "NT", 75},
        {"grazing N per ha of the 5 ha field", grazing(QStringLiteral("20"), QStringLiteral("30")), 0, "Nges",
         20 * 75 * 30 / (5 * 365.0)},
        {"autumn mark", with([](Row &r) { r.herbst = QStringLiteral("X"); }), 0, "IstHerbstDuengung", 1},
        {"decimal comma", with([](Row &r) { r.menge = QStringLiteral("1,5"); }), 0, "Nges", 40.5},
        {"crop of the following year gives the record its year", with([](Row &r) { r.kulturId = 201; }), 0, "Jahr",
         2024},
        {"organic fertilizer", with([](Row &r) {
             r.kategorie = Organisch;
             r.dngNummer = 29;
             r.menge = QStringLiteral("20");
         }),
         0, "Nverf", 38},
        {"crop of another field", with([](Row &r) { r.kulturId = 104; }), ColKultur},
        {"crop name without the crop taken from the list", with([](Row &r) { r.kulturId = 0; }), ColKultur},
        {"text in the amount", with([](Row &r) { r.menge = QStringLiteral("viel"); }), ColMenge},
        {"amount left out", with([](Row &r) { r.menge.clear(); }), ColMenge},
        {"negative amount", with([](Row &r) { r.menge = QStringLiteral("-2"); }), ColMenge},
        {"no date", with([](Row &r) { r.datum.clear(); }), ColDatum},
        {"impossible date", with([](Row &r) { r.datum = QStringLiteral("31.02.23"); }), ColDatum},
        {"unknown field", with([](Row &r) { r.parzelle = QStringLiteral("9"); }), ColParzelle},
        {"fertilizer not chosen in the pre-selection", with([](Row &r) { r.dngNummer = 31; }), ColBezeichnung},
        {"organic fertilizer without available N", with([](Row &r) {
             r.kategorie = Organisch;
             r.dngNummer = 41;
         }),
         ColBezeichnung},
        {"other mark than x", with([](Row &r) { r.herbst = QStringLiteral("ja"); }), ColHerbst},
        {"grazing without animals", grazing(QString(), QStringLiteral("30")), ColTiere},
        {"grazing days not whole", grazing(QStringLiteral("20"), QStringLiteral("1,5")), ColTage},
        {"grazing on a field without size", with([](Row &r) {
             // Field 3, with its crop 103, has no size, so the grazing row is refused in the field
             // column.
             r = grazing(QStringLiteral("20"), QStringLiteral("30"));
             r.parzelle = QStringLiteral("3");
             r.kulturId = 103;
         }),
         ColParzelle},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // Each case starts with no records and writes row 4. StoreRows clears a stored row; a
        // refused row stays and is cleared here, so the next case writes into a blank row.
        c.Execute(QStringLiteral("DELETE FROM Dung"));
        put(cells, 4, k.row);
        const StoreResult result = store();
        if (k.refusedCol == 0) {
            ASSERT_EQ(result.stored, 1) << result.Message().toStdString();
            EXPECT_NEAR(last(k.column).toDouble(), k.value, 1e-9);
            EXPECT_TRUE(RowIsEmpty(cells, 4)) << "a stored row is cleared";
        } else {
            // A refused row yields exactly one problem, in the column the case names, and no
            // record.
            ASSERT_EQ(result.problems.size(), 1);
            EXPECT_EQ(result.problems[0].col, k.refusedCol) << result.problems[0].message.toStdString();
            EXPECT_EQ(count(), 0);
            EXPECT_EQ(cells.ReadCell(ColSchlagName, 4), QStringLiteral("Am Weg")) << "a refused row stays";
            ClearRow(cells, 4);
        }
    }
}

TEST_F(QuickRecordingDb, oneBadRowAmongFiftyStoresNothingAndNamesIt)
{
    // Fifty valid rows are written, then row 30 is overwritten with the crop of field 4.
    for (int row = 4; row < 54; ++row)
        put(cells, row, Row{});
    Row bad;
    bad.kulturId = 104; // the crop of field 4 on field 1
    bad.kultur = QStringLiteral("Weizen Hinterm Hof");
    put(cells, 30, bad);
    const StoreResult result = store();
    // One refusal stops all 50 rows. incomplete false marks the row as refused rather than
    // waiting, and row is the sheet row number that the message quotes.
    EXPECT_EQ(result.stored, 0);
    EXPECT_EQ(count(), 0);
    ASSERT_EQ(result.problems.size(), 1);
    EXPECT_EQ(result.problems[0].row, 30);
    EXPECT_FALSE(result.problems[0].incomplete);
    EXPECT_TRUE(result.Message().contains(QStringLiteral("Zeile 30, Spalte „Gedüngte Kultur“: Die gedüngte Kultur "
                                                         "„Weizen Hinterm Hof“ gehört nicht zum Schlag")))
        << result.Message().toStdString();
    // Since nothing was stored, no row was cleared.
    for (int row = 4; row < 54; ++row)
        ASSERT_EQ(cells.ReadCell(ColSchlagName, row), QStringLiteral("Am Weg")) << "row " << row << " stays as typed";
}

// The rows give the records that adding each application on its own gives, computed columns included.
TEST_F(QuickRecordingDb, fiftyRowsGiveTheSingleRecordsOfTheRecordsWindow)
{
    std::vector<NewRecord> singles;
    // Cycles through four kinds: mineral with a decimal-comma amount i + 0.5, organic 40,
    // substance 1 on field 4 with crop 104, and grazing with i animals for 12 days. Each sheet row
    // is paired with the NewRecord that would be added on its own.
    for (int i = 0; i < 50; ++i) {
        Row r;
        NewRecord n = input(Mineral, 25, 0);
        switch (i % 4) {
        case 0:
            r.menge = QStringLiteral("%1,5").arg(i);
            n.menge = i + 0.5;
            break;
        case 1:
            r.kategorie = n.kategorie = Organisch;
            r.dngNummer = n.number = 40;
            r.menge = QString::number(i);
            n.menge = i;
            break;
        case 2:
            r.kategorie = n.kategorie = AndereStoffe;
            r.dngNummer = n.number = 1;
            r.menge = QStringLiteral("2,25");
            n.menge = 2.25;
            r.parzelle = QStringLiteral("4");
            r.kulturId = 104;
            n.parzelle = 4;
            break;
        default:
            r = grazing(QString::number(i), QStringLiteral("12"), 41);
            n.kategorie = Beweidung;
            n.number = 41;
            n.weideTiere = i;
            n.weideTage = 12;
            break;
        }
        // Day 1 + i % 28 keeps every date within May, zero-padded to two digits, as in 05.05.23.
        r.datum = QStringLiteral("%1.05.23").arg(1 + i % 28, 2, 10, QLatin1Char('0'));
        n.datum = QDate(2023, 5, 1 + i % 28);
        put(cells, 4 + i, r);
        singles.push_back(n);
    }
    const StoreResult result = store();
    ASSERT_EQ(result.stored, 50) << result.Message().toStdString();
    // The same 50 applications then go in one by one, after the sheet's records.
    for (const NewRecord &n : singles)
        ASSERT_FALSE(AddRecord(c, n).refused);

    const QString columns = QStringLiteral(
        "Jahr, Parzelle, ProbenID, Datum, Kategorie, DngNummer, Dng, NT, NH4N, Menge, P, P2O5, DngGrpNummer, GruppeNr, "
        "WeideTiere, WeideTage, N_AnrechenbarAL, N_AnrechenbarGL, IstHerbstDuengung, TaVerfNr, Herkunft_Nr, TM, "
        "VERLUST_WEIDE, Nges, Nverf, Pges");
    auto rows = [&](const QString &condition) {
        QStringList out;
        SqlStatement stmt(c.handle(),
                          QStringLiteral("SELECT %1 FROM Dung WHERE %2 ORDER BY ID").arg(columns, condition));
        while (stmt.step()) {
            QStringList values;
            for (int i = 0; i < stmt.columnCount(); ++i)
                values << stmt.value(i).toString();
            out << values.join(QLatin1Char(';'));
        }
        return out;
    };
    // Ordered by ID, the lowest 50 IDs are the sheet's records and the rest are the single ones.
    // Both lists therefore pair up row for row and must match in every column, computed ones
    // included.
    const QStringList quick = rows(QStringLiteral("ID <= (SELECT MIN(ID) + 49 FROM Dung)"));
    const QStringList single = rows(QStringLiteral("ID > (SELECT MIN(ID) + 49 FROM Dung)"));
    ASSERT_EQ(quick.size(), 50);
    EXPECT_EQ(quick, single);
}

// Rows lacking field, category or crop wait; the others are stored once, however often the user presses again.
TEST_F(QuickRecordingDb, incompleteRowWaitsAndStoredRowsAreNotStoredTwice)
{
    // Rows 4 to 6 are complete. Row 7 lacks its crop and must wait rather than be refused.
    for (int row = 4; row < 7; ++row)
        put(cells, row, Row{});
    Row noCrop;
    noCrop.kultur.clear();
    noCrop.kulturId = 0;
    put(cells, 7, noCrop);

    StoreResult result = store();
    EXPECT_EQ(result.stored, 3);
    EXPECT_EQ(count(), 3);
    ASSERT_EQ(result.problems.size(), 1);
    // incomplete marks a row that waits for a missing field, category or crop, as distinct from a
    // refused bad value.
    EXPECT_TRUE(result.problems[0].incomplete);
    EXPECT_EQ(result.problems[0].col, ColKultur);
    EXPECT_EQ(result.Message(),
              QStringLiteral("Achtung:\nEinige Datensätze konntenwegen fehlender Angaben (Schlag, Kategorie, gedüngte "
                             "Kultur) nicht übernommen werden.\nZeile 7, Spalte „Gedüngte Kultur“: Es fehlt: „Gedüngte "
                             "Kultur“.\nSie können die fehlenden Angaben komplettieren und noch mal Übernehmen."));
    EXPECT_TRUE(RowIsEmpty(cells, 4));
    EXPECT_EQ(cells.ReadCell(ColSchlagName, 7), QStringLiteral("Am Weg"));

    // The stored rows were cleared and row 7 still lacks its crop, so pressing again stores
    // nothing, and no row twice.
    result = store();
    EXPECT_EQ(result.stored, 0);
    EXPECT_EQ(count(), 3);

    // With the crop filled in, row 7 is stored, no message is left and only the captions remain.
    put(cells, 7, Row{});
    result = store();
    EXPECT_EQ(result.stored, 1);
    EXPECT_TRUE(result.Message().isEmpty());
    EXPECT_EQ(count(), 4);
    EXPECT_EQ(cells.LastUsedRow(), HintRow) << "only the captions are left";
}
} // namespace

namespace {
// A file written by hand carries the visible columns only; the names are looked up as the lists would.
TEST_F(QuickRecordingDb, namesOfAHandWrittenFileAreLookedUpAndTheCommandLineStoresThem)
{
    // The text has a header, two blank lines, then rows with empty Schlagnr and Schlagname, the
    // category as a letter or a label, and names in any case. The third row names field 1's crop
    // name on field 4.
    const QString text =
        QStringLiteral("Parzelle;Schlagnr;Schlagname;Datum;Menge;Kategorie;Bezeichnung;Gedüngte Kultur\n\n\n"
                       "1;;;01.04.23;3;m;kas 27;Winterweizen A, B\n"
                       "1;;;02.09.23;15;Org-Dünger;Gülle Rind 8 % TS;2024 Silomais\n"
                       "4;;;03.04.23;2;s;Kultursubstrat;Winterweizen A, B\n");
    // The first data line lands in sheet row 4. CompleteFromLists then fills names and IDs from
    // farm 2's lists for 2023.
    FillSheetFromCsvText(cells, text);
    CompleteFromLists(c, 2, 2023, cells);
    EXPECT_EQ(cells.ReadCell(ColSchlagName, 4), QStringLiteral("Am Weg"));
    EXPECT_EQ(cells.ReadCell(ColKategorie, 4), QStringLiteral("Min-Dünger"));
    EXPECT_EQ(cells.ReadCellInteger(ColDngNummer, 4), 25);
    EXPECT_EQ(cells.ReadCellInteger(ColKulturId, 4), 101);
    EXPECT_EQ(cells.ReadCellInteger(ColKulturId, 5), 201);
    // The crop name is the same as in row 4, but the ID is that of field 4's crop.
    EXPECT_EQ(cells.ReadCellInteger(ColKulturId, 6), 104) << "the crop of the row's own field";

    // The same file through the command line: all rows or none.
    QTemporaryDir dir;
    // Closed so the database file can be copied into the directory the command line reads through
    // --datadir.
    c.Close();
    ASSERT_TRUE(QFile::copy(db.fileName(), QDir(dir.path()).filePath(QStringLiteral("Nivaro2021.mdb"))));
    const QString file = dir.filePath(QStringLiteral("zeilen.csv"));
    // Writes the CSV afresh each time, runs the command-line tool on it for farm 2 and 2023, waits
    // up to 60 seconds, and returns the exit code and standard output.
    auto run = [&](const QString &content) {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content.toUtf8());
        f.close();
        QProcess p;
        p.start(QStringLiteral(NIVARO_CLI),
                {QStringLiteral("--datadir"), dir.path(), QStringLiteral("schnellaufzeichnung"),
                 QStringLiteral("--betrieb"), QStringLiteral("2"), QStringLiteral("--jahr"), QStringLiteral("2023"),
                 file});
        p.waitForFinished(60000);
        return std::make_pair(p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()));
    };
    // A fourth row with the amount "drei" is reported as row 7, and the run ends with exit code 1.
    const auto refused = run(text + QStringLiteral("1;;;04.04.23;drei;m;KAS 27;Winterweizen A, B\n"));
    EXPECT_EQ(refused.first, 1);
    EXPECT_TRUE(refused.second.contains(QStringLiteral("7;abgelehnt;Menge;„drei“ ist keine gültige Zahl.")))
        << refused.second.toStdString();
    // Each stored row gets a line "row;übernommen;;" under the header, and the exit code is 0.
    const auto stored = run(text);
    EXPECT_EQ(stored.first, 0);
    EXPECT_EQ(stored.second, QStringLiteral("Zeile;Ergebnis;Spalte;Meldung\n4;übernommen;;\n5;übernommen;;\n"
                                            "6;übernommen;;\n"));
}
} // namespace
