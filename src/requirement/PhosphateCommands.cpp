// The rule commands of the phosphate requirement (group 45), run for one field (:ID of the Schlag row)
// or for every field of a farm and year. Each statement is written once with the placeholder {W} for
// the fields it updates. Master values that are empty count 0, so a crop without a by-product value
// removes its main product only. A command whose master is missing leaves its columns as they are.
#include "requirement/RuleCommands.h"
#include "rules/OrdinanceRules.h"

#include <QByteArray>

namespace RuleCommands {

namespace {

// The two filters that field() hands over for the {W} placeholder: one Schlag row by :ID, or every
// row of a farm and year by :BetriebsNr and :Jahr.
const QString kFieldOne = QStringLiteral("Schlag.ID = :ID");
const QString kFieldYear = QStringLiteral("Schlag.BetriebsNr = :BetriebsNr AND Schlag.Jahr = :Jahr");

// Every command of the group shares this caption, so only the number, the text and the statement
// differ.
Command field(int nr, const char *text, const QString &sql)
{
    return MakeCommand(GroupPhosphate, nr, QStringLiteral("Phosphorbedarf rechnen"), text, sql, kFieldOne, kFieldYear);
}

// The farm's master row of the crop in column `key` of the field.
QString master(const char *key)
{
    // The subquery is correlated with the Schlag row being updated, and key is spliced in as a
    // column name, so it must be one of the fixed column names used in this file.
    return QStringLiteral("FROM S_KulturenNP K WHERE K.BetriebsNr = Schlag.BetriebsNr AND K.FA_NR = Schlag.%1")
        .arg(QLatin1String(key));
}
QString masterExists(const char *key)
{
    return QStringLiteral("EXISTS (SELECT 1 %1)").arg(master(key));
}
// By-product (NP) and main-product (HP) removal per unit of yield, organic-farming values when OEKO.
const QString kNp =
    QStringLiteral("(CASE WHEN IFNULL(Schlag.OEKO, 0) <> 0 THEN IFNULL(K.NP_HP_VerhO, 0) * IFNULL(K.P2O5_NPO, 0) "
                   "ELSE IFNULL(K.NP_HP_Verh, 0) * IFNULL(K.P2O5_NP, 0) END)");
const QString kHp =
    QStringLiteral("(CASE WHEN IFNULL(Schlag.OEKO, 0) <> 0 THEN IFNULL(K.P2O5_HPO, 0) ELSE IFNULL(K.P2O5_HP, 0) END)");

// The columns and values lists must pair up in number and order; ORDER BY K.ID LIMIT 1 takes the
// lowest ID when a farm has several master rows for one crop number.
QString one(const QString &columns, const QString &values, const char *key)
{
    return QStringLiteral("UPDATE Schlag SET (%1) = (SELECT %2 %3 ORDER BY K.ID LIMIT 1) WHERE {W} AND %4")
        .arg(columns, values, master(key), masterExists(key));
}

// For i = 1, PEntzugZFP1 becomes ZFP1_ERTRAG times the main-product value only; a crop without a
// yield writes 0, but only where a master row matches its number.
QString catchCrop(int i)
{
    const QString p = QStringLiteral("Schlag.ZFP%1_").arg(i);
    const QByteArray key = "ZFP" + QByteArray::number(i) + "_NR";
    return QStringLiteral("UPDATE Schlag SET PEntzugZFP%1 = (SELECT CASE WHEN IFNULL(%2NR, 0) > 0 AND %2ERTRAG IS NOT "
                          "NULL THEN %2ERTRAG * %3 ELSE 0 END %4 ORDER BY K.ID LIMIT 1) WHERE {W} AND %5")
        .arg(i)
        .arg(p, kHp, master(key.constData()), masterExists(key.constData()));
}

// CAL (method 1) compares with 20 and DL (method 2) with 25; another method or an empty
// P2O5_Gehalt falls into neither test.
const QString kCalLow = QStringLiteral(
    "((Schlag.P_Methode = 1 AND Schlag.P2O5_Gehalt <= 20) OR (Schlag.P_Methode = 2 AND Schlag.P2O5_Gehalt <= 25))");
const QString kCalHigh = QStringLiteral(
    "((Schlag.P_Methode = 1 AND Schlag.P2O5_Gehalt > 20) OR (Schlag.P_Methode = 2 AND Schlag.P2O5_Gehalt > 25))");

} // namespace

// Later statements read columns that earlier ones write: 40 sums the removals of 10 to 35, 45 and
// 50 use P_Jahre from 40, and 55 and 60 adjust what 50 wrote.
QList<Command> PhosphateCommands()
{
    QList<Command> out;
    // A parcel without Anbau rows gets NULL, since MAX over no rows is NULL.
    out << field(1, "Höchste Fruchtnummer des Schlags",
                 QStringLiteral("UPDATE Schlag SET MaxFruchtNr = (SELECT MAX(A.FruchtNr) FROM Anbau A WHERE "
                                "A.BetriebsNr = Schlag.BetriebsNr AND A.Jahr = Schlag.Jahr AND A.Parzelle = "
                                "Schlag.Parzelle) WHERE {W}"));
    // Without a DuengeJahr row for the field's year OEKO stays as it is; a NULL IsOeko is stored
    // as 0.
    out << field(2, "Ökologischer Landbau aus dem Düngejahr",
                 QStringLiteral("UPDATE Schlag SET OEKO = (SELECT IFNULL(D.IsOeko, 0) FROM DuengeJahr D WHERE "
                                "D.BetriebsNr = Schlag.BetriebsNr AND D.Duengejahr = Schlag.Jahr) WHERE {W} AND "
                                "EXISTS (SELECT 1 FROM DuengeJahr D WHERE D.BetriebsNr = Schlag.BetriebsNr AND "
                                "D.Duengejahr = Schlag.Jahr)"));
    // Command 5 reads the VFEinzelertrag written here.
    out << field(3, "Ertrag und Name der Vorfrucht",
                 one(QStringLiteral("VFEinzelertrag, VF_Name"), QStringLiteral("K.TatsErtrag, K.Kultur"), "Vorfrucht"));
    // 0 when NPVFAbgefahren is set; e.g. yield 70 with kNp 0.27 credits 18.9.
    out << field(5, "Nachlieferung aus dem Nebenprodukt der Vorfrucht",
                 one(QStringLiteral("P2O5_AbVorFruchtNP"),
                     QStringLiteral("CASE WHEN IFNULL(Schlag.NPVFAbgefahren, 0) = 0 THEN IFNULL(Schlag.VFEinzelertrag, "
                                    "0) * %1 ELSE 0 END")
                         .arg(kNp),
                     "Vorfrucht"));
    // The main crop's by-product is credited only when a following crop exists and it was not
    // removed; PEntzugHF adds the by-product except for Kulturgruppe 2, e.g. 80 × 0.8 + 80 × 0.27
    // = 85.6.
    out << field(10, "Entzug und Nebenprodukt der Hauptfrucht",
                 one(QStringLiteral("P2O5_AbHauptFruchtNP, PEntzugHF"),
                     QStringLiteral("CASE WHEN IFNULL(Schlag.Folgefrucht_1, 0) > 0 AND IFNULL(Schlag.NPAbgefahren, 0) "
                                    "= 0 THEN IFNULL(Schlag.HFEinzelertrag, 0) * %1 ELSE 0 END, "
                                    "IFNULL(Schlag.HFEinzelertrag, 0) * %2 + CASE WHEN K.Kulturgruppe = 2 THEN 0 "
                                    "ELSE IFNULL(Schlag.HFEinzelertrag, 0) * %1 END")
                         .arg(kNp, kHp),
                     "HauptfruchtNummer"));
    // The first following crop's by-product is credited only when a second following crop exists;
    // its removal is 0 without a first following crop.
    out << field(15, "Entzug und Nebenprodukt der 1. Folgefrucht",
                 one(QStringLiteral("P2O5_AbFolgeFruchtNP, PEntzugFF1"),
                     QStringLiteral("CASE WHEN IFNULL(Schlag.Folgefrucht_1, 0) > 0 AND IFNULL(Schlag.Folgefrucht_2, 0) "
                                    "> 0 AND IFNULL(Schlag.NPFF_1Abgefahren, 0) = 0 THEN "
                                    "IFNULL(Schlag.FF1Einzelertrag, 0) * %1 ELSE 0 END, "
                                    "CASE WHEN IFNULL(Schlag.Folgefrucht_1, 0) > 0 THEN "
                                    "IFNULL(Schlag.FF1Einzelertrag, 0) * (%2 + %1) ELSE 0 END")
                         .arg(kNp, kHp),
                     "Folgefrucht_1"));
    // Unlike 15, fields without a second following crop are not updated and keep their PEntzugFF2.
    out << field(20, "Entzug der 2. Folgefrucht",
                 QStringLiteral("UPDATE Schlag SET PEntzugFF2 = (SELECT IFNULL(Schlag.FF2Einzelertrag, 0) * (%1 + %2) "
                                "%3 ORDER BY K.ID LIMIT 1) WHERE {W} AND IFNULL(Schlag.Folgefrucht_2, 0) > 0 AND %4")
                     .arg(kHp, kNp, master("Folgefrucht_2"), masterExists("Folgefrucht_2")));
    out << field(25, "Entzug der Zwischenfrucht im Erntejahr", catchCrop(0));
    out << field(30, "Entzug der Zwischenfrucht im 1. Folgejahr", catchCrop(1));
    out << field(35, "Entzug der Zwischenfrucht im 2. Folgejahr", catchCrop(2));
    // Example: Folgefrucht_1 5, Folgefrucht_2 0 and GemueseModus 1 give P_Jahre 1 but P_Kulturen
    // 2; empty parts count 0 in both sums.
    out << field(
        40, "Jahre, Kulturen, Gesamtentzug und Nachlieferung",
        QStringLiteral(
            "UPDATE Schlag SET P_Jahre = CASE WHEN IFNULL(Schlag.Folgefrucht_1, 0) <= 0 OR "
            "IFNULL(Schlag.GemueseModus, 0) <> 0 THEN 1 WHEN IFNULL(Schlag.Folgefrucht_2, 0) <= 0 THEN 2 ELSE 3 END, "
            "P_Kulturen = CASE WHEN IFNULL(Schlag.Folgefrucht_1, 0) <= 0 THEN 1 WHEN IFNULL(Schlag.Folgefrucht_2, 0) "
            "<= 0 THEN 2 ELSE 3 END, "
            "P2O5_AbFruchtNP = IFNULL(Schlag.P2O5_AbVorFruchtNP, 0) + IFNULL(Schlag.P2O5_AbHauptFruchtNP, 0) + "
            "IFNULL(Schlag.P2O5_AbFolgeFruchtNP, 0), "
            "P2O5_EGes = IFNULL(Schlag.PEntzugHF, 0) + IFNULL(Schlag.PEntzugFF1, 0) + IFNULL(Schlag.PEntzugFF2, 0) + "
            "IFNULL(Schlag.PEntzugZFP0, 0) + IFNULL(Schlag.PEntzugZFP1, 0) + IFNULL(Schlag.PEntzugZFP2, 0) "
            "WHERE {W}"));
    // BW_AL for NutzungsForm 1, BW_GL otherwise, times P_Jahre, one year less with OhneZuAbGK:
    // value 20 and P_Jahre 3 give 60, or 40. Fields without a class or table row keep the old
    // value.
    out << field(45, "Zu-/Abschlag nach Gehaltsklasse",
                 QStringLiteral("UPDATE Schlag SET P2O5_ZuAbBoden = (SELECT CASE WHEN Schlag.NutzungsForm = 1 THEN "
                                "B.BW_AL ELSE B.BW_GL END FROM S_PBilanzwerteNeu B WHERE B.GK = Schlag.P_GehaltsKlasse "
                                "ORDER BY B.ID LIMIT 1) * (CASE WHEN IFNULL(Schlag.OhneZuAbGK, 0) <> 0 THEN "
                                "Schlag.P_Jahre - 1 ELSE Schlag.P_Jahre END) WHERE {W} AND "
                                "IFNULL(Schlag.P_GehaltsKlasse, '') <> '' AND EXISTS (SELECT 1 FROM "
                                "S_PBilanzwerteNeu B WHERE B.GK = Schlag.P_GehaltsKlasse)"));
    const QString zuAb = QStringLiteral("IFNULL(Schlag.P2O5_ZuAbBoden, 0)");
    // Negative values are clamped for the per-crop share, and P_Jahre is made real so SQLite does
    // not divide integers: 20 over 3 years gives 6.67, not 6.
    const QString z = QStringLiteral("MAX(%1, 0)").arg(zuAb);
    const QString years = QStringLiteral("(Schlag.P_Jahre * 1.0)");
    // P2O5_DuengeBedarfFachlich is 0 for class E; P2O5_DuengeBedarf adds P2O5_ZuAbBoden only for
    // low contents outside class D. Each crop's own value adds one yearly share, FF1 only from
    // P_Jahre 2, FF2 from 3.
    out << field(
        50, "Düngebedarf nach DüV und nach Empfehlung der Fachbehörde",
        QStringLiteral(
            "UPDATE Schlag SET P2O5_DuengeBedarfFachlich = CASE WHEN Schlag.P_GehaltsKlasse = 'E' THEN 0 "
            "WHEN Schlag.P2O5_EGes + CASE WHEN %1 THEN %3 ELSE 0 END - Schlag.P2O5_AbFruchtNP < 0 THEN 0 "
            "ELSE Schlag.P2O5_EGes + %3 - Schlag.P2O5_AbFruchtNP END, "
            "P2O5_DuengeBedarf = CASE WHEN %2 THEN Schlag.P2O5_EGes + CASE WHEN Schlag.P_GehaltsKlasse = 'D' THEN 0 "
            "ELSE %3 END - Schlag.P2O5_AbFruchtNP ELSE Schlag.P2O5_EGes - Schlag.P2O5_AbFruchtNP END, "
            "PDuengebedarfHF = IFNULL(Schlag.PEntzugHF, 0) + %4 / %5 - IFNULL(Schlag.P2O5_AbVorFruchtNP, 0), "
            "PDuengebedarfFF1 = IFNULL(Schlag.PEntzugFF1, 0) + CASE WHEN Schlag.P_Jahre >= 2 THEN %4 / %5 ELSE 0 "
            "END - IFNULL(Schlag.P2O5_AbHauptFruchtNP, 0), "
            "PDuengebedarfFF2 = IFNULL(Schlag.PEntzugFF2, 0) + CASE WHEN Schlag.P_Jahre >= 3 THEN %4 / %5 ELSE 0 "
            "END - IFNULL(Schlag.P2O5_AbFolgeFruchtNP, 0) WHERE {W}")
            .arg(kCalHigh, kCalLow, zuAb, z, years));
    // SQLite evaluates every SET expression on the row as it was before the statement, so the P
    // columns clamp again with MAX instead of reading the clamped P2O5 values.
    out << field(55, "Kein negativer Bedarf, Umrechnung in P",
                 QStringLiteral("UPDATE Schlag SET P2O5_DuengeBedarf = MAX(Schlag.P2O5_DuengeBedarf, 0), "
                                "P2O5_DuengeBedarfFachlich = MAX(Schlag.P2O5_DuengeBedarfFachlich, 0), "
                                "P_DuengeBedarf = MAX(Schlag.P2O5_DuengeBedarf, 0) * %1, "
                                "P_DuengeBedarfFachlich = MAX(Schlag.P2O5_DuengeBedarfFachlich, 0) * %1, "
                                "P_EGes = Schlag.P2O5_EGes * %1, P_ZuAbBoden = Schlag.P2O5_ZuAbBoden * %1, "
                                "P_AbVorFruchtNP = Schlag.P2O5_AbFruchtNP * %1 WHERE {W}")
                     .arg(OrdinanceRules::SqlPPerP2O5()));
    // Placed last, so a field with an incomplete soil analysis ends with NULL results and no
    // class, whatever came before.
    out << field(60, "Ohne vollständige Bodenuntersuchung kein Ergebnis",
                 QStringLiteral("UPDATE Schlag SET P_GehaltsKlasse = NULL, P_DuengeBedarf = NULL, P2O5_DuengeBedarf = "
                                "NULL, P_DuengeBedarfFachlich = NULL, P2O5_DuengeBedarfFachlich = NULL WHERE {W} AND "
                                "(Schlag.P_Methode IS NULL OR Schlag.P_Gehalt IS NULL OR Schlag.P_BerechnungsDatum IS "
                                "NULL OR Schlag.P_AnalyseDatum IS NULL OR Schlag.P2O5_Gehalt IS NULL)"));
    return out;
}

} // namespace RuleCommands
