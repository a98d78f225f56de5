// The one place where saving a crop reaches the rule commands of the nitrogen requirement.
#pragma once

#include <QList>
#include <functional>

class TADOModConnection;

namespace CropRuleGroups {

// Group that copies a crop's master values and derives its terms after the crop is saved.
constexpr int AfterCropSaved = 20;

using Runner = std::function<void(TADOModConnection &connection, const QList<int> &groups, int cropId)>;

// Runs rule groups for one crop row (single-row form). Until the rule commands are wired in,
// nothing runs; tests put a stub runner in place.
Runner &RunnerHook();
void Run(TADOModConnection &connection, const QList<int> &groups, int cropId);

} // namespace CropRuleGroups
