// The fertilizer ordinance's rules that several subsystems share, in C++ and as SQL fragments of the same rule.
#pragma once

#include <QList>
#include <QString>

namespace OrdinanceRules {

// --- Fertilization-year regimes ------------------------------------------------------------------------

// Which rules a fertilization year falls under. Up to 2020 a farm's yield level is its 3-year mean and a
// nitrate area has no rules of its own; after 2020 the yield level is the 5-year mean, and fields in a
// nitrate area get their own yield level, the 20 % reduction, their own autumn list and statement.
enum class Regime { UpTo2020, After2020 };
inline constexpr int LastYearUpTo2020 = 2020;
Regime RegimeOf(int year);
// Whether the year has the nitrate-area rules (years after 2020).
bool HasNitrateAreaRules(int year);
// Whether a farm's yield level is its 5-year mean (years after 2020) rather than its 3-year mean.
bool YieldLevelIsFiveYearMean(int year);
// Whether a field's restriction code puts it under the nitrate-area rules in that year.
bool NitrateAreaRulesApply(int year, int bewirtschaftungsAuflagen);
// Records of years up to 2021 may be dated at most three years before the year; from 2022 on only a date
// after the year is refused.
inline constexpr int LastYearWithThreeYearRecordDates = 2021;
bool RecordDatesLimitedToThreeYearsBack(int year);

// --- Nitrate areas -------------------------------------------------------------------------------------

// A field's restriction (`BewirtschaftungsAuflagen`, on crops copied as `RotesGebiet`): 1 none, 2 nitrate area.
inline constexpr int NoRestrictionCode = 1;
inline constexpr int NitrateAreaCode = 2;
bool IsNitrateArea(int bewirtschaftungsAuflagen);

// In a nitrate area the crops' nitrogen requirement is reduced by 20 %.
inline constexpr double NitrateAreaRequirementFactor = 0.8;
double ReducedRequirement(double requirement);

// --- Nutrient forms ------------------------------------------------------------------------------------

// Oxide and element forms of phosphorus and potassium.
inline constexpr double P2O5PerP = 2.2914; // P2O5 = P × 2.2914
inline constexpr double PPerP2O5 = 0.4364; // P = P2O5 × 0.4364
inline constexpr double K2OPerK = 1.205;   // K2O = K × 1.205
inline constexpr double KPerK2O = 0.83;    // K = K2O × 0.83
inline double P2O5OfP(double p)
{
    return p * P2O5PerP;
}
inline double POfP2O5(double p2o5)
{
    return p2o5 * PPerP2O5;
}
inline double K2OOfK(double k)
{
    return k * K2OPerK;
}
inline double KOfK2O(double k2o)
{
    return k2o * KPerK2O;
}

// A farm's actual yield is plausible between 0.1 and 2.25 times the crop's yield level; a level up to 1
// (no level known) accepts any yield.
inline constexpr double YieldRangeLowFactor = 0.1;
inline constexpr double YieldRangeHighFactor = 2.25;
inline double YieldRangeLow(double ertragsniveau)
{
    return ertragsniveau * YieldRangeLowFactor;
}
inline double YieldRangeHigh(double ertragsniveau)
{
    return ertragsniveau * YieldRangeHighFactor;
}
inline bool YieldInRange(double yield, double ertragsniveau)
{
    return ertragsniveau <= 1 || (yield >= YieldRangeLow(ertragsniveau) && yield <= YieldRangeHigh(ertragsniveau));
}

// --- Rule groups of the stored commands (table Befehle) -------------------------------------------------

namespace RuleGroup {
// Groups the program ships commands for.
inline constexpr int AfterSaving = 20;     // "Proben nach Speichern": master values and derived terms of a crop
inline constexpr int Requirement = 25;     // "Düngebdarf rechnen"
inline constexpr int OrganicResidual = 35; // "OrgDungSummieren": residual N of earlier organic fertilization
inline constexpr int Phosphate = 45;       // "Phosphorbedarf rechnen"
// Reserved groups without shipped commands: the runs below keep their place for commands added to the table.
inline constexpr int Reserved40 = 40;
inline constexpr int Reserved5 = 5;
inline constexpr int Reserved10 = 10;
inline constexpr int Reserved15 = 15;
inline constexpr int Reserved50 = 50;
} // namespace RuleGroup

// The nitrogen recomputation before the nitrogen exports: 20, 50, 35, 25.
QList<int> NitrogenExportGroups();
// The run over a whole farm-year after its fields changed (shape import, autumn exports): 40, 5, 10, 15, 20, 50.
QList<int> FarmYearGroups();

// --- SQL fragments of the same rules ---------------------------------------------------------------------
// Each takes the column (or expression) it tests, qualified as the statement needs it.

// "<column> = 2"
QString SqlIsNitrateArea(const QString &bewirtschaftungsAuflagen);
// "<column> = 1"
QString SqlHasNoRestriction(const QString &bewirtschaftungsAuflagen);
// "<year> > 2020": the years of Regime::After2020
QString SqlYearAfter2020(const QString &year);
// "<restriction> = 2 AND <year> > 2020"
QString SqlNitrateAreaRulesApply(const QString &bewirtschaftungsAuflagen, const QString &year);
// "<requirement> * 0.8"
QString SqlReducedRequirement(const QString &requirement);
// The factors as statement text: "2.2914" and "0.4364".
QString SqlP2O5PerP();
QString SqlPPerP2O5();

} // namespace OrdinanceRules
