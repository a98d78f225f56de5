#include "TempDatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
struct CliResult
{
    int code;
    QString out, err;
};

CliResult cli(const QString &dir, const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(NIVARO_CLI), QStringList{QStringLiteral("--datadir"), dir} + args);
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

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
        c.Execute(QStringLiteral(
            "INSERT INTO Schlag (BetriebsNr, Jahr, Parzelle, Groesse, Kultur_ID) VALUES (2, 2023, 1, 5, 101), "
            "(2, 2023, 2, 2, 0)"));
        c.Execute(QStringLiteral(
            "INSERT INTO Anbau (ID, BetriebsNr, Jahr, Parzelle, FruchtNr, HauptfruchtNummer, Kultur) VALUES "
            "(101, 2, 2023, 1, 1, 224101, 'Winterweizen A, B')"));
        c.Execute(QStringLiteral("INSERT INTO S_MinDung (BetriebsNr, DuengeMittelNr, Duengemittel, N, Auswahl) VALUES "
                                 "(2, 25, 'KAS 27', 27, 1)"));
        c.Close();
        ASSERT_TRUE(QFile::copy(db.fileName(), QDir(dir.path()).filePath(QStringLiteral("Nivaro2021.mdb"))));
    }
    const CliResult added =
        cli(dir.path(), add(QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("2023-04-01")));
    ASSERT_EQ(added.code, 0) << added.err.toStdString();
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
    wrongNumber[10] = QStringLiteral("999");
    EXPECT_EQ(cli(dir.path(), wrongNumber).code, 2);

    const CliResult late =
        cli(dir.path(), add(QStringLiteral("1"), QStringLiteral("1,5"), QStringLiteral("2024-02-01")));
    EXPECT_EQ(late.code, 0);
    EXPECT_TRUE(late.err.contains(QStringLiteral("Das Datum kann nicht in einem späteren Jahr als 2023 liegen.")));

    const CliResult list = cli(dir.path(), {QStringLiteral("aufzeichnungen"), QStringLiteral("--betrieb"),
                                            QStringLiteral("2"), QStringLiteral("--jahr"), QStringLiteral("2023")});
    ASSERT_EQ(list.code, 0) << list.err.toStdString();
    const QStringList lines = list.out.trimmed().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("Parzelle;ID;Kategorie;DngNummer;Datum;Menge;Nges;Nverf;Pges"));
    EXPECT_EQ(lines[1], QStringLiteral("1;%1;1;25;2023-04-01;3,00;81,00;81,00;0,00").arg(id));
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral(";1;25;2024-02-01;1,50;40,50;40,50;0,00"))) << lines[2].toStdString();
    EXPECT_EQ(cli(dir.path(), {QStringLiteral("aufzeichnungen"), QStringLiteral("--betrieb"), QStringLiteral("7"),
                               QStringLiteral("--jahr"), QStringLiteral("2023")})
                  .code,
              2);
}
