// Working in the shape import sheet: which keys each column takes, where Enter and the row buttons
// lead, the column hints, the analysis date, and which crops the lists below the sheet offer a row.
#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

class TADOModConnection;

namespace ShapeImport {

// Columns 1 to 21 are the user's; the columns behind them carry keys and codes.
constexpr int LastInputCol = 21;
bool IsSelectableColumn(int col);
// Columns whose cell editor opens; the others are set by single keys or by the lists.
bool IsTypedColumn(int col);
QString ColumnHint(int col);

// The lists below the sheet.
enum class ChoiceList { Kultur = 0, Vorfrucht = 1, Zwischenfrucht = 2 };

// What a typed character does in a column. `key` is the typed character ('\b' Backspace,
// 0x7F Delete); `cell` the cell's current text.
struct KeyReaction
{
    enum Kind {
        Pass,       // the character reaches the cell editor (or the grid: Tab, Escape, ...)
        Refuse,     // swallowed
        SetCell,    // the cell becomes `text` at once
        Calculator, // the desk calculator; a non-zero result is written with 3 decimals
        DatePicker, // the date picker; the chosen date is written as dd.MM.yyyy
        SearchList  // the list `list` moves to its first entry starting with `key` and takes the focus
    } kind = Refuse;
    QString text;
    ChoiceList list = ChoiceList::Kultur;
};
KeyReaction TypedKey(int col, QChar key, const QString &cell);

// Enter: the next column; from columns 1 and 2 to column 3; from the last input column to column 3
// of the next row. Answers (col, row).
std::pair<int, int> CellAfterEnter(int col, int row);
// "Voriger" and "Nächster" (both in the crop column).
int PreviousRow(int row);
int NextRow(int row);
// The list column a choice from `list` writes, and the column Enter in the list moves the sheet to.
int ListNameColumn(ChoiceList list);
int ListKeyColumn(ChoiceList list);

// Cell editor mask of the analysis date; the year has four digits, as the heading and the date
// picker write it, so that opening the editor never cuts a year.
QString AnalysisDateMask();
// The date of an analysis cell: "dd.MM.yyyy", or with a two-digit year (20xx up to 50, else 19xx).
// No value for an empty or unreadable text.
std::optional<QDate> AnalysisDate(const QString &text);

// Index of the first text that starts with `letter` (ignoring case); -1 when there is none.
int FirstStartingWith(const QList<QString> &texts, QChar letter);

// "Kultur-Vorauswahl": what the crop list offers.
enum class KulturVorauswahl { ZuInvekos = 0, NurAusgewaehlte = 1, Alle = 2 };

struct CropChoice
{
    QString kultur; // trimmed
    int faNr = 0;
    QString useCode; // use code of the crop-use view; empty for the other items
    bool auswahl = false;
};
// The crop list of the farm (never fallow), by name.
QList<CropChoice> CropListRows(TADOModConnection &connection, int farm, KulturVorauswahl item);
// The previous-crop list of the farm, by name; `chosenOnly`: "nur vorausgewählte Kulturen anzeigen".
QList<CropChoice> PreviousCropRows(TADOModConnection &connection, int farm, bool chosenOnly);

// Which rows of the crop list a sheet row is offered.
struct CropFilter
{
    bool byUseCode = false; // only the rows of `useCode`
    QString useCode;
    bool chosenOnly = false; // only crops chosen in the pre-selection
    bool accepts(const CropChoice &choice) const;
};
CropFilter CropListFilter(KulturVorauswahl item, const QString &useCode, bool keineAktuellenFruechte);

} // namespace ShapeImport
