// The page "Stickstoff" on its own (offscreen): panels by crop group, "Berechnen", the origin rules.
#include "DatabaseTest.h"
#include "RequirementFarm.h"
#include "Screenshots.h"
#include "ScriptedDialogs.h"
#include "TempDatabase.h"
#include "controls/DBEdits.h"
#include "controls/Panels.h"
#include "controls/TDBGridMod.h"
#include "masterdata/FarmMasterData.h"
#include "requirement/ui/TStickstoffSeite.h"

#include <QApplication>
#include <QLabel>
#include <gtest/gtest.h>

namespace {
struct Page : NewDatabaseTest
{
    // Builds farm 2's year 2024 with three fields, one per row of `fields`. Each field gets a
    // record in Schlag and one crop row in Anbau, copied from the S_KulturenNP entry of its crop
    // number.
    void SetUp() override
    {
        AddRequirementFarm(c, 2024);
        // Sets the actual yields the page reads for two of the crops; crop 149301 keeps whatever
        // its catalogue row holds.
        c.Execute(QStringLiteral(
            "UPDATE S_KulturenNP SET TatsErtrag = 90, TatsErtragRG = 70 WHERE BetriebsNr = 2 AND FA_NR = 224101"));
        c.Execute(QStringLiteral("UPDATE S_KulturenNP SET TatsErtrag = 80 WHERE BetriebsNr = 2 AND FA_NR = 256201"));
        const struct
        {
            // nitrate fills both BewirtschaftungsAuflagen and RotesGebiet, use fills NutzungsForm
            // and other fills SonstigDuengebeschraenkung; parzelle serves as both parcel and field
            // number.
            int parzelle, crop, nitrate, use, other;
            const char *name;
        } fields[] = {
            {7, 224101, 2, 1, 1, "Am Weg"}, {8, 256201, 1, 2, 0, "Bruchwiese"}, {9, 149301, 1, 1, 0, "Garten"}};
        for (const auto &f : fields) {
            // QString::arg replaces every %1, so parzelle fills Parzelle and SchlagNr alike; the
            // other soil and area values are the same for all three fields.
            c.Execute(
                QStringLiteral(
                    "INSERT INTO Schlag (BetriebsNr, Jahr, Parzelle, SchlagNr, SchlagName, Feldblock, Groesse, "
                    "BewirtschaftungsAuflagen, Phosphatgebiet, NutzungsForm, BKR, AZ, BG, SteingehaltKrume, "
                    "Durchwurzelungstiefe, GL_Bodenart, SonstigDuengebeschraenkung) VALUES (2, 2024, %1, %1, '%2', "
                    "'DEBBLI0000000001', 4.5, %3, 1, %4, 104, 50, 3, 1, 90, 5, %5)")
                    .arg(f.parzelle)
                    .arg(QString::fromLatin1(f.name))
                    .arg(f.nitrate)
                    .arg(f.use)
                    .arg(f.other));
            // The three layers start at 20, 20 and 0, with Nmin stored as their sum of 40; the
            // later Nmin checks build on these values.
            c.Execute(
                QStringLiteral(
                    "INSERT INTO Anbau (BetriebsNr, Jahr, Parzelle, FruchtNr, HauptfruchtNummer, KulturGruppe, "
                    "Probenahmetiefe, Kultur, Zwischenfrucht, RotesGebiet, Nmin_0_30, Nmin_30_60, Nmin_60_90, "
                    "Quelle_0_30, Quelle_60_90, Nmin, BerechnungsDatum) SELECT 2, 2024, %1, 1, FA_NR, Kulturgruppe, "
                    "Probenahmetiefe, Kultur, 14, %2, 20, 20, 0, 1, 1, 40, '2024-03-01 00:00:00' FROM S_KulturenNP "
                    "WHERE BetriebsNr = 2 AND FA_NR = %3")
                    .arg(f.parzelle)
                    .arg(f.nitrate)
                    .arg(f.crop));
        }
    }
};
} // namespace

