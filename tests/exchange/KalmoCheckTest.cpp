/*
 * Checks that the webKALMO export stops while the farm's crops, previous crops or fertilizers have
 * no code in the code lists, and writes its files once completing lists are imported. The first
 * test calls KalmoReadIn::ExportAll with a callback that records the findings and declines, then
 * compares CodeLists::Show before and after CodeLists::Import. It then exports a second database
 * that has no gaps and compares its five files byte for byte with the golden files. The second
 * test takes the same path through the command line: refusal, writing with --trotzdem, and the
 * codeliste commands. Both tests rely on CreateKalmoFarm running before AddCodeGaps, for farm 2
 * and year 2024.
 */
#include "exchange/KalmoCheck.h"

#include "CliRun.h"
#include "KalmoFarm.h"
#include "ScriptedDialogs.h"
#include "TempDatabase.h"
#include "exchange/CodeLists.h"
#include "exchange/KalmoReadIn.h"
#include "store/DatabaseSettings.h"
#include "store/Win1252.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// An unreadable or absent file reads as the marker "<fehlt>", so a comparison against real content
// fails and the failure message shows the marker.
QByteArray readAll(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<fehlt>");
}

// These are the five files ExportAll writes into the farm folder, each compared with its namesake
// under GOLDEN_DIR.
const char *const kFiles[] = {"IMPBETR.TXT", "IMPANBAU.TXT", "IMPNMIN.TXT", "IMPORG.TXT", "IMPMIND.TXT"};

// One expected finding: the plot number, the table holding the row it concerns, and the message as
// UTF-8 bytes.
struct Expected
{
    int parzelle;
    const char *table;
    const char *text;
};

// The findings of AddCodeGaps on the shipped code lists.
const Expected kGapFindings[] = {
    {11, "KalmoAnbau",
     "Vorfrucht „Winterraps“ (Nr. 236101) hat keinen webKALMO-Code und kein Anbaudatum. Bitte die Codeliste "
     "AlleKalmoKulturen mit dieser Kultur einlesen."},
    {11, "KalmoOrgDung",
     "Organischer Dünger „Schweinegülle, 5 % TS“: ein mitgelieferter Dünger, der in der Codeliste KalmoOD fehlt; er "
     "würde als eigener Dünger (PARKOR n) mit dem Code seiner Herkunft gemeldet. Bitte die Codeliste KalmoOD mit "
     "diesem Dünger einlesen."},
    {11, "KalmoMinDung",
     "Mineraldünger „Harnstoff“ hat keinen webKALMO-Code. Bitte die Codeliste KalmoMD mit diesem Dünger einlesen."},
    {12, "KalmoAnbau",
     "Kultur „Weide intensiv“ (Nr. 250201) hat keinen webKALMO-Code und kein Anbaudatum. Bitte die Codeliste "
     "AlleKalmoKulturen mit dieser Kultur einlesen."},
};

// Both describe overloads build the same "plot table text" line, so EXPECT_EQ compares ordered
// lists and prints a readable difference.
QStringList describe(const std::vector<KalmoCheck::Finding> &findings)
{
    QStringList out;
    for (const KalmoCheck::Finding &f : findings)
        out << QStringLiteral("%1 %2 %3").arg(f.parzelle).arg(f.table, f.text);
    return out;
}

// The text is decoded as UTF-8 because the literals contain typographic quotes and umlauts, while
// the table names are plain ASCII.
QStringList describe(const Expected *begin, const Expected *end)
{
    QStringList out;
    for (const Expected *e = begin; e != end; ++e)
        out << QStringLiteral("%1 %2 %3")
                   .arg(e->parzelle)
                   .arg(QString::fromLatin1(e->table), QString::fromUtf8(e->text));
    return out;
}
} // namespace

