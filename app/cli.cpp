// Command-line front end: the same core functions as the windows, without windows.
#include "AppOptions.h"
#include "CliBackup.h"
#include "CliBalance.h"
#include "CliCompliance.h"
#include "CliExchange.h"
#include "CliFarmYear.h"
#include "CliFieldsCrops.h"
#include "CliManual.h"
#include "CliPhosphateAutumn.h"
#include "CliPreSelection.h"
#include "CliQuickRecording.h"
#include "CliRecordExports.h"
#include "CliRecordReports.h"
#include "CliRecords.h"
#include "CliReporting.h"
#include "CliRequirement.h"
#include "CliRequirementExports.h"
#include "CliRequirementReports.h"
#include "CliShapeImport.h"
#include "CliSupport.h"
#include "output/TPDFDruckausgabe.h"
#include "shell/FarmListReport.h"
#include "shell/Shutdown.h"
#include "store/DatabaseError.h"
#include "store/Dialogs.h"
#include "store/RegionalSettings.h"
#include "store/TADOModConnection.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>

namespace {
// What runs a command: it reads its arguments from the options' positional words and answers the exit code.
using CommandHandler = int (*)(const AppOptions &options);

// One line per command: name, its arguments (optional ones in brackets), what it does, the function that
// runs it and its lines in README.md's command table. The arguments named here are all a command accepts.
// The help, the dispatch, the manual page and the README table are all made from this table; a new command
// is one line here and its handler in its own file.
struct CommandLine
{
    // The command word as typed after the general options; findCommand compares it exactly.
    const char *name;
    // The argument synopsis shown in the help and the manual page, which also drives argumentsFit.
    // Text containing "--" leaves checking to the handler. Otherwise its space-separated words are
    // the largest number of plain arguments accepted, so "" allows none and "N" allows one.
    const char *arguments;
    // German one-line description shown in the help and the manual page.
    const char *description;
    // Receives the full options; its return value becomes the process exit code.
    CommandHandler handler;
    // English README rows, one per call form. "codeliste", "export" and "bericht" have two each
    // because one command word covers different calls.
    QList<ReadmeLine> readme;
};

// Handlers defined further down, declared here so the table can point at them.
int init(const AppOptions &options);
int backup(const AppOptions &options);
int farmList(const AppOptions &options);
int restoreBackup(const AppOptions &options);
int exportList(const AppOptions &options);
int report(const AppOptions &options);

// The order of these entries is the order of the help and of the manual commands. Names must
// differ, since findCommand returns the first entry with a matching name and a later duplicate
// would never run.
const CommandLine kCommands[] = {
    {"init",
     "",
     "Datenbank anlegen oder öffnen und die Zeilen ihrer Tabellen zählen",
     init,
     {{"init", "creates or opens the database and counts the rows of its tables (farms without the reference farm)"}}},
    {"backup",
     "",
     "die Sicherungskopien SIC/Nivaro2021.01 bis .11 weiterschieben und neu schreiben",
     backup,
     {{"backup", "writes the rotating backups `SIC/Nivaro2021.01` … `.11`"}}},
    {"betriebsliste",
     "DATEI.pdf",
     "die Betriebsliste als PDF-Datei schreiben",
     farmList,
     {{"betriebsliste DATEI.pdf", "writes the farm list report"}}},
    {"sicherungen",
     "",
     "die Sicherungskopien mit Datum, Größe und Prüfergebnis auflisten",
     ListBackupsCommand,
     {{"sicherungen", "lists the backups with date, size and the result of the integrity check"}}},
    {"wiederherstellen",
     "N",
     "Sicherung N zurückholen (die aktuelle Datei wird beiseitegelegt)",
     restoreBackup,
     {{"wiederherstellen N", "restores backup N after keeping the current file aside (nothing is overwritten)"}}},
    {"betrieb-neu",
     "NAME",
     "einen Betrieb anlegen und seine Nummer ausgeben",
     CliNewFarm,
     {{"betrieb-neu NAME", "creates a farm as \"Betrieb neu anlegen\" + OK does and prints its number"}}},
    {"jahr-neu",
     "--betrieb NR --jahr JAHR [--flaeche170kg HA] [--oeko] [--schlaege-uebernehmen] [--ackerland HA] [--gruenland HA]",
     "ein Düngejahr anhängen (mit den Flächen des Jahres)",
     CliNewYear,
     {{"jahr-neu --betrieb F --jahr J [--ackerland HA] [--gruenland HA] [--flaeche170kg HA] [--oeko] "
       "[--schlaege-uebernehmen]",
       "appends a fertilization year as \"Jahr anhängen\" does (the year after the last with balance period, "
       "carry-over, optionally last year's fields, yields reset) and saves its areas with the year panel's checks"}}},
    {"jahr",
     "--betrieb NR --jahr JAHR [--ackerland HA] [--gruenland HA] [--flaeche170kg HA] [--oeko[=ja|nein]]",
     "die Flächen eines Düngejahres eintragen, mit den Prüfungen der Jahresangaben",
     CliYear,
     {{"jahr --betrieb F --jahr J [--ackerland HA] [--gruenland HA] [--flaeche170kg HA] [--oeko[=ja|nein]]",
       "sets the areas of a year as the year panel's \"OK\" does (farm size, the 170-kg area above it kept with its "
       "message, negative areas refused) and prints `Jahr;Ackerland;Gruenland;Betriebsgroesse;Flaeche170kg;Oeko`"}}},
    {"vorauswahl",
     "--betrieb NR [--jahr JAHR] [--kulturen NR[:ERTRAG[:ERTRAG_NG]],...] [--mineral NR,...] [--organisch NR,...] "
     "[--tiere NR,...] [--stoffe NR,...] | --liste kulturen|mineral|organisch|tiere|stoffe",
     "Kulturen, Dünger und Tiere für den Betrieb auswählen oder die Auswahlliste ausgeben",
     CliPreSelection,
     {{"vorauswahl --betrieb F [--jahr J] [--kulturen NR[:ERTRAG[:ERTRAG_NG]],...] [--mineral NR,...] [--organisch "
       "NR,...] [--tiere NR,...] [--stoffe NR,...]",
       "chooses items as the pre-selection window does (a crop without a yield needs `NR:ERTRAG`; `ERTRAG_NG` is the "
       "nitrate-area yield; both checked against the crop's range), then the window's closing work; all or nothing. "
       "With `--liste kulturen|mineral|organisch|tiere|stoffe` prints `Nummer;Name;Ausgewaehlt`"}}},
    {"schlag",
     "--betrieb NR --jahr JAHR --parzelle P [--feldblock X] [--groesse HA] [--bodengruppe N] ...",
     "einen Schlag anlegen oder ändern (alle Angaben zeigt ein Aufruf ohne Angaben)",
     CliField,
     {{"schlag --betrieb F --jahr J --parzelle P [--feldblock X] [--name X] [--schlagnr N] [--groesse HA] [--nutzung "
       "ackerland|gruenland|brache] [--bodengruppe 1-6] [--gl-bodenart 1-6] [--humus-ueber-4] [--ackerzahl N] [--bkr "
       "N] [--steingehalt %] [--durchwurzelung CM] [--nitratgebiet] [--phosphatgebiet] [--ohne-duengung] "
       "[--sonstige-beschraenkung] [--ph-ueber-7] [--p-gehalt X] [--p2o5-gehalt X] [--p-methode CAL|DL|EUF] [--p-datum "
       "JJJJ-MM-TT] [--p-berechnungsdatum JJJJ-MM-TT]",
       "adds or changes a field with the field page's rules (switches take `=nein` to clear); a missing mandatory "
       "input or a broken rule is named and nothing is saved (exit 2)"}}},
    {"kultur",
     "--betrieb NR --jahr JAHR --parzelle P --hauptfrucht NR --vorfrucht NR [--zwischenfrucht ID] [--ertrag DT] "
     "[--ernte JJJJ-MM-TT] [--frucht N [--loeschen]] ...",
     "eine Hauptkultur anlegen, mit --frucht ändern oder löschen (alle Angaben zeigt ein Aufruf ohne Angaben)",
     CliCrop,
     {{"kultur --betrieb F --jahr J --parzelle P --hauptfrucht NR --vorfrucht NR [--zwischenfrucht ID] [--ertrag DT] "
       "[--rohprotein %] [--leguminosenanteil %] [--folie] [--nebenprodukt-abgefahren] [--vf-nebenprodukt-abgefahren]",
       "adds a main crop as \"Kultur anlegen\" and saving the crop do (numbering, preceding crop of the field, rule "
       "group 20, legume records); `--frucht N` changes crop N, `--frucht N --loeschen` deletes it; prints "
       "`Parzelle;FruchtNr;FA_NR;Kultur;Vorfrucht;TatsErtrag;Ergebnis`"}}},
    {"nmin-import",
     "--betrieb NR --jahr JAHR DATEI.csv",
     "Nmin-Werte des Labors (Feldblock oder Parzelle, Nmin_0_30, Nmin_30_60, Nmin_60_90, Datum) alle oder keine "
     "übernehmen",
     CliNminImport,
     {{"nmin-import --betrieb F --jahr J DATEI.csv",
       "takes Nmin results (semicolon CSV with header `Feldblock` or `Parzelle`, optional `FruchtNr` (default 1), "
       "`Nmin_0_30`, `Nmin_30_60`, `Nmin_60_90`, `Datum`, optional `Herkunft` 1/4/2; UTF-8 or Windows-1252, \",\" or "
       "\".\" decimals) into the crops as the nitrogen page does (layers, origins, calculation date, layer-3 "
       "estimate), all rows or none; prints `Parzelle;FruchtNr;Nmin;Ergebnis` (a bad row: its line and column, exit "
       "1)"}}},
    {"stickstoff",
     "--betrieb NR --jahr JAHR",
     "den Stickstoffbedarf aller Kulturen des Jahres berechnen",
     CliNitrogen,
     {{"stickstoff --betrieb F --jahr J",
       "nitrogen requirement of every crop: `Parzelle;FruchtNr;FA_NR;Kultur;Nmin;Duengebedarf` (exit 1 when a crop "
       "stopped; the reason is on stderr)"}}},
    {"phosphor",
     "--betrieb NR --jahr JAHR",
     "den Phosphatbedarf aller Schläge des Jahres berechnen",
     CliPhosphate,
     {{"phosphor --betrieb F --jahr J", "phosphate requirement of every field"}}},
    {"herbst",
     "--betrieb NR --jahr JAHR",
     "den Düngebedarf im Herbst aller Schläge des Jahres berechnen",
     CliAutumn,
     {{"herbst --betrieb F --jahr J", "autumn fertilization requirement of every field with its inputs"}}},
    {"aufzeichnen",
     "--betrieb NR --jahr JAHR --parzelle P --art ART --nummer N --menge X --datum JJJJ-MM-TT",
     "eine Düngungsmaßnahme aufzeichnen (weitere Angaben: --frucht, --tiere, --tage)",
     CliAddRecord,
     {{"aufzeichnen --betrieb F --jahr J --parzelle P [--frucht N] --art mineral|organisch|weide|stoff --nummer N "
       "--menge X --datum JJJJ-MM-TT [--tiere N --tage D]",
       "adds one application record with the checks and computed amounts of the records window and prints its `ID` (a "
       "date more than three years before the year is refused, exit 2)"}}},
    {"aufzeichnungen",
     "--betrieb NR --jahr JAHR",
     "die Düngungsmaßnahmen eines Jahres auflisten",
     CliListRecords,
     {{"aufzeichnungen --betrieb F --jahr J", "lists `Parzelle;ID;Kategorie;DngNummer;Datum;Menge;Nges;Nverf;Pges`"}}},
    {"bilanz",
     "--betrieb NR --jahr JAHR [--nitratgebiet]",
     "den betrieblichen Nährstoffeinsatz des Jahres ausgeben",
     CliBalance,
     {{"bilanz --betrieb F --jahr J [--nitratgebiet]",
       "the farm nutrient statement of the year (or of its nitrate area, years after 2020) as `Name;Wert` lines: the "
       "figures of the page under their column names (`NBedarf`, `NTierDung`, `NSumme_ha`, `NBedarfRot`, …), numbers "
       "with \".\" (exit 1 when the farm areas of the year are missing)"}}},
    {"schnellaufzeichnung",
     "--betrieb NR --jahr JAHR DATEI.csv",
     "die Zeilen einer Schnellaufzeichnung (CSV der Tabelle, Daten ab Zeile 4) alle oder keine übernehmen",
     CliQuickRecording,
     {{"schnellaufzeichnung --betrieb F --jahr J DATEI.csv",
       "stores the rows of a quick-recording sheet (the sheet's CSV, data from line 4; names without list values are "
       "looked up) as records, all or none; prints `Zeile;Ergebnis;Spalte;Meldung` (exit 1 when a row was refused or "
       "incomplete)"}}},
    {"shape-import",
     "--betrieb NR --jahr JAHR DATEI.dbf",
     "Schläge aus der Sachdatentabelle eines Shapes anlegen",
     CliShapeImport,
     {{"shape-import --betrieb F --jahr J DATEI.dbf",
       "creates the fields of a year from the attribute table of an area-application shape file"}}},
    {"webkalmo",
     "--betrieb NR --jahr JAHR [ORDNER] [--trotzdem]",
     "die fünf Importdateien für webKALMO schreiben (bei Befunden nur mit --trotzdem)",
     CliWebKalmo,
     {{"webkalmo --betrieb F --jahr J [ORDNER] [--trotzdem]",
       "reads the farm-year into the webKALMO working tables, checks every row (crop, previous crop and fertilizer "
       "codes, planting dates, shipped organic fertilizers that would go out as the farm's own) and writes the five "
       "import files into `ORDNER/webKALMO_Export_J/B_<EU number>`; with findings it prints them "
       "(`Schwere;Parzelle;Text`) on stderr and exits 1 without writing, unless `--trotzdem` is given"}}},
    {"codeliste",
     "export|import NAME DATEI | zeigen [NAME] [--betrieb NR]",
     "eine webKALMO-Codeliste ausgeben, einlesen oder mit Herkunft und fehlenden Codes zeigen",
     CliCodeList,
     {{"codeliste export|import NAME DATEI",
       "writes or replaces a webKALMO code list (`AlleKalmoKulturen`, `KalmoFA`, `KalmoMD`, `KalmoOD`, "
       "`S_OD_VerlusteEigen`); a faulty file is refused with the list of problems and changes nothing"},
      {"codeliste zeigen [NAME] [--betrieb F]",
       "the code lists with their origin (shipped, or imported on date from file), row count and the number of the "
       "farm's crops or fertilizers they give no code (every farm without `--betrieb`); with NAME also those items"}}},
    {"export",
     "stickstoff|phosphor|herbst|herbst-nitratgebiet|aufzeichnung --betrieb NR --jahr JAHR --format csv|xlsx DATEI",
     "die Liste einer Bedarfsseite oder die Schlagaufzeichnungen als CSV-Datei oder Arbeitsmappe schreiben",
     exportList,
     {{"export stickstoff|phosphor|herbst|herbst-nitratgebiet --betrieb F --jahr J --format csv|xlsx DATEI",
       "writes the list of a requirement page as the buttons \"CSV-Export\" (the name as given, \".CSV\" added only "
       "when it has no extension, Windows-1252, CR LF) and \"Excel-Export\" (a copy of the page's template workbook) "
       "do, without opening a spreadsheet program; nothing is written (exit 1) when the page lists no field"},
      {"export aufzeichnung --betrieb F --jahr J --format csv|xlsx DATEI",
       "the field records of the year as the buttons \"CSV-Export\" (\";\"-separated, Windows-1252, CR LF, the name as "
       "given, \".CSV\" added only when it has no extension) and \"Excel-Export\" (a copy of `src/ListeDuengung.srcx`, "
       "not opened) write them; prints the file written"}}},
    {"meldedatei",
     "duengungen|anl5|anl5ng --betrieb NR --jahr JAHR ORDNER",
     "eine Meldedatei (Duengungen_, Anl5_, Anl5NG_) in den Ordner schreiben",
     CliReportingFile,
     {{"meldedatei duengungen|anl5|anl5ng --betrieb F --jahr J ORDNER",
       "writes the reporting file \"Duengungen_\", \"Anl5_\" or \"Anl5NG_\" + district + \"_\" + EU number + \"_\" + "
       "year + \".TXT\" into ORDNER (TAB-separated, Windows-1252, CR LF, check line at the end); prints the file "
       "written"}}},
    {"bericht",
     "stickstoff|phosphor|herbst|herbst-nitratgebiet|schlagkartei|bilanz|bilanz-nitratgebiet|einzelnachweise --betrieb "
     "NR --jahr JAHR [--parzelle P] DATEI.pdf",
     "einen Bericht (Düngebedarf, Schlagkartei, Nährstoffbilanz, Einzelnachweise) als PDF-Datei schreiben",
     report,
     {{"bericht schlagkartei|bilanz|bilanz-nitratgebiet|einzelnachweise --betrieb F --jahr J [--parzelle P] DATEI.pdf",
       "writes the record reports as the records window prints them, without the preview: the field records (every "
       "field with records of the year, or field P), the annual statement of the farm or of its nitrate area, the "
       "detail lists of the year in six sections (landscape); prints the page count. Nothing to print (or missing farm "
       "areas): a message, exit 1, no file"},
      {"bericht stickstoff|phosphor|herbst|herbst-nitratgebiet --betrieb F --jahr J [--parzelle P] DATEI.pdf",
       "writes the requirement reports as the buttons \"Alle berechneten drucken\" / \"Ergebnis drucken\" do (with "
       "their recalculations), one page per crop or field, and prints the page count; nothing computed: a message, "
       "exit 1 and no file"}}},
    {"pruefen",
     "--betrieb NR --jahr JAHR",
     "alle fehlenden oder unplausiblen Angaben vor der Meldung auflisten",
     CliSubmissionCheck,
     {{"pruefen --betrieb F --jahr J",
       "the check list before the reporting files: every missing or implausible input of the farm-year (field blocks, "
       "sizes, farm areas, EU number, crops without yield, requirement or Nmin, fields without phosphate requirement, "
       "records without date or amount, the 170-kg limit, the Fehler of `einhaltung`) as `Schwere;Parzelle;Text` (exit "
       "0 without errors, 1 with errors)"}}},
    {"meldepflichten",
     "--betrieb NR|--alle --jahr JAHR [ORDNER]",
     "die Meldedateien schreiben (mit --alle für jeden Betrieb des Jahres)",
     CliReportingObligations,
     {{"meldepflichten --betrieb F --jahr J [ORDNER]",
       "writes the reporting files `Anl5_`, `Duengungen_`, `Anl5NG_`, `Ertraege_` and `DBE_` into "
       "`ORDNER/Meldepflichten_J/B_<EU number>` (default: the program folder); with `--alle` instead of `--betrieb` "
       "for every farm that has the year, one line `Betrieb;Betriebsname;Ergebnis;Hinweis` per farm (exit 1 when any "
       "farm was refused)"}}},
    {"einhaltung",
     "--betrieb NR|--alle --jahr JAHR",
     "die Aufzeichnungen gegen die Grenzen der DüV prüfen (Rückgabe 1 bei einem Fehler)",
     CliCompliance,
     {{"einhaltung --betrieb F|--alle --jahr J",
       "the compliance check of the records against the ordinance's limits (requirement with the 10 % allowance, "
       "blocking periods, autumn 60/30, grassland in autumn, 170 kg per field and the 20 % reduction in nitrate areas, "
       "phosphate on rich soils) as `Schwere;Parzelle;FruchtNr;Regel;Datum;Wert;Grenze;Text` (with `--alle` a leading "
       "column `Betrieb`); exit 1 when a Fehler is found, 0 otherwise"}}},
};

using CliSupport::err;

QString usage()
{
    // Builds the help text: a header, one line per table entry, the general options, and the exit
    // codes 0 to 3 that main and the handlers return.
    QString out = QStringLiteral("Aufruf: nivaro-cli [Optionen] BEFEHL [ARGUMENTE]\n\n"
                                 "Befehle (Tabellen auf der Standardausgabe, Meldungen auf der Fehlerausgabe):\n");
    for (const CommandLine &c : kCommands) {
        // An entry with no arguments gets no trailing space, so "init" stays "init" while the
        // restore entry becomes "wiederherstellen N".
        const QString call = QString::fromUtf8(c.name) +
                             (*c.arguments ? QStringLiteral(" ") + QString::fromUtf8(c.arguments) : QString());
        out += HelpLine(call, QString::fromUtf8(c.description));
    }
    // OptionsHelp describes the general options read by ParseAppOptions, which come before the
    // command word.
    out += QStringLiteral("\n") + OptionsHelp(true);
    out += QStringLiteral(
        "\nRückgabewerte: 0 erfolgreich, 1 fehlgeschlagen, 2 falscher Aufruf oder unbekannter Betrieb/Jahr, "
        "3 eine Rückfrage braucht --yes.\n");
    return out;
}

// Returns a pointer into the static table, or nullptr when no entry matches.
const CommandLine *findCommand(const QString &name)
{
    // A linear search with an exact, case-sensitive comparison, so "Init" is an unknown command.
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
    // Example: "wiederherstellen 3 4" gives allowed [N] and given [3, 4]. Since 2 > 1, the message
    // names the surplus "4" and main exits 2.
    const QStringList allowed = QString::fromUtf8(command.arguments).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Index 0 of positional is the command itself, so only the words after it are counted.
    const QStringList given = positional.mid(1);
    // Only an upper limit is checked here. Fewer words than the synopsis names pass, and the
    // handler must notice a missing argument itself.
    if (given.size() <= allowed.size())
        return true;
    err(QStringLiteral("Zu viele Argumente für \"%1\": %2")
            .arg(QString::fromUtf8(command.name), given.mid(allowed.size()).join(QLatin1Char(' '))));
    // trimmed drops the trailing space left when the synopsis is empty, giving for example
    // "Aufruf: nivaro-cli init".
    err(QStringLiteral("Aufruf: nivaro-cli %1 %2")
            .arg(QString::fromUtf8(command.name), QString::fromUtf8(command.arguments))
            .trimmed());
    return false;
}

// "1 Seite", "2 Seiten".
QString counted(int n, const char *one, const char *many)
{
    // Only exactly 1 takes the singular; 0 and 2 give "0 Seiten" and "2 Seiten".
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(n == 1 ? one : many));
}

