/*
 * Collects, for one farm and year, every missing or implausible input as an error or a warning,
 * each tied to a field number and to the place where it is entered. Check runs its sections in a
 * fixed order: farm and year, fields, crop rows, application records, the 170-kg statement, and
 * the compliance findings. The farm size read in the first section is kept and used later to judge
 * the field sizes. Each query goes through eachRow with the farm and year bound. A final stable
 * sort puts errors before warnings and orders each group by field number, keeping the order in
 * which the findings were added.
 */
#include "exchange/SubmissionCheck.h"

#include "records/ApplicationRecords.h"
#include "records/ComplianceCheck.h"
#include "records/NutrientStatement.h"
#include "records/Yields.h"
#include "store/SqlStatement.h"
#include "store/TADOModConnection.h"
#include "store/TextHelpers.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

namespace SubmissionCheck {

namespace {

// Expected length of a field-block number; the text "Bewirtschaftungseinheit" is accepted in its
// place.
constexpr int kFeldblockLength = 16;
// Limit for the farm-average N per ha taken from the nutrient statement; only a value above it is
// reported.
constexpr double kLimitNPerHa = 170;

// Prepares sql on the connection, binds the farm to :f and the year to :j, and calls visit once
// per result row; the queries passed here name their parameters that way.
void eachRow(TADOModConnection &c, const QString &sql, int farm, int year,
             const std::function<void(const SqlRow &)> &visit)
{
    SqlStatement st(c.handle(), sql);
    st.bind({{QStringLiteral(":f"), farm}, {QStringLiteral(":j"), year}});
    while (st.step())
        visit(st.row());
}

// Reads a column as a double; where null must be told apart from zero, callers ask isNull
// separately.
double number(const SqlRow &row, const char *column)
{
    return ColumnValue(row, QString::fromLatin1(column)).toDouble();
}

bool isNull(const SqlRow &row, const char *column)
{
    return ColumnValue(row, QString::fromLatin1(column)).isNull();
}

QString text(const SqlRow &row, const char *column)
{
    return ColumnValue(row, QString::fromLatin1(column)).toString();
}

// Two decimals followed by " ha", used in the size warnings.
QString hectares(double ha)
{
    return FormatFixed(2, ha) + QStringLiteral(" ha");
}

} // namespace

// Any severity other than Fehler is shown as "Warnung".
QString SeverityText(Severity severity)
{
    return severity == Severity::Fehler ? QStringLiteral("Fehler") : QStringLiteral("Warnung");
}

// True as soon as one finding is an error; an empty list gives false.
bool HasErrors(const std::vector<Finding> &findings)
{
    return std::any_of(findings.begin(), findings.end(),
                       [](const Finding &f) { return f.severity == Severity::Fehler; });
}

std::vector<Finding> Check(TADOModConnection &c, int farm, int year)
{
    std::vector<Finding> out;
    // Builds a Finding in its member order: severity, field number, text, place.
    auto add = [&out](Severity s, int parzelle, const QString &t, Place p) { out.push_back({s, parzelle, t, p}); };

    // Farm and year
    double farmSize = 0;
    // Set by the row callback; when the join finds no farm-and-year row, an error is added and the
    // other sections are skipped.
    bool yearFound = false;
    eachRow(
        c,
        QStringLiteral("select b.EU_NUMMER, j.Betriebsgroesse, j.Flaeche170kg from Betriebe b inner join DuengeJahr j "
                       "on j.BetriebsNr = b.ID where b.ID = :f and j.Duengejahr = :j"),
        farm, year, [&](const SqlRow &r) {
            yearFound = true;
            // An empty number is an error. Otherwise a warning is raised when the trimmed text is
            // not 12 characters long, or when EuNumberInFileName would give a different text for
            // it.
            const QString eu = text(r, "EU_NUMMER").trimmed();
            if (eu.isEmpty())
                add(Severity::Fehler, 0, QStringLiteral("Die EU-Betriebsnummer fehlt."), Place::Betrieb);
            else if (eu.size() != 12 || EuNumberInFileName(eu) != eu)
                add(Severity::Warnung, 0,
                    QStringLiteral("Die EU-Betriebsnummer \"%1\" hat nicht genau 12 Ziffern; sie wird mit führenden "
                                   "Nullen auf 12 Stellen gebracht.")
                        .arg(eu),
                    Place::Betrieb);
            // Rounds to a whole hectare: 0.4 becomes 0 and is an error, 0.6 becomes 1 and passes.
            // Resetting farmSize to 0 switches off every later comparison with the farm size.
            farmSize = number(r, "Betriebsgroesse");
            // Without a usable farm size the field sizes are not compared with it.
            if (std::nearbyint(farmSize) < 1) {
                add(Severity::Fehler, 0, QStringLiteral("Die Betriebsgröße fehlt oder ist kleiner als 0,5 ha."),
                    Place::Jahr);
                farmSize = 0;
            }
            // Written as a negation so that a NaN also counts as missing.
            if (!(std::nearbyint(number(r, "Flaeche170kg")) > 0))
                add(Severity::Fehler, 0,
                    QStringLiteral("Die Fläche für die 170-kg-Grenze fehlt oder ist kleiner als 0,5 ha."), Place::Jahr);
        });
    if (!yearFound) {
        add(Severity::Fehler, 0,
            QStringLiteral("Den Betrieb %1 mit dem Düngejahr %2 gibt es nicht.").arg(farm).arg(year), Place::Betrieb);
        return out;
    }

    // Fields
    double fieldSum = 0;
    int fields = 0;
    // Kulturen counts the crop rows of the field with FruchtNr >= 1. OhneP2O5 is 1 when the main
    // crop's Ertragsniveau is above 1 and its P2O5 value is null or 0; the organic column is used
    // when OEKO is set. Without a matching crop row the left join gives nulls, so OhneP2O5 is 0.
    eachRow(
        c,
        QStringLiteral(
            "select s.Parzelle, s.Feldblock, s.Groesse, (select count(*) from Anbau a where a.BetriebsNr = "
            "s.BetriebsNr and a.Jahr = s.Jahr and a.Parzelle = s.Parzelle and a.FruchtNr >= 1) as Kulturen, "
            "ifnull(s.KeineDuengung, 0) as KeineDuengung, s.P_Methode, s.P_BerechnungsDatum, s.P_DuengeBedarf, "
            "k.Kultur as HF_Kultur, case when ifnull(k.Ertragsniveau, 0) > 1 and ifnull(case when "
            "ifnull(s.OEKO, 0) <> 0 then k.P2O5_HPO else k.P2O5_HP end, 0) = 0 then 1 else 0 end as "
            "OhneP2O5 from Schlag s left join S_KulturenNP k on k.BetriebsNr = s.BetriebsNr and k.FA_NR = "
            "s.HauptfruchtNummer where s.BetriebsNr = :f and s.Jahr = :j order by s.Parzelle"),
        farm, year, [&](const SqlRow &r) {
            ++fields;
            const int p = int(number(r, "Parzelle"));
            const QString block = text(r, "Feldblock");
            // The empty test trims, but the length test uses the untrimmed text, so trailing
            // spaces count toward the 16 characters.
            if (block.trimmed().isEmpty())
                add(Severity::Fehler, p, QStringLiteral("Die Feldblocknummer fehlt."), Place::Schlag);
            else if (block.size() != kFeldblockLength && block != QLatin1String("Bewirtschaftungseinheit"))
                add(Severity::Fehler, p,
                    QStringLiteral("Die Feldblocknummer \"%1\" hat %2 statt 16 Stellen (einschließlich \"DEBBLI\").")
                        .arg(block)
                        .arg(block.size()),
                    Place::Schlag);
            const double size = number(r, "Groesse");
            // Every size is added, even zero or negative ones, before the per-field test.
            fieldSum += size;
            if (!(size > 0))
                add(Severity::Fehler, p, QStringLiteral("Die Schlaggröße fehlt."), Place::Schlag);
            else if (farmSize > 0 && size > farmSize)
                add(Severity::Warnung, p,
                    QStringLiteral("Der Schlag (%1) ist größer als der ganze Betrieb (%2).")
                        .arg(hectares(size), hectares(farmSize)),
                    Place::Schlag);
            // Returning ends only this row; the next field is still visited, but this one gets no
            // phosphate check.
            if (number(r, "Kulturen") < 1) {
                add(Severity::Fehler, p, QStringLiteral("Der Schlag hat keine Hauptkultur."), Place::Kultur);
                return;
            }
            // EUF samples get no phosphate requirement; "ohne Düngung" none at all.
            constexpr int kEuf = 3;
            // No phosphate finding when the field is not fertilized, was sampled by EUF (method
            // 3), or already has both a calculation date and a requirement.
            if (number(r, "KeineDuengung") != 0 || int(number(r, "P_Methode")) == kEuf ||
                (!isNull(r, "P_BerechnungsDatum") && !isNull(r, "P_DuengeBedarf")))
                return;
            // A crop with no phosphate value in the reference values gets a warning naming the
            // crop instead of an error.
            if (number(r, "OhneP2O5") != 0)
                add(Severity::Warnung, p,
                    QStringLiteral("Der Phosphordüngebedarf ist nicht berechnet: für \"%1\" gibt es keinen "
                                   "Phosphorgehalt in den Richtwerten der Düngeverordnung.")
                        .arg(text(r, "HF_Kultur").trimmed()),
                    Place::Schlag);
            else
                add(Severity::Fehler, p, QStringLiteral("Der Phosphordüngebedarf ist nicht berechnet."), Place::Schlag);
        });
    // Tolerance of 0.005 ha: with a farm of 10.00 ha, a sum of 10.004 passes and a sum of 10.01
    // warns.
    if (fields == 0)
        add(Severity::Fehler, 0, QStringLiteral("Im Düngejahr %1 gibt es keinen Schlag.").arg(year), Place::Schlag);
    // Rounding of the typed sizes must not raise a warning.
    else if (farmSize > 0 && fieldSum > farmSize + 0.005)
        add(Severity::Warnung, 0,
            QStringLiteral("Die Schläge sind zusammen %1 groß, mehr als die Betriebsgröße von %2.")
                .arg(hectares(fieldSum), hectares(farmSize)),
            Place::Jahr);

    // Crops: requirement and Nmin per crop row; yields once per crop.
    std::set<int> yieldChecked;
    // Rows come ordered by field, so a yield finding lands on the first field in that order that
    // grows the crop.
    eachRow(
        c,
        QStringLiteral(
            "select a.Parzelle, a.HauptfruchtNummer, a.Kultur, a.KulturGruppe, a.Nmin, a.Quelle_0_30, "
            "a.Duengebedarf, a.BerechnungsDatum, ifnull(a.KeineDuengung, 0) as KeineDuengung, k.TatsErtrag, "
            "k.TatsErtragRG, k.Ertragsniveau, k.FRU_ARTGRNR, k.FA_NR from Anbau a left join S_KulturenNP k on "
            "k.BetriebsNr = a.BetriebsNr and k.FA_NR = a.HauptfruchtNummer where a.BetriebsNr = :f and "
            "a.Jahr = :j and a.FruchtNr >= 1 order by a.Parzelle, a.FruchtNr, a.ID"),
        farm, year, [&](const SqlRow &r) {
            const int p = int(number(r, "Parzelle"));
            const QString crop = text(r, "Kultur").trimmed();
            const int gruppe = int(number(r, "KulturGruppe"));
            // Without a chosen main crop, the remaining checks of the row are meaningless and
            // skipped.
            if (number(r, "HauptfruchtNummer") <= 0) {
                add(Severity::Fehler, p, QStringLiteral("Die Hauptfrucht ist nicht gewählt."), Place::Kultur);
                return;
            }
            if (number(r, "KeineDuengung") != 0)
                return;
            if (isNull(r, "Duengebedarf") || isNull(r, "BerechnungsDatum"))
                add(Severity::Fehler, p,
                    QStringLiteral("Der Stickstoffdüngebedarf von \"%1\" ist nicht berechnet.").arg(crop),
                    Place::Kultur);
            // Nmin is required only for crop groups 1 and 3. It counts as missing when null, or
            // when it is 0 or less and the 0–30 source is not 1 to 4; for example Nmin 0 with
            // source 2 passes.
            const bool nminNeeded = gruppe == 1 || gruppe == 3;
            const int source = int(number(r, "Quelle_0_30"));
            if (nminNeeded && (isNull(r, "Nmin") || (number(r, "Nmin") <= 0 && (source < 1 || source > 4))))
                add(Severity::Fehler, p, QStringLiteral("Der Nmin-Wert von \"%1\" fehlt.").arg(crop), Place::Kultur);
            const int faNr = int(number(r, "HauptfruchtNummer"));
            // Short-circuit order matters: a crop is put into yieldChecked only after the null and
            // 750 tests pass, so each checked crop is judged once for the whole farm.
            if (isNull(r, "FA_NR") || number(r, "FRU_ARTGRNR") == 750 || !yieldChecked.insert(faNr).second)
                return;
            const double e = number(r, "Ertragsniveau");
            const double tats = number(r, "TatsErtrag");
            // A crop with a yield level above 1 needs an actual yield; otherwise the text
            // Yields::CheckRow gives becomes a warning.
            if (e > 1 && !(tats > 0))
                add(Severity::Fehler, p,
                    QStringLiteral("Für \"%1\" ist kein betrieblicher Ertrag eingetragen.").arg(crop), Place::Ertraege);
            else if (const QString problem = Yields::CheckRow(tats, number(r, "TatsErtragRG"), e, year);
                     !problem.isEmpty())
                add(Severity::Warnung, p, QStringLiteral("\"%1\": %2").arg(crop, problem), Place::Ertraege);
        });

    // Application records of the year
    eachRow(c,
            QStringLiteral(
                "select Parzelle, Kategorie, Dng, Datum, Menge, WeideTiere, WeideTage from Dung where BetriebsNr = "
                ":f and Jahr = :j order by Parzelle, Datum, ID"),
            farm, year, [&](const SqlRow &r) {
                const int p = int(number(r, "Parzelle"));
                const int kategorie = int(number(r, "Kategorie"));
                const QString what = text(r, "Dng").trimmed();
                // A missing date is reported for every category, grazing and legumes included.
                if (isNull(r, "Datum"))
                    add(Severity::Fehler, p, QStringLiteral("Die Düngung \"%1\" hat kein Datum.").arg(what),
                        Place::Aufzeichnung);
                using namespace ApplicationRecords;
                // Grazing needs both animal count and days; legume rows need no amount; any other
                // category needs an amount above 0.
                if (kategorie == Beweidung) {
                    if (!(number(r, "WeideTiere") > 0) || !(number(r, "WeideTage") > 0))
                        add(Severity::Fehler, p,
                            QStringLiteral("Bei der Beweidung \"%1\" fehlen Tierzahl oder Weidetage.").arg(what),
                            Place::Aufzeichnung);
                } else if (kategorie != Leguminosen && !(number(r, "Menge") > 0)) {
                    add(Severity::Fehler, p, QStringLiteral("Die Düngung \"%1\" hat keine Menge.").arg(what),
                        Place::Aufzeichnung);
                }
            });

    // The 170-kg limit: N of organic and organic-mineral fertilizers and grazing per ha of the farm.
    const NutrientStatement::Statement statement =
        NutrientStatement::ComputeStatement(c, farm, year, NutrientStatement::Scope::Gesamtbetrieb);
    // The limit is judged only when the statement reports no missing areas; otherwise no 170-kg
    // finding is added.
    if (NutrientStatement::MissingAreasMessage(statement).isEmpty() && statement.NSumme_ha > kLimitNPerHa)
        add(Severity::Fehler, 0,
            QStringLiteral("Die 170-kg-Grenze ist überschritten: %1 kg N/ha aus organischen Düngern und Beweidung im "
                           "Betriebsdurchschnitt.")
                .arg(FormatFixed1(statement.NSumme_ha)),
            Place::Aufzeichnung);

    // The records held against the ordinance's limits: what an inspection would object to.
    for (const ComplianceCheck::Finding &f : ComplianceCheck::Run(c, farm, year))
        if (f.schwere == ComplianceCheck::Schwere::Fehler)
            add(Severity::Fehler, f.parzelle,
                QStringLiteral("Einhaltungsprüfung, %1%2: %3")
                    .arg(ComplianceCheck::RuleCaption(f.regel),
                         f.datum.isValid() ? QStringLiteral(", ") + f.datum.toString(QStringLiteral("dd.MM.yyyy"))
                                           : QString(),
                         f.text),
                Place::Aufzeichnung);

    // stable_sort keeps the order of addition among findings with the same severity and field
    // number.
    std::stable_sort(out.begin(), out.end(), [](const Finding &a, const Finding &b) {
        if (a.severity != b.severity)
            return a.severity == Severity::Fehler;
        return a.parzelle < b.parzelle;
    });
    return out;
}

} // namespace SubmissionCheck
