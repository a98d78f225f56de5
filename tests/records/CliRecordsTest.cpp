/*
 * Runs the aufzeichnen, aufzeichnungen and bilanz subcommands against a seeded copy of a database.
 * The first test adds a mineral application and checks that each malformed argument set is refused
 * with exit code 2 and a German message. It also checks that a date in the following year is
 * stored with a warning, and that the listing prints both records with derived N and P amounts.
 * The second test puts cattle slurry on a normal field and a nitrate-area field and checks the
 * Name;Wert lines of the whole-farm and nitrate-area balance pages. It ends with the exit codes
 * for an early year, missing areas and an unknown year.
 */
#include "CliRun.h"
#include "TempDatabase.h"
#include "records/ApplicationRecords.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Farm 2, year 2023, mineral kind and fertilizer 25 are fixed; field, amount and date are passed
// as text so non-numbers, negatives and comma decimals can be tried.
QStringList add(const QString &parzelle, const QString &menge, const QString &datum)
{
    return {QStringLiteral("aufzeichnen"),
            QStringLiteral("--betrieb"),
            QStringLiteral("2"),
            QStringLiteral("--jahr"),
            QStringLiteral("2023"),
            QStringLiteral("--parzelle"),
            parzelle,
            QStringLiteral("--art"),
            QStringLiteral("mineral"),
            QStringLiteral("--nummer"),
            QStringLiteral("25"),
            QStringLiteral("--menge"),
            menge,
            QStringLiteral("--datum"),
            datum};
}
} // namespace

