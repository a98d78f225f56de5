/*
 * Fills the field-list exports (nitrogen, phosphate and the two autumn-fertilization lists) into a
 * sheet, either a CSV file or a workbook opened from a template. Prepare recomputes what the
 * nitrogen and autumn lists read. WriteList puts the farm block on top, then one writer per list
 * emits rows from row 9 on; in the CSV form each writer also adds a title in row 5 and headings in
 * rows 7 and 8. After a phosphate list is written, CleanUpPhosphate nulls the stored requirement
 * of fields that PhosphateResultValid rejects, so the clean-up does not change what was just
 * exported. WriteCsv and WriteWorkbook wrap all this and show database or file errors as messages.
 */
#include "requirement/RequirementExports.h"

#include "controls/sheet/SheetFiles.h"
#include "output/CsvExportSheet.h"
#include "output/WorkbookExportSheet.h"
#include "requirement/AutumnFertilization.h"
#include "requirement/FieldsAndCrops.h"
#include "requirement/RecomputeNitrogen.h"
#include "requirement/RuleCommands.h"
#include "rules/OrdinanceRules.h"
#include "store/DatabaseError.h"
#include "store/Dialogs.h"
#include "store/SqlStatement.h"
#include "store/SqlValue.h"
#include "store/TADOModConnection.h"

#include <QFile>
#include <cmath>

