/*
 * Keeps the farm and fertilisation-year records through SQL on one connection. It covers the list
 * queries, row checks before a farm or year is posted, the EU number input rules and derived
 * figures such as farm size and the roughage figures. FarmYear::Append inserts a year. If the year
 * directly follows the farm's latest one, AppendNextYear sets dates from the farm's offset and
 * carries the balance values over, CopyFieldsToNextYear may copy the fields, and ResetYields runs
 * last. The place lookups copy a chosen place or place part into the farm row being edited.
 */
#include "shell/FarmYear.h"

#include "masterdata/FarmMasterData.h"
#include "rules/OrdinanceRules.h"
#include "store/DatabaseError.h"
#include "store/Dialogs.h"
#include "store/TADODataSetMod.h"
#include "store/TADOModConnection.h"
#include "store/TextHelpers.h"

#include <QDate>
#include <cmath>

QString FarmListQuery()
{
    // Farm rows with an ID of 1 or lower are left out of the list.
    return QStringLiteral("select * from Betriebe where ID > 1");
}

QString YearListQuery()
{
    // The year rows of the farm bound to :BNR, ordered by the table's second column.
    return QStringLiteral("select * from Duengejahr where BetriebsNr = :BNR  order by  2");
}

QString MainWindowCaption(bool yearSelected, const QString &farmName, int year)
{
    if (!yearSelected)
        return QStringLiteral("Exportmodul webKALMO");
    return QStringLiteral("Programm Nivaro2026 - Betrieb: ") + farmName + QStringLiteral(" / Jahr: ") +
           QString::number(year);
}

void ApplyYearYields(TADOModConnection &connection, int farm, int year)
{
    // Only years 2018 to 2030 have yield columns here; any other year leaves the table unchanged.
    if (year < 2018 || year > 2030)
        return;
    // Two-digit suffix: 2024 gives "24", so the yields come from TatsErtrag_24.
    const QString yy = QString::number(year % 100).rightJustified(2, QLatin1Char('0'));
    const QString column = QStringLiteral("TatsErtrag_") + yy;
    QString sql;
    // Rows whose year column is null or not above 0 keep their TatsErtrag. Under nitrate-area
    // rules TatsErtragRG is taken from its year column only when that value is above 0; otherwise
    // it keeps its value.
    if (!OrdinanceRules::HasNitrateAreaRules(year))
        sql = QStringLiteral(
                  "UPDATE S_KulturenNP SET TatsErtrag = %1 WHERE BetriebsNr = :f AND %1 IS NOT NULL AND %1 > 0")
                  .arg(column);
    else
        sql = QStringLiteral("UPDATE S_KulturenNP SET TatsErtrag = %1, TatsErtragRG = CASE WHEN %2 > 0 THEN %2 "
                             "ELSE TatsErtragRG END WHERE BetriebsNr = :f AND %1 IS NOT NULL AND %1 > 0")
                  .arg(column, QStringLiteral("TatsErtragRG_") + yy);
    connection.ExecSQLQuiet(sql, {{QStringLiteral(":f"), farm}});
}

bool OwnOrganicFertilizersComplete(TADOModConnection &connection, int farm)
{
    // True when no own fertiliser (IstEigen = 1) of the farm lacks an NH4 value, which includes a
    // farm without any own fertiliser.
    return !connection.RecordExists(QStringLiteral("S_OrgDung"), QString(),
                                    QStringLiteral("BetriebsNr = :f and NH4 is null and IstEigen = 1"),
                                    {{QStringLiteral(":f"), farm}});
}

QString OwnOrganicFertilizersMessage()
{
    return QStringLiteral("Bitte erst in der Vorauswahl ALLE eigenen organischen Dünger mit einem gültigen "
                          "Nverf-Gehalt versehen.\nNicht mehr relevante alte eigene organische Dünger können auch "
                          "gelöscht werden.");
}

