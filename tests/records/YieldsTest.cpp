/*
 * Checks the yield records: the pure helpers of Yields (range message, year columns, file names),
 * the TErtragsForm window over S_KulturenNP, and the export file. The export is a tab-separated
 * Latin-1 file with CRLF records and a closing check-code line. farmWithCrops gives farm 2 crops
 * that differ in whether they are chosen, used or fallow. It also gives farm 3 the same wheat, so
 * a test can check that another farm stays untouched. Message boxes are scripted, except in one
 * test that types real keys into the grid and watches windowed dialogs.
 */
#include "records/Yields.h"

#include "ScriptedDialogs.h"
#include "TempDatabase.h"
#include "WindowedDialogs.h"
#include "records/ui/TErtragsForm.h"
#include "store/TextHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

TEST(Yields, plausibilityAndYearColumns)
{
    // With a yield level of 80, a zero yield gets a message; with level 1 it gets none.
    EXPECT_EQ(Yields::CheckRow(0, 0, 80, 2024).isEmpty(), false) << "no yield is out of range when the level is known";
    EXPECT_EQ(Yields::CheckRow(0, 0, 1, 2024), QString());
    EXPECT_EQ(
        Yields::CheckRow(7.9, 0, 80, 2024),
        QStringLiteral(
            "Der tatsächliche Ertrag im Normalgebiet liegt außerhalb des zulässigen Bereichs von 8 und 180 dt/ha. "
            "Bitte korrigieren."));
    EXPECT_EQ(
        Yields::CheckRow(80, 200, 80, 2024),
        QStringLiteral(
            "Der tatsächliche Ertrag im Nitratgebiet liegt außerhalb des zulässigen Bereichs von 8 und 180 dt/ha. "
            "Bitte korrigieren."));
    // Up to 2020 the nitrate-area yield is not checked, so 200 passes.
    EXPECT_EQ(Yields::CheckRow(80, 200, 80, 2020), QString()) << "no nitrate-area yield up to 2020";
    EXPECT_EQ(Yields::CheckRow(80, 0, 80, 2024), QString());
    // Year columns carry a two-digit suffix; 2031 has no column and gives an empty name.
    EXPECT_EQ(Yields::YearColumn(2024), QStringLiteral("TatsErtrag_24"));
    EXPECT_EQ(Yields::YearColumn(2031), QString());
    EXPECT_EQ(Yields::PreviousYearColumn(2019), QStringLiteral("TatsErtrag_18"));
    EXPECT_EQ(Yields::PreviousYearColumn(2020), QStringLiteral("TatsErtrag_19"));
    EXPECT_EQ(Yields::PreviousYearColumn(2024), QStringLiteral("TatsErtrag_23"));
    // District 64 is padded to "064", and the EU number is trimmed and left-padded with zeros to
    // 12 digits.
    EXPECT_EQ(Yields::FileName(64, QStringLiteral(" 27612000001 "), 2024),
              QStringLiteral("Ertraege_064_027612000001_2024.TXT"));
}

namespace {
void farmWithCrops(TADOModConnection &c)
{
    c.Execute(QStringLiteral(
        "insert into Betriebe (ID, Betriebsname, EU_NUMMER, SitzOrt, KreisNr, Kreis, BKR) values "
        "(2, 'Hof Süd', '276120000001', 'Beelitz', 69, 'Potsdam-Mittelmark', 104), (3, 'Andere', '', '', 0, '', 0)"));
    // Wheat is chosen with a 2023 yield of 77.5. The meadow is not chosen but flagged
    // IsEinzelErtrag. The legume fallow is chosen with level 0, and Silomais is neither chosen nor
    // used. Farm 3 repeats the wheat with yield 80.
    c.Execute(QStringLiteral(
        "insert into S_KulturenNP (BetriebsNr, FA_NR, Kultur, Kulturgruppe, Ertragsniveau, FRU_ARTGRNR, Auswahl, "
        "TatsErtrag, TatsErtrag_23, IsEinzelErtrag) values "
        "(2, 224101, 'Winterweizen A, B', 1, 80, 100, 1, 80, 77.5, 0), "
        "(2, 257201, 'Wiesen 4-Schnittnutzung', 2, 90, 320, 0, 0, 0, 1), "
        "(2, 394101, 'Rotationsbrache mit Leguminosen', 1, 0, 750, 1, 0, 0, 0), "
        "(2, 244101, 'Silomais', 1, 450, 310, 0, 0, 0, 0), "
        "(3, 224101, 'Winterweizen A, B', 1, 80, 100, 1, 80, 0, 0)"));
    c.Execute(QStringLiteral("insert into DuengeJahr (BetriebsNr, Duengejahr) values (2, 2024)"));
    // The meadow counts as used because it is the following crop of field 1 in 2024.
    c.Execute(
        QStringLiteral("insert into Schlag (BetriebsNr, Jahr, Parzelle, Folgefrucht_1) values (2, 2024, 1, 257201)"));
}
} // namespace

