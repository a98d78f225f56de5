/*
 * Tests the record exports: the three reporting files, the CSV list and the workbook, written for
 * one farm year. The RecordExportsDb fixture adds farm data, field settings and six records of
 * 2023 to the records fixture. Each test then writes through the export functions, through the
 * record window's buttons or through the command-line program. Outputs are compared byte for byte
 * with golden copies in NIVARO_GOLDEN_DIR, checked for their trailing check line, split into TAB
 * cells or read back as sheet and workbook cells. ScriptedDialogsGuard collects dialog texts, so a
 * test can require no message or one exact message.
 */
#include "records/RecordExports.h"

#include "RecordsFixture.h"
#include "ScriptedDialogs.h"
#include "controls/THF1Book.h"
#include "controls/sheet/SheetCells.h"
#include "controls/sheet/SheetFiles.h"
#include "output/TExcelZugriff.h"
#include "records/ui/TAufzeichnungsForm.h"
#include "requirement/FieldsAndCrops.h"
#include "store/TextHelpers.h"
#include "store/Win1252.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// Holds quotes, a semicolon, umlauts and a TAB, so every output must survive CSV separators,
// quoting, Win1252 encoding and TAB columns; the TXT and CSV files are expected to carry the TAB
// as a blank.
const QString kFarmName = QStringLiteral("Hof \"Süd\"; Äcker\tÖko");

QByteArray readBytes(const QString &file)
{
    QFile f(file);
    // A file that cannot be opened gives an empty array, so a missing output fails the isEmpty
    // assertion in expectGolden instead of being compared.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Compares a written file with its golden copy byte for byte; NIVARO_UPDATE_GOLDEN=1 rewrites the copy.
void expectGolden(const QString &file, const QString &golden)
{
    const QString path = QDir(QStringLiteral(NIVARO_GOLDEN_DIR)).filePath(golden);
    const QByteArray written = readBytes(file);
    // Checked before the update branch, so an empty or missing output is never stored as a golden
    // copy.
    ASSERT_FALSE(written.isEmpty()) << file.toStdString();
    if (!qEnvironmentVariableIsEmpty("NIVARO_UPDATE_GOLDEN")) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(written);
        // In update mode nothing is compared and the test passes.
        return;
    }
    // Raw bytes are compared, so a change in encoding, line ends or check line also fails.
    EXPECT_EQ(written, readBytes(path)) << golden.toStdString() << " differs from " << file.toStdString();
}

// The check line holds the check code of everything before it, right-aligned in 10 characters.
void expectCheckLine(const QByteArray &bytes)
{
    // A file shorter than the 10-character check line stops here, before left() and right() cut
    // it.
    ASSERT_GE(bytes.size(), 10);
    // Everything but the last 10 bytes; a 110-byte file gives a 100-byte body.
    const QByteArray body = bytes.left(bytes.size() - 10);
    // The body ends with CRLF, so the check line stands on its own line and has no line end after
    // it.
    EXPECT_TRUE(body.endsWith("\r\n"));
    // A check code of 4711 must appear as six blanks then "4711", encoded like the rest of the
    // file.
    EXPECT_EQ(bytes.right(10), ToWin1252(PadLeft(QString::number(CheckCodeOfBytes(body)), 10)));
}

// The lines of a TAB-separated file without the check line, split into cells.
QList<QStringList> tabLines(const QByteArray &bytes)
{
    QList<QStringList> lines;
    // The check line is cut off before splitting. Because the body ends with CRLF, the split ends
    // with an empty string.
    const QStringList text = FromWin1252(bytes.left(bytes.size() - 10)).split(QStringLiteral("\r\n"));
    // mid() drops that trailing empty string so it does not count as a line.
    for (const QString &line : text.mid(0, text.size() - 1))
        lines << line.split(QLatin1Char('\t'));
    return lines;
}

// The farm of the records fixture with its seat and district, a nitrate-area field and records of
// four categories in 2023, one of them named with a semicolon and quotes, one on a field without size;
// one record of 2024.
class RecordExportsDb : public RecordsDb
{
protected:
    // Removed with the fixture, so each test writes into a fresh, empty folder.
    QTemporaryDir out;

