// betrieb-neu, jahr-neu and stickstoff through the command-line program.
#include "CliRun.h"
#include "TempDatabase.h"
#include "store/DatabaseSettings.h"
#include "store/TADOModConnection.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// Runs the command-line program as a separate process on a throwaway directory. betrieb-neu
// creates a farm and prints its number last, jahr-neu adds a year to it, and stickstoff prints the
// requirement table for that year. Between runs the test opens the database file the program left
// there, checks what was written and adds fields and crops by SQL, closing its connection before
// the next run. Exit code 0 means success, 1 a calculation with stopped crops, and 2 a refused
// call.
TEST(NitrogenCommandLine, farmYearAndRequirementTable)
{
    QTemporaryDir dir;
    const CliResult farm = cli(dir.path(), {QStringLiteral("betrieb-neu"), QStringLiteral("Hof am Weg")});
    ASSERT_EQ(farm.code, 0) << farm.err.toStdString();
    // The number is taken from the last output line, so earlier lines may carry other text.
    // Trimming first keeps a trailing newline from making that last element empty.
    const QString number = farm.out.trimmed().split(QLatin1Char('\n')).last();
    EXPECT_EQ(number, QStringLiteral("2"));
    // The arable area is given with a decimal comma. Together with 20 of grassland it must give
    // the farm size of 100.5 checked below.
    const CliResult year =
        cli(dir.path(), {QStringLiteral("jahr-neu"), QStringLiteral("--betrieb"), number, QStringLiteral("--jahr"),
                         QStringLiteral("2024"), QStringLiteral("--ackerland"), QStringLiteral("80,5"),
                         QStringLiteral("--gruenland"), QStringLiteral("20")});
    ASSERT_EQ(year.code, 0) << year.err.toStdString();
    // Adding the same year a second time, here without areas, is refused with exit code 2.
    EXPECT_EQ(cli(dir.path(), {QStringLiteral("jahr-neu"), QStringLiteral("--betrieb"), number,
                               QStringLiteral("--jahr"), QStringLiteral("2024")})
                  .code,
              2);
    {
        // This connection lives only in this block and is closed before stickstoff runs, so the
        // program sees every insert.
        TADOModConnection c;
        OpenDatabaseFile(c, dir.filePath(QStringLiteral("Nivaro2021.mdb")));
        EXPECT_EQ(c.ScalarValue(QStringLiteral("SELECT Bundesland FROM Betriebe WHERE ID = 2")).toInt(), 12);
        // The new farm must get as many crop master rows as farm 1.
        EXPECT_EQ(c.ScalarValue(QStringLiteral("SELECT count(*) FROM S_KulturenNP WHERE BetriebsNr = 2")).toInt(),
                  c.ScalarValue(QStringLiteral("SELECT count(*) FROM S_KulturenNP WHERE BetriebsNr = 1")).toInt());
        EXPECT_DOUBLE_EQ(
            c.ScalarValue(QStringLiteral("SELECT Betriebsgroesse FROM DuengeJahr WHERE BetriebsNr = 2")).toDouble(),
            100.5);
        c.Execute(QStringLiteral("UPDATE S_KulturenNP SET TatsErtrag = 90 WHERE BetriebsNr = 2 AND FA_NR = 224101"));
        // The three fields differ only in KeineDuengung, which is 1 for field 9, so that crop
        // stops with the "keine Düngung" message.
        for (int p : {7, 8, 9})
            c.Execute(QStringLiteral(
                          "INSERT INTO Schlag (BetriebsNr, Jahr, Parzelle, SchlagNr, Feldblock, Groesse, "
                          "BewirtschaftungsAuflagen, Phosphatgebiet, NutzungsForm, BKR, AZ, BG, SteingehaltKrume, "
                          "Durchwurzelungstiefe, KeineDuengung) VALUES (2, 2024, %1, %1, 'DEBBLI0000000001', 5, 1, 1, "
                          "1, 104, 50, 3, 1, 90, %2)")
                          .arg(p)
                          .arg(p == 9 ? 1 : 0));
        // Field 8 gets Nmin 0 and so stops with the Nmin message, while fields 7 and 9 get 40.
        for (int p : {7, 8, 9})
            c.Execute(QStringLiteral(
                          "INSERT INTO Anbau (BetriebsNr, Jahr, Parzelle, FruchtNr, HauptfruchtNummer, KulturGruppe, "
                          "Probenahmetiefe, Kultur, Zwischenfrucht, Nmin_0_30, Nmin_30_60, Nmin_60_90, Quelle_0_30, "
                          "Quelle_60_90, Nmin, BerechnungsDatum) VALUES (2, 2024, %1, 1, 224101, 1, 90, "
                          "'Winterweizen A, B', 14, 20, 20, 0, 1, 1, %2, '2024-03-01 00:00:00')")
                          .arg(p)
                          .arg(p == 8 ? 0 : 40));
        c.Close();
    }
    const CliResult n = cli(dir.path(), {QStringLiteral("stickstoff"), QStringLiteral("--betrieb"), number,
                                         QStringLiteral("--jahr"), QStringLiteral("2024")});
    // Stopped crops make the program end with 1, not 2, and the table is still written.
    EXPECT_EQ(n.code, 1) << "one crop stopped";
    // Stopped crops keep their line: field 8 shows Nmin 0 and requirement 0, and field 9 an empty
    // requirement. The comma inside Kultur is printed as is because the separator is a semicolon.
    EXPECT_EQ(n.out, QStringLiteral("Parzelle;FruchtNr;FA_NR;Kultur;Nmin;Duengebedarf\n"
                                    "7;1;224101;Winterweizen A, B;40;200\n"
                                    "8;1;224101;Winterweizen A, B;0;0\n"
                                    "9;1;224101;Winterweizen A, B;40;\n"));
    // Each stop is reported on stderr as "Schlag <Parzelle>, Frucht <FruchtNr>:" followed by the
    // calculation's message.
    EXPECT_TRUE(n.err.contains(
        QStringLiteral("Schlag 8, Frucht 1: Bitte prüfen Sie Ihre Nmin-Eingaben. Wert muss größer als 0 sein.")))
        << n.err.toStdString();
    EXPECT_TRUE(n.err.contains(QStringLiteral("Schlag 9, Frucht 1: es wurde \"keine Düngung\" ausgewählt")));
    // These calls must be refused: farm 5, which this test never creates; year 2023, never added
    // to farm 2; and a call without --jahr.
    for (const QStringList &args : {QStringList{QStringLiteral("stickstoff"), QStringLiteral("--betrieb"),
                                                QStringLiteral("5"), QStringLiteral("--jahr"), QStringLiteral("2024")},
                                    QStringList{QStringLiteral("stickstoff"), QStringLiteral("--betrieb"), number,
                                                QStringLiteral("--jahr"), QStringLiteral("2023")},
                                    QStringList{QStringLiteral("stickstoff"), QStringLiteral("--betrieb"), number}}) {
        const CliResult bad = cli(dir.path(), args);
        // A refused call ends with 2, prints nothing to stdout and writes something to stderr.
        EXPECT_EQ(bad.code, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(bad.out.isEmpty());
        EXPECT_FALSE(bad.err.isEmpty());
    }
}

// A rule command that fails makes the calculation end with 1 and says so on stderr; the table is still
// printed. Without it the same call ends with 0.
TEST(NitrogenCommandLine, aFailingRuleCommandEndsWithOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(NewFarmYearByCli(dir.path()));
    // Opens and closes the file for each statement, so no connection is open while the program
    // runs on the same file.
    const auto execute = [&dir](const QString &sql) {
        TADOModConnection c;
        OpenDatabaseFile(c, dir.filePath(QStringLiteral("Nivaro2021.mdb")));
        c.Execute(sql);
        c.Close();
    };
    execute(QStringLiteral("UPDATE S_KulturenNP SET TatsErtrag = 90 WHERE BetriebsNr = 2 AND FA_NR = 224101"));
    execute(QStringLiteral(
        "INSERT INTO Schlag (BetriebsNr, Jahr, Parzelle, SchlagNr, Feldblock, Groesse, "
        "BewirtschaftungsAuflagen, Phosphatgebiet, NutzungsForm, BKR, AZ, BG, SteingehaltKrume, "
        "Durchwurzelungstiefe) VALUES (2, 2024, 7, 7, 'DEBBLI0000000001', 5, 1, 1, 1, 104, 50, 3, 1, 90)"));
    execute(QStringLiteral("INSERT INTO Anbau (BetriebsNr, Jahr, Parzelle, FruchtNr, HauptfruchtNummer, KulturGruppe, "
                           "Probenahmetiefe, Kultur, Zwischenfrucht, Nmin_0_30, Nmin_30_60, Nmin_60_90, Quelle_0_30, "
                           "Quelle_60_90, Nmin, BerechnungsDatum) VALUES (2, 2024, 7, 1, 224101, 1, 90, "
                           "'Winterweizen A, B', 14, 20, 20, 0, 1, 1, 40, '2024-03-01 00:00:00')"));
    // Both runs use the same arguments, so only the rule command added in between differs.
    const QStringList call{QStringLiteral("stickstoff"), QStringLiteral("--betrieb"), QStringLiteral("2"),
                           QStringLiteral("--jahr"), QStringLiteral("2024")};
    const CliResult good = cli(dir.path(), call);
    EXPECT_EQ(good.code, 0) << good.err.toStdString();
    EXPECT_TRUE(good.out.endsWith(QStringLiteral("7;1;224101;Winterweizen A, B;40;200\n"))) << good.out.toStdString();

    // A command in group 25 whose B_1 and B_2 both update table GibtEsNicht; the test expects it
    // to fail.
    execute(QStringLiteral("INSERT INTO Befehle (B_GruppeNr, B_Nr, B_1, B_2) VALUES (25, 999, "
                           "'UPDATE GibtEsNicht SET x = 1', 'UPDATE GibtEsNicht SET x = 1')"));
    const CliResult bad = cli(dir.path(), call);
    EXPECT_EQ(bad.code, 1);
    // The failure leaves stdout as in the good run; only the exit code and stderr change.
    EXPECT_EQ(bad.out, good.out);
    EXPECT_TRUE(bad.err.contains(QStringLiteral("Befehl: 25/999"))) << bad.err.toStdString();
    EXPECT_TRUE(bad.err.contains(QStringLiteral("Bei der Berechnung ist ein Rechenschritt fehlgeschlagen")))
        << bad.err.toStdString();
}
