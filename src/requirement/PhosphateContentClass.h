// The phosphate content class of a soil analysis ("A" to "E"), set whenever a field is saved and used by
// the phosphate requirement.
#pragma once

#include <QString>

namespace PhosphateContentClass {

constexpr int MethodCAL = 1;
constexpr int MethodDL = 2;
constexpr int MethodEUF = 3;

// The class of a P content (mg P/100 g) measured with the method on a field of the soil-climate area;
// empty for EUF or another method and for a content not above 0.
QString Of(int method, int bkr, double pGehalt);

} // namespace PhosphateContentClass
