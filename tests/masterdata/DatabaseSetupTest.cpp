/*
 * Checks the database setup: what a new database holds, the start-up statements run on an open
 * connection, the take-over of a previous-generation file, and the upgrade within a generation. It
 * also checks that a process killed during an upgrade or take-over leaves the source file usable
 * for the next start. A helper forks a child that registers a step hook through
 * DatabaseSetup::SetStepHook and kills itself with SIGKILL when the named step begins. Another
 * helper writes a previous-generation file with chosen farms, fields, crops and applications.
 * Results are read back as SQL counts and group_concat strings, and ScriptedDialogsGuard captures
 * dialogs so that the tests can require silence or read the texts shown.
 */
#include "setup/DatabaseSetup.h"

#include "PreviousGeneration.h"
#include "ScriptedDialogs.h"
#include "TempDatabase.h"
#include "shell/Startup.h"
#include "store/DatabaseSettings.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// Also used for single numeric values such as TS or Bundesland, not only for counts.
int count(TADOModConnection &c, const QString &sql)
{
    return c.ScalarValue(sql).toInt();
}

// Runs work in a child process that kills itself when the named step starts; answers whether it was killed.
bool killedAtStep(const QString &stepName, const std::function<void()> &work)
{
    const pid_t pid = fork();
    if (pid == 0) {
        // The child has its own guard, so a dialog raised during work gets a scripted answer.
        ScriptedDialogsGuard dialogs;
        // The hook is called with each step's name. SIGKILL cannot be caught, so the child dies at
        // that step's start without any cleanup.
        DatabaseSetup::SetStepHook([stepName](const QString &s) {
            if (s == stepName)
                raise(SIGKILL);
        });
        // Exceptions are swallowed so that a failing work function ends with a normal exit, which
        // the parent counts as not killed.
        try {
            work();
        } catch (...) {
        }
        // _exit leaves the child without running exit handlers or the test framework's teardown.
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // True only for termination by SIGKILL; if the step was never reached, the normal exit gives
    // false.
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// A previous-generation file with one farm: years 2019–2021, three crops on field 5 (2021), a catch crop on field 7
// (2020).
void writePreviousGeneration(const QString &file)
{
    TADOModConnection c;
    CreatePreviousGenerationFile(c, file);
    c.Execute(QStringLiteral("INSERT INTO Betriebe (ID, Betriebsname, Bundesland) VALUES (2, 'Altbetrieb', 15)"));
    c.Execute(QStringLiteral("INSERT INTO DuengeJahr (BetriebsNr, Duengejahr) VALUES (2, 2019), (2, 2020), (2, 2021)"));
    const QString proben =
        QStringLiteral("INSERT INTO Proben (BetriebsNr, Jahr, Parzelle, ID, Feldblock, SchlagName, Groesse, "
                       "HauptfruchtNummer, Kultur, "
                       "Zwischenfrucht, ZwischenfruchtText, KulturGruppe, P_Gehalt, TatsErtrag) VALUES ");
    // Field 5 has three crops and a 10-character block with padded name. Field 6 has a full
    // 16-character block. Field 8's 8-character block is the cause of the incomplete-block notice.
    // Field 7 has a 2020 catch crop 10 and a 2019 row.
    c.Execute(proben +
              QStringLiteral(
                  "(2, 2021, 5, 100, '1234567890', ' Am Weg ', 4.5, 224101, 'Winterweizen A, B', 14, '', 1, 5, 80), "
                  "(2, 2021, 5, 101, '1234567890', ' Am Weg ', 4.5, 225101, 'Wintergerste', 14, '', 1, 5, 70), "
                  "(2, 2021, 5, 102, '1234567890', ' Am Weg ', 4.5, 236101, 'Winterraps', 14, '', 1, 5, 40), "
                  "(2, 2021, 6, 110, 'DEBBLI1234567890', 'Senke', 2, 244101, 'Silomais', 0, '', 1, 0, 400), "
                  "(2, 2020, 7, 200, 'DEBBLI0000000007', 'Koppel', 3, 224101, 'Winterweizen A, B', 10, "
                  "'Leguminose, nicht abgefroren, im Frühjahr eingearbeitet', 1, 0, 80), "
                  "(2, 2019, 7, 300, 'DEBBLI0000000007', 'Koppel', 3, 225101, 'Wintergerste', 14, '', 1, 0, 70), "
                  "(2, 2021, 8, 120, 'DEBBLI12', 'Kurz', 1, 229101, 'Winterroggen', 14, '', 1, 0, 60)"));
    // Application 1 belongs to field 5's second crop (ProbenID 101). Applications 2 and 3 are
    // dated 2019; application 4 is dated 2018 in group 1, and application 5 is dated 2018 in group
    // 5. The take-over test expects 1>2021/101, 2, 3 and 5 moved to 2020/200, and 4 dropped.
    c.Execute(QStringLiteral("INSERT INTO OrgDng (ID, BetriebsNr, Jahr, Parzelle, ProbenID, Datum, OrgDngNummer, "
                             "OrgDng, NT, Menge, GruppeNr) VALUES "
                             "(1, 2, 2021, 5, 101, '2021-04-01 00:00:00', 29, 'Gülle', 3.8, 20, 1), "
                             "(2, 2, 2019, 7, 300, '2019-10-01 00:00:00', 29, 'Gülle', 3.8, 21, 1), "
                             "(3, 2, 2020, 7, 200, '2019-09-01 00:00:00', 29, 'Gülle', 3.8, 22, 1), "
                             "(4, 2, 2019, 7, 300, '2018-09-01 00:00:00', 29, 'Gülle', 3.8, 23, 1), "
                             "(5, 2, 2019, 7, 300, '2018-09-02 00:00:00', 50, 'Gärrest', 4.0, 24, 5)"));
}
} // namespace

TEST(DatabaseSetup, newDatabaseHoldsTheReferenceDataAndNoFarm)
{
    TempDatabase db(TempDatabase::NewDatabase);
    auto &c = db.connection();
    // IDs 6 to 14 in order, with 14 as the "ohne" entry.
    EXPECT_EQ(
        c.ScalarValue(QStringLiteral("select group_concat(ID) from (select ID from S_Zwifru order by ID)")).toString(),
        QStringLiteral("6,7,8,9,10,11,12,13,14"));
    EXPECT_EQ(c.ScalarValue(QStringLiteral("select Fruchtart from S_Zwifru where ID = 14")).toString(),
              QStringLiteral("-------ohne-------"));
    // Every S_Orte row has BLCODE 12, and there are more than 2000 of them.
    EXPECT_EQ(count(c, QStringLiteral("select count(*) from S_Orte where BLCODE <> 12")), 0);
    EXPECT_GT(count(c, QStringLiteral("select count(*) from S_Orte")), 2000);
    EXPECT_EQ(count(c, QStringLiteral("select count(*) from S_KulturenNP where BetriebsNr = 1")), 128);
    EXPECT_EQ(count(c, QStringLiteral("select count(*) from S_KulturenNP where FA_NR = 293301")), 1);
    EXPECT_EQ(count(c, QStringLiteral("select count(*) from Befehle")), 46); // nitrogen 31, phosphate 15
    EXPECT_EQ(c.ScalarValue(QStringLiteral("select group_concat(Betriebsname) from Betriebe")).toString(),
              QStringLiteral("Nullbetrieb"));
    // Version 6.6 is recorded exactly once.
    EXPECT_EQ(count(c, QStringLiteral("select count(*) from Merk where VersionNummer = 6 and VersionUnterNummer = 6")),
              1);
    // P2O5_Gehalt must equal P2O5 for entry 29.
    EXPECT_DOUBLE_EQ(
        c.ScalarValue(QStringLiteral("select P2O5_Gehalt from S_OrgDung where OrgDngNummer = 29")).toDouble(),
        c.ScalarValue(QStringLiteral("select P2O5 from S_OrgDung where OrgDngNummer = 29")).toDouble());
    // ExecSQLQuiet must succeed on each view; any missing view or broken column fails.
    for (const char *view : {"AnbauMitRG", "DungHF", "V_Nutzung_BB", "S_OD_AusbringVerlusteNP"})
        EXPECT_TRUE(c.ExecSQLQuiet(QStringLiteral("select * from ") + QString::fromLatin1(view))) << view;
    EXPECT_EQ(c.ScalarValue(QStringLiteral("select Kultur from V_Nutzung_BB where NU_Code = 115")).toString(),
              QStringLiteral("Winterweizen A, B"));

    // The start-up statements add the crop for unlisted crops once and set dry matter by key.
    ScriptedDialogsGuard dialogs;
    c.Execute(QStringLiteral("INSERT INTO Betriebe (ID, Betriebsname) VALUES (2, 'Hof')"));
    DatabaseSetup::RunStartupStatements(c);
    c.Execute(QStringLiteral("UPDATE S_KulturenNP SET TS = 5 WHERE FA_NR = 224101"));
    DatabaseSetup::RunStartupStatements(c);
    EXPECT_TRUE(dialogs->shown().empty()) << dialogs->texts().join(QLatin1Char('\n')).toStdString();
    // The second run adds no duplicate: 999202 stays at two rows in total, and farm 2 at 129 rows
    // (the 128 plus 999202).
    EXPECT_EQ(count(c, QStringLiteral("select count(*) from S_KulturenNP where FA_NR = 999202")), 2);
    EXPECT_EQ(count(c, QStringLiteral("select count(*) from S_KulturenNP where BetriebsNr = 2")), 129);
    // TS was set to 5 for 224101, and the second run sets farm 2's row back to 86.
    EXPECT_EQ(count(c, QStringLiteral("select TS from S_KulturenNP where BetriebsNr = 2 and FA_NR = 224101")), 86);
    EXPECT_EQ(count(c, QStringLiteral("select Auswahl from S_KulturenNP where BetriebsNr = 2 and FA_NR = 999202")), 1);
}

TEST(DatabaseSetup, takeOverConvertsFieldsCropsAndRecords)
{
    QTemporaryDir dir;
    ProgramFolder folder{dir.path()};
    writePreviousGeneration(folder.previousDatabase());
    const QByteArray before = FileHash(folder.previousDatabase());
    ScriptedDialogsGuard dialogs;
    TADOModConnection c;
    // The second callback accepts the disclaimer on the new connection, so Run can go on without a
    // person.
    StartupSequence startup(folder, c, {nullptr, [](TADOModConnection &con) { AcceptDisclaimer(con); }});
    ASSERT_TRUE(startup.Run());
    EXPECT_TRUE(startup.tookOver());
    EXPECT_EQ(FileHash(folder.previousDatabase()), before) << "the previous file is never changed";
    // The last dialog joins the Nverf reminder with the incomplete-block notice caused by field 8.
    const QString last = dialogs->texts().last();
    EXPECT_TRUE(last.endsWith(QStringLiteral("Bitte ergänzen Sie bei allen eigenen organischen Düngemitteln noch den "
                                             "Nverf-Gehalt und die Herkunft.")))
        << last.toStdString();
    EXPECT_TRUE(
        last.contains(QStringLiteral("Feldblocknummer in den Betrieben mit folgender Betriebsnummer unvollständig")));
    EXPECT_TRUE(QFile::exists(folder.errorProtocol()));

    EXPECT_EQ(count(c, QStringLiteral("select count(*) from DuengeJahr where Duengejahr < 2020")), 0);
    // With 2019 removed, parcels 5, 6, 7 (2020) and 8 remain.
    EXPECT_EQ(count(c, QStringLiteral("select count(*) from Schlag where BetriebsNr = 2")), 4);
    // The crop rows keep the old row IDs and are numbered 1 to 3 in ID order.
    EXPECT_EQ(
        c.ScalarValue(QStringLiteral("select group_concat(ID || ':' || FruchtNr) from (select ID, FruchtNr from Anbau "
                                     "where Parzelle = 5 order by ID)"))
            .toString(),
        QStringLiteral("100:1,101:2,102:3"));
    // The short block gets the DESTLI prefix, and the surrounding spaces are trimmed from the
    // name.
    EXPECT_EQ(c.ScalarValue(QStringLiteral("select Feldblock || '|' || SchlagName from Schlag where Parzelle = 5"))
                  .toString(),
              QStringLiteral("DESTLI1234567890|Am Weg"));
    EXPECT_EQ(c.ScalarValue(QStringLiteral("select Feldblock from Schlag where Parzelle = 6")).toString(),
              QStringLiteral("DEBBLI1234567890"));
    // The application to the second crop stays on the second crop; 2019 dates move to 2020, 2018 only for group 5.
    EXPECT_EQ(
        c.ScalarValue(
             QStringLiteral("select group_concat(OldProbenID || '>' || Jahr || '/' || ProbenID) from "
                            "(select OldProbenID, Jahr, ProbenID from Dung where Kategorie = 2 order by OldProbenID)"))
            .toString(),
        QStringLiteral("1>2021/101,2>2020/200,3>2020/200,5>2020/200"));
    // The legume catch crop has exactly one record of 105 kg N.
    EXPECT_EQ(
        c.ScalarValue(QStringLiteral("select count(*) || '/' || sum(Nges) from Dung where Kategorie = 3")).toString(),
        QStringLiteral("1/105.0"));
    // The 2020 catch crop 10 becomes a crop row with FruchtNr 0.
    EXPECT_EQ(
        count(c, QStringLiteral(
                     "select count(*) from Anbau where Parzelle = 7 and FruchtNr = 0 and HauptfruchtNummer = 10")),
        1);
    // The state stored as 15 is replaced by 12.
    EXPECT_EQ(count(c, QStringLiteral("select Bundesland from Betriebe where ID = 2")), 12);
    EXPECT_GT(count(c, QStringLiteral("select count(*) from S_KulturenNP where BetriebsNr = 2")), 100);
    EXPECT_EQ(count(c, QStringLiteral("select count(*) from sqlite_master where name in ('Proben', 'OrgDng')")), 0);
    // 6 × 10 + 6 = 66, so version 6.6.
    EXPECT_EQ(count(c, QStringLiteral("select VersionNummer * 10 + VersionUnterNummer from Merk")), 66);
    EXPECT_EQ(count(c, QStringLiteral("select count(*) from Befehle where B_GruppeNr in (20, 25, 35)")), 31);
    c.Close();

    // Deleting the new file and starting again repeats the take-over.
    QFile::remove(folder.database());
    TADOModConnection again;
    StartupSequence second(folder, again, {nullptr, [](TADOModConnection &con) { AcceptDisclaimer(con); }});
    ASSERT_TRUE(second.Run());
    EXPECT_TRUE(second.tookOver());
}

TEST(DatabaseSetup, upgradeWithinTheGenerationRunsOnceAndRemovesOldYears)
{
    TempDatabase db(TempDatabase::NewDatabase);
    auto &c = db.connection();
    c.Execute(QStringLiteral("INSERT INTO Betriebe (ID, Betriebsname) VALUES (2, 'Hof')"));
    for (int year = 2019; year <= 2024; ++year) {
        c.Execute(QStringLiteral("INSERT INTO DuengeJahr (BetriebsNr, Duengejahr) VALUES (2, %1)").arg(year));
        c.Execute(QStringLiteral("INSERT INTO Schlag (BetriebsNr, Jahr, Parzelle) VALUES (2, %1, 1)").arg(year));
        c.Execute(QStringLiteral("INSERT INTO Anbau (BetriebsNr, Jahr, Parzelle, FruchtNr, HauptfruchtNummer, Kultur, "
                                 "Zwischenfrucht, ZwischenfruchtText) VALUES (2, %1, 1, 0, 10, 'Leguminose', 10, "
                                 "'Leguminose')")
                      .arg(year));
    }
    // Sub-version 3 marks the file as older, which ActionForVersion(6, 3) turns into Upgrade.
    c.Execute(QStringLiteral("UPDATE Merk SET VersionUnterNummer = 3"));
    // An older file's rule commands are replaced by the shipped ones.
    c.Execute(QStringLiteral("DELETE FROM Befehle WHERE B_GruppeNr = 25"));
    c.Execute(QStringLiteral("UPDATE Befehle SET B_1 = 'alt' WHERE B_GruppeNr = 20"));
    // UpgradeInGeneration works on the file name, so the connection is closed first and reopened
    // afterwards.
    c.Close();
    ScriptedDialogsGuard dialogs;
    EXPECT_EQ(ActionForVersion(6, 3), VersionAction::Upgrade);
    DatabaseSetup::UpgradeInGeneration(db.fileName());
    OpenDatabaseFile(c, db.fileName());
    // 2019 is removed and 2020 to 2024 remain, which gives the 5 fields.
    EXPECT_EQ(count(c, QStringLiteral("select min(Duengejahr) from DuengeJahr")), 2020);
    EXPECT_EQ(count(c, QStringLiteral("select count(*) from Schlag")), 5);
    EXPECT_EQ(count(c, QStringLiteral("select VersionUnterNummer from Merk")), 6);
    EXPECT_EQ(ActionForVersion(6, 6), VersionAction::None) << "the next start does not upgrade again";
    // One legume record of 105 for each of the five remaining years.
    EXPECT_EQ(count(c, QStringLiteral("select count(*) from Dung where Kategorie = 3 and Nges = 105")), 5);
    // The catch crop's number and text are copied onto the 2020 field row.
    EXPECT_EQ(c.ScalarValue(QStringLiteral("select Zwischenfrucht || ZwischenfruchtText from Schlag where Jahr = 2020"))
                  .toString(),
              QStringLiteral("10Leguminose"));
    EXPECT_EQ(count(c, QStringLiteral("select count(*) from S_KulturenNP where BetriebsNr = 2")), 128);
    // The deleted group 25 is restored, and the 'alt' values in group 20 are replaced.
    EXPECT_EQ(
        count(c, QStringLiteral("select count(*) from Befehle where B_GruppeNr in (20, 25, 35) and B_1 <> 'alt'")), 31);
    c.Close();
    // A second run adds no second legume record.
    DatabaseSetup::UpgradeInGeneration(db.fileName());
    OpenDatabaseFile(c, db.fileName());
    // Still five legume records after the second run.
    EXPECT_EQ(count(c, QStringLiteral("select count(*) from Dung where Kategorie = 3")), 5);
    EXPECT_TRUE(dialogs->shown().empty()) << dialogs->texts().join(QLatin1Char('\n')).toStdString();
}

TEST(DatabaseSetup, aKilledUpgradeOrTakeOverLeavesThePreviousFileIntact)
{
    TempDatabase db(TempDatabase::NewDatabase);
    auto &c = db.connection();
    c.Execute(QStringLiteral("INSERT INTO Betriebe (ID, Betriebsname) VALUES (2, 'Hof')"));
    c.Execute(QStringLiteral("INSERT INTO DuengeJahr (BetriebsNr, Duengejahr) VALUES (2, 2019), (2, 2024)"));
    c.Execute(QStringLiteral("UPDATE Merk SET VersionUnterNummer = 3"));
    // An older file's rule commands are replaced by the shipped ones.
    c.Execute(QStringLiteral("DELETE FROM Befehle WHERE B_GruppeNr = 25"));
    c.Execute(QStringLiteral("UPDATE Befehle SET B_1 = 'alt' WHERE B_GruppeNr = 20"));
    c.Close();
    // After each kill the version must still be 3 and both years present, meaning the file was not
    // changed.
    for (const char *stepName : {"Referenzdaten", "Reparaturen", "Ablegen"}) {
        EXPECT_TRUE(killedAtStep(QString::fromLatin1(stepName), [&db] {
            DatabaseSetup::UpgradeInGeneration(db.fileName());
        })) << stepName;
        OpenDatabaseFile(c, db.fileName());
        EXPECT_EQ(count(c, QStringLiteral("select VersionUnterNummer from Merk")), 3) << stepName;
        EXPECT_EQ(count(c, QStringLiteral("select count(*) from DuengeJahr")), 2) << stepName;
        c.Close();
    }
    // Completes to 6 even after three runs were killed mid-way.
    DatabaseSetup::UpgradeInGeneration(db.fileName()); // a leftover working copy does not disturb
    OpenDatabaseFile(c, db.fileName());
    EXPECT_EQ(count(c, QStringLiteral("select VersionUnterNummer from Merk")), 6);
    c.Close();

    QTemporaryDir dir;
    ProgramFolder folder{dir.path()};
    writePreviousGeneration(folder.previousDatabase());
    const QByteArray before = FileHash(folder.previousDatabase());
    EXPECT_TRUE(killedAtStep(QStringLiteral("Umsetzen"), [&folder] {
        DatabaseSetup::TakeOverPreviousGeneration(folder.previousDatabase(), folder.database());
    }));
    // After a kill during Umsetzen there is no file under the final name, the source file's hash
    // is unchanged, and the version probe reports 5.
    EXPECT_FALSE(QFile::exists(folder.database())) << "no half-converted file under the final name";
    EXPECT_EQ(FileHash(folder.previousDatabase()), before);
    EXPECT_EQ(ProbeDatabaseVersion(folder).version, 5) << "the next start takes over again";
}

TEST(DatabaseSetup, startupStatementsLeaveAFileWithoutTheOldCropTableAlone)
{
    TempDatabase db(TempDatabase::NewDatabase);
    auto &c = db.connection();
    c.Execute(QStringLiteral("INSERT INTO Betriebe (ID, Betriebsname) VALUES (2, 'Hof')"));
    c.Execute(
        QStringLiteral("CREATE TABLE S_Kulturen (BetriebsNr INTEGER, FA_NR INTEGER, TatsErtrag FLOAT, Auswahl BIT)"));
    // The old crop table holds one row for farm 2.
    c.Execute(QStringLiteral("INSERT INTO S_Kulturen VALUES (2, 224101, 77, 1)"));
    ScriptedDialogsGuard dialogs;
    DatabaseSetup::RunStartupStatements(c);
    // The old table is dropped by the first run, and the second run finds nothing to do and shows
    // no dialog.
    EXPECT_EQ(count(c, QStringLiteral("select count(*) from sqlite_master where name = 'S_Kulturen'")), 0);
    DatabaseSetup::RunStartupStatements(c);
    EXPECT_TRUE(dialogs->shown().empty());
    // Farm 2 gets the full 129 rows, like a farm without the old table.
    EXPECT_EQ(count(c, QStringLiteral("select count(*) from S_KulturenNP where BetriebsNr = 2")), 129);
}
