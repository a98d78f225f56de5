/*
 * Prints one of four requirement reports to PDF. After the arguments and the farm year are
 * checked, the same recalculation as in the requirement window runs for the kind, optionally for
 * one field. CalculatedRows then picks the rows to print, and DrawPages lays them out in
 * orientation 0 before the PDF is saved. Exit 2 marks a usage error or an unknown field, 1 no
 * calculated rows, a save error or recalculation failures, and 0 success.
 */
#include "CliRequirementReports.h"

#include "AppOptions.h"
#include "CliPhosphateAutumn.h"
#include "CliSupport.h"
#include "output/TPDFDruckausgabe.h"
#include "requirement/AutumnFertilization.h"
#include "requirement/PhosphateRequirement.h"
#include "requirement/RequirementReports.h"
#include "requirement/RuleCommands.h"
#include "store/TADODataSetMod.h"
#include "store/TADOModConnection.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <optional>

using namespace CliSupport;
using RequirementReports::Kind;

namespace {

const QString kUsage = QStringLiteral(
    "Aufruf: bericht stickstoff|phosphor|herbst|herbst-nitratgebiet --betrieb NR --jahr JAHR [--parzelle P] DATEI.pdf");

std::optional<Kind> kindOf(const QString &word)
{
    if (word == QLatin1String("stickstoff"))
        return Kind::Stickstoff;
    if (word == QLatin1String("phosphor"))
        return Kind::Phosphor;
    if (word == QLatin1String("herbst"))
        return Kind::Herbst;
    if (word == QLatin1String("herbst-nitratgebiet"))
        return Kind::HerbstNitratgebiet;
    return std::nullopt;
}

// Returns the field's ID for the farm, year and parcel; a result of 0 is taken to mean there is no
// such field.
int fieldId(TADOModConnection &c, int farm, int year, int parzelle)
{
    return c
        .ScalarValue(QStringLiteral("SELECT ID FROM Schlag WHERE BetriebsNr = :f AND Jahr = :j AND Parzelle = :p"),
                     {{QStringLiteral(":f"), farm}, {QStringLiteral(":j"), year}, {QStringLiteral(":p"), parzelle}})
        .toInt();
}

// "Ergebnis drucken" of the phosphate page: the field is calculated first; a stop prints nothing.
bool calculatePhosphate(TADOModConnection &c, int id, int parzelle, int &failures)
{
    const PhosphateRequirement::Result result = PhosphateRequirement::Calculate(c, id, false);
    PrintPhosphateMessages(parzelle, result);
    failures = result.failures;
    return result.outcome == PhosphateRequirement::Outcome::Computed;
}

// "Ergebnis drucken" of an autumn page: the field's result from its stored inputs, when they are complete.
bool calculateAutumn(TADOModConnection &c, int id, int parzelle, Kind kind)
{
    TADODataSetMod field(&c);
    field.setCommandText(QStringLiteral("SELECT * FROM Schlag WHERE ID = :id"));
    field.SetParam(QStringLiteral("id"), ParamType::Integer, id);
    field.Open();
    // Both autumn inputs must be positive. Otherwise the field is reported and nothing is
    // calculated.
    if (field.FieldByName(QStringLiteral("HD_FA"))->AsInteger() <= 0 ||
        field.FieldByName(QStringLiteral("HD_VF"))->AsInteger() <= 0) {
        err(QStringLiteral("Schlag %1: Fruchtart und Vorfrucht der Herbstdüngung fehlen.").arg(parzelle));
        return false;
    }
    // The kind chooses which autumn page Calculate works for, and true is returned without looking
    // at its result.
    AutumnFertilization::Calculate(field, kind == Kind::Herbst ? FieldsAndCrops::Page::Herbstduengung
                                                               : FieldsAndCrops::Page::HerbstduengungNitratgebiet);
    return true;
}

} // namespace

