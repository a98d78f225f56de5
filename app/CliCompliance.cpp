/*
 * Runs the compliance check for one farm and year, or with --alle for every farm that has the
 * year, and prints the findings as a semicolon table. The exit code is 1 when HasError is true for
 * any farm checked, 2 for a refused call, and 0 otherwise.
 */
#include "CliCompliance.h"

#include "AppOptions.h"
#include "CliSupport.h"
#include "records/ComplianceCheck.h"
#include "store/SqlStatement.h"
#include "store/TADOModConnection.h"

#include <utility>
#include <vector>

using namespace CliSupport;
using namespace ComplianceCheck;

namespace {
const char *const kUsage = "einhaltung --betrieb NR --jahr JAHR oder einhaltung --alle --jahr JAHR";

// Empty cells stand for no plot (0 or less), no crop number (negative) and no valid date.
// farmColumn is empty for a single farm and "N;" for each farm under --alle.
void printFindings(const std::vector<Finding> &findings, const QString &farmColumn)
{
    for (const Finding &f : findings)
        printLine(farmColumn + QStringLiteral("%1;%2;%3;%4;%5;%6;%7;%8")
                                   .arg(SchwereText(f.schwere),
                                        f.parzelle > 0 ? QString::number(f.parzelle) : QString(),
                                        f.fruchtNr >= 0 ? QString::number(f.fruchtNr) : QString(), f.regel,
                                        f.datum.isValid() ? f.datum.toString(Qt::ISODate) : QString(), number(f.wert),
                                        number(f.grenze), csvText(f.text)));
}
} // namespace

int CliCompliance(const AppOptions &options)
{
    QStringList positional = options.positional;
    const bool all = positional.removeAll(QStringLiteral("--alle")) > 0;
    const Arguments a = parse(positional, {QStringLiteral("betrieb"), QStringLiteral("jahr")});
    const std::optional<int> farm = integer(a, QStringLiteral("betrieb")), year = integer(a, QStringLiteral("jahr"));
    // The call is refused for unknown names, stray words or a missing year. With --alle any
    // --betrieb is refused, even one that is not a number; without --alle a farm is required.
    if (!a.unknown.isEmpty() || !a.words.isEmpty() || !year ||
        (all ? a.named.contains(QStringLiteral("betrieb")) : !farm)) {
        if (!a.unknown.isEmpty())
            err(QStringLiteral("Unbekannte Angabe \"%1\".").arg(a.unknown));
        err(QStringLiteral("Aufruf: nivaro-cli ") + QString::fromUtf8(kUsage));
        return 2;
    }
    TADOModConnection c;
    if (!all) {
        if (const int exit = openFarmYear(options, c, *farm, *year))
            return exit;
        const std::vector<Finding> findings = Run(c, *farm, *year);
        // The connection is closed before printing, because the findings are already in memory.
        c.Close();
        printLine(QStringLiteral("Schwere;Parzelle;FruchtNr;Regel;Datum;Wert;Grenze;Text"));
        printFindings(findings, QString());
        return HasError(findings) ? 1 : 0;
    }
    if (!open(options, c))
        return 1;
    std::vector<int> farms;
    {
        // The statement lives only in this block, so it is finished before the checks run on the
        // same connection. Farms 1 and below are never listed, and the farms come in ascending
        // order.
        SqlStatement st(c.handle(), QStringLiteral("SELECT BetriebsNr FROM DuengeJahr WHERE Duengejahr = :j AND "
                                                   "BetriebsNr > 1 ORDER BY BetriebsNr"));
        st.bind({{QStringLiteral(":j"), *year}});
        while (st.step())
            farms.push_back(st.value(0).toInt());
    }
    if (farms.empty()) {
        err(QStringLiteral("Kein Betrieb hat das Düngejahr %1.").arg(*year));
        c.Close();
        return 2;
    }
    printLine(QStringLiteral("Betrieb;Schwere;Parzelle;FruchtNr;Regel;Datum;Wert;Grenze;Text"));
    bool error = false;
    for (int f : farms) {
        const std::vector<Finding> findings = Run(c, f, *year);
        // Every farm is still checked and printed after the first error; the flag only sets the
        // exit code.
        error = error || HasError(findings);
        printFindings(findings, QString::number(f) + QLatin1Char(';'));
    }
    c.Close();
    return error ? 1 : 0;
}
