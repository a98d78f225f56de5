/*
 * Runs the phosphate requirement or the autumn fertilization for a farm and year, then prints the
 * listed columns of that year's Schlag rows as a ";"-separated table on standard output. Each
 * command opens the database through openCalledFarmYear, which either answers an exit code or
 * leaves the connection open with farm and year set. It then calls the module's CalculateYear and
 * reads the columns back, ordered by Parzelle. Messages go to standard error through err.
 */
#include "CliPhosphateAutumn.h"

#include "AppOptions.h"
#include "CliSupport.h"
#include "requirement/AutumnFertilization.h"
#include "requirement/PhosphateRequirement.h"
#include "requirement/RuleCommands.h"
#include "store/SqlStatement.h"
#include "store/TADOModConnection.h"

#include <optional>

using namespace CliSupport;

namespace {

void printTable(TADOModConnection &c, const QStringList &columns, int farm, int year, int textColumn = -1)
{
    printLine(columns.join(QLatin1Char(';')));
    // Column names are put into the SQL text itself; only farm and year are bound.
    SqlStatement rows(c.handle(), QStringLiteral("SELECT %1 FROM Schlag WHERE BetriebsNr = :f AND Jahr = :j "
                                                 "ORDER BY Parzelle")
                                      .arg(columns.join(QStringLiteral(", "))));
    rows.bind({{QStringLiteral(":f"), farm}, {QStringLiteral(":j"), year}});
    while (rows.step()) {
        QStringList cells;
        for (int i = 0; i < columns.size(); ++i)
            cells << (i == 0 || i == textColumn ? csvText(rows.value(i).toString()) : number(rows.value(i)));
        printLine(cells.join(QLatin1Char(';')));
    }
}

} // namespace

void PrintPhosphateMessages(int parzelle, const PhosphateRequirement::Result &result)
{
    // Warnings are printed for every result. The message is printed only when the outcome is not
    // Computed, followed by the missing inputs in parentheses, as in "Schlag 3: <message> (a, b)".
    for (const QString &warning : result.warnings)
        err(QStringLiteral("Schlag %1: %2").arg(parzelle).arg(warning));
    if (result.outcome == PhosphateRequirement::Outcome::Computed)
        return;
    QString text = QStringLiteral("Schlag %1: %2").arg(parzelle).arg(result.message);
    if (!result.missing.isEmpty())
        text += QStringLiteral(" (%1)").arg(result.missing.join(QStringLiteral(", ")));
    err(text);
}

int CliPhosphate(const AppOptions &options)
{
    TADOModConnection c;
    int farm = 0;
    int year = 0;
    if (const auto exit = openCalledFarmYear(options, options.positional,
                                             QStringLiteral("phosphor --betrieb NR --jahr JAHR"), c, farm, year))
        return *exit;
    const PhosphateRequirement::YearResult result = PhosphateRequirement::CalculateYear(c, farm, year);
    // Stopped fields are printed first, then fields that only carry warnings.
    for (const PhosphateRequirement::FieldStop &stop : result.stops)
        PrintPhosphateMessages(stop.parzelle, stop.result);
    for (const PhosphateRequirement::FieldStop &w : result.warnings)
        PrintPhosphateMessages(w.parzelle, w.result);
    // The table is printed even when fields stopped or failed, so the rows that were calculated
    // are still shown.
    printTable(c,
               {QStringLiteral("Parzelle"), QStringLiteral("P_GehaltsKlasse"), QStringLiteral("P_Jahre"),
                QStringLiteral("P2O5_EGes"), QStringLiteral("P2O5_ZuAbBoden"), QStringLiteral("P2O5_DuengeBedarf"),
                QStringLiteral("P2O5_DuengeBedarfFachlich"), QStringLiteral("P_DuengeBedarf")},
               farm, year, 1);
    c.Close();
    if (result.failures > 0)
        err(RuleCommands::FailuresMessage(result.failures));
    // Exit 1 when any field stopped or any calculation failed; otherwise exit 0.
    return result.stops.isEmpty() && result.failures == 0 ? 0 : 1;
}

int CliAutumn(const AppOptions &options)
{
    TADOModConnection c;
    int farm = 0;
    int year = 0;
    if (const auto exit = openCalledFarmYear(options, options.positional,
                                             QStringLiteral("herbst --betrieb NR --jahr JAHR"), c, farm, year))
        return *exit;
    // No result is checked here, so herbst exits 0 once the farm and year are open.
    AutumnFertilization::CalculateYear(c, farm, year);
    printTable(c,
               {QStringLiteral("Parzelle"), QStringLiteral("HD_FA"), QStringLiteral("HD_VF"), QStringLiteral("HD_LOD"),
                QStringLiteral("HD_DNG"), QStringLiteral("HD_DNG_RG")},
               farm, year);
    c.Close();
    return 0;
}
