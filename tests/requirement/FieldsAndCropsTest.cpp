/*
 * Tests the FieldsAndCrops functions against a temporary database holding field rows (Schlag),
 * crop rows (Anbau) and legume fixation records (Dung rows with Kategorie 3). The Farm fixture
 * creates farm 2 with fertilization years 2024 and 2025. It also holds a dialog guard whose
 * recorded texts a test can read back. Most tests build rows through TADODataSetMod as the window
 * does, then call the module's functions in the window's order: init or choose, prepare, post,
 * then the follow-up updates that need the saved ID. Results are read back with scalar SQL that
 * joins several columns with '/', so one string comparison checks them all; plain TEST cases cover
 * rules that need no database.
 */
#include "requirement/FieldsAndCrops.h"

#include "ScriptedDialogs.h"
#include "TempDatabase.h"
#include "requirement/CropRuleGroups.h"
#include "requirement/PhosphateContentClass.h"
#include "store/TADODataSetMod.h"

#include <gtest/gtest.h>

using namespace FieldsAndCrops;

namespace {
// Fixture shared by the TEST_F cases; each test gets a fresh temporary database, so rows never
// leak between tests.
struct Farm : ::testing::Test
{
    // Declared before c because members initialize in declaration order and c binds to this
    // database's connection.
    TempDatabase db;
    TADOModConnection &c = db.connection();
    // Records the texts of dialogs the code shows; the split test compares them through
    // dialogs->texts().
    ScriptedDialogsGuard dialogs;

    void SetUp() override
    {
        // Farm 2 carries BKR 104; a new field whose BKR is left at 0 ends up with 104, and the
        // crop copy also shows 104.
        c.Execute(QStringLiteral("INSERT INTO Betriebe (ID, Betriebsname, BKR) VALUES (2, 'Hof', 104)"));
        // Both years get Bundesland 12, which a new field of 2024 is expected to take over.
        c.Execute(QStringLiteral(
            "INSERT INTO DuengeJahr (BetriebsNr, Duengejahr, Bundesland) VALUES (2, 2024, 12), (2, 2025, 12)"));
    }
    // Returns the query's single result; the tests shape every query to yield one value, usually a
    // '/'-joined string.
    QVariant value(const QString &sql) { return c.ScalarValue(sql); }
    // A crop row of field 7 as the window saves it: numbered, with its catch crop, then its legume records.
    int addCrop(int year, int crop, const QString &name, int isLegum = 0, int fruchtNr = -1)
    {
        // The default -1 asks NextFruchtNr for the next free number; passing 0 explicitly makes
        // the row the field's catch crop row, as the catch crop test does.
        const int nr = fruchtNr >= 0 ? fruchtNr : NextFruchtNr(c, 2, year, 7);
        TADODataSetMod ds(&c);
        ds.OpenSQL(QStringLiteral("SELECT * FROM Anbau WHERE 1 = 0"));
        ds.Append();
        // The fixed legume values feed the fixation tests: with Leguminosenanteil 30 the expected
        // Nges is 240 from N_Bindung_ha_gr10P, not 180. TatsErtrag 80 reappears as the field's
        // HFEinzelertrag 80.0.
        for (const auto &[f, v] : std::vector<std::pair<const char *, QVariant>>{{"BetriebsNr", 2},
                                                                                 {"Jahr", year},
                                                                                 {"Parzelle", 7},
                                                                                 {"FruchtNr", nr},
                                                                                 {"HauptfruchtNummer", crop},
                                                                                 {"Kultur", name},
                                                                                 {"IsLegum", isLegum},
                                                                                 {"N_Bindung_ha", 180},
                                                                                 {"N_Bindung_ha_gr10P", 240},
                                                                                 {"Leguminosenanteil", 30},
                                                                                 {"TatsErtrag", 80}})
            ds.FieldByName(QString::fromLatin1(f))->setValue(v);
        // Must run before Post so the stored row already carries its catch crop; with no catch
        // crop row on the field the tests expect Zwischenfrucht 14.
        PrepareCropCatchCrop(ds, c);
        ds.Post();
        // The ID is assigned on Post and is only readable afterwards; the legume and field updates
        // below key on it.
        const int id = ds.FieldByName(QStringLiteral("ID"))->AsInteger();
        // Needs the posted ID, which is why it follows Post rather than preceding it.
        UpdateLegumeRecords(c, id);
        // Points the field at its last crop; after two crops the field's FA_NR and Kultur_ID name
        // the second one.
        RefreshFieldCropReference(c, 2, year, 7);
        return id;
    }
    // Field 7 with size 12.5, BG 3, AZ 42 and name 'Am Weg'; the split test expects these values
    // in the copy.
    void addField(int year)
    {
        c.Execute(QStringLiteral("INSERT INTO Schlag (BetriebsNr, Jahr, Parzelle, Groesse, BG, AZ, SchlagName) VALUES "
                                 "(2, %1, 7, 12.5, 3, 42, 'Am Weg')")
                      .arg(year));
    }
};
} // namespace

