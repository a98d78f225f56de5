/*
 * Provides the webKALMO exchange commands: webkalmo exports a farm year's files into a folder, and
 * codeliste exports, imports or shows the code lists. Both take the farm and year from the values
 * ParseAppOptions read from --betrieb and --jahr. They read their remaining words by position
 * through PlainArguments, where word 0 is the command. Messages and findings go to standard error,
 * results to standard output.
 */
#include "CliExchange.h"

#include "AppOptions.h"
#include "CliSupport.h"
#include "exchange/CodeLists.h"
#include "exchange/KalmoReadIn.h"
#include "exchange/SubmissionCheck.h"
#include "store/TADOModConnection.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>

using CliSupport::err;

namespace {

// The lists with origin, rows and the number of the farm's items without a code; for one list also
// those items, as a second table after an empty line.
void showCodeLists(TADOModConnection &connection, const QString &name, int farm)
{
    using CliSupport::csvText;
    using CliSupport::printLine;
    printLine(QStringLiteral("Codeliste;Herkunft;Zeilen;ohne Code"));
    std::vector<CodeLists::Overview> lists;
    // Without a name every list is shown in the order of CodeLists::Names. With a name only that
    // list is shown, so lists.front() below is the named list.
    for (const QString &list : name.isEmpty() ? CodeLists::Names() : QStringList{name})
        lists.push_back(CodeLists::Show(connection, list, farm));
    // The count stays empty for a list whose missingKind is empty, since such a list has no items
    // without code to count.
    for (const CodeLists::Overview &o : lists)
        printLine(QStringLiteral("%1;%2;%3;%4")
                      .arg(o.name, csvText(o.origin))
                      .arg(o.rows)
                      .arg(o.missingKind.isEmpty() ? QString() : QString::number(o.missing.size())));
    // The second table appears only when one list was named and that list has a missingKind.
    if (name.isEmpty() || lists.front().missingKind.isEmpty())
        return;
    printLine(QString());
    printLine(QStringLiteral("Nummer;%1 ohne Code").arg(lists.front().missingKind));
    for (const auto &[number, text] : lists.front().missing)
        printLine(QStringLiteral("%1;%2").arg(number).arg(csvText(text)));
}

} // namespace

int CliWebKalmo(const AppOptions &options)
{
    // Both values must be positive. They come from ParseAppOptions, where an absent or non-numeric
    // value is 0.
    if (options.farm <= 0 || options.year <= 0) {
        err(QStringLiteral("Bitte Betrieb und Jahr angeben: webkalmo --betrieb NR --jahr JAHR [ORDNER]"));
        return 2;
    }
    TADOModConnection connection;
    if (!CliSupport::open(options, connection))
        return 1;
    // Farms 1 and below are treated as unknown here.
    const bool known =
        connection.RecordExists(QStringLiteral("DuengeJahr"), QString(),
                                QStringLiteral("BetriebsNr = :f AND Duengejahr = :y AND BetriebsNr > 1"),
                                {{QStringLiteral(":f"), options.farm}, {QStringLiteral(":y"), options.year}});
    if (!known) {
        err(QStringLiteral("Betrieb %1 mit Düngejahr %2 gibt es nicht.").arg(options.farm).arg(options.year));
        connection.Close();
        return 2;
    }
    QStringList plain = PlainArguments(options.positional);
    // --trotzdem is removed before the folder is read, so it may stand anywhere: "webkalmo
    // --trotzdem out" and "webkalmo out --trotzdem" both give the folder "out".
    const bool anyway = plain.removeAll(QStringLiteral("--trotzdem")) > 0;
    const QString folderArgument = plain.value(1);
    if (!folderArgument.isEmpty() && !CliSupport::outputFolder(folderArgument)) {
        connection.Close();
        return 1;
    }
    // Without a folder argument the files go to the program folder.
    const QString target =
        folderArgument.isEmpty() ? options.folder.path : QFileInfo(folderArgument).absoluteFilePath();
    // The callback lists the check's findings on standard error. Its return value, true only with
    // --trotzdem, tells ExportAll whether to write despite the findings.
    const QString folder = KalmoReadIn::ExportAll(
        connection, options.farm, options.year, target, [anyway](const std::vector<KalmoCheck::Finding> &findings) {
            err(QStringLiteral("Schwere;Parzelle;Text"));
            for (const KalmoCheck::Finding &f : findings)
                err(QStringLiteral("%1;%2;%3")
                        .arg(SubmissionCheck::SeverityText(f.severity),
                             f.parzelle > 0 ? QString::number(f.parzelle) : QString(), CliSupport::csvText(f.text)));
            if (!anyway)
                err(QStringLiteral("Keine Datei geschrieben: die Zeilen haben Befunde. Nach dem Ergänzen erneut "
                                   "aufrufen, oder mit --trotzdem schreiben."));
            return anyway;
        });
    connection.Close();
    // An empty folder path means no export took place, which gives exit code 1.
    if (folder.isEmpty())
        return 1;
    std::printf("webKALMO-Dateien: %s\n", QDir::toNativeSeparators(folder).toUtf8().constData());
    return 0;
}