int init(const AppOptions &options)
{
    TADOModConnection connection;
    // The database goes through the same start-up sequence as for the other commands, and init
    // exits 1 when that fails.
    if (!CliSupport::open(options, connection))
        return 1;
    std::printf("Datenbank: %s\n", options.folder.database().toUtf8().constData());
    // The two version numbers are read from the table Merk with one query each.
    std::printf("VersionNummer: %d\nVersionUnterNummer: %d\n",
                connection.ScalarValue(QStringLiteral("select VersionNummer from Merk")).toInt(),
                connection.ScalarValue(QStringLiteral("select VersionUnterNummer from Merk")).toInt());
    // The reference farm is left out only of the Betriebe count; every other table in this list is
    // counted in full.
    for (const char *table : {"Betriebe", "DuengeJahr", "Schlag", "Anbau", "Dung", "S_KulturenNP", "S_OrgDung",
                              "S_MinDung", "S_Tiere", "S_Zwifru", "S_Orte"}) {
        // The reference farm (ID 1) holds the master data; it is no farm of the user.
        const QString where = qstrcmp(table, "Betriebe") == 0 ? QStringLiteral(" where ID > 1") : QString();
        // Each table is counted with its own query. The table name is inserted from the fixed list
        // above, never from an argument.
        const int n =
            connection.ScalarValue(QStringLiteral("select count(*) from %1%2").arg(QString::fromLatin1(table), where))
                .toInt();
        // The name is left-aligned in 14 columns and the count right-aligned in 8, so the lines
        // line up as a table on stdout.
        std::printf("%-14s %8d\n", table, n);
    }
    connection.Close();
    return 0;
}

