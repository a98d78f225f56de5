/*
 * Prints the nutrient statement of one farm year as "Name;Wert" lines, either for the whole farm
 * or, with --nitratgebiet, for its nitrate-area part. openCalledFarmYear reads the farm and year,
 * opens the database, and returns an exit code when it refuses the call.
 */
#include "CliBalance.h"

#include "AppOptions.h"
#include "CliSupport.h"
#include "records/NutrientStatement.h"
#include "store/TADOModConnection.h"

using namespace CliSupport;
using namespace NutrientStatement;

int CliBalance(const AppOptions &options)
{
    // The flag takes no value; it is taken out before the named pairs are read.
    QStringList positional = options.positional;
    const bool nitrateArea = positional.removeAll(QStringLiteral("--nitratgebiet")) > 0;
    TADOModConnection c;
    int farm = 0;
    int year = 0;
    if (const auto exit = openCalledFarmYear(
            options, positional, QStringLiteral("bilanz --betrieb NR --jahr JAHR [--nitratgebiet]"), c, farm, year))
        return *exit;
    // The year check runs after opening, so an unknown farm or year is refused first.
    if (nitrateArea && !HasNitrateAreaPage(year)) {
        err(QStringLiteral("Den Nährstoffeinsatz im Nitratgebiet gibt es erst ab dem Düngejahr 2021."));
        return 2;
    }
    const Scope scope = nitrateArea ? Scope::Nitratgebiet : Scope::Gesamtbetrieb;
    const Statement s = ComputeStatement(c, farm, year, scope);
    // Missing areas end the call with 1 before any output line is printed.
    if (const QString missing = MissingAreasMessage(s); !missing.isEmpty()) {
        err(missing);
        return 1;
    }
    printLine(QStringLiteral("Name;Wert"));
    printLine(QStringLiteral("Duengejahr;%1").arg(year));
    printLine(QStringLiteral("ErstellungsdatumAufzeichnungBedarf;%1")
                  .arg(s.ErstellungsdatumAufzeichnungBedarf.toString(Qt::ISODate)));
    // Each figure holds a pointer to a Statement member, read through s.*; the scope decides which
    // figures are listed.
    for (const Figure &f : PageFigures(scope))
        printLine(QStringLiteral("%1;%2").arg(QLatin1String(f.name), number(s.*(f.value))));
    return 0;
}
