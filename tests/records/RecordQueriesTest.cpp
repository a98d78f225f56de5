/*
 * Tests RecordQueries in two layers. ComputeFigures is checked on hand-built inputs for each
 * category, and the label functions on sample codes. On the records fixture, FieldRecords and
 * DetailRecords are tested for year, order and derived values, and SectionRows for how it splits
 * rows into sections. The helpers inputs, legumeInputs and grazingInputs fill only the
 * RecordInputs fields a case needs.
 */
#include "records/RecordQueries.h"

#include "RecordsFixture.h"
#include "requirement/FieldsAndCrops.h"

#include <gtest/gtest.h>

using namespace RecordQueries;

namespace {
// The arguments are category, amount, N content, ammonium-N content, P content and field size;
// std::nullopt leaves a value unknown.
RecordInputs inputs(int kategorie, std::optional<double> menge, std::optional<double> nt, std::optional<double> nh4n,
                    std::optional<double> p, std::optional<double> groesse)
{
    RecordInputs in;
    in.kategorie = kategorie;
    in.menge = menge;
    in.nt = nt;
    in.nh4n = nh4n;
    in.p = p;
    in.groesse = groesse;
    return in;
}

// Fixed binding values: 60 and 90 per ha, and 0.5 and 0.8 per dt, on a field of 4. The pauschal
// flag selects the per-ha values when 1 and the per-dt values when 0.
RecordInputs legumeInputs(int pauschal, double share, std::optional<double> menge)
{
    RecordInputs in = inputs(Leguminosen, menge, 0, 0, 0, 4);
    in.isLegumPauschal = pauschal;
    in.leguminosenanteil = share;
    in.nBindungHa = 60;
    in.nBindungHaGr10P = 90;
    in.nBindungDtFM = 0.5;
    in.nBindungDtFMGr10P = 0.8;
    return in;
}

// The farm of the records tests under a suite name of its own.
class RecordQueriesDb : public RecordsDb
{
};

RecordInputs grazingInputs(std::optional<double> groesse, std::optional<double> tiere)
{
    // N content 100 and P 20 per animal, for 30 days; the amount is 0.
    RecordInputs in = inputs(Beweidung, 0, 100, 0, 20, groesse);
    in.weideTiere = tiere;
    in.weideTage = 30;
    return in;
}
} // namespace

TEST(RecordQueries, figuresOfOneRecord)
{
    struct Case
    {
        const char *what;
        RecordInputs in;
        double nHa, n, nh4Ha, nh4, p;
    };
    // Animals × days × N content / field size / 365: 20 × 30 × 100 / 5 / 365 ≈ 32.88 per ha. P is
    // not divided by the size: 20 × 20 × 30 / 365.
    const double grazing = 20.0 * 30 * 100 / 5 / 365;
    // Worked values. Mineral: 3 × 27 = 81 per ha, × 5 ha = 405. Organic: 20 × 5 = 100 per ha and
    // 200 in total, P 20 × 1 × 2 = 40. Without a field size the N total equals the per-ha value,
    // and ammonium total and P are 0. Legume flat: a share above 10 switches 60 to 90, times 4 ha.
    // Per dt: 100 × 0.5 = 50, or × 0.8 = 80 above 10 %.
    const Case cases[] = {
        {"mineral 27 % x 3 dt on 5 ha", inputs(Mineral, 3, 27, 27, 0, 5), 81, 405, 81, 405, 0},
        {"organic on 2 ha", inputs(Organisch, 20, 5, 2.5, 1, 2), 100, 200, 50, 100, 40},
        {"organic on a field without size: N once, no ammonium or P", inputs(Organisch, 20, 5, 2.5, 1, std::nullopt),
         100, 100, 50, 0, 0},
        {"a missing N content counts 0", inputs(AndereStoffe, 10, std::nullopt, 1, 1, 2), 0, 0, 10, 20, 20},
        {"a negative amount gives no P", inputs(Organisch, -1, 5, 0, 1, 2), -5, -10, 0, 0, 0},
        {"grazing 20 animals x 30 days on 5 ha", grazingInputs(5, 20), grazing, grazing * 5, 0, 0,
         20.0 * 20 * 30 / 365},
        {"grazing on a field of size 0", grazingInputs(0, 20), 0, 0, 0, 0, 0},
        {"grazing without the number of animals", grazingInputs(5, std::nullopt), 0, 0, 0, 0, 0},
        {"legume flat, share 10 % is not above 10", legumeInputs(1, 10, 0), 60, 240, 0, 0, 0},
        {"legume flat, share 10.5 %", legumeInputs(1, 10.5, 0), 90, 360, 0, 0, 0},
        {"legume per dt, share 10 %", legumeInputs(0, 10, 100), 50, 200, 0, 0, 0},
        {"legume per dt, share 12 %", legumeInputs(0, 12, 100), 80, 320, 0, 0, 0},
        {"legume per dt without an amount falls back to the flat value", legumeInputs(0, 5, std::nullopt), 60, 240, 0,
         0, 0},
    };
    for (const Case &k : cases) {
        const RecordFigures f = ComputeFigures(k.in);
        EXPECT_NEAR(f.MengeN_ha, k.nHa, 1e-9) << k.what;
        EXPECT_NEAR(f.MengeN, k.n, 1e-9) << k.what;
        EXPECT_NEAR(f.MengeNH4N_ha, k.nh4Ha, 1e-9) << k.what;
        EXPECT_NEAR(f.MengeNH4N, k.nh4, 1e-9) << k.what;
        EXPECT_NEAR(f.P_Menge, k.p, 1e-9) << k.what;
        // P2O5 is always P times the same factor, whatever the category.
        EXPECT_NEAR(f.P2O5_Menge, k.p * 2.2914, 1e-9) << k.what;
    }
}

