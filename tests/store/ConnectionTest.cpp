/*
 * Tests the connection wrapper and the database-file helpers. It covers blank and failing
 * statements, MaxOf and RecordExists, encryption with its password, the exclusive lock across
 * processes, nested transaction scopes, compaction and backup, the German collation, write-ahead
 * logging and the reuse of prepared statements. Most tests take a fresh database from TempDatabase
 * and catch any message or question with ScriptedDialogsGuard instead of showing it. Cross-process
 * tests fork a child and read its exit code and a message file.
 */
#include "ScriptedDialogs.h"
#include "TempDatabase.h"
#include "store/DatabaseError.h"
#include "store/DatabaseFile.h"
#include "store/DatabaseSettings.h"
#include "store/SqlStatement.h"
#include "store/TADOModConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

// Empty and whitespace-only text returns false from both entry points and shows no dialog.
TEST(Connection, blankStatementsDoNothing)
{
    TempDatabase db;
    ScriptedDialogsGuard dialogs;
    EXPECT_FALSE(db.connection().ExecSQL(QString()));
    EXPECT_FALSE(db.connection().ExecSQL(QStringLiteral("   ")));
    EXPECT_FALSE(db.connection().ExecSQLQuiet(QStringLiteral(" \t ")));
    EXPECT_TRUE(dialogs->shown().empty());
}

TEST(Connection, failureIsShownAndTheNextStatementRuns)
{
    TempDatabase db;
    ScriptedDialogsGuard dialogs;
    auto &c = db.connection();
    // ExecSQL reports a failing statement in one info dialog that names the statement's table. The
    // next statement on the same connection still runs.
    EXPECT_FALSE(c.ExecSQL(QStringLiteral("update GibtEsNicht set a = 1")));
    ASSERT_EQ(dialogs->shown().size(), 1u);
    EXPECT_EQ(dialogs->shown()[0].kind, QStringLiteral("info"));
    EXPECT_TRUE(dialogs->texts()[0].contains(QStringLiteral("GibtEsNicht")));
    EXPECT_TRUE(c.ExecSQL(QStringLiteral("insert into Betriebe (Betriebsname) values ('Hof A')")));
    // Adding a column that already exists fails, and the quiet variant shows no dialog for it.
    EXPECT_FALSE(c.ExecSQLQuiet(QStringLiteral("alter table Betriebe add column Betriebsname VARCHAR(80)")));
    EXPECT_EQ(dialogs->shown().size(), 1u);
    EXPECT_TRUE(c.RecordExists(QStringLiteral("Betriebe"), QString(), QStringLiteral("Betriebsname = 'Hof A'")));
}

TEST(Connection, maxOfAndRecordExists)
{
    TempDatabase db;
    auto &c = db.connection();
    // MaxOf returns 0 both for an empty table and for a table that does not exist.
    EXPECT_EQ(c.MaxOf(QStringLiteral("S_AndereStoffe"), QStringLiteral("StoffNr"), QString()), 0.0);
    EXPECT_EQ(c.MaxOf(QStringLiteral("Nichtda"), QStringLiteral("x"), QString()), 0.0);
    // A whitespace-only condition is ignored, so the maximum covers the default farm created with
    // the database, whose ID is 1.
    EXPECT_EQ(c.MaxOf(QStringLiteral("Betriebe"), QStringLiteral("ID"), QStringLiteral("  ")), 1.0);
    c.Execute(QStringLiteral("insert into Betriebe (ID, Betriebsname) values (5, 'Hof')"));
    c.Execute(QStringLiteral("insert into S_OrgDung (BetriebsNr, OrgDngNummer, IstEigen) values (5, 200, 1)"));
    c.Execute(QStringLiteral("insert into S_OrgDung (BetriebsNr, OrgDngNummer, IstEigen, NH4) values (1, 29, 0, 1.9)"));
    const QString cond = QStringLiteral("BetriebsNr = 5 and NH4 is null and IstEigen = 1");
    EXPECT_TRUE(c.RecordExists(QStringLiteral("S_OrgDung"), QString(), cond));
    // Naming columns to fetch does not change whether a row matches the condition.
    EXPECT_TRUE(c.RecordExists(QStringLiteral("S_OrgDung"), QStringLiteral("ID, NH4"), cond));
    c.Execute(QStringLiteral("update S_OrgDung set NH4 = 2 where BetriebsNr = 5"));
    EXPECT_FALSE(c.RecordExists(QStringLiteral("S_OrgDung"), QString(), cond));
    // An unknown column makes RecordExists return false rather than throw.
    EXPECT_FALSE(c.RecordExists(QStringLiteral("S_OrgDung"), QStringLiteral("Unbekannt"), QString()));
    // ':n' bound to "hof" matches the row named "Hof", so this comparison ignores case.
    EXPECT_TRUE(c.RecordExists(QStringLiteral("Betriebe"), QString(), QStringLiteral("Betriebsname = :n"),
                               {{QStringLiteral(":n"), QStringLiteral("hof")}}));
}