TEST(KalmoCheck, shippedListsLeaveGapsThatImportedListsCloseWithTheGoldenFiles)
{
    TempDatabase db(TempDatabase::NewDatabase);
    auto &c = db.connection();
    // The guard records every dialog, and the final check expects that no text was shown during
    // the whole test.
    ScriptedDialogsGuard dialogs;
    CreateKalmoFarm(c);
    AddCodeGaps(c);

    // Shipped lists: the gaps are found and nothing is written.
    std::vector<KalmoCheck::Finding> found;
    // The EU number '123' from CreateKalmoFarm is padded to twelve digits, giving B_000000000123
    // under webKALMO_Export_2024.
    const QString folder = QDir(db.dir()).filePath(QStringLiteral("webKALMO_Export_2024/B_000000000123"));
    // Returning false from the callback declines the export, so ExportAll returns an empty string
    // and IMPANBAU.TXT is never created.
    EXPECT_EQ(KalmoReadIn::ExportAll(c, 2, 2024, db.dir(),
                                     [&found](const std::vector<KalmoCheck::Finding> &f) {
                                         found = f;
                                         return false;
                                     }),
              QString());
    // QStringList equality depends on order, so this also fixes the order: plot 11 crop, organic,
    // mineral, then plot 12.
    EXPECT_EQ(describe(found), describe(std::begin(kGapFindings), std::end(kGapFindings)));
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath(QStringLiteral("IMPANBAU.TXT"))));
    // Each finding points at the row it concerns.
    for (const KalmoCheck::Finding &f : found)
        EXPECT_EQ(
            c.ScalarValue(QStringLiteral("select count(*) from %1 where ID = %2").arg(f.table).arg(f.row)).toInt(), 1)
            << f.text.toStdString();
    // The page of the organic applications alone: its fertilizer and the crop of its row on the pasture.
    EXPECT_EQ(describe(KalmoCheck::Check(c, 2, 2024, {QStringLiteral("KalmoOrgDung")})),
              describe(&kGapFindings[1], &kGapFindings[2]) +
                  QStringList{QStringLiteral("12 KalmoOrgDung Kultur „Weide intensiv“ (Nr. 250201) hat keinen "
                                             "webKALMO-Code. Bitte die Codeliste AlleKalmoKulturen mit dieser Kultur "
                                             "einlesen.")});

    // The code lists view shows the same gaps before the import, and the file and count after it.
    const CodeLists::Overview crops = CodeLists::Show(c, QStringLiteral("AlleKalmoKulturen"), 2);
    // On the shipped list the view reports nine rows and names the two crops added by AddCodeGaps,
    // by number and name.
    EXPECT_EQ(crops.origin, QStringLiteral("mitgeliefert"));
    EXPECT_EQ(crops.rows, 9);
    EXPECT_EQ(crops.missing, (std::vector<std::pair<int, QString>>{{236101, QStringLiteral("Winterraps")},
                                                                   {250201, QStringLiteral("Weide intensiv")}}));
    // The result maps each list name to a CSV file that holds the exported list plus the lines it
    // lacked.
    const auto files = WriteCompletingCodeLists(c, db.dir());
    // Import returns its problems as a list, so any message fails the test and names the list it
    // came from.
    for (auto it = files.begin(); it != files.end(); ++it)
        ASSERT_EQ(CodeLists::Import(c, it.key(), it.value()), QStringList()) << it.key().toStdString();
    const CodeLists::Overview imported = CodeLists::Show(c, QStringLiteral("AlleKalmoKulturen"), 2);
    // The imported crop list has 9 shipped rows plus the two lines appended by
    // WriteCompletingCodeLists, giving 11.
    EXPECT_EQ(imported.rows, 11);
    EXPECT_TRUE(imported.missing.empty());
    EXPECT_TRUE(imported.origin.startsWith(QStringLiteral("eingelesen am ")));
    EXPECT_TRUE(imported.origin.endsWith(QStringLiteral(" aus ") + files.value(QStringLiteral("AlleKalmoKulturen"))))
        << imported.origin.toStdString();
    EXPECT_TRUE(CodeLists::Show(c, QStringLiteral("KalmoMD"), 2).missing.empty());

    // Imported lists: the same farm leaves without a finding, with the imported codes and dates.
    bool asked = false;
    // The lambda returns true if it is ever called, and asked records the call; asked staying
    // false shows that ExportAll produced no findings.
    const auto ask = [&asked](const std::vector<KalmoCheck::Finding> &) { return asked = true; };
    ASSERT_EQ(KalmoReadIn::ExportAll(c, 2, 2024, db.dir(), ask), folder);
    EXPECT_FALSE(asked);
    // The files are written in Windows-1252 with CRLF line ends, so they are decoded before being
    // split into lines.
    const QStringList anbau =
        FromWin1252(readAll(QDir(folder).filePath(QStringLiteral("IMPANBAU.TXT")))).split(QStringLiteral("\r\n"));
    // Row 1 is the wheat row. Its previous-crop date comes from the rule "01.09. VVJ" on the
    // Winterraps line, giving 01.09.2022 for 2024, and 9236 is that line's code.
    EXPECT_EQ(anbau.value(1).split(QLatin1Char(';')).mid(16, 2).join(QLatin1Char(';')),
              QStringLiteral("01.09.2022;\"9236\""));
    // Row 2 is the pasture. The rule "01.01." on the Weide intensiv line gives 01.01.2024, and
    // 9250 is its imported code.
    EXPECT_EQ(anbau.value(2).split(QLatin1Char(';')).mid(21, 2).join(QLatin1Char(';')),
              QStringLiteral("01.01.2024;\"9250\""));

    // Without the gaps the farm writes the golden files byte for byte on the imported lists.
    TempDatabase golden(TempDatabase::NewDatabase);
    // This second database gets the farm without AddCodeGaps, so the imported lists must leave the
    // gap-free output identical to the golden files.
    CreateKalmoFarm(golden.connection());
    KalmoReadIn::PrepareTables(golden.connection());
    for (auto it = files.begin(); it != files.end(); ++it)
        ASSERT_EQ(CodeLists::Import(golden.connection(), it.key(), it.value()), QStringList());
    const QString goldenFolder = KalmoReadIn::ExportAll(golden.connection(), 2, 2024, golden.dir(), ask);
    EXPECT_FALSE(asked);
    // The golden files are compared byte for byte, including encoding and line ends.
    for (const char *name : kFiles)
        EXPECT_EQ(readAll(QDir(goldenFolder).filePath(QString::fromLatin1(name))),
                  readAll(QStringLiteral(GOLDEN_DIR "/") + QString::fromLatin1(name)))
            << name;
    EXPECT_EQ(dialogs->texts(), QStringList());
}

