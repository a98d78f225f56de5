/*
 * Provides the commands on a farm's years. jahr-neu appends a year and saves its areas in one
 * transaction; jahr changes the areas of an existing year and prints the row as stored. Both read
 * the same area options through CliInput::Input and areaInputs, which leaves an input unset when
 * it was not given.
 */
#include "CliFarmYear.h"

#include "AppOptions.h"
#include "CliInput.h"
#include "CliSupport.h"
#include "shell/FarmYear.h"
#include "store/SqlStatement.h"
#include "store/TADOModConnection.h"

using namespace CliSupport;

namespace {
// These options take a value. oeko and schlaege-uebernehmen are passed separately as switches.
const QStringList kAreaOptions{QStringLiteral("betrieb"), QStringLiteral("jahr"), QStringLiteral("ackerland"),
                               QStringLiteral("gruenland"), QStringLiteral("flaeche170kg")};

FarmYear::YearInputs areaInputs(CliInput::Input &in)
{
    FarmYear::YearInputs inputs;
    inputs.ackerland = in.decimal(QStringLiteral("ackerland"));
    inputs.gruenland = in.decimal(QStringLiteral("gruenland"));
    inputs.flaeche170kg = in.decimal(QStringLiteral("flaeche170kg"));
    inputs.oeko = in.onOff(QStringLiteral("oeko"));
    return inputs;
}

// The year's areas as the year list shows them.
void printYear(TADOModConnection &c, int farm, int year)
{
    // The header is printed even when no row is found. A non-zero IsOeko is shown as "ja".
    printLine(QStringLiteral("Jahr;Ackerland;Gruenland;Betriebsgroesse;Flaeche170kg;Oeko"));
    SqlStatement row(c.handle(),
                     QStringLiteral("SELECT Duengejahr, Ackerland, Gruenland, Betriebsgroesse, Flaeche170kg, IsOeko "
                                    "FROM DuengeJahr WHERE BetriebsNr = :f AND Duengejahr = :j"));
    row.bind({{QStringLiteral(":f"), farm}, {QStringLiteral(":j"), year}});
    if (row.step())
        printLine(QStringList{row.value(0).toString(), number(row.value(1)), number(row.value(2)), number(row.value(3)),
                              number(row.value(4)),
                              row.value(5).toInt() != 0 ? QStringLiteral("ja") : QStringLiteral("nein")}
                      .join(QLatin1Char(';')));
}
} // namespace

int CliNewYear(const AppOptions &options)
{
    const QString call =
        QStringLiteral("jahr-neu --betrieb NR --jahr JAHR [--ackerland HA] [--gruenland HA] [--flaeche170kg HA] "
                       "[--oeko[=ja|nein]] [--schlaege-uebernehmen]");
    CliInput::Input in(options.positional, kAreaOptions,
                       {QStringLiteral("oeko"), QStringLiteral("schlaege-uebernehmen")});
    // true marks the option as mandatory. *farm and *year below are used only after in.ok() has
    // passed.
    const auto farm = in.integer(QStringLiteral("betrieb"), true);
    const auto year = in.integer(QStringLiteral("jahr"), true);
    FarmYear::YearInputs inputs = areaInputs(in);
    const auto copyFields = in.onOff(QStringLiteral("schlaege-uebernehmen"));
    if (!in.words.isEmpty())
        in.problems << QStringLiteral("Unerwartete Angabe \"%1\".").arg(in.words.first());
    if (!in.ok())
        return in.usage(call);
    // A year outside 2020 to 2099 ends the call with 2 before the database is opened.
    if (*year < 2020 || *year > 2099) {
        err(QStringLiteral("Das Jahr %1 liegt außerhalb des zulässigen Bereichs (2020 bis 2099).").arg(*year));
        return 2;
    }
    TADOModConnection c;
    if (const int refused = openFarm(options, c, *farm))
        return refused;
    if (yearExists(c, *farm, *year)) {
        err(QStringLiteral("Der Betrieb %1 hat das Jahr %2 bereits.").arg(*farm).arg(*year));
        return 2;
    }
    // A new year's arable and grassland areas are 0 unless given.
    if (!inputs.ackerland)
        inputs.ackerland = 0.0;
    // flaeche170kg and oeko get no default and stay unset when not given.
    if (!inputs.gruenland)
        inputs.gruenland = 0.0;
    FarmYear::AppendOptions append;
    // The lambda refers to copyFields by reference, which holds because Append runs inside this
    // function. An unset switch means fields are not copied.
    append.copyFields = [&copyFields] { return copyFields.value_or(false); };
    // Append and SaveYear share one transaction, committed only after both succeed. The early
    // returns below leave it uncommitted.
    TransactionScope tx(c);
    const FarmYear::AppendResult appended = FarmYear::Append(c, *farm, *year, append);
    if (!appended.ok) {
        err(appended.problem);
        return 1;
    }
    if (!FarmYear::SaveYear(c, *farm, *year, inputs).saved)
        return 2;
    tx.commit();
    c.Close();
    // Only the new year is printed.
    printLine(QString::number(*year));
    return 0;
}

int CliYear(const AppOptions &options)
{
    const QString call = QStringLiteral(
        "jahr --betrieb NR --jahr JAHR [--ackerland HA] [--gruenland HA] [--flaeche170kg HA] [--oeko[=ja|nein]]");
    CliInput::Input in(options.positional, kAreaOptions, {QStringLiteral("oeko")});
    const auto farm = in.integer(QStringLiteral("betrieb"), true);
    const auto year = in.integer(QStringLiteral("jahr"), true);
    const FarmYear::YearInputs inputs = areaInputs(in);
    if (!in.words.isEmpty())
        in.problems << QStringLiteral("Unerwartete Angabe \"%1\".").arg(in.words.first());
    if (!in.ok())
        return in.usage(call);
    TADOModConnection c;
    if (const int refused = openFarmYear(options, c, *farm, *year))
        return refused;
    // Only the given areas are passed; absent ones stay unset. A refused save ends with 2 and no
    // message from this function.
    const FarmYear::SaveResult saved = FarmYear::SaveYear(c, *farm, *year, inputs);
    if (!saved.saved)
        return 2;
    printYear(c, *farm, *year);
    c.Close();
    return 0;
}
