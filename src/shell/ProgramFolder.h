// Files and folders of the program folder.
#pragma once

#include <QDir>
#include <QString>

// Derives every path the program uses from one program folder: the database and the previous
// database beside it, the error protocol and the update marker, and the SIC folder that holds the
// EC folder and the numbered backups. Backup numbers are padded to two digits, so backup(3) names
// Nivaro2021.03.
struct ProgramFolder
{
    QString path; // the program folder (--datadir)

    QString file(const QString &name) const { return QDir(path).filePath(name); }
    QString database() const { return file(QStringLiteral("Nivaro2021.mdb")); }
    QString previousDatabase() const { return file(QStringLiteral("Nivaro.mdb")); }
    QString sicFolder() const { return file(QStringLiteral("SIC")); }
    QString ecFolder() const { return QDir(sicFolder()).filePath(QStringLiteral("EC")); }
    QString backup(int n) const
    {
        return QDir(sicFolder()).filePath(QStringLiteral("Nivaro2021.%1").arg(n, 2, 10, QLatin1Char('0')));
    }
    QString errorProtocol() const { return file(QStringLiteral("Fehler.txt")); }
    QString updateMarker() const { return file(QStringLiteral("Nivaro.upd")); }
    QString strayFile() const { return file(QString(QChar(0x7F))); }
};
