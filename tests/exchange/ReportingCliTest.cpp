/*
 * Runs the command-line tool against a fresh database in a temporary folder to test the "pruefen"
 * and "meldepflichten" commands. The fixture runs "init" in that folder, writes farms 2, 3 and 4
 * into the created database file and closes its connection before any test starts the tool. The
 * tests compare exit codes and the semicolon-separated output. Code 0 means success, 1 means
 * findings or refusals, and 2 means a call whose arguments conflict or match no farm year.
 */
#include "CliRun.h"
#include "ReportingFarm.h"
#include "TempDatabase.h"
#include "store/DatabaseSettings.h"
#include "store/TADOModConnection.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
class ReportingCli : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The database file opened next exists only after "init" succeeds; a failed init stops the
        // test before any data is added.
        ASSERT_EQ(cli({QStringLiteral("init")}).code, 0);
        TADOModConnection c;
        OpenDatabaseFile(c, QDir(m_dir.path()).filePath(QStringLiteral("Nivaro2021.mdb")));
        // Farm numbers 2, 3 and 4 get the EU numbers "276000123", "276000000003" and
        // "276000000004".
        CreateReportingFarm(c, 2);
        CreateReportingFarm(c, 3);
        CreateReportingFarm(c, 4);
        // Farm 3 cannot report: a field block is short and a yield missing. Farm 4 has another year only.
        c.Execute(QStringLiteral("update Schlag set Feldblock = 'DEMVLI05' where BetriebsNr = 3 and Parzelle = 2; "
                                 "update S_KulturenNP set TatsErtrag = null where BetriebsNr = 3 and FA_NR = 224101; "
                                 "delete from Dung where BetriebsNr = 4; delete from Anbau where BetriebsNr = 4; "
                                 "delete from Schlag where BetriebsNr = 4; "
                                 "update DuengeJahr set Duengejahr = 2023 where BetriebsNr = 4"));
        // The connection is closed before the tool's own process opens the same database file.
        c.Close();
    }

    // Passes the fixture's temporary folder, together with the arguments, to the shared cli
    // helper.
    CliResult cli(const QStringList &args) { return ::cli(m_dir.path(), args); }

    QTemporaryDir m_dir;
};
} // namespace

TEST_F(ReportingCli, checkListOneLinePerFinding)
{
    const CliResult ok = cli({QStringLiteral("pruefen"), QStringLiteral("--betrieb"), QStringLiteral("2"),
                              QStringLiteral("--jahr"), QStringLiteral("2024")});
    EXPECT_EQ(ok.code, 0) << ok.err.toStdString();
    // Farm 2's only finding is the warning about the 9-digit EU number, so the exit code is 0. The
    // text holds quotes and a semicolon, so it is quoted with its inner quotes doubled. The field
    // column stays empty for a farm-level finding.
    EXPECT_EQ(ok.out,
              QStringLiteral("Schwere;Parzelle;Text\nWarnung;;\"Die EU-Betriebsnummer \"\"276000123\"\" hat nicht "
                             "genau 12 Ziffern; sie wird mit führenden Nullen auf 12 Stellen gebracht.\"\n"));
    const CliResult bad = cli({QStringLiteral("pruefen"), QStringLiteral("--betrieb"), QStringLiteral("3"),
                               QStringLiteral("--jahr"), QStringLiteral("2024")});
    // Any error gives exit code 1. Field 1's missing-yield error is listed before field 2's
    // field-block error.
    EXPECT_EQ(bad.code, 1);
    EXPECT_EQ(bad.out,
              QStringLiteral("Schwere;Parzelle;Text\n"
                             "Fehler;1;\"Für \"\"Winterweizen A, B\"\" ist kein betrieblicher Ertrag eingetragen.\"\n"
                             "Fehler;2;\"Die Feldblocknummer \"\"DEMVLI05\"\" hat 8 statt 16 Stellen (einschließlich "
                             "\"\"DEBBLI\"\").\"\n"));
    struct Case
    {
        QStringList args;
        int exit;
    };
    // Every call here must end with code 2: an unknown farm 9, a missing --jahr, "meldepflichten"
    // with neither --betrieb nor --alle, --alle together with --betrieb, a year no farm has, and
    // farm 4, which only has 2023.
    const Case calls[] = {
        {{QStringLiteral("pruefen"), QStringLiteral("--betrieb"), QStringLiteral("9"), QStringLiteral("--jahr"),
          QStringLiteral("2024")},
         2},
        {{QStringLiteral("pruefen"), QStringLiteral("--betrieb"), QStringLiteral("2")}, 2},
        {{QStringLiteral("meldepflichten"), QStringLiteral("--jahr"), QStringLiteral("2024")}, 2},
        {{QStringLiteral("meldepflichten"), QStringLiteral("--alle"), QStringLiteral("--betrieb"), QStringLiteral("2"),
          QStringLiteral("--jahr"), QStringLiteral("2024")},
         2},
        {{QStringLiteral("meldepflichten"), QStringLiteral("--alle"), QStringLiteral("--jahr"), QStringLiteral("2019")},
         2},
        {{QStringLiteral("meldepflichten"), QStringLiteral("--betrieb"), QStringLiteral("4"), QStringLiteral("--jahr"),
          QStringLiteral("2024")},
         2},
    };
    // The joined arguments name the failing call in the test output.
    for (const Case &k : calls)
        EXPECT_EQ(cli(k.args).code, k.exit) << k.args.join(QLatin1Char(' ')).toStdString();
}

