/*
 * Two commands work on a farm's fertilization year. "pruefen" prints the findings of
 * SubmissionCheck. "meldepflichten" writes the reporting-obligation export for one farm or, with
 * --alle, for every farm that has the year. readCall validates both argument lists into a Call,
 * and farmYearKnown confirms a single farm's year and closes the connection when it fails. Results
 * go to standard output as semicolon lines.
 */
#include "CliReporting.h"

#include "AppOptions.h"
#include "CliSupport.h"
#include "exchange/ReportingExport.h"
#include "exchange/SubmissionCheck.h"
#include "store/SqlStatement.h"
#include "store/TADOModConnection.h"
#include "store/TextHelpers.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <utility>
#include <vector>

using namespace CliSupport;

namespace {

// ok is set only when every check passed; when it is false, failed tells the two kinds of refusal
// apart.
struct Call
{
    bool ok = false;
    bool failed = false; // the folder given is missing (exit 1, not a usage error)
    bool all = false;
    int farm = 0;
    int year = 0;
    QString folder; // ORDNER, empty for the program folder
};

Call readCall(const AppOptions &options, bool allowAll, bool allowFolder, const QString &usage)
{
    Call call;
    QStringList positional = options.positional;
    // --alle is removed before parsing, and only when allowed; otherwise it is left in the list
    // for the parser.
    call.all = allowAll && positional.removeAll(QStringLiteral("--alle")) > 0;
    const Arguments a = parse(positional, {QStringLiteral("betrieb"), QStringLiteral("jahr")});
    const std::optional<int> farm = integer(a, QStringLiteral("betrieb")), year = integer(a, QStringLiteral("jahr"));
    const bool farmGiven = a.named.contains(QStringLiteral("betrieb"));
    // With --alle the farm must not be given; without it the farm is required. At most one free
    // word, the folder, is allowed, and none when allowFolder is false. The unknown argument is
    // named before the usage line.
    if (!a.unknown.isEmpty() || !year || (call.all ? farmGiven : !farm) || a.words.size() > (allowFolder ? 1 : 0)) {
        if (!a.unknown.isEmpty())
            err(QStringLiteral("Unbekannte Angabe \"%1\".").arg(a.unknown));
        err(QStringLiteral("Aufruf: ") + usage);
        return call;
    }
    // With --alle no farm is given, so farm stays 0.
    call.farm = farm.value_or(0);
    call.year = *year;
    if (!a.words.isEmpty()) {
        if (!outputFolder(a.words.first())) {
            call.failed = true;
            return call;
        }
        call.folder = QFileInfo(a.words.first()).absoluteFilePath();
    }
    call.ok = true;
    return call;
}

// The farms that have the year: number and name.
std::vector<std::pair<int, QString>> farmsWithYear(TADOModConnection &c, int year)
{
    std::vector<std::pair<int, QString>> out;
    // Only farms numbered above 1 are listed, in farm-number order. The inner join also drops
    // years whose farm row is missing.
    SqlStatement st(c.handle(),
                    QStringLiteral("select j.BetriebsNr, b.Betriebsname from DuengeJahr j inner join Betriebe b on "
                                   "b.ID = j.BetriebsNr where j.Duengejahr = :j and j.BetriebsNr > 1 order by "
                                   "j.BetriebsNr"));
    st.bind({{QStringLiteral(":j"), year}});
    while (st.step())
        out.emplace_back(st.value(0).toInt(), st.value(1).toString());
    return out;
}

// The farm of the call must have its year; otherwise the message, and the database is closed.
bool farmYearKnown(TADOModConnection &c, const Call &call)
{
    if (farmExists(c, call.farm) && yearExists(c, call.farm, call.year))
        return true;
    err(QStringLiteral("Betrieb %1 mit Düngejahr %2 gibt es nicht.").arg(call.farm).arg(call.year));
    c.Close();
    return false;
}

} // namespace

int CliSubmissionCheck(const AppOptions &options)
{
    const Call call = readCall(options, false, false, QStringLiteral("nivaro-cli pruefen --betrieb NR --jahr JAHR"));
    if (!call.ok)
        return 2;
    TADOModConnection c;
    if (!open(options, c))
        return 1;
    if (!farmYearKnown(c, call))
        return 2;
    const auto findings = SubmissionCheck::Check(c, call.farm, call.year);
    c.Close();
    printLine(QStringLiteral("Schwere;Parzelle;Text"));
    for (const SubmissionCheck::Finding &f : findings)
        printLine(QStringLiteral("%1;%2;%3")
                      .arg(SubmissionCheck::SeverityText(f.severity),
                           f.parzelle > 0 ? QString::number(f.parzelle) : QString(), csvText(f.text)));
    // Exit 1 when any finding counts as an error; findings without errors give 0.
    return SubmissionCheck::HasErrors(findings) ? 1 : 0;
}

int CliReportingObligations(const AppOptions &options)
{
    const Call call = readCall(options, true, true,
                               QStringLiteral("nivaro-cli meldepflichten --betrieb NR --jahr JAHR [ORDNER] oder "
                                              "meldepflichten --alle --jahr JAHR [ORDNER]"));
    if (!call.ok)
        return call.failed ? 1 : 2;
    TADOModConnection c;
    if (!open(options, c))
        return 1;
    // Without ORDNER, the export goes under the program folder from the options.
    const QString base = call.folder.isEmpty() ? options.folder.path : call.folder;
    if (!call.all) {
        if (!farmYearKnown(c, call))
            return 2;
        const ReportingExport::Result result = ReportingExport::Run(c, call.farm, call.year, base);
        c.Close();
        if (!result.ok) {
            err(result.problem);
            return 1;
        }
        printLine(QStringLiteral("Meldepflichten: ") + QDir::toNativeSeparators(result.folder));
        return 0;
    }
    // No per-farm existence check is needed here, because the query only returns farms that have
    // the year.
    const auto farms = farmsWithYear(c, call.year);
    if (farms.empty()) {
        err(QStringLiteral("Kein Betrieb hat das Düngejahr %1.").arg(call.year));
        c.Close();
        return 2;
    }
    // One line per farm; a farm that is refused does not stop the others.
    printLine(QStringLiteral("Betrieb;Betriebsname;Ergebnis;Hinweis"));
    int refused = 0;
    for (const auto &[id, name] : farms) {
        const ReportingExport::Result result = ReportingExport::Run(c, id, call.year, base);
        if (!result.ok)
            ++refused;
        // Line breaks in the name and CRLF in the problem text are replaced, so each farm stays on
        // one CSV line.
        printLine(
            QStringLiteral("%1;%2;%3;%4")
                .arg(id)
                .arg(csvText(FlattenLineBreaks(name)),
                     result.ok ? QStringLiteral("geschrieben") : QStringLiteral("abgelehnt"),
                     csvText(result.ok
                                 ? QDir::toNativeSeparators(result.folder)
                                 : QString(result.problem).replace(QStringLiteral("\r\n"), QStringLiteral(" ")))));
    }
    c.Close();
    if (refused > 0)
        err(QStringLiteral("%1 von %2 Betrieben abgelehnt.").arg(refused).arg(qsizetype(farms.size())));
    // Any refused farm makes the run exit 1, even though the other farms were written.
    return refused > 0 ? 1 : 0;
}
