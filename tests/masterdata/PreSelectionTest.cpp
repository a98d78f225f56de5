/*
 * Drives the pre-selection form TVorauswahlForm and the free functions of PreSelection against a
 * fresh database. Farms 2 and 3 are first given their own copies of the master data. The tests
 * cover the yield question and its range check on crops, the conversion of grassland fresh mass to
 * dry matter, and the organic-farming note and filters. They also cover taking the used records,
 * creating and deleting own fertilizers and substances, nutrient partner values, and what closing
 * the form writes back into the Dung records. Scripted dialogs record every message and supply the
 * answers; the windowed guard shows real dialogs.
 */
#include "masterdata/PreSelection.h"

#include "DatabaseTest.h"
#include "ScriptedDialogs.h"
#include "TempDatabase.h"
#include "WindowedDialogs.h"
#include "controls/DBEdits.h"
#include "controls/Edits.h"
#include "controls/Panels.h"
#include "controls/TDBGridMod.h"
#include "masterdata/FarmMasterData.h"
#include "masterdata/ui/TVorauswahlForm.h"
#include "store/DatabaseError.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using PreSelection::Page;

namespace {
// Farms 2 and 3 with their copies of the reference master data; farm 2 has the year 2024.
struct PreSelectionFixture : NewDatabaseTest
{
    // Both farms are saved before each test; the ASSERTs stop the test if any copy statement
    // failed. Only farm 2 gets the year 2024, so farm 3 has no year row. The dialog log is cleared
    // so each test sees only its own messages.
    void SetUp() override
    {
        c.Execute(QStringLiteral("INSERT INTO Betriebe (ID, Betriebsname) VALUES (2, 'Hof Süd'), (3, 'Hof Nord')"));
        ASSERT_EQ(FarmMasterData::SyncFarmMasterData(c, 2), 0);
        ASSERT_EQ(FarmMasterData::SyncFarmMasterData(c, 3), 0);
        c.Execute(QStringLiteral("INSERT INTO DuengeJahr (BetriebsNr, Duengejahr) VALUES (2, 2024)"));
        dialogs->clear();
    }
    QVariant value(const QString &sql) { return c.ScalarValue(sql); }
    // Counts a farm's rows with Auswahl = 1. The table name is spliced into the SQL, so only fixed
    // table names are passed.
    int chosen(int farm, const QString &table)
    {
        return value(
                   QStringLiteral("select count(*) from %1 where BetriebsNr = %2 and Auswahl = 1").arg(table).arg(farm))
            .toInt();
    }
};

// Positions the dataset on the first row whose field equals v, returning whether such a row
// exists.
bool locate(TADODataSetMod &ds, const QString &field, const QVariant &v)
{
    return ds.Locate(field, {v});
}
} // namespace

TEST(PreSelectionRules, yieldRangeQuestionAndFreshMass)
{
    ScriptedDialogsGuard dialogs;
    // For level 80 the accepted range is 8 to 180, with 180 included. A yield of 0 passes
    // silently, and level 1 has no range at all, so none of these three calls shows a message.
    EXPECT_DOUBLE_EQ(PreSelection::AcceptedYield(180, 80), 180);
    EXPECT_DOUBLE_EQ(PreSelection::AcceptedYield(0, 80), 0);
    EXPECT_DOUBLE_EQ(PreSelection::AcceptedYield(5000, 1), 5000) << "no range for a crop without a yield level";
    EXPECT_TRUE(dialogs->texts().isEmpty());
    // 200 lies above 180, so the yield becomes 0 and exactly one message with the range text is
    // shown.
    EXPECT_DOUBLE_EQ(PreSelection::AcceptedYield(200, 80), 0);
    EXPECT_EQ(dialogs->texts(), QStringList{PreSelection::YieldRangeMessage(80)});
    EXPECT_EQ(PreSelection::YieldRangeMessage(80),
              QStringLiteral(
                  "Das eingegebene Ertragsniveau liegt außerhalb des zulässigen Bereichs von 8 dt/ha bis 180 dt/ha."));
    // The crop name is trimmed of its outer spaces; the second argument 2 asks for dry matter
    // (Trockenmasse), while 1 asks for fresh mass.
    EXPECT_EQ(
        PreSelection::YieldQuestion(QStringLiteral(" Wiesen 4-Schnittnutzung "), 2),
        QStringLiteral(
            "Bitte den betrieblichen Durchschnittsertrag der letzten 5 Jahre für Wiesen 4-Schnittnutzung in dt/ha "
            "Trockenmasse eingeben!"));
    EXPECT_TRUE(PreSelection::YieldQuestion(QStringLiteral("Silomais"), 1)
                    .endsWith(QStringLiteral(" in dt/ha Frischmasse eingeben!")));
    // The factor is 5 in both directions, and the result is whole: 252 / 5 = 50.4 becomes 50.
    EXPECT_EQ(PreSelection::FreshMassFromDry(50), 250);
    EXPECT_EQ(PreSelection::DryFromFreshMass(250), 50);
    EXPECT_EQ(PreSelection::DryFromFreshMass(252), 50);
}

