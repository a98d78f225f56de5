/*
 * Maps a method, soil-climate area and P content to the letter of the first of four upper bounds
 * the content does not exceed (tolerance 0.00001), "E" above all four.
 */
#include "requirement/PhosphateContentClass.h"

namespace PhosphateContentClass {

QString Of(int method, int bkr, double pGehalt)
{
    if ((method != MethodCAL && method != MethodDL) || !(pGehalt > 0))
        return QString();
    // Upper bounds of A to D; soil-climate area 192 has its own.
    static const double bounds[2][2][4] = {{{2.5, 5.0, 7.5, 10.0}, {1.5, 3.0, 6.0, 10.0}},
                                           {{2.8, 5.7, 8.6, 11.5}, {1.6, 3.4, 6.9, 11.5}}};
    // Example: CAL, area 192 and 5.5 give bounds 2.8 and 5.7, so "B".
    const double *b = bounds[method == MethodDL ? 1 : 0][bkr == 192 ? 1 : 0];
    for (int i = 0; i < 4; ++i)
        if (pGehalt <= b[i] + 0.00001)
            return QString(QChar(u'A' + i));
    return QStringLiteral("E");
}

} // namespace PhosphateContentClass