// A new field row gets its defaults from InitNewField and its saving rules from PrepareFieldRow
// before Post.
TEST_F(Farm, newFieldDefaultsAndSavingRules)
{
    TADODataSetMod fields(&c);
    fields.OpenSQL(QStringLiteral("SELECT * FROM Schlag WHERE BetriebsNr = 2 AND Jahr = 2024"));
    fields.Append();
    // Called right after Append so the defaults land in the inserted row; the year's Bundesland 12
    // comes from DuengeJahr.
    InitNewField(fields, c, 2, 2024);
    fields.FieldByName(QStringLiteral("Parzelle"))->setAsInteger(1);
    // BG 6 is expected to yield HumusGroesserVier 1 in the saved row.
    fields.FieldByName(QStringLiteral("BG"))->setAsInteger(6);
    // BKR 0 is replaced on saving: the expected string shows the farm's 104.
    fields.FieldByName(QStringLiteral("BKR"))->setAsInteger(0);
    // With KeineDuengung set, the P2O5 need of 60 is not stored: the column reads NULL, shown as
    // 'leer' by IFNULL.
    fields.FieldByName(QStringLiteral("KeineDuengung"))->setAsBoolean(true);
    fields.FieldByName(QStringLiteral("P2O5_DuengeBedarf"))->setAsFloat(60);
    PrepareFieldRow(fields, c);
    fields.Post();
    EXPECT_EQ(
        value(QStringLiteral(
                  "SELECT Feldblock || '/' || Durchwurzelungstiefe || '/' || SteingehaltKrume || '/' || NutzungsForm "
                  "|| '/' || Bundesland || '/' || BKR || '/' || HumusGroesserVier || '/' || "
                  "IFNULL(P2O5_DuengeBedarf, 'leer') FROM Schlag"))
            .toString(),
        QStringLiteral("DEBBLI/90/1/1/12/104/1/leer"));

    // The field's soil values reach its crops.
    c.Execute(QStringLiteral("INSERT INTO Anbau (BetriebsNr, Jahr, Parzelle, FruchtNr) VALUES (2, 2024, 1, 1)"));
    // The changed AZ and BewirtschaftungsAuflagen show that the copy reads the stored field row,
    // not the values at insert time.
    c.Execute(QStringLiteral("UPDATE Schlag SET AZ = 38, BewirtschaftungsAuflagen = 2 WHERE Parzelle = 1"));
    // Copies soil values into every crop of field 1; RotesGebiet is expected to take the
    // BewirtschaftungsAuflagen value 2.
    CopyFieldToCrops(c, 2, 2024, 1);
    EXPECT_EQ(
        value(QStringLiteral(
                  "SELECT BG || '/' || AZ || '/' || BKR || '/' || HumusGroesserVier || '/' || KeineDuengung || '/' || "
                  "RotesGebiet FROM Anbau"))
            .toString(),
        QStringLiteral("6/38/104/1/1/2"));
}

// Splitting copies a field's land and soil data into a new number, leaves its crops behind and
// refuses a number already in use.
TEST_F(Farm, splittingCopiesTheFieldWithoutCropsAndRefusesATakenNumber)
{
    addField(2024);
    // These crop- and nutrient-related values must not reach the copy, unlike size, soil and name.
    c.Execute(QStringLiteral(
        "UPDATE Schlag SET Nmin = 40, HD_DNG = 30, FA_NR = 224101, Kultur = 'Winterweizen A, B' WHERE Parzelle = 7"));
    // A crop on field 7 lets the test show that no Anbau rows are copied to field 8.
    addCrop(2024, 224101, QStringLiteral("Winterweizen A, B"));
    ASSERT_TRUE(SplitField(c, 2, 2024, 7, 8));
    // Expected: size, BG, AZ and name copied; Nmin and HD_DNG reset to 0.0, FA_NR 0, Kultur empty.
    EXPECT_EQ(
        value(
            QStringLiteral(
                "SELECT Groesse || '/' || BG || '/' || AZ || '/' || SchlagName || '/' || Nmin || '/' || HD_DNG || '/' "
                "|| FA_NR || '/' || Kultur FROM Schlag WHERE Parzelle = 8"))
            .toString(),
        QStringLiteral("12.5/3/42/Am Weg/0.0/0.0/0/"));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Anbau WHERE Parzelle = 8")).toInt(), 0);
    // The copy is a new row with its own ID, not a second reference to field 7.
    EXPECT_NE(value(QStringLiteral("SELECT ID FROM Schlag WHERE Parzelle = 8")),
              value(QStringLiteral("SELECT ID FROM Schlag WHERE Parzelle = 7")));
    // Field 8 now exists, so the same split fails and shows exactly one message.
    EXPECT_FALSE(SplitField(c, 2, 2024, 7, 8));
    EXPECT_EQ(dialogs->texts(), QStringList{QStringLiteral("Diese Parzellennummer ist schon vergeben.")});
    // A closed dialog answers 0: a field 0 is created when none exists yet.
    EXPECT_TRUE(SplitField(c, 2, 2024, 7, 0));
    // Fields 7, 8 and 0 make three rows for 2024.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Schlag WHERE Jahr = 2024")).toInt(), 3);
}

// Crop numbers count up per field and year, the preceding crop is proposed from the year before or
// the previous crop, and deleting a crop renumbers the rest.
TEST_F(Farm, cropNumberingPrecedingCropAndDeleting)
{
    addField(2024);
    addField(2025);
    // A 2023 fertilization year without Bundesland lets the field and crop of 2023 exist as the
    // previous year.
    c.Execute(QStringLiteral("INSERT INTO DuengeJahr (BetriebsNr, Duengejahr) VALUES (2, 2023)"));
    addField(2023);
    c.Execute(
        QStringLiteral("INSERT INTO Anbau (BetriebsNr, Jahr, Parzelle, FruchtNr, HauptfruchtNummer, Kultur) VALUES "
                       "(2, 2023, 7, 1, 244101, 'Silomais')"));
    // No crop yet in 2024, so numbering starts at 1.
    EXPECT_EQ(NextFruchtNr(c, 2, 2024, 7), 1);
    // For crop number 1 the proposal looks back to 2023, where Silomais 244101 was the main crop.
    EXPECT_EQ(ProposedPrecedingCrop(c, 2, 2024, 7, 1), 244101) << "last year's main crop";
    const int first = addCrop(2024, 224101, QStringLiteral("Winterweizen A, B"));
    EXPECT_EQ(NextFruchtNr(c, 2, 2024, 7), 2);
    // For crop number 2 the proposal is crop 1 of the same year.
    EXPECT_EQ(ProposedPrecedingCrop(c, 2, 2024, 7, 2), 224101);
    const int second = addCrop(2024, 257201, QStringLiteral("Wiesen"));
    // The saved second crop carries crop 1 as Vorfrucht and 14 as Zwischenfrucht, since the field
    // has no catch crop row.
    EXPECT_EQ(value(QStringLiteral("SELECT Vorfrucht || '/' || Zwischenfrucht FROM Anbau WHERE ID = %1").arg(second))
                  .toString(),
              QStringLiteral("224101/14"));
    // The field refers to the last crop: its FA_NR is that crop's number and Kultur_ID its row ID.
    EXPECT_EQ(value(QStringLiteral("SELECT FA_NR || '/' || Kultur_ID FROM Schlag WHERE Jahr = 2024")).toString(),
              QStringLiteral("257201/%1").arg(second));

    // Deleting crop 1 moves crop 2 down; the field refers to the remaining crop.
    c.Execute(QStringLiteral("DELETE FROM Anbau WHERE ID = %1").arg(first));
    // The row is deleted first; AfterCropDeleted is then told which number disappeared so later
    // crops move down.
    AfterCropDeleted(c, 2, 2024, 7, 1);
    EXPECT_EQ(value(QStringLiteral("SELECT FruchtNr FROM Anbau WHERE ID = %1").arg(second)).toInt(), 1);
    c.Execute(QStringLiteral("DELETE FROM Anbau WHERE ID = %1").arg(second));
    // With no crop left, the field's crop reference is cleared to 0/0 and an empty name.
    AfterCropDeleted(c, 2, 2024, 7, 1);
    EXPECT_EQ(value(QStringLiteral("SELECT FA_NR || '/' || Kultur_ID || '/' || Kultur FROM Schlag WHERE Jahr = 2024"))
                  .toString(),
              QStringLiteral("0/0/"));
    // Field 7 of 2024 has no crops left, so 2025 gets no proposal.
    EXPECT_EQ(ProposedPrecedingCrop(c, 2, 2025, 7, 1), 0) << "no crop last year";
}

