/*
 * Provides the schlag command, which creates or changes a plot, and the kultur command, which
 * adds, changes or deletes a crop on it. It also provides nmin-import, which takes Nmin values
 * from a CSV file. The option tables drive both parsing and storing: names and switches split a
 * table into value options and switches for CliInput::Input, and values reads the given options
 * into column/value pairs in table order. On success a one-row semicolon table goes to standard
 * output; on a refused save, messages go to standard error and the exit code is 2.
 */
#include "CliFieldsCrops.h"

#include "AppOptions.h"
#include "CliInput.h"
#include "CliSupport.h"
#include "requirement/FieldCropInput.h"
#include "requirement/NminImport.h"
#include "store/SqlStatement.h"
#include "store/TADOModConnection.h"

#include <QDateTime>
#include <QFile>

using namespace CliSupport;

namespace {
// Sets how an option's text is read. Switch and Area are given as switches and the others take a
// value; Method and LandUse map a word from a fixed list to a number.
enum class Kind { Text, Integer, Decimal, Date, Switch, Area, Method, LandUse };

// One input of a row: its option, the column it fills, how it is read, and the caption the window
// gives it (to name a missing mandatory input by its option).
struct Option
{
    const char *option;
    const char *column;
    Kind kind;
    // low and high bound only Integer options. The defaults leave the range open, so "schlagnr",
    // with low 0, has no upper limit.
    int low = INT_MIN;
    int high = INT_MAX;
};

// Each line maps an option name, without dashes, to its column; bodengruppe, for example, accepts
// only 1 to 6.
const Option kFieldOptions[] = {
    {"feldblock", "Feldblock", Kind::Text},
    {"name", "SchlagName", Kind::Text},
    {"schlagnr", "SchlagNr", Kind::Integer, 0},
    {"groesse", "Groesse", Kind::Decimal},
    {"nutzung", "NutzungsForm", Kind::LandUse},
    {"bodengruppe", "BG", Kind::Integer, 1, 6},
    {"gl-bodenart", "GL_Bodenart", Kind::Integer, 1, 6},
    {"ackerzahl", "AZ", Kind::Integer, 1, 120},
    {"bkr", "BKR", Kind::Integer, 1},
    {"steingehalt", "SteingehaltKrume", Kind::Integer, 0, 100},
    {"durchwurzelung", "Durchwurzelungstiefe", Kind::Integer, 15, 300},
    {"humus-ueber-4", "HumusGroesserVier", Kind::Switch},
    {"nitratgebiet", "BewirtschaftungsAuflagen", Kind::Area},
    {"phosphatgebiet", "Phosphatgebiet", Kind::Area},
    {"ohne-duengung", "KeineDuengung", Kind::Switch},
    {"sonstige-beschraenkung", "SonstigDuengebeschraenkung", Kind::Switch},
    {"ph-ueber-7", "PhGroesserSieben", Kind::Switch},
    {"p-gehalt", "P_Gehalt", Kind::Decimal},
    {"p2o5-gehalt", "P2O5_Gehalt", Kind::Decimal},
    {"p-methode", "P_Methode", Kind::Method},
    {"p-datum", "P_AnalyseDatum", Kind::Date},
    {"p-berechnungsdatum", "P_BerechnungsDatum", Kind::Date},
};

// The further inputs of the crop panels. A new optional input is one more line here.
const Option kCropOptions[] = {
    {"ertrag", "Einzelertrag", Kind::Decimal},
    {"rohprotein", "TatsRohprotein", Kind::Decimal},
    {"leguminosenanteil", "Leguminosenanteil", Kind::Decimal},
    {"folie", "IsFolie", Kind::Switch},
    {"nebenprodukt-abgefahren", "NPAbgefahren", Kind::Switch},
    {"vf-nebenprodukt-abgefahren", "NPVFAbgefahren", Kind::Switch},
    {"ernte", "ErnteHauptfrucht", Kind::Date},
};

// The option naming a caption of the mandatory field inputs.
const std::pair<const char *, const char *> kFieldCaptions[] = {
    {"Feldblock", "--feldblock"},
    {"Größe", "--groesse"},
    {"Bodenklimaraum", "--bkr"},
    {"Ackerzahl", "--ackerzahl"},
    {"Bodengruppe", "--bodengruppe"},
    {"Steingehalt Boden (%)", "--steingehalt"},
    {"Durchwurzelungstiefe", "--durchwurzelung"},
    {"Nutzungsform", "--nutzung"},
    {"Abschlag Boden-N-Nachlieferung (Grünland/Feldfutterbau)", "--gl-bodenart"}};

// Returns the value options: every kind except Switch and Area.
template <std::size_t N> QStringList names(const Option (&table)[N])
{
    QStringList out;
    for (const Option &o : table)
        if (o.kind != Kind::Switch && o.kind != Kind::Area)
            out << QString::fromLatin1(o.option);
    return out;
}

// Returns the complement of names: the Switch and Area options, which take no value.
template <std::size_t N> QStringList switches(const Option (&table)[N])
{
    QStringList out;
    for (const Option &o : table)
        if (o.kind == Kind::Switch || o.kind == Kind::Area)
            out << QString::fromLatin1(o.option);
    return out;
}

// The values of the options given, in table order.
template <std::size_t N> FieldsAndCrops::ColumnValues values(CliInput::Input &in, const Option (&table)[N])
{
    FieldsAndCrops::ColumnValues out;
    for (const Option &o : table) {
        const QString name = QString::fromLatin1(o.option);
        // An option that was not given produces no pair.
        if (!in.has(name))
            continue;
        // A failed read leaves v invalid, and no pair is added for that option.
        QVariant v;
        switch (o.kind) {
        case Kind::Text:
            if (const auto t = in.text(name))
                v = *t;
            break;
        case Kind::Integer:
            if (const auto i = in.integer(name, false, o.low, o.high))
                v = *i;
            break;
        case Kind::Decimal:
            if (const auto d = in.decimal(name))
                v = *d;
            break;
        case Kind::Date:
            // A date is stored as a date-time at midnight.
            if (const auto d = in.date(name))
                v = QDateTime(*d, QTime(0, 0));
            break;
        case Kind::Switch:
            if (const auto b = in.onOff(name))
                v = *b;
            break;
        case Kind::Area:
            // Switched on stores 2, switched off stores 1.
            if (const auto b = in.onOff(name))
                v = *b ? 2 : 1;
            break;
        case Kind::Method:
            // Maps CAL to 1, DL to 2 and EUF to 3.
            if (const auto m = in.choice(
                    name, {{QStringLiteral("CAL"), 1}, {QStringLiteral("DL"), 2}, {QStringLiteral("EUF"), 3}}))
                v = *m;
            break;
        case Kind::LandUse:
            // The numbers skip 3: ackerland is 1, gruenland 2, brache 4.
            if (const auto m = in.choice(name, {{QStringLiteral("ackerland"), 1},
                                                {QStringLiteral("gruenland"), 2},
                                                {QStringLiteral("brache"), 4}}))
                v = *m;
            break;
        }
        if (v.isValid())
            out.push_back({QString::fromLatin1(o.column), v});
    }
    return out;
}

// Only the first stray word is named.
void noWords(CliInput::Input &in)
{
    if (!in.words.isEmpty())
        in.problems << QStringLiteral("Unerwartete Angabe \"%1\".").arg(in.words.first());
}
} // namespace

