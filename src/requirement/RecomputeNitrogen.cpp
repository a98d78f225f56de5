/*
 * Builds the three recomputation policies and runs one against a farm and year. RecomputeNitrogen
 * first zeroes the requirement of the listed crops. It then runs each policy group on its own, in
 * the policy's order, so the hook after group 20 can run between groups. Finally it nulls whatever
 * the policy says to empty. Every failed statement or rule command adds to one count, and a
 * failure never stops the steps that follow.
 */
#include "requirement/RecomputeNitrogen.h"

#include "requirement/RowsSetAside.h"
#include "requirement/RuleCommands.h"
#include "rules/OrdinanceRules.h"
#include "store/TADOModConnection.h"

NitrogenRecomputePolicy NitrogenRecomputePolicy::Calculation(const QList<int> &crops,
                                                             std::function<void()> afterGroup20)
{
    NitrogenRecomputePolicy p;
    p.groups = {RuleCommands::GroupAfterSaving, RuleCommands::GroupOrganicResidual, RuleCommands::GroupRequirement};
    p.startFromZero = crops;
    p.afterGroup20 = std::move(afterGroup20);
    return p;
}

NitrogenRecomputePolicy NitrogenRecomputePolicy::Report()
{
    NitrogenRecomputePolicy p;
    p.groups = {RuleCommands::GroupAfterSaving, RuleCommands::GroupOrganicResidual, RuleCommands::GroupRequirement};
    p.emptyUnfertilizedFields = true;
    p.emptyUncalculated = EmptyUncalculated::InYear;
    return p;
}

NitrogenRecomputePolicy NitrogenRecomputePolicy::Export()
{
    NitrogenRecomputePolicy p;
    p.groups = OrdinanceRules::NitrogenExportGroups();
    p.emptyUncalculated = EmptyUncalculated::InEveryFarmYear;
    return p;
}

int RecomputeNitrogen(TADOModConnection &c, int farm, int year, const NitrogenRecomputePolicy &policy)
{
    const SqlParams fy{{QStringLiteral(":f"), farm}, {QStringLiteral(":j"), year}};
    int failures = 0;
    // Skipped when no crops are listed, so an empty IN () list is never sent.
    if (!policy.startFromZero.isEmpty() &&
        !c.ExecSQL(
            QStringLiteral("UPDATE Anbau SET Duengebedarf = 0 WHERE ID IN (%1)").arg(IdList(policy.startFromZero))))
        ++failures;
    for (int group : policy.groups) {
        // Each group is passed alone rather than the whole list at once, so afterGroup20 runs
        // right after group 20 and before the next group starts.
        failures += RuleCommands::RunCommandGroups(c, {group}, RuleCommands::Target::FarmYear(farm, year));
        if (group == RuleCommands::GroupAfterSaving && policy.afterGroup20)
            policy.afterGroup20();
    }
    if (policy.emptyUnfertilizedFields &&
        !c.ExecSQL(
            QStringLiteral("UPDATE Anbau SET Duengebedarf = NULL WHERE BetriebsNr = :f AND Jahr = :j AND Parzelle IN "
                           "(SELECT Parzelle FROM Schlag WHERE BetriebsNr = :f AND Jahr = :j AND "
                           "IFNULL(KeineDuengung, 0) <> 0)"),
            fy))
        ++failures;
    if (policy.emptyUncalculated != NitrogenRecomputePolicy::EmptyUncalculated::No) {
        const bool inYear = policy.emptyUncalculated == NitrogenRecomputePolicy::EmptyUncalculated::InYear;
        // For InYear the text gains the year condition and both :f and :j are bound. For
        // InEveryFarmYear only :f is bound, which matches the placeholders left in the text.
        if (!c.ExecSQL(
                QStringLiteral("UPDATE Anbau SET Duengebedarf = NULL WHERE BetriebsNr = :f%1 AND "
                               "(IFNULL(TatsErtrag, 0) <= 0 OR BerechnungsDatum IS NULL OR BerechnungsDatum = '')")
                    .arg(inYear ? QStringLiteral(" AND Jahr = :j") : QString()),
                inYear ? fy : SqlParams{{QStringLiteral(":f"), farm}}))
            ++failures;
    }
    return failures;
}
