/*
 * Two commands. "betrieb-neu" creates a farm through FarmYear::NewFarm and prints its number.
 * "stickstoff" recalculates the nitrogen requirement for a farm year, reports each crop where the
 * calculation stopped, and then prints every stored crop row as semicolon text.
 */
#include "CliRequirement.h"

#include "AppOptions.h"
#include "CliSupport.h"
#include "requirement/NitrogenRequirement.h"
#include "requirement/RuleCommands.h"
#include "shell/FarmYear.h"
#include "shell/Startup.h"
#include "store/SqlStatement.h"
#include "store/TADOModConnection.h"

#include <QMap>
#include <cmath>
#include <cstdio>
#include <optional>

using namespace CliSupport;

int CliNewFarm(const AppOptions &options)
{
    const Arguments a = parse(options.positional, {});
    // All free words are joined with single spaces, so an unquoted name such as Hof am See arrives
    // as one name.
    const QString name = a.words.join(QLatin1Char(' ')).trimmed();
    if (name.isEmpty() || !a.unknown.isEmpty()) {
        err(QStringLiteral("Aufruf: betrieb-neu NAME"));
        return 2;
    }
    TADOModConnection c;
    if (!open(options, c))
        return 1;
    const int farm = FarmYear::NewFarm(c, name);
    if (farm == 0)
        return 1; // the rule's message has been shown
    c.Close();
    std::printf("%d\n", farm);
    return 0;
}

int CliNitrogen(const AppOptions &options)
{
    TADOModConnection c;
    int farm = 0;
    int year = 0;
    // openCalledFarmYear parses, opens and checks. A returned value means stop with that exit
    // code; otherwise farm and year are filled in.
    if (const auto exit = openCalledFarmYear(options, options.positional,
                                             QStringLiteral("stickstoff --betrieb NR --jahr JAHR"), c, farm, year))
        return *exit;
    const NitrogenRequirement::YearResult result = NitrogenRequirement::CalculateYear(c, farm, year);
    for (const NitrogenRequirement::CropStop &stop : result.stops) {
        QString text =
            QStringLiteral("Schlag %1, Frucht %2: %3").arg(stop.parzelle).arg(stop.fruchtNr).arg(stop.result.message);
        // The missing inputs are listed in brackets, prefixed with "Schlag-Grunddaten: " when they
        // belong to the field's basic data.
        if (!stop.result.missing.isEmpty())
            text += QStringLiteral(" (%1%2)").arg(stop.result.fieldInput ? QStringLiteral("Schlag-Grunddaten: ")
                                                                         : QString(),
                                                  stop.result.missing.join(QStringLiteral(", ")));
        err(text);
    }
    printLine(QStringLiteral("Parzelle;FruchtNr;FA_NR;Kultur;Nmin;Duengebedarf"));
    // The table is read after the recalculation, so crops that stopped show their stored values.
    // Only rows with a FruchtNr of 1 or more are listed.
    SqlStatement rows(c.handle(),
                      QStringLiteral("SELECT Parzelle, FruchtNr, HauptfruchtNummer, Kultur, Nmin, Duengebedarf FROM "
                                     "Anbau WHERE BetriebsNr = :f AND Jahr = :j AND FruchtNr >= 1 "
                                     "ORDER BY Parzelle, FruchtNr, ID"));
    rows.bind({{QStringLiteral(":f"), farm}, {QStringLiteral(":j"), year}});
    while (rows.step())
        printLine(QStringList{rows.value(0).toString(), rows.value(1).toString(), rows.value(2).toString(),
                              csvText(rows.value(3).toString()), number(rows.value(4)), number(rows.value(5))}
                      .join(QLatin1Char(';')));
    c.Close();
    if (result.failures > 0)
        err(RuleCommands::FailuresMessage(result.failures));
    // Exit 1 when any crop stopped or any rule failed, even though the table has been printed.
    return result.stops.isEmpty() && result.failures == 0 ? 0 : 1;
}