TEST_F(PreSelectionFixture, choosingCropsAsksForTheYieldAndChecksItsRange)
{
    TVorauswahlForm form(c, 2, 2024);
    // The title holds two spaces after the colon, then the farm name and year.
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Vorauswahl:  Hof Süd / 2024"));
    TADODataSetMod &crops = form.dataSet(Page::Crops);
    ASSERT_TRUE(locate(crops, QStringLiteral("Kultur"), QStringLiteral("Winterweizen A, B")));

    // The scripted answer 200 is given to the yield question, so the toggle shows the question and
    // then the range message. The row is still chosen, but both yield columns stay 0.
    dialogs->answer(200);
    form.toggleCurrent(Page::Crops);
    ASSERT_EQ(dialogs->texts().size(), 2);
    EXPECT_EQ(dialogs->texts().at(0),
              QStringLiteral("Bitte den betrieblichen Durchschnittsertrag der letzten 5 Jahre für Winterweizen "
                             "A, B in dt/ha Frischmasse eingeben!"));
    EXPECT_EQ(dialogs->texts().at(1),
              QStringLiteral(
                  "Das eingegebene Ertragsniveau liegt außerhalb des zulässigen Bereichs von 8 dt/ha bis 180 dt/ha."));
    const QString wheat =
        QStringLiteral("select %1 from S_KulturenNP where BetriebsNr = 2 and Kultur = 'Winterweizen A, B'");
    // IFNULL turns a missing year yield into 0, so the string reads 1/0.0/0.0 when TatsErtrag_24
    // was never set.
    EXPECT_EQ(
        value(wheat.arg(QStringLiteral("Auswahl || '/' || TatsErtrag || '/' || IFNULL(TatsErtrag_24, 0)"))).toString(),
        QStringLiteral("1/0.0/0.0"))
        << "chosen, the yield stays 0";

    // Unchoosing asks nothing; choosing again with 95 stores it in the year column too.
    dialogs->clear();
    // Toggling a chosen row unchooses it without asking anything.
    form.toggleCurrent(Page::Crops);
    EXPECT_TRUE(dialogs->texts().isEmpty());
    dialogs->answer(95);
    // The accepted answer 95 is written to TatsErtrag and to the 2024 column TatsErtrag_24.
    form.toggleCurrent(Page::Crops);
    EXPECT_EQ(value(wheat.arg(QStringLiteral("Auswahl || '/' || TatsErtrag || '/' || TatsErtrag_24"))).toString(),
              QStringLiteral("1/95.0/95.0"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from S_KulturenNP where BetriebsNr = 3 and Auswahl = 1")).toInt(),
              0)
        << "another farm's choices stay";

    // Fallow asks for no yield.
    dialogs->clear();
    // The row with FRU_ARTGRNR 750 is chosen without a yield question.
    ASSERT_TRUE(crops.Locate(QStringLiteral("FRU_ARTGRNR"), {750}));
    form.toggleCurrent(Page::Crops);
    EXPECT_TRUE(dialogs->texts().isEmpty());
    EXPECT_TRUE(crops.FieldByName(QStringLiteral("Auswahl"))->AsBoolean());

    // Grassland: 250 dt fresh mass are 50 dt dry matter.
    ASSERT_TRUE(crops.Locate(QStringLiteral("Kulturgruppe"), {2}));
    auto *fresh = qobject_cast<TIntEdit *>(form.edit(QStringLiteral("FM")));
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(fresh->isHidden());
    fresh->setText(QStringLiteral("250"));
    // editingFinished is emitted by hand because the test never moves the focus.
    emit fresh->editingFinished();
    crops.Post();
    const int id = crops.FieldByName(QStringLiteral("ID"))->AsInteger();
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select TatsErtrag from S_KulturenNP where ID = %1").arg(id)).toDouble(), 50);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select TatsErtrag_24 from S_KulturenNP where ID = %1").arg(id)).toDouble(),
                     50);

    // Leaving the yield edit with a value out of range resets it to 0.
    dialogs->clear();
    ASSERT_TRUE(locate(crops, QStringLiteral("Kultur"), QStringLiteral("Winterweizen A, B")));
    auto *yield = qobject_cast<TDBFlexEdit *>(form.edit(QStringLiteral("TatsErtrag")));
    ASSERT_NE(yield, nullptr);
    // 181 is one above the upper limit 180, so leaving the edit shows the range message and resets
    // the field to 0.
    crops.Edit();
    crops.FieldByName(QStringLiteral("TatsErtrag"))->setAsFloat(181);
    emit yield->editingFinished();
    EXPECT_EQ(dialogs->texts().value(0),
              QStringLiteral(
                  "Das eingegebene Ertragsniveau liegt außerhalb des zulässigen Bereichs von 8 dt/ha bis 180 dt/ha."));
    EXPECT_DOUBLE_EQ(crops.FieldByName(QStringLiteral("TatsErtrag"))->AsFloat(), 0);
}

