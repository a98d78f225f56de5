#include "CliBackup.h"

#include "BackupSet.h"
#include "DatabaseError.h"

#include <cstdio>

namespace {
void out(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
}

void err(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
}

QString cell(QString text)
{
    return text.replace(QLatin1Char(';'), QLatin1Char(',')).replace(QLatin1Char('\n'), QLatin1Char(' '));
}
} // namespace

int ListBackupsCommand(const AppOptions &options)
{
    const QList<BackupInfo> backups = ListBackups(options.folder, true);
    out(QStringLiteral("Nr;Datei;Datum;Größe;Prüfung"));
    for (const BackupInfo &b : backups)
        out(QStringLiteral("%1;%2;%3;%4;%5")
                .arg(b.number)
                .arg(cell(b.file), b.written.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")))
                .arg(b.size)
                .arg(b.problem.isEmpty() ? QStringLiteral("bestanden")
                                         : QStringLiteral("nicht bestanden: ") + cell(b.problem)));
    if (backups.isEmpty())
        err(QStringLiteral("Im Ordner \"%1\" gibt es keine Sicherungen.").arg(options.folder.sicFolder()));
    return 0;
}

int RestoreBackupCommand(const AppOptions &options, const QString &number)
{
    bool ok = false;
    const int n = number.toInt(&ok);
    if (!ok || n < 1 || n > 11) {
        err(QStringLiteral("Bitte die Nummer der Sicherung angeben (1 bis 11): wiederherstellen N"));
        return 2;
    }
    QString aside;
    RestoreBackup(options.folder, n, &aside);
    if (!aside.isEmpty())
        err(QStringLiteral("Die bisherige Datenbank liegt unverändert unter \"%1\".").arg(aside));
    out(QStringLiteral("Sicherung Nr. %1 wiederhergestellt: %2").arg(n).arg(options.folder.database()));
    return 0;
}
