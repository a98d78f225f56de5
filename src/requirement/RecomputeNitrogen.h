// Recomputing the nitrogen requirement (Anbau.Duengebedarf) of a farm and year through the rule groups:
// one function for "Berechnen" of a whole year, the nitrogen reports and the nitrogen exports.
#pragma once

#include <QList>
#include <functional>

class TADOModConnection;

// What the three recomputations do differently.
struct NitrogenRecomputePolicy
{
    // Which crops lose a requirement that cannot stand because the crop has no yield or no calculation date.
    enum class EmptyUncalculated {
        No,
        InYear,          // the crops of the farm and year (reports)
        InEveryFarmYear, // every crop of the farm, all years (exports)
    };

    // The rule groups in the order they run in their farm-year form.
    QList<int> groups;
    // The crops "Berechnen" computes: their requirement starts from 0.
    QList<int> startFromZero;
    // Called right after group 20 ("Berechnen" sets its crops without a yield aside there).
    std::function<void()> afterGroup20;
    // Afterwards crops on fields marked "ohne Düngung" lose their requirement.
    bool emptyUnfertilizedFields = false;
    EmptyUncalculated emptyUncalculated = EmptyUncalculated::No;

    // "Berechnen" for the crops of a year that passed its checks: groups 20, 35, 25, nothing emptied.
    static NitrogenRecomputePolicy Calculation(const QList<int> &crops, std::function<void()> afterGroup20);
    // Before a nitrogen report: groups 20, 35, 25; crops on fields "ohne Düngung" and the uncalculated crops of
    // the year are emptied.
    static NitrogenRecomputePolicy Report();
    // Before a nitrogen export: groups 20, 50, 35, 25; crops on fields "ohne Düngung" keep their requirement,
    // the uncalculated crops of every year of the farm are emptied.
    static NitrogenRecomputePolicy Export();
};

// Runs the policy's groups for the farm and year and empties what the policy says. Answers the number of
// failed rule commands and statements (0: everything ran); each failure was shown when it happened.
[[nodiscard]] int RecomputeNitrogen(TADOModConnection &connection, int farm, int year,
                                    const NitrogenRecomputePolicy &policy);
