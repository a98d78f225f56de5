// The autumn fertilization table and the results of both pages.
#include "requirement/AutumnFertilization.h"

#include "TempDatabase.h"
#include "store/TADODataSetMod.h"

#include <gtest/gtest.h>

using namespace AutumnFertilization;

// Every crop number 1 to 9 is checked against both expected tables; fa indexes the arrays from 0,
// so for fa 2 the expected values are 60 without and 0 with long-term organic fertilization.
TEST(AutumnFertilization, tableOfEveryCropWithAndWithoutLongTermOrganicFertilization)
{
    //                         HD_FA  1   2   3   4   5   6   7   8  9
    const int withoutOrganic[9] = {60, 60, 60, 60, 60, 40, 40, 40, 0};
    const int withOrganic[9] = {40, 0, 60, 40, 60, 0, 40, 0, 0};
    for (int fa = 1; fa <= 9; ++fa) {
        // Failures are reported with the crop number that produced them.
        SCOPED_TRACE(fa);
        EXPECT_EQ(Requirement(fa, OtherPrecedingCrops, false), withoutOrganic[fa - 1]);
        EXPECT_EQ(Requirement(fa, OtherPrecedingCrops, true), withOrganic[fa - 1]);
        // Any other preceding crop ("Mais") or none: no requirement.
        EXPECT_EQ(Requirement(fa, 2, false), 0);
        EXPECT_EQ(Requirement(fa, 2, true), 0);
        EXPECT_EQ(Requirement(fa, 0, false), 0);
    }
}

// The nitrate-area page has one caption fewer than the normal page (8 against 9), and no caption
// carries key 8.
TEST(AutumnFertilization, nitrateAreaPageDoesNotOfferWinterBarley)
{
    const auto normal = CropCaptions(Page::Herbstduengung);
    const auto nitrate = CropCaptions(Page::HerbstduengungNitratgebiet);
    EXPECT_EQ(normal.size(), 9);
    EXPECT_EQ(nitrate.size(), 8);
    for (const auto &item : nitrate)
        EXPECT_NE(item.first, 8);
    EXPECT_EQ(
        nitrate.first().second,
        QStringLiteral("Zwischenfrüchte mit Leguminosenanteil von 0 bis 75%; Aussaat bis 15.09. mit Futternutzung"));
    // The preceding-crop list has its own eight captions, separate from both pages.
    EXPECT_EQ(PrecedingCropCaptions().size(), 8);
}

// Fields 1 and 2 have crop and preceding-crop inputs, and field 3 has NULL inputs. The expected 2
// from CalculateYear matches the two fields that can be calculated.
TEST(AutumnFertilization, resultsGoToThePageOfTheFieldAndAChangedInputEmptiesBoth)
{
    TempDatabase db;
    TADOModConnection &c = db.connection();
    c.Execute(QStringLiteral("INSERT INTO Betriebe (ID, Betriebsname) VALUES (2, 'Hof')"));
    c.Execute(QStringLiteral("INSERT INTO DuengeJahr (BetriebsNr, Duengejahr) VALUES (2, 2024)"));
    // Field 1 outside, field 2 inside a nitrate area, field 3 without inputs.
    c.Execute(QStringLiteral("INSERT INTO Schlag (BetriebsNr, Jahr, Parzelle, BewirtschaftungsAuflagen, HD_FA, HD_VF, "
                             "HD_LOD) VALUES (2, 2024, 1, 1, 2, 8, 0), (2, 2024, 2, 2, 6, 8, 0), "
                             "(2, 2024, 3, 1, NULL, NULL, 0)"));
    EXPECT_EQ(CalculateYear(c, 2, 2024), 2);
    auto value = [&](const char *sql) { return c.ScalarValue(QString::fromLatin1(sql)); };
    // Field 1 lies outside a nitrate area, so its result goes to HD_DNG only. 60 is the table
    // value for crop 2 without organic fertilization, which means preceding crop 8 counts as
    // OtherPrecedingCrops.
    EXPECT_EQ(value("SELECT HD_DNG FROM Schlag WHERE Parzelle = 1").toInt(), 60);
    EXPECT_EQ(value("SELECT IFNULL(HD_DNG_RG, 0) FROM Schlag WHERE Parzelle = 1").toInt(), 0);
    // Field 2 lies in a nitrate area, so crop 6 without organic fertilization gives 40 in
    // HD_DNG_RG, and HD_DNG stays empty.
    EXPECT_EQ(value("SELECT HD_DNG_RG FROM Schlag WHERE Parzelle = 2").toInt(), 40);
    EXPECT_EQ(value("SELECT IFNULL(HD_DNG, 0) FROM Schlag WHERE Parzelle = 2").toInt(), 0);
    // Field 3 has no inputs, so it gets no result.
    EXPECT_EQ(value("SELECT IFNULL(HD_DNG, 0) FROM Schlag WHERE Parzelle = 3").toInt(), 0);

    // The field is edited through a dataset so that InputChanged acts on the record being edited
    // rather than on the table.
    TADODataSetMod field(&c);
    field.OpenSQL(QStringLiteral("SELECT * FROM Schlag WHERE Parzelle = 1"));
    field.Edit();
    field.FieldByName(QStringLiteral("HD_DNG_RG"))->setValue(5);
    field.FieldByName(QStringLiteral("HD_LOD"))->setAsBoolean(true);
    // A changed input empties both result columns, including the HD_DNG_RG value of 5 that was
    // just set.
    InputChanged(field);
    EXPECT_TRUE(field.FieldByName(QStringLiteral("HD_DNG"))->IsNull());
    EXPECT_TRUE(field.FieldByName(QStringLiteral("HD_DNG_RG"))->IsNull());
    // The result is read back from the table, so Calculate must store the record. With HD_LOD now
    // true, crop 2 gives the withOrganic value 0.
    Calculate(field, Page::Herbstduengung);
    EXPECT_EQ(value("SELECT HD_DNG FROM Schlag WHERE Parzelle = 1").toInt(), 0); // rape after cereals, organic

    // "merken" on field 1, "setzen" on field 3.
    const Remembered memory = Remember(field);
    field.OpenSQL(QStringLiteral("SELECT * FROM Schlag WHERE Parzelle = 3"));
    // Apply writes the remembered crop, preceding crop and organic flag of field 1 into field 3.
    Apply(field, memory);
    EXPECT_EQ(value("SELECT HD_FA FROM Schlag WHERE Parzelle = 3").toInt(), 2);
    EXPECT_EQ(value("SELECT HD_VF FROM Schlag WHERE Parzelle = 3").toInt(), 8);
    EXPECT_EQ(value("SELECT HD_LOD FROM Schlag WHERE Parzelle = 3").toInt(), 1);
    EXPECT_EQ(value("SELECT HD_DNG FROM Schlag WHERE Parzelle = 3").toInt(), 0);
}
