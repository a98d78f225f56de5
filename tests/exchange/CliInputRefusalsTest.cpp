// Bad inputs of the commands that enter data: each is refused with its exit code, a message naming the
// input and the reason, and nothing written.
#include "CliRun.h"
#include "TempDatabase.h"
#include "store/DatabaseSettings.h"
#include "store/SqlStatement.h"
#include "store/TADOModConnection.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Turns a brace list of UTF-8 C strings into a QStringList in the same order, so each command line
// below can be written as one literal list.
QStringList S(std::initializer_list<const char *> words)
{
    QStringList out;
    for (const char *w : words)
        out << QString::fromUtf8(w);
    return out;
}

// Everything the commands may write, as text.
QString contents(const QString &dir)
{
    // Dumps every table the commands may write as text, so that two calls can be compared for
    // equality. It opens the Nivaro2021.mdb file in the directory, runs each query and appends
    // every column's value followed by '|', ending each row with a newline.
    TADOModConnection c;
    OpenDatabaseFile(c, dir + QStringLiteral("/Nivaro2021.mdb"));
    QString out;
    // Each query has a fixed ORDER BY, so unchanged data always gives the same text. The S_ tables
    // are limited to farm 2 and to the columns the commands set.
    for (const char *sql :
         {"SELECT * FROM DuengeJahr ORDER BY BetriebsNr, Duengejahr", "SELECT * FROM Schlag ORDER BY ID",
          "SELECT * FROM Anbau ORDER BY ID", "SELECT * FROM Dung ORDER BY ID",
          "SELECT FA_NR, Auswahl, TatsErtrag, TatsErtragRG FROM S_KulturenNP WHERE BetriebsNr = 2 ORDER BY ID",
          "SELECT DuengeMittelNr, Auswahl FROM S_MinDung WHERE BetriebsNr = 2 ORDER BY DuengeMittelNr",
          "SELECT OrgDngNummer, Auswahl FROM S_OrgDung WHERE BetriebsNr = 2 ORDER BY OrgDngNummer"}) {
        SqlStatement rows(c.handle(), QString::fromLatin1(sql));
        while (rows.step()) {
            for (int i = 0; i < rows.columnCount(); ++i)
                out += rows.value(i).toString() + QLatin1Char('|');
            out += QLatin1Char('\n');
        }
    }
    // The connection is closed before returning, so each call opens the file anew and sees what
    // the last command wrote.
    c.Close();
    return out;
}

class CliInputRefusals : public ::testing::Test
{
protected:
    // Runs once for the whole suite. It builds farm 2 in a fresh directory: the farm itself, year
    // 2024, a preselection of crops 224101 (yield 90) and 236101 (yield 42) plus fertiliser 51,
    // parcel 1 with field block DEMVLI0500000001, and a crop on it. Several refusals depend on
    // this state: crop 225101 is not preselected, year 2023 and parcel 77 do not exist, and the
    // nmin files name DEMVLI0500000001.
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        const QString d = s_dir->path();
        for (const QStringList &args :
             {S({"betrieb-neu", "Hof Linde"}),
              S({"jahr-neu", "--betrieb", "2", "--jahr", "2024", "--ackerland", "20", "--gruenland", "10",
                 "--flaeche170kg", "30"}),
              S({"vorauswahl", "--betrieb", "2", "--kulturen", "224101:90,236101:42", "--mineral", "51"}),
              S({"schlag", "--betrieb", "2", "--jahr", "2024", "--parzelle", "1", "--feldblock", "DEMVLI0500000001",
                 "--groesse", "12,5", "--bodengruppe", "3", "--ackerzahl", "45", "--bkr", "104"}),
              S({"kultur", "--betrieb", "2", "--jahr", "2024", "--parzelle", "1", "--hauptfrucht", "224101",
                 "--vorfrucht", "236101"})}) {
            // Each set-up command must exit with 0. Otherwise the failure message shows the
            // command and its error output, and the set-up stops there.
            const CliResult r = cli(d, args);
            ASSERT_EQ(r.code, 0) << args.join(' ').toStdString() << r.err.toStdString();
        }
    }
    static void TearDownTestSuite()
    {
        // By default QTemporaryDir removes its directory when it is deleted.
        delete s_dir;
        s_dir = nullptr;
    }
    // Static because the set-up and tear-down functions are static. The one directory is shared by
    // every test of the suite.
    static QTemporaryDir *s_dir;
};
QTemporaryDir *CliInputRefusals::s_dir = nullptr;

// One bad call: the arguments, the expected exit code, a text that must occur in the error output,
// and for nmin-import the CSV content to write first.
struct Refusal
{
    QStringList args;
    int code;
    const char *message;
    const char *csv = nullptr; // the file of nmin-import
};
} // namespace

