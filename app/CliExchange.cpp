#include "CliExchange.h"

#include "AppOptions.h"
#include "CliSupport.h"
#include "CodeLists.h"
#include "KalmoReadIn.h"
#include "TADOModConnection.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>

using CliSupport::err;

int CliWebKalmo(const AppOptions &options)
{
    if (options.farm <= 0 || options.year <= 0) {
        err(QStringLiteral("Bitte Betrieb und Jahr angeben: webkalmo --betrieb NR --jahr JAHR [ORDNER]"));
        return 2;
    }
    TADOModConnection connection;
    if (!CliSupport::open(options, connection))
        return 1;
    const bool known =
        connection.RecordExists(QStringLiteral("DuengeJahr"), QString(),
                                QStringLiteral("BetriebsNr = :f AND Duengejahr = :y AND BetriebsNr > 1"),
                                {{QStringLiteral(":f"), options.farm}, {QStringLiteral(":y"), options.year}});
    if (!known) {
        err(QStringLiteral("Betrieb %1 mit Düngejahr %2 gibt es nicht.").arg(options.farm).arg(options.year));
        connection.Close();
        return 2;
    }
    const QString folderArgument = PlainArguments(options.positional).value(1);
    if (!folderArgument.isEmpty() && !CliSupport::outputFolder(folderArgument)) {
        connection.Close();
        return 1;
    }
    const QString target =
        folderArgument.isEmpty() ? options.folder.path : QFileInfo(folderArgument).absoluteFilePath();
    const QString folder = KalmoReadIn::ExportAll(connection, options.farm, options.year, target);
    connection.Close();
    if (folder.isEmpty())
        return 1;
    std::printf("webKALMO-Dateien: %s\n", QDir::toNativeSeparators(folder).toUtf8().constData());
    return 0;
}

int CliCodeList(const AppOptions &options)
{
    const QStringList arguments = PlainArguments(options.positional);
    const QString action = arguments.value(1), name = arguments.value(2), file = arguments.value(3);
    if ((action != QLatin1String("export") && action != QLatin1String("import")) || name.isEmpty() || file.isEmpty()) {
        err(QStringLiteral("Aufruf: codeliste export|import NAME DATEI (NAME: %1)")
                .arg(CodeLists::Names().join(QStringLiteral(", "))));
        return 2;
    }
    if (!CodeLists::Names().contains(name, Qt::CaseInsensitive)) {
        err(QStringLiteral("Unbekannte Codeliste \"%1\". Codelisten: %2")
                .arg(name, CodeLists::Names().join(QStringLiteral(", "))));
        return 2;
    }
    TADOModConnection connection;
    if (!CliSupport::open(options, connection))
        return 1;
    KalmoReadIn::PrepareTables(connection);
    int result = 0;
    if (action == QLatin1String("export")) {
        const std::optional<QString> target = CliSupport::outputFile(file);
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
