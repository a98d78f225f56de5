// The database file under faults: processes killed at random points of every operation that
// writes database files, full disks, wrong passwords, flipped bytes and two programs at once.
#include "FaultInjection.h"
#include "PreviousGeneration.h"
#include "ScriptedDialogs.h"
#include "TempDatabase.h"
#include "controls/sheet/SheetCells.h"
#include "controls/sheet/SheetFiles.h"
#include "output/CsvExportSheet.h"
#include "output/ExportSheet.h"
#include "output/TPDFDruckausgabe.h"
#include "output/WorkbookExportSheet.h"
#include "records/RecordExports.h"
#include "setup/DatabaseSetup.h"
#include "shell/BackupSet.h"
#include "shell/FarmListReport.h"
#include "shell/Shutdown.h"
#include "shell/Startup.h"
#include "store/DatabaseFile.h"
#include "store/DatabaseSettings.h"
#include "store/TADOModConnection.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The full check of the file, then the answer of each query; one connection, since every opening of
// an encrypted file derives its key anew.
QStringList inspect(const QString &file, const QStringList &queries)
{
    const QString problem = CheckDatabaseFile(file, true);
    if (!problem.isEmpty())
        return {problem};
    QStringList answers{QStringLiteral("ok")};
    TADOModConnection c;
    OpenDatabaseFile(c, file);
    for (const QString &q : queries)
        answers << c.ScalarValue(q).toString();
    return answers;
}

// Every file below the folder, relative, sorted.
QStringList allFiles(const QString &root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    files.sort();
    return files;
}

// Files that may stay in a program folder after a start: the databases, the backups, the protocol.
QStringList strayFiles(const QString &root)
{
    static const QRegularExpression allowed(
        QStringLiteral("^(Nivaro2021\\.mdb|Nivaro\\.mdb|Fehler\\.txt|SIC/Nivaro2021\\.(0[1-9]|1[01]))$"));
    QStringList stray;
    for (const QString &f : allFiles(root))
        if (!allowed.match(f).hasMatch())
            stray << f;
    return stray;
}

void copyFolder(const QString &from, const QString &to)
{
    for (const QString &f : allFiles(from)) {
        QDir().mkpath(QFileInfo(QDir(to).filePath(f)).path());
        QFile::copy(QDir(from).filePath(f), QDir(to).filePath(f));
    }
    QDir().mkpath(QDir(to).filePath(QStringLiteral("SIC")));
}

// Runs work in a child process under fault injection. With killAt 0 it only counts the points and
// answers their number; otherwise it answers -1 when the child was killed, the points when it ended.
long inChild(const std::function<void()> &work, long killAt)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -2;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        ::close(fds[0]);
        ScriptedDialogsGuard dialogs;
        FaultInjection::Install();
        FaultInjection::Reset();
        FaultInjection::KillAt(killAt);
        try {
            work();
        } catch (...) {
        }
        const long points = FaultInjection::Points();
        if (::write(fds[1], &points, sizeof points) != sizeof points)
            _exit(2);
        _exit(0);
    }
    ::close(fds[1]);
    long points = -2;
    const bool got = ::read(fds[0], &points, sizeof points) == sizeof points;
    ::close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        return -1;
    return got ? points : -2;
}

bool startProgram(const ProgramFolder &folder, QStringList *messages = nullptr)
{
    ScriptedDialogsGuard dialogs;
    TADOModConnection c;
    StartupSequence startup(folder, c, {nullptr, [](TADOModConnection &con) { AcceptDisclaimer(con); }});
    const bool ok = startup.Run();
    StampAndClose(c, 2, 2024);
    if (messages)
        *messages = dialogs->texts();
    return ok;
}

void addFarm(const QString &file, const QString &name)
{
    TADOModConnection c;
    OpenDatabaseFile(c, file);
    c.Execute(QStringLiteral("insert into Betriebe (Betriebsname) values (:n)"), {{QStringLiteral(":n"), name}});
}

