/*
 * Checks how FarmMasterData::SyncFarmMasterData copies the reference master data (the rows with
 * BetriebsNr 1) into per-farm copies. The first test saves farm 2 once and expects every reference
 * row to be copied unchosen. It then changes choices, own rows and reference values, and checks
 * what a save of farm 3 and a second save of farm 2 carry over. It also checks that deleting the
 * farm removes its copies. The second test drops one table and expects the failures to be counted
 * and shown while the other tables still get copied.
 */
#include "masterdata/FarmMasterData.h"

#include "ScriptedDialogs.h"
#include "TempDatabase.h"

#include <gtest/gtest.h>

namespace {
// Reads the first column of the query's result as an integer; every query here returns a single
// count or value.
int count(TADOModConnection &c, const QString &sql)
{
    return c.ScalarValue(sql).toInt();
}

// Tables compared row for row between reference farm 1 and a farm copy; the loop reads only the
// table name of each pair.
const char *const kTables[][2] = {
    {"S_KulturenNP", "FA_NR"}, {"S_OrgDung", "OrgDngNummer"}, {"S_MinDung", "DuengeMittelNr"}, {"S_Tiere", "TA_NR"}};
} // namespace

TEST(FarmMasterData, firstSaveCopiesEveryReferenceRowUnchosenAndAgainAddsNothing)
{
    TempDatabase db(TempDatabase::NewDatabase);
    auto &c = db.connection();
    ScriptedDialogsGuard dialogs;
    c.Execute(QStringLiteral("INSERT INTO Betriebe (ID, Betriebsname) VALUES (2, 'Hof A'), (3, 'Hof B')"));
    // A result of 0 and no dialog mean no statement failed; only farm 2 is saved, so farm 3 must
    // have no rows in any table.
    EXPECT_EQ(FarmMasterData::SyncFarmMasterData(c, 2), 0);
    EXPECT_TRUE(dialogs->shown().empty());
    for (const auto &t : kTables) {
        const QString table = QString::fromLatin1(t[0]);
        EXPECT_EQ(count(c, QStringLiteral("select count(*) from %1 where BetriebsNr = 2").arg(table)),
                  count(c, QStringLiteral("select count(*) from %1 where BetriebsNr = 1").arg(table)))
            << t[0];
        EXPECT_EQ(count(c, QStringLiteral("select count(*) from %1 where BetriebsNr = 2 and Auswahl <> 0").arg(table)),
                  0)
            << t[0];
        EXPECT_EQ(count(c, QStringLiteral("select count(*) from %1 where BetriebsNr = 3").arg(table)), 0) << t[0];
    }
    // Copied organic fertilizers start with P2O5_Gehalt 0 on farm 2.
    EXPECT_EQ(count(c, QStringLiteral("select count(*) from S_OrgDung where BetriebsNr = 2 and P2O5_Gehalt <> 0")), 0);

    // The farm's choices, yields and own entries; a changed reference value.
    c.Execute(
        QStringLiteral("UPDATE S_KulturenNP SET Auswahl = 1, TatsErtrag = 95, TatsErtrag_24 = 95, IsEinzelErtrag = 1 "
                       "WHERE BetriebsNr = 2 AND FA_NR = 224101"));
    c.Execute(QStringLiteral("INSERT INTO S_OrgDung (BetriebsNr, OrgDngNummer, OrgDng, IstEigen, NT) VALUES (2, 500, "
                             "'_Gärrest eigen', 1, 4.5)"));
    c.Execute(
        QStringLiteral("UPDATE S_KulturenNP SET Stickstoffbedarfswert = 231 WHERE BetriebsNr = 1 AND FA_NR = 224101"));
    c.Execute(QStringLiteral("INSERT INTO S_KulturenNP (BetriebsNr, FA_NR, Kultur) VALUES (1, 888101, 'Neue Kultur')"));
    const int before = count(c, QStringLiteral("select count(*) from S_KulturenNP where BetriebsNr = 2"));
    // Saving farm 3 also rewrites the reference-backed columns of farm 2, e.g.
    // Stickstoffbedarfswert 231. The new reference crop 888101 reaches farm 2 only at farm 2's own
    // save below.
    FarmMasterData::SyncFarmMasterData(c, 3);
    EXPECT_EQ(count(c, QStringLiteral("select count(*) from S_KulturenNP where BetriebsNr = 2")), before)
        << "the refresh of other farms adds no rows";
    EXPECT_EQ(count(c, QStringLiteral(
                           "select Stickstoffbedarfswert from S_KulturenNP where BetriebsNr = 2 and FA_NR = 224101")),
              231)
        << "a changed reference value reaches every farm at the next save of any farm";
    // Auswahl stays 1 and IsEinzelErtrag drops back to the reference value, so the sum is 1.
    EXPECT_EQ(
        count(c, QStringLiteral(
                     "select Auswahl + IsEinzelErtrag from S_KulturenNP where BetriebsNr = 2 and FA_NR = 224101")),
        1)
        << "the choice stays, IsEinzelErtrag takes the reference value again";
    EXPECT_DOUBLE_EQ(
        c.ScalarValue(QStringLiteral("select TatsErtrag_24 from S_KulturenNP where BetriebsNr = 2 and FA_NR = 224101"))
            .toDouble(),
        95);
    EXPECT_EQ(c.ScalarValue(QStringLiteral("select OrgDng from S_OrgDung where BetriebsNr = 2 and OrgDngNummer = 500"))
                  .toString(),
              QStringLiteral("_Gärrest eigen"));
    // Farm 2's own save adds the crop inserted into the reference table, hence before + 1.
    FarmMasterData::SyncFarmMasterData(c, 2);
    EXPECT_EQ(count(c, QStringLiteral("select count(*) from S_KulturenNP where BetriebsNr = 2")), before + 1);

    // Deleting a farm removes its copies, the reference rows stay.
    const int reference = count(c, QStringLiteral("select count(*) from S_Tiere where BetriebsNr = 1"));
    // Only the Betriebe row is deleted by this statement; the database itself removes farm 2's
    // copies.
    c.Execute(QStringLiteral("DELETE FROM Betriebe WHERE ID = 2"));
    EXPECT_EQ(count(c, QStringLiteral("select count(*) from S_Tiere where BetriebsNr = 2")), 0);
    EXPECT_EQ(count(c, QStringLiteral("select count(*) from S_Tiere where BetriebsNr = 1")), reference);
}

TEST(FarmMasterData, aFailingStatementIsReportedAndTheNextOneRuns)
{
    TempDatabase db(TempDatabase::NewDatabase);
    auto &c = db.connection();
    c.Execute(QStringLiteral("INSERT INTO Betriebe (ID, Betriebsname) VALUES (2, 'Hof')"));
    // With S_MinDung gone, the result 2 and its two dialogs count the failed statements. The copy
    // of S_Tiere still runs, and more than 100 rows is a lower bound on its reference rows.
    c.Execute(QStringLiteral("DROP TABLE S_MinDung"));
    ScriptedDialogsGuard dialogs;
    EXPECT_EQ(FarmMasterData::SyncFarmMasterData(c, 2), 2);
    EXPECT_EQ(dialogs->shown().size(), 2u);
    EXPECT_GT(count(c, QStringLiteral("select count(*) from S_Tiere where BetriebsNr = 2")), 100);
}
