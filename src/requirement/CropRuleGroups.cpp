#include "CropRuleGroups.h"

#include "RuleCommands.h"

namespace CropRuleGroups {

Runner &RunnerHook()
{
    // The stored rule commands, single-row form; tests may put a recorder in place.
    static Runner runner = [](TADOModConnection &connection, const QList<int> &groups, int cropId) {
        RuleCommands::RunCommandGroups(connection, groups, RuleCommands::Target::Row(cropId));
    };
    return runner;
}

void Run(TADOModConnection &connection, const QList<int> &groups, int cropId)
{
    if (RunnerHook())
        RunnerHook()(connection, groups, cropId);
}

} // namespace CropRuleGroups
