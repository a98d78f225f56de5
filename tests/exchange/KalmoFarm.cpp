/*
 * Builds the test farm shared by the webKALMO tests, plus helpers that open gaps in the code lists
 * and write lists that close them. CreateKalmoFarm inserts farm 2 with EU number '123' and its
 * 2024 fertilizer year, with crops, fertilizers, three plots, four crop rows and four
 * applications. AddCodeGaps updates crop rows 101 and 103 and adds a crop pair and two fertilizers
 * that the shipped lists lack, so it must run after CreateKalmoFarm. WriteCompletingCodeLists
 * exports three lists and appends the lines they lack.
 */
#include "KalmoFarm.h"

#include "exchange/CodeLists.h"
#include "store/TADOModConnection.h"

#include <QDir>
#include <QFile>

void CreateKalmoFarm(TADOModConnection &c)
{
    // The values cover edge cases: names with ';' and a line break, areas of 1234.5 and 12345.6,
    // field blocks of 10 and 11 characters, own compost 500 with TaVerfNr 16, and the catch-crop
    // row 102 with FruchtNr 0 and Vorfrucht 0.
    c.Execute(QStringLiteral(
        "insert into Betriebe (ID, Betriebsname, EU_NUMMER) values (2, 'Hof Süd', '123');"
        "insert into DuengeJahr (BetriebsNr, Duengejahr, Betriebsgroesse, Flaeche170kg, IsOeko) values (2, 2024, "
        "13583.35, 13583.35, 0);"
        "insert into S_KulturenNP (BetriebsNr, FA_NR, Kultur, Kulturgruppe, FRU_ARTGRNR, TatsErtrag) values "
        "(2, 224101, 'Winterweizen A, B', 1, 100, 80), (2, 257201, 'Wiesen 4-Schnittnutzung', 2, 320, 90.5), "
        "(2, 394101, 'Rotationsbrache mit Leguminosen', 1, 750, 0);"
        "insert into S_OrgDung (BetriebsNr, OrgDngNummer, OrgDng, TM, NT, NH4, TaVerfNr, IstEigen) values "
        "(2, 29, 'Gülle normal Rind, konventionell, 8 % TS', 8, 3.8, 1.9, 1, NULL), (2, 500, 'Kompost vom Hof', 60, "
        "7.5, 0.5, 16, 1);"
        "insert into S_MinDung (BetriebsNr, Duengemittel, DuengeMittelNr, K, IstEigen) values "
        "(2, 'Korn-Kali 40', 76, 33.2, NULL), (2, 'Mein;Dünger', 300, 0, 1);"
        "insert into Schlag (BetriebsNr, Jahr, Parzelle, SchlagNr, SchlagName, Groesse, Feldblock, BG, AZ, "
        "Durchwurzelungstiefe, "
        "SteingehaltKrume, BKR, BewirtschaftungsAuflagen, AlGlSonst, GL_Bodenart) values "
        "(2, 2024, 11, 1, 'Am Weg;Nord', 1234.5, '1234567890', 3, 45, 90, 1, 104, 2, 1, 0), "
        "(2, 2024, 12, 2, 'Wiese\nunten', 12345.6, 'DEBBLI12345', 2, 30, 60, 0, 104, 1, 2, 2), "
        "(2, 2024, 13, 3, 'Brache', 3.25, 'DEBBLI', 1, 20, 90, 5, 104, 1, 1, 0);"
        "insert into Anbau (BetriebsNr, Jahr, Parzelle, ID, FruchtNr, HauptfruchtNummer, Vorfrucht, KulturGruppe, "
        "Kultur, "
        "TatsErtrag, TatsRohprotein, Leguminosenanteil, HumusGroesserVier, GL_Bodenart, Nmin, Nmin_0_30, Nmin_30_60, "
        "Nmin_60_90, Quelle_0_30) values "
        "(2, 2024, 11, 101, 1, 224101, 224101, 1, 'Winterweizen A, B', 80, 0, 0, 1, 0, 46, 20.4, 15.5, 10, 1), "
        "(2, 2024, 11, 102, 0, 9, 0, 1, 'Zwischenfrucht Leguminosen', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), "
        "(2, 2024, 12, 103, 1, 257201, 257201, 2, 'Wiesen 4-Schnittnutzung', 90, 17.3, 10, 0, 2, 0, 0, 0, 0, 0), "
        "(2, 2024, 13, 104, 1, 394101, 6, 1, 'Rotationsbrache mit Leguminosen', 0, 0, 0, 0, 0, 12, 12, 0, 0, 2);"
        "insert into Dung (BetriebsNr, Jahr, Parzelle, ProbenID, Datum, Kategorie, DngNummer, Dng, Menge, NT, NH4N, P, "
        "TM, TaVerfNr) values "
        "(2, 2024, 11, 101, '2024-03-15 00:00:00', 2, 29, 'Gülle normal Rind, konventionell, 8 % TS', 25, 3.8, 1.9, "
        "0.66, 8, 1), "
        "(2, 2024, 12, 103, '2024-04-20 00:00:00', 2, 500, 'Kompost vom Hof', 125, 7.5, 0.5, 1.2, 60, 16), "
        "(2, 2024, 11, 101, '2024-04-02 00:00:00', 1, 76, 'Korn-Kali 40', 2.5, 0, 0, 0, 0, 0), "
        "(2, 2024, 13, 104, '2024-05-01 00:00:00', 1, 300, 'Mein;Dünger', 1.5, 27, 0, 0.4364, 0, 0)"));
}

