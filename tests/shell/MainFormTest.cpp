/*
 * Tests drive the shell's main window against a real program folder. Each test builds a TMainForm
 * on a fresh QTemporaryDir, accepts the disclaimer through a hook, calls StartUp, and then writes
 * rows straight into conDaten before pressing buttons. ScriptedDialogsGuard collects message
 * boxes, so the tests compare the collected texts instead of blocking on a dialog. Hooks set on
 * the form stand in for the requirement, check-list and finding windows and record the farm, year
 * or finding they receive. Some tests open the same folder twice, with the first form in an inner
 * scope, so the second StartUp sees what the first one left behind.
 */
#include "Screenshots.h"
#include "ScriptedDialogs.h"
#include "TempDatabase.h"
#include "controls/Edits.h"
#include "controls/TDBGridMod.h"
#include "shell/ui/TMainForm.h"
#include "store/DatabaseSettings.h"

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// Installs a disclaimer hook that accepts on whatever connection the form passes in. It must be
// set before StartUp, or start-up would stop at the disclaimer window.
void acceptDisclaimer(TMainForm &form)
{
    form.setDisclaimerHook([](TADOModConnection &c) { AcceptDisclaimer(c); });
}

} // namespace

TEST(MainForm, firstStartInAnEmptyFolder)
{
    QTemporaryDir dir;
    ScriptedDialogsGuard dialogs;
    TMainForm form(ProgramFolder{dir.path()});
    int disclaimers = 0;
    // Counts the disclaimer calls, because a first start in an empty folder must ask exactly once.
    form.setDisclaimerHook([&disclaimers](TADOModConnection &c) {
        ++disclaimers;
        AcceptDisclaimer(c);
    });
    ASSERT_TRUE(form.StartUp());
    EXPECT_EQ(disclaimers, 1);
    // StartUp creates the database file and the SIC/EC subfolder in the empty folder itself.
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("Nivaro2021.mdb"))));
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("SIC/EC"))).isDir());
    EXPECT_EQ(form.grdBetriebe()->model()->rowCount(), 0);
    EXPECT_EQ(form.grdJahre()->model()->rowCount(), 0);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Exportmodul webKALMO"));
    form.show();
    SaveScreenshot(form, "hauptfenster-leer");
    // Every listed button must refuse with the same "create a farm first" message while no farm
    // exists. The caption is streamed into the failure output, so a failing button is named.
    for (const char *caption : {"Vorauswahl", "Düngebedarfsermittlung", "Aufzeichnungspflicht", "Jahr anhängen",
                                "Export webKALMO", "Meldepflichten"}) {
        // Clears the collected texts before each click, so each comparison sees only that button's
        // message.
        dialogs->clear();
        form.button(QString::fromUtf8(caption))->click();
        EXPECT_EQ(dialogs->texts(), QStringList{QStringLiteral("Bitte erst einen Betrieb anlegen.")}) << caption;
    }
}

