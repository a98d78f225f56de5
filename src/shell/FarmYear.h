// Rules of the current farm and year that do not need a window.
#pragma once

#include <QString>
#include <functional>
#include <optional>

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
// Saving a year row (refused with EAbort after the message when an area is negative): the farm size, and the message
// when the 170-kg area exceeds it.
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

namespace FarmYear {
// "Betrieb neu anlegen" with the name typed and "OK": the farm row saved with its rules and its master-data
// copies made. Answers the new farm's number, or 0 when a rule refused the row (its message has been shown).
int NewFarm(TADOModConnection &connection, const QString &name);

struct AppendOptions
{
    // Asked only when the year follows the farm's last one: whether that year's fields come along.
    std::function<bool()> copyFields;
    // Called once the year (and its fields) exist, before the farm's current yields are reset.
    std::function<void()> appended;
};
struct AppendResult
{
    bool ok = false;
    QString problem;          // why nothing was appended
    bool followsLast = false; // balance period, carry-over and yield reset of the year after the last
    bool fieldsCopied = false;
};
// Appending year `year` to the farm: the year after the farm's last one with its balance period, the
// carry-over, optionally last year's fields, and the current yields reset to 0; any other year (a
// farm's first one) plainly. A year the farm has already is refused.
AppendResult Append(TADOModConnection &connection, int farm, int year, const AppendOptions &options = {});

// The inputs of the year panel; an empty one stays as it is.
struct YearInputs
{
    std::optional<double> ackerland, gruenland, flaeche170kg;
    std::optional<bool> oeko;
};
struct SaveResult
{
    bool saved = false;
    bool areasMissing = false; // the area check asked for the areas (after saving)
};
// "OK" of the year panel: the inputs into the year row, saved with its rules (farm size; the 170-kg area
// above it is kept with its message; negative areas are refused with theirs), then the area check.
SaveResult SaveYear(TADOModConnection &connection, int farm, int year, const YearInputs &inputs);
} // namespace FarmYear

// Place lookups of the farm panel: copying the chosen place and place part into the farm row.
QString PlaceListQuery();     // parameter :BLCODE
QString PlacePartListQuery(); // parameter :BLCODE
void CopyPlace(TADODataSetMod &farms, const TADODataSetMod &places);
void CopyPlacePart(TADODataSetMod &farms, const TADODataSetMod &parts);