int CliField(const AppOptions &options)
{
    const QString call = QStringLiteral(
        "schlag --betrieb NR --jahr JAHR --parzelle P [--feldblock X] [--name X] [--schlagnr N] [--groesse HA] "
        "[--nutzung ackerland|gruenland|brache] [--bodengruppe 1-6] [--gl-bodenart 1-6] [--humus-ueber-4] [--ackerzahl "
        "N] "
        "[--bkr N] [--steingehalt %] [--durchwurzelung CM] [--nitratgebiet] [--phosphatgebiet] [--ohne-duengung] "
        "[--sonstige-beschraenkung] [--ph-ueber-7] [--p-gehalt X] [--p2o5-gehalt X] [--p-methode CAL|DL|EUF] "
        "[--p-datum JJJJ-MM-TT] [--p-berechnungsdatum JJJJ-MM-TT]");
    CliInput::Input in(options.positional,
                       names(kFieldOptions)
                           << QStringLiteral("betrieb") << QStringLiteral("jahr") << QStringLiteral("parzelle"),
                       switches(kFieldOptions));
    // The three identifiers are mandatory. Every option is read before in.ok() is consulted, so
    // one call can collect several problems.
    const auto farm = in.integer(QStringLiteral("betrieb"), true);
    const auto year = in.integer(QStringLiteral("jahr"), true);
    const auto parzelle = in.integer(QStringLiteral("parzelle"), true);
    const FieldsAndCrops::ColumnValues given = values(in, kFieldOptions);
    // The integer read sets no range, so 0 is refused here.
    if (parzelle && *parzelle == 0)
        in.refuse(QStringLiteral("parzelle"), QStringLiteral("die Parzellennummer darf nicht 0 sein."));
    noWords(in);
    if (!in.ok())
        return in.usage(call);
    TADOModConnection c;
    if (const int refused = openFarmYear(options, c, *farm, *year))
        return refused;
    // Only the given options are passed, and result.created tells whether the plot was new.
    const FieldsAndCrops::InputResult result = FieldsAndCrops::SaveField(c, *farm, *year, *parzelle, given);
    if (!result.saved) {
        QStringList named;
        // Each missing caption gets its option added when kFieldCaptions lists it, e.g. "Größe
        // (--groesse)"; other captions are shown alone. When nothing is listed as missing, the
        // result's problem text is shown instead.
        for (const QString &caption : result.missing) {
            QString option;
            for (const auto &[text, o] : kFieldCaptions)
                if (caption == QString::fromUtf8(text))
                    option = QString::fromLatin1(o);
            named << (option.isEmpty() ? caption : QStringLiteral("%1 (%2)").arg(caption, option));
        }
        err(QStringLiteral("Schlag %1: %2")
                .arg(*parzelle)
                .arg(named.isEmpty()
                         ? result.problem
                         : QStringLiteral("Pflichtangaben fehlen: %1.").arg(named.join(QStringLiteral(", ")))));
        err(QStringLiteral("Nichts wurde gespeichert."));
        return 2;
    }
    printLine(QStringLiteral("Parzelle;Ergebnis"));
    printLine(QStringLiteral("%1;%2").arg(*parzelle).arg(result.created ? QStringLiteral("angelegt")
                                                                        : QStringLiteral("geändert")));
    c.Close();
    return 0;
}

