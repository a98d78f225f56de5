/*
 * Tests the shape import. A part-area dBASE table written through shapelib is read into SheetCells
 * with ReadAttributeTable, which also fills Options with the EU number and year. CheckSheet and
 * CreateFields then turn the sheet into Schlag, Anbau and legume Dung rows. The fixture gives each
 * test a new database with farm 2, its synced master data and the year 2025. Further tests cover
 * damaged and wrong files, the saved sheet text file, the command line, and the TShapeForm window
 * with its hooks, lists and keyboard handling.
 */
#include "shell/ShapeImport.h"

#include "CliRun.h"
#include "DatabaseTest.h"
#include "ScriptedDialogs.h"
#include "TempDatabase.h"
#include "controls/Choices.h"
#include "controls/ControlHooks.h"
#include "controls/TE4StringGrid.h"
#include "controls/THF1Book.h"
#include "controls/sheet/SheetCells.h"
#include "controls/sheet/SheetFiles.h"
#include "masterdata/FarmMasterData.h"
#include "shell/ui/TShapeForm.h"
#include "store/DatabaseError.h"
#include "store/Win1252.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <random>
#include <shapefil.h>

using namespace ShapeImport;

namespace {
// One record of the part-area table: parcel or parcel.part number, area in ha, use code and use
// text.
struct Part
{
    const char *nummer;
    double flaeche;
    int code;
    const char *text;
};

// A part-area table as the area application writes it: Windows-1252 texts, numeric areas and codes.
void WriteDbf(const QString &file, const std::vector<Part> &parts, bool withFlik = true)
{
    DBFHandle h = DBFCreateEx(QFile::encodeName(file).constData(), "LDID/87");
    ASSERT_NE(h, nullptr);
    // The fields after FLAECHE are later addressed relative to its index, so the writes stay
    // correct whether or not FLIK_FLEK is present.
    DBFAddField(h, "NUMMER", FTString, 10, 0);
    DBFAddField(h, "CONSTANT", FTString, 6, 0);
    if (withFlik)
        DBFAddField(h, "FLIK_FLEK", FTString, 12, 0);
    DBFAddField(h, "FLAECHE", FTDouble, 12, 4);
    DBFAddField(h, "CODE", FTInteger, 4, 0);
    DBFAddField(h, "CODE_BEZ", FTString, 60, 0);
    DBFAddField(h, "BTNR", FTString, 15, 0);
    DBFAddField(h, "ANTRAGSJAH", FTInteger, 4, 0);
    const int flaeche = DBFGetFieldIndex(h, "FLAECHE");
    for (int r = 0; r < int(parts.size()); ++r) {
        const Part &p = parts[r];
        DBFWriteStringAttribute(h, r, 0, p.nummer);
        DBFWriteStringAttribute(h, r, 1, "DEBBLI");
        if (withFlik)
            DBFWriteStringAttribute(h, r, 2, QByteArray("0" + QByteArray::number(4000 + r)).constData());
        DBFWriteDoubleAttribute(h, r, flaeche, p.flaeche);
        DBFWriteIntegerAttribute(h, r, flaeche + 1, p.code);
        // Texts are stored as Windows-1252 bytes, so umlauts test the reader's decoding.
        DBFWriteStringAttribute(h, r, flaeche + 2, ToWin1252(QString::fromUtf8(p.text)).constData());
        // Every record carries the same EU number and year, which ReadAttributeTable copies into
        // the options.
        DBFWriteStringAttribute(h, r, flaeche + 3, "276120000001");
        DBFWriteIntegerAttribute(h, r, flaeche + 4, 2025);
    }
    DBFClose(h);
}

// A parcels table with one record, which names parcel 1. Only that sheet row gets a field name.
void WriteParcels(const QString &file)
{
    DBFHandle h = DBFCreateEx(QFile::encodeName(file).constData(), "LDID/87");
    DBFAddField(h, "NUMMER", FTInteger, 6, 0);
    DBFAddField(h, "NAME", FTString, 40, 0);
    DBFWriteIntegerAttribute(h, 0, 0, 1);
    DBFWriteStringAttribute(h, 0, 1, ToWin1252(QStringLiteral("Am Mühlenweg")).constData());
    DBFClose(h);
}

// Six records, but parcel 2 has two parts and the second is dropped. The reader therefore yields
// five rows, and parcel 3 comes from record 3 (field block 04003).
const std::vector<Part> kParts = {
    {"1", 2.5, 115, "Winterweichweizen"},       // known code
    {"2.1", 3.25, 421, "Luzerne (Grünfutter)"}, // grassland, legume
    {"2.2", 0.75, 421, "Luzerne (Grünfutter)"}, // second part of parcel 2: left out
    {"3", 1.5, 210, "Erbsen"},                  // legume main crop
    {"4", 0.5, 999, "Unbekannte Ölfrüchte"},    // unknown code
    {"5", 4.0, 451, "Wiesen"},                  // grassland without a single crop
};

struct ShapeImportFixture : NewDatabaseTest
{
    // The name ends in _teilflaechen.dbf, which the reader requires; a table named otherwise is
    // refused.
    QString file = QDir(db.dir()).filePath(QStringLiteral("Antrag_teilflaechen.dbf"));