// A catch crop row (FruchtNr 0) passes its catch crop to the main crop, keeps one fixation record,
// and on deletion the main crop and field fall back to the 14 / '-------ohne-------' default.
TEST_F(Farm, catchCropRowsAndTheirDeletion)
{
    addField(2024);
    // FruchtNr 0 is passed explicitly so the row is the catch crop row rather than crop 1.
    const int catchCrop = addCrop(2024, 10, QStringLiteral("--Zwischenfrucht-- Leguminosen"), 0, 0);
    // Set after saving, so the main crop added next is the one that picks up 10 through
    // PrepareCropCatchCrop.
    c.Execute(QStringLiteral("UPDATE Anbau SET Zwischenfrucht = 10 WHERE ID = %1").arg(catchCrop));
    const int main = addCrop(2024, 224101, QStringLiteral("Winterweizen A, B"));
    EXPECT_EQ(value(QStringLiteral("SELECT Zwischenfrucht FROM Anbau WHERE ID = %1").arg(main)).toInt(), 10)
        << "the main crop follows the field's catch crop";
    // Although addCrop passed IsLegum 0, the legume catch crop gets one fixation record, expected
    // with Nges 105.0.
    EXPECT_EQ(
        value(QStringLiteral("SELECT COUNT(*) || '/' || MAX(Nges) FROM Dung WHERE Kategorie = 3 AND ProbenID = %1")
                  .arg(catchCrop))
            .toString(),
        QStringLiteral("1/105.0"))
        << "a legume catch crop brings its fixation record";
    // A second call leaves the count at 1, so repeated updates do not duplicate the record.
    UpdateLegumeRecords(c, catchCrop);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Dung WHERE Kategorie = 3")).toInt(), 1);

    c.Execute(QStringLiteral("DELETE FROM Anbau WHERE ID = %1").arg(catchCrop));
    // FruchtNr 0 tells AfterCropDeleted the catch crop row went away, which resets the main crop
    // and the field.
    AfterCropDeleted(c, 2, 2024, 7, 0);
    EXPECT_EQ(
        value(QStringLiteral("SELECT Zwischenfrucht || '/' || ZwischenfruchtText FROM Anbau WHERE ID = %1").arg(main))
            .toString(),
        QStringLiteral("14/-------ohne-------"));
    EXPECT_EQ(value(QStringLiteral("SELECT Zwischenfrucht || '/' || ZwischenfruchtText FROM Schlag WHERE Jahr = 2024"))
                  .toString(),
              QStringLiteral("14/-------ohne-------"));
}

// A legume main crop gets one fixation record built from its crop number, name and fixation value;
// once it is no longer a legume the record is removed.
TEST_F(Farm, legumeMainCropHasExactlyOneFixationRecord)
{
    addField(2024);
    const int crop = addCrop(2024, 233101, QStringLiteral("Ackerbohne"), 1);
    // addCrop already wrote the record; this second call must keep the count at 1.
    UpdateLegumeRecords(c, crop);
    EXPECT_EQ(
        value(QStringLiteral(
                  "SELECT COUNT(*) || '/' || MAX(Nges) || '/' || MAX(DngNummer) || '/' || MAX(Dng) FROM Dung WHERE "
                  "Kategorie = 3 AND ProbenID = %1")
                  .arg(crop))
            .toString(),
        QStringLiteral("1/240.0/233101/Ackerbohne"))
        << "legume share 30 % uses the value above 10 %";
    // Turning the row into a non-legume wheat crop must drop its Kategorie 3 record.
    c.Execute(
        QStringLiteral(
            "UPDATE Anbau SET IsLegum = 0, HauptfruchtNummer = 224101, Kultur = 'Winterweizen A, B' WHERE ID = %1")
            .arg(crop));
    UpdateLegumeRecords(c, crop);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Dung WHERE Kategorie = 3")).toInt(), 0);
}

// CheckIndividualYield replaces an individual yield outside its range by TatsErtrag.
TEST_F(Farm, individualYieldOutsideTheRangeTakesTheTableYield)
{
    TADODataSetMod crop(&c);
    crop.OpenSQL(QStringLiteral("SELECT * FROM Anbau WHERE 1 = 0"));
    const struct
    {
        double own;
        double expected;
    } cases[] = {{240, 75}, {160, 160}, {7, 75}, {8, 8}};
    for (const auto &k : cases) {
        crop.Append();
        crop.FieldByName(QStringLiteral("IsEinzelErtrag"))->setAsBoolean(true);
        crop.FieldByName(QStringLiteral("Ertragsniveau"))->setAsFloat(80);
        crop.FieldByName(QStringLiteral("TatsErtrag"))->setAsFloat(75);
        crop.FieldByName(QStringLiteral("Einzelertrag"))->setAsFloat(k.own);
        CheckIndividualYield(crop);
        EXPECT_DOUBLE_EQ(crop.FieldByName(QStringLiteral("Einzelertrag"))->AsFloat(), k.expected) << k.own;
        // Discards the appended row so each case starts from an empty insert.
        crop.Cancel();
    }
}

