// A farm with fields, crops and chosen master rows for the tests of the application records.
#pragma once

#include "TempDatabase.h"
#include "records/ApplicationRecords.h"

#include <gtest/gtest.h>

using namespace ApplicationRecords;

namespace {
// Farm 2 with the years 2019, 2023 and 2024. Fields of 2023: 1 (5 ha, Winterweizen, in 2024 Silomais), 2 (no crop),
// 3 (size 0, with crop), 4 (3 ha, with crop); 2019: field 1.
class RecordsDb : public ::testing::Test
{
protected:
    // gtest builds a new fixture object for each test, so each test constructs its own db and then
    // gets only the rows SetUp inserts.
    TempDatabase db;
    // c is bound while db is constructed; it relies on being declared after db, because members
    // are initialized in declaration order.
    TADOModConnection &c = db.connection();

    void SetUp() override
    {
        c.Execute(QStringLiteral("INSERT INTO Betriebe (ID, Betriebsname) VALUES (2, 'Hof Süd')"));
        c.Execute(
            QStringLiteral("INSERT INTO DuengeJahr (BetriebsNr, Duengejahr) VALUES (2, 2019), (2, 2023), (2, 2024)"));
        // Field 2 has Kultur_ID 0 and field 3 has size 0. The Anbau rows below give each crop ID
        // its field, so crop 104 belongs to field 4 only.
        c.Execute(QStringLiteral(
            "INSERT INTO Schlag (BetriebsNr, Jahr, Parzelle, SchlagName, Groesse, Kultur_ID, Kultur) VALUES "
            "(2, 2023, 1, 'Am Weg', 5, 101, 'Winterweizen A, B'), (2, 2023, 2, 'Ohne Kultur', 2, 0, ''), "
            "(2, 2023, 3, 'Ohne Größe', 0, 103, 'Wiesen'), (2, 2023, 4, 'Hinterm Hof', 3, 104, 'Winterweizen A, B'), "
            "(2, 2024, 1, 'Am Weg', 5, 201, 'Silomais'), (2, 2019, 1, 'Am Weg', 5, 191, 'Winterweizen A, B')"));
        c.Execute(QStringLiteral(
            "INSERT INTO Anbau (ID, BetriebsNr, Jahr, Parzelle, FruchtNr, HauptfruchtNummer, Kultur) VALUES "
            "(101, 2, 2023, 1, 1, 224101, 'Winterweizen A, B'), (103, 2, 2023, 3, 1, 257201, 'Wiesen'), "
            "(104, 2, 2023, 4, 1, 224101, 'Winterweizen A, B'), (201, 2, 2024, 1, 1, 244101, 'Silomais'), "
            "(191, 2, 2019, 1, 1, 224101, 'Winterweizen A, B')"));
        // Only rows with Auswahl 1 count as chosen; mineral fertilizer 31 has 0.
        c.Execute(QStringLiteral(
            "INSERT INTO S_MinDung (BetriebsNr, DuengeMittelNr, Duengemittel, DuengerGruppeNr, N, P2O5, P, Auswahl, "
            "Herkunft_Nr) VALUES (2, 25, 'KAS 27', 1, 27, 0, 0, 1, 1), (2, 30, 'Triple-Super', 2, 0, 46, 0, 1, 1), "
            "(2, 31, 'nicht gewählt', 1, 20, 0, 0, 0, 1)"));
        // Fertilizer 41 is the only organic row with NH4 NULL and Herkunft_Nr 2.
        c.Execute(QStringLiteral(
            "INSERT INTO S_OrgDung (BetriebsNr, OrgDngNummer, OrgDng, OrgDngGrpNummer, GruppeNr, TaVerfNr, TM, NT, "
            "NH4, P, "
            "P2O5_Gehalt, N_AnrechenbarAL, N_AnrechenbarGL, N_AnrechenbarALWert, N_AnrechenbarGLWert, Auswahl, "
            "Herkunft_Nr) VALUES "
            "(2, 29, 'Gülle Rind 8 % TS', 1, 1, 1, 8, 3.8, 1.9, 0.66, 0, 60, 50, 2.28, 1.9, 1, 1), "
            "(2, 40, 'Gülle Schwein 5 % TS', 1, 1, 2, 5, 5.0, 3.5, 1.0, 2.2914, 70, 60, 3.5, 3.0, 1, 1), "
            "(2, 41, 'eigene ohne NH4', 1, 1, 1, 5, 4.0, NULL, 1.0, 0, 60, 50, 2.4, 2.0, 1, 2)"));
        c.Execute(QStringLiteral(
            "INSERT INTO S_Tiere (BetriebsNr, TA_NR, TIERART, TIERGRUPPE_NR, N_ANFALL, P_ANFALL, VERLUST_WEIDE, "
            "Auswahl) VALUES (2, 41, 'Milchkühe', 1, 125, 20, 20, 1)"));
        c.Execute(QStringLiteral(
            "INSERT INTO S_AndereStoffe (BetriebsNr, StoffNr, Stoff, StoffGruppeNr, N, NH4, P2O5, P) VALUES "
            "(2, 1, 'Kultursubstrat', 2, 2, 1, 0, 0.5)"));
    }

    // input fills a NewRecord for farm 2 and year 2023, with field 1 and a spring date by default;
    // tests pass only what they vary.
    NewRecord input(int kategorie, int number, double menge, QDate datum = QDate(2023, 4, 1), int parzelle = 1)
    {
        NewRecord r;
        r.farm = 2;
        r.year = 2023;
        r.parzelle = parzelle;
        r.kategorie = kategorie;
        r.number = number;
        r.menge = menge;
        r.datum = datum;
        return r;
    }
    QVariant value(int id, const char *column)
    {
        // The column name is pasted into the SQL text and only the id is bound, so column must be
        // a literal column name of Dung.
        return c.ScalarValue(QStringLiteral("SELECT %1 FROM Dung WHERE ID = :id").arg(QLatin1String(column)),
                             {{QStringLiteral(":id"), id}});
    }
    // count counts every Dung row of every farm and year.
    int count() { return c.ScalarValue(QStringLiteral("SELECT COUNT(*) FROM Dung")).toInt(); }
};
} // namespace
