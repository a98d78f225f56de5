/*
 * Builds and updates the program's database file in four ways: creating a new one, taking over a
 * file of the previous generation, upgrading a current one, and running the statements of each
 * start. The three file operations all go through workOnCopy. It locks the folder, works on a
 * copy, checks that copy and only then installs it, so a failure leaves the file untouched. Each
 * operation runs a sequence of steps whose names go to an optional hook that can show progress.
 * ReloadReferenceData relies on RebuildListTables having emptied the list tables first, and
 * RunStartupStatements works on the already open file.
 */
#include "setup/DatabaseSetup.h"

#include "masterdata/FarmMasterData.h"
#include "requirement/RuleCommands.h"
#include "rules/OrdinanceRules.h"
#include "setup/Repairs.h"
#include "store/DatabaseError.h"
#include "store/DatabaseFile.h"
#include "store/DatabaseSettings.h"
#include "store/Dialogs.h"
#include "store/FolderLock.h"
#include "store/ReferenceData.h"
#include "store/Schema.h"
#include "store/SqlStatement.h"
#include "store/TADOModConnection.h"

#include <QFile>
#include <QFileInfo>

namespace DatabaseSetup {

namespace {

// This is a function-local static, created on first use; until SetStepHook is called it is empty
// and step does nothing.
std::function<void(const QString &)> &stepHook()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

// Converts the step name from Latin-1 and passes it on only if a hook is set, so the setup runs
// the same without a listener.
void step(const char *name)
{
    if (stepHook())
        stepHook()(QString::fromLatin1(name));
}

// Opens a working copy under a name of this run, runs the work on it and moves it into place as
// file once it has passed the integrity check; an interruption leaves file as it was.
void workOnCopy(const QString &source, const QString &file, bool sourceIsEmpty,
                const std::function<void(TADOModConnection &)> &work)
{
    // The lock lives until the function returns, so it also covers installing the working copy
    // over file.
    FolderLock lock(QFileInfo(file).absolutePath());
    lock.acquireFor(file);
    // The working copy has its own name, so file itself is neither opened nor written before the
    // install below.
    const QString temp = WorkingFileName(file, QStringLiteral(".neu"));
    try {
        // With an empty source nothing is copied, and OpenNew below creates the working file
        // instead of opening a copy.
        if (!sourceIsEmpty)
            CopyDatabaseInto(source, temp);
        TADOModConnection c;
        c.setDatenbankName(temp);
        c.setPWD(DatabasePassword());
        c.setExclusive(true);
        if (sourceIsEmpty)
            c.OpenNew();
        else
            c.Open();
        // Any exception from the work, the check or Close reaches the catch, which removes the
        // working copy and rethrows; at that point file has not been touched.
        work(c);
        // Checked on the connection that wrote it: opening the copy again would derive the key again.
        const QString problems = CheckOpenDatabase(c, true);
        if (!problems.isEmpty())
            throw EDatabaseError(QStringLiteral("Die neue Datei hat die Prüfung nicht bestanden: Die Datenbankdatei "
                                                "\"%1\" ist beschädigt (%2).")
                                     .arg(temp, problems));
        // The copy is closed inside the try, so a failing close also drops it.
        c.Close();
    } catch (...) {
        RemoveDatabaseFile(temp);
        throw;
    }
    // Reached only after the copy has passed the check and been closed.
    step("Ablegen");
    InstallWorkingCopy(temp, file, true);
}

// A repair that failed leaves the file in a state the program does not expect: the working copy is dropped
// and the file stays as it was.
void requireRepairs(int failures)
{
    // This is thrown inside the work passed to workOnCopy, so it lands in that catch. For example,
    // Repairs::Run answering 2 drops the copy and reports "2 Reparaturschritt(e)".
    if (failures > 0)
        throw EDatabaseError(QStringLiteral("Die Datenbank konnte nicht vollständig eingerichtet werden: %1 "
                                            "Reparaturschritt(e) fehlgeschlagen. Die Datei bleibt unverändert.")
                                 .arg(failures));
}

// The core tables are created in this order after Betriebe and its reference farm; kMasterTables
// follow the bookkeeping table Merk.
const char *const kCoreTables[] = {"DuengeJahr", "Schlag", "Anbau", "Dung"};
const char *const kMasterTables[] = {"S_AndereStoffe", "S_KulturenNP", "S_MinDung", "S_OrgDung", "S_Tiere"};

} // namespace

void SetStepHook(std::function<void(const QString &)> hook)
{
    stepHook() = std::move(hook);
}

void CreateCoreTables(TADOModConnection &c)
{
    // Betriebe and its reference farm come before every other table.
    Schema::CreateTable(c, QStringLiteral("Betriebe"));
    Schema::InsertReferenceFarm(c);
    for (const char *t : kCoreTables)
        Schema::CreateTable(c, QString::fromLatin1(t));
    Schema::CreateTable(c, QStringLiteral("Merk"));
    // One bookkeeping row; a file that has one keeps it.
    c.ExecSQLQuiet(
        QStringLiteral("INSERT INTO Merk (BetriebsNr, Jahr, VersionNummer, MaxKulturGruppe, VersionUnterNummer) "
                       "SELECT 0, 2021, 6, 3, 6 WHERE NOT EXISTS (SELECT 1 FROM Merk)"));
    for (const char *t : kMasterTables)
        Schema::CreateTable(c, QString::fromLatin1(t));
}

void RebuildListTables(TADOModConnection &c)
{
    // Dropping before creating means each list table is rebuilt from its current definition and
    // starts empty; any rows it held are lost.
    auto rebuild = [&c](const char *table) {
        const QString name = QString::fromLatin1(table);
        Schema::DropTable(c, name);
        Schema::CreateTable(c, name);
    };
    rebuild("Befehle");
    rebuild("GLBoden");
    // These three tables get their fixed rows right after creation, since ReloadReferenceData
    // loads none of them.
    Schema::InsertFixedRows(c, QStringLiteral("GLBoden"));
    rebuild("S_Bewaufl");
    Schema::InsertFixedRows(c, QStringLiteral("S_Bewaufl"));
    rebuild("S_BewauflP");
    Schema::InsertFixedRows(c, QStringLiteral("S_BewauflP"));
    rebuild("S_Zwifru");
    // Five consumed counter values give the catch crops the IDs 6 to 14.
    for (int i = 0; i < 5; ++i)
        c.ExecSQLQuiet(QStringLiteral("INSERT INTO S_Zwifru (Fruchtart) VALUES ('Keine')"));
    // ReloadReferenceData does not empty S_Zwifru before loading it, so it depends on the table
    // being empty here.
    c.ExecSQLQuiet(QStringLiteral("DELETE FROM S_Zwifru"));
    // These are left empty for ReloadReferenceData to fill.
    for (const char *t : {"S_PBilanzwerteNeu", "S_Orte", "S_OD_AusbringVerluste", "DBA_Daten"})
        rebuild(t);
}

void ReloadReferenceData(TADOModConnection &c)
{
    // The busy cursor stays for the whole reload and goes when the function returns.
    BusyCursor busy;
    // These tables are emptied completely before they are loaded again.
    for (const char *t : {"S_OD_AusbringVerluste", "Befehle", "S_PBilanzwerteNeu", "S_Orte", "DBA_Daten"})
        c.ExecSQLQuiet(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t));
    // Only the reference rows with BetriebsNr 1 go here; the rows of the farms stay as they are.
    for (const char *t : {"S_KulturenNP", "S_MinDung", "S_OrgDung", "S_Tiere"})
        c.ExecSQLQuiet(QStringLiteral("DELETE FROM %1 WHERE BetriebsNr = 1").arg(QString::fromLatin1(t)));
    // A table that fails to load shows its error, and the reload goes on with the next table. The
    // filter, if any, is passed on to AlleUpdate.
    auto load = [&c](const char *table, const QString &filter = QString()) {
        try {
            AlleUpdate(c, LoadReferenceTable(QString::fromLatin1(table)), QString::fromLatin1(table), filter);
        } catch (const EDatabaseError &e) {
            ShowInfo(e.message());
        }
    };
    load("S_OD_AusbringVerluste");
    // The rule commands are program text, not data of a source table: they ship with the code.
    RuleCommands::Install(c);
    load("S_KulturenNP");
    load("S_MinDung");
    load("S_OrgDung");
    // Runs after S_OrgDung is loaded. First P2O5_Gehalt takes the stored P2O5, and only rows this
    // left NULL are computed from P in the next statement; for example, P 2.0 gives 4.5828.
    c.ExecSQLQuiet(QStringLiteral("UPDATE S_OrgDung SET P2O5_Gehalt = P2O5"));
    c.ExecSQLQuiet(QStringLiteral("UPDATE S_OrgDung SET P2O5_Gehalt = P * %1 WHERE P2O5_Gehalt IS NULL")
                       .arg(OrdinanceRules::SqlP2O5PerP()));
    load("S_PBilanzwerteNeu");
    load("S_Tiere");
    load("DBA_Daten");
    load("S_Zwifru");
    // Only places with BLCODE 12 are loaded, the same 12 that the setup writes into every farm's
    // Bundesland.
    load("S_Orte", QStringLiteral("BLCODE = 12"));
}

