// The rule commands of the nitrogen requirement: group 20 (after saving a crop), 35 (residual nitrogen of
// earlier organic fertilization) and 25 (the requirement). Each statement is written once with the
// placeholder {W} for the rows it updates; the single-row and the farm-year form differ only there.
// The engine is SQLite 3.15: row-value assignments (SET (a, b) = (SELECT ...)), correlated subqueries and CASE;
// no UPDATE ... FROM.
#include "requirement/RuleCommands.h"
#include "rules/OrdinanceRules.h"

#include <utility>

namespace RuleCommands {

namespace {

// Single-row form of {W} for crop commands: binds :ID, so exactly the one Anbau row with that ID
// is updated.
const QString kCropOne = QStringLiteral("Anbau.ID = :ID");
// Farm-year form of {W}: binds :BetriebsNr and :Jahr, so every crop row of that farm and year is
// updated by one statement.
const QString kCropYear = QStringLiteral("Anbau.BetriebsNr = :BetriebsNr AND Anbau.Jahr = :Jahr");
// A field command in the single-row form updates the field the crop belongs to.
const QString kFieldOne = QStringLiteral(
    "EXISTS (SELECT 1 FROM Anbau C WHERE C.ID = :ID AND C.BetriebsNr = Schlag.BetriebsNr AND C.Jahr = Schlag.Jahr "
    "AND C.Parzelle = Schlag.Parzelle)");
// Farm-year form for field commands; it binds the same two parameters as kCropYear, so both forms
// of a group can share one set of bindings.
const QString kFieldYear = QStringLiteral("Schlag.BetriebsNr = :BetriebsNr AND Schlag.Jahr = :Jahr");

// Spliced verbatim into SQL IN lists by kForAutumnCrop and residualAutumn, so it must stay a
// comma-separated list of integer literals.
const char *const kAutumnCrops = "225101, 230101, 236101";

// Maps a group number to the group text handed to MakeCommand; any group other than 20, 25 and 35
// gets an empty string.
QString groupText(int group)
{
    switch (group) {
    case 20:
        return QStringLiteral("Proben nach Speichern");
    case 25:
        return QStringLiteral("Düngebdarf rechnen");
    case 35:
        return QStringLiteral("OrgDungSummieren");
    }
    return QString();
}

// Builds a crop command from kCropOne and the farm-year condition. An extra farmYearOnly condition
// is ANDed into the farm-year form only; 20/65 uses this so that only the farm-year form skips
// rows with Nmin_30_60 = 0.
Command crop(int group, int nr, const char *text, const QString &sql, const QString &farmYearOnly = QString())
{
    QString year = kCropYear;
    if (!farmYearOnly.isEmpty())
        year += QStringLiteral(" AND ") + farmYearOnly;
    return MakeCommand(group, nr, groupText(group), text, sql, kCropOne, year);
}

// Field counterpart of crop(): updates Schlag rows, with no farm-year-only condition.
Command field(int group, int nr, const char *text, const QString &sql)
{
    return MakeCommand(group, nr, groupText(group), text, sql, kFieldOne, kFieldYear);
}

// Turns an ASCII column name or list into a QString. Non-ASCII bytes would be read as Latin-1.
QString latin(const char *s)
{
    return QString::fromLatin1(s);
}

// Guards an update that assigns from the crop master S_KulturenNP. A scalar or row-value subquery
// that finds no row yields NULL in SQLite, so without the guard the columns would be overwritten
// with NULL. key defaults to the main crop number; 20/12 passes Anbau.Vorfrucht.
QString masterExists(const char *key = "Anbau.HauptfruchtNummer")
{
    return QStringLiteral(
               "EXISTS (SELECT 1 FROM S_KulturenNP K WHERE K.BetriebsNr = Anbau.BetriebsNr AND K.FA_NR = %1)")
        .arg(latin(key));
}
// Same guard for assignments taken from the crop's field row: same farm, year and parcel.
const QString kFieldExists =
    QStringLiteral("EXISTS (SELECT 1 FROM Schlag S WHERE S.BetriebsNr = Anbau.BetriebsNr AND S.Jahr = Anbau.Jahr "
                   "AND S.Parzelle = Anbau.Parzelle)");

// Σ amount over the application records of the crop's farm and field dated in calendar year Jahr − back
// that meet the condition; one term of a scan over the three previous years (recordScan).
QString recordSum(const QString &amount, int back, const QString &condition)
{
    // The date range is half-open and compared as text, so Datum must be in 'YYYY-MM-DD' form. For
    // back = 2 it runs from January 1 of Jahr − 2 up to, but not including, January 1 of Jahr − 1.
    // Rows that fail the condition give NULL, which total() ignores. total() returns 0.0 when
    // nothing matches, so a field without records adds 0 rather than NULL. The placeholders are
    // filled in the order back, back − 1, condition, amount.
    return QStringLiteral("total(CASE WHEN D.Datum >= (Anbau.Jahr - %1) || '-01-01' AND D.Datum < (Anbau.Jahr - %2) || "
                          "'-01-01' AND %3 THEN %4 END)")
        .arg(back)
        .arg(back - 1)
        .arg(condition, amount);
}

// One pass over the records of the crop's field of the three previous years, answering the given sums.
QString recordScan(const QStringList &sums)
{
    // The records themselves, not the view DungHF: a join inside an aggregate subquery is not flattened.
    return QStringLiteral(
               "(SELECT %1 FROM Dung D WHERE D.BetriebsNr = Anbau.BetriebsNr AND D.Parzelle = Anbau.Parzelle "
               "AND D.Datum >= (Anbau.Jahr - 3) || '-01-01' AND D.Datum < Anbau.Jahr || '-01-01')")
        .arg(sums.join(QStringLiteral(", ")));
}

// A NULL autumn flag counts as no autumn fertilization.
const QString kAutumn = QStringLiteral("IFNULL(D.IstHerbstDuengung, 0) <> 0");
// The crop number of the crop record an application belongs to (as the view DungHF gives it).
const QString kForAutumnCrop =
    QStringLiteral(
        "IFNULL((SELECT H.HauptfruchtNummer FROM Anbau H WHERE H.BetriebsNr = D.BetriebsNr AND H.Jahr = D.Jahr AND "
        "H.Parzelle = D.Parzelle AND H.ID = D.ProbenID), 0) IN (%1)")
        .arg(latin(kAutumnCrops));
// Restricts a record to the applications booked against this very crop row through ProbenID,
// rather than any record of the field.
const QString kAttached = QStringLiteral("D.ProbenID = Anbau.ID");

// Residual nitrogen of the organic fertilization of the three previous years (main crop only).
QString residualOrganic()
{
    // Total nitrogen of one record: the applied amount times its total-N content.
    const QString nt = QStringLiteral("D.Menge * D.NT");
    // The compost condition, reused for the three years with different weights.
    const QString compost = QStringLiteral("D.Kategorie = 2 AND D.DngGrpNummer = 5");
    // In the previous year, NT counts at 10% for three groups: category 2 groups 1, 3, 4 and 6;
    // category 2 group 2; and category 5. Compost counts at 4% one year back and 3% each two and
    // three years back. The first two terms leave out autumn records attached to a crop in
    // kAutumnCrops; for group 2 this applies only with TaVerfNr 6. Those are the records
    // residualAutumn can count for such a crop. Example: a compost record from two years back with
    // Menge 20 and NT 6 adds 0.03 × 120 = 3.6.
    const QString sum =
        QStringLiteral("0.1 * %1 + 0.1 * %2 + 0.1 * %3 + 0.04 * %4 + 0.03 * %5 + 0.03 * %6")
            .arg(recordSum(nt, 1,
                           QStringLiteral("D.Kategorie = 2 AND D.DngGrpNummer IN (1, 3, 4, 6) AND NOT (%1 AND %2)")
                               .arg(kAutumn, kForAutumnCrop)),
                 recordSum(
                     nt, 1,
                     QStringLiteral("D.Kategorie = 2 AND D.DngGrpNummer = 2 AND NOT (%1 AND IFNULL(D.TaVerfNr, 0) = 6 "
                                    "AND %2)")
                         .arg(kAutumn, kForAutumnCrop)),
                 recordSum(nt, 1, QStringLiteral("D.Kategorie = 5")), recordSum(nt, 1, compost),
                 recordSum(nt, 2, compost), recordSum(nt, 3, compost));
    // Only main crops (FruchtNr = 1) carry the residual; every other row gets 0, not NULL.
    return QStringLiteral("CASE WHEN Anbau.FruchtNr = 1 THEN %1 ELSE 0 END").arg(sum);
}

// Nitrogen available to winter rape and winter barley from their own autumn fertilization.
QString residualAutumn()
{
    // Slurry-type records (category 2) count their ammonium N, while mineral records (category 1,
    // last term) count their total NT.
    const QString nh4 = QStringLiteral("D.Menge * D.NH4N");
    const QString sum =
        QStringLiteral("%1 + %2 + %3")
            .arg(recordSum(nh4, 1,
                           QStringLiteral("%1 AND %2 AND D.Kategorie = 2 AND D.DngGrpNummer IN (1, 3, 4, 6)")
                               .arg(kAttached, kAutumn)),
                 recordSum(nh4, 1,
                           QStringLiteral("%1 AND %2 AND D.Kategorie = 2 AND D.DngGrpNummer = 2 AND D.TaVerfNr = 6")
                               .arg(kAttached, kAutumn)),
                 recordSum(QStringLiteral("D.Menge * D.NT"), 1,
                           QStringLiteral("%1 AND %2 AND D.Kategorie = 1").arg(kAttached, kAutumn)));
    // Nonzero only for a main crop whose own number is in kAutumnCrops. Even then it counts only
    // records attached to this row, flagged autumn and dated in the previous calendar year.
    return QStringLiteral("CASE WHEN Anbau.FruchtNr = 1 AND Anbau.HauptfruchtNummer IN (%1) THEN %2 ELSE 0 END")
        .arg(latin(kAutumnCrops), sum);
}

// Sums the creditable N of last year's autumn category-2 applications with the listed TaVerfNr
// values. It applies to main crops only and, unlike residualOrganic, does not look at which crop
// row the record belongs to.
QString manureCompostDeduction()
{
    return QStringLiteral("CASE WHEN Anbau.FruchtNr = 1 THEN %1 ELSE 0 END")
        .arg(recordSum(
            QStringLiteral("D.N_AnrechenbarAL * D.Menge"), 1,
            QStringLiteral("D.Kategorie = 2 AND %1 AND D.TaVerfNr IN (4, 5, 7, 15, 16, 17, 18, 20)").arg(kAutumn)));
}

// Int(x): the largest integer not greater than x (an empty x stays empty).
QString intOf(const QString &x)
{
    // CAST truncates toward zero, which is one too high for negative non-integers. The comparison
    // subtracts that 1 back. Example: x = −2.5 gives −2 − 1 = −3, while x = 2.5 gives 2 − 0 = 2. x
    // is inserted three times, so it must be a complete expression.
    return QStringLiteral("(CAST((%1) AS INTEGER) - ((%1) < CAST((%1) AS INTEGER)))").arg(x);
}

// Preceding crops of vegetable rows (Kulturgruppe 3) that get a fixed 10.0 deduction in 20/10; any
// other vegetable preceding crop gets 0 there.
const char *const kVegetablePrecedingWithDeduction =
    "149301, 150301, 153301, 159301, 162301, 184301, 186301, 217301, 218301, 219301";
// Crop numbers for which 20/80 switches a grassland row's GL_Bodenart to 6 and back.
const char *const kFieldForage =
    "251201, 260201, 252201, 262201, 397201, 401201, 402201, 403201, 404201, 405201, 406201";
// Crop numbers that 25/45 treats like FRU_ARTGRNR 300.
const char *const kGrainLegumes =
    "700101, 702101, 703101, 704101, 705101, 706101, 707101, 725101, 740101, 767101, 808101, 826101";

// Legume share of the crop numbers that fix it.
QString legumeShare(const char *cropColumn, const char *current)
{
    // Crop numbers listed here get a fixed share; for example 402201 gives 50. Any other number
    // keeps the row's current Leguminosenanteil, so an entered value survives for unlisted crops.
    return QStringLiteral("CASE WHEN %1 = 252201 THEN 100 WHEN %1 IN (251201, 260201) THEN 0 "
                          "WHEN %1 IN (401201, 404201) THEN 30 WHEN %1 IN (402201, 405201) THEN 50 "
                          "WHEN %1 IN (403201, 406201) THEN 70 ELSE %2 END")
        .arg(latin(cropColumn), latin(current));
}

// Command numbers ascend in list order, and later statements read columns written by earlier ones.
// OEKO (20/2) feeds 20/5, and BG and BKR copied in 20/3 feed 20/60 and 20/61. The yields from 20/5
// feed 20/20 and 20/30, and FA, MDAE3 and Nmin_60_90 feed 20/72.
QList<Command> group20()
{
    QList<Command> out;
    // Takes the organic flag from DuengeJahr for the crop's farm and year, with NULL IsOeko read
    // as 0. The EXISTS guard leaves OEKO unchanged when the year has no DuengeJahr row.
    out << crop(
        20, 2, "Oeko in Proben setzen",
        QStringLiteral("UPDATE Anbau SET OEKO = (SELECT IFNULL(J.IsOeko, 0) FROM DuengeJahr J WHERE J.BetriebsNr = "
                       "Anbau.BetriebsNr AND J.Duengejahr = Anbau.Jahr) WHERE {W} AND EXISTS (SELECT 1 FROM "
                       "DuengeJahr J WHERE J.BetriebsNr = Anbau.BetriebsNr AND J.Duengejahr = Anbau.Jahr)"));

    // Copies from another row are one row value per command: one lookup instead of one per column.
    QStringList fieldTargets, fieldValues;
    // These columns are copied under the same name, so each must exist in both Anbau and Schlag.
    for (const char *col : {"HumusGroesserVier", "KeineDuengung", "GL_Bodenart", "GL_BG", "FA", "MDAE3", "BG", "BKR",
                            "AZ", "SteingehaltKrume", "Durchwurzelungstiefe", "NutzungsForm"}) {
        fieldTargets << latin(col);
        fieldValues << QStringLiteral("S.") + latin(col);
    }
    // These two targets take a source column of another name or a computed value. Only main crops
    // take the field's nitrogen supply; other crops get 0.
    fieldTargets << QStringLiteral("RotesGebiet") << QStringLiteral("Stickstoffnachlieferung");
    fieldValues << QStringLiteral("S.BewirtschaftungsAuflagen")
                << QStringLiteral("CASE WHEN Anbau.FruchtNr = 1 THEN S.Stickstoffnachlieferung ELSE 0 END");
    // Targets and values are appended in pairs and joined in the same order, so both lists must
    // stay aligned position by position. kFieldExists keeps all of them unchanged when the crop
    // has no field row.
    out << crop(
        20, 3, "Werte aus Schlag übernehmen",
        QStringLiteral("UPDATE Anbau SET (%1) = (SELECT %2 FROM Schlag S WHERE S.BetriebsNr = Anbau.BetriebsNr AND "
                       "S.Jahr = Anbau.Jahr AND S.Parzelle = Anbau.Parzelle) WHERE {W} AND %3")
            .arg(fieldTargets.join(QStringLiteral(", ")), fieldValues.join(QStringLiteral(", ")), kFieldExists));

    // The three columns are filled as one row value from a single scan of the crop's Dung records
    // of the three previous years. 35/5 recomputes the first two with the same expressions.
    out << crop(20, 4, "StickstoffnachlieferungOD, StickstoffnachlieferungWRWGH und AbzugNausMistKompost berechnen",
                QStringLiteral(
                    "UPDATE Anbau SET (StickstoffnachlieferungOD, StickstoffnachlieferungWRWGH, AbzugNausMistKompost) "
                    "= %1 WHERE {W}")
                    .arg(recordScan({residualOrganic(), residualAutumn(), manureCompostDeduction()})));

    // Master columns copied by name into the crop row by 20/5 and, except Kultur, into the field
    // row by 20/7.
    const char *const masterColumns[] = {"Ertragsniveau",
                                         "IsEinzelErtrag",
                                         "IsLegum",
                                         "Stickstoffbedarfswert",
                                         "Probenahmetiefe",
                                         "AbschlagErtrag",
                                         "ZuschlagErtrag",
                                         "ZuschlagRohprotein",
                                         "BezuggsErtragsdifferenz",
                                         "Rohprotein",
                                         "Kultur",
                                         "FRU_ARTGRNR",
                                         "ALoderGL",
                                         "AlGlSonst",
                                         "GemueseHinweis",
                                         "N_Bindung_ha",
                                         "N_Bindung_ha_gr10P",
                                         "N_Bindung_dt_FM",
                                         "N_Bindung_dt_FM_gr10P"};
    QStringList masterTargets, masterValues;
    // IsLegum is left out of the loop and appended below together with KulturGruppe. Targets and
    // values are always added in the same step, so the pairing stays intact.
    for (const char *col : masterColumns)
        if (QLatin1String(col) != QLatin1String("IsLegum")) {
            masterTargets << latin(col);
            masterValues << QStringLiteral("K.") + latin(col);
        }
    masterTargets << QStringLiteral("IsLegum") << QStringLiteral("KulturGruppe");
    masterValues << QStringLiteral("K.IsLegum") << QStringLiteral("K.Kulturgruppe");
    // The three phosphate values take the column with suffix O when the crop row's OEKO flag, set
    // by 20/2, is nonzero.
    for (const auto &[col, organic] :
         {std::pair{"NP_HP_Verh", "NP_HP_VerhO"}, std::pair{"P2O5_HP", "P2O5_HPO"}, std::pair{"P2O5_NP", "P2O5_NPO"}}) {
        masterTargets << latin(col);
        masterValues << QStringLiteral("CASE WHEN IFNULL(Anbau.OEKO, 0) <> 0 THEN K.%1 ELSE K.%2 END")
                            .arg(latin(organic), latin(col));
    }
    // Appended together with the three values below, in the same order.
    masterTargets << QStringLiteral("TatsErtrag") << QStringLiteral("TatsRohprotein")
                  << QStringLiteral("KannHerbstDuengung");
    // TatsErtrag uses the row's own Einzelertrag when the master allows individual yields and it
    // is positive. Otherwise it uses the master's TatsErtragRG where the nitrate-area rule holds
    // for RotesGebiet (copied in 20/3) and Jahr, and the master's TatsErtrag elsewhere. A positive
    // TatsRohprotein is kept. KannHerbstDuengung is 1 only for FRU_ARTGRNR 310 and 320.
    masterValues << QStringLiteral(
                        "CASE WHEN IFNULL(K.IsEinzelErtrag, 0) <> 0 AND Anbau.Einzelertrag > 0 THEN Anbau.Einzelertrag "
                        "WHEN %1 THEN K.TatsErtragRG ELSE K.TatsErtrag END")
                        .arg(OrdinanceRules::SqlNitrateAreaRulesApply(QStringLiteral("Anbau.RotesGebiet"),
                                                                      QStringLiteral("Anbau.Jahr")))
                 << QStringLiteral(
                        "CASE WHEN Anbau.TatsRohprotein IS NULL OR Anbau.TatsRohprotein <= 0 THEN K.Rohprotein "
                        "ELSE Anbau.TatsRohprotein END")
                 << QStringLiteral("CASE WHEN K.FRU_ARTGRNR IN (310, 320) THEN 1 ELSE 0 END");
    // Every SET expression of an UPDATE reads the row as it was before the statement.
    // Einzelertrag, OEKO, HumusGroesserVier and Leguminosenanteil are therefore the stored values.
    // Stickstoffnachlieferung becomes 20 with HumusGroesserVier set and 0 otherwise, replacing the
    // value from 20/3. masterExists leaves the whole row unchanged when the main crop has no
    // master row.
    out << crop(20, 5, "Fruchtstammdaten setzen",
                QStringLiteral(
                    "UPDATE Anbau SET (%1) = (SELECT %2 FROM S_KulturenNP K WHERE K.BetriebsNr = Anbau.BetriebsNr AND "
                    "K.FA_NR = Anbau.HauptfruchtNummer), Stickstoffnachlieferung = CASE WHEN "
                    "IFNULL(Anbau.HumusGroesserVier, 0) <> 0 THEN 20 ELSE 0 END, Leguminosenanteil = %3 "
                    "WHERE {W} AND %4")
                    .arg(masterTargets.join(QStringLiteral(", ")), masterValues.join(QStringLiteral(", ")),
                         legumeShare("Anbau.HauptfruchtNummer", "Anbau.Leguminosenanteil"), masterExists()));

    // Catch crop rows are the rows with FruchtNr = 0 on the same farm, year and parcel.
    const QString catchRow = QStringLiteral(
        "FROM Anbau Z WHERE Z.BetriebsNr = Anbau.BetriebsNr AND Z.Jahr = Anbau.Jahr AND Z.Parzelle = Anbau.Parzelle "
        "AND Z.FruchtNr = 0");
    // Only main crops are updated. With several catch crop rows the one with the lowest ID wins,
    // and a catch crop row with a NULL or 0 number yields 14. Without any catch crop row the
    // EXISTS guard leaves Zwischenfrucht as it is.
    out << crop(
        20, 6, "Zwischenfrucht ermitteln",
        QStringLiteral("UPDATE Anbau SET Zwischenfrucht = (SELECT CASE WHEN IFNULL(Z.HauptfruchtNummer, 0) = 0 THEN 14 "
                       "ELSE Z.HauptfruchtNummer END %1 ORDER BY Z.ID LIMIT 1) WHERE {W} AND Anbau.FruchtNr = 1 "
                       "AND EXISTS (SELECT 1 %1)")
            .arg(catchRow));

    // The field's mirror of its main crop (used by the phosphate requirement).
    QStringList mirrorTargets, mirrorValues;
    // The field's Kultur names its last crop of the year (grids, reports); the mirror leaves it alone,
    // otherwise saving a second crop would put the main crop's name back on the field.
    for (const char *col : masterColumns)
        if (QLatin1String(col) != QLatin1String("IsLegum") && QLatin1String(col) != QLatin1String("Kultur")) {
            // The same master columns as in 20/5, without IsLegum and Kultur.
            mirrorTargets << latin(col);
            mirrorValues << QStringLiteral("K.") + latin(col);
        }
    // Added in the same step as its value so the two lists stay aligned.
    mirrorTargets << QStringLiteral("KulturGruppe");
    mirrorValues << QStringLiteral("K.Kulturgruppe");
    for (const auto &[col, organic] :
         {std::pair{"NP_HP_Verh", "NP_HP_VerhO"}, std::pair{"P2O5_HP", "P2O5_HPO"}, std::pair{"P2O5_NP", "P2O5_NPO"}}) {
        // Here the phosphate choice reads the field's own OEKO, not the crop row's.
        mirrorTargets << latin(col);
        mirrorValues << QStringLiteral("CASE WHEN IFNULL(Schlag.OEKO, 0) <> 0 THEN K.%1 ELSE K.%2 END")
                            .arg(latin(organic), latin(col));
    }
    // Used for both TatsErtrag and HFEinzelertrag of the field: the field's Einzelertrag when the
    // master allows individual yields, otherwise the master yield.
    const QString fieldYield =
        QStringLiteral("CASE WHEN IFNULL(K.IsEinzelErtrag, 0) <> 0 THEN Schlag.Einzelertrag ELSE K.TatsErtrag END");
    mirrorTargets << QStringLiteral("TatsErtrag") << QStringLiteral("HFEinzelertrag")
                  << QStringLiteral("Ertragsdifferenz") << QStringLiteral("TatsRohprotein")
                  << QStringLiteral("KannHerbstDuengung");
    // The field's Ertragsdifferenz is taken from the master values alone, not from the yield
    // chosen above.
    mirrorValues << fieldYield << fieldYield << QStringLiteral("K.TatsErtrag - K.Ertragsniveau")
                 << QStringLiteral(
                        "CASE WHEN Schlag.TatsRohprotein IS NULL OR Schlag.TatsRohprotein <= 0 THEN K.Rohprotein "
                        "ELSE Schlag.TatsRohprotein END")
                 << QStringLiteral("CASE WHEN K.FRU_ARTGRNR IN (310, 320) THEN 1 ELSE 0 END");
    // In the single-row form, kFieldOne updates the field of crop :ID. The master row is found
    // through the field's own HauptfruchtNummer, and fields whose number has no master row are
    // left unchanged.
    out << field(
        20, 7, "Schlag Ertrag setzen für Phospor.",
        QStringLiteral("UPDATE Schlag SET (%1) = (SELECT %2 FROM S_KulturenNP K WHERE K.BetriebsNr = Schlag.BetriebsNr "
                       "AND K.FA_NR = Schlag.HauptfruchtNummer), Stickstoffnachlieferung = CASE WHEN "
                       "IFNULL(Schlag.HumusGroesserVier, 0) <> 0 THEN 20 ELSE 0 END, Leguminosenanteil = %3 "
                       "WHERE {W} AND EXISTS (SELECT 1 FROM S_KulturenNP K WHERE K.BetriebsNr = Schlag.BetriebsNr "
                       "AND K.FA_NR = Schlag.HauptfruchtNummer)")
            .arg(mirrorTargets.join(QStringLiteral(", ")), mirrorValues.join(QStringLiteral(", ")),
                 legumeShare("Schlag.HauptfruchtNummer", "Schlag.Leguminosenanteil")));

    // The preceding crop's master row, or a row of NULLs when there is none.
    const QString precedingMaster = QStringLiteral(
        "FROM (SELECT 1) X LEFT JOIN S_KulturenNP K ON K.BetriebsNr = Anbau.BetriebsNr AND K.FA_NR = Anbau.Vorfrucht");
    // With the FROM (SELECT 1) LEFT JOIN, the 20/10 subquery always returns one row. When
    // Vorfrucht has no master row, K.FA_NR is NULL: each column then keeps its stored value and
    // VfAbschlag becomes 0. vfYield takes VFEinzelertrag when the master allows individual yields,
    // otherwise the master yield, and is reused by 20/12.
    const QString vfYield =
        QStringLiteral("CASE WHEN IFNULL(K.IsEinzelErtrag, 0) <> 0 THEN Anbau.VFEinzelertrag ELSE K.TatsErtrag END");
    // Without a preceding crop there is nothing to deduct.
    out << crop(
        20, 10, "Vorfruchtstammdaten setzen Ackerland",
        QStringLiteral(
            "UPDATE Anbau SET (VFIsEinzelErtrag, VFTatsErtrag, VFErtragsniveau, VorfruchtText, VorfruchtErtrag, "
            "VfAbschlag) = (SELECT "
            "CASE WHEN K.FA_NR IS NULL THEN Anbau.VFIsEinzelErtrag ELSE K.IsEinzelErtrag END, "
            "CASE WHEN K.FA_NR IS NULL THEN Anbau.VFTatsErtrag ELSE %1 END, "
            "CASE WHEN K.FA_NR IS NULL THEN Anbau.VFErtragsniveau ELSE K.Ertragsniveau END, "
            "CASE WHEN K.FA_NR IS NULL THEN Anbau.VorfruchtText ELSE K.Kultur END, "
            "CASE WHEN K.FA_NR IS NULL THEN Anbau.VorfruchtErtrag ELSE %1 END, "
            "CASE WHEN K.FA_NR IS NULL THEN 0 WHEN K.Kulturgruppe IN (1, 2) THEN K.VfAbschlag "
            "WHEN K.Kulturgruppe = 3 THEN CASE WHEN Anbau.Vorfrucht IN (%2) THEN 10.0 ELSE 0 END ELSE 0 END "
            "%3) WHERE {W} AND Anbau.KulturGruppe IN (1, 2, 3)")
            .arg(vfYield, latin(kVegetablePrecedingWithDeduction), precedingMaster));

    // Vegetable rows with a preceding crop in the master get VfAbschlag again. It is 0 when the
    // whole plant was removed, a third when Is1MonatVorher is set (30 becomes 10.0) and the full
    // master value otherwise. This replaces the 10.0 or 0 set by 20/10 for these rows.
    out << crop(20, 12, "Vorfruchtstammdaten  der Hauptfrucht Gemüse setzen",
                QStringLiteral(
                    "UPDATE Anbau SET (VfAbschlag, VorfruchtText, VorfruchtErtrag) = (SELECT CASE WHEN "
                    "IFNULL(Anbau.VorfruchtGanzePflanzeAbgefahren, 0) <> 0 THEN 0 WHEN IFNULL(Anbau.Is1MonatVorher, 0) "
                    "<> 0 THEN K.VfAbschlag / 3.0 ELSE K.VfAbschlag END, K.Kultur, %1 FROM S_KulturenNP K WHERE "
                    "K.BetriebsNr = Anbau.BetriebsNr AND K.FA_NR = Anbau.Vorfrucht) WHERE {W} AND "
                    "Anbau.KulturGruppe = 3 AND %2")
                    .arg(vfYield, masterExists("Anbau.Vorfrucht")));

    // The catch crop master row is found by the Zwischenfrucht number written in 20/6.
    const QString zf = QStringLiteral("FROM S_Zwifru Z WHERE Z.ID = Anbau.Zwischenfrucht");
    // For arable and vegetable rows, VfAbschlag is cleared unless the catch crop number is 14.
    // ZfAbschlag and the text come from S_Zwifru. The EXISTS guard leaves all three columns,
    // VfAbschlag included, unchanged when the number has no S_Zwifru row.
    out << crop(20, 15, "Zwischenfrucht-Stammdaten Ackerland und Gemüse setzen",
                QStringLiteral(
                    "UPDATE Anbau SET VfAbschlag = CASE WHEN Anbau.Zwischenfrucht <> 14 THEN 0 ELSE Anbau.VfAbschlag "
                    "END, (ZfAbschlag, ZwischenfruchtText) = (SELECT Z.Mindestabschlag, Z.Fruchtart %1) "
                    "WHERE {W} AND Anbau.KulturGruppe IN (1, 3) AND EXISTS (SELECT 1 %1)")
                    .arg(zf));

    // Uses the yields set in 20/5 and resets ZuAbschlagErtrag so that 20/30 starts from 0.
    out << crop(20, 20, "Ertragsdifferenz zw. tats. Ertrag undErtragsniveau berechnen",
                QStringLiteral(
                    "UPDATE Anbau SET Ertragsdifferenz = Anbau.TatsErtrag - Anbau.Ertragsniveau, ZuAbschlagErtrag = 0 "
                    "WHERE {W}"));

    // The master keeps the deduction positive; the negative difference gives it its sign.
    const QString ratio = QStringLiteral("(Anbau.Ertragsdifferenz * 1.0 / Anbau.BezuggsErtragsdifferenz)");
    // The *1.0 makes the division real even for integer columns. Example: Ertragsdifferenz 20,
    // BezuggsErtragsdifferenz 10 and ZuschlagErtrag 10 give 2.0 × 10 = 20. Ertragsdifferenz −15
    // with AbschlagErtrag 15 gives −22.5. A zero reference difference gives 0, grassland takes the
    // reference difference itself, and other groups keep their value. The protein term applies to
    // grassland with a positive actual protein only.
    out << crop(
        20, 30, "Zuschlag Ertrag bei Gemüse und Ackerland rechnen",
        QStringLiteral(
            "UPDATE Anbau SET ZuAbschlagErtrag = CASE WHEN Anbau.BezuggsErtragsdifferenz = 0 THEN 0 "
            "WHEN Anbau.KulturGruppe IN (1, 3) THEN CASE WHEN Anbau.Ertragsdifferenz IS NULL THEN NULL "
            "WHEN Anbau.Ertragsdifferenz > 0 THEN %1 * Anbau.ZuschlagErtrag "
            "WHEN Anbau.Ertragsdifferenz < 0 THEN %1 * Anbau.AbschlagErtrag ELSE 0 END "
            "WHEN Anbau.KulturGruppe = 2 THEN Anbau.BezuggsErtragsdifferenz ELSE Anbau.ZuAbschlagErtrag END, "
            "ZuschlagFolie = CASE WHEN IFNULL(Anbau.IsFolie, 0) <> 0 AND Anbau.KulturGruppe = 3 THEN 20 ELSE 0 END, "
            "ZuAbschlagRohprotein = CASE WHEN Anbau.KulturGruppe = 2 AND Anbau.TatsRohprotein > 0 THEN "
            "(Anbau.TatsRohprotein - Anbau.Rohprotein) * Anbau.ZuschlagRohprotein ELSE 0 END WHERE {W}")
            .arg(ratio));
    // For arable and vegetable rows with a negative difference and a nonzero reference, this
    // writes the same ratio times AbschlagErtrag that 20/30 computes. The zero case is excluded by
    // the WHERE here instead of a CASE.
    out << crop(
        20, 35, "Abschlag Ertrag bei Gemüse und Ackerland rechnen",
        QStringLiteral("UPDATE Anbau SET ZuAbschlagErtrag = %1 * Anbau.AbschlagErtrag WHERE {W} AND Anbau.KulturGruppe "
                       "IN (1, 3) AND Anbau.BezuggsErtragsdifferenz <> 0 AND Anbau.Ertragsdifferenz < 0")
            .arg(ratio));
    // Caps only positive values at 40; negative values are not bounded.
    out << crop(20, 40, "klann weg, bei 5 berechnet",
                QStringLiteral("UPDATE Anbau SET ZuAbschlagErtrag = 40 WHERE {W} AND Anbau.KulturGruppe IN (1, 3) "
                               "AND Anbau.ZuAbschlagErtrag > 40"));
    // Rows outside Kulturgruppe 3 keep the ZuschlagFolie written by 20/30.
    out << crop(
        20, 55, "Bei Gemüse Zuschlag für Folie eintragen",
        QStringLiteral("UPDATE Anbau SET ZuschlagFolie = CASE WHEN IFNULL(Anbau.IsFolie, 0) <> 0 THEN 20 ELSE 0 END "
                       "WHERE {W} AND Anbau.KulturGruppe = 3"));
    // FA and MDAE3 follow BG, with NULL BG read as 0. For example, BG 4 gives FA 28 and MDAE3 0.4.
    // A BG outside 0–6 keeps both columns. 20/61 then overwrites MDAE3 on every updated row.
    out << crop(20, 60, "Feinanteil und MDAE3 rechnen",
                QStringLiteral(
                    "UPDATE Anbau SET "
                    "FA = CASE IFNULL(Anbau.BG, 0) WHEN 0 THEN 20 WHEN 1 THEN 4 WHEN 2 THEN 12 WHEN 3 THEN 20 "
                    "WHEN 4 THEN 28 WHEN 5 THEN 35 WHEN 6 THEN 0 ELSE Anbau.FA END, "
                    "MDAE3 = CASE IFNULL(Anbau.BG, 0) WHEN 0 THEN 0.4 WHEN 1 THEN 0.3 WHEN 2 THEN 0.3 WHEN 3 THEN 0.4 "
                    "WHEN 4 THEN 0.4 WHEN 5 THEN 0.3 WHEN 6 THEN 0.4 ELSE Anbau.MDAE3 END WHERE {W}"));
    // A soil-climate area of 0 is an empty one, as for the field itself.
    out << crop(
        20, 61, "MDÄ in Abhängigkeit von BKR setzen",
        QStringLiteral("UPDATE Anbau SET MDAE3 = CASE WHEN IFNULL(Anbau.BKR, 0) IN (0, 111, 158, 192, 193, 194, 195) "
                       "THEN 1 ELSE 0.5 END WHERE {W}"));
    // Worked example: AZ 60, Nmin_0_30 40, Nmin_30_60 20 and FA 20 give 9 − 2 + 14 − 6 + 8 = 23.
    // Quelle_0_30 = 2 gives 0, and max(0, …) keeps the estimate non-negative. In the single-row
    // form, a layer-2 value of 0 is divided as 0.01; the farm-year form skips such rows.
    out << crop(
        20, 65, "Dritte Schicht aus den Werten von Schicht 1 und Schicht 2 Berechnen",
        QStringLiteral("UPDATE Anbau SET Nmin_60_90 = CASE WHEN Anbau.Quelle_0_30 = 2 THEN 0 ELSE "
                       "max(0, Anbau.AZ * 0.15 - Anbau.Nmin_0_30 / (CASE WHEN Anbau.Nmin_30_60 = 0 THEN 0.01 "
                       "ELSE Anbau.Nmin_30_60 * 1.0 END) + 0.7 * Anbau.Nmin_30_60 - 0.3 * Anbau.FA + 8.0) END "
                       "WHERE {W} AND Anbau.Quelle_60_90 = 3 AND Anbau.Nmin_0_30 > 0 AND Anbau.Nmin_30_60 IS NOT NULL"),
        QStringLiteral("Anbau.Nmin_30_60 > 0"));

    // Nmin within the rooting zone: t = the smaller of sampling and rooting depth, s = the stone factor.
    const QString t = QStringLiteral("min(Anbau.Probenahmetiefe, Anbau.Durchwurzelungstiefe)");
    // Example: SteingehaltKrume 20 gives 0.8. Up to 5 gives 1, and above 60 gives 0.4, the value
    // the formula reaches at 60.
    const QString s =
        QStringLiteral("(CASE WHEN Anbau.SteingehaltKrume <= 5 THEN 1 WHEN Anbau.SteingehaltKrume > 60 THEN 0.4 "
                       "ELSE (100 - Anbau.SteingehaltKrume) / 100.0 END)");
    // Layers 1 and 2 are reduced for stones only when their source Quelle_0_30 is 2 or 4.
    const QString s12 = QStringLiteral("(CASE WHEN Anbau.Quelle_0_30 IN (2, 4) THEN %1 ELSE 1 END)").arg(s);
    // Layer 3 is reduced when its own source is 2 or 4, or when it was estimated in 20/65 (source
    // 3) from layers with source 2 or 4.
    const QString s3 =
        QStringLiteral("(CASE WHEN Anbau.Quelle_60_90 IN (2, 4) OR (Anbau.Quelle_60_90 = 3 AND Anbau.Quelle_0_30 "
                       "IN (2, 4)) THEN %1 ELSE 1 END)")
            .arg(s);
    // Layer 1 counts fully when t reaches 30, otherwise pro rata; t = 20 keeps two thirds.
    const QString layer1 =
        QStringLiteral("Anbau.Nmin_0_30 * %1 * (CASE WHEN %2 >= 30 THEN 1 ELSE %2 / 30.0 END)").arg(s12, t);
    // Layer 2 is 0 at t ≤ 30, grows linearly and is full from t = 60.
    const QString layer2 =
        QStringLiteral("(CASE WHEN %2 <= 30 THEN 0 ELSE Anbau.Nmin_30_60 * %1 * (CASE WHEN %2 >= 60 THEN 1 "
                       "ELSE (%2 - 30) / 30.0 END) END)")
            .arg(s12, t);
    // Layer 3 also carries MDAE3 and grows linearly beyond 60 with no cap, reaching the full value
    // at t = 90 and half at t = 75.
    const QString layer3 =
        QStringLiteral("(CASE WHEN %2 <= 60 THEN 0 ELSE Anbau.Nmin_60_90 * Anbau.MDAE3 * %1 * (%2 - 60) / 30.0 END)")
            .arg(s3, t);
    // Example: layers 30, 20 and 10, t = 90, stone factors 1 and MDAE3 0.5 give 30 + 20 + 5 = 55.
    // A NULL layer value that is used makes Nmin NULL.
    out << crop(20, 72, "Tatsächlich im wurzelraum zur Verfügung stehenden N-Min berechnen",
                QStringLiteral("UPDATE Anbau SET Nmin = %1 + %2 + %3 WHERE {W}").arg(layer1, layer2, layer3));

    // Grassland rows only. A crop in kFieldForage with GL_Bodenart below 4 gets 6, and any other
    // crop with 6 gets 1. All other combinations keep their value.
    out << crop(
        20, 80, "Bei Ackergras Ackergras auswählen",
        QStringLiteral(
            "UPDATE Anbau SET GL_Bodenart = CASE WHEN Anbau.HauptfruchtNummer IN (%1) AND Anbau.GL_Bodenart < 4 "
            "THEN 6 WHEN Anbau.HauptfruchtNummer NOT IN (%1) AND Anbau.GL_Bodenart = 6 THEN 1 "
            "ELSE Anbau.GL_Bodenart END WHERE {W} AND Anbau.KulturGruppe = 2")
            .arg(latin(kFieldForage)));

    // The field's main crop rows (FruchtNr = 1) of the same farm, year and parcel.
    const QString firstCrop = QStringLiteral(
        "FROM Anbau A WHERE A.BetriebsNr = Schlag.BetriebsNr AND A.Jahr = Schlag.Jahr AND A.Parzelle = Schlag.Parzelle "
        "AND A.FruchtNr = 1");
    // The field takes the preceding crop, its yield from 20/10 and the main crop number from its
    // main crop with the lowest ID. Fields without a main crop keep their values.
    out << field(
        20, 85, "NP Abgefahren setzen",
        QStringLiteral("UPDATE Schlag SET (VFEinzelertrag, Vorfrucht, HauptfruchtNummer) = (SELECT A.VFTatsErtrag, "
                       "A.Vorfrucht, A.HauptfruchtNummer %1 ORDER BY A.ID LIMIT 1) WHERE {W} AND EXISTS (SELECT 1 %1)")
            .arg(firstCrop));
    return out;
}

// Recomputes the two residual columns in one scan, then clears NULL from the organic one.
QList<Command> group35()
{
    QList<Command> out;
    out << crop(
        35, 5, "OrgDungSummieren von Einzelgaben in Probe",
        QStringLiteral("UPDATE Anbau SET (StickstoffnachlieferungOD, StickstoffnachlieferungWRWGH) = %1 WHERE {W}")
            .arg(recordScan({residualOrganic(), residualAutumn()})));
    // Only StickstoffnachlieferungOD is cleared. Every Duengebedarf sum in group 25 becomes NULL
    // if any term in it is NULL.
    out << crop(
        35, 10, "OrgDungSummieren NULL-Wert verhindern",
        QStringLiteral(
            "UPDATE Anbau SET StickstoffnachlieferungOD = 0 WHERE {W} AND Anbau.StickstoffnachlieferungOD IS NULL"));
    return out;
}

// Duengebedarf is computed per Kulturgruppe (1, 3, then 2). 25/45 then overrides it for grain
// legumes, and 25/50 clamps negative results.
QList<Command> group25()
{
    QList<Command> out;
    // Example: 180 + 10 − (40 + 12.5 + 10) = 127.5, which intOf rounds down to 127.
    out << crop(
        25, 5, "Düngebedarf Ackerland rechnen",
        QStringLiteral("UPDATE Anbau SET Duengebedarf = %1 WHERE {W} AND Anbau.KulturGruppe = 1")
            .arg(intOf(QStringLiteral("(Anbau.Stickstoffbedarfswert + Anbau.ZuAbschlagErtrag + Anbau.ZuschlagFolie + "
                                      "Anbau.ZuAbschlagRohprotein) - "
                                      "(Anbau.Nmin + Anbau.Stickstoffnachlieferung + Anbau.StickstoffnachlieferungOD + "
                                      "Anbau.StickstoffnachlieferungWRWGH + Anbau.VfAbschlag + Anbau.ZfAbschlag)"))));
    // Vegetables use neither the protein term nor the autumn nitrogen term.
    out << crop(
        25, 10, "Düngebedarf Gemüse rechnen",
        QStringLiteral("UPDATE Anbau SET Duengebedarf = %1 WHERE {W} AND Anbau.KulturGruppe = 3")
            .arg(intOf(QStringLiteral("(Anbau.Stickstoffbedarfswert + Anbau.ZuAbschlagErtrag + Anbau.ZuschlagFolie) - "
                                      "(Anbau.Nmin + Anbau.Stickstoffnachlieferung + Anbau.StickstoffnachlieferungOD + "
                                      "Anbau.VfAbschlag + Anbau.ZfAbschlag)"))));
    // The protein difference counts only when an actual protein value greater than 0 was entered.
    const QString proteinDifference =
        QStringLiteral("(CASE WHEN Anbau.TatsRohprotein > 0 THEN Anbau.TatsRohprotein - Anbau.Rohprotein ELSE 0 END)");
    // Grassland takes 0.1 × ZuschlagErtrag × Ertragsdifferenz, replacing the value 20/30 wrote for
    // Kulturgruppe 2. For example, 5 and 20 give 10.
    out << crop(25, 15, "Berechnen der Zu- und Abschläge für Grünland",
                QStringLiteral("UPDATE Anbau SET RohproteinDifferenz = %1, ZuAbschlagErtrag = Anbau.ZuschlagErtrag * "
                               "Anbau.Ertragsdifferenz * 0.1, ZuAbschlagRohprotein = %1 * Anbau.ZuschlagRohprotein "
                               "WHERE {W} AND Anbau.KulturGruppe = 2")
                    .arg(proteinDifference));
    // Runs on every row: non-grassland rows, including a NULL Kulturgruppe, get 0. 252201 gives
    // 360.0, and the listed mixtures give share × 3, so 50 gives 150. Other grassland with
    // ALoderGL = 2 gets a band, so share 15 gives 40. The rest get NULL.
    out << crop(
        25, 20, "Berechnung der Stickstoffnachlieferung aus Leguminosen bei Grünland",
        QStringLiteral(
            "UPDATE Anbau SET StickstoffnachlieferungLegum = CASE WHEN IFNULL(Anbau.KulturGruppe, 0) <> 2 THEN 0 "
            "WHEN Anbau.HauptfruchtNummer IN (251201, 260201, 262201) THEN 0 "
            "WHEN Anbau.HauptfruchtNummer = 252201 THEN 360.0 "
            "WHEN Anbau.HauptfruchtNummer IN (254201, 401201, 402201, 403201, 404201, 405201, 406201) "
            "THEN Anbau.Leguminosenanteil * 0.1 * 30 "
            "WHEN Anbau.ALoderGL = 2 THEN CASE WHEN Anbau.Leguminosenanteil IS NULL THEN NULL "
            "WHEN Anbau.Leguminosenanteil < 5 THEN 0 WHEN Anbau.Leguminosenanteil <= 10 THEN 20 "
            "WHEN Anbau.Leguminosenanteil <= 20 THEN 40 ELSE 60 END ELSE NULL END WHERE {W}"));
    // Both values come from the field row's GL_Bodenart, not from the crop row's own value. For
    // example, 3 gives 50.0, and a value outside 1–5 gives 0.
    out << crop(25, 25, "Berechnung der N-Nachliweferung aus dem Boden bei Grünland",
                QStringLiteral(
                    "UPDATE Anbau SET (Stickstoffnachlieferung, GL_Bodenart) = (SELECT CASE S.GL_Bodenart "
                    "WHEN 1 THEN 10.0 WHEN 2 THEN 30.0 WHEN 3 THEN 50.0 WHEN 4 THEN 50.0 WHEN 5 THEN 80.0 ELSE 0 END, "
                    "S.GL_Bodenart FROM Schlag S WHERE S.BetriebsNr = Anbau.BetriebsNr AND S.Jahr = Anbau.Jahr AND "
                    "S.Parzelle = Anbau.Parzelle) WHERE {W} AND Anbau.KulturGruppe = 2 AND %1")
                    .arg(kFieldExists));
    // The EXISTS guard keeps GL_BG when GLBoden has no row for the soil type.
    out << crop(
        25, 30, "Setzen der Bodenart bei Grünland",
        QStringLiteral("UPDATE Anbau SET GL_BG = (SELECT G.GL_BG FROM GLBoden G WHERE G.GL_BG_NR = Anbau.GL_Bodenart) "
                       "WHERE {W} AND Anbau.KulturGruppe = 2 AND EXISTS (SELECT 1 FROM GLBoden G WHERE G.GL_BG_NR = "
                       "Anbau.GL_Bodenart)"));
    // Grassland leaves out Nmin and the deductions for preceding and catch crops.
    out << crop(25, 40, "Düngebedarf für Grünladn rechnen",
                QStringLiteral("UPDATE Anbau SET Duengebedarf = %1 WHERE {W} AND Anbau.KulturGruppe = 2")
                    .arg(intOf(QStringLiteral(
                        "(Anbau.Stickstoffbedarfswert + Anbau.ZuAbschlagErtrag + Anbau.ZuAbschlagRohprotein) - "
                        "(Anbau.Stickstoffnachlieferung + Anbau.StickstoffnachlieferungOD + "
                        "Anbau.StickstoffnachlieferungLegum)"))));
    // Runs after the group formulas and overrides them. Stickstoffbedarfswert 40 with Nmin 35
    // leaves 5 ≤ 10, so the result is 0; a larger gap gives 30. The listed deductions are cleared
    // as well.
    out << crop(
        25, 45, "Körnerlegumiosen rechnen",
        QStringLiteral(
            "UPDATE Anbau SET Duengebedarf = CASE WHEN Anbau.Stickstoffbedarfswert - Anbau.Nmin IS NULL THEN NULL "
            "WHEN Anbau.Stickstoffbedarfswert - Anbau.Nmin <= 10 THEN 0 ELSE 30 END, ZuAbschlagErtrag = 0, "
            "Stickstoffnachlieferung = 0, StickstoffnachlieferungOD = 0, VfAbschlag = 0, ZfAbschlag = 0 "
            "WHERE {W} AND (Anbau.FRU_ARTGRNR = 300 OR Anbau.HauptfruchtNummer IN (%1))")
            .arg(latin(kGrainLegumes)));
    // Only negative values are set to 0; NULL stays NULL.
    out << crop(25, 50, "Verhindern, dass ein Negativer Düngebdarf angezeigt wird",
                QStringLiteral("UPDATE Anbau SET Duengebedarf = 0.0 WHERE {W} AND Anbau.Duengebedarf < 0"));
    return out;
}

} // namespace

// Returns the commands in the order 20, 35, 25, so group 25 comes after the values it reads from
// groups 20 and 35.
QList<Command> NitrogenCommands()
{
    return group20() + group35() + group25();
}

} // namespace RuleCommands
