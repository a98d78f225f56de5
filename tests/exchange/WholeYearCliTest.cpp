// A farm's whole year entered with the command line only, from nothing to the reporting folder, and the
// same farm entered through the functions the windows call: both must give the same figures.
#include "CliRun.h"
#include "ScriptedDialogs.h"
#include "TempDatabase.h"
#include "masterdata/PreSelection.h"
#include "records/ApplicationRecords.h"
#include "requirement/CropHarvest.h"
#include "requirement/FieldsAndCrops.h"
#include "requirement/NitrogenRequirement.h"
#include "requirement/PhosphateRequirement.h"
#include "shell/FarmYear.h"
#include "store/DatabaseSettings.h"
#include "store/SqlStatement.h"
#include "store/TADODataSetMod.h"
#include "store/TADOModConnection.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <tuple>

namespace {
// Builds the options every per-year command shares; the year is fixed at 2024, the same year the
// window path passes to each function.
QStringList farmYear(int farm)
{
    return {QStringLiteral("--betrieb"), QString::number(farm), QStringLiteral("--jahr"), QStringLiteral("2024")};
}

// The fields of the farm: parzelle, block, size, options of the field page.
struct FieldCase
{
    int parzelle;
    const char *block;
    // The command-line flags for the field; they must describe the same field as columns, or the
    // final comparison of stored figures fails. The sizes are written as "12,5" and "8.25", so
    // both decimal separators are exercised.
    QStringList options;
    QList<std::pair<const char *, QVariant>> columns; // the same inputs as the field page takes them
    // The main crop is sent as --hauptfrucht and the preceding crop as --vorfrucht, and the window
    // path hands them to ApplyMainCropChoice and ApplyPrecedingCropChoice.
    int mainCrop, precedingCrop;
};

// Field 2 is flagged with --nitratgebiet, which the window path mirrors as
// BewirtschaftungsAuflagen = 2. Field 3 is grassland (--nutzung gruenland, NutzungsForm 2) and
// uses the same crop as main and preceding crop.
const QList<FieldCase> kFields = {
    {1,
     "DEMVLI0500000001",
     {"--name", "Acker am Weg", "--schlagnr", "1", "--groesse", "12,5", "--bodengruppe", "3", "--ackerzahl", "45"},
     {{"SchlagName", QStringLiteral("Acker am Weg")}, {"SchlagNr", 1}, {"Groesse", 12.5}, {"BG", 3}, {"AZ", 45}},
     224101,
     236101},
    {2,
     "DEMVLI0500000002",
     {"--schlagnr", "2", "--groesse", "8.25", "--bodengruppe", "6", "--ackerzahl", "30", "--nitratgebiet"},
     {{"SchlagNr", 2}, {"Groesse", 8.25}, {"BG", 6}, {"AZ", 30}, {"BewirtschaftungsAuflagen", 2}},
     236101,
     224101},
    {3,
     "DEMVLI0500000003",
     {"--schlagnr", "3", "--groesse", "10", "--nutzung", "gruenland", "--gl-bodenart", "2", "--bodengruppe", "2",
      "--ackerzahl", "35"},
     {{"SchlagNr", 3}, {"Groesse", 10.0}, {"NutzungsForm", 2}, {"GL_Bodenart", 2}, {"BG", 2}, {"AZ", 35}},
     257201,
     257201},
};

// Nmin results: layers and origin per field (the laboratory's file gives them by block or number).
struct NminCase
{
    int parzelle;
    // An invalid QVariant marks a missing third layer, matching the empty cell for field 2 in the
    // laboratory file written by the test.
    QVariant layers[3];
    int origin;
};
// Field 1's plain sum is 20.5 + 15 + 10 = 45.5, the Nmin the import prints for it. Field 2 has no
// third layer, and field 3 is all zeros with origin 2.
const QList<NminCase> kNmin = {{1, {20.5, 15.0, 10.0}, 1}, {2, {12.0, 8.0, QVariant()}, 1}, {3, {0.0, 0.0, 0.0}, 2}};

struct RecordCase
{
    // kategorie 1 is sent to the command line as --art mineral and any other value as organisch.
    int parzelle, kategorie, number;
    double menge;
    QDate datum;
};
// Field 1 gets two records, one of each kategorie. figures orders Dung rows by Parzelle, Kategorie
// and Datum, so the entry order here does not affect the comparison.
const QList<RecordCase> kRecords = {{1, 1, 51, 3.0, QDate(2024, 3, 10)},
                                    {2, 2, 2, 20.0, QDate(2024, 3, 15)},
                                    {3, 1, 51, 2.5, QDate(2024, 4, 1)},
                                    {1, 2, 2, 15.0, QDate(2024, 4, 20)}};

// A crop number, then a yield, then for 236101 a second value. The window path enters the same
// numbers: 90, 42 and 95 as dialog answers, and 38 through AcceptedYield as the crop's
// TatsErtragRG.
const QString kPreSelection = QStringLiteral("224101:90,236101:42:38,257201:95");

QString fileOf(const QTemporaryDir &dir)
{
    // The command-line runs and the window path both use this file, so farms 2 and 3 end up in one
    // database that figures can read side by side.
    return dir.filePath(QStringLiteral("Nivaro2021.mdb"));
}

void openDatabase(TADOModConnection &c, const QTemporaryDir &dir)
{
    OpenDatabaseFile(c, fileOf(dir));
}

// Farm 3 through the functions behind the main window, the pre-selection, the requirement window
// and the records window, with the answers a person gives.
void enterThroughWindows(TADOModConnection &c)
{
    // Supplies scripted answers in place of a person; dialogs->answer below gives each crop toggle
    // its yield.
    ScriptedDialogsGuard dialogs;
    TADODataSetMod farms(&c);
    // The condition 1 = 0 opens an empty result that still has the table's columns, so Append adds
    // exactly one new farm row.
    farms.OpenSQL(QStringLiteral("SELECT * FROM Betriebe WHERE 1 = 0"));
    farms.Append();
    farms.FieldByName(QStringLiteral("Betriebsname"))->setAsString(QStringLiteral("Hof Linde"));
    PrepareFarmRow(farms);
    farms.Post();
    const int farm = farms.FieldByName(QStringLiteral("ID"))->AsInteger();
    // The command line already created farm 2, so this row must get 3. Every later query
    // hard-codes BetriebsNr = 3 and relies on it.
    ASSERT_EQ(farm, 3);
    AfterFarmSaved(c, farm);
    ASSERT_TRUE(FarmYear::Append(c, farm, 2024).ok);
    TADODataSetMod years(&c);
    years.OpenSQL(QStringLiteral("SELECT * FROM DuengeJahr WHERE BetriebsNr = 3"));
    // BeforePost is set before Edit, so PrepareYearRow runs when Post is called.
    years.BeforePost = [](TADODataSetMod &ds) { PrepareYearRow(ds); };
    years.Edit();
    // These are the same values given to jahr-neu; 20.75 + 10 = 30.75, the value given for
    // Flaeche170kg.
    years.FieldByName(QStringLiteral("Ackerland"))->setAsFloat(20.75);
    years.FieldByName(QStringLiteral("Gruenland"))->setAsFloat(10);
    years.FieldByName(QStringLiteral("Flaeche170kg"))->setAsFloat(30.75);
    years.Post();

    TADODataSetMod crops(&c);
    crops.OpenSQL(PreSelection::CropQuery(farm));
    for (const auto &[nr, yield] : {std::pair{224101, 90}, std::pair{236101, 42}, std::pair{257201, 95}}) {
        ASSERT_TRUE(crops.Locate(QStringLiteral("FA_NR"), {nr}));
        // The answer is queued before ToggleCrop, which consumes it.
        dialogs->answer(yield);
        PreSelection::ToggleCrop(crops, 2024);
    }
    // The nitrate-area yield of winter rape in the crop's detail panel.
    ASSERT_TRUE(crops.Locate(QStringLiteral("FA_NR"), {236101}));
    crops.Edit();
    // The 38 is the second value given for 236101 in kPreSelection. AcceptedYield combines it with
    // the crop's stored Ertragsniveau.
    crops.FieldByName(QStringLiteral("TatsErtragRG"))
        ->setAsFloat(PreSelection::AcceptedYield(38, crops.FieldByName(QStringLiteral("Ertragsniveau"))->AsFloat()));
    PreSelection::PrepareCropRow(crops, 2024);
    crops.Post();
    // Each tuple holds a list query, its key column and the entry to select: mineral 51 and
    // organic 2, the same choices as --mineral 51 --organisch 2.
    for (const auto &[query, key, nr] : {std::tuple{PreSelection::MineralQuery(farm), "DuengeMittelNr", 51},
                                         std::tuple{PreSelection::OrganicQuery(farm, 0), "OrgDngNummer", 2}}) {
        TADODataSetMod list(&c);
        list.OpenSQL(query);
        ASSERT_TRUE(list.Locate(QString::fromLatin1(key), {nr}));
        PreSelection::ToggleChoice(list);
    }
    // Brings the farm's records in line with the choices just toggled.
    PreSelection::UpdateRecordsFromMasterData(c, farm);

    using namespace FieldsAndCrops;
    for (const FieldCase &f : kFields) {
        TADODataSetMod field(&c);
        field.OpenSQL(QStringLiteral("SELECT * FROM Schlag WHERE BetriebsNr = 3 AND Jahr = 2024 ORDER BY Parzelle"));
        // PrepareFieldRow runs on field.Post, with the connection captured by reference.
        field.BeforePost = [&c](TADODataSetMod &ds) { PrepareFieldRow(ds, c); };
        field.Append();
        // Defaults are filled first, so the test's columns below overwrite them.
        InitNewField(field, c, farm, 2024);
        field.FieldByName(QStringLiteral("Parzelle"))->setAsInteger(f.parzelle);
        field.FieldByName(QStringLiteral("Feldblock"))->setAsString(QString::fromLatin1(f.block));
        for (const auto &[column, value] : f.columns) {
            field.FieldByName(QString::fromLatin1(column))->setValue(value);
            // The page's rules run after each single assignment, in the order listed in columns,
            // so dependent columns react as they would on the page.
            FieldRules(field, QString::fromLatin1(column));
        }
        // These match --bkr 104, --p-gehalt 5,2 and --p-methode CAL on the command line.
        field.FieldByName(QStringLiteral("BKR"))->setAsInteger(104);
        field.FieldByName(QStringLiteral("P_Gehalt"))->setAsFloat(5.2);
        // Derives the P2O5 content from P_Gehalt, which was set just before. P2O5_Gehalt is one of
        // the compared figures.
        SetP2O5FromP(field);
        field.FieldByName(QStringLiteral("P_Methode"))->setAsInteger(1);
        field.FieldByName(QStringLiteral("P_AnalyseDatum"))->setValue(QDateTime(QDate(2023, 10, 5), QTime(0, 0)));
        field.FieldByName(QStringLiteral("P_BerechnungsDatum"))->setValue(QDateTime(QDate(2024, 2, 1), QTime(0, 0)));
        // An empty string means the row passes the field page's checks; any message fails the test
        // before Post.
        ASSERT_EQ(FieldRowError(field, c), QString());
        field.Post();
        // Runs after Post, so it copies the saved field into its crop rows.
        CopyFieldToCrops(c, farm, 2024, f.parzelle);

        TADODataSetMod anbau(&c);
        anbau.setKeyFields(QStringLiteral("ID"));
        // The 2025 rows are opened too, so AddCrop sees the following year's crops of the parcel
        // as well.
        anbau.OpenSQL(
            QStringLiteral("SELECT * FROM Anbau WHERE BetriebsNr = 3 AND Parzelle = %1 AND Jahr IN (2024, 2025) "
                           "ORDER BY Jahr, FruchtNr")
                .arg(f.parzelle));
        anbau.BeforePost = [&c](TADODataSetMod &ds) { PrepareCropRow(ds, c); };
        anbau.AfterPost = [&c](TADODataSetMod &ds) {
            AfterCropSaved(c, ds.FieldByName(QStringLiteral("ID"))->AsInteger());
        };
        // AddCrop reads the current field row, so the cursor is put back on this parcel. The
        // expected return value is 1.
        field.Locate(QStringLiteral("Parzelle"), {f.parzelle});
        EXPECT_EQ(AddCrop(field, anbau, c), 1);
        // The nitrate-area flag is true only for field 2, whose columns set
        // BewirtschaftungsAuflagen to 2.
        ApplyMainCropChoice(anbau, c, f.mainCrop,
                            field.FieldByName(QStringLiteral("BewirtschaftungsAuflagen"))->AsInteger() == 2);
        ApplyPrecedingCropChoice(anbau, c, f.precedingCrop);
        anbau.Post();
    }
    // The nitrogen page: layers, origins, the plain sum and the date, then the layer-3 estimate.
    for (const NminCase &n : kNmin) {
        // Looks up the ID of the parcel's crop number 1, the row the Nmin values belong to.
        const int id =
            c.ScalarValue(QStringLiteral("SELECT ID FROM Anbau WHERE BetriebsNr = 3 AND Parzelle = %1 AND FruchtNr = 1")
                              .arg(n.parzelle))
                .toInt();
        // When the third layer is missing, its origin becomes 3 instead of the field's origin. So
        // field 2 gets 3, while fields 1 and 3 keep 1 and 2.
        const QVariant q3 = n.layers[2].isValid() ? QVariant(n.origin) : QVariant(3);
        // Writes the layers, origins, plain sum and the fixed date 2024-02-20, the date of the
        // laboratory file's rows.
        c.Execute(
            QStringLiteral("UPDATE Anbau SET Nmin_0_30 = :a, Nmin_30_60 = :b, Nmin_60_90 = :c, Quelle_0_30 = :q1, "
                           "Quelle_60_90 = :q3, Nmin = :s, BerechnungsDatum = '2024-02-20 00:00:00' WHERE ID = :id"),
            {{QStringLiteral(":a"), n.layers[0]},
             {QStringLiteral(":b"), n.layers[1]},
             {QStringLiteral(":c"), n.layers[2]},
             {QStringLiteral(":q1"), n.origin},
             {QStringLiteral(":q3"), q3},
             {QStringLiteral(":s"), NitrogenRequirement::PlainNminSum(n.layers[0], n.layers[1], n.layers[2])},
             {QStringLiteral(":id"), id}});
        // Only when CanEstimateLayer3 agrees does the estimate replace the stored third layer.
        if (NitrogenRequirement::CanEstimateLayer3(n.layers[0], n.layers[1], n.layers[2], n.origin))
            NitrogenRequirement::EstimateLayer3(c, id);
    }
    // Each yearly calculation must finish with an empty stops list.
    EXPECT_TRUE(NitrogenRequirement::CalculateYear(c, farm, 2024).stops.isEmpty());
    EXPECT_TRUE(PhosphateRequirement::CalculateYear(c, farm, 2024).stops.isEmpty());
    for (const RecordCase &r : kRecords) {
        ApplicationRecords::NewRecord in;
        in.farm = farm;
        in.year = 2024;
        in.parzelle = r.parzelle;
        in.kategorie = r.kategorie;
        in.number = r.number;
        in.menge = r.menge;
        in.datum = r.datum;
        // Each record must be accepted, as every aufzeichnen call must exit with code 0.
        EXPECT_FALSE(ApplicationRecords::AddRecord(c, in).refused);
    }
}

// The stored figures of a farm that both ways must share, one line per row.
QStringList figures(TADOModConnection &c, int farm)
{
    // Each row becomes one string of its column values joined by ';'. Comparing the lists
    // therefore catches any difference in a value, a column or the row order; each query orders
    // its rows.
    QStringList out;
    for (const QString &sql :
         {QStringLiteral(
              "SELECT Parzelle, FruchtNr, HauptfruchtNummer, Vorfrucht, Zwischenfrucht, TatsErtrag, Nmin_60_90, "
              "Quelle_60_90, "
              "Nmin, Stickstoffbedarfswert, ZuAbschlagErtrag, Stickstoffnachlieferung, VfAbschlag, Duengebedarf "
              "FROM Anbau WHERE BetriebsNr = :f ORDER BY Parzelle, FruchtNr"),
          QStringLiteral("SELECT Parzelle, Feldblock, Groesse, BG, BGText, HumusGroesserVier, KeineDuengung, GL_BG, "
                         "FA_NR, Vorfrucht, "
                         "VFEinzelertrag, P_GehaltsKlasse, P2O5_Gehalt, P2O5_DuengeBedarf, P_DuengeBedarf FROM Schlag "
                         "WHERE BetriebsNr = :f ORDER BY Parzelle"),
          QStringLiteral(
              "SELECT Parzelle, Kategorie, DngNummer, Menge, Nges, Nverf, Pges FROM Dung WHERE BetriebsNr = :f "
              "ORDER BY Parzelle, Kategorie, Datum"),
          QStringLiteral(
              "SELECT Ackerland, Gruenland, Betriebsgroesse, Flaeche170kg FROM DuengeJahr WHERE BetriebsNr = :f")}) {
        SqlStatement rows(c.handle(), sql);
        // Binds the farm number to :f in each of the four queries.
        rows.bind({{QStringLiteral(":f"), farm}});
        while (rows.step()) {
            QStringList line;
            for (int i = 0; i < rows.columnCount(); ++i)
                line << rows.value(i).toString();
            out << line.join(QLatin1Char(';'));
        }
    }
    return out;
}
} // namespace

