// Command-line front end: the same core functions as the windows, without windows.
#include "AppOptions.h"
#include "CliPhosphateAutumn.h"
#include "CliRequirement.h"
#include "CliFarmYear.h"
#include "CliPreSelection.h"
#include "CliFieldsCrops.h"
#include "CliBalance.h"
#include "CliManual.h"
#include "CliRecordExports.h"
#include "CliRequirementExports.h"
#include "CliSupport.h"
#include "CliRequirementReports.h"
#include "CliRecords.h"
#include "CliRecordReports.h"
#include "CliBackup.h"
#include "CliExchange.h"
#include "CliReporting.h"
#include "CliShapeImport.h"
#include "CliQuickRecording.h"
#include "CliCompliance.h"
#include "DatabaseError.h"
#include "FarmListReport.h"
#include "Dialogs.h"
#include "RegionalSettings.h"
#include "Shutdown.h"
#include "TADOModConnection.h"
#include "TPDFDruckausgabe.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>

namespace {
// One line per command: name, its arguments (optional ones in brackets) and what it does. The
// arguments named here are all a command accepts.
struct CommandLine
{
    const char *name;
    const char *arguments;
    const char *description;
};

const CommandLine kCommands[] = {
    {"init", "", "Datenbank anlegen oder öffnen und die Zeilen ihrer Tabellen zählen"},
    {"backup", "", "die Sicherungskopien SIC/Nivaro2021.01 bis .11 weiterschieben und neu schreiben"},
    {"betriebsliste", "DATEI.pdf", "die Betriebsliste als PDF-Datei schreiben"},
    {"sicherungen", "", "die Sicherungskopien mit Datum, Größe und Prüfergebnis auflisten"},
    {"wiederherstellen", "N", "Sicherung N zurückholen (die aktuelle Datei wird beiseitegelegt)"},
    {"betrieb-neu", "NAME", "einen Betrieb anlegen und seine Nummer ausgeben"},
    {"jahr-neu", "--betrieb NR --jahr JAHR [--flaeche170kg HA] [--oeko] [--schlaege-uebernehmen] [--ackerland HA] [--gruenland HA]",
     "ein Düngejahr anhängen (mit den Flächen des Jahres)"},
    {"jahr", "--betrieb NR --jahr JAHR [--ackerland HA] [--gruenland HA] [--flaeche170kg HA] [--oeko[=ja|nein]]",
     "die Flächen eines Düngejahres eintragen, mit den Prüfungen der Jahresangaben"},
    {"vorauswahl", "--betrieb NR [--jahr JAHR] [--kulturen NR[:ERTRAG[:ERTRAG_NG]],...] [--mineral NR,...] [--organisch NR,...] [--tiere NR,...] [--stoffe NR,...] | --liste kulturen|mineral|organisch|tiere|stoffe",
     "Kulturen, Dünger und Tiere für den Betrieb auswählen oder die Auswahlliste ausgeben"},
    {"schlag", "--betrieb NR --jahr JAHR --parzelle P [--feldblock X] [--groesse HA] [--bodengruppe N] ...",
     "einen Schlag anlegen oder ändern (alle Angaben zeigt ein Aufruf ohne Angaben)"},
    {"kultur", "--betrieb NR --jahr JAHR --parzelle P --hauptfrucht NR --vorfrucht NR [--zwischenfrucht ID] [--ertrag DT] [--ernte JJJJ-MM-TT] [--frucht N [--loeschen]] ...",
     "eine Hauptkultur anlegen, mit --frucht ändern oder löschen (alle Angaben zeigt ein Aufruf ohne Angaben)"},
    {"nmin-import", "--betrieb NR --jahr JAHR DATEI.csv",
     "Nmin-Werte des Labors (Feldblock oder Parzelle, Nmin_0_30, Nmin_30_60, Nmin_60_90, Datum) alle oder keine übernehmen"},
    {"stickstoff", "--betrieb NR --jahr JAHR", "den Stickstoffbedarf aller Kulturen des Jahres berechnen"},
    {"phosphor", "--betrieb NR --jahr JAHR", "den Phosphatbedarf aller Schläge des Jahres berechnen"},
    {"herbst", "--betrieb NR --jahr JAHR", "den Düngebedarf im Herbst aller Schläge des Jahres berechnen"},
    {"aufzeichnen", "--betrieb NR --jahr JAHR --parzelle P --art ART --nummer N --menge X --datum JJJJ-MM-TT",
     "eine Düngungsmaßnahme aufzeichnen (weitere Angaben: --frucht, --tiere, --tage)"},
    {"aufzeichnungen", "--betrieb NR --jahr JAHR", "die Düngungsmaßnahmen eines Jahres auflisten"},
    {"bilanz", "--betrieb NR --jahr JAHR [--nitratgebiet]", "den betrieblichen Nährstoffeinsatz des Jahres ausgeben"},
    {"schnellaufzeichnung", "--betrieb NR --jahr JAHR DATEI.csv",
     "die Zeilen einer Schnellaufzeichnung (CSV der Tabelle, Daten ab Zeile 4) alle oder keine übernehmen"},
    {"shape-import", "--betrieb NR --jahr JAHR DATEI.dbf", "Schläge aus der Sachdatentabelle eines Shapes anlegen"},
    {"webkalmo", "--betrieb NR --jahr JAHR [ORDNER] [--trotzdem]",
     "die fünf Importdateien für webKALMO schreiben (bei Befunden nur mit --trotzdem)"},
    {"codeliste", "export|import NAME DATEI | zeigen [NAME] [--betrieb NR]",
     "eine webKALMO-Codeliste ausgeben, einlesen oder mit Herkunft und fehlenden Codes zeigen"},
    {"export", "stickstoff|phosphor|herbst|herbst-nitratgebiet|aufzeichnung --betrieb NR --jahr JAHR --format csv|xlsx DATEI",
     "die Liste einer Bedarfsseite oder die Schlagaufzeichnungen als CSV-Datei oder Arbeitsmappe schreiben"},
    {"meldedatei", "duengungen|anl5|anl5ng --betrieb NR --jahr JAHR ORDNER",
     "eine Meldedatei (Duengungen_, Anl5_, Anl5NG_) in den Ordner schreiben"},
    {"bericht", "stickstoff|phosphor|herbst|herbst-nitratgebiet|schlagkartei|bilanz|bilanz-nitratgebiet|einzelnachweise --betrieb NR --jahr JAHR [--parzelle P] DATEI.pdf",
     "einen Bericht (Düngebedarf, Schlagkartei, Nährstoffbilanz, Einzelnachweise) als PDF-Datei schreiben"},
    {"pruefen", "--betrieb NR --jahr JAHR", "alle fehlenden oder unplausiblen Angaben vor der Meldung auflisten"},
    {"meldepflichten", "--betrieb NR|--alle --jahr JAHR [ORDNER]", "die Meldedateien schreiben (mit --alle für jeden Betrieb des Jahres)"},
    {"einhaltung", "--betrieb NR|--alle --jahr JAHR",
     "die Aufzeichnungen gegen die Grenzen der DüV prüfen (Rückgabe 1 bei einem Fehler)"},
};

using CliSupport::err;

QString usage()
{
    QString out = QStringLiteral("Aufruf: nivaro-cli [Optionen] BEFEHL [ARGUMENTE]\n\n"
                                 "Befehle (Tabellen auf der Standardausgabe, Meldungen auf der Fehlerausgabe):\n");
    for (const CommandLine &c : kCommands) {
        const QString call = QString::fromUtf8(c.name) + (*c.arguments ? QStringLiteral(" ") + QString::fromUtf8(c.arguments) : QString());
        out += HelpLine(call, QString::fromUtf8(c.description));
    }
    out += QStringLiteral("\n") + OptionsHelp(true);
    out += QStringLiteral("\nRückgabewerte: 0 erfolgreich, 1 fehlgeschlagen, 2 falscher Aufruf oder unbekannter Betrieb/Jahr, "
                          "3 eine Rückfrage braucht --yes.\n");
    return out;
}

const CommandLine *findCommand(const QString &name)
{
    for (const CommandLine &c : kCommands)
        if (name == QLatin1String(c.name))
            return &c;
    return nullptr;
}

// Refuses arguments the command does not take (exit 2).
bool argumentsFit(const CommandLine &command, const QStringList &positional)
{
    // Commands with options check their own arguments.
    if (QString::fromUtf8(command.arguments).contains(QLatin1String("--")))
        return true;
    const QStringList allowed = QString::fromUtf8(command.arguments).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QStringList given = positional.mid(1);
    if (given.size() <= allowed.size())
        return true;
    err(QStringLiteral("Zu viele Argumente für \"%1\": %2").arg(QString::fromUtf8(command.name), given.mid(allowed.size()).join(QLatin1Char(' '))));
    err(QStringLiteral("Aufruf: nivaro-cli %1 %2").arg(QString::fromUtf8(command.name), QString::fromUtf8(command.arguments)).trimmed());
    return false;
}

// "1 Seite", "2 Seiten".
QString counted(int n, const char *one, const char *many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(n == 1 ? one : many));
}