bool EuNumberKeyAllowed(QChar c, int currentLength)
{
    // Keys in this list and all Latin letters are refused. A digit is refused once the text holds
    // 12 characters. Any other key passes.
    static const QString refused = QStringLiteral(" !\"$%&()*+,-./:;=?\\^_`§°´ÄÖÜßäöü");
    if (refused.contains(c))
        return false;
    if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')))
        return false;
    if (c.isDigit() && currentLength >= 12)
        return false;
    return true;
}

bool EuNumberValid(const QString &number)
{
    // Only the length is checked, not what the characters are.
    return number.size() == 12;
}

QString EuNumberMessage()
{
    return QStringLiteral("Bitte exakt 12 Stellen eingeben.");
}

RoughageFigures ComputeRoughageFigures(double gl, double af)
{
    const double sum = gl + af;
    // With no area at all the share is 0 and the base figures 1.15 and 15 are returned, so no
    // division by zero happens.
    if (sum == 0)
        return {0.0, 1.15, 15.0};
    // Example: gl 30, af 10 gives a sum of 40 and 1.15 + 0.1 * 0.75 = 1.225, so the result is
    // share 75, factor 1.225 and 22.5 percent.
    const double zuschlag = 1.15 + 0.1 * gl / sum;
    return {100.0 * gl / sum, zuschlag, (zuschlag - 1) * 100};
}

void PrepareFarmRow(TADODataSetMod &farms)
{
    const QString problem = farms.TextValuesProblem(QStringLiteral("Betriebe"));
    // The problem is shown here, and EAbort lets the caller stop before the row is posted.
    if (!problem.isEmpty()) {
        ShowInfo(problem);
        throw EAbort();
    }
    // Every prepared farm row gets Bundesland 12, whatever it held before.
    farms.FieldByName(QStringLiteral("Bundesland"))->setAsInteger(12);
}

void AfterFarmSaved(TADOModConnection &connection, int farm)
{
    // Needs the farm's ID, so it can only run after the row is posted.
    FarmMasterData::SyncFarmMasterData(connection, farm);
}

QString YearAreasProblem(double ackerland, double gruenland, double flaeche170kg)
{
    // Non-finite values are tested first: NaN fails every comparison and would otherwise pass the
    // checks below. Only the first failing check gives its message.
    for (const double area : {ackerland, gruenland, flaeche170kg})
        if (!std::isfinite(area))
            return QStringLiteral("Eine Fläche ist keine gültige Zahl. Bitte korrigieren.");
    if (ackerland < 0 || gruenland < 0 || flaeche170kg < 0)
        return QStringLiteral("Flächen können nicht negativ sein. Bitte korrigieren.");
    if (ackerland > kMaxFarmHectares || gruenland > kMaxFarmHectares || flaeche170kg > kMaxFarmHectares)
        return QStringLiteral("Flächen über %1 ha sind nicht plausibel. Bitte korrigieren.")
            .arg(FormatFixed(0, kMaxFarmHectares));
    return QString();
}

void PrepareYearRow(TADODataSetMod &years)
{
    const QString problem = YearAreasProblem(years.FieldByName(QStringLiteral("Ackerland"))->AsFloat(),
                                             years.FieldByName(QStringLiteral("Gruenland"))->AsFloat(),
                                             years.FieldByName(QStringLiteral("Flaeche170kg"))->AsFloat());
    if (!problem.isEmpty()) {
        ShowInfo(problem);
        throw EAbort();
    }
    const double size = years.FieldByName(QStringLiteral("Ackerland"))->AsFloat() +
                        years.FieldByName(QStringLiteral("Gruenland"))->AsFloat();
    // Farm size is derived on every save: Ackerland 40 and Gruenland 20 give 60.
    years.FieldByName(QStringLiteral("Betriebsgroesse"))->setAsFloat(size);
    // This is only a notice and the row is still saved. With a size of 60, a value of 60.05 passes
    // silently and 60.2 shows the message.
    if (years.FieldByName(QStringLiteral("Flaeche170kg"))->AsFloat() > size + 0.1)
        ShowInfo(QStringLiteral(
            "Die Fläche zur Berechnung der 170-kg-Grenze kann nicht größer sein als die Betriebsgröße."));
}