// Choosing a main or preceding crop fills the crop row from S_KulturenNP, and the last crop of a
// field writes its values into the field.
TEST_F(Farm, choosingCropsFillsTheRowAndTheLastCropFillsTheField)
{
    addField(2024);
    // Farm 3 owns a second master row with the same FA_NR; inserted for farm 2 and moved, it
    // checks that lookups stay within the crop's farm.
    c.Execute(QStringLiteral("INSERT INTO Betriebe (ID, Betriebsname) VALUES (3, 'Nachbar')"));
    c.Execute(QStringLiteral(
        "INSERT INTO S_KulturenNP (BetriebsNr, FA_NR, Kultur, Kulturgruppe, Ertragsniveau, TatsErtrag, TatsErtragRG, "
        "Rohprotein, IsLegum, N_Bindung_ha) VALUES (2, 224101, 'Winterweizen A, B', 1, 80, 78, 70, 12.5, 0, 0), "
        "(2, 244101, 'Silomais', 1, 450, 430.4, 0, 0, 0, 0), (2, 224101, 'fremd', 1, 1, 1, 1, 1, 0, 0)"));
    c.Execute(QStringLiteral("UPDATE S_KulturenNP SET BetriebsNr = 3 WHERE Kultur = 'fremd'"));
    TADODataSetMod crop(&c);
    crop.OpenSQL(QStringLiteral("SELECT * FROM Anbau WHERE BetriebsNr = 2"));
    crop.Append();
    for (const auto &[f, v] : std::vector<std::pair<const char *, QVariant>>{
             {"BetriebsNr", 2}, {"Jahr", 2024}, {"Parzelle", 7}, {"FruchtNr", 1}})
        crop.FieldByName(QString::fromLatin1(f))->setValue(v);
    ApplyMainCropChoice(crop, c, 224101, true);
    EXPECT_EQ(crop.FieldByName(QStringLiteral("Kultur"))->AsString(), QStringLiteral("Winterweizen A, B"));
    EXPECT_DOUBLE_EQ(crop.FieldByName(QStringLiteral("TatsErtrag"))->AsFloat(), 70) << "nitrate area after 2020";
    EXPECT_DOUBLE_EQ(crop.FieldByName(QStringLiteral("TatsRohprotein"))->AsFloat(), 12.5);
    // Without the nitrate flag the plain TatsErtrag 78 is used instead of TatsErtragRG 70.
    ApplyMainCropChoice(crop, c, 224101, false);
    EXPECT_DOUBLE_EQ(crop.FieldByName(QStringLiteral("TatsErtrag"))->AsFloat(), 78);
    // Besides the row's text, the choice writes Vorfrucht, VF_Name and the master TatsErtrag 430.4
    // into the field right away.
    ApplyPrecedingCropChoice(crop, c, 244101);
    EXPECT_EQ(crop.FieldByName(QStringLiteral("VorfruchtText"))->AsString(), QStringLiteral("Silomais"));
    EXPECT_EQ(
        value(QStringLiteral("SELECT Vorfrucht || '/' || VF_Name || '/' || VFEinzelertrag FROM Schlag")).toString(),
        QStringLiteral("244101/Silomais/430.4"));
    // Einzelertrag 81.6 becomes HFEinzelertrag 82.0, and the stored 430.4 becomes 430.0, so the
    // field values are rounded to whole numbers.
    crop.FieldByName(QStringLiteral("Einzelertrag"))->setAsFloat(81.6);
    UpdateFieldFromCrop(crop, c);
    crop.Post();
    EXPECT_EQ(
        value(QStringLiteral(
                  "SELECT HauptfruchtNummer || '/' || Kultur || '/' || HFEinzelertrag || '/' || VFEinzelertrag FROM "
                  "Schlag"))
            .toString(),
        QStringLiteral("224101/Winterweizen A, B/82.0/430.0"));
    // An earlier crop of the field leaves the field alone.
    c.Execute(QStringLiteral(
        "INSERT INTO Anbau (BetriebsNr, Jahr, Parzelle, FruchtNr, HauptfruchtNummer) VALUES (2, 2024, 7, 2, 244101)"));
    // Crop 1 is no longer the field's last crop, so its new preceding crop 224101 must not reach
    // the field: Vorfrucht stays 244101.
    crop.Edit();
    ApplyPrecedingCropChoice(crop, c, 224101);
    UpdateFieldFromCrop(crop, c);
    EXPECT_EQ(value(QStringLiteral("SELECT Vorfrucht || '/' || HauptfruchtNummer FROM Schlag")).toString(),
              QStringLiteral("244101/224101"));
}

// Of maps analysis method, BKR and phosphate content to a class letter, or an empty string when no
// class applies.
TEST(PhosphateContentClass, boundsByMethodAndSoilClimateArea)
{
    const struct
    {
        int method, bkr;
        double p;
        const char *expected;
    } cases[] = {{1, 104, 2.5, "A"},  {1, 104, 2.50002, "B"}, {1, 192, 2.5, "B"},  {1, 104, 10.0, "D"},
                 {1, 104, 10.1, "E"}, {2, 104, 2.8, "A"},     {2, 192, 11.5, "D"}, {2, 192, 6.95, "D"},
                 {3, 104, 2.0, ""},   {1, 104, 0, ""},        {0, 104, 4, ""}};
    for (const auto &k : cases)
        EXPECT_EQ(PhosphateContentClass::Of(k.method, k.bkr, k.p), QString::fromLatin1(k.expected))
            << k.method << "/" << k.bkr << "/" << k.p;
}

