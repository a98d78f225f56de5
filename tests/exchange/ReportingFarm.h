// Farms ready for the reporting files: complete fields and crops of the three crop groups, yields and records.
#pragma once

#include <QString>

class TADOModConnection;

// Farm `farm` (KreisNr 7, EU number "276000123" for farm 2, otherwise derived from the farm number), year
// 2024, `fields` fields: an arable crop, a meadow and a vegetable crop in turn, each with its computed
// requirement, and an organic and a mineral application on every field. Field 3 lies in a management unit
// ("Bewirtschaftungseinheit"). The farm name of farm 2 carries quotes, a semicolon and a TAB.
void CreateReportingFarm(TADOModConnection &connection, int farm = 2, int fields = 3);