TEST_F(ReportingCli, reportingFilesForOneFarmAndForEveryFarmOfTheYear)
{
    const QString out = QDir(m_dir.path()).filePath(QStringLiteral("aus"));
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("aus"))); // a folder given must exist
    const CliResult one = cli({QStringLiteral("meldepflichten"), QStringLiteral("--betrieb"), QStringLiteral("2"),
                               QStringLiteral("--jahr"), QStringLiteral("2024"), out});
    EXPECT_EQ(one.code, 0) << one.err.toStdString();
    // The set is written to Meldepflichten_<year>/B_<EU number padded to 12 digits> below the
    // given folder.
    EXPECT_TRUE(QFileInfo::exists(QDir(out).filePath(QStringLiteral("Meldepflichten_2024/B_000276000123/"
                                                                    "DBE_007_000276000123_2024.TXT"))));
    // Without a folder argument, farm 3 is refused with code 1, and the reason on standard error
    // names the field blocks.
    const CliResult refused = cli({QStringLiteral("meldepflichten"), QStringLiteral("--betrieb"), QStringLiteral("3"),
                                   QStringLiteral("--jahr"), QStringLiteral("2024")});
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("Feldblocknummern"))) << refused.err.toStdString();

    // Every farm with the year: one line each, farm 3 refused with its reason, farm 4 (other year) not listed.
    const CliResult all = cli(
        {QStringLiteral("meldepflichten"), QStringLiteral("--alle"), QStringLiteral("--jahr"), QStringLiteral("2024")});
    EXPECT_EQ(all.code, 1);
    // Without a folder argument, the --alle run writes below the database folder. The Hinweis
    // column shows the farm folder with native separators.
    const QString folder2 =
        QDir::toNativeSeparators(QDir(m_dir.path()).filePath(QStringLiteral("Meldepflichten_2024/B_000276000123")));
    // Farm 2's name has a TAB, which comes out as a space, and its quotes are doubled. The refusal
    // reason's CRLF between its two sentences also becomes a single space.
    EXPECT_EQ(all.out,
              QStringLiteral("Betrieb;Betriebsname;Ergebnis;Hinweis\n"
                             "2;\"Hof \"\"Süd\"\"; Alt Heim\";geschrieben;%1\n"
                             "3;Betrieb 3;abgelehnt;\"Bitte stellen Sie sicher, dass ALLE Feldblocknummern "
                             "vollständig (16 Stellen, einschließlich \"\"DEBBLI\"\") eingegeben wurden. Ansonsten "
                             "kann keine Exportdatei erstellt werden.\"\n")
                  .arg(folder2));
    // The count covers only the farms that have the year: farms 2 and 3, not farm 4.
    EXPECT_TRUE(all.err.contains(QStringLiteral("1 von 2 Betrieben abgelehnt."))) << all.err.toStdString();
    // A refused farm gets no folder of its own.
    EXPECT_FALSE(QFileInfo::exists(QDir(m_dir.path()).filePath(QStringLiteral("Meldepflichten_2024/B_276000000003"))));
}