namespace {
// A field row of farm 2, year 2024, ready to be posted (every check passes).
void fillValidField(TADODataSetMod &fields, TADOModConnection &c, int parzelle)
{
    // Appends and initializes each time, so the caller must Cancel or Post before the next call.
    fields.Append();
    InitNewField(fields, c, 2, 2024);
    fields.FieldByName(QStringLiteral("Parzelle"))->setAsInteger(parzelle);
    // Exactly 16 characters, the length the Feldblock check demands.
    fields.FieldByName(QStringLiteral("Feldblock"))->setAsString(QStringLiteral("DEBBLI0123456789"));
    fields.FieldByName(QStringLiteral("Groesse"))->setAsFloat(3.5);
    // AZ 45 lies inside the accepted range; 121 is rejected below.
    fields.FieldByName(QStringLiteral("AZ"))->setAsInteger(45);
}
} // namespace

// FieldRowError returns an empty string for a valid row and one message for the first failing
// input; PrepareFieldRow derives P_GehaltsKlasse before saving.
TEST_F(Farm, savingAFieldChecksItsInputsAndDerivesTheContentClass)
{
    TADODataSetMod fields(&c);
    fields.OpenSQL(QStringLiteral("SELECT * FROM Schlag WHERE BetriebsNr = 2 AND Jahr = 2024"));
    fillValidField(fields, c, 1);
    fields.FieldByName(QStringLiteral("P_Methode"))->setAsInteger(1);
    fields.FieldByName(QStringLiteral("P_Gehalt"))->setAsFloat(4.0);
    // An empty QString means the row may be saved.
    EXPECT_EQ(FieldRowError(fields, c), QString());
    PrepareFieldRow(fields, c);
    fields.Post();
    // Method 1 with content 4.0 is expected to give class B.
    EXPECT_EQ(value(QStringLiteral("SELECT P_GehaltsKlasse FROM Schlag WHERE Parzelle = 1")).toString(),
              QStringLiteral("B"));
    // EUF leaves the class empty.
    fields.Edit();
    fields.FieldByName(QStringLiteral("P_Methode"))->setAsInteger(3);
    PrepareFieldRow(fields, c);
    fields.Post();
    EXPECT_TRUE(value(QStringLiteral("SELECT P_GehaltsKlasse FROM Schlag WHERE Parzelle = 1")).isNull());
    // An edited field keeps its own number without a complaint.
    fields.Edit();
    EXPECT_EQ(FieldRowError(fields, c), QString());
    fields.Cancel();

    // Each case starts from a valid row for field 2 and breaks one input; the Parzelle case reuses
    // number 1, which is already saved.
    const struct
    {
        const char *column;
        QVariant value;
        const char *message;
    } cases[] = {{"Feldblock", QStringLiteral("DEBBLI012345678"), "Bitte exakt 16-stellig eingeben."},
                 {"Feldblock", QStringLiteral("DEBBLI01234567890"), "Bitte exakt 16-stellig eingeben."},
                 {"Parzelle", 1, "Diese Parzelle gibt es schon, bitte andere Nummer vergeben."},
                 {"Groesse", 0.0, "Die Größe des Schlages muss über 0 ha liegen."},
                 {"Groesse", -2.0, "Die Größe des Schlages muss über 0 ha liegen."},
                 {"Durchwurzelungstiefe", 14, "Die Durchwurzelungstiefe muss mindestens 15 cm betragen."},
                 {"AZ", 121, "AZ auerhalb des zulässigen Bereichs"},
                 {"SteingehaltKrume", 101, "Der Steingehalt muss zwischen 0 und 100 % liegen."}};
    for (const auto &k : cases) {
        fillValidField(fields, c, 2);
        fields.FieldByName(QString::fromLatin1(k.column))->setValue(k.value);
        EXPECT_EQ(FieldRowError(fields, c), QString::fromUtf8(k.message)) << k.column;
        // Drops the broken row so the next case appends a fresh one.
        fields.Cancel();
    }
}

// Pure rules: completeness of a field, the list filter per page and year, and yield units and
// captions.
TEST(FieldRules, incompleteFieldsAndPageFilters)
{
    // Starts as a complete arable field; each change below flips one rule.
    std::map<QString, QVariant> row{{"Parzelle", 3},
                                    {"Feldblock", "DEBBLI0123456789"},
                                    {"Groesse", 2.5},
                                    {"BewirtschaftungsAuflagen", 1},
                                    {"NutzungsForm", 1},
                                    {"BKR", 104},
                                    {"AZ", 40},
                                    {"BG", 3},
                                    {"SteingehaltKrume", 1},
                                    {"Durchwurzelungstiefe", 90},
                                    {"Phosphatgebiet", 1},
                                    {"GL_Bodenart", 0},
                                    {"KeineDuengung", false}};
    // std::map::operator[] yields an empty QVariant for a column not in the map, which the check
    // treats like an unset value.
    auto incomplete = [&] { return FieldIncomplete([&](const QString &column) { return row[column]; }); };
    EXPECT_FALSE(incomplete());
    // NutzungsForm 2 needs GL_Bodenart, which is still 0 here.
    row["NutzungsForm"] = 2;
    EXPECT_TRUE(incomplete()) << "grassland without its soil type";
    row["GL_Bodenart"] = 4;
    EXPECT_FALSE(incomplete());
    // An empty AZ makes a fertilized field incomplete again.
    row["AZ"] = QVariant();
    EXPECT_TRUE(incomplete());
    row["KeineDuengung"] = true;
    EXPECT_FALSE(incomplete()) << "fields without fertilization are never marked";

    // From 2024 the autumn pages filter on BewirtschaftungsAuflagen 1 or 2.
    EXPECT_EQ(FieldListFilter(Page::Herbstduengung, 2024), QStringLiteral("BewirtschaftungsAuflagen = 1"));
    EXPECT_EQ(FieldListFilter(Page::HerbstduengungNitratgebiet, 2024), QStringLiteral("BewirtschaftungsAuflagen = 2"));
    // In 2020 the nitrate page gets a filter on Jahr 3000, while the plain autumn page gets no
    // filter.
    EXPECT_EQ(FieldListFilter(Page::HerbstduengungNitratgebiet, 2020), QStringLiteral("Jahr = 3000"));
    EXPECT_EQ(FieldListFilter(Page::Herbstduengung, 2020), QString());
    EXPECT_EQ(FieldListFilter(Page::Anbau, 2024), QString());

    // The unit depends on the crop number: 257201 gives ' dt TM/ha', 224101 ' dt FM/ha'.
    EXPECT_EQ(YieldUnit(257201), QStringLiteral(" dt TM/ha"));
    EXPECT_EQ(YieldUnit(224101), QStringLiteral(" dt FM/ha"));
    // Captions depend on the year and on the nitrate flag; 2020 gets the three-year farm average
    // wording.
    EXPECT_EQ(YieldCaptionsFor(2024, true).level,
              QStringLiteral("betriebliches Ertragsniveau 2015 - 2019 Nitratgebiet"));
    EXPECT_EQ(YieldCaptionsFor(2024, false).individual, QStringLiteral("anderes Ertragsniveau im 5-jährigen Mittel"));
    EXPECT_EQ(YieldCaptionsFor(2020, true).level,
              QStringLiteral("betriebliches Ertragsniveau 3-jähriges Mittel des Betriebes"));
}