TEST(KalmoCheck, commandLineRefusesGapsUnlessTrotzdemAndShowsTheCodeLists)
{
    // Every command runs against this folder; init must succeed before the database file it
    // creates is opened directly.
    QTemporaryDir dir;
    ASSERT_EQ(cli(dir.path(), {QStringLiteral("init")}).code, 0);
    QMap<QString, QString> files;
    {
        // The connection is closed at the end of this block, before any command-line run opens the
        // same file.
        TADOModConnection c;
        OpenDatabaseFile(c, QDir(dir.path()).filePath(QStringLiteral("Nivaro2021.mdb")));
        CreateKalmoFarm(c);
        AddCodeGaps(c);
        KalmoReadIn::PrepareTables(c);
        KalmoReadIn::SetFallowCodes(c);
        // The completing lists are written now, but they are imported only after the refusal has
        // been checked.
        files = WriteCompletingCodeLists(c, dir.path());
        c.Close();
    }
    const QStringList farmYear{QStringLiteral("--betrieb"), QStringLiteral("2"), QStringLiteral("--jahr"),
                               QStringLiteral("2024")};
    const QString anbau = QDir(dir.path()).filePath(QStringLiteral("webKALMO_Export_2024/B_000000000123/IMPANBAU.TXT"));

    // Exit code 1 means refused. stderr carries a CSV with the header Schwere;Parzelle;Text and
    // one Fehler line per finding, in the same order as kGapFindings.
    const auto [refused, refusedOut, refusedErr] = cli(dir.path(), QStringList{QStringLiteral("webkalmo")} + farmYear);
    EXPECT_EQ(refused, 1);
    const QStringList lines = refusedErr.split(QLatin1Char('\n'));
    EXPECT_EQ(lines.value(0), QStringLiteral("Schwere;Parzelle;Text"));
    EXPECT_EQ(lines.value(1), QStringLiteral("Fehler;11;") + QString::fromUtf8(kGapFindings[0].text));
    EXPECT_EQ(lines.value(4), QStringLiteral("Fehler;12;") + QString::fromUtf8(kGapFindings[3].text));
    EXPECT_FALSE(QFile::exists(anbau));
    // With --trotzdem the findings are still printed, but the exit code is 0 and IMPANBAU.TXT is
    // written.
    const auto [anyway, anywayOut, anywayErr] =
        cli(dir.path(), QStringList{QStringLiteral("webkalmo")} + farmYear + QStringList{QStringLiteral("--trotzdem")});
    EXPECT_EQ(anyway, 0) << anywayErr.toStdString();
    EXPECT_TRUE(anywayErr.startsWith(QStringLiteral("Schwere;Parzelle;Text\n")));
    EXPECT_TRUE(QFile::exists(anbau));

    // Before the import the view counts three crops without a code: the two gap crops and the
    // placeholder 999202, listed after a blank line.
    const QStringList show{QStringLiteral("codeliste"), QStringLiteral("zeigen"), QStringLiteral("AlleKalmoKulturen"),
                           QStringLiteral("--betrieb"), QStringLiteral("2")};
    EXPECT_EQ(cli(dir.path(), show).out, QStringLiteral("Codeliste;Herkunft;Zeilen;ohne Code\n"
                                                        "AlleKalmoKulturen;mitgeliefert;9;3\n\n"
                                                        "Nummer;Kulturen ohne Code\n236101;Winterraps\n"
                                                        "250201;Weide intensiv\n999202;_nicht aufgeführte Kultur\n"));
    // Each list is imported through the command line, in the QMap's key order.
    for (auto it = files.begin(); it != files.end(); ++it)
        ASSERT_EQ(cli(dir.path(), {QStringLiteral("codeliste"), QStringLiteral("import"), it.key(), it.value()}).code,
                  0);
    const QStringList all =
        cli(dir.path(), {QStringLiteral("codeliste"), QStringLiteral("zeigen")}).out.split(QLatin1Char('\n'));
    ASSERT_EQ(all.size(), 7); // header, five lists, end of the last line
    // After the import the crop list reports 11 rows and one crop still without a code.
    EXPECT_TRUE(all.value(1).startsWith(QStringLiteral("AlleKalmoKulturen;eingelesen am ")));
    // The program's placeholder crop, chosen for every farm, stays without a code.
    EXPECT_TRUE(all.value(1).endsWith(QStringLiteral(";11;1"))) << all.value(1).toStdString();
    // KalmoFA was not imported, so it stays shipped with 8 rows and an empty count of missing
    // codes.
    EXPECT_EQ(all.value(2), QStringLiteral("KalmoFA;mitgeliefert;8;"));
    // With every gap closed, webkalmo exits 0 without --trotzdem and prints nothing on stderr.
    const auto [written, writtenOut, writtenErr] = cli(dir.path(), QStringList{QStringLiteral("webkalmo")} + farmYear);
    EXPECT_EQ(written, 0) << writtenErr.toStdString();
    EXPECT_EQ(writtenErr, QString());
}
