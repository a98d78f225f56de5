// Command-line front end: the same core functions as the windows, without windows.
#include "AppOptions.h"
#include "CliRequirement.h"
#include "CliShapeImport.h"
#include "DatabaseError.h"
#include "FarmListReport.h"
#include "Dialogs.h"
#include "RegionalSettings.h"
#include "Shutdown.h"
#include "Startup.h"
#include "TADOModConnection.h"
#include "TPDFDruckausgabe.h"

#include <QDate>
#include <QFileInfo>
#include <QGuiApplication>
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
int farmList(const AppOptions &options, const QString &file)
{
    if (file.isEmpty()) {
        err(QStringLiteral("Bitte die PDF-Datei angeben: betriebsliste DATEI.pdf"));
        return 2;
    }
    TADOModConnection connection;
    StartupSequence startup(options.folder, connection);
    if (!startup.PrepareDatabase() || !startup.OpenDatabase())
        return 1;
    TPDFDruckausgabe report(nullptr, 1);
    report.SetOrientation(1);
    FarmListReport::Draw(connection, report, options.folder.path, QDate::currentDate());
    connection.Close();
    if (!report.SavePdf(file)) {
        err(QStringLiteral("Die Datei %1 konnte nicht geschrieben werden.").arg(file));
        return 1;
    }
    std::printf("Betriebsliste: %s (%d Seiten)\n", QFileInfo(file).absoluteFilePath().toUtf8().constData(), report.PageCount());
    return 0;
}
} // namespace

int main(int argc, char **argv)
{
    // Reports need fonts, not a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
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
        if (command == QLatin1String("betriebsliste"))
            return farmList(options, options.positional.value(1));
        if (command == QLatin1String("betrieb-neu"))
            return CliNewFarm(options);
        if (command == QLatin1String("jahr-neu"))
            return CliNewYear(options);
        if (command == QLatin1String("stickstoff"))
            return CliNitrogen(options);
        if (command == QLatin1String("shape-import"))
            return CliShapeImport(options);
    } catch (const EUnansweredQuestion &q) {
        err(QStringLiteral("Rückfrage ohne Antwort (mit --yes bestätigen): %1").arg(q.question()));
        return 3;
    } catch (const EDatabaseError &e) {
        err(e.message());
        return 1;
    }
    err(QStringLiteral("Unbekannter Befehl \"%1\". Befehle: init, backup, betriebsliste, betrieb-neu, jahr-neu, stickstoff").arg(command));
    return 2;
}