    void SetUp() override
    {
        c.Execute(QStringLiteral(
            "INSERT INTO Betriebe (ID, Betriebsname, Bundesland, BKR, EU_NUMMER) VALUES (2, 'Hof', 12, 104, "
            "'276120000001')"));
        // Brings the farm's master data in line before the year row is added.
        FarmMasterData::SyncFarmMasterData(c, 2);
        c.Execute(QStringLiteral("INSERT INTO DuengeJahr (BetriebsNr, Duengejahr, Bundesland) VALUES (2, 2025, 12)"));
    }
    QString value(const QString &sql) { return c.ScalarValue(sql).toString(); }
    int count(const QString &sql) { return c.ScalarValue(sql).toInt(); }
    // The bytes of the example table, to be damaged by the tests.
    QByteArray writtenTable()
    {
        WriteDbf(file, kParts);
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
};
} // namespace

TEST_F(ShapeImportFixture, readsProposalsAndCreatesFieldsCropsAndLegumeRecords)
{
    WriteDbf(file, kParts);
    WriteParcels(QDir(db.dir()).filePath(QStringLiteral("Antrag_parzellen.dbf")));
    Options options;
    SheetCells cells;
    // Five rows from six records, because the second part of parcel 2 is dropped.
    ASSERT_EQ(ReadAttributeTable(c, 2, file, options, cells), 5);
    EXPECT_EQ(options.euNumber, QStringLiteral("276120000001"));
    EXPECT_EQ(options.year, 2025);
    EXPECT_EQ(cells.ReadCell(ColKultur, 1), QStringLiteral("Zugewiesene Kultur (DüV)"));

    // Sheet rows 3..7: parcel, field block, name, area, use text, crop, crop key, "keine Berechnung".
    auto row = [&](int r) {
        QStringList l;
        for (int col : {ColParzelle, ColFeldblock, ColSchlagName, ColGroesse, ColNutzungText, ColKultur, ColKulturNr,
                        ColKeineBerechnung, ColZwischenfrucht, ColZwischenfruchtNr, ColSteingehalt, ColDurchwurzelung})
            l << cells.ReadCell(col, r);
        return l.join(QLatin1Char('|'));
    };
    // Areas use a decimal comma ("2,5"). Unknown code 999 and grassland code 451 get no crop and
    // an "x" for no calculation. Every row gets catch crop "ohne" (14), Steingehalt 1 and
    // Durchwurzelung 90.
    EXPECT_EQ(
        row(3),
        QStringLiteral(
            "1|DEBBLI04000|Am Mühlenweg|2,5|Winterweichweizen|Winterweizen A, B|224101||-------ohne-------|14|1|90"));
    EXPECT_EQ(row(4), QStringLiteral("2|DEBBLI04001||3,25|Luzerne (Grünfutter)|Luzerne-/Rotklee in "
                                     "Reinkultur|252201||-------ohne-------|14|1|90"));
    EXPECT_EQ(row(5), QStringLiteral("3|DEBBLI04003||1,5|Erbsen|Erbse|263101||-------ohne-------|14|1|90"));
    EXPECT_EQ(row(6), QStringLiteral("4|DEBBLI04004||0,5|Unbekannte Ölfrüchte|||x|-------ohne-------|14|1|90"));
    EXPECT_EQ(row(7), QStringLiteral("5|DEBBLI04005||4|Wiesen|||x|-------ohne-------|14|1|90"));
    EXPECT_EQ(cells.LastUsedRow(), 7);

    // The user completes the sheet: field numbers, a legume catch crop (its text comes from the catch-crop
    // table), a nitrate area.
    for (int r = 3; r <= 7; ++r)
        cells.WriteCell(ColSchlagNr, r, QString::number(r * 10));
    cells.WriteCell(ColZwischenfrucht, 3, QStringLiteral("Leguminosen"));
    cells.WriteCell(ColZwischenfruchtNr, 3, QStringLiteral("10"));
    cells.WriteCell(ColNitratgebiet, 3, QStringLiteral("x"));
    // The window accepts rows without a crop, but the command-line check refuses the two rows (6
    // and 7) that have none.
    EXPECT_TRUE(CheckSheet(cells, false).isEmpty());
    EXPECT_EQ(CheckSheet(cells, true).size(), 2) << "the command line refuses the rows without a crop";

    const CreateResult result = CreateFields(c, 2, 2025, cells);
    ASSERT_TRUE(result.ok) << result.message.toStdString();
    ASSERT_EQ(result.fields.size(), 5);
    EXPECT_EQ(result.fields[0].faNr, 224101);
    EXPECT_EQ(result.fields[1].feldblock, QStringLiteral("DEBBLI04001"));
    EXPECT_DOUBLE_EQ(result.fields[1].groesse, 3.25);

    // Parcel 1 carries catch crop 10 and BewirtschaftungsAuflagen 2 from the nitrate "x". Parcels
    // 4 and 5 have no main crop, KulturGruppe 0 and KeineDuengung 1.
    EXPECT_EQ(value(QStringLiteral(
                  "SELECT group_concat(Parzelle || '/' || SchlagNr || '/' || IFNULL(HauptfruchtNummer, '-') || '/' || "
                  "KulturGruppe || '/' || KeineDuengung || '/' || BewirtschaftungsAuflagen || '/' || Zwischenfrucht "
                  "|| '/' || ZwischenfruchtText, ' ') FROM (SELECT * FROM Schlag ORDER BY Parzelle)")),
              QStringLiteral("1/30/224101/1/0/2/10/Leguminose, nicht abgefroren, im Frühjahr eingearbeitet "
                             "2/40/252201/2/0/1/14/-------ohne------- "
                             "3/50/263101/1/0/1/14/-------ohne------- 4/60/-/0/1/1/14/-------ohne------- "
                             "5/70/-/0/1/1/14/-------ohne-------"));
    // One main-crop row per field, a catch-crop row only for the catch crop, master values taken over.
    EXPECT_EQ(value(QStringLiteral(
                  "SELECT group_concat(Parzelle || '/' || FruchtNr || '/' || IFNULL(HauptfruchtNummer, '-') || '/' || "
                  "IFNULL(Kultur, '') || '/' || IFNULL(RotesGebiet, ''), ' | ') FROM (SELECT * FROM Anbau ORDER BY "
                  "Parzelle, FruchtNr)")),
              QStringLiteral("1/0/10/--Zwischenfrucht-- Leguminose, nicht abgefroren, im Frühjahr eingearbeitet/2 | "
                             "1/1/224101/Winterweizen A, B/2 | "
                             "2/1/252201/Luzerne-/Rotklee in Reinkultur/1 | 3/1/263101/Erbse/1 | 4/1/-//1 | 5/1/-//1"));
    // The yield level 80 is not in the sheet; it comes from the master values.
    EXPECT_EQ(value(QStringLiteral("SELECT Ertragsniveau FROM Anbau WHERE Parzelle = 1 AND FruchtNr = 1")),
              QStringLiteral("80"));
    // Legume records: 105 kg N/ha for the catch crop, the main-crop values for pea and lucerne.
    EXPECT_EQ(value(QStringLiteral(
                  "SELECT group_concat(Parzelle || '/' || DngNummer || '/' || N_Bindung_ha, ' ') FROM (SELECT * FROM "
                  "Dung WHERE Kategorie = 3 ORDER BY Parzelle)")),
              QStringLiteral("1/10/105 2/252201/293 3/263101/154"));
    // The three crops used by the import are marked as chosen (Auswahl = 1) for the farm.
    EXPECT_EQ(count(QStringLiteral(
                  "SELECT COUNT(*) FROM S_KulturenNP WHERE BetriebsNr = 2 AND Auswahl = 1 AND FA_NR IN (224101, "
                  "252201, 263101)")),
              3);

    // A second run updates the fields but does not double their crops and records.
    cells.WriteCell(ColSchlagName, 4, QStringLiteral("Koppel"));
    // A second run keeps six Anbau rows (five main crops plus one catch crop) and three legume
    // records, while the changed field name is updated.
    ASSERT_TRUE(CreateFields(c, 2, 2025, cells).ok);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Anbau")), 6);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Dung")), 3);
    EXPECT_EQ(value(QStringLiteral("SELECT SchlagName FROM Schlag WHERE Parzelle = 2")), QStringLiteral("Koppel"));
}