int CliCodeList(const AppOptions &options)
{
    const QStringList arguments = PlainArguments(options.positional);
    // value() gives an empty string for a missing word, so a short call reaches the usage check
    // instead of failing.
    const QString action = arguments.value(1), name = arguments.value(2), file = arguments.value(3);
    const bool show = action == QLatin1String("zeigen");
    if (!show && ((action != QLatin1String("export") && action != QLatin1String("import")) || name.isEmpty() ||
                  file.isEmpty())) {
        err(QStringLiteral("Aufruf: codeliste export|import NAME DATEI oder codeliste zeigen [NAME] [--betrieb NR] "
                           "(NAME: %1)")
                .arg(CodeLists::Names().join(QStringLiteral(", "))));
        return 2;
    }
    // "zeigen" without a name skips this check and shows all lists. Every other call needs a name
    // from CodeLists::Names; the match ignores case.
    if ((!show || !name.isEmpty()) && !CodeLists::Names().contains(name, Qt::CaseInsensitive)) {
        err(QStringLiteral("Unbekannte Codeliste \"%1\". Codelisten: %2")
                .arg(name, CodeLists::Names().join(QStringLiteral(", "))));
        return 2;
    }
    TADOModConnection connection;
    if (!CliSupport::open(options, connection))
        return 1;
    // The tables are prepared before every action, including "zeigen".
    KalmoReadIn::PrepareTables(connection);
    if (show) {
        // --betrieb is optional for "zeigen", but a farm that is given must exist.
        if (options.farm > 0 && !CliSupport::farmExists(connection, options.farm)) {
            err(QStringLiteral("Betrieb %1 gibt es nicht.").arg(options.farm));
            connection.Close();
            return 2;
        }
        showCodeLists(connection, name, options.farm);
        connection.Close();
        return 0;
    }
    int result = 0;
    if (action == QLatin1String("export")) {
        const std::optional<QString> target = CliSupport::outputFile(file);
        // Export runs only when outputFile accepted the target. A refused target gives exit code 1
        // with no message from this function.
        const QString problem = target ? CodeLists::Export(connection, name, *target) : QString();
        if (!target) {
            result = 1;
        } else if (!problem.isEmpty()) {
            err(problem);
            result = 1;
        } else {
            std::printf("Codeliste %s geschrieben: %s\n", name.toUtf8().constData(), file.toUtf8().constData());
        }
    } else {
        int rows = 0;
        // Any problem means the list was left unchanged, as the message states. On success, rows
        // holds the number of rows read in.
        const QStringList problems = CodeLists::Import(connection, name, file, &rows);
        if (!problems.isEmpty()) {
            err(QStringLiteral("Die Codeliste %1 wurde nicht geändert:").arg(name));
            for (const QString &p : problems)
                err(p);
            result = 1;
        } else {
            std::printf("Codeliste %s ersetzt: %d Zeilen\n", name.toUtf8().constData(), rows);
        }
    }
    connection.Close();
    return result;
}
