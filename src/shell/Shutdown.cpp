#include "shell/Shutdown.h"

#include "shell/BackupSet.h"
#include "store/DatabaseError.h"
#include "store/DatabaseFile.h"
#include "store/FolderLock.h"
#include "store/TADOModConnection.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>

void StampAndClose(TADOModConnection &connection, int farm, int year)
{
    if (connection.Connected()) {
        connection.ExecSQLQuiet(QStringLiteral("UPDATE Merk SET BetriebsNr = :b, Jahr = :j"),
                                {{QStringLiteral(":b"), farm}, {QStringLiteral(":j"), year}});
        connection.ExecSQLQuiet(QStringLiteral("UPDATE Merk SET Geschlossen = datetime('now', 'localtime')"));
    }
    connection.Close();
}

QString RotateBackups(const ProgramFolder &folder)
{
    const QString failed = QStringLiteral("Die Sicherung der Datenbank ist fehlgeschlagen; die bisherigen "
                                          "Sicherungen sind unverändert. ");
    if (!QDir().mkpath(folder.sicFolder()))
        return failed + QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden: %2")
                            .arg(folder.sicFolder(), FileErrorText(errno));
    FolderLock lock(folder.path);
    if (!lock.acquire(10000))
        return failed + DatabaseInUseText(folder.database());
    // Working copies of interrupted runs go first, so that killed runs do not pile up copies.
    RemoveLeftovers(folder, nullptr, true);
    // The new copy exists, checked and on the disk, before any old copy moves.
    const QString fresh = WorkingFileName(folder.backup(1), QStringLiteral(".tmp"));
    try {
        CopyDatabaseInto(folder.database(), fresh);
        FinishWorkingCopy(fresh);
    } catch (const EDatabaseError &e) {
        RemoveDatabaseFile(fresh);
        return failed + e.message();
    }
    // Each rename replaces only the copy that drops out (".11") or a slot just vacated, so an
    // interruption leaves at most a gap; a missing copy leaves a gap that moves up.
    for (int n = 10; n >= 1; --n) {
        if (!QFileInfo::exists(folder.backup(n)))
            continue;
        if (!ReplaceFile(folder.backup(n), folder.backup(n + 1))) {
            const QString cause = FileErrorText(errno);
            RemoveDatabaseFile(fresh);
            return QStringLiteral("Die Sicherung der Datenbank ist fehlgeschlagen: \"%1\" kann nicht umbenannt "
                                  "werden: %2")
                .arg(folder.backup(n), cause);
        }
    }
    if (!ReplaceFile(fresh, folder.backup(1))) {
        const QString cause = FileErrorText(errno);
        RemoveDatabaseFile(fresh);
        return QStringLiteral("Die Sicherung der Datenbank ist fehlgeschlagen: %1").arg(cause);
    }
    SyncToDisk(folder.sicFolder());
    return QString();
}

void RemoveStrayFiles(const ProgramFolder &folder)
{
    QFile::remove(folder.strayFile());
    QFile::remove(folder.updateMarker());
}