TEST_F(ShapeImportFixture, sheetCellsBecomeFieldValues)
{
    struct Case
    {
        int col;
        const char *text;
        const char *column;
        const char *expected;
    };
    // Each case fills one cell of an otherwise minimal row and reads the resulting column or
    // expression. Nitrate area "x", "ja" or "1" gives 2, anything else 1. A P content of 10 is
    // stored as 22.914. An impossible date such as 31.02.2024 is stored as NULL. Soil group 6 also
    // sets HumusGroesserVier.
    const Case cases[] = {
        {ColNitratgebiet, "x", "BewirtschaftungsAuflagen", "2"},
        {ColNitratgebiet, "ja", "BewirtschaftungsAuflagen", "2"},
        {ColNitratgebiet, "1", "BewirtschaftungsAuflagen", "2"},
        {ColNitratgebiet, "nein", "BewirtschaftungsAuflagen", "1"},
        {ColNitratgebiet, "", "BewirtschaftungsAuflagen", "1"},
        {ColPhosphatgebiet, "X", "Phosphatgebiet", "2"},
        {ColKeineBerechnung, "Nein", "KeineDuengung", "0"},
        {ColHumus, "x", "HumusGroesserVier", "1"},
        {ColBodengruppe, "6", "BGText || HumusGroesserVier", "6 - Anmoor/ Niedermoor1"},
        {ColBodengruppe, "3", "BGText", "3 - stark lehmiger Sand"},
        {ColPMethode, "d", "P_Methode", "2"},
        {ColPMethode, "C", "P_Methode", "1"},
        {ColPMethode, "", "P_Methode", "0"},
        {ColPGehalt, "10", "round(P2O5_Gehalt, 3)", "22.914"},
        {ColPDatum, "15.03.2024", "substr(P_AnalyseDatum, 1, 10)", "2024-03-15"},
        {ColPDatum, "31.02.2024", "IFNULL(P_AnalyseDatum, 'leer')", "leer"},
        {ColAckerzahl, "42", "AZ", "42"},
    };
    for (const Case &k : cases) {
        // Removes earlier fields so each case creates parcel 7 anew.
        c.Execute(QStringLiteral("DELETE FROM Schlag"));
        SheetCells cells;
        WriteHeadings(cells);
        cells.WriteCell(ColParzelle, 3, QStringLiteral("7"));
        cells.WriteCell(ColGroesse, 3, QStringLiteral("1,5"));
        cells.WriteCell(k.col, 3, QString::fromUtf8(k.text));
        const CreateResult r = CreateFields(c, 2, 2025, cells);
        ASSERT_TRUE(r.ok) << r.message.toStdString();
        EXPECT_EQ(value(QStringLiteral("SELECT %1 FROM Schlag WHERE Parzelle = 7").arg(QLatin1String(k.column))),
                  QString::fromUtf8(k.expected))
            << k.col << " " << k.text;
    }
}