void InstallKalmoTables(TADOModConnection &c)
{
    // Only these exchange tables receive reference rows; the others are created empty.
    static const QStringList codeTables{QStringLiteral("AlleKalmoKulturen"), QStringLiteral("KalmoFA"),
                                        QStringLiteral("KalmoMD"), QStringLiteral("KalmoOD"),
                                        QStringLiteral("S_OD_VerlusteEigen")};
    Schema::EnsureCounterTable(c);
    for (const TableDef &t : Schema::ExchangeTables()) {
        // A table gets its reference rows only when CreateTable answers true for it and it is one
        // of codeTables. A failed load is shown and the loop goes on.
        if (!Schema::CreateTable(c, t.name) || !codeTables.contains(t.name))
            continue;
        try {
            AlleUpdate(c, LoadReferenceTable(t.name), t.name);
        } catch (const EDatabaseError &e) {
            ShowInfo(e.message());
        }
    }
}

void InsertHorseradish(TADOModConnection &c)
{
    // The shipped crops already hold it; a second reference row would show the crop twice.
    if (c.RecordExists(QStringLiteral("S_KulturenNP"), QString(), QStringLiteral("BetriebsNr = 1 AND FA_NR = 293301")))
        return;
    // This is a reference row (BetriebsNr 1) with FA_NR 293301, the key the check above looks for,
    // so a second call adds nothing.
    c.Execute(QStringLiteral(
        "INSERT INTO S_KulturenNP (BetriebsNr, Auswahl, FRU_ART_NR, InvekosNummer, FA_NR, FRUCHTART, Kultur, "
        "FRU_ARTGRNR, "
        "FRU_ARTGR, Nutzungsart, Kulturgruppe, Ertragsniveau, TatsErtrag, NP_HP_Verh, Stickstoffbedarfswert, "
        "BezuggsErtragsdifferenz, ZuschlagErtrag, AbschlagErtrag, Probenahmetiefe, VfAbschlag, FA_NR_Neu, ALoderGL, "
        "P2O5_HP, "
        "P2O5_NP, AlGlSonst, HP_TM_Umr, NP_HP_VerhO, P2O5_HPO, P2O5_NPO, IsLegum) VALUES (1, 0, 935, 710, 293301, "
        "'Meerrettich', 'Meerrettich', 710, 'Gemüse', 'Gemüse', 3, 200, 0, 0.7, 250, 20, 25, 25, 60, 30, 293301, 1, "
        "0.22, "
        "0.22, 1, 1, 0.7, 0.2, 0.22, 0)"));
}

