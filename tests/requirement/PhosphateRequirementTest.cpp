// The phosphate requirement through the rule commands a new database ships with.
#include "requirement/PhosphateRequirement.h"

#include "RequirementFarm.h"
#include "TempDatabase.h"
#include "masterdata/FarmMasterData.h"
#include "store/TADODataSetMod.h"

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

using namespace PhosphateRequirement;

namespace {

constexpr int kWheat = 990101;   // fresh mass, 0.8 kg P2O5/dt main product, no by-product value
constexpr int kBarley = 991101;  // fresh mass, 0.5 kg P2O5/dt, no by-product value
constexpr int kRape = 990301;    // preceding crop with by-product (0.8 × 0.3 per dt)
constexpr int kGrass = 992201;   // grassland, dry matter
constexpr int kPasture = 993201; // grassland with a yield level but no P2O5 value

// A new database with farm 2, its master-data copies, the year 2024 and one arable field (1) with a
// crop, a CAL analysis of class C with a low content, rape before wheat of 60 dt/ha with the rape
// by-product removed.
struct PhosphateDb
{
    TempDatabase db{TempDatabase::NewDatabase};
    // Declared after db, so it is bound only once db has been constructed; swapping the two
    // members would bind the reference into an unbuilt object.
    TADOModConnection &c = db.connection();
    // ID of field 1, the row that every case updates and reads back through value().
    int id = 0;

    PhosphateDb()
    {
        AddRequirementFarm(c, 2024);
        // Wheat at 60 dt/ha and 0.8 kg P2O5/dt gives the removal of 48 kg P2O5/ha that the
        // expected figures below start from.
        master(kWheat, "Testweizen", 1, 60, 0.8, QVariant(), QVariant());
        master(kBarley, "Testgerste", 1, 50, 0.5, QVariant(), QVariant());
        // Among these five rows, only rape has by-product values; it is the preceding crop of
        // field 1.
        master(kRape, "Testraps", 1, 40, 1.8, 0.3, 0.8);
        master(kGrass, "Testgras", 2, 90, 0.7, QVariant(), QVariant());
        // Pasture has no P2O5_HP; the pasture cases of checksTheCropPanelOfTheMainCropsOnly expect
        // that gap to stop the calculation with its name.
        master(kPasture, "Testweide", 2, 90, QVariant(), QVariant(), QVariant());
        id = field(1);
    }
    // Inserts one master crop for farm 2. The same yield fills both TatsErtrag and Ertragsniveau,
    // and an empty QVariant binds NULL to the P2O5 columns.
    void master(int nr, const char *name, int gruppe, double ertrag, const QVariant &hp, const QVariant &np,
                const QVariant &verh)
    {
        c.Execute(QStringLiteral("INSERT INTO S_KulturenNP (BetriebsNr, FA_NR, Kultur, Kulturgruppe, TatsErtrag, "
                                 "Ertragsniveau, P2O5_HP, P2O5_NP, NP_HP_Verh, Auswahl, Probenahmetiefe) "
                                 "VALUES (2, :nr, :k, :g, :e, :e, :hp, :np, :v, 1, 90)"),
                  {{QStringLiteral(":nr"), nr},
                   {QStringLiteral(":k"), QString::fromLatin1(name)},
                   {QStringLiteral(":g"), gruppe},
                   {QStringLiteral(":e"), ertrag},
                   {QStringLiteral(":hp"), hp},
                   {QStringLiteral(":np"), np},
                   {QStringLiteral(":v"), verh}});
    }
    // Inserts a field row and its Anbau row, then returns the field's ID. The Anbau row has
    // FruchtNr 1, wheat after rape and 60 dt. The ID is looked up by Parzelle, so each call needs
    // a parzelle number not yet used for farm 2 in 2024.
    int field(int parzelle)
    {
        // Base field: CAL method 1 with content 6, which the first case expects to be class C.
        // BewirtschaftungsAuflagen is 1, rape is the preceding crop with its by-product removed,
        // and wheat is the main crop at 60 dt/ha.
        c.Execute(QStringLiteral(
                      "INSERT INTO Schlag (BetriebsNr, Jahr, Parzelle, SchlagNr, Feldblock, Groesse, "
                      "BewirtschaftungsAuflagen, Phosphatgebiet, NutzungsForm, BKR, AZ, BG, SteingehaltKrume, "
                      "Durchwurzelungstiefe, P_Methode, P_Gehalt, P2O5_Gehalt, P_AnalyseDatum, P_BerechnungsDatum, "
                      "Vorfrucht, NPVFAbgefahren, HauptfruchtNummer, HFEinzelertrag) VALUES (2, 2024, %1, %1, "
                      "'DEBBLI0000000001', 5, 1, 1, 1, 104, 50, 3, 1, 90, 1, 6, 13.7484, '2022-03-01 00:00:00', "
                      "'2024-03-01 00:00:00', %2, 1, %3, 60)")
                      .arg(parzelle)
                      .arg(kRape)
                      .arg(kWheat));
        c.Execute(QStringLiteral("INSERT INTO Anbau (BetriebsNr, Jahr, Parzelle, FruchtNr, HauptfruchtNummer, "
                                 "KulturGruppe, Kultur, Zwischenfrucht, Nmin_0_30, Nmin_30_60, Nmin_60_90, "
                                 "Quelle_0_30, Quelle_60_90, Nmin, BerechnungsDatum, TatsErtrag, Vorfrucht) VALUES "
                                 "(2, 2024, %1, 1, %2, 1, 'Testweizen', 14, 20, 20, 0, 1, 1, 40, "
                                 "'2024-03-01 00:00:00', 60, %3)")
                      .arg(parzelle)
                      .arg(kWheat)
                      .arg(kRape));
        return c
            .ScalarValue(QStringLiteral("SELECT ID FROM Schlag WHERE BetriebsNr = 2 AND Jahr = 2024 AND "
                                        "Parzelle = %1")
                             .arg(parzelle))
            .toInt();
    }
    // The column text is pasted into the SQL, so callers can pass expressions such as IFNULL(…,
    // ''). The query reads only the row id.
    QVariant value(const char *column)
    {
        return c.ScalarValue(QStringLiteral("SELECT %1 FROM Schlag WHERE ID = %2").arg(QLatin1String(column)).arg(id));
    }
};

// One variant of the base field, together with the Schlag values and messages expected after
// Calculate.
struct Case
{
    const char *name;
    // Pasted as the SET clause of an UPDATE on field 1.
    const char *set; // changes to the base field
    Outcome outcome;
    const char *klasse; // "" = empty
    // Expected P_Jahre: 1 for the main crop alone, 3 with two following crops.
    int jahre;
    // The five expected results; pBedarf is the P2O5 requirement × 0.4364, e.g. 48 × 0.4364 =
    // 20.9472.
    double eGes, zuAb, bedarf, fachlich, pBedarf;
    QString warning; // expected among the warnings, or the stop message
    // Compared against both Folgefrucht_1 and Folgefrucht_2.
    int ff1After;    // Folgefrucht_1 after the run
};

// Barley as the following crop: at 0.5 kg P2O5/dt, its 50 dt and 40 dt add 25 + 20 to wheat's 48,
// giving the eGes of 93 in the two-crop cases.
const int kFf = kBarley;

} // namespace