TEST(Connection, fileIsEncryptedAndNeedsThePassword)
{
    TempDatabase db;
    db.connection().Execute(QStringLiteral("insert into Betriebe (Betriebsname) values ('Geheimhof')"));
    db.connection().Close();
    QFile raw(db.fileName());
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    // Neither the SQLite header nor an inserted name may show up in the raw bytes of the encrypted
    // file.
    EXPECT_FALSE(bytes.startsWith("SQLite format 3"));
    EXPECT_FALSE(bytes.contains("Geheimhof"));

    // Both an empty and a wrong password must make Open throw, with a message that mentions the
    // password.
    for (const QString &password : {QString(), QStringLiteral("falsch")}) {
        TADOModConnection other;
        other.setDatenbankName(db.fileName());
        other.setPWD(password);
        try {
            other.Open();
            FAIL() << "opened without the right password";
        } catch (const EDatabaseError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("Kennwort"))) << e.message().toStdString();
        }
    }
}

TEST(Connection, secondProcessIsRefusedWhileTheFileIsOpenExclusively)
{
    TempDatabase db;
    auto &c = db.connection();
    c.Close();
    // The connection is reopened exclusively, so that a second process is locked out.
    c.setExclusive(true);
    c.Open();
    QTemporaryDir dir;
    const QString messageFile = dir.filePath(QStringLiteral("msg"));
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int code = 0;
        try {
            TADOModConnection second;
            // The child sees the lock either when opening or at its first read. Both cases throw
            // and give exit code 3, while reaching the end gives 1.
            OpenDatabaseFile(second, db.fileName());
            second.ScalarValue(QStringLiteral("select count(*) from Betriebe"));
            code = 1;
        } catch (const EDatabaseError &e) {
            QFile f(messageFile);
            if (f.open(QIODevice::WriteOnly))
                f.write(e.message().toUtf8());
            code = 3;
        }
        _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // WIFEXITED is checked first, so a crash in the child fails the test instead of being read as
    // an exit code.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
    QFile f(messageFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains(QStringLiteral("bereits von einem anderen Programm geöffnet")));
    // The first connection keeps working.
    EXPECT_TRUE(c.ExecSQL(QStringLiteral("insert into Betriebe (Betriebsname) values ('weiter')")));
}

TEST(Connection, transactionScopeRollsBackUnlessCommitted)
{
    TempDatabase db;
    auto &c = db.connection();
    {
        TransactionScope outer(c);
        c.Execute(QStringLiteral("insert into Betriebe (Betriebsname) values ('A')"));
        {
            // The inner scope ends without commit and rolls back its insert, even though the outer
            // scope later commits 'A'.
            TransactionScope inner(c);
            c.Execute(QStringLiteral("insert into Betriebe (Betriebsname) values ('B')"));
        }
        outer.commit();
    }
    EXPECT_TRUE(c.RecordExists(QStringLiteral("Betriebe"), QString(), QStringLiteral("Betriebsname = 'A'")));
    EXPECT_FALSE(c.RecordExists(QStringLiteral("Betriebe"), QString(), QStringLiteral("Betriebsname = 'B'")));
}