// Returns the old Proben columns as a list. SkipEmptyParts means doubled or trailing spaces in the
// text add no empty names.
QStringList PreviousGenerationProbenColumns()
{
    return QString::fromLatin1(
               "BetriebsNr Jahr Parzelle ID Feldblock SchlagNr SchlagName Groesse BewirtschaftungsAuflagen "
               "Zwischenfrucht "
               "ZwischenfruchtText KulturGruppe FRU_ARTGRNR AlGlSonst ALoderGL Stickstoffnachlieferung "
               "StickstoffnachlieferungOD HumusGroesserVier GL_Bodenart GL_BG P_Gehalt P2O5_Gehalt P_AnalyseDatum "
               "P_Methode "
               "P_GehaltsKlasse P2O5_Bedarfswert P2O5_ZuAbBoden P2O5_DuengeBedarf P2O5_DuengeBedarfFachlich P2O5_EGes "
               "P2O5_OGes P2O5_MGes P_ZuAbBoden P_EGes P_BerechnungsDatum P_Hauptfrucht Folgefrucht_1 Folgefrucht_2 "
               "NPFF_1Abgefahren P_AbVorFruchtNP P2O5_AbVorFruchtNP GemueseModus P_Jahre P_Kulturen OEKO P2O5_FF_1 "
               "P2O5_FF_2 "
               "P2O5_AbFolgeFruchtNP P2O5_AbHauptFruchtNP BG BGText PhGroesserSieben SteingehaltKrume "
               "Durchwurzelungstiefe BKR "
               "AZ FA MDAE3 KeineDuengung FF1_Name FF2_Name HP_TM_Umr VorfruchtErtrag Bundesland FF1IsEinzelErtrag "
               "FF1Einzelertrag FF2IsEinzelErtrag FF2Einzelertrag VFTatsErtrag VFErtragsniveau FF1Ertragsniveau "
               "FF2Ertragsniveau PEntzugHF PEntzugFF1 PEntzugFF2 PNachlieferungHF PNachlieferungFF1 PNachlieferungFF2 "
               "PDuengebedarfHF PDuengebedarfFF1 PDuengebedarfFF2 P_DR_Datum N_DR_Datum ZFP0_NR ZFP0_NAME ZFP0_ERTRAG "
               "ZFP0_P2O5 ZFP1_NR ZFP1_NAME ZFP1_ERTRAG ZFP1_P2O5 ZFP2_NR ZFP2_NAME ZFP2_ERTRAG ZFP2_P2O5 P2O5_HPO "
               "P2O5_NPO "
               "Teilflaechen Kultur GemueseHinweis HauptfruchtNummer Vorfrucht VorfruchtText Ertragsniveau "
               "Stickstoffbedarfswert BezuggsErtragsdifferenz ZuschlagErtrag AbschlagErtrag Rohprotein "
               "ZuschlagRohprotein "
               "Probenahmetiefe NP_HP_Verh P2O5_HP P2O5_NP VfAbschlag ZfAbschlag Ertragsdifferenz ZuAbschlagErtrag "
               "StickstoffnachlieferungLegum RohproteinDifferenz ZuAbschlagRohprotein ZuschlagFolie Duengebedarf "
               "VorfruchtGanzePflanzeAbgefahren Is1MonatVorher TatsErtrag TatsRohprotein Leguminosenanteil IsFolie "
               "NPAbgefahren NPVFAbgefahren IsEinzelErtrag Einzelertrag VFIsEinzelErtrag VFEinzelertrag Nmin_0_30 "
               "Nmin_30_60 "
               "Nmin_60_90 Quelle_0_30 Quelle_60_90 Nmin BerechnungsDatum")
        .split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

void PrepareOldTables(TADOModConnection &c)
{
    // ExecSQLQuiet answers true only when the column was added, so FruchtNr is set to 1 only in a
    // file that had no such column. The next statement numbers every row anyway: crop rows of one
    // field with IDs 7, 12 and 30 get 1, 2 and 3.
    if (c.ExecSQLQuiet(QStringLiteral("ALTER TABLE Proben ADD COLUMN FruchtNr SMALLINT DEFAULT 0")))
        c.ExecSQLQuiet(QStringLiteral("UPDATE Proben SET FruchtNr = 1"));
    // The crops of a field are numbered 1, 2, 3 … in the order of their old identities.
    c.ExecSQLQuiet(QStringLiteral(
        "UPDATE Proben SET FruchtNr = (SELECT count(*) FROM Proben P WHERE P.BetriebsNr = "
        "Proben.BetriebsNr AND P.Jahr = Proben.Jahr AND P.Parzelle = Proben.Parzelle AND P.ID <= Proben.ID)"));
    // Both columns are added quietly, so a file that already has them keeps them and their values.
    c.ExecSQLQuiet(QStringLiteral("ALTER TABLE OrgDng ADD COLUMN JahrNeu SMALLINT DEFAULT 0"));
    c.ExecSQLQuiet(QStringLiteral("ALTER TABLE OrgDng ADD COLUMN FruchtNr SMALLINT DEFAULT 0"));
    // An application takes the position of the crop row its ProbenID points to; one whose crop row
    // is gone keeps the value it had.
    c.ExecSQLQuiet(
        QStringLiteral("UPDATE OrgDng SET FruchtNr = (SELECT P.FruchtNr FROM Proben P WHERE P.ID = OrgDng.ProbenID) "
                       "WHERE EXISTS (SELECT 1 FROM Proben P WHERE P.ID = OrgDng.ProbenID)"));
    // Applications of years before 2020 all go to the first crop, whatever the previous statement
    // gave them.
    c.ExecSQLQuiet(QStringLiteral("UPDATE OrgDng SET FruchtNr = 1 WHERE Jahr < 2020"));
    // The new year is the calendar year of the application date; a NULL date gives NULL.
    c.ExecSQLQuiet(QStringLiteral("UPDATE OrgDng SET JahrNeu = CAST(strftime('%Y', Datum) AS INTEGER)"));
    c.ExecSQLQuiet(QStringLiteral("UPDATE OrgDng SET JahrNeu = 2020 WHERE JahrNeu = 2019"));
    // Together with the previous statement, every 2019 becomes 2020, and for group 5 so do 2017
    // and 2018.
    c.ExecSQLQuiet(
        QStringLiteral("UPDATE OrgDng SET JahrNeu = 2020 WHERE JahrNeu IN (2017, 2018, 2019) AND GruppeNr = 5"));
    // Rows of group 7 are flagged IstEigen and take their GruppeNr as their group number.
    c.Execute(
        QStringLiteral("UPDATE S_OrgDung SET IstEigen = 1, OrgDngGrpNummer = GruppeNr WHERE OrgDngGrpNummer = 7"));
    c.Execute(QStringLiteral("UPDATE S_OrgDung SET OEKO_GRUPPE = 1 WHERE OEKO_GRUPPE IS NULL"));
    // Field blocks that do not start with 'DEBBLI' and are at most 10 characters long after
    // trimming get the prefix 'DESTLI'. For example, a trimmed block of 10 characters becomes 16
    // long, so a second run leaves it alone.
    c.ExecSQLQuiet(
        QStringLiteral("UPDATE Proben SET Feldblock = 'DESTLI' || trim(Feldblock) WHERE substr(Feldblock, 1, 6) <> "
                       "'DEBBLI' AND length(trim(Feldblock)) <= 10"));
    // Every farm is set to Bundesland 12; RunStartupStatements does the same at each start.
    c.ExecSQLQuiet(QStringLiteral("UPDATE Betriebe SET Bundesland = 12"));
}

void ConvertOldTables(TADOModConnection &c)
{
    InsertHorseradish(c);
    // One field per field of the old crop rows from 2020 on (fields of years the file does not hold are left out).
    static const char *const maxColumns =
        "SchlagNr Groesse BewirtschaftungsAuflagen Zwischenfrucht ZwischenfruchtText KulturGruppe FRU_ARTGRNR "
        "AlGlSonst "
        "ALoderGL Stickstoffnachlieferung StickstoffnachlieferungOD HumusGroesserVier GL_Bodenart P_Gehalt "
        "P_AnalyseDatum "
        "P_Methode P2O5_Bedarfswert P2O5_ZuAbBoden P2O5_DuengeBedarf P2O5_DuengeBedarfFachlich P2O5_EGes P2O5_OGes "
        "P2O5_MGes P_ZuAbBoden P_EGes P_BerechnungsDatum P_Hauptfrucht Folgefrucht_1 Folgefrucht_2 NPFF_1Abgefahren "
        "P_AbVorFruchtNP P2O5_AbVorFruchtNP GemueseModus P_Jahre P_Kulturen OEKO P2O5_FF_1 P2O5_FF_2 "
        "P2O5_AbFolgeFruchtNP "
        "P2O5_AbHauptFruchtNP BG PhGroesserSieben SteingehaltKrume Durchwurzelungstiefe BKR AZ FA MDAE3 KeineDuengung "
        "GL_BG "
        "FF1_Name FF2_Name HP_TM_Umr VorfruchtErtrag Bundesland FF1IsEinzelErtrag FF1Einzelertrag FF2IsEinzelErtrag "
        "FF2Einzelertrag VFTatsErtrag VFErtragsniveau FF1Ertragsniveau FF2Ertragsniveau PEntzugHF PEntzugFF1 "
        "PEntzugFF2 "
        "PNachlieferungHF PNachlieferungFF1 PNachlieferungFF2 PDuengebedarfHF PDuengebedarfFF1 PDuengebedarfFF2 "
        "P_DR_Datum "
        "N_DR_Datum ZFP0_NR ZFP0_ERTRAG ZFP0_P2O5 ZFP1_NR ZFP1_ERTRAG ZFP1_P2O5 ZFP2_NR ZFP2_ERTRAG ZFP2_P2O5 P2O5_HPO "
        "P2O5_NPO Teilflaechen Kultur";
    // targets and values are parallel lists: the column at an index receives the aggregate at the
    // same index, taken over all old crop rows of one field. With max(), the largest value among a
    // field's crop rows wins.
    QStringList targets, values;
    for (const QString &col : QString::fromLatin1(maxColumns).split(QLatin1Char(' '))) {
        targets << col;
        values << QStringLiteral("max(%1)").arg(col);
    }
    // These are trimmed before max, so padding does not decide which name wins.
    for (const char *col : {"Feldblock", "SchlagName"}) {
        targets << QString::fromLatin1(col);
        values << QStringLiteral("max(trim(%1))").arg(QString::fromLatin1(col));
    }
    // These are trimmed after max: the largest untrimmed value is chosen and then trimmed.
    for (const char *col : {"P_GehaltsKlasse", "BGText", "GemueseHinweis", "ZFP0_NAME", "ZFP1_NAME", "ZFP2_NAME"}) {
        targets << QString::fromLatin1(col);
        values << QStringLiteral("trim(max(%1))").arg(QString::fromLatin1(col));
    }
    // These ten targets pair in order with the ten values below, so adding a target means adding
    // its value at the same place.
    targets << QStringLiteral("P2O5_Gehalt") << QStringLiteral("P_DuengeBedarf")
            << QStringLiteral("P_DuengeBedarfFachlich") << QStringLiteral("FA_NR")
            << QStringLiteral("HauptfruchtNummer") << QStringLiteral("HF_Name") << QStringLiteral("NutzungsForm")
            << QStringLiteral("Kultur_ID") << QStringLiteral("Vorfrucht") << QStringLiteral("HFEinzelertrag");
    // P2O5_Gehalt comes from P_Gehalt when the field has no P2O5 value or only 0; for example, P
    // 10 gives 22.914. FA_NR and HauptfruchtNummer both take max(HauptfruchtNummer). Kultur_ID
    // starts at 0, and RunStartupStatements later links it to a crop.
    values << QStringLiteral(
                  "CASE WHEN IFNULL(max(P2O5_Gehalt), 0) = 0 THEN max(P_Gehalt) * %1 ELSE max(P2O5_Gehalt) END")
                  .arg(OrdinanceRules::SqlP2O5PerP())
           << QStringLiteral("0") << QStringLiteral("0") << QStringLiteral("max(HauptfruchtNummer)")
           << QStringLiteral("max(HauptfruchtNummer)") << QStringLiteral("max(Kultur)")
           << QStringLiteral("max(KulturGruppe)") << QStringLiteral("0") << QStringLiteral("max(Vorfrucht)")
           << QStringLiteral("max(TatsErtrag)");
    // Only fields of 2020 or later whose farm-year has a DuengeJahr row are taken, and each farm,
    // year and field gives one Schlag row.
    c.Execute(
        QStringLiteral("INSERT INTO Schlag (BetriebsNr, Jahr, Parzelle, %1) SELECT BetriebsNr, Jahr, Parzelle, %2 "
                       "FROM Proben WHERE Jahr >= 2020 AND EXISTS (SELECT 1 FROM DuengeJahr D WHERE D.BetriebsNr = "
                       "Proben.BetriebsNr AND D.Duengejahr = Proben.Jahr) GROUP BY BetriebsNr, Jahr, Parzelle")
            .arg(targets.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))));
    // Sets Phosphatgebiet to 1 on every row of Schlag, not only on the rows just inserted.
    c.Execute(QStringLiteral("UPDATE Schlag SET Phosphatgebiet = 1"));
    // One crop per old crop row, keeping its identity.
    static const char *const cropColumns =
        "BetriebsNr Jahr Parzelle Feldblock ID HauptfruchtNummer Vorfrucht VorfruchtText Zwischenfrucht "
        "ZwischenfruchtText "
        "KulturGruppe Kultur FRU_ARTGRNR Ertragsniveau Stickstoffbedarfswert BezuggsErtragsdifferenz ZuschlagErtrag "
        "AbschlagErtrag Rohprotein ZuschlagRohprotein Probenahmetiefe NP_HP_Verh P2O5_HP P2O5_NP AlGlSonst ALoderGL "
        "VfAbschlag ZfAbschlag Ertragsdifferenz ZuAbschlagErtrag Stickstoffnachlieferung StickstoffnachlieferungOD "
        "StickstoffnachlieferungLegum RohproteinDifferenz ZuAbschlagRohprotein ZuschlagFolie Duengebedarf "
        "VorfruchtGanzePflanzeAbgefahren Is1MonatVorher TatsErtrag TatsRohprotein Leguminosenanteil IsFolie "
        "NPAbgefahren "
        "NPVFAbgefahren HP_TM_Umr VorfruchtErtrag FruchtNr IsEinzelErtrag Einzelertrag VFIsEinzelErtrag VFEinzelertrag "
        "HumusGroesserVier GemueseHinweis OEKO P2O5_HPO P2O5_NPO Nmin_0_30 Nmin_30_60 Nmin_60_90 Quelle_0_30 "
        "Quelle_60_90 "
        "Nmin BerechnungsDatum KeineDuengung GL_Bodenart GL_BG VFTatsErtrag VFErtragsniveau FA MDAE3 BG BKR AZ "
        "SteingehaltKrume Durchwurzelungstiefe";
    // The same names serve as target and source columns. Each crop keeps its old ID, which also
    // goes to ProbenID, and RotesGebiet takes the field's restriction code. Only rows whose field
    // was inserted into Schlag above are copied.
    const QString crops = QString::fromLatin1(cropColumns).split(QLatin1Char(' ')).join(QStringLiteral(", "));
    c.Execute(QStringLiteral(
                  "INSERT INTO Anbau (%1, ProbenID, RotesGebiet) SELECT %1, ID, BewirtschaftungsAuflagen FROM Proben "
                  "WHERE Jahr >= 2020 AND EXISTS (SELECT 1 FROM Schlag S WHERE S.BetriebsNr = Proben.BetriebsNr AND "
                  "S.Jahr = Proben.Jahr AND S.Parzelle = Proben.Parzelle) ORDER BY ID")
                  .arg(crops));
    // Organic applications onto the crop with the same position in the field.
    c.Execute(QStringLiteral(
        "INSERT INTO Dung (BetriebsNr, Jahr, Parzelle, ProbenID, Kategorie, NH4N, ProbenID_Alt, OldProbenID, "
        "DngNummer, Dng, "
        "DngGrpNummer, Datum, OrgDngNummer, OrgDng, NT, Menge, N_Menge, P, P2O5, P_Menge, P2O5_Menge, N_Angerechnet, "
        "P2O5_Angerechnet, P_Angerechnet, IsEigenanfall, OrgDngGrpNummer, GruppeNr, Bundesland) "
        "SELECT O.BetriebsNr, O.JahrNeu, O.Parzelle, A.ID, 2, 0, O.ProbenID, O.ID, O.OrgDngNummer, substr(O.OrgDng, 1, "
        "100), "
        "O.OrgDngGrpNummer, O.Datum, O.OrgDngNummer, O.OrgDng, O.NT, O.Menge, O.N_Menge, O.P, O.P2O5, O.P_Menge, "
        "O.P2O5_Menge, "
        "O.N_Angerechnet, O.P2O5_Angerechnet, O.P_Angerechnet, O.IsEigenanfall, O.OrgDngGrpNummer, O.GruppeNr, "
        "O.Bundesland "
        "FROM OrgDng O INNER JOIN Anbau A ON A.BetriebsNr = O.BetriebsNr AND A.Jahr = O.JahrNeu AND A.Parzelle = "
        "O.Parzelle "
        "AND A.FruchtNr = O.FruchtNr"));
    // The catch crop of a field becomes a crop of its own (position 0). A field without one has 0 or 14.
    c.Execute(QStringLiteral(
        "INSERT INTO Anbau (BetriebsNr, Jahr, Parzelle, OldID, HauptfruchtNummer, KulturGruppe, Kultur, "
        "FRU_ARTGRNR) SELECT BetriebsNr, Jahr, Parzelle, 0, Zwischenfrucht, 1, ZwischenfruchtText, 1 FROM "
        "Proben WHERE Jahr >= 2020 AND Zwischenfrucht > 0 AND Zwischenfrucht < 14 AND EXISTS (SELECT 1 FROM "
        "Schlag S WHERE S.BetriebsNr = Proben.BetriebsNr AND S.Jahr = Proben.Jahr AND S.Parzelle = Proben.Parzelle)"));
    // Every Anbau row with a HauptfruchtNummer from 9 to 12 inclusive gets one Dung row of
    // category 3. That row has 105 in N_Bindung_ha and Nges and the crop's ID as ProbenID. This
    // includes the catch crops just added, whose HauptfruchtNummer is the old Zwischenfrucht
    // value.
    c.Execute(QStringLiteral(
        "INSERT INTO Dung (BetriebsNr, Jahr, Parzelle, ProbenID, Kategorie, DngNummer, Dng, N_Bindung_ha, "
        "IsLegumPauschal, Nges, Nverf, Pges) SELECT BetriebsNr, Jahr, Parzelle, ID, 3, HauptfruchtNummer, "
        "substr(Kultur, 1, 100), 105, 1, 105, 0, 0 FROM Anbau WHERE HauptfruchtNummer BETWEEN 9 AND 12"));
}

