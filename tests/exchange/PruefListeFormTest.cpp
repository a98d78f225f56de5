/*
 * Tests the check list shown before a submission. It builds a four-field reporting farm, adds two
 * errors and passes the three findings from SubmissionCheck::Check to TPruefListeForm. It then
 * checks the grid rows, the button labels, and which choice and finding each button leaves behind.
 */
#include "ReportingFarm.h"
#include "TempDatabase.h"
#include "exchange/ui/TPruefListeForm.h"

#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

TEST(PruefListeForm, listsTheFindingsAndLeadsToTheChosenField)
{
    TempDatabase db;
    CreateReportingFarm(db.connection(), 2, 4);
    // Field 4 gets an 8-character field block and field 2's "KAS" application (Kategorie 1) loses
    // its date. Together with the farm's EU-number warning this gives two errors and one warning.
    db.connection().Execute(QStringLiteral("update Schlag set Feldblock = 'DEMVLI05' where Parzelle = 4; "
                                           "update Dung set Datum = null where Parzelle = 2 and Kategorie = 1"));
    const auto findings = SubmissionCheck::Check(db.connection(), 2, 2024);
    ASSERT_EQ(findings.size(), 3u);

    TPruefListeForm form(findings);
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Prüfliste vor der Meldung"));
    EXPECT_EQ(form.btnWeiter()->text(), QStringLiteral("Trotzdem exportieren"));
    QTableWidget *grid = form.grdBefunde();
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("Fehler"));
    // Errors come first, ordered by field (2, then 4). The farm-wide warning comes last, with an
    // empty field cell because it belongs to no field.
    EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral("2"));
    EXPECT_EQ(grid->item(1, 1)->text(), QStringLiteral("4"));
    EXPECT_EQ(grid->item(2, 0)->text(), QStringLiteral("Warnung"));
    EXPECT_EQ(grid->item(2, 1)->text(), QString());
    // When NIVARO_SCREENSHOTS names a folder, a picture of the shown form is saved there; when it
    // is unset or empty, nothing is written.
    if (const QByteArray dir = qgetenv("NIVARO_SCREENSHOTS"); !dir.isEmpty())
        form.grab().save(QString::fromUtf8(dir) + QStringLiteral("/pruefliste.png"));

    // The "Zum Schlag" button reports the finding of the selected row, here the field-4 error.
    grid->selectRow(1);
    form.btnZumSchlag()->click();
    EXPECT_EQ(form.choice(), TPruefListeForm::Choice::ZumSchlag);
    ASSERT_TRUE(form.chosenFinding().has_value());
    EXPECT_EQ(form.chosenFinding()->parzelle, 4);
    EXPECT_EQ(form.chosenFinding()->place, SubmissionCheck::Place::Schlag);

    // With only a warning in the list, the continue button loses the "Trotzdem" wording, and
    // continuing leaves no chosen finding.
    TPruefListeForm warningsOnly({findings[2]});
    EXPECT_EQ(warningsOnly.btnWeiter()->text(), QStringLiteral("Exportieren"));
    warningsOnly.btnWeiter()->click();
    EXPECT_EQ(warningsOnly.choice(), TPruefListeForm::Choice::Weiter);
    EXPECT_FALSE(warningsOnly.chosenFinding().has_value());
    TPruefListeForm cancelled(findings);
    cancelled.btnAbbrechen()->click();
    EXPECT_EQ(cancelled.choice(), TPruefListeForm::Choice::Abbrechen);
}
