// The backup copies below the program folder: listing, checking, restoring; setting a database aside;
// removing the working files that an interrupted run left behind.
#pragma once

#include "shell/ProgramFolder.h"

#include <QDateTime>
#include <QList>
#include <QString>

struct BackupInfo
{
    int number = 0; // 1 is the newest
    QString file;
    QDateTime written;
    qint64 size = 0;
    QString problem; // empty when the copy passed the check
};

// The backups ".01" to ".11" that exist, newest first, each checked when check is set.
QList<BackupInfo> ListBackups(const ProgramFolder &folder, bool check = true);
// The newest backup that passes the full check; number 0 when there is none.
BackupInfo NewestSoundBackup(const ProgramFolder &folder);

// Keeps file (with the engine's companion files) under a new name beside it and answers that name;
// nothing is overwritten and file itself stays in place until it is replaced. Throws EDatabaseError.
QString KeepDatabaseAside(const QString &file);

// Restores backup number n as the database: the backup must pass the check, the current file is
// kept aside first (its new name in *aside). Throws EDatabaseError naming the cause.
void RestoreBackup(const ProgramFolder &folder, int n, QString *aside = nullptr);

// Removes the working files (".neu", ".tmp", ".$$$" and their journals) that an interrupted run left
// in the program folder and in "SIC", and (unless workingFilesOnly) the journal of a database file
// that no longer exists. A log that still holds changes is never removed: it is kept under a telling
// name (see KeepOrphanLog), listed in *keptLogs. Must be called with the folder lock held: then no
// running copy owns such a file. Answers the removed files.
QStringList RemoveLeftovers(const ProgramFolder &folder, QStringList *keptLogs = nullptr,
                            bool workingFilesOnly = false);