int backup(const AppOptions &options)
{
    // RotateBackups returns an empty text on success and the German reason otherwise. This
    // function opens no database connection itself.
    const QString problem = RotateBackups(options.folder);
    if (!problem.isEmpty()) {
        err(problem);
        return 1;
    }
    // Slot 1 is reported as the copy just written.
    std::printf("Sicherung geschrieben: %s\n", options.folder.backup(1).toUtf8().constData());
    return 0;
}

int farmList(const AppOptions &options)
{
    // value(1) gives an empty text when no file follows the command, which is refused with exit 2.
    const QString file = options.positional.value(1);
    if (file.isEmpty()) {
        err(QStringLiteral("Bitte die PDF-Datei angeben: betriebsliste DATEI.pdf"));
        return 2;
    }
    // The output path is checked before the database is opened, so a bad path costs no database
    // start-up. A refusal exits 1 after outputFile's message.
    const std::optional<QString> target = CliSupport::outputFile(file, QStringLiteral(".pdf"));
    if (!target)
        return 1;
    TADOModConnection connection;
    if (!CliSupport::open(options, connection))
        return 1;
    TPDFDruckausgabe report(1);
    report.SetOrientation(1);
    FarmListReport::Draw(connection, report, options.folder.path, QDate::currentDate());
    // The connection is closed before saving, so it is released whether or not the PDF can be
    // written.
    connection.Close();
    QString problem;
    // SavePdf fills problem with the reason when it fails, and the command then exits 1.
    if (!report.SavePdf(*target, &problem)) {
        err(problem);
        return 1;
    }
    // The absolute path and the page count, for example "(3 Seiten)", go to stdout.
    std::printf("Betriebsliste: %s (%s)\n", QFileInfo(*target).absoluteFilePath().toUtf8().constData(),
                counted(report.PageCount(), "Seite", "Seiten").toUtf8().constData());
    return 0;
}