TEST(MainForm, selectsTheLastFarmAndItsFirstYear)
{
    QTemporaryDir dir;
    ScriptedDialogsGuard dialogs;
    {
        TMainForm form(ProgramFolder{dir.path()});
        acceptDisclaimer(form);
        ASSERT_TRUE(form.StartUp());
        auto &c = form.conDaten();
        c.Execute(QStringLiteral("insert into Betriebe (ID, Betriebsname) values (2, 'Agrar Erster'), "
                                 "(3, 'Gut Zweiter')"));
        c.Execute(QStringLiteral("insert into DuengeJahr (BetriebsNr, Duengejahr) values (3, 2025), (3, 2024)"));
        // Only the TatsErtrag of 224101 has a non-zero _24 value (81.5). The checks below expect
        // that value to replace 70 after the restart, while 60 and 400 stay as they are because
        // their _24 columns are 0.
        c.Execute(QStringLiteral("insert into S_KulturenNP (BetriebsNr, FA_NR, TatsErtrag, TatsErtrag_24, "
                                 "TatsErtragRG, TatsErtragRG_24) values (3, 224101, 70, 81.5, 60, 0), "
                                 "(3, 244101, 400, 0, 0, 0)"));
    }
    TMainForm form(ProgramFolder{dir.path()});
    acceptDisclaimer(form);
    ASSERT_TRUE(form.StartUp());
    // In Fatal mode the tester checks the farm grid's model after every change for the rest of the
    // test, including the search and the row selection below.
    QAbstractItemModelTester farmTester(form.grdBetriebe()->model(),
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Start-up picks the last farm (ID 3) and, of its years, 2024, although 2025 was inserted
    // first.
    EXPECT_EQ(form.currentFarm(), 3);
    EXPECT_EQ(form.currentYear(), 2024);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Programm Nivaro2026 - Betrieb: Gut Zweiter / Jahr: 2024"));
    auto &c = form.conDaten();
    EXPECT_DOUBLE_EQ(
        c.ScalarValue(QStringLiteral("select TatsErtrag from S_KulturenNP where BetriebsNr = 3 and FA_NR = 224101"))
            .toDouble(),
        81.5);
    EXPECT_DOUBLE_EQ(
        c.ScalarValue(QStringLiteral("select TatsErtragRG from S_KulturenNP where BetriebsNr = 3 and FA_NR = 224101"))
            .toDouble(),
        60);
    EXPECT_DOUBLE_EQ(
        c.ScalarValue(QStringLiteral("select TatsErtrag from S_KulturenNP where BetriebsNr = 3 and FA_NR = 244101"))
            .toDouble(),
        400);

    // The search field moves to the first farm whose name starts with the text.
    QTest::keyClicks(form.edtSuchen(), QStringLiteral("agr"));
    // "agr" matches "Agrar Erster" regardless of case, so farm 2 becomes current.
    EXPECT_EQ(form.currentFarm(), 2);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Exportmodul webKALMO"));
    // Row 1 is the second grid row, which is farm 3. The expectation below shows that a row change
    // lands on the farm's last year (2025), not the first one chosen at start-up.
    form.grdBetriebe()->selectRow(1);
    EXPECT_EQ(form.currentFarm(), 3);
    EXPECT_EQ(form.currentYear(), 2025) << "moving to a farm positions on its last year";
    form.show();
    SaveScreenshot(form, "hauptfenster-betrieb");
    dialogs->clear();
    std::vector<std::pair<int, int>> opened;
    // The hook stands in for the requirement window and records the farm and year it would open
    // with.
    form.setRequirementWindowHook([&opened](int farm, int year) { opened.push_back({farm, year}); });
    form.button(QStringLiteral("Düngebedarfsermittlung"))->click();
    // No message is expected, because farm 3 has both a farm and a year at this point.
    EXPECT_TRUE(dialogs->texts().isEmpty());
    EXPECT_EQ(opened, (std::vector<std::pair<int, int>>{{3, 2025}}))
        << "the requirement window opens for the current farm and year";
}

TEST(MainForm, ownOrganicFertilizerWithoutNh4BlocksTheRecordWindows)
{
    QTemporaryDir dir;
    ScriptedDialogsGuard dialogs;
    TMainForm form(ProgramFolder{dir.path()});
    acceptDisclaimer(form);
    ASSERT_TRUE(form.StartUp());
    auto &c = form.conDaten();
    c.Execute(QStringLiteral("insert into Betriebe (ID, Betriebsname) values (2, 'Hof')"));
    c.Execute(QStringLiteral("insert into DuengeJahr (BetriebsNr, Duengejahr) values (2, 2024)"));
    // An own organic fertilizer (IstEigen = 1) whose NH4 is NULL is the state that must block the
    // record windows.
    c.Execute(
        QStringLiteral("insert into S_OrgDung (BetriebsNr, OrgDngNummer, IstEigen, NH4) values (2, 300, 1, NULL)"));
    // Requery reloads the farm grid so the form sees farm 2, which was inserted behind its back.
    form.dsBetriebe().Requery();
    for (const char *caption : {"Aufzeichnung tabellarisch", "Aufzeichnungspflicht", "Export webKALMO"}) {
        dialogs->clear();
        form.button(QString::fromUtf8(caption))->click();
        // Each button must give exactly one message. startsWith leaves room for text after the
        // required sentence.
        ASSERT_EQ(dialogs->texts().size(), 1);
        EXPECT_TRUE(
            dialogs->texts()[0].startsWith(QStringLiteral("Bitte erst in der Vorauswahl ALLE eigenen organischen "
                                                          "Dünger mit einem gültigen Nverf-Gehalt versehen.")));
    }
}

#include "shell/ui/TDisclaimerForm.h"
#include "shell/ui/TInfoForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>

TEST(MainForm, disclaimerWindowNeedsTheTick)
{
    // The disclaimer window only needs a database connection, so no main form is built here.
    TempDatabase db;
    ScriptedDialogsGuard dialogs;
    TDisclaimerForm form(db.connection());
    form.show();
    SaveScreenshot(form, "disclaimer");
    // The window opens on the accept button: Space there without the tick asks for it, the program goes on.
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    auto *focused = qobject_cast<QPushButton *>(QApplication::focusWidget());
    ASSERT_TRUE(focused);
    EXPECT_EQ(focused->text(), QStringLiteral("Ich stimme zu"));
    QTest::keyClick(focused, Qt::Key_Space);
    EXPECT_TRUE(form.isVisible()) << "not closed";
    EXPECT_EQ(dialogs->texts(), QStringList{QStringLiteral("Bitte erst ankreuzen, dass Sie akzeptieren.")});
    dialogs->clear();
    // Calling the click slot directly gives the same refusal as the Space key.
    form.btnZustimmenClick();
    EXPECT_EQ(dialogs->texts(), QStringList{QStringLiteral("Bitte erst ankreuzen, dass Sie akzeptieren.")});
    // Nothing is stored while the tick is missing. IsDisclaimerAccepted turns true only after
    // ticking and clicking again.
    EXPECT_FALSE(IsDisclaimerAccepted(db.connection()));
    form.chkAkzeptiert()->setChecked(true);
    form.btnZustimmenClick();
    EXPECT_TRUE(IsDisclaimerAccepted(db.connection()));
    TInfoForm info(QStringLiteral("/home/nutzer/Nivaro"));
    info.show();
    SaveScreenshot(info, "info");
    EXPECT_FALSE(info.imgVersteckt()->isVisible());
    QApplication::setActiveWindow(&info);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&info));
    // Ctrl+Alt+Shift+M in the info window makes the hidden image visible.
    QTest::keyClick(&info, Qt::Key_M, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_TRUE(info.imgVersteckt()->isVisible());
}

