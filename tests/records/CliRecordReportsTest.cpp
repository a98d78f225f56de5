/*
 * Seeds farm 2 with two fields of 2023, a 2024 field without crop or records, and a 2020 year
 * without farm areas, then adds twenty mineral applications through AddRecord. It runs the bericht
 * subcommand once per report kind and year. Each case gives the exit code and either the exact
 * stdout line naming the written PDF with its page count, or a phrase expected on stderr. Failing
 * runs must leave no PDF behind.
 */
#include "CliRun.h"
#include "TempDatabase.h"
#include "records/ApplicationRecords.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ApplicationRecords;

namespace {
CliResult report(const QString &dir, const QStringList &args)
{
    // Every report run is the bericht subcommand followed by the report's own arguments.
    return cli(dir, QStringList{QStringLiteral("bericht")} + args);
}

// The argument order is report kind, farm 2, year and, last, the output file.
QStringList farmYear(const char *kind, const char *year, const QString &file)
{
    return {QString::fromUtf8(kind),  QStringLiteral("--betrieb"), QStringLiteral("2"),
            QStringLiteral("--jahr"), QString::fromUtf8(year),     file};
}
} // namespace

TEST(CliRecordReports, writesEachReportAndLeavesNoFileWhenThereIsNothingToPrint)
{
    QTemporaryDir dir;
    {
        TempDatabase db(TempDatabase::NewDatabase);
        auto &c = db.connection();
        c.Execute(
            QStringLiteral("INSERT INTO Betriebe (ID, Betriebsname, EU_NUMMER) VALUES (2, 'Hof Süd', '276000000001')"));
        // 8 ha is the 5 ha plus 3 ha of the 2023 fields; the zero areas of 2020 make the balance
        // refuse with the areas message.
        c.Execute(
            QStringLiteral("INSERT INTO DuengeJahr (BetriebsNr, Duengejahr, Betriebsgroesse, Flaeche170kg) VALUES "
                           "(2, 2023, 8, 8), (2, 2024, 8, 8), (2, 2020, 0, 0)"));
        // The 2024 field has Kultur_ID 0 and receives no records, so 2024 has nothing printable.
        c.Execute(QStringLiteral("INSERT INTO Schlag (BetriebsNr, Jahr, Parzelle, SchlagName, Groesse, "
                                 "BewirtschaftungsAuflagen, Kultur_ID) VALUES (2, 2023, 1, 'Am Weg', 5, 2, 101), "
                                 "(2, 2023, 2, 'Hinterm Hof', 3, 1, 102), (2, 2024, 1, 'Am Weg', 5, 1, 0)"));
        c.Execute(QStringLiteral(
            "INSERT INTO Anbau (ID, BetriebsNr, Jahr, Parzelle, FruchtNr, HauptfruchtNummer, Kultur, Duengebedarf) "
            "VALUES (101, 2, 2023, 1, 1, 224101, 'Winterweizen A, B', 180), "
            "(102, 2, 2023, 2, 1, 224101, 'Winterweizen A, B', 180)"));
        c.Execute(QStringLiteral("INSERT INTO S_MinDung (BetriebsNr, DuengeMittelNr, Duengemittel, DuengerGruppeNr, N, "
                                 "Auswahl) VALUES (2, 25, 'KAS 27', 1, 27, 1)"));
        // Runs i = 0 to 18 go to field 1 and i = 19 to field 2, dated 1 to 20 March.
        for (int i = 0; i < 20; ++i) {
            NewRecord r;
            r.farm = 2;
            r.year = 2023;
            r.parzelle = i < 19 ? 1 : 2;
            r.kategorie = Mineral;
            r.number = 25;
            r.menge = 1;
            r.datum = QDate(2023, 3, 1).addDays(i);
            // A positive id shows that the record was stored before the CLI runs.
            ASSERT_GT(AddRecord(c, r).id, 0);
        }
        c.Close();
        ASSERT_TRUE(QFile::copy(db.fileName(), QDir(dir.path()).filePath(QStringLiteral("Nivaro2021.mdb"))));
    }
    const QString pdf = QDir(dir.path()).filePath(QStringLiteral("bericht.pdf"));
    struct Case
    {
        QStringList args;
        int code;
        const char *expected; // on stdout for 0, on stderr otherwise
    };
    QStringList onlyField2 = farmYear("schlagkartei", "2023", pdf);
    // Restricts the field card to field 2, which has one record and so one page.
    onlyField2 << QStringLiteral("--parzelle") << QStringLiteral("2");
    const Case cases[] = {
        // Field 1 has 19 records (two pages), field 2 one.
        {farmYear("schlagkartei", "2023", pdf), 0, "schlagkartei: %1 (3 Seiten)"},
        {onlyField2, 0, "schlagkartei: %1 (1 Seite)"},
        {farmYear("bilanz", "2023", pdf), 0, "bilanz: %1 (1 Seite)"},
        {farmYear("bilanz-nitratgebiet", "2023", pdf), 0, "bilanz-nitratgebiet: %1 (1 Seite)"},
        {farmYear("einzelnachweise", "2023", pdf), 0, "einzelnachweise: %1 (2 Seiten)"},
        {farmYear("schlagkartei", "2024", pdf), 1, "Keine druckbaren Elemente vorhanden."},
        {farmYear("einzelnachweise", "2024", pdf), 1, "Keine druckbaren Elemente vorhanden."},
        {farmYear("bilanz", "2020", pdf), 1, "Bitte Betriebsflächen vollständig eingeben"},
        {farmYear("bilanz", "2019", pdf), 2, "kein Jahr 2019"},
        {farmYear("schlagkartei", "2023", QStringLiteral("bericht.txt")), 2, "PDF-Datei"},
    };
    for (const Case &c : cases) {
        // Removing the file first makes the existence checks below reflect only this run.
        QFile::remove(pdf);
        const CliResult run = report(dir.path(), c.args);
        EXPECT_EQ(run.code, c.code) << c.args.join(QLatin1Char(' ')).toStdString() << run.err.toStdString();
        if (c.code == 0) {
            // The expected text uses the absolute path, so the comparison holds even if the
            // directory path is relative.
            EXPECT_EQ(run.out.trimmed(), QString::fromUtf8(c.expected).arg(QFileInfo(pdf).absoluteFilePath()));
            EXPECT_TRUE(QFile::exists(pdf));
        } else {
            EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.expected))) << run.err.toStdString();
            // A refused run must not leave an empty or partial PDF at the target path.
            EXPECT_FALSE(QFile::exists(pdf)) << "no empty report is left behind";
        }
    }
}
