#include "store/DatabaseFile.h"

#include "store/DatabaseError.h"
#include "store/DatabaseSettings.h"
#include "store/Dialogs.h"
#include "store/FolderLock.h"
#include "store/SqlStatement.h"
#include "store/TADOModConnection.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::function<bool(const char *)> &fileStepHook()
{
    static std::function<bool(const char *)> hook;
    return hook;
}

// false: the hook makes this step fail.
bool fileStep(const char *step)
{
    if (fileStepHook() && !fileStepHook()(step)) {
        errno = EIO;
        return false;
    }
    return true;
}

bool removeIfPresent(const QString &file)
{
    if (!QFileInfo::exists(file) && !QFileInfo(file).isSymLink())
        return true;
    if (!fileStep("entfernen"))
        return false;
    return ::unlink(QFile::encodeName(file).constData()) == 0 || errno == ENOENT;
}
} // namespace

void SetFileStepHook(std::function<bool(const char *step)> hook)
{
    fileStepHook() = std::move(hook);
}

bool PassFileStep(const char *step)
{
    return fileStep(step);
}

QString FileErrorText(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("Der Datenträger ist voll.");
    case EROFS:
        return QStringLiteral("Der Datenträger ist schreibgeschützt.");
    case EACCES:
    case EPERM:
        return QStringLiteral("Der Ordner ist schreibgeschützt.");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("Die Datei wird von einem anderen Programm verwendet.");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("Die Datei oder ihr Ordner wurde nicht gefunden.");
    case EISDIR:
        return QStringLiteral("Der Name gehört zu einem Ordner.");
    case ENAMETOOLONG:
        return QStringLiteral("Der Dateiname ist zu lang.");
    case EIO:
        return QStringLiteral("Der Datenträger meldet einen Lese- oder Schreibfehler.");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("Es sind zu viele Dateien geöffnet.");
    default:
        // The system's own text is English; its number identifies the cause.
        return QStringLiteral("Dateifehler Nr. %1.").arg(error);
    }
}

bool ReplaceFile(const QString &source, const QString &target)
{
    if (!fileStep("umbenennen"))
        return false;
    return std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0;
}

bool SyncToDisk(const QString &path)
{
    if (!fileStep("schreiben"))
        return false;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    errno = error;
    return ok;
}

