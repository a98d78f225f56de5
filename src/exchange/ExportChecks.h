// The checks that the webKALMO export and the reporting files both make before anything is written.
#pragma once

#include <QString>

class TADOModConnection;

namespace ExportChecks {

// An own organic fertilizer of the farm without its Nverf content: the request to complete them.
QString OwnOrganicFertilizerProblem(TADOModConnection &connection, int farm);
// The farm, its fertilization year and the year's farm areas (farm size and 170-kg area, each rounded
// to whole hectares, above 0): the message of the first that is missing, or an empty text.
QString FarmYearProblem(TADOModConnection &connection, int farm, int year);

} // namespace ExportChecks
