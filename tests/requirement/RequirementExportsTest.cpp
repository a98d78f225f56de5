// The lists of the requirement pages as CSV files and workbooks.
#include "requirement/RequirementExports.h"

#include "ScriptedDialogs.h"
#include "TempDatabase.h"
#include "output/TExcelZugriff.h"
#include "store/Win1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace RequirementExports;

namespace {
// A fixed date makes the Datum cell, 31.01.2025, and so every written byte repeatable.
const QDate kToday(2025, 1, 31);

// Farm 2, year 2024: field 1 (SchlagNr 3) in a nitrate area with two crops and a valid phosphate result;
// field 2 grassland with too little P; field 3 fallow with a requirement of 0 and no crops.
void fillFarm(TADOModConnection &c, int year = 2024)
{
    // The name holds a quote, a semicolon and a tab, so both the CSV quoting and the unchanged
    // workbook value can be checked.
    c.Execute(
        QStringLiteral("INSERT INTO Betriebe (ID, Betriebsname, SitzStrasse, SitzPLZ, SitzOrt, SitzOrtsTeil) VALUES "
                       "(2, :name, 'Lindenstraße 5', '12345', 'Au', 'Öd')"),
        {{QStringLiteral(":name"), QStringLiteral("Hof \"Süd\"; Nord\tWest")}});
    c.Execute(QStringLiteral("INSERT INTO DuengeJahr (BetriebsNr, Duengejahr) VALUES (2, %1)").arg(year));
    // Field 1 has BewirtschaftungsAuflagen 2, HD_DNG NULL and HD_DNG_RG 40. Field 2 has HD_DNG 0
    // and P_Gehalt 0.09. Field 3 has P_DuengeBedarf 0 and HD_DNG NULL. These values decide which
    // autumn list shows a field and which phosphate results get cleared.
    c.Execute(
        QStringLiteral(
            "INSERT INTO Schlag (BetriebsNr, Jahr, Parzelle, SchlagNr, SchlagName, Groesse, BewirtschaftungsAuflagen, "
            "KulturGruppe, NutzungsForm, P_Jahre, P_Methode, P_Gehalt, P2O5_Gehalt, P_AnalyseDatum, P_GehaltsKlasse, "
            "HFEinzelertrag, P_DuengeBedarf, P2O5_DuengeBedarf, P_DuengeBedarfFachlich, HD_FA, HD_VF, HD_LOD, HD_DNG, "
            "HD_DNG_RG) VALUES "
            "(2, %1, 1, 3, 'Am Weg', 12.5, 2, 1, 1, 3, 1, 5, 11.46, '2018-03-01 00:00:00', 'C', 80, 30, 68.7, 25, "
            "3, 8, NULL, NULL, 40), "
            "(2, %1, 2, 5, 'Wiese; nass', 2, 1, 2, 2, 3, 1, 0.09, 2.06, '2020-03-01 00:00:00', 'A', 90, 12, 27.5, 10, "
            "9, 2, 0, 0, NULL), "
            "(2, %1, 3, 7, 'Acker', 1.25, 1, 1, 4, 3, 1, 4, NULL, NULL, NULL, 50, 0, 0, 0, NULL, NULL, 0, NULL, NULL)")
            .arg(year));
    // Field 1 gets two crops, the second without yield or Nmin. Field 2 gets one grassland crop of
    // KulturGruppe 2, and field 3 gets none.
    c.Execute(
        QStringLiteral("INSERT INTO Anbau (BetriebsNr, Jahr, Parzelle, FruchtNr, Kultur, KulturGruppe, TatsErtrag, "
                       "Nmin_0_30, Nmin_30_60, Nmin_60_90, Nmin, Duengebedarf, BerechnungsDatum) VALUES "
                       "(2, %1, 1, 1, 'Winterweizen', 1, 80, 20, 15, 10, 45, 187, '2024-03-01 00:00:00'), "
                       "(2, %1, 1, 2, 'Mais', 1, 0, NULL, NULL, NULL, NULL, 150, '2024-03-01 00:00:00'), "
                       "(2, %1, 2, 1, 'Dauergrünland', 2, 90, NULL, NULL, NULL, NULL, 200, '2024-03-01 00:00:00')")
            .arg(year));
}

// A file that cannot be opened yields '(fehlt)', so the comparison fails with readable text
// instead of an empty side.
QByteArray fileBytes(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(fehlt)");
}

// Builds the expected file: every row ends with CR LF, the last one too, and the text is encoded
// as Windows-1252 like the written list.
QByteArray lines(const QStringList &rows)
{
    return ToWin1252(rows.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// The farm name as the CSV must write it: quoted because of the semicolon, inner quotes doubled,
// the tab turned into a space.
const QString kName = QStringLiteral("\"Hof \"\"Süd\"\"; Nord West\"");
// Postcode, place, 'Ortsteil' and the district, as the third line of each list.
const QString kPlace = QStringLiteral("12345 Au Ortsteil Öd");

// Returns n semicolons. semis(13) before Datum puts it in the 14th column, N, of the nitrogen
// list. Likewise 15 gives column P for phosphate and 7 gives column H for autumn.
QString semis(int n)
{
    return QString(n, QLatin1Char(';'));
}
} // namespace

TEST(RequirementExports, csvListsByteForByte)
{
    TempDatabase db;
    TADOModConnection &c = db.connection();
    fillFarm(c);
    ScriptedDialogsGuard dialogs;
    struct Case
    {
        List list;
        QStringList rows;
    };
    // Field rows start at row 9, and each formula names its own row. In the nitrogen list, 149,6
    // is 187 less 20 %: 187 × 0.8 = 149.6. The grassland row is outside the nitrate area, so that
    // column stays empty and its Nmin cells read 'entfällt'. The plain autumn list shows field 2
    // (HD_DNG 0) only. The nitrate-area list shows field 1 (HD_DNG_RG 40) only.
    const Case cases[] = {
        {List::Stickstoff,
         {kName + semis(13) + QStringLiteral("Datum"),
          QStringLiteral("Lindenstraße 5") + semis(13) + QStringLiteral("31.01.2025"), kPlace, QString(),
          QStringLiteral("Schlagübersicht N-Düngebedarfsermittlung nach DüV"), QStringLiteral("Jahr 2024"),
          QStringLiteral("Schlag-Nr.;Schlagname;Größe;Nitrat-gebiet;Kultur;verwendetes Ertrags- Niveau;Nmin kg/ha;;;"
                         "Nmin gesamt angerechnet;Dünge- bedarf nach DüV;Düngebedarf Nitratgebiet abzüglich 20 %;"
                         "bereits gedüngt;verbleibende Menge"),
          QStringLiteral(
              ";;ha;j/n;;\"dt/ha; dt TM/ha\";0-30 cm;30-60 cm;60-90 cm;kg N/ha;kg N/ha;kg N/ha;kg N/ha;kg N/ha"),
          QStringLiteral("3;Am Weg;12,5;Ja;Winterweizen;80;20;15;10;45;187;149,6;;= K9-M9"),
          // No yield: the requirement is emptied before the list is written.
          QStringLiteral("3;Am Weg;12,5;Ja;Mais;0;0;0;0;0;0;0;;= K10-M10"),
          QStringLiteral(
              "5;\"Wiese; nass\";2;Nein;Dauergrünland;90;entfällt;entfällt;entfällt;entfällt;200;;;= K11-M11")}},
        {List::Phosphor,
         {kName + semis(15) + QStringLiteral("Datum"),
          QStringLiteral("Lindenstraße 5") + semis(15) + QStringLiteral("31.01.2025"), kPlace, QString(),
          QStringLiteral("Schlagübersicht Phosphor-Düngebedarfsermittlung"), QStringLiteral("Jahr 2024"),
          QStringLiteral(
              "Schlag-Nr.;Schlagname;Größe;Nutzungs-art;Nitrat-gebiet;Betrachtungs-zeitraum;Kultur Anbau-jahr;"
              "verwen- detes Ertrags- Niveau;Analyse-Datum;Ergebnis Phosphat Boden-untersuchung;"
              "Einstufung Boden-Gehaltsklasse;Düngebedarf nach DüV;Düngebedarf nach DüV;"
              "Düngebedarf  Empfehlung Fachbehörde;im Betrachtungs-zeitraum gedüngt;"
              "verbleibende maximal zu düngende Menge"),
          QStringLiteral(";;ha;;j/n;;;\"dt/ha; dt TM/ha\";;mg P2O5/100 g;;kg P/ha;kg P2O5/ha;kg P/ha;kg P/ha;kg P/ha"),
          QStringLiteral("3;Am Weg;12,5;Ackerland;ja;2024-2026;Mais;0;01.03.2018;11,46;C;30;68,7;25;;=L9-O9"),
          QStringLiteral("5;\"Wiese; nass\";2;Grünland;nein;2024-2026;Dauergrünland;90;01.03.2020;2,06;A;;;;;=L10-O10"),
          QStringLiteral("7;Acker;1,25;Brache;nein;2024-2026;;0;;0;;;;;;=L11-O11")}},
        {List::Herbst,
         {kName + semis(7) + QStringLiteral("Datum"),
          QStringLiteral("Lindenstraße 5") + semis(7) + QStringLiteral("31.01.2025"), kPlace, QString(),
          QStringLiteral("Schlagübersicht Herbstdüngung auf Ackerland"), QStringLiteral("Jahr 2024"),
          QStringLiteral("Schlag-Nr.;Schlagname;Größe;Vorfrucht;Geplante/angebaute Fruchtart;"
                         "Langjährig organisch gedüngte Fläche;Düngebedarf gesamt N;Düngebedarf Ammonium-N"),
          QStringLiteral(";;ha;;;j/n;kg N/ha;kg NH4-N/ha"),
          // A result cleared to 0 is listed; field 3 without a result is not.
          QStringLiteral("5;\"Wiese; nass\";2;Mais;Sonstige (kein N-Düngebedarf);Nein;0;0")}},
        {List::HerbstNitratgebiet,
         {kName + semis(7) + QStringLiteral("Datum"),
          QStringLiteral("Lindenstraße 5") + semis(7) + QStringLiteral("31.01.2025"), kPlace, QString(),
          QStringLiteral("Schlagübersicht Herbstdüngung auf Ackerland (Nitratgebiet)"), QStringLiteral("Jahr 2024"),
          QStringLiteral("Schlag-Nr.;Schlagname;Größe;Vorfrucht;Geplante/angebaute Fruchtart;"
                         "Langjährig organisch gedüngte Fläche;Düngebedarf gesamt N;Düngebedarf Ammonium-N"),
          QStringLiteral(";;ha;;;j/n;kg N/ha;kg NH4-N/ha"),
          QStringLiteral("3;Am Weg;12,5;alle anderen Vorfrüchte;\"Winterraps nach anderen VF; Aussaat bis 15.09., "
                         "Nmin <= 45 kg/ha\";;40;30")}},
    };
    // All four lists go to the same file name, each run overwriting the previous one. Prepare runs
    // before each WriteCsv, so the list sees the cleared results checked at the end.
    for (const Case &k : cases) {
        // The trace names the template and the list number, which tells the four cases apart in
        // failure output.
        SCOPED_TRACE(TemplateName(k.list).toStdString() + std::to_string(int(k.list)));
        ASSERT_TRUE(HasFields(c, k.list, 2, 2024));
        Prepare(c, k.list, 2, 2024);
        QString written;
        // WriteCsv reports the name it wrote. A name given with '.txt' is kept as it is.
        ASSERT_TRUE(WriteCsv(c, k.list, 2, 2024, db.dir() + QStringLiteral("/liste.txt"), kToday, &written));
        EXPECT_EQ(written, db.dir() + QStringLiteral("/liste.txt"));
        // Both sides are widened byte by byte with fromLatin1, so a mismatch shows every differing
        // byte, umlauts included.
        EXPECT_EQ(QString::fromLatin1(fileBytes(written)), QString::fromLatin1(lines(k.rows)));
    }
    // None of the four lists may raise a dialog.
    EXPECT_TRUE(dialogs->texts().isEmpty()) << dialogs->texts().join(QLatin1Char('|')).toStdString();
    // The phosphate clean-up took the results of the fields that do not count; the advisory value stays.
    EXPECT_EQ(
        c.ScalarValue(QStringLiteral("SELECT COUNT(*) FROM Schlag WHERE P_DuengeBedarf IS NULL AND P2O5_DuengeBedarf "
                                     "IS NULL"))
            .toInt(),
        2);
    // Both requirements are gone on two fields. Field 2 loses them because its P_Gehalt 0.09 is
    // below the 0.1 that phosphateResultValidity accepts, and field 3 because its requirement is
    // 0. Field 2 keeps its advisory 10 and field 1 its 30.
    EXPECT_EQ(c.ScalarValue(QStringLiteral("SELECT P_DuengeBedarfFachlich FROM Schlag WHERE Parzelle = 2")).toInt(),
              10);
    EXPECT_EQ(c.ScalarValue(QStringLiteral("SELECT P_DuengeBedarf FROM Schlag WHERE Parzelle = 1")).toInt(), 30);
}

TEST(RequirementExports, nitrateAutumnPageOfEarlyYearsListsNoField)
{
    TempDatabase db;
    fillFarm(db.connection(), 2020);
    // With the same data in 2020, the nitrate-area list has no field while the plain autumn list
    // has some.
    EXPECT_FALSE(HasFields(db.connection(), List::HerbstNitratgebiet, 2, 2020));
    EXPECT_TRUE(HasFields(db.connection(), List::Herbst, 2, 2020));
    QString written;
    // WriteCsv still succeeds and writes the heading block. The bytes are read from the name it
    // reports, so the test does not assume '/hd' was kept.
    ASSERT_TRUE(WriteCsv(db.connection(), List::HerbstNitratgebiet, 2, 2020, db.dir() + QStringLiteral("/hd"), kToday,
                         &written));
    const QByteArray bytes = fileBytes(written);
    // The file ends right after the unit line, so no field row follows.
    EXPECT_TRUE(bytes.endsWith(ToWin1252(QStringLiteral(";;ha;;;j/n;kg N/ha;kg NH4-N/ha\r\n"))));
}

TEST(RequirementExports, phosphateResultValidity)
{
    struct Case
    {
        const char *what;
        const char *column;
        QVariant value;
        bool valid;
    };
    // Each case changes one column of a complete row. The limits come in pairs: P_Gehalt 0.1
    // passes and 0.09 fails. A sample dated in the sixth year before 2024 passes, one in the
    // seventh fails. A yield of 1.5 passes and 0.5 fails.
    const Case cases[] = {
        {"complete", nullptr, {}, true},
        {"P content 0.1", "P_Gehalt", 0.1, true},
        {"P content 0.09", "P_Gehalt", 0.09, false},
        {"sample of year - 6", "P_AnalyseDatum", QStringLiteral("2018-12-31 00:00:00"), true},
        {"sample of year - 7", "P_AnalyseDatum", QStringLiteral("2017-12-31 00:00:00"), false},
        {"no sample date", "P_AnalyseDatum", QVariant(), false},
        {"yield rounds to 0", "HFEinzelertrag", 0.5, false},
        {"yield rounds to 2", "HFEinzelertrag", 1.5, true},
        {"requirement 0", "P_DuengeBedarf", 0, false},
        {"EUF at 3.6", "P_Methode", 3, false},
    };
    for (const Case &k : cases) {
        // This base row is valid for 2024: P_Method 1, content 1.0 and 3.6, sampled in 2022, yield
        // 80, requirement 20.
        QHash<QString, QVariant> row{{QStringLiteral("P_Methode"), 1},
                                     {QStringLiteral("P2O5_Gehalt"), 3.6},
                                     {QStringLiteral("P_Gehalt"), 1.0},
                                     {QStringLiteral("P_AnalyseDatum"), QStringLiteral("2022-01-01 00:00:00")},
                                     {QStringLiteral("HFEinzelertrag"), 80},
                                     {QStringLiteral("P_DuengeBedarf"), 20}};
        if (k.column)
            row[QString::fromLatin1(k.column)] = k.value;
        // The lambda returns the hash value, so a column set to QVariant() reads as NULL, as in
        // the 'no sample date' case.
        EXPECT_EQ(PhosphateResultValid([&](const QString &name) { return row.value(name); }, 2024), k.valid) << k.what;
    }
}

TEST(RequirementExports, workbookCellsReadBack)
{
    TempDatabase db;
    TADOModConnection &c = db.connection();
    fillFarm(c);
    ScriptedDialogsGuard dialogs;
    const QString file = db.dir() + QStringLiteral("/Stickstoff.xlsx");
    // Prepare runs only for the nitrogen list before it is written.
    Prepare(c, List::Stickstoff, 2, 2024);
    ASSERT_EQ(WriteWorkbook(c, List::Stickstoff, 2, 2024, file, db.dir(), false, kToday), WorkbookResult::Written);
    // The .xls name makes the phosphate list be written in the older format.
    const QString p = db.dir() + QStringLiteral("/Phosphor.xls");
    ASSERT_EQ(WriteWorkbook(c, List::Phosphor, 2, 2024, p, db.dir(), false, kToday), WorkbookResult::Written);
    const QString h = db.dir() + QStringLiteral("/Herbst.xlsx");
    ASSERT_EQ(WriteWorkbook(c, List::HerbstNitratgebiet, 2, 2024, h, db.dir(), false, kToday), WorkbookResult::Written);
    EXPECT_TRUE(dialogs->texts().isEmpty()) << dialogs->texts().join(QLatin1Char('|')).toStdString();

    // One expected cell: the workbook, the column letter, the row, and the value. A null QVariant
    // means an empty cell.
    struct Cell
    {
        const QString *file;
        const char *column;
        int row;
        QVariant value;
    };
    // In the nitrogen list, M9 ('bereits gedüngt') and L11 (grassland outside the nitrate area)
    // stay empty. In the phosphate list, M10 is empty because field 2's result does not count. The
    // autumn sheet has only one field row, so A10 is empty.
    const Cell cells[] = {
        {&file, "A", 1, QStringLiteral("Hof \"Süd\"; Nord\tWest")},
        {&file, "N", 1, QStringLiteral("Datum")},
        {&file, "N", 2, QStringLiteral("31.01.2025")},
        {&file, "A", 3, kPlace},
        {&file, "A", 5, QStringLiteral("Schlagübersicht N-Düngebedarfsermittlung nach DüV")}, // from the template
        {&file, "A", 6, QStringLiteral("Jahr 2024")},
        {&file, "F", 7, QStringLiteral("verwendetes Ertrags- Niveau")},
        {&file, "A", 9, QStringLiteral("3")},
        {&file, "C", 9, 12.5},
        {&file, "L", 9, 149.6},
        {&file, "M", 9, QVariant()},
        {&file, "G", 11, QStringLiteral("entfällt")},
        {&file, "L", 11, QVariant()},
        {&p, "P", 1, QStringLiteral("Datum")},
        {&p, "H", 7, QStringLiteral("verwen- detes Ertrags- Niveau")},
        {&p, "F", 9, QStringLiteral("2024-2026")},
        {&p, "M", 9, 68.7},
        {&p, "M", 10, QVariant()},
        {&h, "A", 5, QStringLiteral("Schlagübersicht Herbstdüngung auf Ackerland (Nitratgebiet)")},
        {&h, "H", 1, QStringLiteral("Datum")},
        {&h, "G", 9, 40.0},
        {&h, "H", 9, 30.0},
        {&h, "A", 10, QVariant()},
    };
    for (const Cell &cell : cells) {
        TExcelZugriff excel;
        ASSERT_TRUE(excel.OpenWorkbook(*cell.file));
        const QVariant v = excel.CellValue(QStringLiteral("Tabelle1"), QString::fromLatin1(cell.column), cell.row);
        // Doubles are compared with a tolerance. Everything else, empty cells included, must match
        // exactly.
        if (cell.value.typeId() == QMetaType::Double)
            EXPECT_NEAR(v.toDouble(), cell.value.toDouble(), 1e-9)
                << cell.file->toStdString() << " " << cell.column << cell.row;
        else
            EXPECT_EQ(v, cell.value) << cell.file->toStdString() << " " << cell.column << cell.row;
        excel.SaveOnly();
    }
    TExcelZugriff excel;
    ASSERT_TRUE(excel.OpenWorkbook(file));
    // Each of the three nitrogen rows has a formula naming its own row, and the row after them has
    // none.
    for (int row : {9, 10, 11})
        EXPECT_EQ(excel.CellFormula(QStringLiteral("Tabelle1"), QStringLiteral("N"), row),
                  QStringLiteral("=K%1-M%1").arg(row));
    EXPECT_TRUE(excel.CellFormula(QStringLiteral("Tabelle1"), QStringLiteral("N"), 12).isEmpty());
    excel.SaveOnly();
    ASSERT_TRUE(excel.OpenWorkbook(p));
    // The phosphate formula in the third field row also uses its own row number.
    EXPECT_EQ(excel.CellFormula(QStringLiteral("Tabelle1"), QStringLiteral("P"), 11), QStringLiteral("=L11-O11"));
    excel.SaveOnly();
    // With NIVARO_SCREENSHOTS set, copies of the three workbooks are left there. Any old copy is
    // removed first, because QFile::copy does not overwrite an existing file.
    if (const QString out = QString::fromLocal8Bit(qgetenv("NIVARO_SCREENSHOTS")); !out.isEmpty())
        for (const QString &f : {file, p, h}) {
            QFile::remove(out + QLatin1Char('/') + QFileInfo(f).fileName());
            QFile::copy(f, out + QLatin1Char('/') + QFileInfo(f).fileName());
        }
}

TEST(RequirementExports, workbookFailuresAreReported)
{
    TempDatabase db;
    fillFarm(db.connection());
    ScriptedDialogsGuard dialogs;
    // A template folder of the program's own whose template is no workbook: the list cannot be filled.
    QDir(db.dir()).mkdir(QStringLiteral("src"));
    // The file holds plain text, so the template cannot be read as a workbook.
    QFile bad(db.dir() + QStringLiteral("/src/ListeHD.srcx"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("kein Arbeitsblatt");
    bad.close();
    EXPECT_EQ(WriteWorkbook(db.connection(), List::Herbst, 2, 2024, db.dir() + QStringLiteral("/h.xlsx"), db.dir(),
                            false, kToday),
              WorkbookResult::Failed);
    // The message ends with the cause.
    EXPECT_TRUE(dialogs->texts().value(0).startsWith(WorkbookFailedMessage(List::Herbst) + QLatin1Char('\n')))
        << dialogs->texts().value(0).toStdString();
    // The two lists have differently worded failure messages, and both texts are pinned as they
    // are.
    EXPECT_TRUE(WorkbookFailedMessage(List::Herbst).contains(QStringLiteral("Excel war ist offen")));
    EXPECT_TRUE(WorkbookFailedMessage(List::Stickstoff).contains(QStringLiteral("Excel ist noch offen")));
}

// The formula column computes when a spreadsheet program opens the workbook (LibreOffice, when installed).
TEST(RequirementExports, formulaColumnComputesInLibreOffice)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    // The test is skipped when soffice is not on the path.
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice ist nicht installiert";
    TempDatabase db;
    fillFarm(db.connection());
    ScriptedDialogsGuard dialogs;
    const QString file = db.dir() + QStringLiteral("/Stickstoff.xlsx");
    ASSERT_EQ(WriteWorkbook(db.connection(), List::Stickstoff, 2, 2024, file, db.dir(), false, kToday),
              WorkbookResult::Written);
    QProcess p;
    // -env:UserInstallation gives LibreOffice a fresh profile inside the temporary folder. The
    // headless conversion then neither uses nor changes a profile outside the test.
    p.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + db.dir() + QStringLiteral("/lo"),
                      QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("csv"),
                      QStringLiteral("--outdir"), db.dir(), file});
    // The conversion gets up to 180 s to finish.
    ASSERT_TRUE(p.waitForFinished(180000));
    QFile csv(db.dir() + QStringLiteral("/Stickstoff.csv"));
    // --convert-to csv keeps the base name, so Stickstoff.xlsx becomes Stickstoff.csv in --outdir.
    // If the file is missing, LibreOffice's standard error is printed.
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly)) << p.readAllStandardError().constData();
    const QList<QByteArray> rows = csv.readAll().split('\n');
    // Lines are split on newline, so index 8 is spreadsheet row 9, the first field row. At least
    // 11 lines are needed to reach row 11.
    ASSERT_GE(rows.size(), 11);
    // K minus the empty "bereits gedüngt" column.
    EXPECT_TRUE(rows[8].trimmed().endsWith(",187")) << rows[8].constData();
    // Row 11, the grassland crop: K 200 minus an empty M gives 200.
    EXPECT_TRUE(rows[10].trimmed().endsWith(",200")) << rows[10].constData();
}