    void SetUp() override
    {
        // The base setup runs first, so the connection c and farm 2 exist before the updates
        // below.
        RecordsDb::SetUp();
        // The EU number and Kreis carry surrounding blanks to test trimming, and the street holds
        // a CRLF to test line breaks inside a value. KreisNr 7 becomes "007" in the file names.
        c.Execute(QStringLiteral("UPDATE Betriebe SET Betriebsname = :n, EU_NUMMER = ' 1234 ', SitzStrasse = :s, "
                                 "SitzPLZ = '12345', SitzOrt = 'Heide', SitzOrtsTeil = 'Nord', KreisNr = 7, "
                                 "Kreis = ' Landkreis ', BKR = 104 WHERE ID = 2"),
                  {{QStringLiteral(":n"), kFarmName}, {QStringLiteral(":s"), QStringLiteral("Feldweg 1\r\nHof 2")}});
        c.Execute(QStringLiteral("UPDATE DuengeJahr SET Ackerland = 8, Gruenland = 2.25, Betriebsgroesse = 10.25, "
                                 "Flaeche170kg = 10, IsOeko = 0, ErstellungsdatumAufzeichnungBedarf = '2024-01-15' "
                                 "WHERE BetriebsNr = 2 AND Duengejahr = 2023"));
        // The field with Parzelle 4 gets BewirtschaftungsAuflagen 2, which marks it as the
        // nitrate-area field; all other fields get 1.
        c.Execute(
            QStringLiteral("UPDATE Schlag SET Feldblock = 'DEBBLI0000001', SchlagNr = Parzelle + 10, "
                           "BewirtschaftungsAuflagen = CASE WHEN Parzelle = 4 THEN 2 ELSE 1 END WHERE BetriebsNr = 2"));
        c.Execute(QStringLiteral("UPDATE Anbau SET Duengebedarf = 180 WHERE BetriebsNr = 2"));
        // Fertilizer 25 is renamed to a value with a semicolon and quotes, so the CSV quoting is
        // exercised.
        c.Execute(QStringLiteral(
            "UPDATE S_MinDung SET Duengemittel = 'KAS; \"27\"' WHERE BetriebsNr = 2 AND DuengeMittelNr = 25"));
        c.Execute(QStringLiteral(
            "UPDATE Anbau SET IsLegum = 1, Leguminosenanteil = 20, N_Bindung_ha = 60, N_Bindung_ha_gr10P = 90, "
            "N_Bindung_dt_FM = 0.5, N_Bindung_dt_FM_gr10P = 0.8, HauptfruchtNummer = 311101, "
            "Kultur = 'Kleegras' WHERE ID = 104"));
        // Runs after crop 104 is made a legume and creates its legume record, one of the six
        // records of 2023 counted below.
        FieldsAndCrops::UpdateLegumeRecords(c, 104);
        // Arguments are category, product number, amount, date and field. Four of these are dated
        // 2023; the 2024 record must stay out of the 2023 lists.
        for (const NewRecord &r :
             {input(Mineral, 25, 3, QDate(2023, 4, 1), 1), input(Organisch, 29, 20, QDate(2023, 3, 15), 4),
              input(AndereStoffe, 1, 10, QDate(2023, 5, 2), 4), input(Mineral, 25, 2, QDate(2024, 2, 1), 1),
              input(Organisch, 40, 15, QDate(2023, 7, 1), 3)}) {
            const AddResult added = AddRecord(c, r);
            // The refusal message from AddRecord is printed, and setup stops at the first refused
            // record.
            ASSERT_GT(added.id, 0) << added.message.toStdString();
        }
        // A grazing record needs the number of animals and days; without the animals its figures
        // are 0 (see RecordQueriesTest).
        NewRecord grazing = input(Beweidung, 41, 0, QDate(2023, 6, 1), 1);
        grazing.weideTiere = 20;
        grazing.weideTage = 30;
        ASSERT_GT(AddRecord(c, grazing).id, 0);
    }
};

} // namespace

