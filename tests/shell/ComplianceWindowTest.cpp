/*
 * Starts the main form in an empty temporary program folder with the disclaimer accepted, then
 * seeds farm 2 with two 2024 fields and one mineral N application on field 7 in the blocking
 * period. Nested zero-delay timers drive the modal windows: each fires inside the event loop of
 * the window that the click after it opens. The outer one reads the compliance window and the
 * inner one reads the records window. Afterwards the test checks the titles, the field that was
 * opened and that the single finding disappears once the date is moved.
 */
#include "ScriptedDialogs.h"
#include "TempDatabase.h"
#include "records/ui/TAufzeichnungsForm.h"
#include "records/ui/TEinhaltungsForm.h"
#include "shell/ui/TMainForm.h"
#include "store/DatabaseSettings.h"

#include <QApplication>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

// "Einhaltungsprüfung" in the main window: the findings of the farm year; "Zum Schlag" opens the records window
// on the finding's field, and the list is checked again when it closes.
TEST(ComplianceWindow, opensFromTheMainWindowAndGoesToTheField)
{
    QTemporaryDir dir;
    ScriptedDialogsGuard dialogs;
    TMainForm form(ProgramFolder{dir.path()});
    form.setDisclaimerHook([](TADOModConnection &c) { AcceptDisclaimer(c); });
    ASSERT_TRUE(form.StartUp());
    auto &c = form.conDaten();
    c.Execute(QStringLiteral("INSERT INTO Betriebe (ID, Betriebsname) VALUES (2, 'Hof')"));
    c.Execute(QStringLiteral("INSERT INTO DuengeJahr (BetriebsNr, Duengejahr, Betriebsgroesse, Flaeche170kg) VALUES "
                             "(2, 2024, 8, 8)"));
    c.Execute(QStringLiteral("INSERT INTO Schlag (BetriebsNr, Jahr, Parzelle, SchlagName, Groesse, Kultur_ID, "
                             "BewirtschaftungsAuflagen) VALUES (2, 2024, 3, 'Vorn', 3, 31, 1), "
                             "(2, 2024, 7, 'Hinten', 5, 71, 1)"));
    c.Execute(QStringLiteral("INSERT INTO Anbau (ID, BetriebsNr, Jahr, Parzelle, FruchtNr, HauptfruchtNummer, Kultur, "
                             "KulturGruppe, Duengebedarf) VALUES (31, 2, 2024, 3, 1, 224101, 'Winterweizen', 1, 180), "
                             "(71, 2, 2024, 7, 1, 224101, 'Winterweizen', 1, 180)"));
    // Mineral N on field 7 on 20 January: in the blocking period of arable land.
    c.Execute(
        QStringLiteral("INSERT INTO Dung (BetriebsNr, Jahr, Parzelle, ProbenID, Datum, Kategorie, DngNummer, Dng, "
                       "NT, NH4N, Menge, Nges, Nverf, Pges) VALUES (2, 2024, 7, 71, '2024-01-20 00:00:00', 1, 25, "
                       "'KAS 27', 27, 27, 2, 54, 54, 0)"));
    // The rows went in through the raw connection, so the farm dataset is re-read before the
    // current year is checked.
    form.dsBetriebe().Requery();
    ASSERT_EQ(form.currentYear(), 2024);

    // The -1 values make the expectations fail if a callback never ran; openedAt 0 matches neither
    // field 3 nor field 7.
    int rows = -1, openedAt = 0, rowsAfter = -1;
    QString title, recordsTitle;
    // Armed before the click that opens the compliance window, so it fires inside that window's
    // modal loop.
    QTimer::singleShot(0, [&] {
        auto *check = qobject_cast<TEinhaltungsForm *>(QApplication::activeModalWidget());
        ASSERT_NE(check, nullptr);
        title = check->windowTitle();
        rows = check->findingGrid()->rowCount();
        // Armed before "Zum Schlag" for the same reason, so it fires in the records window's loop.
        QTimer::singleShot(0, [&] {
            auto *records = qobject_cast<TAufzeichnungsForm *>(QApplication::activeModalWidget());
            ASSERT_NE(records, nullptr);
            recordsTitle = records->windowTitle();
            openedAt = records->fields().FieldByName(QStringLiteral("Parzelle"))->AsInteger();
            // The farmer moves the record out of the blocking period.
            records->fields().Connection()->Execute(QStringLiteral("UPDATE Dung SET Datum = '2024-03-01 00:00:00'"));
            records->close();
        });
        QTest::mouseClick(check->button(QStringLiteral("Zum Schlag")), Qt::LeftButton);
        // Runs after the records window has closed, because the modal click returns only then; the
        // finding count should now be 0.
        rowsAfter = check->findingGrid()->rowCount();
        QTest::mouseClick(check->button(QStringLiteral("Schließen")), Qt::LeftButton);
    });
    QTest::mouseClick(form.button(QStringLiteral("Einhaltungsprüfung")), Qt::LeftButton);
    EXPECT_EQ(title, QStringLiteral("Einhaltungsprüfung:  Hof / 2024"));
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(recordsTitle, QStringLiteral("Düngungsaufzeichnung:  Hof / 2024"));
    EXPECT_EQ(openedAt, 7);
    EXPECT_EQ(rowsAfter, 0);
    EXPECT_TRUE(dialogs->texts().isEmpty()) << dialogs->texts().join(QLatin1Char('|')).toStdString();
}
