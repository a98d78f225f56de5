#include "FieldsAndCrops.h"
#include "ScriptedDialogs.h"
#include "TADODataSetMod.h"
#include "TempDatabase.h"

#include <gtest/gtest.h>

using namespace FieldsAndCrops;

namespace {
struct Farm : ::testing::Test
{
    TempDatabase db;
    TADOModConnection &c = db.connection();
    ScriptedDialogsGuard dialogs;

    void SetUp() override
    {
        c.Execute(QStringLiteral("INSERT INTO Betriebe (ID, Betriebsname, BKR) VALUES (2, 'Hof', 104)"));
        c.Execute(QStringLiteral("INSERT INTO DuengeJahr (BetriebsNr, Duengejahr, Bundesland) VALUES (2, 2024, 12), (2, 2025, 12)"));
    }
    QVariant value(const QString &sql) { return c.ScalarValue(sql); }
    // A crop row of field 7 as the window saves it: numbered, with its catch crop, then its legume records.
    int addCrop(int year, int crop, const QString &name, int isLegum = 0, int fruchtNr = -1)
    {
        const int nr = fruchtNr >= 0 ? fruchtNr : NextFruchtNr(c, 2, year, 7);
        TADODataSetMod ds(&c);
        ds.OpenSQL(QStringLiteral("SELECT * FROM Anbau WHERE 1 = 0"));
        ds.Append();
        for (const auto &[f, v] : std::vector<std::pair<const char *, QVariant>>{
                 {"BetriebsNr", 2}, {"Jahr", year}, {"Parzelle", 7}, {"FruchtNr", nr}, {"HauptfruchtNummer", crop},
                 {"Kultur", name}, {"IsLegum", isLegum}, {"N_Bindung_ha", 180}, {"N_Bindung_ha_gr10P", 240},
                 {"Leguminosenanteil", 30}, {"TatsErtrag", 80}})
            ds.FieldByName(QString::fromLatin1(f))->setValue(v);
        PrepareCropCatchCrop(ds, c);
        ds.Post();
        const int id = ds.FieldByName(QStringLiteral("ID"))->AsInteger();
        UpdateLegumeRecords(c, id);
        RefreshFieldCropReference(c, 2, year, 7);
        return id;
    }
    void addField(int year)
    {
        c.Execute(QStringLiteral("INSERT INTO Schlag (BetriebsNr, Jahr, Parzelle, Groesse, BG, AZ, SchlagName) VALUES "
                                 "(2, %1, 7, 12.5, 3, 42, 'Am Weg')")
                      .arg(year));
    }
};
} // namespace

TEST_F(Farm, newFieldDefaultsAndSavingRules)
{
    TADODataSetMod fields(&c);
    fields.OpenSQL(QStringLiteral("SELECT * FROM Schlag WHERE BetriebsNr = 2 AND Jahr = 2024"));
    fields.Append();
    InitNewField(fields, c, 2, 2024);
    fields.FieldByName(QStringLiteral("Parzelle"))->setAsInteger(1);
    fields.FieldByName(QStringLiteral("BG"))->setAsInteger(6);
    fields.FieldByName(QStringLiteral("BKR"))->setAsInteger(0);
    fields.FieldByName(QStringLiteral("KeineDuengung"))->setAsBoolean(true);
    fields.FieldByName(QStringLiteral("P2O5_DuengeBedarf"))->setAsFloat(60);
    PrepareFieldRow(fields, c);
    fields.Post();
    EXPECT_EQ(value(QStringLiteral("SELECT Feldblock || '/' || Durchwurzelungstiefe || '/' || SteingehaltKrume || '/' || NutzungsForm "
                                   "|| '/' || Bundesland || '/' || BKR || '/' || HumusGroesserVier || '/' || "
                                   "IFNULL(P2O5_DuengeBedarf, 'leer') FROM Schlag"))
                  .toString(),
              QStringLiteral("DEBBLI/90/1/1/12/104/1/leer"));

    // The field's soil values reach its crops.
    c.Execute(QStringLiteral("INSERT INTO Anbau (BetriebsNr, Jahr, Parzelle, FruchtNr) VALUES (2, 2024, 1, 1)"));
    c.Execute(QStringLiteral("UPDATE Schlag SET AZ = 38, BewirtschaftungsAuflagen = 2 WHERE Parzelle = 1"));
    CopyFieldToCrops(c, 2, 2024, 1);
    EXPECT_EQ(value(QStringLiteral("SELECT BG || '/' || AZ || '/' || BKR || '/' || HumusGroesserVier || '/' || KeineDuengung || '/' || "
                                   "RotesGebiet FROM Anbau"))
                  .toString(),
              QStringLiteral("6/38/104/1/1/2"));
}