TEST(CliRecords, addsAndListsRecordsAndRefusesBadInput)
{
    QTemporaryDir dir;
    {
        TempDatabase db(TempDatabase::NewDatabase);
        auto &c = db.connection();
        c.Execute(QStringLiteral("INSERT INTO Betriebe (ID, Betriebsname) VALUES (2, 'Hof Süd')"));
        c.Execute(QStringLiteral("INSERT INTO DuengeJahr (BetriebsNr, Duengejahr) VALUES (2, 2023)"));
        // Field 2 has Kultur_ID 0, which makes recording on it fail with "keine Kultur".
        c.Execute(QStringLiteral(
            "INSERT INTO Schlag (BetriebsNr, Jahr, Parzelle, Groesse, Kultur_ID) VALUES (2, 2023, 1, 5, 101), "
            "(2, 2023, 2, 2, 0)"));
        c.Execute(QStringLiteral(
            "INSERT INTO Anbau (ID, BetriebsNr, Jahr, Parzelle, FruchtNr, HauptfruchtNummer, Kultur) VALUES "
            "(101, 2, 2023, 1, 1, 224101, 'Winterweizen A, B')"));
        // KAS 27 with N 27 gives 27 kg N per unit of Menge, which the listing checks below rely
        // on.
        c.Execute(QStringLiteral("INSERT INTO S_MinDung (BetriebsNr, DuengeMittelNr, Duengemittel, N, Auswahl) VALUES "
                                 "(2, 25, 'KAS 27', 27, 1)"));
        c.Close();
        ASSERT_TRUE(QFile::copy(db.fileName(), QDir(dir.path()).filePath(QStringLiteral("Nivaro2021.mdb"))));
    }
    const CliResult added =
        cli(dir.path(), add(QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("2023-04-01")));
    ASSERT_EQ(added.code, 0) << added.err.toStdString();
    // The new record's ID is the last line of stdout.
    const QString id = added.out.trimmed().split(QLatin1Char('\n')).last();
    EXPECT_GT(id.toInt(), 0);

    struct Refused
    {
        QStringList args;
        const char *message;
    } refused[] = {
        {add(QStringLiteral("1"), QStringLiteral("drei"), QStringLiteral("2023-04-01")), "keine Zahl"},
        {add(QStringLiteral("1"), QStringLiteral("-1"), QStringLiteral("2023-04-01")), "nicht kleiner als 0"},
        {add(QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("2023-04-01")), "keine Kultur"},
        {add(QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("2023-02-30")), "kein Datum"},
    };
    for (const Refused &r : refused) {
        const CliResult result = cli(dir.path(), r.args);
        EXPECT_EQ(result.code, 2) << r.message;
        EXPECT_TRUE(result.err.contains(QString::fromUtf8(r.message))) << result.err.toStdString();
    }
    QStringList wrongNumber = add(QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("2023-04-01"));
    // Index 10 is the value after --nummer; fertilizer 999 is not in S_MinDung for farm 2.
    wrongNumber[10] = QStringLiteral("999");
    EXPECT_EQ(cli(dir.path(), wrongNumber).code, 2);

    const CliResult late =
        cli(dir.path(), add(QStringLiteral("1"), QStringLiteral("1,5"), QStringLiteral("2024-02-01")));
    EXPECT_EQ(late.code, 0);
    // Exit 0 with this text on stderr means the record is stored and only a warning is given.
    EXPECT_TRUE(late.err.contains(QStringLiteral("Das Datum kann nicht in einem späteren Jahr als 2023 liegen.")));

    const CliResult list = cli(dir.path(), {QStringLiteral("aufzeichnungen"), QStringLiteral("--betrieb"),
                                            QStringLiteral("2"), QStringLiteral("--jahr"), QStringLiteral("2023")});
    ASSERT_EQ(list.code, 0) << list.err.toStdString();
    const QStringList lines = list.out.trimmed().split(QLatin1Char('\n'));
    // Header plus the two stored records; the refused runs added nothing.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("Parzelle;ID;Kategorie;DngNummer;Datum;Menge;Nges;Nverf;Pges"));
    // 3 × 27 = 81 kg N for both Nges and Nverf, with two decimals and a comma.
    EXPECT_EQ(lines[1], QStringLiteral("1;%1;1;25;2023-04-01;3,00;81,00;81,00;0,00").arg(id));
    // The second record's ID was not captured, so only the tail is compared: 1,5 × 27 = 40,50.
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral(";1;25;2024-02-01;1,50;40,50;40,50;0,00"))) << lines[2].toStdString();
    // Farm 7 does not exist, which is a usage error.
    EXPECT_EQ(cli(dir.path(), {QStringLiteral("aufzeichnungen"), QStringLiteral("--betrieb"), QStringLiteral("7"),
                               QStringLiteral("--jahr"), QStringLiteral("2023")})
                  .code,
              2);
}

