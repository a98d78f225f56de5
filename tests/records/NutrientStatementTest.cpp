/*
 * Checks the nutrient statement figure by figure through a table of cases. Each case gets a fresh
 * StatementFarm in its own temporary database, whose constructor writes farm 2 and its fertilizer,
 * animal and other-substance lists. The case's setup then adds years, fields with their crops, and
 * records, and ComputeStatement runs for the case's year and scope. figure looks each expected
 * name up through FindFigure and reads that member of the Statement, which is compared within
 * 1e-6. The worked numbers in the cases follow from the list rows written in the constructor.
 */
#include "records/NutrientStatement.h"

#include "TempDatabase.h"
#include "records/ApplicationRecords.h"
#include "requirement/FieldsAndCrops.h"

#include <functional>
#include <gtest/gtest.h>

using namespace ApplicationRecords;
using namespace NutrientStatement;

namespace {
// A farm (number 2) whose fields, crops and records each case writes itself; records go through the records
// functions of the window.
class StatementFarm
{
public:
    TempDatabase db;
    // Declared after db, so the reference binds to a connection that already exists; members are
    // initialised in declaration order.
    TADOModConnection &c = db.connection();

    StatementFarm()
    {
        c.Execute(QStringLiteral("INSERT INTO Betriebe (ID, Betriebsname) VALUES (2, 'Hof Süd')"));
        c.Execute(QStringLiteral(
            "INSERT INTO S_MinDung (BetriebsNr, DuengeMittelNr, Duengemittel, DuengerGruppeNr, N, P2O5, P, Auswahl, "
            "Herkunft_Nr) VALUES (2, 25, 'KAS 27', 1, 27, 0, 0, 1, 1)"));
        // Per unit of amount, 29 carries 5 kg N, 2.5 NH4 and 1 P, and 50 carries 4, 2 and 0.5. So
        // 20 units of 29 on 5 ha give 100 kg N/ha and 500 kg N in all, and 10 units of 50 give
        // 200, 100 and 25.
        c.Execute(QStringLiteral(
            "INSERT INTO S_OrgDung (BetriebsNr, OrgDngNummer, OrgDng, OrgDngGrpNummer, GruppeNr, TaVerfNr, NT, NH4, P, "
            "P2O5_Gehalt, Auswahl, Herkunft_Nr) VALUES "
            "(2, 29, 'Gülle Rind', 1, 1, 1, 5, 2.5, 1, 0, 1, 1), "
            "(2, 50, 'Gärrest flüssig tierisch', 6, 1, 21, 4, 2, 0.5, 0, 1, 1)"));
        // Animal 41 yields 125 kg N less its 20 % grazing loss, which is the 100 kg N per place
        // used for grazingN.
        c.Execute(QStringLiteral(
            "INSERT INTO S_Tiere (BetriebsNr, TA_NR, TIERART, TIERGRUPPE_NR, N_ANFALL, P_ANFALL, VERLUST_WEIDE, "
            "Auswahl) VALUES (2, 41, 'Milchkühe', 1, 125, 20, 20, 1)"));
        // Per unit, substrate 1 carries 2 kg N, 1 available and 0.5 P, and waste 2 carries 3, 1
        // and 1. So 10 units on 3 ha give 60, 30 and 15, and 10 units on 5 ha give 150, 50 and 50.
        c.Execute(QStringLiteral(
            "INSERT INTO S_AndereStoffe (BetriebsNr, StoffNr, Stoff, StoffGruppeNr, N, NH4, P2O5, P) VALUES "
            "(2, 1, 'Kultursubstrat', 2, 2, 1, 0, 0.5), (2, 2, 'Abfall', 4, 3, 1, 0, 1)"));
    }

