#include "Choices.h"
#include "DBEdits.h"
#include "Panels.h"
#include "ScriptedDialogs.h"
#include "TAktionsauswahlForm.h"
#include "TDBGridMod.h"
#include "TMainForm.h"
#include "TempDatabase.h"

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// Typing text with characters outside ASCII.
void typeText(QWidget *w, const QString &text)
{
    for (QChar c : text) {
        QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

struct Started
{
    QTemporaryDir dir;
    TMainForm form{ProgramFolder{dir.path()}};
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
        QApplication::setActiveWindow(&form);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    }
    int count(const QString &sql) { return form.conDaten().ScalarValue(sql).toInt(); }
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
    QTest::keyClicks(eu, QStringLiteral("DE276120000001X"));
    EXPECT_EQ(static_cast<QLineEdit *>(eu)->text(), QStringLiteral("276120000001"));
    s.form.grdBetriebe()->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(s.form.dsBetriebe().State(), DataSetState::Browse);
    const int farm = s.form.currentFarm();
    EXPECT_GT(farm, 1);
    EXPECT_EQ(s.count(QStringLiteral("select Bundesland from Betriebe where ID = %1").arg(farm)), 12);
    EXPECT_EQ(s.form.conDaten().ScalarValue(QStringLiteral("select Betriebsname from Betriebe where ID = %1").arg(farm)).toString(),
              QStringLiteral("Müller's Hof; Nord"));
    EXPECT_EQ(s.count(QStringLiteral("select count(*) from S_KulturenNP where BetriebsNr = %1").arg(farm)),
              s.count(QStringLiteral("select count(*) from S_KulturenNP where BetriebsNr = 1")));
    EXPECT_EQ(s.actionChoices, QList<int>{farm});
    EXPECT_TRUE(dialogs->texts().contains(
        QStringLiteral("Bitte tragen Sie jetzt die Flächen für Ackerland, Grünland und die 170-kg-Grenze ein.")));
}

TEST(FarmPanel, euNumberNeedsTwelveDigits)
{
    ScriptedDialogsGuard dialogs;
    Started s;
    s.form.conDaten().Execute(QStringLiteral("insert into Betriebe (ID, Betriebsname) values (2, 'Hof')"));
    s.form.conDaten().Execute(QStringLiteral("insert into DuengeJahr (BetriebsNr, Duengejahr, Ackerland, Gruenland, Flaeche170kg) "
                                             "values (2, 2024, 1, 1, 2)"));
    s.form.dsBetriebe().Requery();
    QWidget *eu = s.form.control(QStringLiteral("EU_NUMMER"));
    eu->setFocus();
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
    c.Execute(QStringLiteral("insert into DuengeJahr (BetriebsNr, Duengejahr, Ackerland, Gruenland, Flaeche170kg) values "
                             "(2, 2024, 10, 5, 15), (2, 2025, 10, 5, 15)"));
    c.Execute(QStringLiteral("insert into Schlag (BetriebsNr, Jahr, Parzelle, HauptfruchtNummer, HF_Name) values "
                             "(2, 2025, 1, 224101, 'Winterweizen A, B')"));
    s.form.dsBetriebe().Requery();
    ASSERT_EQ(s.form.currentFarm(), 2);
    dialogs->answer(false); // no fields from 2025
    s.form.btnJahrAnhaengenClick();
    EXPECT_EQ(s.form.currentYear(), 2026);
    EXPECT_EQ(s.count(QStringLiteral("select count(*) from Schlag where Jahr = 2026")), 0);
    EXPECT_EQ(s.yieldWindows, (QList<QPair<int, int>>{{2, 2026}}));
    EXPECT_EQ(s.form.windowTitle(), QStringLiteral("Programm Nivaro2026 - Betrieb: Hof / Jahr: 2026"));
    const QByteArray shots = qgetenv("NIVARO_SCREENSHOTS");
    if (!shots.isEmpty())
        s.form.grab().save(QString::fromUtf8(shots) + QStringLiteral("/hauptfenster-jahr.png"));

    dialogs->answer(true);
    s.form.btnJahrLoeschenClick();
    EXPECT_EQ(s.count(QStringLiteral("select max(Duengejahr) from DuengeJahr")), 2025);
    dialogs->answer(true); // fields from 2025 this time
    s.form.btnJahrAnhaengenClick();
    EXPECT_EQ(s.count(QStringLiteral("select Vorfrucht from Schlag where Jahr = 2026")), 224101);

    dialogs->clear();
    dialogs->answer(true);
    s.form.btnBetriebLoeschenClick();
    EXPECT_EQ(dialogs->texts().value(0), QStringLiteral("Betrieb mit allen Daten wirklich löschen?"));
    EXPECT_EQ(s.count(QStringLiteral("select count(*) from DuengeJahr")), 0);
    EXPECT_EQ(s.count(QStringLiteral("select count(*) from Schlag")), 0);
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
    s.form.dsJahr().First();
    // The list shows 2024 and 2025; the last year is 2025, so 2026 is appended once and then refused.
    dialogs->answer(false);
    s.form.btnJahrAnhaengenClick();
    EXPECT_EQ(s.count(QStringLiteral("select max(Duengejahr) from DuengeJahr")), 2026);
    EXPECT_EQ(s.count(QStringLiteral("select count(*) from DuengeJahr")), 3);
}

TEST(FarmPanel, actionChoiceC)
{
    TempDatabase db;
    db.connection().Execute(QStringLiteral("insert into Betriebe (ID, Betriebsname) values (2, 'Hof')"));
    ScriptedDialogsGuard dialogs;
    TAktionsauswahlForm form(db.connection(), 2);
    form.btnAuswaehlenClick(); // nothing chosen
    EXPECT_TRUE(dialogs->shown().empty());
    form.choice()->setItemIndex(2);
    dialogs->answer(true);
    dialogs->answer(-1);
    form.btnAuswaehlenClick();
    EXPECT_EQ(form.appendedYear(), 0);
    EXPECT_EQ(form.result(), QDialog::Rejected);
    dialogs->answer(true);
    dialogs->answer(2024);
    form.btnAuswaehlenClick();
    EXPECT_EQ(form.appendedYear(), 2024);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(db.connection().ScalarValue(QStringLiteral("select Tierauswahl from DuengeJahr where Duengejahr = 2024")).toInt(), 3);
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
    EXPECT_EQ(dialogs->texts(), QStringList{QStringLiteral("Bitte erst einen Betrieb anlegen.")});
    EXPECT_TRUE(s.preSelections.isEmpty());
    s.form.conDaten().Execute(QStringLiteral("insert into Betriebe (ID, Betriebsname) values (2, 'Hof')"));
    s.form.conDaten().Execute(QStringLiteral("insert into DuengeJahr (BetriebsNr, Duengejahr) values (2, 2025)"));
    s.form.dsBetriebe().Requery();
    ASSERT_EQ(s.form.currentFarm(), 2);
    s.form.button(QStringLiteral("Vorauswahl"))->click();
    EXPECT_EQ(s.preSelections, QStringList{QStringLiteral("2/2025/")});
}
