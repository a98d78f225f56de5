#include "records/ComplianceCheck.h"

#include "RecordsFixture.h"
#include "requirement/CropHarvest.h"

#include <optional>

using namespace ComplianceCheck;

namespace {
// Field 1 of 2023 (5 ha, crop 101) carries the cases. Extra master rows: a mineral fertilizer of 100 % N
// (1 dt = 100 kg N/ha) and cattle solid manure (5.9 kg N/t, 25 % DM).
class ComplianceDb : public RecordsDb
{
protected:
    void SetUp() override
    {
        RecordsDb::SetUp();
        c.Execute(QStringLiteral("INSERT INTO S_MinDung (BetriebsNr, DuengeMittelNr, Duengemittel, DuengerGruppeNr, N, "
                                 "P2O5, P, Auswahl, Herkunft_Nr) VALUES (2, 26, 'N 100', 1, 100, 0, 0, 1, 1)"));
        c.Execute(QStringLiteral(
            "INSERT INTO S_OrgDung (BetriebsNr, OrgDngNummer, OrgDng, OrgDngGrpNummer, GruppeNr, TaVerfNr, TM, NT, "
            "NH4, "
            "P, P2O5_Gehalt, N_AnrechenbarAL, N_AnrechenbarGL, N_AnrechenbarALWert, N_AnrechenbarGLWert, Auswahl, "
            "Herkunft_Nr) VALUES (2, 50, 'Rindermist', 2, 2, 4, 25, 5.9, 0.6, 1.4, 3.2, 25, 25, 1.475, 1.475, 1, 1)"));
        c.Execute(QStringLiteral("UPDATE Anbau SET KulturGruppe = 1"));
        c.Execute(QStringLiteral("UPDATE Schlag SET BewirtschaftungsAuflagen = 1"));
    }
    void field1(int kulturGruppe, bool nitrate, int hdFa = 0, QDate harvest = QDate())
    {
        c.Execute(QStringLiteral("UPDATE Anbau SET KulturGruppe = %1 WHERE ID = 101").arg(kulturGruppe));
        c.Execute(QStringLiteral("UPDATE Schlag SET BewirtschaftungsAuflagen = %1, HD_FA = %2 WHERE Jahr = 2023 AND "
                                 "Parzelle = 1")
                      .arg(nitrate ? 2 : 1)
                      .arg(hdFa));
        if (harvest.isValid()) {
            ASSERT_TRUE(CropHarvest::SetHarvestDate(c, 2, 2023, 1, 1, harvest));
        }
    }
    void record(int kategorie, int number, double menge, QDate datum, int parzelle = 1)
    {
        const AddResult r = AddRecord(c, input(kategorie, number, menge, datum, parzelle));
        ASSERT_GT(r.id, 0) << r.message.toStdString();
    }
    std::vector<Finding> findings(const char *regel)
    {
        std::vector<Finding> out;
        for (const Finding &f : ComplianceCheck::Run(c, 2, 2023))
            if (f.regel == QLatin1String(regel))
                out.push_back(f);
        return out;
    }
};

std::optional<Schwere> severityOf(const std::vector<Finding> &f)
{
    return f.empty() ? std::nullopt : std::optional<Schwere>(f.front().schwere);
}
constexpr auto F = Schwere::Fehler;
constexpr auto H = Schwere::Hinweis;
const std::optional<Schwere> none;
} // namespace