int CliCrop(const AppOptions &options)
{
    const QString call = QStringLiteral("kultur --betrieb NR --jahr JAHR --parzelle P --hauptfrucht NR --vorfrucht NR "
                                        "[--zwischenfrucht ID] [--ertrag DT] "
                                        "[--rohprotein %] [--leguminosenanteil %] [--folie] "
                                        "[--nebenprodukt-abgefahren] [--vf-nebenprodukt-abgefahren]; "
                                        "mit --frucht N wird Kultur N geändert, mit --frucht N --loeschen gelöscht");
    CliInput::Input in(options.positional,
                       names(kCropOptions)
                           << QStringLiteral("betrieb") << QStringLiteral("jahr") << QStringLiteral("parzelle")
                           << QStringLiteral("hauptfrucht") << QStringLiteral("vorfrucht")
                           << QStringLiteral("zwischenfrucht") << QStringLiteral("frucht"),
                       switches(kCropOptions) << QStringLiteral("loeschen"));
    const auto farm = in.integer(QStringLiteral("betrieb"), true);
    const auto year = in.integer(QStringLiteral("jahr"), true);
    const auto parzelle = in.integer(QStringLiteral("parzelle"), true);
    // --frucht chooses the mode: without it a crop is added, with it crop N is changed, and
    // together with --loeschen crop N is deleted. The value must be at least 1.
    const auto fruchtNr = in.integer(QStringLiteral("frucht"), false, 1);
    const bool remove = in.onOff(QStringLiteral("loeschen")).value_or(false);
    const bool adding = !fruchtNr;
    FieldsAndCrops::CropInput input;
    input.fruchtNr = fruchtNr.value_or(0);
    // Main and preceding crop are mandatory only when adding. The !remove keeps --loeschen without
    // --frucht from also reporting them, so only the refusal below appears. Absent values become
    // 0.
    input.mainCrop = in.integer(QStringLiteral("hauptfrucht"), adding && !remove, 1).value_or(0);
    input.precedingCrop = in.integer(QStringLiteral("vorfrucht"), adding && !remove, 1).value_or(0);
    input.catchCrop = in.integer(QStringLiteral("zwischenfrucht"), false, 1).value_or(0);
    input.values = values(in, kCropOptions);
    // Deleting needs --frucht to name the crop.
    if (remove && adding)
        in.refuse(QStringLiteral("loeschen"), QStringLiteral("bitte mit --frucht die zu löschende Kultur angeben."));
    noWords(in);
    if (!in.ok())
        return in.usage(call);
    TADOModConnection c;
    if (const int refused = openFarmYear(options, c, *farm, *year))
        return refused;
    // The read-back below uses result.fruchtNr, not the number typed, to find the crop row.
    const FieldsAndCrops::InputResult result =
        remove ? FieldsAndCrops::RemoveCrop(c, *farm, *year, *parzelle, input.fruchtNr)
               : FieldsAndCrops::SaveCrop(c, *farm, *year, *parzelle, input);
    if (!result.saved) {
        err(QStringLiteral("Schlag %1: %2").arg(*parzelle).arg(result.problem));
        err(QStringLiteral("Nichts wurde gespeichert."));
        return 2;
    }
    printLine(QStringLiteral("Parzelle;FruchtNr;FA_NR;Kultur;Vorfrucht;TatsErtrag;Ergebnis"));
    // Reads the stored row back, so the output shows the crop as saved.
    SqlStatement row(
        c.handle(),
        QStringLiteral("SELECT HauptfruchtNummer, Kultur, Vorfrucht, TatsErtrag FROM Anbau WHERE BetriebsNr = :f "
                       "AND Jahr = :j AND Parzelle = :p AND FruchtNr = :n"));
    row.bind({{QStringLiteral(":f"), *farm},
              {QStringLiteral(":j"), *year},
              {QStringLiteral(":p"), *parzelle},
              {QStringLiteral(":n"), result.fruchtNr}});
    const QString outcome = remove           ? QStringLiteral("gelöscht")
                            : result.created ? QStringLiteral("angelegt")
                                             : QStringLiteral("geändert");
    // A deleted crop, or one whose row is not found, prints empty columns, e.g.
    // "3;2;;;;;gelöscht".
    if (!remove && row.step())
        printLine(QStringList{QString::number(*parzelle), QString::number(result.fruchtNr), row.value(0).toString(),
                              csvText(row.value(1).toString()), row.value(2).toString(), number(row.value(3)), outcome}
                      .join(QLatin1Char(';')));
    else
        printLine(QStringLiteral("%1;%2;;;;;%3").arg(*parzelle).arg(result.fruchtNr).arg(outcome));
    c.Close();
    return 0;
}