TEST(DatabaseFile, compactAndBackupKeepTheData)
{
    TempDatabase db;
    auto &c = db.connection();
    // The default farm has ID 1 and these inserts get IDs 2 to 201. Deleting IDs above 50
    // therefore leaves 50 rows, which both the compacted file and the backup must hold.
    for (int i = 0; i < 200; ++i)
        c.Execute(QStringLiteral("insert into Betriebe (Betriebsname) values (:n)"),
                  {{QStringLiteral(":n"), QStringLiteral("Hof %1").arg(i)}});
    c.Execute(QStringLiteral("delete from Betriebe where ID > 50"));
    const QString backup = db.dir() + QStringLiteral("/backup.01");
    // The backup is taken from the open connection, before it is closed and the file is compacted.
    BackupDatabase(c, backup);
    c.Close();

    ScriptedDialogsGuard dialogs;
    EXPECT_TRUE(CompactDatabase(db.fileName()));
    EXPECT_TRUE(dialogs->shown().empty());
    // After compaction, only the database and the backup may remain in the folder.
    EXPECT_EQ(QDir(db.dir()).entryList(QDir::Files),
              (QStringList{QStringLiteral("backup.01"), QStringLiteral("Nivaro2021.mdb")}))
        << "no working copy stays behind";
    for (const QString &file : {db.fileName(), backup}) {
        TADOModConnection check;
        OpenDatabaseFile(check, file);
        EXPECT_EQ(check.ScalarValue(QStringLiteral("select count(*) from Betriebe")).toInt(), 50) << file.toStdString();
    }
}

TEST(DatabaseFile, failedCompactionLeavesTheFileAndShowsTheMessage)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("kaputt.mdb"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 4096 bytes of 'x' cannot be opened as a database, so compaction fails.
    f.write(QByteArray(4096, 'x'));
    f.close();
    ScriptedDialogsGuard dialogs;
    EXPECT_FALSE(CompactDatabase(file));
    ASSERT_EQ(dialogs->shown().size(), 1u);
    EXPECT_TRUE(dialogs->texts()[0].startsWith(QStringLiteral("FEHLRER!\n Die Datenbank wurde nicht gepackt!\n")))
        << dialogs->texts()[0].toStdString();
    // The unchanged size shows that the failed compaction left the file as it was.
    EXPECT_EQ(QFileInfo(file).size(), 4096);
}

TEST(ScriptedDialogs, anAnswerNoQuestionTookFailsTheTest)
{
    // The guard fails the test on destruction if a scripted answer was never used.
    // EXPECT_NONFATAL_FAILURE catches that failure and checks its text.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedDialogsGuard dialogs;
            dialogs->answer(true);
        },
        "never asked for");
}

TEST(Connection, namesSortInGermanOrder)
{
    TempDatabase db;
    auto &c = db.connection();
    // The DE collation sorts "Ö" and "ö" among the O words and "ß" like "ss", so "Straße" comes
    // before "Strauch".
    EXPECT_EQ(c.ScalarValue(QStringLiteral(
                                "select group_concat(n, '|') from (select n from (select 'Zuckerrübe' as n union all "
                                "select 'Öllein' union all select 'Ackerbohne' union all select 'ölrettich' union all "
                                "select 'Straße' union all select 'Strauch') order by n collate DE)"))
                  .toString(),
              QStringLiteral("Ackerbohne|Öllein|ölrettich|Straße|Strauch|Zuckerrübe"));
    EXPECT_LT(GermanNameCompare(QStringLiteral("Äpfel"), QStringLiteral("Birne")), 0);
    EXPECT_EQ(GermanNameCompare(QStringLiteral("Hof"), QStringLiteral("Hof")), 0);
}