TEST_F(Farm, splittingCopiesTheFieldWithoutCropsAndRefusesATakenNumber)
{
    addField(2024);
    c.Execute(QStringLiteral("UPDATE Schlag SET Nmin = 40, HD_DNG = 30, FA_NR = 224101, Kultur = 'Winterweizen A, B' WHERE Parzelle = 7"));
    addCrop(2024, 224101, QStringLiteral("Winterweizen A, B"));
    ASSERT_TRUE(SplitField(c, 2, 2024, 7, 8));
    EXPECT_EQ(value(QStringLiteral("SELECT Groesse || '/' || BG || '/' || AZ || '/' || SchlagName || '/' || Nmin || '/' || HD_DNG || '/' "
                                   "|| FA_NR || '/' || Kultur FROM Schlag WHERE Parzelle = 8"))
                  .toString(),
              QStringLiteral("12.5/3/42/Am Weg/0.0/0.0/0/"));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Anbau WHERE Parzelle = 8")).toInt(), 0);
    EXPECT_NE(value(QStringLiteral("SELECT ID FROM Schlag WHERE Parzelle = 8")), value(QStringLiteral("SELECT ID FROM Schlag WHERE Parzelle = 7")));
    EXPECT_FALSE(SplitField(c, 2, 2024, 7, 8));
    EXPECT_EQ(dialogs->texts(), QStringList{QStringLiteral("Diese Parzellennummer ist schon vergeben.")});
    // A closed dialog answers 0: a field 0 is created when none exists yet.
    EXPECT_TRUE(SplitField(c, 2, 2024, 7, 0));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Schlag WHERE Jahr = 2024")).toInt(), 3);
}

TEST_F(Farm, cropNumberingPrecedingCropAndDeleting)
{
    addField(2024);
    addField(2025);
    c.Execute(QStringLiteral("INSERT INTO DuengeJahr (BetriebsNr, Duengejahr) VALUES (2, 2023)"));
    addField(2023);
    c.Execute(QStringLiteral("INSERT INTO Anbau (BetriebsNr, Jahr, Parzelle, FruchtNr, HauptfruchtNummer, Kultur) VALUES "
                             "(2, 2023, 7, 1, 244101, 'Silomais')"));
    EXPECT_EQ(NextFruchtNr(c, 2, 2024, 7), 1);
    EXPECT_EQ(ProposedPrecedingCrop(c, 2, 2024, 7, 1), 244101) << "last year's main crop";
    const int first = addCrop(2024, 224101, QStringLiteral("Winterweizen A, B"));
    EXPECT_EQ(NextFruchtNr(c, 2, 2024, 7), 2);
    EXPECT_EQ(ProposedPrecedingCrop(c, 2, 2024, 7, 2), 224101);
    const int second = addCrop(2024, 257201, QStringLiteral("Wiesen"));
    EXPECT_EQ(value(QStringLiteral("SELECT Vorfrucht || '/' || Zwischenfrucht FROM Anbau WHERE ID = %1").arg(second)).toString(),
              QStringLiteral("224101/14"));
    EXPECT_EQ(value(QStringLiteral("SELECT FA_NR || '/' || Kultur_ID FROM Schlag WHERE Jahr = 2024")).toString(),
              QStringLiteral("257201/%1").arg(second));

    // Deleting crop 1 moves crop 2 down; the field refers to the remaining crop.
    c.Execute(QStringLiteral("DELETE FROM Anbau WHERE ID = %1").arg(first));
    AfterCropDeleted(c, 2, 2024, 7, 1);
    EXPECT_EQ(value(QStringLiteral("SELECT FruchtNr FROM Anbau WHERE ID = %1").arg(second)).toInt(), 1);
    c.Execute(QStringLiteral("DELETE FROM Anbau WHERE ID = %1").arg(second));
    AfterCropDeleted(c, 2, 2024, 7, 1);
    EXPECT_EQ(value(QStringLiteral("SELECT FA_NR || '/' || Kultur_ID || '/' || Kultur FROM Schlag WHERE Jahr = 2024")).toString(),
              QStringLiteral("0/0/"));
    EXPECT_EQ(ProposedPrecedingCrop(c, 2, 2025, 7, 1), 0) << "no crop last year";
}

