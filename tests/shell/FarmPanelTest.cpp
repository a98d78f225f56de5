/*
 * GUI tests of the main window's farm and year panels and of the action-choice dialog. The Started
 * fixture builds the main form in a temporary program folder and swaps its disclaimer,
 * action-choice, yield-window and pre-selection hooks for recorders. It then starts the form and
 * makes it the active window, so that focus and keyboard events act as they would for a user. Each
 * test drives the widgets by keys, mouse or direct slot calls. Message windows are answered in
 * advance through a scripted or windowed dialog guard. The test then checks the data set state,
 * rows read back by SQL, the recorded hook calls and the texts of the messages shown.
 */
#include "ScriptedDialogs.h"
#include "TempDatabase.h"
#include "WindowedDialogs.h"
#include "controls/Choices.h"
#include "controls/DBEdits.h"
#include "controls/Panels.h"
#include "controls/TDBGridMod.h"
#include "shell/FarmYear.h"
#include "shell/ui/TAktionsauswahlForm.h"
#include "shell/ui/TMainForm.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// Typing text with characters outside ASCII.
void typeText(QWidget *w, const QString &text)
{
    // Each character is sent as a press and a release that carry only its text and no key code, so
    // letters such as ü reach the widget as typed text.
    for (QChar c : text) {
        QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

struct Started
{
    // The folder is declared before the form because members are built in declaration order, and
    // the form's initializer reads dir.path().
    QTemporaryDir dir;
    TMainForm form{ProgramFolder{dir.path()}};
    // These lists record the hook calls in place of opening the real windows, so tests can compare
    // them with the expected farm, year and caption.
    QList<int> actionChoices;
    QList<QPair<int, int>> yieldWindows;
    QStringList preSelections;
    Started()
    {
        form.setDisclaimerHook([](TADOModConnection &c) { AcceptDisclaimer(c); });
        form.setActionChoiceHook([this](int farm) { actionChoices << farm; });
        form.setYieldWindowHook([this](int farm, int year) { yieldWindows << qMakePair(farm, year); });
        form.setPreSelectionHook([this](int farm, int year, const QString &caption) {
            preSelections << QStringLiteral("%1/%2/%3").arg(farm).arg(year).arg(caption);
        });
        EXPECT_TRUE(form.StartUp());
        form.show();
        // The form must be the active window, or focus changes and keyboard events would not reach
        // its widgets.
        QApplication::setActiveWindow(&form);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    }
    // These helpers read one scalar from the data connection as a number or as text; the tests use
    // them to read rows back after a save.
    int count(const QString &sql) { return form.conDaten().ScalarValue(sql).toInt(); }
    QString text(const QString &sql) { return form.conDaten().ScalarValue(sql).toString(); }
    // qobject_cast returns null when the control for that column is not of the requested widget
    // type.
    QLineEdit *edit(const QString &column) { return qobject_cast<QLineEdit *>(form.control(column)); }
    QComboBox *combo(const QString &column) { return qobject_cast<QComboBox *>(form.control(column)); }
    void tab()
    {
        // Tab goes to whichever widget currently has focus, so the tests follow the form's real
        // tab order.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        settle();
    }
    // Lets a closed message window hand the focus back.
    static void settle() { QTest::qWait(30); }
    // Clicks a widget of the main window with the mouse (the click moves the focus like a user's).
    void click(QWidget *w, QPoint at = QPoint())
    {
        // A null point stands for the widget's centre.
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at.isNull() ? w->rect().center() : at);
        settle();
    }
    // Clicking near the top-left corner of the farm list's viewport moves the focus out of the
    // panel, as a user leaving it would.
    void clickFarmList() { click(form.grdBetriebe()->viewport(), QPoint(5, 5)); }
    // Opens the list of a combo box with F4 and chooses the entry starting with the text, by keyboard.
    void choose(QComboBox *box, const QString &start)
    {
        // F4 toggles the popup, so it is pressed only when the list is closed; a list already open
        // stays open.
        if (!box->view()->isVisible())
            QTest::keyClick(box, Qt::Key_F4);
        QApplication::processEvents();
        ASSERT_TRUE(box->view()->isVisible());
        // The text typed into the open view selects the first entry that starts with it, and
        // Return confirms that entry.
        QTest::keyClicks(box->view(), start);
        QTest::keyClick(box->view(), Qt::Key_Return);
        QApplication::processEvents();
    }
    // A farm 2 with one year whose areas are still empty.
    void farmWithEmptyYear()
    {
        form.conDaten().Execute(QStringLiteral("insert into Betriebe (ID, Betriebsname, EU_NUMMER) values (2, 'Hof', "
                                               "'276120000001')"));
        form.conDaten().Execute(
            QStringLiteral("insert into DuengeJahr (BetriebsNr, Duengejahr, Ackerland, Gruenland, Flaeche170kg) "
                           "values (2, 2025, null, null, null)"));
        // Both data sets are requeried so that they see the rows inserted directly through SQL.
        form.dsBetriebe().Requery();
        form.dsJahr().Requery();
    }
};
} // namespace