// The collation compares in place; with folded letters, case, prefixes and names equal but for case
// or folding it must order exactly as GermanNameCompare does.
TEST(Connection, collationOrdersAsGermanNameCompare)
{
    const QStringList names{QStringLiteral("hof"),    QStringLiteral("Hof"),     QStringLiteral("HOF"),
                            QStringLiteral("Hofe"),   QStringLiteral("Höfe"),    QStringLiteral("Hoff"),
                            QStringLiteral("Ho"),     QStringLiteral("ho f"),    QStringLiteral("Strasse"),
                            QStringLiteral("Straße"), QStringLiteral("STRASSE"), QStringLiteral("a-b"),
                            QStringLiteral("A_b"),    QStringLiteral("[x]"),     QStringLiteral("Z1"),
                            QStringLiteral("z10"),    QStringLiteral("Z2"),      QStringLiteral("Über"),
                            QStringLiteral("uber"),   QStringLiteral("Élan"),    QStringLiteral("elan"),
                            QStringLiteral("Ölberg"), QStringLiteral("Olberg"),  QStringLiteral("Maß"),
                            QStringLiteral("Mass"),   QStringLiteral("Maßen"),   QString()};
    QStringList expected = names;
    // stable_sort keeps names that GermanNameCompare calls equal in their insertion order. Any
    // such ties in the SQL result must therefore come out in that same order.
    std::stable_sort(expected.begin(), expected.end(),
                     [](const QString &a, const QString &b) { return GermanNameCompare(a, b) < 0; });
    TempDatabase db;
    auto &c = db.connection();
    c.Execute(QStringLiteral("CREATE TABLE Namen (n TEXT)"));
    // The empty QString is inserted too, so the collation must place it exactly where
    // GermanNameCompare puts it.
    for (const QString &n : names)
        c.Execute(QStringLiteral("INSERT INTO Namen VALUES (:n)"), {{QStringLiteral(":n"), n}});
    QStringList sorted;
    SqlStatement stmt(c.handle(), QStringLiteral("SELECT n FROM Namen ORDER BY n COLLATE DE"));
    while (stmt.step())
        sorted << stmt.value(0).toString();
    EXPECT_EQ(sorted, expected);
}

namespace {
QString journalModeOf(const QString &file)
{
    TADOModConnection c;
    OpenDatabaseFile(c, file);
    return c.ScalarValue(QStringLiteral("PRAGMA journal_mode")).toString();
}
} // namespace