TEST_F(PreSelectionFixture, everyShippedCropIsOffered)
{
    // Grain legumes, fallows and the vegetable stages without harvest included.
    TVorauswahlForm form(c, 2, 2024);
    TADODataSetMod &crops = form.dataSet(Page::Crops);
    // The crop page lists every copied crop of farm 2, with no default filter hiding rows.
    EXPECT_EQ(crops.RecordCount(),
              value(QStringLiteral("select count(*) from S_KulturenNP where BetriebsNr = 2")).toInt());
    for (const char *kultur :
         {"Linse", "Ackerbohne", "Rotationsbrache ohne Leguminosen", "Brache einjährig mit Leguminosen",
          "Rhabarber 1. Standjahr", "Spargel 1. Standjahr", "Erdbeeren, Pflanzung"})
        EXPECT_TRUE(locate(crops, QStringLiteral("Kultur"), QString::fromUtf8(kultur))) << kultur;
}

TEST_F(PreSelectionFixture, organicYearWithoutOrganicGuideValuesSaysSo)
{
    // In a conventional year the note widget exists but stays hidden.
    TVorauswahlForm conventional(c, 2, 2024);
    ASSERT_NE(conventional.organicNote(), nullptr);
    EXPECT_TRUE(conventional.organicNote()->isHidden());

    // With IsOeko set, the organic page of farm 2 is empty and the note shows. Switching to
    // management 2 hides it, and switching back to 1 shows it again.
    c.Execute(QStringLiteral("UPDATE DuengeJahr SET IsOeko = 1 WHERE BetriebsNr = 2"));
    TVorauswahlForm form(c, 2, 2024);
    EXPECT_EQ(form.dataSet(Page::Organic).RecordCount(), 0);
    EXPECT_FALSE(form.organicNote()->isHidden());
    EXPECT_TRUE(form.organicNote()->text().startsWith(
        QStringLiteral("Für den ökologischen Landbau sind keine Richtwerte hinterlegt.")));
    form.setManagement(2);
    EXPECT_TRUE(form.organicNote()->isHidden()) << "\"Alle\" shows the conventional guide values";
    form.setManagement(1);
    EXPECT_FALSE(form.organicNote()->isHidden());

    // An organic-farming row of the farm (own or shipped) ends the note.
    c.Execute(
        QStringLiteral("INSERT INTO S_OrgDung (BetriebsNr, OrgDngNummer, OrgDng, OrgDngGrpNummer_Temp, OEKO_GRUPPE, "
                       "Herkunft_Nr) VALUES (2, 900, 'Rindergülle öko', 1, 0, 1)"));
    // setManagement re-reads the list, which now holds the inserted row; the note is hidden for
    // farm 2. Farm 3 still gets the note text for management 1, and an empty text for 0.
    form.setManagement(1);
    EXPECT_EQ(form.dataSet(Page::Organic).RecordCount(), 1);
    EXPECT_TRUE(form.organicNote()->isHidden());
    EXPECT_TRUE(PreSelection::OrganicListNote(c, 3, 1).startsWith(QStringLiteral("Für den ökologischen")))
        << "farm 3 has none";
    EXPECT_TRUE(PreSelection::OrganicListNote(c, 3, 0).isEmpty());
}

TEST_F(PreSelectionFixture, selectAllFollowsTheFilterForBothManagementsAndOnlyTheFarm)
{
    // An organic slurry of the farm, not shown under "konventionell", is chosen too.
    c.Execute(
        QStringLiteral("INSERT INTO S_OrgDung (BetriebsNr, OrgDngNummer, OrgDng, OrgDngGrpNummer_Temp, OEKO_GRUPPE, "
                       "Herkunft_Nr) VALUES (2, 900, 'Rindergülle öko', 1, 0, 1)"));
    TVorauswahlForm form(c, 2, 2024);
    TADODataSetMod &organic = form.dataSet(Page::Organic);
    // Under the default management the row with OEKO_GRUPPE 0 is not in the organic list.
    EXPECT_FALSE(organic.Locate(QStringLiteral("OrgDngNummer"), {900}));
    const int slurries =
        value(QStringLiteral("select count(*) from S_OrgDung where BetriebsNr = 2 and OrgDngGrpNummer_Temp = 1"))
            .toInt();
    ASSERT_GT(slurries, 1);
    // selectAll chooses every farm-2 row that matches the filter, including row 900 that the grid
    // does not show, and nothing of farm 3. The cursor returns to row 2, and the filter button
    // turns red.
    form.setFilter(Page::Organic, QStringLiteral("Gülle"), PreSelection::OrganicFilter(1));
    organic.setRecNo(2);
    form.selectAll(Page::Organic, true);
    EXPECT_EQ(chosen(2, QStringLiteral("S_OrgDung")), slurries);
    EXPECT_EQ(value(QStringLiteral("select Auswahl from S_OrgDung where OrgDngNummer = 900")).toInt(), 1);
    EXPECT_EQ(chosen(3, QStringLiteral("S_OrgDung")), 0);
    EXPECT_EQ(organic.RecNo(), 2) << "the cursor returns to the same row number";
    EXPECT_TRUE(organic.FieldByName(QStringLiteral("Auswahl"))->AsBoolean()) << "the grid was re-read";
    EXPECT_EQ(form.filterButton(Page::Organic, QStringLiteral("Gülle"))->styleSheet().contains(QStringLiteral("red")),
              true);

    // Without a filter every row of the farm; "alle aufheben" clears them.
    form.setFilter(Page::Mineral, QStringLiteral("Alle"), QString());
    form.selectAll(Page::Mineral, true);
    EXPECT_EQ(chosen(2, QStringLiteral("S_MinDung")),
              value(QStringLiteral("select count(*) from S_MinDung where BetriebsNr = 2")).toInt());
    form.selectAll(Page::Mineral, false);
    EXPECT_EQ(chosen(2, QStringLiteral("S_MinDung")), 0);

    // The management radio: "Alle" shows the organic variant too.
    form.setManagement(2);
    EXPECT_TRUE(organic.Locate(QStringLiteral("OrgDngNummer"), {900}));
}