#include "ReportingFarm.h"

#include <QTimer>

TEST(MainForm, recordsButtonOpensTheRecordsWindowOfTheFarmAndYear)
{
    QTemporaryDir dir;
    ScriptedDialogsGuard dialogs;
    TMainForm form(ProgramFolder{dir.path()});
    acceptDisclaimer(form);
    ASSERT_TRUE(form.StartUp());
    auto &c = form.conDaten();
    c.Execute(QStringLiteral("insert into Betriebe (ID, Betriebsname) values (2, 'Hof')"));
    form.dsBetriebe().Requery();
    form.button(QStringLiteral("Aufzeichnungspflicht"))->click();
    // A farm without a year is refused with its own message before any window opens.
    EXPECT_EQ(dialogs->texts(), QStringList{QStringLiteral("Bitte erst ein Düngejahr anlegen.")});
    c.Execute(QStringLiteral("insert into DuengeJahr (BetriebsNr, Duengejahr) values (2, 2024)"));
    form.dsBetriebe().Requery();
    QString opened;
    // A zero-delay timer runs once the modal records window has started its event loop. It records
    // the title and closes the window so that click() returns.
    QTimer::singleShot(0, [&opened] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            opened = w->windowTitle();
            w->close();
        }
    });
    dialogs->clear();
    form.button(QStringLiteral("Aufzeichnungspflicht"))->click();
    EXPECT_TRUE(dialogs->texts().isEmpty()) << dialogs->texts().join(QLatin1Char('|')).toStdString();
    // The expected title contains two spaces after the colon.
    EXPECT_EQ(opened, QStringLiteral("Düngungsaufzeichnung:  Hof / 2024"));
}

TEST(MainForm, showYearReReadsTheYearListOfTheCurrentFarm)
{
    QTemporaryDir dir;
    ScriptedDialogsGuard dialogs;
    TMainForm form(ProgramFolder{dir.path()});
    acceptDisclaimer(form);
    ASSERT_TRUE(form.StartUp());
    auto &c = form.conDaten();
    c.Execute(QStringLiteral("insert into Betriebe (ID, Betriebsname) values (2, 'Hof')"));
    form.dsBetriebe().Requery();
    ASSERT_EQ(form.currentFarm(), 2);
    // As the shape import leaves it: a year and its fields written behind the year list.
    c.Execute(QStringLiteral("insert into DuengeJahr (BetriebsNr, Duengejahr) values (2, 2025), (2, 2026)"));
    // Farm 3 is not the current farm, so showYear leaves the year at 0.
    form.showYear(3, 2025);
    EXPECT_EQ(form.currentYear(), 0);
    // For the current farm, showYear re-reads the year list, finds 2025, and the grid then shows
    // both new years.
    form.showYear(2, 2025);
    EXPECT_EQ(form.currentYear(), 2025);
    EXPECT_EQ(form.grdJahre()->model()->rowCount(), 2);
}

