// Command-line front end: the same core functions as the windows, without windows.
#include "AppOptions.h"
#include "DatabaseError.h"
#include "Dialogs.h"
#include "RegionalSettings.h"
#include "Shutdown.h"
#include "Startup.h"
#include "TADOModConnection.h"

#include <QCoreApplication>
#include <cstdio>

namespace {
void err(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
}

int init(const AppOptions &options)
{
    TADOModConnection connection;
    StartupSequence startup(options.folder, connection);
    if (!startup.PrepareDatabase() || !startup.OpenDatabase())
        return 1;
    std::printf("Datenbank: %s\n", options.folder.database().toUtf8().constData());
    std::printf("VersionNummer: %d\nVersionUnterNummer: %d\n",
                connection.ScalarValue(QStringLiteral("select VersionNummer from Merk")).toInt(),
                connection.ScalarValue(QStringLiteral("select VersionUnterNummer from Merk")).toInt());
    for (const char *table : {"Betriebe", "DuengeJahr", "Schlag", "Anbau", "Dung", "S_KulturenNP", "S_OrgDung",
                              "S_MinDung", "S_Tiere", "S_Zwifru", "S_Orte"}) {
        const int n = connection.ScalarValue(QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(table))).toInt();
        std::printf("%-14s %8d\n", table, n);
    }
    connection.Close();
    return 0;
}

int backup(const AppOptions &options)
{
    const int failed = RotateBackups(options.folder);
    if (failed > 0) {
        err(QStringLiteral("Bei der Sicherung sind %1 Dateischritte fehlgeschlagen.").arg(failed));
        return 1;
    }
    std::printf("Sicherung geschrieben: %s\n", options.folder.backup(1).toUtf8().constData());
    return 0;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("nivaro-cli"));
    InstallGermanFormats();
    const AppOptions options = ParseAppOptions(app, true);
    if (!options.ok)
        return 2;
    SetDialogHandler(std::make_unique<ConsoleDialogHandler>(options.assumeYes));
    const QString command = options.positional.value(0);
    try {
        if (command == QLatin1String("init"))
            return init(options);
        if (command == QLatin1String("backup"))
            return backup(options);
    } catch (const EUnansweredQuestion &q) {
        err(QStringLiteral("Rückfrage ohne Antwort (mit --yes bestätigen): %1").arg(q.question()));
        return 3;
    } catch (const EDatabaseError &e) {
        err(e.message());
        return 1;
    }
    err(QStringLiteral("Unbekannter Befehl \"%1\". Befehle: init, backup").arg(command));
    return 2;
}