int init(const AppOptions &options)
{
    TADOModConnection connection;
    if (!CliSupport::open(options, connection))
        return 1;
    std::printf("Datenbank: %s\n", options.folder.database().toUtf8().constData());
    std::printf("VersionNummer: %d\nVersionUnterNummer: %d\n",
                connection.ScalarValue(QStringLiteral("select VersionNummer from Merk")).toInt(),
                connection.ScalarValue(QStringLiteral("select VersionUnterNummer from Merk")).toInt());
    for (const char *table : {"Betriebe", "DuengeJahr", "Schlag", "Anbau", "Dung", "S_KulturenNP", "S_OrgDung",
                              "S_MinDung", "S_Tiere", "S_Zwifru", "S_Orte"}) {
        // The reference farm (ID 1) holds the master data; it is no farm of the user.
        const QString where = qstrcmp(table, "Betriebe") == 0 ? QStringLiteral(" where ID > 1") : QString();
        const int n =
            connection.ScalarValue(QStringLiteral("select count(*) from %1%2").arg(QString::fromLatin1(table), where)).toInt();
        std::printf("%-14s %8d\n", table, n);
    }
    connection.Close();
    return 0;
}

int backup(const AppOptions &options)
{
    const QString problem = RotateBackups(options.folder);
    if (!problem.isEmpty()) {
        err(problem);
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
    const std::optional<QString> target = CliSupport::outputFile(file, QStringLiteral(".pdf"));
    if (!target)
        return 1;
    TADOModConnection connection;
    if (!CliSupport::open(options, connection))
        return 1;
    TPDFDruckausgabe report(1);
    report.SetOrientation(1);
    FarmListReport::Draw(connection, report, options.folder.path, QDate::currentDate());
    connection.Close();
    QString problem;
    if (!report.SavePdf(*target, &problem)) {
        err(problem);
        return 1;
    }
    std::printf("Betriebsliste: %s (%s)\n", QFileInfo(*target).absoluteFilePath().toUtf8().constData(),
                counted(report.PageCount(), "Seite", "Seiten").toUtf8().constData());
    return 0;
}
} // namespace