namespace RequirementExports {

namespace {
// First data row. Each writer answers the row it stopped on minus this value, so a query with no
// rows answers 0.
constexpr int kFirstRow = 9;

// Invalid values, SQL NULL and blank or whitespace-only strings all count as empty; a stored zero
// does not.
bool empty(const QVariant &v)
{
    return !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty());
}

// An empty database value counts 0, as a number cell of the list shows it.
double number(const QVariant &v)
{
    return empty(v) ? 0.0 : v.toDouble();
}

QString text(const QVariant &v)
{
    return empty(v) ? QString() : v.toString();
}

// Rounded to the nearest integer, halves to even.
double roundEven(double x)
{
    // std::nearbyint uses the current floating-point rounding mode, which by default rounds halves
    // to even: 2.5 gives 2, 3.5 gives 4, and -0.5 gives -0.
    return std::nearbyint(x);
}

QDate dateOf(const QVariant &v)
{
    // An empty value gives an invalid QDate, which callers test with isValid.
    return empty(v) ? QDate() : ParseSqlDate(v.toString()).date();
}

// HerbstNitratgebiet breaks out of the switch to reach the final return, so it maps to the
// nitrate-area autumn page.
FieldsAndCrops::Page pageOf(List list)
{
    switch (list) {
    case List::Stickstoff:
        return FieldsAndCrops::Page::Stickstoff;
    case List::Phosphor:
        return FieldsAndCrops::Page::Phosphor;
    case List::Herbst:
        return FieldsAndCrops::Page::Herbstduengung;
    case List::HerbstNitratgebiet:
        break;
    }
    return FieldsAndCrops::Page::HerbstduengungNitratgebiet;
}

// The answer is appended directly after "Jahr = :j" in HasFields and writeAutumn, so it must be
// empty or start with its own AND.
QString fieldCondition(List list, int year)
{
    return FieldsAndCrops::FieldListCondition(pageOf(list), year);
}

SqlParams farmYear(int farm, int year)
{
    return {{QStringLiteral(":f"), farm}, {QStringLiteral(":j"), year}};
}

// Entry i goes to column i + 1. Empty entries are skipped, so those heading cells are left
// unwritten rather than set to empty text.
void headings(ExportSheet &sheet, const QStringList &row7, const QStringList &row8)
{
    for (int i = 0; i < row7.size(); ++i)
        if (!row7[i].isEmpty())
            sheet.Text(i + 1, 7, row7[i]);
    for (int i = 0; i < row8.size(); ++i)
        if (!row8[i].isEmpty())
            sheet.Text(i + 1, 8, row8[i]);
}

// One row per crop with FruchtNr of at least 1, joined to its field and ordered by field and crop
// number, so a field with two crops fills two rows.
int writeNitrogen(TADOModConnection &c, int farm, int year, ExportSheet &sheet)
{
    if (sheet.IsCsv()) {
        sheet.Text(1, 5, QStringLiteral("Schlagübersicht N-Düngebedarfsermittlung nach DüV"));
        headings(sheet,
                 {QStringLiteral("Schlag-Nr."), QStringLiteral("Schlagname"), QStringLiteral("Größe"),
                  QStringLiteral("Nitrat-gebiet"), QStringLiteral("Kultur"),
                  QStringLiteral("verwendetes Ertrags- Niveau"), QStringLiteral("Nmin kg/ha"), QString(), QString(),
                  QStringLiteral("Nmin gesamt angerechnet"), QStringLiteral("Dünge- bedarf nach DüV"),
                  QStringLiteral("Düngebedarf Nitratgebiet abzüglich 20 %"), QStringLiteral("bereits gedüngt"),
                  QStringLiteral("verbleibende Menge")},
                 {QString(), QString(), QStringLiteral("ha"), QStringLiteral("j/n"), QString(),
                  QStringLiteral("dt/ha; dt TM/ha"), QStringLiteral("0-30 cm"), QStringLiteral("30-60 cm"),
                  QStringLiteral("60-90 cm"), QStringLiteral("kg N/ha"), QStringLiteral("kg N/ha"),
                  QStringLiteral("kg N/ha"), QStringLiteral("kg N/ha"), QStringLiteral("kg N/ha")});
    } else {
        sheet.Text(1, 7, QStringLiteral("Schlag-Nr."));
        sheet.Text(6, 7, QStringLiteral("verwendetes Ertrags- Niveau"));
    }
    SqlStatement stmt(
        c.handle(),
        QStringLiteral("SELECT S.SchlagNr, S.SchlagName, S.Groesse, S.BewirtschaftungsAuflagen, S.KulturGruppe, "
                       "A.Kultur, A.TatsErtrag, A.Nmin_0_30, A.Nmin_30_60, A.Nmin_60_90, A.Nmin, A.Duengebedarf "
                       "FROM Anbau A JOIN Schlag S ON S.BetriebsNr = A.BetriebsNr AND S.Jahr = A.Jahr AND "
                       "S.Parzelle = A.Parzelle WHERE A.BetriebsNr = :f AND A.Jahr = :j AND A.FruchtNr >= 1 "
                       "ORDER BY A.Parzelle, A.FruchtNr"));
    stmt.bind(farmYear(farm, year));
    int row = kFirstRow;
    for (; stmt.step(); ++row) {
        const bool nitrate = OrdinanceRules::IsNitrateArea(stmt.value(3).toInt());
        // Fields with KulturGruppe 2 get the text "entfällt" in columns 7 to 10 instead of the
        // Nmin figures.
        const bool grassland = stmt.value(4).toInt() == 2;
        sheet.Text(1, row, text(stmt.value(0)));
        sheet.Text(2, row, text(stmt.value(1)));
        sheet.Number(3, row, number(stmt.value(2)));
        sheet.Text(4, row, nitrate ? QStringLiteral("Ja") : QStringLiteral("Nein"));
        sheet.Text(5, row, text(stmt.value(5)));
        sheet.Number(6, row, number(stmt.value(6)));
        // Query columns 7 to 10 (the three Nmin depths and the total) line up with sheet columns 7
        // to 10, so col serves as both indexes.
        for (int col = 7; col <= 10; ++col) {
            if (grassland)
                sheet.Text(col, row, QStringLiteral("entfällt"));
            else
                sheet.Number(col, row, number(stmt.value(col)));
        }
        sheet.Number(11, row, number(stmt.value(11)));
        // Column 12 is filled only for nitrate-area fields, and column 13 is never written here.
        if (nitrate)
            sheet.Number(12, row, OrdinanceRules::ReducedRequirement(number(stmt.value(11))));
        // Remaining amount as a live formula, requirement minus column M: on row 9 this gives "=
        // K9-M9".
        sheet.Formula(14, row, QStringLiteral("= K%1-M%1").arg(row));
    }
    return row - kFirstRow;
}

int writePhosphate(TADOModConnection &c, int farm, int year, ExportSheet &sheet)
{
    if (sheet.IsCsv()) {
        sheet.Text(1, 5, QStringLiteral("Schlagübersicht Phosphor-Düngebedarfsermittlung"));
        headings(sheet,
                 {QStringLiteral("Schlag-Nr."), QStringLiteral("Schlagname"), QStringLiteral("Größe"),
                  QStringLiteral("Nutzungs-art"), QStringLiteral("Nitrat-gebiet"),
                  QStringLiteral("Betrachtungs-zeitraum"), QStringLiteral("Kultur Anbau-jahr"),
                  QStringLiteral("verwen- detes Ertrags- Niveau"), QStringLiteral("Analyse-Datum"),
                  QStringLiteral("Ergebnis Phosphat Boden-untersuchung"),
                  QStringLiteral("Einstufung Boden-Gehaltsklasse"), QStringLiteral("Düngebedarf nach DüV"),
                  QStringLiteral("Düngebedarf nach DüV"), QStringLiteral("Düngebedarf  Empfehlung Fachbehörde"),
                  QStringLiteral("im Betrachtungs-zeitraum gedüngt"),
                  QStringLiteral("verbleibende maximal zu düngende Menge")},
                 {QString(), QString(), QStringLiteral("ha"), QString(), QStringLiteral("j/n"), QString(), QString(),
                  QStringLiteral("dt/ha; dt TM/ha"), QString(), QStringLiteral("mg P2O5/100 g"), QString(),
                  QStringLiteral("kg P/ha"), QStringLiteral("kg P2O5/ha"), QStringLiteral("kg P/ha"),
                  QStringLiteral("kg P/ha"), QStringLiteral("kg P/ha")});
    } else {
        sheet.Text(1, 7, QStringLiteral("Schlag-Nr."));
        sheet.Text(8, 7, QStringLiteral("verwen- detes Ertrags- Niveau"));
    }
    // The field's last crop of its year, as the page's crop list stands on it.
    const QString lastCrop =
        QStringLiteral("(SELECT A.%1 FROM Anbau A WHERE A.BetriebsNr = S.BetriebsNr AND A.Jahr = S.Jahr AND "
                       "A.Parzelle = S.Parzelle ORDER BY A.FruchtNr DESC, A.ID DESC LIMIT 1)");
    // One row per field of the year. Crop and yield come from correlated subqueries that take the
    // field's crop with the highest FruchtNr, breaking ties by the highest ID; a field without
    // crops gets empty values, which show as blank and 0.
    SqlStatement stmt(c.handle(),
                      QStringLiteral("SELECT S.*, %1 AS LetzteKultur, %2 AS LetzterErtrag FROM Schlag S "
                                     "WHERE S.BetriebsNr = :f AND S.Jahr = :j ORDER BY S.Parzelle")
                          .arg(lastCrop.arg(QStringLiteral("Kultur")), lastCrop.arg(QStringLiteral("TatsErtrag"))));
    stmt.bind(farmYear(farm, year));
    int row = kFirstRow;
    for (; stmt.step(); ++row) {
        const SqlRow r = stmt.row();
        auto v = [&](const char *name) { return ColumnValue(r, QString::fromLatin1(name)); };
        const int jahr = v("Jahr").toInt();
        sheet.Text(1, row, text(v("SchlagNr")));
        sheet.Text(2, row, text(v("SchlagName")));
        sheet.Number(3, row, number(v("Groesse")));
        const QVariant use = v("NutzungsForm");
        sheet.Text(4, row, FieldsAndCrops::LandUseText(empty(use) ? 0 : use.toInt()));
        sheet.Text(5, row,
                   OrdinanceRules::IsNitrateArea(v("BewirtschaftungsAuflagen").toInt()) ? QStringLiteral("ja")
                                                                                        : QStringLiteral("nein"));
        // The period runs from the field's year over P_Jahre years: year 2022 with P_Jahre 3 gives
        // "2022-2024".
        sheet.Text(6, row, QStringLiteral("%1-%2").arg(jahr).arg(jahr + int(number(v("P_Jahre"))) - 1));
        sheet.Text(7, row, text(v("LetzteKultur")));
        sheet.Number(8, row, number(v("LetzterErtrag")));
        const QDate analysis = dateOf(v("P_AnalyseDatum"));
        sheet.Text(9, row, analysis.isValid() ? analysis.toString(QStringLiteral("dd.MM.yyyy")) : QString());
        sheet.Number(10, row, number(v("P2O5_Gehalt")));
        sheet.Text(11, row, text(v("P_GehaltsKlasse")));
        // The three requirement cells are filled only when the stored result passes
        // PhosphateResultValid for the list year. Each is then written only if its value rounds to
        // 0 or more, so a figure such as -0.6 leaves its cell blank, while -0.5 rounds to -0 and
        // is still written.
        if (PhosphateResultValid([&](const QString &name) { return ColumnValue(r, name); }, year)) {
            int col = 12;
            for (const char *name : {"P_DuengeBedarf", "P2O5_DuengeBedarf", "P_DuengeBedarfFachlich"}) {
                const double x = number(v(name));
                if (roundEven(x) >= 0)
                    sheet.Number(col, row, x);
                ++col;
            }
        }
        // Column P is the requirement in column L minus the amount in column O; column O is never
        // written here.
        sheet.Formula(16, row, QStringLiteral("=L%1-O%1").arg(row));
    }
    return row - kFirstRow;
}

// Lists only fields whose page-specific result column is not NULL, further limited by the page's
// field condition; here the title in row 5 is written for both sheet kinds.
int writeAutumn(TADOModConnection &c, List list, int farm, int year, ExportSheet &sheet)
{
    const bool nitratePage = list == List::HerbstNitratgebiet;
    sheet.Text(1, 5,
               nitratePage ? QStringLiteral("Schlagübersicht Herbstdüngung auf Ackerland (Nitratgebiet)")
                           : QStringLiteral("Schlagübersicht Herbstdüngung auf Ackerland"));
    if (sheet.IsCsv())
        headings(sheet,
                 {QStringLiteral("Schlag-Nr."), QStringLiteral("Schlagname"), QStringLiteral("Größe"),
                  QStringLiteral("Vorfrucht"), QStringLiteral("Geplante/angebaute Fruchtart"),
                  QStringLiteral("Langjährig organisch gedüngte Fläche"), QStringLiteral("Düngebedarf gesamt N"),
                  QStringLiteral("Düngebedarf Ammonium-N")},
                 {QString(), QString(), QStringLiteral("ha"), QString(), QString(), QStringLiteral("j/n"),
                  QStringLiteral("kg N/ha"), QStringLiteral("kg NH4-N/ha")});
    const QString result = AutumnFertilization::ResultColumn(pageOf(list));
    SqlStatement stmt(c.handle(),
                      QStringLiteral("SELECT SchlagNr, SchlagName, Groesse, HD_VF, HD_FA, HD_LOD, %1, "
                                     "BewirtschaftungsAuflagen FROM Schlag WHERE BetriebsNr = :f AND Jahr = :j%2 "
                                     "AND %1 IS NOT NULL ORDER BY Parzelle")
                          .arg(result, fieldCondition(list, year)));
    stmt.bind(farmYear(farm, year));
    int row = kFirstRow;
    for (; stmt.step(); ++row) {
        sheet.Text(1, row, text(stmt.value(0)));
        sheet.Text(2, row, text(stmt.value(1)));
        sheet.Number(3, row, number(stmt.value(2)));
        sheet.Text(4, row, AutumnFertilization::PrecedingCropText(int(number(stmt.value(3)))));
        // The query's eighth column, BewirtschaftungsAuflagen, is compared with 2 and the answer
        // is passed to the crop text as a flag.
        sheet.Text(5, row,
                   AutumnFertilization::ReportCropText(int(number(stmt.value(4))), year, stmt.value(7).toInt() == 2));
        // For HD_LOD, an empty value leaves the cell blank, any nonzero value gives "Ja" and 0
        // gives "Nein".
        sheet.Text(6, row,
                   empty(stmt.value(5))    ? QString()
                   : stmt.value(5).toInt() ? QStringLiteral("Ja")
                                           : QStringLiteral("Nein"));
        const double n = number(stmt.value(6));
        sheet.Number(7, row, n);
        // The ammonium column is a fixed 30 whenever the total rounds to at least 1: 0.5 rounds to
        // 0 and gives 0, 1.5 rounds to 2 and gives 30.
        sheet.Number(8, row, roundEven(n) >= 1 ? 30 : 0);
    }
    return row - kFirstRow;
}
} // namespace