TEST(FarmPanel, aNewFarmIsSavedWithItsMasterDataAndAsksForItsFirstYear)
{
    ScriptedDialogsGuard dialogs;
    Started s;
    s.form.button(QStringLiteral("Betrieb neu anlegen"))->click();
    QApplication::processEvents();
    QWidget *name = s.form.control(QStringLiteral("Betriebsname"));
    ASSERT_TRUE(name->hasFocus());
    EXPECT_EQ(s.form.dsBetriebe().State(), DataSetState::Insert);
    typeText(name, QStringLiteral("Müller's Hof; Nord"));
    QWidget *eu = s.form.control(QStringLiteral("EU_NUMMER"));
    eu->setFocus();
    // The typed letters are dropped, so "DE276120000001X" leaves the twelve digits 276120000001.
    QTest::keyClicks(eu, QStringLiteral("DE276120000001X"));
    EXPECT_EQ(static_cast<QLineEdit *>(eu)->text(), QStringLiteral("276120000001"));
    // Moving the focus to the farm list posts the inserted record, which the Browse state
    // confirms.
    s.form.grdBetriebe()->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(s.form.dsBetriebe().State(), DataSetState::Browse);
    const int farm = s.form.currentFarm();
    EXPECT_GT(farm, 1);
    EXPECT_EQ(s.count(QStringLiteral("select Bundesland from Betriebe where ID = %1").arg(farm)), 12);
    EXPECT_EQ(s.form.conDaten()
                  .ScalarValue(QStringLiteral("select Betriebsname from Betriebe where ID = %1").arg(farm))
                  .toString(),
              QStringLiteral("Müller's Hof; Nord"));
    // A new farm must get as many S_KulturenNP rows as farm 1 has.
    EXPECT_EQ(s.count(QStringLiteral("select count(*) from S_KulturenNP where BetriebsNr = %1").arg(farm)),
              s.count(QStringLiteral("select count(*) from S_KulturenNP where BetriebsNr = 1")));
    // The action-choice hook runs exactly once, with the new farm's ID.
    EXPECT_EQ(s.actionChoices, QList<int>{farm});
    // The choice appended no year here: the areas cannot be entered, so they are not asked for.
    EXPECT_FALSE(dialogs->texts().contains(
        QStringLiteral("Bitte tragen Sie jetzt die Flächen für Ackerland, Grünland und die 170-kg-Grenze ein.")));
    // With no year row for the farm, the area inputs stay disabled.
    EXPECT_FALSE(s.form.control(QStringLiteral("Ackerland"))->isEnabled());
}

// "Aktionsauswahl" closes only through a confirmed choice: Escape and the window's close leave it open.
TEST(FarmPanel, actionChoiceClosesOnlyThroughAChoice)
{
    TempDatabase db;
    db.connection().Execute(QStringLiteral("insert into Betriebe (ID, Betriebsname) values (2, 'Hof')"));
    ScriptedDialogsGuard dialogs;
    TAktionsauswahlForm form(db.connection(), 2);
    form.show();
    QApplication::setActiveWindow(&form);
    // Neither Escape nor close() hides the dialog, and close() reports the refusal by returning
    // false.
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.windowFlags() & Qt::WindowCloseButtonHint);
    // Choice 2 asks two scripted questions, which are queued in order: the confirmation first,
    // then the year.
    form.choice()->setItemIndex(2);
    dialogs->answer(true);
    dialogs->answer(2025);
    // The first QPushButton found among the dialog's children is clicked.
    QTest::mouseClick(form.findChild<QPushButton *>(), Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.appendedYear(), 2025);
}

