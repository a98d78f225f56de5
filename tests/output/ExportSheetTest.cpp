/*
 * Checks the spreadsheet exports end to end: how a template is found, how a template workbook is
 * copied to a target and filled, and how the semicolon-separated text export is written and named.
 * TemplateWorkbook chooses the template file. WorkbookExportSheet copies it to the target through
 * Open, writes cells, and ends with Finish. TExcelZugriff then reopens the result to read values
 * and formulas back. CsvExportSheet keeps its cells in memory until Save, and LoadSheetCsvFile
 * reads such a file back into SheetCells, while ScriptedDialogsGuard records dialog texts so a
 * test can demand none or exactly one.
 */
#include "ScriptedDialogs.h"
#include "controls/sheet/SheetFiles.h"
#include "controls/sheet/SheetFormat.h"
#include "output/CsvExportSheet.h"
#include "output/WorkbookExportSheet.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// One expected template cell: the workbook name without extension, the column letters, the 1-based
// row and the UTF-8 text found on sheet Tabelle1.
struct HeadingCase
{
    const char *workbook;
    const char *column;
    int row;
    const char *text;
};

// Headings and units the program relies on the templates for.
const HeadingCase kHeadings[] = {
    {"ListeN", "A", 5, "Schlagübersicht N-Düngebedarfsermittlung nach DüV"},
    {"ListeN", "G", 7, "Nmin kg/ha"},
    {"ListeN", "H", 8, "30-60 cm"},
    {"ListeN", "L", 7, "Düngebedarf Nitratgebiet abzüglich 20 %"},
    {"ListeN", "N", 7, "verbleibende Menge"},
    {"ListeN", "N", 1, "Datum"},
    {"ListeP", "A", 5, "Schlagübersicht Phosphor-Düngebedarfsermittlung"},
    {"ListeP", "J", 8, "mg P2O5/100 g"},
    {"ListeP", "N", 7, "Düngebedarf  Empfehlung Fachbehörde"},
    {"ListeP", "P", 7, "verbleibende maximal zu düngende Menge"},
    {"ListeHD", "E", 7, "Geplante/angebaute Fruchtart"},
    {"ListeHD", "H", 8, "kg NH4-N/ha"},
    {"ListeDuengung", "A", 5, "Aufzeichnung Düngungsmaßnahmen nach DüV"},
    {"ListeDuengung", "J", 7, "Weide-tage"},
    {"ListeDuengung", "J", 8, "zu je 24 h"},
    {"ListeDuengung", "O", 7, "P2O5"},
};
} // namespace

TEST(ExportSheet, templatesCarryTheHeadingsForBothExtensions)
{
    QTemporaryDir programFolder; // without a "src" of its own: the build's templates are found
    // The extension test is made on the upper-case "XLS", so "liste.XLS" must lead to the .src
    // template and "liste.xlsx" to the .srcx one.
    for (const char *target : {"liste.xlsx", "liste.XLS"}) {
        for (const HeadingCase &c : kHeadings) {
            const QString file =
                TemplateWorkbook(programFolder.path(), QString::fromLatin1(c.workbook), QString::fromLatin1(target));
            SCOPED_TRACE(file.toStdString());
            EXPECT_TRUE(file.endsWith(QString::fromLatin1(c.workbook) +
                                      (QByteArray(target).endsWith("XLS") ? ".src" : ".srcx")));
            TExcelZugriff excel;
            // ASSERT ends the test at the first template that does not open, since reading a cell
            // from it would mean nothing.
            ASSERT_TRUE(excel.OpenWorkbook(file));
            EXPECT_EQ(excel.CellValue(QStringLiteral("Tabelle1"), QString::fromLatin1(c.column), c.row).toString(),
                      QString::fromUtf8(c.text));
            // Each opened template is released with SaveOnly before the next case opens another.
            excel.SaveOnly();
        }
    }
    // A template in the program folder's own "src" comes first.
    QDir(programFolder.path()).mkdir(QStringLiteral("src"));
    const QString own = programFolder.filePath(QStringLiteral("src/ListeN.srcx"));
    // Opening for writing creates an empty file; only its path is compared below, its content is
    // never read.
    QFile(own).open(QIODevice::WriteOnly);
    EXPECT_EQ(TemplateWorkbook(programFolder.path(), QStringLiteral("ListeN"), QStringLiteral("x.xlsx")), own);
}