QString TemplateName(List list)
{
    switch (list) {
    case List::Stickstoff:
        return QStringLiteral("ListeN");
    case List::Phosphor:
        return QStringLiteral("ListeP");
    default:
        return QStringLiteral("ListeHD");
    }
}

// Matches the last column each writer fills (14, 16, and 8 for both autumn lists); WriteList
// passes it to the farm block.
int LastColumn(List list)
{
    switch (list) {
    case List::Stickstoff:
        return 14;
    case List::Phosphor:
        return 16;
    default:
        return 8;
    }
}

// Tests the farm and year together with the page's field condition; for the autumn lists this is
// the same field condition their writer queries with.
bool HasFields(TADOModConnection &connection, List list, int farm, int year)
{
    return connection.RecordExists(QStringLiteral("Schlag"), QStringLiteral("ID"),
                                   QStringLiteral("BetriebsNr = :f AND Jahr = :j") + fieldCondition(list, year),
                                   farmYear(farm, year));
}

// The phosphate list runs nothing here. Nitrogen uses the export policy, and the autumn lists run
// the farm-year groups. The touched tables are announced even when commands failed, so open views
// reread them. The answer is the failure count.
int Prepare(TADOModConnection &connection, List list, int farm, int year)
{
    using RuleCommands::RunCommandGroups;
    using RuleCommands::Target;
    BusyCursor busy;
    int failures = 0;
    if (list == List::Stickstoff) {
        failures = RecomputeNitrogen(connection, farm, year, NitrogenRecomputePolicy::Export());
        connection.NotifyTableChanged(QStringLiteral("Anbau"));
    } else if (list != List::Phosphor) {
        failures = RunCommandGroups(connection, OrdinanceRules::FarmYearGroups(), Target::FarmYear(farm, year));
        connection.NotifyTableChanged(QStringLiteral("Schlag"));
        connection.NotifyTableChanged(QStringLiteral("Anbau"));
    }
    return failures;
}

