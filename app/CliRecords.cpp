/*
 * Commands that add one application record and list a farm year's records. Arguments are read as
 * strict "--name value" pairs into a hash, then converted and checked before the database is
 * opened. Next the farm and year are checked. Then AddRecord stores the record, or a query prints
 * the Dung rows as semicolon text. Usage errors and refusals give exit 2, a failed open gives 1
 * and success gives 0.
 */
#include "CliRecords.h"

#include "AppOptions.h"
#include "CliSupport.h"
#include "records/ApplicationRecords.h"
#include "store/SqlStatement.h"
#include "store/SqlValue.h"
#include "store/TADOModConnection.h"
#include "store/TextHelpers.h"

#include <QDate>
#include <QHash>
#include <cmath>
#include <cstdio>

using CliSupport::err;
using CliSupport::farmExists;
using CliSupport::open;
using CliSupport::printLine;
using CliSupport::yearExists;

namespace {
// "--name value" pairs after the command; false (after the message) on a stray word or a missing value.
bool readPairs(const QStringList &args, QHash<QString, QString> &values)
{
    // Index 0 is skipped and the loop steps by two. So for ["aufzeichnen", "--jahr"] the lone
    // "--jahr" at index 1 has no value and is refused. A name given twice keeps its last value,
    // since QHash::insert replaces it.
    for (qsizetype i = 1; i < args.size(); i += 2) {
        if (!args[i].startsWith(QLatin1String("--")) || i + 1 >= args.size()) {
            err(QStringLiteral("Unerwartete Angabe \"%1\".").arg(args[i]));
            return false;
        }
        values.insert(args[i].mid(2), args[i + 1]);
    }
    return true;
}

// A value left out: reported when it is required, else fine with its default kept.
bool missing(const QString &name, bool required)
{
    if (required)
        err(QStringLiteral("Bitte --%1 angeben.").arg(name));
    return !required;
}

bool number(const QHash<QString, QString> &values, const QString &name, double &out, bool required = true)
{
    if (!values.contains(name))
        return missing(name, required);
    bool ok = false;
    QString text = values.value(name).trimmed();
    // The decimal comma is accepted, so " 12,5" becomes 12.5. Infinite and NaN results are
    // refused, so later arithmetic only gets finite values.
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    out = text.toDouble(&ok);
    if (!ok || !std::isfinite(out)) {
        err(QStringLiteral("--%1: \"%2\" ist keine Zahl.").arg(name, values.value(name)));
        return false;
    }
    return true;
}

bool wholeNumber(const QHash<QString, QString> &values, const QString &name, int &out, bool required = true)
{
    if (!values.contains(name))
        return missing(name, required);
    bool ok = false;
    // The value is only trimmed, with no comma handling, so "3.0" or "3,0" is refused.
    out = values.value(name).trimmed().toInt(&ok);
    if (!ok) {
        err(QStringLiteral("--%1: \"%2\" ist keine ganze Zahl.").arg(name, values.value(name)));
        return false;
    }
    return true;
}

bool farmYearExists(TADOModConnection &c, int farm, int year)
{
    if (!farmExists(c, farm)) {
        err(QStringLiteral("Den Betrieb %1 gibt es nicht.").arg(farm));
        return false;
    }
    if (!yearExists(c, farm, year)) {
        err(QStringLiteral("Das Düngejahr %1 gibt es im Betrieb %2 nicht.").arg(year).arg(farm));
        return false;
    }
    return true;
}
} // namespace