void CreateNewDatabase(const QString &file)
{
    // With an empty source, workOnCopy creates the working file. All steps run in one transaction
    // that is committed only after the repairs pass; an exception before the commit skips it and
    // the copy is dropped.
    workOnCopy(QString(), file, true, [](TADOModConnection &c) {
        TransactionScope tx(c);
        step("Kerntabellen");
        CreateCoreTables(c);
        step("Listen");
        RebuildListTables(c);
        step("Referenzdaten");
        ReloadReferenceData(c);
        InstallKalmoTables(c);
        step("Sichten");
        Schema::CreateViews(c);
        step("Reparaturen");
        requireRepairs(Repairs::Run(c, false));
        tx.commit();
    });
}

// Works on a copy of the previous file without one enclosing transaction, so only the copy keeps a
// failure away from file. The new core tables are created next to the old tables that the
// preparation and conversion steps then read.
void TakeOverPreviousGeneration(const QString &previous, const QString &file)
{
    workOnCopy(previous, file, false, [](TADOModConnection &c) {
        step("Kerntabellen");
        CreateCoreTables(c);
        step("Strukturergaenzungen");
        Repairs::StructureAdditions(c);
        for (const TableDef &t : Schema::Tables())
            Schema::RepairCounter(c, t.name);
        step("Listen");
        RebuildListTables(c);
        step("Referenzdaten");
        ReloadReferenceData(c);
        // Views are dropped before the old tables are changed, and created again at the very end
        // once the repairs have passed.
        Schema::DropViews(c);
        step("Vorbereiten");
        PrepareOldTables(c);
        step("Umsetzen");
        ConvertOldTables(c);
        InstallKalmoTables(c);
        step("Abgleich");
        FarmMasterData::SyncAllFarms(c);
        step("Reparaturen");
        requireRepairs(Repairs::Run(c, false));
        Schema::CreateViews(c);
    });
}

