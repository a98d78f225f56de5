// Domain rules that several subsystems share: the plausible yield range and the nutrient conversions.
#pragma once

#include <QString>

class TADOModConnection;

namespace NutrientRules {

// Oxide and element forms of phosphorus and potassium.
inline constexpr double P2O5PerP = 2.2914;  // P2O5 = P × 2.2914
inline constexpr double PPerP2O5 = 0.4364;  // P = P2O5 × 0.4364
inline constexpr double K2OPerK = 1.205;    // K2O = K × 1.205
inline constexpr double KPerK2O = 0.83;     // K = K2O × 0.83
inline double P2O5OfP(double p) { return p * P2O5PerP; }
inline double POfP2O5(double p2o5) { return p2o5 * PPerP2O5; }
inline double K2OOfK(double k) { return k * K2OPerK; }
inline double KOfK2O(double k2o) { return k2o * KPerK2O; }

// A field in a nitrate area (`BewirtschaftungsAuflagen` 2; 1 = no restriction).
inline constexpr int NitrateAreaCode = 2;
inline bool IsNitrateArea(int bewirtschaftungsAuflagen) { return bewirtschaftungsAuflagen == NitrateAreaCode; }

// A farm's actual yield is plausible between 0.1 and 2.25 times the crop's yield level; a level up to 1
// (no level known) accepts any yield.
inline constexpr double YieldRangeLowFactor = 0.1;
inline constexpr double YieldRangeHighFactor = 2.25;
inline double YieldRangeLow(double ertragsniveau) { return ertragsniveau * YieldRangeLowFactor; }
inline double YieldRangeHigh(double ertragsniveau) { return ertragsniveau * YieldRangeHighFactor; }
inline bool YieldInRange(double yield, double ertragsniveau)
{
    return ertragsniveau <= 1 || (yield >= YieldRangeLow(ertragsniveau) && yield <= YieldRangeHigh(ertragsniveau));
}

// Own organic fertilizers of every farm: a missing P2O5 follows from P, a missing P from P2O5.
// With quiet set a failing statement is passed over silently, otherwise its error is shown. Answers
// whether both statements ran.
bool FillOwnOrganicPhosphorus(TADOModConnection &connection, bool quiet = false);

} // namespace NutrientRules