TEST(RecordQueries, labels)
{
    struct Case
    {
        QString got, expected;
    };
    // Unknown codes give an empty string, except SourceText, which answers "undefiniert".
    const Case cases[] = {
        {CategoryLabel(1), QStringLiteral("Min.-D.")},
        {CategoryLabel(5), QStringLiteral("And. Stoffe")},
        {CategoryLabel(0), QString()},
        {Assignment(2, 4), QStringLiteral("Wirtschaftsdünger tierischer Herkunft")},
        {Assignment(2, 5), QStringLiteral("sonstige organische Düngemittel")},
        {Assignment(3, 0), QStringLiteral("N-Bindung Leguminosen")},
        {KindCode(1, 7, 0, 0), QStringLiteral("Mg-Dünger")},
        {KindCode(1, 999, 0, 0), QStringLiteral("eigene")},
        {KindCode(1, 9, 0, 0), QString()},
        {KindCode(2, 1, 21, 0), QStringLiteral("Gärr. fl. tierisch")},
        {KindCode(2, 1, 26, 0), QStringLiteral("Klärschlamm fest")},
        {KindCode(2, 1, 27, 0), QString()},
        {KindCode(3, 0, 0, 1), QStringLiteral("flächenbezogen")},
        {KindCode(3, 0, 0, 0), QStringLiteral("mengenbezogen")},
        {KindCode(4, 6, 0, 0), QStringLiteral("alle anderen")},
        {KindCode(5, 4, 4, 0), QStringLiteral("Abfälle z. Beseitigung")},
        {SourceText(3), QStringLiteral("Deklaration")},
        {SourceText(0), QStringLiteral("undefiniert")},
        {AmountUnit(1), QStringLiteral("dt")},
        {AmountUnit(5), QStringLiteral("t/m³")},
        {AmountUnit(3), QStringLiteral("dt FM")},
        {AmountUnit(4), QStringLiteral("n/d")},
    };
    for (const Case &k : cases)
        EXPECT_EQ(k.got, k.expected);
}