    void year(int j, double flaeche170kg = 0)
    {
        // The repeated %2 writes the same value into both Betriebsgroesse and Flaeche170kg.
        c.Execute(QStringLiteral("INSERT INTO DuengeJahr (BetriebsNr, Duengejahr, Betriebsgroesse, Flaeche170kg) "
                                 "VALUES (2, %1, %2, %2)")
                      .arg(j)
                      .arg(flaeche170kg));
    }
    // A field with one main crop (ID = year x 100 + field number) and its N requirement per ha.
    void field(int j, int parzelle, double groesse, int auflagen, double duengebedarf = 0)
    {
        // For example, 2023 and field 1 give crop 202301, the ID the legume cases pass.
        const int crop = j * 100 + parzelle;
        c.Execute(QStringLiteral("INSERT INTO Schlag (BetriebsNr, Jahr, Parzelle, SchlagName, Groesse, "
                                 "BewirtschaftungsAuflagen, Kultur_ID) VALUES (2, %1, %2, 'S%2', %3, %4, %5)")
                      .arg(j)
                      .arg(parzelle)
                      .arg(groesse)
                      .arg(auflagen)
                      .arg(crop));
        c.Execute(QStringLiteral("INSERT INTO Anbau (ID, BetriebsNr, Jahr, Parzelle, FruchtNr, HauptfruchtNummer, "
                                 "Kultur, Duengebedarf) VALUES (%1, 2, %2, %3, 1, 224101, 'Winterweizen', %4)")
                      .arg(crop)
                      .arg(j)
                      .arg(parzelle)
                      .arg(duengebedarf));
    }
    // EXPECT rather than ASSERT, so a refused record reports its message and the setup goes on
    // with the returned id.
    int add(int kategorie, int number, double menge, QDate datum, int parzelle, int j = 2023)
    {
        NewRecord r;
        r.farm = 2;
        r.year = j;
        r.parzelle = parzelle;
        r.kategorie = kategorie;
        r.number = number;
        r.menge = menge;
        r.datum = datum;
        // Grazing records need animals and days; 20 animals for 30 days match grazingN and
        // grazingP.
        if (kategorie == Beweidung) {
            r.weideTiere = 20;
            r.weideTage = 30;
        }
        const AddResult added = AddRecord(c, r);
        EXPECT_GT(added.id, 0) << added.message.toStdString();
        return added.id;
    }
    // The legume record the requirement window writes for a legume crop: 60 kg N/ha.
    int legume(int cropId)
    {
        c.Execute(QStringLiteral("UPDATE Anbau SET IsLegum = 1, Leguminosenanteil = 5, N_Bindung_ha = 60, "
                                 "N_Bindung_ha_gr10P = 90, HauptfruchtNummer = 311101 WHERE ID = %1")
                      .arg(cropId));
        // The query then finds the written record by Kategorie 3 and a ProbenID equal to the crop
        // ID. With 60 kg N/ha on 5 ha, the cases expect NLegum 300.
        FieldsAndCrops::UpdateLegumeRecords(c, cropId);
        return c.ScalarValue(QStringLiteral("SELECT ID FROM Dung WHERE Kategorie = 3 AND ProbenID = %1").arg(cropId))
            .toInt();
    }
};

// FindFigure gives a pointer to a Statement member. An unknown name fails the test and returns 0.
double figure(const Statement &s, const char *name)
{
    const Figure *f = FindFigure(QString::fromLatin1(name));
    if (!f) {
        ADD_FAILURE() << "no figure " << name;
        return 0;
    }
    return s.*(f->value);
}

struct Expected
{
    const char *name;
    double value;
};
} // namespace