int restoreBackup(const AppOptions &options)
{
    // A missing backup number arrives as an empty text, and RestoreBackupCommand decides how to
    // answer it.
    return RestoreBackupCommand(options, options.positional.value(1));
}

// "export aufzeichnung" writes the field records, every other kind the list of a requirement page.
int exportList(const AppOptions &options)
{
    // The kind is the first plain word once options and their values are set aside, so "export
    // --format csv aufzeichnung ..." still counts as a record export. Passing no known names only
    // marks every option as unknown, which this test ignores. Any other word, or none at all, goes
    // to the requirement export, which checks the kind itself.
    return CliSupport::parse(options.positional, {}).words.value(0) == QLatin1String("aufzeichnung")
               ? CliExportRecords(options)
               : CliRequirementExport(options);
}

// "bericht" writes a record report or a requirement report, after its kind.
int report(const AppOptions &options)
{
    // Unlike export, the kind must be the word directly after "bericht". IsRecordReportKind
    // decides whether it names a record report; everything else, including a missing kind, goes to
    // the requirement reports.
    return IsRecordReportKind(options.positional.value(1)) ? CliRecordReport(options) : CliRequirementReport(options);
}

// The table's commands for the manual page and the README table.
QList<ManualCommand> manualCommands()
{
    // Copies the table into ManualCommand values in the same order, for both the manual page and
    // the README table.
    QList<ManualCommand> commands;
    for (const CommandLine &c : kCommands)
        commands.append(
            {QString::fromUtf8(c.name), QString::fromUtf8(c.arguments), QString::fromUtf8(c.description), c.readme});
    return commands;
}
} // namespace