// Blocking periods by land, kind of fertilizer and nitrate area, with the days on either side of each limit.
TEST_F(ComplianceDb, blockingPeriodsAtTheirBoundaryDays)
{
    enum Kind { Mineral27, SolidManure, Phosphate };
    struct Case
    {
        int kulturGruppe;
        bool nitrate;
        int hdFa;
        QDate harvest;
        Kind kind;
        QDate datum;
        std::optional<Schwere> expected;
    } cases[] = {
        // Arable land up to 31 January.
        {1, false, 0, {}, Mineral27, {2023, 1, 31}, F},
        {1, false, 0, {}, Mineral27, {2023, 2, 1}, none},
        // After the harvest: winter rape may have N until 1 October.
        {1, false, 2, {2023, 7, 20}, Mineral27, {2023, 10, 1}, none},
        {1, false, 2, {2023, 7, 20}, Mineral27, {2023, 10, 2}, F},
        {1, false, 0, {2023, 7, 20}, Mineral27, {2023, 7, 21}, F},
        {1, false, 0, {2023, 7, 20}, Mineral27, {2023, 7, 20}, none},
        // Without a harvest date: from 2 October blocked, August/September asks for the date.
        {1, false, 0, {}, Mineral27, {2023, 10, 2}, F},
        {1, false, 0, {}, Mineral27, {2023, 8, 15}, H},
        {1, false, 0, {}, Mineral27, {2023, 7, 31}, none},
        // Vegetables until 1 December.
        {3, false, 0, {2023, 7, 15}, Mineral27, {2023, 12, 1}, none},
        {3, false, 0, {2023, 7, 15}, Mineral27, {2023, 12, 2}, F},
        // Grassland from 1 November, in nitrate areas from 1 October.
        {2, false, 0, {}, Mineral27, {2023, 10, 31}, none},
        {2, false, 0, {}, Mineral27, {2023, 11, 1}, F},
        {2, true, 0, {}, Mineral27, {2023, 9, 30}, none},
        {2, true, 0, {}, Mineral27, {2023, 10, 1}, F},
        {2, true, 0, {}, Mineral27, {2023, 11, 1}, F},
        {2, false, 0, {}, Mineral27, {2023, 1, 31}, F},
        {2, false, 0, {}, Mineral27, {2023, 2, 1}, none},
        // Solid manure: 1 December to 15 January, in nitrate areas 1 November to 31 January.
        {1, false, 0, {2023, 7, 20}, SolidManure, {2023, 1, 15}, F},
        {1, false, 0, {2023, 7, 20}, SolidManure, {2023, 1, 16}, none},
        {1, false, 0, {2023, 7, 20}, SolidManure, {2023, 11, 30}, none},
        {1, false, 0, {2023, 7, 20}, SolidManure, {2023, 12, 1}, F},
        {1, true, 0, {2023, 7, 20}, SolidManure, {2023, 10, 31}, none},
        {1, true, 0, {2023, 7, 20}, SolidManure, {2023, 11, 1}, F},
        {1, true, 0, {2023, 7, 20}, SolidManure, {2023, 1, 31}, F},
        {1, true, 0, {2023, 7, 20}, SolidManure, {2023, 2, 1}, none},
        // Phosphate fertilizers on any land: 1 December to 15 January.
        {2, false, 0, {}, Phosphate, {2023, 1, 15}, F},
        {2, false, 0, {}, Phosphate, {2023, 1, 16}, none},
        {1, false, 0, {}, Phosphate, {2023, 12, 1}, F},
        {1, false, 0, {}, Phosphate, {2023, 11, 30}, none},
    };
    for (const Case &k : cases) {
        c.Execute(QStringLiteral("DELETE FROM Dung"));
        c.Execute(QStringLiteral("UPDATE Anbau SET ErnteHauptfrucht = NULL"));
        field1(k.kulturGruppe, k.nitrate, k.hdFa, k.harvest);
        if (k.kind == Mineral27)
            record(Kategorie::Mineral, 25, 1, k.datum);
        else if (k.kind == SolidManure)
            record(Kategorie::Organisch, 50, 10, k.datum);
        else
            record(Kategorie::Mineral, 30, 1, k.datum);
        const auto f = findings(RegelSperrfrist);
        const std::string what = k.datum.toString(Qt::ISODate).toStdString() + " group " +
                                 std::to_string(k.kulturGruppe) + (k.nitrate ? " nitrate" : "") + " kind " +
                                 std::to_string(k.kind);
        EXPECT_EQ(severityOf(f), k.expected) << what;
        if (!f.empty()) {
            EXPECT_EQ(f.size(), 1u) << what;
            EXPECT_EQ(f[0].parzelle, 1);
            EXPECT_EQ(f[0].fruchtNr, 1);
            EXPECT_EQ(f[0].datum, k.datum);
            EXPECT_EQ(f[0].schlagName, QStringLiteral("Am Weg"));
        }
    }
}