TEST(NutrientStatement, edgeCases)
{
    const QDate april(2023, 4, 1);
    // Grazing of 20 animals for 30 days with 100 kg N and 20 kg P per place and year.
    const double grazingN = 20.0 * 100 * 30 / 365, grazingP = 20.0 * 20 * 30 / 365;
    struct Case
    {
        const char *what;
        std::function<void(StatementFarm &)> setup;
        int year;
        Scope scope;
        std::vector<Expected> expected;
    };
    const Case cases[] = {
        {"a mineral application without a date counts nowhere",
         [&](StatementFarm &f) {
             f.year(2023, 5);
             f.field(2023, 1, 5, 1);
             const int id = f.add(Mineral, 25, 3, april, 1);
             // Clearing the date after storing leaves a record that no year claims, so every N and
             // P sum stays 0.
             f.c.Execute(QStringLiteral("UPDATE Dung SET Datum = NULL WHERE ID = %1").arg(id));
         },
         2023,
         Scope::Gesamtbetrieb,
         {{"NMinDung", 0}, {"NSumme", 0}, {"NSummeVerf", 0}, {"NSummeOhneLegumWeide", 0}, {"PSumme", 0}}},
        {"an application dated in the following January counts in the following year, not in its crop year",
         [&](StatementFarm &f) {
             f.year(2023, 5);
             f.year(2024, 5);
             f.field(2023, 1, 5, 1);
             f.field(2024, 1, 5, 1);
             // This record has crop year 2023 but is dated 15 January 2024, and the date decides.
             // The 2023 statement shows nothing, while the 2024 one shows 3 × 27 × 5 ha = 405. The
             // expectations show NSumme_ha leaving mineral N out.
             f.add(Mineral, 25, 3, QDate(2024, 1, 15), 1);
         },
         2023,
         Scope::Gesamtbetrieb,
         {{"NMinDung", 0}, {"NSumme", 0}}},
        {"... and the following year's statement carries it",
         [&](StatementFarm &f) {
             f.year(2023, 5);
             f.year(2024, 5);
             f.field(2023, 1, 5, 1);
             f.field(2024, 1, 5, 1);
             f.add(Mineral, 25, 3, QDate(2024, 1, 15), 1);
         },
         2024,
         Scope::Gesamtbetrieb,
         {{"NMinDung", 405}, {"NSumme", 405}, {"NSummeVerf", 405}, {"NSummeOhneLegumWeide", 405}, {"NSumme_ha", 0}}},
        {"a legume record counts in its crop year whatever its date",
         [&](StatementFarm &f) {
             f.year(2023, 5);
             f.field(2023, 1, 5, 1);
             const int id = f.legume(202301);
             // The record is dated in 2022 yet counted for its 2023 crop. Legume N enters NSumme
             // but neither NSummeOhneLegumWeide nor NSummeVerf.
             f.c.Execute(QStringLiteral("UPDATE Dung SET Datum = '2022-06-01 00:00:00' WHERE ID = %1").arg(id));
         },
         2023,
         Scope::Gesamtbetrieb,
         {{"NLegum", 300}, {"NSumme", 300}, {"NSummeOhneLegumWeide", 0}, {"NSumme_ha", 0}, {"NSummeVerf", 0}}},
        {"a legume record dated in its crop year counts once",
         [&](StatementFarm &f) {
             f.year(2023, 5);
             f.field(2023, 1, 5, 1);
             const int id = f.legume(202301);
             f.c.Execute(QStringLiteral("UPDATE Dung SET Datum = '2023-06-01 00:00:00' WHERE ID = %1").arg(id));
         },
         2023,
         Scope::Gesamtbetrieb,
         {{"NLegum", 300}, {"NSumme", 300}, {"NSummeOhneLegumWeide", 0}, {"NSumme_ha", 0}}},
        {"a record without amounts adds nothing to the other record of its kind",
         [&](StatementFarm &f) {
             f.year(2023, 5);
             f.field(2023, 1, 5, 1);
             f.add(Organisch, 29, 20, april, 1);
             const int id = f.add(Organisch, 29, 20, april, 1);
             // The second record, stripped of amounts, adds nothing, so the figures are those of
             // one record: 500 kg N, 250 available and 100 P.
             f.c.Execute(
                 QStringLiteral("UPDATE Dung SET Nges = NULL, Nverf = NULL, Pges = NULL WHERE ID = %1").arg(id));
         },
         2023,
         Scope::Gesamtbetrieb,
         {{"NTierDung", 500}, {"NVerfN", 250}, {"PTierDung", 100}, {"NSumme", 500}, {"NSummeVerf", 250}}},
        {"2 ha and 3 ha with 100 kg N/ha of cattle slurry against a 170-kg area of 5 ha",
         [&](StatementFarm &f) {
             f.year(2023, 5);
             f.field(2023, 1, 2, 1);
             f.field(2023, 2, 3, 1);
             f.add(Organisch, 29, 20, april, 1);
             // Each field gets 100 kg N/ha, so 200 + 300 = 500 kg N over 5 ha. The 250 kg
             // available give 50 per ha.
             f.add(Organisch, 29, 20, april, 2);
         },
         2023,
         Scope::Gesamtbetrieb,
         {{"NTierDung", 500},
          {"NVerfN", 250},
          {"NVerfNTier", 250},
          {"PTierDung", 100},
          {"NSonstDung", 0},
          {"NSumme", 500},
          {"NSumme_ha", 100.0},
          {"NSumme_haVerf", 50.0},
          {"NSumme_Verf", 250}}},
        {"digestate of animal origin (kind 21) is another organic fertilizer, not farm manure",
         [&](StatementFarm &f) {
             f.year(2023, 5);
             f.field(2023, 1, 5, 1);
             // TaVerfNr 21 in list row 50 sends this record to the other-organic figures.
             f.add(Organisch, 50, 10, april, 1);
         },
         2023,
         Scope::Gesamtbetrieb,
         {{"NTierDung", 0}, {"NSonstDung", 200}, {"NVerfSonstDung", 100}, {"PSonstDung", 25}, {"PSonstige", 25}}},
        {"fields with restriction codes other than 1 and 2 carry no requirement",
         [&](StatementFarm &f) {
             f.year(2023, 5);
             f.field(2023, 1, 5, 0, 150);
             // Restriction codes 0 and 3 give no requirement even though 150 kg N/ha is written on
             // the crop.
             f.field(2023, 2, 5, 3, 150);
         },
         2023,
         Scope::Gesamtbetrieb,
         {{"NBedarf", 0}, {"NBedarfRot", 0}}},
        {"nitrate area: 150 kg N/ha on 10 ha, reduced by 20 %",
         [&](StatementFarm &f) {
             f.year(2023, 15);
             // Only the code-2 field lies in the nitrate area: 150 × 10 = 1500, and less 20 % that
             // gives 1200.
             f.field(2023, 1, 10, 2, 150);
             f.field(2023, 2, 5, 1, 100);
         },
         2023,
         Scope::Nitratgebiet,
         {{"NBedarf", 1500}, {"NBedarfRot", 1200}, {"FlaecheRotesGebiet", 10}}},
        {"the whole farm's requirement holds both areas unreduced",
         [&](StatementFarm &f) {
             f.year(2023, 15);
             f.field(2023, 1, 10, 2, 150);
             f.field(2023, 2, 5, 1, 100);
             // Without a WHERE clause, every field gets these values. The 5-ha field adds HD_DNG
             // 30/ha and the 10-ha code-2 field adds HD_DNG_RG 20/ha. P 10 and P2O5 22.914 over 15
             // ha give 150 and 343.71.
             f.c.Execute(QStringLiteral("UPDATE Schlag SET HD_DNG = 30, HD_DNG_RG = 20, P_DuengeBedarf = 10, "
                                        "P2O5_DuengeBedarf = 22.914"));
         },
         2023,
         Scope::Gesamtbetrieb,
         {{"NBedarf", 1500 + 500 + 30 * 5 + 20 * 10},
          {"NBedarfRot", 1500 + 20 * 10},
          {"NBedarfHD", 30 * 5 + 20 * 10},
          {"PBedarf", 150},
          {"P2O5Bedarf", 343.71}}},
        {"every kind of input of the whole farm",
         [&](StatementFarm &f) {
             // Worked sums: mineral N is 405 + 162 = 567, and 567 + 60 + 150 = 777 without legume
             // and grazing. Available N is 567 + 30 + 50, and P is 15 + 50 = 65. NSumme_ha leaves
             // mineral N out, giving (grazingN + 60 + 150) / 8 ha. The 3-ha nitrate field carries
             // 162 + 60 = 222, which is 54 and 74 per ha.
             f.year(2023, 8);
             f.field(2023, 1, 5, 1);
             f.field(2023, 2, 3, 2);
             f.add(Mineral, 25, 3, april, 1);      // 405 kg N
             f.add(Mineral, 25, 2, april, 2);      // 162 kg N in the nitrate area
             f.add(Beweidung, 41, 0, april, 1);    // grazing
             f.add(AndereStoffe, 1, 10, april, 2); // culture substrate: 60 kg N, 30 available, 15 kg P
             f.add(AndereStoffe, 2, 10, april, 1); // waste: 150 kg N, 50 available, 50 kg P
         },
         2023,
         Scope::Gesamtbetrieb,
         {{"NMinDung", 567},
          {"NWeide", grazingN},
          {"PWeide", grazingP},
          {"NKulturSubstrat", 60},
          {"NKulturSubstratVerf", 30},
          {"PKulturSubstrat", 15},
          {"NAbfall", 150},
          {"NAbfallVerf", 50},
          {"PAbfall", 50},
          {"NBodenHilf", 0},
          {"NSummeOhneLegumWeide", 777},
          {"NSummeOhneLegumWeideVerf", 567 + 80},
          {"NSumme", 777 + grazingN},
          {"NSummeVerf", 567 + 80},
          {"PSummeOhneWeide", 65},
          {"PSumme", 65 + grazingP},
          {"NSumme_ha", (grazingN + 210) / 8},
          {"NSumme_haVerf", 80.0 / 8},
          {"NMinDungRG", 162},
          {"NSummeRGOhneLWT", 222},
          {"FlaecheRotesGebiet", 3},
          {"NMinDungRG_ha", 54},
          {"NSummeRGOhneLWT_ha", 74}}},
        {"the nitrate-area page counts the records of its fields only",
         [&](StatementFarm &f) {
             f.year(2023, 8);
             f.field(2023, 1, 5, 1);
             f.field(2023, 2, 3, 2);
             f.add(Mineral, 25, 3, april, 1);
             f.add(Mineral, 25, 2, april, 2);
             f.add(Beweidung, 41, 0, april, 1);
             f.add(AndereStoffe, 1, 10, april, 2);
             // Grazing and the legume lie on field 1, outside the nitrate area, so their figures
             // stay 0 on this page, while 222 / 3 ha = 74.
             f.legume(202301);
         },
         2023,
         Scope::Nitratgebiet,
         {{"NMinDung", 162},
          {"NWeide", 0},
          {"NLegum", 0},
          {"NKulturSubstrat", 60},
          {"NSumme", 222},
          {"NSumme_ha", 74},
          {"NSumme_haVerf", 74},
          {"NMinDungRG", 162},
          {"NSummeRGOhneLWT_ha", 74}}},
        {"a year without crops shows an empty statement",
         [&](StatementFarm &f) {
             f.year(2023, 5);
             // The field row has no crop, so PBedarf and the nitrate area stay 0 despite code 2.
             // Flaeche170kg still comes from the year row.
             f.c.Execute(QStringLiteral("INSERT INTO Schlag (BetriebsNr, Jahr, Parzelle, Groesse, "
                                        "BewirtschaftungsAuflagen, P_DuengeBedarf) VALUES (2, 2023, 1, 5, 2, 10)"));
         },
         2023,
         Scope::Gesamtbetrieb,
         {{"PBedarf", 0}, {"FlaecheRotesGebiet", 0}, {"Flaeche170kg", 5}}},
    };
    for (const Case &k : cases) {
        // A fresh farm per case keeps the records of one case out of the next; the failure message
        // names both the case and the figure.
        StatementFarm farm;
        k.setup(farm);
        const Statement s = ComputeStatement(farm.c, 2, k.year, k.scope);
        for (const Expected &e : k.expected)
            EXPECT_NEAR(figure(s, e.name), e.value, 1e-6) << k.what << ": " << e.name;
    }
}

TEST(NutrientStatement, theNitrateAreaPageExistsAfter2020)
{
    // The page first exists for 2021.
    EXPECT_FALSE(HasNitrateAreaPage(2020));
    EXPECT_TRUE(HasNitrateAreaPage(2021));
}