// Answers the number of data rows written; today is used only by the farm block.
int WriteList(TADOModConnection &connection, List list, int farm, int year, ExportSheet &sheet, const QDate &today)
{
    WriteFarmBlock(sheet, FarmBlock::Read(connection, farm), LastColumn(list), year, today);
    switch (list) {
    case List::Stickstoff:
        return writeNitrogen(connection, farm, year, sheet);
    case List::Phosphor:
        return writePhosphate(connection, farm, year, sheet);
    default:
        return writeAutumn(connection, list, farm, year, sheet);
    }
}

// Rejects a result on the first failing check, in this order: method 3 with a P2O5_Gehalt of at
// most 3.6; P_Gehalt below 0.1; no analysis date, or one from a year before year minus 6 (for
// 2024, an analysis in 2017 fails and one in 2018 passes); HFEinzelertrag rounding to 0; and
// finally P_DuengeBedarf of exactly 0. Empty values count as 0, so an empty P_Gehalt already
// fails.
bool PhosphateResultValid(const std::function<QVariant(const QString &)> &value, int year)
{
    auto num = [&](const char *name) { return number(value(QString::fromLatin1(name))); };
    if (int(num("P_Methode")) == 3 && num("P2O5_Gehalt") <= 3.6)
        return false;
    if (num("P_Gehalt") < 0.1)
        return false;
    const QDate analysis = dateOf(value(QStringLiteral("P_AnalyseDatum")));
    if (!analysis.isValid() || analysis.year() < year - 6)
        return false;
    if (roundEven(num("HFEinzelertrag")) == 0)
        return false;
    return num("P_DuengeBedarf") != 0;
}