TEST(FarmPanel, euNumberNeedsTwelveDigits)
{
    ScriptedDialogsGuard dialogs;
    Started s;
    s.form.conDaten().Execute(QStringLiteral("insert into Betriebe (ID, Betriebsname) values (2, 'Hof')"));
    s.form.conDaten().Execute(
        QStringLiteral("insert into DuengeJahr (BetriebsNr, Duengejahr, Ackerland, Gruenland, Flaeche170kg) "
                       "values (2, 2024, 1, 1, 2)"));
    s.form.dsBetriebe().Requery();
    QWidget *eu = s.form.control(QStringLiteral("EU_NUMMER"));
    eu->setFocus();
    // Eleven digits, one short of the required twelve; moving the focus away brings up the message
    // and takes the focus back to the field.
    QTest::keyClicks(eu, QStringLiteral("12345678901"));
    s.form.control(QStringLiteral("SitzStrasse"))->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(dialogs->texts().value(0), QStringLiteral("Bitte exakt 12 Stellen eingeben."));
    EXPECT_TRUE(eu->hasFocus());
}

TEST(FarmPanel, yearOperations)
{
    ScriptedDialogsGuard dialogs;
    Started s;
    auto &c = s.form.conDaten();
    c.Execute(QStringLiteral("insert into Betriebe (ID, Betriebsname) values (2, 'Hof')"));
    c.Execute(
        QStringLiteral("insert into DuengeJahr (BetriebsNr, Duengejahr, Ackerland, Gruenland, Flaeche170kg) values "
                       "(2, 2024, 10, 5, 15), (2, 2025, 10, 5, 15)"));
    c.Execute(QStringLiteral("insert into Schlag (BetriebsNr, Jahr, Parzelle, HauptfruchtNummer, HF_Name) values "
                             "(2, 2025, 1, 224101, 'Winterweizen A, B')"));
    s.form.dsBetriebe().Requery();
    ASSERT_EQ(s.form.currentFarm(), 2);
    // The first answer declines copying the fields from 2025, so the appended 2026 gets no Schlag
    // rows.
    dialogs->answer(false); // no fields from 2025
    s.form.btnJahrAnhaengenClick();
    EXPECT_EQ(s.form.currentYear(), 2026);
    EXPECT_EQ(s.count(QStringLiteral("select count(*) from Schlag where Jahr = 2026")), 0);
    // Appending a year opens the yield window once, for farm 2 and the new year 2026.
    EXPECT_EQ(s.yieldWindows, (QList<QPair<int, int>>{{2, 2026}}));
    EXPECT_EQ(s.form.windowTitle(), QStringLiteral("Programm Nivaro2026 - Betrieb: Hof / Jahr: 2026"));
    const QByteArray shots = qgetenv("NIVARO_SCREENSHOTS");
    if (!shots.isEmpty())
        s.form.grab().save(QString::fromUtf8(shots) + QStringLiteral("/hauptfenster-jahr.png"));

    // This answer confirms the delete of 2026, so the newest year is 2025 again.
    dialogs->answer(true);
    s.form.btnJahrLoeschenClick();
    EXPECT_EQ(s.count(QStringLiteral("select max(Duengejahr) from DuengeJahr")), 2025);
    dialogs->answer(true); // fields from 2025 this time
    s.form.btnJahrAnhaengenClick();
    // When the fields are copied, the 2025 main crop 224101 becomes the previous crop, Vorfrucht,
    // of the 2026 field.
    EXPECT_EQ(s.count(QStringLiteral("select Vorfrucht from Schlag where Jahr = 2026")), 224101);

    // Clearing the guard makes index 0 the farm-delete question and not an earlier text.
    dialogs->clear();
    dialogs->answer(true);
    s.form.btnBetriebLoeschenClick();
    EXPECT_EQ(dialogs->texts().value(0), QStringLiteral("Betrieb mit allen Daten wirklich löschen?"));
    EXPECT_EQ(s.count(QStringLiteral("select count(*) from DuengeJahr")), 0);
    EXPECT_EQ(s.count(QStringLiteral("select count(*) from Schlag")), 0);
    // Once the only farm is deleted with its years and fields, no farm is current and currentFarm
    // reports 0.
    EXPECT_EQ(s.form.currentFarm(), 0);
}