int main(int argc, char **argv)
{
    // The build writes the manual page from the command table (a call not shown in the help).
    if (argc == 3 && qstrcmp(argv[1], "--manpage") == 0) {
        QList<ManualCommand> commands;
        for (const CommandLine &c : kCommands)
            commands.append({QString::fromUtf8(c.name), QString::fromUtf8(c.arguments), QString::fromUtf8(c.description)});
        return WriteManualPage(QString::fromLocal8Bit(argv[2]), commands) ? 0 : 1;
    }
    // Reports need fonts, not a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Standard error carries the program's German messages only; the libraries' English notes
    // (runtime folder, fonts, platform plugin) are shown with NIVARO_QT_MELDUNGEN=1.
    if (qEnvironmentVariableIsEmpty("NIVARO_QT_MELDUNGEN"))
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
            if (type == QtCriticalMsg || type == QtFatalMsg)
                std::fprintf(stderr, "%s\n", text.toUtf8().constData());
        });
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("nivaro-cli"));
    InstallGermanFormats();
    const AppOptions options = ParseAppOptions(app, true);
    if (!options.ok)
        return 2;
    if (options.helpRequested) {
        std::printf("%s", usage().toUtf8().constData());
        return 0;
    }
    if (options.versionRequested) {
        std::printf("%s\n", VersionLine(QStringLiteral("nivaro-cli")).toUtf8().constData());
        return 0;
    }
    if (options.positional.isEmpty()) {
        std::fprintf(stderr, "%s", usage().toUtf8().constData());
        return 2;
    }
    SetDialogHandler(std::make_unique<ConsoleDialogHandler>(options.assumeYes, options.setAsideUnreadable));
    const QString command = options.positional.value(0);
    // A command with a line in the table takes only the arguments named there.
    if (const CommandLine *known = findCommand(command); known && !argumentsFit(*known, options.positional))
        return 2;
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
        if (command == QLatin1String("jahr"))
            return CliYear(options);
        if (command == QLatin1String("vorauswahl"))
            return CliPreSelection(options);
        if (command == QLatin1String("schlag"))
            return CliField(options);
        if (command == QLatin1String("kultur"))
            return CliCrop(options);
        if (command == QLatin1String("nmin-import"))
            return CliNminImport(options);
        if (command == QLatin1String("stickstoff"))
            return CliNitrogen(options);
        if (command == QLatin1String("aufzeichnen"))
            return CliAddRecord(options);
        if (command == QLatin1String("aufzeichnungen"))
            return CliListRecords(options);
        if (command == QLatin1String("sicherungen"))
            return ListBackupsCommand(options);
        if (command == QLatin1String("wiederherstellen"))
            return RestoreBackupCommand(options, options.positional.value(1));
        if (command == QLatin1String("webkalmo"))
            return CliWebKalmo(options);
        if (command == QLatin1String("codeliste"))
            return CliCodeList(options);
        if (command == QLatin1String("phosphor"))
            return CliPhosphate(options);
        if (command == QLatin1String("herbst"))
            return CliAutumn(options);
        if (command == QLatin1String("bilanz"))
            return CliBalance(options);
        if (command == QLatin1String("shape-import"))
            return CliShapeImport(options);
        if (command == QLatin1String("schnellaufzeichnung"))
            return CliQuickRecording(options);
        if (command == QLatin1String("export"))
            return CliSupport::parse(options.positional, {}).words.value(0) == QLatin1String("aufzeichnung")
                       ? CliExportRecords(options)
                       : CliRequirementExport(options);
        if (command == QLatin1String("meldedatei"))
            return CliReportingFile(options);
        if (command == QLatin1String("bericht") && IsRecordReportKind(options.positional.value(1)))
            return CliRecordReport(options);
        if (command == QLatin1String("pruefen"))
            return CliSubmissionCheck(options);
        if (command == QLatin1String("meldepflichten"))
            return CliReportingObligations(options);
        if (command == QLatin1String("einhaltung"))
            return CliCompliance(options);
        if (command == QLatin1String("bericht"))
            return CliRequirementReport(options);
    } catch (const EUnansweredQuestion &q) {
        err(QStringLiteral("Rückfrage ohne Antwort (%1): %2").arg(q.howToAnswer(), q.question()));
        return 3;
    } catch (const EDatabaseError &e) {
        err(e.message());
        return 1;
    }
    err(QStringLiteral("Unbekannter Befehl \"%1\". Die Befehle zeigt nivaro-cli --help.").arg(command));
    return 2;
}