// Each name is prefix, Kreis padded to 3 digits, EU number reduced to its digits and padded to 12,
// year and ".TXT". " 104 " trims to "104"; " 276 0123456789 " yields 13 digits, kept unpadded; an
// empty Kreis gives "000"; "../12" loses its dots and slash.
TEST(RecordExports, reportingFileNames)
{
    struct Case
    {
        const char *prefix, *kreis, *eu;
        int year;
        const char *name;
    } cases[] = {
        {"Duengungen_", "7", "1234", 2024, "Duengungen_007_000000001234_2024.TXT"},
        {"Anl5_", " 104 ", " 276 0123456789 ", 2023, "Anl5_104_2760123456789_2023.TXT"},
        {"Anl5NG_", "", "../12", 2021, "Anl5NG_000_000000000012_2021.TXT"},
    };
    for (const Case &k : cases)
        EXPECT_EQ(RecordExports::ReportingFileName(QString::fromLatin1(k.prefix), QString::fromLatin1(k.kreis),
                                                   QString::fromLatin1(k.eu), k.year),
                  QString::fromLatin1(k.name));
}

TEST_F(RecordExportsDb, filesMatchTheirGoldenCopies)
{
    ScriptedDialogsGuard dialogs;
    // This nested folder does not exist yet, so the writers have to create it before expectGolden
    // can read the files.
    const QString folder = out.filePath(QStringLiteral("Meldepflichten_2023/B_000000001234"));
    const QString applications = RecordExports::WriteApplicationsFile(c, 2, 2023, folder);
    const QString statement = RecordExports::WriteStatementFile(c, 2, 2023, folder);
    const QString nitrate = RecordExports::WriteNitrateStatementFile(c, 2, 2023, folder);
    // The date is fixed so the date cell of the list, and thus the golden copy, does not change
    // from day to day.
    const QString csv =
        RecordExports::WriteRecordsCsv(c, 2, 2023, out.filePath(QStringLiteral("Liste.txt")), QDate(2024, 3, 1));
    // No dialog text means no writer reported a failure.
    EXPECT_TRUE(dialogs->texts().isEmpty()) << dialogs->texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(applications, QDir(folder).filePath(QStringLiteral("Duengungen_007_000000001234_2023.TXT")));
    EXPECT_EQ(csv, out.filePath(QStringLiteral("Liste.txt")));
    expectGolden(applications, QStringLiteral("Duengungen_007_000000001234_2023.TXT"));
    expectGolden(statement, QStringLiteral("Anl5_007_000000001234_2023.TXT"));
    expectGolden(nitrate, QStringLiteral("Anl5NG_007_000000001234_2023.TXT"));
    expectGolden(csv, QStringLiteral("Liste.CSV"));
    // Only the TXT files end with a check line; the CSV has none.
    for (const QString &file : {applications, statement, nitrate})
        expectCheckLine(readBytes(file));

    // Every line keeps its columns, and the farm name reads back (its TAB as a blank).
    QString flatName = kFarmName;
    flatName.replace(QLatin1Char('\t'), QLatin1Char(' '));
    for (const QString &file : {applications, statement, nitrate}) {
        const QList<QStringList> lines = tabLines(readBytes(file));
        // At least the head line and one line holding the farm values.
        ASSERT_GE(lines.size(), 2) << file.toStdString();
        for (const QStringList &line : lines)
            EXPECT_EQ(line.size(), lines[0].size()) << file.toStdString();
        EXPECT_EQ(lines[1][0], flatName);
        EXPECT_EQ(lines[1][1], QStringLiteral("1234")) << "farm values are trimmed";
    }
    SheetCells sheet;
    // Reading the CSV back with the sheet loader undoes the quoting. RawCell takes column, then
    // row.
    LoadSheetCsvFile(sheet, csv);
    EXPECT_EQ(sheet.RawCell(1, 1), flatName);
    // The CRLF in the street became two blanks.
    EXPECT_EQ(sheet.RawCell(1, 2), QStringLiteral("Feldweg 1  Hof 2")) << "a line break stays within its line";
    EXPECT_EQ(sheet.RawCell(1, 3), QStringLiteral("12345 Heide Ortsteil Nord"));
    EXPECT_EQ(sheet.RawCell(15, 2), QStringLiteral("01.03.2024"));
    // Rows 1 to 8 hold the heads, so the six records of 2023 fill rows 9 to 14.
    EXPECT_EQ(sheet.LastUsedRow(), 9 + 5) << "the six records of 2023 from row 9";
    bool named = false;
    // Scans column 8 of every record row for the renamed fertilizer.
    for (int row = 9; row <= sheet.LastUsedRow(); ++row)
        named = named || sheet.RawCell(8, row) == QStringLiteral("KAS; \"27\"");
    EXPECT_TRUE(named) << "a name with a semicolon and quotes reads back";
}

