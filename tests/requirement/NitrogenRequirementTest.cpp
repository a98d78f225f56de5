// The nitrogen requirement through the rule commands a new database ships with.
#include "requirement/NitrogenRequirement.h"

#include "RequirementFarm.h"
#include "ScriptedDialogs.h"
#include "TempDatabase.h"
#include "masterdata/FarmMasterData.h"
#include "requirement/RecomputeNitrogen.h"
#include "requirement/RequirementExports.h"
#include "requirement/RequirementReports.h"
#include "requirement/RuleCommands.h"
#include "store/DatabaseSettings.h"
#include "store/SqlStatement.h"
#include "store/TADODataSetMod.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

using namespace NitrogenRequirement;

namespace {

// Tests the nitrogen requirement worked out by the rule commands stored in a new database, both
// for one crop (Calculate) and for a whole farm year (CalculateYear). It also covers the
// rule-command runner, the recompute used by report and export, and the Nmin input checks.
// farmTemplate builds farm 2 with the years 2020 to 2024 once, and each FarmDb copies that file,
// so every test starts from the same data. FarmDb's helpers insert fields, crops and fertilizer
// records by SQL, and value reads a column of an Anbau row back. kEmpty, a NaN, marks an expected
// value that must be SQL NULL.
constexpr double kEmpty = std::numeric_limits<double>::quiet_NaN();

// A farm (2) on a new database with its master-data copies and the years 2020 to 2024 (built once,
// copied for every use).
QString farmTemplate()
{
    // Static, so the directory and file outlive each test and the build below runs only on the
    // first call; an empty file name means the template is not built yet.
    static QTemporaryDir dir;
    static QString file;
    if (file.isEmpty()) {
        TempDatabase db(TempDatabase::NewDatabase);
        TADOModConnection &c = db.connection();
        AddRequirementFarm(c, 2020);
        // Adds DuengeJahr rows for 2021 to 2024 beside the 2020 one set up for AddRequirementFarm,
        // so fields and crops can be placed in any of those years.
        for (int year = 2021; year <= 2024; ++year)
            c.Execute(QStringLiteral("INSERT INTO DuengeJahr (BetriebsNr, Duengejahr, Bundesland) VALUES (2, %1, 12)")
                          .arg(year));
        // Closed before the copy so the copied file holds every insert.
        c.Close();
        file = dir.filePath(QStringLiteral("farm.mdb"));
        QFile::copy(db.fileName(), file);
    }
    return file;
}

// One test database: its own temporary directory holding a copy of the template, opened on c.
// Since c is declared after dir, it is destroyed first, so the connection is closed before the
// directory is removed.
struct FarmDb
{
    QTemporaryDir dir;
    TADOModConnection c;

