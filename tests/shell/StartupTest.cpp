/*
 * Tests the startup sequence that runs before the program's window works with its database,
 * together with shutdown stamping, backup rotation and compaction. Each test builds a
 * ProgramFolder in a fresh QTemporaryDir and scripts the answers to any questions through
 * ScriptedDialogsGuard. It then runs StartupSequence against a TADOModConnection and checks the
 * texts shown and the files left behind. Disclaimer acceptance is supplied as the second callback
 * of the sequence. Tests about a second process fork a child that reports through its exit code
 * and a message file.
 */
#include "shell/Startup.h"

#include "PreviousGeneration.h"
#include "ScriptedDialogs.h"
#include "TempDatabase.h"
#include "setup/DatabaseSetup.h"
#include "shell/BackupSet.h"
#include "shell/Shutdown.h"
#include "store/DatabaseFile.h"
#include "store/DatabaseSettings.h"
#include "store/TADOModConnection.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// Creates a fresh encrypted file holding only a Merk table with one version row, so a startup can
// be fed any version pair without building the full schema. The password is the program's own, so
// the probe can open and read the file.
void writeVersionFile(const QString &file, int version, int subVersion)
{
    TADOModConnection c;
    c.setDatenbankName(file);
    c.setPWD(DatabasePassword());
    c.OpenNew();
    c.Execute(QStringLiteral("create table Merk (VersionNummer SMALLINT, VersionUnterNummer SMALLINT)"));
    c.Execute(QStringLiteral("insert into Merk values (%1, %2)").arg(version).arg(subVersion));
}

// Every row of every table as text, for comparing the content of two database files.
QStringList dump(const QString &file)
{
    TADOModConnection c;
    OpenDatabaseFile(c, file);
    QStringList tables, rows;
    // Tables are listed by name, so dumps of two files line up table by table even if the tables
    // were created in a different order.
    SqlStatement list(c.handle(), QStringLiteral("select name from sqlite_master where type = 'table' order by name"));
    while (list.step())
        tables << list.value(0).toString();
    for (const QString &t : tables) {
        SqlStatement s(c.handle(), QStringLiteral("select * from ") + t);
        while (s.step()) {
            QStringList cells;
            for (int i = 0; i < s.columnCount(); ++i)
                cells << s.value(i).toString();
            // Each row becomes "table:cell|cell|…", so a single list holds the rows of every table
            // and can be compared or searched as text.
            rows << t + QLatin1Char(':') + cells.join(QLatin1Char('|'));
        }
    }
    return rows;
}
} // namespace

// The cases pin the decision table. 0.0 means no file and leads to Create. Major versions 1 to 4
// are TooOld whatever the subversion. 5.0 is taken over. Major 6 with subversion 2 to 5 is
// upgraded. 6.0, 6.1, 6.6, 6.7 and 7.0 need nothing.
TEST(Startup, versionDecides)
{
    EXPECT_EQ(ActionForVersion(0, 0), VersionAction::Create);
    for (int v : {1, 2, 3, 4})
        EXPECT_EQ(ActionForVersion(v, 6), VersionAction::TooOld);
    EXPECT_EQ(ActionForVersion(5, 0), VersionAction::TakeOver);
    for (int s : {2, 3, 4, 5})
        EXPECT_EQ(ActionForVersion(6, s), VersionAction::Upgrade);
    for (int s : {0, 1, 6, 7})
        EXPECT_EQ(ActionForVersion(6, s), VersionAction::None);
    EXPECT_EQ(ActionForVersion(7, 0), VersionAction::None);
}

TEST(Startup, tooOldFileEndsWithoutCreatingAnything)
{
    QTemporaryDir dir;
    ProgramFolder folder{dir.path()};
    // Version 3.0 in the previous generation's file falls into the TooOld range, so Run must stop
    // at once.
    writeVersionFile(folder.previousDatabase(), 3, 0);
    ScriptedDialogsGuard dialogs;
    TADOModConnection c;
    StartupSequence startup(folder, c);
    EXPECT_FALSE(startup.Run());
    // Exactly one message is shown, and no question comes before it.
    EXPECT_EQ(dialogs->texts(), QStringList{QStringLiteral("Zu alte Version, bitte führen Sie vor der Datenübernahme "
                                                           "alle vorigen Aktualisierungsschritte durch.")});
    // A refused takeover must not leave a new database behind in the program folder.
    EXPECT_FALSE(QFile::exists(folder.database()));
}

