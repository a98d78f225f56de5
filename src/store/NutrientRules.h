// Upkeep of stored nutrient figures by the ordinance's conversions (the rules themselves: OrdinanceRules.h).
#pragma once

#include <QString>

class TADOModConnection;

namespace NutrientRules {

// Own organic fertilizers of every farm: a missing P2O5 follows from P, a missing P from P2O5.
// With quiet set a failing statement is passed over silently, otherwise its error is shown. Answers
// whether both statements ran.
bool FillOwnOrganicPhosphorus(TADOModConnection &connection, bool quiet = false);

} // namespace NutrientRules