    FarmDb()
    {
        const QString file = dir.filePath(QStringLiteral("Nivaro2021.mdb"));
        QFile::copy(farmTemplate(), file);
        OpenDatabaseFile(c, file);
    }
    // A complete field: AZ 50, soil group 3, stones 1 %, rooting depth 90 cm, not in a nitrate area.
    void field(int year, int parzelle, const QString &set = QString())
    {
        c.Execute(QStringLiteral(
                      "INSERT INTO Schlag (BetriebsNr, Jahr, Parzelle, SchlagNr, Feldblock, Groesse, "
                      "BewirtschaftungsAuflagen, Phosphatgebiet, NutzungsForm, BKR, AZ, BG, SteingehaltKrume, "
                      "Durchwurzelungstiefe) VALUES (2, %1, %2, %2, 'DEBBLI0000000001', 5, 1, 1, 1, 104, 50, 3, 1, 90)")
                      .arg(year)
                      .arg(parzelle));
        // set is a raw SQL assignment list applied after the insert, so a case can override any
        // column; an empty string keeps the defaults listed above.
        if (!set.isEmpty())
            c.Execute(QStringLiteral("UPDATE Schlag SET %1 WHERE BetriebsNr = 2 AND Jahr = %2 AND Parzelle = %3")
                          .arg(set)
                          .arg(year)
                          .arg(parzelle));
    }
    // A crop as the window leaves it before "Berechnen": master group and depth, Nmin 20/20/0 from
    // soil analysis with stones, the plain sum, a calculation date.
    int crop(int year, int parzelle, int fruchtNr, int cropNr, const QString &set = QString())
    {
        // The group, sampling depth and name are copied from farm 2's master row for cropNr, so
        // that row must exist or nothing is inserted. Nmin 40 is the plain sum of the layers, 20 +
        // 20 + 0.
        c.Execute(
            QStringLiteral("INSERT INTO Anbau (BetriebsNr, Jahr, Parzelle, FruchtNr, HauptfruchtNummer, KulturGruppe, "
                           "Probenahmetiefe, Kultur, Zwischenfrucht, Nmin_0_30, Nmin_30_60, Nmin_60_90, Quelle_0_30, "
                           "Quelle_60_90, Nmin, BerechnungsDatum) SELECT 2, %1, %2, %3, FA_NR, Kulturgruppe, "
                           "Probenahmetiefe, Kultur, 14, 20, 20, 0, 1, 1, 40, '%1-03-01 00:00:00' FROM S_KulturenNP "
                           "WHERE BetriebsNr = 2 AND FA_NR = %4")
                .arg(year)
                .arg(parzelle)
                .arg(fruchtNr)
                .arg(cropNr));
        // The new row is taken to be the one with the largest ID, which holds as long as nothing
        // else inserts into Anbau in between.
        const int id = c.ScalarValue(QStringLiteral("SELECT max(ID) FROM Anbau")).toInt();
        if (!set.isEmpty())
            c.Execute(QStringLiteral("UPDATE Anbau SET %1 WHERE ID = %2").arg(set).arg(id));
        return id;
    }
    // Applies raw assignments to farm 2's master row of a crop, such as the TatsErtrag the
    // calculation reads.
    void master(int cropNr, const QString &set)
    {
        c.Execute(
            QStringLiteral("UPDATE S_KulturenNP SET %1 WHERE BetriebsNr = 2 AND FA_NR = %2").arg(set).arg(cropNr));
    }
    // Inserts one fertilizer record on a field. cropId goes into ProbenID and ties the record to
    // an Anbau row. The date is given as yyyy-MM-dd and stored with a midnight time, the same form
    // crop uses.
    void record(int year, int parzelle, int cropId, const QString &date, int kategorie, int gruppe, int taVerf,
                double menge, double nt, double nh4n = 0, bool autumn = false, double anrechenbar = 0)
    {
        c.Execute(
            QStringLiteral("INSERT INTO Dung (BetriebsNr, Jahr, Parzelle, ProbenID, Datum, Kategorie, DngGrpNummer, "
                           "TaVerfNr, Menge, NT, NH4N, IstHerbstDuengung, N_AnrechenbarAL) VALUES "
                           "(2, :j, :p, :id, :d, :k, :g, :t, :m, :nt, :nh4, :h, :a)"),
            {{QStringLiteral(":j"), year},
             {QStringLiteral(":p"), parzelle},
             {QStringLiteral(":id"), cropId},
             {QStringLiteral(":d"), date + QStringLiteral(" 00:00:00")},
             {QStringLiteral(":k"), kategorie},
             {QStringLiteral(":g"), gruppe},
             {QStringLiteral(":t"), taVerf},
             {QStringLiteral(":m"), menge},
             {QStringLiteral(":nt"), nt},
             {QStringLiteral(":nh4"), nh4n},
             {QStringLiteral(":h"), autumn ? 1 : 0},
             {QStringLiteral(":a"), anrechenbar}});
    }
    // column is pasted into the SQL text, so it must be a plain column name of Anbau.
    QVariant value(int id, const char *column)
    {
        return c.ScalarValue(
            QStringLiteral("SELECT %1 FROM Anbau WHERE ID = %2").arg(QString::fromLatin1(column)).arg(id));
    }
};

// A NaN expects SQL NULL; otherwise the value must be present and within 1e-9. A failed ASSERT
// here returns only from this helper, so the caller goes on to its next check.
void expectValue(const QVariant &v, double expected, const std::string &what)
{
    if (std::isnan(expected)) {
        EXPECT_TRUE(v.isNull()) << what << " is " << v.toString().toStdString();
    } else {
        ASSERT_FALSE(v.isNull()) << what;
        EXPECT_NEAR(v.toDouble(), expected, 1e-9) << what;
    }
}

// One row of the requirement table. setup may hold several statements separated by ';', all passed
// to a single Execute.
struct Case
{
    const char *name;
    int year;
    int crop;
    const char *setup;    // statements on the fresh farm before the crop is created (may be empty)
    const char *fieldSet; // assignments to the field
    const char *cropSet;  // assignments to the crop row
    int catchCrop;        // catch-crop id of a FruchtNr-0 row, 0 for none
    // Columns of the crop row with their expected values, where kEmpty means NULL.
    std::vector<std::pair<const char *, double>> expected;
};

// Winter wheat 224101: requirement value 230, yield level 80, reference difference 10, surcharge 10, deduction 15.
const Case kCases[] = {
    {"wheat 90 dt/ha",
     2024,
     224101,
     "UPDATE S_KulturenNP SET TatsErtrag = 90 WHERE FA_NR = 224101",
     "",
     "",
     0,
     {{"Ertragsdifferenz", 10}, {"ZuAbschlagErtrag", 10}, {"Nmin", 40}, {"Duengebedarf", 200}}},
    {"wheat 130 dt/ha: 50 bounded to 40",
     2024,
     224101,
     "UPDATE S_KulturenNP SET TatsErtrag = 130 WHERE FA_NR = 224101",
     "",
     "",
     0,
     {{"ZuAbschlagErtrag", 40}, {"Duengebedarf", 230}}},
    {"wheat 130 dt/ha without the bound command",
     2024,
     224101,
     "UPDATE S_KulturenNP SET TatsErtrag = 130 WHERE FA_NR = 224101; DELETE FROM Befehle WHERE B_GruppeNr = 20 AND "
     "B_Nr = 40",
     "",
     "",
     0,
     {{"ZuAbschlagErtrag", 50}, {"Duengebedarf", 240}}},
    {"wheat 60 dt/ha: deduction without bound",
     2024,
     224101,
     "UPDATE S_KulturenNP SET TatsErtrag = 60 WHERE FA_NR = 224101",
     "",
     "",
     0,
     {{"Ertragsdifferenz", -20}, {"ZuAbschlagErtrag", -30}, {"Duengebedarf", 160}}},
    {"Int(150.7) = 150",
     2024,
     224101,
     "UPDATE S_KulturenNP SET TatsErtrag = 90 WHERE FA_NR = 224101",
     "",
     "Nmin_0_30 = 49.3, Nmin_30_60 = 40",
     0,
     {{"Nmin", 89.3}, {"Duengebedarf", 150}}},
    {"-3.2 floors to -4 (without the last command)",
     2024,
     224101,
     "UPDATE S_KulturenNP SET TatsErtrag = 90 WHERE FA_NR = 224101; DELETE FROM Befehle WHERE B_GruppeNr = 25 AND B_Nr "
     "= 50",
     "",
     "Nmin_0_30 = 143.2, Nmin_30_60 = 100",
     0,
     {{"Duengebedarf", -4}}},
    {"-3.2 gives 0",
     2024,
     224101,
     "UPDATE S_KulturenNP SET TatsErtrag = 90 WHERE FA_NR = 224101",
     "",
     "Nmin_0_30 = 143.2, Nmin_30_60 = 100",
     0,
     {{"Duengebedarf", 0}}},
    {"nitrate area after 2020 takes the nitrate-area yield",
     2024,
     224101,
     "UPDATE S_KulturenNP SET TatsErtrag = 90, TatsErtragRG = 70 WHERE FA_NR = 224101",
     "BewirtschaftungsAuflagen = 2",
     "",
     0,
     {{"RotesGebiet", 2}, {"TatsErtrag", 70}, {"ZuAbschlagErtrag", -15}, {"Duengebedarf", 175}}},
    {"nitrate area in 2020 keeps the yield",
     2020,
     224101,
     "UPDATE S_KulturenNP SET TatsErtrag = 90, TatsErtragRG = 70 WHERE FA_NR = 224101",
     "BewirtschaftungsAuflagen = 2",
     "",
     0,
     {{"TatsErtrag", 90}, {"Duengebedarf", 200}}},
    {"individual yield",
     2024,
     224101,
     "UPDATE S_KulturenNP SET TatsErtrag = 90, IsEinzelErtrag = 1 WHERE FA_NR = 224101",
     "",
     "Einzelertrag = 100",
     0,
     {{"TatsErtrag", 100}, {"ZuAbschlagErtrag", 20}, {"Duengebedarf", 210}}},
    {"rooting depth 50 cm: layer 2 two thirds, layer 3 nothing",
     2024,
     224101,
     "UPDATE S_KulturenNP SET TatsErtrag = 90 WHERE FA_NR = 224101",
     "Durchwurzelungstiefe = 50",
     "Nmin_0_30 = 30, Nmin_30_60 = 30, Nmin_60_90 = 30",
     0,
     {{"Nmin", 50}, {"Duengebedarf", 190}}},
    {"layer 3 counts with MDAE3 of the soil-climate area",
     2024,
     224101,
     "UPDATE S_KulturenNP SET TatsErtrag = 90 WHERE FA_NR = 224101",
     "BKR = 111",
     "Nmin_60_90 = 10",
     0,
     {{"MDAE3", 1}, {"Nmin", 50}, {"Duengebedarf", 190}}},
    {"stones 30 % without stone analysis: x 0.7",
     2024,
     224101,
     "UPDATE S_KulturenNP SET TatsErtrag = 90 WHERE FA_NR = 224101",
     "SteingehaltKrume = 30",
     "Quelle_0_30 = 4, Quelle_60_90 = 4",
     0,
     {{"Nmin", 28}, {"Duengebedarf", 212}}},
    {"stones 30 % with stone analysis",
     2024,
     224101,
     "UPDATE S_KulturenNP SET TatsErtrag = 90 WHERE FA_NR = 224101",
     "SteingehaltKrume = 30",
     "Quelle_0_30 = 1, Quelle_60_90 = 1",
     0,
     {{"Nmin", 40}, {"Duengebedarf", 200}}},
    {"layer 3 estimated from layers 1 and 2",
     2024,
     224101,
     "UPDATE S_KulturenNP SET TatsErtrag = 90 WHERE FA_NR = 224101",
     "AZ = 50, BG = 2",
     "Nmin_0_30 = 30, Nmin_30_60 = 20, Nmin_60_90 = 0, Quelle_60_90 = 3",
     0,
     {{"FA", 12}, {"MDAE3", 0.5}, {"Nmin_60_90", 24.4}, {"Nmin", 62.2}, {"Duengebedarf", 177}}},
    {"vegetables: preceding-crop deduction 60",
     2024,
     149301,
     "UPDATE S_KulturenNP SET TatsErtrag = 350 WHERE FA_NR = 149301; UPDATE S_KulturenNP SET VfAbschlag = 60 WHERE "
     "FA_NR = 153301",
     "",
     "Vorfrucht = 153301",
     0,
     {{"Nmin", 40}, {"VfAbschlag", 60}, {"Duengebedarf", 200}}},
    {"vegetables: sampled 4 weeks after working in: 20",
     2024,
     149301,
     "UPDATE S_KulturenNP SET TatsErtrag = 350 WHERE FA_NR = 149301; UPDATE S_KulturenNP SET VfAbschlag = 60 WHERE "
     "FA_NR = 153301",
     "",
     "Vorfrucht = 153301, Is1MonatVorher = 1",
     0,
     {{"VfAbschlag", 20}, {"Duengebedarf", 240}}},
    {"vegetables: whole preceding plant harvested: 0",
     2024,
     149301,
     "UPDATE S_KulturenNP SET TatsErtrag = 350 WHERE FA_NR = 149301; UPDATE S_KulturenNP SET VfAbschlag = 60 WHERE "
     "FA_NR = 153301",
     "",
     "Vorfrucht = 153301, Is1MonatVorher = 1, VorfruchtGanzePflanzeAbgefahren = 1",
     0,
     {{"VfAbschlag", 0}, {"Duengebedarf", 260}}},
    {"vegetables under film",
     2024,
     149301,
     "UPDATE S_KulturenNP SET TatsErtrag = 350 WHERE FA_NR = 149301",
     "",
     "IsFolie = 1",
     0,
     {{"ZuschlagFolie", 20}, {"Duengebedarf", 280}}},
    {"preceding crop deduction",
     2024,
     224101,
     "UPDATE S_KulturenNP SET TatsErtrag = 90 WHERE FA_NR = 224101",
     "",
     "Vorfrucht = 262101",
     0,
     {{"VfAbschlag", 10}, {"ZfAbschlag", 0}, {"Duengebedarf", 190}}},
    {"catch crop replaces the preceding-crop deduction",
     2024,
     224101,
     "UPDATE S_KulturenNP SET TatsErtrag = 90 WHERE FA_NR = 224101",
     "",
     "Vorfrucht = 262101",
     10,
     {{"Zwischenfrucht", 10}, {"VfAbschlag", 0}, {"ZfAbschlag", 40}, {"Duengebedarf", 160}}},
    {"grain legume, Nmin 55: 0",
     2024,
     262101,
     "UPDATE S_KulturenNP SET TatsErtrag = 40, Stickstoffbedarfswert = 60, Probenahmetiefe = 90 WHERE FA_NR = 262101",
     "",
     "Nmin_0_30 = 30, Nmin_30_60 = 25",
     0,
     {{"Nmin", 55}, {"Duengebedarf", 0}}},
    {"grain legume, Nmin 40: 30",
     2024,
     262101,
     "UPDATE S_KulturenNP SET TatsErtrag = 40, Stickstoffbedarfswert = 60, Probenahmetiefe = 90 WHERE FA_NR = 262101",
     "",
     "Vorfrucht = 262101",
     10,
     {{"Nmin", 40}, {"VfAbschlag", 0}, {"ZfAbschlag", 0}, {"Duengebedarf", 30}}},
    {"lucerne/red clover: share 100, legume N 360",
     2024,
     252201,
     "UPDATE S_KulturenNP SET TatsErtrag = 110 WHERE FA_NR = 252201",
     "NutzungsForm = 2, GL_Bodenart = 1",
     "",
     0,
     {{"Leguminosenanteil", 100},
      {"StickstoffnachlieferungLegum", 360},
      {"Stickstoffnachlieferung", 10},
      {"Duengebedarf", 0}}},
    {"grassland on fen soil: 80, yield and protein terms",
     2024,
     256201,
     "UPDATE S_KulturenNP SET TatsErtrag = 100 WHERE FA_NR = 256201",
     "NutzungsForm = 2, GL_Bodenart = 5",
     "TatsRohprotein = 17, Leguminosenanteil = 0",
     0,
     {{"Stickstoffnachlieferung", 80},
      {"ZuAbschlagErtrag", 48},
      {"RohproteinDifferenz", 2},
      {"ZuAbschlagRohprotein", 26},
      {"StickstoffnachlieferungLegum", 0},
      {"Duengebedarf", 184}}},
    {"grassland legume share 15 %: 40",
     2024,
     256201,
     "UPDATE S_KulturenNP SET TatsErtrag = 80 WHERE FA_NR = 256201",
     "NutzungsForm = 2, GL_Bodenart = 2",
     "Leguminosenanteil = 15",
     0,
     {{"StickstoffnachlieferungLegum", 40}, {"Stickstoffnachlieferung", 30}, {"Duengebedarf", 120}}},
    {"an empty term gives an empty requirement",
     2024,
     224101,
     "UPDATE S_KulturenNP SET TatsErtrag = 90, Stickstoffbedarfswert = NULL WHERE FA_NR = 224101",
     "",
     "",
     0,
     {{"Duengebedarf", kEmpty}}},
};

} // namespace

