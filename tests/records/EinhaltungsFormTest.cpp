/*
 * Exercises the compliance-check window in two ways, after addFindings has written records that
 * break rules. One test opens the window from the records window. A zero-delay timer queues checks
 * that run inside the modal dialog: they read the finding grid, click rows and press "Zum Schlag".
 * Once the dialog closes, the records window must show field 4. The other test collects the text
 * of every PDF page through a finish handler, first for a farm without findings and then with
 * them.
 */
#include "RecordsFixture.h"
#include "ScriptedDialogs.h"
#include "output/TPDFDruckausgabe.h"
#include "records/ComplianceCheck.h"
#include "records/RecordReports.h"
#include "records/ui/TAufzeichnungsForm.h"
#include "records/ui/TEinhaltungsForm.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

namespace {
class ComplianceWindow : public RecordsDb
{
protected:
    // The first test requires this guard's collected texts to be empty, so any message box shown
    // during the run fails it.
    ScriptedDialogsGuard dialogs;

    // Field 4 gets slurry on 10 January (blocking period of arable land) without a requirement; field 1
    // 205 kg N against a requirement of 200 (within the allowance).
    void addFindings()
    {
        c.Execute(QStringLiteral("UPDATE Anbau SET KulturGruppe = 1, Duengebedarf = 200 WHERE ID = 101"));
        c.Execute(QStringLiteral("UPDATE Anbau SET KulturGruppe = 1 WHERE ID = 104"));
        // With N 100, the amount 2.05 below gives 2.05 × 100 = 205 kg N, which is 5 above the
        // requirement of 200.
        c.Execute(QStringLiteral("INSERT INTO S_MinDung (BetriebsNr, DuengeMittelNr, Duengemittel, DuengerGruppeNr, N, "
                                 "P2O5, P, Auswahl, Herkunft_Nr) VALUES (2, 26, 'N 100', 1, 100, 0, 0, 1, 1)"));
        // A failing ASSERT here only returns from addFindings, not from the calling test.
        ASSERT_GT(AddRecord(c, input(Mineral, 26, 2.05, QDate(2023, 3, 20))).id, 0);
        ASSERT_GT(AddRecord(c, input(Organisch, 29, 10, QDate(2023, 1, 10), 4)).id, 0);
    }
    // Reads one column of every row, top to bottom; every row must have an item in that column.
    static std::vector<QString> rowTexts(QTableWidget *grid, int column)
    {
        std::vector<QString> out;
        for (int row = 0; row < grid->rowCount(); ++row)
            out.push_back(grid->item(row, column)->text());
        return out;
    }
};
} // namespace