bool YearAreasMissing(const TADODataSetMod &years)
{
    // A closed or empty set counts as missing, as does a null in any of the three area columns.
    if (!years.Active() || years.IsEmpty())
        return true;
    for (const char *f : {"Ackerland", "Gruenland", "Flaeche170kg"})
        if (years.FieldByName(QString::fromLatin1(f))->IsNull())
            return true;
    return false;
}

QString AreasMessage()
{
    return QStringLiteral("Bitte tragen Sie jetzt die Flächen für Ackerland, Grünland und die 170-kg-Grenze ein.");
}

void CopyChoices(TADOModConnection &c, int from, int to)
{
    const SqlParams p{{QStringLiteral(":q"), from}, {QStringLiteral(":z"), to}};
    // Each crop of farm `to` whose FA_NR is chosen in farm `from` becomes chosen and takes the
    // yield of the first such row in `from`. Rows not chosen in `from` keep their Auswahl: nothing
    // is deselected.
    c.ExecSQLQuiet(
        QStringLiteral(
            "UPDATE S_KulturenNP SET Auswahl = 1, TatsErtrag = (SELECT Q.TatsErtrag FROM S_KulturenNP Q WHERE "
            "Q.BetriebsNr = :q AND Q.FA_NR = S_KulturenNP.FA_NR AND Q.Auswahl <> 0 LIMIT 1) WHERE BetriebsNr = :z "
            "AND EXISTS (SELECT 1 FROM S_KulturenNP Q WHERE Q.BetriebsNr = :q AND Q.FA_NR = S_KulturenNP.FA_NR "
            "AND Q.Auswahl <> 0)"),
        p);
    // The same choice transfer, matched by each table's own key but without yields, for organic
    // fertilisers, mineral fertilisers and animals.
    for (const auto &[table, key] : std::vector<std::pair<const char *, const char *>>{
             {"S_OrgDung", "OrgDngNummer"}, {"S_MinDung", "DuengeMittelNr"}, {"S_Tiere", "TA_NR"}})
        c.ExecSQLQuiet(
            QStringLiteral("UPDATE %1 SET Auswahl = 1 WHERE BetriebsNr = :z AND EXISTS (SELECT 1 FROM %1 Q WHERE "
                           "Q.BetriebsNr = :q AND Q.%2 = %1.%2 AND Q.Auswahl <> 0)")
                .arg(QString::fromLatin1(table), QString::fromLatin1(key)),
            p);
}

// Tierauswahl is 3 and the farm size 0. No begin or end date is set; those are filled only by
// AppendNextYear.
void AppendYear(TADOModConnection &c, int farm, int year)
{
    // The areas stay empty until the user enters them (the area check asks for them).
    c.Execute(QStringLiteral(
                  "INSERT INTO DuengeJahr (BetriebsNr, Duengejahr, Tierauswahl, Betriebsgroesse, Ackerland, Gruenland, "
                  "Flaeche170kg) VALUES (:f, :j, 3, 0, NULL, NULL, NULL)"),
              {{QStringLiteral(":f"), farm}, {QStringLiteral(":j"), year}});
}