TEST_F(RecordExportsDb, aYearWithoutRecordsWritesTheHeadsOnly)
{
    ScriptedDialogsGuard dialogs;
    // Removes every record, the legume record included.
    c.Execute(QStringLiteral("DELETE FROM Dung"));
    const QString applications = RecordExports::WriteApplicationsFile(c, 2, 2023, out.path());
    const QList<QStringList> lines = tabLines(readBytes(applications));
    // Only the head line is left, and it keeps its full 38 columns.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].size(), 38);
    expectCheckLine(readBytes(applications));

    const QString csv =
        RecordExports::WriteRecordsCsv(c, 2, 2023, out.filePath(QStringLiteral("leer.csv")), QDate(2024, 3, 1));
    const QByteArray bytes = readBytes(csv);
    // Eight head lines, the same rows 1 to 8 that precede the records in the full list.
    EXPECT_EQ(bytes.count("\r\n"), 8);
    // The unit row is the last line, with the cubic sign in Win1252.
    EXPECT_TRUE(bytes.endsWith("ha;j/n;;;;;t/m\xB3/ha;zu je 24 h;;kg/ha;kg/ha;kg/ha;kg/ha\r\n"));
}

TEST_F(RecordExportsDb, workbookCellsReadBack)
{
    ScriptedDialogsGuard dialogs;
    // The program folder has no "src": the build's templates are used.
    const QString target = out.filePath(QStringLiteral("Liste.xlsx"));
    // A target already holding other content must be replaced by the workbook.
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("alt");
    old.close();
    ASSERT_TRUE(RecordExports::WriteRecordsWorkbook(c, 2, 2023, target, out.path(), false, QDate(2024, 3, 1)));
    EXPECT_TRUE(dialogs->texts().isEmpty()) << dialogs->texts().join(QLatin1Char('\n')).toStdString();

    // The handler is replaced by one that does nothing while the book is read, and is cleared
    // again at the end of the block.
    TExcelZugriff::setShowHandler([](const QString &) {});
    TExcelZugriff book;
    ASSERT_TRUE(book.OpenWorkbook(target));
    auto cell = [&](const char *col, int row) {
        return book.CellValue(QStringLiteral("Tabelle1"), QString::fromLatin1(col), row);
    };
    // Unlike the TXT and CSV files, the workbook keeps the TAB in the farm name.
    EXPECT_EQ(cell("A", 1).toString(), kFarmName);
    EXPECT_EQ(cell("O", 1).toString(), QStringLiteral("Datum"));
    EXPECT_EQ(cell("O", 2).toString(), QStringLiteral("01.03.2024"));
    EXPECT_EQ(cell("A", 3).toString(), QStringLiteral("12345 Heide Ortsteil Nord"));
    EXPECT_EQ(cell("A", 6).toString(), QStringLiteral("Jahr 2023"));
    EXPECT_EQ(cell("I", 8).toString(), QStringLiteral("t/m³/ha"));
    EXPECT_EQ(cell("A", 7).toString(), QStringLiteral("Schlag-Nr.")) << "the template's heads stay";
    // Rows follow the list order: field name, date, category.
    EXPECT_EQ(cell("B", 9).toString(), QStringLiteral("Am Weg"));
    EXPECT_EQ(cell("F", 9).toString(), QStringLiteral("01.04.2023"));
    EXPECT_EQ(cell("H", 9).toString(), QStringLiteral("KAS; \"27\""));
    EXPECT_DOUBLE_EQ(cell("C", 9).toDouble(), 5);
    // Mineral amounts in dt are listed in t: 3 dt gives 0.3.
    EXPECT_NEAR(cell("I", 9).toDouble(), 0.3, 1e-12) << "mineral dt as t";
    EXPECT_DOUBLE_EQ(cell("L", 9).toDouble(), 81);
    EXPECT_EQ(cell("B", 10).toString(), QStringLiteral("Am Weg"));
    // The grazing record of 20 animals for 30 days is the second record on "Am Weg": 30 in column
    // J and 20 in column K.
    EXPECT_DOUBLE_EQ(cell("J", 10).toDouble(), 30);
    EXPECT_DOUBLE_EQ(cell("K", 10).toDouble(), 20);
    EXPECT_EQ(cell("D", 11).toString(), QStringLiteral("Ja"));
    // Rows 9 to 14 hold the six records of 2023, so row 15 is empty.
    EXPECT_FALSE(cell("A", 15).isValid()) << "the 2024 record is not listed";
    TExcelZugriff::setShowHandler(nullptr);
    book.SaveOnly();

    // A target that cannot be removed is reported and left alone.
    dialogs->clear();
    const QString locked = out.filePath(QStringLiteral("offen.xlsx"));
    // A folder named like the target, with content inside it, cannot be removed as a file.
    QDir(out.path()).mkpath(QStringLiteral("offen.xlsx/inhalt"));
    EXPECT_FALSE(RecordExports::WriteRecordsWorkbook(c, 2, 2023, locked, out.path(), false));
    // The message shows the path with native separators.
    EXPECT_EQ(dialogs->texts().value(0),
              QStringLiteral("Datei \"%1\" lässt sich nicht überschreiben/löschen. Eventuell ist sie noch geöffnet.")
                  .arg(QDir::toNativeSeparators(locked)));
}