// Every case runs twice on a fresh database: once for the crop alone and once for the whole farm year.
TEST(NitrogenRequirement, casesThroughTheShippedCommands)
{
    // Worked through for wheat with requirement value 230 and Nmin 40. At 90 dt/ha the result is
    // 230 + 10 - 40 = 200. At 130 the surcharge of 50 is bounded to 40 by command 20/40, giving
    // 230. At 60 the difference of -20 means two deductions of 15, so 230 - 30 - 40 = 160. Nmin
    // 89.3 leaves 150.7, cut to 150. Nmin 243.2 leaves -3.2, floored to -4 unless command 25/50
    // turns it into 0.
    for (const Case &k : kCases) {
        for (bool wholeYear : {false, true}) {
            SCOPED_TRACE(std::string(k.name) + (wholeYear ? " (farm year)" : " (one crop)"));
            // Every dialog the calculation tries to show is recorded instead, and the last check
            // of the pass requires there to be none.
            ScriptedDialogsGuard dialogs;
            // A fresh copy on each pass, so the single-crop run and the farm-year run cannot see
            // each other's results.
            FarmDb f;
            // Setup changes master rows or removes a shipped command before the crop row copies
            // its master data below.
            if (*k.setup)
                f.c.Execute(QString::fromUtf8(k.setup));
            f.field(k.year, 7, QString::fromUtf8(k.fieldSet));
            // The catch crop is a FruchtNr-0 row on the same field that carries the catch-crop id
            // in HauptfruchtNummer. With it, ZfAbschlag 40 takes the place of VfAbschlag 10, so
            // the result is 200 - 40 = 160 instead of 190.
            if (k.catchCrop)
                f.crop(k.year, 7, 0, 224101,
                       QStringLiteral("HauptfruchtNummer = %1, KulturGruppe = 1").arg(k.catchCrop));
            const int id = f.crop(k.year, 7, 1, k.crop, QString::fromUtf8(k.cropSet));
            if (wholeYear) {
                const YearResult r = CalculateYear(f.c, 2, k.year);
                // Exactly one computed crop and no stops, since the field holds a single main
                // crop.
                EXPECT_EQ(r.computed, 1);
                EXPECT_TRUE(r.stops.isEmpty()) << r.stops.value(0).result.message.toStdString();
            } else {
                const Result r = Calculate(f.c, id);
                EXPECT_EQ(r.outcome, Outcome::Computed) << r.message.toStdString() << r.missing.join(',').toStdString();
            }
            // Only the listed columns are checked; the others are not looked at.
            for (const auto &[column, expected] : k.expected)
                expectValue(f.value(id, column), expected, column);
            EXPECT_TRUE(dialogs->shown().empty()) << dialogs->texts().join(QLatin1Char('\n')).toStdString();
        }
    }
}

