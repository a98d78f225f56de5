/*
 * Checks the farm-year rules of shell/FarmYear. These include the key filter and check for the EU
 * number, the roughage figures, and the row rules applied before each post of a year. They also
 * cover appending the next year, copying its fields, resetting yields, copying pre-selection
 * choices between farms, area checks and creating a farm. Database tests run on a TempDatabase.
 * ScriptedDialogsGuard records the message texts shown and supplies scripted answers, so no test
 * waits for a user.
 */
#include "shell/FarmYear.h"

#include "ScriptedDialogs.h"
#include "TempDatabase.h"
#include "store/TADODataSetMod.h"

#include <gtest/gtest.h>

TEST(FarmYear, euNumberKeys)
{
    QString typed;
    // The second argument is the count of characters already accepted. In "DE123" both letters are
    // refused at position 0, and the digits go on at 0, 1 and 2, leaving "123".
    for (QChar c : QStringLiteral("DE123"))
        if (EuNumberKeyAllowed(c, int(typed.size())))
            typed += c;
    EXPECT_EQ(typed, QStringLiteral("123"));
    // Each punctuation mark, umlaut and letter in this string is refused as the first character.
    for (QChar c : QStringLiteral(" !\"$%&()*+,-./:;=?\\^_`§°´ÄÖÜßäöüAzq"))
        EXPECT_FALSE(EuNumberKeyAllowed(c, 0)) << QString(c).toStdString();
    // A digit is still taken with eleven characters typed but not with twelve, so at most twelve
    // characters can be entered.
    EXPECT_TRUE(EuNumberKeyAllowed(QLatin1Char('7'), 11));
    EXPECT_FALSE(EuNumberKeyAllowed(QLatin1Char('7'), 12));
    EXPECT_TRUE(EuNumberKeyAllowed(QLatin1Char('#'), 0)) << "characters outside the list pass";
    // Eleven digits are rejected and the twelve-digit number below is accepted.
    EXPECT_FALSE(EuNumberValid(QStringLiteral("12345678901")));
    EXPECT_TRUE(EuNumberValid(QStringLiteral("276120000001")));
}

TEST(FarmYear, roughageFiguresAndYearRules)
{
    // 30 and 10 give a verhaeltnis of 75, the share of 30 in the total of 40 as a percentage. The
    // zuschlag and prozent are compared with fixed figures.
    const RoughageFigures r = ComputeRoughageFigures(30, 10);
    EXPECT_DOUBLE_EQ(r.verhaeltnis, 75);
    EXPECT_DOUBLE_EQ(r.zuschlag, 1.225);
    EXPECT_NEAR(r.prozent, 22.5, 1e-9);
    // With both inputs zero the zuschlag is 1.15.
    EXPECT_DOUBLE_EQ(ComputeRoughageFigures(0, 0).zuschlag, 1.15);

    TempDatabase db;
    auto &c = db.connection();
    c.Execute(QStringLiteral("insert into Betriebe (ID, Betriebsname) values (2, 'Hof')"));
    c.Execute(QStringLiteral("insert into DuengeJahr (BetriebsNr, Duengejahr) values (2, 2024)"));
    TADODataSetMod years(&c);
    // PrepareYearRow runs as BeforePost, so every Post in the loop below passes through the year
    // rules.
    years.BeforePost = [](TADODataSetMod &ds) { PrepareYearRow(ds); };
    years.OpenSQL(QStringLiteral("select * from DuengeJahr"));
    ScriptedDialogsGuard dialogs;
    // Both values exceed the 70 ha of arable land plus grassland. Across the two posts the
    // expected texts hold exactly one message.
    for (double area : {70.1, 70.2}) {
        years.Edit();
        years.FieldByName(QStringLiteral("Ackerland"))->setAsFloat(50);
        years.FieldByName(QStringLiteral("Gruenland"))->setAsFloat(20);
        years.FieldByName(QStringLiteral("Flaeche170kg"))->setAsFloat(area);
        years.Post();
    }
    EXPECT_EQ(dialogs->texts(),
              QStringList{QStringLiteral("Die Fläche zur Berechnung der 170-kg-Grenze kann nicht größer sein als "
                                         "die Betriebsgröße.")});
    // The warning does not stop the post; the row keeps the second value.
    EXPECT_DOUBLE_EQ(c.ScalarValue(QStringLiteral("select Flaeche170kg from DuengeJahr")).toDouble(), 70.2)
        << "saved nevertheless";
    // Betriebsgroesse is filled by the row rules as 50 + 20.
    EXPECT_DOUBLE_EQ(c.ScalarValue(QStringLiteral("select Betriebsgroesse from DuengeJahr")).toDouble(), 70);
    EXPECT_FALSE(YearAreasMissing(years));
}

