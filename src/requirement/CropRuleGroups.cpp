#include "CropRuleGroups.h"

namespace CropRuleGroups {

Runner &RunnerHook()
{
    static Runner runner;
    return runner;
}

void Run(TADOModConnection &connection, const QList<int> &groups, int cropId)
{
    if (RunnerHook())
        RunnerHook()(connection, groups, cropId);
}

} // namespace CropRuleGroups