TEST(NitrogenRequirement, residualNitrogenOfOrganicFertilizationOverThreeYears)
{
    ScriptedDialogsGuard dialogs;
    FarmDb f;
    // Both crops need a yield; 225101 is the barley on field 8.
    f.master(224101, QStringLiteral("TatsErtrag = 90"));
    f.master(225101, QStringLiteral("TatsErtrag = 70"));
    QMap<int, int> crops;
    // A field and a wheat crop in every year from 2020 to 2024, so each record can be tied to the
    // crop of its own year.
    for (int year = 2020; year <= 2024; ++year) {
        f.field(year, 7);
        crops[year] = f.crop(year, 7, 1, 224101);
    }
    // A second main crop on the same field in 2024. The residual N and the manure deduction go
    // only to FruchtNr 1, so this one keeps the plain 200.
    const int second = f.crop(2024, 7, 2, 224101);
    // Slurry, solid manure and other substances count 10 % in the year before; compost 4 %, 3 %, 3 %.
    f.record(2023, 7, crops[2023], QStringLiteral("2023-04-01"), 2, 1, 1, 20, 4); // 8
    f.record(2023, 7, crops[2023], QStringLiteral("2023-05-01"), 2, 2, 2, 30, 5); // 15
    f.record(2023, 7, crops[2023], QStringLiteral("2023-05-02"), 5, 0, 0, 5, 2);  // 1
    f.record(2023, 7, crops[2023], QStringLiteral("2023-06-01"), 2, 5, 0, 10, 8); // 3.2
    f.record(2022, 7, crops[2022], QStringLiteral("2022-06-01"), 2, 5, 0, 10, 8); // 2.4
    f.record(2021, 7, crops[2021], QStringLiteral("2021-06-01"), 2, 5, 0, 10, 8); // 2.4
    f.record(2020, 7, crops[2020], QStringLiteral("2020-06-01"), 2, 5, 0, 10, 8); // four years back: nothing
    f.record(2022, 7, crops[2022], QStringLiteral("2022-04-01"), 2, 1, 1, 20, 4); // two years back: nothing
    f.record(2024, 7, crops[2024], QStringLiteral("2024-03-01"), 2, 1, 1, 20, 4); // this year: nothing
    f.record(2023, 7, crops[2023], QStringLiteral("2023-04-02"), 1, 0, 0, 2, 27); // mineral: nothing

    // Winter barley with its own autumn fertilization on field 8.
    f.field(2024, 8);
    const int barley = f.crop(2024, 8, 1, 225101);
    // Autumn records on the barley (last flag true). Their NH4 parts, 20 × 2 = 40 and 2 × 10 = 20,
    // plus mineral N of 1 × 30 = 30, make the autumn N of 90.
    f.record(2024, 8, barley, QStringLiteral("2023-09-10"), 2, 1, 1, 20, 4, 2, true);  // NH4 40, not residual
    f.record(2024, 8, barley, QStringLiteral("2023-09-11"), 2, 2, 6, 2, 20, 10, true); // poultry NH4 20, not residual
    f.record(2024, 8, barley, QStringLiteral("2023-09-12"), 1, 0, 0, 1, 30, 30, true); // mineral N 30
    // 10 × 5 = 50 of total N, of which 5 is counted as residual. The deduction is 10 × 1.5 = 15.
    f.record(2024, 8, barley, QStringLiteral("2023-09-13"), 2, 2, 4, 10, 5, 0, true, 1.5); // residual 5, deduction 15

    // Residuals are 8 + 15 + 1 + 3.2 from 2023 and 2.4 from each of 2022 and 2021, 32 in all, so
    // wheat gets 200 - 32 = 168.
    const YearResult r = CalculateYear(f.c, 2, 2024);
    ASSERT_TRUE(r.stops.isEmpty()) << r.stops.value(0).result.message.toStdString();
    expectValue(f.value(crops[2024], "StickstoffnachlieferungOD"), 32, "OD");
    expectValue(f.value(crops[2024], "StickstoffnachlieferungWRWGH"), 0, "WRWGH of wheat");
    expectValue(f.value(crops[2024], "Duengebedarf"), 168, "wheat");
    for (const char *col : {"StickstoffnachlieferungOD", "StickstoffnachlieferungWRWGH", "AbzugNausMistKompost"})
        expectValue(f.value(second, col), 0, std::string("second main crop ") + col);
    expectValue(f.value(second, "Duengebedarf"), 200, "second main crop");
    expectValue(f.value(barley, "StickstoffnachlieferungOD"), 5, "barley OD");
    expectValue(f.value(barley, "StickstoffnachlieferungWRWGH"), 90, "barley autumn N");
    expectValue(f.value(barley, "AbzugNausMistKompost"), 15, "deduction for manure/compost");
    // 180 less Nmin 40, the residual of 5 and the autumn N of 90; the deduction of 15 is checked
    // above but not subtracted in this expected value.
    expectValue(f.value(barley, "Duengebedarf"), 180 - 40 - 5 - 90, "barley");
    // The single-row form gives the same.
    f.c.Execute(QStringLiteral("UPDATE Anbau SET Duengebedarf = NULL, StickstoffnachlieferungOD = NULL"));
    EXPECT_EQ(Calculate(f.c, crops[2024]).outcome, Outcome::Computed);
    expectValue(f.value(crops[2024], "StickstoffnachlieferungOD"), 32, "OD single");
    expectValue(f.value(crops[2024], "Duengebedarf"), 168, "wheat single");
    EXPECT_TRUE(dialogs->shown().empty()) << dialogs->texts().join(QLatin1Char('\n')).toStdString();
}