int CliAddRecord(const AppOptions &options)
{
    QHash<QString, QString> v;
    if (!readPairs(options.positional, v))
        return 2;
    using namespace ApplicationRecords;
    static const QHash<QString, int> kinds{{QStringLiteral("mineral"), Mineral},
                                           {QStringLiteral("organisch"), Organisch},
                                           {QStringLiteral("weide"), Beweidung},
                                           {QStringLiteral("stoff"), AndereStoffe}};
    NewRecord in;
    double menge = 0, tiere = 0;
    int tage = 0;
    // The checks run in this order and stop at the first failure, each printing its own message.
    // --frucht is optional and keeps NewRecord's default when left out.
    if (!wholeNumber(v, QStringLiteral("betrieb"), in.farm) || !wholeNumber(v, QStringLiteral("jahr"), in.year) ||
        !wholeNumber(v, QStringLiteral("parzelle"), in.parzelle) ||
        !wholeNumber(v, QStringLiteral("nummer"), in.number) ||
        !wholeNumber(v, QStringLiteral("frucht"), in.fruchtNr, false))
        return 2;
    if (!kinds.contains(v.value(QStringLiteral("art")))) {
        err(QStringLiteral("Bitte --art mineral, organisch, weide oder stoff angeben."));
        return 2;
    }
    in.kategorie = kinds.value(v.value(QStringLiteral("art")));
    // For grazing the amount becomes optional, while the animal count and the days become
    // required. For the other kinds the two grazing values stay 0.
    const bool grazing = in.kategorie == Beweidung;
    if (!number(v, QStringLiteral("menge"), menge, !grazing))
        return 2;
    if (grazing && (!number(v, QStringLiteral("tiere"), tiere) || !wholeNumber(v, QStringLiteral("tage"), tage)))
        return 2;
    in.menge = menge;
    in.weideTiere = tiere;
    in.weideTage = tage;
    const QString datum = v.value(QStringLiteral("datum"));
    // Only the strict ISO form is accepted: "2024-3-5" is invalid, and a missing --datum gives an
    // empty string that also fails. For --jahr 2024 the lower limit below is 2021, so 2020-12-31
    // is refused and 2021-01-01 passes.
    in.datum = QDate::fromString(datum, QStringLiteral("yyyy-MM-dd"));
    if (!in.datum.isValid()) {
        err(QStringLiteral("--datum: \"%1\" ist kein Datum (JJJJ-MM-TT).").arg(datum));
        return 2;
    }
    // Records older than three years before the fertilization year are refused in every year.
    if (in.datum.year() < in.year - 3) {
        err(QStringLiteral("--datum: Das Datum kann nicht kleiner als %1 sein.").arg(in.year - 3));
        return 2;
    }
    TADOModConnection connection;
    if (!open(options, connection))
        return 1;
    if (!farmYearExists(connection, in.farm, in.year))
        return 2;
    const AddResult result = AddRecord(connection, in);
    // A message without a refusal is still shown, and the new ID is then printed to standard
    // output.
    if (!result.message.isEmpty())
        err(result.message);
    if (result.refused)
        return 2;
    std::printf("%d\n", result.id);
    return 0;
}

int CliListRecords(const AppOptions &options)
{
    QHash<QString, QString> v;
    int farm = 0, year = 0;
    if (!readPairs(options.positional, v) || !wholeNumber(v, QStringLiteral("betrieb"), farm) ||
        !wholeNumber(v, QStringLiteral("jahr"), year))
        return 2;
    TADOModConnection connection;
    if (!open(options, connection))
        return 1;
    if (!farmYearExists(connection, farm, year))
        return 2;
    printLine(QStringLiteral("Parzelle;ID;Kategorie;DngNummer;Datum;Menge;Nges;Nverf;Pges"));
    SqlStatement stmt(
        connection.handle(),
        QStringLiteral("SELECT Parzelle, ID, Kategorie, DngNummer, Datum, Menge, Nges, Nverf, Pges FROM Dung "
                       "WHERE BetriebsNr = :f AND Jahr = :j ORDER BY Parzelle, Kategorie, ID"));
    stmt.bind({{QStringLiteral(":f"), farm}, {QStringLiteral(":j"), year}});
    while (stmt.step()) {
        const QVariant d = stmt.value(4);
        // A null date prints an empty cell, and the four amounts are printed with two decimals.
        const QDateTime date = d.isNull() ? QDateTime() : ParseSqlDate(d.toString());
        printLine(QStringList{stmt.value(0).toString(), stmt.value(1).toString(), stmt.value(2).toString(),
                              stmt.value(3).toString(),
                              date.isValid() ? date.date().toString(QStringLiteral("yyyy-MM-dd")) : QString(),
                              FormatFixed(2, stmt.value(5).toDouble()), FormatFixed(2, stmt.value(6).toDouble()),
                              FormatFixed(2, stmt.value(7).toDouble()), FormatFixed(2, stmt.value(8).toDouble())}
                      .join(QLatin1Char(';')));
    }
    // An empty result still prints the header and returns 0.
    return 0;
}