// A program folder with a database (farm "Hof", year 2024, closed properly) and count backups, each
// holding one more farm than the one before.
void makeCurrentFolder(const ProgramFolder &folder, int backups, int subVersion = 6)
{
    QFile::copy(NewDatabaseTemplateFile(), folder.database());
    {
        TADOModConnection c;
        OpenDatabaseFile(c, folder.database());
        c.Execute(QStringLiteral("insert into Betriebe (ID, Betriebsname) values (2, 'Hof')"));
        c.Execute(QStringLiteral("insert into DuengeJahr (BetriebsNr, Duengejahr) values (2, 2024)"));
        c.Execute(
            QStringLiteral("insert into Schlag (BetriebsNr, Jahr, Parzelle, SchlagName) values (2, 2024, 1, 'Acker')"));
        c.Execute(
            QStringLiteral("update Merk set Geoeffnet = '2026-01-01 08:00:00', Geschlossen = '2026-01-01 09:00:00', "
                           "VersionUnterNummer = %1")
                .arg(subVersion));
    }
    QDir().mkpath(folder.sicFolder());
    for (int n = backups; n >= 1; --n) {
        QFile::copy(folder.database(), folder.backup(n));
        addFarm(folder.backup(n), QStringLiteral("Sicherung %1").arg(n));
    }
}

void makePreviousGenerationFolder(const ProgramFolder &folder)
{
    TADOModConnection old;
    CreatePreviousGenerationFile(old, folder.previousDatabase());
    old.Execute(QStringLiteral("insert into Betriebe (ID, Betriebsname, Bundesland) values (2, 'Altbetrieb', 15)"));
    old.Execute(QStringLiteral("insert into DuengeJahr (BetriebsNr, Duengejahr) values (2, 2021)"));
    old.Execute(
        QStringLiteral("insert into Proben (BetriebsNr, Jahr, Parzelle, ID, Feldblock, SchlagName, Groesse, "
                       "HauptfruchtNummer, Kultur, Zwischenfrucht, ZwischenfruchtText, KulturGruppe) values "
                       "(2, 2021, 5, 100, 'DEBBLI1234567890', 'Am Weg', 4.5, 224101, 'Winterweizen A, B', 14, '', 1)"));
}

std::map<int, QByteArray> backupHashes(const ProgramFolder &folder)
{
    std::map<int, QByteArray> hashes;
    for (int n = 1; n <= 11; ++n)
        if (QFileInfo::exists(folder.backup(n)))
            hashes[n] = FileHash(folder.backup(n));
    return hashes;
}

// Folders of the kill runs: in memory where possible. A killed process loses nothing that the
// kernel holds, so the disk adds only time.
QString scratchTemplate()
{
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    if (shm.isDir() && shm.isWritable())
        return QStringLiteral("/dev/shm/nivaro-fault-XXXXXX");
    return QDir::tempPath() + QStringLiteral("/nivaro-fault-XXXXXX");
}

// Every opening of an encrypted file derives its key (SQLCipher: PBKDF2 with 256 000 rounds), which
// would take most of the time of several hundred starts. The files of this test are made and opened
// only by this process and its children, so they may all use fewer rounds.
void FastKeyDerivation()
{
    sqlite3 *db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db, "PRAGMA cipher_default_kdf_iter = 4000", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}
// Before any file of this test binary is made.
const bool kFastKeys = (FastKeyDerivation(), true);

struct Operation
{
    const char *name;
    int kills;
    std::function<void(const ProgramFolder &)> prepare;
    std::function<void(const ProgramFolder &)> run;
    // The committed content that must survive: a query on the live database and its answer.
    QString query;
    QString expected;
    // A backup operation drops the oldest of eleven copies by design.
    bool rotates = false;
};

} // namespace