// Deleting field 7 also removes its crops and their Dung records, while field 8 stays.
TEST_F(Farm, deletingAFieldRemovesItsCropsAndRecords)
{
    addField(2024);
    // A second field without crops shows that only field 7 is removed.
    c.Execute(QStringLiteral("INSERT INTO Schlag (BetriebsNr, Jahr, Parzelle) VALUES (2, 2024, 8)"));
    const int crop = addCrop(2024, 233101, QStringLiteral("Ackerbohne"), 1);
    // The legume crop has its fixation record before the deletion, so the 0 after it is
    // meaningful.
    ASSERT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Dung WHERE ProbenID = %1").arg(crop)).toInt(), 1);
    DeleteField(c, 2, 2024, 7);
    EXPECT_EQ(
        value(QStringLiteral("SELECT (SELECT COUNT(*) FROM Schlag) || '/' || (SELECT COUNT(*) FROM Anbau) || '/' || "
                             "(SELECT COUNT(*) FROM Dung)"))
            .toString(),
        QStringLiteral("1/0/0"));
}

// LocateField searches number, name and crop text; on a miss it returns false and leaves the
// cursor where it was.
TEST_F(Farm, searchFindsByNumberNameAndCrop)
{
    c.Execute(
        QStringLiteral("INSERT INTO Schlag (BetriebsNr, Jahr, Parzelle, SchlagNr, SchlagName, Kultur) VALUES "
                       "(2, 2024, 1, 12, 'Am Weg', 'Silomais'), (2, 2024, 2, 3, 'Großer Acker', 'Winterweizen A, B'), "
                       "(2, 2024, 3, 4, 'Hinterm Hof', 'Wiesen')"));
    TADODataSetMod fields(&c);
    // Ordered by Parzelle, so Last sits on field 3, the position a miss must keep.
    fields.OpenSQL(QStringLiteral("SELECT * FROM Schlag ORDER BY Parzelle"));
    const struct
    {
        const char *text;
        int parzelle; // 0: not found, position unchanged
    } cases[] = {{"12", 1},           {"3", 2},      {"großer acker", 2}, {"hinter", 3}, {"weg", 1},
                 {"winterweizen", 2}, {"Wiesen", 3}, {"Raps", 0},         {"99", 0},     {"", 0}};
    for (const auto &k : cases) {
        // Resets the cursor before each search so a miss can be checked against field 3.
        fields.Last();
        const bool found = LocateField(fields, QString::fromUtf8(k.text));
        EXPECT_EQ(found, k.parzelle != 0) << k.text;
        EXPECT_EQ(fields.FieldByName(QStringLiteral("Parzelle"))->AsInteger(), k.parzelle ? k.parzelle : 3) << k.text;
    }
}

