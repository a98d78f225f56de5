/*
 * Checks the files that KalmoReadIn::ExportAll writes for CreateKalmoFarm's farm 2 in 2024, field
 * by field for edge cases and byte for byte against the golden files. Further tests check that the
 * read-in functions replace only the farm-year's rows and give the same counts when repeated, and
 * that OpeningProblem reports the expected message for each broken input. They also check that
 * SetOrgDung fills only the target row's empty columns, and that the command line writes the same
 * golden files and rejects an unknown farm.
 */
#include "CliRun.h"
#include "KalmoFarm.h"
#include "ScriptedDialogs.h"
#include "TempDatabase.h"
#include "exchange/KalmoFiles.h"
#include "exchange/KalmoReadIn.h"
#include "store/DatabaseSettings.h"
#include "store/Win1252.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// An absent file reads as the marker "<fehlt>", so a file compared against real content fails with
// the marker visible.
QByteArray readAll(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<fehlt>");
}

// Fields of line `line` (0-based) of a written file.
QStringList fields(const QString &folder, const char *name, int line)
{
    // A line past the end gives an empty string, which splits into a list with one empty field.
    const QStringList lines =
        FromWin1252(readAll(QDir(folder).filePath(QString::fromLatin1(name)))).split(QStringLiteral("\r\n"));
    return lines.value(line).split(QLatin1Char(';'));
}

const char *const kFiles[] = {"IMPBETR.TXT", "IMPANBAU.TXT", "IMPNMIN.TXT", "IMPORG.TXT", "IMPMIND.TXT"};

// Returns the scalar result of the query as an int.
int count(TADOModConnection &c, const QString &sql)
{
    return c.ScalarValue(sql).toInt();
}
} // namespace

TEST(KalmoExport, edgeCasesAndGoldenFiles)
{
    TempDatabase db;
    auto &c = db.connection();
    ScriptedDialogsGuard dialogs;
    KalmoReadIn::PrepareTables(c);
    CreateKalmoFarm(c);
    // Without a callback ExportAll writes directly and returns the farm folder.
    const QString folder = KalmoReadIn::ExportAll(c, 2, 2024, db.dir());
    EXPECT_EQ(dialogs->texts(), QStringList());
    ASSERT_EQ(folder, QDir(db.dir()).filePath(QStringLiteral("webKALMO_Export_2024/B_000000000123")));

    // In IMPANBAU.TXT, row 0 is the catch crop, row 1 the wheat, row 2 the meadow and row 3 the
    // fallow.
    const QStringList anbauWheat = fields(folder, "IMPANBAU.TXT", 1), anbauMeadow = fields(folder, "IMPANBAU.TXT", 2);
    const QStringList slurry = fields(folder, "IMPORG.TXT", 0), compost = fields(folder, "IMPORG.TXT", 1);
    const QStringList nminEmpty = fields(folder, "IMPNMIN.TXT", 0);
    struct Case
    {
        const char *what;
        QString actual;
        QString expected;
    };
    // Area keeps six characters, so 1234.5 stays and 12345.6 becomes "12345.". A ten-digit field
    // block gets the DEBBLI prefix, and the organic amounts keep five characters: 25 becomes 25.00
    // and 125 becomes 125.0.
    const Case cases[] = {
        {"EU number 123: folder",
         QDir(KalmoFiles::FarmFolder(QStringLiteral("/p"), 2024, QStringLiteral("123"))).dirName(),
         QStringLiteral("B_000000000123")},
        {"EU number with path parts: digits only",
         KalmoFiles::FarmFolder(QStringLiteral("/p"), 2024, QStringLiteral("../1/2/3")),
         QStringLiteral("/p/webKALMO_Export_2024/B_000000000123")},
        {"EU number 123: IMPBETR field", fields(folder, "IMPBETR.TXT", 0).value(0), QStringLiteral("\"123\"")},
        {"1234.5 ha", anbauWheat.value(5), QStringLiteral("1234.5")},
        {"12345.6 ha", anbauMeadow.value(5), QStringLiteral("12345.")},
        {"ten-character field block", anbauWheat.value(6), QStringLiteral("\"DEBBLI1234567890\"")},
        {"eleven-character field block", anbauMeadow.value(6), QStringLiteral("\"DEBBLI12345\"")},
        {"slurry 25 m3/ha", slurry.value(10), QStringLiteral("25.00")},
        {"slurry 3.8 kg N/t", slurry.value(12), QStringLiteral("0.38")},
        {"125 m3/ha", compost.value(10), QStringLiteral("125.0")},
        {"own fertilizer of origin 16: code", compost.value(7), QStringLiteral("\"482\"")},
        {"own fertilizer of origin 16: name", compost.value(8), QStringLiteral("\"Grüngutkompost\"")},
        {"own fertilizer of origin 16: PARKOR", compost.value(20), QStringLiteral("\"n\"")},
        {"winter wheat planted for 2024", anbauWheat.value(21), QStringLiteral("01.09.2023")},
        {"previous crop rule 01.09. VVJ", anbauWheat.value(16), QStringLiteral("01.09.2022")},
        {"empty Nmin layers", nminEmpty.mid(26, 4).join(QLatin1Char('|')), QStringLiteral("|||\"\"")},
        {"A;B", KalmoFiles::QuotedField(QStringLiteral("A;B"), 10), QStringLiteral("\"A,B\"")},
        {"name with ; and line break", anbauMeadow.value(4) + anbauWheat.value(4),
         QStringLiteral("\"Wiese unten\"\"Am Weg,Nord\"")},
        {"fallow code from the first read-in", fields(folder, "IMPANBAU.TXT", 3).value(22), QStringLiteral("\"9992\"")},
        {"catch-crop row takes the previous crop of the first main crop", fields(folder, "IMPANBAU.TXT", 0).value(17),
         QStringLiteral("\"0102\"")},
    };
    // Each case reports its label on failure, so one run lists every broken field.
    for (const Case &k : cases)
        EXPECT_EQ(k.actual, k.expected) << k.what;

    // Set NIVARO_UPDATE_GOLDEN=1 to rewrite the golden files after a deliberate change of the format.
    const bool update = !qEnvironmentVariableIsEmpty("NIVARO_UPDATE_GOLDEN");
    for (const char *name : kFiles) {
        const QByteArray actual = readAll(QDir(folder).filePath(QString::fromLatin1(name)));
        const QString golden = QStringLiteral(GOLDEN_DIR "/") + QString::fromLatin1(name);
        if (update) {
            QFile out(golden);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(actual);
        }
        EXPECT_EQ(actual, readAll(golden)) << name;
    }
}

