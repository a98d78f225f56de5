#include "Shutdown.h"

#include "DatabaseError.h"
#include "DatabaseFile.h"
#include "TADOModConnection.h"

#include <QFile>
#include <QFileInfo>

void StampAndClose(TADOModConnection &connection, int farm, int year)
{
    if (connection.Connected()) {
        connection.ExecSQLQuiet(QStringLiteral("UPDATE Merk SET BetriebsNr = :b, Jahr = :j"),
                                {{QStringLiteral(":b"), farm}, {QStringLiteral(":j"), year}});
        connection.ExecSQLQuiet(QStringLiteral("UPDATE Merk SET Geschlossen = datetime('now', 'localtime')"));
    }
    connection.Close();
}

int RotateBackups(const ProgramFolder &folder)
{
    int failures = 0;
    QDir().mkpath(folder.sicFolder());
    if (QFileInfo::exists(folder.backup(11)) && !QFile::remove(folder.backup(11)))
        ++failures;
    for (int n = 10; n >= 1; --n) {
        if (!QFileInfo::exists(folder.backup(n)))
            continue; // a gap moves up with the next rotations
        QFile::remove(folder.backup(n + 1));
        if (!QFile::rename(folder.backup(n), folder.backup(n + 1)))
            ++failures;
    }
    try {
        CopyDatabaseFile(folder.database(), folder.backup(1));
    } catch (const EDatabaseError &) {
        ++failures;
    }
    return failures;
}

void RemoveStrayFiles(const ProgramFolder &folder)
{
    QFile::remove(folder.strayFile());
    QFile::remove(folder.updateMarker());
}
