/*
 * Implements vorauswahl, which either lists the entries of one pre-selection page for a farm and
 * year, or chooses given numbers on one or more pages. kPages names one option per page; items
 * turns each page option that was given into items. Exactly one of the two forms, --liste or page
 * numbers, must be used. The year defaults to the farm's latest Duengejahr. The list form prints
 * ";"-separated rows; the choosing form hands everything to PreSelection::ChooseAndClose and
 * reports the problem text it answers.
 */
#include "CliPreSelection.h"

#include "AppOptions.h"
#include "CliInput.h"
#include "CliSupport.h"
#include "masterdata/PreSelection.h"
#include "store/TADOModConnection.h"

using namespace CliSupport;

namespace {
struct PageOption
{
    const char *option;
    PreSelection::Page page;
};
// Each page's index in this array is also its code for --liste, and kPages[*list] turns the code
// back into the page.
const PageOption kPages[] = {{"kulturen", PreSelection::Page::Crops},
                             {"mineral", PreSelection::Page::Mineral},
                             {"organisch", PreSelection::Page::Organic},
                             {"tiere", PreSelection::Page::Animals},
                             {"stoffe", PreSelection::Page::Other}};

// "NR,NR:ERTRAG,..."; a yield only for crops.
std::optional<std::vector<PreSelection::Item>> items(CliInput::Input &in, const QString &option, bool yields)
{
    std::vector<PreSelection::Item> out;
    // Called only for options that are present, so text answers a value; empty parts are skipped,
    // so "3,,5" gives items 3 and 5.
    for (const QString &part : in.text(option)->split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList pieces = part.trimmed().split(QLatin1Char(':'));
        PreSelection::Item item;
        bool ok = false;
        item.number = pieces.value(0).toInt(&ok);
        // Crop numbers take at most two yields and other pages none. "12:65.5:70" gives number 12,
        // yield 65.5 and nitrate-area yield 70; "65,5" would be split at its comma first.
        if (!ok || pieces.size() > (yields ? 3 : 1)) {
            in.refuse(option,
                      QStringLiteral("\"%1\" ist keine Nummer%2.")
                          .arg(part, yields ? QStringLiteral(" (NR, NR:ERTRAG oder NR:ERTRAG:ERTRAG_NITRATGEBIET)")
                                            : QString()));
            return std::nullopt;
        }
        // The first yield goes to yield, the second to nitrateAreaYield; the first bad piece
        // refuses the whole option.
        for (int i = 1; i < pieces.size(); ++i) {
            const auto yield = CliInput::Decimal(pieces[i]);
            if (!yield || *yield < 0) {
                in.refuse(option, QStringLiteral("\"%1\" ist kein Ertrag in dt/ha.").arg(pieces[i]));
                return std::nullopt;
            }
            (i == 1 ? item.yield : item.nitrateAreaYield) = yield;
        }
        out.push_back(item);
    }
    // An option made only of commas or spaces is refused as having no number.
    if (out.empty())
        in.refuse(option, QStringLiteral("keine Nummer angegeben."));
    return out.empty() ? std::nullopt : std::optional(out);
}
} // namespace

int CliPreSelection(const AppOptions &options)
{
    const QString call = QStringLiteral(
        "vorauswahl --betrieb NR [--jahr JAHR] [--kulturen NR[:ERTRAG[:ERTRAG_NG]],...] [--mineral NR,...] "
        "[--organisch NR,...] [--tiere NR,...] [--stoffe NR,...] | vorauswahl --betrieb NR "
        "[--jahr JAHR] --liste kulturen|mineral|organisch|tiere|stoffe");
    QStringList names{QStringLiteral("betrieb"), QStringLiteral("jahr"), QStringLiteral("liste")};
    for (const PageOption &p : kPages)
        names << QString::fromLatin1(p.option);
    CliInput::Input in(options.positional, names);
    const auto farm = in.integer(QStringLiteral("betrieb"), true);
    const auto year = in.integer(QStringLiteral("jahr"));
    QMap<QString, int> lists;
    for (int i = 0; i < int(std::size(kPages)); ++i)
        lists.insert(QString::fromLatin1(kPages[i].option), i);
    const auto list = in.choice(QStringLiteral("liste"), lists);
    std::vector<std::pair<PreSelection::Page, std::vector<PreSelection::Item>>> chosen;
    // A page option that fails is refused and left out of chosen, while the other pages are still
    // read.
    for (const PageOption &p : kPages)
        if (in.has(QString::fromLatin1(p.option)))
            if (const auto it = items(in, QString::fromLatin1(p.option), p.page == PreSelection::Page::Crops))
                chosen.push_back({p.page, *it});
    // This is checked only when nothing was refused; otherwise a refused page option would leave
    // chosen empty and add a misleading message. It fires when both forms or neither are given.
    if (in.ok() && list.has_value() == !chosen.empty())
        in.problems << QStringLiteral("Bitte entweder --liste oder die zu wählenden Nummern angeben.");
    if (!in.words.isEmpty())
        in.problems << QStringLiteral("Unerwartete Angabe \"%1\".").arg(in.words.first());
    if (!in.ok())
        return in.usage(call);
    TADOModConnection c;
    if (const int refused = openFarm(options, c, *farm))
        return refused;
    // The window works on the farm's current year: the one given, else its last.
    int y = year.value_or(0);
    // A given year must exist; exit code 2 matches the manual's code for an unknown farm or year.
    if (year && !yearExists(c, *farm, *year)) {
        err(QStringLiteral("Der Betrieb %1 hat kein Jahr %2.").arg(*farm).arg(*year));
        return 2;
    }
    // IFNULL makes a farm with no years give 0.
    if (!year)
        y = c.ScalarValue(QStringLiteral("SELECT IFNULL(max(Duengejahr), 0) FROM DuengeJahr WHERE BetriebsNr = :f"),
                          {{QStringLiteral(":f"), *farm}})
                .toInt();
    if (list) {
        printLine(QStringLiteral("Nummer;Name;Ausgewaehlt"));
        for (const PreSelection::Entry &e : PreSelection::Entries(c, *farm, y, kPages[*list].page))
            printLine(QStringLiteral("%1;%2;%3")
                          .arg(e.number)
                          .arg(csvText(e.name), e.chosen ? QStringLiteral("ja") : QStringLiteral("nein")));
        c.Close();
        return 0;
    }
    // An empty answer means the choice succeeded; any text is the reason, and the command ends
    // with exit code 2.
    const QString problem = PreSelection::ChooseAndClose(c, *farm, y, chosen);
    if (!problem.isEmpty()) {
        err(problem);
        err(QStringLiteral("Nichts wurde ausgewählt."));
        return 2;
    }
    c.Close();
    return 0;
}
