#include "DatabaseFile.h"

#include "DatabaseError.h"
#include "DatabaseSettings.h"
#include "Dialogs.h"
#include "SqlStatement.h"
#include "TADOModConnection.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <sqlite3.h>

bool ReplaceFile(const QString &source, const QString &target)
{
    return std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0;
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
void backupInto(sqlite3 *sourceDb, const QString &target)
{
    const QString temp = target + QStringLiteral(".tmp");
    QFile::remove(temp);
    {
        TADOModConnection dest;
        dest.setDatenbankName(temp);
        dest.setPWD(DatabasePassword());
        dest.OpenNew();
        sqlite3_backup *backup = sqlite3_backup_init(dest.handle(), "main", sourceDb, "main");
        if (!backup) {
            const QString text = EngineErrorText(dest.handle(), sqlite3_errcode(dest.handle()));
            dest.Close();
            QFile::remove(temp);
            throw EDatabaseError(text);
        }
        const int rc = sqlite3_backup_step(backup, -1);
        sqlite3_backup_finish(backup);
        if (rc != SQLITE_DONE) {
            const QString text = EngineErrorText(dest.handle(), rc);
            dest.Close();
            QFile::remove(temp);
            throw EDatabaseError(text, rc);
        }
        dest.Close();
    }
    if (!ReplaceFile(temp, target)) {
        QFile::remove(temp);
        throw EDatabaseError(QStringLiteral("Die Sicherung \"%1\" kann nicht geschrieben werden.").arg(target));
    }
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

bool CompactDatabase(const QString &fileName, const QString &errorText)
{
    BusyCursor busy;
    const QFileInfo info(fileName);
    const QString temp = info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".$$$");
    QFile::remove(temp);
    bool moving = false;
    try {
        CopyDatabaseFile(fileName, temp);
        {
            TADOModConnection c;
            c.setDatenbankName(temp);
            c.setPWD(DatabasePassword());
            c.setExclusive(true);
            c.Open();
            c.Execute(QStringLiteral("VACUUM"));
            c.Close();
        }
        moving = true;
        if (!ReplaceFile(temp, fileName))
            throw EDatabaseError(QStringLiteral("Die gepackte Datei kann nicht umbenannt werden."));
        return true;
    } catch (const EDatabaseError &) {
        // The compacted copy is dropped unless only the final move failed.
        if (!moving)
            QFile::remove(temp);
        ShowMessage(QStringLiteral("Information"), errorText);
        return false;
    }
}