TEST(MainForm, meldepflichtenShowsTheCheckListFirstThenWritesTheFiles)
{
    QTemporaryDir dir;
    ScriptedDialogsGuard dialogs;
    {
        TMainForm form(ProgramFolder{dir.path()});
        acceptDisclaimer(form);
        ASSERT_TRUE(form.StartUp());
        // CreateReportingFarm fills a farm (ID 2, as checked below). Clearing Nmin on parcel 1
        // produces the finding the check list must show.
        CreateReportingFarm(form.conDaten());
        form.conDaten().Execute(QStringLiteral("update Anbau set Nmin = null where Parzelle = 1"));
    }
    TMainForm form(ProgramFolder{dir.path()});
    acceptDisclaimer(form);
    ASSERT_TRUE(form.StartUp());
    ASSERT_EQ(form.currentFarm(), 2);
    const QString folder = dir.filePath(QStringLiteral("Meldepflichten_2024/B_000276000123"));

    std::vector<SubmissionCheck::Finding> listed;
    // The answer is captured by reference in the hook, so setting it between clicks changes what
    // each click does.
    TMainForm::CheckListAnswer answer;
    form.setCheckListHook([&](const std::vector<SubmissionCheck::Finding> &findings) {
        listed = findings;
        return answer;
    });
    std::optional<SubmissionCheck::Finding> opened;
    form.setFindingWindowHook([&](int farm, int year, const SubmissionCheck::Finding &f) {
        EXPECT_EQ(farm, 2);
        EXPECT_EQ(year, 2024);
        opened = f;
    });

    // "Zum Schlag": the window of the finding opens, nothing is written.
    answer = {false, std::nullopt};
    form.button(QStringLiteral("Meldepflichten"))->click();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].parzelle, 1);
    EXPECT_EQ(listed[0].place, SubmissionCheck::Place::Kultur);
    // Second click: the answer names the first finding, so its window opens through the finding
    // hook and no files are written.
    answer = {false, listed[0]};
    form.button(QStringLiteral("Meldepflichten"))->click();
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->parzelle, 1);
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(dialogs->texts(), QStringList());

    // Passing the list: the export's own checks, then the files and the folder message.
    answer = {true, std::nullopt};
    form.button(QStringLiteral("Meldepflichten"))->click();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 5);
    ASSERT_EQ(dialogs->shown().size(), 1u);
    EXPECT_EQ(dialogs->shown()[0].kind, QStringLiteral("location"));
    EXPECT_TRUE(dialogs->shown()[0].text.endsWith(QStringLiteral("Meldepflichten_2024")));
}

#include "WindowChecks.h"
#include "shell/ShapeImport.h"
#include "shell/ui/TAktionsauswahlForm.h"
#include "shell/ui/TAnlegenForm.h"
#include "shell/ui/TFlaechentauschForm.h"
#include "shell/ui/TShapeForm.h"

// The windows of the shell at 1024 x 768 with a farm and a year: every caption whole, every list control
// opens on a click and changes nothing.
TEST(MainForm, everyWindowShowsItsTextsWholeAndItsListsOpenOnAClick)
{
    QTemporaryDir dir;
    ScriptedDialogsGuard dialogs;
    TMainForm form(ProgramFolder{dir.path()});
    acceptDisclaimer(form);
    ASSERT_TRUE(form.StartUp());
    auto &c = form.conDaten();
    c.Execute(QStringLiteral("insert into Betriebe (ID, Betriebsname, EU_NUMMER) values (2, 'Hof', '276120000001'), "
                             "(3, 'Nachbar', '276120000002')"));
    c.Execute(QStringLiteral("insert into DuengeJahr (BetriebsNr, Duengejahr, Ackerland, Gruenland, Flaeche170kg) "
                             "values (2, 2025, 10, 5, 15), (3, 2025, 8, 0, 8)"));
    // Sets the farm's SitzOrtNr to the OrtsNr that occurs most often for BLCODE 12.
    c.Execute(
        QStringLiteral("update Betriebe set SitzOrtNr = (select OrtsNr from S_Orte where BLCODE = 12 group by OrtsNr "
                       "order by count(*) desc limit 1) where ID = 2"));
    form.dsBetriebe().Requery();
    ShapeImport::Options options;
    options.euNumber = QStringLiteral("276120000001");
    options.year = 2025;
    options.folder = dir.path();
    TDisclaimerForm disclaimer(c);
    TInfoForm info(dir.path());
    TAktionsauswahlForm actions(c, 2);
    TAnlegenForm create;
    TShapeForm shape(c, 2, options, false);
    TFlaechentauschForm exchange(c, 2, QStringLiteral("Hof"), 2025);
    // Only the main window is resized to the screen size here; CheckWindows receives the other
    // windows as they are.
    form.resize(WindowChecks::kScreen);
    const QStringList found =
        WindowChecks::CheckWindows({&form, &disclaimer, &info, &actions, &create, &shape, &exchange});
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
    // Checking the windows must not raise any message box.
    EXPECT_TRUE(dialogs->texts().isEmpty()) << dialogs->texts().join(QLatin1Char('|')).toStdString();
}