TEST_F(Farm, catchCropRowsAndTheirDeletion)
{
    addField(2024);
    const int catchCrop = addCrop(2024, 10, QStringLiteral("--Zwischenfrucht-- Leguminosen"), 0, 0);
    c.Execute(QStringLiteral("UPDATE Anbau SET Zwischenfrucht = 10 WHERE ID = %1").arg(catchCrop));
    const int main = addCrop(2024, 224101, QStringLiteral("Winterweizen A, B"));
    EXPECT_EQ(value(QStringLiteral("SELECT Zwischenfrucht FROM Anbau WHERE ID = %1").arg(main)).toInt(), 10)
        << "the main crop follows the field's catch crop";
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) || '/' || MAX(Nges) FROM Dung WHERE Kategorie = 3 AND ProbenID = %1").arg(catchCrop))
                  .toString(),
              QStringLiteral("1/105.0"))
        << "a legume catch crop brings its fixation record";
    UpdateLegumeRecords(c, catchCrop);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Dung WHERE Kategorie = 3")).toInt(), 1);

    c.Execute(QStringLiteral("DELETE FROM Anbau WHERE ID = %1").arg(catchCrop));
    AfterCropDeleted(c, 2, 2024, 7, 0);
    EXPECT_EQ(value(QStringLiteral("SELECT Zwischenfrucht || '/' || ZwischenfruchtText FROM Anbau WHERE ID = %1").arg(main)).toString(),
              QStringLiteral("14/-------ohne-------"));
    EXPECT_EQ(value(QStringLiteral("SELECT Zwischenfrucht || '/' || ZwischenfruchtText FROM Schlag WHERE Jahr = 2024")).toString(),
              QStringLiteral("14/-------ohne-------"));
}

TEST_F(Farm, legumeMainCropHasExactlyOneFixationRecord)
{
    addField(2024);
    const int crop = addCrop(2024, 233101, QStringLiteral("Ackerbohne"), 1);
    UpdateLegumeRecords(c, crop);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) || '/' || MAX(Nges) || '/' || MAX(DngNummer) || '/' || MAX(Dng) FROM Dung WHERE "
                                   "Kategorie = 3 AND ProbenID = %1")
                        .arg(crop))
                  .toString(),
              QStringLiteral("1/240.0/233101/Ackerbohne"))
        << "legume share 30 % uses the value above 10 %";
    c.Execute(QStringLiteral("UPDATE Anbau SET IsLegum = 0, HauptfruchtNummer = 224101, Kultur = 'Winterweizen A, B' WHERE ID = %1").arg(crop));
    UpdateLegumeRecords(c, crop);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Dung WHERE Kategorie = 3")).toInt(), 0);
}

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
        crop.Cancel();
    }
}

TEST_F(Farm, choosingCropsFillsTheRowAndTheLastCropFillsTheField)
{
    addField(2024);
    c.Execute(QStringLiteral("INSERT INTO Betriebe (ID, Betriebsname) VALUES (3, 'Nachbar')"));
    c.Execute(QStringLiteral("INSERT INTO S_KulturenNP (BetriebsNr, FA_NR, Kultur, Kulturgruppe, Ertragsniveau, TatsErtrag, TatsErtragRG, "
                             "Rohprotein, IsLegum, N_Bindung_ha) VALUES (2, 224101, 'Winterweizen A, B', 1, 80, 78, 70, 12.5, 0, 0), "
                             "(2, 244101, 'Silomais', 1, 450, 430.4, 0, 0, 0, 0), (2, 224101, 'fremd', 1, 1, 1, 1, 1, 0, 0)"));
    c.Execute(QStringLiteral("UPDATE S_KulturenNP SET BetriebsNr = 3 WHERE Kultur = 'fremd'"));
    TADODataSetMod crop(&c);
    crop.OpenSQL(QStringLiteral("SELECT * FROM Anbau WHERE BetriebsNr = 2"));
    crop.Append();
    for (const auto &[f, v] : std::vector<std::pair<const char *, QVariant>>{{"BetriebsNr", 2}, {"Jahr", 2024}, {"Parzelle", 7}, {"FruchtNr", 1}})
        crop.FieldByName(QString::fromLatin1(f))->setValue(v);
    ApplyMainCropChoice(crop, c, 224101, true);
    EXPECT_EQ(crop.FieldByName(QStringLiteral("Kultur"))->AsString(), QStringLiteral("Winterweizen A, B"));
    EXPECT_DOUBLE_EQ(crop.FieldByName(QStringLiteral("TatsErtrag"))->AsFloat(), 70) << "nitrate area after 2020";
    EXPECT_DOUBLE_EQ(crop.FieldByName(QStringLiteral("TatsRohprotein"))->AsFloat(), 12.5);
    ApplyMainCropChoice(crop, c, 224101, false);
    EXPECT_DOUBLE_EQ(crop.FieldByName(QStringLiteral("TatsErtrag"))->AsFloat(), 78);
    ApplyPrecedingCropChoice(crop, c, 244101);
    EXPECT_EQ(crop.FieldByName(QStringLiteral("VorfruchtText"))->AsString(), QStringLiteral("Silomais"));
    EXPECT_EQ(value(QStringLiteral("SELECT Vorfrucht || '/' || VF_Name || '/' || VFEinzelertrag FROM Schlag")).toString(),
              QStringLiteral("244101/Silomais/430.4"));
    crop.FieldByName(QStringLiteral("Einzelertrag"))->setAsFloat(81.6);
    UpdateFieldFromCrop(crop, c);
    crop.Post();
    EXPECT_EQ(value(QStringLiteral("SELECT HauptfruchtNummer || '/' || Kultur || '/' || HFEinzelertrag || '/' || VFEinzelertrag FROM "
                                   "Schlag"))
                  .toString(),
              QStringLiteral("224101/Winterweizen A, B/82.0/430.0"));
    // An earlier crop of the field leaves the field alone.
    c.Execute(QStringLiteral("INSERT INTO Anbau (BetriebsNr, Jahr, Parzelle, FruchtNr, HauptfruchtNummer) VALUES (2, 2024, 7, 2, 244101)"));
    crop.Edit();
    ApplyPrecedingCropChoice(crop, c, 224101);
    UpdateFieldFromCrop(crop, c);
    EXPECT_EQ(value(QStringLiteral("SELECT Vorfrucht || '/' || HauptfruchtNummer FROM Schlag")).toString(), QStringLiteral("244101/224101"));
}

