/*
 * Brings an opened file up to the current structure and data of this generation.
 * StructureAdditions adds columns and then sets the version markers. TakeOldCropChoices copies
 * crop choices from the old crop table into the new one. Run applies the numbered repairs in a
 * fixed order, because later steps read what earlier ones wrote. Its failure count covers only
 * statements run through ExecSQL and the master-data refresh; quiet statements never add to it.
 */
#include "setup/Repairs.h"

#include "masterdata/FarmMasterData.h"
#include "rules/OrdinanceRules.h"
#include "store/NutrientRules.h"
#include "store/TADOModConnection.h"

namespace {
// Only S_KulturenNP rows with BetriebsNr > 1 and a matching S_Kulturen row (same BetriebsNr and
// FA_NR) change. The EXISTS guard keeps unmatched rows from being set to NULL by the correlated
// subqueries. The single old TatsErtrag is copied into all three yield columns.
const char *const kOldCropChoices =
    "UPDATE S_KulturenNP SET "
    "TatsErtrag = (SELECT K.TatsErtrag FROM S_Kulturen K WHERE K.BetriebsNr = S_KulturenNP.BetriebsNr AND K.FA_NR = "
    "S_KulturenNP.FA_NR), "
    "TatsErtrag_19 = (SELECT K.TatsErtrag FROM S_Kulturen K WHERE K.BetriebsNr = S_KulturenNP.BetriebsNr AND K.FA_NR = "
    "S_KulturenNP.FA_NR), "
    "TatsErtrag_20 = (SELECT K.TatsErtrag FROM S_Kulturen K WHERE K.BetriebsNr = S_KulturenNP.BetriebsNr AND K.FA_NR = "
    "S_KulturenNP.FA_NR), "
    "Auswahl = (SELECT K.Auswahl FROM S_Kulturen K WHERE K.BetriebsNr = S_KulturenNP.BetriebsNr AND K.FA_NR = "
    "S_KulturenNP.FA_NR) "
    "WHERE BetriebsNr > 1 AND EXISTS (SELECT 1 FROM S_Kulturen K WHERE K.BetriebsNr = S_KulturenNP.BetriebsNr "
    "AND K.FA_NR = S_KulturenNP.FA_NR)";

// The crop row of the farm that a crop record refers to.
const char *const kCropOfAnbau =
    "FROM S_KulturenNP K WHERE K.BetriebsNr = Anbau.BetriebsNr AND K.FA_NR = Anbau.HauptfruchtNummer";
} // namespace