// Source and target are the same file: the work runs on a copy of it, and the copy replaces it
// only after the check. Unlike the take-over, no conversion runs, and Repairs::Run is called with
// true instead of false.
void UpgradeInGeneration(const QString &file)
{
    workOnCopy(file, file, false, [](TADOModConnection &c) {
        step("Strukturergaenzungen");
        Repairs::StructureAdditions(c);
        for (const TableDef &t : Schema::Tables())
            Schema::RepairCounter(c, t.name);
        step("Listen");
        RebuildListTables(c);
        step("Referenzdaten");
        ReloadReferenceData(c);
        Schema::DropViews(c);
        InsertHorseradish(c);
        InstallKalmoTables(c);
        step("Abgleich");
        FarmMasterData::SyncAllFarms(c);
        step("Reparaturen");
        requireRepairs(Repairs::Run(c, true));
        Schema::CreateViews(c);
    });
}

namespace {
// One row of the dry-matter table. ts is written to TS, and keys is a comma list of FA_NR values
// put as-is into an IN (...) list. A p2o5 above 0 also sets P2O5_HP and P2O5_HPO.
struct DryMatter
{
    int ts;
    const char *keys;
    double p2o5;
};

// Dry-matter contents in % by crop key; a key that stands twice keeps the later value.
const DryMatter kDryMatter[] = {
    {0, "392201, 393201, 394101, 395101, 396101, 396201, 397101, 398101, 999202", 0},
    {6, "160301, 173301, 195301", 0},
    {8, "153301, 162301, 187301, 188301, 189301, 190301, 191301, 192301, 199301, 207301", 0},
    {9, "149301, 156301, 157301", 0},
    {10,
     "152301, 154301, 155301, 163301, 168301, 174301, 175301, 176301, 177301, 178301, 179301, 180301, 181301, "
     "182301, 183301, 193301, 194301, 196301, 197301, 198301, 200301, 201301, 202301, 203301, 208301, 209301, "
     "210301, 211301, 212301, 213301, 214301, 220301, 222301, 288301, 290301, 291301, 292301, 830101",
     0},
    {11, "150301, 172301", 0},
    {12, "151301, 215301, 217301, 218301, 219301, 223301, 732101, 795101, 831101", 0},
    {13, "166301, 167301, 186301", 0},
    {15,
     "158301, 159301, 161301, 165301, 169301, 170301, 171301, 185301, 204301, 205301, 206301, 221301, 722101, "
     "723101, 724101, 725101, 731101, 768101, 769101, 770101, 772101, 776101, 778101, 779101, 780101, 781101, "
     "818101, 819101, 820101, 822101, 823101, 824101, 825101, 832101",
     0},
    {16, "787101, 788101", 0},
    {18, "775101, 782101, 783101, 784101", 0},
    {19, "785101, 786101", 0},
    {20,
     "164301, 184301, 216301, 248201, 249201, 250201, 251201, 252201, 253201, 255201, 256201, 257201, 258201, "
     "259201, 260201, 261201, 397201, 398201, 399201, 400201, 401201, 402201, 403201, 404201, 405201, 406201, "
     "702101, 703101, 704101, 705101, 706101, 707101, 708101, 714101, 717101, 718101, 719101, 720101, 721101, "
     "726101, 742101, 743101, 773101, 821101, 826101, 827101",
     0},
    {22, "242101, 243101, 728101, 797101, 814101, 815101", 0},
    {23, "240101, 241101, 801101", 0},
    {25, "771101, 774101", 0},
    {26, "789101, 790101", 0},
    {28, "244101, 715101, 716101, 729101, 817101", 0},
    {30, "798101, 799101", 0},
    {20, "709101, 710101", 0.14},
    {40, "711101", 0},
    {60, "690101, 816101", 0},
    {78, "727101", 0},
    {80, "713101, 812101, 813101", 0},
    {86,
     "224101, 225101, 226101, 227101, 228101, 229101, 230101, 231101, 232101, 233101, 234101, 235101, 245101, "
     "246101, 247101, 262101, 263101, 264101, 265101, 267101, 302101, 366101, 691101, 692101, 694101, 695101, "
     "699101, 700101, 701101, 712101, 741101, 761101, 762101, 763101, 764101, 765101, 766101, 767101, 802101, "
     "803101, 808101, 809101, 810101",
     0},
    {90, "829101", 0},
    {91,
     "236101, 237101, 238101, 239101, 736101, 737101, 738101, 739101, 740101, 777101, 793101, 794101, 796101, "
     "800101, 811101, 833101, 834101, 835101",
     0},
    {23, "293301", 0},
};
} // namespace