// All cases run against the same database. Because each case must leave it unchanged, a single
// snapshot taken before the loop is the expected state after every call.
TEST_F(CliInputRefusals, eachIsNamedAndWritesNothing)
{
    const QString d = s_dir->path();
    const QString csv = d + QStringLiteral("/labor.csv");
    // The CSV path comes last. The file itself is rewritten for each case that carries a csv text.
    const QStringList nmin = S({"nmin-import", "--betrieb", "2", "--jahr", "2024"}) << csv;
    // Messages are matched as substrings, so some messages are cut short (for example, the upper
    // yield bound is not checked). Bad file contents exit with 1, while bad arguments exit with 2,
    // including nmin-import called with no file. The dates follow the year 2024: a harvest in 2026
    // falls outside 2024–2025, and 2020-12-31 lies before 2021, three years before 2024.
    const std::vector<Refusal> cases = {
        // jahr and jahr-neu
        {S({"jahr", "--betrieb", "9", "--jahr", "2024", "--ackerland", "5"}), 2, "Den Betrieb 9 gibt es nicht."},
        {S({"jahr", "--betrieb", "2", "--ackerland", "5"}), 2, "--jahr: die Angabe fehlt."},
        {S({"jahr", "--betrieb", "2", "--jahr", "2024", "--ackerland", "1.234,5"}), 2,
         "--ackerland: \"1.234,5\" ist keine Zahl"},
        {S({"jahr", "--betrieb", "2", "--jahr", "2024", "--gruenland", "-3"}), 2,
         "--gruenland: der Wert darf nicht negativ sein."},
        {S({"jahr-neu", "--betrieb", "2", "--jahr", "2025", "--flaeche170kg", "30,5,1"}), 2,
         "--flaeche170kg: \"30,5,1\" ist keine Zahl"},
        {S({"jahr-neu", "--betrieb", "9", "--jahr", "2025"}), 2, "Den Betrieb 9 gibt es nicht."},
        // vorauswahl: all items or none
        {S({"vorauswahl", "--betrieb", "2", "--mineral", "52", "--kulturen", "999999:50"}), 2,
         "Die Nummer 999999 gibt es in der Liste „Kulturen“ nicht."},
        {S({"vorauswahl", "--betrieb", "2", "--kulturen", "225101"}), 2,
         "Bitte den betrieblichen Durchschnittsertrag der letzten 5 Jahre für Wintergerste in dt/ha Frischmasse "
         "eingeben!"},
        {S({"vorauswahl", "--betrieb", "2", "--mineral", "52", "--kulturen", "225101:500"}), 2,
         "Das eingegebene Ertragsniveau liegt außerhalb des zulässigen Bereichs von 7 dt/ha bis "},
        {S({"vorauswahl", "--betrieb", "2", "--kulturen", "225101:7,5.3"}), 2, "--kulturen: \"5.3\" ist keine Nummer"},
        {S({"vorauswahl", "--betrieb", "2", "--liste", "duenger"}), 2,
         "--liste: \"duenger\" ist keine der Möglichkeiten"},
        // schlag
        {S({"schlag", "--betrieb", "2", "--jahr", "2023", "--parzelle", "2"}), 2, "Der Betrieb 2 hat kein Jahr 2023."},
        {S({"schlag", "--betrieb", "2", "--jahr", "2024", "--parzelle", "2", "--feldblock", "DEMVLI0500000002",
            "--groesse", "3", "--ackerzahl", "40", "--bkr", "104"}),
         2, "Pflichtangaben fehlen: Bodengruppe (--bodengruppe)."},
        {S({"schlag", "--betrieb", "2", "--jahr", "2024", "--parzelle", "1", "--groesse", "12,5,0"}), 2,
         "--groesse: \"12,5,0\" ist keine Zahl"},
        {S({"schlag", "--betrieb", "2", "--jahr", "2024", "--parzelle", "1", "--feldblock", "DEMVLI05"}), 2,
         "Bitte exakt 16-stellig eingeben."},
        {S({"schlag", "--betrieb", "2", "--jahr", "2024", "--parzelle", "1", "--bodengruppe", "7"}), 2,
         "--bodengruppe: 7 liegt nicht zwischen 1 und 6."},
        {S({"schlag", "--betrieb", "2", "--jahr", "2024", "--parzelle", "1", "--nitratgebiet=vielleicht"}), 2,
         "--nitratgebiet: \"vielleicht\" ist weder ja noch nein."},
        // kultur
        {S({"kultur", "--betrieb", "2", "--jahr", "2024", "--parzelle", "1", "--hauptfrucht", "225101", "--vorfrucht",
            "236101"}),
         2, "Die Kultur 225101 ist nicht in der Vorauswahl des Betriebes."},
        {S({"kultur", "--betrieb", "2", "--jahr", "2024", "--parzelle", "1", "--hauptfrucht", "224101"}), 2,
         "--vorfrucht: die Angabe fehlt."},
        {S({"kultur", "--betrieb", "2", "--jahr", "2024", "--parzelle", "77", "--hauptfrucht", "224101", "--vorfrucht",
            "236101"}),
         2, "Den Schlag mit der Parzelle 77 gibt es im Düngejahr 2024 nicht."},
        {S({"kultur", "--betrieb", "2", "--jahr", "2024", "--parzelle", "1", "--frucht", "5", "--ertrag", "80"}), 2,
         "keine Kultur mit der Fruchtnummer 5"},
        {S({"kultur", "--betrieb", "2", "--jahr", "2024", "--parzelle", "1", "--frucht", "1", "--ertrag", "8o"}), 2,
         "--ertrag: \"8o\" ist keine Zahl"},
        {S({"kultur", "--betrieb", "2", "--jahr", "2024", "--parzelle", "1", "--hauptfrucht", "224101", "--vorfrucht",
            "236101", "--zwischenfrucht", "99"}),
         2, "Die Zwischenfrucht 99 gibt es nicht."},
        {S({"kultur", "--betrieb", "2", "--jahr", "2024", "--parzelle", "1", "--hauptfrucht", "224101", "--vorfrucht",
            "236101", "--ernte", "2026-08-01"}),
         2, "Die Ernte der Hauptfrucht muss im Jahr 2024 oder 2025 liegen."},
        // nmin-import: a bad row is named by line and column; all rows or none
        {nmin, 1, "Zeile 3, Spalte Nmin_30_60: \"1.5,2\" ist keine Zahl",
         "Feldblock;Nmin_0_30;Nmin_30_60;Nmin_60_90;Datum\nDEMVLI0500000001;20;15;10;2024-02-20\nDEMVLI0500000001;20;1."
         "5,2;10;2024-02-20\n"},
        {nmin, 1, "Zeile 2, Spalte Datum: \"31.02.2024\" ist kein Datum",
         "Feldblock;Nmin_0_30;Nmin_30_60;Nmin_60_90;Datum\nDEMVLI0500000001;20;15;10;31.02.2024\n"},
        {nmin, 1, "Zeile 1: es fehlen die Spalten Datum.",
         "Feldblock;Nmin_0_30;Nmin_30_60;Nmin_60_90\nDEMVLI0500000001;20;15;10\n"},
        {nmin, 1, "Zeile 3: den Schlag (Feldblock DEMVLI0599999999) gibt es im Düngejahr 2024 nicht.",
         "Feldblock;Nmin_0_30;Nmin_30_60;Nmin_60_90;Datum\nDEMVLI0500000001;20;15;10;2024-02-20\nDEMVLI0599999999;20;"
         "15;10;2024-02-20\n"},
        {nmin, 1, "Zeile 2: der Schlag (Parzelle 1) hat keine Kultur mit der Fruchtnummer 2.",
         "Parzelle;FruchtNr;Nmin_0_30;Nmin_30_60;Nmin_60_90;Datum\n1;2;20;15;10;2024-02-20\n"},
        {S({"nmin-import", "--betrieb", "2", "--jahr", "2024"}), 2, "Bitte genau eine CSV-Datei angeben."},
        // aufzeichnen: older than three years before the year
        {S({"aufzeichnen", "--betrieb", "2", "--jahr", "2024", "--parzelle", "1", "--art", "mineral", "--nummer", "51",
            "--menge", "2", "--datum", "2020-12-31"}),
         2, "Das Datum kann nicht kleiner als 2021 sein."},
    };
    const QString before = contents(d);
    for (const Refusal &r : cases) {
        // Truncate keeps a shorter CSV from leaving the tail of the previous one in the file. The
        // QFile closes at the end of this block, so the data is on disk before the command runs.
        if (r.csv) {
            QFile f(csv);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(r.csv);
        }
        const CliResult result = cli(d, r.args);
        const std::string call = r.args.join(' ').toStdString();
        EXPECT_EQ(result.code, r.code) << call << "\n" << result.err.toStdString();
        // The expected message must occur in the error output. Standard output must stay empty,
        // and the database must equal the snapshot.
        EXPECT_TRUE(result.err.contains(QString::fromUtf8(r.message))) << call << "\n" << result.err.toStdString();
        EXPECT_TRUE(result.out.isEmpty()) << call << "\n" << result.out.toStdString();
        EXPECT_EQ(contents(d), before) << call;
    }
}
