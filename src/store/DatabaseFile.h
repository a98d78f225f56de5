// Maintenance of the database file: creating, copying consistently, checking, compacting, replacing.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class TADOModConnection;

// Page size of the files this program writes, and of the files written before it changed. Older files
// move to the current size when they are next copied (compaction, upgrade, take-over, backup copy).
constexpr int kPageSize = 4096;
constexpr int kOldPageSize = 1024;

// Deletes a file of that name, then creates an empty encrypted database with the password setting.
// Throws EDatabaseError when the file cannot be created.
void CreateDatabaseFile(const QString &fileName);

// Consistent copy of an open database (online backup of the engine) into target; the copy keeps
// the password. The copy is written under a working name beside the target, checked, synced and
// moved into place only when it is complete. Throws EDatabaseError naming the cause.
void BackupDatabase(TADOModConnection &source, const QString &target);
// The same for a database file that is not open.
void CopyDatabaseFile(const QString &source, const QString &target);
// Writes a consistent copy of source into the new file newFile, which is neither checked nor moved:
// the caller finishes it (FinishWorkingCopy, InstallWorkingCopy). Throws EDatabaseError.
void CopyDatabaseInto(const QString &source, const QString &newFile);

// Compacts the file through a working copy that replaces the file when it is complete and checked.
// On failure the file stays as it was, the message box shows errorText with the cause, and false is
// returned.
bool CompactDatabase(const QString &fileName,
                     const QString &errorText = QStringLiteral("FEHLRER!\n Die Datenbank wurde nicht gepackt!"));

// A name for a working copy beside target that no other run uses: "<base>.<process>-<n><suffix>",
// e.g. "Nivaro2021.4711-1.neu". Companion files of an earlier file of that name are removed.
QString WorkingFileName(const QString &target, const QString &suffix);
// The engine's companion files of a database file ("-journal", "-wal", "-shm").
QStringList DatabaseCompanions(const QString &file);
// true when the write-ahead log of a database file ("…-wal") holds committed changes that are not
// yet in the file (more than the log's header).
bool LogHoldsChanges(const QString &log);
// Writes the log of a database file into the file, so that the file stands on its own; answers true
// when no log is left. A file that cannot be opened (damaged, other password) keeps its log.
bool CheckpointLog(const QString &file);
// Keeps a log whose database file is gone under a telling name beside it
// ("Nivaro2021.mdb-wal.ohne-Datenbank-<Zeit>") and answers that name; empty when it could not be
// renamed (it then stays where it is).
QString KeepOrphanLog(const QString &log);
// The message that reports kept logs and tells how to bring their changes back.
QString KeptLogsText(const QStringList &kept);
// Removes the file and its companions; answers false when one of them could not be removed.
bool RemoveDatabaseFile(const QString &file);

// Checks a database file with the password setting: the quick check, or the full integrity check.
// Answers an empty text when the file is sound, otherwise the German reason.
QString CheckDatabaseFile(const QString &file, bool full = false);

// The quick or the full check on an open database: empty when sound, otherwise the engine's findings.
// Throws EDatabaseError when a page cannot be read.
QString CheckOpenDatabase(TADOModConnection &connection, bool full);

// Checks a working copy (full integrity check) and writes it to the disk; removes it and throws
// EDatabaseError naming the cause when either fails. checked: the caller ran the full check on its
// own connection to the copy just before closing it, so the file is not opened again for it.
void FinishWorkingCopy(const QString &workingCopy, bool checked = false);
// Moves a working copy over target: FinishWorkingCopy, then removes the companions of the replaced
// file, renames, and writes the folder entry. The working copy is removed on failure. Throws
// EDatabaseError naming the cause.
void InstallWorkingCopy(const QString &workingCopy, const QString &target, bool checked = false);

// true when another process holds the engine's lock of the file (a running program has it open).
// Reads the lock without opening the database, so a damaged file stays untouched.
bool DatabaseFileInUse(const QString &file);

// Replaces target by source in one step (rename); false on failure (errno tells why).
bool ReplaceFile(const QString &source, const QString &target);
// Writes the file's content (or a folder's entries) to the disk.
bool SyncToDisk(const QString &path);
// The German cause of a failed file operation (errno), e.g. "Der Datenträger ist voll".
QString FileErrorText(int error);

// Called with a short name before every file step of the maintenance operations (rename, remove,
// sync); tests use it to stop the process or to make the step fail (the hook answers false).
void SetFileStepHook(std::function<bool(const char *step)> hook);
// Passes the hook before a file step of other writers; false (errno EIO) when the hook makes it fail.
bool PassFileStep(const char *step);
