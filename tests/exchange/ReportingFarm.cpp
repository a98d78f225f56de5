/*
 * Fills a test database with one reporting farm for 2024 using plain SQL inserts. It adds the farm
 * row, its farm year and three crop reference rows. Then, for each field, it adds a Schlag row, an
 * Anbau row for the field's crop group and two Dung rows. The fields cycle through arable, meadow
 * and vegetables, so three fields cover each group once and a fourth field is arable again. The
 * farm number is also the Betriebe ID, so each farm can be created only once per database.
 */
#include "ReportingFarm.h"

#include "store/TADOModConnection.h"

void CreateReportingFarm(TADOModConnection &c, int farm, int fields)
{
    // Farm 2's name has quotes, a semicolon and a TAB, to test how each output escapes them.
    const QString name = farm == 2 ? QStringLiteral("Hof \"Süd\"; Alt\tHeim") : QStringLiteral("Betrieb %1").arg(farm);
    // Farm 2 gets a 9-digit EU number. Other farms get "2760" plus the farm number in 8 digits,
    // for example farm 3 gives "276000000003".
    const QString eu =
        farm == 2 ? QStringLiteral("276000123") : QStringLiteral("2760%1").arg(farm, 8, 10, QLatin1Char('0'));
    const SqlParams f{{QStringLiteral(":f"), farm}};
    c.Execute(
        QStringLiteral("insert into Betriebe (ID, Betriebsname, EU_NUMMER, Kreis, KreisNr, SitzStrasse, SitzPLZ, "
                       "SitzOrt, SitzOrtsTeil, BKR) values (:f, :n, :eu, 'Vorpommern-Greifswald', 7, 'Dorfstr. 1', "
                       "'17489', 'Greifswald', 'Eldena', 104)"),
        {{QStringLiteral(":f"), farm}, {QStringLiteral(":n"), name}, {QStringLiteral(":eu"), eu}});
    // The farm size and the 170-kg area are both 150 ha, far above the field total. The three crop
    // rows cover groups 1, 2 and 3, and only the meadow has IsEinzelErtrag set.
    c.Execute(
        QStringLiteral("insert into DuengeJahr (BetriebsNr, Duengejahr, Ackerland, Gruenland, Betriebsgroesse, "
                       "Flaeche170kg, IsOeko) values (:f, 2024, 100, 50, 150, 150, 0);"
                       "insert into S_KulturenNP (BetriebsNr, FA_NR, Kultur, Kulturgruppe, FRU_ARTGRNR, Ertragsniveau, "
                       "TatsErtrag, TatsErtragRG, IsEinzelErtrag, Auswahl) values "
                       "(:f, 224101, 'Winterweizen A, B', 1, 100, 80, 85, 0, 0, 1), "
                       "(:f, 257201, 'Wiesen 4-Schnittnutzung', 2, 320, 90, 95.5, 0, 1, 1), "
                       "(:f, 661101, 'Möhren', 3, 600, 600, 580, 0, 0, 1)"),
        f);
    for (int i = 1; i <= fields; ++i) {
        const int kind = (i - 1) % 3; // 0 arable, 1 meadow, 2 vegetables
        const SqlParams p{
            {QStringLiteral(":f"), farm},
            {QStringLiteral(":p"), i},
            {QStringLiteral(":block"), i == 3 ? QStringLiteral("Bewirtschaftungseinheit")
                                              : QStringLiteral("DEMVLI05%1").arg(i, 8, 10, QLatin1Char('0'))},
            {QStringLiteral(":size"), 1.0 + i * 0.125}};
        // Even fields get 2 for both BewirtschaftungsAuflagen and P_Methode, odd fields get 1. The
        // export shows this as "CAL" for field 1 and "DL" for field 2.
        c.Execute(QStringLiteral(
                      "insert into Schlag (BetriebsNr, Jahr, Parzelle, SchlagNr, SchlagName, Feldblock, Groesse, "
                      "BewirtschaftungsAuflagen, P_Gehalt, P2O5_Gehalt, P_AnalyseDatum, P_Methode, P_GehaltsKlasse, "
                      "Teilflaechen, P_BerechnungsDatum, P2O5_DuengeBedarf, P_DuengeBedarf) values (:f, 2024, :p, :p, "
                      "'Schlag ' || :p, :block, :size, case when :p % 2 = 0 then 2 else 1 end, 5.24, 12.0074, "
                      "'2023-10-05 00:00:00', case when :p % 2 = 0 then 2 else 1 end, 'C', '', "
                      "'2024-03-01 00:00:00', 48, 20.9472)"),
                  p);
        // The arable row has Nmin 41.25, a requirement of 184 and a midnight date. The meadow row
        // has no Nmin, Is1MonatVorher set and a 14:30 time. The vegetable row has Nmin 30, a foil
        // surcharge of 20 and a requirement of 120.04.
        if (kind == 0)
            c.Execute(
                QStringLiteral(
                    "insert into Anbau (BetriebsNr, Jahr, Parzelle, FruchtNr, HauptfruchtNummer, Kultur, KulturGruppe, "
                    "AlGlSonst, BKR, BG, AZ, SteingehaltKrume, Durchwurzelungstiefe, HumusGroesserVier, Vorfrucht, "
                    "VorfruchtText, Zwischenfrucht, ZwischenfruchtText, Stickstoffbedarfswert, Ertragsniveau, "
                    "TatsErtrag, "
                    "Ertragsdifferenz, Nmin, Nmin_0_30, Nmin_30_60, Nmin_60_90, Quelle_0_30, Quelle_60_90, "
                    "ZuAbschlagErtrag, Stickstoffnachlieferung, StickstoffnachlieferungOD, VfAbschlag, ZfAbschlag, "
                    "Duengebedarf, StickstoffnachlieferungWRWGH, AbzugNausMistKompost, Is1MonatVorher, "
                    "BerechnungsDatum) "
                    "values (:f, 2024, :p, 1, 224101, 'Winterweizen A, B', 1, 1, 104, 3, 45, 1, 90, 1, 311101, "
                    "'Winterraps', 14, 'keine Zwischenfrucht', 230, 80, 85, 5, 41.25, 20.4, 15.5, 5.35, 2, 3, 5, 0, "
                    "10, 10, 0, 184, 0, 0, 0, '2024-02-20 00:00:00')"),
                p);
        else if (kind == 1)
            c.Execute(
                QStringLiteral(
                    "insert into Anbau (BetriebsNr, Jahr, Parzelle, FruchtNr, HauptfruchtNummer, Kultur, KulturGruppe, "
                    "AlGlSonst, BKR, BG, AZ, SteingehaltKrume, Durchwurzelungstiefe, GL_Bodenart, Vorfrucht, "
                    "VorfruchtText, Zwischenfrucht, ZwischenfruchtText, Stickstoffbedarfswert, Ertragsniveau, "
                    "TatsErtrag, "
                    "Ertragsdifferenz, Rohprotein, TatsRohprotein, RohproteinDifferenz, ZuAbschlagErtrag, "
                    "ZuAbschlagRohprotein, Stickstoffnachlieferung, StickstoffnachlieferungOD, "
                    "StickstoffnachlieferungLegum, Duengebedarf, AbzugNausMistKompost, Is1MonatVorher, "
                    "BerechnungsDatum) "
                    "values (:f, 2024, :p, 1, 257201, 'Wiesen 4-Schnittnutzung', 2, 2, 104, 2, 30, 0, 60, 4, 257201, "
                    "'Wiesen 4-Schnittnutzung', 14, '', 220, 90, 95.5, 5.5, 17.5, 17.5, 0, 5.5, 0, 40, 0, 20, 165.5, "
                    "0, 1, "
                    "'2024-02-21 14:30:00')"),
                p);
        else
            c.Execute(
                QStringLiteral(
                    "insert into Anbau (BetriebsNr, Jahr, Parzelle, FruchtNr, HauptfruchtNummer, Kultur, KulturGruppe, "
                    "AlGlSonst, BKR, BG, AZ, Vorfrucht, VorfruchtText, Zwischenfrucht, Stickstoffbedarfswert, "
                    "Ertragsniveau, TatsErtrag, Nmin, Nmin_0_30, Quelle_0_30, Quelle_60_90, ZuschlagFolie, "
                    "Duengebedarf, "
                    "Is1MonatVorher, BerechnungsDatum) values (:f, 2024, :p, 1, 661101, 'Möhren', 3, 3, 104, 1, 20, "
                    "224101, 'Winterweizen A, B', 14, 130, 600, 580, 30, 30, 4, 7, 20, 120.04, 0, '2024-02-22 "
                    "00:00:00')"),
                p);
        // Both Dung rows are selected from the field's Anbau row, so ProbenID takes that row's ID,
        // and a field without an Anbau row gets no applications. The slurry (Kategorie 2, 15
        // March) carries 76 kg N/ha in Nges, and the "KAS" application (Kategorie 1) follows on 2
        // April.
        c.Execute(QStringLiteral(
                      "insert into Dung (BetriebsNr, Jahr, Parzelle, ProbenID, Datum, Kategorie, DngNummer, Dng, "
                      "Menge, NT, NH4N, P, TaVerfNr, Nges, Nverf, Pges) select :f, 2024, :p, ID, '2024-03-15 "
                      "00:00:00', 2, 29, "
                      "'Gülle Rind', 20, 3.8, 1.9, 0.66, 1, 76, 38, 13.2 from Anbau where BetriebsNr = :f and Jahr = "
                      "2024 and Parzelle = :p;"
                      "insert into Dung (BetriebsNr, Jahr, Parzelle, ProbenID, Datum, Kategorie, DngNummer, Dng, "
                      "Menge, NT, NH4N, P, Nges, Nverf, Pges) select :f, 2024, :p, ID, '2024-04-02 00:00:00', 1, 1, "
                      "'KAS', 2.5, 27, 13.5, 0, 67.5, 33.75, 0 from Anbau where BetriebsNr = :f and Jahr = 2024 and "
                      "Parzelle = :p"),
                  p);
    }
}