TEST(NitrogenRequirement, stopsExplainWhyAndLeaveTheRowAsTheCalculationWould)
{
    ScriptedDialogsGuard dialogs;
    FarmDb f;
    f.master(224101, QStringLiteral("TatsErtrag = 90"));
    f.field(2024, 1, QStringLiteral("KeineDuengung = 1"));
    f.field(2024, 2);
    // AZ 0 makes the Ackerzahl count as missing, which is reported as a field input.
    f.field(2024, 3, QStringLiteral("AZ = 0"));
    f.field(2024, 4);
    f.field(2024, 5);
    f.field(2024, 6);
    const int unfertilized = f.crop(2024, 1, 1, 224101, QStringLiteral("Duengebedarf = 99"));
    const int noNmin = f.crop(2024, 2, 1, 224101, QStringLiteral("Nmin = 0, Duengebedarf = 77"));
    const int fieldMissing = f.crop(2024, 3, 1, 224101, QStringLiteral("Duengebedarf = 66"));
    const int originMissing = f.crop(2024, 4, 1, 224101, QStringLiteral("Quelle_60_90 = NULL, Duengebedarf = 55"));
    // In this test's master data 225101 has no yield, so this crop stops with NoYield.
    const int noYield = f.crop(2024, 5, 1, 225101, QStringLiteral("Duengebedarf = 44"));
    const int fine = f.crop(2024, 6, 1, 224101);

    // Each crop meets one stop. The later checks show which stops empty the requirement (keine
    // Düngung), which keep the earlier value (Nmin 0, missing origin) and which write 0 (no
    // yield).
    Result r = Calculate(f.c, unfertilized);
    EXPECT_EQ(r.outcome, Outcome::NoFertilization);
    EXPECT_EQ(r.message, QStringLiteral("es wurde \"keine Düngung\" ausgewählt, daher wird nichts berechnet."));
    EXPECT_TRUE(f.value(unfertilized, "Duengebedarf").isNull());
    r = Calculate(f.c, noNmin);
    EXPECT_EQ(r.outcome, Outcome::NminMissing);
    EXPECT_EQ(r.message, QStringLiteral("Bitte prüfen Sie Ihre Nmin-Eingaben. Wert muss größer als 0 sein."));
    EXPECT_EQ(f.value(noNmin, "Duengebedarf").toInt(), 77);
    r = Calculate(f.c, fieldMissing);
    EXPECT_EQ(r.outcome, Outcome::MissingInput);
    EXPECT_TRUE(r.fieldInput);
    EXPECT_EQ(r.missing, QStringList{QStringLiteral("Ackerzahl")});
    EXPECT_EQ(r.message, QStringLiteral("Bitte gültigen Wert eingeben/auswählen."));
    r = Calculate(f.c, originMissing);
    EXPECT_EQ(r.outcome, Outcome::MissingInput);
    EXPECT_FALSE(r.fieldInput);
    EXPECT_EQ(r.missing, QStringList{QStringLiteral("Datenherkunft Schicht 3")});
    EXPECT_EQ(f.value(originMissing, "Duengebedarf").toInt(), 55);
    r = Calculate(f.c, noYield);
    EXPECT_EQ(r.outcome, Outcome::NoYield);
    EXPECT_EQ(r.message, QStringLiteral("Bitte für die Kultur in der Vorauswahl einen gültigen Ertrag eingeben."));
    EXPECT_EQ(f.value(noYield, "Duengebedarf").toInt(), 0);
    // An ID without an Anbau row gives NotFound.
    EXPECT_EQ(Calculate(f.c, 999999).outcome, Outcome::NotFound);
    EXPECT_EQ(Calculate(f.c, fine).outcome, Outcome::Computed);
    EXPECT_TRUE(dialogs->shown().empty());
}