void AddCodeGaps(TADOModConnection &c)
{
    // Row 101 gets Winterraps as its previous crop and row 103 becomes Weide intensiv. Slurry 2
    // and urea 5 are each applied once on plot 11, which gives the four findings of
    // KalmoCheckTest.
    c.Execute(QStringLiteral(
        "insert into S_KulturenNP (BetriebsNr, FA_NR, Kultur, Kulturgruppe, FRU_ARTGRNR, TatsErtrag) values "
        "(2, 236101, 'Winterraps', 1, 100, 40), (2, 250201, 'Weide intensiv', 2, 320, 80);"
        "update Anbau set Vorfrucht = 236101, VorfruchtText = 'Winterraps' where ID = 101;"
        "update Anbau set HauptfruchtNummer = 250201, Kultur = 'Weide intensiv' where ID = 103;"
        "insert into S_OrgDung (BetriebsNr, OrgDngNummer, OrgDng, TM, NT, NH4, TaVerfNr, IstEigen) values "
        "(2, 2, 'Schweinegülle, 5 % TS', 5, 5.6, 3.6, 2, NULL);"
        "insert into S_MinDung (BetriebsNr, Duengemittel, DuengeMittelNr, K, IstEigen) values "
        "(2, 'Harnstoff', 5, 0, NULL);"
        "insert into Dung (BetriebsNr, Jahr, Parzelle, ProbenID, Datum, Kategorie, DngNummer, Dng, Menge, NT, NH4N, P, "
        "TM, TaVerfNr) values "
        "(2, 2024, 11, 101, '2024-03-20 00:00:00', 2, 2, 'Schweinegülle, 5 % TS', 20, 5.6, 3.6, 1.1, 5, 2), "
        "(2, 2024, 11, 101, '2024-04-10 00:00:00', 1, 5, 'Harnstoff', 1.2, 46, 0, 0, 0, 0)"));
}

// For each list, the full list is first exported to <dir>/<name>.csv and the missing lines are
// then appended. The result maps each name to its file and iterates in key order.
QMap<QString, QString> WriteCompletingCodeLists(TADOModConnection &c, const QString &dir)
{
    // The appended lines use the column layout of the exported lists, each ending in CRLF. The
    // crop lines carry the number, code and date rules that the tests expect after the import.
    const QMap<QString, QByteArray> added{
        {QStringLiteral("AlleKalmoKulturen"), "Winterraps;;236101;9236;Winterraps;Winterung;01.09. VVJ;01.09. VJ;;\r\n"
                                              "Weide intensiv;;250201;9250;Weide;;01.01. VJ;01.01.;;100\r\n"},
        {QStringLiteral("KalmoOD"), "2;Schweinegülle, 5 % TS;Gülle normal/ Schwein;299;1\r\n"},
        {QStringLiteral("KalmoMD"), "Harnstoff;5;9005;Harnstoff\r\n"},
    };
    QMap<QString, QString> files;
    for (auto it = added.begin(); it != added.end(); ++it) {
        const QString file = QDir(dir).filePath(it.key() + QStringLiteral(".csv"));
        CodeLists::Export(c, it.key(), file);
        QFile f(file);
        if (f.open(QIODevice::Append))
            f.write(it.value());
        files.insert(it.key(), file);
    }
    return files;
}
