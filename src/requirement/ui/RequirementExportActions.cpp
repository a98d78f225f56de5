/*
 * Wraps the RequirementExports calls for a page's export buttons. prepare posts pending edits of
 * the page list and stops when the farm-year has no fields. Otherwise it runs the export
 * preparation and, except for the phosphorus list, rereads the page list and returns to the row it
 * stood on. The two export functions then ask for a file, write it, show a message and position
 * the page list again according to the list kind.
 */
#include "requirement/ui/RequirementExportActions.h"

#include "controls/THF1Book.h"
#include "output/ExportSheet.h"
#include "store/Dialogs.h"
#include "store/TADODataSetMod.h"
#include "store/TADOModConnection.h"

#include <QFileInfo>

using RequirementExports::List;

namespace RequirementExportActions {

namespace {
const QString kExcelFilter = QStringLiteral("Excel-Datei (*.XLSX)|*.xlsx|Excel-Datei (*.XLS)|*.xls");
const QString kCsvFilter = QStringLiteral("CSV-Dateien (*.CSV)|*.csv");

// The chosen file; a name without extension takes that of the chosen filter entry.
QString askFile(TADOModConnection &c, const QString &filter, const QString &defaultSuffix)
{
    QString selected;
    QString file = SheetHooks::FileDialogHook()(true, filter, ProgramFolderOf(c), &selected);
    // A name without a suffix gets ".xls" when the chosen filter entry contains "*.xls)", and
    // `defaultSuffix` otherwise; the empty name from a cancelled dialog stays empty.
    if (!file.isEmpty() && QFileInfo(file).suffix().isEmpty())
        file += selected.contains(QLatin1String("*.xls)")) ? QStringLiteral(".xls") : defaultSuffix;
    return file;
}

QVariant currentId(TADODataSetMod &ds)
{
    // An invalid value means there is no row to return to, and returnTo then falls back to the
    // first row.
    return ds.Active() && !ds.IsEmpty() ? ds.FieldByName(QStringLiteral("ID"))->Value() : QVariant();
}

void reread(TADODataSetMod &ds)
{
    if (ds.Active())
        ds.Requery();
}

void returnTo(TADODataSetMod &ds, const QVariant &id)
{
    reread(ds);
    // The ID is not found when its row is gone after the requery or when no ID was remembered; the
    // list then goes to its first row.
    if (!id.isValid() || !ds.Locate(QStringLiteral("ID"), {id}))
        ds.First();
}

void first(TADODataSetMod &ds)
{
    reread(ds);
    if (ds.Active())
        ds.First();
}

// Before the dialog: pending edits are saved, then the nitrogen recalculation or the autumn rule run.
bool prepare(TADOModConnection &c, List list, int farm, int year, TADODataSetMod &pageList)
{
    // Posting first lets the preparation see the edits the user has just made.
    if (pageList.Active())
        PostIfEditing(pageList);
    if (!RequirementExports::HasFields(c, list, farm, year))
        return false;
    const QVariant id = currentId(pageList);
    RequirementExports::Prepare(c, list, farm, year);
    // The export functions reposition the phosphorus list after writing instead.
    if (list != List::Phosphor)
        returnTo(pageList, id);
    return true;
}
} // namespace

void ExcelExport(TADOModConnection &c, List list, int farm, int year, TADODataSetMod &pageList)
{
    if (!prepare(c, list, farm, year, pageList))
        return;
    const QVariant id = currentId(pageList);
    const QString file = askFile(c, kExcelFilter, QStringLiteral(".xlsx"));
    RequirementExports::WorkbookResult result = RequirementExports::WorkbookResult::Written;
    if (file.isEmpty()) {
        if (list == List::Phosphor)
            RequirementExports::CleanUpPhosphate(c, farm, year);
    } else {
        result = RequirementExports::WriteWorkbook(c, list, farm, year, file, ProgramFolderOf(c), true,
                                                   QDate::currentDate());
        // A locked workbook ends here, with no done message and without moving the page list.
        if (result == RequirementExports::WorkbookResult::Locked)
            return;
    }
    if (result == RequirementExports::WorkbookResult::Written)
        ShowInfo(RequirementExports::WorkbookDoneMessage());
    // Phosphorus returns to the remembered field, nitrogen keeps the position prepare left, and
    // the other lists go to their first row.
    if (list == List::Phosphor)
        returnTo(pageList, id);
    else if (list != List::Stickstoff)
        first(pageList);
}

void CsvExport(TADOModConnection &c, List list, int farm, int year, TADODataSetMod &pageList)
{
    if (!prepare(c, list, farm, year, pageList))
        return;
    const QVariant id = currentId(pageList);
    const QString file = askFile(c, kCsvFilter, QStringLiteral(".CSV"));
    // A cancelled dialog ends here, leaving the list as prepare left it.
    if (file.isEmpty())
        return;
    const bool ok = RequirementExports::WriteCsv(c, list, farm, year, file, QDate::currentDate());
    // Unlike the Excel export, the nitrogen list also goes to its first row here.
    if (list == List::Phosphor)
        returnTo(pageList, id);
    else
        first(pageList);
    if (ok)
        ShowInfo(QStringLiteral("Fertig"));
}

} // namespace RequirementExportActions
