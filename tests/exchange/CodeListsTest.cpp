/*
 * Tests the export and import of code tables as semicolon-separated files with CRLF line ends: an
 * exported list must import back unchanged, a faulty file must be refused with its list of
 * problems and leave the table as it was, and a new database must ship the lists, with upgrades
 * recreating dropped tables. Export returns an empty QString on success. Import returns an empty
 * QStringList on success and reports the number of rows read through its optional pointer. A
 * ScriptedDialogsGuard supplies queued answers to questions the import asks and records the texts
 * shown.
 */
#include "exchange/CodeLists.h"

#include "KalmoFarm.h"
#include "ScriptedDialogs.h"
#include "TempDatabase.h"
#include "exchange/KalmoReadIn.h"
#include "setup/DatabaseSetup.h"
#include "store/DatabaseSettings.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {
// A fatal assertion inside a void helper returns only from the helper, not from the calling test.
void writeFile(const QString &file, const QByteArray &content)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

QByteArray readFile(const QString &file)
{
    QFile f(file);
    // A file that cannot be opened reads as empty, so a missing export compares as empty content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

// Round trip: export, import the same file, then export again. The second export must match the
// first byte for byte. A second file then replaces all 9 rows with 2.
TEST(CodeLists, exportedListImportsUnchangedAndReplacesTheRows)
{
    TempDatabase db;
    auto &c = db.connection();
    ScriptedDialogsGuard dialogs;
    KalmoReadIn::PrepareTables(c);
    const QString file = QDir(db.dir()).filePath(QStringLiteral("kulturen.csv"));
    ASSERT_EQ(CodeLists::Export(c, QStringLiteral("AlleKalmoKulturen"), file), QString());
    const QByteArray exported = readFile(file);
    EXPECT_TRUE(exported.startsWith("Nivaro;Fruchtcode_in_Nivaro;FA_NR;Code_in_webKALMO;"));
    // The row ends in two empty fields, so empty values are written as nothing between separators.
    EXPECT_TRUE(exported.contains(
        "\r\nWinterweizen A, B;0102;224101;0102;Winterweizen A, B;Winterung;01.09. VVJ;01.09. VJ;;\r\n"));
    int rows = 0;
    EXPECT_EQ(CodeLists::Import(c, QStringLiteral("AlleKalmoKulturen"), file, &rows), QStringList());
    EXPECT_EQ(rows, 9);
    ASSERT_EQ(CodeLists::Export(c, QStringLiteral("AlleKalmoKulturen"), file), QString());
    EXPECT_EQ(readFile(file), exported);

    // A new list with a text holding the separator and a decimal comma.
    writeFile(file, "FA_NR;Code_in_webKALMO;Bennung_in_webKALMO;Anzahl_Schnitte\r\n224101;0104;\"Weizen; "
                    "E\";\r\n257201;1044;Wiese;4\r\n");
    EXPECT_EQ(CodeLists::Import(c, QStringLiteral("AlleKalmoKulturen"), file, &rows), QStringList());
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(c.ScalarValue(QStringLiteral("select Bennung_in_webKALMO from AlleKalmoKulturen where FA_NR = 224101"))
                  .toString(),
              QStringLiteral("Weizen; E"));
    // An empty field is stored as NULL, not as an empty string or zero.
    EXPECT_TRUE(
        c.ScalarValue(QStringLiteral("select Anzahl_Schnitte from AlleKalmoKulturen where FA_NR = 224101")).isNull());
}

TEST(CodeLists, faultyFileIsRefusedWithItsProblemsAndChangesNothing)
{
    TempDatabase db;
    auto &c = db.connection();
    ScriptedDialogsGuard dialogs;
    KalmoReadIn::PrepareTables(c);
    CreateKalmoFarm(c);
    // Farm 2's export for 2024 supplies the working data that the cases naming codes "1010" and
    // "482" are checked against.
    ASSERT_FALSE(KalmoReadIn::ExportAll(c, 2, 2024, db.dir()).isEmpty());
    const QString file = QDir(db.dir()).filePath(QStringLiteral("liste.csv"));
    const QString before = QDir(db.dir()).filePath(QStringLiteral("vorher.csv"));
    struct Case
    {
        const char *list;
        QByteArray content;
        QStringList problems;
        bool asked = false; // the file would empty the list: the question is answered "Nein"
    };
    // One file may yield several problems, and all are returned in row order, as in the case
    // reporting both "10x" and the short row. A file with no rows is refused only after the
    // question is answered "Nein".
    const Case cases[] = {
        {"KalmoMD",
         "Duengemittel;DuengeMittelNr;Min_Code;MinDunge\r\nKorn-Kali 40;76;1010;Korn-Kali\r\nKali;76;1011;Kali\r\n",
         {QStringLiteral("Zeile 3: der Schlüssel DuengeMittelNr = 76 steht schon in Zeile 2.")}},
        {"KalmoMD",
         "Duengemittel;DuengeMittelNr;Farbe\r\nKorn-Kali 40;76;rot\r\n",
         {QStringLiteral("Unbekannte Spalte \"Farbe\".")}},
        {"KalmoMD",
         "Duengemittel;Min_Code\r\nKorn-Kali 40;1010\r\n",
         {QStringLiteral("Die Schlüsselspalte \"DuengeMittelNr\" fehlt.")}},
        {"KalmoMD",
         "DuengeMittelNr;Min_Code\r\n76;10x\r\n77\r\n",
         {QStringLiteral("Zeile 2, Spalte Min_Code: \"10x\" ist keine Zahl."),
          QStringLiteral("Zeile 3: 1 statt 2 Felder.")}},
        {"KalmoMD",
         "DuengeMittelNr;Min_Code\r\n76;1011\r\n",
         {QStringLiteral(
             "Der Code \"1010\" wird in den Arbeitsdaten des Exports noch verwendet, fehlt aber in der Datei.")}},
        {"S_OD_VerlusteEigen",
         "TaVerfNr;Code_webKALMO;DA_webKALMO\r\n1;241;Gülle normal/ Rind\r\n",
         {QStringLiteral(
             "Der Code \"482\" wird in den Arbeitsdaten des Exports noch verwendet, fehlt aber in der Datei.")}},
        {"KalmoFA",
         "Fruchtartencode;Fruchtart\r\nABCD;Weizen\r\n-1;Roggen\r\n0102;Winterweizen A, B\r\n",
         {QStringLiteral("Zeile 2, Spalte Fruchtartencode: \"ABCD\" ist kein vierstelliger Fruchtartencode (vier "
                         "Ziffern, z. B. 0102)."),
          QStringLiteral("Zeile 3, Spalte Fruchtartencode: \"-1\" ist kein vierstelliger Fruchtartencode (vier "
                         "Ziffern, z. B. 0102).")}},
        {"KalmoFA",
         "Fruchtartencode;Fruchtart\r\n0102;Weizen \xff\xfe\r\n",
         {QStringLiteral("Die Datei \"%1\" ist keine UTF-8-Textdatei (sie enthält ungültige Zeichen); bitte als CSV "
                         "in UTF-8 speichern.")
              .arg(file)}},
        {"KalmoFA",
         "Fruchtartencode;Fruchtart\r\n",
         {QStringLiteral("Die Datei enthält keine Zeilen; die Codeliste KalmoFA wurde nicht geleert.")},
         true},
        {"KalmoXY",
         "a\r\n",
         {QStringLiteral("Unbekannte Codeliste \"KalmoXY\". Codelisten: AlleKalmoKulturen, KalmoFA, KalmoMD, "
                         "KalmoOD, S_OD_VerlusteEigen")}},
    };
    for (const Case &k : cases) {
        const QString list = QString::fromLatin1(k.list);
        // KalmoXY is not a list, so it has nothing to export before or after.
        if (list != QLatin1String("KalmoXY")) {
            ASSERT_EQ(CodeLists::Export(c, list, before), QString());
        }
        writeFile(file, k.content);
        if (k.asked)
            dialogs->answer(false);
        // Starting from -1 shows that Import sets the count to 0 even when it refuses.
        int rows = -1;
        EXPECT_EQ(CodeLists::Import(c, list, file, &rows), k.problems) << k.content.toStdString();
        // No queued answer may remain, so the single "Nein" is used only by the empty-file case.
        EXPECT_EQ(dialogs->pendingAnswers(), 0);
        EXPECT_EQ(rows, 0);
        if (list != QLatin1String("KalmoXY")) {
            const QString after = QDir(db.dir()).filePath(QStringLiteral("nachher.csv"));
            ASSERT_EQ(CodeLists::Export(c, list, after), QString());
            EXPECT_EQ(readFile(after), readFile(before)) << "changed: " << k.content.toStdString();
        }
    }
    // Emptying a list on purpose: the question answered "Ja".
    writeFile(file, "Fruchtartencode;Fruchtart\r\n");
    // With "Ja", the same empty file is accepted and the table ends with no rows.
    dialogs->answer(true);
    EXPECT_EQ(CodeLists::Import(c, QStringLiteral("KalmoFA"), file), QStringList());
    EXPECT_EQ(c.ScalarValue(QStringLiteral("select count(*) from KalmoFA")).toInt(), 0);
}

TEST(CodeLists, creationShipsTheCodesAndUpgradeAddsMissingTablesKeepingImportedCodes)
{
    // A newly created database must already hold the shipped lists with these row counts.
    TempDatabase db(TempDatabase::NewDatabase);
    auto &c = db.connection();
    ScriptedDialogsGuard dialogs;
    auto count = [&c](const char *table) {
        return c.ScalarValue(QStringLiteral("select count(*) from ") + QString::fromLatin1(table)).toInt();
    };
    EXPECT_EQ(count("AlleKalmoKulturen"), 9);
    EXPECT_EQ(count("KalmoFA"), 8);
    EXPECT_EQ(count("KalmoMD"), 1);
    EXPECT_EQ(count("KalmoOD"), 1);
    EXPECT_EQ(count("S_OD_VerlusteEigen"), 23);
    EXPECT_EQ(count("KalmoAnbau"), 0);
    EXPECT_EQ(
        c.ScalarValue(
             QStringLiteral("select Code_webKALMO || ' ' || DA_webKALMO from S_OD_VerlusteEigen where TaVerfNr = 16"))
            .toString(),
        QStringLiteral("482 Grüngutkompost"));
    // A file of an older version: no export tables, and a code list the user replaced.
    const QString file = QDir(db.dir()).filePath(QStringLiteral("liste.csv"));
    // A two-row KalmoMD stands for codes the user imported. The upgrade must keep them rather than
    // restore the single shipped row.
    writeFile(file,
              "Duengemittel;DuengeMittelNr;Min_Code;MinDunge\r\nKorn-Kali 40;76;1010;Korn-Kali\r\nKAS;5;1001;KAS\r\n");
    ASSERT_EQ(CodeLists::Import(c, QStringLiteral("KalmoMD"), file), QStringList());
    // Dropping two tables and lowering VersionUnterNummer makes the file look like an older
    // version, so the upgrade has work to do.
    c.Execute(
        QStringLiteral("drop table AlleKalmoKulturen; drop table KalmoNMin; update Merk set VersionUnterNummer = 3"));
    // The upgrade works on the file by name, so the connection is closed first and reopened with
    // the database password afterwards.
    c.Close();
    DatabaseSetup::UpgradeInGeneration(db.fileName());
    c.setPWD(DatabasePassword());
    c.Open();
    EXPECT_EQ(count("AlleKalmoKulturen"), 9);
    EXPECT_EQ(count("KalmoNMin"), 0);
    EXPECT_EQ(count("KalmoMD"), 2) << "imported codes stay";
    // The upgrade must complete without showing any dialog text.
    EXPECT_EQ(dialogs->texts(), QStringList());
}