TEST(Startup, unreadableFileIsKeptAsideBeforeANewDatabaseIsCreated)
{
    QTemporaryDir dir;
    ProgramFolder folder{dir.path()};
    {
        QFile f(folder.database());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 8192 bytes of 'z' cannot be opened as a database, so startup must ask whether to put the
        // file aside.
        f.write(QByteArray(8192, 'z'));
    }
    ScriptedDialogsGuard dialogs;
    dialogs->answer(true); // put it aside
    TADOModConnection c;
    // The first callback is left empty. The second one accepts the disclaimer, so the run can go
    // through to the end.
    StartupSequence startup(folder, c, {nullptr, [](TADOModConnection &con) { AcceptDisclaimer(con); }});
    ASSERT_TRUE(startup.Run());
    ASSERT_FALSE(startup.keptAside().isEmpty());
    QFile aside(startup.keptAside());
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    // The kept-aside copy must be byte for byte what was there before.
    EXPECT_EQ(aside.readAll(), QByteArray(8192, 'z'));
    // The question comes first and names the password as a possible cause. The second message
    // tells the user where the file was put.
    EXPECT_TRUE(dialogs->texts().at(0).contains(QStringLiteral("Kennwort")));
    EXPECT_TRUE(dialogs->texts().at(1).contains(startup.keptAside()));
    // The new database is created with its default farm row, which proves that a real database
    // replaced the unreadable one.
    EXPECT_EQ(c.ScalarValue(QStringLiteral("select Betriebsname from Betriebe")).toString(),
              QStringLiteral("Nullbetrieb"));
}

TEST(Startup, wrongPasswordIsNotTakenForAMissingDatabase)
{
    QTemporaryDir dir;
    ProgramFolder folder{dir.path()};
    DatabaseSetup::CreateNewDatabase(folder.database());
    const QString saved = DatabasePassword();
    // A valid file opened with a different password must lead to the wrong-password question, not
    // to creating a new database.
    SetDatabasePassword(QStringLiteral("anderes"));
    ScriptedDialogsGuard dialogs;
    dialogs->answer(false); // do not put it aside
    TADOModConnection c;
    StartupSequence startup(folder, c);
    EXPECT_FALSE(startup.Run());
    // The password is restored before the first ASSERT, because an early return from a failed
    // ASSERT would otherwise leave the process-wide password changed for later tests.
    SetDatabasePassword(saved);
    ASSERT_EQ(dialogs->shown().size(), 1u);
    EXPECT_EQ(dialogs->shown()[0].kind, QStringLiteral("yesno"));
    EXPECT_TRUE(dialogs->texts()[0].contains(QStringLiteral("mit dem eingestellten Kennwort nicht geöffnet")));
    EXPECT_TRUE(dialogs->texts()[0].contains(QStringLiteral("Kennwort falsch")));
    EXPECT_TRUE(dialogs->texts()[0].contains(QStringLiteral("Die Datei selbst wird in keinem Fall verändert.")));
    EXPECT_TRUE(dialogs->texts()[0].contains(QStringLiteral("Nein: Das Programm wird beendet")));
    // Answering no leaves the file in place and puts nothing aside.
    EXPECT_TRUE(QFile::exists(folder.database()));
    EXPECT_TRUE(startup.keptAside().isEmpty());
}

