// The pages "Phosphor", "Herbstdüngung" and "Herbstdüngung Nitratgebiet" on their own (offscreen).
#include "DatabaseTest.h"
#include "RequirementFarm.h"
#include "Screenshots.h"
#include "ScriptedDialogs.h"
#include "TempDatabase.h"
#include "controls/Choices.h"
#include "controls/Panels.h"
#include "controls/THF1Book.h"
#include "masterdata/FarmMasterData.h"
#include "output/TExcelZugriff.h"
#include "requirement/RequirementExports.h"
#include "requirement/ui/THerbstSeite.h"
#include "requirement/ui/TPhosphorSeite.h"
#include "requirement/ui/TStickstoffSeite.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {
struct Pages : NewDatabaseTest
{
    void SetUp() override
    {
        AddRequirementFarm(c, 2024);
        AddTestCrops(c);
        for (int p : {1, 2}) {
            c.Execute(QStringLiteral(
                          "INSERT INTO Schlag (BetriebsNr, Jahr, Parzelle, SchlagNr, SchlagName, Feldblock, Groesse, "
                          "BewirtschaftungsAuflagen, Phosphatgebiet, NutzungsForm, BKR, AZ, BG, SteingehaltKrume, "
                          "Durchwurzelungstiefe, P_Methode, P_Gehalt, P2O5_Gehalt, P_AnalyseDatum, "
                          "P_BerechnungsDatum, Vorfrucht, NPVFAbgefahren, HauptfruchtNummer, HFEinzelertrag, Kultur, "
                          "HD_FA, HD_VF, HD_LOD) VALUES (2, 2024, %1, %1, 'Schlag %1', 'DEBBLI000000000%1', 5, %1, 1, "
                          "1, 104, 50, 3, 1, 90, 1, 6, 13.7484, '2022-03-01 00:00:00', '2024-03-01 00:00:00', 990301, "
                          "1, 990101, 60, 'Testweizen', 2, 8, 0)")
                          .arg(p));
            AddTestWheatCrop(c, p);
        }
    }
};
} // namespace

TEST_F(Pages, phosphorBerechnenShowsEveryTerm)
{
    TPhosphorSeite page(c, 2, 2024);
    page.resize(1100, 900);
    page.Enter(1);
    // Berechnen is expected to report Computed, and no dialog may appear. On failure the output
    // joins every scripted dialog text, so a refused calculation shows its reason.
    EXPECT_EQ(page.Berechnen(), PhosphateRequirement::Outcome::Computed)
        << dialogs->texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(dialogs->shown().empty()) << dialogs->texts().join(QLatin1Char('\n')).toStdString();
    // The withdrawal is 60 dt/ha × 0.8 kg P2O5/dt = 48 kg P2O5/ha. Converted with the P share of
    // P2O5, that gives 48 × 0.4364 = 20.9472 kg P/ha.
    EXPECT_NEAR(page.dsSchlag().FieldByName(QStringLiteral("P_DuengeBedarf"))->AsFloat(), 20.9472, 1e-9);
    // SetUp stores P_Gehalt 6 and P2O5_Gehalt 13.7484, which agree by 6 × 2.2914. That content is
    // expected to fall into class C.
    EXPECT_EQ(page.dsSchlag().FieldByName(QStringLiteral("P_GehaltsKlasse"))->AsString(), QStringLiteral("C"));
    EXPECT_TRUE(page.erlaeuterung().contains(QStringLiteral("Entzug 48,00 kg P2O5/ha")))
        << page.erlaeuterung().toStdString();
    // The label beside the yield basis must carry the unit dt/ha FM. ASSERT_NE stops the test
    // before a null label would be read.
    auto *base = page.findChild<QLabel *>(QStringLiteral("lblBasisHauptfruchtNummer"));
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->text(), QStringLiteral("dt/ha FM"));
    // The page is shown only after the checks, so the screenshot holds the computed state.
    page.show();
    SaveScreenshot(page, "phosphor");
}