// The working connection commits into a log that reaches the disk at SyncCommitted; a program that dies
// before leaves the log beside the file, and the next opening finds every commit.
TEST(Connection, writeAheadLogKeepsEveryCommitAndLeavesAnOrdinaryFile)
{
    TempDatabase db;
    const QString file = db.fileName();
    db.connection().Close();
    TADOModConnection c;
    c.setDatenbankName(file);
    c.setPWD(DatabasePassword());
    c.setExclusive(true);
    // Write-ahead logging is set before Open, so it takes effect on this opening.
    c.setWriteAheadLog(true);
    c.Open();
    EXPECT_EQ(c.ScalarValue(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    EXPECT_EQ(c.ScalarValue(QStringLiteral("PRAGMA synchronous")).toInt(), 2) << "every commit synced in the log";
    EXPECT_FALSE(c.hasUnsyncedCommits());
    c.Execute(QStringLiteral("insert into Betriebe (Betriebsname) values ('Hof Log')"));
    EXPECT_TRUE(c.hasUnsyncedCommits());
    // With exclusive locking, SQLite keeps the write-ahead log's index in memory instead of a
    // "-shm" file.
    EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral("-shm"))) << "the log's index stays in memory";

    // The files as a killed program leaves them.
    const QString crashed = db.dir() + QStringLiteral("/abgestuerzt.mdb");
    // The file and its "-wal" log are copied as they stand, before any sync, which is the state a
    // killed program leaves.
    ASSERT_TRUE(QFile::copy(file, crashed));
    ASSERT_TRUE(QFile::copy(file + QStringLiteral("-wal"), crashed + QStringLiteral("-wal")));
    {
        TADOModConnection after;
        OpenDatabaseFile(after, crashed);
        EXPECT_EQ(
            after.ScalarValue(QStringLiteral("select count(*) from Betriebe where Betriebsname = 'Hof Log'")).toInt(),
            1);
    }

    // After SyncCommitted no commits are counted as unsynced.
    c.SyncCommitted();
    EXPECT_FALSE(c.hasUnsyncedCommits());
    const QString backup = db.dir() + QStringLiteral("/backup.01");
    BackupDatabase(c, backup);
    c.Close();
    // Close removes the log, and both the file and a backup taken from the logging connection read
    // back in "delete" journal mode.
    EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral("-wal")));
    for (const QString &f : {file, backup}) {
        EXPECT_EQ(journalModeOf(f), QStringLiteral("delete")) << f.toStdString();
        TADOModConnection check;
        OpenDatabaseFile(check, f);
        EXPECT_EQ(
            check.ScalarValue(QStringLiteral("select count(*) from Betriebe where Betriebsname = 'Hof Log'")).toInt(),
            1);
    }
}

// A statement text used again gets its prepared statement back, without the values bound last time;
// closing lets go of the file although statements were kept.
TEST(Connection, preparedStatementsAreReusedWithFreshBindings)
{
    TempDatabase db;
    auto &c = db.connection();
    const QString insert = QStringLiteral("insert into Betriebe (Betriebsname, SitzOrt) values (:n, :o)");
    c.Execute(insert, {{QStringLiteral(":n"), QStringLiteral("Hof 1")}, {QStringLiteral(":o"), QStringLiteral("Au")}});
    // The second call binds only ':n'. ':o' must come out NULL rather than the "Au" bound last
    // time, and the count below shows this.
    c.Execute(insert, {{QStringLiteral(":n"), QStringLiteral("Hof 2")}});
    const QString count = QStringLiteral("select count(*) from Betriebe where SitzOrt is null and Betriebsname = :n");
    EXPECT_EQ(c.ScalarValue(count, {{QStringLiteral(":n"), QStringLiteral("Hof 2")}}).toInt(), 1);
    EXPECT_EQ(c.ScalarValue(count, {{QStringLiteral(":n"), QStringLiteral("Hof 1")}}).toInt(), 0);
    {
        // The same text twice at once: the second one is prepared on its own.
        SqlStatement outer(c.handle(), QStringLiteral("select Betriebsname from Betriebe order by ID"));
        ASSERT_TRUE(outer.step());
        // Running the same text while the first statement is still stepping must give a second,
        // separately prepared statement.
        SqlStatement inner(c.handle(), QStringLiteral("select Betriebsname from Betriebe order by ID"));
        ASSERT_TRUE(inner.step());
        EXPECT_EQ(outer.value(0), inner.value(0));
    }
    // A schema change reaches the kept statements.
    c.Execute(QStringLiteral("alter table Betriebe add column Merkmal INTEGER DEFAULT 7"));
    // The kept statement sees the new column and its default of 7 for existing rows.
    EXPECT_EQ(c.ScalarValue(QStringLiteral("select max(Merkmal) from Betriebe")).toInt(), 7);
    c.Close();
    TADOModConnection again; // a half-closed connection would still hold its lock
    again.setDatenbankName(db.fileName());
    again.setPWD(DatabasePassword());
    again.setExclusive(true);
    // Opening exclusively again succeeds only if Close released the file, even though statements
    // had been kept.
    EXPECT_NO_THROW(again.Open());
}
