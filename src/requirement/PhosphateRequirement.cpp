/*
 * Checks one field, or every field of a farm and year, and runs the phosphate rule commands for
 * those that pass. Calculate and CalculateYear first store each field's content class and clear
 * the results of every field marked KeineDuengung, then pass each Schlag row through check(),
 * whose Result carries an outcome, message, focus, missing captions, warnings and failure count. A
 * Computed outcome lets group 45 run, and afterRules then adds warnings read back from the stored
 * results. Failed writes raise the failure count instead of ending the run. The other public
 * functions give the user messages and edit the field row and its following and catch crops.
 */
#include "requirement/PhosphateRequirement.h"

#include "requirement/FieldsAndCrops.h"
#include "requirement/NitrogenRequirement.h"
#include "requirement/PhosphateContentClass.h"
#include "requirement/RowsSetAside.h"
#include "requirement/RuleCommands.h"
#include "rules/OrdinanceRules.h"
#include "store/SqlStatement.h"
#include "store/TADODataSetMod.h"
#include "store/TADOModConnection.h"

#include <QDateTime>
#include <QHash>
#include <QVariant>
#include <cmath>

namespace PhosphateRequirement {

namespace {

using Row = QHash<QString, QVariant>;

// A null or invalid value, or a string of only whitespace, is empty; a number 0 is not, which
// emptyOrZero adds.
bool empty(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return true;
    if (v.typeId() == QMetaType::QString)
        return v.toString().trimmed().isEmpty();
    return false;
}

bool emptyOrZero(const QVariant &v)
{
    return empty(v) || v.toDouble() == 0;
}

// Delphi's Round: halves to the even neighbour.
long long roundEven(const QVariant &v)
{
    // std::nearbyint rounds in the current floating-point mode, to nearest with ties to even by
    // default: 2.5 gives 2, 3.5 gives 4, an empty value 0.
    return empty(v) ? 0 : static_cast<long long>(std::nearbyint(v.toDouble()));
}

// Text is read by its first ten characters as an ISO date, so a time after them is ignored;
// otherwise QVariant's date-time conversion is used, which may give an invalid date.
QDate dateOf(const QVariant &v)
{
    if (empty(v))
        return QDate();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    const QString s = v.toString().trimmed();
    QDate d = QDate::fromString(s.left(10), Qt::ISODate);
    return d.isValid() ? d : v.toDateTime().date();
}

const char *const kFieldSelect = "SELECT * FROM Schlag WHERE ";

// Steps the statement to the end and keeps each row as column name to value; when two columns
// share a name the later one wins, since QHash::insert replaces.
QList<Row> readRows(TADOModConnection &c, const QString &sql, const SqlParams &params)
{
    QList<Row> rows;
    SqlStatement stmt(c.handle(), sql);
    stmt.bind(params);
    while (stmt.step()) {
        Row r;
        for (int i = 0; i < stmt.columnCount(); ++i)
            r.insert(stmt.columnName(i), stmt.value(i));
        rows << r;
    }
    return rows;
}

// Captions of the empty mandatory inputs of the phosphate panel.
QStringList missingPhosphate(const Row &r)
{
    // Column and caption pairs; the captions come out in this order.
    static const char *const inputs[][2] = {{"P_BerechnungsDatum", "Berechnungsdatum"},
                                            {"P2O5_Gehalt", "P2O5-Gehalt Boden (mg/100g)"},
                                            {"P_Gehalt", "P-Gehalt Boden (mg/100g)"},
                                            {"P_AnalyseDatum", "Analysedatum"},
                                            {"P_Methode", "Analysemethode"},
                                            {"NutzungsForm", "Nutzungsform"},
                                            {"Vorfrucht", "Vorfrucht der Hauptfrucht"},
                                            {"HauptfruchtNummer", "Hauptfrucht"}};
    QStringList out;
    // Only empty() is used, so a stored 0 counts as given.
    for (const auto &in : inputs)
        if (empty(r.value(QString::fromLatin1(in[0]))))
            out << QString::fromUtf8(in[1]);
    return out;
}

// The main crops of the field's year (FruchtNr >= 1) with the inputs of the crop panel of "Anbau"; the
// catch-crop row before the main crop has a panel of its own and enters no phosphate figure.
QList<Row> mainCropsOf(TADOModConnection &c, const Row &r)
{
    // The LEFT JOIN keeps crops without a master row, and IsEinzelErtrag falls back to the Anbau
    // row's own flag when the master gives none.
    return readRows(
        c,
        QStringLiteral("SELECT A.ID, A.HauptfruchtNummer, A.Vorfrucht, A.TatsErtrag, A.Einzelertrag, "
                       "IFNULL(K.IsEinzelErtrag, A.IsEinzelErtrag) AS IsEinzelErtrag FROM Anbau A "
                       "LEFT JOIN S_KulturenNP K ON K.BetriebsNr = A.BetriebsNr AND K.FA_NR = A.HauptfruchtNummer "
                       "WHERE A.BetriebsNr = :f AND A.Jahr = :j AND A.Parzelle = :p AND A.FruchtNr >= 1 "
                       "ORDER BY A.FruchtNr, A.ID"),
        {{QStringLiteral(":f"), r.value(QStringLiteral("BetriebsNr"))},
         {QStringLiteral(":j"), r.value(QStringLiteral("Jahr"))},
         {QStringLiteral(":p"), r.value(QStringLiteral("Parzelle"))}});
}

// Captions of the empty mandatory inputs of a crop panel: the crop, its yield, the individual yield when the
// crop asks for one, and the preceding crop.
QStringList missingCropPanel(const Row &crop)
{
    QStringList out;
    // 0 counts as missing for each input; the individual yield is asked for only when
    // IsEinzelErtrag is true.
    if (emptyOrZero(crop.value(QStringLiteral("HauptfruchtNummer"))))
        out << QStringLiteral("Hauptfrucht");
    if (emptyOrZero(crop.value(QStringLiteral("TatsErtrag"))))
        out << QStringLiteral("Ertrag");
    if (crop.value(QStringLiteral("IsEinzelErtrag")).toBool() &&
        emptyOrZero(crop.value(QStringLiteral("Einzelertrag"))))
        out << QStringLiteral("anderes Ertragsniveau");
    if (emptyOrZero(crop.value(QStringLiteral("Vorfrucht"))))
        out << QStringLiteral("Vorfrucht");
    return out;
}

// A crop that is harvested (it has a yield level of its own) but whose removal the ordinance does not give:
// its requirement would read 0 without a word. Answers the stop message, "" when the crop has its value.
QString missingRemovalValue(TADOModConnection &c, int farm, int cropNumber, bool organic)
{
    // No crop number, or no master row for it, gives no message.
    if (cropNumber <= 0)
        return QString();
    const QList<Row> rows = readRows(c,
                                     QStringLiteral("SELECT Kultur, Ertragsniveau, P2O5_HP, P2O5_HPO FROM S_KulturenNP "
                                                    "WHERE BetriebsNr = :f AND FA_NR = :k"),
                                     {{QStringLiteral(":f"), farm}, {QStringLiteral(":k"), cropNumber}});
    if (rows.isEmpty())
        return QString();
    const Row &m = rows.first();
    const QVariant value = m.value(organic ? QStringLiteral("P2O5_HPO") : QStringLiteral("P2O5_HP"));
    // Ertragsniveau 1 or less, or a removal value that is set, passes; e.g. Ertragsniveau 2 with
    // an empty P2O5_HP on a conventional field answers the message with the trimmed Kultur.
    if (m.value(QStringLiteral("Ertragsniveau")).toDouble() <= 1 || !emptyOrZero(value))
        return QString();
    return MissingRemovalMessage(m.value(QStringLiteral("Kultur")).toString().trimmed());
}

void clearUnfertilized(TADOModConnection &c)
{
    // Not limited to a farm or field: every Schlag row with KeineDuengung set loses its results,
    // and a failure here is not counted.
    c.ExecSQLQuiet(QStringLiteral("UPDATE Schlag SET P_DuengeBedarf = NULL, P2O5_DuengeBedarf = NULL, "
                                  "P2O5_DuengeBedarfFachlich = NULL, P_DuengeBedarfFachlich = NULL WHERE "
                                  "IFNULL(KeineDuengung, 0) <> 0"));
}

// missing and cropId keep their defaults; callers set them where they apply.
Result stop(Outcome o, const QString &message, Focus focus = Focus::None)
{
    Result r;
    r.outcome = o;
    r.message = message;
    r.focus = focus;
    return r;
}

// Steps 1 and 3 of "Berechnen" for the field row `r` (the unfertilized fields are already cleared).
// Answers Computed when group 45 may run; clears the results and deletes following crops where a check says so.
Result check(TADOModConnection &c, const Row &r)
{
    const int id = r.value(QStringLiteral("ID")).toInt();
    const int year = r.value(QStringLiteral("Jahr")).toInt();
    // Incomplete field data stop before anything is written; the lookup reads columns from the row
    // hash.
    if (FieldsAndCrops::FieldIncomplete([&](const QString &col) { return r.value(col); })) {
        Result s = stop(Outcome::MissingInput, NitrogenRequirement::MissingInputMessage(), Focus::FieldPage);
        return s;
    }
    const QList<Row> crops = mainCropsOf(c, r);
    // A catch crop alone is no crop to compute for: the main crop is still to be created.
    if (crops.isEmpty())
        return stop(Outcome::NoCrops, QStringLiteral("Bitte Kultur anlegen"), Focus::CropPage);
    // The first crop, in FruchtNr order, with an empty input decides the stop, and its ID goes
    // into cropId.
    for (const Row &crop : crops)
        if (QStringList m = missingCropPanel(crop); !m.isEmpty()) {
            Result s = stop(Outcome::MissingInput, NitrogenRequirement::MissingInputMessage(), Focus::CropPage);
            s.missing = m;
            s.cropId = crop.value(QStringLiteral("ID")).toInt();
            return s;
        }
    if (QStringList m = missingPhosphate(r); !m.isEmpty()) {
        Result s = stop(Outcome::MissingInput, NitrogenRequirement::MissingInputMessage(), Focus::PhosphatePanel);
        s.missing = m;
        return s;
    }

    Result ok;
    ok.outcome = Outcome::Computed;
    // A stop after the sample check still carries its expiry note, shown before the stop message.
    auto halt = [&](Outcome o, const QString &message, Focus focus = Focus::None) {
        Result s = stop(o, message, focus);
        s.warnings = ok.warnings;
        s.failures = ok.failures;
        return s;
    };
    // Also resets the stored results with ClearResults, which empties the class Calculate has just
    // stored; a failed reset only raises the failure count.
    auto fail = [&](const QString &message, Focus focus = Focus::None) {
        if (!ClearResults(c, id))
            ++ok.failures;
        return halt(Outcome::Stopped, message, focus);
    };
    if (r.value(QStringLiteral("KeineDuengung")).toBool())
        return fail(NoFertilizationMessage());
    const int method = r.value(QStringLiteral("P_Methode")).toInt();
    if (method == PhosphateContentClass::MethodEUF)
        return fail(EufMessage());
    const bool ff1 = r.value(QStringLiteral("Folgefrucht_1")).toInt() > 0;
    const bool ff2 = r.value(QStringLiteral("Folgefrucht_2")).toInt() > 0;
    QDate calculation = dateOf(r.value(QStringLiteral("P_BerechnungsDatum")));
    // Without a calculation date the sample is judged against today; the missing date itself is
    // raised later, after the sample verdict and the field-block and parcel checks.
    const Validity v = SampleValidity(method, dateOf(r.value(QStringLiteral("P_AnalyseDatum"))),
                                      calculation.isValid() ? calculation : QDate::currentDate(), year, ff1, ff2);
    // The deletion happens even when the sample then stops the run; removing following crop 1 also
    // removes crop 2 and both catch crops after the main crop's year.
    if (v.deleteFollowing && !DeleteFollowingCrop(c, id, 1))
        ++ok.failures;
    if (!v.ok)
        return fail(v.message);
    if (!v.message.isEmpty())
        ok.warnings << v.message;
    // halt, not fail: these stops leave the stored results as they are.
    if (r.value(QStringLiteral("Feldblock")).toString().trimmed().isEmpty())
        return halt(Outcome::Stopped, QStringLiteral("Bitte Feldblockbezeichnung eingeben."), Focus::FieldPage);
    if (r.value(QStringLiteral("Parzelle")).toInt() == 0)
        return halt(Outcome::Stopped, QStringLiteral("Bitte die Parzellennummer eingeben."), Focus::FieldPage);
    if (!calculation.isValid())
        return halt(Outcome::DateMissing, AskTodayQuestion(), Focus::Datum);
    if (r.value(QStringLiteral("P_Gehalt")).toDouble() < 0.1)
        return fail(QStringLiteral("P-Bodengehalt darf nicht kleiner als 0,1 sein."), Focus::Gehalt);
    if (emptyOrZero(r.value(QStringLiteral("Vorfrucht"))))
        return fail(QStringLiteral("Bitte Vorfrucht auswählen"), Focus::Vorfrucht);
    if (emptyOrZero(r.value(QStringLiteral("HauptfruchtNummer"))))
        return fail(QStringLiteral("Bitte Hauptfrucht auswählen"), Focus::Hauptfrucht);
    // The yield is rounded first, so 0.4 and also 0.5 (ties to even) count as no yield.
    if (roundEven(r.value(QStringLiteral("HFEinzelertrag"))) == 0)
        return fail(QStringLiteral("Bitte gültigen Ertrag angeben"), Focus::Ertrag);
    if (ff1 && emptyOrZero(r.value(QStringLiteral("FF1Einzelertrag"))))
        return fail(QStringLiteral("Bitte gültigen Folgefrucht-1-Ertrag angeben"), Focus::FF1Ertrag);
    if (ff2 && emptyOrZero(r.value(QStringLiteral("FF2Einzelertrag"))))
        return fail(QStringLiteral("Bitte gültigen Folgefrucht-2-Ertrag angeben"), Focus::FF2Ertrag);
    const Focus catchFocus[] = {Focus::ZFP0Ertrag, Focus::ZFP1Ertrag, Focus::ZFP2Ertrag};
    // Catch crops 0 to 2 need a yield only when a crop number is set.
    for (int i = 0; i < 3; ++i)
        if (r.value(QStringLiteral("ZFP%1_NR").arg(i)).toInt() > 0 &&
            emptyOrZero(r.value(QStringLiteral("ZFP%1_ERTRAG").arg(i))))
            return fail(QStringLiteral("Bitte gültigen Zwischenfrucht-Ertrag angeben"), catchFocus[i]);
    // Every crop whose removal enters the sum must have its P2O5 content.
    const int farm = r.value(QStringLiteral("BetriebsNr")).toInt();
    const bool organic = r.value(QStringLiteral("OEKO")).toBool();
    // Only the main crop has a focus; a missing value for a following or catch crop stops without
    // one.
    const std::pair<const char *, Focus> removing[] = {{"HauptfruchtNummer", Focus::Hauptfrucht},
                                                       {"Folgefrucht_1", Focus::None},
                                                       {"Folgefrucht_2", Focus::None},
                                                       {"ZFP0_NR", Focus::None},
                                                       {"ZFP1_NR", Focus::None},
                                                       {"ZFP2_NR", Focus::None}};
    for (const auto &[column, focus] : removing)
        if (const QString m = missingRemovalValue(c, farm, r.value(QString::fromLatin1(column)).toInt(), organic);
            !m.isEmpty())
            return fail(m, focus);
    // A calculation date outside the field's year only warns.
    if (calculation.year() != year)
        ok.warnings << NitrogenRequirement::DateOutsideYearMessage();
    return ok;
}

// Steps 5 and 6 after group 45.
void afterRules(TADOModConnection &c, int id, bool button, Result &res)
{
    // Reads back what group 45 stored; a field that is gone adds nothing.
    const QList<Row> rows = readRows(c,
                                     QStringLiteral("SELECT P_Methode, P2O5_Gehalt, P_DuengeBedarf, P_Kulturen FROM "
                                                    "Schlag WHERE ID = :id"),
                                     {{QStringLiteral(":id"), id}});
    if (rows.isEmpty())
        return;
    const Row &r = rows.first();
    const int method = r.value(QStringLiteral("P_Methode")).toInt();
    const double p2o5 = r.value(QStringLiteral("P2O5_Gehalt")).toDouble();
    // Only on the button path, with the limits of the high-content test: CAL above 20 or DL above
    // 25.
    if (button && ((method == PhosphateContentClass::MethodCAL && p2o5 > 20) ||
                   (method == PhosphateContentClass::MethodDL && p2o5 > 25)))
        res.warnings << ParagraphThreeMessage();
    const long long need = roundEven(r.value(QStringLiteral("P_DuengeBedarf")));
    const int crops = r.value(QStringLiteral("P_Kulturen")).toInt();
    // The rounded requirement is averaged over the crops: 320 over 2 crops gives 160, above 150,
    // so a warning; P_Kulturen 0 skips the test.
    if (crops > 0 && double(need) / crops > 150)
        res.warnings << OutOfRangeMessage(need);
}

// Answers the number of fields whose class could not be stored.
int setClass(TADOModConnection &c, const QString &where, const SqlParams &params)
{
    // The field's BKR is used unless it is 0 or empty, then the farm's; where is appended as it is
    // and must use the alias S.
    int failures = 0;
    QList<Row> rows = readRows(c,
                               QStringLiteral("SELECT S.ID, S.P_Methode, S.P_Gehalt, S.P_GehaltsKlasse, "
                                              "CASE WHEN IFNULL(S.BKR, 0) = 0 THEN B.BKR ELSE S.BKR END AS BKR "
                                              "FROM Schlag S LEFT JOIN Betriebe B ON B.ID = S.BetriebsNr WHERE ") +
                                   where,
                               params);
    for (const Row &r : rows) {
        const QString k = PhosphateContentClass::Of(r.value(QStringLiteral("P_Methode")).toInt(),
                                                    r.value(QStringLiteral("BKR")).toInt(),
                                                    r.value(QStringLiteral("P_Gehalt")).toDouble());
        const QVariant old = r.value(QStringLiteral("P_GehaltsKlasse"));
        // Unchanged classes are not rewritten: an empty class matches only NULL, a letter only the
        // same text; an empty class is stored as NULL.
        if (k.isEmpty() ? old.isNull() : old.toString() == k)
            continue;
        if (!c.ExecSQL(QStringLiteral("UPDATE Schlag SET P_GehaltsKlasse = :k WHERE ID = :id"),
                       {{QStringLiteral(":k"), k.isEmpty() ? QVariant() : QVariant(k)},
                        {QStringLiteral(":id"), r.value(QStringLiteral("ID"))}}))
            ++failures;
    }
    return failures;
}

} // namespace

QString EufMessage()
{
    return QStringLiteral("Für Bodenproben bewertet nach dem EUF-Analyseverfahren wird keine P-Düngeempfehlung "
                          "berechnet. Bitte verwenden Sie hierzu die entsprechenden Empfehlungen des zuständigen "
                          "Analyselabors.");
}
QString MissingRemovalMessage(const QString &crop)
{
    return QStringLiteral("Für die Kultur \"%1\" gibt es keinen Phosphorgehalt (kg P2O5 je dt Ernteprodukt) in den "
                          "Richtwerten der Düngeverordnung. Ohne ihn kann der Phosphorentzug und damit der "
                          "Phosphordüngebedarf des Schlags nicht berechnet werden.")
        .arg(crop);
}
QString NoMethodMessage()
{
    return QStringLiteral("Proben-Methode nicht ausgewählt, keine Berechnung möglich.");
}
QString SampleTooOldMessage()
{
    return QStringLiteral("Proben-Analysedatum zu alt, keine Berechnung möglich, eventuell ausgewählte Folgekulturen "
                          "wurden gelöscht.");
}
QString SampleExpiresMessage()
{
    return QStringLiteral("Bitte beachten Sie das Ablaufdatum der P-Bodenprobe (maximale Gültigkeit 6 Jahre).");
}
QString NoFertilizationMessage()
{
    return QStringLiteral("für mit \"Keine Düngung\" markierte Flächen erfolgt keine Berechnung");
}
QString AskTodayQuestion()
{
    return QStringLiteral("Kein gültiges Datum eingegeben, heutiges Datum verwenden?");
}
QString ParagraphThreeMessage()
{
    return QStringLiteral("Der eingegebene Phosphatgehalt überschreitet den nach § 3 Abs. 6 DüV festgelegten "
                          "Grenzwert. Daher kann nur bis in Höhe der Phosphatabfuhr für einen Zeitraum von maximal 3 "
                          "Jahren gedüngt werden.");
}
QString OutOfRangeMessage(long long pDuengeBedarf)
{
    return QStringLiteral("Der errechnete Düngebedarf von %1 kg P/ha liegt außerhalb des normalen Bereichs. Bitte "
                          "püfen Sie Ihre Eingaben oder setzen Sie sich ggf. mit dem zuständigen Ansprechpartner in "
                          "Verbindung")
        .arg(pDuengeBedarf);
}
QString MeasuringBaseMessage()
{
    return QStringLiteral("P-Bedarfsberechnung nicht über Nutzungsartwechsel hinaus möglich, eventuell ausgewählte "
                          "Folgekulturen wurden gelöscht.");
}

// The hundreds digit decides: 312 gives 3, so "dt/ha FM"; 1234 gives 2, so "dt/ha TM".
QString MeasuringBase(int cropNumber)
{
    if (cropNumber <= 0)
        return QString();
    const int base = (cropNumber / 100) % 10;
    return base == 1 || base == 3 ? QStringLiteral("dt/ha FM") : QStringLiteral("dt/ha TM");
}

int UpdateContentClass(TADOModConnection &c, int fieldId)
{
    return setClass(c, QStringLiteral("S.ID = :id"), {{QStringLiteral(":id"), fieldId}});
}

int UpdateContentClasses(TADOModConnection &c, int farm, int year)
{
    return setClass(c, QStringLiteral("S.BetriebsNr = :f AND S.Jahr = :j"),
                    {{QStringLiteral(":f"), farm}, {QStringLiteral(":j"), year}});
}

Validity SampleValidity(int method, const QDate &analysis, const QDate &calculation, int year, bool ff1, bool ff2)
{
    Validity v;
    // Method 0 fails before the date is looked at; an invalid analysis date then answers v as
    // constructed.
    if (method == 0) {
        v.ok = false;
        v.message = NoMethodMessage();
        return v;
    }
    if (!analysis.isValid())
        return v;
    const int a = analysis.year();
    auto tooOld = [&] {
        v.ok = false;
        v.deleteFollowing = true;
        v.message = SampleTooOldMessage();
    };
    // With the analysis in year a: before year - 6 is too old; exactly six years compares days of
    // the year, e.g. analysis day 244 against calculation day 61 only warns, day 61 against 244 is
    // too old; five years with any following crop, or four with a first one, warn.
    if (a < year - 6)
        tooOld();
    else if (year == a + 6) {
        if (analysis.dayOfYear() >= calculation.dayOfYear())
            v.message = SampleExpiresMessage();
        else
            tooOld();
    } else if ((year == a + 5 && (ff1 || ff2)) || (year == a + 4 && ff1))
        v.message = SampleExpiresMessage();
    return v;
}

bool ClearResults(TADOModConnection &c, int fieldId)
{
    // Totals go to 0 rather than NULL and the class to NULL; the per-crop removal and requirement
    // columns stay as they are.
    return c.ExecSQL(QStringLiteral("UPDATE Schlag SET P_Jahre = 0, P_EGes = 0, P2O5_EGes = 0, P_ZuAbBoden = 0, "
                                    "P2O5_ZuAbBoden = 0, P_AbVorFruchtNP = 0, P2O5_AbFruchtNP = 0, P_DuengeBedarf = 0, "
                                    "P2O5_DuengeBedarf = 0, P_DuengeBedarfFachlich = 0, P2O5_DuengeBedarfFachlich = 0, "
                                    "P_GehaltsKlasse = NULL WHERE ID = :id"),
                     {{QStringLiteral(":id"), fieldId}});
}

bool DeleteFollowingCrop(TADOModConnection &c, int fieldId, int which)
{
    const QString n = QString::number(which);
    const QString np = which == 1 ? QStringLiteral("NPFF_1Abgefahren = 0, ") : QString();
    const QString credit = which == 1 ? QStringLiteral("P2O5_AbFolgeFruchtNP = 0, ") : QString();
    // For crop 1 the by-product flag and the following-crop credit are reset too; %2 and %3 are
    // empty for crop 2.
    bool ok =
        c.ExecSQL(QStringLiteral("UPDATE Schlag SET Folgefrucht_%1 = 0, FF%1_Name = NULL, FF%1Einzelertrag = 0, "
                                 "FF%1Ertragsniveau = 0, P2O5_FF_%1 = 0, %2PEntzugFF%1 = 0, PNachlieferungFF%1 = 0, "
                                 "PDuengebedarfFF%1 = 0, %3FF%1IsEinzelErtrag = 0 WHERE ID = :id")
                      .arg(n, credit, np),
                  {{QStringLiteral(":id"), fieldId}});
    if (which == 1)
        ok = DeleteFollowingCrop(c, fieldId, 2) && ok;
    return DeleteCatchCrop(c, fieldId, which) && ok;
}

bool DeleteCatchCrop(TADOModConnection &c, int fieldId, int which)
{
    return c.ExecSQL(
        QStringLiteral("UPDATE Schlag SET ZFP%1_NR = 0, ZFP%1_ERTRAG = 0, PEntzugZFP%1 = 0, ZFP%1_NAME = NULL "
                       "WHERE ID = :id")
            .arg(which),
        {{QStringLiteral(":id"), fieldId}});
}

Choice ApplyFollowingCropChoice(TADOModConnection &c, int fieldId, int which, int cropNumber)
{
    Choice out;
    // The field's farm selects the master row; with none the default Choice comes back.
    const QList<Row> m = readRows(c,
                                  QStringLiteral("SELECT K.Kultur, K.TatsErtrag, K.Ertragsniveau, S.HauptfruchtNummer "
                                                 "FROM Schlag S JOIN S_KulturenNP K ON K.BetriebsNr = S.BetriebsNr "
                                                 "AND K.FA_NR = :nr WHERE S.ID = :id ORDER BY K.ID LIMIT 1"),
                                  {{QStringLiteral(":nr"), cropNumber}, {QStringLiteral(":id"), fieldId}});
    if (m.isEmpty())
        return out;
    const Row &r = m.first();
    const QString n = QString::number(which);
    // A choice that could not be stored (the engine's text was shown) leaves the field as it was.
    if (!c.ExecSQL(
            QStringLiteral("UPDATE Schlag SET Folgefrucht_%1 = :nr, FF%1_Name = :name, FF%1Einzelertrag = :ertrag, "
                           "FF%1Ertragsniveau = :niveau WHERE ID = :id")
                .arg(n),
            {{QStringLiteral(":nr"), cropNumber},
             {QStringLiteral(":name"), r.value(QStringLiteral("Kultur"))},
             {QStringLiteral(":ertrag"), double(roundEven(r.value(QStringLiteral("TatsErtrag"))))},
             {QStringLiteral(":niveau"), r.value(QStringLiteral("Ertragsniveau"))},
             {QStringLiteral(":id"), fieldId}}))
        return out;
    // A master with no yield but a level above 1, e.g. TatsErtrag 0 and Ertragsniveau 2, asks for
    // refocus and skips the measuring-base test.
    if (r.value(QStringLiteral("TatsErtrag")).toDouble() < 1 &&
        r.value(QStringLiteral("Ertragsniveau")).toDouble() > 1) {
        out.refocus = true;
        return out;
    }
    const int main = r.value(QStringLiteral("HauptfruchtNummer")).toInt();
    // A following crop measured on another base than the main crop is removed again, and the
    // message says why.
    if (main > 0 && MeasuringBase(main) != MeasuringBase(cropNumber)) {
        DeleteFollowingCrop(c, fieldId, which);
        out.message = MeasuringBaseMessage();
    }
    return out;
}

bool ApplyCropChoice(TADODataSetMod &field, TADOModConnection &c, int farm, int year, const QString &column,
                     int cropNumber)
{
    SqlStatement stmt(c.handle(), QStringLiteral("SELECT Kultur, TatsErtrag, TatsErtragRG FROM S_KulturenNP WHERE "
                                                 "BetriebsNr = :f AND FA_NR = :nr ORDER BY ID LIMIT 1"));
    stmt.bind({{QStringLiteral(":f"), farm}, {QStringLiteral(":nr"), cropNumber}});
    // No master row answers false before the dataset is put into editing.
    if (!stmt.step())
        return false;
    EnsureEditing(field);
    if (column == QLatin1String("HauptfruchtNummer")) {
        // TatsErtragRG replaces TatsErtrag when the nitrate-area rules apply for the year and
        // BewirtschaftungsAuflagen.
        const bool nitrate = OrdinanceRules::NitrateAreaRulesApply(
            year, field.FieldByName(QStringLiteral("BewirtschaftungsAuflagen"))->AsInteger());
        field.FieldByName(QStringLiteral("HFEinzelertrag"))->setValue(nitrate ? stmt.value(2) : stmt.value(1));
        field.FieldByName(QStringLiteral("HF_Name"))->setValue(stmt.value(0));
    } else if (column == QLatin1String("Vorfrucht")) {
        field.FieldByName(QStringLiteral("VF_Name"))->setValue(stmt.value(0));
        field.FieldByName(QStringLiteral("VFEinzelertrag"))
            ->setValue(stmt.value(1).isNull() ? QVariant() : QVariant(std::nearbyint(stmt.value(1).toDouble())));
    } else {
        // Any other column is taken as a catch-crop number such as "ZFP1_NR", whose first five
        // characters give "ZFP1_" for ZFP1_P2O5 and ZFP1_NAME.
        const QString prefix = column.left(5); // ZFPn_
        field.FieldByName(prefix + QStringLiteral("P2O5"))->setValue(0);
        field.FieldByName(prefix + QStringLiteral("NAME"))->setValue(stmt.value(0));
    }
    return true;
}

void ClearForEuf(TADODataSetMod &field)
{
    // Sets the ten result columns of the dataset to 0 and clears its class; nothing goes through
    // the connection here.
    EnsureEditing(field);
    for (const char *name :
         {"P_DuengeBedarf", "P_DuengeBedarfFachlich", "P2O5_DuengeBedarf", "P2O5_DuengeBedarfFachlich", "P_EGes",
          "P2O5_EGes", "P_AbVorFruchtNP", "P2O5_AbVorFruchtNP", "P_ZuAbBoden", "P2O5_ZuAbBoden"})
        field.FieldByName(QString::fromLatin1(name))->setValue(0);
    field.FieldByName(QStringLiteral("P_GehaltsKlasse"))->Clear();
}

Result Calculate(TADOModConnection &c, int fieldId, bool button)
{
    // Saving the field sets its class; the window saves before it calculates.
    const int classFailures = UpdateContentClass(c, fieldId);
    // The class is stored before command 45 reads it, and unfertilized fields are cleared before
    // the check.
    clearUnfertilized(c);
    const QList<Row> rows =
        readRows(c, QString::fromLatin1(kFieldSelect) + QStringLiteral("ID = :id"), {{QStringLiteral(":id"), fieldId}});
    // An unknown ID answers a default Result.
    if (rows.isEmpty())
        return Result{};
    Result res = check(c, rows.first());
    res.failures += classFailures;
    // Only a Computed check lets group 45 run, for this one row.
    if (res.outcome != Outcome::Computed)
        return res;
    res.failures +=
        RuleCommands::RunCommandGroups(c, {RuleCommands::GroupPhosphate}, RuleCommands::Target::Row(fieldId));
    afterRules(c, fieldId, button, res);
    return res;
}

YearResult CalculateYear(TADOModConnection &c, int farm, int year)
{
    YearResult out;
    // The class updates, checks and group run share one transaction, committed at the end.
    TransactionScope tx(c);
    out.failures = UpdateContentClasses(c, farm, year);
    clearUnfertilized(c);
    const QList<Row> rows = readRows(
        c, QString::fromLatin1(kFieldSelect) + QStringLiteral("BetriebsNr = :f AND Jahr = :j ORDER BY Parzelle"),
        {{QStringLiteral(":f"), farm}, {QStringLiteral(":j"), year}});
    QList<int> stopped;
    QHash<int, Result> results;
    for (const Row &r : rows) {
        const int id = r.value(QStringLiteral("ID")).toInt();
        // Every field is checked before any rule runs, so each stop and its cleared results are in
        // place before the set-aside.
        Result res = check(c, r);
        out.failures += res.failures;
        if (res.outcome != Outcome::Computed)
            stopped << id;
        results.insert(id, res);
    }
    // With no field passing, the group does not run at all.
    if (stopped.size() < rows.size()) {
        // The group runs once over the whole year; the fields that stopped keep what their checks left them.
        RowsSetAside kept(c, QStringLiteral("Schlag"));
        kept.keep(stopped);
        out.failures += RuleCommands::RunCommandGroups(c, {RuleCommands::GroupPhosphate},
                                                       RuleCommands::Target::FarmYear(farm, year));
        kept.restore();
    }
    for (const Row &r : rows) {
        const int id = r.value(QStringLiteral("ID")).toInt();
        const int parzelle = r.value(QStringLiteral("Parzelle")).toInt();
        Result res = results.value(id);
        if (res.outcome != Outcome::Computed) {
            out.stops << FieldStop{id, parzelle, res};
            continue;
        }
        // Passed fields get afterRules with button true, so the high-content note applies to each;
        // only those with warnings are listed.
        afterRules(c, id, true, res);
        ++out.computed;
        if (!res.warnings.isEmpty())
            out.warnings << FieldStop{id, parzelle, res};
    }
    tx.commit();
    return out;
}

} // namespace PhosphateRequirement
