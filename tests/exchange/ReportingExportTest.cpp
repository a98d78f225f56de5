/*
 * Tests ReportingExport, which checks a farm year and writes its five reporting files into one
 * folder per farm. Each test builds the reporting farm in a temporary database.
 * ScriptedDialogsGuard replaces the user dialogs and records their kinds and texts for comparison.
 * The tests cover the order of the checks before a run, the golden requirement file, the value
 * format of its columns, and what an interrupted or failing run leaves in the folder.
 */
#include "exchange/ReportingExport.h"

#include "ReportingFarm.h"
#include "ScriptedDialogs.h"
#include "TempDatabase.h"
#include "store/Win1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {
// A file that cannot be opened reads as "<fehlt>", so a missing file never compares equal to an
// empty one.
QByteArray readAll(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<fehlt>");
}

// The farm folder is named after the EU number "276000123" padded to 12 digits.
QString farmFolder(const TempDatabase &db)
{
    return QDir(db.dir()).filePath(QStringLiteral("Meldepflichten_2024/B_000276000123"));
}

const QString kDbe = QStringLiteral("DBE_007_000276000123_2024.TXT");
const QString kYields = QStringLiteral("Ertraege_007_000276000123_2024.TXT");
// The whole set, by name.
const QStringList kSet{QStringLiteral("Anl5NG_007_000276000123_2024.TXT"),
                       QStringLiteral("Anl5_007_000276000123_2024.TXT"), kDbe,
                       QStringLiteral("Duengungen_007_000276000123_2024.TXT"), kYields};

// The files in a folder, sub-folders included, as paths below it.
QStringList filesBelow(const QString &folder)
{
    // Directories are not listed themselves, so an empty sub-folder adds nothing. A folder that
    // does not exist yields an empty list.
    QStringList out;
    const QDir dir(folder);
    for (const QFileInfo &info :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
        if (info.isDir())
            for (const QString &inner : filesBelow(info.filePath()))
                out << info.fileName() + QLatin1Char('/') + inner;
        else
            out << info.fileName();
    }
    // Sorting after the nested names are added keeps the whole list in one order. kSet is written
    // in that same order, because 'N' sorts before '_' and 'B' before 'u'.
    out.sort();
    return out;
}
} // namespace

TEST(ReportingExport, checksBeforeTheRunInTheirOrder)
{
    // The expected dialog texts keep their CRLF line breaks.
    const QString blocks =
        QStringLiteral("Bitte stellen Sie sicher, dass ALLE Feldblocknummern vollständig (16 Stellen, "
                       "einschließlich \"DEBBLI\") eingegeben wurden.\r\nAnsonsten kann keine "
                       "Exportdatei erstellt werden.");
    const QString areas = QStringLiteral(
        "Bitte Betriebsflächen vollständig eingeben\r\nAnsonsten kann keine Exportdatei erstellt werden.");
    const QString organic = QStringLiteral("Bitte erst in der Vorauswahl ALLE eigenen organischen Dünger mit einem "
                                           "gültigen Nverf-Gehalt versehen.\r\nNicht mehr relevante alte eigene "
                                           "organische Dünger können auch gelöscht werden.");
    struct Case
    {
        const char *what;
        const char *change;
        int farm, year;
        QString expected;
    };
    // The 0.4 ha and 0.5 ha farms are refused while 0.6 ha passes. The 0.6 ha case also sets the
    // 170-kg area, so that check passes too. The organic case sets the farm size to 0 as well, yet
    // still expects the organic message, so that check comes before the area check.
    const Case cases[] = {
        {"complete farm, field 3 a management unit", "", 2, 2024, QString()},
        {"15-character field block", "update Schlag set Feldblock = 'DEMVLI050000001' where Parzelle = 1", 2, 2024,
         blocks},
        {"field without field block", "update Schlag set Feldblock = null where Parzelle = 2", 2, 2024, blocks},
        {"0.4 ha farm", "update DuengeJahr set Betriebsgroesse = 0.4", 2, 2024, areas},
        {"0.6 ha farm", "update DuengeJahr set Betriebsgroesse = 0.6, Flaeche170kg = 0.6", 2, 2024, QString()},
        {"0.5 ha rounds to 0", "update DuengeJahr set Betriebsgroesse = 0.5", 2, 2024, areas},
        {"no 170-kg area", "update DuengeJahr set Flaeche170kg = null", 2, 2024, areas},
        {"own organic fertilizer without NH4, before everything else",
         "insert into S_OrgDung (BetriebsNr, OrgDngNummer, OrgDng, IstEigen) values (2, 501, 'Mist', 1); "
         "update DuengeJahr set Betriebsgroesse = 0",
         2, 2024, organic},
        {"no farm", "", 9, 2024, QStringLiteral("Bitte erst einen Betrieb anlegen.")},
        {"no year", "", 2, 2023, QStringLiteral("Bitte erst ein Düngejahr anlegen.")},
    };
    // Each case gets its own database, so changes from earlier cases never add up.
    for (const Case &k : cases) {
        TempDatabase db;
        CreateReportingFarm(db.connection());
        // An empty change string leaves the farm as built.
        if (*k.change)
            db.connection().Execute(QString::fromUtf8(k.change));
        EXPECT_EQ(ReportingExport::CheckProblem(db.connection(), k.farm, k.year), k.expected) << k.what;
        // For each refusal, Export must show exactly that text as its only dialog and must not
        // create the Meldepflichten_2024 folder.
        if (!k.expected.isEmpty()) {
            ScriptedDialogsGuard dialogs;
            EXPECT_FALSE(ReportingExport::Export(db.connection(), k.farm, k.year, db.dir()).ok) << k.what;
            EXPECT_EQ(dialogs->texts(), QStringList{k.expected}) << k.what;
            EXPECT_FALSE(QFileInfo::exists(QDir(db.dir()).filePath(QStringLiteral("Meldepflichten_2024")))) << k.what;
        }
    }
}