// Collects the rejected IDs first and closes the select in its own block before any update runs.
// Each field is judged by its own Jahr column, which the query limits to the requested year. Only
// the P and P2O5 requirement is nulled; P_DuengeBedarfFachlich stays. Answers the number of rows
// updated.
int CleanUpPhosphate(TADOModConnection &connection, int farm, int year)
{
    QList<int> invalid;
    {
        SqlStatement stmt(connection.handle(),
                          QStringLiteral("SELECT ID, Jahr, P_Methode, P2O5_Gehalt, P_Gehalt, P_AnalyseDatum, "
                                         "HFEinzelertrag, P_DuengeBedarf FROM Schlag WHERE BetriebsNr = :f "
                                         "AND Jahr = :j ORDER BY Parzelle"));
        stmt.bind(farmYear(farm, year));
        while (stmt.step()) {
            const SqlRow r = stmt.row();
            if (!PhosphateResultValid([&](const QString &name) { return ColumnValue(r, name); },
                                      r.at(QStringLiteral("Jahr")).toInt()))
                invalid << r.at(QStringLiteral("ID")).toInt();
        }
    }
    int changed = 0;
    // One transaction: a thousand single writes would each wait for the disk.
    TransactionScope tx(connection);
    for (int id : invalid)
        // A field that cannot be changed is passed over; the next one follows.
        if (connection.ExecSQLQuiet(
                QStringLiteral("UPDATE Schlag SET P_DuengeBedarf = NULL, P2O5_DuengeBedarf = NULL WHERE ID = :id"),
                {{QStringLiteral(":id"), id}}))
            ++changed;
    tx.commit();
    // Views are told to reread only when at least one field was updated.
    if (changed)
        connection.NotifyTableChanged(QStringLiteral("Schlag"));
    return changed;
}