// Runs at every start on the open file. New columns are added only when missing, and their values
// are filled only in that case.
void RunStartupStatements(TADOModConnection &c)
{
    // One commit (one sync of the log) for all of them, not one for each statement.
    TransactionScope all(c);
    // Indexes of later versions, for files that are current already (creation, take-over and upgrade
    // make them with the tables and rule commands); ones that exist cost nothing.
    for (const char *table : {"Schlag", "Anbau", "Dung", "S_KulturenNP", "S_Zwifru"})
        Schema::CreateIndexes(c, QString::fromLatin1(table));

    // Crop choices and yields of the previous generation's crop table, which then goes.
    if (Repairs::TakeOldCropChoices(c))
        c.ExecSQLQuiet(QStringLiteral("DROP TABLE S_Kulturen"));
    // Records the time of this start in local time.
    c.ExecSQLQuiet(QStringLiteral("UPDATE Merk SET Geoeffnet = datetime('now', 'localtime')"));
    c.ExecSQLQuiet(QStringLiteral("UPDATE Betriebe SET Bundesland = 12"));
    // A fertilizer without a number takes its ID as its number; for example, ID 17 with
    // DuengeMittelNr NULL or 0 gets 17.
    c.ExecSQLQuiet(QStringLiteral("UPDATE S_MinDung SET DuengeMittelNr = ID WHERE IFNULL(DuengeMittelNr, 0) = 0"));
    // Links a field without Kultur_ID to the crop of the same field whose trimmed name equals the
    // field's crop. Of several matches, the one with the highest FruchtNr wins, then the highest
    // ID; for example, FruchtNr 2 wins over 1. Fields without a match keep 0 or NULL.
    c.ExecSQLQuiet(QStringLiteral(
        "UPDATE Schlag SET Kultur_ID = (SELECT A.ID FROM Anbau A WHERE A.BetriebsNr = Schlag.BetriebsNr "
        "AND A.Jahr = Schlag.Jahr AND A.Parzelle = Schlag.Parzelle AND trim(A.Kultur) = trim(Schlag.Kultur) "
        "ORDER BY A.FruchtNr DESC, A.ID DESC LIMIT 1) "
        "WHERE (Kultur_ID = 0 OR Kultur_ID IS NULL) AND EXISTS (SELECT 1 FROM Anbau A WHERE A.BetriebsNr = "
        "Schlag.BetriebsNr "
        "AND A.Jahr = Schlag.Jahr AND A.Parzelle = Schlag.Parzelle AND trim(A.Kultur) = trim(Schlag.Kultur))"));
    c.ExecSQLQuiet(
        QStringLiteral("UPDATE S_KulturenNP SET Rohprotein = 0, ZuschlagRohprotein = 0 WHERE FA_NR = 833101"));
    // This is written at every start, whatever value the file had.
    c.ExecSQLQuiet(QStringLiteral("UPDATE Merk SET VersionUnterNummer = 6"));

    // Columns of later versions. The values are filled once, when the column is new.
    c.ExecSQLQuiet(QStringLiteral("ALTER TABLE S_KulturenNP ADD COLUMN TS SMALLINT DEFAULT 0"));
    // Filled only by the call that added the column. Organic rows (category 2) take TM from the
    // organic fertilizer with the same farm and number; rows without one keep the default 0.
    if (c.ExecSQLQuiet(QStringLiteral("ALTER TABLE Dung ADD COLUMN TM FLOAT DEFAULT 0")))
        c.ExecSQLQuiet(QStringLiteral(
            "UPDATE Dung SET TM = (SELECT O.TM FROM S_OrgDung O WHERE O.BetriebsNr = Dung.BetriebsNr "
            "AND O.OrgDngNummer = Dung.DngNummer LIMIT 1) WHERE Kategorie = 2 AND EXISTS (SELECT 1 FROM S_OrgDung O "
            "WHERE O.BetriebsNr = Dung.BetriebsNr AND O.OrgDngNummer = Dung.DngNummer)"));
    // Also filled only once. Category 4 rows get 100 minus the animal's VERLUST_WEIDE, so 30 gives
    // 70 and a NULL there gives 100.
    if (c.ExecSQLQuiet(QStringLiteral("ALTER TABLE Dung ADD COLUMN VERLUST_WEIDE FLOAT DEFAULT 0")))
        c.ExecSQLQuiet(QStringLiteral(
            "UPDATE Dung SET VERLUST_WEIDE = 100.0 - IFNULL((SELECT T.VERLUST_WEIDE FROM S_Tiere T WHERE "
            "T.BetriebsNr = Dung.BetriebsNr AND T.TA_NR = Dung.DngNummer LIMIT 1), 0) WHERE Kategorie = 4 AND EXISTS "
            "(SELECT 1 FROM S_Tiere T WHERE T.BetriebsNr = Dung.BetriebsNr AND T.TA_NR = Dung.DngNummer)"));
    // The column is added quietly, so a file that already has it is left as it is.
    c.ExecSQLQuiet(QStringLiteral("ALTER TABLE KalmoNMin ADD COLUMN Richtwert VARCHAR(255) DEFAULT ''"));

    // The harvest of a crop's main crop, where the blocking period of arable land begins (empty: not known).
    c.ExecSQLQuiet(QStringLiteral("ALTER TABLE Anbau ADD COLUMN ErnteHauptfrucht DATETIME"));

    // The crop for crops that the ordinance does not list.
    // Best effort: the start goes on without the crop (the failure was shown) and the next start tries again.
    if (!c.RecordExists(QStringLiteral("S_KulturenNP"), QString(), QStringLiteral("FA_NR = 999202")))
        (void)c.ExecSQL(QStringLiteral(
            "INSERT INTO S_KulturenNP (BetriebsNr, FRU_ART_NR, FA_NR, FRUCHTART, Kultur, FRU_ARTGRNR, FRU_ARTGR, "
            "Kulturgruppe, Nutzungsart, Ertragsniveau, TatsErtrag, Stickstoffbedarfswert, ZuschlagErtrag, "
            "AbschlagErtrag, ALoderGL, P2O5_HP, AlGlSonst, HP_TM_Umr, IsEinzelErtrag, P2O5_HPO, Auswahl) VALUES "
            "(1, 9999, 999202, '_nicht aufgeführte Kultur', '_nicht aufgeführte Kultur', 310, 'Ackerfutter', 2, "
            "'Grünland', 1, 0, 1, 10, 100, 2, 2.2914, 1, 0.2, 1, 2.2914, 1)"));

    // Every farm has every reference crop.
    QList<int> farms;
    // A failing query is swallowed: the farms read up to that point are still processed, and the
    // start goes on.
    try {
        // Reads the farms above ID 1; the reference crops are the rows with BetriebsNr 1.
        SqlStatement stmt(c.handle(), QStringLiteral("SELECT ID FROM Betriebe WHERE ID > 1 ORDER BY ID"));
        while (stmt.step())
            farms << stmt.value(0).toInt();
    } catch (const EDatabaseError &) {
    }
    // Each farm has its own try, so one farm's failure is shown and the other farms still get
    // their crops.
    for (int farm : farms) {
        try {
            FarmMasterData::InsertMissingReferenceCrops(c, farm);
        } catch (const EDatabaseError &e) {
            ShowInfo(e.message());
        }
    }
    // Every row with FRU_ART_NR 9999, as the row inserted above has, gets Auswahl 1 on any farm.
    c.ExecSQLQuiet(QStringLiteral("UPDATE S_KulturenNP SET Auswahl = 1 WHERE FRU_ART_NR = 9999"));

    // The dry-matter updates run in their own scope inside the outer one, and this scope is
    // committed before the outer one.
    TransactionScope tx(c);
    // Rows are updated in table order. IS NOT also counts NULL as different, so a row with TS NULL
    // is updated to the value. A p2o5 is written with two decimals, for example 0.14 as "0.14".
    for (const DryMatter &d : kDryMatter) {
        const QString keys = QString::fromLatin1(d.keys);
        // Rows that hold the values already are left alone, so that a start writes nothing here.
        if (d.p2o5 > 0)
            c.ExecSQLQuiet(
                QStringLiteral("UPDATE S_KulturenNP SET TS = %1, P2O5_HP = %2, P2O5_HPO = %2 WHERE FA_NR IN (%3) "
                               "AND (TS IS NOT %1 OR P2O5_HP IS NOT %2 OR P2O5_HPO IS NOT %2)")
                    .arg(d.ts)
                    .arg(QString::number(d.p2o5, 'f', 2), keys));
        else
            c.ExecSQLQuiet(QStringLiteral("UPDATE S_KulturenNP SET TS = %1 WHERE FA_NR IN (%2) AND TS IS NOT %1")
                               .arg(d.ts)
                               .arg(keys));
    }
    tx.commit();
    all.commit();
}

} // namespace DatabaseSetup