int main(int argc, char **argv)
{
    // The build writes the manual page from the command table (a call not shown in the help).
    if (argc == 3 && qstrcmp(argv[1], "--manpage") == 0)
        return WriteManualPage(QString::fromLocal8Bit(argv[2]), manualCommands()) ? 0 : 1;
    // README.md's command table from the same table, printed or written into the given file (a call not
    // shown in the help either).
    if (argc == 2 && qstrcmp(argv[1], "--readme-table") == 0) {
        // These build-time calls are answered before the Qt application is created and before any
        // option is parsed. The table is printed as is, with no newline added.
        std::printf("%s", ReadmeTable(manualCommands()).toUtf8().constData());
        return 0;
    }
    // With a file argument the table is written into that file instead, and exit 1 follows when
    // UpdateReadmeTable reports a failure.
    if (argc == 3 && qstrcmp(argv[1], "--readme-table") == 0)
        return UpdateReadmeTable(QString::fromLocal8Bit(argv[2]), manualCommands()) ? 0 : 1;
    // Reports need fonts, not a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Standard error carries the program's German messages only; the libraries' English notes
    // (runtime folder, fonts, platform plugin) are shown with NIVARO_QT_MELDUNGEN=1.
    if (qEnvironmentVariableIsEmpty("NIVARO_QT_MELDUNGEN"))
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
            // While this handler is installed, debug, info and warning messages are dropped; only
            // critical and fatal ones reach stderr.
            if (type == QtCriticalMsg || type == QtFatalMsg)
                std::fprintf(stderr, "%s\n", text.toUtf8().constData());
        });
    // Created only after QT_QPA_PLATFORM is set, because the platform plugin is chosen when the
    // application is constructed. A value the caller has already set is kept.
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("nivaro-cli"));
    InstallGermanFormats();
    // ParseAppOptions reads the general options. Afterwards positional holds the command word
    // followed by its arguments.
    const AppOptions options = ParseAppOptions(app, true);
    // Exit 2 when the general options were not accepted.
    if (!options.ok)
        return 2;
    // Help goes to stdout with exit 0; a call without any command prints the same text to stderr
    // with exit 2.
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
    // Installed before any handler runs, so questions raised by the core functions go to the
    // console handler, which is given assumeYes and setAsideUnreadable. A question that surfaces
    // as EUnansweredQuestion is caught below and gives exit 3.
    SetDialogHandler(std::make_unique<ConsoleDialogHandler>(options.assumeYes, options.setAsideUnreadable));
    const QString command = options.positional.value(0);
    // The command is the first positional word; an unknown one exits 2 with a pointer to --help.
    const CommandLine *known = findCommand(command);
    if (!known) {
        err(QStringLiteral("Unbekannter Befehl \"%1\". Die Befehle zeigt nivaro-cli --help.").arg(command));
        return 2;
    }
    // A command takes only the arguments named in its line of the table.
    if (!argumentsFit(*known, options.positional))
        return 2;
    // The handler's return value is the exit code. Only unanswered questions (exit 3) and database
    // errors (exit 1) are caught here, each after its message; any other exception leaves main
    // uncaught.
    try {
        return known->handler(options);
    } catch (const EUnansweredQuestion &q) {
        err(QStringLiteral("Rückfrage ohne Antwort (%1): %2").arg(q.howToAnswer(), q.question()));
        return 3;
    } catch (const EDatabaseError &e) {
        err(e.message());
        return 1;
    }
}