// § 3 Abs. 3 and 5: requirement 200 kg N/ha; slurry counts with its Anlage 3 share (2.28 kg per m³ on arable
// land), at least its ammonium N (1.9 kg per m³); grazing and legumes do not count.
TEST_F(ComplianceDb, requirementWithTheTenPercentAllowance)
{
    struct Case
    {
        double mineralDt; // of "N 100"
        double slurryM3;  // cattle slurry
        std::optional<Schwere> expected;
        double counted;
    } cases[] = {
        {2.0, 0, none, 200},
        {2.05, 0, H, 205},
        {2.2, 0, H, 220},
        {2.21, 0, F, 221},
        // 160 + 20 × 2.28 = 205.6 (the ammonium N, 38, would be less).
        {1.6, 20, H, 205.6},
    };
    for (const Case &k : cases) {
        c.Execute(QStringLiteral("DELETE FROM Dung"));
        c.Execute(QStringLiteral("UPDATE Anbau SET Duengebedarf = 200 WHERE ID = 101"));
        field1(1, false);
        record(Kategorie::Mineral, 26, k.mineralDt, QDate(2023, 3, 20));
        if (k.slurryM3 > 0)
            record(Kategorie::Organisch, 29, k.slurryM3, QDate(2023, 4, 10));
        NewRecord grazing = input(Kategorie::Beweidung, 41, 0, QDate(2023, 5, 1));
        grazing.weideTiere = 10;
        grazing.weideTage = 100;
        ASSERT_GT(AddRecord(c, grazing).id, 0);
        const auto f = findings(RegelDuengebedarf);
        EXPECT_EQ(severityOf(f), k.expected) << k.mineralDt;
        if (!f.empty()) {
            EXPECT_NEAR(f[0].wert, k.counted, 1e-9);
            EXPECT_EQ(f[0].grenze, 200);
            EXPECT_EQ(f[0].datum, k.slurryM3 > 0 ? QDate(2023, 4, 10) : QDate(2023, 3, 20));
        }
    }
    // Without a determined requirement any N is a Fehler.
    c.Execute(QStringLiteral("UPDATE Anbau SET Duengebedarf = NULL WHERE ID = 101"));
    const auto f = findings(RegelDuengebedarf);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].schwere, F);
    EXPECT_NEAR(f[0].wert, 205.6, 1e-9);
    EXPECT_TRUE(f[0].text.contains(QStringLiteral("kein Düngebedarf ermittelt")));
}

// § 6 Abs. 9 Nr. 1: cattle slurry of 3.8 kg N and 1.9 kg NH4-N per m³ (50 % ammonium) to winter rape after the
// harvest: 15 m³ = 57 / 28.5 kg stay within 60 / 30, 16 m³ = 60.8 / 30.4 do not. Mineral N counts in full as
// ammonium: 31 kg break the 30-kg limit alone. In a nitrate area winter barley gets nothing.
TEST_F(ComplianceDb, autumnSixtyThirty)
{
    struct Case
    {
        bool nitrate;
        int hdFa;
        int number;
        double menge;
        std::optional<Schwere> expected;
        double wert, grenze;
    } cases[] = {
        {false, 2, 29, 15, none, 0, 0}, {false, 2, 29, 16, F, 60.8, 60}, {false, 2, 26, 0.31, F, 31, 30},
        {true, 2, 29, 15, none, 0, 0},  {true, 8, 29, 5, F, 19, 0},
    };
    for (const Case &k : cases) {
        c.Execute(QStringLiteral("DELETE FROM Dung"));
        c.Execute(QStringLiteral("UPDATE Anbau SET ErnteHauptfrucht = NULL"));
        field1(1, k.nitrate, k.hdFa, QDate(2023, 7, 20));
        record(k.number == 29 ? Kategorie::Organisch : Kategorie::Mineral, k.number, k.menge, QDate(2023, 8, 25));
        const auto f = findings(RegelHerbstduengung);
        EXPECT_EQ(severityOf(f), k.expected) << k.menge;
        if (!f.empty()) {
            EXPECT_NEAR(f[0].wert, k.wert, 1e-9);
            EXPECT_EQ(f[0].grenze, k.grenze);
            EXPECT_EQ(f[0].datum, QDate(2023, 8, 25));
        }
        EXPECT_TRUE(findings(RegelSperrfrist).empty());
    }
}

// § 6 Abs. 11 and § 13a Abs. 2 Nr. 6: cattle slurry (3.8 kg N per m³) on grassland from 1 September.
TEST_F(ComplianceDb, grasslandInAutumn)
{
    struct Case
    {
        bool nitrate;
        QDate datum;
        double m3;
        std::optional<Schwere> expected;
        double wert, grenze;
    } cases[] = {
        {false, {2023, 9, 1}, 21, none, 0, 0},  // 79.8
        {false, {2023, 9, 1}, 22, F, 83.6, 80}, // 83.6
        {false, {2023, 8, 31}, 22, none, 0, 0}, // before 1 September
        {true, {2023, 9, 1}, 15, none, 0, 0},   // 57
        {true, {2023, 9, 30}, 16, F, 60.8, 60}, // 60.8
    };
    for (const Case &k : cases) {
        c.Execute(QStringLiteral("DELETE FROM Dung"));
        field1(2, k.nitrate);
        record(Kategorie::Organisch, 29, k.m3, k.datum);
        const auto f = findings(RegelGruenlandHerbst);
        EXPECT_EQ(severityOf(f), k.expected) << k.m3;
        if (!f.empty()) {
            EXPECT_NEAR(f[0].wert, k.wert, 1e-9);
            EXPECT_EQ(f[0].grenze, k.grenze);
        }
    }
}

