/*
 * Writes one of four record reports as a PDF. The arguments are checked, the database is opened
 * for the farm year, a page context is read once, and the chosen Draw function fills a
 * TPDFDruckausgabe. That report is saved after the connection is closed. A report with nothing
 * drawn is refused with exit 1 and no file; usage errors give exit 2.
 */
#include "CliRecordReports.h"

#include "AppOptions.h"
#include "CliSupport.h"
#include "output/TPDFDruckausgabe.h"
#include "records/RecordReports.h"
#include "store/TADOModConnection.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>

using namespace CliSupport;

namespace {
const QStringList kKinds = {QStringLiteral("schlagkartei"), QStringLiteral("bilanz"),
                            QStringLiteral("bilanz-nitratgebiet"), QStringLiteral("einzelnachweise")};

QString usageText()
{
    return QStringLiteral("Aufruf: bericht schlagkartei|bilanz|bilanz-nitratgebiet|einzelnachweise --betrieb NR "
                          "--jahr JAHR [--parzelle P] DATEI.pdf");
}
} // namespace

bool IsRecordReportKind(const QString &kind)
{
    return kKinds.contains(kind);
}

int CliRecordReport(const AppOptions &options)
{
    // The kind is taken by position from index 1, and only the list from there on is parsed, so
    // the single free word expected is the output file.
    const QStringList rest = options.positional.mid(1);
    const Arguments a = parse(rest, {QStringLiteral("betrieb"), QStringLiteral("jahr"), QStringLiteral("parzelle")});
    const QString kind = options.positional.value(1);
    const auto farm = integer(a, QStringLiteral("betrieb"));
    const auto year = integer(a, QStringLiteral("jahr"));
    const auto parzelle = integer(a, QStringLiteral("parzelle"));
    // --parzelle must be a whole number and is accepted only for "schlagkartei".
    if (!IsRecordReportKind(kind) || !farm || !year || !a.unknown.isEmpty() || a.words.size() != 1 ||
        (a.named.contains(QStringLiteral("parzelle")) && (!parzelle || kind != QLatin1String("schlagkartei")))) {
        err(usageText());
        return 2;
    }
    const QString suffix = QFileInfo(a.words.first()).suffix();
    // A name without a suffix passes, since outputFile is given ".pdf". Any other suffix, such as
    // "out.txt", is refused, while "OUT.PDF" passes.
    if (!suffix.isEmpty() && suffix.compare(QLatin1String("pdf"), Qt::CaseInsensitive) != 0) {
        err(QStringLiteral("Bitte eine PDF-Datei angeben (DATEI.pdf)."));
        return 2;
    }
    const std::optional<QString> target = outputFile(a.words.first(), QStringLiteral(".pdf"));
    if (!target)
        return 1;
    const QString file = *target;
    TADOModConnection c;
    if (const int refused = openFarmYear(options, c, *farm, *year))
        return refused;

    using namespace RecordReports;
    const PageContext context = ReadContext(c, *farm, *year, options.folder.path, QDate::currentDate());
    // Only the detail report is laid out in landscape; the value goes both to the constructor and
    // to SetOrientation.
    const bool landscape = kind == QLatin1String("einzelnachweise");
    TPDFDruckausgabe report(landscape ? 1 : 0);
    report.SetOrientation(landscape ? 1 : 0);
    QString nothing;
    if (kind == QLatin1String("schlagkartei")) {
        if (DrawFieldRecords(c, report, context, parzelle) == 0)
            nothing = QStringLiteral("Keine druckbaren Elemente vorhanden.");
    } else if (kind == QLatin1String("einzelnachweise")) {
        if (!DrawDetailReport(c, report, context, Scope::Gesamtbetrieb))
            nothing = QStringLiteral("Keine druckbaren Elemente vorhanden.");
    } else {
        // The statement report returns its own message when there is nothing to print. "bilanz"
        // covers the whole farm, and the other kind covers the nitrate area.
        nothing = DrawStatementReport(c, report, context,
                                      kind == QLatin1String("bilanz") ? Scope::Gesamtbetrieb : Scope::Nitratgebiet);
    }
    c.Close();
    if (!nothing.isEmpty()) {
        err(nothing);
        return 1;
    }
    QString problem;
    if (!report.SavePdf(file, &problem)) {
        err(problem);
        return 1;
    }
    // The line ends in "(1 Seite)" for a one-page report and, for example, "(3 Seiten)" for three
    // pages.
    std::printf("%s: %s (%d %s)\n", kind.toUtf8().constData(), QFileInfo(file).absoluteFilePath().toUtf8().constData(),
                report.PageCount(), report.PageCount() == 1 ? "Seite" : "Seiten");
    return 0;
}
