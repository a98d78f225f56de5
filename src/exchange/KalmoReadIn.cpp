/*
 * Reads one farm's year from Anbau, Schlag and Dung into the four Kalmo working tables, and in
 * ExportAll checks them and writes the webKALMO files. Each Read function drops and recreates a
 * temporary table and fills it with one INSERT…SELECT of source columns and fixed starting values.
 * A series of UPDATEs then looks up webKALMO codes, dates, yields and master values, and
 * replaceRows swaps the farm's rows of the year in the working table for the temporary rows. Every
 * step goes through run, which shows a failure and carries on, so later steps work on whatever the
 * earlier ones left. The Set functions fill empty columns of one working row from a remembered row
 * of the same farm.
 */
#include "exchange/KalmoReadIn.h"

#include "exchange/ExportChecks.h"
#include "exchange/KalmoFiles.h"
#include "rules/OrdinanceRules.h"
#include "setup/DatabaseSetup.h"
#include "store/DatabaseError.h"
#include "store/Dialogs.h"
#include "store/Schema.h"
#include "store/TADOModConnection.h"

#include <QStringList>

namespace KalmoReadIn {

namespace {

// One step of a read-in: its failure is shown and the next step still runs.
void run(TADOModConnection &c, const QString &sql, const char *message)
{
    // The messages are converted from UTF-8 because some contain umlauts. The call returns
    // normally either way, so callers cannot tell whether the step failed.
    if (!c.ExecSQLQuiet(sql))
        ShowInfo(QString::fromUtf8(message));
}

// Two forms exist. With asText the result is a quoted 'DD.MM.YYYY' text, the form the fertilizer
// tables use. Otherwise it is a quoted 'YYYY-MM-DD 00:00:00' timestamp. Every part is zero-padded,
// so month 3 becomes "03".
QString dateLiteral(int year, int month, int day, bool asText)
{
    if (asText)
        return QStringLiteral("'%1.%2.%3'")
            .arg(day, 2, 10, QLatin1Char('0'))
            .arg(month, 2, 10, QLatin1Char('0'))
            .arg(year, 4, 10, QLatin1Char('0'));
    return QStringLiteral("'%1-%2-%3 00:00:00'")
        .arg(year, 4, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(day, 2, 10, QLatin1Char('0'));
}

// Planting date of the main crop from its rule; any other rule gives no date.
QString mainCropDate(const QString &rule, int year, bool asText = false)
{
    // The rule text is compared after upper() and trim(), so " 01.09. vj" matches '01.09. VJ' and
    // gives the first of September of the previous year. An unknown rule or a NULL rule gives
    // NULL.
    return QStringLiteral("CASE upper(trim(%1)) WHEN '01.01.' THEN %2 WHEN '01.03.' THEN %3 WHEN '01.09.' THEN %4 "
                          "WHEN '01.09. VJ' THEN %5 ELSE NULL END")
        .arg(rule, dateLiteral(year, 1, 1, asText), dateLiteral(year, 3, 1, asText), dateLiteral(year, 9, 1, asText),
             dateLiteral(year - 1, 9, 1, asText));
}

// All four cases lie one or two years back and always use the timestamp form.
QString previousCropDate(const QString &rule, int year)
{
    return QStringLiteral(
               "CASE upper(trim(%1)) WHEN '01.01. VJ' THEN %2 WHEN '01.03. VJ' THEN %3 WHEN '01.09. VJ' THEN %4 "
               "WHEN '01.09. VVJ' THEN %5 ELSE NULL END")
        .arg(rule, dateLiteral(year - 1, 1, 1, false), dateLiteral(year - 1, 3, 1, false),
             dateLiteral(year - 1, 9, 1, false), dateLiteral(year - 2, 9, 1, false));
}

// Returns a correlated subquery on the crop catalogue. key is SQL text, either a bare column of
// the updated table or a qualified one. LIMIT 1 means that when FA_NR appears more than once,
// whichever row comes first is used.
QString crop(const char *column, const QString &key)
{
    return QStringLiteral("(SELECT K.%1 FROM AlleKalmoKulturen K WHERE K.FA_NR = %2 LIMIT 1)")
        .arg(QString::fromLatin1(column), key);
}

// Used as the WHERE of the lookup updates, so a row whose crop is not in the catalogue keeps its
// value instead of being set to NULL by the subquery.
QString hasCrop(const QString &key)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM AlleKalmoKulturen K WHERE K.FA_NR = %1)").arg(key);
}

// Crop numbers in kCatchCropsA get the code '2000', and those in kCatchCropsB get '2002'. Both
// lists are also used as the filter, so other crops are untouched.
const char *const kCatchCropsA = "6, 7, 8, 13";
const char *const kCatchCropsB = "9, 10, 11, 12";

// IFNULL makes a missing farm row or a missing number give an empty text rather than NULL.
QString euNumberOf(int farm)
{
    return QStringLiteral("IFNULL((SELECT EU_NUMMER FROM Betriebe WHERE ID = %1), '')").arg(farm);
}

// Counter columns are left out, so the rows copied from the temporary table do not take over its
// IDs. A table unknown to Schema gives an empty list.
QStringList columnsWithoutId(const QString &table)
{
    QStringList out;
    if (const TableDef *t = Schema::FindTable(table))
        for (const ColumnDef &c : t->columns)
            if (c.type != ColType::Counter)
                out << c.name;
    return out;
}

// Replaces the farm's rows of the year in the working table with the rows of its temporary table.
void replaceRows(TADOModConnection &c, const QString &table, int farm, int year, const char *deleteMessage,
                 const char *copyMessage)
{
    // Only the farm's rows of this year are deleted. The copy takes every temporary row; freshTemp
    // and the single INSERT leave only this farm and year there. Both steps report their failures
    // separately, and the copy runs even if the delete failed.
    run(c, QStringLiteral("DELETE FROM %1 WHERE IDX = %2 AND Erntejahr = %3").arg(table).arg(farm).arg(year),
        deleteMessage);
    const QString cols = columnsWithoutId(table).join(QStringLiteral(", "));
    // ORDER BY ID keeps the order of the temporary rows, which the read-in INSERT chose, such as
    // field number and then crop number.
    run(c, QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %1Temp ORDER BY ID").arg(table, cols), copyMessage);
}

void freshTemp(TADOModConnection &c, const QString &table)
{
    // Dropping and recreating clears rows from an earlier read-in or another farm and gives the
    // table its current schema.
    Schema::DropTable(c, table);
    Schema::CreateTable(c, table);
}

// "setzen": each column to set of the current row that is empty takes the remembered row's value.
void setFrom(TADOModConnection &c, const char *table, int current, int remembered, const char *message)
{
    // Copying a row onto itself would change nothing, so the update is skipped.
    if (current == remembered)
        return;
    QStringList sets;
    for (const QString &col : ColumnsToSet(QString::fromLatin1(table)))
        sets << QStringLiteral(
                    "%1 = CASE WHEN %1 IS NULL OR %1 = '' THEN (SELECT R.%1 FROM %2 R WHERE R.ID = %3) ELSE %1 END")
                    .arg(col, QString::fromLatin1(table))
                    .arg(remembered);
    // The IDX condition matches only when both rows belong to the same farm, so a remembered row
    // of another farm changes nothing.
    run(c,
        QStringLiteral("UPDATE %1 SET %2 WHERE ID = %3 AND IDX = (SELECT R.IDX FROM %1 R WHERE R.ID = %4)")
            .arg(QString::fromLatin1(table), sets.join(QStringLiteral(", ")))
            .arg(current)
            .arg(remembered),
        message);
}

} // namespace

// The first problem found is returned, and an empty text means the export may open. Anbau rows
// fail the check when they have no main crop number (NULL or 0), or a main crop number above 100
// without a previous crop.
QString OpeningProblem(TADOModConnection &c, int farm, int year)
{
    if (QString problem = ExportChecks::OwnOrganicFertilizerProblem(c, farm); !problem.isEmpty())
        return problem;
    if (c.RecordExists(QStringLiteral("Anbau"), QString(),
                       QStringLiteral("BetriebsNr = %1 AND Jahr = %2 AND (IFNULL(HauptfruchtNummer, 0) = 0 OR "
                                      "(HauptfruchtNummer > 100 AND IFNULL(Vorfrucht, 0) = 0))")
                           .arg(farm)
                           .arg(year)))
        return QStringLiteral("Bitte erst in im Anbau überall eine gültige Vor- und Hauptfrucht auswählen");
    return ExportChecks::FarmYearProblem(c, farm, year);
}

void PrepareTables(TADOModConnection &c)
{
    DatabaseSetup::InstallKalmoTables(c);
}

// Sets fixed webKALMO codes and names for two pairs of crop numbers. Running it again changes
// nothing further, and each update reports its own failure.
void SetFallowCodes(TADOModConnection &c)
{
    run(c,
        QStringLiteral(
            "UPDATE AlleKalmoKulturen SET Code_in_webKALMO = '9992', Bennung_in_webKALMO = 'Brache einjährig mit "
            "Leguminosen' WHERE FA_NR IN (394101, 392201)"),
        "Fehler bei KalmoBrache setzen");
    run(c,
        QStringLiteral(
            "UPDATE AlleKalmoKulturen SET Code_in_webKALMO = '9991', Bennung_in_webKALMO = 'Brache einjährig ohne "
            "Leguminosen' WHERE FA_NR IN (395101, 393201)"),
        "Fehler bei KalmoBrache setzen");
}

void ReadAnbau(TADOModConnection &c, int farm, int year)
{
    const QString t = QStringLiteral("KalmoAnbauTemp");
    // Before the lookups, so that a fallow main crop gets its code from the first read-in on.
    SetFallowCodes(c);
    freshTemp(c, t);
    // IDX holds the farm ID and Betriebsnr the EU number. Bodenart is the field's BG plus 10, with
    // NULL counted as 0. Nitratgebiet is 'j' or 'n' by the ordinance rule on the field's
    // conditions. A FruchtNr above 1 marks a second crop. ZwischenfruchtAbgefroren is '-1' for
    // main crops 6 and 9, '0' for other numbers below 100, and empty otherwise.
    run(c,
        QStringLiteral(
            "INSERT INTO KalmoAnbauTemp (IDX, Kultur, VorfruchtText, Betriebsnr, Feldstuecknr, SchlagNr, SchlagName, "
            "Erntejahr, "
            "Flaeche, Feldblock, Ackerzahl, Bodenart, Entstehung, durchwurzelbareBodentiefe, HoeheUeberNN, "
            "Steinigkeit, "
            "Wasserschutzgebiet, BodenKlimaRaum, Humuseinstufung, VF_NR, HF_NR, Vorfrucht, Fruchtart, BracheVF, "
            "Vorfruchtertrag, "
            "VorfruchtNebenprodukt, DatumAnbauVorfrucht, DatumAnbauFrucht, Vegetationsbeginn, ErwartungsertragFM, "
            "ErwartungsertragTM, Rohproteingehalt, AnzahlSchnitte, Weideanteil, AnteilLeguminosen, FolieOderVlies, "
            "ZuschlagFolie, "
            "Verwendung, Beregnung, StabilisierteNDuenger, ArtBestellung, BBCH, Pflanzendichte, "
            "ErheblicheBlattverluste, "
            "Sprossfrischmasse, Nitratgebiet, IstDieKulturEineZweitfrucht, EinsatzStabiDuenger, FruchtNebenprodukt, "
            "ZwischenfruchtAbgefroren, HumusGroesserVier, GL_Bodenart, FruchtNr, AlGlSonst, KulturNivaro) "
            "SELECT %1, A.Kultur, A.VorfruchtText, %4, A.Parzelle, S.SchlagNr, S.SchlagName, %2, S.Groesse, "
            "S.Feldblock, S.AZ, "
            "IFNULL(S.BG, 0) + 10, 1, S.Durchwurzelungstiefe, 0, S.SteingehaltKrume, 'n', S.BKR, 1, A.Vorfrucht, "
            "A.HauptfruchtNummer, '', '', 'n', 0, 1, '2020-01-01 00:00:00', '2020-01-01 00:00:00', '2020-01-01 "
            "00:00:00', "
            "CASE WHEN A.KulturGruppe IN (1, 3) THEN A.TatsErtrag END, CASE WHEN A.KulturGruppe = 2 THEN A.TatsErtrag "
            "END, "
            "CASE WHEN A.KulturGruppe = 2 THEN A.TatsRohprotein END, 1, 0, A.Leguminosenanteil, 'n', "
            "CASE WHEN A.KulturGruppe = 3 THEN A.ZuschlagFolie ELSE 0 END, 1, 0, 'n', '', 0, 0, 'n', 1.5, "
            "CASE WHEN %3 THEN 'j' ELSE 'n' END, CASE WHEN A.FruchtNr > 1 THEN 'j' ELSE "
            "'n' END, "
            "'n', 1, CASE WHEN A.HauptfruchtNummer IN (6, 9) THEN '-1' WHEN A.HauptfruchtNummer < 100 THEN '0' ELSE '' "
            "END, "
            "A.HumusGroesserVier, A.GL_Bodenart, A.FruchtNr, S.AlGlSonst, A.Kultur "
            "FROM Anbau A JOIN Schlag S ON S.BetriebsNr = A.BetriebsNr AND S.Jahr = A.Jahr AND S.Parzelle = A.Parzelle "
            "WHERE A.BetriebsNr = %1 AND A.Jahr = %2 ORDER BY S.SchlagNr, A.Parzelle, A.FruchtNr, A.ID")
            .arg(farm)
            .arg(year)
            .arg(OrdinanceRules::SqlIsNitrateArea(QStringLiteral("S.BewirtschaftungsAuflagen")))
            .arg(euNumberOf(farm)),
        "Fehler beim Einlesen Anbau");
    // A zero legume share becomes NULL, so the file gets an empty field instead of 0.
    run(c, QStringLiteral("UPDATE KalmoAnbauTemp SET AnteilLeguminosen = NULL WHERE AnteilLeguminosen = 0"),
        "Fehler beim Nullsetzen 1");
    // Clears many of the values the INSERT just set, the yield CASEs included. Only the columns
    // set again by the lookups below get a value back; the rest stay NULL until they are edited or
    // set from a remembered row.
    run(c,
        QStringLiteral(
            "UPDATE KalmoAnbauTemp SET Wasserschutzgebiet = NULL, Humuseinstufung = NULL, DatumAnbauVorfrucht = NULL, "
            "Vorfrucht = NULL, BracheVF = NULL, Vorfruchtertrag = NULL, VorfruchtNebenprodukt = NULL, "
            "DatumAnbauFrucht = NULL, Fruchtart = NULL, AnzahlSchnitte = NULL, Weideanteil = NULL, "
            "FolieOderVlies = NULL, Verwendung = NULL, Beregnung = NULL, StabilisierteNDuenger = NULL, "
            "ArtBestellung = NULL, BBCH = NULL, Pflanzendichte = NULL, Vegetationsbeginn = NULL, "
            "ErheblicheBlattverluste = NULL, Sprossfrischmasse = NULL, EinsatzStabiDuenger = NULL, "
            "FruchtNebenprodukt = NULL, HoeheUeberNN = NULL, ErwartungsertragFM = NULL, ErwartungsertragTM = NULL"),
        "Fehler beim Nullsetzen 1");
    // Previous crop code and planting date come from the catalogue by VF_NR. Crops not found there
    // keep the NULLs from the step before.
    run(c,
        QStringLiteral("UPDATE KalmoAnbauTemp SET Vorfrucht = %1, DatumAnbauVorfrucht = %2 WHERE %3")
            .arg(crop("Code_in_webKALMO", QStringLiteral("VF_NR")),
                 previousCropDate(crop("Datum_Anbau_als_Vorfrucht", QStringLiteral("VF_NR")), year),
                 hasCrop(QStringLiteral("VF_NR"))),
        "Fehler beim Vorfrucht");
    // Main crop code, number of cuts, grazing share and planting date come from the catalogue by
    // HF_NR.
    run(c,
        QStringLiteral("UPDATE KalmoAnbauTemp SET Fruchtart = %1, AnzahlSchnitte = %2, Weideanteil = %3, "
                       "DatumAnbauFrucht = %4 WHERE %5")
            .arg(crop("Code_in_webKALMO", QStringLiteral("HF_NR")), crop("Anzahl_Schnitte", QStringLiteral("HF_NR")),
                 crop("Weideanteil_", QStringLiteral("HF_NR")),
                 mainCropDate(crop("Datum_Anbau_als_Hauptfrucht", QStringLiteral("HF_NR")), year),
                 hasCrop(QStringLiteral("HF_NR"))),
        "Fehler beim Fruchtart...");
    // These catch crop updates run after the catalogue lookups, so their codes and their date, the
    // first of September of the previous year, override whatever the catalogue gave.
    const QString autumn = dateLiteral(year - 1, 9, 1, false);
    run(c,
        QStringLiteral("UPDATE KalmoAnbauTemp SET Vorfrucht = CASE WHEN VF_NR IN (%1) THEN '2000' ELSE '2002' END, "
                       "DatumAnbauVorfrucht = %3 WHERE VF_NR IN (%1) OR VF_NR IN (%2)")
            .arg(QString::fromLatin1(kCatchCropsA), QString::fromLatin1(kCatchCropsB), autumn),
        "Fehler beim Zwischenfrucht VF setzen");
    run(c,
        QStringLiteral("UPDATE KalmoAnbauTemp SET Fruchtart = CASE WHEN HF_NR IN (%1) THEN '2000' ELSE '2002' END, "
                       "DatumAnbauFrucht = %3 WHERE HF_NR IN (%1) OR HF_NR IN (%2)")
            .arg(QString::fromLatin1(kCatchCropsA), QString::fromLatin1(kCatchCropsB), autumn),
        "Fehler beim Zwischenfrucht HF setzen");
    // Template for the farm's crop master: %1 takes the farm and %2 the crop number column of the
    // temporary table.
    const QString master =
        QStringLiteral("FROM S_KulturenNP K WHERE K.BetriebsNr = %1 AND K.FA_NR = KalmoAnbauTemp.%2");
    // A fresh-matter yield is only set for crops whose group is not 320; a NULL group counts as
    // not 320. The dry-matter update below handles group 320, so each crop gets at most one of the
    // two yields.
    run(c,
        QStringLiteral(
            "UPDATE KalmoAnbauTemp SET ErwartungsertragFM = (SELECT K.TatsErtrag %1 LIMIT 1) WHERE EXISTS (SELECT 1 %1 "
            "AND IFNULL(K.FRU_ARTGRNR, 0) <> 320)")
            .arg(master.arg(farm).arg(QStringLiteral("HF_NR"))),
        "Fehler beim ErwartungsertragFM");
    run(c,
        QStringLiteral(
            "UPDATE KalmoAnbauTemp SET ErwartungsertragTM = (SELECT K.TatsErtrag %1 LIMIT 1) WHERE EXISTS (SELECT 1 %1 "
            "AND K.FRU_ARTGRNR = 320)")
            .arg(master.arg(farm).arg(QStringLiteral("HF_NR"))),
        "Fehler beim ErwartungsertragTM");
    // The previous crop yield is rounded and stored as an integer.
    run(c,
        QStringLiteral("UPDATE KalmoAnbauTemp SET Vorfruchtertrag = (SELECT CAST(round(K.TatsErtrag) AS INTEGER) %1 "
                       "LIMIT 1) WHERE EXISTS (SELECT 1 %1)")
            .arg(master.arg(farm).arg(QStringLiteral("VF_NR"))),
        "Fehler beim Vorfruchtertrag");
    // When AlGlSonst is not 2 (NULL counts as not 2), a nonzero HumusGroesserVier gives 3 and
    // anything else gives 1; a NULL flag also ends in 1, because NULL <> 0 is not true. When
    // AlGlSonst is 2, GL_Bodenart maps 1 to 3, 2 to 4, 3 to 5, 4 to 6, 5 to 7 and 6 to 3, and any
    // other value gives NULL. Example: AlGlSonst 2 and GL_Bodenart 4 give 6.
    run(c,
        QStringLiteral(
            "UPDATE KalmoAnbauTemp SET Humuseinstufung = CASE WHEN IFNULL(AlGlSonst, 0) <> 2 THEN "
            "(CASE WHEN HumusGroesserVier <> 0 THEN 3 ELSE 1 END) ELSE (CASE GL_Bodenart WHEN 1 THEN 3 WHEN 2 THEN 4 "
            "WHEN 3 THEN 5 WHEN 4 THEN 6 WHEN 5 THEN 7 WHEN 6 THEN 3 ELSE NULL END) END"),
        "Fehler beim Humusgehalt");
    // Reads one column of the FruchtNr 1 row of the same farm, year and field number.
    const QString first =
        QStringLiteral("(SELECT F.%1 FROM KalmoAnbauTemp F WHERE F.IDX = KalmoAnbauTemp.IDX AND F.Erntejahr = "
                       "KalmoAnbauTemp.Erntejahr AND F.SchlagNr = KalmoAnbauTemp.SchlagNr AND F.FruchtNr = 1 LIMIT 1)");
    QStringList sets;
    for (const char *col :
         {"VF_NR", "Vorfrucht", "BracheVF", "Vorfruchtertrag", "VorfruchtNebenprodukt", "DatumAnbauVorfrucht"})
        sets << QStringLiteral("%1 = %2").arg(QString::fromLatin1(col), first.arg(QString::fromLatin1(col)));
    // A row with FruchtNr 0 takes its previous crop columns from the FruchtNr 1 row of the same
    // field, and only when that row exists. This step comes after all previous crop lookups, so it
    // copies their final values.
    run(c,
        QStringLiteral(
            "UPDATE KalmoAnbauTemp SET %1 WHERE FruchtNr = 0 AND EXISTS (SELECT 1 FROM KalmoAnbauTemp F WHERE "
            "F.IDX = KalmoAnbauTemp.IDX AND F.Erntejahr = KalmoAnbauTemp.Erntejahr AND F.SchlagNr = "
            "KalmoAnbauTemp.SchlagNr AND F.FruchtNr = 1)")
            .arg(sets.join(QStringLiteral(", "))),
        "Fehler bei Vorfrucht bei Zwischenfrucht");
    replaceRows(c, QStringLiteral("KalmoAnbau"), farm, year, "Fehler beim loeschen", "Fehler beim in Anbau kopieren");
}

void ReadNmin(TADOModConnection &c, int farm, int year)
{
    // Only crops of groups 1 and 3 are read. The planting date starts as the first of January and
    // the sampling date as the first of February of the year. Steinfrei is 'j' when Quelle_0_30 is
    // 1, Richtwert is 'j' when it is 2, and ProbeNr takes the Anbau row's ID.
    freshTemp(c, QStringLiteral("KalmoNMinTemp"));
    run(c,
        QStringLiteral(
            "INSERT INTO KalmoNMinTemp (IDX, Betriebsnr, Parzelle, SchlagNr, Erntejahr, DatumAnbauFrucht, FA_NR, "
            "KalmoNrFrucht, Kultur_Nivaro, KulturGruppe, LaborNummer, DatumNMinUntersuchung, NMin, Nmin_0_30, "
            "Nmin_30_60, Nmin_60_90, Quelle_0_30, Steinfrei, ProbeNr, Richtwert) "
            "SELECT %1, '', A.Parzelle, S.SchlagNr, %2, %3, A.HauptfruchtNummer, '', A.Kultur, A.KulturGruppe, '', %4, "
            "A.Nmin, A.Nmin_0_30, A.Nmin_30_60, A.Nmin_60_90, A.Quelle_0_30, "
            "CASE WHEN A.Quelle_0_30 = 1 THEN 'j' ELSE 'n' END, A.ID, CASE WHEN A.Quelle_0_30 = 2 THEN 'j' ELSE 'n' "
            "END "
            "FROM Anbau A JOIN Schlag S ON S.BetriebsNr = A.BetriebsNr AND S.Jahr = A.Jahr AND S.Parzelle = A.Parzelle "
            "WHERE A.BetriebsNr = %1 AND A.Jahr = %2 AND A.KulturGruppe IN (1, 3) "
            "ORDER BY S.SchlagNr, A.Parzelle, A.FruchtNr, A.ID")
            .arg(farm)
            .arg(year)
            .arg(dateLiteral(year, 1, 1, false), dateLiteral(year, 2, 1, false)),
        "Fehler bei KalmoNmin ");
    run(c, QStringLiteral("UPDATE KalmoNMinTemp SET LaborNummer = ''"), "Fehler bei Labornummer nullsetzen");
    run(c,
        QStringLiteral("UPDATE KalmoNMinTemp SET KalmoNrFrucht = %1 WHERE %2")
            .arg(crop("Code_in_webKALMO", QStringLiteral("KalmoNMinTemp.FA_NR")),
                 hasCrop(QStringLiteral("KalmoNMinTemp.FA_NR"))),
        "Fehler beim NMin_Frucht");
    run(c, QStringLiteral("UPDATE KalmoNMinTemp SET Betriebsnr = %1").arg(euNumberOf(farm)), "Fehler beim EU_NR");
    // For crop numbers below 100 that exist in S_Zwifru, the crop name comes from that table.
    run(c,
        QStringLiteral(
            "UPDATE KalmoNMinTemp SET Kultur_Nivaro = (SELECT Z.Fruchtart FROM S_Zwifru Z WHERE Z.ID = "
            "KalmoNMinTemp.FA_NR) "
            "WHERE KalmoNMinTemp.FA_NR < 100 AND EXISTS (SELECT 1 FROM S_Zwifru Z WHERE Z.ID = KalmoNMinTemp.FA_NR)"),
        "Fehler beim OD_ZwiFrucht");
    run(c,
        QStringLiteral("UPDATE KalmoNMinTemp SET DatumAnbauFrucht = %1 WHERE %2")
            .arg(mainCropDate(crop("Datum_Anbau_als_Hauptfrucht", QStringLiteral("KalmoNMinTemp.FA_NR")), year),
                 hasCrop(QStringLiteral("KalmoNMinTemp.FA_NR"))),
        "Fehler beim Datum Anbau Frucht");
    // Runs after the catalogue date, so catch crops end with their fixed code and the first of
    // September of the previous year.
    run(c,
        QStringLiteral("UPDATE KalmoNMinTemp SET KalmoNrFrucht = CASE WHEN FA_NR IN (%1) THEN '2000' ELSE '2002' END, "
                       "DatumAnbauFrucht = %3 WHERE FA_NR IN (%1) OR FA_NR IN (%2)")
            .arg(QString::fromLatin1(kCatchCropsA), QString::fromLatin1(kCatchCropsB),
                 dateLiteral(year - 1, 9, 1, false)),
        "Fehler beim Zwischenfrucht VF setzen");
    // When all three depths are zero or NULL, the depths and Steinfrei become NULL, which gives
    // empty fields in the file.
    run(c,
        QStringLiteral(
            "UPDATE KalmoNMinTemp SET Nmin_0_30 = NULL, Nmin_30_60 = NULL, Nmin_60_90 = NULL, Steinfrei = NULL "
            "WHERE IFNULL(Nmin_0_30, 0) = 0 AND IFNULL(Nmin_30_60, 0) = 0 AND IFNULL(Nmin_60_90, 0) = 0"),
        "Fehler bei KalmoNmin ");
    replaceRows(c, QStringLiteral("KalmoNMin"), farm, year, "Fehler beim Rauslöschen vorm kopieren",
                "Fehler beim in NMin kopieren");
}

namespace {
// The application records of a category with their crop row and field, by date and field.
QString recordsFrom(int farm, int year, int category)
{
    // The join requires A.ID = D.ProbenID, so only application records tied to an Anbau row of the
    // same field are read. The callers pass category 2 for organic and 1 for mineral fertilizer.
    // The Kategorie sort key is the same for every row of one call.
    return QStringLiteral("FROM Dung D JOIN Anbau A ON A.BetriebsNr = D.BetriebsNr AND A.Jahr = D.Jahr AND A.Parzelle "
                          "= D.Parzelle "
                          "AND A.ID = D.ProbenID JOIN Schlag S ON S.BetriebsNr = D.BetriebsNr AND S.Jahr = D.Jahr AND "
                          "S.Parzelle = D.Parzelle WHERE D.BetriebsNr = %1 AND D.Jahr = %2 AND D.Kategorie = %3 "
                          "ORDER BY D.Kategorie, D.Datum, D.Parzelle, D.ID")
        .arg(farm)
        .arg(year)
        .arg(category);
}
} // namespace

void ReadOrgDung(TADOModConnection &c, int farm, int year)
{
    freshTemp(c, QStringLiteral("KalmoOrgDungTemp"));
    // N, NH4N and P are stored as a tenth of the source values: an NT of 45 gives 4.5. The
    // planting date starts as the text '01.01.<year>'.
    run(c,
        QStringLiteral(
            "INSERT INTO KalmoOrgDungTemp (IDX, Betriebsnr, Parzelle, SchlagNr, Erntejahr, DatumAnbauFrucht, FA_NR, "
            "DatumOrgDuengung, DngNummer, BezeichnungDuengerart, Menge, TS, N, NH4N, P, K, MG, S, PARKOR, "
            "ZwischenfruchtAbgefr, MindestWirksamkeit, MengeGesamt, Zufuhr, TaVerfNr) "
            "SELECT %1, '', D.Parzelle, S.SchlagNr, %2, '01.01.%2', A.HauptfruchtNummer, D.Datum, D.DngNummer, D.Dng, "
            "D.Menge, D.TM, D.NT * 0.1, D.NH4N * 0.1, D.P * 0.1, 0.1, 0.1, 0.1, '*', 'n', 0.01, 0.01, '1', D.TaVerfNr "
            "%3")
            .arg(farm)
            .arg(year)
            .arg(recordsFrom(farm, year, 2)),
        "Fehler beim Orgdung anlegen");
    // Clears K, MG and S, and starts both code fields as empty text so that the later lookups and
    // the own-fertilizer check find a defined value.
    run(c,
        QStringLiteral(
            "UPDATE KalmoOrgDungTemp SET K = NULL, MG = NULL, S = NULL, KalmoDngNummer = '', DuengerartTier = ''"),
        "Fehler beim EU_NR");
    // This step must run before the combined update below, which replaces DngNummer with the new
    // code; the lookup here still needs the old number.
    run(c,
        QStringLiteral(
            "UPDATE KalmoOrgDungTemp SET KalmoDngNummer = (SELECT O.org_code FROM KalmoOD O WHERE O.OrgDngNummer = "
            "DngNummer LIMIT 1) WHERE EXISTS (SELECT 1 FROM KalmoOD O WHERE O.OrgDngNummer = DngNummer)"),
        "Fehler beim OrgDngNummer_NR");
    run(c, QStringLiteral("UPDATE KalmoOrgDungTemp SET Betriebsnr = %1").arg(euNumberOf(farm)), "Fehler beim EU_NR");
    run(c,
        QStringLiteral("UPDATE KalmoOrgDungTemp SET KalmoNrFrucht = %1, Fruchtart = %2 WHERE %3")
            .arg(crop("Code_in_webKALMO", QStringLiteral("KalmoOrgDungTemp.FA_NR")),
                 crop("Nivaro", QStringLiteral("KalmoOrgDungTemp.FA_NR")),
                 hasCrop(QStringLiteral("KalmoOrgDungTemp.FA_NR"))),
        "Fehler beim OD_Frucht");
    // For crop numbers below 100 found in S_Zwifru, Fruchtart takes that table's name instead of
    // the catalogue value set just before.
    run(c,
        QStringLiteral("UPDATE KalmoOrgDungTemp SET Fruchtart = (SELECT Z.Fruchtart FROM S_Zwifru Z WHERE Z.ID = "
                       "KalmoOrgDungTemp.FA_NR) "
                       "WHERE KalmoOrgDungTemp.FA_NR < 100 AND EXISTS (SELECT 1 FROM S_Zwifru Z WHERE Z.ID = "
                       "KalmoOrgDungTemp.FA_NR)"),
        "Fehler beim OD_ZwiFrucht");
    // The dry matter comes from the farm's own organic fertilizer master where there is an entry;
    // otherwise the value read from Dung stays.
    run(c,
        QStringLiteral(
            "UPDATE KalmoOrgDungTemp SET TS = (SELECT O.TM FROM S_OrgDung O WHERE O.BetriebsNr = %1 AND "
            "O.OrgDngNummer = DngNummer LIMIT 1) WHERE EXISTS (SELECT 1 FROM S_OrgDung O WHERE O.BetriebsNr = %1 "
            "AND O.OrgDngNummer = DngNummer)")
            .arg(farm),
        "Fehler beim OD_TM");
    // Both from the row of the old number: the name first, the number last.
    run(c,
        QStringLiteral(
            "UPDATE KalmoOrgDungTemp SET DuengerartTier = (SELECT O.OrgDng FROM KalmoOD O WHERE O.OrgDngNummer = "
            "DngNummer LIMIT 1), DngNummer = (SELECT O.org_code FROM KalmoOD O WHERE O.OrgDngNummer = DngNummer "
            "LIMIT 1) WHERE EXISTS (SELECT 1 FROM KalmoOD O WHERE O.OrgDngNummer = DngNummer)"),
        "Fehler beim OD_DungArtTierart");
    // Rows still without a name after the lookups take their code and name from S_OD_VerlusteEigen
    // by TaVerfNr, and PARKOR becomes 'n'. When no matching row exists, the subqueries give NULL.
    run(c,
        QStringLiteral(
            "UPDATE KalmoOrgDungTemp SET KalmoDngNummer = (SELECT E.Code_webKALMO FROM S_OD_VerlusteEigen E WHERE "
            "E.TaVerfNr = KalmoOrgDungTemp.TaVerfNr LIMIT 1), DuengerartTier = (SELECT E.DA_webKALMO FROM "
            "S_OD_VerlusteEigen E WHERE E.TaVerfNr = KalmoOrgDungTemp.TaVerfNr LIMIT 1), PARKOR = 'n' "
            "WHERE IDX = %1 AND Erntejahr = %2 AND IFNULL(DuengerartTier, '') = ''")
            .arg(farm)
            .arg(year),
        "Fehler beim OD_Eigen");
    // For crops in the catalogue, this overwrites Fruchtart once more with the webKALMO code. The
    // date uses the text form, to match the '01.01.<year>' text the INSERT wrote.
    run(c,
        QStringLiteral("UPDATE KalmoOrgDungTemp SET Fruchtart = %1, DatumAnbauFrucht = %2 WHERE %3")
            .arg(
                crop("Code_in_webKALMO", QStringLiteral("KalmoOrgDungTemp.FA_NR")),
                mainCropDate(crop("Datum_Anbau_als_Hauptfrucht", QStringLiteral("KalmoOrgDungTemp.FA_NR")), year, true),
                hasCrop(QStringLiteral("KalmoOrgDungTemp.FA_NR"))),
        "Fehler beim Datum Anbau Frucht");
    replaceRows(c, QStringLiteral("KalmoOrgDung"), farm, year, "Fehler beim in OrgDung leeren",
                "Fehler beim in OrgDung kopieren");
}

void ReadMinDung(TADOModConnection &c, int farm, int year)
{
    freshTemp(c, QStringLiteral("KalmoMinDungTemp"));
    // Unlike organic fertilizer, N and P are taken unscaled. DngNummerKalmo starts as 1, and K,
    // MG, S and CaO start as 0.1, before the next step resets them.
    run(c,
        QStringLiteral(
            "INSERT INTO KalmoMinDungTemp (IDX, Betriebsnr, Parzelle, SchlagNr, Erntejahr, DatumAnbauFrucht, FA_NR, "
            "DatumMinDuengung, DngNummer, DngNummerKalmo, BezeichnungDuengerart, Menge, N, P, K, MG, S, CaO, PARKOR) "
            "SELECT %1, '', D.Parzelle, S.SchlagNr, %2, '01.01.%2', A.HauptfruchtNummer, D.Datum, D.DngNummer, 1, "
            "D.Dng, "
            "D.Menge, D.NT, D.P, 0.1, 0.1, 0.1, 0.1, '*' %3")
            .arg(farm)
            .arg(year)
            .arg(recordsFrom(farm, year, 1)),
        "Fehler beim Mindung anlegen");
    run(c,
        QStringLiteral("UPDATE KalmoMinDungTemp SET K = NULL, MG = NULL, S = NULL, CaO = NULL, DngNummerKalmo = NULL"),
        "Fehler beim Nullsetzen");
    const QString own =
        QStringLiteral("FROM S_MinDung M WHERE M.BetriebsNr = %1 AND M.DuengeMittelNr = DngNummer").arg(farm);
    // Only fertilizers found in the farm's master are changed. PARKOR stays '*' unless IstEigen is
    // nonzero, which gives 'n', and K is taken from the master. Fertilizers not found there keep
    // '*' and a NULL K.
    run(c,
        QStringLiteral(
            "UPDATE KalmoMinDungTemp SET PARKOR = CASE WHEN IFNULL((SELECT M.IstEigen %1 LIMIT 1), 0) = 0 THEN '*' "
            "ELSE 'n' END, K = (SELECT M.K %1 LIMIT 1) WHERE EXISTS (SELECT 1 %1)")
            .arg(own),
        "Fehler beim PARKOR setzen");
    run(c, QStringLiteral("UPDATE KalmoMinDungTemp SET Betriebsnr = %1").arg(euNumberOf(farm)), "Fehler beim EU_NR");
    run(c,
        QStringLiteral("UPDATE KalmoMinDungTemp SET KalmoNrFrucht = %1 WHERE %2")
            .arg(crop("Code_in_webKALMO", QStringLiteral("KalmoMinDungTemp.FA_NR")),
                 hasCrop(QStringLiteral("KalmoMinDungTemp.FA_NR"))),
        "Fehler beim OD_Frucht");
    run(c,
        QStringLiteral("UPDATE KalmoMinDungTemp SET DatumAnbauFrucht = %1 WHERE %2")
            .arg(
                mainCropDate(crop("Datum_Anbau_als_Hauptfrucht", QStringLiteral("KalmoMinDungTemp.FA_NR")), year, true),
                hasCrop(QStringLiteral("KalmoMinDungTemp.FA_NR"))),
        "Fehler beim Datum Anbau Frucht");
    // A fertilizer not found in KalmoMD keeps the NULL webKALMO number set earlier.
    run(c,
        QStringLiteral(
            "UPDATE KalmoMinDungTemp SET DngNummerKalmo = (SELECT M.Min_Code FROM KalmoMD M WHERE M.DuengeMittelNr = "
            "DngNummer LIMIT 1) WHERE EXISTS (SELECT 1 FROM KalmoMD M WHERE M.DuengeMittelNr = DngNummer)"),
        "Fehler beim in MinDung KalmoNr setzen");
    replaceRows(c, QStringLiteral("KalmoMinDung"), farm, year, "Fehler beim in MinDung leeren",
                "Fehler beim in MinDung kopieren");
}

// An invalid date is returned unchanged. Any other date is clamped into the range from the first
// of February to the first of May of the given year: a date in mid-January becomes the first of
// February.
QDate ClampVegetationStart(const QDate &date, int year)
{
    const QDate first(year, 2, 1), last(year, 5, 1);
    if (!date.isValid())
        return date;
    return date < first ? first : date > last ? last : date;
}

// The columns that setFrom may fill from a remembered row in each working table. Any other table
// name gives an empty list.
QStringList ColumnsToSet(const QString &table)
{
    if (table == QLatin1String("KalmoAnbau"))
        return {QStringLiteral("HoeheUeberNN"),
                QStringLiteral("StabilisierteNDuenger"),
                QStringLiteral("BBCH"),
                QStringLiteral("Pflanzendichte"),
                QStringLiteral("Vegetationsbeginn"),
                QStringLiteral("ErheblicheBlattverluste"),
                QStringLiteral("EinsatzStabiDuenger"),
                QStringLiteral("FruchtNebenprodukt"),
                QStringLiteral("VorfruchtNebenprodukt"),
                QStringLiteral("Wasserschutzgebiet")};
    if (table == QLatin1String("KalmoOrgDung"))
        return {QStringLiteral("K"), QStringLiteral("MG"), QStringLiteral("S"), QStringLiteral("KalmoDngNummer")};
    if (table == QLatin1String("KalmoMinDung"))
        return {QStringLiteral("MG"), QStringLiteral("CaO"), QStringLiteral("DngNummerKalmo"), QStringLiteral("S")};
    if (table == QLatin1String("KalmoNMin"))
        return {QStringLiteral("DatumNMinUntersuchung")};
    return {};
}

// The four Set functions differ only in the table and the failure message passed to setFrom.
void SetAnbau(TADOModConnection &c, int current, int remembered)
{
    setFrom(c, "KalmoAnbau", current, remembered, "Fehler bei Anbau setzen");
}

void SetOrgDung(TADOModConnection &c, int current, int remembered)
{
    setFrom(c, "KalmoOrgDung", current, remembered, "Fehler bei Orgdung setzen");
}

void SetMinDung(TADOModConnection &c, int current, int remembered)
{
    setFrom(c, "KalmoMinDung", current, remembered, "Fehler bei Mindung setzen");
}

void SetNmin(TADOModConnection &c, int current, int remembered)
{
    setFrom(c, "KalmoNMin", current, remembered, "Fehler bei Nmin setzen");
}

// Returns the farm folder when all five files were written. It returns an empty text after an
// opening problem, after findings that were not accepted, or after the first writer that fails;
// the && chain skips the later writers, and files already written stay in place.
QString ExportAll(TADOModConnection &c, int farm, int year, const QString &programFolder,
                  const FindingsAnswer &writeAnyway)
{
    const QString problem = OpeningProblem(c, farm, year);
    if (!problem.isEmpty()) {
        ShowInfo(problem);
        return QString();
    }
    // The reads run before the check, so the working tables are replaced even when the export then
    // stops at findings.
    PrepareTables(c);
    ReadAnbau(c, farm, year);
    ReadOrgDung(c, farm, year);
    ReadMinDung(c, farm, year);
    ReadNmin(c, farm, year);
    // Without a writeAnyway callback, any finding stops the export. With one, its answer decides
    // whether to write.
    if (const auto findings = KalmoCheck::Check(c, farm, year);
        !findings.empty() && !(writeAnyway && writeAnyway(findings)))
        return QString();
    const QString eu =
        c.ScalarValue(QStringLiteral("SELECT EU_NUMMER FROM Betriebe WHERE ID = %1").arg(farm)).toString();
    const QString folder = KalmoFiles::FarmFolder(programFolder, year, eu);
    // The writers run in a fixed order: the farm file first, then cultivation, Nmin, organic and
    // mineral fertilizer.
    const bool ok = KalmoFiles::WriteBetrieb(c, farm, year, folder) && KalmoFiles::WriteAnbau(c, farm, year, folder) &&
                    KalmoFiles::WriteNmin(c, farm, year, folder) && KalmoFiles::WriteOrgDung(c, farm, year, folder) &&
                    KalmoFiles::WriteMinDung(c, farm, year, folder);
    return ok ? folder : QString();
}

} // namespace KalmoReadIn