// § 13a Abs. 2 Nr. 2: 45 m³ cattle slurry × 3.8 = 171 kg organic N on field 1 in a nitrate area. With field 1
// alone the area averages 171 kg/ha (no exemption: Fehler); with field 4 (3 ha, no records) in the area too it
// averages 171 × 5 / 8 = 106.875 kg/ha, of it 0 mineral (exemption: Hinweis). 44 m³ = 167.2 kg stay within.
TEST_F(ComplianceDb, organicNitrogenPerFieldWithAndWithoutExemption)
{
    struct Case
    {
        double m3;
        bool field4InArea;
        std::optional<Schwere> expected;
    } cases[] = {{44, false, none}, {45, false, F}, {45, true, H}};
    for (const Case &k : cases) {
        c.Execute(QStringLiteral("DELETE FROM Dung"));
        field1(1, true);
        c.Execute(QStringLiteral("UPDATE Schlag SET BewirtschaftungsAuflagen = %1 WHERE Jahr = 2023 AND Parzelle = 4")
                      .arg(k.field4InArea ? 2 : 1));
        record(Kategorie::Organisch, 29, k.m3, QDate(2023, 4, 1));
        const auto f = findings(RegelNitratgebiet170);
        EXPECT_EQ(severityOf(f), k.expected) << k.m3;
        if (!f.empty()) {
            EXPECT_NEAR(f[0].wert, 171, 1e-9);
            EXPECT_EQ(f[0].grenze, 170);
            EXPECT_EQ(f[0].parzelle, 1);
            EXPECT_EQ(f[0].text.contains(QStringLiteral("106,9 kg Gesamt-N/ha")), k.field4InArea);
        }
    }
}

// § 13a Abs. 2 Nr. 1: requirement 200 kg/ha on 5 ha in the nitrate area, reduced by 20 %: 800 kg. 1.7 dt of
// "N 100" = 170 kg/ha × 5 ha = 850 kg; mineral 170 kg/ha is above 80, so no exemption.
TEST_F(ComplianceDb, nitrateAreaTotalAgainstTheReducedRequirement)
{
    c.Execute(QStringLiteral("UPDATE Anbau SET Duengebedarf = 200 WHERE ID = 101"));
    field1(1, true);
    record(Kategorie::Mineral, 26, 1.6, QDate(2023, 4, 1));
    EXPECT_TRUE(findings(RegelNitratgebietGesamt).empty());
    record(Kategorie::Mineral, 26, 0.1, QDate(2023, 5, 1));
    const auto f = findings(RegelNitratgebietGesamt);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].schwere, F);
    EXPECT_NEAR(f[0].wert, 850, 1e-6);
    EXPECT_NEAR(f[0].grenze, 800, 1e-6);
    EXPECT_EQ(f[0].parzelle, 0);
}