// At least 100 kills over creation, upgrade, take-over, backup and compaction, at points drawn with a
// fixed seed (NIVARO_FAULT_SEED overrides it). After every kill the program starts again; the live
// file must open and pass the integrity check, the committed rows must be there, no backup may be
// lost and no working file may stay behind.
TEST(DatabaseFaults, killedAtRandomPointsLosesNothing)
{
    const unsigned seed = qEnvironmentVariableIsSet("NIVARO_FAULT_SEED")
                              ? unsigned(qEnvironmentVariableIntValue("NIVARO_FAULT_SEED"))
                              : 20261213u;
    std::mt19937 random(seed);
    NewDatabaseTemplateFile(); // built once, outside the children

    const std::vector<Operation> operations = {
        {"Anlegen", 12,
         [](const ProgramFolder &f) {
             QDir().mkpath(f.sicFolder());
             QFile::copy(NewDatabaseTemplateFile(), f.backup(1));
         },
         [](const ProgramFolder &f) {
             TADOModConnection c;
             StartupSequence(f, c).PrepareDatabase();
         },
         QStringLiteral("select group_concat(Betriebsname) from Betriebe"), QStringLiteral("Nullbetrieb")},
        {"Aktualisieren", 12, [](const ProgramFolder &f) { makeCurrentFolder(f, 3, 3); },
         [](const ProgramFolder &f) {
             TADOModConnection c;
             StartupSequence(f, c).PrepareDatabase();
         },
         QStringLiteral("select Betriebsname || '/' || (select count(*) from Schlag where SchlagName = 'Acker') "
                        "from Betriebe where ID = 2"),
         QStringLiteral("Hof/1")},
        {"Übernahme", 12, [](const ProgramFolder &f) { makePreviousGenerationFolder(f); },
         [](const ProgramFolder &f) {
             TADOModConnection c;
             StartupSequence(f, c).PrepareDatabase();
         },
         QStringLiteral(
             "select Betriebsname || '/' || (select count(*) from Anbau where ID = 100) from Betriebe where ID = 2"),
         QStringLiteral("Altbetrieb/1")},
        {"Sicherung", 34, [](const ProgramFolder &f) { makeCurrentFolder(f, 11); },
         [](const ProgramFolder &f) { RotateBackups(f); },
         QStringLiteral("select Betriebsname || '/' || (select count(*) from Schlag where SchlagName = 'Acker') "
                        "from Betriebe where ID = 2"),
         QStringLiteral("Hof/1"), true},
        {"Komprimieren", 34, [](const ProgramFolder &f) { makeCurrentFolder(f, 2); },
         [](const ProgramFolder &f) { CompactDatabase(f.database()); },
         QStringLiteral("select Betriebsname || '/' || (select count(*) from Schlag where SchlagName = 'Acker') "
                        "from Betriebe where ID = 2"),
         QStringLiteral("Hof/1")},
        // A file with the old 1 KB pages moves to 4 KB pages when it is compacted.
        {"Seitengroesse", 12,
         [](const ProgramFolder &f) {
             makeCurrentFolder(f, 2);
             MoveToOldPageSize(f.database());
         },
         [](const ProgramFolder &f) { CompactDatabase(f.database()); },
         QStringLiteral("select Betriebsname || '/' || (select count(*) from Schlag where SchlagName = 'Acker') "
                        "from Betriebe where ID = 2"),
         QStringLiteral("Hof/1")},
    };

    int totalKills = 0;
    std::printf("Fehlerinjektion, Startwert %u\n", seed);
    for (const Operation &op : operations) {
        QElapsedTimer timer;
        timer.start();
        QTemporaryDir base(scratchTemplate());
        ProgramFolder baseFolder{base.path()};
        op.prepare(baseFolder);
        const std::map<int, QByteArray> before = backupHashes(baseFolder);
        const QByteArray previousHash = FileHash(baseFolder.previousDatabase());

        // How many points the operation passes when nothing goes wrong.
        long points = 0;
        {
            QTemporaryDir dir(scratchTemplate());
            copyFolder(base.path(), dir.path());
            points = inChild([&] { op.run(ProgramFolder{dir.path()}); }, 0);
        }
        ASSERT_GT(points, 0) << op.name;

        int kills = 0, untouched = 0, completed = 0, tail = 0;
        qint64 tChild = 0, tCheck = 0, tStart = 0;
        for (int k = 0; k < op.kills; ++k) {
            // The last four points (check, sync, rename, folder entry) always; then half of the kills
            // anywhere and half into the last 25 points, where files are replaced.
            long killAt = points - k;
            const bool late = k < 4 || k % 2 == 1;
            if (k >= 4)
                killAt = std::uniform_int_distribution<long>(late ? std::max(1L, points - 24) : 1, points)(random);
            tail += late ? 1 : 0;
            QTemporaryDir dir(scratchTemplate());
            ProgramFolder folder{dir.path()};
            copyFolder(base.path(), dir.path());
            auto snapshot = [&folder] {
                QByteArray all = FileHash(folder.database());
                for (const auto &[n, hash] : backupHashes(folder))
                    all += QByteArray::number(n) + hash;
                return all;
            };
            const QByteArray liveBefore = snapshot();
            QElapsedTimer phase;
            phase.start();
            const long result = inChild([&] { op.run(folder); }, killAt);
            tChild += phase.restart();
            ASSERT_EQ(result, -1) << op.name << " point " << killAt << " of " << points;
            ++kills;
            const QByteArray liveAfterKill = snapshot();
            if (liveAfterKill == liveBefore)
                ++untouched;
            else
                ++completed;
            // Between the kill and the next start: the database under its name is either the old or a complete one.
            if (QFileInfo::exists(folder.database())) {
                EXPECT_EQ(CheckDatabaseFile(folder.database(), true), QString()) << op.name << " point " << killAt;
            }

            tCheck += phase.restart();
            QStringList messages;
            const bool restarted = startProgram(folder, &messages);
            tStart += phase.restart();
            EXPECT_TRUE(restarted) << op.name << " point " << killAt << ": "
                                   << messages.join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(inspect(folder.database(),
                              {op.query, QStringLiteral("select VersionNummer * 10 + VersionUnterNummer from Merk")}),
                      (QStringList{QStringLiteral("ok"), op.expected, QStringLiteral("66")}))
                << op.name << " point " << killAt;
            EXPECT_EQ(strayFiles(dir.path()), QStringList()) << op.name << " point " << killAt;
            if (!previousHash.isEmpty()) {
                EXPECT_EQ(FileHash(folder.previousDatabase()), previousHash) << op.name;
            }
            // Every backup is still there, under its number or one higher; only the oldest of eleven may go.
            QSet<QByteArray> present;
            for (const auto &[n, hash] : backupHashes(folder))
                present.insert(hash);
            for (const auto &[n, hash] : before) {
                if (op.rotates && n == 11)
                    continue;
                EXPECT_TRUE(present.contains(hash)) << op.name << " point " << killAt << ": backup " << n << " lost";
            }
        }
        totalKills += kills;
        std::printf("%-13s %3ld Punkte, %2d Abbrüche (%2d in den letzten Schritten): Dateien danach %2d x wie "
                    "vorher, %2d x geändert (%.1f s: Abbruch %.1f, Prüfung %.1f, Neustart %.1f)\n",
                    op.name, points, kills, tail, untouched, completed, timer.elapsed() / 1000.0, tChild / 1000.0,
                    tCheck / 1000.0, tStart / 1000.0);
    }
    std::printf("Abbrüche insgesamt: %d\n", totalKills);
    std::fflush(stdout);
    EXPECT_GE(totalKills, 100);
}