// From the records window: the findings Fehler first, the rule explained, "Zum Schlag" selects the field there.
TEST_F(ComplianceWindow, zumSchlagSelectsTheFieldInTheRecordsWindow)
{
    addFindings();
    TAufzeichnungsForm records(c, 2, 2023, QStringLiteral("Hof Süd"));
    records.show();
    // The records window starts on field 1, so ending on field 4 can only come from "Zum Schlag".
    ASSERT_EQ(records.fields().FieldByName(QStringLiteral("Parzelle"))->AsInteger(), 1);
    bool checked = false;
    // The click on "Einhaltungsprüfung" blocks while the modal window runs, so the checks are
    // queued with a zero timeout and run inside its event loop. A failed ASSERT here leaves only
    // the lambda, and checked stays false.
    QTimer::singleShot(0, [&] {
        auto *form = qobject_cast<TEinhaltungsForm *>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        checked = true;
        QTableWidget *grid = form->findingGrid();
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Einhaltungsprüfung:  Hof Süd / 2023"));
        // Both Fehler rows are on field 4 and sort ahead of the Hinweis on field 1. Column 6 holds
        // the figure and column 7 the limit, both with a decimal comma.
        EXPECT_EQ(rowTexts(grid, 0), (std::vector<QString>{QStringLiteral("Fehler"), QStringLiteral("Fehler"),
                                                           QStringLiteral("Hinweis")}));
        EXPECT_EQ(rowTexts(grid, 1),
                  (std::vector<QString>{QStringLiteral("4"), QStringLiteral("4"), QStringLiteral("1")}));
        EXPECT_EQ(grid->item(2, 6)->text(), QStringLiteral("205,0"));
        EXPECT_EQ(grid->item(2, 7)->text(), QStringLiteral("200,0"));
        // The explanation follows the chosen row.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(2, 8)).center());
        EXPECT_EQ(grid->currentRow(), 2);
        EXPECT_TRUE(form->explanation()->text().contains(QStringLiteral("§ 3 Abs. 3 und 5 DüV")));
        // Row 0 is a field-4 finding, so "Zum Schlag" must close the dialog and move the records
        // window to field 4.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(0, 8)).center());
        QTest::mouseClick(form->button(QStringLiteral("Zum Schlag")), Qt::LeftButton);
        EXPECT_FALSE(form->isVisible());
    });
    QTest::mouseClick(records.button(QStringLiteral("Einhaltungsprüfung")), Qt::LeftButton);
    EXPECT_TRUE(checked);
    EXPECT_EQ(records.fields().FieldByName(QStringLiteral("Parzelle"))->AsInteger(), 4);
    EXPECT_TRUE(dialogs->texts().isEmpty()) << dialogs->texts().join(QLatin1Char('|')).toStdString();
}

// The report: a header with farm and year, one entry per finding with field, date, figure and limit, and the
// explanation of each rule found; "keine Beanstandung" without findings.
TEST_F(ComplianceWindow, reportListsEveryFindingOrNoObjection)
{
    QStringList texts;
    // Each finished PDF replaces the list with the text of all its pages, so after a click the
    // list holds only that report.
    TPDFDruckausgabe::setFinishHandler([&](TPDFDruckausgabe &r) {
        texts.clear();
        for (int page = 0; page < r.PageCount(); ++page)
            for (const auto &t : r.Texts(page))
                texts << t.text;
    });
    {
        // The block ends the empty window before addFindings changes the data.
        TEinhaltungsForm empty(c, 2, 2023, QStringLiteral("Hof Süd"));
        EXPECT_EQ(empty.findingGrid()->rowCount(), 0);
        // With no row there is no field to go to, so the button starts disabled.
        EXPECT_FALSE(empty.button(QStringLiteral("Zum Schlag"))->isEnabled());
        QTest::mouseClick(empty.button(QStringLiteral("Bericht drucken")), Qt::LeftButton);
    }
    EXPECT_TRUE(texts.contains(QStringLiteral("keine Beanstandung")));
    EXPECT_TRUE(texts.contains(QStringLiteral("für das Kalenderjahr 2023")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Hof Süd")));

    addFindings();
    TEinhaltungsForm form(c, 2, 2023, QStringLiteral("Hof Süd"));
    QTest::mouseClick(form.button(QStringLiteral("Bericht drucken")), Qt::LeftButton);
    // Reset before the captured list leaves scope, so later PDF output no longer reaches this
    // lambda.
    TPDFDruckausgabe::setFinishHandler(nullptr);
    EXPECT_FALSE(texts.contains(QStringLiteral("keine Beanstandung")));
    // The counts match the three grid rows of the first test: two Fehler and one Hinweis.
    EXPECT_EQ(texts.count(QStringLiteral("Fehler")), 2);
    EXPECT_EQ(texts.count(QStringLiteral("Hinweis")), 1);
    EXPECT_TRUE(texts.contains(QStringLiteral("10.01.2023")));
    EXPECT_TRUE(texts.contains(QStringLiteral("4 Hinterm Hof")));
    EXPECT_TRUE(texts.contains(QStringLiteral("205,0")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Sperrfrist: Sperrfristen (§ 6 Abs. 8 und 9, § 13a Abs. 2 DüV)")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Duengebedarf: Düngebedarf (§ 3 Abs. 3 und 5 DüV)")));
}