// A calculation empties the requirement of every crop on a field marked "ohne Düngung", in other years as
// well, and of no other crop.
TEST(NitrogenRequirement, anyRunEmptiesTheCropsOfUnfertilizedFieldsInEveryYear)
{
    ScriptedDialogsGuard dialogs;
    FarmDb f;
    f.master(224101, QStringLiteral("TatsErtrag = 90"));
    f.field(2023, 1, QStringLiteral("KeineDuengung = 1"));
    f.field(2023, 2);
    f.field(2024, 1);
    const int marked = f.crop(2023, 1, 1, 224101, QStringLiteral("Duengebedarf = 50"));
    // The FruchtNr-0 row on the marked field must be emptied as well.
    const int markedCatchCrop = f.crop(2023, 1, 0, 224101, QStringLiteral("Duengebedarf = 5"));
    const int unmarked = f.crop(2023, 2, 1, 224101, QStringLiteral("Duengebedarf = 60"));
    const int calculated = f.crop(2024, 1, 1, 224101);
    // A farm-year run for 2024 and a single-crop run, in turn. Before each, the marked 2023 rows
    // are set back to 50, so each run has to empty them itself.
    for (const auto &run : {std::function<void()>([&] { CalculateYear(f.c, 2, 2024); }),
                            std::function<void()>([&] { Calculate(f.c, calculated); })}) {
        f.c.Execute(
            QStringLiteral("UPDATE Anbau SET Duengebedarf = 50 WHERE ID IN (%1, %2)").arg(marked).arg(markedCatchCrop));
        run();
        EXPECT_TRUE(f.value(marked, "Duengebedarf").isNull());
        EXPECT_TRUE(f.value(markedCatchCrop, "Duengebedarf").isNull());
        EXPECT_EQ(f.value(unmarked, "Duengebedarf").toInt(), 60);
        EXPECT_GT(f.value(calculated, "Duengebedarf").toInt(), 0);
    }
    EXPECT_TRUE(dialogs->shown().empty());
}

// The farm-year run leaves every crop, computed or stopped, exactly as crop-by-crop runs do.
TEST(NitrogenRequirement, farmYearRunEqualsCropByCropRuns)
{
    ScriptedDialogsGuard dialogs;
    // Builds the same farm twice. One copy gets a farm-year run; the other gets Calculate for each
    // main crop in field and crop order. All Anbau rows of both are then compared column by
    // column.
    auto build = [](FarmDb &f) {
        f.master(224101, QStringLiteral("TatsErtrag = 90"));
        f.master(149301, QStringLiteral("TatsErtrag = 300"));
        f.master(256201, QStringLiteral("TatsErtrag = 85"));
        f.field(2024, 1);
        f.field(2024, 2, QStringLiteral("KeineDuengung = 1, BG = 5"));
        f.field(2024, 3, QStringLiteral("SteingehaltKrume = 40, Durchwurzelungstiefe = 70"));
        f.field(2024, 4, QStringLiteral("NutzungsForm = 2, GL_Bodenart = 3"));
        f.field(2024, 5, QStringLiteral("AZ = 0"));
        f.crop(2024, 1, 0, 224101, QStringLiteral("HauptfruchtNummer = 11"));
        f.crop(2024, 1, 1, 224101, QStringLiteral("Vorfrucht = 262101, Nmin_60_90 = 12"));
        f.crop(2024, 1, 2, 149301, QStringLiteral("Vorfrucht = 224101, Is1MonatVorher = 1"));
        f.crop(2024, 2, 1, 224101, QStringLiteral("Duengebedarf = 12"));
        f.crop(2024, 3, 1, 149301, QStringLiteral("Quelle_0_30 = 2, Quelle_60_90 = 2, Nmin_60_90 = 15, IsFolie = 1"));
        f.crop(2024, 3, 2, 225101, QStringLiteral("Duengebedarf = 3"));
        f.crop(2024, 4, 1, 256201, QStringLiteral("Leguminosenanteil = 25"));
        f.crop(2024, 5, 1, 224101, QStringLiteral("Duengebedarf = 33"));
        // Inserted last, so it has the highest ID, yet the farm-year stops below still list it
        // first, by field and crop order.
        f.crop(2024, 1, 3, 224101, QStringLiteral("Nmin = 0, Duengebedarf = 8"));
    };
    FarmDb byYear, byCrop;
    build(byYear);
    build(byCrop);
    const YearResult r = CalculateYear(byYear.c, 2, 2024);
    // Eight main crops: four stop (Nmin 0 on 1/3, keine Düngung on 2/1, barley without yield on
    // 3/2, AZ 0 on 5/1) and four are computed.
    EXPECT_EQ(r.computed, 4);
    QStringList stops;
    for (const CropStop &s : r.stops)
        stops << QStringLiteral("%1/%2").arg(s.parzelle).arg(s.fruchtNr);
    EXPECT_EQ(stops.join(QLatin1Char(' ')), QStringLiteral("1/3 2/1 3/2 5/1"));
    // Catch-crop rows (FruchtNr 0) are not calculated on their own, matching the farm-year count.
    SqlStatement ids(byCrop.c.handle(),
                     QStringLiteral("SELECT ID FROM Anbau WHERE FruchtNr >= 1 ORDER BY Parzelle, FruchtNr"));
    while (ids.step())
        Calculate(byCrop.c, ids.value(0).toInt());

    const QString all = QStringLiteral("SELECT * FROM Anbau ORDER BY ID");
    SqlStatement a(byYear.c.handle(), all), b(byCrop.c.handle(), all);
    int rows = 0;
    while (a.step()) {
        ASSERT_TRUE(b.step());
        ++rows;
        for (int i = 0; i < a.columnCount(); ++i) {
            const QVariant va = a.value(i), vb = b.value(i);
            // A NULL must meet a NULL. Doubles are compared within 1e-9; any other value is
            // compared as text.
            if (va.isNull() || vb.isNull())
                EXPECT_EQ(va.isNull(), vb.isNull()) << a.columnName(i).toStdString() << " of row " << rows;
            else if (va.typeId() == QMetaType::Double || vb.typeId() == QMetaType::Double)
                EXPECT_NEAR(va.toDouble(), vb.toDouble(), 1e-9) << a.columnName(i).toStdString() << " of row " << rows;
            else
                EXPECT_EQ(va.toString(), vb.toString()) << a.columnName(i).toStdString() << " of row " << rows;
        }
    }
    // Nine rows: the eight main crops and the catch crop on field 1.
    EXPECT_EQ(rows, 9);
}