namespace Repairs {

void StructureAdditions(TADOModConnection &c)
{
    // Splits a semicolon list into one ALTER per column, so a column that cannot be added does not
    // stop the rest. For example, "A INTEGER; B BIT" runs "ALTER TABLE t ADD COLUMN A INTEGER" and
    // then "... ADD COLUMN B BIT".
    auto add = [&c](const char *table, const char *columns) {
        for (const QString &col : QString::fromLatin1(columns).split(QLatin1Char(';')))
            c.ExecSQLQuiet(
                QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(QString::fromLatin1(table), col.trimmed()));
    };
    // Type changes of text columns exist already in this engine's files; the statements have no effect.
    add("S_OrgDung",
        "OrgDngGrpNummer_Temp INTEGER DEFAULT 0; OEKO_GRUPPE SMALLINT DEFAULT 0; ID COUNTER; "
        "D_Kuerzel VARCHAR(50) COLLATE NOCASE DEFAULT ''; TaVerfNrNeu SMALLINT DEFAULT 0; "
        "Herkunft_Nr SMALLINT DEFAULT 0; Aufbringverluste FLOAT DEFAULT 0; Aufbringverluste2020 FLOAT DEFAULT 0; "
        "IstPflanzlich BIT DEFAULT 0; KannBiogas BIT DEFAULT 0; Biogasverluste FLOAT DEFAULT 0; "
        "IstEigen INTEGER DEFAULT 0; N_AnrechenbarAL FLOAT DEFAULT 0; N_AnrechenbarGL FLOAT DEFAULT 0; "
        "N_AnrechenbarALWert FLOAT DEFAULT 0; N_AnrechenbarGLWert FLOAT DEFAULT 0; NH4 FLOAT DEFAULT NULL; "
        "P2O5 FLOAT DEFAULT 0; P2O5_Gehalt FLOAT DEFAULT 0");
    add("Betriebe", "DuengejahrOffset SMALLINT DEFAULT 0; KreisNr SMALLINT DEFAULT 0; Gesperrt2020 SMALLINT DEFAULT 0");
    QString year = QStringLiteral(
        "OEKO_GRUPPE SMALLINT DEFAULT 0; GV FLOAT DEFAULT 0; GFFlaecheAckerfutter FLOAT DEFAULT 0; "
        "GFFlaecheGruenland FLOAT DEFAULT 0; Tierauswahl SMALLINT DEFAULT 0; ErstellungsDatumSSTR DATETIME; "
        "N_VJ_1 FLOAT DEFAULT 0; N_VJ_2 FLOAT DEFAULT 0");
    // Adds ten columns: P_VJ_1..P_VJ_5 and K_VJ_1..K_VJ_5.
    for (int i = 1; i <= 5; ++i)
        year += QStringLiteral("; P_VJ_%1 FLOAT DEFAULT 0; K_VJ_%1 FLOAT DEFAULT 0").arg(i);
    year +=
        QStringLiteral("; N_DEPO FLOAT DEFAULT 0; N_AJ FLOAT DEFAULT 0; P_AJ FLOAT DEFAULT 0; K_AJ FLOAT DEFAULT 0; "
                       "BILANZ_BASIS SMALLINT DEFAULT 0");
    // Adds Par_1 to Par_25.
    for (int i = 1; i <= 25; ++i)
        year += QStringLiteral("; Par_%1 FLOAT DEFAULT 0").arg(i);
    year += QStringLiteral("; ErstellungsdatumAufzeichnungBedarf DATETIME; Flaeche170kg FLOAT DEFAULT 0");
    // The temporary QByteArray lives until the end of this full expression, so the pointer stays
    // valid for the whole call.
    add("DuengeJahr", year.toLatin1().constData());
    add("DBA_Daten", "Nr INTEGER DEFAULT 0");
    add("Merk", "VersionUnterNummer SMALLINT DEFAULT 0; Geoeffnet DATETIME; Geschlossen DATETIME");
    // Runs after the Merk additions, so the VersionUnterNummer column exists when it is set.
    c.ExecSQLQuiet(QStringLiteral("UPDATE Merk SET VersionNummer = 6, MaxKulturGruppe = 3, VersionUnterNummer = 6"));
}

bool TakeOldCropChoices(TADOModConnection &c)
{
    // The result reflects only whether the statement ran; Run ignores it.
    return c.ExecSQLQuiet(QString::fromLatin1(kOldCropChoices));
}

int Run(TADOModConnection &c, bool withCatchCropReset)
{
    int failures = 0;
    // Counts a failure of each statement run this way.
    const auto shown = [&](const QString &sql) {
        if (!c.ExecSQL(sql))
            ++failures;
    };
    // 1-3: what the previous generation left behind.
    TakeOldCropChoices(c);
    // Drops every year before 2020 with its row.
    c.ExecSQLQuiet(QStringLiteral("DELETE FROM DuengeJahr WHERE Duengejahr < 2020"));
    // Quiet, so a file without these old tables adds no failure.
    c.ExecSQLQuiet(QStringLiteral("DROP TABLE OrgDng"));
    c.ExecSQLQuiet(QStringLiteral("DROP TABLE Proben"));
    // 4: phosphorus of own organic fertilizers in both forms.
    c.ExecSQLQuiet(QStringLiteral("UPDATE S_OrgDung SET P2O5_Gehalt = P * %1 WHERE IstEigen = 1 AND "
                                  "IFNULL(P2O5_Gehalt, 0) = 0 AND P > 0")
                       .arg(OrdinanceRules::SqlP2O5PerP()));
    // Runs after the opposite fill. A row that had only P got P2O5_Gehalt there and is skipped
    // here because P is not 0. For example, P = 10, P2O5 = 0 gives P2O5 = 10 × factor, and P stays
    // 10.
    c.ExecSQLQuiet(QStringLiteral("UPDATE S_OrgDung SET P = P2O5_Gehalt / %1 WHERE IstEigen = 1 AND IFNULL(P, 0) = 0 "
                                  "AND P2O5_Gehalt > 0")
                       .arg(OrdinanceRules::SqlP2O5PerP()));
    // 5-7: organic fertilizers that are no longer offered. Own entries keep their numbers (their ID) and stay.
    c.ExecSQLQuiet(QStringLiteral("UPDATE S_OrgDung SET NH4 = 0, NH4_Prozent = 0 WHERE OrgDngNummer IN (96, 97)"));
    // IFNULL counts a NULL IstEigen as not own, so only rows with IstEigen = 1 survive among these
    // numbers.
    c.ExecSQLQuiet(
        QStringLiteral("DELETE FROM S_OrgDung WHERE OrgDngNummer IN (59, 60, 61, 62, 67, 70, 78, 83, 86, 89, 92, "
                       "94, 103) AND IFNULL(IstEigen, 0) <> 1"));
    // Removes rows that have no origin and are not selected.
    c.ExecSQLQuiet(QStringLiteral("DELETE FROM S_OrgDung WHERE Herkunft_Nr IS NULL AND Auswahl = 0"));
    // 8: district of every farm from its place part.
    shown(QStringLiteral(
        "UPDATE Betriebe SET Kreis = (SELECT O.Kreis FROM S_Orte O WHERE O.OrtsteilNr = Betriebe.SitzOrtsTeilNr LIMIT "
        "1), "
        "KreisNr = (SELECT O.KreisNr FROM S_Orte O WHERE O.OrtsteilNr = Betriebe.SitzOrtsTeilNr LIMIT 1) "
        "WHERE EXISTS (SELECT 1 FROM S_Orte O WHERE O.OrtsteilNr = Betriebe.SitzOrtsTeilNr)"));
    // 9: catch crops of the fields from their catch-crop row.
    if (withCatchCropReset) {
        // Resets every field first. The next statement overwrites only fields that have an Anbau
        // row with FruchtNr = 0, so all others keep this value.
        shown(QStringLiteral("UPDATE Schlag SET Zwischenfrucht = 14, ZwischenfruchtText = '-------ohne-------'"));
        shown(QStringLiteral(
            "UPDATE Schlag SET Zwischenfrucht = (SELECT A.Zwischenfrucht FROM Anbau A WHERE A.BetriebsNr = "
            "Schlag.BetriebsNr "
            "AND A.Jahr = Schlag.Jahr AND A.Parzelle = Schlag.Parzelle AND A.FruchtNr = 0 LIMIT 1), "
            "ZwischenfruchtText = (SELECT A.ZwischenfruchtText FROM Anbau A WHERE A.BetriebsNr = Schlag.BetriebsNr "
            "AND A.Jahr = Schlag.Jahr AND A.Parzelle = Schlag.Parzelle AND A.FruchtNr = 0 LIMIT 1) "
            "WHERE EXISTS (SELECT 1 FROM Anbau A WHERE A.BetriebsNr = Schlag.BetriebsNr AND A.Jahr = Schlag.Jahr "
            "AND A.Parzelle = Schlag.Parzelle AND A.FruchtNr = 0)"));
    }
    // 10: legume values of the crop records from the farm's crops.
    QStringList sets;
    // Builds five assignments of the form "IsLegum = (SELECT K.IsLegum FROM S_KulturenNP K WHERE
    // ... LIMIT 1)".
    for (const char *col :
         {"IsLegum", "N_Bindung_ha", "N_Bindung_ha_gr10P", "N_Bindung_dt_FM", "N_Bindung_dt_FM_gr10P"})
        sets << QStringLiteral("%1 = (SELECT K.%1 %2 LIMIT 1)")
                    .arg(QString::fromLatin1(col), QString::fromLatin1(kCropOfAnbau));
    // The EXISTS clause leaves crop records without a matching farm crop unchanged instead of
    // nulling them.
    shown(QStringLiteral("UPDATE Anbau SET %1 WHERE EXISTS (SELECT 1 %2)")
              .arg(sets.join(QStringLiteral(", ")), QString::fromLatin1(kCropOfAnbau)));
    // Both inserts skip a crop that already has a category-3 Dung row with its ID, so rerunning
    // adds nothing. A crop numbered 9–12 with IsLegum = 1 gets its row from step 11, so step 12
    // skips it. In step 11, Nges uses N_Bindung_ha when the legume share is ≤ 10 or NULL and
    // N_Bindung_ha_gr10P otherwise (a share of 25 takes the second). IsGL is 1 only for
    // KulturGruppe 2.
    const QString noLegumeRecord = QStringLiteral(
        "NOT EXISTS (SELECT 1 FROM Dung D WHERE D.Kategorie = 3 AND D.BetriebsNr = A.BetriebsNr AND D.Jahr = A.Jahr "
        "AND D.Parzelle = A.Parzelle AND D.ProbenID = A.ID)");
    // 11: one legume record for every legume crop.
    shown(QStringLiteral(
              "INSERT INTO Dung (BetriebsNr, Jahr, Parzelle, ProbenID, Kategorie, DngNummer, Dng, N_Bindung_ha, "
              "N_Bindung_ha_gr10P, "
              "N_Bindung_dt_FM, N_Bindung_dt_FM_gr10P, Leguminosenanteil, IsGL, IsLegumPauschal, Nges, Nverf, Pges) "
              "SELECT A.BetriebsNr, A.Jahr, A.Parzelle, A.ID, 3, A.HauptfruchtNummer, substr(A.Kultur, 1, 100), "
              "A.N_Bindung_ha, "
              "A.N_Bindung_ha_gr10P, A.N_Bindung_dt_FM, A.N_Bindung_dt_FM_gr10P, A.Leguminosenanteil, "
              "CASE WHEN A.KulturGruppe = 2 THEN 1 ELSE 0 END, 1, "
              "CASE WHEN IFNULL(A.Leguminosenanteil, 0) <= 10 THEN A.N_Bindung_ha ELSE A.N_Bindung_ha_gr10P END, 0, 0 "
              "FROM Anbau A WHERE A.IsLegum = 1 AND %1")
              .arg(noLegumeRecord));
    // 12: the legume catch crops fix 105 kg N/ha.
    shown(QStringLiteral("INSERT INTO Dung (BetriebsNr, Jahr, Parzelle, ProbenID, Kategorie, DngNummer, Dng, "
                         "N_Bindung_ha, IsLegumPauschal, "
                         "Nges, Nverf, Pges) SELECT A.BetriebsNr, A.Jahr, A.Parzelle, A.ID, 3, A.HauptfruchtNummer, "
                         "substr(A.Kultur, 1, 100), "
                         "105, 1, 105, 0, 0 FROM Anbau A WHERE A.HauptfruchtNummer IN (9, 10, 11, 12) AND %1")
              .arg(noLegumeRecord));
    // 13-15: application records from the farm's master data.
    if (!FarmMasterData::RefreshRecordsFromMasterData(c))
        ++failures;
    // 16: P and P2O5 of own organic fertilizers; a file where they cannot be filled keeps them empty.
    (void)NutrientRules::FillOwnOrganicPhosphorus(c, true);
    // 17-19: phosphate analyses and requirements of the fields.
    shown(QStringLiteral("UPDATE Schlag SET P_Gehalt = P2O5_Gehalt / %1 WHERE P_Gehalt IS NULL AND P2O5_Gehalt > 0")
              .arg(OrdinanceRules::SqlP2O5PerP()));
    // Complements the preceding fill, so a row with only one content value ends with both. For
    // example, P_Gehalt = 20 with P2O5 NULL gives P2O5 = 20 × factor.
    shown(QStringLiteral("UPDATE Schlag SET P2O5_Gehalt = P_Gehalt * %1 WHERE P2O5_Gehalt IS NULL AND P_Gehalt > 0")
              .arg(OrdinanceRules::SqlP2O5PerP()));
    // SQL right-hand sides read the pre-update values, so the clamp is repeated inside each P
    // expression. For example, P2O5_DuengeBedarf = -20 becomes 0, and P_DuengeBedarf = factor × 0
    // = 0.
    shown(
        QStringLiteral(
            "UPDATE Schlag SET P2O5_DuengeBedarf = CASE WHEN P2O5_DuengeBedarf < 0 THEN 0 ELSE P2O5_DuengeBedarf END, "
            "P2O5_DuengeBedarfFachlich = CASE WHEN P2O5_DuengeBedarfFachlich < 0 THEN 0 ELSE P2O5_DuengeBedarfFachlich "
            "END, "
            "P_DuengeBedarf = %1 * (CASE WHEN P2O5_DuengeBedarf < 0 THEN 0 ELSE P2O5_DuengeBedarf END), "
            "P_DuengeBedarfFachlich = %1 * (CASE WHEN P2O5_DuengeBedarfFachlich < 0 THEN 0 ELSE "
            "P2O5_DuengeBedarfFachlich END), "
            "P_EGes = %1 * P2O5_EGes, P_ZuAbBoden = %1 * P2O5_ZuAbBoden, P_AbVorFruchtNP = %1 * P2O5_AbFruchtNP")
            .arg(OrdinanceRules::SqlPPerP2O5()));
    // Runs after the conversion, so a field missing any of the five analysis values ends with its
    // class and all requirements NULL.
    shown(QStringLiteral(
        "UPDATE Schlag SET P_GehaltsKlasse = NULL, P_DuengeBedarf = NULL, P2O5_DuengeBedarf = NULL, "
        "P_DuengeBedarfFachlich = NULL, P2O5_DuengeBedarfFachlich = NULL WHERE P_Methode IS NULL OR P_Gehalt IS NULL "
        "OR P_BerechnungsDatum IS NULL OR P_AnalyseDatum IS NULL OR P2O5_Gehalt IS NULL"));
    // Step 16 and all quiet statements never add to this count.
    return failures;
}

} // namespace Repairs