// AfterCropSaved runs rule group 20 through CropRuleGroups and updates the field; a catch crop
// also passes its catch crop to the field and the main crop.
TEST_F(Farm, afterSavingACropTheRuleGroupRunsAndTheFieldFollows)
{
    std::vector<std::pair<QList<int>, int>> runs;
    const CropRuleGroups::Runner stored = CropRuleGroups::RunnerHook();
    // Replaces the runner with one that only records groups and row IDs, so no real rule group
    // runs.
    CropRuleGroups::RunnerHook() = [&runs](TADOModConnection &, const QList<int> &groups, int id) {
        runs.push_back({groups, id});
    };
    // The destructor restores the stored runner when the test ends, also after a failed ASSERT;
    // stored is declared first, so it outlives reset.
    struct Reset
    {
        const CropRuleGroups::Runner &stored;
        ~Reset() { CropRuleGroups::RunnerHook() = stored; }
    } reset{stored};
    addField(2024);
    const int main = addCrop(2024, 233101, QStringLiteral("Ackerbohne"), 1);
    // Drops runs recorded while building the crop so only AfterCropSaved's calls are compared.
    runs.clear();
    AfterCropSaved(c, main);
    EXPECT_EQ(runs, (std::vector<std::pair<QList<int>, int>>{{{20}, main}, {{20}, main}, {{20}, main}}))
        << "twice, then once more for a main crop";
    // The field now refers to the main crop; HFEinzelertrag 80.0 matches the TatsErtrag 80 that
    // addCrop writes.
    EXPECT_EQ(
        value(QStringLiteral(
                  "SELECT Kultur_ID || '/' || FA_NR || '/' || HauptfruchtNummer || '/' || HFEinzelertrag FROM Schlag"))
            .toString(),
        QStringLiteral("%1/233101/233101/80.0").arg(main));
    EXPECT_EQ(
        value(QStringLiteral("SELECT COUNT(*) FROM Dung WHERE Kategorie = 3 AND ProbenID = %1").arg(main)).toInt(), 1);

    // A catch crop chosen before the main crop: the field and the main crop take it over, and the main crop's
    // terms are derived again.
    TADODataSetMod crop(&c);
    crop.OpenSQL(QStringLiteral("SELECT * FROM Anbau WHERE 1 = 0"));
    crop.Append();
    for (const auto &[f, v] : std::vector<std::pair<const char *, QVariant>>{
             {"BetriebsNr", 2}, {"Jahr", 2024}, {"Parzelle", 7}, {"FruchtNr", 0}})
        crop.FieldByName(QString::fromLatin1(f))->setValue(v);
    // S_Zwifru row 10 provides the catch crop's name for ApplyCatchCropChoice.
    c.Execute(QStringLiteral("INSERT INTO S_Zwifru (ID, Fruchtart) VALUES (10, 'Leguminosen, nicht abgefroren')"));
    // Choice first, then PrepareCropCatchCrop, then Post, the same order addCrop uses.
    ApplyCatchCropChoice(crop, c, 10);
    PrepareCropCatchCrop(crop, c);
    crop.Post();
    const int catchCrop = crop.FieldByName(QStringLiteral("ID"))->AsInteger();
    runs.clear();
    AfterCropSaved(c, catchCrop);
    // Two runs for the catch crop row, then one for the main crop, whose terms depend on the new
    // catch crop.
    EXPECT_EQ(runs, (std::vector<std::pair<QList<int>, int>>{{{20}, catchCrop}, {{20}, catchCrop}, {{20}, main}}));
    EXPECT_EQ(value(QStringLiteral("SELECT ZwischenfruchtText FROM Schlag")).toString(),
              QStringLiteral("--Zwischenfrucht-- Leguminosen, nicht abgefroren"));
    EXPECT_EQ(value(QStringLiteral("SELECT Zwischenfrucht FROM Anbau WHERE ID = %1").arg(main)).toInt(), 10);
    EXPECT_EQ(value(QStringLiteral("SELECT Zwischenfrucht FROM Anbau WHERE ID = %1").arg(catchCrop)).toInt(), 10);
    EXPECT_EQ(value(QStringLiteral("SELECT Kultur_ID FROM Schlag")).toInt(), main) << "the field keeps its main crop";
}

// Remembered carries main crop, preceding crop and analysis values from one row into another.
TEST_F(Farm, rememberedValuesAreWrittenIntoAnotherRow)
{
    addField(2024);
    c.Execute(QStringLiteral(
        "INSERT INTO S_KulturenNP (BetriebsNr, FA_NR, Kultur, Kulturgruppe, Ertragsniveau, TatsErtrag) VALUES "
        "(2, 224101, 'Winterweizen A, B', 1, 80, 78), (2, 244101, 'Silomais', 1, 450, 430)"));
    addCrop(2024, 224101, QStringLiteral("Winterweizen A, B"));
    c.Execute(QStringLiteral("UPDATE Anbau SET Einzelertrag = 81.6, Vorfrucht = 244101, VorfruchtText = 'Silomais'"));
    TADODataSetMod crops(&c);
    crops.OpenSQL(QStringLiteral("SELECT * FROM Anbau ORDER BY FruchtNr"));
    // Filled from the current row of crops, which is FruchtNr 1 since the query orders by
    // FruchtNr.
    Remembered memory;
    RememberMainCrop(crops, memory);
    RememberPrecedingCrop(crops, memory);
    addCrop(2024, 244101, QStringLiteral("Silomais"));
    // Requery makes the new second crop visible; Last then moves onto FruchtNr 2.
    crops.Requery();
    crops.Last();
    // The expected TatsErtrag 78 comes from the master row, not the 80 addCrop wrote, and
    // Einzelertrag 81.6 arrives as 82.0.
    ApplyMainCrop(crops, c, memory, false);
    ApplyPrecedingCrop(crops, c, memory);
    crops.Post();
    EXPECT_EQ(
        value(QStringLiteral(
                  "SELECT HauptfruchtNummer || '/' || Kultur || '/' || Einzelertrag || '/' || TatsErtrag || '/' || "
                  "VorfruchtText FROM Anbau WHERE FruchtNr = 2"))
            .toString(),
        QStringLiteral("224101/Winterweizen A, B/82.0/78.0/Silomais"));

    // Analysis date and method go to another field and are stored at once.
    c.Execute(QStringLiteral("UPDATE Schlag SET P_Methode = 2, P_AnalyseDatum = '2023-10-05 00:00:00'"));
    c.Execute(QStringLiteral("INSERT INTO Schlag (BetriebsNr, Jahr, Parzelle) VALUES (2, 2024, 9)"));
    TADODataSetMod fields(&c);
    fields.OpenSQL(QStringLiteral("SELECT * FROM Schlag ORDER BY Parzelle"));
    // Remembers from the first row, field 7, which alone has the method and date.
    RememberAnalysis(fields, memory);
    fields.Last();
    ApplyAnalysis(fields, memory);
    // Browse state shows ApplyAnalysis posted the row itself; the database read below confirms
    // field 9 got method 2 and the date.
    EXPECT_EQ(fields.State(), DataSetState::Browse);
    EXPECT_EQ(
        value(QStringLiteral("SELECT P_Methode || '/' || substr(P_AnalyseDatum, 1, 10) FROM Schlag WHERE Parzelle = 9"))
            .toString(),
        QStringLiteral("2/2023-10-05"));
}