TEST(Yields, windowListsChosenAndUsedCropsAndChecksBeforeSaving)
{
    TempDatabase db;
    auto &c = db.connection();
    farmWithCrops(c);
    ScriptedDialogsGuard dialogs;
    TErtragsForm form(c, 2, 2024);
    QAbstractItemModel *m = form.grid()->model();
    // Wheat is chosen and the meadow is used, so both are listed. Silomais is neither, and the
    // fallow is left out although chosen.
    ASSERT_EQ(m->rowCount(), 2) << "chosen or used crops of the farm, no fallow";
    EXPECT_EQ(m->index(0, 0).data().toString(), QStringLiteral("Wiesen 4-Schnittnutzung"));
    // The Vorjahr column shows TatsErtrag_23 with a decimal comma.
    EXPECT_EQ(m->index(1, YieldListModel::Vorjahr).data().toString(), QStringLiteral("77,5"));
    EXPECT_EQ(m->headerData(YieldListModel::Ertrag, Qt::Horizontal).toString(),
              QStringLiteral("betrieblicher Ertrag 2024"));
    // Each row shows its own unit: dry matter for the meadow only.
    EXPECT_EQ(m->index(0, YieldListModel::Einheit).data().toString(), QStringLiteral("dt TM/ha"));
    EXPECT_EQ(m->index(1, YieldListModel::Einheit).data().toString(), QStringLiteral("dt/ha"));
    // No nitrate-area yield entered: the 0 is not marked.
    EXPECT_FALSE(m->index(1, YieldListModel::ErtragNG).data(Qt::BackgroundRole).isValid());
    EXPECT_FALSE(form.grid()->isColumnHidden(YieldListModel::ErtragNG));
    // The meadow has no yield: its cell is painted, and saving it is refused.
    EXPECT_EQ(m->index(0, YieldListModel::Ertrag).data(Qt::BackgroundRole).value<QColor>(), QColor(243, 175, 175));
    // 180,1 lies just above the upper bound of 180, so saveRow refuses it and the row stays in
    // Edit.
    ASSERT_TRUE(m->setData(m->index(1, YieldListModel::Ertrag), QStringLiteral("180,1"), Qt::EditRole));
    EXPECT_FALSE(form.saveRow());
    EXPECT_EQ(
        dialogs->texts().value(0),
        QStringLiteral(
            "Der tatsächliche Ertrag im Normalgebiet liegt außerhalb des zulässigen Bereichs von 8 und 180 dt/ha. "
            "Bitte korrigieren."));
    EXPECT_EQ(form.list().State(), DataSetState::Edit);
    ASSERT_TRUE(m->setData(m->index(1, YieldListModel::Ertrag), QStringLiteral("75"), Qt::EditRole));
    EXPECT_TRUE(form.saveRow());
    // One save writes both TatsErtrag and the year column TatsErtrag_24. The database joins them
    // as text, so 75 reads "75.0".
    EXPECT_EQ(c.ScalarValue(QStringLiteral(
                                "select TatsErtrag || '/' || TatsErtrag_24 from S_KulturenNP where BetriebsNr = 2 and "
                                "FA_NR = 224101"))
                  .toString(),
              QStringLiteral("75.0/75.0"));
    EXPECT_EQ(m->headerData(YieldListModel::Vorjahr, Qt::Horizontal).toString(),
              QStringLiteral("Durchschnittsertrag Vorjahr"));
    EXPECT_DOUBLE_EQ(
        c.ScalarValue(QStringLiteral("select TatsErtrag from S_KulturenNP where BetriebsNr = 3")).toDouble(), 80)
        << "another farm's row is not touched";
    // A double click toggles "anderer Ertrag möglich" and saves at once.
    form.toggleEinzelertrag(1);
    EXPECT_EQ(m->index(1, YieldListModel::Einzelertrag).data().toString(), QStringLiteral("Ja"));
    EXPECT_EQ(
        c.ScalarValue(QStringLiteral("select IsEinzelErtrag from S_KulturenNP where BetriebsNr = 2 and FA_NR = 224101"))
            .toInt(),
        1);
}