TEST(FarmYear, appendingTheNextYear)
{
    TempDatabase db;
    auto &c = db.connection();
    ScriptedDialogsGuard dialogs;
    c.Execute(QStringLiteral("insert into Betriebe (ID, Betriebsname) values (2, 'Hof'), (3, 'Versatz')"));
    c.Execute(QStringLiteral(
        "insert into DuengeJahr (BetriebsNr, Duengejahr, N_AJ, N_VJ_1, P_AJ, P_VJ_1, P_VJ_4, K_AJ, N_DEPO, "
        "BILANZ_BASIS) values (2, 2024, 1, 2, 3, 4, 5, 6, 7, 1), (2, 2025, 11, 12, 13, 14, 15, 16, 17, 2), "
        "(3, 2025, 0, 0, 0, 0, 0, 0, 0, 0)"));
    c.Execute(QStringLiteral(
        "insert into Schlag (BetriebsNr, Jahr, Parzelle, Feldblock, Groesse, HauptfruchtNummer, HF_Name, "
        "HFEinzelertrag, P_Gehalt, Kultur, FA_NR) values (2, 2025, 1, 'DEBBLI0000000001', 3.5, 224101, "
        "'Winterweizen A, B', 88, 7, 'Winterweizen A, B', 224101)"));
    c.Execute(QStringLiteral("insert into Anbau (BetriebsNr, Jahr, Parzelle, FruchtNr) values (2, 2025, 1, 1)"));
    // The return value is the appended year, 2025 + 1. An offset of 0 makes the year run from 1
    // January to 31 December 2026.
    EXPECT_EQ(AppendNextYear(c, 2, 2025, 0), 2026);
    // The new year's previous-year figures shift by one. N_VJ_1 takes the 2025 N_AJ (11), N_VJ_2
    // takes the 2025 N_VJ_1 (12), P_VJ_5 takes P_VJ_4 (15) and K_VJ_1 takes K_AJ (16). N_DEPO and
    // BILANZ_BASIS are carried over.
    EXPECT_EQ(c.ScalarValue(QStringLiteral(
                                "select BeginDuengejahr || ' ' || EndeDuengejahr || ' ' || N_VJ_1 || ' ' || N_VJ_2 "
                                "|| ' ' || P_VJ_1 || ' ' || P_VJ_2 || ' ' || P_VJ_5 || ' ' || K_VJ_1 || ' ' || N_DEPO "
                                "|| ' ' || BILANZ_BASIS || ' ' || Tierauswahl from DuengeJahr where Duengejahr = 2026"))
                  .toString(),
              QStringLiteral("2026-01-01 00:00:00 2026-12-31 00:00:00 11.0 12.0 13.0 14.0 15.0 16.0 17.0 2 3"));
    // The areas of the new year start empty and must be entered again.
    EXPECT_TRUE(c.RecordExists(QStringLiteral("DuengeJahr"), QString(),
                               QStringLiteral("Duengejahr = 2026 and Ackerland is null")));
    // The 2025 main crop becomes the 2026 preceding crop with its name and yield. Size and
    // P_Gehalt stay, the main crop number becomes 0 and Kultur is empty. No Anbau rows are carried
    // over.
    EXPECT_TRUE(CopyFieldsToNextYear(c, 2, 2025));
    EXPECT_EQ(
        c.ScalarValue(
             QStringLiteral("select Vorfrucht || '|' || VF_Name || '|' || VorfruchtErtrag || '|' || Groesse || '|' "
                            "|| P_Gehalt || '|' || HauptfruchtNummer || '|' || Kultur from Schlag where Jahr = 2026"))
            .toString(),
        QStringLiteral("224101|Winterweizen A, B|88.0|3.5|7.0|0|"));
    EXPECT_EQ(c.ScalarValue(QStringLiteral("select count(*) from Anbau where Jahr = 2026")).toInt(), 0);
    // A second copy for the same year fails because the 2026 fields exist, and the error is
    // reported as a message.
    EXPECT_FALSE(CopyFieldsToNextYear(c, 2, 2025)) << "the fields exist already";
    EXPECT_TRUE(dialogs->texts().last().startsWith(QStringLiteral(" Fehler beim Schläge ins neue Jahr kopieren : ")));

    // An offset of -184 moves the year back by 184 days. It then begins on 1 July 2025 and ends on
    // 30 June 2026.
    AppendNextYear(c, 3, 2025, -184);
    EXPECT_EQ(c.ScalarValue(QStringLiteral(
                                "select BeginDuengejahr || ' ' || EndeDuengejahr from DuengeJahr where BetriebsNr = 3 "
                                "and Duengejahr = 2026"))
                  .toString(),
              QStringLiteral("2025-07-01 00:00:00 2026-06-30 00:00:00"));

    c.Execute(QStringLiteral(
        "insert into S_KulturenNP (BetriebsNr, FA_NR, TatsErtrag) values (2, 224101, 80), (3, 224101, 70)"));
    // Only the yields of farm 2 become 0; farm 3 keeps its 70.
    EXPECT_TRUE(ResetYields(c, 2));
    EXPECT_EQ(c.ScalarValue(QStringLiteral("select group_concat(TatsErtrag) from S_KulturenNP")).toString(),
              QStringLiteral("0.0,70.0"));
}