// § 3 Abs. 6: a class E field (30 mg P2O5 CAL) with a removal of 150 kg P2O5/ha over three years. Triple
// superphosphate (46 % P2O5, kept as 46 × 0.4364 kg P per dt) in 2023, 2024 and 2025: 1 + 1.3 + 1 dt =
// 3.3 × 46 × 0.4364 × 2.2914 = 151.79 kg P2O5/ha. With a one-year rotation only 2023 counts (46.0 kg).
TEST_F(ComplianceDb, phosphateOnAClassEFieldOverThreeYears)
{
    c.Execute(QStringLiteral("INSERT INTO DuengeJahr (BetriebsNr, Duengejahr) VALUES (2, 2025)"));
    c.Execute(QStringLiteral("INSERT INTO Schlag (BetriebsNr, Jahr, Parzelle, SchlagName, Groesse, Kultur_ID) VALUES "
                             "(2, 2025, 1, 'Am Weg', 5, 251)"));
    c.Execute(QStringLiteral("INSERT INTO Anbau (ID, BetriebsNr, Jahr, Parzelle, FruchtNr, HauptfruchtNummer, Kultur) "
                             "VALUES (251, 2, 2025, 1, 1, 224101, 'Winterweizen A, B')"));
    record(Kategorie::Mineral, 30, 1, QDate(2023, 3, 1));
    NewRecord second = input(Kategorie::Mineral, 30, 1.3, QDate(2024, 3, 1));
    second.year = 2024;
    ASSERT_GT(AddRecord(c, second).id, 0);
    NewRecord third = input(Kategorie::Mineral, 30, 1, QDate(2025, 3, 1));
    third.year = 2025;
    ASSERT_GT(AddRecord(c, third).id, 0);
    const double perDt = 46 * 0.4364 * 2.2914;
    struct Case
    {
        int method;
        double content;
        int years;
        std::optional<Schwere> expected;
        double wert;
        const char *removal = "150";
    } cases[] = {
        {1, 30, 3, F, 3.3 * perDt},
        // No removal determined: the limit is unknown, the farmer is asked to determine it.
        {1, 30, 3, H, 3.3 * perDt, "NULL"},
        {1, 30, 1, none, 0},
        {1, 20, 3, none, 0}, // not above 20 mg
        {2, 25.5, 3, F, 3.3 * perDt},
        {2, 25, 3, none, 0},
    };
    for (const Case &k : cases) {
        c.Execute(
            QStringLiteral("UPDATE Schlag SET P_Methode = %1, P2O5_Gehalt = %2, P_GehaltsKlasse = 'E', P_Jahre = %3, "
                           "P2O5_EGes = %4 WHERE Jahr = 2023 AND Parzelle = 1")
                .arg(k.method)
                .arg(k.content)
                .arg(k.years)
                .arg(QString::fromLatin1(k.removal)));
        const auto f = findings(RegelPhosphat);
        EXPECT_EQ(severityOf(f), k.expected) << k.method << " " << k.content << " " << k.years;
        if (!f.empty()) {
            EXPECT_NEAR(f[0].wert, k.wert, 1e-6);
            EXPECT_EQ(f[0].grenze, k.removal == QLatin1String("150") ? 150 : 0);
            EXPECT_EQ(f[0].datum, QDate(2025, 3, 1));
        }
    }
}

// The check reads only; findings come Fehler first.
TEST_F(ComplianceDb, changesNothingAndSortsFehlerFirst)
{
    c.Execute(QStringLiteral("UPDATE Anbau SET Duengebedarf = 200 WHERE ID = 101"));
    record(Kategorie::Mineral, 26, 2.1, QDate(2023, 3, 20));  // Hinweis on field 1
    record(Kategorie::Mineral, 25, 1, QDate(2023, 1, 10), 4); // Fehler on field 4 (and no requirement)
    const auto before =
        c.ScalarValue(QStringLiteral("SELECT group_concat(ID || ':' || Nges || ':' || Datum) FROM Dung"));
    const auto all = ComplianceCheck::Run(c, 2, 2023);
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all.front().schwere, F);
    EXPECT_EQ(all.back().schwere, H);
    EXPECT_EQ(all.back().parzelle, 1);
    EXPECT_TRUE(HasError(all));
    EXPECT_EQ(c.ScalarValue(QStringLiteral("SELECT group_concat(ID || ':' || Nges || ':' || Datum) FROM Dung")),
              before);
}

// The harvest date: stored on the crop, refused outside the year and the next, emptied by an invalid date.
TEST_F(ComplianceDb, harvestDateIsStoredOnTheCrop)
{
    QString message;
    EXPECT_TRUE(CropHarvest::SetHarvestDate(c, 2, 2023, 1, 1, QDate(2023, 7, 20), &message));
    EXPECT_EQ(CropHarvest::HarvestDate(c, 2, 2023, 1, 1), QDate(2023, 7, 20));
    EXPECT_FALSE(CropHarvest::SetHarvestDate(c, 2, 2023, 1, 1, QDate(2021, 7, 20), &message));
    EXPECT_EQ(message, QStringLiteral("Die Ernte der Hauptfrucht muss im Jahr 2023 oder 2024 liegen."));
    EXPECT_FALSE(CropHarvest::SetHarvestDate(c, 2, 2023, 1, 7, QDate(2023, 7, 20), &message));
    EXPECT_EQ(message, QStringLiteral("Schlag 1 hat im Jahr 2023 keine Kultur 7."));
    EXPECT_TRUE(CropHarvest::SetHarvestDate(c, 2, 2023, 1, 1, QDate()));
    EXPECT_FALSE(CropHarvest::HarvestDate(c, 2, 2023, 1, 1).isValid());
}