TEST(PhosphateRequirement, casesThroughTheShippedRuleCommands)
{
    // The trailing ", " lets the P_Gehalt assignments be appended to form one SET clause.
    const QString twoFollowing = QStringLiteral("Folgefrucht_1 = %1, FF1Einzelertrag = 50, Folgefrucht_2 = %1, "
                                                "FF2Einzelertrag = 40, ")
                                     .arg(kFf);
    // These std::strings must outlive cases, because Case keeps only the c_str() pointers into
    // them.
    const QByteArray two = twoFollowing.toLatin1();
    // Class A surcharge of 57.285 per year: over three crop years 3 × 57.285 = 171.855, so the
    // requirement is 93 + 171.855 = 264.855.
    const std::string classA = two.toStdString() + "P_Gehalt = 2.0, P2O5_Gehalt = 4.5828";
    // With OhneZuAbGK the expected surcharge drops one year's share: 2 × 57.285 = 114.57.
    const std::string classAOhne = classA + ", OhneZuAbGK = 1";
    // Sets a following crop, yet expects ff1After 0, so the stop caused by the old analysis date
    // must leave Folgefrucht_1 at 0.
    const std::string tooOld =
        "P_AnalyseDatum = '2017-12-31 00:00:00', Folgefrucht_1 = " + std::to_string(kFf) + ", FF1Einzelertrag = 50";
    // Boundaries covered: CAL 2.5 is A but 2.50002 is B, and BKR 192 turns 2.5 into B with 0.6 ×
    // 57.285 = 34.371. Class D expects −57.285 in ZuAb but keeps P2O5_DuengeBedarf at the removal
    // of 48, with fachlich 0. Stopped cases expect every figure 0 and an empty class.
    const Case cases[] = {
        {"class C, one crop", "P_Gehalt = 6", Outcome::Computed, "C", 1, 48, 0, 48, 48, 20.9472, {}, 0},
        {"CAL 2.5 is A",
         "P_Gehalt = 2.5, P2O5_Gehalt = 5.7285",
         Outcome::Computed,
         "A",
         1,
         48,
         57.285,
         105.285,
         105.285,
         105.285 * 0.4364,
         {},
         0},
        {"CAL 2.50002 is B",
         "P_Gehalt = 2.50002, P2O5_Gehalt = 5.7285",
         Outcome::Computed,
         "B",
         1,
         48,
         34.371,
         82.371,
         82.371,
         82.371 * 0.4364,
         {},
         0},
        {"CAL 2.5 in area 192 is B",
         "P_Gehalt = 2.5, P2O5_Gehalt = 5.7285, BKR = 192",
         Outcome::Computed,
         "B",
         1,
         48,
         34.371,
         82.371,
         82.371,
         82.371 * 0.4364,
         {},
         0},
        {"class A, two following crops",
         classA.c_str(),
         Outcome::Computed,
         "A",
         3,
         93,
         171.855,
         264.855,
         264.855,
         264.855 * 0.4364,
         {},
         kFf},
        {"class A, without this year's surcharge",
         classAOhne.c_str(),
         Outcome::Computed,
         "A",
         3,
         93,
         114.57,
         207.57,
         207.57,
         207.57 * 0.4364,
         {},
         kFf},
        {"class D, low content",
         "P_Gehalt = 8.5, P2O5_Gehalt = 19.4769",
         Outcome::Computed,
         "D",
         1,
         48,
         -57.285,
         48,
         0,
         48 * 0.4364,
         {},
         0},
        {"CAL 22 mg P2O5", "P_Gehalt = 9.6, P2O5_Gehalt = 22", Outcome::Computed, "D", 1, 48, -57.285, 48, 0,
         48 * 0.4364, ParagraphThreeMessage(), 0},
        {"analysis of J-6, later day", "P_AnalyseDatum = '2018-06-01 00:00:00'", Outcome::Computed, "C", 1, 48, 0, 48,
         48, 20.9472, SampleExpiresMessage(), 0},
        {"analysis of J-7", tooOld.c_str(), Outcome::Stopped, "", 0, 0, 0, 0, 0, 0, SampleTooOldMessage(), 0},
        {"EUF", "P_Methode = 3", Outcome::Stopped, "", 0, 0, 0, 0, 0, 0, EufMessage(), 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // A fresh database per case, so no case sees another's updates or computed figures.
        PhosphateDb f;
        f.c.Execute(QStringLiteral("UPDATE Schlag SET %1 WHERE ID = %2").arg(QString::fromLatin1(k.set)).arg(f.id));
        const Result r = Calculate(f.c, f.id);
        EXPECT_EQ(r.outcome, k.outcome) << r.message.toStdString();
        // For a stop, the message itself is compared. Computed cases must contain the given
        // warning, or have no warnings at all when none is given.
        if (k.outcome == Outcome::Stopped)
            EXPECT_EQ(r.message, k.warning);
        else if (!k.warning.isEmpty())
            EXPECT_TRUE(r.warnings.contains(k.warning)) << r.warnings.join(QLatin1Char('|')).toStdString();
        else
            EXPECT_TRUE(r.warnings.isEmpty()) << r.warnings.join(QLatin1Char('|')).toStdString();
        // IFNULL turns a NULL class into "", the klasse of the stopped cases.
        EXPECT_EQ(f.value("IFNULL(P_GehaltsKlasse, '')").toString(), QString::fromLatin1(k.klasse));
        EXPECT_EQ(f.value("P_Jahre").toInt(), k.jahre);
        // A tolerance is used because expected values such as 105.285 × 0.4364 are double
        // products.
        EXPECT_NEAR(f.value("P2O5_EGes").toDouble(), k.eGes, 1e-9);
        EXPECT_NEAR(f.value("P2O5_ZuAbBoden").toDouble(), k.zuAb, 1e-9);
        EXPECT_NEAR(f.value("P2O5_DuengeBedarf").toDouble(), k.bedarf, 1e-9);
        EXPECT_NEAR(f.value("P2O5_DuengeBedarfFachlich").toDouble(), k.fachlich, 1e-9);
        EXPECT_NEAR(f.value("P_DuengeBedarf").toDouble(), k.pBedarf, 1e-9);
        EXPECT_EQ(f.value("IFNULL(Folgefrucht_1, 0)").toInt(), k.ff1After);
        EXPECT_EQ(f.value("IFNULL(Folgefrucht_2, 0)").toInt(), k.ff1After);
    }
}

TEST(PhosphateRequirement, grasslandFollowingCropAfterArableDeletesTheFollowingCrops)
{
    PhosphateDb f;
    // Slot 1 takes barley with an empty message and its yield of 50 from the master row.
    EXPECT_TRUE(ApplyFollowingCropChoice(f.c, f.id, 1, kBarley).message.isEmpty());
    EXPECT_EQ(f.value("Folgefrucht_1").toInt(), kBarley);
    EXPECT_EQ(f.value("FF1Einzelertrag").toDouble(), 50);
    // Fills slot 2 as well, so the grassland choice below must clear both slots.
    EXPECT_TRUE(ApplyFollowingCropChoice(f.c, f.id, 2, kBarley).message.isEmpty());
    // Grass after an arable field returns MeasuringBaseMessage, and both following crops and
    // FF1_Name are expected to be emptied.
    EXPECT_EQ(ApplyFollowingCropChoice(f.c, f.id, 1, kGrass).message, MeasuringBaseMessage());
    EXPECT_EQ(f.value("Folgefrucht_1").toInt(), 0);
    EXPECT_EQ(f.value("Folgefrucht_2").toInt(), 0);
    EXPECT_TRUE(f.value("FF1_Name").isNull());
}

TEST(PhosphateRequirement, choosingACropTakesNameAndYieldFromTheMaster)
{
    // Wheat: 60 dt/ha, in nitrate areas 48; rape: 40.5 dt/ha, barley 41.5 (rounded half to even: 40, 42);
    // grass has no yield.
    struct ChoiceCase
    {
        const char *column;
        int crop;
        int year;
        // Value for BewirtschaftungsAuflagen. With 2 in 2024, wheat expects the TatsErtragRG of
        // 48; with 2 in 2020 it expects the plain 60.
        int auflagen;
        const char *nameColumn, *yieldColumn;
        const char *name;
        // A null expected yield means the column must read NULL.
        QVariant yield;
    };
    const ChoiceCase cases[] = {
        {"HauptfruchtNummer", kWheat, 2024, 1, "HF_Name", "HFEinzelertrag", "Testweizen", 60.0},
        {"HauptfruchtNummer", kWheat, 2024, 2, "HF_Name", "HFEinzelertrag", "Testweizen", 48.0},
        {"HauptfruchtNummer", kWheat, 2020, 2, "HF_Name", "HFEinzelertrag", "Testweizen", 60.0},
        {"Vorfrucht", kRape, 2024, 2, "VF_Name", "VFEinzelertrag", "Testraps", 40.0},
        {"Vorfrucht", kBarley, 2024, 1, "VF_Name", "VFEinzelertrag", "Testgerste", 42.0},
        {"Vorfrucht", kGrass, 2024, 1, "VF_Name", "VFEinzelertrag", "Testgras", QVariant()},
        {"ZFP1_NR", kBarley, 2024, 1, "ZFP1_NAME", "ZFP1_P2O5", "Testgerste", 0.0},
    };
    for (const ChoiceCase &k : cases) {
        SCOPED_TRACE(std::string(k.column) + " " + std::to_string(k.crop) + " " + std::to_string(k.year));
        PhosphateDb f;
        // Gives wheat a separate nitrate-area yield, sets half values for rape and barley to test
        // rounding, and removes the yield from grass.
        f.c.Execute(QStringLiteral("UPDATE S_KulturenNP SET TatsErtragRG = 48 WHERE FA_NR = %1").arg(kWheat));
        f.c.Execute(QStringLiteral("UPDATE S_KulturenNP SET TatsErtrag = 40.5 WHERE FA_NR = %1").arg(kRape));
        f.c.Execute(QStringLiteral("UPDATE S_KulturenNP SET TatsErtrag = 41.5 WHERE FA_NR = %1").arg(kBarley));
        f.c.Execute(QStringLiteral("UPDATE S_KulturenNP SET TatsErtrag = NULL WHERE FA_NR = %1").arg(kGrass));
        // Presets 99 and 7 so the cases show these columns being overwritten, or set to NULL in
        // the grass case.
        f.c.Execute(QStringLiteral("UPDATE Schlag SET BewirtschaftungsAuflagen = %1, VFEinzelertrag = 99, "
                                   "ZFP1_P2O5 = 7 WHERE ID = %2")
                        .arg(k.auflagen)
                        .arg(f.id));
        // Opens the field row as a dataset and sets the chosen column in edit mode before
        // ApplyCropChoice fills the name and yield. Post then writes the row so value() can read
        // it.
        TADODataSetMod field(&f.c);
        field.OpenSQL(QStringLiteral("SELECT * FROM Schlag WHERE ID = %1").arg(f.id));
        field.Edit();
        field.FieldByName(QString::fromLatin1(k.column))->setAsInteger(k.crop);
        ASSERT_TRUE(ApplyCropChoice(field, f.c, 2, k.year, QString::fromLatin1(k.column), k.crop));
        field.Post();
        EXPECT_EQ(f.value(k.nameColumn).toString(), QString::fromLatin1(k.name));
        const QVariant yield = f.value(k.yieldColumn);
        EXPECT_EQ(yield.isNull(), k.yield.isNull());
        if (!k.yield.isNull()) {
            EXPECT_DOUBLE_EQ(yield.toDouble(), k.yield.toDouble());
        }
    }
    // A crop the farm does not have changes nothing.
    PhosphateDb f;
    TADODataSetMod field(&f.c);
    field.OpenSQL(QStringLiteral("SELECT * FROM Schlag WHERE ID = %1").arg(f.id));
    // Crop 4711 has no master row. The call returns false, the dataset stays in Browse, and the
    // yield stays 60.
    EXPECT_FALSE(ApplyCropChoice(field, f.c, 2, 2024, QStringLiteral("HauptfruchtNummer"), 4711));
    EXPECT_EQ(field.State(), DataSetState::Browse);
    EXPECT_EQ(field.FieldByName(QStringLiteral("HFEinzelertrag"))->AsFloat(), 60);
}

TEST(PhosphateRequirement, eufClearsTheFiguresButKeepsTheInputs)
{
    PhosphateDb f;
    // The field is calculated first, so the clearing can be seen in figures that were not zero.
    ASSERT_EQ(Calculate(f.c, f.id).outcome, Outcome::Computed);
    ASSERT_NE(f.value("P2O5_DuengeBedarf").toDouble(), 0);
    TADODataSetMod field(&f.c);
    field.OpenSQL(QStringLiteral("SELECT * FROM Schlag WHERE ID = %1").arg(f.id));
    // Clears the results on the dataset; Post writes them to the table before value() reads them.
    ClearForEuf(field);
    field.Post();
    for (const char *column :
         {"P_DuengeBedarf", "P_DuengeBedarfFachlich", "P2O5_DuengeBedarf", "P2O5_DuengeBedarfFachlich", "P_EGes",
          "P2O5_EGes", "P_AbVorFruchtNP", "P2O5_AbVorFruchtNP", "P_ZuAbBoden", "P2O5_ZuAbBoden"})
        EXPECT_EQ(f.value(column).toDouble(), 0) << column;
    EXPECT_TRUE(f.value("P_GehaltsKlasse").isNull());
    // Inputs such as the yield and the P2O5 content must survive the clearing.
    EXPECT_EQ(f.value("HFEinzelertrag").toDouble(), 60);
    EXPECT_DOUBLE_EQ(f.value("P2O5_Gehalt").toDouble(), 13.7484);
}

TEST(PhosphateRequirement, yearRunComputesEveryFieldAndReportsTheStops)
{
    PhosphateDb f;
    const int second = f.field(2);
    // A zero yield makes the second field stop.
    f.c.Execute(QStringLiteral("UPDATE Schlag SET HFEinzelertrag = 0 WHERE ID = %1").arg(second));
    // Runs every field of farm 2 in 2024. One field is computed, and one stop is reported with its
    // Parzelle and message.
    const YearResult y = CalculateYear(f.c, 2, 2024);
    EXPECT_EQ(y.computed, 1);
    ASSERT_EQ(y.stops.size(), 1);
    EXPECT_EQ(y.stops.first().parzelle, 2);
    EXPECT_EQ(y.stops.first().result.message, QStringLiteral("Bitte gültigen Ertrag angeben"));
    // Field 1 still gets its figure, even though field 2 stopped in the same run.
    EXPECT_NEAR(f.value("P_DuengeBedarf").toDouble(), 20.9472, 1e-9);
}

// What the calculation asks of the crops: the inputs of the crop panel of the main crops, nothing of the
// nitrogen calculation and nothing of a catch crop grown before the main crop. A harvested crop whose P2O5
// content the reference data lack stops it with its name.
TEST(PhosphateRequirement, checksTheCropPanelOfTheMainCropsOnly)
{
    // A catch crop row with FruchtNr 0, placed before the main crop's FruchtNr 1.
    const QString catchCrop =
        QStringLiteral("INSERT INTO Anbau (BetriebsNr, Jahr, Parzelle, FruchtNr, HauptfruchtNummer, Kultur) "
                       "VALUES (2, 2024, 1, 0, 10, '--Zwischenfrucht-- Senf')");
    const struct
    {
        const char *name;
        QString change;
        Outcome outcome;
        QString message;
        // Names of the inputs the result must report as missing.
        QStringList missing;
    } cases[] = {
        {"a catch crop before the wheat", catchCrop, Outcome::Computed, {}, {}},
        {"no Nmin and no nitrogen date yet",
         QStringLiteral("UPDATE Anbau SET Nmin_0_30 = NULL, Nmin_30_60 = NULL, Nmin_60_90 = NULL, Quelle_0_30 = NULL, "
                        "Quelle_60_90 = NULL, Nmin = NULL, BerechnungsDatum = NULL"),
         Outcome::Computed,
         {},
         {}},
        {"only a catch crop",
         QStringLiteral("DELETE FROM Anbau; ") + catchCrop,
         Outcome::NoCrops,
         QStringLiteral("Bitte Kultur anlegen"),
         {}},
        {"crop without yield and preceding crop",
         QStringLiteral("UPDATE Anbau SET TatsErtrag = 0, Vorfrucht = NULL"),
         Outcome::MissingInput,
         QStringLiteral("Bitte gültigen Wert eingeben/auswählen."),
         {QStringLiteral("Ertrag"), QStringLiteral("Vorfrucht")}},
        {"pasture as main crop",
         QStringLiteral("UPDATE Schlag SET HauptfruchtNummer = %1, NutzungsForm = 2, GL_Bodenart = 1; UPDATE Anbau SET "
                        "HauptfruchtNummer = %1")
             .arg(kPasture),
         Outcome::Stopped,
         MissingRemovalMessage(QStringLiteral("Testweide")),
         {}},
        {"pasture as following crop",
         QStringLiteral("UPDATE Schlag SET Folgefrucht_1 = %1, FF1Einzelertrag = 90").arg(kPasture),
         Outcome::Stopped,
         MissingRemovalMessage(QStringLiteral("Testweide")),
         {}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        PhosphateDb f;
        // A change may join several statements with "; ", and each runs in its own Execute call.
        for (const QString &statement : k.change.split(QStringLiteral("; ")))
            f.c.Execute(statement);
        const Result r = Calculate(f.c, f.id);
        EXPECT_EQ(r.outcome, k.outcome) << r.message.toStdString();
        EXPECT_EQ(r.message, k.message);
        EXPECT_EQ(r.missing, k.missing);
        // MissingInput points at the Anbau row of the main crop, the one with FruchtNr 1.
        if (k.outcome == Outcome::MissingInput) {
            EXPECT_EQ(r.cropId, f.c.ScalarValue(QStringLiteral("SELECT ID FROM Anbau WHERE FruchtNr = 1")).toInt());
        }
        // Computed cases match the base field's 20.9472. In every other case the requirement must
        // stay NULL or 0.
        if (k.outcome == Outcome::Computed)
            EXPECT_NEAR(f.value("P_DuengeBedarf").toDouble(), 20.9472, 1e-9) << "48 kg P2O5 × 0,4364";
        else
            EXPECT_NEAR(f.value("IFNULL(P_DuengeBedarf, 0)").toDouble(), 0, 1e-9);
    }
}
