/*
 * Helpers shared by the command-line commands. A small parser splits the words after the command
 * into named options and plain words, and typed readers turn named values into numbers. The open
 * functions chain database start-up, farm check and year check into one exit code. Output goes
 * through err to stderr and printLine to stdout, both as UTF-8 with a newline added, while number
 * and csvText give the cell forms used in the semicolon tables.
 */
#include "CliSupport.h"

#include "AppOptions.h"
#include "shell/Startup.h"
#include "store/ReplacingFile.h"
#include "store/TADOModConnection.h"

#include <QFileInfo>
#include <cmath>
#include <cstdio>

namespace CliSupport {

void err(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
}

std::optional<QString> outputFile(const QString &given, const QString &defaultExtension)
{
    // A folder given as the file name is refused as it stands, before any extension is added.
    const QString file =
        defaultExtension.isEmpty() || QFileInfo(given).isDir() ? given : WithDefaultExtension(given, defaultExtension);
    const QString problem = OutputPathProblem(file);
    if (!problem.isEmpty()) {
        err(QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden. %2").arg(given, problem));
        return std::nullopt;
    }
    return file;
}

bool outputFolder(const QString &folder)
{
    const QString problem = OutputFolderProblem(folder);
    if (!problem.isEmpty())
        err(problem);
    return problem.isEmpty();
}

Arguments parse(const QStringList &positional, const QStringList &known)
{
    Arguments a;
    // Index 0 is the command name, so parsing starts at 1.
    for (qsizetype i = 1; i < positional.size(); ++i) {
        const QString arg = positional.at(i);
        if (!arg.startsWith(QLatin1String("--"))) {
            a.words << arg;
            continue;
        }
        QString name = arg.mid(2);
        QString value;
        // With "=" the value is the text after the first "=", so "--oeko=nein" stores oeko as
        // nein. Without "=" the next word is taken as the value whatever it is, so "--oeko
        // --trotzdem" stores oeko as "--trotzdem". A last option with no word after it gets an
        // empty value.
        if (const qsizetype eq = name.indexOf(QLatin1Char('=')); eq >= 0) {
            value = name.mid(eq + 1);
            name = name.left(eq);
        } else if (i + 1 < positional.size()) {
            value = positional.at(++i);
        }
        // Only the first unknown option is kept, exactly as typed including any "=value", and it
        // is still stored in named. A repeated name overwrites the earlier value, so the last one
        // counts.
        if (!known.contains(name) && a.unknown.isEmpty())
            a.unknown = arg;
        a.named.insert(name, value);
    }
    return a;
}

std::optional<int> integer(const Arguments &a, const QString &name)
{
    bool ok = false;
    // A missing name reads as an empty text, which fails toInt, so absent and non-numeric values
    // both give nullopt without a message.
    const int v = a.named.value(name).toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

std::optional<double> hectares(const Arguments &a, const QString &name)
{
    if (!a.named.contains(name))
        return 0.0;
    bool ok = false;
    const QString given = a.named.value(name);
    // A comma becomes a dot before conversion, so "12,5" reads as 12.5.
    const double v = QString(given).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok) {
        err(QStringLiteral("Die Angabe --%1 \"%2\" ist keine Zahl (Hektar, z. B. 12,5).").arg(name, given));
        return std::nullopt;
    }
    return v;
}

bool open(const AppOptions &options, TADOModConnection &c)
{
    StartupSequence startup(options.folder, c);
    // OpenDatabase runs only when PrepareDatabase succeeded.
    return startup.PrepareDatabase() && startup.OpenDatabase();
}

bool farmExists(TADOModConnection &c, int farm)
{
    // IDs up to 1 are refused before any query, so the reference farm 1, as well as 0 and negative
    // numbers, count as unknown farms.
    return farm > 1 && c.RecordExists(QStringLiteral("Betriebe"), QStringLiteral("ID"), QStringLiteral("ID = :f"),
                                      {{QStringLiteral(":f"), farm}});
}

bool yearExists(TADOModConnection &c, int farm, int year)
{
    return c.RecordExists(QStringLiteral("DuengeJahr"), QStringLiteral("BetriebsNr"),
                          QStringLiteral("BetriebsNr = :f AND Duengejahr = :j"),
                          {{QStringLiteral(":f"), farm}, {QStringLiteral(":j"), year}});
}

int openFarm(const AppOptions &options, TADOModConnection &c, int farm)
{
    if (!open(options, c))
        return 1;
    if (!farmExists(c, farm)) {
        err(QStringLiteral("Den Betrieb %1 gibt es nicht.").arg(farm));
        return 2;
    }
    return 0;
}

int openFarmYear(const AppOptions &options, TADOModConnection &c, int farm, int year)
{
    if (const int refused = openFarm(options, c, farm))
        return refused;
    if (!yearExists(c, farm, year)) {
        err(QStringLiteral("Der Betrieb %1 hat kein Jahr %2.").arg(farm).arg(year));
        return 2;
    }
    return 0;
}

std::optional<int> openCalledFarmYear(const AppOptions &options, const QStringList &positional, const QString &usage,
                                      TADOModConnection &c, int &farm, int &year)
{
    const Arguments a = parse(positional, {QStringLiteral("betrieb"), QStringLiteral("jahr")});
    const auto f = integer(a, QStringLiteral("betrieb"));
    const auto y = integer(a, QStringLiteral("jahr"));
    if (!f || !y || !a.unknown.isEmpty() || !a.words.isEmpty()) {
        err(QStringLiteral("Aufruf: ") + usage);
        return 2;
    }
    if (const int refused = openFarmYear(options, c, *f, *y))
        return refused;
    farm = *f;
    year = *y;
    return std::nullopt;
}

QString number(const QVariant &v)
{
    // Null or invalid values give an empty cell rather than "0".
    if (v.isNull() || !v.isValid())
        return QString();
    const double x = v.toDouble();
    // The value is rounded to six decimals and printed with a dot. Trailing zeros are cut only
    // while a dot remains, and then the dot itself: 12.5000004 gives "12.500000" and then "12.5",
    // while 100 gives "100." and then "100". A tiny negative such as -0.0000001 rounds to "-0",
    // which is returned as "0".
    QString text = QString::number(std::round(x * 1e6) / 1e6, 'f', 6);
    while (text.contains(QLatin1Char('.')) && (text.endsWith(QLatin1Char('0')) || text.endsWith(QLatin1Char('.'))))
        text.chop(1);
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

QString csvText(const QString &text)
{
    // Text containing a semicolon, double quote or line feed is wrapped in quotes with inner
    // quotes doubled, so a"b becomes "a""b". Any other text is returned unchanged.
    if (!text.contains(QLatin1Char(';')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')))
        return text;
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

void printLine(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
}

} // namespace CliSupport
