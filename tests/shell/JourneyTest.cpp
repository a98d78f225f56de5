// The road of a year as a new user takes it, through the real windows with keys and clicks only; every step
// runs under the watchdog, so a window that freezes fails the test instead of hanging the run.
#include "ScriptedDialogs.h"
#include "Panels.h"
#include "TDBGridMod.h"
#include "Edits.h"
#include "TMainForm.h"
#include "TVorauswahlForm.h"
#include "UserStep.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The program started in the folder, the disclaimer accepted once.
std::unique_ptr<TMainForm> start(const QString &folder)
{
    auto form = std::make_unique<TMainForm>(ProgramFolder{folder});
    form->setDisclaimerHook([](TADOModConnection &c) { AcceptDisclaimer(c); });
    EXPECT_TRUE(form->StartUp());
    form->show();
    QApplication::setActiveWindow(form.get());
    EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
    return form;
}

void tab(const char *name)
{
    UserStep(name, [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); });
}

// Picks an entry of a list box the way a user does: in the list the Tab dropped down, or in the list a
// click opens.
void pick(const char *name, QComboBox *box, const QString &entry)
{
    ASSERT_TRUE(box) << name;
    if (!box->view()->isVisible()) {
        ChooseStep(name, box, entry);
        return;
    }
    UserStep(name, [box, &entry] {
        QTest::keyClicks(box->view(), entry);
        QTest::keyClick(box->view(), Qt::Key_Return);
    });
}

QPushButton *buttonIn(QWidget *w, const QString &caption)
{
    for (QPushButton *b : w->findChildren<QPushButton *>())
        if (b->text().trimmed() == caption && b->isVisible())
            return b;
    return nullptr;
}

} // namespace