TEST(RuleCommands, groupsRunInListOrderCommandsInNumberOrderAndFailuresAreReported)
{
    ScriptedDialogsGuard dialogs;
    FarmDb f;
    f.field(2024, 1);
    const int id = f.crop(2024, 1, 1, 224101);
    // Stored in the wrong order on purpose; an empty command is skipped.
    f.c.Execute(QStringLiteral(
        "INSERT INTO Befehle (B_GruppeNr, B_Nr, B_1, B_2) VALUES "
        "(91, 20, 'UPDATE Anbau SET Duengebedarf = Duengebedarf * 2 WHERE ID = :ID', "
        "'UPDATE Anbau SET Duengebedarf = Duengebedarf * 2 WHERE BetriebsNr = :BetriebsNr AND Jahr = :Jahr'), "
        "(91, 10, 'UPDATE Anbau SET Duengebedarf = 5 WHERE ID = :ID', "
        "'UPDATE Anbau SET Duengebedarf = 5 WHERE BetriebsNr = :BetriebsNr AND Jahr = :Jahr'), "
        "(91, 15, 'UPDATE Gibtsnicht SET x = 1', '  '), "
        "(92, 1, 'UPDATE Anbau SET Duengebedarf = Duengebedarf + 1 WHERE ID = :ID', '')"));
    EXPECT_EQ(RuleCommands::RunCommandGroups(f.c, {92, 91}, RuleCommands::Target::Row(id)), 1);
    EXPECT_EQ(f.value(id, "Duengebedarf").toInt(), 10);
    // One failure gives one dialog, ending with the group and number of the failing command.
    ASSERT_EQ(dialogs->texts().size(), 1);
    EXPECT_TRUE(dialogs->texts().first().endsWith(QStringLiteral("\nBefehl: 91/15")))
        << dialogs->texts().first().toStdString();
    EXPECT_EQ(RuleCommands::RunCommandGroups(f.c, {91, 92}, RuleCommands::Target::Row(id)), 1);
    EXPECT_EQ(f.value(id, "Duengebedarf").toInt(), 11);
    // The farm-year form skips the blank command and the empty one.
    EXPECT_EQ(RuleCommands::RunCommandGroups(f.c, {91, 92}, RuleCommands::Target::FarmYear(2, 2024)), 0);
    EXPECT_EQ(f.value(id, "Duengebedarf").toInt(), 10);
}

TEST(RuleCommands, shippedRowsHaveBothFormsAndTheirTexts)
{
    TempDatabase db(TempDatabase::NewDatabase);
    auto &c = db.connection();
    // Checks a new database's Befehle: the number of commands per group, the parameters each form
    // must carry, and two stored texts compared verbatim.
    EXPECT_EQ(
        c.ScalarValue(QStringLiteral("SELECT group_concat(n) FROM (SELECT B_GruppeNr || ':' || count(*) AS n FROM "
                                     "Befehle GROUP BY B_GruppeNr ORDER BY B_GruppeNr)"))
            .toString(),
        QStringLiteral("20:20,25:9,35:2,45:15"));
    // Each B_1 must contain :ID and each B_2 both :Jahr and :BetriebsNr; no row may break this.
    EXPECT_EQ(c.ScalarValue(QStringLiteral("SELECT count(*) FROM Befehle WHERE B_1 NOT LIKE '%:ID%' OR B_2 NOT LIKE "
                                           "'%:Jahr%' OR B_2 NOT LIKE '%:BetriebsNr%'"))
                  .toInt(),
              0);
    EXPECT_EQ(
        c.ScalarValue(QStringLiteral("SELECT B_Text FROM Befehle WHERE B_GruppeNr = 20 AND B_Nr = 12")).toString(),
        QStringLiteral("Vorfruchtstammdaten  der Hauptfrucht Gemüse setzen"));
    EXPECT_EQ(
        c.ScalarValue(QStringLiteral("SELECT B_GruppenText FROM Befehle WHERE B_GruppeNr = 25 LIMIT 1")).toString(),
        QStringLiteral("Düngebdarf rechnen"));
}

TEST(NitrogenRequirement, nminInputRules)
{
    // A NULL layer counts as 0: 30 + 0 + 12.5 = 42.5.
    EXPECT_DOUBLE_EQ(PlainNminSum(30, QVariant(), 12.5), 42.5);
    struct OriginCase
    {
        int q1;
        QVariant q3;
        int land;
        QVariant expectedQ3;
        int messages;
        bool estimate;
    };
    // Each case gives the origin codes of layers 1 and 3 and the Bundesland. It expects the
    // layer-3 origin that CheckOrigins returns (invalid for none), the number of messages and
    // whether layer 3 is to be estimated.
    const OriginCase cases[] = {
        {1, 4, 12, QVariant(), 1, false}, {4, 1, 12, QVariant(), 1, false}, {1, 2, 12, 3, 1, true},
        {4, 2, 13, 2, 0, false},          {2, 3, 12, 2, 1, true},           {2, 1, 12, 2, 1, true},
        {2, 4, 12, 2, 1, true},           {1, 3, 12, 3, 0, true},           {1, 1, 12, 1, 0, false},
    };
    for (const OriginCase &k : cases) {
        const OriginCheck o = CheckOrigins(k.q1, k.q3, k.land);
        SCOPED_TRACE(QStringLiteral("Q1 %1 Q3 %2").arg(k.q1).arg(k.q3.toString()).toStdString());
        // A null and an invalid QVariant are treated alike, as no origin.
        EXPECT_EQ(o.q3.isNull() || !o.q3.isValid(), k.expectedQ3.isNull() || !k.expectedQ3.isValid());
        if (k.expectedQ3.isValid()) {
            EXPECT_EQ(o.q3.toInt(), k.expectedQ3.toInt());
        }
        EXPECT_EQ(o.messages.size(), k.messages);
        EXPECT_EQ(o.estimate, k.estimate);
    }
    EXPECT_TRUE(CheckOrigins(1, 4, 12).messages.first().startsWith(QStringLiteral("Es kann nicht einmal")));
    // With layers 30 and 20, a layer 3 of 0 and a last argument of 1, the estimate is allowed; a
    // layer 3 of 5 or a last argument of 2 refuses it.
    EXPECT_TRUE(CanEstimateLayer3(30, 20, 0, 1));
    EXPECT_FALSE(CanEstimateLayer3(30, 20, 5, 1));
    EXPECT_FALSE(CanEstimateLayer3(30, 20, 0, 2));
    // 175 gives 140, and NULL stays NULL.
    EXPECT_NEAR(NitrateAreaValue(175).toDouble(), 140, 1e-9);
    EXPECT_TRUE(NitrateAreaValue(QVariant()).isNull());
    // December before the year counts as outside it; February of the year does not.
    EXPECT_TRUE(DateOutsideYear(QDateTime(QDate(2023, 12, 1), QTime()), 2024));
    EXPECT_FALSE(DateOutsideYear(QDateTime(QDate(2024, 2, 1), QTime()), 2024));

    ScriptedDialogsGuard dialogs;
    FarmDb f;
    f.field(2024, 1, QStringLiteral("AZ = 50, BG = 2"));
    const int id = f.crop(2024, 1, 1, 224101, QStringLiteral("Nmin_0_30 = 30, Nmin_30_60 = 20, Nmin_60_90 = NULL"));
    // With AZ 50, soil group 2 and layers 30 and 20, the estimate writes 24.4 into layer 3 and
    // sets its origin to 3, the values the estimated-layer case above reaches too.
    EstimateLayer3(f.c, id);
    EXPECT_EQ(f.value(id, "Quelle_60_90").toInt(), 3);
    EXPECT_NEAR(f.value(id, "Nmin_60_90").toDouble(), 24.4, 1e-9);
}