// The master column is spelled "Kulturgruppe", the crop column "KulturGruppe": a grassland legume must
// reach its crop row with group 2, and its fixation record is then a grassland one.
TEST_F(Farm, choosingAGrasslandLegumeCarriesItsGroupToTheFixationRecord)
{
    addField(2024);
    c.Execute(QStringLiteral(
        "INSERT INTO S_KulturenNP (BetriebsNr, FA_NR, Kultur, Kulturgruppe, Ertragsniveau, TatsErtrag, IsLegum, "
        "N_Bindung_ha, N_Bindung_ha_gr10P) VALUES (2, 432101, 'Rotklee', 2, 90, 90, 1, 180, 240)"));
    TADODataSetMod crop(&c);
    crop.OpenSQL(QStringLiteral("SELECT * FROM Anbau WHERE BetriebsNr = 2"));
    crop.Append();
    for (const auto &[f, v] : std::vector<std::pair<const char *, QVariant>>{
             {"BetriebsNr", 2}, {"Jahr", 2024}, {"Parzelle", 7}, {"FruchtNr", 1}})
        crop.FieldByName(QString::fromLatin1(f))->setValue(v);
    // The master row's Kulturgruppe 2 must arrive in the crop's KulturGruppe column.
    ApplyMainCropChoice(crop, c, 432101, false);
    EXPECT_EQ(crop.FieldByName(QStringLiteral("KulturGruppe"))->AsInteger(), 2);
    crop.Post();
    // Run after Post because the record is looked up by the crop's saved ID.
    UpdateLegumeRecords(c, crop.FieldByName(QStringLiteral("ID"))->AsInteger());
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) || '/' || MAX(IsGL) FROM Dung WHERE Kategorie = 3")).toString(),
              QStringLiteral("1/1"));
}

// ApplyCatchCropChoice sets HauptfruchtNummer to the S_Zwifru ID and names the row with a prefix
// plus the trimmed Fruchtart.
TEST_F(Farm, choosingACatchCropNamesTheRowAfterIt)
{
    addField(2024);
    // The spaces around the name check the trimming: the expected Kultur has none after the
    // prefix.
    c.Execute(QStringLiteral("INSERT INTO S_Zwifru (ID, Fruchtart) VALUES (10, ' Leguminosen, nicht abgefroren ')"));
    TADODataSetMod crop(&c);
    crop.OpenSQL(QStringLiteral("SELECT * FROM Anbau WHERE BetriebsNr = 2"));
    crop.Append();
    for (const auto &[f, v] : std::vector<std::pair<const char *, QVariant>>{
             {"BetriebsNr", 2}, {"Jahr", 2024}, {"Parzelle", 7}, {"FruchtNr", 0}})
        crop.FieldByName(QString::fromLatin1(f))->setValue(v);
    ApplyCatchCropChoice(crop, c, 10);
    EXPECT_EQ(crop.FieldByName(QStringLiteral("HauptfruchtNummer"))->AsInteger(), 10);
    EXPECT_EQ(crop.FieldByName(QStringLiteral("Kultur"))->AsString(),
              QStringLiteral("--Zwischenfrucht-- Leguminosen, nicht abgefroren"));
}

// AddCatchCrop appends a FruchtNr 0 row when the field has none that year, otherwise edits the
// existing one.
TEST_F(Farm, catchCropButtonOpensTheYearsCatchCropRowOrCreatesIt)
{
    addField(2024);
    addCrop(2024, 990101, QStringLiteral("Winterweizen"));
    c.Execute(QStringLiteral("INSERT INTO S_Zwifru (ID, Fruchtart) VALUES (10, 'Leguminosen')"));
    TADODataSetMod crops(&c);
    crops.OpenSQL(QStringLiteral("SELECT * FROM Anbau WHERE BetriebsNr = 2 AND Parzelle = 7 ORDER BY Jahr, FruchtNr"));
    // True with Insert state means a new row was appended and filled with farm, year and field.
    EXPECT_TRUE(AddCatchCrop(crops, 2, 2024, 7));
    EXPECT_EQ(crops.State(), DataSetState::Insert);
    ApplyCatchCropChoice(crops, c, 10);
    crops.Post();
    EXPECT_EQ(
        value(QStringLiteral("SELECT BetriebsNr || '/' || Jahr || '/' || Parzelle || '/' || HauptfruchtNummer FROM "
                             "Anbau WHERE FruchtNr = 0"))
            .toString(),
        QStringLiteral("2/2024/7/10"));
    // The second press edits that row; no second catch crop of the year is made.
    crops.First();
    EXPECT_FALSE(AddCatchCrop(crops, 2, 2024, 7));
    EXPECT_EQ(crops.State(), DataSetState::Edit);
    EXPECT_EQ(crops.FieldByName(QStringLiteral("FruchtNr"))->AsInteger(), 0);
    // Cancel leaves the single catch crop row as it was, so the count stays 1.
    crops.Cancel();
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Anbau WHERE FruchtNr = 0")).toInt(), 1);
}

// FieldRules applies the page's dependent rules after one column changes, here HumusGroesserVier
// and KeineDuengung.
TEST_F(Farm, fieldInputRulesForFallowLandAndBogSoil)
{
    TADODataSetMod fields(&c);
    fields.OpenSQL(QStringLiteral("SELECT * FROM Schlag WHERE 1 = 0"));
    fields.Append();
    InitNewField(fields, c, 2, 2024);
    // Each input in turn, with the field page's rules after it.
    struct Input
    {
        const char *column;
        QVariant value;
        bool humus, keineDuengung; // after the rules
    };
    // NutzungsForm 4 sets KeineDuengung; BG 6 sets HumusGroesserVier and keeps it set while BG
    // stays 6; after BG 3 it remains set until cleared by hand.
    const Input inputs[] = {
        {"NutzungsForm", 2, false, false},          {"NutzungsForm", 4, false, true},
        {"KeineDuengung", false, false, false},     {"HumusGroesserVier", true, true, false},
        {"HumusGroesserVier", false, false, false}, {"BG", 6, true, false},
        {"HumusGroesserVier", false, true, false},  {"BG", 3, true, false},
        {"HumusGroesserVier", false, false, false},
    };
    for (const Input &in : inputs) {
        fields.FieldByName(QString::fromLatin1(in.column))->setValue(in.value);
        // Called with the changed column's name after each input, as the page does.
        FieldRules(fields, QString::fromLatin1(in.column));
        EXPECT_EQ(fields.FieldByName(QStringLiteral("HumusGroesserVier"))->AsBoolean(), in.humus) << in.column;
        EXPECT_EQ(fields.FieldByName(QStringLiteral("KeineDuengung"))->AsBoolean(), in.keineDuengung) << in.column;
    }
    // The row was never meant to be saved; Cancel drops it.
    fields.Cancel();
}
