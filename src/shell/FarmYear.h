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