namespace {
// The folder of a database with three backups; answers the hashes of the backups.
std::map<int, QByteArray> folderWithBackups(const ProgramFolder &folder)
{
    makeCurrentFolder(folder, 3);
    return backupHashes(folder);
}

void expectFullDiskChangesNothing(const ProgramFolder &folder, const std::map<int, QByteArray> &backups,
                                  const QByteArray &live)
{
    const QString backup = RotateBackups(folder);
    EXPECT_TRUE(backup.contains(QStringLiteral("Der Datenträger ist voll"))) << backup.toStdString();
    EXPECT_TRUE(backup.contains(QStringLiteral("die bisherigen Sicherungen sind unverändert"))) << backup.toStdString();
    EXPECT_EQ(backupHashes(folder), backups);

    ScriptedDialogsGuard dialogs;
    EXPECT_FALSE(CompactDatabase(folder.database()));
    ASSERT_EQ(dialogs->shown().size(), 1u);
    EXPECT_TRUE(dialogs->texts()[0].contains(QStringLiteral("Der Datenträger ist voll")))
        << dialogs->texts()[0].toStdString();
    EXPECT_EQ(FileHash(folder.database()), live);
    EXPECT_EQ(strayFiles(folder.path), QStringList());
}
} // namespace

// A disk that fills up during a backup or a compaction: the backup set and the database stay as they
// were and the message names the cause. Writes fail by injection below the engine.
TEST(DatabaseFaults, fullDiskByInjectedWriteErrorChangesNothing)
{
    QTemporaryDir dir(scratchTemplate());
    ProgramFolder folder{dir.path()};
    const std::map<int, QByteArray> backups = folderWithBackups(folder);
    const QByteArray live = FileHash(folder.database());
    FaultInjection::Install();
    FaultInjection::Reset();
    FaultInjection::FailWritesAfter(64 * 1024);
    expectFullDiskChangesNothing(folder, backups, live);
    FaultInjection::Reset();

    // An upgrade at start-up on a full disk ends the program and keeps the file as it was.
    {
        TADOModConnection c;
        OpenDatabaseFile(c, folder.database());
        c.Execute(QStringLiteral("update Merk set VersionUnterNummer = 3"));
    }
    const QByteArray older = FileHash(folder.database());
    FaultInjection::FailWritesAfter(64 * 1024);
    QStringList messages;
    EXPECT_FALSE(startProgram(folder, &messages));
    FaultInjection::Reset();
    EXPECT_TRUE(messages.join(QLatin1Char('\n')).contains(QStringLiteral("Der Datenträger ist voll")))
        << messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(FileHash(folder.database()), older);
    EXPECT_EQ(strayFiles(folder.path), QStringList());
}

