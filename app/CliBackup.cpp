/*
 * Provides the command-line backup commands. One lists the backups of the program folder as a
 * semicolon table on standard output. The other restores a backup by its number and reports where
 * the previous database was kept.
 */
#include "CliBackup.h"

#include "CliSupport.h"
#include "shell/BackupSet.h"
#include "store/DatabaseError.h"

using CliSupport::err;
using CliSupport::printLine;

namespace {
// The semicolon table keeps one line per backup: a separator in a text becomes ",".
QString cell(QString text)
{
    // Example: "a;b\nc" becomes "a,b c", so a file name or problem text can neither add columns
    // nor break a row.
    return text.replace(QLatin1Char(';'), QLatin1Char(',')).replace(QLatin1Char('\n'), QLatin1Char(' '));
}
} // namespace

int ListBackupsCommand(const AppOptions &options)
{
    const QList<BackupInfo> backups = ListBackups(options.folder, true);
    printLine(QStringLiteral("Nr;Datei;Datum;Größe;Prüfung"));
    for (const BackupInfo &b : backups)
        printLine(QStringLiteral("%1;%2;%3;%4;%5")
                      .arg(b.number)
                      .arg(cell(b.file), b.written.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")))
                      .arg(b.size)
                      .arg(b.problem.isEmpty() ? QStringLiteral("bestanden")
                                               : QStringLiteral("nicht bestanden: ") + cell(b.problem)));
    // An empty list still prints the header and ends with 0; the notice goes to standard error.
    if (backups.isEmpty())
        err(QStringLiteral("Im Ordner \"%1\" gibt es keine Sicherungen.").arg(options.folder.sicFolder()));
    return 0;
}

int RestoreBackupCommand(const AppOptions &options, const QString &number)
{
    bool ok = false;
    const int n = number.toInt(&ok);
    // Only 1 to 11 is accepted. "0", "12" or "x" end with exit code 2 before the folder is
    // touched.
    if (!ok || n < 1 || n > 11) {
        err(QStringLiteral("Bitte die Nummer der Sicherung angeben (1 bis 11): wiederherstellen N"));
        return 2;
    }
    QString aside;
    RestoreBackup(options.folder, n, &aside);
    if (!aside.isEmpty())
        err(QStringLiteral("Die bisherige Datenbank liegt unverändert unter \"%1\".").arg(aside));
    printLine(QStringLiteral("Sicherung Nr. %1 wiederhergestellt: %2").arg(n).arg(options.folder.database()));
    return 0;
}