TEST(KalmoExport, readInReplacesOnlyTheFarmYearAndStaysStable)
{
    TempDatabase db;
    auto &c = db.connection();
    ScriptedDialogsGuard dialogs;
    KalmoReadIn::PrepareTables(c);
    CreateKalmoFarm(c);
    // Rows of 2023 and of farm 3 are seeded to show that reading in for farm 2 and 2024 leaves
    // them alone.
    c.Execute(QStringLiteral("insert into KalmoNMin (IDX, Erntejahr, SchlagNr) values (2, 2023, 7), (3, 2024, 8);"
                             "insert into KalmoAnbau (IDX, Erntejahr, SchlagNr) values (2, 2023, 7)"));
    // Each read-in runs twice, and the counts below must match a single run: 4 crop rows, 3 Nmin
    // rows, 2 organic and 2 mineral rows.
    for (int i = 0; i < 2; ++i) {
        KalmoReadIn::ReadAnbau(c, 2, 2024);
        KalmoReadIn::ReadNmin(c, 2, 2024);
        KalmoReadIn::ReadOrgDung(c, 2, 2024);
        KalmoReadIn::ReadMinDung(c, 2, 2024);
    }
    EXPECT_EQ(dialogs->texts(), QStringList());
    EXPECT_EQ(count(c, QStringLiteral("select count(*) from KalmoAnbau where IDX = 2 and Erntejahr = 2024")), 4);
    EXPECT_EQ(count(c, QStringLiteral("select count(*) from KalmoNMin where IDX = 2 and Erntejahr = 2024")), 3);
    EXPECT_EQ(count(c, QStringLiteral("select count(*) from KalmoNMin where Erntejahr <> 2024 or IDX <> 2")), 2);
    EXPECT_EQ(count(c, QStringLiteral("select count(*) from KalmoAnbau where Erntejahr = 2023")), 1);
    EXPECT_EQ(count(c, QStringLiteral("select count(*) from KalmoOrgDung")), 2);
    EXPECT_EQ(count(c, QStringLiteral("select count(*) from KalmoMinDung")), 2);
}