int CliNminImport(const AppOptions &options)
{
    const QString call = QStringLiteral("nmin-import --betrieb NR --jahr JAHR DATEI.csv");
    CliInput::Input in(options.positional, {QStringLiteral("betrieb"), QStringLiteral("jahr")});
    const auto farm = in.integer(QStringLiteral("betrieb"), true);
    const auto year = in.integer(QStringLiteral("jahr"), true);
    // Besides the named options exactly one word, the file, is expected; none or two refuse the
    // call.
    if (in.words.size() != 1)
        in.problems << QStringLiteral("Bitte genau eine CSV-Datei angeben.");
    if (!in.ok())
        return in.usage(call);
    // The file is read and parsed before the database is opened, so a bad file never reaches it.
    QFile file(in.words.first());
    if (!file.open(QIODevice::ReadOnly)) {
        err(QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden.").arg(in.words.first()));
        return 1;
    }
    const NminImport::Table table = NminImport::Read(file.readAll());
    // A parse problem refuses the whole file, and nothing is stored.
    if (!table.problem.isEmpty()) {
        err(QStringLiteral("%1: %2").arg(in.words.first(), table.problem));
        err(QStringLiteral("Nichts wurde übernommen."));
        return 1;
    }
    TADOModConnection c;
    if (const int refused = openFarmYear(options, c, *farm, *year))
        return refused;
    // A store problem also means nothing was taken over, as the message states. The notes are
    // informational and go to standard error.
    const NminImport::Result result = NminImport::Store(c, *farm, *year, table.rows);
    if (!result.problem.isEmpty()) {
        err(QStringLiteral("%1: %2").arg(in.words.first(), result.problem));
        err(QStringLiteral("Nichts wurde übernommen."));
        return 1;
    }
    for (const QString &note : result.notes)
        err(note);
    printLine(QStringLiteral("Parzelle;FruchtNr;Nmin;Ergebnis"));
    // Prints one line per stored value. "estimated" marks a row whose third layer was computed
    // rather than read from the file.
    for (const NminImport::Outcome &o : result.outcomes)
        printLine(QStringLiteral("%1;%2;%3;%4")
                      .arg(o.parzelle)
                      .arg(o.fruchtNr)
                      .arg(number(o.nmin), o.estimated ? QStringLiteral("übernommen, 3. Schicht berechnet")
                                                       : QStringLiteral("übernommen")));
    c.Close();
    return 0;
}