TEST(CliRecords, balancePrintsTheStatementOfAPage)
{
    QTemporaryDir dir;
    {
        TempDatabase db(TempDatabase::NewDatabase);
        auto &c = db.connection();
        c.Execute(QStringLiteral("INSERT INTO Betriebe (ID, Betriebsname) VALUES (2, 'Hof Süd')"));
        // Betriebsgroesse 5 is the 2 ha plus 3 ha of the two fields; 2024 has zero areas, and 2020
        // exists but lies before 2021.
        c.Execute(QStringLiteral("INSERT INTO DuengeJahr (BetriebsNr, Duengejahr, Betriebsgroesse, Flaeche170kg) "
                                 "VALUES (2, 2023, 5, 5), (2, 2020, 5, 5), (2, 2024, 0, 0)"));
        // BewirtschaftungsAuflagen 2 puts field 2 (3 ha) in the nitrate area.
        c.Execute(QStringLiteral("INSERT INTO Schlag (BetriebsNr, Jahr, Parzelle, Groesse, BewirtschaftungsAuflagen, "
                                 "Kultur_ID) VALUES (2, 2023, 1, 2, 1, 101), (2, 2023, 2, 3, 2, 102)"));
        c.Execute(QStringLiteral(
            "INSERT INTO Anbau (ID, BetriebsNr, Jahr, Parzelle, FruchtNr, HauptfruchtNummer, Kultur, Duengebedarf) "
            "VALUES (101, 2, 2023, 1, 1, 224101, 'Winterweizen', 200), (102, 2, 2023, 2, 1, 224101, 'Winterweizen', "
            "150)"));
        // Per m³ the slurry carries NT 5 kg N and P 1 kg.
        c.Execute(QStringLiteral(
            "INSERT INTO S_OrgDung (BetriebsNr, OrgDngNummer, OrgDng, OrgDngGrpNummer, GruppeNr, TaVerfNr, NT, NH4, "
            "P, Auswahl) VALUES (2, 29, 'Gülle Rind', 1, 1, 1, 5, 2.5, 1, 1)"));
        // 20 m³ on each field gives 100 kg N/ha and 20 kg P/ha.
        for (int parzelle : {1, 2}) {
            ApplicationRecords::NewRecord r;
            r.farm = 2;
            r.year = 2023;
            r.parzelle = parzelle;
            r.kategorie = ApplicationRecords::Organisch;
            r.number = 29;
            r.menge = 20;
            r.datum = QDate(2023, 3, 1);
            ASSERT_GT(ApplicationRecords::AddRecord(c, r).id, 0);
        }
        c.Close();
        ASSERT_TRUE(QFile::copy(db.fileName(), QDir(dir.path()).filePath(QStringLiteral("Nivaro2021.mdb"))));
    }
    // --nitratgebiet goes right after bilanz and selects the nitrate-area page.
    auto balance = [&](const QString &year, bool nitrateArea) {
        QStringList args{QStringLiteral("bilanz"), QStringLiteral("--betrieb"), QStringLiteral("2"),
                         QStringLiteral("--jahr"), year};
        if (nitrateArea)
            args.insert(1, QStringLiteral("--nitratgebiet"));
        return cli(dir.path(), args);
    };
    const CliResult farm = balance(QStringLiteral("2023"), false);
    ASSERT_EQ(farm.code, 0) << farm.err.toStdString();
    const QStringList lines = farm.out.trimmed().split(QLatin1Char('\n'));
    EXPECT_EQ(lines.value(0), QStringLiteral("Name;Wert"));
    // 850 = 2 × 200 + 3 × 150; 500 = 100 kg/ha × 5 ha; 100 = 20 × 5 ha of P; NSumme_ha = 500 / 5.
    for (const char *line :
         {"Duengejahr;2023", "NBedarf;850", "NTierDung;500", "PTierDung;100", "NSumme_ha;100", "Flaeche170kg;5"})
        EXPECT_TRUE(lines.contains(QString::fromLatin1(line))) << line;
    EXPECT_FALSE(farm.out.contains(QStringLiteral("NBedarfRot"))) << "not a figure of the whole farm's page";

    const CliResult red = balance(QStringLiteral("2023"), true);
    ASSERT_EQ(red.code, 0) << red.err.toStdString();
    // Only field 2 counts: 450 = 3 × 150, reduced by 20 % to 360; 300 = 100 × 3 ha over 3 ha gives
    // 100 per ha.
    for (const char *line : {"NBedarf;450", "NBedarfRot;360", "NTierDung;300", "FlaecheRotesGebiet;3", "NSumme_ha;100"})
        EXPECT_TRUE(red.out.split(QLatin1Char('\n')).contains(QString::fromLatin1(line))) << line;

    const CliResult before2021 = balance(QStringLiteral("2020"), true);
    // A nitrate-area balance for 2020 is refused as a usage error.
    EXPECT_EQ(before2021.code, 2);
    const CliResult noAreas = balance(QStringLiteral("2024"), false);
    // Zero areas in 2024 end with exit 1 and the message asking for the farm areas.
    EXPECT_EQ(noAreas.code, 1);
    EXPECT_TRUE(noAreas.err.contains(QStringLiteral("Bitte Betriebsflächen vollständig eingeben")));
    EXPECT_EQ(balance(QStringLiteral("2019"), false).code, 2) << "unknown year";
}