TEST_F(PreSelectionFixture, chooseUsedTakesTheFarmsRecords)
{
    // All minerals of farm 2 start chosen while only one of them is used in a Dung record. After
    // chooseUsed exactly 1 is chosen, so for minerals the choice is replaced by the used ones.
    const int mineral =
        value(QStringLiteral("select DuengeMittelNr from S_MinDung where BetriebsNr = 2 limit 1")).toInt();
    const int crop = 224101;
    c.Execute(QStringLiteral("UPDATE S_MinDung SET Auswahl = 1 WHERE BetriebsNr = 2"));
    c.Execute(QStringLiteral("INSERT INTO Dung (BetriebsNr, Jahr, Parzelle, ProbenID, Kategorie, DngNummer, Menge) "
                             "VALUES (2, 2024, 1, NULL, 1, %1, 2)")
                  .arg(mineral));
    c.Execute(
        QStringLiteral("INSERT INTO Schlag (BetriebsNr, Jahr, Parzelle, Vorfrucht) VALUES (2, 2024, 1, %1)").arg(crop));
    c.Execute(QStringLiteral("UPDATE S_KulturenNP SET Auswahl = 1 WHERE BetriebsNr = 2 AND FA_NR = 257201"));
    TVorauswahlForm form(c, 2, 2024);
    form.chooseUsed(Page::Mineral);
    EXPECT_EQ(chosen(2, QStringLiteral("S_MinDung")), 1);
    // For crops the Vorfrucht 224101 of the Schlag row is added to the earlier choice 257201, so
    // both are listed.
    form.chooseUsed(Page::Crops);
    EXPECT_EQ(
        value(QStringLiteral("select group_concat(FA_NR) from (select FA_NR from S_KulturenNP where BetriebsNr = 2 and "
                             "Auswahl = 1 order by FA_NR)"))
            .toString(),
        QStringLiteral("224101,257201"))
        << "crops are added, earlier choices stay";
    // A farm without a year: nothing happens.
    c.Execute(QStringLiteral("UPDATE S_MinDung SET Auswahl = 1 WHERE BetriebsNr = 3"));
    // Farm 3 has no year row, so its fully chosen minerals stay as they are.
    PreSelection::ChooseUsed(c, Page::Mineral, 3);
    EXPECT_EQ(chosen(3, QStringLiteral("S_MinDung")),
              value(QStringLiteral("select count(*) from S_MinDung where BetriebsNr = 3")).toInt());
}

