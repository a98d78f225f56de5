/*
 * Runs the quick-recording command. It checks the farm, the year and the single CSV path, loads
 * the sheet into SheetCells and opens the database. It confirms that the farm has the year, runs
 * CompleteFromLists on the cells and stores them with StoreRows. Stored rows and problems are
 * merged into one semicolon table on standard output. Exit 2 means a usage error or an unknown
 * farm year, 1 a file, database or row problem, and 0 that StoreRows reported no problem.
 */
#include "CliQuickRecording.h"

#include "AppOptions.h"
#include "CliSupport.h"
#include "controls/sheet/SheetCells.h"
#include "controls/sheet/SheetFiles.h"
#include "records/QuickRecording.h"
#include "store/TADOModConnection.h"

#include <algorithm>

using namespace CliSupport;
using namespace QuickRecording;

int CliQuickRecording(const AppOptions &options)
{
    const QString usage = QStringLiteral("Aufruf: schnellaufzeichnung --betrieb NR --jahr JAHR DATEI.csv");
    const Arguments a = parse(options.positional, {QStringLiteral("betrieb"), QStringLiteral("jahr")});
    const std::optional<int> farm = integer(a, QStringLiteral("betrieb"));
    const std::optional<int> year = integer(a, QStringLiteral("jahr"));
    if (!a.unknown.isEmpty() || !farm || !year || a.words.size() != 1) {
        err(usage);
        return 2;
    }
    SheetCells cells;
    try {
        LoadSheetCsvInputFile(cells, a.words.first());
    } catch (const ESheetFileError &e) {
        err(e.message());
        return 1;
    }
    TADOModConnection c;
    if (!open(options, c))
        return 1;
    if (!farmExists(c, *farm) || !yearExists(c, *farm, *year)) {
        err(QStringLiteral("Das Düngejahr %1 gibt es im Betrieb %2 nicht.").arg(*year).arg(*farm));
        return 2;
    }
    CompleteFromLists(c, *farm, *year, cells);
    const StoreResult result = StoreRows(c, *farm, *year, cells);
    printLine(QStringLiteral("Zeile;Ergebnis;Spalte;Meldung"));
    QList<RowProblem> problems = result.problems;
    // Each stored row gets column 0 and no message, so the outcome test below labels it
    // "übernommen". Sorting by row then places these entries among the problem lines.
    for (int row : result.storedRows)
        problems.append({row, 0, false, QString()});
    std::sort(problems.begin(), problems.end(), [](const RowProblem &x, const RowProblem &y) { return x.row < y.row; });
    for (const RowProblem &p : problems) {
        const QString outcome = p.col == 0     ? QStringLiteral("übernommen")
                                : p.incomplete ? QStringLiteral("unvollständig")
                                               : QStringLiteral("abgelehnt");
        printLine(
            QStringLiteral("%1;%2;%3;%4").arg(p.row).arg(outcome, csvText(ColumnCaption(p.col)), csvText(p.message)));
    }
    // The table is printed in full before this check, so a failing run still lists every row's
    // outcome.
    if (!result.problems.isEmpty()) {
        err(result.Message());
        return 1;
    }
    err(QStringLiteral("%1 Datensätze übernommen.").arg(result.stored));
    return 0;
}