bool DatabaseFileInUse(const QString &file)
{
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The engine's lock bytes start at 1 GiB (pending, reserved and shared range).
    struct flock probe = {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0x40000000;
    probe.l_len = 512;
    const bool inUse = ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    ::close(fd);
    return inUse;
}

QStringList DatabaseCompanions(const QString &file)
{
    return {file + QStringLiteral("-journal"), file + QStringLiteral("-wal"), file + QStringLiteral("-shm")};
}

bool RemoveDatabaseFile(const QString &file)
{
    bool ok = removeIfPresent(file);
    for (const QString &companion : DatabaseCompanions(file))
        ok = removeIfPresent(companion) && ok;
    return ok;
}

bool LogHoldsChanges(const QString &log)
{
    // The log starts with a header of 32 bytes; every frame after it carries a page.
    return QFileInfo(log).size() > 32;
}

bool CheckpointLog(const QString &file)
{
    const QString log = file + QStringLiteral("-wal");
    if (!QFileInfo::exists(log))
        return true;
    // Held exclusively from the first read, the log's index lives in memory (no shared-memory file);
    // returning to the plain journal writes the log into the file, syncs it and removes the log.
    // The page size of an encrypted file is only learnt by reading it: a wrong one fails on the first
    // page before anything is written.
    for (const int pageSize : {kPageSize, kOldPageSize}) {
        sqlite3 *db = nullptr;
        int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        if (rc == SQLITE_OK) {
            const QByteArray key = DatabasePassword().toUtf8();
            if (!key.isEmpty())
                rc = sqlite3_key(db, key.constData(), int(key.size()));
            if (rc == SQLITE_OK)
                rc = sqlite3_exec(db,
                                  QByteArray("PRAGMA cipher_page_size = " + QByteArray::number(pageSize) +
                                             "; PRAGMA locking_mode = EXCLUSIVE; PRAGMA journal_mode = DELETE;")
                                      .constData(),
                                  nullptr, nullptr, nullptr);
        }
        sqlite3_close_v2(db);
        if ((rc & 0xFF) != SQLITE_NOTADB)
            break;
    }
    return !QFileInfo::exists(log);
}

QString KeepOrphanLog(const QString &log)
{
    const QString stem = log + QStringLiteral(".ohne-Datenbank-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString kept = stem;
    for (int n = 2; QFileInfo::exists(kept); ++n)
        kept = stem + QStringLiteral("-%1").arg(n);
    if (!ReplaceFile(log, kept))
        return QString();
    SyncToDisk(QFileInfo(log).absolutePath());
    return kept;
}

QString KeptLogsText(const QStringList &kept)
{
    QStringList lines;
    for (const QString &k : kept)
        lines << QStringLiteral("\"%1\"").arg(QDir::toNativeSeparators(k));
    return QStringLiteral("Ein Änderungsprotokoll der Datenbank enthält noch gespeicherte Änderungen, aber die "
                          "zugehörige Datenbankdatei fehlt. Es wurde nicht gelöscht, sondern aufbewahrt unter:\n") +
           lines.join(QLatin1Char('\n')) +
           QStringLiteral("\nUm die Änderungen zurückzuholen, legen Sie die zugehörige Datenbankdatei wieder an ihren "
                          "Platz und das Protokoll unter seinem ursprünglichen Namen (ohne \".ohne-Datenbank-…\") "
                          "daneben, bevor Sie das Programm starten.");
}

QString WorkingFileName(const QString &target, const QString &suffix)
{
    static int counter = 0;
    const QFileInfo info(target);
    const QString name = info.path() + QLatin1Char('/') + info.completeBaseName() +
                         QStringLiteral(".%1-%2").arg(QCoreApplication::applicationPid()).arg(++counter) + suffix;
    RemoveDatabaseFile(name);
    return name;
}

QString CheckOpenDatabase(TADOModConnection &c, bool full)
{
    // Pages the connection holds in memory go first, so that the check reads the file as it is stored.
    sqlite3_db_release_memory(c.handle());
    SqlStatement check(c.handle(),
                       full ? QStringLiteral("PRAGMA integrity_check") : QStringLiteral("PRAGMA quick_check"));
    QStringList problems;
    while (check.step() && problems.size() < 3)
        problems << check.value(0).toString();
    return problems == QStringList{QStringLiteral("ok")} ? QString() : problems.join(QStringLiteral("; "));
}

QString CheckDatabaseFile(const QString &file, bool full)
{
    try {
        TADOModConnection c;
        c.setDatenbankName(file);
        c.setPWD(DatabasePassword());
        c.Open();
        const QString problems = CheckOpenDatabase(c, full);
        if (problems.isEmpty())
            return QString();
        return QStringLiteral("Die Datenbankdatei \"%1\" ist beschädigt (%2).").arg(file, problems);
    } catch (const EDatabaseError &e) {
        return e.message();
    }
}

void CreateDatabaseFile(const QString &fileName)
{
    if (QFileInfo::exists(fileName) && !QFile::remove(fileName))
        throw EDatabaseError(QStringLiteral("Die Datei \"%1\" kann nicht ersetzt werden.").arg(fileName));
    TADOModConnection c;
    c.setDatenbankName(fileName);
    c.setPWD(DatabasePassword());
    c.OpenNew();
    c.Close();
}

namespace {
// A working copy that cannot be finished or moved goes, and the cause is thrown.
[[noreturn]] void dropWorkingCopy(const QString &workingCopy, const QString &text)
{
    RemoveDatabaseFile(workingCopy);
    throw EDatabaseError(text);
}
} // namespace

void FinishWorkingCopy(const QString &workingCopy, bool checked)
{
    const QString problem = checked ? QString() : CheckDatabaseFile(workingCopy, true);
    if (!problem.isEmpty())
        dropWorkingCopy(workingCopy, QStringLiteral("Die neue Datei hat die Prüfung nicht bestanden: %1").arg(problem));
    if (!SyncToDisk(workingCopy))
        dropWorkingCopy(workingCopy, QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden: %2")
                                         .arg(workingCopy, FileErrorText(errno)));
}

void InstallWorkingCopy(const QString &workingCopy, const QString &target, bool checked)
{
    FinishWorkingCopy(workingCopy, checked);
    // A journal of the replaced file would be rolled into the new one when it is next opened. A log
    // with changes that no other name keeps is kept aside rather than removed.
    for (const QString &companion : DatabaseCompanions(target)) {
        struct stat st = {};
        if (companion.endsWith(QLatin1String("-wal")) && LogHoldsChanges(companion) &&
            ::stat(QFile::encodeName(companion).constData(), &st) == 0 && st.st_nlink == 1 &&
            !KeepOrphanLog(companion).isEmpty())
            continue;
        if (!removeIfPresent(companion))
            dropWorkingCopy(
                workingCopy,
                QStringLiteral("Die Datei \"%1\" kann nicht entfernt werden: %2").arg(companion, FileErrorText(errno)));
    }
    if (!ReplaceFile(workingCopy, target))
        dropWorkingCopy(
            workingCopy,
            QStringLiteral("Die Datei \"%1\" kann nicht abgelegt werden: %2").arg(target, FileErrorText(errno)));
    SyncToDisk(QFileInfo(target).absolutePath());
}

namespace {
void runOn(sqlite3 *db, const QString &sql, const SqlParams &params = {})
{
    SqlStatement stmt(db, sql);
    stmt.bind(params);
    while (stmt.step()) {
    }
}

int integerOf(sqlite3 *db, const QString &sql)
{
    SqlStatement stmt(db, sql);
    return stmt.step() ? stmt.value(0).toInt() : 0;
}

// A file with the page size of older files is written anew, table by table, into a file with the
// current page size (the engine copies pages only between files of one page size). The source is
// read in one transaction, so the copy is consistent; the rows of a table keep their order and
// identities, and indexes, views and triggers come along.
void exportInto(sqlite3 *sourceDb, const QString &dest)
{
    const QString pageSize = QString::number(kPageSize);
    // The source's connection may not create files: the new one starts as an empty file.
    QFile created(dest);
    if (!created.open(QIODevice::NewOnly))
        throw EDatabaseError(
            QStringLiteral("Die Datei \"%1\" kann nicht angelegt werden: %2").arg(dest, created.errorString()));
    created.close();
    runOn(sourceDb, QStringLiteral("ATTACH DATABASE :file AS neu KEY :key"),
          {{QStringLiteral(":file"), dest}, {QStringLiteral(":key"), DatabasePassword()}});
    try {
        runOn(sourceDb, QStringLiteral("PRAGMA neu.cipher_page_size = ") + pageSize);
        const int userVersion = integerOf(sourceDb, QStringLiteral("PRAGMA main.user_version"));
        // The rows arrive table by table; the relations between them hold again once all are there.
        const bool foreignKeys = integerOf(sourceDb, QStringLiteral("PRAGMA foreign_keys")) != 0;
        runOn(sourceDb, QStringLiteral("PRAGMA foreign_keys = OFF"));
        runOn(sourceDb, QStringLiteral("BEGIN"));
        try {
            runOn(sourceDb, QStringLiteral("SELECT sqlcipher_export('neu')"));
            runOn(sourceDb, QStringLiteral("PRAGMA neu.user_version = %1").arg(userVersion));
            runOn(sourceDb, QStringLiteral("COMMIT"));
        } catch (...) {
            sqlite3_exec(sourceDb, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
        if (foreignKeys)
            runOn(sourceDb, QStringLiteral("PRAGMA foreign_keys = ON"));
    } catch (...) {
        sqlite3_exec(sourceDb, "DETACH DATABASE neu", nullptr, nullptr, nullptr);
        throw;
    }
    runOn(sourceDb, QStringLiteral("DETACH DATABASE neu"));
}

// Writes a consistent copy of sourceDb into the new file dest (not yet moved anywhere).
void copyInto(sqlite3 *sourceDb, const QString &dest)
{
    if (integerOf(sourceDb, QStringLiteral("PRAGMA main.page_size")) != kPageSize) {
        exportInto(sourceDb, dest);
        return;
    }
    TADOModConnection c;
    c.setDatenbankName(dest);
    c.setPWD(DatabasePassword());
    c.OpenNew();
    sqlite3_backup *backup = sqlite3_backup_init(c.handle(), "main", sourceDb, "main");
    if (!backup) {
        const int rc = sqlite3_errcode(c.handle());
        throw EDatabaseError(EngineErrorText(c.handle(), rc), rc);
    }
    const int rc = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) {
        // The error of a failed step is reported on the side that failed.
        const int destCode = sqlite3_errcode(c.handle());
        throw EDatabaseError(EngineErrorText(destCode != SQLITE_OK ? c.handle() : sourceDb, rc), rc);
    }
    // The pages carry the source's journal mode along; a copy of the working file (which runs with a
    // write-ahead log) is made an ordinary file again.
    c.Execute(QStringLiteral("PRAGMA journal_mode = DELETE"));
    c.Close();
}

void backupInto(sqlite3 *sourceDb, const QString &target)
{
    const QString temp = WorkingFileName(target, QStringLiteral(".tmp"));
    try {
        copyInto(sourceDb, temp);
    } catch (...) {
        RemoveDatabaseFile(temp);
        throw;
    }
    InstallWorkingCopy(temp, target);
}
} // namespace

void BackupDatabase(TADOModConnection &source, const QString &target)
{
    if (!source.Connected())
        throw EDatabaseError(QStringLiteral("Die Datenbank ist nicht geöffnet."));
    backupInto(source.handle(), target);
}

void CopyDatabaseFile(const QString &source, const QString &target)
{
    TADOModConnection c;
    c.setDatenbankName(source);
    c.setPWD(DatabasePassword());
    c.Open();
    backupInto(c.handle(), target);
}

void CopyDatabaseInto(const QString &source, const QString &newFile)
{
    TADOModConnection c;
    c.setDatenbankName(source);
    c.setPWD(DatabasePassword());
    c.Open();
    try {
        copyInto(c.handle(), newFile);
    } catch (...) {
        RemoveDatabaseFile(newFile);
        throw;
    }
}

bool CompactDatabase(const QString &fileName, const QString &errorText)
{
    BusyCursor busy;
    QString temp;
    try {
        FolderLock lock(QFileInfo(fileName).absolutePath());
        lock.acquireFor(fileName);
        temp = WorkingFileName(fileName, QStringLiteral(".$$$"));
        {
            TADOModConnection source;
            source.setDatenbankName(fileName);
            source.setPWD(DatabasePassword());
            source.setExclusive(true);
            source.Open();
            copyInto(source.handle(), temp);
        }
        {
            TADOModConnection c;
            c.setDatenbankName(temp);
            c.setPWD(DatabasePassword());
            c.setExclusive(true);
            c.Open();
            c.Execute(QStringLiteral("VACUUM"));
            c.Close();
        }
        InstallWorkingCopy(temp, fileName);
        return true;
    } catch (const EDatabaseError &e) {
        if (!temp.isEmpty())
            RemoveDatabaseFile(temp);
        ShowMessage(QStringLiteral("Information"), errorText + QLatin1Char('\n') + e.message());
        return false;
    }
}