TEST_F(Page, panelsFollowTheCropGroupAndBerechnenStoresTheRequirement)
{
    TStickstoffSeite page(c, 2, 2024);
    page.resize(1280, 900);
    page.show();
    QList<int> selected;
    // Records every fieldSelected emission, so the test can check the last one after Leave().
    QObject::connect(&page, &TStickstoffSeite::fieldSelected, [&selected](int p) { selected << p; });
    page.Enter(8);
    EXPECT_EQ(page.currentPanel()->objectName(), QStringLiteral("pnlAuswertGL"));
    EXPECT_EQ(page.Leave(), 8);
    EXPECT_EQ(selected.value(selected.size() - 1), 8);
    EXPECT_EQ(page.Berechnen(), NitrogenRequirement::Outcome::Computed);
    // The expected value is written as 190 − 80; 80 is also the TatsErtrag that SetUp gives crop
    // 256201 on field 8.
    EXPECT_EQ(page.dsAlleAnbau().FieldByName(QStringLiteral("Duengebedarf"))->AsInteger(), 190 - 80);

    page.Enter(9);
    EXPECT_EQ(page.currentPanel()->objectName(), QStringLiteral("pnlAuswertGemuese"));
    // Field 9 has nitrate 1, and the input Nitratgebiet_3 stays hidden on this panel.
    EXPECT_FALSE(page.findInput(QStringLiteral("Nitratgebiet_3"))->isVisible());

    page.Enter(7);
    EXPECT_EQ(page.currentPanel()->objectName(), QStringLiteral("pnlAuswertAL"));
    // Field 7 is the one with BewirtschaftungsAuflagen 2 and SonstigDuengebeschraenkung 1, which
    // the labels checked below reflect.
    EXPECT_EQ(page.Berechnen(), NitrogenRequirement::Outcome::Computed);
    EXPECT_EQ(page.dsAlleAnbau().FieldByName(QStringLiteral("Duengebedarf"))->AsInteger(), 175);
    EXPECT_EQ(page.dsAlleAnbau().FieldByName(QStringLiteral("Parzelle"))->AsInteger(), 7)
        << "back on the calculated crop";
    auto *nitrate = qobject_cast<QLabel *>(page.findInput(QStringLiteral("Nitratgebiet_1")));
    ASSERT_TRUE(nitrate);
    EXPECT_TRUE(nitrate->isVisible());
    // 140 equals the 175 above times 0.8, the reduction that ReducedRequirement computes in
    // OrdinanceRulesTest.
    EXPECT_EQ(nitrate->text(), QStringLiteral("140"));
    EXPECT_EQ(qobject_cast<QLabel *>(page.findInput(QStringLiteral("row_Ertragsstufe_1")))->text(),
              QStringLiteral("4. tats. Ertragsniveau Mittel 2015-2019 (dt/ha)"));
    EXPECT_TRUE(qobject_cast<QLabel *>(page.findInput(QStringLiteral("HinweisAuflage_1")))
                    ->text()
                    .startsWith(QStringLiteral("Sonstige Düngebeschränkung ausgewählt.")));
    // No dialog may have appeared so far; on failure, the message lists the texts that were shown.
    EXPECT_TRUE(dialogs->shown().empty()) << dialogs->texts().join(QLatin1Char('\n')).toStdString();
    SaveScreenshot(page, "stickstoff_ackerland");

    // Guide values for layers 1 and 2 exclude the calculated layer 3.
    TADODataSetMod &ds = page.dsAlleAnbau();
    ds.Edit();
    ds.FieldByName(QStringLiteral("Quelle_0_30"))->setValue(2);
    ds.FieldByName(QStringLiteral("Quelle_60_90"))->setValue(3);
    // Lets the page react to the edits; it sets Quelle_60_90 back to 2 and reports why.
    QApplication::processEvents();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Quelle_60_90"))->AsInteger(), 2);
    ASSERT_FALSE(dialogs->texts().isEmpty());
    EXPECT_EQ(
        dialogs->texts().last(),
        QStringLiteral(
            "Bei Auswahl von Richtwerten für die 1. und 2. Schicht ist keine Berechung der dritten Schicht möglich."));
    // Leaving a layer input keeps the plain sum until the calculation.
    ds.FieldByName(QStringLiteral("Nmin_0_30"))->setValue(25);
    // Nmin is the plain sum 25 + 20 + 0 = 45, with the other two layers still at their SetUp
    // values.
    EXPECT_DOUBLE_EQ(ds.FieldByName(QStringLiteral("Nmin"))->AsFloat(), 45);

    // A missing layer stops before anything is computed.
    dialogs->clear();
    // A null Nmin_30_60 counts as missing. Clearing the dialogs first makes the single expected
    // text the only one.
    ds.FieldByName(QStringLiteral("Nmin_30_60"))->setValue(QVariant());
    EXPECT_EQ(page.Berechnen(), NitrogenRequirement::Outcome::MissingInput);
    EXPECT_EQ(dialogs->texts(), QStringList{QStringLiteral("Bitte gültigen Wert eingeben/auswählen.")});
    // The refused call leaves the 175 of the earlier Berechnen in place.
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Duengebedarf"))->AsInteger(), 175);

    // "Nmin merken" on field 7, "Nmin setzen" on field 9.
    ds.Edit();
    ds.FieldByName(QStringLiteral("Nmin_30_60"))->setValue(30);
    // With Nmin_30_60 at 30, field 7's Nmin becomes 25 + 30 + 0 = 55, the value NminMerken keeps.
    ds.Post();
    page.NminMerken();
    page.Enter(9);
    page.NminSetzen();
    // NminSetzen copied the remembered Nmin of 55 and Quelle_0_30 of 2 from field 7 into field 9's
    // Anbau row.
    EXPECT_DOUBLE_EQ(c.ScalarValue(QStringLiteral("SELECT Nmin FROM Anbau WHERE Parzelle = 9")).toDouble(), 55);
    EXPECT_EQ(c.ScalarValue(QStringLiteral("SELECT Quelle_0_30 FROM Anbau WHERE Parzelle = 9")).toInt(), 2);
    SaveScreenshot(page, "stickstoff_gemuese");
}