// The same on a real small file system, where the machine allows mounting one.
TEST(DatabaseFaults, fullDiskOnASmallFileSystemChangesNothing)
{
    QTemporaryDir mountPoint;
    const QByteArray path = QFile::encodeName(mountPoint.path());
    if (::mount("tmpfs", path.constData(), "tmpfs", 0, "size=1200k") != 0)
        GTEST_SKIP() << "no small file system can be mounted here; the injected write error covers the case";
    struct Unmount
    {
        QByteArray path;
        ~Unmount() { ::umount2(path.constData(), MNT_DETACH); }
    } unmount{path};
    ProgramFolder folder{mountPoint.path()};
    QFile::copy(NewDatabaseTemplateFile(), folder.database());
    addFarm(folder.database(), QStringLiteral("Hof"));
    QDir().mkpath(folder.sicFolder());
    QFile::copy(folder.database(), folder.backup(1));
    // Fill the rest of the file system so that no further copy fits.
    {
        QFile filler(mountPoint.filePath(QStringLiteral("Fueller")));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const qint64 room = 1200 * 1024 - 2 * QFileInfo(folder.database()).size() - 200 * 1024;
        if (room > 0)
            filler.write(QByteArray(int(room), 'f'));
    }
    const std::map<int, QByteArray> backups = backupHashes(folder);
    const QByteArray live = FileHash(folder.database());
    const QString backup = RotateBackups(folder);
    EXPECT_TRUE(backup.contains(QStringLiteral("Der Datenträger ist voll"))) << backup.toStdString();
    EXPECT_EQ(backupHashes(folder), backups);
    EXPECT_EQ(FileHash(folder.database()), live);
    QFile::remove(mountPoint.filePath(QStringLiteral("Fueller")));
    EXPECT_EQ(strayFiles(folder.path), QStringList());
}

