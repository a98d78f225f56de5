#include "requirement/CropRuleGroups.h"

#include "requirement/RuleCommands.h"

namespace CropRuleGroups {

Runner &RunnerHook()
{
    // The stored rule commands, single-row form; tests may put a recorder in place.
    static Runner runner = [](TADOModConnection &connection, const QList<int> &groups, int cropId) {
        // Saving a crop keeps the crop when a derived term fails: the run has shown the failure, and
        // "Berechnen" runs these groups again and reports a failure in its result.
        (void)RuleCommands::RunCommandGroups(connection, groups, RuleCommands::Target::Row(cropId));
    };
    return runner;
}

void Run(TADOModConnection &connection, const QList<int> &groups, int cropId)
{
    if (RunnerHook())
        RunnerHook()(connection, groups, cropId);
}

} // namespace CropRuleGroups