int AppendNextYear(TADOModConnection &c, int farm, int last, int offset)
{
    const int year = last + 1;
    // The year is shifted by the farm's day offset, and it ends the day before the next year
    // begins. Offset 0 for 2024 gives 2024-01-01 to 2024-12-31. Offset 31 gives 2024-02-01 to
    // 2025-01-31.
    const QDate begin = QDate(year, 1, 1).addDays(offset);
    const QDate end = QDate(year + 1, 1, 1).addDays(offset - 1);
    c.Execute(
        QStringLiteral(
            "INSERT INTO DuengeJahr (BetriebsNr, Duengejahr, BeginDuengejahr, EndeDuengejahr, Tierauswahl, "
            "Betriebsgroesse, Ackerland, Gruenland, Flaeche170kg) VALUES (:f, :j, :b, :e, 3, 0, NULL, NULL, NULL)"),
        {{QStringLiteral(":f"), farm},
         {QStringLiteral(":j"), year},
         {QStringLiteral(":b"), QDateTime(begin, QTime(0, 0))},
         {QStringLiteral(":e"), QDateTime(end, QTime(0, 0))}});
    // Carry-over of the balance values from the year before.
    QStringList sets{QStringLiteral("N_VJ_1 = L.N_AJ"),   QStringLiteral("N_VJ_2 = L.N_VJ_1"),
                     QStringLiteral("P_VJ_1 = L.P_AJ"),   QStringLiteral("K_VJ_1 = L.K_AJ"),
                     QStringLiteral("N_DEPO = L.N_DEPO"), QStringLiteral("BILANZ_BASIS = L.BILANZ_BASIS")};
    // P and K history moves back one year: P_VJ_2..5 take the last year's P_VJ_1..4, so the last
    // year's oldest value falls away.
    for (int i = 2; i <= 5; ++i)
        sets << QStringLiteral("P_VJ_%1 = L.P_VJ_%2").arg(i).arg(i - 1)
             << QStringLiteral("K_VJ_%1 = L.K_VJ_%2").arg(i).arg(i - 1);
    QStringList assignments;
    for (const QString &s : sets) {
        // The target is the text before the first space and the source is the text after "L.". For
        // example, "P_VJ_3 = L.P_VJ_2" becomes "P_VJ_3 = (SELECT L.P_VJ_2 FROM DuengeJahr L WHERE
        // ...)".
        const QString target = s.section(QLatin1Char(' '), 0, 0);
        const QString source = s.section(QStringLiteral("L."), 1);
        assignments << QStringLiteral(
                           "%1 = (SELECT L.%2 FROM DuengeJahr L WHERE L.BetriebsNr = :f AND L.Duengejahr = :l)")
                           .arg(target, source);
    }
    // Every subquery reads the row of year `last`; the new row is found by :j.
    c.ExecSQLQuiet(QStringLiteral("UPDATE DuengeJahr SET %1 WHERE BetriebsNr = :f AND Duengejahr = :j")
                       .arg(assignments.join(QStringLiteral(", "))),
                   {{QStringLiteral(":f"), farm}, {QStringLiteral(":l"), last}, {QStringLiteral(":j"), year}});
    return year;
}