TEST(Startup, disclaimerRefusedEndsAndAcceptedIsRemembered)
{
    QTemporaryDir dir;
    ProgramFolder folder{dir.path()};
    {
        ScriptedDialogsGuard dialogs;
        TADOModConnection c;
        int shown = 0;
        // The callback only counts and does not accept, so the run ends with the refusal message.
        StartupSequence startup(folder, c, {nullptr, [&shown](TADOModConnection &) { ++shown; }});
        EXPECT_FALSE(startup.Run());
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(dialogs->texts(), QStringList{QStringLiteral("Programm wegen Nichtzustimmung beendet.")});
    }
    // The first run shows the disclaimer once, and accepting it is stored in the database. The
    // second run then skips the callback entirely, and neither run shows a dialog.
    for (int run = 0; run < 2; ++run) {
        ScriptedDialogsGuard dialogs;
        TADOModConnection c;
        int shown = 0;
        StartupSequence startup(folder, c, {nullptr, [&shown](TADOModConnection &con) {
                                                ++shown;
                                                AcceptDisclaimer(con);
                                            }});
        EXPECT_TRUE(startup.Run());
        EXPECT_EQ(shown, run == 0 ? 1 : 0) << "run " << run;
        EXPECT_TRUE(dialogs->shown().empty());
    }
}