TEST(ReportingExport, writesTheSetIntoTheFarmFolderAndTheGoldenRequirementFile)
{
    TempDatabase db;
    CreateReportingFarm(db.connection());
    ScriptedDialogsGuard dialogs;
    const ReportingExport::Result result = ReportingExport::Export(db.connection(), 2, 2024, db.dir());
    ASSERT_TRUE(result.ok) << result.problem.toStdString();
    EXPECT_EQ(result.folder, farmFolder(db));
    EXPECT_EQ(filesBelow(result.folder), kSet);
    // A successful run shows a single dialog of kind "location" with the finished text.
    ASSERT_EQ(dialogs->shown().size(), 1u);
    EXPECT_EQ(dialogs->shown()[0].kind, QStringLiteral("location"));
    EXPECT_EQ(dialogs->shown()[0].text, ReportingExport::FinishedText(db.dir(), 2024));
    // For the base path "/p", the text ends with 'im Ordner "', then "/p/" in native separators,
    // then "Meldepflichten_2024".
    EXPECT_TRUE(ReportingExport::FinishedText(QStringLiteral("/p"), 2024)
                    .endsWith(QStringLiteral("im Ordner \"") + QDir::toNativeSeparators(QStringLiteral("/p/")) +
                              QStringLiteral("Meldepflichten_2024")));

    const QByteArray dbe = readAll(QDir(result.folder).filePath(kDbe));
    // GOLDEN_DIR is joined to the literal by the preprocessor, so it must be defined as a string
    // literal.
    const QByteArray golden = readAll(QStringLiteral(GOLDEN_DIR "/DBE_007_000276000123_2024.TXT"));
    EXPECT_EQ(dbe, golden) << "written:\n" << dbe.toStdString();
    // The file is Windows-1252 throughout: no byte-order mark, umlauts as single bytes.
    EXPECT_FALSE(dbe.startsWith("\xEF\xBB\xBF"));
    // The "ö" of "Möhren" must be the single byte 0xF6.
    EXPECT_TRUE(dbe.contains("M\xF6hren"));
}