TEST(FarmYear, choicesAreCopiedOnlyWhereTheSourceChose)
{
    TempDatabase db(TempDatabase::NewDatabase);
    auto &c = db.connection();
    c.Execute(
        QStringLiteral("insert into Betriebe (ID, Betriebsname) values (2, 'Quelle'), (3, 'Ziel'), (4, 'Fremd')"));
    // AfterFarmSaved gives each farm its own S_KulturenNP and S_Tiere rows, which the updates
    // below then change.
    for (int farm : {2, 3, 4})
        AfterFarmSaved(c, farm);
    c.Execute(
        QStringLiteral("update S_KulturenNP set Auswahl = 1, TatsErtrag = 95 where BetriebsNr = 2 and FA_NR = 224101"));
    c.Execute(
        QStringLiteral("update S_KulturenNP set Auswahl = 1, TatsErtrag = 60 where BetriebsNr = 3 and FA_NR = 244101"));
    c.Execute(QStringLiteral("update S_Tiere set Auswahl = 1 where BetriebsNr = 2 and TA_NR = 41"));
    // Farm 3 takes the source's choice of 224101 with its yield of 95 and keeps its own choice of
    // 244101. Farm 4 is left alone.
    CopyChoices(c, 2, 3);
    EXPECT_EQ(c.ScalarValue(QStringLiteral(
                                "select group_concat(x) from (select FA_NR || ':' || TatsErtrag as x from S_KulturenNP "
                                "where BetriebsNr = 3 and Auswahl <> 0 order by FA_NR)"))
                  .toString(),
              QStringLiteral("224101:95.0,244101:60.0"));
    EXPECT_EQ(
        c.ScalarValue(QStringLiteral("select count(*) from S_Tiere where BetriebsNr = 3 and Auswahl <> 0")).toInt(), 1);
    EXPECT_EQ(c.ScalarValue(QStringLiteral("select count(*) from S_KulturenNP where BetriebsNr = 4 and Auswahl <> 0"))
                  .toInt(),
              0);
    // With no rows for farm 99 there is nothing to copy, so farm 3 keeps both choices.
    CopyChoices(c, 99, 3); // an unknown farm changes nothing
    EXPECT_EQ(c.ScalarValue(QStringLiteral("select count(*) from S_KulturenNP where BetriebsNr = 3 and Auswahl <> 0"))
                  .toInt(),
              2);
}

TEST(FarmYear, negativeAreasAreRefused)
{
    EXPECT_EQ(YearAreasProblem(-12.5, 0, 0), QStringLiteral("Flächen können nicht negativ sein. Bitte korrigieren."));
    // Any single negative area is enough for a message.
    EXPECT_FALSE(YearAreasProblem(10, -1, 5).isEmpty());
    EXPECT_TRUE(YearAreasProblem(0, 0, 0).isEmpty());
    EXPECT_TRUE(YearAreasProblem(10, 99999, 5).isEmpty()) << "large areas are questioned while typed, not refused";
}

TEST(FarmYear, newFarmIsSavedWithItsRulesAndMasterCopies)
{
    TempDatabase db{TempDatabase::NewDatabase};
    auto &c = db.connection();
    ScriptedDialogsGuard dialogs;
    // The new farm gets the default Bundesland 12 and a copy of every S_KulturenNP row of farm 1.
    const int farm = FarmYear::NewFarm(c, QStringLiteral("Hof am Weg"));
    ASSERT_GT(farm, 1);
    EXPECT_EQ(
        c.ScalarValue(QStringLiteral("select Betriebsname || '/' || Bundesland from Betriebe where ID = %1").arg(farm))
            .toString(),
        QStringLiteral("Hof am Weg/12"));
    const QString copies = QStringLiteral("select count(*) from S_KulturenNP where BetriebsNr = %1");
    EXPECT_GT(c.ScalarValue(copies.arg(farm)).toInt(), 0);
    EXPECT_EQ(c.ScalarValue(copies.arg(farm)).toInt(), c.ScalarValue(copies.arg(1)).toInt());
    EXPECT_TRUE(dialogs->texts().isEmpty());

    // A name longer than its column is refused with the rule's message; no row is written.
    const int before = c.ScalarValue(QStringLiteral("select count(*) from Betriebe")).toInt();
    // 81 characters exceed the column, so NewFarm returns 0, shows one message and writes no row.
    EXPECT_EQ(FarmYear::NewFarm(c, QString(81, QLatin1Char('x'))), 0);
    EXPECT_EQ(dialogs->texts().size(), 1);
    EXPECT_EQ(c.ScalarValue(QStringLiteral("select count(*) from Betriebe")).toInt(), before);
}