// Two programs started at once in an empty folder: one creates the database, the other waits for it
// or is refused with the usual message; the result is one sound database.
TEST(DatabaseFaults, twoProgramsCreatingAtOnceLeaveOneSoundDatabase)
{
    QTemporaryDir dir(scratchTemplate());
    ProgramFolder folder{dir.path()};
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::fflush(nullptr);
    pid_t children[2];
    for (int i = 0; i < 2; ++i) {
        children[i] = fork();
        if (children[i] == 0) {
            ::close(go[1]);
            char c;
            if (::read(go[0], &c, 1) != 0)
                _exit(9);
            QStringList messages;
            const bool ok = startProgram(folder, &messages);
            QFile f(dir.filePath(QStringLiteral("ergebnis-%1.txt").arg(i)));
            if (f.open(QIODevice::WriteOnly))
                f.write(messages.join(QLatin1Char('\n')).toUtf8());
            f.close();
            _exit(ok ? 0 : 1);
        }
    }
    ::close(go[0]);
    ::close(go[1]); // both start now
    int started = 0;
    for (int i = 0; i < 2; ++i) {
        int status = 0;
        waitpid(children[i], &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        QFile f(dir.filePath(QStringLiteral("ergebnis-%1.txt").arg(i)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString messages = QString::fromUtf8(f.readAll());
        f.close();
        f.remove();
        if (WEXITSTATUS(status) == 0)
            ++started;
        else
            EXPECT_TRUE(messages.contains(QStringLiteral("bereits von einem anderen Programm geöffnet")))
                << messages.toStdString();
    }
    EXPECT_GE(started, 1);
    EXPECT_EQ(
        inspect(folder.database(),
                {QStringLiteral("select count(*) from Betriebe"),
                 QStringLiteral("select count(*) || '/' || max(VersionNummer * 10 + VersionUnterNummer) from Merk")}),
        (QStringList{QStringLiteral("ok"), QStringLiteral("1"), QStringLiteral("1/66")}));
    EXPECT_EQ(strayFiles(dir.path()), QStringList());
}

// A program killed with committed changes only in its log: neither restoring a backup (which keeps
// the file aside) nor moving the file away for one start may lose them.
TEST(DatabaseFaults, committedChangesInALogSurviveRestoreAndAFileMovedAway)
{
    // Earlier tests leave the counting file layer as the default; it offers no shared memory, which
    // an ordinary opening of a file with a log needs. This test runs on the plain layer.
    struct PlainFileLayer
    {
        sqlite3_vfs *before = sqlite3_vfs_find(nullptr);
        PlainFileLayer() { sqlite3_vfs_register(sqlite3_vfs_find("unix"), 1); }
        ~PlainFileLayer() { sqlite3_vfs_register(before, 1); }
    } plain;
    const QString query = QStringLiteral("select count(*) from Betriebe where Betriebsname = 'Nach dem Absturz'");
    for (const bool restore : {true, false}) {
        QTemporaryDir dir(scratchTemplate());
        ProgramFolder folder{dir.path()};
        makeCurrentFolder(folder, 2);
        const long killed = inChild(
            [&] {
                TADOModConnection c;
                c.setDatenbankName(folder.database());
                c.setPWD(DatabasePassword());
                c.setExclusive(true);
                c.setWriteAheadLog(true);
                c.Open();
                c.Execute(QStringLiteral("insert into Betriebe (Betriebsname) values ('Nach dem Absturz')"));
                raise(SIGKILL);
            },
            0);
        ASSERT_EQ(killed, -1);
        ASSERT_TRUE(LogHoldsChanges(folder.database() + QStringLiteral("-wal")));
        QStringList messages;
        if (restore) {
            QString aside;
            RestoreBackup(folder, 1, &aside);
            EXPECT_FALSE(QFileInfo::exists(aside + QStringLiteral("-wal"))) << "the copy kept aside stands on its own";
            // The user puts his file back under the program's name.
            ASSERT_TRUE(QFile::remove(folder.database()));
            ASSERT_TRUE(QFile::rename(aside, folder.database()));
            EXPECT_TRUE(startProgram(folder, &messages)) << messages.join(QLatin1Char('\n')).toStdString();
        } else {
            const QString away = dir.filePath(QStringLiteral("woanders.mdb"));
            ASSERT_TRUE(QFile::rename(folder.database(), away));
            EXPECT_TRUE(startProgram(folder, &messages));
            const QStringList kept =
                QDir(folder.path).entryList({QStringLiteral("Nivaro2021.mdb-wal.ohne-Datenbank-*")});
            ASSERT_EQ(kept.size(), 1) << allFiles(folder.path).join(QLatin1Char(' ')).toStdString();
            EXPECT_TRUE(messages.join(QLatin1Char('\n')).contains(kept.first()))
                << messages.join(QLatin1Char('\n')).toStdString();
            // Back as the message says: the file and its log under their names.
            ASSERT_TRUE(QFile::remove(folder.database()));
            ASSERT_TRUE(QFile::rename(away, folder.database()));
            ASSERT_TRUE(
                QFile::rename(QDir(folder.path).filePath(kept.first()), folder.database() + QStringLiteral("-wal")));
            EXPECT_TRUE(startProgram(folder));
        }
        EXPECT_EQ(inspect(folder.database(), {query}), (QStringList{QStringLiteral("ok"), QStringLiteral("1")}))
            << (restore ? "restore" : "moved away");
        EXPECT_EQ(strayFiles(folder.path), QStringList()) << (restore ? "restore" : "moved away");
    }
}

// Every kind of file the program writes, killed at every file step: the earlier file under the name
// stays byte for byte until the new one is complete; a working file stays only when the kill fell
// between naming it and renaming it, and the next write of that file removes it.
TEST(DatabaseFaults, killedExportsKeepTheEarlierFile)
{
    QTemporaryDir dir(scratchTemplate());
    ProgramFolder folder{dir.path()};
    makeCurrentFolder(folder, 0);
    auto open = [&folder](TADOModConnection &c) { OpenDatabaseFile(c, folder.database()); };
    struct Export
    {
        const char *kind;
        QString file;
        std::function<void()> write;
    };
    const std::vector<Export> exports = {
        {"Arbeitsmappe", dir.filePath(QStringLiteral("liste.xlsx")),
         [&] {
             const QString file = dir.filePath(QStringLiteral("liste.xlsx"));
             WorkbookExportSheet sheet;
             if (sheet.Open(TemplateWorkbook(folder.path, QStringLiteral("ListeDuengung"), file), file)) {
                 sheet.Text(1, 1, QStringLiteral("Hof"));
                 sheet.Finish(false);
             }
         }},
        {"PDF", dir.filePath(QStringLiteral("liste.pdf")),
         [&] {
             TADOModConnection c;
             open(c);
             TPDFDruckausgabe report(1);
             FarmListReport::Draw(c, report, folder.path, QDate(2026, 12, 13));
             report.SavePdf(dir.filePath(QStringLiteral("liste.pdf")));
         }},
        {"CSV", dir.filePath(QStringLiteral("liste.csv")),
         [&] {
             CsvExportSheet sheet;
             sheet.Text(1, 1, QStringLiteral("Hof"));
             sheet.Number(2, 1, 1.5);
             sheet.Save(dir.filePath(QStringLiteral("liste.csv")));
         }},
        {"TXT", QString(),
         [&] {
             TADOModConnection c;
             open(c);
             RecordExports::WriteApplicationsFile(c, 2, 2024, folder.path);
         }},
        {"Blatt", dir.filePath(QStringLiteral("blatt.txt")),
         [&] {
             SheetCells cells;
             cells.WriteCell(1, 1, QStringLiteral("Hof"));
             SaveSheetTextFile(cells, dir.filePath(QStringLiteral("blatt.txt")));
         }},
    };
    const QByteArray earlier = "die frühere Datei\r\n";
    int totalKills = 0;
    for (const Export &e : exports) {
        const QStringList filesBefore = allFiles(dir.path());
        ASSERT_GE(inChild(e.write, 0), 0) << e.kind;
        QStringList made = allFiles(dir.path());
        for (const QString &f : filesBefore)
            made.removeAll(f);
        ASSERT_EQ(made.size(), 1) << e.kind << ": " << made.join(QLatin1Char(' ')).toStdString();
        const QString file = dir.filePath(made.first());
        ASSERT_TRUE(e.file.isEmpty() || file == e.file) << e.kind;
        const QByteArray complete = FileHash(file);
        const QStringList expected = allFiles(dir.path());
        auto putEarlier = [&] {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(earlier);
        };
        putEarlier();
        const long points = inChild(e.write, 0);
        ASSERT_GT(points, 0) << e.kind;
        int kept = 0, replaced = 0, working = 0;
        for (long k = 1; k <= points; ++k) {
            putEarlier();
            ASSERT_EQ(inChild(e.write, k), -1) << e.kind << " point " << k;
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << e.kind << " point " << k;
            const QByteArray now = f.readAll();
            if (now == earlier)
                ++kept;
            else
                ++replaced;
            // The replacement is complete: the kill came after the rename.
            if (now != earlier && e.file.endsWith(QLatin1String(".pdf"))) {
                EXPECT_TRUE(now.startsWith("%PDF") && now.trimmed().endsWith("%%EOF")) << e.kind;
            } else if (now != earlier && !e.file.endsWith(QLatin1String(".xlsx"))) {
                EXPECT_EQ(QCryptographicHash::hash(now, QCryptographicHash::Sha256), complete) << e.kind;
            }
            QStringList stray = allFiles(dir.path());
            for (const QString &f : expected)
                stray.removeAll(f);
            static const QRegularExpression workingName(QStringLiteral("^\\..+\\.\\d+-\\d+\\.neu$"));
            for (const QString &s : stray) {
                EXPECT_TRUE(workingName.match(s).hasMatch()) << e.kind << " point " << k << ": " << s.toStdString();
                ++working;
            }
        }
        // The next write removes the working file of a killed run.
        ASSERT_GE(inChild(e.write, 0), 0);
        EXPECT_EQ(allFiles(dir.path()), expected) << e.kind;
        totalKills += int(points);
        std::printf("%-13s %2ld Abbrüche: frühere Datei %2d x unverändert, %2d x durch die vollständige neue ersetzt, "
                    "%d x eine Arbeitsdatei liegen geblieben\n",
                    e.kind, points, kept, replaced, working);
    }
    std::printf("Abbrüche beim Schreiben insgesamt: %d\n", totalKills);
    std::fflush(stdout);
}