// The master column is spelled "Kulturgruppe", the crop column "KulturGruppe": a grassland legume must
// reach its crop row with group 2, and its fixation record is then a grassland one.
TEST_F(Farm, choosingAGrasslandLegumeCarriesItsGroupToTheFixationRecord)
{
    addField(2024);
    c.Execute(QStringLiteral("INSERT INTO S_KulturenNP (BetriebsNr, FA_NR, Kultur, Kulturgruppe, Ertragsniveau, TatsErtrag, IsLegum, "
                             "N_Bindung_ha, N_Bindung_ha_gr10P) VALUES (2, 432101, 'Rotklee', 2, 90, 90, 1, 180, 240)"));
    TADODataSetMod crop(&c);
    crop.OpenSQL(QStringLiteral("SELECT * FROM Anbau WHERE BetriebsNr = 2"));
    crop.Append();
    for (const auto &[f, v] : std::vector<std::pair<const char *, QVariant>>{{"BetriebsNr", 2}, {"Jahr", 2024}, {"Parzelle", 7}, {"FruchtNr", 1}})
        crop.FieldByName(QString::fromLatin1(f))->setValue(v);
    ApplyMainCropChoice(crop, c, 432101, false);
    EXPECT_EQ(crop.FieldByName(QStringLiteral("KulturGruppe"))->AsInteger(), 2);
    crop.Post();
    UpdateLegumeRecords(c, crop.FieldByName(QStringLiteral("ID"))->AsInteger());
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) || '/' || MAX(IsGL) FROM Dung WHERE Kategorie = 3")).toString(), QStringLiteral("1/1"));
}

TEST_F(Farm, choosingACatchCropNamesTheRowAfterIt)
{
    addField(2024);
    c.Execute(QStringLiteral("INSERT INTO S_Zwifru (ID, Fruchtart) VALUES (10, ' Leguminosen, nicht abgefroren ')"));
    TADODataSetMod crop(&c);
    crop.OpenSQL(QStringLiteral("SELECT * FROM Anbau WHERE BetriebsNr = 2"));
    crop.Append();
    for (const auto &[f, v] : std::vector<std::pair<const char *, QVariant>>{{"BetriebsNr", 2}, {"Jahr", 2024}, {"Parzelle", 7}, {"FruchtNr", 0}})
        crop.FieldByName(QString::fromLatin1(f))->setValue(v);
    ApplyCatchCropChoice(crop, c, 10);
    EXPECT_EQ(crop.FieldByName(QStringLiteral("HauptfruchtNummer"))->AsInteger(), 10);
    EXPECT_EQ(crop.FieldByName(QStringLiteral("Kultur"))->AsString(), QStringLiteral("--Zwischenfrucht-- Leguminosen, nicht abgefroren"));
}