TEST(KalmoExport, openingChecksInOrder)
{
    struct Case
    {
        const char *change;
        const char *message;
    };
    // Each case changes the database in one way and names the start of the message expected; the
    // empty first case expects no problem.
    const Case cases[] = {
        {"", ""},
        {"update S_OrgDung set NH4 = NULL where OrgDngNummer = 500",
         "Bitte erst in der Vorauswahl ALLE eigenen organischen Dünger"},
        {"update Anbau set Vorfrucht = 0 where ID = 101",
         "Bitte erst in im Anbau überall eine gültige Vor- und Hauptfrucht auswählen"},
        {"update Anbau set HauptfruchtNummer = 0 where ID = 103",
         "Bitte erst in im Anbau überall eine gültige Vor- und Hauptfrucht auswählen"},
        {"update DuengeJahr set Flaeche170kg = 0.4", "Bitte Betriebsflächen vollständig eingeben"},
        {"delete from Dung; delete from Anbau; delete from Schlag; delete from DuengeJahr",
         "Bitte erst ein Düngejahr anlegen."},
    };
    // Each case gets a fresh database, so the changes never add up.
    for (const Case &k : cases) {
        TempDatabase db;
        auto &c = db.connection();
        CreateKalmoFarm(c);
        // A catch crop as main crop needs no previous crop.
        c.Execute(QStringLiteral("update Anbau set Vorfrucht = 0 where ID = 102"));
        if (*k.change)
            c.Execute(QString::fromUtf8(k.change));
        const QString problem = KalmoReadIn::OpeningProblem(c, 2, 2024);
        if (*k.message)
            EXPECT_TRUE(problem.startsWith(QString::fromUtf8(k.message)))
                << k.change << " -> " << problem.toStdString();
        else
            EXPECT_EQ(problem, QString()) << k.change;
    }
    // A database without any farm yields the message asking for a farm to be created first.
    TempDatabase db;
    EXPECT_EQ(KalmoReadIn::OpeningProblem(db.connection(), 2, 2024),
              QStringLiteral("Bitte erst einen Betrieb anlegen."));
}

TEST(KalmoExport, setzenFillsOnlyEmptyColumnsFromAnotherRow)
{
    TempDatabase db;
    auto &c = db.connection();
    ScriptedDialogsGuard dialogs;
    KalmoReadIn::PrepareTables(c);
    CreateKalmoFarm(c);
    KalmoReadIn::ReadOrgDung(c, 2, 2024);
    // The smallest and largest IDs are the two rows read in from the farm's organic applications.
    const int first = count(c, QStringLiteral("select min(ID) from KalmoOrgDung")),
              second = count(c, QStringLiteral("select max(ID) from KalmoOrgDung"));
    // The first row gets K 0.5 and MG 0.1; the second row has no K but keeps its own MG of 0.2.
    c.Execute(
        QStringLiteral(
            "update KalmoOrgDung set K = 0.5, MG = 0.1 where ID = %1; update KalmoOrgDung set MG = 0.2 where ID = %2")
            .arg(first)
            .arg(second));
    // The target comes before the source. Copying a row onto itself fills nothing, so K stays
    // NULL.
    KalmoReadIn::SetOrgDung(c, second, second);
    EXPECT_TRUE(c.ScalarValue(QStringLiteral("select K from KalmoOrgDung where ID = %1").arg(second)).isNull());
    // Copying from the first row fills K with 0.5 but leaves the existing MG of 0.2 in place.
    KalmoReadIn::SetOrgDung(c, second, first);
    EXPECT_DOUBLE_EQ(c.ScalarValue(QStringLiteral("select K from KalmoOrgDung where ID = %1").arg(second)).toDouble(),
                     0.5);
    EXPECT_DOUBLE_EQ(c.ScalarValue(QStringLiteral("select MG from KalmoOrgDung where ID = %1").arg(second)).toDouble(),
                     0.2);
    // The code number 482 of the target row is kept as well.
    EXPECT_EQ(
        c.ScalarValue(QStringLiteral("select KalmoDngNummer from KalmoOrgDung where ID = %1").arg(second)).toString(),
        QStringLiteral("482"));
    EXPECT_EQ(dialogs->texts(), QStringList());
}

TEST(KalmoExport, commandLineWritesTheSameFiles)
{
    QTemporaryDir dir;
    ASSERT_EQ(cli(dir.path(), {QStringLiteral("init")}).code, 0);
    {
        TADOModConnection c;
        // The database that init created is filled with the farm and closed before the
        // command-line run.
        OpenDatabaseFile(c, QDir(dir.path()).filePath(QStringLiteral("Nivaro2021.mdb")));
        CreateKalmoFarm(c);
        c.Close();
    }
    const QString out = QDir(dir.path()).filePath(QStringLiteral("aus"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("aus"))); // a folder given must exist
    // The output folder is passed as the last argument, and the files appear under
    // webKALMO_Export_2024/B_000000000123 inside it.
    const auto run = cli(dir.path(), {QStringLiteral("webkalmo"), QStringLiteral("--betrieb"), QStringLiteral("2"),
                                      QStringLiteral("--jahr"), QStringLiteral("2024"), out});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    for (const char *name : kFiles)
        EXPECT_EQ(readAll(QDir(out).filePath(QStringLiteral("webKALMO_Export_2024/B_000000000123/") +
                                             QString::fromLatin1(name))),
                  readAll(QStringLiteral(GOLDEN_DIR "/") + QString::fromLatin1(name)))
            << name;
    // Farm 9 does not exist, and the run ends with exit code 2.
    EXPECT_EQ(cli(dir.path(), {QStringLiteral("webkalmo"), QStringLiteral("--betrieb"), QStringLiteral("9"),
                               QStringLiteral("--jahr"), QStringLiteral("2024")})
                  .code,
              2);
}
