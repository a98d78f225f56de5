// The printed requirement documents: the nitrogen page of a crop, the phosphate page and the autumn page
// of a field, drawn on the report writer without any window, and the rows "Alle berechneten drucken"
// prints. Shared by the requirement window and the command line.
#pragma once

#include <QList>
#include <QString>

class TADOModConnection;
class TPDFDruckausgabe;

namespace RequirementReports {

enum class Kind { Stickstoff, Phosphor, Herbst, HerbstNitratgebiet };

// Before nitrogen pages: every crop of the farm and year is recomputed (groups 20, 35, 25, without the
// checks of "Berechnen"); crops on fields without fertilization, without a yield or without a
// calculation date lose their requirement. Answers the number of failed rule commands and statements.
int PrepareNitrogen(TADOModConnection &connection, int farm, int year);
// Before "Alle berechneten drucken" of phosphate: group 45 over the farm and year; fields without
// fertilization lose their results. Answers the number of failed rule commands and statements.
int PreparePhosphate(TADOModConnection &connection, int farm, int year);

// The rows "Alle berechneten drucken" prints, in list order: crop IDs (nitrogen) or field IDs. Nitrogen:
// crops with a requirement; phosphate: fields with a requirement above 0; autumn: the fields the page lists
// with a result above 0 in the page's result column.
QList<int> CalculatedRows(TADOModConnection &connection, Kind kind, int farm, int year);
// The same restricted to one field number (`Parzelle`).
QList<int> CalculatedRows(TADOModConnection &connection, Kind kind, int farm, int year, int parzelle);

// Whether the page of the report lists the field (the autumn pages list the fields outside or inside
// nitrate areas).
bool FieldOnPage(TADOModConnection &connection, Kind kind, int farm, int year, int parzelle);

// Draws the page of one row (a crop ID for nitrogen, a field ID otherwise) on the report's current page.
// The logo is read below `programFolder` when it exists there.
void DrawPage(TADOModConnection &connection, TPDFDruckausgabe &report, Kind kind, int id, const QString &programFolder);
// One page per row, a new page begun between two rows; answers the pages drawn.
int DrawPages(TADOModConnection &connection, TPDFDruckausgabe &report, Kind kind, const QList<int> &ids,
              const QString &programFolder);

// "Es wurde ... berechnet." messages for an empty selection.
QString NothingCalculatedMessage(Kind kind);

} // namespace RequirementReports