TEST_F(RecordExportsDb, windowButtonsWriteTheChosenFile)
{
    ScriptedDialogsGuard dialogs;
    QStringList asked;
    QString answer;
    // Kept to restore the hook after the form is gone.
    auto previous = SheetHooks::FileDialogHook();
    // Records filter and start folder of every request. The answer starts empty, which stands for
    // a cancelled dialog.
    SheetHooks::FileDialogHook() = [&](bool save, const QString &filter, const QString &start, QString *) {
        EXPECT_TRUE(save);
        asked << filter << start;
        return answer;
    };
    {
        // The scope destroys the form before the hook is restored.
        TAufzeichnungsForm form(c, 2, 2023, kFarmName);
        form.setProgramFolder(out.path());
        // Buttons are found by their text; click() works on hidden buttons too.
        QPushButton *hidden = form.button(QStringLiteral("Datenexport Düngung"));
        ASSERT_NE(hidden, nullptr);
        EXPECT_TRUE(hidden->isHidden());

        // The trailing blanks are part of the button text.
        form.button(QStringLiteral("CSV-Export     "))->click();
        EXPECT_EQ(asked,
                  (QStringList{QStringLiteral("CSVdateien (*.CSV)|*.csv"), QDir(out.path()).filePath(QString())}));
        EXPECT_TRUE(dialogs->texts().isEmpty()) << "a cancelled dialog writes nothing";
        // Given without an extension; the written file gets ".CSV" appended.
        answer = out.filePath(QStringLiteral("Aufzeichnung"));
        form.button(QStringLiteral("CSV-Export     "))->click();
        EXPECT_TRUE(QFile::exists(out.filePath(QStringLiteral("Aufzeichnung.CSV"))));
        EXPECT_EQ(dialogs->texts(), QStringList{QStringLiteral("Fertig")});

        // The hidden "Datenexport" buttons of the two statement pages.
        int statements = 0;
        // Two hidden "Datenexport" buttons, one on each statement page; each writes its statement
        // file.
        for (QPushButton *b : form.findChildren<QPushButton *>())
            if (b->text() == QLatin1String("Datenexport") && b->isHidden()) {
                b->click();
                ++statements;
            }
        EXPECT_EQ(statements, 2);
        hidden->click();
        // The window writes all three files below the program folder, in
        // Meldepflichten_<year>/B_<EU number padded to 12>.
        for (const char *name : {"Duengungen_007_000000001234_2023.TXT", "Anl5_007_000000001234_2023.TXT",
                                 "Anl5NG_007_000000001234_2023.TXT"})
            EXPECT_TRUE(QFile::exists(
                out.filePath(QStringLiteral("Meldepflichten_2023/B_000000001234/") + QString::fromLatin1(name))))
                << name;
    }
    SheetHooks::FileDialogHook() = previous;
}

