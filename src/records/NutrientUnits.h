// Element and oxide forms of phosphorus and potassium, in one place for the records.
#pragma once

namespace NutrientUnits {

constexpr double P2O5PerP = 2.2914;
constexpr double PPerP2O5 = 0.4364;
constexpr double K2OPerK = 1.205;
constexpr double KPerK2O = 0.83;

constexpr double P2O5FromP(double p)
{
    return p * P2O5PerP;
}
constexpr double PFromP2O5(double p2o5)
{
    return p2o5 * PPerP2O5;
}
constexpr double K2OFromK(double k)
{
    return k * K2OPerK;
}
constexpr double KFromK2O(double k2o)
{
    return k2o * KPerK2O;
}

} // namespace NutrientUnits
