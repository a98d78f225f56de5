// Writing the sheet into a new table of a separate, unencrypted database file: proposed field names,
// field types found from the cells, the table statement and the copy of every data row.
#pragma once

#include "controls/sheet/SheetCells.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

class TADOModConnection;

// Field types in the order of the "Feldtyp" choice.
enum TExportFeldTyp {
    ftLeer = 0,
    ftZeichen = 1,
    ftGleitkommaKurz = 2,
    ftGleitkommaLang = 3,
    ftWaehrung = 4,
    ftGanzzahlKurz = 5,
    ftGanzzahlLang = 6,
    ftDatumZeit = 7,
    ftMemo = 8,
    ftLogisch = 9,
};
inline constexpr int kExportFieldTypeCount = 10;
inline constexpr int kMaxExportFields = 255;

struct TExportField
{
    QString name;
    int sheetCol = 1;
    int type = ftLeer;
    int minSize = 1;
    int size = 1;
};

QString ExportFieldTypeCaption(int type);
// The type tried when a cell fails the test of `type`.
int NextExportFieldType(int type);
bool CellPassesFieldType(const QString &text, int type);

// Field and table names: letters A-Z/a-z, digits and "_", umlauts spelled out, no leading digit, 64 at most.
QString ApplyFieldNameRule(const QString &name);

// Type of a sheet column over the data rows firstRow … last used row.
int FindColumnFieldType(const SheetCells &cells, int col, int firstRow);
// First data row whose cell fails `type`, 0 when all pass.
int FirstFailingRow(const SheetCells &cells, int col, int firstRow, int type);

// One field per used column (255 at most); names from row 1 or "Feld_" + column.
std::vector<TExportField> ProposeExportFields(const SheetCells &cells, bool namesInFirstRow);

// The message for the first pair of equal names (compared upper-cased and trimmed), empty when none.
QString DuplicateFieldNameMessage(const std::vector<TExportField> &fields);

// "CREATE TABLE" with quoted identifiers; what the clipboard receives as well.
QString CreateTableStatement(const QString &tableName, const std::vector<TExportField> &fields);

// A cell converted for its field type; an empty or unconvertible cell gives NULL (an invalid QVariant).
// Dates become "yyyy-MM-dd HH:mm:ss", truth values 1 and 0.
QVariant ConvertCellForField(const QString &text, int type);

// Tables of the file, without the engine's own.
QStringList DatabaseTableNames(TADOModConnection &connection);

// Creates the table and appends one record per data row (firstRow … last used row) in one transaction.
// Failures are shown with ShowInfo; answers true when every row was written.
bool ExportSheetToTable(const SheetCells &cells, TADOModConnection &connection, const QString &tableName,
                        const std::vector<TExportField> &fields, int firstRow);

// Identifier in double quotes, inner quotes doubled.
QString QuoteIdentifier(const QString &name);

// Clears the cells and fills them from a table of the file: row 1 the field names, one row per record
// from row 2 up to the sheet's last row ("Excel-4-Grenze" message when records remain). Numbers and
// dates come back in the sheet's own form. Failures are shown with ShowInfo; true when read.
bool LoadSheetFromTable(SheetCells &cells, TADOModConnection &connection, const QString &tableName);