TEST_F(PreSelectionFixture, ownOrganicFertilizerIsNumberedNamedOnceAndReachesTheRecordsOnClosing)
{
    // In an organic year the new own row starts in Insert state with OEKO_GRUPPE 0.
    c.Execute(QStringLiteral("UPDATE DuengeJahr SET IsOeko = 1 WHERE BetriebsNr = 2"));
    auto form = std::make_unique<TVorauswahlForm>(c, 2, 2024);
    TADODataSetMod &organic = form->dataSet(Page::Organic);
    form->createOwnOrganic();
    ASSERT_EQ(organic.State(), DataSetState::Insert);
    EXPECT_EQ(organic.FieldByName(QStringLiteral("OEKO_GRUPPE"))->AsInteger(), 0) << "an organic year";
    // Group first, then the origin: the origins of the chosen group, the first one applied at once.
    EXPECT_FALSE(form->leaveGroup());
    form->enterOrigin();
    EXPECT_EQ(dialogs->texts(), (QStringList{QStringLiteral("Bitte erst Gruppe auswählen"),
                                             QStringLiteral("Bitte erst Org-Dünger-Gruppe auswählen")}));
    auto *group = qobject_cast<QComboBox *>(form->edit(QStringLiteral("Gruppe")));
    ASSERT_NE(group, nullptr);
    const int slurry = group->findText(QStringLiteral("Gülle"));
    group->setCurrentIndex(slurry);
    // setCurrentIndex does not emit activated, so the signal is sent by hand to apply the group.
    emit group->activated(slurry);
    // Applying group 1 fills the group name and number and takes the first origin listed for
    // GruppeNr 1. It also sets IstEigen to 1 and gives N_AnrechenbarAL a positive value.
    EXPECT_TRUE(form->leaveGroup()) << dialogs->texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(organic.FieldByName(QStringLiteral("OrgDngGrp"))->AsString(), QStringLiteral("Gülle"));
    EXPECT_EQ(organic.FieldByName(QStringLiteral("OrgDngGrpNummer"))->AsInteger(), 1);
    const QVariant firstOrigin =
        value(QStringLiteral("select TaVerfNr from S_OD_AusbringVerlusteNP where GruppeNr = 1 limit 1"));
    EXPECT_EQ(organic.FieldByName(QStringLiteral("TaVerfNrNeu"))->AsInteger(), firstOrigin.toInt());
    EXPECT_EQ(organic.FieldByName(QStringLiteral("IstEigen"))->AsInteger(), 1);
    EXPECT_GT(organic.FieldByName(QStringLiteral("N_AnrechenbarAL"))->AsFloat(), 0);
    dialogs->clear();
    // Once a group is set, entering and leaving the origin edit asks nothing.
    form->enterOrigin();
    form->leaveOrigin();
    EXPECT_TRUE(dialogs->texts().isEmpty());
    organic.FieldByName(QStringLiteral("OrgDng"))->setAsString(QStringLiteral("Gärrest A"));
    organic.FieldByName(QStringLiteral("NT"))->setAsFloat(4);
    organic.FieldByName(QStringLiteral("NH4"))->setAsFloat(2);
    organic.FieldByName(QStringLiteral("P2O5_Gehalt"))->setAsFloat(2.2914);

    // No data origin: not saved, the row stays in editing.
    EXPECT_THROW(organic.Post(), EDatabaseError);
    EXPECT_EQ(organic.State(), DataSetState::Insert);
    organic.FieldByName(QStringLiteral("Herkunft_Nr"))->setAsInteger(2);
    // After posting, the saved name carries a leading underscore and OrgDngNummer equals the row's
    // ID. The dataset stays on the saved row.
    organic.Post();
    const QString own = QStringLiteral("select %1 from S_OrgDung where BetriebsNr = 2 and IstEigen = 1");
    EXPECT_EQ(value(own.arg(QStringLiteral("OrgDng"))).toString(), QStringLiteral("_Gärrest A"));
    EXPECT_EQ(value(own.arg(QStringLiteral("OrgDngNummer = ID"))).toInt(), 1);
    EXPECT_EQ(organic.FieldByName(QStringLiteral("OrgDng"))->AsString(), QStringLiteral("_Gärrest A"))
        << "positioned on the saved row";
    organic.Edit();
    organic.FieldByName(QStringLiteral("TM"))->setAsFloat(6);
    // Editing and posting again keeps a single leading underscore.
    organic.Post();
    EXPECT_EQ(value(own.arg(QStringLiteral("OrgDng"))).toString(), QStringLiteral("_Gärrest A"));

    // A record of it and of a shipped mineral fertilizer, with stale values.
    const int nr = value(own.arg(QStringLiteral("OrgDngNummer"))).toInt();
    const int mineral =
        value(QStringLiteral("select DuengeMittelNr from S_MinDung where BetriebsNr = 2 and N > 0 limit 1")).toInt();
    // Two farm-2 records with stale values are inserted: category 2 for the own organic fertilizer
    // and category 1 for a shipped mineral one. A farm-3 record uses the same number, so it must
    // stay untouched.
    c.Execute(
        QStringLiteral(
            "INSERT INTO Dung (BetriebsNr, Jahr, Parzelle, ProbenID, Kategorie, DngNummer, Dng, Menge, NT) VALUES "
            "(2, 2024, 1, NULL, 2, %1, 'alt', 10, 9), (2, 2024, 1, NULL, 1, %2, 'alt', 3, 0), "
            "(3, 2024, 1, NULL, 2, %1, 'fremd', 10, 9)")
            .arg(nr)
            .arg(mineral));
    // reject and then destroying the form run the closing steps. The expected P of 1.0 comes from
    // P2O5 2.2914.
    form->reject();
    form.reset();
    EXPECT_EQ(value(own.arg(QStringLiteral("round(P, 3) || '/' || round(P2O5, 4)"))).toString(),
              QStringLiteral("1.0/2.2914"))
        << "P filled in from P2O5 on closing";
    // In the record, name 'alt' becomes the master name. Nges 40 matches NT 4 × Menge 10, and
    // Nverf 20 matches NH4 2 × 10.
    EXPECT_EQ(
        value(QStringLiteral(
                  "select Dng || '/' || Nges || '/' || Nverf || '/' || round(P2O5, 4) from Dung where BetriebsNr = 2 "
                  "and Kategorie = 2"))
            .toString(),
        QStringLiteral("_Gärrest A/40.0/20.0/2.2914"));
    // The mineral record takes the master name and a positive NT in place of the stale 0.
    EXPECT_EQ(
        value(QStringLiteral(
                  "select Dng = (select Duengemittel from S_MinDung where BetriebsNr = 2 and DuengeMittelNr = %1) "
                  "and NT > 0 from Dung where Kategorie = 1")
                  .arg(mineral))
            .toInt(),
        1);
    EXPECT_EQ(value(QStringLiteral("select Dng from Dung where BetriebsNr = 3")).toString(), QStringLiteral("fremd"));
}

