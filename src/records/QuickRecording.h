// Quick recording: the sheet layout of many applications typed row by row, the checks of a row and
// the storing of all rows as application records in one step.
#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

class SheetCells;
class TADOModConnection;

namespace QuickRecording {

// Visible columns of the sheet.
enum Col : int {
    ColParzelle = 1,
    ColSchlagNr = 2,
    ColSchlagName = 3,
    ColDatum = 4,
    ColMenge = 5,
    ColKategorie = 6,
    ColBezeichnung = 7,
    ColKultur = 8,
    ColHerbst = 9,
    ColTiere = 10,
    ColTage = 11,
    LastVisibleCol = 11,
    // Hidden columns: the values taken from the lists.
    ColGroesse = 134,
    ColKategorieNr = 135,
    ColOrgDngGrpNummer = 136,
    ColGruppeNr = 137,
    ColNT = 138,
    ColNH4N = 139,
    ColP2O5 = 140,
    ColP = 141,
    ColTaVerfNr = 142,
    ColAnrechenbarAL = 143,
    ColAnrechenbarGL = 144,
    ColHerkunftNr = 145,
    ColDngNummer = 146,
    ColKulturId = 147,
    LastCol = 147,
};
inline constexpr int CaptionRow = 1;
inline constexpr int HintRow = 2;
inline constexpr int FirstDataRow = 4;

// Row 1 and row 2 of a visible column; empty for others.
QString ColumnCaption(int col);
QString ColumnInputHint(int col);
// The longer hint shown above the sheet while a cell of the column is selected.
QString ColumnHelp(int col);
// Writes the captions and input hints of rows 1 and 2.
void WriteCaptions(SheetCells &cells);

// The category letters of column 6: "m", "o", "s", "w" (either case).
struct CategoryLetter
{
    QString label;
    int kategorie = 0;
};
std::optional<CategoryLetter> CategoryOfLetter(QChar letter);
// "Min-Dünger", "Org-Dünger", "sonst. Stoffe", "Beweidung"; empty for other categories.
QString CategoryLabel(int kategorie);

// The short date of the date column ("13.12.26"); four-digit years are read as well.
QString FormatSheetDate(const QDate &date);
QDate ParseSheetDate(const QString &text);

// A row that holds nothing in its visible and hidden columns.
bool RowIsEmpty(const SheetCells &cells, int row);
// Removes every cell of a row (columns 1 to 147).
void ClearRow(SheetCells &cells, int row);

// Fills what the lists would have given to rows typed or read from a file without them: field name and
// size from the field number, the category number from its label or letter, the item number from the
// name in the farm's list of the category, the crop from its name ("Silomais" or "2024 Silomais") on the
// row's field in the year or the following year. Cells already filled are kept.
void CompleteFromLists(TADOModConnection &connection, int farm, int year, SheetCells &cells);

struct RowProblem
{
    int row = 0;
    int col = 0;             // the column that needs the user's attention
    bool incomplete = false; // field name, category or crop missing: the row waits, the others are stored
    QString message;
};

struct StoreResult
{
    int stored = 0;             // records written (0 when any row was refused)
    QList<int> storedRows;      // the rows written, cleared in the sheet
    QList<RowProblem> problems; // refused and incomplete rows, in row order
    bool refused() const;       // a checked row was refused: nothing was stored
    bool incomplete() const;
    // "Achtung:" with the lines for what was not taken over and each problem row; empty when all went in.
    QString Message() const;
};

// Stores every complete row from row 4 on as an application record of the farm and year, with the
// checks and computed amounts of the single-record path, in one transaction: when a checked row is
// refused nothing is stored. Rows lacking field name, category or crop are left for later. Stored rows
// are cleared, so that storing again never writes them twice.
StoreResult StoreRows(TADOModConnection &connection, int farm, int year, SheetCells &cells);

} // namespace QuickRecording