TEST(WholeYearCommandLine, fromNothingToTheReportingFolderAsTheWindowsWouldEnterIt)
{
    // The temporary folder serves as the command line's folder and the database folder, and the
    // reporting folder is created under it.
    QTemporaryDir dir;
    // Every run must exit with 0; on failure the message shows the arguments and stderr. The
    // result is returned so that its output can be checked.
    auto run = [&](const QStringList &args) {
        const CliResult r = cli(dir.path(), args);
        EXPECT_EQ(r.code, 0) << args.join(QLatin1Char(' ')).toStdString() << "\n" << r.err.toStdString();
        return r;
    };
    // betrieb-neu prints the new farm's ID, which must be 2.
    EXPECT_EQ(run({QStringLiteral("betrieb-neu"), QStringLiteral("Hof Linde")}).out, QStringLiteral("2\n"));
    run(QStringList{QStringLiteral("jahr-neu")} + farmYear(2) +
        QStringList{QStringLiteral("--ackerland"), QStringLiteral("20,75"), QStringLiteral("--gruenland"),
                    QStringLiteral("10"), QStringLiteral("--flaeche170kg"), QStringLiteral("30.75")});
    run({QStringLiteral("vorauswahl"), QStringLiteral("--betrieb"), QStringLiteral("2"), QStringLiteral("--kulturen"),
         kPreSelection, QStringLiteral("--mineral"), QStringLiteral("51"), QStringLiteral("--organisch"),
         QStringLiteral("2")});
    // --liste mineral prints a ';' list with a header. Entry 51 must be shown as selected ("ja").
    const CliResult chosen = run({QStringLiteral("vorauswahl"), QStringLiteral("--betrieb"), QStringLiteral("2"),
                                  QStringLiteral("--liste"), QStringLiteral("mineral")});
    EXPECT_TRUE(chosen.out.startsWith(QStringLiteral("Nummer;Name;Ausgewaehlt\n")));
    EXPECT_TRUE(chosen.out.contains(QStringLiteral("\n51;Kalkammonsalpeter (KAS);ja\n"))) << chosen.out.toStdString();
    for (const FieldCase &f : kFields) {
        QStringList args = QStringList{QStringLiteral("schlag")} + farmYear(2) +
                           QStringList{QStringLiteral("--parzelle"),
                                       QString::number(f.parzelle),
                                       QStringLiteral("--feldblock"),
                                       QString::fromLatin1(f.block),
                                       QStringLiteral("--bkr"),
                                       QStringLiteral("104"),
                                       QStringLiteral("--p-gehalt"),
                                       QStringLiteral("5,2"),
                                       QStringLiteral("--p-methode"),
                                       QStringLiteral("CAL"),
                                       QStringLiteral("--p-datum"),
                                       QStringLiteral("2023-10-05"),
                                       QStringLiteral("--p-berechnungsdatum"),
                                       QStringLiteral("2024-02-01")};
        for (const QString &o : f.options)
            args << o;
        // Each schlag call prints a header and then "<parzelle>;angelegt".
        EXPECT_EQ(run(args).out, QStringLiteral("Parzelle;Ergebnis\n%1;angelegt\n").arg(f.parzelle));
    }
    for (const FieldCase &f : kFields)
        run(QStringList{QStringLiteral("kultur")} + farmYear(2) +
            QStringList{QStringLiteral("--parzelle"), QString::number(f.parzelle), QStringLiteral("--hauptfrucht"),
                        QString::number(f.mainCrop), QStringLiteral("--vorfrucht"), QString::number(f.precedingCrop)});
    // The laboratory's file in Windows-1252 with German decimals: fields by block or by number.
    const QString csv = dir.filePath(QStringLiteral("labor.csv"));
    {
        QFile file(csv);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Feldblock;Parzelle;FruchtNr;Nmin_0_30;Nmin_30_60;Nmin_60_90;Datum;Herkunft\r\n"
                   "DEMVLI0500000001;;1;20,5;15;10;2024-02-20;1\r\n"
                   ";2;;12;8;;20.02.2024;Bodenuntersuchung MIT Steingehalt\r\n"
                   "DEMVLI0500000003;;1;0;0;0;2024-02-20;Richtwerte Fachbeh\xf6rde\r\n");
    }
    // The file is passed as the last argument, after farm and year.
    const CliResult nmin = run(QStringList{QStringLiteral("nmin-import")} + farmYear(2) + QStringList{csv});
    // Field 1 is found by block, and its plain sum is 45.5.
    EXPECT_TRUE(nmin.out.startsWith(QStringLiteral("Parzelle;FruchtNr;Nmin;Ergebnis\n1;1;45.5;übernommen\n2;1;")))
        << nmin.out.toStdString();
    // Field 2 has no third layer, so the import reports that the third layer was calculated.
    EXPECT_TRUE(nmin.out.contains(QStringLiteral("übernommen, 3. Schicht berechnet"))) << nmin.out.toStdString();
    const CliResult n = run(QStringList{QStringLiteral("stickstoff")} + farmYear(2));
    // Winter wheat on field 1 by hand: requirement value 230; yield 90 against the table's 80 adds
    // 10 / 10 × 10 = 10; Nmin 20.5 + 15 + 10 × 0.5 (layer-3 factor of soil-climate area 104) = 40.5;
    // preceding winter rape deducts 10; no humus, no organic fertilization the year before:
    // 230 + 10 − 40.5 − 10 = 189.5, of which the whole number 189.
    EXPECT_TRUE(n.out.contains(QStringLiteral("\n1;1;224101;Winterweizen A, B;40.5;189\n"))) << n.out.toStdString();
    // Run for its effect on the stored phosphate figures, which figures compares.
    run(QStringList{QStringLiteral("phosphor")} + farmYear(2));
    // QString::number gives "3", "20", "2.5" and "15" as amounts, and the dates are sent in ISO
    // form.
    for (const RecordCase &r : kRecords)
        run(QStringList{QStringLiteral("aufzeichnen")} + farmYear(2) +
            QStringList{QStringLiteral("--parzelle"), QString::number(r.parzelle), QStringLiteral("--art"),
                        r.kategorie == 1 ? QStringLiteral("mineral") : QStringLiteral("organisch"),
                        QStringLiteral("--nummer"), QString::number(r.number), QStringLiteral("--menge"),
                        QString::number(r.menge), QStringLiteral("--datum"), r.datum.toString(Qt::ISODate)});
    // Kept so it can be compared with farm 3's statement at the end.
    const CliResult statement = run(QStringList{QStringLiteral("bilanz")} + farmYear(2));
    const CliResult reporting =
        run(QStringList{QStringLiteral("meldepflichten")} + farmYear(2) + QStringList{dir.path()});
    // The folder name is built from the year, under the path given as the last argument.
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("Meldepflichten_2024"))).exists()) << reporting.err.toStdString();
    // The harvest of the wheat, where the blocking period of its field begins.
    EXPECT_EQ(run(QStringList{QStringLiteral("kultur")} + farmYear(2) +
                  QStringList{QStringLiteral("--parzelle"), QStringLiteral("1"), QStringLiteral("--frucht"),
                              QStringLiteral("1"), QStringLiteral("--ernte"), QStringLiteral("2024-07-28")})
                  .code,
              0);

    // The same farm as farm 3 through the windows' functions.
    {
        // Opens the same file the command line wrote, so farm 3 is entered next to farm 2.
        TADOModConnection c;
        openDatabase(c, dir);
        enterThroughWindows(c);
        // Both paths must store identical figures, row by row and column by column.
        EXPECT_EQ(figures(c, 2), figures(c, 3));
        // 3 Anbau rows, 3 Schlag rows, 4 Dung rows and 1 DuengeJahr row.
        EXPECT_EQ(figures(c, 2).size(), 3 + 3 + 4 + 1);
        // The harvest date is read back from the last kultur call (field 1, crop 1).
        EXPECT_EQ(CropHarvest::HarvestDate(c, 2, 2024, 1, 1), QDate(2024, 7, 28));
        // Closed before the final command-line run opens the same file.
        c.Close();
    }
    // The statement for farm 3 must match farm 2's statement character for character.
    EXPECT_EQ(run(QStringList{QStringLiteral("bilanz")} + farmYear(3)).out, statement.out);
}