TEST_F(PreSelectionFixture, ownMineralAndSubstancesAndDeletingOnlyOwnRows)
{
    TVorauswahlForm form(c, 2, 2024);
    TADODataSetMod &mineral = form.dataSet(Page::Mineral);
    form.createOwnMineral();
    // The saved name is trimmed and prefixed with an underscore. The row gets group 'eigene',
    // Auswahl 1 and a number equal to its ID, and it is found by DuengerGruppeNr 999.
    mineral.FieldByName(QStringLiteral("Duengemittel"))->setAsString(QStringLiteral(" Eigener KAS "));
    mineral.FieldByName(QStringLiteral("N"))->setAsFloat(27);
    mineral.FieldByName(QStringLiteral("Herkunft_Nr"))->setAsInteger(3);
    mineral.Post();
    EXPECT_EQ(value(QStringLiteral(
                        "select Duengemittel || '/' || DuengerGruppe || '/' || Auswahl || '/' || (DuengeMittelNr = ID) "
                        "from S_MinDung where DuengerGruppeNr = 999"))
                  .toString(),
              QStringLiteral("_Eigener KAS/eigene/1/1"));

    // A shipped fertilizer is not deleted and nothing is asked; the own one after "Ja".
    form.setFilter(Page::Mineral, QStringLiteral("Alle"), QString());
    mineral.First();
    const int before = mineral.RecordCount();
    // The first row is a shipped fertilizer, so deleteOwn does nothing and asks nothing.
    form.deleteOwn(Page::Mineral);
    EXPECT_TRUE(dialogs->texts().isEmpty());
    ASSERT_TRUE(mineral.Locate(QStringLiteral("DuengerGruppeNr"), {999}));
    // On the own row, deleteOwn asks the confirmation question and deletes after the scripted
    // "yes".
    dialogs->answer(true);
    form.deleteOwn(Page::Mineral);
    EXPECT_EQ(dialogs->texts().value(0), QStringLiteral("Datensatz wirklich löschen?"));
    EXPECT_EQ(mineral.RecordCount(), before - 1);

    // Substances number on from the highest in the whole table.
    c.Execute(QStringLiteral(
        "INSERT INTO S_AndereStoffe (BetriebsNr, StoffNr, Stoff, Herkunft_Nr) VALUES (3, 7, 'fremd', 2)"));
    TADODataSetMod &other = form.dataSet(Page::Other);
    form.createSubstance(2);
    other.FieldByName(QStringLiteral("Stoff"))->setAsString(QStringLiteral("Blumenerde"));
    other.FieldByName(QStringLiteral("Herkunft_Nr"))->setAsInteger(3);
    other.Post();
    EXPECT_EQ(
        value(QStringLiteral("select StoffNr || '/' || StoffGruppeNr || '/' || StoffGruppe from S_AndereStoffe where "
                             "BetriebsNr = 2"))
            .toString(),
        QStringLiteral("8/2/Kultursubstrate"));
}

TEST_F(PreSelectionFixture, rowsComeOnlyFromTheCreateButtons)
{
    TVorauswahlForm form(c, 2, 2024);
    form.show();
    for (Page page : {Page::Crops, Page::Mineral, Page::Organic, Page::Animals}) {
        TADODataSetMod &ds = form.dataSet(page);
        const int rows = ds.RecordCount();
        TDBGridMod *grid = form.grid(page);
        grid->setFocus();
        // The Insert key in the grid adds nothing, and Append throws EAbort and leaves the dataset
        // browsing.
        QTest::keyClick(grid, Qt::Key_Insert);
        EXPECT_THROW(ds.Append(), EAbort);
        EXPECT_EQ(ds.RecordCount(), rows);
        EXPECT_EQ(ds.State(), DataSetState::Browse);
    }
    // Farm 2 still has exactly as many minerals as the reference, so no blank row reached the
    // table.
    EXPECT_EQ(value(QStringLiteral("select count(*) from S_MinDung where BetriebsNr = 2")).toInt(),
              value(QStringLiteral("select count(*) from S_MinDung where BetriebsNr = 1")).toInt());

    // Enter toggles the current row and moves on; a typed letter finds the first name with it.
    TDBGridMod *grid = form.grid(Page::Animals);
    TADODataSetMod &animals = form.dataSet(Page::Animals);
    form.pages()->setCurrentIndex(4);
    animals.First();
    // Return on the first animal chooses it and moves to row 2.
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(chosen(2, QStringLiteral("S_Tiere")), 1);
    EXPECT_EQ(animals.RecNo(), 2);
    // Typing S moves to a row whose TIERART starts with S in either case.
    QTest::keyClick(grid, Qt::Key_S);
    EXPECT_TRUE(
        animals.FieldByName(QStringLiteral("TIERART"))->AsString().startsWith(QLatin1Char('S'), Qt::CaseInsensitive));
}