TEST(Yields, year2020HidesTheNitrateAreaAndTheFileWritesZero)
{
    TempDatabase db;
    auto &c = db.connection();
    farmWithCrops(c);
    // A nitrate-area yield of 70.25 for the wheat, so the file shows 70,25 when that column
    // applies.
    c.Execute(QStringLiteral("update S_KulturenNP set TatsErtragRG = 70.25 where BetriebsNr = 2 and FA_NR = 224101"));
    {
        TErtragsForm form(c, 2, 2020);
        EXPECT_TRUE(form.grid()->isColumnHidden(YieldListModel::ErtragNG));
    }
    QTemporaryDir dir;
    ScriptedDialogsGuard dialogs;
    // Both years write the same layout. In 2020 ErtragNG is written as 0 although a value is
    // stored, and in 2024 it is 70,25 with a comma. KreisNr 69 puts "069" in the file name.
    for (int year : {2020, 2024}) {
        const QString file = Yields::WriteFile(c, 2, year, dir.path());
        ASSERT_FALSE(file.isEmpty()) << dialogs->texts().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(file.endsWith(QStringLiteral("Ertraege_069_276120000001_%1.TXT").arg(year)));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray content = f.readAll();
        // The meadow comes first with 0, 0 and "Ja" from its IsEinzelErtrag. The ü is the single
        // Latin-1 byte 0xFC.
        const QByteArray body =
            QByteArray(
                "Betriebsname\tEU_"
                "NUMMER\tSitzStrasse\tSitzPLZ\tSitzOrt\tSitzOrtsTeil\tKreisNr\tKreis\tBKR\tDuengejahr\tHF\tHF_NR\t"
                "Ertrag\tErtragNG\tAndererErtrag\r\n"
                "Hof S\xFC"
                "d\t276120000001\t\t\tBeelitz\t\t69\tPotsdam-Mittelmark\t104\t") +
            QByteArray::number(year) +
            "\tWiesen 4-Schnittnutzung\t257201\t0\t0\tJa\r\n"
            "Hof S\xFC"
            "d\t276120000001\t\t\tBeelitz\t\t69\tPotsdam-Mittelmark\t104\t" +
            QByteArray::number(year) + "\tWinterweizen A, B\t224101\t80\t" + (year == 2020 ? "0" : "70,25") +
            "\tNein\r\n";
        EXPECT_EQ(content.left(body.size()), body);
        // After the last record comes the check code of all preceding bytes, left-padded to 10
        // characters with no line break.
        EXPECT_EQ(content.mid(body.size()), PadLeft(QString::number(CheckCodeOfBytes(body)), 10).toLatin1());
    }
}

