/*
 * Tests the workbook access class on a small xlsx package built by hand: parsing column letters,
 * writing text, numbers, integers and formulas into existing and new cells on two sheets, and
 * handling missing files and bad targets. writeTemplate zips the parts of a workbook with libzip.
 * The test then opens the file with TExcelZugriff, writes to it and lets the object go. A second
 * instance reopens the file to read values and formulas back. A static show handler stands in for
 * showing the workbook, so the test can count how often a released workbook is shown, and
 * ScriptedDialogsGuard records the dialog texts.
 */
#include "ScriptedDialogs.h"
#include "output/TExcelZugriff.h"
#include "store/DatabaseError.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zip.h>

namespace {
// A minimal template workbook: sheets "Tabelle1" and "Tabelle2"; Tabelle1 has B9 = 5 (styled) and a formula in D9.
void writeTemplate(const QString &file)
{
    // The package parts are content types, package and workbook relationships, a workbook listing
    // Tabelle1 and Tabelle2, and the two sheets. In sheet1, row 9 has B9 = 5 with style 1, and D9
    // has the formula B9*2 with a cached value of 10. Sheet2's relationship target is an absolute
    // package path, while sheet1's is relative to xl/.
    const std::pair<const char *, const char *> entries[] = {
        {"[Content_Types].xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Override PartName=\"/xl/workbook.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
         "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
         "<Override PartName=\"/xl/worksheets/sheet2.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
         "</Types>"},
        {"_rels/.rels", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                        "<Relationship Id=\"rId1\" "
                        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                        "Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook "
                            "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
                            "<sheet name=\"Tabelle1\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"Tabelle2\" "
                            "sheetId=\"2\" r:id=\"rId2\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
         "Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
         "Target=\"/xl/worksheets/sheet2.xml\"/>"
         "</Relationships>"},
        {"xl/worksheets/sheet1.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet "
                                     "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                                     "<sheetData><row r=\"9\"><c r=\"B9\" s=\"1\"><v>5</v></c><c "
                                     "r=\"D9\"><f>B9*2</f><v>10</v></c></row></sheetData></worksheet>"},
        {"xl/worksheets/sheet2.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet "
                                     "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                                     "<sheetData/></worksheet>"}};
    int error = 0;
    // ZIP_TRUNCATE empties an existing file of that name, so the helper can be pointed at any
    // path.
    zip_t *z = zip_open(QFile::encodeName(file).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    // The last argument 0 keeps libzip from freeing the buffers. The literals stay valid until
    // zip_close, which is when the data is read and written.
    for (const auto &[name, text] : entries)
        zip_file_add(z, name, zip_source_buffer(z, text, strlen(text), 0), ZIP_FL_OVERWRITE);
    // zip_close writes the archive, and a nonzero result means the file was not written.
    ASSERT_EQ(zip_close(z), 0);
}
} // namespace

TEST(Spreadsheet, columnLetters)
{
    // Letters count in base 26 with A = 1. Lower-case z counts as Z (26), AA is 27 and AZ is 52,
    // while a digit in the text or an empty string gives 0.
    EXPECT_EQ(ColumnNumber(QStringLiteral("A")), 1);
    EXPECT_EQ(ColumnNumber(QStringLiteral("z")), 26);
    EXPECT_EQ(ColumnNumber(QStringLiteral("AA")), 27);
    EXPECT_EQ(ColumnNumber(QStringLiteral("AZ")), 52);
    EXPECT_EQ(ColumnNumber(QStringLiteral("A1")), 0);
    EXPECT_EQ(ColumnNumber(QString()), 0);
}

TEST(Spreadsheet, cellsAreWrittenIntoTheCopyAndShown)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Export.xlsx"));
    writeTemplate(file);
    ScriptedDialogsGuard dialogs;
    QStringList shown;
    // The handler collects each file that would be shown instead of showing it. It is cleared at
    // the end so it does not outlive the list it appends to.
    TExcelZugriff::setShowHandler([&](const QString &f) { shown << f; });
    {
        TExcelZugriff excel;
        // A missing file is refused with a message that names it, and the same object then opens
        // the real file.
        EXPECT_FALSE(excel.OpenWorkbook(dir.filePath(QStringLiteral("fehlt.xlsx"))));
        EXPECT_EQ(dialogs->texts().value(0),
                  QStringLiteral("Datei \"%1\" ist nicht vorhanden.").arg(dir.filePath(QStringLiteral("fehlt.xlsx"))));
        ASSERT_TRUE(excel.OpenWorkbook(file));
        // The sheet name is trimmed, so " Tabelle1 " finds Tabelle1. The ampersand and angle
        // brackets must read back unchanged, so they have to be escaped in the sheet XML.
        excel.SetCellText(QStringLiteral(" Tabelle1 "), QStringLiteral("A"), QStringLiteral("Hof Süd & Söhne <1>"), 9);
        excel.SetCellNumber(QStringLiteral("Tabelle1"), QStringLiteral("C"), 12.5, 9);
        // B9 holds 5 from the template and is written twice.
        excel.SetCellInteger(QStringLiteral("Tabelle1"), QStringLiteral("B"), 7, 9);
        excel.SetCellInteger(QStringLiteral("Tabelle1"), QStringLiteral("B"), 8, 9); // the second value stays
        // AB2 lies in a row above the template's row 9 and in a column not used yet, so a new row
        // and a new cell are made.
        excel.SetCellInteger(QStringLiteral("Tabelle1"), QStringLiteral("AB"), 3, 2);
        // A name that looks like a formula is a name; formulas come only through their own call.
        excel.SetCellText(QStringLiteral("Tabelle1"), QStringLiteral("E"), QStringLiteral("=HYPERLINK(\"x\")"), 9);
        // The blanks around '=' are removed, so the stored formula is =B9*2.
        excel.SetCellFormula(QStringLiteral("Tabelle1"), QStringLiteral("F"), QStringLiteral(" = B9*2"), 9);
        excel.SetCellText(QStringLiteral("Tabelle2"), QStringLiteral("A"), QStringLiteral("zweites Blatt"), 1);
        // Row 0 and a blank column are not cells, so both writes are ignored. The unset A4 below
        // shows this, and LastCell still names A1 from the Tabelle2 write before them.
        excel.SetCellText(QStringLiteral("Tabelle1"), QStringLiteral("A"), QStringLiteral("nie"), 0);
        excel.SetCellText(QStringLiteral("Tabelle1"), QStringLiteral(" "), QStringLiteral("nie"), 4);
        EXPECT_EQ(excel.LastCell(), QStringLiteral("A1"));
        // An unknown sheet throws EDatabaseError instead of being skipped.
        EXPECT_THROW(excel.SetCellText(QStringLiteral("Tabelle9"), QStringLiteral("A"), QStringLiteral("x"), 1),
                     EDatabaseError);
    }
    // Leaving the block released the workbook, and it was shown once under its own path.
    EXPECT_EQ(shown, QStringList{file});

    // The second instance is held in a unique_ptr so that reset chooses the moment it is released.
    auto check = std::make_unique<TExcelZugriff>();
    ASSERT_TRUE(check->OpenWorkbook(file));
    EXPECT_EQ(check->CellValue(QStringLiteral("Tabelle1"), QStringLiteral("A"), 9).toString(),
              QStringLiteral("Hof Süd & Söhne <1>"));
    EXPECT_DOUBLE_EQ(check->CellValue(QStringLiteral("Tabelle1"), QStringLiteral("B"), 9).toDouble(), 8);
    EXPECT_DOUBLE_EQ(check->CellValue(QStringLiteral("Tabelle1"), QStringLiteral("C"), 9).toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(check->CellValue(QStringLiteral("Tabelle1"), QStringLiteral("AB"), 2).toDouble(), 3);
    EXPECT_EQ(check->CellValue(QStringLiteral("Tabelle2"), QStringLiteral("A"), 1).toString(),
              QStringLiteral("zweites Blatt"));
    EXPECT_EQ(check->CellValue(QStringLiteral("Tabelle1"), QStringLiteral("E"), 9).toString(),
              QStringLiteral("=HYPERLINK(\"x\")"));
    EXPECT_TRUE(check->CellFormula(QStringLiteral("Tabelle1"), QStringLiteral("E"), 9).isEmpty());
    EXPECT_EQ(check->CellFormula(QStringLiteral("Tabelle1"), QStringLiteral("F"), 9), QStringLiteral("=B9*2"));
    // A4 was never written; row 4 only received the ignored blank-column write.
    EXPECT_FALSE(check->CellValue(QStringLiteral("Tabelle1"), QStringLiteral("A"), 4).isValid());
    EXPECT_FALSE(check->CellValue(QStringLiteral("Tabelle1"), QStringLiteral("D"), 9).isValid())
        << "the formula stays, its cached template result goes";
    check.reset();
    EXPECT_EQ(shown.size(), 2) << "an opened workbook is shown when released";
    TExcelZugriff::setShowHandler(nullptr);
    // When NIVARO_SCREENSHOTS names a folder, the workbook is copied there. Any older copy is
    // removed first because QFile::copy does not overwrite.
    if (!qgetenv("NIVARO_SCREENSHOTS").isEmpty()) {
        QFile::remove(QString::fromLocal8Bit(qgetenv("NIVARO_SCREENSHOTS")) + QStringLiteral("/export.xlsx"));
        QFile::copy(file, QString::fromLocal8Bit(qgetenv("NIVARO_SCREENSHOTS")) + QStringLiteral("/export.xlsx"));
    }
}
