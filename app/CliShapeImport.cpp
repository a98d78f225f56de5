#include "CliShapeImport.h"
#include "CliSupport.h"

#include "AppOptions.h"
#include "DatabaseError.h"
#include "ShapeImport.h"
#include "TADOModConnection.h"
#include "sheet/SheetCells.h"

#include <cmath>
#include <cstdio>

namespace {

void err(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
}

void printLine(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
}

QString number(double x)
{
    QString text = QString::number(std::round(x * 1e6) / 1e6, 'f', 6);
    while (text.contains(QLatin1Char('.')) && (text.endsWith(QLatin1Char('0')) || text.endsWith(QLatin1Char('.'))))
        text.chop(1);
    return text;
}

QString field(const QString &text)
{
    if (!text.contains(QLatin1Char(';')) && !text.contains(QLatin1Char('"')))
        return text;
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

} // namespace

int CliShapeImport(const AppOptions &options)
{
    const QString usage = QStringLiteral("Aufruf: shape-import --betrieb NR --jahr JAHR DATEI.dbf");
    int farm = 0;
    int year = 0;
    QString file;
    const QStringList &args = options.positional;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString arg = args.at(i);
        bool ok = true;
        if ((arg == QLatin1String("--betrieb") || arg == QLatin1String("--jahr")) && i + 1 < args.size())
            (arg == QLatin1String("--betrieb") ? farm : year) = args.at(++i).toInt(&ok);
        else if (!arg.startsWith(QLatin1String("--")) && file.isEmpty())
            file = arg;
        else
            ok = false;
        if (!ok) {
            err(usage);
            return 2;
        }
    }
    if (farm <= 0 || year <= 0 || file.isEmpty()) {
        err(usage);
        return 2;
    }
    TADOModConnection c;
    if (const int refused = CliSupport::openFarmYear(options, c, farm, year))
        return refused;
    const SqlParams fy{{QStringLiteral(":f"), farm}, {QStringLiteral(":j"), year}};

    // As the window does with its proposals accepted unchanged.
    ShapeImport::Options importOptions;
    importOptions.euNumber = c.ScalarValue(QStringLiteral("SELECT EU_NUMMER FROM Betriebe WHERE ID = :f"), fy).toString();
    importOptions.year = year;
    SheetCells cells;
    ShapeImport::ReadAttributeTable(c, farm, file, importOptions, cells); // EDatabaseError: message, exit 1
    const QList<ShapeImport::Problem> problems = ShapeImport::CheckSheet(cells, true);
    if (!problems.isEmpty()) {
        for (const ShapeImport::Problem &p : problems)
            err(p.text());
        err(QStringLiteral("Es wurden keine Schläge angelegt."));
        return 1;
    }
    const ShapeImport::CreateResult result = ShapeImport::CreateFields(c, farm, year, cells);
    if (!result.ok) {
        err(result.message);
        return 1;
    }
    printLine(QStringLiteral("Parzelle;Feldblock;Groesse;FA_NR"));
    for (const ShapeImport::CreatedField &f : result.fields)
        printLine(QStringList{QString::number(f.parzelle), field(f.feldblock), number(f.groesse), QString::number(f.faNr)}.join(
            QLatin1Char(';')));
    c.Close();
    return 0;
}