TEST_F(Pages, phosphorEufHidesTheContentAndTheCalculation)
{
    TPhosphorSeite page(c, 2, 2024);
    page.Enter(1);
    // EnsureEditing puts the dataset into editing before a field is set. Setting P_Methode to 3,
    // the method this test ties to EufMessage, must raise that message at once, without any
    // Berechnen call.
    EnsureEditing(page.dsSchlag());
    page.dsSchlag().FieldByName(QStringLiteral("P_Methode"))->setValue(3);
    EXPECT_TRUE(dialogs->texts().contains(PhosphateRequirement::EufMessage()));
    // With that method the calculate button and the content input are hidden, and no content class
    // is kept.
    EXPECT_TRUE(page.findInput(QStringLiteral("btnPhosphorRechnen"))->isHidden());
    EXPECT_TRUE(page.findInput(QStringLiteral("edtP_Gehalt"))->isHidden());
    EXPECT_TRUE(page.dsSchlag().FieldByName(QStringLiteral("P_GehaltsKlasse"))->IsNull());
}

TEST_F(Pages, herbstPagesListTheirFieldsAndAChangedInputEmptiesTheResult)
{
    THerbstSeite normal(c, 2, 2024);
    // Both pages use the same farm and year. Only the page argument makes the second one the
    // nitrate-area variant.
    THerbstSeite nitrate(c, 2, 2024, FieldsAndCrops::Page::HerbstduengungNitratgebiet);
    nitrate.resize(1100, 800);
    normal.Enter(0);
    nitrate.Enter(0);
    // SetUp gives the fields BewirtschaftungsAuflagen equal to their parcel numbers, 1 and 2. Each
    // page lists exactly one of the two fields.
    EXPECT_EQ(normal.dsSchlag().RecordCount(), 1);
    EXPECT_EQ(nitrate.dsSchlag().RecordCount(), 1);
    // The normal page has one radio button more than the nitrate-area page, 17 against 16.
    EXPECT_EQ(nitrate.findChildren<QRadioButton *>().size(), 8 + 8);
    EXPECT_EQ(normal.findChildren<QRadioButton *>().size(), 9 + 8);

    nitrate.Berechnen();
    // The value is read back with SQL, not from the page's dataset, so Berechnen must have written
    // it to the table: 60 for parcel 2.
    EXPECT_EQ(c.ScalarValue(QStringLiteral("SELECT HD_DNG_RG FROM Schlag WHERE Parzelle = 2")).toInt(), 60);
    EnsureEditing(nitrate.dsSchlag());
    // Changing an input, here HD_LOD, empties HD_DNG_RG in the dataset straight away, so no stale
    // result sits beside new inputs. A new Berechnen then stores 0.
    nitrate.dsSchlag().FieldByName(QStringLiteral("HD_LOD"))->setAsBoolean(true);
    EXPECT_TRUE(nitrate.dsSchlag().FieldByName(QStringLiteral("HD_DNG_RG"))->IsNull());
    nitrate.Berechnen();
    EXPECT_EQ(c.ScalarValue(QStringLiteral("SELECT HD_DNG_RG FROM Schlag WHERE Parzelle = 2")).toInt(), 0);

    nitrate.Merken();
    // Merken enables btnSetzen, and Leave disables it again.
    EXPECT_TRUE(nitrate.btnSetzen()->isEnabled());
    nitrate.Leave();
    EXPECT_FALSE(nitrate.btnSetzen()->isEnabled());
    nitrate.show();
    SaveScreenshot(nitrate, "herbst_nitratgebiet");
}

