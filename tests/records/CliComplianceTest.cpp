/*
 * Builds a temporary database with two farms of 2023, copies it into a directory as Nivaro2021.mdb
 * and runs the einhaltung and pruefen subcommands there through cli, checking exit codes and
 * semicolon-separated output. Farm 2 has one application in a blocking period and farm 3 one
 * application above its requirement. The same data therefore gives a Fehler for one farm, a
 * Hinweis for the other, and both rows when all farms of the year are listed. A table of bad
 * argument sets checks that usage errors answer with exit code 2.
 */
#include "CliRun.h"
#include "TempDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// "einhaltung": one line per finding, exit 1 with a Fehler; "--alle" over the farms of the year; "pruefen" lists
// the Fehler of the check too.
TEST(CliCompliance, listsFindingsAndAnswersWithTheExitCode)
{
    // The directory outlives the inner block, so the copied database stays on disk for every cli
    // run below.
    QTemporaryDir dir;
    {
        TempDatabase db(TempDatabase::NewDatabase);
        auto &c = db.connection();
        c.Execute(QStringLiteral("INSERT INTO Betriebe (ID, Betriebsname) VALUES (2, 'Hof Süd'), (3, 'Hof Nord')"));
        c.Execute(QStringLiteral("INSERT INTO DuengeJahr (BetriebsNr, Duengejahr) VALUES (2, 2023), (3, 2023)"));
        // BewirtschaftungsAuflagen 1 keeps both fields outside the nitrate area; the compliance
        // fixture uses 2 to put a field inside it.
        c.Execute(QStringLiteral("INSERT INTO Schlag (BetriebsNr, Jahr, Parzelle, SchlagName, Groesse, Kultur_ID, "
                                 "BewirtschaftungsAuflagen) VALUES (2, 2023, 1, 'Am Weg', 5, 101, 1), "
                                 "(3, 2023, 1, 'Feld', 2, 301, 1)"));
        // Kultur_ID of each field points to these Anbau IDs; KulturGruppe 1 and a requirement of
        // 200 kg N/ha apply to both crops.
        c.Execute(
            QStringLiteral("INSERT INTO Anbau (ID, BetriebsNr, Jahr, Parzelle, FruchtNr, HauptfruchtNummer, Kultur, "
                           "KulturGruppe, Duengebedarf) VALUES (101, 2, 2023, 1, 1, 224101, 'Winterweizen', 1, 200), "
                           "(301, 3, 2023, 1, 1, 224101, 'Winterweizen', 1, 200)"));
        // Farm 2: 54 kg N on 20 January (blocking period); farm 3: 205 kg N in spring (allowance).
        c.Execute(QStringLiteral("INSERT INTO Dung (BetriebsNr, Jahr, Parzelle, ProbenID, Datum, Kategorie, DngNummer, "
                                 "Dng, NT, NH4N, Menge, Nges, Nverf, Pges) VALUES "
                                 "(2, 2023, 1, 101, '2023-01-20 00:00:00', 1, 25, 'KAS 27', 27, 27, 2, 54, 54, 0), "
                                 "(3, 2023, 1, 301, '2023-03-20 00:00:00', 1, 25, 'KAS 27', 27, 27, 7.5925925926, "
                                 "205, 205, 0)"));
        // The connection is closed before the file is copied, and the TempDatabase ends with the
        // block, so the CLI sees only the copy.
        c.Close();
        ASSERT_TRUE(QFile::copy(db.fileName(), QDir(dir.path()).filePath(QStringLiteral("Nivaro2021.mdb"))));
    }
    const QString header = QStringLiteral("Schwere;Parzelle;FruchtNr;Regel;Datum;Wert;Grenze;Text");
    const CliResult farm2 = cli(dir.path(), {QStringLiteral("einhaltung"), QStringLiteral("--betrieb"),
                                             QStringLiteral("2"), QStringLiteral("--jahr"), QStringLiteral("2023")});
    // Farm 2 has a Fehler, which makes the exit code 1; err is streamed to show why a run failed.
    EXPECT_EQ(farm2.code, 1) << farm2.err.toStdString();
    const QStringList lines2 = farm2.out.trimmed().split(QLatin1Char('\n'));
    // The header plus exactly one finding, since farm 2 has a single application.
    ASSERT_EQ(lines2.size(), 2) << farm2.out.toStdString();
    EXPECT_EQ(lines2[0].trimmed(), header);
    // Wert 54 is 2 dt of KAS 27 × 27 kg N; Grenze 0 because no N is allowed in the blocking
    // period.
    EXPECT_TRUE(lines2[1].startsWith(QStringLiteral("Fehler;1;1;Sperrfrist;2023-01-20;54;0;")))
        << lines2[1].toStdString();

    const CliResult farm3 = cli(dir.path(), {QStringLiteral("einhaltung"), QStringLiteral("--betrieb"),
                                             QStringLiteral("3"), QStringLiteral("--jahr"), QStringLiteral("2023")});
    // 7.5925925926 × 27 ≈ 205 kg N exceeds the requirement of 200 but stays within the 10 %
    // allowance of 220, so only a Hinweis appears and the exit code stays 0.
    EXPECT_EQ(farm3.code, 0) << farm3.err.toStdString();
    EXPECT_TRUE(farm3.out.contains(QStringLiteral("Hinweis;1;1;Duengebedarf;2023-03-20;205;200;")))
        << farm3.out.toStdString();

    const CliResult all = cli(dir.path(), {QStringLiteral("einhaltung"), QStringLiteral("--alle"),
                                           QStringLiteral("--jahr"), QStringLiteral("2023")});
    // One farm with a Fehler is enough to make the all-farms run exit with 1.
    EXPECT_EQ(all.code, 1);
    const QStringList allLines = all.out.trimmed().split(QLatin1Char('\n'));
    ASSERT_EQ(allLines.size(), 3) << all.out.toStdString();
    // With --alle a Betrieb column comes first, and farm 2's row precedes farm 3's.
    EXPECT_EQ(allLines[0].trimmed(), QStringLiteral("Betrieb;") + header);
    EXPECT_TRUE(allLines[1].startsWith(QStringLiteral("2;Fehler;")));
    EXPECT_TRUE(allLines[2].startsWith(QStringLiteral("3;Hinweis;")));

    struct Usage
    {
        QStringList args;
        int code;
    } usages[] = {
        {{QStringLiteral("einhaltung"), QStringLiteral("--jahr"), QStringLiteral("2023")}, 2},
        {{QStringLiteral("einhaltung"), QStringLiteral("--alle"), QStringLiteral("--betrieb"), QStringLiteral("2"),
          QStringLiteral("--jahr"), QStringLiteral("2023")},
         2},
        {{QStringLiteral("einhaltung"), QStringLiteral("--betrieb"), QStringLiteral("9"), QStringLiteral("--jahr"),
          QStringLiteral("2023")},
         2},
        {{QStringLiteral("einhaltung"), QStringLiteral("--alle"), QStringLiteral("--jahr"), QStringLiteral("2030")}, 2},
    };
    // All four are usage errors with exit 2: no farm given, --alle together with --betrieb, farm 9
    // which does not exist, and 2030 for which no farm has a year.
    for (const Usage &u : usages)
        EXPECT_EQ(cli(dir.path(), u.args).code, u.code) << u.args.join(QLatin1Char(' ')).toStdString();

    const CliResult check = cli(dir.path(), {QStringLiteral("pruefen"), QStringLiteral("--betrieb"),
                                             QStringLiteral("2"), QStringLiteral("--jahr"), QStringLiteral("2023")});
    EXPECT_EQ(check.code, 1);
    // pruefen reports the same blocking-period Fehler under its own check text and also exits with
    // 1.
    EXPECT_TRUE(check.out.contains(QStringLiteral("Fehler;1;Einhaltungsprüfung, Sperrfristen")))
        << check.out.toStdString();
}
