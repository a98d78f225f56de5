/*
 * Two commands check their arguments, open the database for a farm and fertilization year through
 * openFarmYear, and hand the work to RecordExports. "export aufzeichnung" writes the records as
 * CSV or as a workbook, and "meldedatei" writes one of three reporting files into a folder. Each
 * prints the absolute path written and returns 0, or 1 when writing fails, or the code returned by
 * the argument or farm-year checks.
 */
#include "CliRecordExports.h"

#include "AppOptions.h"
#include "CliSupport.h"
#include "records/RecordExports.h"
#include "store/TADOModConnection.h"

#include <QDir>
#include <QFileInfo>
#include <optional>

using namespace CliSupport;

namespace {

// Prints the file's absolute path with the platform's separators, so a relative argument such as
// "out.csv" is shown in full.
void written(const QString &file)
{
    printLine(QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()));
}

} // namespace

int CliExportRecords(const AppOptions &options)
{
    const Arguments a =
        parse(options.positional, {QStringLiteral("betrieb"), QStringLiteral("jahr"), QStringLiteral("format")});
    const auto farm = integer(a, QStringLiteral("betrieb"));
    const auto year = integer(a, QStringLiteral("jahr"));
    const QString format = a.named.value(QStringLiteral("format")).toLower();
    // The format is lower-cased first, so "--format XLSX" passes. The first free word must be
    // exactly "aufzeichnung" and the second is the target.
    if (!farm || !year || !a.unknown.isEmpty() || a.words.size() != 2 ||
        a.words.at(0) != QLatin1String("aufzeichnung") ||
        (format != QLatin1String("csv") && format != QLatin1String("xlsx"))) {
        err(QStringLiteral("Aufruf: export aufzeichnung --betrieb NR --jahr JAHR --format csv|xlsx DATEI"));
        return 2;
    }
    const std::optional<QString> target =
        outputFile(a.words.at(1), format == QLatin1String("csv") ? QStringLiteral(".CSV") : QStringLiteral(".xlsx"));
    if (!target)
        return 1;
    const QString file = QFileInfo(*target).absoluteFilePath();
    TADOModConnection c;
    if (const int refused = openFarmYear(options, c, *farm, *year))
        return refused;
    int result = 1;
    if (format == QLatin1String("csv")) {
        // The CSV writer returns the path it actually wrote, or an empty string on failure, and
        // that path is printed rather than the requested one. The workbook writer only reports
        // success, so for a workbook the requested file is printed.
        const QString target = RecordExports::WriteRecordsCsv(c, *farm, *year, file);
        if (!target.isEmpty()) {
            written(target);
            result = 0;
        }
    } else if (RecordExports::WriteRecordsWorkbook(c, *farm, *year, file, options.folder.path, false)) {
        written(file);
        result = 0;
    }
    c.Close();
    return result;
}

int CliReportingFile(const AppOptions &options)
{
    const Arguments a = parse(options.positional, {QStringLiteral("betrieb"), QStringLiteral("jahr")});
    const auto farm = integer(a, QStringLiteral("betrieb"));
    const auto year = integer(a, QStringLiteral("jahr"));
    const QString kind = a.words.value(0).toLower();
    if (!farm || !year || !a.unknown.isEmpty() || a.words.size() != 2 ||
        (kind != QLatin1String("duengungen") && kind != QLatin1String("anl5") && kind != QLatin1String("anl5ng"))) {
        err(QStringLiteral("Aufruf: meldedatei duengungen|anl5|anl5ng --betrieb NR --jahr JAHR ORDNER"));
        return 2;
    }
    if (!outputFolder(a.words.at(1)))
        return 1;
    const QString folder = QFileInfo(a.words.at(1)).absoluteFilePath();
    TADOModConnection c;
    if (const int refused = openFarmYear(options, c, *farm, *year))
        return refused;
    const QString file =
        kind == QLatin1String("duengungen") ? RecordExports::WriteApplicationsFile(c, *farm, *year, folder)
        : kind == QLatin1String("anl5")     ? RecordExports::WriteStatementFile(c, *farm, *year, folder)
                                            : RecordExports::WriteNitrateStatementFile(c, *farm, *year, folder);
    // The connection is closed before the result is checked, so a failed write also leaves it
    // closed.
    c.Close();
    if (file.isEmpty())
        return 1;
    written(file);
    return 0;
}