// The clean-up runs after the list is written, so the file keeps the figures read before it. A
// file or database error from any step is shown and answers false, and written is then left
// untouched.
bool WriteCsv(TADOModConnection &connection, List list, int farm, int year, const QString &fileName, const QDate &today,
              QString *written)
{
    BusyCursor busy;
    CsvExportSheet sheet;
    try {
        WriteList(connection, list, farm, year, sheet, today);
        if (list == List::Phosphor)
            CleanUpPhosphate(connection, farm, year);
        const QString name = sheet.Save(fileName);
        if (written)
            *written = name;
        return true;
    } catch (const ESheetFileError &e) {
        ShowInfo(e.message());
    } catch (const EDatabaseError &e) {
        ShowInfo(e.message());
    }
    return false;
}

// Answers Locked when the workbook cannot be opened from the list's template for fileName. A
// database error while writing is shown after the list's failure text and answers Failed. Unlike
// the CSV path, the phosphate clean-up runs outside the try block, after Finish.
WorkbookResult WriteWorkbook(TADOModConnection &connection, List list, int farm, int year, const QString &fileName,
                             const QString &programFolder, bool show, const QDate &today)
{
    WorkbookExportSheet sheet;
    try {
        if (!sheet.Open(TemplateWorkbook(programFolder, TemplateName(list), fileName), fileName))
            return WorkbookResult::Locked;
        WriteList(connection, list, farm, year, sheet, today);
        sheet.Finish(show);
    } catch (const EDatabaseError &e) {
        ShowInfo(WorkbookFailedMessage(list) + QLatin1Char('\n') + e.message());
        return WorkbookResult::Failed;
    }
    if (list == List::Phosphor)
        CleanUpPhosphate(connection, farm, year);
    return WorkbookResult::Written;
}

QString WorkbookDoneMessage()
{
    return QStringLiteral("Fertig, bitte vor Weiterarbeit im Nivaro unbedingt erst Excel schließen.");
}

// The nitrogen list has its own wording; every other list shares the second text.
QString WorkbookFailedMessage(List list)
{
    return list == List::Stickstoff
               ? QStringLiteral(
                     "Excelausgabe wird auf ihrem Rechner möglicherweise nicht unterstützt oder Excel ist noch offen, "
                     "bitte vor Weiterarbeit im Nivaro unbedingt erst Excel schließen.")
               : QStringLiteral(
                     "Excelausgabe wird auf ihrem Rechner möglicherweise nicht unterstützt oder Excel war ist offen, "
                     "bitte vor Weiterarbeit im Nivaro unbedingt erst Excel schließen.");
}

} // namespace RequirementExports
