/*
 * Tests SubmissionCheck::Check, which returns the findings for a farm year. Each finding has a
 * severity, a field number (0 for the farm or the year), a text and the place it points to. Each
 * case changes one input of the reporting farm and expects exactly one matching finding, or none.
 * A final test checks that errors come before warnings and that findings within a severity are
 * ordered by field.
 */
#include "exchange/SubmissionCheck.h"

#include "ReportingFarm.h"
#include "TempDatabase.h"

#include <gtest/gtest.h>

using SubmissionCheck::Severity;

namespace {
// Formats each finding as "Schwere;Parzelle;Text", with 0 in the Parzelle column for farm-level
// findings.
QStringList lines(const std::vector<SubmissionCheck::Finding> &findings)
{
    QStringList out;
    for (const auto &f : findings)
        out << QStringLiteral("%1;%2;%3").arg(SubmissionCheck::SeverityText(f.severity)).arg(f.parzelle).arg(f.text);
    return out;
}
} // namespace

TEST(SubmissionCheck, aCompleteFarmHasNoFindings)
{
    TempDatabase db;
    CreateReportingFarm(db.connection());
    const auto findings = SubmissionCheck::Check(db.connection(), 2, 2024);
    EXPECT_EQ(lines(findings),
              QStringList{QStringLiteral(
                  "Warnung;0;Die EU-Betriebsnummer \"276000123\" hat nicht genau 12 Ziffern; sie wird mit "
                  "führenden Nullen auf 12 Stellen gebracht.")});
    // A warning alone does not count as an error.
    EXPECT_FALSE(SubmissionCheck::HasErrors(findings));
}

