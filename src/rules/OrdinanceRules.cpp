/*
 * Implements the shared ordinance rules twice: as C++ tests on a year or restriction code, and as
 * SQL text built from the same header constants, so a query and the program decide alike. Every
 * year test comes down to RegimeOf or a comparison with a year constant.
 */
#include "rules/OrdinanceRules.h"

namespace OrdinanceRules {

namespace {
// QString::number ignores the locale, so the decimal point is always '.', as SQL needs. The 'g'
// format with 10 digits writes 0.8 as "0.8" and 2.2914 as "2.2914".
QString sqlNumber(double value)
{
    return QString::number(value, 'g', 10);
}
} // namespace

// For example, 2020 gives UpTo2020 and 2021 gives After2020.
Regime RegimeOf(int year)
{
    return year <= LastYearUpTo2020 ? Regime::UpTo2020 : Regime::After2020;
}

bool HasNitrateAreaRules(int year)
{
    return RegimeOf(year) == Regime::After2020;
}

bool YieldLevelIsFiveYearMean(int year)
{
    return RegimeOf(year) == Regime::After2020;
}

bool NitrateAreaRulesApply(int year, int bewirtschaftungsAuflagen)
{
    return IsNitrateArea(bewirtschaftungsAuflagen) && HasNitrateAreaRules(year);
}

bool RecordDatesLimitedToThreeYearsBack(int year)
{
    return year <= LastYearWithThreeYearRecordDates;
}

bool IsNitrateArea(int bewirtschaftungsAuflagen)
{
    return bewirtschaftungsAuflagen == NitrateAreaCode;
}

double ReducedRequirement(double requirement)
{
    return requirement * NitrateAreaRequirementFactor;
}

QList<int> NitrogenExportGroups()
{
    using namespace RuleGroup;
    return {AfterSaving, Reserved50, OrganicResidual, Requirement};
}

QList<int> FarmYearGroups()
{
    using namespace RuleGroup;
    return {Reserved40, Reserved5, Reserved10, Reserved15, AfterSaving, Reserved50};
}

QString SqlIsNitrateArea(const QString &bewirtschaftungsAuflagen)
{
    return bewirtschaftungsAuflagen + QStringLiteral(" = ") + QString::number(NitrateAreaCode);
}

QString SqlHasNoRestriction(const QString &bewirtschaftungsAuflagen)
{
    return bewirtschaftungsAuflagen + QStringLiteral(" = ") + QString::number(NoRestrictionCode);
}

QString SqlYearAfter2020(const QString &year)
{
    return year + QStringLiteral(" > ") + QString::number(LastYearUpTo2020);
}

QString SqlNitrateAreaRulesApply(const QString &bewirtschaftungsAuflagen, const QString &year)
{
    // The result has no brackets of its own, so a caller that joins it with OR must wrap it.
    return SqlIsNitrateArea(bewirtschaftungsAuflagen) + QStringLiteral(" AND ") + SqlYearAfter2020(year);
}

QString SqlReducedRequirement(const QString &requirement)
{
    // A compound requirement must come in brackets, since "a + b" would give "a + b * 0.8".
    return requirement + QStringLiteral(" * ") + sqlNumber(NitrateAreaRequirementFactor);
}

QString SqlP2O5PerP()
{
    return sqlNumber(P2O5PerP);
}

QString SqlPPerP2O5()
{
    return sqlNumber(PPerP2O5);
}

} // namespace OrdinanceRules