int CliRequirementReport(const AppOptions &options)
{
    const Arguments a =
        parse(options.positional, {QStringLiteral("betrieb"), QStringLiteral("jahr"), QStringLiteral("parzelle")});
    const std::optional<Kind> kind = kindOf(a.words.value(0));
    const auto farm = integer(a, QStringLiteral("betrieb"));
    const auto year = integer(a, QStringLiteral("jahr"));
    const auto parzelle = integer(a, QStringLiteral("parzelle"));
    const QString given = a.words.value(1);
    // Unlike the record reports, --parzelle is accepted for every kind but must be a whole number.
    // Exactly two free words are required: the kind and a non-empty file name.
    if (!kind || !farm || !year || (a.named.contains(QStringLiteral("parzelle")) && !parzelle) ||
        !a.unknown.isEmpty() || a.words.size() != 2 || given.isEmpty()) {
        err(kUsage);
        return 2;
    }
    const std::optional<QString> target = outputFile(given, QStringLiteral(".pdf"));
    if (!target)
        return 1;
    const QString file = *target;
    TADOModConnection c;
    if (const int refused = openFarmYear(options, c, *farm, *year))
        return refused;
    int field = 0;
    if (parzelle) {
        // The field is looked up before any recalculation, so an unknown parcel stops with exit 2.
        field = fieldId(c, *farm, *year, *parzelle);
        if (field == 0) {
            err(QStringLiteral("Den Schlag %1 gibt es im Jahr %2 nicht.").arg(*parzelle).arg(*year));
            return 2;
        }
    }

    // The same recalculations as the buttons of the requirement window.
    bool ok = true;
    int failures = 0; // the report is still written, as the window prints it; the exit code tells
    switch (*kind) {
    case Kind::Stickstoff:
        // Nitrogen is always recalculated for the whole farm year, even when --parzelle names one
        // field.
        failures = RequirementReports::PrepareNitrogen(c, *farm, *year);
        break;
    case Kind::Phosphor:
        if (parzelle)
            ok = calculatePhosphate(c, field, *parzelle, failures);
        else
            failures = RequirementReports::PreparePhosphate(c, *farm, *year);
        break;
    case Kind::Herbst:
    case Kind::HerbstNitratgebiet:
        // The autumn pages first check that the field belongs on the page. Without --parzelle no
        // recalculation runs, and the stored results are printed.
        if (parzelle && !RequirementReports::FieldOnPage(c, *kind, *farm, *year, *parzelle)) {
            err(QStringLiteral("Der Schlag %1 steht nicht auf dieser Seite der Herbstdüngung.").arg(*parzelle));
            ok = false;
        } else if (parzelle) {
            ok = calculateAutumn(c, field, *parzelle, *kind);
        }
        break;
    }
    // With --parzelle only that field's rows are taken, while 0 selects all of them. When a step
    // above refused, no rows are read.
    const QList<int> ids =
        ok ? RequirementReports::CalculatedRows(c, *kind, *farm, *year, parzelle.value_or(0)) : QList<int>();
    if (ids.isEmpty()) {
        // The message is shown only when nothing was refused above, since a refusal has already
        // printed its own.
        if (ok)
            err(RequirementReports::NothingCalculatedMessage(*kind));
        c.Close();
        return 1;
    }
    TPDFDruckausgabe report(0);
    report.SetOrientation(0);
    RequirementReports::DrawPages(c, report, *kind, ids, options.folder.path);
    c.Close();
    QString problem;
    if (!report.SavePdf(file, &problem)) {
        err(problem);
        return 1;
    }
    std::printf("%s: %s (%d %s)\n", a.words.value(0).toUtf8().constData(),
                QFileInfo(file).absoluteFilePath().toUtf8().constData(), report.PageCount(),
                report.PageCount() == 1 ? "Seite" : "Seiten");
    // The PDF is saved and announced first; recalculation failures then turn the exit code to 1.
    if (failures > 0) {
        err(RuleCommands::FailuresMessage(failures));
        return 1;
    }
    return 0;
}