TEST_F(ShapeImportFixture, badSheetsCreateNothing)
{
    struct Case
    {
        std::vector<std::pair<int, const char *>> row3, row4;
        const char *message;
    };
    // Each case has one bad value in row 3 or 4. The message names the row, and the Schlag count
    // of 0 shows that the check runs before anything is written.
    const Case cases[] = {
        {{{ColParzelle, "5"}, {ColGroesse, "1"}},
         {{ColParzelle, "5"}, {ColGroesse, "2"}},
         "Zeile 4: Parzelle-Nr. 5 kommt mehrfach vor (auch in Zeile 3)."},
        {{{ColParzelle, "5"}, {ColGroesse, "1"}},
         {{ColParzelle, "6.3"}, {ColGroesse, "2"}},
         "Zeile 4: Parzelle-Nr. \"6.3\" ist keine ganze Zahl über 0."},
        {{{ColParzelle, "5"}, {ColGroesse, "1"}},
         {{ColParzelle, "6"}, {ColGroesse, ""}},
         "Zeile 4: Schlaggröße \"\" ist keine Fläche über 0 ha."},
        {{{ColParzelle, "5"}, {ColGroesse, "1"}, {ColSchlagNr, "12a"}},
         {{ColParzelle, "6"}, {ColGroesse, "1"}},
         "Zeile 3: SchlagNr. \"12a\" ist keine ganze Zahl."},
        {{{ColParzelle, "5"}, {ColGroesse, "1"}, {ColBodengruppe, "9"}},
         {{ColParzelle, "6"}, {ColGroesse, "1"}},
         "Zeile 3: Bodengruppe \"9\" liegt nicht zwischen 1 und 6."},
    };
    for (const Case &k : cases) {
        SheetCells cells;
        WriteHeadings(cells);
        for (const auto &[col, text] : k.row3)
            cells.WriteCell(col, 3, QString::fromUtf8(text));
        for (const auto &[col, text] : k.row4)
            cells.WriteCell(col, 4, QString::fromUtf8(text));
        const CreateResult r = CreateFields(c, 2, 2025, cells);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.message.contains(QString::fromUtf8(k.message))) << r.message.toStdString();
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Schlag")), 0);
    }
    SheetCells cells;
    WriteHeadings(cells);
    cells.WriteCell(ColParzelle, 3, QStringLiteral("1"));
    cells.WriteCell(ColGroesse, 3, QStringLiteral("1"));
    // Year 2026 has no DuengeJahr row and year 0 is none, so both are refused with the same
    // message.
    EXPECT_EQ(CreateFields(c, 2, 2026, cells).message, QStringLiteral("Bitte legen zuerst ein Düngejahr an!"));
    EXPECT_EQ(CreateFields(c, 2, 0, cells).message, QStringLiteral("Bitte legen zuerst ein Düngejahr an!"));
}

TEST_F(ShapeImportFixture, unusableFilesGiveAGermanMessageAndAnEmptySheet)
{
    const QByteArray good = writtenTable();
    ASSERT_FALSE(good.isEmpty());
    const QString noFlik = QDir(db.dir()).filePath(QStringLiteral("ohne_teilflaechen.dbf"));
    WriteDbf(noFlik, kParts, false);

    auto write = [&](const QString &name, const QByteArray &bytes) {
        const QString path = QDir(db.dir()).filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return path;
    };
    QByteArray damaged = good;
    damaged[8] = char(0xFF); // header length beyond the file
    damaged[9] = char(0x7F);
    const struct
    {
        QString path;
        const char *message;
    } cases[] = {
        {QDir(db.dir()).filePath(QStringLiteral("fehlt_teilflaechen.dbf")), "kann nicht gelesen werden"},
        {write(QStringLiteral("kurz_teilflaechen.dbf"), good.left(20)), "kann nicht gelesen werden"},
        {write(QStringLiteral("leer_teilflaechen.dbf"), QByteArray()), "kann nicht gelesen werden"},
        {write(QStringLiteral("kaputt_teilflaechen.dbf"), damaged), "kann nicht gelesen werden"},
        {noFlik, "keine Spalte FLIK_FLEK"},
        {write(QStringLiteral("antrag.dbf"), good), "Bitte ..._teilflaechen.dbf auswählen"},
    };
    for (const auto &k : cases) {
        Options options;
        SheetCells cells;
        // A cell written beforehand shows that the sheet is emptied even when reading fails.
        cells.WriteCell(1, 1, QStringLiteral("alt"));
        try {
            ReadAttributeTable(c, 2, k.path, options, cells);
            // Reached only if no EDatabaseError was thrown.
            ADD_FAILURE() << "no message for " << k.path.toStdString();
        } catch (const EDatabaseError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(k.message))) << e.message().toStdString();
        }
        EXPECT_EQ(cells.CellCount(), 0);
    }

    // A table cut off in its records is refused as a whole: a field missing from the import would go unnoticed.
    Options options;
    SheetCells cells;
    // Cutting 40 bytes off the end damages the last records, not the header.
    const QString cut = write(QStringLiteral("ende_teilflaechen.dbf"), good.left(good.size() - 40));
    try {
        ReadAttributeTable(c, 2, cut, options, cells);
        ADD_FAILURE() << "a cut-off table was read";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("unvollständig oder beschädigt"))) << e.message().toStdString();
    }

    // Farms outside the two federal states of the area application.
    c.Execute(QStringLiteral("UPDATE Betriebe SET Bundesland = 9 WHERE ID = 2"));
    EXPECT_THROW(ReadAttributeTable(c, 2, file, options, cells), EDatabaseError);
}