TEST(Journey, aFarmAndItsFirstYearFromAnEmptyFolder)
{
    QTemporaryDir dir;
    ScriptedDialogsGuard dialogs;
    std::unique_ptr<TMainForm> form = start(dir.path());
    TMainForm &f = *form;

    // The farm: name, EU number, street, place and place part, typed and chosen.
    ClickStep("Betrieb neu anlegen", f.button(QStringLiteral("Betrieb neu anlegen")));
    ASSERT_TRUE(f.control(QStringLiteral("Betriebsname"))->hasFocus());
    TypeStep("Betriebsname", f.control(QStringLiteral("Betriebsname")), QStringLiteral("Hof Kemnitz"));
    tab("zur EU-Nummer");
    TypeStep("EU-Nummer", QApplication::focusWidget(), QStringLiteral("276120000001"));
    tab("zur Straße");
    TypeStep("Straße", QApplication::focusWidget(), QStringLiteral("Dorfstr. 1"));
    tab("zum Ort");
    pick("Ort", qobject_cast<QComboBox *>(f.control(QStringLiteral("SitzOrtNr"))), QStringLiteral("Pritzwalk"));
    tab("zum Ortsteil");
    pick("Ortsteil", qobject_cast<QComboBox *>(f.control(QStringLiteral("SitzOrtsTeilNr"))), QStringLiteral("Kemnitz"));

    // Leaving the panel saves the farm; "Aktionsauswahl" asks how its first year is made: c), 2024.
    dialogs->answer(true);
    dialogs->answer(2024);
    bool chosen = false;
    WhenModal("TAktionsauswahlForm", [&chosen](QWidget *w) {
        QTest::keyClick(w, Qt::Key_Escape);
        EXPECT_TRUE(w->isVisible()) << "Escape does not leave the farm without a year";
        QRadioButton *c = nullptr;
        for (QRadioButton *r : w->findChildren<QRadioButton *>())
            if (r->text().startsWith(QLatin1String("c)")))
                c = r;
        ASSERT_TRUE(c);
        UserStep("Auswahl c)", [c] { QTest::mouseClick(c, Qt::LeftButton, Qt::NoModifier, QPoint(6, c->height() / 2)); });
        ClickStep("Auswählen", buttonIn(w, QStringLiteral("Auswählen")));
        chosen = !w->isVisible();
    });
    UserStep("Betriebsliste", [&f] {
        QTest::mouseClick(f.grdBetriebe()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    });
    EXPECT_TRUE(chosen);
    // The window manager activates the main window again (the offscreen platform does not).
    QApplication::setActiveWindow(&f);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    const int farm = f.currentFarm();
    ASSERT_GT(farm, 1);
    ASSERT_EQ(f.currentYear(), 2024);
    EXPECT_TRUE(dialogs->texts().contains(
        QStringLiteral("Bitte tragen Sie jetzt die Flächen für Ackerland, Grünland und die 170-kg-Grenze ein.")));

    // The areas of the year, then "OK".
    for (const auto &[column, typed] : {std::pair{"Ackerland", "58,5"}, std::pair{"Gruenland", "4,1"}, std::pair{"Flaeche170kg", "62,6"}})
        TypeStep(column, f.control(QString::fromLatin1(column)), QString::fromLatin1(typed));
    ClickStep("OK des Jahres", buttonIn(f.pnlJahr(), QStringLiteral("OK")));
    EXPECT_EQ(f.dsJahr().State(), DataSetState::Browse);

    // The pre-selection: three crops found by their name, chosen with Enter, each with the farm's yield.
    const std::pair<QString, int> crops[] = {
        {QStringLiteral("Winterweizen A, B"), 80}, {QStringLiteral("Winterraps"), 40}, {QStringLiteral("Silomais"), 450}};
    for (const auto &[crop, yield] : crops)
        dialogs->answer(yield);
    WhenModal("TVorauswahlForm", [&crops](QWidget *w) {
        auto *form = static_cast<TVorauswahlForm *>(w);
        QApplication::setActiveWindow(form);
        QWidget *page = form->pages()->currentWidget();
        TSuchEdit *search = page->findChild<TSuchEdit *>();
        QWidget *grid = form->grid(PreSelection::Page::Crops);
        ASSERT_TRUE(search && grid);
        for (const auto &[crop, yield] : crops) {
            UserStep("Suchen leeren", [search] {
                search->setFocus(Qt::MouseFocusReason);
                search->selectAll();
                QTest::keyClick(search, Qt::Key_Delete);
            });
            TypeStep("Kultur suchen", search, crop);
            ASSERT_EQ(form->dataSet(PreSelection::Page::Crops).FieldByName(QStringLiteral("Kultur"))->AsString(), crop);
            UserStep("Kultur wählen", [grid] {
                grid->setFocus(Qt::TabFocusReason);
                QTest::keyClick(grid, Qt::Key_Return);
            });
        }
        UserStep("Vorauswahl schließen", [form] { QTest::keyClick(form, Qt::Key_Escape); });
    });
    ClickStep("Vorauswahl", f.button(QStringLiteral("Vorauswahl")));
    QApplication::setActiveWindow(&f);
    const QString chosen2 = f.conDaten()
                                .ScalarValue(QStringLiteral("select group_concat(Kultur || ':' || TatsErtrag, '|') from (select * from "
                                                            "S_KulturenNP where BetriebsNr = %1 and Auswahl <> 0 order by Kultur)")
                                                 .arg(farm))
                                .toString();
    EXPECT_EQ(chosen2, QStringLiteral("Silomais:450.0|Winterraps:40.0|Winterweizen A, B:80.0"));

    // Closed and started again: everything is there.
    form->close();
    form.reset();
    form = start(dir.path());
    TMainForm &g = *form;
    EXPECT_EQ(g.currentFarm(), farm);
    EXPECT_EQ(g.currentYear(), 2024);
    TADODataSetMod &farms = g.dsBetriebe();
    EXPECT_EQ(farms.FieldByName(QStringLiteral("Betriebsname"))->AsString(), QStringLiteral("Hof Kemnitz"));
    EXPECT_EQ(farms.FieldByName(QStringLiteral("EU_NUMMER"))->AsString(), QStringLiteral("276120000001"));
    EXPECT_EQ(farms.FieldByName(QStringLiteral("SitzOrtsTeil"))->AsString(), QStringLiteral("Kemnitz (OT), Pritzwalk"));
    TADODataSetMod &years = g.dsJahr();
    EXPECT_DOUBLE_EQ(years.FieldByName(QStringLiteral("Ackerland"))->AsFloat(), 58.5);
    EXPECT_DOUBLE_EQ(years.FieldByName(QStringLiteral("Gruenland"))->AsFloat(), 4.1);
    EXPECT_DOUBLE_EQ(years.FieldByName(QStringLiteral("Flaeche170kg"))->AsFloat(), 62.6);
    // The farm size is the sum of arable land and grassland: 58,5 + 4,1 = 62,6 ha.
    EXPECT_NEAR(years.FieldByName(QStringLiteral("Betriebsgroesse"))->AsFloat(), 62.6, 1e-9);
    form->close();
}
