/*
 * Computes the nitrogen requirement stored on crops in the Anbau table, for one crop or for every
 * main crop of a farm and year. It also supplies the rules the Nmin inputs follow. Both
 * calculation paths first copy crop group codes onto the fields. They then read each crop row,
 * joined with its field, and sort the crops into stops (missing input, no fertilization, Nmin) or
 * crops to compute. Next they empty the stored requirements of fields marked KeineDuengung and run
 * the rule command groups. The year path works inside one transaction and sets aside the rows of
 * stopped and non-calculated crops, restoring them after the groups so they end as a single
 * calculation leaves them.
 */
#include "requirement/NitrogenRequirement.h"

#include "requirement/FieldsAndCrops.h"
#include "requirement/RecomputeNitrogen.h"
#include "requirement/RowsSetAside.h"
#include "requirement/RuleCommands.h"
#include "rules/OrdinanceRules.h"
#include "store/DatabaseError.h"
#include "store/Dialogs.h"
#include "store/SqlStatement.h"
#include "store/TADOModConnection.h"

#include <QDateTime>
#include <QHash>
#include <cmath>
#include <memory>
#include <vector>

namespace NitrogenRequirement {

namespace {

using RuleCommands::RunCommandGroups;
using RuleCommands::Target;

// Delphi's Round: halves to the even neighbour.
long long roundEven(const QVariant &v)
{
    // A null value counts as 0. Under the default rounding mode, 2.5 gives 2 and 3.5 gives 4.
    return v.isNull() ? 0 : static_cast<long long>(std::nearbyint(v.toDouble()));
}

// Null, invalid, blank strings and anything converting to 0 count as empty. Strings are only
// tested for blankness, so "0" as a string is not empty, while a numeric 0 is.
bool emptyOrZero(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return true;
    if (v.typeId() == QMetaType::QString)
        return v.toString().trimmed().isEmpty();
    return v.toDouble() == 0;
}

// One result row: its values by position; the column names are shared by every row of the query, so
// the crops of a whole year cost one list of values each.
class Row
{
public:
    using Columns = std::shared_ptr<const QHash<QString, int>>;
    // A default Row has no column map and no values: isEmpty is true and every value is invalid,
    // which is how readRow reports that no row matched.
    Row() = default;
    // Copies the statement's current row in column order, so `columns` must come from the same
    // query.
    Row(Columns columns, const SqlStatement &stmt) : m_columns(std::move(columns))
    {
        m_values.reserve(stmt.columnCount());
        for (int i = 0; i < stmt.columnCount(); ++i)
            m_values << stmt.value(i);
    }
    // Built once per query and shared by its rows. A repeated column name keeps the last position,
    // which is why the crop query aliases the field's Parzelle and KeineDuengung.
    static Columns columnsOf(const SqlStatement &stmt)
    {
        auto columns = std::make_shared<QHash<QString, int>>();
        for (int i = 0; i < stmt.columnCount(); ++i)
            columns->insert(stmt.columnName(i), i);
        return columns;
    }
    bool isEmpty() const { return m_values.isEmpty(); }
    // Invalid when the query has no such column.
    QVariant value(const QString &column) const
    {
        // Answers -1 for an unknown name or a default Row, so value() never indexes outside
        // m_values.
        const int i = m_columns ? m_columns->value(column, -1) : -1;
        return i < 0 ? QVariant() : m_values.at(i);
    }

private:
    Columns m_columns;
    QVector<QVariant> m_values;
};

// Only the first result row is read; further rows are ignored.
Row readRow(TADOModConnection &c, const QString &sql, const SqlParams &params)
{
    SqlStatement stmt(c.handle(), sql);
    stmt.bind(params);
    return stmt.step() ? Row(Row::columnsOf(stmt), stmt) : Row();
}

// The LEFT JOIN keeps a crop whose field is absent, with every S_ column null. Callers append a
// WHERE clause, which the trailing space allows.
const char *const kCropChecks =
    "SELECT A.ID, A.Parzelle, A.FruchtNr, A.KulturGruppe, A.Nmin, A.Probenahmetiefe, A.Nmin_0_30, A.Nmin_30_60, "
    "A.Nmin_60_90, A.Quelle_0_30, A.Quelle_60_90, A.BerechnungsDatum, S.Parzelle AS S_Parzelle, S.Feldblock, "
    "S.Groesse, "
    "S.BewirtschaftungsAuflagen, S.NutzungsForm, S.BKR, S.AZ, S.BG, S.SteingehaltKrume, S.Durchwurzelungstiefe, "
    "S.GL_Bodenart, S.Phosphatgebiet, S.KeineDuengung AS S_KeineDuengung "
    "FROM Anbau A LEFT JOIN Schlag S ON S.BetriebsNr = A.BetriebsNr AND S.Jahr = A.Jahr AND S.Parzelle = A.Parzelle ";

// Group 1 and 3 crops need all three layers and both origins. Every crop needs the calculation
// date. A layer is only tested for null, so 0 is accepted, but an origin of 0 counts as missing.
// For example, a group 2 crop without a date yields only the date caption.
QStringList missingCrop(const Row &r)
{
    QStringList out;
    const int group = r.value(QStringLiteral("KulturGruppe")).toInt();
    if (group == 1 || group == 3) {
        for (const auto &[col, caption] :
             {std::pair{"Nmin_0_30", "Nmin 0-30 cm"}, std::pair{"Nmin_30_60", "Nmin 30-60 cm"},
              std::pair{"Nmin_60_90", "Nmin 60-90 cm"}})
            if (r.value(QString::fromLatin1(col)).isNull())
                out << QString::fromUtf8(caption);
        if (emptyOrZero(r.value(QStringLiteral("Quelle_0_30"))))
            out << QStringLiteral("Datenherkunft Schicht 1 und 2");
        if (emptyOrZero(r.value(QStringLiteral("Quelle_60_90"))))
            out << QStringLiteral("Datenherkunft Schicht 3");
    }
    if (r.value(QStringLiteral("BerechnungsDatum")).isNull())
        out << QStringLiteral("Ermittlung Stickstoffdüngebedarf nach DüV am");
    return out;
}

// The field's inputs of the crop row; its own number is S_Parzelle (empty when the crop has no field).
QStringList missingField(const Row &r)
{
    // The crop row's own Parzelle is the crop's, so the field's number is read from the alias.
    // Every other column name is looked up as given.
    return FieldsAndCrops::EmptyFieldInputs([&r](const QString &column) {
        return r.value(column == QLatin1String("Parzelle") ? QStringLiteral("S_Parzelle") : column);
    });
}

// Steps 3, 5 and 6 on the values of one crop row. Computed = no stop.
Result checkBeforeRules(const Row &r)
{
    // The branches are tried in order and the first match wins. Missing crop inputs come before
    // field inputs, then no fertilization, then Nmin.
    Result res;
    res.outcome = Outcome::Computed;
    if (const QStringList m = missingCrop(r); !m.isEmpty()) {
        res = Result{Outcome::MissingInput, MissingInputMessage(), m, false};
    } else if (const QStringList f = missingField(r); !f.isEmpty() && !r.value(QStringLiteral("S_Parzelle")).isNull()) {
        res = Result{Outcome::MissingInput, MissingInputMessage(), f, true};
    } else if (r.value(QStringLiteral("S_KeineDuengung")).toInt() != 0) {
        // Any non-zero KeineDuengung stops the crop, even though it has all its inputs.
        res = Result{Outcome::NoFertilization, NoFertilizationMessage(), {}, false};
    } else if (!(r.value(QStringLiteral("Nmin")).toDouble() > 0) &&
               r.value(QStringLiteral("KulturGruppe")).toInt() != 2 &&
               roundEven(r.value(QStringLiteral("Probenahmetiefe"))) != 0) {
        // Reached when Nmin is not above 0 (null counts as 0), the group is not 2 and the sampling
        // depth rounds to non-zero. For example, Probenahmetiefe 0.4 rounds to 0 and lets the crop
        // pass.
        res = Result{Outcome::NminMissing, NminMessage(), {}, false};
    }
    return res;
}

// Inputs missing from the crop or its field stop it before anything of it changes.
bool lacksInput(const Row &r)
{
    // Repeats the first two tests of checkBeforeRules so Calculate can return before
    // clearUnfertilized writes anything.
    return !missingCrop(r).isEmpty() || (!r.value(QStringLiteral("S_Parzelle")).isNull() && !missingField(r).isEmpty());
}

// For an unknown ID every value is invalid, so missingCrop reports only the date caption.
Row cropRow(TADOModConnection &c, int cropId)
{
    return readRow(c, QString::fromLatin1(kCropChecks) + QStringLiteral("WHERE A.ID = :id"),
                   {{QStringLiteral(":id"), cropId}});
}

bool hasNoYield(const QVariant &fruchtNr, const QVariant &yield)
{
    // A null yield counts as 0. FruchtNr 1 with yield 0.4 rounds to 0 and has no yield; FruchtNr 0
    // or null never does.
    return fruchtNr.toInt() > 0 && roundEven(yield) <= 0;
}

// Step 2: the field takes the group codes of its crops (the last crop of the year).
void copyCropCodesToFields(TADOModConnection &c, const QString &fieldCondition, const SqlParams &params)
{
    // fieldCondition is inserted verbatim and its parameters bound. The EXISTS clause keeps fields
    // without crops from being set to NULL by the subquery. The last crop is the highest FruchtNr,
    // with ties going to the highest ID.
    c.ExecSQLQuiet(
        QStringLiteral(
            "UPDATE Schlag SET (KulturGruppe, FRU_ARTGRNR, AlGlSonst, ALoderGL) = (SELECT A.KulturGruppe, "
            "A.FRU_ARTGRNR, A.AlGlSonst, A.ALoderGL FROM Anbau A WHERE A.BetriebsNr = Schlag.BetriebsNr AND "
            "A.Jahr = Schlag.Jahr AND A.Parzelle = Schlag.Parzelle ORDER BY A.FruchtNr DESC, A.ID DESC LIMIT 1) "
            "WHERE %1 AND EXISTS (SELECT 1 FROM Anbau A WHERE A.BetriebsNr = Schlag.BetriebsNr AND "
            "A.Jahr = Schlag.Jahr AND A.Parzelle = Schlag.Parzelle)")
            .arg(fieldCondition),
        params);
}

// Step 4: fields marked "ohne Düngung" have no requirement (all farms).
void clearUnfertilized(TADOModConnection &c)
{
    // Found from the marked fields (their own index, read first), not by reading every crop of every year.
    c.ExecSQLQuiet(QStringLiteral(
        "UPDATE Anbau SET Duengebedarf = NULL WHERE rowid IN (SELECT A.rowid FROM Schlag S CROSS JOIN Anbau A ON "
        "A.BetriebsNr = S.BetriebsNr AND A.Jahr = S.Jahr AND A.Parzelle = S.Parzelle WHERE "
        "IFNULL(S.KeineDuengung, 0) <> 0 AND A.Duengebedarf IS NOT NULL)"));
}

} // namespace

// These texts are returned to callers as Result messages, not displayed here.
QString NoFertilizationMessage()
{
    return QStringLiteral("es wurde \"keine Düngung\" ausgewählt, daher wird nichts berechnet.");
}
QString NminMessage()
{
    return QStringLiteral("Bitte prüfen Sie Ihre Nmin-Eingaben. Wert muss größer als 0 sein.");
}
QString NoYieldMessage()
{
    return QStringLiteral("Bitte für die Kultur in der Vorauswahl einen gültigen Ertrag eingeben.");
}
QString MissingInputMessage()
{
    return QStringLiteral("Bitte gültigen Wert eingeben/auswählen.");
}
QString DateOutsideYearMessage()
{
    return QStringLiteral("Achtung! Berechnungsdatum liegt nicht im ausgewählten Jahr");
}

QStringList MissingCropInputs(TADOModConnection &c, int cropId)
{
    // Applies only the crop checks, not those of the field.
    return missingCrop(cropRow(c, cropId));
}

Result Calculate(TADOModConnection &c, int cropId)
{
    const SqlParams id{{QStringLiteral(":id"), cropId}};
    // The farm, year and field of the crop select the one field whose codes step 2 updates.
    const Row keys = readRow(c, QStringLiteral("SELECT BetriebsNr, Jahr, Parzelle FROM Anbau WHERE ID = :id"), id);
    if (keys.isEmpty())
        return Result{Outcome::NotFound, QString(), {}, false};
    const SqlParams field{{QStringLiteral(":f"), keys.value(QStringLiteral("BetriebsNr"))},
                          {QStringLiteral(":j"), keys.value(QStringLiteral("Jahr"))},
                          {QStringLiteral(":p"), keys.value(QStringLiteral("Parzelle"))}};
    // Runs before any check, so a crop that stops still has its field's codes updated.
    copyCropCodesToFields(c, QStringLiteral("Schlag.BetriebsNr = :f AND Schlag.Jahr = :j AND Schlag.Parzelle = :p"),
                          field);

    const Row crop = cropRow(c, cropId);
    // A missing input returns before step 4, leaving the row as it was.
    if (lacksInput(crop))
        return checkBeforeRules(crop);
    // Runs before the remaining stops are reported, so a crop stopping on NoFertilization has its
    // requirement emptied. The update covers every farm.
    clearUnfertilized(c);
    if (Result stop = checkBeforeRules(crop); stop.outcome != Outcome::Computed)
        return stop;

    // The requirement starts at 0, and a failed UPDATE counts as one failure beside those the
    // groups report.
    int failures = c.ExecSQL(QStringLiteral("UPDATE Anbau SET Duengebedarf = 0 WHERE ID = :id"), id) ? 0 : 1;
    failures += RunCommandGroups(c, {RuleCommands::GroupAfterSaving}, Target::Row(cropId));
    // The yield is read after the group, because the check uses the row as the group left it.
    const Row after = readRow(c, QStringLiteral("SELECT FruchtNr, TatsErtrag FROM Anbau WHERE ID = :id"), id);
    if (hasNoYield(after.value(QStringLiteral("FruchtNr")), after.value(QStringLiteral("TatsErtrag"))))
        return Result{Outcome::NoYield, NoYieldMessage(), {}, false, failures};
    failures +=
        RunCommandGroups(c, {RuleCommands::GroupOrganicResidual, RuleCommands::GroupRequirement}, Target::Row(cropId));
    return Result{Outcome::Computed, QString(), {}, false, failures};
}

YearResult CalculateYear(TADOModConnection &c, int farm, int year)
{
    YearResult out;
    const SqlParams fy{{QStringLiteral(":f"), farm}, {QStringLiteral(":j"), year}};
    // Updates every field of the farm and year that has crops.
    copyCropCodesToFields(c, QStringLiteral("Schlag.BetriebsNr = :f AND Schlag.Jahr = :j"), fy);

    // The year's crops are read once and checked as they are read; of each only its keys and the outcome of
    // its checks are kept, not its values.
    struct CheckedCrop
    {
        int id;
        int field;
        int number;
        Result check;
    };
    std::vector<CheckedCrop> crops;
    {
        // Only crops with FruchtNr >= 1 are checked. Their order (field, FruchtNr, ID) becomes the
        // order of out.stops.
        SqlStatement stmt(c.handle(), QString::fromLatin1(kCropChecks) +
                                          QStringLiteral("WHERE A.BetriebsNr = :f AND A.Jahr = :j AND A.FruchtNr >= 1 "
                                                         "ORDER BY A.Parzelle, A.FruchtNr, A.ID"));
        stmt.bind(fy);
        Row::Columns columns;
        while (stmt.step()) {
            // The column map is built from the first row and shared by every later row.
            if (!columns)
                columns = Row::columnsOf(stmt);
            const Row r(columns, stmt);
            crops.push_back(CheckedCrop{r.value(QStringLiteral("ID")).toInt(),
                                        r.value(QStringLiteral("Parzelle")).toInt(),
                                        r.value(QStringLiteral("FruchtNr")).toInt(), checkBeforeRules(r)});
        }
    }
    // With no main crops, nothing beyond step 2 is written and no transaction is opened.
    if (crops.empty())
        return out;

    // Missing inputs stop a crop before anything of it changes; the others see step 4 first.
    QList<int> untouched;
    QList<int> eligible;
    QHash<int, Result> stops;
    // First pass: only missing inputs are recorded now, so their rows can be set aside before step
    // 4 runs.
    for (const CheckedCrop &crop : crops) {
        if (crop.check.outcome == Outcome::MissingInput) {
            stops.insert(crop.id, crop.check);
            untouched << crop.id;
        }
    }
    // Every crop of the year that is not calculated keeps its row as it is; the crops without
    // FruchtNr >= 1 (catch crops) are not calculated either.
    QList<int> others;
    {
        // Rows with FruchtNr null or below 1 are collected so the year's groups cannot change
        // them.
        SqlStatement stmt(c.handle(), QStringLiteral("SELECT ID FROM Anbau WHERE BetriebsNr = :f AND Jahr = :j AND "
                                                     "NOT (IFNULL(FruchtNr, 0) >= 1)"));
        stmt.bind(fy);
        while (stmt.step())
            others << stmt.value(0).toInt();
    }

    TransactionScope tx(c);
    // Crops that stop keep the state a single calculation leaves them: their rows are set aside and written
    // back after the groups ran over the whole year.
    RowsSetAside kept(c, QStringLiteral("Anbau"));
    // Setting these rows aside before clearUnfertilized lets restore undo step 4 for them, as
    // Calculate returns before step 4.
    kept.keep(untouched);
    kept.keep(others);
    clearUnfertilized(c);
    QList<int> stoppedLater;
    // Step 4 changes nothing the checks read.
    for (const CheckedCrop &crop : crops) {
        if (stops.contains(crop.id))
            continue;
        if (crop.check.outcome != Outcome::Computed) {
            stops.insert(crop.id, crop.check);
            stoppedLater << crop.id;
        } else {
            eligible << crop.id;
        }
    }
    // Step 4 already gave these rows their final state.
    kept.keep(stoppedLater);
    if (!eligible.isEmpty()) {
        QList<int> noYield;
        // Crops without a yield after group 20 keep that state: the later groups do not reach them.
        const auto setAsideWithoutYield = [&] {
            SqlStatement stmt(
                c.handle(),
                QStringLiteral("SELECT ID, FruchtNr, TatsErtrag FROM Anbau WHERE ID IN (%1)").arg(IdList(eligible)));
            while (stmt.step())
                if (hasNoYield(stmt.value(1), stmt.value(2))) {
                    const int id = stmt.value(0).toInt();
                    noYield << id;
                    stops.insert(id, Result{Outcome::NoYield, NoYieldMessage(), {}, false});
                }
            kept.keep(noYield);
        };
        out.failures =
            RecomputeNitrogen(c, farm, year, NitrogenRecomputePolicy::Calculation(eligible, setAsideWithoutYield));
        // noYield holds what the callback found. With 5 eligible crops and 2 without a yield,
        // computed is 3.
        out.computed = int(eligible.size() - noYield.size());
    }
    // Writes the set-aside rows back over whatever the groups did to them.
    kept.restore();
    // A crop that stopped on a missing input still sees the emptying of the other crops' calculations.
    if (!eligible.isEmpty() || !stoppedLater.isEmpty())
        clearUnfertilized(c);
    tx.commit();

    // Stops are listed in the order the crops were read, not the order they stopped.
    for (const CheckedCrop &crop : crops)
        if (stops.contains(crop.id))
            out.stops << CropStop{crop.id, crop.field, crop.number, stops.value(crop.id)};
    return out;
}

double PlainNminSum(const QVariant &a, const QVariant &b, const QVariant &c)
{
    // For example, 20, null and 5.5 give 25.5.
    return (a.isNull() ? 0.0 : a.toDouble()) + (b.isNull() ? 0.0 : b.toDouble()) + (c.isNull() ? 0.0 : c.toDouble());
}

OriginCheck CheckOrigins(const QVariant &q1v, const QVariant &q3v, int bundesland)
{
    OriginCheck out;
    out.q3 = q3v;
    const int q1 = q1v.isNull() ? 0 : q1v.toInt();
    // Reads out.q3 on each call, so the later tests see the emptying done by the first.
    auto q3 = [&out] { return out.q3.isNull() || !out.q3.isValid() ? 0 : out.q3.toInt(); };
    // Analysis with and without stone content cannot be mixed. Layer 3 is emptied, so the later
    // branches see 0 and estimate ends false.
    if ((q1 == 1 && q3() == 4) || (q1 == 4 && q3() == 1)) {
        out.messages << QStringLiteral(
            "Es kann nicht einmal Bodenuntersuchung MIT Steingehalt und einmal Bodenuntersuchung "
            "OHNE Steingehalt ausgewählt werden.");
        out.q3 = QVariant();
    }
    // Origin 1 with layer-3 origin 2, where bundesland is not 13, gives layer-3 origin 3, one
    // message and an estimate.
    if ((q1 == 1 || q1 == 4) && q3() == 2 && bundesland != 13) {
        out.q3 = 3;
        out.messages << QStringLiteral("Bei Auswahl von Analysewerten für die 1. und 2. Schicht ist die Verwendung von "
                                       "Richtwerten für die 3. Schicht nicht zulässig.");
        out.estimate = true;
    } else if (q1 == 2 && q3() == 3) {
        out.q3 = 2;
        out.messages << QStringLiteral(
            "Bei Auswahl von Richtwerten für die 1. und 2. Schicht ist keine Berechung der dritten "
            "Schicht möglich.");
        out.estimate = true;
    } else if (q1 == 2 && (q3() == 1 || q3() == 4)) {
        out.q3 = 2;
        out.messages << QStringLiteral(
            "Bei Auswahl von Richtwerten für die 1. und 2. Schicht sind keine Analysenwerte in der "
            "dritten Schicht zulässig.");
        out.estimate = true;
    } else {
        // Without a correction, the estimate follows only when layer 3 is already marked as
        // computed.
        out.estimate = q3() == 3;
    }
    return out;
}

bool CanEstimateLayer3(const QVariant &n1, const QVariant &n2, const QVariant &n3, const QVariant &q1)
{
    const int origin = q1.isNull() ? 0 : q1.toInt();
    // A null third layer counts as not above 0. For example, 12, 8, null with origin 4 answers
    // true, and the same layers with origin 2 answer false.
    return !n1.isNull() && n1.toDouble() > 0 && !n2.isNull() && n2.toDouble() > 0 && !(n3.toDouble() > 0) &&
           (origin == 1 || origin == 4);
}

int EstimateLayer3(TADOModConnection &c, int cropId)
{
    // A failed UPDATE answers 1 and skips the group.
    if (!c.ExecSQL(QStringLiteral("UPDATE Anbau SET Quelle_60_90 = 3 WHERE ID = :id"),
                   {{QStringLiteral(":id"), cropId}}))
        return 1;
    return RunCommandGroups(c, {RuleCommands::GroupAfterSaving}, Target::Row(cropId));
}

QVariant NitrateAreaValue(const QVariant &requirement)
{
    // Null or invalid input stays empty rather than becoming a reduced 0.
    if (requirement.isNull() || !requirement.isValid())
        return QVariant();
    return OrdinanceRules::ReducedRequirement(requirement.toDouble());
}

bool DateOutsideYear(const QVariant &date, int year)
{
    if (date.isNull() || !date.isValid())
        return false;
    // A value that does not convert to a valid date-time answers false, like an empty one.
    const QDateTime dt = date.toDateTime();
    return dt.isValid() && dt.date().year() != year;
}

QString OriginText(int code)
{
    // Code 3 has a text here, but the import's origin parser accepts only 1, 4 and 2.
    switch (code) {
    case 1:
        return QStringLiteral("Bodenuntersuchung MIT Steingehalt");
    case 4:
        return QStringLiteral("Bodenuntersuchung OHNE Steingehalt");
    case 2:
        return QStringLiteral("Richtwerte Fachbehörde");
    case 3:
        return QStringLiteral("aus Schicht 1 und 2 berechnet");
    default:
        return QString();
    }
}

} // namespace NitrogenRequirement