// Seeded random damage to a valid table: every outcome is either rows or a German message.
TEST_F(ShapeImportFixture, damagedTablesNeverCrash)
{
    const QByteArray good = writtenTable();
    ASSERT_FALSE(good.isEmpty());
    // The fixed seed makes the 400 damaged tables the same on every run.
    std::mt19937 random(26);
    const QString path = QDir(db.dir()).filePath(QStringLiteral("fuzz_teilflaechen.dbf"));
    int read = 0;
    int refused = 0;
    for (int i = 0; i < 400; ++i) {
        QByteArray bytes = good;
        // One to eight edits per table, each an overwrite, a single bit flip, a cut after the
        // position, or an inserted byte.
        const int edits = 1 + int(random() % 8);
        for (int e = 0; e < edits; ++e) {
            const int pos = int(random() % bytes.size());
            switch (random() % 4) {
            case 0:
                bytes[pos] = char(random() % 256);
                break;
            case 1:
                bytes[pos] = char(bytes[pos] ^ (1 << (random() % 8)));
                break;
            case 2:
                bytes.truncate(pos + 1);
                break;
            default:
                bytes.insert(pos, char(random() % 256));
                break;
            }
            if (bytes.isEmpty())
                break;
        }
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        out.close();
        Options options;
        SheetCells cells;
        try {
            const int rows = ReadAttributeTable(c, 2, path, options, cells);
            // At most six rows, since the table holds six records.
            EXPECT_LE(rows, 6);
            ++read;
        } catch (const EDatabaseError &e) {
            EXPECT_FALSE(e.message().isEmpty());
            // A refused table must leave the sheet empty, as with the unusable files above.
            EXPECT_EQ(cells.CellCount(), 0);
            ++refused;
        }
    }
    // Both outcomes must occur, so the damage is neither always harmless nor always fatal.
    EXPECT_GT(read, 0);
    EXPECT_GT(refused, 0);
}

TEST_F(ShapeImportFixture, rememberedSheetReloadsIdentically)
{
    WriteDbf(file, kParts);
    Options options;
    SheetCells cells;
    ReadAttributeTable(c, 2, file, options, cells);
    cells.WriteCell(ColSchlagName, 4, QStringLiteral("Große Wiese"));
    // The EU number is reduced to its digits: " DE 2761-2000-0001 " gives Shape276120000001.TXT.
    const QString name = SavedSheetFileName(db.dir(), QStringLiteral(" DE 2761-2000-0001 "));
    EXPECT_EQ(QFileInfo(name).fileName(), QStringLiteral("Shape276120000001.TXT"));
    // A value like "../.." gives no file name at all, so no path outside the folder is produced.
    EXPECT_TRUE(SavedSheetFileName(db.dir(), QStringLiteral("../..")).isEmpty());
    SaveSheetTextFile(cells, name);
    SheetCells loaded;
    LoadSheetTextFile(loaded, name);
    // The saved and reloaded sheet must have the same text content, including the edited name and
    // the crop keys.
    EXPECT_EQ(SheetTextContent(loaded), SheetTextContent(cells));
    EXPECT_EQ(loaded.ReadCell(ColKulturNr, 3), QStringLiteral("224101"));
}

TEST(ShapeImportCommandLine, listsUnmappedRowsOrPrintsTheCreatedFields)
{
    QTemporaryDir dir;
    // The farm and year are created through the same command line before importing.
    ASSERT_EQ(cli(dir.path(), {QStringLiteral("betrieb-neu"), QStringLiteral("Hof")}).code, 0);
    ASSERT_EQ(cli(dir.path(), {QStringLiteral("jahr-neu"), QStringLiteral("--betrieb"), QStringLiteral("2"),
                               QStringLiteral("--jahr"), QStringLiteral("2025")})
                  .code,
              0);
    const QStringList import{QStringLiteral("shape-import"), QStringLiteral("--betrieb"), QStringLiteral("2"),
                             QStringLiteral("--jahr"), QStringLiteral("2025")};

    const QString mixed = dir.filePath(QStringLiteral("a_teilflaechen.dbf"));
    WriteDbf(mixed, kParts);
    // Exit code 1 when rows 6 and 7 have no crop: nothing goes to standard output, and the errors
    // name each row and state that no field was created.
    const auto [code, out, err] = cli(dir.path(), import + QStringList{mixed});
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(out.isEmpty());
    EXPECT_TRUE(err.contains(
        QStringLiteral("Zeile 6: Nutzungscode 999 (\"Unbekannte Ölfrüchte\") ist keiner Kultur zugeordnet.")))
        << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("Zeile 7: Nutzungscode 451")));
    EXPECT_TRUE(err.contains(QStringLiteral("Es wurden keine Schläge angelegt.")));

    const QString known = dir.filePath(QStringLiteral("b_teilflaechen.dbf"));
    // Without the unmapped rows the import succeeds and prints one semicolon line per field, using
    // a decimal point (2.5), unlike the sheet.
    WriteDbf(known, {kParts[0], kParts[1], kParts[2], kParts[3]});
    const auto [code2, out2, err2] = cli(dir.path(), import + QStringList{known});
    EXPECT_EQ(code2, 0) << err2.toStdString();
    EXPECT_EQ(out2,
              QStringLiteral("Parzelle;Feldblock;Groesse;FA_NR\n1;DEBBLI04000;2.5;224101\n2;DEBBLI04001;3.25;252201\n"
                             "3;DEBBLI04003;1.5;263101\n"));

    // A missing file gives 1. An unknown farm (9) or missing --betrieb and --jahr give 2.
    EXPECT_EQ(cli(dir.path(), import + QStringList{dir.filePath(QStringLiteral("fehlt_teilflaechen.dbf"))}).code, 1);
    EXPECT_EQ(cli(dir.path(), {QStringLiteral("shape-import"), QStringLiteral("--betrieb"), QStringLiteral("9"),
                               QStringLiteral("--jahr"), QStringLiteral("2025"), known})
                  .code,
              2);
    EXPECT_EQ(cli(dir.path(), {QStringLiteral("shape-import"), known}).code, 2);
}