TEST_F(RecordExportsDb, commandLineWritesTheSameFiles)
{
    // The connection is closed so the database file can be copied whole into the data folder the
    // command line reads.
    c.Close();
    ASSERT_TRUE(QFile::copy(db.fileName(), out.filePath(QStringLiteral("Nivaro2021.mdb"))));
    auto cli = [&](const QStringList &args) {
        QProcess p;
        p.start(QStringLiteral(NIVARO_CLI), QStringList{QStringLiteral("--datadir"), out.path()} + args);
        // Waits up to 60 seconds, then returns whatever exit code and error output there are.
        p.waitForFinished(60000);
        return std::pair{p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
    };
    const QStringList farmYear{QStringLiteral("--betrieb"), QStringLiteral("2"), QStringLiteral("--jahr"),
                               QStringLiteral("2023")};
    const QString folder = out.filePath(QStringLiteral("Meldungen"));
    ASSERT_TRUE(QDir(out.path()).mkdir(QStringLiteral("Meldungen"))); // a folder given must exist
    // The last three calls expect exit code 2: an unknown report "bilanz", an unknown format "ods"
    // and farm 9.
    struct Call
    {
        QStringList args;
        int code;
        QString file; // written, when the call succeeds
    } calls[] = {
        {QStringList{QStringLiteral("meldedatei"), QStringLiteral("duengungen")} + farmYear + QStringList{folder}, 0,
         QDir(folder).filePath(QStringLiteral("Duengungen_007_000000001234_2023.TXT"))},
        {QStringList{QStringLiteral("meldedatei"), QStringLiteral("anl5")} + farmYear + QStringList{folder}, 0,
         QDir(folder).filePath(QStringLiteral("Anl5_007_000000001234_2023.TXT"))},
        {QStringList{QStringLiteral("meldedatei"), QStringLiteral("anl5ng")} + farmYear + QStringList{folder}, 0,
         QDir(folder).filePath(QStringLiteral("Anl5NG_007_000000001234_2023.TXT"))},
        {QStringList{QStringLiteral("export"), QStringLiteral("aufzeichnung")} + farmYear +
             QStringList{QStringLiteral("--format"), QStringLiteral("csv"), out.filePath(QStringLiteral("cli.csv"))},
         0, out.filePath(QStringLiteral("cli.csv"))},
        {QStringList{QStringLiteral("export"), QStringLiteral("aufzeichnung")} + farmYear +
             QStringList{QStringLiteral("--format"), QStringLiteral("xlsx"), out.filePath(QStringLiteral("cli.xlsx"))},
         0, out.filePath(QStringLiteral("cli.xlsx"))},
        {QStringList{QStringLiteral("meldedatei"), QStringLiteral("bilanz")} + farmYear + QStringList{folder}, 2,
         QString()},
        {QStringList{QStringLiteral("export"), QStringLiteral("aufzeichnung")} + farmYear +
             QStringList{QStringLiteral("--format"), QStringLiteral("ods"), out.filePath(QStringLiteral("x.ods"))},
         2, QString()},
        {QStringList{QStringLiteral("meldedatei"), QStringLiteral("anl5"), QStringLiteral("--betrieb"),
                     QStringLiteral("9"), QStringLiteral("--jahr"), QStringLiteral("2023"), folder},
         2, QString()},
    };
    for (const Call &call : calls) {
        const auto [code, err] = cli(call.args);
        EXPECT_EQ(code, call.code) << call.args.join(QLatin1Char(' ')).toStdString() << "\n" << err.toStdString();
        // A file is checked only for calls that are expected to succeed.
        if (!call.file.isEmpty()) {
            EXPECT_TRUE(QFile::exists(call.file)) << call.file.toStdString();
        }
    }
    // The command line writes what the window writes.
    expectGolden(out.filePath(QStringLiteral("Meldungen/Duengungen_007_000000001234_2023.TXT")),
                 QStringLiteral("Duengungen_007_000000001234_2023.TXT"));
    expectGolden(out.filePath(QStringLiteral("Meldungen/Anl5NG_007_000000001234_2023.TXT")),
                 QStringLiteral("Anl5NG_007_000000001234_2023.TXT"));
}