TEST(RuleCommands, aWindowRunPostsRereadsAndStaysOnTheEditedRow)
{
    ScriptedDialogsGuard dialogs;
    FarmDb f;
    f.master(224101, QStringLiteral("TatsErtrag = 90"));
    f.field(2024, 1);
    f.field(2024, 2);
    f.crop(2024, 1, 1, 224101);
    const int id = f.crop(2024, 2, 1, 224101);
    // A dataset over farm 2's crops, placed on the second crop and left in Edit with an unsaved
    // Nmin_0_30 of 30.
    TADODataSetMod ds(&f.c);
    ds.OpenSQL(QStringLiteral("SELECT * FROM Anbau WHERE BetriebsNr = 2 ORDER BY Parzelle"));
    ASSERT_TRUE(ds.Locate(QStringLiteral("ID"), {id}));
    ds.Edit();
    ds.FieldByName(QStringLiteral("Nmin_0_30"))->setValue(30);
    // The run must post the edit so the rules see 30, then read the row again. Nmin becomes 30 +
    // 20 + 0 = 50, and the cursor stays on the same row in Edit state.
    EXPECT_EQ(RuleCommands::RunCommandGroupsForRow(ds, f.c, {RuleCommands::GroupAfterSaving}), 0);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("ID"))->AsInteger(), id);
    EXPECT_EQ(ds.State(), DataSetState::Edit);
    EXPECT_DOUBLE_EQ(ds.FieldByName(QStringLiteral("Nmin"))->AsFloat(), 50)
        << "the edit was posted, the rules' result re-read";
    // The inserted row carried no TatsErtrag; the 90 is the master value, set through the rules
    // and read back.
    EXPECT_DOUBLE_EQ(ds.FieldByName(QStringLiteral("TatsErtrag"))->AsFloat(), 90);
}

// The report and the export recompute the same crops and empty different ones: the export keeps the
// requirement on fields "ohne Düngung" and empties uncalculated crops of every year of the farm.
TEST(RecomputeNitrogen, reportAndExportEmptyWhatTheirListsLeaveOut)
{
    struct Case
    {
        const char *name;
        NitrogenRecomputePolicy policy;
        bool unfertilizedKept, otherYearKept;
    };
    // The report empties the crop on the unfertilized field and keeps other years. The export
    // keeps that crop and empties the uncalculated 2023 crop.
    for (const Case &k : {Case{"report", NitrogenRecomputePolicy::Report(), false, true},
                          Case{"export", NitrogenRecomputePolicy::Export(), true, false}}) {
        SCOPED_TRACE(k.name);
        FarmDb f;
        f.master(224101, QStringLiteral("TatsErtrag = 90"));
        f.field(2024, 1);
        f.field(2024, 2, QStringLiteral("KeineDuengung = 1"));
        f.field(2024, 3);
        f.field(2023, 1);
        const int computed = f.crop(2024, 1, 1, 224101);
        const int unfertilized = f.crop(2024, 2, 1, 224101);
        // Without BerechnungsDatum the crop counts as not calculated, and under both policies it
        // ends up without a requirement.
        const int undated = f.crop(2024, 3, 1, 224101, QStringLiteral("BerechnungsDatum = NULL"));
        // Given 99 so the check can tell whether the policy emptied it.
        const int otherYear = f.crop(2023, 1, 1, 224101, QStringLiteral("BerechnungsDatum = NULL, Duengebedarf = 99"));
        // The return value is the count of failed rule commands, 0 here.
        EXPECT_EQ(RecomputeNitrogen(f.c, 2, 2024, k.policy), 0);
        expectValue(f.value(computed, "Duengebedarf"), 200, "computed crop");
        EXPECT_EQ(!f.value(unfertilized, "Duengebedarf").isNull(), k.unfertilizedKept);
        EXPECT_TRUE(f.value(undated, "Duengebedarf").isNull());
        EXPECT_EQ(!f.value(otherYear, "Duengebedarf").isNull(), k.otherYearKept);
    }
}

// A rule command that fails is counted in the result of every calculation that runs it; without it
// the same calls report nothing.
TEST(RecomputeNitrogen, aFailingRuleCommandReachesTheResults)
{
    struct Call
    {
        const char *name;
        std::function<int(TADOModConnection &, int crop)> run;
    };
    // Five entry points. Each must report the added failing command as a count of 1 with a single
    // dialog.
    const Call calls[] = {
        {"Berechnen", [](TADOModConnection &c, int crop) { return Calculate(c, crop).failures; }},
        {"year", [](TADOModConnection &c, int) { return CalculateYear(c, 2, 2024).failures; }},
        {"report", [](TADOModConnection &c, int) { return RequirementReports::PrepareNitrogen(c, 2, 2024); }},
        {"export", [](TADOModConnection &c,
                      int) { return RequirementExports::Prepare(c, RequirementExports::List::Stickstoff, 2, 2024); }},
        {"phosphate report",
         [](TADOModConnection &c, int) { return RequirementReports::PreparePhosphate(c, 2, 2024); }},
    };
    for (const Call &call : calls) {
        SCOPED_TRACE(call.name);
        ScriptedDialogsGuard dialogs;
        FarmDb f;
        f.master(224101, QStringLiteral("TatsErtrag = 90"));
        f.field(2024, 1);
        const int crop = f.crop(2024, 1, 1, 224101);
        EXPECT_EQ(call.run(f.c, crop), 0);
        // Before the commands are added there are no failures and no dialogs.
        EXPECT_TRUE(dialogs->texts().isEmpty()) << dialogs->texts().join('|').toStdString();
        // A failing command is added to both the requirement and the phosphate group; each call
        // below must still count exactly 1.
        for (int group : {RuleCommands::GroupRequirement, RuleCommands::GroupPhosphate})
            f.c.Execute(QStringLiteral("INSERT INTO Befehle (B_GruppeNr, B_Nr, B_1, B_2) VALUES (%1, 999, "
                                       "'UPDATE GibtEsNicht SET x = 1', 'UPDATE GibtEsNicht SET x = 1')")
                            .arg(group));
        EXPECT_EQ(call.run(f.c, crop), 1);
        ASSERT_EQ(dialogs->texts().size(), 1);
        EXPECT_TRUE(dialogs->texts().first().contains(QStringLiteral("\nBefehl: ")))
            << dialogs->texts().first().toStdString();
    }
    // The summary puts the failure count into its sentence.
    EXPECT_EQ(RuleCommands::FailuresMessage(2),
              QStringLiteral(
                  "Bei der Berechnung sind 2 Rechenschritte fehlgeschlagen; die Ergebnisse sind nicht verlässlich."));
}