TEST(SubmissionCheck, eachMissingOrImplausibleInputIsOneFinding)
{
    struct Case
    {
        const char *change;
        const char *expected; // "Schwere;Parzelle;Text"
        SubmissionCheck::Place place;
    };
    using P = SubmissionCheck::Place;
    // Some cases hinge on numbers. A farm size of 3 ha is below the 3.75 ha of fields, which gives
    // a warning. A yield of 181 is above the upper limit of 180. For the 170-kg area, 285 kg N /
    // 1.6 ha = 178.1 kg N/ha, above 170, while 285 / 1.7 = 167.6 passes. A size of 0.4 ha is below
    // 0.5 ha.
    const Case cases[] = {
        {"update Betriebe set EU_NUMMER = null", "Fehler;0;Die EU-Betriebsnummer fehlt.", P::Betrieb},
        {"update DuengeJahr set Betriebsgroesse = 0.4", "Fehler;0;Die Betriebsgröße fehlt oder ist kleiner als 0,5 ha.",
         P::Jahr},
        {"update DuengeJahr set Flaeche170kg = null",
         "Fehler;0;Die Fläche für die 170-kg-Grenze fehlt oder ist kleiner als 0,5 ha.", P::Jahr},
        {"update DuengeJahr set Betriebsgroesse = 3",
         "Warnung;0;Die Schläge sind zusammen 3,75 ha groß, mehr als die Betriebsgröße von 3,00 ha.", P::Jahr},
        {"update Schlag set Feldblock = 'DEMVLI050000001' where Parzelle = 1",
         "Fehler;1;Die Feldblocknummer \"DEMVLI050000001\" hat 15 statt 16 Stellen (einschließlich \"DEBBLI\").",
         P::Schlag},
        {"update Schlag set Feldblock = null where Parzelle = 2", "Fehler;2;Die Feldblocknummer fehlt.", P::Schlag},
        {"update Schlag set Groesse = 0 where Parzelle = 3", "Fehler;3;Die Schlaggröße fehlt.", P::Schlag},
        {"delete from Dung where Parzelle = 2; delete from Anbau where Parzelle = 2",
         "Fehler;2;Der Schlag hat keine Hauptkultur.", P::Kultur},
        {"update S_KulturenNP set TatsErtrag = 0 where FA_NR = 257201",
         "Fehler;2;Für \"Wiesen 4-Schnittnutzung\" ist kein betrieblicher Ertrag eingetragen.", P::Ertraege},
        {"update S_KulturenNP set TatsErtrag = 181 where FA_NR = 224101",
         "Warnung;1;\"Winterweizen A, B\": Der tatsächliche Ertrag im Normalgebiet liegt außerhalb des zulässigen "
         "Bereichs von 8 und 180 dt/ha. Bitte korrigieren.",
         P::Ertraege},
        {"update Anbau set BerechnungsDatum = null where Parzelle = 1",
         "Fehler;1;Der Stickstoffdüngebedarf von \"Winterweizen A, B\" ist nicht berechnet.", P::Kultur},
        {"update Anbau set Nmin = null where Parzelle = 3", "Fehler;3;Der Nmin-Wert von \"Möhren\" fehlt.", P::Kultur},
        {"update Schlag set P_DuengeBedarf = null where Parzelle = 1",
         "Fehler;1;Der Phosphordüngebedarf ist nicht berechnet.", P::Schlag},
        // A crop whose P2O5 content the reference data lack: the field is named with the reason.
        {"update Schlag set P_BerechnungsDatum = null, HauptfruchtNummer = 257201 where Parzelle = 2; "
         "update S_KulturenNP set P2O5_HP = null where FA_NR = 257201",
         "Warnung;2;Der Phosphordüngebedarf ist nicht berechnet: für \"Wiesen 4-Schnittnutzung\" gibt es keinen "
         "Phosphorgehalt in den Richtwerten der Düngeverordnung.",
         P::Schlag},
        // EUF samples get no phosphate requirement (below the EUF limit of rich soils, 3.6 mg P, so that the
        // compliance check has nothing to say either).
        {"update Schlag set P_Methode = 3, P_Gehalt = 3, P_DuengeBedarf = null where Parzelle = 1", "", P::Schlag},
        {"update Dung set Datum = null where Parzelle = 1 and Kategorie = 1",
         "Fehler;1;Die Düngung \"KAS\" hat kein Datum.", P::Aufzeichnung},
        // 3 fields x 76 kg N/ha of slurry on 3.75 ha = 285 kg N
        {"update DuengeJahr set Flaeche170kg = 1.6",
         "Fehler;0;Die 170-kg-Grenze ist überschritten: 178,1 kg N/ha aus "
         "organischen Düngern und Beweidung im Betriebsdurchschnitt.",
         P::Aufzeichnung},
        {"update DuengeJahr set Flaeche170kg = 1.7", "", P::Aufzeichnung},
        {"update Dung set Menge = 0 where Parzelle = 2 and Kategorie = 2",
         "Fehler;2;Die Düngung \"Gülle Rind\" hat keine Menge.", P::Aufzeichnung},
    };
    for (const Case &k : cases) {
        TempDatabase db;
        CreateReportingFarm(db.connection());
        // A 12-digit EU number removes the padding warning the plain farm would give, so each case
        // yields only its own finding.
        db.connection().Execute(QStringLiteral("update Betriebe set EU_NUMMER = '276000000123'"));
        db.connection().Execute(QString::fromUtf8(k.change));
        const auto findings = SubmissionCheck::Check(db.connection(), 2, 2024);
        // An empty expectation means the change must leave no finding at all.
        if (!*k.expected) {
            EXPECT_EQ(lines(findings), QStringList()) << k.change;
            continue;
        }
        ASSERT_EQ(lines(findings), QStringList{QString::fromUtf8(k.expected)}) << k.change;
        EXPECT_EQ(findings[0].place, k.place) << k.change;
        // HasErrors must be true exactly when the single finding is an error.
        EXPECT_EQ(SubmissionCheck::HasErrors(findings), findings[0].severity == Severity::Fehler) << k.change;
    }
}

TEST(SubmissionCheck, errorsComeFirstThenWarningsByField)
{
    TempDatabase db;
    // Field 4 is arable again. Its empty field block counts as missing, just like null.
    CreateReportingFarm(db.connection(), 2, 4);
    db.connection().Execute(QStringLiteral("update Schlag set Feldblock = '' where Parzelle = 4; "
                                           "update Anbau set Nmin = null where Parzelle = 1"));
    const QStringList found = lines(SubmissionCheck::Check(db.connection(), 2, 2024));
    // Field 1's error comes before field 4's, and the farm-level warning comes last, even though
    // it has field number 0.
    ASSERT_EQ(found.size(), 3);
    EXPECT_TRUE(found[0].startsWith(QStringLiteral("Fehler;1;Der Nmin-Wert"))) << found[0].toStdString();
    EXPECT_TRUE(found[1].startsWith(QStringLiteral("Fehler;4;Die Feldblocknummer fehlt"))) << found[1].toStdString();
    EXPECT_TRUE(found[2].startsWith(QStringLiteral("Warnung;0;Die EU-Betriebsnummer"))) << found[2].toStdString();
}