TEST(Startup, secondInstanceIsRefusedAndTheFirstKeepsWorking)
{
    QTemporaryDir dir;
    ProgramFolder folder{dir.path()};
    TADOModConnection first;
    StartupSequence startup(folder, first, {nullptr, [](TADOModConnection &con) { AcceptDisclaimer(con); }});
    // The first sequence stays open with an exclusive connection while the child tries to start.
    ASSERT_TRUE(startup.Run());
    const QString messageFile = dir.filePath(QStringLiteral("msg"));
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The child gets its own dialog guard and connection. Its exit code 3 means Run refused and 1
    // means it ran. It writes the shown texts to a file because the parent cannot see the child's
    // guard.
    if (pid == 0) {
        ScriptedDialogsGuard dialogs;
        TADOModConnection second;
        StartupSequence other(folder, second);
        const bool ran = other.Run();
        QFile f(messageFile);
        if (f.open(QIODevice::WriteOnly))
            f.write(dialogs->texts().join(QLatin1Char('\n')).toUtf8());
        f.close();
        // _exit ends the child without unwinding, so its copy of the QTemporaryDir does not delete
        // the folder the parent still uses.
        _exit(ran ? 1 : 3);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 3);
    QFile f(messageFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString message = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(message.contains(QStringLiteral("bereits von einem anderen Programm geöffnet")))
        << message.toStdString();
    // The refused second start must not disturb the first connection's lock or state.
    EXPECT_TRUE(first.ExecSQL(QStringLiteral("insert into Betriebe (Betriebsname) values ('Hof')")));
}

// The program begins the first steps on a worker thread while its window is built: the working
// connection goes on with the file opened there, notes its commits and stamps its close.
TEST(Startup, stepsBegunAheadHandTheOpenFileOver)
{
    QTemporaryDir dir;
    ProgramFolder folder{dir.path()};
    {
        TADOModConnection c;
        StartupSequence first(folder, c, {nullptr, [](TADOModConnection &con) { AcceptDisclaimer(con); }});
        // A first complete run creates the database and closes it normally.
        ASSERT_TRUE(first.Run());
    }
    // That normal close left a closing stamp, so the probe must not report an unclean shutdown.
    ASSERT_FALSE(ProbeDatabaseVersion(folder).uncleanShutdown);
    ScriptedDialogsGuard dialogs;
    TADOModConnection c;
    {
        // Begin starts the probe before the sequence exists. The sequence then takes ownership of
        // it and continues with the file the probe opened.
        auto ahead = std::make_unique<StartupProbe>(folder);
        ahead->Begin();
        StartupSequence startup(folder, c, {}, std::move(ahead));
        ASSERT_TRUE(startup.Run());
    }
    EXPECT_TRUE(dialogs->shown().empty());
    EXPECT_TRUE(c.exclusive());
    EXPECT_EQ(c.DatenbankName(), folder.database());
    ASSERT_TRUE(c.ExecSQL(QStringLiteral("insert into Betriebe (Betriebsname) values ('Hof')")));
    // The working connection writes through the write-ahead log, so a commit leaves unsynced
    // commits until they are synced.
    EXPECT_TRUE(c.hasUnsyncedCommits());
    c.Close();
    // Closing the handed-over connection stamps the close, just as a directly opened one does.
    EXPECT_FALSE(ProbeDatabaseVersion(folder).uncleanShutdown);
}

// Trace of the rotation. After close k, backup n holds the state after close k−n+1, and nothing
// beyond number 11 is kept. So after close 12, backup 1 equals the database and backup 11 holds
// closes 1 and 2 but not 3.
TEST(Shutdown, twelfthCloseLeavesElevenBackupsTheNewestEqualToTheDatabase)
{
    QTemporaryDir dir;
    ProgramFolder folder{dir.path()};
    DatabaseSetup::CreateNewDatabase(folder.database());
    for (int close = 1; close <= 12; ++close) {
        TADOModConnection c;
        c.setDatenbankName(folder.database());
        c.setPWD(DatabasePassword());
        c.setExclusive(true);
        c.Open();
        c.Execute(QStringLiteral("insert into Betriebe (Betriebsname) values (:n)"),
                  {{QStringLiteral(":n"), QStringLiteral("Schluss %1").arg(close)}});
        StampAndClose(c, 2, 2024);
        // Rotation is expected to return an empty message here.
        EXPECT_EQ(RotateBackups(folder), QString());
        // Stray files are cleared each round, as a shutdown would clear them, so they cannot pile
        // up across closes.
        RemoveStrayFiles(folder);
    }
    for (int n = 1; n <= 11; ++n)
        EXPECT_TRUE(QFile::exists(folder.backup(n))) << n;
    EXPECT_FALSE(QFile::exists(folder.backup(12)));
    EXPECT_EQ(dump(folder.backup(1)), dump(folder.database()));
    const QStringList oldest = dump(folder.backup(11));
    EXPECT_TRUE(oldest.join(QLatin1Char('\n')).contains(QStringLiteral("Schluss 2")));
    EXPECT_FALSE(oldest.join(QLatin1Char('\n')).contains(QStringLiteral("Schluss 3")));
}

namespace {
// The name is passed as a bound parameter, so names containing quotes need no escaping.
bool hasFarm(const QString &file, const QString &name)
{
    TADOModConnection c;
    OpenDatabaseFile(c, file);
    return c.RecordExists(QStringLiteral("Betriebe"), QString(), QStringLiteral("Betriebsname = :n"),
                          {{QStringLiteral(":n"), name}});
}
} // namespace

// A flipped byte inside the file is found at start, before anything writes to it; the file is kept
// unchanged and the newest backup that passes the check is offered.
TEST(Startup, damageIsFoundAtStartAndTheNewestSoundBackupComesBack)
{
    QTemporaryDir dir;
    ProgramFolder folder{dir.path()};
    {
        ScriptedDialogsGuard dialogs;
        TADOModConnection c;
        StartupSequence startup(folder, c, {nullptr, [](TADOModConnection &con) { AcceptDisclaimer(con); }});
        ASSERT_TRUE(startup.Run());
        c.Execute(QStringLiteral("insert into Betriebe (Betriebsname) values ('Hof')"));
        // While the working connection holds the file, the probe reports it as in use instead of
        // reading it.
        EXPECT_EQ(ProbeDatabaseVersion(folder).status, VersionProbe::Status::InUse);
        StampAndClose(c, 2, 2024);
        // This creates backup 1, which contains 'Hof' but not the later 'Neu'.
        ASSERT_EQ(RotateBackups(folder), QString());
    }
    EXPECT_FALSE(ProbeDatabaseVersion(folder).uncleanShutdown);
    {
        TADOModConnection c;
        OpenDatabaseFile(c, folder.database());
        // This sets the opening stamp after the last closing stamp and closes without
        // StampAndClose, which mimics a run that never ended normally.
        c.Execute(QStringLiteral("update Merk set Geoeffnet = datetime('now', 'localtime', '+1 minute')"));
        c.Execute(QStringLiteral("insert into Betriebe (Betriebsname) values ('Neu')"));
    }
    EXPECT_TRUE(ProbeDatabaseVersion(folder).uncleanShutdown) << "no closing stamp: the full check runs";
    {
        QFile f(folder.database());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // One bit of the byte 100 past the middle is flipped. The same offset is sought twice
        // because getChar moved the position forward by one.
        f.seek(f.size() / 2 + 100);
        char byte = 0;
        f.getChar(&byte);
        f.seek(f.size() / 2 + 100);
        f.putChar(char(byte ^ 0x10));
    }
    // The hash is kept to prove later that neither refusing nor restoring touches the damaged
    // file.
    const QByteArray damaged = FileHash(folder.database());
    EXPECT_EQ(ProbeDatabaseVersion(folder).status, VersionProbe::Status::Damaged);

    {
        ScriptedDialogsGuard dialogs;
        // Answering no to the restore question must leave the file unchanged and create no
        // "unlesbar" copy beside it.
        dialogs->answer(false);
        TADOModConnection c;
        StartupSequence startup(folder, c);
        EXPECT_FALSE(startup.Run());
        ASSERT_EQ(dialogs->shown().size(), 1u);
        const QString question = dialogs->texts()[0];
        EXPECT_TRUE(question.contains(QStringLiteral("beschädigt"))) << question.toStdString();
        EXPECT_TRUE(question.contains(QStringLiteral("Sicherung Nr. 1 vom"))) << question.toStdString();
        EXPECT_TRUE(question.contains(QStringLiteral("Die Datei selbst wird in keinem Fall verändert.")));
        EXPECT_EQ(FileHash(folder.database()), damaged);
        EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*unlesbar*")}), QStringList());
    }
    ScriptedDialogsGuard dialogs;
    // Answering yes puts the damaged file aside unchanged and restores backup 1.
    dialogs->answer(true);
    TADOModConnection c;
    StartupSequence startup(folder, c, {nullptr, [](TADOModConnection &con) { AcceptDisclaimer(con); }});
    ASSERT_TRUE(startup.Run()) << dialogs->texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(FileHash(startup.keptAside()), damaged) << "the damaged file is kept as it was";
    EXPECT_TRUE(dialogs->texts().last().contains(QStringLiteral("Die Sicherung Nr. 1 wurde wiederhergestellt")));
    c.Close();
    // The restored file passes the full check. It holds 'Hof', committed before the backup, and
    // lacks 'Neu', written after it.
    EXPECT_EQ(CheckDatabaseFile(folder.database(), true), QString());
    EXPECT_TRUE(hasFarm(folder.database(), QStringLiteral("Hof")));
    EXPECT_FALSE(hasFarm(folder.database(), QStringLiteral("Neu")));
}

TEST(Startup, leftoversOfInterruptedRunsAreRemovedAndDatabasesKept)
{
    QTemporaryDir dir;
    ProgramFolder folder{dir.path()};
    DatabaseSetup::CreateNewDatabase(folder.database());
    // The backup folder must exist before the copy, because QFile::copy does not create
    // directories.
    QDir().mkpath(folder.sicFolder());
    QFile::copy(folder.database(), folder.backup(1));
    // Left over from interrupted runs are the ".neu" and ".$$$" copies, their "-journal" files,
    // and ".tmp" and "-journal" files in the backup folder. All of them must be removed.
    const QStringList leftovers = {
        QStringLiteral("Nivaro2021.4711-1.neu"),       QStringLiteral("Nivaro2021.4711-1.neu-journal"),
        QStringLiteral("Nivaro2021.mdb.neu"),          QStringLiteral("Nivaro2021.$$$"),
        QStringLiteral("Nivaro2021.12-3.$$$-journal"), QStringLiteral("SIC/Nivaro2021.99-2.tmp"),
        QStringLiteral("SIC/Nivaro2021.01.tmp"),       QStringLiteral("SIC/Nivaro2021.02-journal")};
    // A kept-aside "unlesbar" database and an unrelated ".tmp" file must survive the cleanup.
    const QStringList kept = {QStringLiteral("Nivaro2021.unlesbar-20260101-120000.mdb"), QStringLiteral("Notizen.tmp")};
    for (const QString &name : leftovers + kept) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    ScriptedDialogsGuard dialogs;
    TADOModConnection c;
    StartupSequence startup(folder, c, {nullptr, [](TADOModConnection &con) { AcceptDisclaimer(con); }});
    ASSERT_TRUE(startup.Run()) << dialogs->texts().join(QLatin1Char('\n')).toStdString();
    for (const QString &name : leftovers)
        EXPECT_FALSE(QFile::exists(dir.filePath(name))) << name.toStdString();
    for (const QString &name : kept)
        EXPECT_TRUE(QFile::exists(dir.filePath(name))) << name.toStdString();
    EXPECT_TRUE(QFile::exists(folder.backup(1)));
}

// A run that ends normally stamps its close, also without the window's shutdown (as the command line
// ends), and the next start reads only what it needs; a run that is killed leaves no stamp, and the next
// start checks the whole file. Either way the committed farm is there.
TEST(Startup, onlyARunThatDidNotEndNormallyLeadsToTheFullCheck)
{
    // The same steps run twice, once with a normal Close and once with a child that ends as if
    // killed.
    for (const bool killed : {false, true}) {
        QTemporaryDir dir;
        ProgramFolder folder{dir.path()};
        DatabaseSetup::CreateNewDatabase(folder.database());
        {
            TADOModConnection c;
            OpenDatabaseFile(c, folder.database());
            // Setting both stamps marks the fresh file as cleanly closed before the child opens
            // it.
            c.Execute(QStringLiteral(
                "update Merk set Geoeffnet = '2026-01-01 08:00:00', Geschlossen = '2026-01-01 09:00:00'"));
        }
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ScriptedDialogsGuard dialogs;
            TADOModConnection c;
            StartupSequence startup(folder, c);
            // The child calls only the two database steps instead of Run, the way the command line
            // does.
            if (!startup.PrepareDatabase() || !startup.OpenDatabase())
                _exit(3);
            c.Execute(QStringLiteral("insert into Betriebe (ID, Betriebsname) values (2, 'Hof')"));
            // Without Close, _exit leaves the file as a killed process would, with no closing
            // stamp.
            if (!killed)
                c.Close();
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        // Exit code 0 in both cases means the child opened the file and wrote its row.
        ASSERT_EQ(WEXITSTATUS(status), 0) << "killed: " << killed;
        const VersionProbe probe = ProbeDatabaseVersion(folder);
        EXPECT_EQ(probe.status, VersionProbe::Status::Opened) << "killed: " << killed;
        // Only the killed run counts as an unclean shutdown, and only that case leads to the full
        // check.
        EXPECT_EQ(probe.uncleanShutdown, killed);
        ScriptedDialogsGuard dialogs;
        TADOModConnection c;
        StartupSequence startup(folder, c);
        ASSERT_TRUE(startup.PrepareDatabase() && startup.OpenDatabase()) << "killed: " << killed;
        EXPECT_EQ(c.ScalarValue(QStringLiteral("select Betriebsname from Betriebe where ID = 2")).toString(),
                  QStringLiteral("Hof"));
    }
}

// Files written before the page size grew keep their 1 KB pages until the next compaction, which moves
// them to 4 KB pages row for row: every table, index, view and trigger, and the counters go on. The
// page size of an encrypted file is only learnt by reading, also when the file's length fits both.
TEST(Startup, compactionMovesOldFilesToLargerPagesKeepingEveryRow)
{
    // Both file lengths are tried: one that is a multiple of both page sizes and one that is not.
    // The page size must come from reading the file, not from its length.
    for (const bool lengthFitsBoth : {false, true}) {
        QTemporaryDir dir;
        ProgramFolder folder{dir.path()};
        DatabaseSetup::CreateNewDatabase(folder.database());
        auto open = [&folder](TADOModConnection &c) { OpenDatabaseFile(c, folder.database()); };
        {
            TADOModConnection c;
            open(c);
            c.Execute(QStringLiteral("insert into Betriebe (ID, Betriebsname) values (2, 'Hof Süd')"));
            c.Execute(QStringLiteral("insert into DuengeJahr (BetriebsNr, Duengejahr) values (2, 2024)"));
            c.Execute(QStringLiteral("insert into Schlag (BetriebsNr, Jahr, Parzelle, SchlagName, Groesse) values "
                                     "(2, 2024, 1, 'Acker', 4.5), (2, 2024, 2, 'Wiese', 2.25)"));
            c.Execute(QStringLiteral("insert into Anbau (BetriebsNr, Jahr, Parzelle, FruchtNr, Kultur) values "
                                     "(2, 2024, 1, 1, 'Winterweizen'), (2, 2024, 2, 1, 'Wiese')"));
            c.Execute(QStringLiteral("insert into Dung (BetriebsNr, Jahr, Parzelle, ProbenID, Kategorie, Menge) "
                                     "select BetriebsNr, Jahr, Parzelle, ID, 2, 20 from Anbau"));
        }
        // The file is rewritten with the old page size, kOldPageSize, while its content stays the
        // same.
        MoveToOldPageSize(folder.database());
        {
            TADOModConnection c;
            open(c);
            c.Execute(QStringLiteral("create table Fuellung (x)"));
            // Rows are added until page_count%4==0 equals lengthFitsBoth. The comment above gives
            // the new pages as four times the old size. So, for example, 20 old pages give a
            // length that fits both sizes and 21 do not.
            while ((c.ScalarValue(QStringLiteral("pragma page_count")).toInt() % 4 == 0) != lengthFitsBoth)
                c.Execute(QStringLiteral("insert into Fuellung values (zeroblob(700))"));
        }
        // This confirms the length case actually reached before compaction runs.
        ASSERT_EQ(QFileInfo(folder.database()).size() % kPageSize == 0, lengthFitsBoth);
        // This returns the page size together with every schema entry and every row, so the
        // comparison covers tables, indexes, views and triggers.
        const auto schemaAndRows = [&] {
            TADOModConnection c;
            open(c);
            QStringList all;
            SqlStatement s(c.handle(),
                           QStringLiteral("select type, name, tbl_name, sql from sqlite_master order by name"));
            while (s.step())
                all << QStringLiteral("%1 %2 %3 %4")
                           .arg(s.value(0).toString(), s.value(1).toString(), s.value(2).toString(),
                                s.value(3).toString());
            return std::make_pair(c.ScalarValue(QStringLiteral("pragma page_size")).toInt(),
                                  all + dump(folder.database()));
        };
        const auto before = schemaAndRows();
        EXPECT_EQ(before.first, kOldPageSize);
        ASSERT_TRUE(CompactDatabase(folder.database()));
        const auto after = schemaAndRows();
        EXPECT_EQ(after.first, kPageSize);
        EXPECT_EQ(after.second, before.second);
        // More than 2000 lines show that the reference data created with the database was part of
        // the comparison.
        EXPECT_GT(before.second.size(), 2000) << "the reference data came along";
        EXPECT_EQ(CheckDatabaseFile(folder.database(), true), QString());
        TADOModConnection c;
        open(c);
        c.Execute(QStringLiteral("insert into Anbau (BetriebsNr, Jahr, Parzelle, FruchtNr, Kultur) values "
                                 "(2, 2024, 1, 2, 'Senf')"));
        // A new row must get the next ID after the highest existing one, so the row counter
        // carried over through compaction.
        EXPECT_EQ(c.ScalarValue(QStringLiteral("select ID from Anbau where Kultur = 'Senf'")).toInt(),
                  c.ScalarValue(QStringLiteral("select max(ID) from Anbau where Kultur <> 'Senf'")).toInt() + 1)
            << "the counter goes on";
    }
}
