/*
 * Exports one of four requirement lists for a farm year as CSV or as a workbook. The arguments are
 * checked, the database is opened, and an empty field list stops the run. Prepare then
 * recalculates the list and the chosen writer creates the file. A file written after failed
 * recalculations still returns 1 through finished.
 */
#include "CliRequirementExports.h"

#include "AppOptions.h"
#include "CliSupport.h"
#include "requirement/RequirementExports.h"
#include "requirement/RuleCommands.h"
#include "store/TADOModConnection.h"

#include <QDate>
#include <optional>

using namespace CliSupport;
using RequirementExports::List;

namespace {
// Maps the first free word to its list. Any other word, including none, gives nullopt and so the
// usage message.
std::optional<List> listOf(const QString &kind)
{
    if (kind == QLatin1String("stickstoff"))
        return List::Stickstoff;
    if (kind == QLatin1String("phosphor"))
        return List::Phosphor;
    if (kind == QLatin1String("herbst"))
        return List::Herbst;
    if (kind == QLatin1String("herbst-nitratgebiet"))
        return List::HerbstNitratgebiet;
    return std::nullopt;
}
} // namespace

int CliRequirementExport(const AppOptions &options)
{
    const Arguments a =
        parse(options.positional, {QStringLiteral("betrieb"), QStringLiteral("jahr"), QStringLiteral("format")});
    const auto f = integer(a, QStringLiteral("betrieb"));
    const auto y = integer(a, QStringLiteral("jahr"));
    const QString format = a.named.value(QStringLiteral("format")).toLower();
    const auto list = listOf(a.words.value(0));
    if (!f || !y || !list || a.words.size() != 2 || !a.unknown.isEmpty() ||
        (format != QLatin1String("csv") && format != QLatin1String("xlsx"))) {
        err(QStringLiteral("Aufruf: export stickstoff|phosphor|herbst|herbst-nitratgebiet --betrieb NR --jahr JAHR "
                           "--format csv|xlsx DATEI"));
        return 2;
    }
    // The default suffix follows the format: ".CSV" for csv and ".xlsx" for xlsx.
    const std::optional<QString> target =
        outputFile(a.words.value(1), format == QLatin1String("csv") ? QStringLiteral(".CSV") : QStringLiteral(".xlsx"));
    if (!target)
        return 1;
    TADOModConnection c;
    if (const int refused = openFarmYear(options, c, *f, *y))
        return refused;
    // As on the page: without a field in the page's list nothing is written.
    if (!RequirementExports::HasFields(c, *list, *f, *y)) {
        err(QStringLiteral("Die Schlagliste ist leer; es wurde nichts geschrieben."));
        return 1;
    }
    // As on the page the file is written after a failed recalculation; the exit code tells.
    const int failures = RequirementExports::Prepare(c, *list, *f, *y);
    // Gives the exit code after a successful write: 0, or 1 together with the failure message when
    // Prepare counted failures.
    const auto finished = [failures] {
        if (failures == 0)
            return 0;
        err(RuleCommands::FailuresMessage(failures));
        return 1;
    };
    const QString file = *target;
    if (format == QLatin1String("csv")) {
        QString written;
        // The CSV writer reports the path it wrote through written, and that path is shown instead
        // of the requested name.
        if (!RequirementExports::WriteCsv(c, *list, *f, *y, file, QDate::currentDate(), &written))
            return 1;
        err(QStringLiteral("Geschrieben: %1").arg(written));
        return finished();
    }
    // Only Written counts as success; every other WorkbookResult returns 1 without the failure
    // message.
    if (RequirementExports::WriteWorkbook(c, *list, *f, *y, file, options.folder.path, false, QDate::currentDate()) !=
        RequirementExports::WorkbookResult::Written)
        return 1;
    err(QStringLiteral("Geschrieben: %1").arg(file));
    return finished();
}