TEST_F(ShapeImportFixture, windowReadsRemembersSetsAndCreates)
{
    WriteDbf(file, kParts);
    // Chosen as the shape file; its table is written with the upper-case extension.
    ASSERT_TRUE(QFile::rename(file, QDir(db.dir()).filePath(QStringLiteral("Antrag_teilflaechen.DBF"))));
    Options options;
    options.euNumber = QStringLiteral("276120000001");
    options.year = 2025;
    options.folder = db.dir(); // the remembered sheet lies in the program folder
    {
        TShapeForm form(c, 2, options, false);
        // Before reading, the buttons for setting and creating are disabled.
        EXPECT_FALSE(form.button(QStringLiteral("Setzen"))->isEnabled());
        EXPECT_FALSE(form.button(QStringLiteral("Schläge anlegen"))->isEnabled());
        // An empty string from the chooser stands for a cancelled dialog and must give no message.
        QString chosen; // cancelled
        form.setFileChooser([&] { return chosen; });
        form.btnShapeEinlesenClick();
        EXPECT_TRUE(dialogs->texts().isEmpty());
        chosen = QDir(db.dir()).filePath(QStringLiteral("antrag.dbf"));
        form.btnShapeEinlesenClick();
        EXPECT_EQ(dialogs->texts().value(0), QStringLiteral("Bitte ..._teilflaechen.dbf auswählen"));
        dialogs->clear();
        chosen = QDir(db.dir()).filePath(QStringLiteral("Antrag_teilflaechen.shp"));
        form.btnShapeEinlesenClick();
        EXPECT_TRUE(dialogs->texts().value(0).startsWith(QStringLiteral("Import abgeschlossen.")));
        EXPECT_TRUE(form.button(QStringLiteral("Merken"))->isEnabled());
        EXPECT_EQ(form.sheet()->ReadCell(ColKulturNr, 3), QStringLiteral("224101"));
        form.sheet()->WriteCell(ColSchlagName, 4, QStringLiteral("Große Wiese"));
        // Merken writes Shape<EU number>.TXT into the options folder, which enables Setzen.
        form.btnMerkenClick();
        EXPECT_TRUE(QFile::exists(QDir(db.dir()).filePath(QStringLiteral("Shape276120000001.TXT"))));
        EXPECT_TRUE(form.button(QStringLiteral("Setzen"))->isEnabled());
        form.show();
        const QByteArray shots = qgetenv("NIVARO_SCREENSHOTS");
        if (!shots.isEmpty())
            form.grab().save(QString::fromUtf8(shots) + QStringLiteral("/shape-import.png"));
    }
    // From the main window: only "Setzen" fills the sheet.
    TShapeForm form(c, 2, options, true);
    EXPECT_FALSE(form.button(QStringLiteral("Shape einlesen"))->isEnabled());
    ASSERT_TRUE(form.button(QStringLiteral("Setzen"))->isEnabled());
    form.btnSetzenClick();
    EXPECT_EQ(form.sheet()->ReadCell(ColSchlagName, 4), QStringLiteral("Große Wiese"));
    EXPECT_EQ(form.sheet()->ReadCell(ColKeineBerechnung, 6), QStringLiteral("x"));
    // Choosing a catch crop for the first data row from the list below the sheet.
    form.sheet()->SelectCell(ColZwischenfrucht, 3);
    // The catch-crop list is taken to be the form's last QListWidget.
    auto *catchCrops = form.findChildren<QListWidget *>().last();
    const auto legume = catchCrops->findItems(QStringLiteral("Leguminose, nicht abgefroren, im Frühjahr eingearbeitet"),
                                              Qt::MatchExactly);
    ASSERT_EQ(legume.size(), 1);
    // A double click on the legume catch crop writes its number 10 into the row.
    emit catchCrops->itemDoubleClicked(legume.first());
    EXPECT_EQ(form.sheet()->ReadCell(ColZwischenfruchtNr, 3), QStringLiteral("10"));
    // The yield window comes before the rule groups, which take its yields into the crops; the main
    // window's year list is re-read before "Fertig".
    QStringList steps;
    // The yield hook sets a yield of 87. The Anbau value checked below shows that the fields take
    // over yields only after this window.
    form.setYieldWindowHook([&](int f, int y) {
        steps << QStringLiteral("Erträge %1/%2").arg(f).arg(y);
        c.Execute(QStringLiteral("UPDATE S_KulturenNP SET TatsErtrag = 87 WHERE BetriebsNr = 2 AND FA_NR = 224101"));
    });
    // Records whether "Fertig" was already shown. The expected steps have no " nach Fertig", so
    // the year list is re-read before that message.
    form.setYearListRefreshHook([&](int f, int y) {
        steps << QStringLiteral("Jahre %1/%2").arg(f).arg(y) +
                     (dialogs->texts().contains(QStringLiteral("Fertig")) ? QStringLiteral(" nach Fertig") : QString());
    });
    dialogs->clear();
    // Answers the confirmation question with yes, so the fields are created.
    dialogs->answer(true);
    form.btnSchlaegeAnlegenClick();
    EXPECT_EQ(dialogs->texts().last(), QStringLiteral("Fertig"));
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(steps, (QStringList{QStringLiteral("Erträge 2/2025"), QStringLiteral("Jahre 2/2025")}));
    EXPECT_EQ(value(QStringLiteral("SELECT TatsErtrag FROM Anbau WHERE Parzelle = 1 AND FruchtNr = 1")),
              QStringLiteral("87"));
    EXPECT_EQ(value(QStringLiteral("SELECT SchlagName FROM Schlag WHERE Parzelle = 2")), QStringLiteral("Große Wiese"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Schlag")), 5);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Dung WHERE Kategorie = 3 AND N_Bindung_ha = 105")), 1);
}