namespace FarmYear {
int NewFarm(TADOModConnection &c, const QString &name)
{
    TADODataSetMod farms(&c);
    // The query returns no rows and only provides the columns for the row to append.
    farms.OpenSQL(QStringLiteral("SELECT * FROM Betriebe WHERE 1 = 0"));
    farms.Append();
    farms.FieldByName(QStringLiteral("Betriebsname"))->setValue(name);
    try {
        PrepareFarmRow(farms);
    } catch (const EAbort &) {
        // The refusal was already shown by PrepareFarmRow; 0 tells the caller that no farm was
        // created.
        return 0;
    }
    farms.Post();
    // The ID is read after Post, since the database assigns it on insert.
    const int farm = farms.FieldByName(QStringLiteral("ID"))->AsInteger();
    AfterFarmSaved(c, farm);
    return farm;
}

AppendResult Append(TADOModConnection &c, int farm, int year, const AppendOptions &options)
{
    AppendResult result;
    const SqlParams fy{{QStringLiteral(":f"), farm}, {QStringLiteral(":j"), year}};
    // A year that already exists is reported without any insert.
    if (c.RecordExists(QStringLiteral("DuengeJahr"), QString(), QStringLiteral("BetriebsNr = :f and Duengejahr = :j"),
                       fy)) {
        result.problem = QStringLiteral("Das Jahr %1 ist für diesen Betrieb bereits angelegt.").arg(year);
        return result;
    }
    const QVariant last =
        c.ScalarValue(QStringLiteral("SELECT max(Duengejahr) FROM DuengeJahr WHERE BetriebsNr = :f"), fy);
    // Only the year right after the farm's latest gets dates and carried-over balances. A gap, an
    // earlier year or a farm with no year yet gets a plain row from AppendYear.
    result.followsLast = !last.isNull() && last.isValid() && last.toInt() + 1 == year;
    try {
        if (result.followsLast) {
            const int offset =
                c.ScalarValue(QStringLiteral("SELECT IFNULL(DuengejahrOffset, 0) FROM Betriebe WHERE ID = :f"), fy)
                    .toInt();
            AppendNextYear(c, farm, last.toInt(), offset);
            // The copyFields callback is asked only for a following year; when it is absent, no
            // fields are copied.
            if (options.copyFields && options.copyFields())
                result.fieldsCopied = CopyFieldsToNextYear(c, farm, last.toInt());
        } else {
            AppendYear(c, farm, year);
        }
    } catch (const EDatabaseError &e) {
        // The error text goes to the caller with ok left false, and neither the appended callback
        // nor the yield reset runs.
        result.problem = e.message();
        return result;
    }
    if (options.appended)
        options.appended();
    if (result.followsLast)
        ResetYields(c, farm);
    result.ok = true;
    return result;
}

SaveResult SaveYear(TADOModConnection &c, int farm, int year, const YearInputs &inputs)
{
    SaveResult result;
    TADODataSetMod years(&c);
    // No year row means nothing is saved and every result flag stays false.
    years.OpenSQL(
        QStringLiteral("SELECT * FROM DuengeJahr WHERE BetriebsNr = %1 AND Duengejahr = %2").arg(farm).arg(year));
    if (years.IsEmpty())
        return result;
    years.Edit();
    auto set = [&](const char *column, const std::optional<double> &v) {
        // An unset input leaves its column as it is.
        if (v)
            years.FieldByName(QString::fromLatin1(column))->setAsFloat(*v);
    };
    set("Ackerland", inputs.ackerland);
    set("Gruenland", inputs.gruenland);
    set("Flaeche170kg", inputs.flaeche170kg);
    if (inputs.oeko)
        years.FieldByName(QStringLiteral("IsOeko"))->setAsBoolean(*inputs.oeko);
    try {
        PrepareYearRow(years);
    } catch (const EAbort &) {
        // A refused row is cancelled, so nothing of the edit stays in the set.
        years.Cancel();
        return result;
    }
    years.Post();
    result.saved = true;
    // This is checked on the posted row, so areas left empty ask the user for them after the save.
    result.areasMissing = YearAreasMissing(years);
    if (result.areasMissing)
        ShowInfo(AreasMessage());
    return result;
}
} // namespace FarmYear

bool CopyFieldsToNextYear(TADOModConnection &c, int farm, int from)
{
    static const char *const same =
        "BetriebsNr, Parzelle, Feldblock, SchlagNr, SchlagName, Groesse, BewirtschaftungsAuflagen, Phosphatgebiet, "
        "SonstigDuengebeschraenkung, Stickstoffnachlieferung, HumusGroesserVier, GL_Bodenart, P_Gehalt, P2O5_Gehalt, "
        "P_AnalyseDatum, P_Methode, P_GehaltsKlasse, P2O5_ZuAbBoden, KeineDuengung, P2O5_MGes, P_ZuAbBoden, OEKO, BG, "
        "BGText, "
        "PhGroesserSieben, SteingehaltKrume, Durchwurzelungstiefe, BKR, AZ, FA, MDAE3, GL_BG, Bundesland, "
        "Teilflaechen, "
        "NutzungsForm";
    try {
        // Copies the field rows of year `from` into `from + 1` with the listed columns unchanged.
        // The old year's main crop, its name and its yield become the new year's previous crop.
        c.Execute(
            QStringLiteral("INSERT INTO Schlag (%1, Jahr, Vorfrucht, VF_Name, VorfruchtErtrag) SELECT %1, :j, "
                           "HauptfruchtNummer, HF_Name, HFEinzelertrag FROM Schlag WHERE BetriebsNr = :f AND Jahr = :l")
                .arg(QString::fromLatin1(same)),
            {{QStringLiteral(":f"), farm}, {QStringLiteral(":l"), from}, {QStringLiteral(":j"), from + 1}});
        return true;
    } catch (const EDatabaseError &e) {
        // The error is shown here and the caller gets only false.
        ShowInfo(QStringLiteral(" Fehler beim Schläge ins neue Jahr kopieren : ") + e.message());
        return false;
    }
}