TEST(ExportSheet, workbookCopyTakesCellsAndFormulas)
{
    QTemporaryDir dir;
    ScriptedDialogsGuard dialogs;
    const QString target = dir.filePath(QStringLiteral("Stickstoff.xlsx"));
    // Opening for writing leaves an empty file at the target, so Open must remove it before it can
    // copy the template there.
    QFile(target).open(QIODevice::WriteOnly); // an older file of that name is replaced
    {
        WorkbookExportSheet sheet;
        ASSERT_TRUE(sheet.Open(TemplateWorkbook(dir.path(), QStringLiteral("ListeN"), target), target));
        // The cell calls take the column number first and the row second. Column 1 row 9 is A9, 3
        // is C, 27 is AA and 14 is N, as the checks below read them. The quotes, semicolon and
        // angle brackets must come back unchanged.
        sheet.Text(1, 9, QStringLiteral("Am \"Weg\"; <1>"));
        sheet.Number(3, 9, 12.5);
        sheet.Integer(27, 9, 4);
        // The blank after '=' is dropped on writing, so the stored formula reads "=K9-M9".
        sheet.Formula(14, 9, QStringLiteral("= K9-M9"));
        // The block ends the sheet's lifetime before the target is reopened for checking.
        sheet.Finish(false);
    }
    TExcelZugriff check;
    ASSERT_TRUE(check.OpenWorkbook(target));
    const QString t = QStringLiteral("Tabelle1");
    EXPECT_EQ(check.CellValue(t, QStringLiteral("A"), 9).toString(), QStringLiteral("Am \"Weg\"; <1>"));
    EXPECT_DOUBLE_EQ(check.CellValue(t, QStringLiteral("C"), 9).toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(check.CellValue(t, QStringLiteral("AA"), 9).toDouble(), 4);
    EXPECT_EQ(check.CellFormula(t, QStringLiteral("N"), 9), QStringLiteral("=K9-M9"));
    EXPECT_FALSE(check.CellValue(t, QStringLiteral("N"), 9).isValid()) << "computed on opening, no stale result";
    // K7 is a template heading outside the written cells, so it shows that the copy kept the
    // template's own content.
    EXPECT_EQ(check.CellValue(t, QStringLiteral("K"), 7).toString(), QStringLiteral("Dünge- bedarf nach DüV"));
    check.SaveOnly();
    // A target that could be replaced must raise no dialog; if one appeared, the joined texts are
    // printed.
    EXPECT_TRUE(dialogs->texts().isEmpty()) << dialogs->texts().join(QLatin1Char('|')).toStdString();
}

TEST(ExportSheet, workbookTargetThatCannotBeReplacedIsReported)
{
    QTemporaryDir dir;
    ScriptedDialogsGuard dialogs;
    const QString target = dir.filePath(QStringLiteral("offen.xlsx"));
    QDir(dir.path()).mkpath(QStringLiteral("offen.xlsx/inhalt")); // stays whatever removing tries
    WorkbookExportSheet sheet;
    // The non-empty folder under the target's name cannot be removed, so Open returns false and
    // shows exactly one message naming the target.
    EXPECT_FALSE(sheet.Open(TemplateWorkbook(dir.path(), QStringLiteral("ListeN"), target), target));
    EXPECT_EQ(dialogs->texts(),
              QStringList{QStringLiteral("Datei \"%1\" lässt sich nicht überschreiben/löschen. Eventuell ist "
                                         "sie noch geöffnet.")
                              .arg(target)});
}

TEST(ExportSheet, csvCellsKeepOneRecordPerLineAndReadBack)
{
    // Row 2 is never written and row 3 only in column 2, so Save has to put out an empty line and
    // then a line starting with an empty field.
    CsvExportSheet sheet;
    // The text has leading and trailing blanks, a quote, a semicolon, a tab and CR LF, and the
    // expected bytes below show how each one is handled.
    sheet.Text(1, 1, QStringLiteral("  Hof \"Süd\"; Nord\tWest\r\nOst "));
    sheet.Number(3, 1, 12.5);
    sheet.Number(4, 1, 0);
    sheet.Number(5, 1, 1.0 / 3);
    sheet.Integer(6, 1, -7);
    sheet.Text(2, 3, QStringLiteral("=L9-O9"));
    QTemporaryDir dir;
    const QString written = sheet.Save(dir.filePath(QStringLiteral("liste.txt")));
    EXPECT_EQ(written, dir.filePath(QStringLiteral("liste.txt")));
    QFile f(written);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The text is trimmed, its tab becomes one blank and its CR LF two, and the field is quoted
    // with inner quotes doubled. ü is a single byte. Column 2 stays empty and numbers use a
    // decimal comma, with 1/3 keeping 15 significant digits. Every row ends in CR LF, and the
    // formula-like text of row 3 is written as it stands.
    EXPECT_EQ(f.readAll(), QByteArray("\"Hof \"\"S\xFC"
                                      "d\"\"; Nord West  Ost\";;12,5;0;0,333333333333333;-7\r\n\r\n;=L9-O9\r\n"));
    SheetCells back;
    LoadSheetCsvFile(back, written);
    // Reading back undoes the quoting, so cell 1,1 gives the cleaned text rather than the raw
    // field.
    EXPECT_EQ(back.ReadCell(1, 1), QStringLiteral("Hof \"Süd\"; Nord West  Ost"));
    EXPECT_EQ(back.ReadCell(5, 1), QStringLiteral("0,333333333333333"));
    // Row 3 holds the formula-like text, so the last used row is 3 even though row 2 is empty.
    EXPECT_EQ(back.LastUsedRow(), 3);
}

TEST(ExportSheet, csvFileNameKeepsTheGivenNameAndAddsTheExtensionOnlyWhenThereIsNone)
{
    // The extension is added only when the file name itself has no dot. A dot in the folder, as in
    // /a.b/liste, does not count, and l.1.xlsx keeps its suffix. The added extension is the
    // upper-case .CSV.
    const std::pair<const char *, const char *> cases[] = {{"/a/liste.txt", "/a/liste.txt"},
                                                           {"/a/liste", "/a/liste.CSV"},
                                                           {"/a/liste.csv", "/a/liste.csv"},
                                                           {"/a.b/liste", "/a.b/liste.CSV"},
                                                           {"/a/l.1.xlsx", "/a/l.1.xlsx"}};
    for (const auto &[in, out] : cases)
        EXPECT_EQ(CsvExportSheet::CsvFileName(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
}

TEST(ExportSheet, columnLettersRoundTrip)
{
    // The round trip crosses the step from one to two letters: 26 is Z, 27 AA, 52 AZ, and 256 is
    // IV (9 × 26 + 22).
    for (int col : {1, 14, 26, 27, 52, 256})
        EXPECT_EQ(ColumnNumber(ColumnLetters(col)), col);
    EXPECT_EQ(ColumnLetters(16), QStringLiteral("P"));
    EXPECT_EQ(ColumnLetters(28), QStringLiteral("AB"));
}