TEST_F(PreSelectionFixture, firstYearCaptionStays)
{
    TVorauswahlForm form(c, 2, 2024);
    // The first-year prompt is kept as the title; any other caption gives the standard title.
    form.setCaption(QStringLiteral("Bitte wählen Sie jetzt die zu verwendenden Kulturen aus."));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Bitte wählen Sie jetzt die zu verwendenden Kulturen aus."));
    form.setCaption(QStringLiteral("irgendwas"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Vorauswahl:  Hof Süd / 2024"));
    EXPECT_EQ(form.height(), 768);
    // Screenshots of every page for a look at captions and layout.
    const QByteArray dir = qgetenv("NIVARO_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    form.show();
    for (int i = 0; i < form.pages()->count(); ++i) {
        form.pages()->setCurrentIndex(i);
        QApplication::processEvents();
        form.grab().save(QStringLiteral("%1/vorauswahl_%2.png").arg(QString::fromUtf8(dir)).arg(i));
    }
}

TEST_F(PreSelectionFixture, animalListFollowsTheYearsChoiceInState12)
{
    // In Bundesland 12, Tierauswahl 1, 2 and 4 select the flag columns TB_Foerderung, Fuetterung
    // and Tierauswahl. Tierauswahl 3, and any choice in another state such as 3, use DueV. The
    // list must hold the farm's rows with that flag set to 1.
    const struct
    {
        int bundesland, tierauswahl;
        const char *flag;
    } cases[] = {
        {12, 1, "TB_Foerderung"}, {12, 2, "Fuetterung"}, {12, 4, "Tierauswahl"}, {12, 3, "DueV"}, {3, 1, "DueV"}};
    for (const auto &k : cases) {
        c.Execute(QStringLiteral("UPDATE Betriebe SET Bundesland = %1 WHERE ID = 2").arg(k.bundesland));
        c.Execute(QStringLiteral("UPDATE DuengeJahr SET Tierauswahl = %1 WHERE BetriebsNr = 2").arg(k.tierauswahl));
        TVorauswahlForm form(c, 2, 2024);
        EXPECT_EQ(form.dataSet(Page::Animals).RecordCount(),
                  value(QStringLiteral("select count(*) from S_Tiere where BetriebsNr = 2 and %1 = 1")
                            .arg(QLatin1String(k.flag)))
                      .toInt())
            << k.bundesland << "/" << k.tierauswahl;
    }
}

// Closing keeps a complete pending row (it is saved before the records take the master values) and
// drops one that cannot be saved, without a message.
TEST_F(PreSelectionFixture, closingSavesACompletePendingRowAndDropsAnIncompleteOne)
{
    auto form = std::make_unique<TVorauswahlForm>(c, 2, 2024);
    form->createSubstance(2);
    form->dataSet(Page::Other).FieldByName(QStringLiteral("Stoff"))->setAsString(QStringLiteral("ohne Herkunft"));
    // The substance without Herkunft_Nr cannot be saved, so closing drops it.
    form->reject();
    form = std::make_unique<TVorauswahlForm>(c, 2, 2024);
    TADODataSetMod &mineral = form->dataSet(Page::Mineral);
    form->createOwnMineral();
    mineral.FieldByName(QStringLiteral("Duengemittel"))->setAsString(QStringLiteral("Eigener KAS"));
    mineral.FieldByName(QStringLiteral("N"))->setAsFloat(27);
    mineral.FieldByName(QStringLiteral("Herkunft_Nr"))->setAsInteger(3);
    // The complete mineral row is posted on closing with its underscore name and N 27.
    form->reject();
    form.reset();
    EXPECT_EQ(
        value(QStringLiteral("select Duengemittel || '/' || N from S_MinDung where DuengerGruppeNr = 999")).toString(),
        QStringLiteral("_Eigener KAS/27.0"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from S_AndereStoffe where Stoff = 'ohne Herkunft'")).toInt(), 0);
    EXPECT_TRUE(dialogs->texts().isEmpty()) << dialogs->texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(PreSelectionFixture, enteredNutrientsFillTheirPartnerForm)
{
    TVorauswahlForm form(c, 2, 2024);
    TADODataSetMod &mineral = form.dataSet(Page::Mineral);
    form.createOwnMineral();
    // Each case enters one nutrient and expects its partner value, e.g. P 10 gives P2O5 22.914,
    // and P2O5 10 gives P 4.364.
    const struct
    {
        const char *entered;
        double value;
        const char *partner;
        double expected;
    } cases[] = {{"P", 10, "P2O5", 22.914}, {"P2O5", 10, "P", 4.364}, {"K", 10, "K2O", 12.05}, {"K2O", 10, "K", 8.3}};
    for (const auto &k : cases) {
        mineral.FieldByName(QString::fromLatin1(k.entered))->setAsFloat(k.value);
        PreSelection::FollowNutrient(Page::Mineral, mineral, QString::fromLatin1(k.entered));
        EXPECT_NEAR(mineral.FieldByName(QString::fromLatin1(k.partner))->AsFloat(), k.expected, 1e-9) << k.entered;
    }
    mineral.Cancel();
    TADODataSetMod &organic = form.dataSet(Page::Organic);
    form.createOwnOrganic();
    organic.FieldByName(QStringLiteral("P"))->setAsFloat(1);
    PreSelection::FollowNutrient(Page::Organic, organic, QStringLiteral("P"));
    // On the organic page, P 1 fills both P2O5 and P2O5_Gehalt with 2.2914.
    EXPECT_DOUBLE_EQ(organic.FieldByName(QStringLiteral("P2O5"))->AsFloat(), 2.2914);
    EXPECT_DOUBLE_EQ(organic.FieldByName(QStringLiteral("P2O5_Gehalt"))->AsFloat(), 2.2914);
    organic.Cancel();
}

TEST_F(PreSelectionFixture, ownOrganicOriginBeforeTheGroupAsksOnceAndTheGroupOpensWithTheMouse)
{
    // Real dialog windows are shown here, so the nesting depth and the focus can be checked after
    // mouse clicks.
    WindowedDialogsGuard windowed;
    TVorauswahlForm form(c, 2, 2024);
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.createOwnOrganic();
    QApplication::processEvents();
    auto *group = qobject_cast<QComboBox *>(form.edit(QStringLiteral("Gruppe")));
    auto *origin = qobject_cast<QComboBox *>(form.edit(QStringLiteral("TaVerfNr")));
    ASSERT_TRUE(group && origin && origin->isVisible());
    // Clicking the origin before a group is chosen shows one message with depth 1. The origin list
    // stays closed and the focus moves to the group.
    QTest::mouseClick(origin, Qt::LeftButton, Qt::NoModifier, origin->rect().center());
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_EQ(windowed->texts(), QStringList{QStringLiteral("Bitte erst Org-Dünger-Gruppe auswählen")});
    EXPECT_EQ(windowed->maxDepth(), 1);
    EXPECT_FALSE(origin->view()->isVisible());
    EXPECT_TRUE(group->hasFocus());

    windowed->clear();
    // Clicking the group opens its list without a message; typing G and pressing Return applies
    // Gülle.
    QTest::mouseClick(group, Qt::LeftButton, Qt::NoModifier, group->rect().center());
    QApplication::processEvents();
    EXPECT_TRUE(group->view()->isVisible());
    EXPECT_TRUE(windowed->texts().isEmpty()) << windowed->texts().join(QLatin1Char('|')).toStdString();
    QTest::keyClicks(group->view(), QStringLiteral("G")); // the first entry with G: Gülle
    QTest::keyClick(group->view(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(form.dataSet(Page::Organic).FieldByName(QStringLiteral("OrgDngGrp"))->AsString(),
              QStringLiteral("Gülle"));
    EXPECT_TRUE(windowed->texts().isEmpty()) << windowed->texts().join(QLatin1Char('|')).toStdString();
    // The pending organic row is cancelled before the form is closed.
    CancelIfEditing(form.dataSet(Page::Organic));
    form.reject();
}

#include "WindowChecks.h"

// The pre-selection at 1024 x 768, every page: every caption whole, every list control opens on a click and
// changes nothing.
TEST_F(PreSelectionFixture, everyPageShowsItsTextsWholeAndItsListsOpenOnAClick)
{
    TVorauswahlForm form(c, 2, 2024);
    // The form is shrunk to the checked screen size. Both checks collect texts that are cut off
    // and list controls that fail to open or that change a value.
    form.resize(form.size().boundedTo(WindowChecks::kScreen));
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QStringList found = WindowChecks::CutOffTexts(form);
    found << WindowChecks::ListControlProblems(form);
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(dialogs->texts().isEmpty()) << dialogs->texts().join(QLatin1Char('|')).toStdString();
    form.reject();
}

TEST_F(PreSelectionFixture, choosingOnSeveralPagesIsAllOrNothing)
{
    using Pages = std::vector<std::pair<Page, std::vector<PreSelection::Item>>>;
    // Builds an item from a number and an optional yield; the third field is always left empty.
    const auto item = [](int number, std::optional<double> yield = std::nullopt) {
        return PreSelection::Item{number, yield, std::nullopt};
    };
    // The crop yield 500 is out of range, so the whole call fails with the crop name, its number
    // and the range message. The mineral choice made before it is undone too.
    const Pages refused{{Page::Mineral, {item(1)}}, {Page::Crops, {item(224101, 500)}}};
    EXPECT_EQ(PreSelection::ChooseAndClose(c, 2, 2024, refused),
              QStringLiteral("Winterweizen A, B (224101): Das eingegebene Ertragsniveau liegt außerhalb des zulässigen "
                             "Bereichs von 8 dt/ha bis 180 dt/ha."));
    EXPECT_EQ(chosen(2, QStringLiteral("S_MinDung")), 0) << "the mineral page's choice went back too";
    EXPECT_EQ(chosen(2, QStringLiteral("S_KulturenNP")), 0);

    // With yield 95 the call returns an empty text and stores both choices, only for farm 2.
    const Pages accepted{{Page::Mineral, {item(1)}}, {Page::Crops, {item(224101, 95)}}};
    EXPECT_EQ(PreSelection::ChooseAndClose(c, 2, 2024, accepted), QString());
    EXPECT_EQ(chosen(2, QStringLiteral("S_MinDung")), 1);
    EXPECT_EQ(value(QStringLiteral("select Auswahl || '/' || TatsErtrag from S_KulturenNP where BetriebsNr = 2 and "
                                   "FA_NR = 224101"))
                  .toString(),
              QStringLiteral("1/95.0"));
    EXPECT_EQ(chosen(3, QStringLiteral("S_MinDung")), 0);
}
