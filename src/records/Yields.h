// The farm's actual yields per crop: list, plausibility, year columns and the yields file.
#pragma once

#include <QString>

class TADODataSetMod;
class TADOModConnection;

namespace Yields {

// The farm's chosen crops and the crops it uses in fields and crops (fallow left out), by name.
QString ListQuery(int farm);
// Year column of a fertilization year ("TatsErtrag_24"), empty outside 2018 … 2030.
QString YearColumn(int year);
// The column shown as the previous year's yield (2018 and 2019 both "TatsErtrag_18").
QString PreviousYearColumn(int year);

// The message for a row that cannot be saved, or an empty text.
QString CheckRow(double tatsErtrag, double tatsErtragRG, double ertragsniveau, int year);
// Before a row of the list is posted: the check (message and abort) and the year column.
void PrepareRow(TADODataSetMod &list, int year);

// Captions by year.
QString TopLabel(int year);
// Unit of a crop's yields: dry matter for grassland and field forage (crop group 2).
QString Unit(int kulturgruppe);
QString NoteLabel(int year);

// "Ertraege_<Kreis>_<EU-Nr>_<Jahr>.TXT" (the EU number by its digits only)
QString FileName(int kreisNr, const QString &euNummer, int year);
// Writes the yields file of the farm and year into folder (Windows-1252, TAB, CR LF, check line).
// Answers the file written, or an empty text on failure (the message has been shown).
QString WriteFile(TADOModConnection &connection, int farm, int year, const QString &folder);

} // namespace Yields
