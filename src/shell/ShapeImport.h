// Creating the fields of a farm and year from the attribute table of the area-application shape file:
// reading it into the import sheet, the checks, creating fields and crops, remembering the sheet.
#pragma once

#include "shell/ShapeSheetInput.h"

#include <QList>
#include <QString>

class SheetCells;
class TADOModConnection;

namespace ShapeImport {

// Sheet rows 1 and 2 are headings; the part areas follow from row 3.
constexpr int FirstDataRow = 3;
enum Col {
    ColParzelle = 1,
    ColFeldblock = 2,
    ColSchlagNr = 3,
    ColSchlagName = 4,
    ColGroesse = 5,
    ColNutzungText = 6,
    ColKultur = 7,
    ColVorfrucht = 8,
    ColZwischenfrucht = 9,
    ColKeineBerechnung = 10,
    ColNitratgebiet = 11,
    ColPhosphatgebiet = 12,
    ColSonstBeschr = 13,
    ColSteingehalt = 14,
    ColBodengruppe = 15,
    ColHumus = 16,
    ColDurchwurzelung = 17,
    ColAckerzahl = 18,
    ColPMethode = 19,
    ColPDatum = 20,
    ColPGehalt = 21,
    ColFlikVorsatz = 134,
    ColNutzung = 135,
    ColNutzungCode = 136,
    ColKulturNr = 137,
    ColVorfruchtNr = 138,
    ColZwischenfruchtNr = 139
};

// What the opener tells the import (the action choice or the main window).
struct Options
{
    QString euNumber;                    // may be empty: then taken from BTNR of the table
    int year = 0;                        // not positive: taken from ANTRAGSJAH of the table
    bool betriebNeu = false;             // "Betrieb neu anlegen"
    bool keineAktuellenFruechte = false; // "aktuelleFrüchte nicht einlesen"
    // Where the file dialog starts and the remembered sheet lies: the program folder (the current
    // folder when empty).
    QString folder;
    // "Kultur-Vorauswahl": the crop list, which also decides which proposals are found when reading.
    KulturVorauswahl kulturVorauswahl = KulturVorauswahl::ZuInvekos;
};

// The two heading rows.
void WriteHeadings(SheetCells &cells);

// Whether the file name is one of the part-area tables ("..._teilflaechen").
bool IsPartAreaFile(const QString &fileName);

// Reads the attribute table (and the parcels table beside it) into the emptied sheet for the farm,
// with the crop proposals of the farm's crop-use view. EU number and year of `options` are completed
// from the table. Throws EDatabaseError with a German message when the file cannot be used; the sheet
// is then left empty. Answers the number of data rows.
int ReadAttributeTable(TADOModConnection &connection, int farm, const QString &fileName, Options &options,
                       SheetCells &cells);

// One reason why a sheet row cannot become a field.
struct Problem
{
    int row = 0; // sheet row
    QString reason;
    QString text() const;
};
// The rows that cannot become fields: parcel numbers that are no whole numbers or occur twice, missing
// areas, numbers that are no numbers. `requireCrops` also refuses rows without an assigned crop (the
// command line, which creates the proposals unchanged).
QList<Problem> CheckSheet(const SheetCells &cells, bool requireCrops);

struct CreatedField
{
    int parzelle = 0;
    QString feldblock;
    double groesse = 0;
    int faNr = 0;
};
struct CreateResult
{
    bool ok = false;
    QString message; // German, when not ok
    QList<CreatedField> fields;
    int failures = 0; // failed rule commands (each one shown; the fields are kept)
};
// "Schläge anlegen": the fields of the sheet, their main-crop and catch-crop rows and legume records in
// one transaction (nothing is kept when a step fails), then (with `runRules`) the rule groups of the
// year. A field that already has its crop rows keeps them (a second run does not double them).
CreateResult CreateFields(TADOModConnection &connection, int farm, int year, const SheetCells &cells,
                          bool runRules = true);

// The rule groups run for the whole year after the fields were created.
QList<int> RuleGroupsAfterImport();
// Runs them in one transaction (the window does so after the yield window, whose yields they take).
// Answers the number of failed rule commands (each one shown).
int RunRuleGroupsAfterImport(TADOModConnection &connection, int farm, int year);

// "Merken"/"Setzen": "Shape" + the digits of the EU number + ".TXT" in the folder; empty when the
// number has no digit (nothing can be remembered then).
QString SavedSheetFileName(const QString &folder, const QString &euNumber);

} // namespace ShapeImport