TEST_F(Pages, exportButtonsAskForTheFileAndReportTheEnd)
{
    // The show handler records every file an export would open, so nothing is opened during the
    // test.
    QStringList shown;
    TExcelZugriff::setShowHandler([&](const QString &f) { shown << f; });
    QString answer; // the file the save dialog answers ("" = cancelled)
    QString filter = QStringLiteral("Excel-Datei (*.XLSX) (*.xlsx)");
    // The hook is replaced for the whole test and the saved one is put back at the end. The lambda
    // captures answer and filter by reference, so setting them before a click steers the next
    // dialog.
    auto previous = SheetHooks::FileDialogHook();
    // Every export must ask with a save dialog that starts in db.dir(). The filter handed back
    // through selected settles the extension, so '/phosphor' with the XLSX filter becomes
    // '/phosphor.xlsx'.
    SheetHooks::FileDialogHook() = [&](bool save, const QString &, const QString &start, QString *selected) {
        EXPECT_TRUE(save);
        EXPECT_EQ(start, db.dir());
        *selected = filter;
        return answer;
    };
    // An ASSERT inside this lambda leaves only the lambda. A missing button reports a failure and
    // the test goes on.
    auto click = [](QWidget &page, const char *name) {
        auto *b = page.findChild<QPushButton *>(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        b->click();
    };

    TPhosphorSeite phosphor(c, 2, 2024);
    phosphor.Enter(2);
    click(phosphor, "btnPhosphorExcel"); // cancelled: the final message all the same
    EXPECT_EQ(dialogs->texts(), QStringList{RequirementExports::WorkbookDoneMessage()});
    // After each export the current record is still parcel 2.
    EXPECT_EQ(phosphor.dsSchlag().FieldByName(QStringLiteral("Parzelle"))->AsInteger(), 2);
    dialogs->clear();
    answer = db.dir() + QStringLiteral("/phosphor");
    click(phosphor, "btnPhosphorExcel");
    EXPECT_EQ(shown, QStringList{answer + QStringLiteral(".xlsx")});
    answer = db.dir() + QStringLiteral("/phosphor.txt");
    // Here answer already ends in .txt, so the CSV is written under that very name. The dialog
    // list then holds the workbook message from the previous click and 'Fertig'.
    click(phosphor, "btnPhosphorCsv");
    EXPECT_TRUE(QFile::exists(db.dir() + QStringLiteral("/phosphor.txt")));
    EXPECT_EQ(dialogs->texts(), (QStringList{RequirementExports::WorkbookDoneMessage(), QStringLiteral("Fertig")}));
    EXPECT_EQ(phosphor.dsSchlag().FieldByName(QStringLiteral("Parzelle"))->AsInteger(), 2);

    dialogs->clear();
    THerbstSeite nitrate(c, 2, 2024, FieldsAndCrops::Page::HerbstduengungNitratgebiet);
    nitrate.Enter(0);
    answer.clear();
    click(nitrate, "btnHerbstCsv"); // a cancelled CSV export says nothing
    EXPECT_TRUE(dialogs->texts().isEmpty());
    answer = db.dir() + QStringLiteral("/herbst");
    // Switching the filter to XLS makes the second recorded file '/herbst.xls'.
    filter = QStringLiteral("Excel-Datei (*.XLS) (*.xls)");
    click(nitrate, "btnHerbstExcel");
    EXPECT_EQ(shown.value(1), db.dir() + QStringLiteral("/herbst.xls"));

    dialogs->clear();
    TStickstoffSeite nitrogen(c, 2, 2024);
    nitrogen.Enter(1);
    answer = db.dir() + QStringLiteral("/stickstoff.csv");
    click(nitrogen, "btnCsvExport");
    EXPECT_EQ(dialogs->texts(), QStringList{QStringLiteral("Fertig")});
    QFile csv(db.dir() + QStringLiteral("/stickstoff.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // The 10 line ends come from four farm lines, title, year and two heading lines (8), plus one
    // crop on each of the two fields (2).
    EXPECT_EQ(csv.readAll().count("\r\n"), 10) << "farm block, title, headings and one row per crop";

    // Restoring the hook and clearing the handler keeps later tests from calling these lambdas,
    // which refer to this test's locals.
    SheetHooks::FileDialogHook() = previous;
    TExcelZugriff::setShowHandler(nullptr);
}