TEST_F(ShapeImportFixture, windowTypingListsAndRowNavigation)
{
    WriteDbf(file, kParts);
    Options options;
    options.euNumber = QStringLiteral("276120000001");
    options.year = 2025;
    TShapeForm form(c, 2, options, false);
    form.show();
    form.btnShapeEinlesenClick(file);
    THF1Book *sheet = form.sheet();
    TE4StringGrid *grid = sheet->Grid();
    // Keys go to the open cell editor (in the grid or one of its frozen panes), otherwise to the grid.
    auto press = [&](auto key) {
        QWidget *editor = grid->OpenEditor();
        QTest::keyClick(editor ? editor : static_cast<QWidget *>(grid), key);
    };
    auto type = [&](int col, int row, const char *keys) {
        sheet->SelectCell(col, row);
        for (const char *k = keys; *k; ++k)
            press(*k);
        press(Qt::Key_Return);
    };
    auto visible = [](QListWidget *list) {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            if (!list->item(i)->isHidden())
                texts << list->item(i)->text();
        return texts;
    };

    // Typing by column; Enter moves on.
    type(ColSchlagNr, 3, "12a");
    EXPECT_EQ(sheet->ReadCell(ColSchlagNr, 3), QStringLiteral("12"));
    EXPECT_EQ(sheet->SelectedCol(), ColSchlagName);
    type(ColKeineBerechnung, 3, "x");
    EXPECT_EQ(sheet->ReadCell(ColKeineBerechnung, 3), QStringLiteral("x"));
    // Typing X on a cell that holds "x" leaves it empty.
    type(ColKeineBerechnung, 3, "X");
    EXPECT_EQ(sheet->ReadCell(ColKeineBerechnung, 3), QString());
    // Soil group accepts one digit from 1 to 6, so in "74" the 7 is rejected and the 4 is kept.
    type(ColBodengruppe, 3, "74");
    EXPECT_EQ(sheet->ReadCell(ColBodengruppe, 3), QStringLiteral("4"));
    type(ColPMethode, 3, "c");
    EXPECT_EQ(sheet->ReadCell(ColPMethode, 3), QStringLiteral("C"));
    // Eight digits become a dotted date, and Enter then moves on to the P content column.
    type(ColPDatum, 4, "01022023");
    EXPECT_EQ(sheet->ReadCell(ColPDatum, 4), QStringLiteral("01.02.2023"));
    EXPECT_EQ(sheet->SelectedCol(), ColPGehalt);
    // Far to the right, the headings and the first seven columns are still in their place.
    form.resize(700, 500);
    QApplication::processEvents();
    sheet->SelectCell(ColPGehalt, 40);
    ASSERT_GT(grid->horizontalScrollBar()->value(), 0);
    // The heading rows and the columns up to ColKultur stay frozen while the grid scrolls right.
    EXPECT_EQ(std::make_pair(grid->FrozenRows(), grid->FrozenCols()), std::make_pair(FirstDataRow - 1, int(ColKultur)));
    QTableView *left = grid->ViewForCell(ColSchlagNr, 40);
    ASSERT_NE(left, grid);
    const QModelIndex schlagNr = sheet->Model()->index(40 - 1, ColSchlagNr - 1);
    // In the frozen pane, the field-number column starts right after the first two columns.
    EXPECT_EQ(left->visualRect(schlagNr).x(), grid->columnWidth(0) + grid->columnWidth(1));
    EXPECT_TRUE(left->isVisible());
    type(ColSchlagNr, 5, "7");
    EXPECT_EQ(sheet->ReadCell(ColSchlagNr, 5), QStringLiteral("7"));
    EXPECT_GT(grid->horizontalScrollBar()->value(), 0);
    if (!qEnvironmentVariableIsEmpty("NIVARO_SCREENSHOTS"))
        form.grab().save(qEnvironmentVariable("NIVARO_SCREENSHOTS") + QStringLiteral("/shape-import-scrolled.png"));
    // The parcel column takes no input: the value stays 1 and the selection moves to the
    // field-number column.
    type(ColParzelle, 3, "9");
    EXPECT_EQ(sheet->ReadCell(ColParzelle, 3), QStringLiteral("1"));
    EXPECT_EQ(sheet->SelectedCol(), ColSchlagNr);
    {
        // The global hooks are saved here and restored after the two inputs, so later tests see
        // the original calculator and date picker.
        const auto calculator = ControlHooks::CalculatorHook();
        const auto picker = ControlHooks::DatePickerHook();
        ControlHooks::CalculatorHook() = [] { return 12.3456; };
        ControlHooks::DatePickerHook() = [](const QDate &) { return std::optional<QDate>(QDate(2024, 3, 12)); };
        // "?" opens the calculator in the area column and the date picker in the date column.
        // 12.3456 is written as "12,346".
        type(ColGroesse, 4, "?");
        type(ColPDatum, 3, "?");
        ControlHooks::CalculatorHook() = calculator;
        ControlHooks::DatePickerHook() = picker;
    }
    EXPECT_EQ(sheet->ReadCell(ColGroesse, 4), QStringLiteral("12,346"));
    EXPECT_EQ(sheet->ReadCell(ColPDatum, 3), QStringLiteral("12.03.2024"));

    // Only the input columns can be selected; the row, its parcel and the column hint are shown.
    sheet->SelectCell(ColSchlagNr, 4);
    // ColFlikVorsatz cannot be selected, so the selection stays on the field-number column of row
    // 4, which is parcel 2.
    sheet->SelectCell(ColFlikVorsatz, 4);
    EXPECT_EQ(sheet->SelectedCol(), ColSchlagNr);
    EXPECT_EQ(form.edtZeile()->text(), QStringLiteral("4"));
    EXPECT_EQ(form.edtParzelle()->text(), QStringLiteral("2"));
    EXPECT_EQ(form.lblHinweis()->text(), QStringLiteral("betriebsinterne Schlagnummer"));

    // The crop list offers the crops of the row's declared use and stands on the assigned crop.
    QListWidget *crops = form.list(ChoiceList::Kultur);
    sheet->SelectCell(ColKultur, 3);
    ASSERT_NE(crops->currentItem(), nullptr);
    EXPECT_EQ(crops->currentItem()->data(Qt::UserRole).toInt(), 224101);
    EXPECT_TRUE(visible(crops).contains(sheet->ReadCell(ColKultur, 3)));
    // Row 6 has use code 999, so no crop fits its declared use and the list shows nothing until
    // all crops are offered.
    sheet->SelectCell(ColKultur, 6); // use code 999: nothing fits
    EXPECT_TRUE(visible(crops).isEmpty());
    for (QRadioButton *item : form.kulturVorauswahl()->findChildren<QRadioButton *>())
        if (item->text() == QStringLiteral("alle Kulturen anzeigen"))
            item->click();
    sheet->SelectCell(ColKultur, 6);
    EXPECT_GT(visible(crops).size(), 100);
    // A letter in the crop column moves the list there; Enter in the list takes the crop and moves on.
    press('w');
    ASSERT_NE(crops->currentItem(), nullptr);
    EXPECT_TRUE(crops->currentItem()->text().startsWith(QLatin1Char('W')));
    EXPECT_EQ(form.focusWidget(), crops);
    const QString wheat = crops->currentItem()->text();
    // Enter in the list writes the crop and its number into row 6 and moves on to the
    // previous-crop column.
    QTest::keyClick(crops, Qt::Key_Return);
    EXPECT_EQ(sheet->ReadCell(ColKultur, 6), wheat);
    EXPECT_EQ(sheet->ReadCell(ColKulturNr, 6), crops->currentItem()->data(Qt::UserRole).toString());
    EXPECT_EQ(sheet->SelectedCol(), ColVorfrucht);

    // The previous-crop list: chosen crops only while the box is ticked; "Vorauswahl" re-reads it.
    QListWidget *previous = form.list(ChoiceList::Vorfrucht);
    const int chosen = previous->count();
    // The pre-selection hook marks one more crop as chosen. Vorauswahl then re-reads the list,
    // which grows by one.
    form.setPreSelectionHook([&](int f, int) {
        c.Execute(QStringLiteral("UPDATE S_KulturenNP SET Auswahl = 1 WHERE BetriebsNr = :f AND FA_NR = 224101"),
                  {{QStringLiteral(":f"), f}});
    });
    form.button(QStringLiteral("Vorauswahl"))->click();
    EXPECT_EQ(previous->count(), chosen + 1);
    // Unticking the box shows all crops, not only the chosen ones.
    form.nurVorausgewaehlte()->setChecked(false);
    EXPECT_GT(previous->count(), chosen + 1);

    // Heading rows show no lists; "Voriger" stops at the first data row.
    sheet->SelectCell(ColSchlagNr, 1);
    EXPECT_FALSE(crops->isVisibleTo(&form));
    sheet->SelectCell(ColSchlagNr, 4);
    form.btnVorigerClick();
    form.btnVorigerClick();
    EXPECT_EQ(std::make_pair(sheet->SelectedCol(), sheet->SelectedRow()), std::make_pair(int(ColKultur), FirstDataRow));
    EXPECT_TRUE(crops->isVisibleTo(&form));
    form.btnNaechsterClick();
    EXPECT_EQ(sheet->SelectedRow(), FirstDataRow + 1);
    EXPECT_NE(form.button(QStringLiteral("Bildschirmdruck")), nullptr);
    const QByteArray shots = qgetenv("NIVARO_SCREENSHOTS");
    if (!shots.isEmpty())
        form.grab().save(QString::fromUtf8(shots) + QStringLiteral("/shape-import-lists.png"));
}

