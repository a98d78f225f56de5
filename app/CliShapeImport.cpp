/*
 * Imports fields for one farm year from a shape file's attribute table without the window. It
 * checks the arguments, opens the farm year, reads the table into a sheet of cells together with
 * the farm's EU number and the year, checks that sheet, and creates fields only when no problem is
 * found. The created fields go to stdout as a semicolon table, messages go to stderr, and the
 * return value is the process exit code.
 */
#include "CliShapeImport.h"

#include "AppOptions.h"
#include "CliSupport.h"
#include "controls/sheet/SheetCells.h"
#include "requirement/RuleCommands.h"
#include "shell/ShapeImport.h"
#include "store/DatabaseError.h"
#include "store/TADOModConnection.h"

using namespace CliSupport;

int CliShapeImport(const AppOptions &options)
{
    const QString usage = QStringLiteral("Aufruf: shape-import --betrieb NR --jahr JAHR DATEI.dbf");
    const Arguments a = parse(options.positional, {QStringLiteral("betrieb"), QStringLiteral("jahr")});
    const auto farm = integer(a, QStringLiteral("betrieb"));
    const auto year = integer(a, QStringLiteral("jahr"));
    // Exactly one plain word, the attribute table, is accepted. A missing, unparsable or
    // non-positive farm or year, or any unknown option, gives the usage line and exit 2.
    if (!farm || !year || *farm <= 0 || *year <= 0 || !a.unknown.isEmpty() || a.words.size() != 1) {
        err(usage);
        return 2;
    }
    const QString file = a.words.first();
    TADOModConnection c;
    if (const int refused = openFarmYear(options, c, *farm, *year))
        return refused;

    // As the window does with its proposals accepted unchanged.
    ShapeImport::Options importOptions;
    importOptions.euNumber =
        c.ScalarValue(QStringLiteral("SELECT EU_NUMMER FROM Betriebe WHERE ID = :f"), {{QStringLiteral(":f"), *farm}})
            .toString();
    importOptions.year = *year;
    SheetCells cells;
    ShapeImport::ReadAttributeTable(c, *farm, file, importOptions, cells); // EDatabaseError: message, exit 1
    const QList<ShapeImport::Problem> problems = ShapeImport::CheckSheet(cells, true);
    // Any single problem blocks the whole import: every problem is printed and no field is
    // created.
    if (!problems.isEmpty()) {
        for (const ShapeImport::Problem &p : problems)
            err(p.text());
        err(QStringLiteral("Es wurden keine Schläge angelegt."));
        return 1;
    }
    const ShapeImport::CreateResult result = ShapeImport::CreateFields(c, *farm, *year, cells);
    if (!result.ok) {
        err(result.message);
        return 1;
    }
    printLine(QStringLiteral("Parzelle;Feldblock;Groesse;FA_NR"));
    for (const ShapeImport::CreatedField &f : result.fields)
        printLine(
            QStringList{QString::number(f.parzelle), csvText(f.feldblock), number(f.groesse), QString::number(f.faNr)}
                .join(QLatin1Char(';')));
    // The table of created fields is printed even when some fields failed. The failure count then
    // follows on stderr with exit 1.
    c.Close();
    if (result.failures > 0) {
        err(RuleCommands::FailuresMessage(result.failures));
        return 1;
    }
    return 0;
}