bool ResetYields(TADOModConnection &c, int farm)
{
    try {
        // Sets every crop yield of the farm to 0, with no year restriction.
        c.Execute(QStringLiteral("update  S_KulturenNP set  TatsErtrag = 0 where  BetriebsNr = :f"),
                  {{QStringLiteral(":f"), farm}});
        return true;
    } catch (const EDatabaseError &e) {
        ShowInfo(QStringLiteral(" Fehler beim Nullsetzen der Erträge : ") + e.message());
        return false;
    }
}

QString PlaceListQuery()
{
    // Places of the state bound to :BLCODE, with names trimmed and duplicates removed, ordered by
    // the trimmed name under the DE collation.
    return QStringLiteral(
        "select distinct BLCODE, OrtsNr, Trim( ORT ) as Ort, Trim( Kreis ) as Kreis, KreisNr from S_Orte "
        "where BLCODE = :BLCODE order by Trim( Ort ) collate DE");
}

QString PlacePartListQuery()
{
    return QStringLiteral(
        "select BLCODE, OrtsNr, OrtsteilNr, Ort, Trim(  ORTSTEIL ) as ORTSTEIL, BKR, PLZ, Trim( Kreis ) as "
        "Kreis, KreisNr from S_Orte where BLCODE = :BLCODE order by ORTSTEIL collate DE");
}

void CopyPlace(TADODataSetMod &farms, const TADODataSetMod &places)
{
    // With no place selected the farm row is left untouched.
    if (!places.Active() || places.IsEmpty())
        return;
    // A new farm stays in insert state: it is saved when the user leaves the panel, not by a lookup.
    EditIfBrowsing(farms);
    // Only name, number and district of the place are copied; the place part lookup fills the
    // rest.
    farms.FieldByName(QStringLiteral("SitzOrt"))->setValue(places.FieldByName(QStringLiteral("Ort"))->Value());
    farms.FieldByName(QStringLiteral("SitzOrtNr"))->setValue(places.FieldByName(QStringLiteral("OrtsNr"))->Value());
    farms.FieldByName(QStringLiteral("Kreis"))->setValue(places.FieldByName(QStringLiteral("Kreis"))->Value());
}

void CopyPlacePart(TADODataSetMod &farms, const TADODataSetMod &parts)
{
    // With no place part selected the farm row is left untouched.
    if (!parts.Active() || parts.IsEmpty())
        return;
    // A new farm stays in insert state: it is saved when the user leaves the panel, not by a lookup.
    EditIfBrowsing(farms);
    const std::pair<const char *, const char *> copies[] = {{"SitzOrtsTeilNr", "OrtsteilNr"},
                                                            {"SitzOrtsTeil", "ORTSTEIL"},
                                                            {"SitzPLZ", "PLZ"},
                                                            {"BKR", "BKR"},
                                                            {"Kreis", "Kreis"},
                                                            {"KreisNr", "KreisNr"}};
    for (const auto &[to, from] : copies) {
        const QVariant v = parts.FieldByName(QString::fromLatin1(from))->Value();
        // A soil-climate area of 0 in the list means "not known": it keeps the one the user entered.
        if (qstrcmp(to, "BKR") == 0 && v.toInt() <= 0 && farms.FieldByName(QStringLiteral("BKR"))->AsInteger() > 0)
            continue;
        farms.FieldByName(QString::fromLatin1(to))->setValue(v);
    }
}