// A TAB or line break inside a text must not split a record, and the typed EU number must not steer
// the file's path: only its digits name the file.
TEST(Yields, fileKeepsItsRecordsAndPathWhateverTheTextsHold)
{
    TempDatabase db;
    auto &c = db.connection();
    farmWithCrops(c);
    // The name holds a TAB and a CR LF pair, and the EU number holds path parts.
    c.Execute(QStringLiteral("update Betriebe set Betriebsname = 'Hof' || char(9) || 'Süd' || char(13, 10) || 'Nord', "
                             "EU_NUMMER = '../2761/20000/01' where ID = 2"));
    c.Execute(QStringLiteral(
        "update S_KulturenNP set Kultur = 'Winter' || char(9) || 'weizen' where BetriebsNr = 2 and FA_NR = 224101"));
    QTemporaryDir dir;
    ScriptedDialogsGuard dialogs;
    const QString folder = dir.filePath(QStringLiteral("Meldepflichten_2024"));
    const QString file = Yields::WriteFile(c, 2, 2024, folder);
    ASSERT_FALSE(file.isEmpty()) << dialogs->texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(QFileInfo(file).absolutePath(), QDir(folder).absolutePath());
    // Only the digits of "../2761/20000/01" name the file: "27612000001" is padded to
    // "027612000001", so the file stays in folder.
    EXPECT_EQ(QFileInfo(file).fileName(), QStringLiteral("Ertraege_069_027612000001_2024.TXT"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Splitting on LF gives four pieces, since the check line ends without one.
    const QList<QByteArray> lines = f.readAll().split('\n');
    ASSERT_EQ(lines.size(), 4) << "header, two crops and the check line";
    // Each of the three records keeps 14 tabs, i.e. 15 columns, because the TAB in the name and
    // the crop became spaces.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(lines[i].count('\t'), 14) << lines[i].toStdString();
    // TAB, CR and LF each become one space, which gives "Hof Süd  Nord". The EU number stays as
    // typed inside the record.
    EXPECT_TRUE(lines[2].startsWith("Hof S\xFC"
                                    "d  Nord\t../2761/20000/01\t"))
        << lines[2].toStdString();
    EXPECT_TRUE(lines[2].contains("\tWinter weizen\t224101\t"));
}

TEST(Yields, exportFolderNamesTheFarmByTheDigitsOfItsEuNumber)
{
    EXPECT_EQ(EuNumberInFileName(QStringLiteral(" 276120000001 ")), QStringLiteral("276120000001"));
    // Only digits are kept and then left-padded to 12: "..\\..\\12/3" gives "123" and so
    // "000000000123"; empty input gives twelve zeros.
    EXPECT_EQ(EuNumberInFileName(QStringLiteral("..\\..\\12/3")), QStringLiteral("000000000123"));
    EXPECT_EQ(EuNumberInFileName(QString()), QStringLiteral("000000000000"));
    // The base, prefix plus year, and "B_" plus the padded digits of the EU number are joined, so
    // "/../9" cannot leave the base folder.
    EXPECT_EQ(FarmExportFolder(QStringLiteral("/p"), QStringLiteral("Meldepflichten_"), 2024, QStringLiteral("/../9")),
              QStringLiteral("/p/Meldepflichten_2024/B_000000000009"));
}

// Closing the window saves the row being edited, also with "Abbrechen"; a refused row keeps the window
// open until it is corrected or discarded with Escape.
TEST(Yields, closingWithAbbrechenKeepsTheEditedYield)
{
    TempDatabase db;
    auto &c = db.connection();
    farmWithCrops(c);
    ScriptedDialogsGuard dialogs;
    const QString stored =
        QStringLiteral("select TatsErtrag from S_KulturenNP where BetriebsNr = 2 and FA_NR = 224101");
    {
        TErtragsForm form(c, 2, 2024);
        form.show();
        QAbstractItemModel *m = form.grid()->model();
        ASSERT_TRUE(m->setData(m->index(1, YieldListModel::Ertrag), QStringLiteral("95"), Qt::EditRole));
        // reject saves the valid edit of 95 before closing.
        form.reject();
        EXPECT_FALSE(form.isVisible());
    }
    EXPECT_DOUBLE_EQ(c.ScalarValue(stored).toDouble(), 95);

    TErtragsForm form(c, 2, 2024);
    form.show();
    QAbstractItemModel *m = form.grid()->model();
    form.grid()->setCurrentIndex(m->index(1, YieldListModel::Ertrag));
    ASSERT_TRUE(m->setData(m->index(1, YieldListModel::Ertrag), QStringLiteral("500"), Qt::EditRole));
    // 500 is out of range, so reject shows one message, keeps the window open and leaves the row
    // in Edit.
    form.reject();
    EXPECT_TRUE(form.isVisible()) << "the out-of-range yield is neither saved nor silently dropped";
    EXPECT_EQ(dialogs->texts().size(), 1);
    EXPECT_EQ(form.list().State(), DataSetState::Edit);
    // Escape drops the edit: the row returns to Browse and shows the stored 95 again.
    QTest::keyClick(form.grid(), Qt::Key_Escape);
    EXPECT_EQ(form.list().State(), DataSetState::Browse);
    EXPECT_EQ(m->index(1, YieldListModel::Ertrag).data().toString(), QStringLiteral("95"));
    form.reject();
    EXPECT_FALSE(form.isVisible());
    EXPECT_DOUBLE_EQ(c.ScalarValue(stored).toDouble(), 95);
}

TEST(Yields, anOutOfRangeYieldIsReportedOncePerEntryAndNotAfterTheCorrection)
{
    TempDatabase db;
    auto &c = db.connection();
    farmWithCrops(c);
    WindowedDialogsGuard dialogs;
    TErtragsForm form(c, 2, 2024);
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QTableView *grid = form.grid();
    // The window is as wide as its columns need (a small screen limits it).
    int columns = 0;
    // The widths of the visible columns must fit the viewport with 2 px to spare, unless the
    // window already fills the screen width less 1 px.
    for (int col = 0; col < YieldListModel::ColumnCount; ++col)
        if (!grid->isColumnHidden(col))
            columns += grid->columnWidth(col);
    EXPECT_TRUE(columns <= grid->viewport()->width() + 2 ||
                form.width() >= form.screen()->availableGeometry().width() - 1)
        << columns << " " << grid->viewport()->width();
    grid->setFocus();
    // The wheat row: an out-of-range yield, confirmed with Enter.
    grid->setCurrentIndex(grid->model()->index(1, YieldListModel::Ertrag));
    QApplication::processEvents();
    // The focus widget is fetched for each key because the first key opens an editor that takes
    // the focus.
    for (const char *key : {"5", "0", "0"})
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(key)); // the first key opens the editor
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The short wait lets the events queued by Return run, the message among them.
    QTest::qWait(50);
    EXPECT_EQ(dialogs->texts().size(), 1) << dialogs->texts().join(QLatin1Char('|')).toStdString();
    // maxDepth() of 1 expects one message at a time, none opened over another.
    EXPECT_EQ(dialogs->maxDepth(), 1);
    EXPECT_EQ(form.list().State(), DataSetState::Edit);
    // Corrected and confirmed: saved without a further message.
    dialogs->clear();
    grid->setCurrentIndex(grid->model()->index(1, YieldListModel::Ertrag));
    QApplication::processEvents();
    // The editor is opened only if none is shown yet for the current cell.
    if (!grid->indexWidget(grid->currentIndex()))
        grid->edit(grid->currentIndex());
    QApplication::processEvents();
    QWidget *editor = QApplication::focusWidget();
    // Selecting the text lets "75" replace the 500 rather than extend it.
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->selectAll();
    QTest::keyClicks(editor, QStringLiteral("75"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::qWait(50);
    EXPECT_TRUE(dialogs->texts().isEmpty()) << dialogs->texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(
        c.ScalarValue(QStringLiteral("select TatsErtrag from S_KulturenNP where BetriebsNr = 2 and FA_NR = 224101"))
            .toDouble(),
        75);
    const QByteArray shots = qgetenv("NIVARO_SCREENSHOTS");
    if (!shots.isEmpty())
        form.grab().save(QString::fromUtf8(shots) + QStringLiteral("/ertragserfassung.png"));
    form.reject();
}

TEST(Yields, withoutAYearTheTitlesNameNoYear)
{
    TempDatabase db;
    ScriptedDialogsGuard dialogs;
    TErtragsForm form(db.connection(), 0, 0);
    // With year 0 no header may show a derived year such as -1.
    for (int col = 0; col < YieldListModel::ColumnCount; ++col)
        EXPECT_FALSE(form.grid()->model()->headerData(col, Qt::Horizontal).toString().contains(QLatin1String("-1")));
}