TEST(FarmPanel, appendingAYearThatExistsIsRefused)
{
    ScriptedDialogsGuard dialogs;
    Started s;
    auto &c = s.form.conDaten();
    c.Execute(QStringLiteral("insert into Betriebe (ID, Betriebsname) values (2, 'Hof')"));
    c.Execute(QStringLiteral("insert into DuengeJahr (BetriebsNr, Duengejahr) values (2, 2024)"));
    s.form.dsBetriebe().Requery();
    c.Execute(QStringLiteral("insert into DuengeJahr (BetriebsNr, Duengejahr) values (2, 2025)"));
    s.form.dsJahr().Requery();
    // First() moves the year list to 2024, but the year appended still follows 2025.
    s.form.dsJahr().First();
    // The list shows 2024 and 2025; the last year is 2025, so 2026 is appended once and then refused.
    dialogs->answer(false);
    s.form.btnJahrAnhaengenClick();
    EXPECT_EQ(s.count(QStringLiteral("select max(Duengejahr) from DuengeJahr")), 2026);
    // Three rows prove exactly one year was added: 2024, 2025 and 2026.
    EXPECT_EQ(s.count(QStringLiteral("select count(*) from DuengeJahr")), 3);
}

TEST(FarmPanel, actionChoiceC)
{
    TempDatabase db;
    db.connection().Execute(QStringLiteral("insert into Betriebe (ID, Betriebsname) values (2, 'Hof')"));
    ScriptedDialogsGuard dialogs;
    TAktionsauswahlForm form(db.connection(), 2);
    // With nothing chosen, the click shows no dialog at all.
    form.btnAuswaehlenClick(); // nothing chosen
    EXPECT_TRUE(dialogs->shown().empty());
    form.choice()->setItemIndex(2);
    dialogs->answer(true);
    // A year answer of -1 cancels: no year is appended and the dialog result is Rejected.
    dialogs->answer(-1);
    form.btnAuswaehlenClick();
    EXPECT_EQ(form.appendedYear(), 0);
    EXPECT_EQ(form.result(), QDialog::Rejected);
    dialogs->answer(true);
    dialogs->answer(2024);
    form.btnAuswaehlenClick();
    EXPECT_EQ(form.appendedYear(), 2024);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // The year row written for choice 2 stores Tierauswahl 3.
    EXPECT_EQ(db.connection()
                  .ScalarValue(QStringLiteral("select Tierauswahl from DuengeJahr where Duengejahr = 2024"))
                  .toInt(),
              3);
    // The second dialog shown is the year prompt; the first shown text is the notice that only one
    // year is created.
    EXPECT_EQ(dialogs->shown()[1].kind, QStringLiteral("year"));
    EXPECT_TRUE(dialogs->texts()[0].startsWith(QStringLiteral("Das Programm legt nur ein Jahr an")));
}

