#include "shell/BackupSet.h"

#include "store/DatabaseError.h"
#include "store/DatabaseFile.h"
#include "store/DatabaseSettings.h"
#include "store/FolderLock.h"
#include "store/TADOModConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <unistd.h>

QList<BackupInfo> ListBackups(const ProgramFolder &folder, bool check)
{
    QList<BackupInfo> list;
    for (int n = 1; n <= 11; ++n) {
        const QFileInfo info(folder.backup(n));
        if (!info.exists())
            continue;
        BackupInfo b;
        b.number = n;
        b.file = info.absoluteFilePath();
        b.written = info.lastModified();
        b.size = info.size();
        if (check)
            b.problem = CheckDatabaseFile(b.file, true);
        list << b;
    }
    return list;
}

BackupInfo NewestSoundBackup(const ProgramFolder &folder)
{
    for (BackupInfo b : ListBackups(folder, false)) {
        b.problem = CheckDatabaseFile(b.file, true);
        if (b.problem.isEmpty())
            return b;
    }
    return {};
}

namespace {
// A second name for the same file content: a hard link, or a copy where links are not possible.
bool keepUnder(const QString &file, const QString &aside)
{
    if (::link(QFile::encodeName(file).constData(), QFile::encodeName(aside).constData()) == 0)
        return true;
    return errno != EEXIST && QFile::copy(file, aside);
}
} // namespace

QString KeepDatabaseAside(const QString &file)
{
    // The copy kept aside must stand on its own: a user who puts it back under any name must find every
    // change in it. A file that cannot be opened keeps its log beside it under the new name.
    CheckpointLog(file);
    const QFileInfo info(file);
    const QString stem = info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".unlesbar-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside;
    for (int n = 1;; ++n) {
        aside = stem + (n == 1 ? QString() : QStringLiteral("-%1").arg(n)) + QLatin1Char('.') + info.suffix();
        bool taken = QFileInfo::exists(aside);
        for (const QString &c : DatabaseCompanions(aside))
            taken = taken || QFileInfo::exists(c);
        if (!taken)
            break;
    }
    if (!keepUnder(file, aside))
        throw EDatabaseError(
            QStringLiteral("Die Datei \"%1\" konnte nicht beiseitegelegt werden: %2").arg(file, FileErrorText(errno)));
    // A journal belongs to its file: without it the file kept aside could not be repaired.
    const QStringList companions = DatabaseCompanions(file);
    const QStringList asideCompanions = DatabaseCompanions(aside);
    for (int i = 0; i < companions.size(); ++i) {
        if (QFileInfo::exists(companions[i]) && !keepUnder(companions[i], asideCompanions[i]))
            throw EDatabaseError(QStringLiteral("Die Datei \"%1\" konnte nicht beiseitegelegt werden: %2")
                                     .arg(companions[i], FileErrorText(errno)));
    }
    SyncToDisk(info.absolutePath());
    return aside;
}

void RestoreBackup(const ProgramFolder &folder, int n, QString *aside)
{
    if (n < 1 || n > 11 || !QFileInfo::exists(folder.backup(n)))
        throw EDatabaseError(QStringLiteral("Die Sicherung Nr. %1 gibt es nicht.").arg(n));
    FolderLock lock(folder.path);
    lock.acquireFor(folder.database());
    const QString problem = CheckDatabaseFile(folder.backup(n), true);
    if (!problem.isEmpty())
        throw EDatabaseError(QStringLiteral("Die Sicherung Nr. %1 ist nicht verwendbar: %2").arg(n).arg(problem));
    if (QFileInfo::exists(folder.database())) {
        if (DatabaseFileInUse(folder.database()))
            throw EDatabaseError(DatabaseInUseText(folder.database()));
        const QString kept = KeepDatabaseAside(folder.database());
        if (aside)
            *aside = kept;
    }
    // The copy replaces the database in one step; until then the current file stays in place.
    CopyDatabaseFile(folder.backup(n), folder.database());
}

QStringList RemoveLeftovers(const ProgramFolder &folder, QStringList *keptLogs, bool workingFilesOnly)
{
    QStringList removed;
    const QStringList workingPatterns = {QStringLiteral("*.neu"), QStringLiteral("*.tmp"), QStringLiteral("*.$$$")};
    auto sweep = [&](const QString &dirPath) {
        QDir dir(dirPath);
        if (!dir.exists())
            return;
        QStringList patterns;
        for (const QString &p : workingPatterns)
            patterns << QStringLiteral("Nivaro2021") + p << QStringLiteral("Nivaro2021") + p + QStringLiteral("-*");
        for (const QString &name : dir.entryList(patterns, QDir::Files | QDir::Hidden | QDir::System)) {
            if (QFile::remove(dir.filePath(name)))
                removed << dir.filePath(name);
        }
        if (workingFilesOnly)
            return;
        // A journal whose database is gone would be rolled into a new file of that name. A log that
        // still holds changes is kept under a telling name instead: the user may bring its file back.
        for (const QString &name :
             dir.entryList({QStringLiteral("*-journal"), QStringLiteral("*-wal"), QStringLiteral("*-shm")},
                           QDir::Files | QDir::Hidden | QDir::System)) {
            const QString base = name.left(name.lastIndexOf(QLatin1Char('-')));
            if (!base.startsWith(QStringLiteral("Nivaro2021")) || QFileInfo::exists(dir.filePath(base)))
                continue;
            const bool workingCopy = QDir::match(workingPatterns, base);
            if (!workingCopy && name.endsWith(QLatin1String("-wal")) && LogHoldsChanges(dir.filePath(name))) {
                const QString kept = KeepOrphanLog(dir.filePath(name));
                if (keptLogs)
                    *keptLogs << (kept.isEmpty() ? dir.filePath(name) : kept);
                continue;
            }
            if (QFile::remove(dir.filePath(name)))
                removed << dir.filePath(name);
        }
    };
    sweep(folder.path);
    sweep(folder.sicFolder());
    return removed;
}