TEST(ReportingExport, columnValueRules)
{
    TempDatabase db;
    CreateReportingFarm(db.connection());
    ScriptedDialogsGuard dialogs;
    // Writes only the requirement file and returns its path.
    const QString file = ReportingExport::WriteRequirementFile(db.connection(), 2, 2024, db.dir());
    ASSERT_EQ(QFileInfo(file).fileName(), kDbe);
    const QStringList lines = FromWin1252(readAll(file)).split(QStringLiteral("\r\n"));
    const QStringList header = lines.value(0).split(QLatin1Char('\t'));
    EXPECT_EQ(header, ReportingExport::RequirementColumns());
    // The header is TAB-separated and has 69 columns.
    EXPECT_EQ(header.size(), 69);
    // An unknown column name gives indexOf -1, and value(-1, "?") then returns "?". A misspelt
    // column therefore fails visibly instead of matching an empty cell.
    auto cell = [&](int row, const char *column) {
        return lines.value(row)
            .split(QLatin1Char('\t'))
            .value(header.indexOf(QString::fromLatin1(column)), QStringLiteral("?"));
    };
    struct Case
    {
        int row; // 1 arable, 2 meadow, 3 vegetables
        const char *column;
        const char *expected;
    };
    // Most numbers use a decimal comma: "85,0", "1,125" for 1 + 1 × 0.125, and "41,3" for the
    // stored 41.25. ZuN_nachtraeglich keeps a point ("0.0"). Flags appear as Ja/Nein or
    // Wahr/Falsch, or empty where a flag does not apply to the crop group. A midnight time is left
    // out of a date, but 14:30 is kept. The farm name keeps its quotes unescaped, and its TAB
    // becomes a space.
    const Case cases[] = {
        {1, "Betriebsname", "Hof \"Süd\"; Alt Heim"},
        {1, "ErtragTM_DueV", "0,0"},
        {1, "ErtragTM_Betrieb", "0,0"},
        {1, "ErtragTM_Diff", "0,0"},
        {1, "OS_GL_8", ""},
        {1, "OS_GL_8_15", ""},
        {1, "OS_GL_15_30", ""},
        {1, "OS_GL_30", ""},
        {1, "OS_AL_4", "Ja"},
        {1, "ErtragFM_Betrieb", "85,0"},
        {1, "Nmin_gesamt", "41,3"},
        {1, "DatenherkunftNmin_0_60", "Richtwerte Fachbehörde"},
        {1, "DatenherkunftNmin_60_90", "aus Schicht 1 und 2 berechnet"},
        {1, "Groesse", "1,125"},
        {1, "NG", "Nein"},
        {1, "Nutzung", "AL"},
        {1, "P_Methode", "CAL"},
        {1, "ZuN_nachtraeglich", "0.0"},
        {1, "DuengebedarfRot", "147,2"},
        {1, "Is1MonatVorher", "Falsch"},
        {1, "Datum", "20.02.2024"},
        {1, "Feldblock_ID", "DEMVLI0500000001"},
        {2, "OS_AL_4", ""},
        {2, "OS_GL_30", "Ja"},
        {2, "OS_GL_8", "Nein"},
        {2, "ErtragFM_DueV", "0,0"},
        {2, "ErtragTM_Betrieb", "95,5"},
        {2, "Nmin_gesamt", "0,0"},
        {2, "DatenherkunftNmin_0_60", ""},
        {2, "Datum", "21.02.2024 14:30:00"},
        {2, "Is1MonatVorher", "Wahr"},
        {2, "NG", "Ja"},
        {2, "Nutzung", "GL"},
        {2, "P_Methode", "DL"},
        {2, "AbN_Nachl_Leg", "20,0"},
        {3, "Feldblock_ID", "Bewirtschaftungseinheit"},
        {3, "ZuN_Abdeckung", "20,0"},
        {3, "ZuschlagFolie", "20,0"},
        {3, "DatenherkunftNmin_0_60", "Bodenuntersuchung OHNE Steingehalt"},
        {3, "DatenherkunftNmin_60_90", ""},
        {3, "Nutzung", "so"},
        {3, "BedarfN_berechnet", "120,0"},
        {3, "Teilflaechen", ""},
    };
    for (const Case &k : cases)
        EXPECT_EQ(cell(k.row, k.column), QString::fromUtf8(k.expected)) << k.row << " " << k.column;
    // Three crop rows, then the check line without a line end.
    EXPECT_EQ(lines.size(), 5);
    // With no line end after the check line, the split gives exactly the header, three crop rows
    // and the 10-character check line, with no empty trailing entry.
    EXPECT_EQ(lines.value(4).size(), 10);
}