TEST_F(RecordQueriesDb, selectByCalculationYear)
{
    // Only field 4 lies in the nitrate and phosphate areas and has its own Feldblock; the update
    // below sets every other field to 1.
    c.Execute(QStringLiteral("UPDATE Schlag SET BewirtschaftungsAuflagen = 2, Phosphatgebiet = 2, Feldblock = "
                             "'DEBBLI0123456789' WHERE Parzelle = 4"));
    c.Execute(QStringLiteral("UPDATE Schlag SET BewirtschaftungsAuflagen = 1, Phosphatgebiet = 1 WHERE Parzelle <> 4"));
    const int kas = AddRecord(c, input(Mineral, 25, 3, QDate(2023, 4, 1), 4)).id;
    const int slurry = AddRecord(c, input(Organisch, 29, 20, QDate(2023, 3, 1), 1)).id;
    const int january = AddRecord(c, input(Mineral, 25, 1, QDate(2024, 1, 10), 1)).id;
    c.Execute(QStringLiteral("UPDATE Anbau SET IsLegum = 1, Leguminosenanteil = 5, N_Bindung_ha = 60, "
                             "HauptfruchtNummer = 311101 WHERE ID = 101"));
    FieldsAndCrops::UpdateLegumeRecords(c, 101);
    // UpdateLegumeRecords created the legume record; it is the only record of category 3.
    const int legume = c.ScalarValue(QStringLiteral("SELECT ID FROM Dung WHERE Kategorie = 3")).toInt();
    ASSERT_GT(legume, 0);
    // A legume record of crop year 2023 with a stray date in 2022 still belongs to 2023.
    c.Execute(QStringLiteral("UPDATE Dung SET Datum = '2022-05-01 00:00:00' WHERE ID = %1").arg(legume));

    const std::vector<RecordRow> rows = FieldRecords(c, 2, 2023);
    std::vector<int> ids;
    for (const RecordRow &r : rows)
        ids.push_back(r.ID);
    // The January 2024 record is missing from 2023 because it is selected by calculation year.
    EXPECT_EQ(ids, (std::vector<int>{legume, slurry, kas})) << "by field name (\"Am Weg\" first), then date";

    const RecordRow &mineral = rows[2];
    // Mineral Menge stays in dt while Menge_t divides by 10.
    EXPECT_DOUBLE_EQ(mineral.Menge_t, 0.3) << "dt become t";
    EXPECT_DOUBLE_EQ(mineral.Menge, 3);
    EXPECT_DOUBLE_EQ(mineral.figures.MengeN, 81 * 3);
    EXPECT_EQ(mineral.Nitratgebiet(), QStringLiteral("Ja"));
    EXPECT_EQ(mineral.PhosphatgebietText(), QStringLiteral("Ja"));
    EXPECT_EQ(mineral.SonstigDuengebeschraenkungText(), QStringLiteral("Nein"));
    EXPECT_EQ(mineral.Feldblock, QStringLiteral("DEBBLI0123456789"));
    EXPECT_EQ(mineral.KulturMitJahr, QStringLiteral("2023 Winterweizen A, B"));
    EXPECT_EQ(mineral.Berechnungsjahr, 2023);
    const RecordRow &organic = rows[1];
    EXPECT_DOUBLE_EQ(organic.Menge_t, 20) << "organic amounts stay as they are";
    // P per ha is the slurry's 0.66 times the 20 applied.
    EXPECT_DOUBLE_EQ(organic.P_Menge_Ha, 0.66 * 20);
    EXPECT_NEAR(organic.P2O5_Menge_Ha, 0.66 * 20 * 2.2914, 1e-9);
    EXPECT_EQ(organic.Nitratgebiet(), QStringLiteral("Nein"));
    EXPECT_EQ(rows[0].Berechnungsjahr, 2023);
    EXPECT_DOUBLE_EQ(rows[0].figures.MengeN, 300);

    const std::vector<RecordRow> next = FieldRecords(c, 2, 2024);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].ID, january) << "dated in the following January";
    // Jahr is the crop year, while Berechnungsjahr decides the selection.
    EXPECT_EQ(next[0].Jahr, 2023) << "still assigned to the crop of 2023";

    // All records of the farm, whatever the year, ordered by category and then by date.
    const std::vector<RecordRow> all = DetailRecords(c, 2);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].Kategorie, int(Mineral)) << "ordered by category";
    EXPECT_EQ(all[0].ID, kas) << "then by date";
    EXPECT_EQ(all[0].HauptfruchtNummer, 224101);
    // SectionRows takes the rows, a section number, a year and whether only nitrate-area rows
    // count.
    EXPECT_EQ(SectionRows(all, 1, 2023, false).size(), 1u) << "the January record belongs to 2024";
    EXPECT_EQ(SectionRows(all, 1, 2024, false).size(), 1u);
    EXPECT_EQ(SectionRows(all, 2, 2023, false).size(), 1u) << "cattle slurry, group 1";
    EXPECT_TRUE(SectionRows(all, 3, 2023, false).empty());
    EXPECT_EQ(SectionRows(all, 4, 2023, false).size(), 1u);
    EXPECT_EQ(SectionRows(all, 1, 2023, true).size(), 1u) << "field 4 lies in the nitrate area";
    EXPECT_TRUE(SectionRows(all, 2, 2023, true).empty());
    EXPECT_EQ(DetailSections().size(), 6u);
}