TEST(FarmPanel, actionChoiceBOpensThePreSelectionForThe2026Crops)
{
    TempDatabase db;
    db.connection().Execute(QStringLiteral("insert into Betriebe (ID, Betriebsname) values (2, 'Hof')"));
    ScriptedDialogsGuard dialogs;
    TAktionsauswahlForm form(db.connection(), 2);
    QStringList opened;
    form.setPreSelectionHook([&](int farm, int year, const QString &caption) {
        opened << QStringLiteral("%1/%2/%3").arg(farm).arg(year).arg(caption);
    });
    // Choice 1 needs only a confirmation; it appends 2026 and passes farm, year and caption to the
    // pre-selection hook.
    form.choice()->setItemIndex(1);
    dialogs->answer(true);
    form.btnAuswaehlenClick();
    EXPECT_EQ(form.appendedYear(), 2026);
    EXPECT_EQ(opened, QStringList{QStringLiteral("2/2026/Bitte wählen Sie jetzt die zu verwendenden Kulturen aus.")});
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST(FarmPanel, preSelectionNeedsAFarm)
{
    ScriptedDialogsGuard dialogs;
    Started s;
    s.form.button(QStringLiteral("Vorauswahl"))->click();
    // Without a farm, the button shows only this message and never calls the hook.
    EXPECT_EQ(dialogs->texts(), QStringList{QStringLiteral("Bitte erst einen Betrieb anlegen.")});
    EXPECT_TRUE(s.preSelections.isEmpty());
    s.form.conDaten().Execute(QStringLiteral("insert into Betriebe (ID, Betriebsname) values (2, 'Hof')"));
    s.form.conDaten().Execute(QStringLiteral("insert into DuengeJahr (BetriebsNr, Duengejahr) values (2, 2025)"));
    s.form.dsBetriebe().Requery();
    ASSERT_EQ(s.form.currentFarm(), 2);
    s.form.button(QStringLiteral("Vorauswahl"))->click();
    // From the main window, the hook gets the current farm and year and an empty caption, hence
    // the trailing slash.
    EXPECT_EQ(s.preSelections, QStringList{QStringLiteral("2/2025/")});
}

TEST(FarmPanel, aNewFarmIsSavedOnceWhenThePanelIsLeftNotWhileTheDropDownsAreUsed)
{
    WindowedDialogsGuard dialogs;
    Started s;
    // The action choice appends the first year, as its window does after a confirmed choice.
    s.form.setActionChoiceHook([&s](int farm) {
        s.actionChoices << farm;
        AppendYear(s.form.conDaten(), farm, 2025);
        s.form.showYear(farm, 2025);
    });
    s.click(s.form.button(QStringLiteral("Betrieb neu anlegen")));
    ASSERT_TRUE(s.edit(QStringLiteral("Betriebsname"))->hasFocus());
    typeText(s.edit(QStringLiteral("Betriebsname")), QStringLiteral("Hof Nord"));
    s.tab();
    // After the Tab from the name, the focus is on the EU-number edit, so the digits go there.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("276120000001"));
    s.tab();
    ASSERT_TRUE(s.edit(QStringLiteral("SitzStrasse"))->hasFocus());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Dorfstr. 1"));
    s.tab();
    QComboBox *ort = s.combo(QStringLiteral("SitzOrtNr"));
    ASSERT_TRUE(ort->hasFocus());
    // Entering the place opens nothing and chooses nothing; nothing is saved and nothing else opens.
    EXPECT_FALSE(ort->view()->isVisible());
    EXPECT_TRUE(s.form.dsBetriebe().FieldByName(QStringLiteral("SitzOrtNr"))->IsNull());
    EXPECT_EQ(s.form.dsBetriebe().State(), DataSetState::Insert);
    EXPECT_EQ(s.count(QStringLiteral("select count(*) from Betriebe where ID > 1")), 0);
    EXPECT_TRUE(s.actionChoices.isEmpty());
    // Choosing a place changes the combo but leaves the record unposted in the Insert state.
    s.choose(ort, QStringLiteral("Pritzwalk"));
    EXPECT_EQ(ort->currentText(), QStringLiteral("Pritzwalk"));
    EXPECT_EQ(s.form.dsBetriebe().State(), DataSetState::Insert);
    EXPECT_EQ(s.count(QStringLiteral("select count(*) from Betriebe where ID > 1")), 0);

    // The place-part list holds the parts of Pritzwalk only; another part can be chosen and stays.
    s.tab();
    QComboBox *teil = s.combo(QStringLiteral("SitzOrtsTeilNr"));
    // Alt+Down opens the place-part list from the keyboard.
    QTest::keyClick(teil, Qt::Key_Down, Qt::AltModifier);
    QApplication::processEvents();
    ASSERT_TRUE(teil->view()->isVisible());
    // Every entry must name Pritzwalk, proving the list is filtered by the chosen place.
    for (int i = 0; i < teil->count(); ++i)
        EXPECT_TRUE(teil->itemText(i).contains(QStringLiteral("Pritzwalk"))) << teil->itemText(i).toStdString();
    EXPECT_GT(teil->count(), 5);
    const QByteArray shots = qgetenv("NIVARO_SCREENSHOTS");
    if (!shots.isEmpty()) {
        // The drop-down list is a window of its own: drawn onto the main window where it lies.
        QPixmap picture = s.form.grab();
        QWidget *popup = teil->view()->window();
        QPainter p(&picture);
        // The popup's position on the main window is the difference of the two global top-left
        // corners.
        p.drawPixmap(popup->mapToGlobal(QPoint(0, 0)) - s.form.mapToGlobal(QPoint(0, 0)), popup->grab());
        p.end();
        picture.save(QString::fromUtf8(shots) + QStringLiteral("/betrieb-ortsteil-auswahl.png"));
    }
    s.choose(teil, QStringLiteral("Kemnitz"));
    EXPECT_EQ(teil->currentText(), QStringLiteral("Kemnitz (OT), Pritzwalk"));
    s.tab();
    // Tabbing out of the combo must not reset the chosen place part.
    EXPECT_EQ(teil->currentText(), QStringLiteral("Kemnitz (OT), Pritzwalk"));
    EXPECT_EQ(s.count(QStringLiteral("select count(*) from Betriebe where ID > 1")), 0);
    EXPECT_TRUE(s.actionChoices.isEmpty());

    // Leaving the panel saves the farm once and asks once for its first year and for the areas.
    s.clickFarmList();
    const int farm = s.form.currentFarm();
    ASSERT_GT(farm, 1);
    EXPECT_EQ(s.form.dsBetriebe().State(), DataSetState::Browse);
    EXPECT_EQ(s.count(QStringLiteral("select SitzOrtsTeilNr from Betriebe where ID = %1").arg(farm)), 70316006);
    EXPECT_EQ(s.text(QStringLiteral("select SitzOrtsTeil from Betriebe where ID = %1").arg(farm)),
              QStringLiteral("Kemnitz (OT), Pritzwalk"));
    EXPECT_EQ(s.text(QStringLiteral("select SitzStrasse from Betriebe where ID = %1").arg(farm)),
              QStringLiteral("Dorfstr. 1"));
    EXPECT_EQ(s.actionChoices, QList<int>{farm});
    EXPECT_EQ(
        dialogs->texts().count(QStringLiteral("Bitte tragen Sie jetzt die Flächen für Ackerland, Grünland und die "
                                              "170-kg-Grenze ein.")),
        1);
    // Checks the windowed dialog guard's maxDepth value for the whole sequence.
    EXPECT_EQ(dialogs->maxDepth(), 1);

    // Read again (as after a restart), the farm still shows its own place part.
    s.form.dsBetriebe().Requery();
    // After a requery, the combo still shows the stored place part and not the first entry of its
    // list.
    EXPECT_EQ(teil->currentText(), QStringLiteral("Kemnitz (OT), Pritzwalk"));
}

TEST(FarmPanel, aWrongEuNumberStopsTheSaveAndKeepsTheFocus)
{
    WindowedDialogsGuard dialogs;
    Started s;
    s.click(s.form.button(QStringLiteral("Betrieb neu anlegen")));
    typeText(s.edit(QStringLiteral("Betriebsname")), QStringLiteral("Hof Süd"));
    s.tab();
    QLineEdit *eu = s.edit(QStringLiteral("EU_NUMMER"));
    ASSERT_TRUE(eu->hasFocus());
    // Five digits are seven short of twelve, so leaving the field must be refused.
    QTest::keyClicks(eu, QStringLiteral("12345"));
    s.tab();
    QApplication::processEvents();
    EXPECT_EQ(dialogs->texts(), QStringList{QStringLiteral("Bitte exakt 12 Stellen eingeben.")});
    EXPECT_TRUE(eu->hasFocus());
    EXPECT_EQ(s.count(QStringLiteral("select count(*) from Betriebe where ID > 1")), 0);
    EXPECT_TRUE(s.actionChoices.isEmpty());

    // Leaving the panel with the wrong number does not save it either.
    dialogs->clear();
    s.clickFarmList();
    QApplication::processEvents();
    EXPECT_EQ(dialogs->texts(), QStringList{QStringLiteral("Bitte exakt 12 Stellen eingeben.")});
    EXPECT_EQ(s.count(QStringLiteral("select count(*) from Betriebe where ID > 1")), 0);
    // The record stays in Insert with no row written, so a wrong number never reaches the table.
    EXPECT_EQ(s.form.dsBetriebe().State(), DataSetState::Insert);
    EXPECT_TRUE(eu->hasFocus());
    EXPECT_TRUE(s.actionChoices.isEmpty());
    EXPECT_EQ(dialogs->maxDepth(), 1);

    // Corrected, the farm is saved.
    QTest::keyClick(eu, Qt::Key_End);
    QTest::keyClicks(eu, QStringLiteral("6789012"));
    s.clickFarmList();
    EXPECT_EQ(s.text(QStringLiteral("select EU_NUMMER from Betriebe where ID > 1")), QStringLiteral("123456789012"));
    EXPECT_EQ(s.actionChoices.size(), 1);
}

TEST(FarmPanel, eachAreaMessageOnceAndNoneForCancelOrDelete)
{
    const QString areas =
        QStringLiteral("Bitte tragen Sie jetzt die Flächen für Ackerland, Grünland und die 170-kg-Grenze ein.");
    const QString limit170 =
        QStringLiteral("Die Fläche zur Berechnung der 170-kg-Grenze kann nicht größer sein als die "
                       "Betriebsgröße.");
    WindowedDialogsGuard dialogs;
    Started s;
    s.farmWithEmptyYear();
    ASSERT_EQ(s.form.currentYear(), 2025);
    QLineEdit *acker = s.edit(QStringLiteral("Ackerland"));
    // The lambda finds the year panel's button by its caption and returns null when none matches.
    auto yearButton = [&](const QString &caption) {
        for (auto *b : s.form.pnlJahr()->findChildren<QPushButton *>())
            if (b->text() == caption)
                return b;
        return static_cast<QPushButton *>(nullptr);
    };

    // "OK" without areas: one message (the empty mandatory input), the focus in "Ackerland".
    s.click(acker);
    // OK with an empty Ackerland gives only the mandatory-input message, and the focus returns to
    // Ackerland.
    s.click(yearButton(QStringLiteral("OK")));
    EXPECT_EQ(dialogs->texts(), QStringList{QStringLiteral("Bitte gültigen Wert eingeben/auswählen.")});
    EXPECT_TRUE(acker->hasFocus());
    // Leaving the panel for the list: the area message, once.
    dialogs->clear();
    // Clicking into the year list instead gives the area message once and keeps the focus in
    // Ackerland.
    s.click(s.form.grdJahre()->viewport(), QPoint(5, 5));
    EXPECT_EQ(dialogs->texts(), QStringList{areas});
    EXPECT_TRUE(acker->hasFocus());

    // "Abbruch" asks for nothing.
    dialogs->clear();
    s.click(yearButton(QStringLiteral("Abbruch")));
    QApplication::processEvents();
    EXPECT_TRUE(dialogs->texts().isEmpty()) << dialogs->texts().join(QLatin1Char('|')).toStdString();

    // Areas that exceed the farm size: the 170-kg message once, the row is saved.
    s.click(acker);
    // Ackerland 10 and Gruenland 5 make a farm size of 15; the 170-kg area of 20 exceeds it, so
    // the message appears, yet 20 is still saved.
    QTest::keyClicks(acker, QStringLiteral("10"));
    s.tab();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("5"));
    s.edit(QStringLiteral("Flaeche170kg"))->setFocus();
    QTest::keyClicks(s.edit(QStringLiteral("Flaeche170kg")), QStringLiteral("20"));
    s.click(yearButton(QStringLiteral("OK")));
    QApplication::processEvents();
    EXPECT_EQ(dialogs->texts(), QStringList{limit170});
    EXPECT_EQ(s.count(QStringLiteral("select Flaeche170kg from DuengeJahr where BetriebsNr = 2")), 20);

    // Deleting a year or a farm whose areas are empty asks only whether to delete.
    s.form.conDaten().Execute(
        QStringLiteral("update DuengeJahr set Ackerland = null, Gruenland = null, Flaeche170kg = null"));
    s.form.dsJahr().Requery();
    dialogs->clear();
    s.click(acker);
    // This answer confirms the delete question, which must be the only message shown.
    dialogs->answer(true);
    s.click(s.form.button(QStringLiteral("Jahr löschen")));
    EXPECT_EQ(dialogs->texts(), QStringList{QStringLiteral("Jahr wirklich löschen?")});
    EXPECT_EQ(s.count(QStringLiteral("select count(*) from DuengeJahr")), 0);

    s.form.conDaten().Execute(
        QStringLiteral("insert into DuengeJahr (BetriebsNr, Duengejahr, Ackerland) values (2, 2025, null)"));
    s.form.dsJahr().Requery();
    dialogs->clear();
    s.click(acker);
    dialogs->answer(true);
    s.click(s.form.button(QStringLiteral("Betrieb löschen")));
    EXPECT_EQ(dialogs->texts(), QStringList{QStringLiteral("Betrieb mit allen Daten wirklich löschen?")});
    EXPECT_EQ(s.count(QStringLiteral("select count(*) from Betriebe where ID > 1")), 0);
}
