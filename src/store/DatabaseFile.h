// Maintenance of the database file: creating, copying consistently, compacting.
#pragma once

#include <QString>

class TADOModConnection;

// Deletes a file of that name, then creates an empty encrypted database with the password setting.
// Throws EDatabaseError when the file cannot be created.
void CreateDatabaseFile(const QString &fileName);

// Consistent copy of an open database (online backup of the engine) into target; the copy keeps
// the password. The copy is written beside the target and moved into place when complete.
// Throws EDatabaseError.
void BackupDatabase(TADOModConnection &source, const QString &target);
// The same for a database file that is not open.
void CopyDatabaseFile(const QString &source, const QString &target);

// Compacts the file through a temporary copy "<name>.$$$" that replaces the file when complete.
// On failure the file stays as it was, the message box shows errorText, and false is returned.
bool CompactDatabase(const QString &fileName,
                     const QString &errorText = QStringLiteral("FEHLRER!\n Die Datenbank wurde nicht gepackt!"));

// Replaces target by source in one step (rename); false on failure.
bool ReplaceFile(const QString &source, const QString &target);
