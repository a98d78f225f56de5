// Rules of the current farm and year that do not need a window.
#pragma once

#include <QString>

class TADOModConnection;

// Queries of the farm list and the year list of the main window.
QString FarmListQuery();
QString YearListQuery(); // parameter :BNR

// Caption of the main window: the edition's title until a year is selected.
QString MainWindowCaption(bool yearSelected, const QString &farmName, int year);

// Selecting a year 2018..2030 makes the yields kept for that year the farm's current yields.
void ApplyYearYields(TADOModConnection &connection, int farm, int year);

// The own organic fertilizers of a farm all carry an NH4 value.
bool OwnOrganicFertilizersComplete(TADOModConnection &connection, int farm);
QString OwnOrganicFertilizersMessage();

class TADODataSetMod;

// EU farm number: the characters refused while typing, and the length check on leaving.
bool EuNumberKeyAllowed(QChar c, int currentLength);
bool EuNumberValid(const QString &number);
QString EuNumberMessage();

// Calculated columns of the year list from the roughage areas (NULL counts as 0).
struct RoughageFigures
{
    double verhaeltnis; // GFVerhaeltnis
    double zuschlag;    // GFZuschlag
    double prozent;     // GFZuschlagProzent
};
RoughageFigures ComputeRoughageFigures(double gruenland, double ackerfutter);

// Saving a farm row: the federal-state code before, the master-data copies after.
void PrepareFarmRow(TADODataSetMod &farms);
void AfterFarmSaved(TADOModConnection &connection, int farm);
// No farm manages more: an area above it is a typing error.
inline constexpr double kMaxFarmHectares = 100000;
// Plausibility of a year's areas: a German message when one is not a number, negative or above
// kMaxFarmHectares, empty otherwise.
QString YearAreasProblem(double ackerland, double gruenland, double flaeche170kg);
// Above this many hectares an area is questioned while it is typed.
constexpr double kPlausibleAreaHa = 10000;
// Saving a year row (refused with EAbort after the message when an area is negative): the farm size, and the message when the 170-kg area exceeds it.
void PrepareYearRow(TADODataSetMod &years);
// The areas of a year are missing (no year counts as missing).
bool YearAreasMissing(const TADODataSetMod &years);
QString AreasMessage();

// "Auswahl übernehmen": copies the choices that farm `from` made into farm `to`.
void CopyChoices(TADOModConnection &connection, int from, int to);

// Appending a year to a farm (the year after its last one). Answers the new year.
int AppendNextYear(TADOModConnection &connection, int farm, int lastYear, int offsetDays);
// Appending a given year (action choice). Throws EDatabaseError when it exists.
void AppendYear(TADOModConnection &connection, int farm, int year);
// The fields of year `from` into `from + 1`, last year's main crop as previous crop.
bool CopyFieldsToNextYear(TADOModConnection &connection, int farm, int from);
// The farm's current yields are set to 0.
bool ResetYields(TADOModConnection &connection, int farm);

// Place lookups of the farm panel: copying the chosen place and place part into the farm row.
QString PlaceListQuery();     // parameter :BLCODE
QString PlacePartListQuery(); // parameter :BLCODE
void CopyPlace(TADODataSetMod &farms, const TADODataSetMod &places);
void CopyPlacePart(TADODataSetMod &farms, const TADODataSetMod &parts);
