/*
 * Tests the sheet's non-widget layer: the SheetCells store, display formatting, text, CSV and
 * dBase files, export to a database table and loading back, and page layout and printing. Most
 * tests fill a SheetCells and pass it through one load, save or export function, then compare
 * single cells or whole Dump lists. The round trips chain text, CSV and table to show that nothing
 * changes on the way. Tests that may raise messages hold a ScriptedDialogsGuard and expect its
 * recorded texts to be empty on success. Every file lives in a QTemporaryDir that is removed at
 * the end of its test.
 */
#include "ScriptedDialogs.h"
#include "controls/sheet/DbfReader.h"
#include "controls/sheet/SheetCells.h"
#include "controls/sheet/SheetFiles.h"
#include "controls/sheet/SheetFormat.h"
#include "controls/sheet/SheetPrint.h"
#include "controls/sheet/SheetTableExport.h"
#include "store/DatabaseError.h"
#include "store/TADOModConnection.h"

#include <QFile>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <shapefil.h>

namespace {
// Reads the whole file. If the file cannot be opened, readAll gives an empty array, so the
// caller's byte comparison fails instead of the test stopping.
QByteArray ReadBytes(const QString &file)
{
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// The ASSERT returns only from this helper and marks the test failed. The QFile destructor closes
// and flushes the file, so the bytes are on disk when the caller goes on to load it.
void WriteBytes(const QString &file, const QByteArray &bytes)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Every stored cell of a sheet as "col,row=text", for comparing whole sheets.
QStringList Dump(const SheetCells &cells)
{
    // Rows run from 1 to LastUsedRow in the order RowCells gives them. Texts are trimmed, so two
    // sheets whose cells differ only by surrounding blanks give equal lists.
    QStringList out;
    for (int row = 1; row <= cells.LastUsedRow(); ++row)
        for (const auto &[col, text] : cells.RowCells(row))
            out << QStringLiteral("%1,%2=%3").arg(col).arg(row).arg(text.trimmed());
    return out;
}
} // namespace

TEST(SheetCells, WritesExtendTheUsedRangeAndRecalcShrinksIt)
{
    // A new sheet reports a used range of one cell, A1, even with nothing stored.
    SheetCells cells;
    EXPECT_EQ(cells.LastUsedCol(), 1);
    EXPECT_EQ(cells.LastUsedRow(), 1);
    cells.WriteCell(5, 7, QStringLiteral("  Weizen "));
    // Column 300 and row 16385 lie past the sheet's 256 columns and 16384 rows. These writes are
    // dropped, so they neither store text nor grow the range.
    cells.WriteCell(300, 2, QStringLiteral("außerhalb"));
    cells.WriteCell(2, 16385, QStringLiteral("außerhalb"));
    // ReadCell trims the stored text, while RawCell returns it with its blanks.
    EXPECT_EQ(cells.ReadCell(5, 7), QStringLiteral("Weizen"));
    EXPECT_EQ(cells.RawCell(5, 7), QStringLiteral("  Weizen "));
    EXPECT_EQ(cells.ReadCell(300, 2), QString());
    EXPECT_EQ(cells.LastUsedCol(), 5);
    EXPECT_EQ(cells.LastUsedRow(), 7);
    // A blank-only text counts as empty, so after RecalcUsedRange the range shrinks to the
    // remaining cell (2,3), not to (5,7).
    cells.WriteCell(5, 7, QStringLiteral("   "));
    cells.WriteCell(2, 3, QStringLiteral("x"));
    EXPECT_EQ(cells.LastUsedRow(), 7); // writes never shrink the range
    cells.RecalcUsedRange();
    EXPECT_EQ(cells.LastUsedCol(), 2);
    EXPECT_EQ(cells.LastUsedRow(), 3);
    // Numbers are stored with a comma decimal, so 12.46 reads as "12,46". ReadCellNumber also
    // accepts a dot ("1.5") and gives 0 for text. ReadCellInteger gives 0 for "12,46" instead of
    // cutting it to 12.
    cells.WriteCellNumber(1, 1, 12.46);
    cells.WriteCellInteger(1, 2, -3);
    cells.WriteCell(1, 3, QStringLiteral("1.5"));
    cells.WriteCell(1, 4, QStringLiteral("Mist"));
    EXPECT_EQ(cells.ReadCell(1, 1), QStringLiteral("12,46"));
    EXPECT_DOUBLE_EQ(cells.ReadCellNumber(1, 1), 12.46);
    EXPECT_DOUBLE_EQ(cells.ReadCellNumber(1, 3), 1.5);
    EXPECT_EQ(cells.ReadCellNumber(1, 4), 0.0);
    EXPECT_EQ(cells.ReadCellInteger(1, 2), -3);
    EXPECT_EQ(cells.ReadCellInteger(1, 1), 0);
}

TEST(SheetFormat, ColumnLettersAndPositionText)
{
    // Letters count in bijective base 26: 27 = 1×26+1 is AA, 52 = 1×26+26 is AZ, 53 = 2×26+1 is
    // BA, and the last column, 256 = 9×26+22, is IV.
    EXPECT_EQ(ColumnLetters(1), QStringLiteral("A"));
    EXPECT_EQ(ColumnLetters(26), QStringLiteral("Z"));
    EXPECT_EQ(ColumnLetters(27), QStringLiteral("AA"));
    EXPECT_EQ(ColumnLetters(52), QStringLiteral("AZ"));
    EXPECT_EQ(ColumnLetters(53), QStringLiteral("BA"));
    EXPECT_EQ(ColumnLetters(256), QStringLiteral("IV"));
    // The letters are right-aligned in four characters and the row number follows unpadded: "   A"
    // + "1", "  AA" + "12".
    EXPECT_EQ(CellAddressText(1, 1), QStringLiteral("   A1"));
    EXPECT_EQ(CellAddressText(27, 12), QStringLiteral("  AA12"));
}

TEST(SheetFormat, DisplayTextByPrecision)
{
    struct Case
    {
        const char *cell;
        int precision;
        const char *shown;
        bool right;
    };
    // Precision -1 keeps the number as typed, 0 rounds to a whole number, and higher values pad or
    // round the decimals. A whole-number cell such as "12" gets no decimals, yet "3000000000"
    // does. A dot groups thousands ("1.234,5", "1.234"). "inf" stays left-aligned text, and
    // "-0,001" rounds to "0,00" without a sign.
    const Case cases[] = {
        {"12", 2, "12", true},          {"12", 0, "12", true},           {"12", -1, "12", true},
        {"12,46", 2, "12,46", true},    {"12,46", 0, "12", true},        {"12,46", -1, "12,46", true},
        {"12,46", 4, "12,4600", true},  {"1.234,5", 2, "1234,50", true}, {"1.234", 2, "1234", true},
        {"Weizen", 2, "Weizen", false}, {"inf", 2, "inf", false},        {"3000000000", 2, "3000000000,00", true},
        {"-0,001", 2, "0,00", true},
    };
    for (const Case &c : cases) {
        // The flag is reset before each call, so each case checks the flag that the call itself
        // sets.
        bool right = false;
        EXPECT_EQ(CellDisplayText(QString::fromUtf8(c.cell), c.precision, &right), QString::fromUtf8(c.shown))
            << c.cell << " @" << c.precision;
        EXPECT_EQ(right, c.right) << c.cell;
    }
}

TEST(SheetFiles, TextFileOfA1C1B3)
{
    QTemporaryDir dir;
    SheetCells cells;
    cells.WriteCell(1, 1, QStringLiteral("A1"));
    cells.WriteCell(3, 1, QStringLiteral("C1"));
    cells.WriteCell(2, 3, QStringLiteral("B3"));
    const QString file = dir.filePath(QStringLiteral("blatt.txt"));
    // Cells are joined by tabs and rows end in CR LF. B1 keeps its place as an empty field, and
    // row 2 becomes an empty line. Row 3 stops after B3, with no empty field for C3.
    SaveSheetTextFile(cells, file);
    EXPECT_EQ(ReadBytes(file), QByteArray("A1\t\tC1\r\n\r\n\tB3\r\n"));
}

TEST(SheetFiles, CsvQuotesSemicolonsAndQuotesAndReadsThemBack)
{
    QTemporaryDir dir;
    SheetCells cells;
    cells.WriteCell(1, 1, QStringLiteral("Mist \"fest\"; Lager"));
    cells.WriteCell(2, 1, QStringLiteral("Gülle\tflüssig"));
    cells.WriteCell(256, 2, QStringLiteral("letzte Spalte"));
    const QString file = dir.filePath(QStringLiteral("blatt.csv"));
    SaveSheetCsvFile(cells, file);
    const QByteArray bytes = ReadBytes(file);
    // Fields are split by semicolons. A cell holding a semicolon or quote is quoted, with its
    // quotes doubled. A tab in a cell becomes a space, and umlauts are written as single bytes,
    // not as UTF-8.
    EXPECT_TRUE(bytes.startsWith("\"Mist \"\"fest\"\"; Lager\";G\xFClle fl\xFCssig\r\n"))
        << bytes.left(60).toStdString();
    // Column 256 is reached through the 255 empty fields before it.
    EXPECT_TRUE(bytes.endsWith(";letzte Spalte\r\n"));
    SheetCells back;
    LoadSheetCsvFile(back, file);
    EXPECT_EQ(back.ReadCell(1, 1), QStringLiteral("Mist \"fest\"; Lager"));
    EXPECT_EQ(back.ReadCell(2, 1), QStringLiteral("Gülle flüssig"));
    EXPECT_EQ(back.ReadCell(256, 2), QStringLiteral("letzte Spalte"));
    // A quote inside an unquoted cell stays as it is.
    SheetCells plain;
    // A quote opens a quoted field only at the start of a cell. Inside 12"Zoll it is kept, and the
    // semicolon after it still splits.
    FillSheetFromCsvText(plain, QStringLiteral("12\"Zoll;x\n"));
    EXPECT_EQ(plain.ReadCell(1, 1), QStringLiteral("12\"Zoll"));
}

TEST(SheetFiles, ByteOrderMarkAndEncodings)
{
    QTemporaryDir dir;
    struct Case
    {
        QByteArray bytes;
        const char *a1;
    };
    // The third case shows that a byte order mark before bytes that are not valid UTF-8 does not
    // force UTF-8; the text is still read as Windows-1252, as the case comments name it.
    const Case cases[] = {
        {QByteArray("\xEF\xBB\xBF"
                    "D\xC3\xBCnger\tx\r\n"),
         "Dünger"},                                 // UTF-8 with mark
        {QByteArray("D\xFCnger\tx\r\n"), "Dünger"}, // Windows-1252
        {QByteArray("\xEF\xBB\xBF"
                    "D\xFCnger\tx\r\n"),
         "Dünger"}, // mark before Windows-1252 text
    };
    for (const Case &c : cases) {
        const QString file = dir.filePath(QStringLiteral("t.txt"));
        WriteBytes(file, c.bytes);
        SheetCells cells;
        LoadSheetTextFile(cells, file);
        EXPECT_EQ(cells.ReadCell(1, 1), QString::fromUtf8(c.a1));
        EXPECT_EQ(cells.ReadCell(2, 1), QStringLiteral("x"));
        const QString csv = dir.filePath(QStringLiteral("t.csv"));
        // The same bytes with tabs turned into semicolons check that the CSV reader makes the same
        // encoding choice. Loading into the same cells overwrites A1 from the text file.
        QByteArray csvBytes = c.bytes;
        csvBytes.replace('\t', ';');
        WriteBytes(csv, csvBytes);
        LoadSheetCsvFile(cells, csv);
        EXPECT_EQ(cells.ReadCell(1, 1), QString::fromUtf8(c.a1));
    }
    // A heap sheet is used because the loader needs a non-const reference. The missing file must
    // raise ESheetFileError.
    EXPECT_THROW(LoadSheetTextFile(*std::make_unique<SheetCells>(), dir.filePath(QStringLiteral("fehlt.txt"))),
                 ESheetFileError);
}

TEST(SheetFiles, PasteKeepsTheSheetLimits)
{
    QString text;
    // 20000 data lines plus a trailing empty one exceed the 16384 rows. The first line's 300
    // tab-ended numbers exceed the 256 columns.
    for (int i = 1; i <= 20000; ++i)
        text += QStringLiteral("Zeile %1\r\n").arg(i);
    text += QStringLiteral("\n");
    SheetCells cells;
    QString wide;
    for (int c = 1; c <= 300; ++c)
        wide += QString::number(c) + QLatin1Char('\t');
    FillSheetFromTabText(cells, wide + QLatin1Char('\n') + text);
    EXPECT_EQ(cells.LastUsedCol(), 256);
    EXPECT_EQ(cells.ReadCell(256, 1), QStringLiteral("256"));
    // The wide line takes row 1, so the data lines begin in row 2 and row 16384 holds "Zeile
    // 16383". Everything after that is dropped.
    EXPECT_EQ(cells.LastUsedRow(), 16384);
    EXPECT_EQ(cells.ReadCell(1, 16384), QStringLiteral("Zeile 16383"));
    // The clipboard text ends each used row with CR LF, giving 16384 of them.
    EXPECT_EQ(SheetClipboardText(cells).count(QStringLiteral("\r\n")), 16384);
}

TEST(SheetFiles, ClipboardTextCoversTheUsedRectangle)
{
    SheetCells cells;
    cells.WriteCell(1, 1, QStringLiteral(" a "));
    cells.WriteCell(3, 2, QStringLiteral("c"));
    // Unlike the text file, every row covers the full used width of three columns, so row 1 ends
    // with two empty fields. Cell texts are trimmed.
    EXPECT_EQ(SheetClipboardText(cells), QStringLiteral("a\t\t\r\n\t\tc\r\n"));
}

namespace {
// A negative area writes a NULL into the number field. deleted marks the record as deleted after
// it is written.
struct DbfRow
{
    QByteArray name;
    double area;
    bool deleted;
};

// Creates a dBase table through shapelib with a 20-character NAME and a FLAECHE number of width 12
// with 4 decimals. ldidCodePage goes to DBFCreateEx unchanged and decides whether the code page
// ends up in the header or in a .cpg file.
void WriteDbf(const QString &file, const char *ldidCodePage, const std::vector<DbfRow> &rows)
{
    DBFHandle dbf = DBFCreateEx(QFile::encodeName(file).constData(), ldidCodePage);
    ASSERT_NE(dbf, nullptr);
    DBFAddField(dbf, "NAME", FTString, 20, 0);
    DBFAddField(dbf, "FLAECHE", FTDouble, 12, 4);
    for (size_t i = 0; i < rows.size(); ++i) {
        DBFWriteStringAttribute(dbf, int(i), 0, rows[i].name.constData());
        if (rows[i].area >= 0)
            DBFWriteDoubleAttribute(dbf, int(i), 1, rows[i].area);
        else
            DBFWriteNULLAttribute(dbf, int(i), 1);
        if (rows[i].deleted)
            DBFMarkRecordDeleted(dbf, int(i), 1);
    }
    DBFClose(dbf);
}
} // namespace

// The reader must decode NAME by the header byte or by the .cpg file. Each table holds one good
// record, one deleted record and one with a NULL area.
TEST(SheetFiles, DbaseTablesHonourTheirCodePage)
{
    QTemporaryDir dir;
    struct Case
    {
        const char *codePage; // what DBFCreateEx writes (LDID byte or .cpg)
        QByteArray name;      // "Müller Öde" in that code page
        bool cpgFile;
    };
    const Case cases[] = {
        {"LDID/2",
         QByteArray("M\x81ller \x99"
                    "de"),
         false}, // DOS 850
        {"LDID/87",
         QByteArray("M\xFCller \xD6"
                    "de"),
         false}, // Windows ANSI
        {"UTF-8",
         QByteArray("M\xC3\xBCller \xC3\x96"
                    "de"),
         true}, // .cpg file
        {"1252",
         QByteArray("M\xFCller \xD6"
                    "de"),
         true},
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString file = dir.filePath(QStringLiteral("t%1.dbf").arg(n++));
        WriteDbf(file, c.codePage, {{c.name, 1.25, false}, {"weg", 2, true}, {"leer", -1, false}});
        // Swaps the "dbf" extension for "cpg" to see whether a code-page file was written.
        EXPECT_EQ(QFile::exists(file.left(file.size() - 3) + QStringLiteral("cpg")), c.cpgFile) << c.codePage;
        SheetCells cells;
        LoadSheetDbfFile(cells, file);
        // Row 1 holds the field names, and records follow from row 2.
        EXPECT_EQ(cells.ReadCell(1, 1), QStringLiteral("NAME"));
        EXPECT_EQ(cells.ReadCell(2, 1), QStringLiteral("FLAECHE"));
        EXPECT_EQ(cells.ReadCell(1, 2), QStringLiteral("Müller Öde")) << c.codePage;
        // The stored 1.25 comes back with a comma and without the field's four decimals.
        EXPECT_EQ(cells.ReadCell(2, 2), QStringLiteral("1,25"));
        EXPECT_EQ(cells.ReadCell(1, 3), QStringLiteral("leer")); // the deleted record is skipped
        // The NULL area of "leer" reads as an empty cell.
        EXPECT_EQ(cells.ReadCell(2, 3), QString());
        EXPECT_EQ(cells.LastUsedRow(), 3);
    }
    // A missing dBase file raises EDatabaseError rather than ESheetFileError.
    EXPECT_THROW(ReadDbfTable(dir.filePath(QStringLiteral("fehlt.dbf"))), EDatabaseError);
}

// --- export into a table ---

TEST(SheetTableExport, ColumnTypesFromTheCells)
{
    struct Case
    {
        std::vector<const char *> cells;
        int type;
    };
    // Empty cells are ignored. "40000" is too large for the short integer and "3,14159265" too
    // long for the short float. Any text among numbers makes the column text, and a column with no
    // values is ftLeer. Both yes/no words pass as logical, dates pass with or without a time, and
    // a grouped "1.234,5" still counts as a short float.
    const Case cases[] = {
        {{"12", "7", ""}, ftGanzzahlKurz},   {{"40000"}, ftGanzzahlLang},
        {{"1,5"}, ftGleitkommaKurz},         {{"3,14159265"}, ftGleitkommaLang},
        {{"ja", "nein"}, ftLogisch},         {{"01.02.2024"}, ftDatumZeit},
        {{"01.02.2024 13:45"}, ftDatumZeit}, {{"Weizen"}, ftZeichen},
        {{"12", "Weizen"}, ftZeichen},       {{}, ftLeer},
        {{"1.234,5"}, ftGleitkommaKurz},
    };
    for (const Case &c : cases) {
        SheetCells cells;
        cells.WriteCell(1, 1, QStringLiteral("Titel"));
        int row = 2;
        for (const char *t : c.cells)
            cells.WriteCell(1, row++, QString::fromUtf8(t));
        // The scan of column 1 starts at row 2, so the title "Titel" plays no part in the type.
        EXPECT_EQ(FindColumnFieldType(cells, 1, 2), c.type) << (c.cells.empty() ? "leer" : c.cells.front());
    }
    SheetCells longText;
    longText.WriteCell(1, 1, QString(300, QLatin1Char('x')));
    // A 300-character cell is too long for a text field and makes the column a memo.
    EXPECT_EQ(FindColumnFieldType(longText, 1, 1), ftMemo);
    // Currency takes up to four decimals: four pass, five do not.
    EXPECT_TRUE(CellPassesFieldType(QStringLiteral("1.234,5678"), ftWaehrung));
    EXPECT_FALSE(CellPassesFieldType(QStringLiteral("1,23456"), ftWaehrung));
}

TEST(SheetTableExport, NamesSizesAndDuplicates)
{
    // Blanks are trimmed and other non-letters become underscores. Umlauts and ß become two
    // letters, and a leading digit gets an underscore. A blank name becomes "_", and long names
    // are cut to 64 characters.
    EXPECT_EQ(ApplyFieldNameRule(QStringLiteral(" Ertrag dt/ha ")), QStringLiteral("Ertrag_dt_ha"));
    EXPECT_EQ(ApplyFieldNameRule(QStringLiteral("Größe")), QStringLiteral("Groesse"));
    EXPECT_EQ(ApplyFieldNameRule(QStringLiteral("2024")), QStringLiteral("_2024"));
    EXPECT_EQ(ApplyFieldNameRule(QStringLiteral("   ")), QStringLiteral("_"));
    EXPECT_EQ(ApplyFieldNameRule(QString(70, QLatin1Char('a'))).size(), 64);

    SheetCells cells;
    cells.WriteCell(1, 1, QStringLiteral("Menge"));
    cells.WriteCell(2, 1, QStringLiteral("menge "));
    cells.WriteCell(1, 2, QStringLiteral("12  "));
    cells.WriteCell(2, 3, QStringLiteral("Weizenfeld"));
    cells.WriteCell(4, 2, QStringLiteral("x"));
    // With names in row 1 there is one field for each used column, four here because of "x" in D2.
    // The size is the longest data cell as stored, so "12  " gives 4; the title "Menge" does not
    // count.
    auto fields = ProposeExportFields(cells, true);
    ASSERT_EQ(fields.size(), 4u);
    EXPECT_EQ(fields[0].name, QStringLiteral("Menge"));
    EXPECT_EQ(fields[0].size, 4); // untrimmed length
    // Column C has neither title nor data, so it gets a generated name, type ftLeer and the
    // smallest size.
    EXPECT_EQ(fields[2].name, QStringLiteral("Feld_3"));
    EXPECT_EQ(fields[2].type, ftLeer);
    EXPECT_EQ(fields[2].size, 1);
    // "Menge" and "menge " clash, so the comparison ignores case. The message names the clashing
    // fields by position, as "Zeile 1" and "Zeile 2".
    EXPECT_EQ(
        DuplicateFieldNameMessage(fields),
        QStringLiteral("Spaltennamen in Zeile 1 und Zeile 2 sind identisch, Datei kann nicht konvertiert werden!"));
    // Without names in row 1 the titles count as data, so "Menge" over "12" makes column A text.
    // The generated names cannot clash.
    fields = ProposeExportFields(cells, false);
    EXPECT_EQ(fields[0].name, QStringLiteral("Feld_1"));
    EXPECT_EQ(fields[0].type, ftZeichen);
    EXPECT_EQ(DuplicateFieldNameMessage(fields), QString());
}

TEST(SheetTableExport, ConvertsCellsAndLeavesFailuresEmpty)
{
    // Grouped numbers with a comma and plain dot decimals both convert. Text that will not
    // convert, and blank text, give an invalid QVariant, which stays empty in the table.
    EXPECT_EQ(ConvertCellForField(QStringLiteral("1.234,5"), ftGleitkommaKurz), QVariant(1234.5));
    EXPECT_EQ(ConvertCellForField(QStringLiteral("1.5"), ftGleitkommaLang), QVariant(1.5));
    EXPECT_EQ(ConvertCellForField(QStringLiteral("12"), ftGanzzahlKurz), QVariant(12));
    EXPECT_FALSE(ConvertCellForField(QStringLiteral("abc"), ftGanzzahlLang).isValid());
    EXPECT_FALSE(ConvertCellForField(QStringLiteral(" "), ftZeichen).isValid());
    // A two-digit year becomes 2024, and the date comes out as "yyyy-MM-dd hh:mm:ss" text with
    // midnight as the time.
    EXPECT_EQ(ConvertCellForField(QStringLiteral("01.02.24"), ftDatumZeit),
              QVariant(QStringLiteral("2024-02-01 00:00:00")));
    // Logical cells become 1 or 0, and a word that is neither yes nor no counts as 0.
    EXPECT_EQ(ConvertCellForField(QStringLiteral("WAHR"), ftLogisch), QVariant(1));
    EXPECT_EQ(ConvertCellForField(QStringLiteral("0"), ftLogisch), QVariant(0));
    EXPECT_EQ(ConvertCellForField(QStringLiteral("vielleicht"), ftLogisch), QVariant(0));
    EXPECT_EQ(ConvertCellForField(QStringLiteral(" Weizen "), ftZeichen), QVariant(QStringLiteral("Weizen")));
}

// A title and a cell built to look like SQL must end up as a column name and a value. The export
// must leave table y and its row alone.
TEST(SheetTableExport, HostileNamesStayNames)
{
    QTemporaryDir dir;
    ScriptedDialogsGuard dialogs;
    TADOModConnection target;
    target.setDatenbankName(dir.filePath(QStringLiteral("ziel.db")));
    target.OpenNew();
    target.Execute(QStringLiteral("CREATE TABLE y (a INTEGER); INSERT INTO y VALUES (1);"));
    const QString hostile = QStringLiteral("x\"; DROP TABLE y;--");
    SheetCells cells;
    cells.WriteCell(1, 1, hostile);
    cells.WriteCell(1, 2, QStringLiteral("Robert'); DROP TABLE y;--"));
    // Through the name rule as the window proposes it …
    auto fields = ProposeExportFields(cells, true);
    // The name rule alone already turns every quote, semicolon, blank and dash into an underscore.
    EXPECT_EQ(fields[0].name, QStringLiteral("x___DROP_TABLE_y___"));
    // … and, even unmangled, the quoted identifiers keep it a plain name.
    fields[0].name = hostile;
    // The last argument, 2, starts the data at row 2, below the titles. The raw text is used both
    // as the column name and, with "t" added, as the table name.
    ASSERT_TRUE(ExportSheetToTable(cells, target, hostile + QStringLiteral("t"), fields, 2));
    EXPECT_TRUE(dialogs->texts().isEmpty()) << dialogs->texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(target.ScalarValue(QStringLiteral("SELECT count(*) FROM y")).toInt(), 1);
    const QStringList tables = DatabaseTableNames(target);
    EXPECT_TRUE(tables.contains(hostile + QStringLiteral("t")));
    // The value comes back exactly as typed, so the quote in it was stored as data.
    EXPECT_EQ(target
                  .ScalarValue(QStringLiteral("SELECT ") + QuoteIdentifier(hostile) + QStringLiteral(" FROM ") +
                               QuoteIdentifier(hostile + QStringLiteral("t")))
                  .toString(),
              QStringLiteral("Robert'); DROP TABLE y;--"));
}

TEST(SheetTableExport, FailedCreationIsReportedAndWritesNothing)
{
    QTemporaryDir dir;
    ScriptedDialogsGuard dialogs;
    TADOModConnection target;
    target.setDatenbankName(dir.filePath(QStringLiteral("ziel.db")));
    target.OpenNew();
    // The existing table Daten makes the creation fail.
    target.Execute(QStringLiteral("CREATE TABLE Daten (a INTEGER)"));
    SheetCells cells;
    cells.WriteCell(1, 1, QStringLiteral("5"));
    // Here names are not in row 1 and data starts at row 1, so the single cell "5" would be the
    // only record.
    EXPECT_FALSE(ExportSheetToTable(cells, target, QStringLiteral("Daten"), ProposeExportFields(cells, false), 1));
    ASSERT_GE(dialogs->texts().size(), 1);
    EXPECT_EQ(dialogs->texts().front(), QStringLiteral("Anlegen der Tabelle ist fehlgeschlagen"));
    // The failed export left the existing table without rows.
    EXPECT_EQ(target.ScalarValue(QStringLiteral("SELECT count(*) FROM Daten")).toInt(), 0);
}

TEST(SheetRoundTrip, TextCsvTableBackToIdenticalCells)
{
    QTemporaryDir dir;
    ScriptedDialogsGuard dialogs;
    // Row 1 holds titles that are already valid field names, so they survive the name rule
    // unchanged. The empty cells in rows 3 and 4 must come back empty through the table.
    const QString text = QStringLiteral("Schlag\tName\tMenge\tDatum\tDuenger\r\n"
                                        "1\tAm Bach\t12,5\t01.02.2024\tMist \"fest\"; Lager\r\n"
                                        "2\tÖde Größe\t-3,25\t15.03.2024\t\r\n"
                                        "17\t\t40000\t\tGülle\r\n");
    const QString txt = dir.filePath(QStringLiteral("start.txt"));
    WriteBytes(txt, text.toUtf8());
    SheetCells first;
    LoadSheetTextFile(first, txt);
    const QString csv = dir.filePath(QStringLiteral("zwischen.csv"));
    SaveSheetCsvFile(first, csv);
    SheetCells second;
    LoadSheetCsvFile(second, csv);
    // The CSV step must keep the quoted "Mist" cell and the umlauts exactly.
    EXPECT_EQ(Dump(second), Dump(first));

    TADOModConnection target;
    target.setDatenbankName(dir.filePath(QStringLiteral("ziel.db")));
    target.OpenNew();
    const auto fields = ProposeExportFields(second, true);
    EXPECT_EQ(fields[0].type, ftGanzzahlKurz);
    EXPECT_EQ(fields[2].type, ftGleitkommaKurz);
    EXPECT_EQ(fields[3].type, ftDatumZeit);
    ASSERT_TRUE(ExportSheetToTable(second, target, QStringLiteral("Blatt"), fields, 2));
    SheetCells third;
    ASSERT_TRUE(LoadSheetFromTable(third, target, QStringLiteral("Blatt")));
    // The table's field names become row 1 again and the values come back in the same text form,
    // so the third sheet equals the first.
    EXPECT_EQ(Dump(third), Dump(first));
    EXPECT_TRUE(dialogs->texts().isEmpty());
}

TEST(SheetRoundTrip, TableLongerThanTheSheetKeepsTheFirstRows)
{
    QTemporaryDir dir;
    ScriptedDialogsGuard dialogs;
    TADOModConnection db;
    db.setDatenbankName(dir.filePath(QStringLiteral("gross.db")));
    db.OpenNew();
    db.Execute(QStringLiteral("CREATE TABLE t (n INTEGER)"));
    // One transaction keeps the 16390 inserts from committing one by one.
    db.BeginTrans();
    for (int i = 1; i <= 16390; ++i)
        db.Execute(QStringLiteral("INSERT INTO t VALUES (?)"), {{QString(), i}});
    db.CommitTrans();
    SheetCells cells;
    ASSERT_TRUE(LoadSheetFromTable(cells, db, QStringLiteral("t")));
    // Row 1 takes the field name, so only 16383 of the 16390 records fit. Row 16384 holds record
    // 16383, and one message reports the shortfall.
    EXPECT_EQ(cells.LastUsedRow(), 16384);
    EXPECT_EQ(cells.ReadCell(1, 16384), QStringLiteral("16383"));
    EXPECT_EQ(dialogs->texts(),
              QStringList{
                  QStringLiteral("Es konnten nur 16383 Zeilen  von 16390 Zeilen eingelesen werden (Excel-4-Grenze).")});
}

// --- printing ---

namespace {
// Every column gets the same width and every row the same height, in the units ComputeSheetPages
// measures.
SheetGeometry Geometry(int cols, int rows, int width = 100, int height = 20)
{
    SheetGeometry g;
    g.colWidths.assign(cols, width);
    g.rowHeights.assign(rows, height);
    return g;
}
} // namespace

TEST(SheetPrintLayout, PagesAcrossAndDown)
{
    // Scale 1, printable 450 × 130 dots, titles 34 × 17.
    SheetPageLayout narrow = ComputeSheetPages(Geometry(3, 12), 1, 1, 1, 450, 130, true, false);
    // Across, 34 + 3 × 100 = 334 fits in 450. Down, a sixth row would need 137 dots, so the 12
    // rows split into pages of 5, 5 and 2.
    EXPECT_EQ(narrow.across, 1);
    EXPECT_EQ(narrow.down, 3); // 17 + 5 × 20 = 117 < 130 per page
    EXPECT_EQ(narrow.total(), narrow.down);
    SheetPageLayout wide = ComputeSheetPages(Geometry(6, 12), 1, 1, 1, 450, 130, true, false);
    // 34 + 4 × 100 = 434 fits, but a fifth column would reach 534. So columns 1–4 go on the first
    // page across and 5–6 on the second.
    EXPECT_EQ(wide.across, 2);
    EXPECT_EQ((wide.colPage), (std::vector<int>{1, 1, 1, 1, 2, 2}));
    // The repeated first row takes room on every later page.
    SheetPageLayout repeat = ComputeSheetPages(Geometry(3, 12), 1, 1, 1, 450, 130, true, true);
    // From page 2 on, the repeated row takes 20 dots: 17 + 20 + 4 × 20 = 117, so the rows split 5,
    // 4, 3.
    EXPECT_EQ((repeat.rowPage), (std::vector<int>{1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3}));
    // Half size halves the room the cells take.
    EXPECT_EQ(ComputeSheetPages(Geometry(6, 12), 1, 1, 0.5, 450, 130, true, false).across, 1);

    // Without titles, 4 × 100 = 400 fits and 500 does not, and 6 × 20 = 120 fits and 140 does not.
    // So 6 columns and 10 rows make 2 × 2 pages.
    const SheetPageLayout two = ComputeSheetPages(Geometry(6, 10), 1, 1, 1, 450, 130, false, false);
    ASSERT_EQ(two.across, 2);
    ASSERT_EQ(two.down, 2);
    // Pages are numbered across first and given as (across, down) pairs: 1 = (1,1), 2 = (2,1), 3 =
    // (1,2), 4 = (2,2). So "from 2 to 3" picks (2,1) and (1,2). The top-row and left-column
    // choices ignore the page numbers.
    EXPECT_EQ((ChosenPages(two, dsVonBis, 2, 3)), (std::vector<std::pair<int, int>>{{2, 1}, {1, 2}}));
    EXPECT_EQ((ChosenPages(two, dsOebersteReihe, 0, 0)), (std::vector<std::pair<int, int>>{{1, 1}, {2, 1}}));
    EXPECT_EQ((ChosenPages(two, dsLinkeSpalte, 0, 0)), (std::vector<std::pair<int, int>>{{1, 1}, {1, 2}}));
    EXPECT_EQ(ChosenPages(two, dsAlle, 0, 0).size(), 4u);
    EXPECT_EQ(ChosenPageCount(two, dsVonBis, 2, 3), 2);
}

TEST(SheetPrintLayout, HeaderPlaceholders)
{
    const QDateTime now(QDate(2024, 3, 5), QTime(8, 9, 10));
    // &D gives the date as dd.MM.yyyy, &T the time as hh:mm:ss, &P the page and &N the page count.
    // All other text stays, the trailing blank included.
    EXPECT_EQ(ExpandPageText(QStringLiteral("&D : &T Seiten &P von &N "), now, 2, 4),
              QStringLiteral("05.03.2024 : 08:09:10 Seiten 2 von 4 "));
}

TEST(SheetPrint, AllPagesOfATwoByTwoSheetIntoPdf)
{
    QTemporaryDir dir;
    SheetCells cells;
    for (int c = 1; c <= 30; ++c)
        for (int r = 1; r <= 90; ++r)
            cells.WriteCell(c, r, c == 1 ? QStringLiteral("Zeile %1").arg(r) : QStringLiteral("%1,5").arg(c * r));
    SheetPrintJob job;
    job.cells = &cells;
    // 30 columns of 40 and 90 rows of 17 make a sheet that this printer's page splits into two
    // pages each way, as asserted below.
    job.geometry = Geometry(30, 90, 40, 17);
    job.headerText = QStringLiteral("Seite &P von &N");
    job.footerText = QStringLiteral("&D");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = dir.filePath(QStringLiteral("blatt.pdf"));
    printer.setOutputFileName(pdf);
    SheetPrintSettings settings;
    settings.wiederholungszeile = true;
    // LayoutForPrinter gives the same split that PrintSheet uses, so the layout can be checked
    // before printing.
    const SheetPageLayout layout = LayoutForPrinter(job, printer, settings);
    ASSERT_EQ(layout.across, 2);
    ASSERT_EQ(layout.down, 2);
    const auto pages = PrintSheet(job, printer, settings);
    ASSERT_EQ(pages.size(), 4u);
    QStringList headers;
    for (const PrintedPage &p : pages)
        headers << p.header;
    // &P runs in print order, and &N is the total of four pages.
    EXPECT_EQ(headers, (QStringList{QStringLiteral("Seite 1 von 4"), QStringLiteral("Seite 2 von 4"),
                                    QStringLiteral("Seite 3 von 4"), QStringLiteral("Seite 4 von 4")}));
    // The third printed page is the first of the second page row. It repeats row 1, which the
    // first page already shows as its own first row.
    EXPECT_EQ(pages[2].down, 2);
    EXPECT_TRUE(pages[2].repeatedFirstRow);
    EXPECT_GT(pages[2].firstRow, 1);
    EXPECT_FALSE(pages[0].repeatedFirstRow);
    const QByteArray bytes = ReadBytes(pdf);
    // "/Type /Page" is counted only when followed by a newline, CR or blank, so the "/Type /Pages"
    // node is not counted.
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 4)
        << "PDF pages";
}