// The second action choice: fields without this year's crops; with no crop to give yields for, the
// yield window does not come.
TEST_F(ShapeImportFixture, fieldsWithoutCropsSkipTheYieldWindow)
{
    WriteDbf(file, kParts);
    // No crop of the farm is chosen, so the crop list stays empty.
    c.Execute(QStringLiteral("UPDATE S_KulturenNP SET Auswahl = 0 WHERE BetriebsNr = 2"));
    Options options;
    options.year = 2025;
    // With keineAktuellenFruechte set, the reader fills neither the use text nor the "no
    // calculation" mark.
    options.keineAktuellenFruechte = true;
    options.kulturVorauswahl = KulturVorauswahl::NurAusgewaehlte;
    TShapeForm form(c, 2, options, false);
    form.btnShapeEinlesenClick(file);
    EXPECT_EQ(form.sheet()->ReadCell(ColNutzungText, 3), QString());
    EXPECT_EQ(form.sheet()->ReadCell(ColKeineBerechnung, 3), QString());
    EXPECT_EQ(form.cropList()->count(), 0);
    int yieldWindows = 0;
    form.setYieldWindowHook([&](int, int) { ++yieldWindows; });
    dialogs->answer(true);
    form.btnSchlaegeAnlegenClick();
    EXPECT_EQ(dialogs->texts().last(), QStringLiteral("Fertig"));
    // Without crops there are no yields to enter, so the yield window is skipped. All five fields
    // are created without a main crop and with KeineDuengung 0.
    EXPECT_EQ(yieldWindows, 0);
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) FROM Schlag WHERE HauptfruchtNummer IS NULL AND KeineDuengung = 0")), 5);
}
