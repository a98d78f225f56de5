/*
 * Builds a farm's reporting files for one year. CheckProblem runs first; then each of the five
 * steps from Steps writes one file into a fresh temporary folder inside the farm's export folder.
 * Only when all five succeed are the files moved onto their final names. Earlier files of the same
 * names are kept aside, so a failed move can restore them. Run drives this sequence and answers a
 * Result, and Export adds the message. The requirement (DBE_) file is written here: one
 * tab-separated line per crop row joined with its field, under a header of RequirementColumns.
 */
#include "exchange/ReportingExport.h"

#include "exchange/ExportChecks.h"
#include "records/RecordExports.h"
#include "records/Yields.h"
#include "rules/OrdinanceRules.h"
#include "store/DatabaseError.h"
#include "store/Dialogs.h"
#include "store/ReplacingFile.h"
#include "store/TADODataSetMod.h"
#include "store/TADOModConnection.h"
#include "store/TextHelpers.h"
#include "store/Win1252.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>

namespace ReportingExport {

// Runs the checks in a fixed order and answers the first non-empty problem text; an empty text
// means the export may go on, and Run calls this before it touches any folder.
QString CheckProblem(TADOModConnection &c, int farm, int year)
{
    if (QString problem = ExportChecks::OwnOrganicFertilizerProblem(c, farm); !problem.isEmpty())
        return problem;
    if (QString problem = ExportChecks::FarmYearProblem(c, farm, year); !problem.isEmpty())
        return problem;
    // A field without any field block must be refused as well: compared directly, a NULL block would pass.
    if (c.RecordExists(
            QStringLiteral("Schlag"), QString(),
            QStringLiteral("BetriebsNr = :f and Jahr = :j and (Feldblock is null or length(Feldblock) <> 16) "
                           "and ifnull(Feldblock, '') <> 'Bewirtschaftungseinheit'"),
            {{QStringLiteral(":f"), farm}, {QStringLiteral(":j"), year}}))
        return QStringLiteral("Bitte stellen Sie sicher, dass ALLE Feldblocknummern vollständig (16 Stellen, "
                              "einschließlich \"DEBBLI\") eingegeben wurden.\r\nAnsonsten kann keine Exportdatei "
                              "erstellt werden.");
    return QString();
}

namespace {
// Shared by FarmFolder and FinishedText, so the folder a run writes into and the folder named in
// the finish message come from the same prefix.
const QString kFolderPrefix = QStringLiteral("Meldepflichten_");
}

QString FarmFolder(const QString &baseFolder, int year, const QString &euNumber)
{
    return FarmExportFolder(baseFolder, kFolderPrefix, year, euNumber);
}

QString FinishedText(const QString &baseFolder, int year)
{
    return ExportFinishedText(baseFolder, kFolderPrefix, year);
}

// The two-argument arg fills %1 with the padded district number and %2 with the EU number in its
// file-name form; the year, an int, needs a separate arg call, which then replaces the lowest
// remaining marker, %3.
QString RequirementFileName(int kreisNr, const QString &euNumber, int year)
{
    return QStringLiteral("DBE_%1_%2_%3.TXT")
        .arg(ZeroPad(QString::number(kreisNr), 3), EuNumberInFileName(euNumber))
        .arg(year);
}

// Built once on first call and kept for the program's life; the header line and every data line
// depend on it, and the assertion in WriteRequirementFile ties each row's cell count to this
// list's length.
const QStringList &RequirementColumns()
{
    static const QStringList columns =
        QStringLiteral(
            "Betriebsname EU_Nummer Kreis KreisNr SitzPLZ SitzOrt SitzOrtsTeil Exportquelle Duengejahr Datum "
            "Feldblock_ID "
            "Parzelle NG Groesse Nutzung Bewirtschaftung BKR BG AZ Steingehalt OS_AL_4 OS_GL_8 OS_GL_8_15 OS_GL_15_30 "
            "OS_GL_30 DW_Tiefe VF VF_Nr Zwfr Zwfr_Nr HF HF_Nr N_Bedarfswert_DueV ErtragFM_DueV ErtragFM_Betrieb "
            "ErtragFM_Diff ErtragTM_DueV ErtragTM_Betrieb ErtragTM_Diff RP_DueV RP_Betrieb RP_Diff Nmin_gesamt "
            "Nmin_0_30 "
            "Nmin_30_60 Nmin_60_90 DatenherkunftNmin_0_60 DatenherkunftNmin_60_90 ZuAbN_Ertrag_Diff ZuAbN_RP_Diff "
            "AbN_Nachl_Boden AbN_Nachl_OD AbN_Nachl_Leg AbN_VF AbN_Zwfr ZuN_Abdeckung ZuN_nachtraeglich "
            "BedarfN_berechnet "
            "StickstoffnachlieferungWRWGH DuengebedarfRot AbzugNausMistKompost ZuschlagFolie Is1MonatVorher P_Gehalt "
            "P2O5_Gehalt P_AnalyseDatum P_Methode P_GehaltsKlasse Teilflaechen")
            .split(QLatin1Char(' '));
    return columns;
}

// Turns a sampling source code into its file text; 0 and every other unlisted code give an empty
// cell, which is how rows outside the arable groups get empty source columns.
QString NminSourceText(int quelle)
{
    switch (quelle) {
    case 1:
        return QStringLiteral("Bodenuntersuchung MIT Steingehalt");
    case 2:
        return QStringLiteral("Richtwerte Fachbehörde");
    case 3:
        return QStringLiteral("aus Schicht 1 und 2 berechnet");
    case 4:
        return QStringLiteral("Bodenuntersuchung OHNE Steingehalt");
    default:
        return QString();
    }
}

namespace {

// The crop rows with their field's columns; the field's columns carry the prefix "S_".
QString requirementRowsQuery()
{
    // The inner join leaves out crop rows whose farm, year and plot have no field row, so such
    // crops get no line in the file; lines come sorted by plot and then by crop ID.
    return QStringLiteral(
        "select l.*, r.Feldblock as S_Feldblock, r.BewirtschaftungsAuflagen as S_BewirtschaftungsAuflagen, "
        "r.Groesse as S_Groesse, r.P_Gehalt as S_P_Gehalt, r.P2O5_Gehalt as S_P2O5_Gehalt, r.P_AnalyseDatum as "
        "S_P_AnalyseDatum, r.P_Methode as S_P_Methode, r.P_GehaltsKlasse as S_P_GehaltsKlasse, r.Teilflaechen as "
        "S_Teilflaechen from Anbau l inner join Schlag r on r.BetriebsNr = l.BetriebsNr and r.Jahr = l.Jahr and "
        "r.Parzelle = l.Parzelle where l.BetriebsNr = :f and l.Jahr = :j order by l.BetriebsNr, l.Jahr, l.Parzelle, "
        "l.ID");
}

QString yesNo(bool yes)
{
    return yes ? QStringLiteral("Ja") : QStringLiteral("Nein");
}

} // namespace

// Writes the DBE_ file for a farm and year into folder and answers its path. Any EDatabaseError
// raised inside is shown as a message and gives an empty text, which Run treats as a failed step;
// this includes the ones thrown here for a missing farm, a folder that cannot be created or a file
// that will not open.
QString WriteRequirementFile(TADOModConnection &c, int farm, int year, const QString &folder)
{
    try {
        TADODataSetMod f(&c);
        f.setCommandText(QStringLiteral("select * from Betriebe where ID = :f"));
        f.SetParam(QStringLiteral("f"), ParamType::Integer, farm);
        f.Open();
        if (f.IsEmpty())
            throw EDatabaseError(QStringLiteral("Der Betrieb %1 wurde nicht gefunden.").arg(farm));
        const bool oeko =
            c.ScalarValue(QStringLiteral("select IsOeko from DuengeJahr where BetriebsNr = :f and Duengejahr = :j"),
                          {{QStringLiteral(":f"), farm}, {QStringLiteral(":j"), year}})
                .toDouble() != 0;
        auto farmText = [&f](const char *col) { return f.FieldByName(QString::fromLatin1(col))->AsString(); };
        // The file name uses the trimmed EU number, while the EU_NUMMER cell of every line is
        // taken as stored.
        const QString file = QDir(folder).filePath(RequirementFileName(
            f.FieldByName(QStringLiteral("KreisNr"))->AsInteger(), farmText("EU_NUMMER").trimmed(), year));
        // Created before the file is opened; when called from Run the staging folder already
        // exists, so this only matters for a direct call.
        if (!QDir().mkpath(folder))
            throw EDatabaseError(QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden.").arg(folder));
        ReplacingFile out(file);
        if (!out.open())
            throw EDatabaseError(out.errorText());
        Win1252Writer w(out.device());
        // The header is joined with plain tabs, while data lines go through TabSeparatedLine.
        w.writeLine(RequirementColumns().join(QLatin1Char('\t')));

        TADODataSetMod l(&c);
        l.setCommandText(requirementRowsQuery());
        l.SetParam(QStringLiteral("f"), ParamType::Integer, farm);
        l.SetParam(QStringLiteral("j"), ParamType::Integer, year);
        l.Open();
        // The first eight cells are the same on every line: the farm's own columns plus the fixed
        // export source "Nivaro".
        const QStringList farmCells{farmText("Betriebsname"), farmText("EU_NUMMER"),   farmText("Kreis"),
                                    farmText("KreisNr"),      farmText("SitzPLZ"),     farmText("SitzOrt"),
                                    farmText("SitzOrtsTeil"), QStringLiteral("Nivaro")};
        for (l.First(); !l.Eof(); l.Next()) {
            auto field = [&l](const char *col) { return l.FieldByName(QString::fromLatin1(col)); };
            auto text = [&field](const char *col) { return field(col)->AsString(); };
            // Figures: one decimal; a missing one (or one that does not apply to the crop group) is 0,0.
            auto figure = [&field](const char *col) { return FormatFixed1(field(col)->AsFloat()); };
            const int gruppe = field("KulturGruppe")->AsInteger();
            // Group 1 is arable, 2 grassland, and 3 counts as both vegetables and arable; any
            // other group gets none of the group-bound figures. For example, group 3 fills the
            // arable yield and Nmin columns and both ZuschlagFolie cells, while the grassland
            // yield, protein and legume columns read 0,0.
            const bool arable = gruppe == 1 || gruppe == 3, grass = gruppe == 2, vegetables = gruppe == 3;
            const QString zero = FormatFixed1(0);
            // when keeps a figure only for the groups it applies to and writes the zero figure
            // otherwise, so every group gives the same number of cells.
            auto when = [&](bool applies, const char *col) { return applies ? figure(col) : zero; };
            const int bodenart = field("GL_Bodenart")->AsInteger();
            // AlGlSonst 1 gives "AL", 2 gives "GL", and any other value gives "so".
            const int nutzung = field("AlGlSonst")->AsInteger();

            // Each line starts from a copy of the farm cells, so the shared list is never changed.
            QStringList cells = farmCells;
            cells << text("Jahr") << text("BerechnungsDatum") << text("S_Feldblock") << text("Parzelle")
                  << yesNo(OrdinanceRules::IsNitrateArea(field("S_BewirtschaftungsAuflagen")->AsInteger()))
                  << text("S_Groesse")
                  << (nutzung == 1   ? QStringLiteral("AL")
                      : nutzung == 2 ? QStringLiteral("GL")
                                     : QStringLiteral("so"))
                  << (oeko ? QStringLiteral("o") : QStringLiteral("k")) << text("BKR") << text("BG") << text("AZ")
                  << text("SteingehaltKrume")
                  << (gruppe == 1 ? yesNo(field("HumusGroesserVier")->AsBoolean()) : QString());
            // The four OS_GL cells mark the grassland soil class, and 4 and 5 both set the fourth;
            // for GL_Bodenart 2 only the second reads Ja. Non-grassland rows leave all four empty,
            // just as OS_AL_4 is empty for every group but 1.
            for (const bool soil : {bodenart == 1, bodenart == 2, bodenart == 3, bodenart == 4 || bodenart == 5})
                cells << (grass ? yesNo(soil) : QString());
            // From DW_Tiefe on, the cells follow RequirementColumns. ZuschlagFolie fills both
            // ZuN_Abdeckung and the later ZuschlagFolie column. DuengebedarfRot is not read from a
            // column; OrdinanceRules::ReducedRequirement derives it from Duengebedarf.
            cells << text("Durchwurzelungstiefe") << text("VorfruchtText") << text("Vorfrucht")
                  << text("ZwischenfruchtText") << text("Zwischenfrucht") << text("Kultur") << text("HauptfruchtNummer")
                  << figure("Stickstoffbedarfswert") << when(arable, "Ertragsniveau") << when(arable, "TatsErtrag")
                  << when(arable, "Ertragsdifferenz") << when(grass, "Ertragsniveau") << when(grass, "TatsErtrag")
                  << when(grass, "Ertragsdifferenz") << when(grass, "Rohprotein") << when(grass, "TatsRohprotein")
                  << when(grass, "RohproteinDifferenz") << when(arable, "Nmin") << when(arable, "Nmin_0_30")
                  << when(arable, "Nmin_30_60") << when(arable, "Nmin_60_90")
                  << NminSourceText(arable ? field("Quelle_0_30")->AsInteger() : 0)
                  << NminSourceText(arable ? field("Quelle_60_90")->AsInteger() : 0) << figure("ZuAbschlagErtrag")
                  << when(grass, "ZuAbschlagRohprotein") << figure("Stickstoffnachlieferung")
                  << figure("StickstoffnachlieferungOD") << when(grass, "StickstoffnachlieferungLegum")
                  << when(arable, "VfAbschlag") << when(arable, "ZfAbschlag") << when(vegetables, "ZuschlagFolie")
                  << QStringLiteral("0.0") << figure("Duengebedarf") << when(arable, "StickstoffnachlieferungWRWGH")
                  << FormatFixed1(OrdinanceRules::ReducedRequirement(field("Duengebedarf")->AsFloat()))
                  << figure("AbzugNausMistKompost") << when(vegetables, "ZuschlagFolie")
                  << (field("Is1MonatVorher")->AsBoolean() ? QStringLiteral("Wahr") : QStringLiteral("Falsch"))
                  << figure("S_P_Gehalt") << figure("S_P2O5_Gehalt") << text("S_P_AnalyseDatum")
                  << (field("S_P_Methode")->AsInteger() == 1 ? QStringLiteral("CAL") : QStringLiteral("DL"))
                  << text("S_P_GehaltsKlasse") << text("S_Teilflaechen");
            // Checked only in debug builds; a header column added without a matching cell here, or
            // the reverse, trips it there.
            Q_ASSERT(cells.size() == RequirementColumns().size());
            w.writeLine(TabSeparatedLine(cells));
        }
        FinishTextFile(out, w, file, true);
        return file;
    } catch (const EDatabaseError &e) {
        // Every failure ends here, so the caller sees only an empty path after the message has
        // been shown.
        ShowInfo(e.message());
        return QString();
    }
}

namespace {
// The statement files carry the creation date of the statement: the run stamps it with today, as
// the records window does on a double click.
void stampStatementDate(TADOModConnection &c, int farm, int year)
{
    // The date is today at midnight. It is written to the database before the file, so it stays
    // even when a later step stops the run and the folder is left as it was.
    c.Execute(QStringLiteral("update DuengeJahr set ErstellungsdatumAufzeichnungBedarf = :d where BetriebsNr = :f and "
                             "Duengejahr = :j"),
              {{QStringLiteral(":d"), QDateTime(QDate::currentDate(), QTime(0, 0))},
               {QStringLiteral(":f"), farm},
               {QStringLiteral(":j"), year}});
    c.NotifyTableChanged(QStringLiteral("DuengeJahr"));
}
} // namespace

// The five files in the order Run writes them. Each name is the file prefix used in the failure
// message. Both statement steps stamp the creation date before their writer runs.
std::vector<Step> Steps()
{
    return {
        {RecordExports::kStatementPrefix,
         [](TADOModConnection &c, int farm, int year, const QString &folder) {
             stampStatementDate(c, farm, year);
             return RecordExports::WriteStatementFile(c, farm, year, folder);
         }},
        {RecordExports::kApplicationsPrefix, RecordExports::WriteApplicationsFile},
        {RecordExports::kNitrateStatementPrefix,
         [](TADOModConnection &c, int farm, int year, const QString &folder) {
             stampStatementDate(c, farm, year);
             return RecordExports::WriteNitrateStatementFile(c, farm, year, folder);
         }},
        {QStringLiteral("Ertraege_"), [](TADOModConnection &c, int farm, int year,
                                         const QString &folder) { return Yields::WriteFile(c, farm, year, folder); }},
        {QStringLiteral("DBE_"), WriteRequirementFile},
    };
}

namespace {

// Temporary folders of a run inside the farm's export folder; whatever a killed run left there goes
// at the start of the next one.
const QString kStagingPrefix = QStringLiteral("Meldepflichten.");
const QString kStagingSuffix = QStringLiteral(".neu");

// The process id keeps names of different processes apart and the counter keeps apart the runs
// within one process. Example: the third run of process 4120 uses "Meldepflichten.4120-3.neu".
QString newStagingFolder(const QString &farmFolder)
{
    static std::atomic<int> counter{0};
    return QDir(farmFolder)
        .filePath(kStagingPrefix + QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-') +
                  QString::number(++counter) + kStagingSuffix);
}

// Deletes every folder matching the staging pattern, hidden ones included; Run calls it before
// creating its own staging folder, so the new one is not caught.
void removeLeftovers(const QString &farmFolder)
{
    const QDir dir(farmFolder);
    for (const QString &name : dir.entryList({kStagingPrefix + QLatin1Char('*') + kStagingSuffix},
                                             QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        QDir(dir.filePath(name)).removeRecursively();
}

// Moves the written files to their names. Files of an earlier run are kept aside first, so that a
// move that fails can put the earlier set back as it was.
bool placeFiles(const QStringList &staged, const QString &farmFolder, const QString &staging, QStringList *placed)
{
    // Earlier files are kept in the subfolder "alt" of staging, and they go once Run removes
    // staging after a successful placement.
    const QDir keep(QDir(staging).filePath(QStringLiteral("alt")));
    if (!QDir().mkpath(keep.path()))
        return false;
    // moved lists targets already in place and keptAside the names moved out, so a failure undoes
    // exactly these.
    QStringList moved, keptAside;
    bool ok = true;
    for (const QString &file : staged) {
        const QString name = QFileInfo(file).fileName();
        const QString target = QDir(farmFolder).filePath(name);
        const QFileInfo existing(target);
        // Only an earlier file is replaced; anything else of that name stays and stops the run.
        if (existing.exists() || existing.isSymLink()) {
            // exists is false for a link whose target is gone, hence the separate isSymLink test;
            // QFile::rename does not overwrite, so an earlier regular file must leave before the
            // new one can take its name.
            if (!existing.isFile() || existing.isSymLink() || !QFile::rename(target, keep.filePath(name))) {
                ok = false;
                break;
            }
            keptAside << name;
        }
        if (!QFile::rename(file, target)) {
            ok = false;
            break;
        }
        moved << target;
    }
    // The new files are removed first so that each kept file's name is free again for its move
    // back.
    if (!ok) {
        for (const QString &target : moved)
            QFile::remove(target);
        for (const QString &name : keptAside)
            QFile::rename(keep.filePath(name), QDir(farmFolder).filePath(name));
        return false;
    }
    *placed = moved;
    return true;
}

} // namespace

// Result.ok is true only when every file is in place; otherwise problem holds the reason and the
// farm folder keeps the files it had. folder is set once the farm folder is known, and files is
// filled by placeFiles. afterFile, when set, sees each written file and stops the run by answering
// false.
Result Run(TADOModConnection &c, int farm, int year, const QString &baseFolder, const StepGuard &afterFile)
{
    Result result;
    result.problem = CheckProblem(c, farm, year);
    if (!result.problem.isEmpty())
        return result;
    const QString eu =
        c.ScalarValue(QStringLiteral("select EU_NUMMER from Betriebe where ID = :f"), {{QStringLiteral(":f"), farm}})
            .toString()
            .trimmed();
    result.folder = FarmFolder(baseFolder, year, eu);
    if (!QDir().mkpath(result.folder)) {
        result.problem = QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden.")
                             .arg(QDir::toNativeSeparators(result.folder));
        return result;
    }
    removeLeftovers(result.folder);
    const QString staging = newStagingFolder(result.folder);
    QStringList staged;
    for (const Step &step : Steps()) {
        // The staging folder is asked for before every step; if it cannot be created, that step
        // counts as a failed write.
        const QString file = QDir().mkpath(staging) ? step.write(c, farm, year, staging) : QString();
        // Example: if the third step answers an empty path, the message names its prefix, staging
        // with the first two files is deleted and the farm folder stays untouched.
        if (file.isEmpty() || (afterFile && !afterFile(file))) {
            result.problem = QStringLiteral("Die Datei %1… konnte nicht geschrieben werden; die Dateien im Ordner "
                                            "blieben unverändert.")
                                 .arg(step.name);
            QDir(staging).removeRecursively();
            return result;
        }
        staged << file;
    }
    if (!placeFiles(staged, result.folder, staging, &result.files)) {
        result.problem = QStringLiteral("Die Dateien konnten nicht in den Ordner \"%1\" gelegt werden; die Dateien "
                                        "im Ordner blieben unverändert.")
                             .arg(QDir::toNativeSeparators(result.folder));
        QDir(staging).removeRecursively();
        return result;
    }
    // Removing staging also deletes the earlier files kept aside in "alt".
    QDir(staging).removeRecursively();
    result.ok = true;
    return result;
}

// Runs with no guard, then shows either the problem or the finish text built from the base folder
// and year.
Result Export(TADOModConnection &c, int farm, int year, const QString &baseFolder)
{
    const Result result = Run(c, farm, year, baseFolder);
    if (!result.ok)
        ShowInfo(result.problem);
    else
        ShowFileLocation(FinishedText(baseFolder, year));
    return result;
}

} // namespace ReportingExport
