/*
 * Checks the nutrient rules: the yield range a crop's level allows, the conversions between
 * element and oxide forms, and the filling of missing phosphorus values for farm-owned organic
 * fertilizers across every farm.
 */
#include "store/NutrientRules.h"

#include "ScriptedDialogs.h"
#include "TempDatabase.h"
#include "rules/OrdinanceRules.h"

#include <gtest/gtest.h>

using namespace NutrientRules;
using namespace OrdinanceRules;

TEST(NutrientRules, yieldRangeIsATenthToTwoAndAQuarterOfTheLevel)
{
    // A level of 80 allows yields from 8 to 180. The cases with levels 1 and 0 show that a level
    // of 1 or below accepts any yield, while 1.01 already applies the range, which tops out at
    // 2.2725.
    const struct
    {
        double yield, level;
        bool plausible;
    } cases[] = {{8, 80, true},  {180, 80, true}, {7.9, 80, false}, {180.1, 80, false},
                 {0, 80, false}, {0, 1, true},    {5000, 0, true},  {1000, 1.01, false}};
    for (const auto &k : cases)
        EXPECT_EQ(YieldInRange(k.yield, k.level), k.plausible) << k.yield << " at " << k.level;
    EXPECT_DOUBLE_EQ(YieldRangeLow(80), 8);
    EXPECT_DOUBLE_EQ(YieldRangeHigh(80), 180);
}

TEST(NutrientRules, conversionsAndTheOwnOrganicFill)
{
    EXPECT_DOUBLE_EQ(P2O5OfP(1), 2.2914);
    EXPECT_DOUBLE_EQ(POfP2O5(10), 4.364);
    EXPECT_DOUBLE_EQ(K2OOfK(10), 12.05);
    EXPECT_DOUBLE_EQ(KOfK2O(10), 8.3);

    TempDatabase db;
    auto &c = db.connection();
    c.Execute(QStringLiteral("INSERT INTO Betriebe (ID, Betriebsname) VALUES (2, 'A'), (3, 'B')"));
    // Row 1 lacks P2O5, row 2 lacks P, and row 3 (farm 3) has a NULL P2O5; row 4 is not the farm's
    // own, and row 5 has both values. Only rows 1, 2 and 3 may change.
    c.Execute(
        QStringLiteral("INSERT INTO S_OrgDung (BetriebsNr, OrgDngNummer, IstEigen, P, P2O5) VALUES "
                       "(2, 1, 1, 1, 0), (2, 2, 1, 0, 2.2914), (3, 3, 1, 2, NULL), (2, 4, 0, 1, 0), (2, 5, 1, 1, 5)"));
    ScriptedDialogsGuard dialogs;
    FillOwnOrganicPhosphorus(c);
    EXPECT_EQ(
        c.ScalarValue(
             QStringLiteral("SELECT group_concat(OrgDngNummer || ':' || round(P, 4) || '/' || round(IFNULL(P2O5, 0), "
                            "4), ' ') FROM (SELECT * FROM S_OrgDung ORDER BY OrgDngNummer)"))
            .toString(),
        QStringLiteral("1:1.0/2.2914 2:1.0/2.2914 3:2.0/4.5828 4:1.0/0.0 5:1.0/5.0"))
        << "only own fertilizers of every farm, only missing values";
    // Filling the values shows no dialog text.
    EXPECT_TRUE(dialogs->texts().isEmpty());
}