TEST(ReportingExport, anInterruptedRunLeavesNoCompleteLookingSet)
{
    TempDatabase db;
    CreateReportingFarm(db.connection());
    ScriptedDialogsGuard dialogs;
    const QString folder = farmFolder(db);

    // Without an earlier set: stopped after the first file, nothing of the run is left.
    int written = 0;
    // Run calls the callback once per written file, and a false result stops the run. Here
    // ++written < 1 is already false for the first file.
    ReportingExport::Result stopped =
        ReportingExport::Run(db.connection(), 2, 2024, db.dir(), [&](const QString &) { return ++written < 1; });
    EXPECT_FALSE(stopped.ok);
    EXPECT_EQ(written, 1);
    EXPECT_FALSE(stopped.problem.isEmpty());
    // The folder is empty or absent, so the lone written file did not survive.
    EXPECT_EQ(filesBelow(folder), QStringList());

    // With an earlier set: stopped between two files, the earlier set stays byte for byte.
    ASSERT_TRUE(ReportingExport::Run(db.connection(), 2, 2024, db.dir()).ok);
    const QByteArray dbe = readAll(QDir(folder).filePath(kDbe)), yields = readAll(QDir(folder).filePath(kYields));
    // Changing requirements and yields makes a rerun write different bytes, so any partly replaced
    // file would show.
    db.connection().Execute(
        QStringLiteral("update Anbau set Duengebedarf = 99; update S_KulturenNP set TatsErtrag = 70"));
    written = 0;
    // This time the first file passes and the run stops at the second one.
    stopped = ReportingExport::Run(db.connection(), 2, 2024, db.dir(), [&](const QString &) { return ++written < 2; });
    EXPECT_FALSE(stopped.ok);
    EXPECT_EQ(filesBelow(folder), kSet);
    EXPECT_EQ(readAll(QDir(folder).filePath(kDbe)), dbe);
    EXPECT_EQ(readAll(QDir(folder).filePath(kYields)), yields);

    // A file that cannot take its name (a folder stands there) puts the earlier files back.
    QFile::remove(QDir(folder).filePath(kDbe));
    // A directory named like the DBE file, holding a file, makes writing that name fail. The other
    // files of the earlier set must stay as they were.
    ASSERT_TRUE(QDir(folder).mkpath(kDbe));
    QFile inner(QDir(folder).filePath(kDbe + QStringLiteral("/inhalt")));
    ASSERT_TRUE(inner.open(QIODevice::WriteOnly));
    inner.close();
    stopped = ReportingExport::Run(db.connection(), 2, 2024, db.dir());
    EXPECT_FALSE(stopped.ok);
    EXPECT_EQ(readAll(QDir(folder).filePath(kYields)), yields);
    QStringList withFolder = kSet;
    withFolder.replace(withFolder.indexOf(kDbe), kDbe + QStringLiteral("/inhalt"));
    // The blocking directory and its file are left where they stood.
    EXPECT_EQ(filesBelow(folder), withFolder);

    // A run killed on the way leaves its temporary folder; the next run clears it.
    QDir(folder).removeRecursively();
    // A temporary folder such as a killed run leaves behind, holding a stale DBE file.
    ASSERT_TRUE(QDir(folder).mkpath(QStringLiteral("Meldepflichten.1-1.neu")));
    QFile leftover(QDir(folder).filePath(QStringLiteral("Meldepflichten.1-1.neu/") + kDbe));
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();
    ASSERT_TRUE(ReportingExport::Run(db.connection(), 2, 2024, db.dir()).ok);
    EXPECT_EQ(filesBelow(folder), kSet);
    // The new DBE differs from the first set because of the data changed above, so the file was
    // really written anew.
    EXPECT_NE(readAll(QDir(folder).filePath(kDbe)), dbe);
}
