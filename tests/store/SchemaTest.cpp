/*
 * Checks the schema a new TempDatabase receives and how it behaves. It checks that every table has
 * as many columns as its definition, that each view can be queried, and that a few reference rows
 * are present. ID counters are shown to keep rising past deleted and explicitly given values,
 * restarting only when a table is dropped and created again. Missing values take column defaults,
 * and refused inserts raise EDatabaseError. Each test opens its own temporary database, so no
 * state passes between tests.
 */
#include "store/Schema.h"

#include "TempDatabase.h"
#include "store/DatabaseError.h"
#include "store/TADODataSetMod.h"

#include <gtest/gtest.h>

TEST(Schema, newDatabaseHoldsEveryTableViewAndFixedRow)
{
    TempDatabase db;
    auto &c = db.connection();
    for (const TableDef &t : Schema::Tables()) {
        TADODataSetMod ds(&c);
        // limit 0 returns no rows but still reports every field, so the column count is compared
        // without depending on any data.
        ds.OpenSQL(QStringLiteral("select * from ") + t.name + QStringLiteral(" limit 0"));
        EXPECT_EQ(ds.FieldCount(), int(t.columns.size())) << t.name.toStdString();
    }
    for (const QString &v : Schema::ViewNames())
        EXPECT_TRUE(c.ExecSQLQuiet(QStringLiteral("select * from ") + v)) << v.toStdString();
    EXPECT_EQ(c.ScalarValue(QStringLiteral("select Betriebsname || '/' || Bundesland from Betriebe")).toString(),
              QStringLiteral("Nullbetrieb/15"));
    EXPECT_EQ(c.ScalarValue(QStringLiteral("select BetriebsNr || '/' || Jahr || '/' || VersionNummer || '/' || "
                                           "MaxKulturGruppe || '/' || VersionUnterNummer from Merk"))
                  .toString(),
              QStringLiteral("0/2021/6/3/6"));
    EXPECT_EQ(c.ScalarValue(QStringLiteral("select GL_BG from GLBoden where GL_BG_NR = 2")).toString(),
              QStringLiteral("stark bis sehr stark humose Grünlandböden  8 - <15 % OS"));
    EXPECT_EQ(c.ScalarValue(QStringLiteral("select Bewirtschaftungsauflagen || KurzBez || TabellenKennung from "
                                           "S_BewauflP where ID = 2"))
                  .toString(),
              QStringLiteral("Phosphatgebiet nach §13a DüVRGRG"));
    EXPECT_EQ(c.ScalarValue(QStringLiteral("select count(*) from S_Bewaufl")).toInt(), 2);
}

TEST(Schema, countersAreNeverReusedAndFollowExplicitValues)
{
    TempDatabase db;
    auto &c = db.connection();
    c.Execute(QStringLiteral("insert into Betriebe (Betriebsname) values ('A')"));
    // With an empty condition MaxOf covers the whole table; the first inserted farm gets 2, after
    // the seeded row.
    EXPECT_EQ(c.MaxOf(QStringLiteral("Betriebe"), QStringLiteral("ID"), QString()), 2.0);
    c.Execute(QStringLiteral("delete from Betriebe where ID = 2"));
    c.Execute(QStringLiteral("insert into Betriebe (Betriebsname) values ('B')"));
    // B gets 3, not the freed 2: deleted values are never handed out again.
    EXPECT_EQ(c.ScalarValue(QStringLiteral("select ID from Betriebe where Betriebsname = 'B'")).toInt(), 3);
    c.Execute(QStringLiteral("insert into Betriebe (ID, Betriebsname) values (40, 'C')"));
    c.Execute(QStringLiteral("insert into Betriebe (Betriebsname) values ('D')"));
    // After an explicit 40 the next automatic value continues at 41, not at 4.
    EXPECT_EQ(c.ScalarValue(QStringLiteral("select ID from Betriebe where Betriebsname = 'D'")).toInt(), 41);

    // A dropped and created table starts counting again; five consumed values give the next 6.
    Schema::DropTable(c, QStringLiteral("S_Zwifru"));
    // ASSERT rather than EXPECT, because every later step needs the recreated table.
    ASSERT_TRUE(Schema::CreateTable(c, QStringLiteral("S_Zwifru")));
    for (int i = 0; i < 5; ++i)
        c.Execute(QStringLiteral("insert into S_Zwifru (Fruchtart) values ('Keine')"));
    c.Execute(QStringLiteral("delete from S_Zwifru"));
    c.Execute(QStringLiteral("insert into S_Zwifru (Fruchtart) values ('Nichtleguminose, abgefroren')"));
    // The five inserts used 1 to 5; emptying the table does not reset the counter, so the next row
    // gets 6.
    EXPECT_EQ(c.ScalarValue(QStringLiteral("select ID from S_Zwifru")).toInt(), 6);
    // Creating an existing table fails and leaves its counter alone.
    EXPECT_FALSE(Schema::CreateTable(c, QStringLiteral("S_Zwifru")));
    c.Execute(QStringLiteral("insert into S_Zwifru (Fruchtart) values ('x')"));
    // Had the failed create touched the counter, this row would not get 7.
    EXPECT_EQ(c.MaxOf(QStringLiteral("S_Zwifru"), QStringLiteral("ID"), QString()), 7.0);
}

TEST(Schema, defaultsLengthsAndNullColumns)
{
    TempDatabase db;
    auto &c = db.connection();
    c.Execute(QStringLiteral("insert into S_OrgDung (BetriebsNr, OrgDngNummer) values (1, 29)"));
    // Only the two key columns were given; the others take their defaults, while NH4 has none and
    // stays null.
    EXPECT_TRUE(c.RecordExists(QStringLiteral("S_OrgDung"), QString(),
                               QStringLiteral("NH4 is null and NT = 0 and OrgDng = '' and Auswahl = 0")));
    EXPECT_THROW(c.Execute(QStringLiteral("insert into S_PBilanzwerteNeu (GK) values ('AB')")), EDatabaseError);
    try {
        // No record exists for BetriebsNr 9 with Jahr 2024, so the insert must be refused with a
        // message about the dangling reference.
        c.Execute(QStringLiteral("insert into Schlag (BetriebsNr, Jahr, Parzelle) values (9, 2024, 1)"));
        FAIL() << "a field without its year was stored";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Der Datensatz verweist"))) << e.message().toStdString();
    }
    // Table and column names do not depend on case.
    EXPECT_TRUE(c.ExecSQLQuiet(QStringLiteral("select duengejahr from DUENGEJAHR")));
}
