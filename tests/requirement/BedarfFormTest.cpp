/*
 * These tests drive the requirement window TBedarfForm against a farm with five 2024 fields, four
 * crops of which three are pre-selected, and one crop on each of the first three fields. They
 * check page changes, which post pending edits and carry the current field across pages, along
 * with search, splitting fields, crop numbering, validation of a new field, inputs shown per land
 * use, printing, the crop panel buttons and layout at screen size. Scripted dialogs record every
 * message text and supply the answers. A beep hook counts beeps.
 */
#include "DatabaseTest.h"
#include "Screenshots.h"
#include "ScriptedDialogs.h"
#include "TempDatabase.h"
#include "UserStep.h"
#include "WindowChecks.h"
#include "controls/ControlHooks.h"
#include "controls/ControlSupport.h"
#include "controls/DBEdits.h"
#include "controls/Panels.h"
#include "controls/TDBGridMod.h"
#include "output/TPDFDruckausgabe.h"
#include "requirement/FieldsAndCrops.h"
#include "requirement/ui/TBedarfForm.h"
#include "requirement/ui/TPhosphorSeite.h"
#include "requirement/ui/TStickstoffSeite.h"
#include "store/DatabaseError.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// A farm with five fields of 2024 and the crops it chose in the pre-selection.
struct BedarfForm : NewDatabaseTest
{
    // Incremented by the beep hook installed in SetUp. A test resets it to 0 before an action it
    // expects to beep.
    int beeps = 0;

    void SetUp() override
    {
        // The hook captures this, so TearDown clears it before the fixture is destroyed.
        ControlHooks::BeepHook() = [this] { ++beeps; };
        c.Execute(QStringLiteral("INSERT INTO Betriebe (ID, Betriebsname, BKR) VALUES (2, 'Hof Sonnenfeld', 104)"));
        c.Execute(QStringLiteral("INSERT INTO DuengeJahr (BetriebsNr, Duengejahr, Bundesland) VALUES (2, 2024, 12)"));
        // Ackerbohne has Auswahl 0, so only the other three crops count as pre-selected, as the
        // first test expects.
        c.Execute(QStringLiteral(
            "INSERT INTO S_KulturenNP (BetriebsNr, FA_NR, Kultur, Kulturgruppe, Ertragsniveau, TatsErtrag, Auswahl, "
            "Rohprotein) VALUES (2, 224101, 'Winterweizen A, B', 1, 80, 78, 1, 0), (2, 244101, 'Silomais', 1, 450, "
            "430, 1, 0), (2, 257201, 'Wiesen 3 Schnitte', 2, 90, 85, 1, 17), (2, 233101, 'Ackerbohne', 1, 40, 38, 0, "
            "0)"));
        // Each row holds the first eleven columns. Fields 1, 3 and 5 have BewirtschaftungsAuflagen
        // 1 and fields 2 and 4 have 2, which later gives three and two fields on the two autumn
        // pages.
        const char *rows[] = {"(1, 12, 'Am Weg', 'DEBBLI0000000001', 12.5, 1, 1, 104, 42, 3, 'Winterweizen A, B')",
                              "(2, 3, 'Großer Acker', 'DEBBLI0000000002', 20.25, 2, 1, 104, 55, 4, 'Silomais')",
                              "(3, 4, 'Hinterm Hof', 'DEBBLI0000000003', 4.1, 1, 2, 104, 30, 2, 'Wiesen 3 Schnitte')",
                              "(4, 5, 'Bruchwiese', 'DEBBLI0000000004', 3, 2, 2, 104, 28, 6, '')",
                              "(5, 6, 'Sandkoppel', 'DEBBLI00000005', 7.8, 1, 1, 104, 0, 1, '')"};
        for (const char *row : rows)
            c.Execute(
                QStringLiteral(
                    "INSERT INTO Schlag (Parzelle, SchlagNr, SchlagName, Feldblock, Groesse, BewirtschaftungsAuflagen, "
                    "NutzungsForm, BKR, AZ, BG, Kultur, BetriebsNr, Jahr, SteingehaltKrume, Durchwurzelungstiefe, "
                    "Phosphatgebiet, GL_Bodenart) VALUES %1")
                    .arg(QString::fromUtf8(row).chopped(1) + QStringLiteral(", 2, 2024, 1, 90, 1, 0)")));
        // Only field 3 gets GL_Bodenart 2; every other field keeps the 0 appended above.
        c.Execute(QStringLiteral("UPDATE Schlag SET GL_Bodenart = 2 WHERE Parzelle = 3"));
        // One crop each, with FruchtNr 1, for fields 1 to 3. Fields 4 and 5 start without crops.
        c.Execute(QStringLiteral(
            "INSERT INTO Anbau (BetriebsNr, Jahr, Parzelle, FruchtNr, HauptfruchtNummer, Kultur, TatsErtrag, "
            "KulturGruppe, "
            "VorfruchtText, RotesGebiet) VALUES (2, 2024, 1, 1, 224101, 'Winterweizen A, B', 78, 1, 'Silomais', 1), "
            "(2, 2024, 2, 1, 244101, 'Silomais', 430, 1, 'Winterweizen A, B', 2), "
            "(2, 2024, 3, 1, 257201, 'Wiesen 3 Schnitte', 85, 2, '', 1)"));
    }
    void TearDown() override { ControlHooks::BeepHook() = nullptr; }
    QVariant value(const QString &sql) { return c.ScalarValue(sql); }
    // Parzelle of the dataset's current record.
    static int parzelle(TADODataSetMod &ds) { return ds.FieldByName(QStringLiteral("Parzelle"))->AsInteger(); }
    // A main crop added through "Kultur anlegen" and saved.
    static void addCrop(TBedarfForm &form, TADOModConnection &c, int crop)
    {
        // Runs the same handler as the "Kultur anlegen" button, which leaves dsAnbau in a new
        // record that the choice then fills.
        form.btnHFAnlegenClick();
        FieldsAndCrops::ApplyMainCropChoice(form.dsAnbau(), c, crop, false);
        form.dsAnbau().Post();
    }
};
} // namespace

// Covers the state the window opens in: title, six tabs in order, field 1 remembered, size,
// inactive crop list, the pre-selected crops only, and no messages.
TEST_F(BedarfForm, opensOnTheFirstFieldWithEveryPage)
{
    TBedarfForm form(c, 2, 2024);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Düngebedarfsermittlung:  Hof Sonnenfeld / 2024"));
    ASSERT_EQ(form.pages()->count(), 6);
    QStringList titles;
    for (int i = 0; i < 6; ++i)
        titles << form.pages()->tabText(i);
    EXPECT_EQ(titles, (QStringList{"Schlag-Grunddaten", "Anbau", "Stickstoff", "Phosphor", "Herbstdüngung",
                                   "Herbstdüngung Nitratgebiet"}));
    EXPECT_EQ(form.rememberedParzelle(), 1);
    EXPECT_GE(form.minimumWidth(), 1024);
    EXPECT_EQ(form.height(), 768);
    EXPECT_FALSE(form.dsAnbau().Active()) << "the crop list belongs to the pages that show it";
    EXPECT_EQ(form.dsKulturen().RecordCount(), 3) << "only the pre-selected crops";
    EXPECT_TRUE(dialogs->texts().isEmpty()) << dialogs->texts().join(QLatin1Char('|')).toStdString();
}

// Page changes post an unsaved edit and keep the current field. The crop lists are opened and
// closed by the page that shows them, and the autumn pages filter fields by
// BewirtschaftungsAuflagen.
TEST_F(BedarfForm, pageChangesPostPendingEditsAndFindTheFieldAgain)
{
    TBedarfForm form(c, 2, 2024);
    form.show();
    TADODataSetMod &fields = form.dsSchlag();
    fields.Locate(QStringLiteral("Parzelle"), {2});
    fields.Edit();
    fields.FieldByName(QStringLiteral("SchlagName"))->setAsString(QStringLiteral("Großer Acker Nord"));
    form.showPage(TBedarfForm::Page::Anbau);
    // The new name is read from the table, so switching to "Anbau" has posted the edit on field 2.
    EXPECT_EQ(value(QStringLiteral("SELECT SchlagName FROM Schlag WHERE Parzelle = 2")).toString(),
              QStringLiteral("Großer Acker Nord"));
    EXPECT_EQ(parzelle(fields), 2);
    EXPECT_EQ(form.dsAnbau().RecordCount(), 1);
    EXPECT_EQ(form.dsAnbau().FieldByName(QStringLiteral("Kultur"))->AsString(), QStringLiteral("Silomais"));

    // Leaving "Anbau" on field 3: "Phosphor" shows it, "Stickstoff" its first crop.
    fields.Locate(QStringLiteral("Parzelle"), {3});
    EXPECT_EQ(form.dsAnbau().FieldByName(QStringLiteral("Parzelle"))->AsInteger(), 3)
        << "the crop list follows the field";
    EXPECT_EQ(form.cropSubPage(), 1);
    form.showPage(TBedarfForm::Page::Phosphor);
    EXPECT_EQ(parzelle(fields), 3);
    form.showPage(TBedarfForm::Page::Stickstoff);
    // The nitrogen page does not use the form's crop list; it positions its own dsAlleAnbau on
    // field 3's crop.
    EXPECT_FALSE(form.dsAnbau().Active());
    auto *nitrogen = form.pages()->widget(int(TBedarfForm::Page::Stickstoff))->findChild<TStickstoffSeite *>();
    ASSERT_TRUE(nitrogen);
    ASSERT_TRUE(nitrogen->dsAlleAnbau().Active());
    EXPECT_EQ(nitrogen->dsAlleAnbau().FieldByName(QStringLiteral("Kultur"))->AsString(),
              QStringLiteral("Wiesen 3 Schnitte"));
    // Moving the nitrogen page to field 1's crop decides which field the next page finds.
    nitrogen->dsAlleAnbau().Locate(QStringLiteral("Parzelle"), {1});
    form.showPage(TBedarfForm::Page::Herbstduengung);
    EXPECT_EQ(form.rememberedParzelle(), 1) << "leaving Stickstoff remembers the crop's field";
    // Fields 1, 3 and 5 have BewirtschaftungsAuflagen 1; the nitrate page shows fields 2 and 4,
    // and "Schlag-Grunddaten" shows all five again on field 1.
    EXPECT_EQ(fields.RecordCount(), 3) << "fields outside nitrate areas";
    form.showPage(TBedarfForm::Page::HerbstduengungNitratgebiet);
    EXPECT_EQ(fields.RecordCount(), 2);
    form.showPage(TBedarfForm::Page::Grunddaten);
    EXPECT_EQ(fields.RecordCount(), 5);
    EXPECT_EQ(parzelle(fields), 1);
    EXPECT_TRUE(dialogs->texts().isEmpty()) << dialogs->texts().join(QLatin1Char('|')).toStdString();

    // "Hauptmenü" saves a pending edit before the window closes.
    fields.Edit();
    fields.FieldByName(QStringLiteral("SchlagName"))->setAsString(QStringLiteral("Am Weg Süd"));
    // The field name is checked in the table after the click, so the pending edit is posted before
    // the window hides.
    form.button(QStringLiteral("Hauptmenü"))->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(value(QStringLiteral("SELECT SchlagName FROM Schlag WHERE Parzelle = 1")).toString(),
              QStringLiteral("Am Weg Süd"));
}

// A widget set in place of a page keeps its tab title. The enter hook receives the current
// Parzelle, and the field returned by the leave hook is located on the next page.
TEST_F(BedarfForm, hostedPagesAreToldTheField)
{
    TBedarfForm form(c, 2, 2024);
    auto *page = new QWidget;
    form.setPageWidget(TBedarfForm::Page::Stickstoff, page);
    std::vector<int> entered;
    form.setPageHooks(
        TBedarfForm::Page::Stickstoff, [&entered](int p) { entered.push_back(p); },
        [] { return std::optional<int>(4); });
    EXPECT_EQ(form.pages()->widget(2), page);
    EXPECT_EQ(form.pages()->tabText(2), QStringLiteral("Stickstoff"));
    form.dsSchlag().Locate(QStringLiteral("Parzelle"), {2});
    form.showPage(TBedarfForm::Page::Stickstoff);
    // Entering "Stickstoff" on field 2 calls the enter hook once with 2.
    EXPECT_EQ(entered, std::vector<int>{2});
    form.showPage(TBedarfForm::Page::Anbau);
    EXPECT_EQ(parzelle(form.dsSchlag()), 4) << "the page's answer is the field found on the next page";
}

// Typing in the search box moves the field list: "12" finds field 1 and "silo" finds the field
// growing Silomais, whatever the case.
TEST_F(BedarfForm, searchPositionsTheFieldList)
{
    TBedarfForm form(c, 2, 2024);
    form.show();
    auto *search = qobject_cast<QLineEdit *>(form.control(QStringLiteral("edtSuchSchlag")));
    ASSERT_TRUE(search);
    QTest::keyClicks(search, QStringLiteral("12"));
    EXPECT_EQ(parzelle(form.dsSchlag()), 1);
    search->clear();
    QTest::keyClicks(search, QStringLiteral("silo"));
    EXPECT_EQ(parzelle(form.dsSchlag()), 2) << "a crop name finds its field";
    search->clear();
    beeps = 0;
    QTest::keyClicks(search, QStringLiteral("Raps"));
    // "Raps" matches no field, so the cursor stays on field 2 and at least one beep sounds.
    EXPECT_EQ(parzelle(form.dsSchlag()), 2) << "nothing matches: the position stays";
    EXPECT_GT(beeps, 0);
    form.showPage(TBedarfForm::Page::Anbau);
    // The "Anbau" page's own search box finds field 4 from "5". Field 4 has no crops, so the crop
    // list is empty and sub-page 2 is shown.
    QTest::keyClicks(qobject_cast<QLineEdit *>(form.control(QStringLiteral("StringEdit5"))), QStringLiteral("5"));
    EXPECT_EQ(parzelle(form.dsSchlag()), 4);
    EXPECT_EQ(form.dsAnbau().RecordCount(), 0);
    EXPECT_EQ(form.cropSubPage(), 2) << "a field without crops shows no crop panel";
}

// The scripted answer 8 becomes the Parzelle of the split-off field. It keeps the name of field 2
// and is selected in the grid as the sixth row.
TEST_F(BedarfForm, splitFieldAppearsWithItsNumber)
{
    TBedarfForm form(c, 2, 2024);
    form.dsSchlag().Locate(QStringLiteral("Parzelle"), {2});
    dialogs->answer(8);
    form.btnSchlagTeilenClick();
    EXPECT_EQ(form.dsSchlag().RecordCount(), 6);
    EXPECT_EQ(parzelle(form.dsSchlag()), 8);
    EXPECT_EQ(form.dsSchlag().FieldByName(QStringLiteral("SchlagName"))->AsString(), QStringLiteral("Großer Acker"));
    EXPECT_EQ(form.grid(QStringLiteral("dbgrdSchlag"))->currentIndex().row(), 5);
    // Splitting again with 8 is refused with a message, and the field count stays 6.
    dialogs->answer(8);
    form.btnSchlagTeilenClick();
    EXPECT_EQ(dialogs->texts().last(), QStringLiteral("Diese Parzellennummer ist schon vergeben."));
    EXPECT_EQ(form.dsSchlag().RecordCount(), 6);
}

// Field 4 has no crops, so the two added crops get FruchtNr 1 and 2. The second takes the first's
// crop number (224101) as its preceding crop, and the field's Kultur shows the latest crop.
TEST_F(BedarfForm, cropsAreNumberedAndDeletingRenumbers)
{
    TBedarfForm form(c, 2, 2024);
    form.show();
    form.dsSchlag().Locate(QStringLiteral("Parzelle"), {4});
    form.showPage(TBedarfForm::Page::Anbau);
    addCrop(form, c, 224101);
    addCrop(form, c, 244101);
    EXPECT_EQ(
        value(QStringLiteral("SELECT group_concat(FruchtNr || ':' || HauptfruchtNummer || ':' || Vorfrucht, ' ') FROM "
                             "(SELECT * FROM Anbau WHERE Parzelle = 4 ORDER BY FruchtNr)"))
            .toString(),
        QStringLiteral("1:224101:0 2:244101:224101"))
        << "the second crop follows the first";
    EXPECT_EQ(form.dsSchlag().FieldByName(QStringLiteral("Kultur"))->AsString(), QStringLiteral("Silomais"));
    EXPECT_EQ(parzelle(form.dsSchlag()), 4);

    form.dsAnbau().Locate(QStringLiteral("FruchtNr"), {1});
    dialogs->answer(true);
    // After the confirmation, deleting crop 1 renumbers the remaining crop to 1, and the field's
    // Kultur_ID and FA_NR point to that crop.
    form.btnKulturLoeschenClick();
    EXPECT_EQ(dialogs->texts().last(), QStringLiteral("Kultur wirklich löschen?"));
    const int remaining = value(QStringLiteral("SELECT ID FROM Anbau WHERE Parzelle = 4")).toInt();
    EXPECT_EQ(value(QStringLiteral("SELECT FruchtNr FROM Anbau WHERE Parzelle = 4")).toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT Kultur_ID || '/' || FA_NR FROM Schlag WHERE Parzelle = 4")).toString(),
              QStringLiteral("%1/244101").arg(remaining));
    EXPECT_EQ(form.dsAnbau().RecordCount(), 1);
    EXPECT_EQ(parzelle(form.dsSchlag()), 4);
    EXPECT_EQ(form.dsSchlag().FieldByName(QStringLiteral("Kultur"))->AsString(), QStringLiteral("Silomais"));

    // A catch crop goes before the main crop and is shown on its own sub-page.
    form.btnZFAnlegenClick();
    EXPECT_EQ(form.cropSubPage(), 0);
    FieldsAndCrops::ApplyCatchCropChoice(form.dsAnbau(), c, 10);
    form.dsAnbau().Post();
    EXPECT_EQ(form.dsAnbau().RecordCount(), 2);
    // The check reads FruchtNr 1, the main crop, which records the catch crop's 10 in
    // Zwischenfrucht.
    EXPECT_EQ(value(QStringLiteral("SELECT Zwischenfrucht FROM Anbau WHERE Parzelle = 4 AND FruchtNr = 1")).toInt(),
              10);
}

TEST_F(BedarfForm, aNewFieldIsSavedOnlyWhenComplete)
{
    TBedarfForm form(c, 2, 2024);
    form.show();
    // A new field starts in Insert with Feldblock preset to "DEBBLI" and focus on the Parzelle
    // input.
    form.btnSchlagHizufuegenClick();
    TADODataSetMod &fields = form.dsSchlag();
    ASSERT_EQ(fields.State(), DataSetState::Insert);
    EXPECT_EQ(fields.FieldByName(QStringLiteral("Feldblock"))->AsString(), QStringLiteral("DEBBLI"));
    EXPECT_EQ(form.focusWidget(), form.control(QStringLiteral("edtParzelle")));
    fields.FieldByName(QStringLiteral("Parzelle"))->setAsInteger(2);
    fields.FieldByName(QStringLiteral("Groesse"))->setAsFloat(1.5);
    // Each step changes one column and tries Post. An empty message means that step must save the
    // field.
    const struct
    {
        const char *column;
        QVariant value;
        const char *message;
    } steps[] = {{"Parzelle", 2, "Bitte exakt 16-stellig eingeben."},
                 {"Feldblock", QStringLiteral("DEBBLI0000000009"),
                  "Diese Parzelle gibt es schon, bitte andere Nummer vergeben."},
                 {"Parzelle", 9, ""}};
    for (const auto &s : steps) {
        fields.FieldByName(QString::fromLatin1(s.column))->setValue(s.value);
        dialogs->clear();
        // A rejected Post ends in EAbort after the message is shown, so the loop carries on with
        // the next step.
        try {
            fields.Post();
        } catch (const EAbort &) {
        }
        if (*s.message) {
            EXPECT_EQ(dialogs->texts(), QStringList{QString::fromUtf8(s.message)});
            EXPECT_EQ(fields.State(), DataSetState::Insert);
            // After each refused Post the record stays in Insert, and the table still holds
            // exactly the five fixture fields.
            EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Schlag")).toInt(), 5) << "nothing half-saved";
        }
    }
    EXPECT_EQ(fields.State(), DataSetState::Browse);
    // The saved field gets the Durchwurzelungstiefe 90 without it being entered.
    EXPECT_EQ(
        value(QStringLiteral("SELECT COUNT(*) || '/' || MAX(Durchwurzelungstiefe) FROM Schlag WHERE Parzelle = 9"))
            .toString(),
        QStringLiteral("1/90"));

    // Choosing fallow land marks the field "ohne Düngung"; soil group 6 means humus above 4 %.
    fields.Edit();
    fields.FieldByName(QStringLiteral("NutzungsForm"))->setAsInteger(4);
    fields.FieldByName(QStringLiteral("BG"))->setAsInteger(6);
    EXPECT_TRUE(fields.FieldByName(QStringLiteral("KeineDuengung"))->AsBoolean());
    EXPECT_EQ(fields.FieldByName(QStringLiteral("BGText"))->AsString(), QStringLiteral("6 - Anmoor/ Niedermoor"));
    EXPECT_TRUE(fields.FieldByName(QStringLiteral("HumusGroesserVier"))->AsBoolean());
    // Cancel drops the fallow and soil-group changes, so field 9 stays as saved.
    fields.Cancel();

    // Deleting asks first; "Nein" keeps the field.
    fields.Locate(QStringLiteral("Parzelle"), {1});
    // With "Nein" there are still six fields, the five fixture fields and field 9.
    dialogs->answer(false);
    form.btnSchlagLoeschenClick();
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Schlag")).toInt(), 6);
    dialogs->answer(true);
    form.btnSchlagLoeschenClick();
    // "Ja" deletes field 1 together with its rows in Anbau.
    EXPECT_EQ(
        value(QStringLiteral(
                  "SELECT (SELECT COUNT(*) FROM Schlag) || '/' || (SELECT COUNT(*) FROM Anbau WHERE Parzelle = 1)"))
            .toString(),
        QStringLiteral("5/0"));
    EXPECT_EQ(fields.RecordCount(), 5);
}

// The soil inputs depend on the field: field 3 shows the GL_Bodenart radio group, and field 2
// shows the humus checkbox instead. On "Anbau", field 3's crop shows the legume share and hides
// chkIsFolie.
TEST_F(BedarfForm, inputsFollowTheLandUseAndTheCropGroup)
{
    TBedarfForm form(c, 2, 2024);
    form.show();
    form.dsSchlag().Locate(QStringLiteral("Parzelle"), {3});
    EXPECT_TRUE(form.control(QStringLiteral("rgGL_Bodenart"))->isVisible());
    EXPECT_FALSE(form.control(QStringLiteral("chkHumusGroesserVier"))->isVisible());
    form.dsSchlag().Locate(QStringLiteral("Parzelle"), {2});
    EXPECT_FALSE(form.control(QStringLiteral("rgGL_Bodenart"))->isVisible());
    EXPECT_TRUE(form.control(QStringLiteral("chkHumusGroesserVier"))->isVisible());
    SaveScreenshot(form, "bedarf-schlag-grunddaten");
    form.dsSchlag().Locate(QStringLiteral("Parzelle"), {3});
    form.showPage(TBedarfForm::Page::Anbau);
    EXPECT_TRUE(form.control(QStringLiteral("edtLeguminosenanteil"))->isVisible()) << "grassland crop";
    EXPECT_FALSE(form.control(QStringLiteral("chkIsFolie"))->isVisible());
    form.dsSchlag().Locate(QStringLiteral("Parzelle"), {2});
    EXPECT_FALSE(form.control(QStringLiteral("edtLeguminosenanteil"))->isVisible());
    SaveScreenshot(form, "bedarf-anbau");
}

TEST_F(BedarfForm, printButtonsDrawThePagesAndOpenThePreview)
{
    // Crops 1 and 2 have what "Berechnen" needs; crop 3 has no calculation date and is not printed.
    c.Execute(QStringLiteral("UPDATE Anbau SET Probenahmetiefe = 90, Nmin_0_30 = 20, Nmin_30_60 = 20, Nmin_60_90 = 0, "
                             "Quelle_0_30 = 1, Quelle_60_90 = 1, Nmin = 40, Zwischenfrucht = 14, "
                             "BerechnungsDatum = '2024-03-01 00:00:00' WHERE Parzelle IN (1, 2)"));
    // A value in TatsErtragRG for the Silomais crop of field 2.
    c.Execute(QStringLiteral("UPDATE S_KulturenNP SET TatsErtragRG = 420 WHERE FA_NR = 244101"));
    std::vector<int> pages;
    QStringList firstTexts;
    // The handler runs for each finished report in place of a preview. It records the page count
    // of every report and the texts of page 0 of the first report with pages.
    TPDFDruckausgabe::setFinishHandler([&](TPDFDruckausgabe &report) {
        pages.push_back(report.PageCount());
        if (report.PageCount() > 0 && firstTexts.isEmpty())
            for (const auto &t : report.Texts(0))
                firstTexts << t.text;
    });
    TBedarfForm form(c, 2, 2024);
    form.show();
    form.showPage(TBedarfForm::Page::Stickstoff);
    auto *nitrogen = form.pages()->widget(int(TBedarfForm::Page::Stickstoff))->findChild<TStickstoffSeite *>();
    ASSERT_TRUE(nitrogen);
    const auto press = [](QWidget *page, const char *name) {
        auto *button = page->findChild<QPushButton *>(QString::fromLatin1(name));
        ASSERT_TRUE(button) << name;
        button->click();
    };
    press(nitrogen, "btnAlleDrucken");
    press(nitrogen, "btnErgebnisDrucken");
    // "Alle drucken" gives one page for each of the two calculated crops, and "Ergebnis drucken"
    // gives one page.
    EXPECT_EQ(pages, (std::vector<int>{2, 1}));
    EXPECT_TRUE(firstTexts.contains(QStringLiteral("Hof Sonnenfeld")));
    EXPECT_EQ(nitrogen->dsAlleAnbau().FieldByName(QStringLiteral("Parzelle"))->AsInteger(), 1) << "back on the crop";

    // No autumn result: a message and no preview.
    form.showPage(TBedarfForm::Page::Herbstduengung);
    press(form.pages()->widget(int(TBedarfForm::Page::Herbstduengung)), "btnHerbstAlleDrucken");
    // No third report was finished, so the autumn print only showed a message.
    EXPECT_EQ(pages.size(), 2u);
    EXPECT_TRUE(dialogs->texts().join(QLatin1Char('\n')).contains(QStringLiteral("Herbstdüngung zum Drucken")));
    // The handler is static, so it is cleared for the tests that follow.
    TPDFDruckausgabe::setFinishHandler(nullptr);
}

namespace {
// The button with the caption among the children of a panel.
QPushButton *panelButton(QWidget *panel, const QString &caption)
{
    // Returns the first visible button with the caption, so hidden panels with the same caption
    // are passed over. Returns nullptr if there is none.
    for (QPushButton *b : panel->findChildren<QPushButton *>())
        if (b->text() == caption && b->isVisible())
            return b;
    return nullptr;
}

// Clicks the middle of the tab with the mouse, so the tab bar's own page change runs instead of
// showPage.
void clickTab(TBedarfForm &form, TBedarfForm::Page page)
{
    QTabBar *bar = form.pages()->tabBar();
    UserStep("Reiter",
             [&] { QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(int(page)).center()); });
}
} // namespace

// The crop panels saved, cancelled and left with their own buttons: every press answers at once and saves
// (or drops) exactly the crop shown.
TEST_F(BedarfForm, cropPanelButtonsAnswerAtOnce)
{
    // Winterraps becomes a pre-selected crop and field 1's crop gets it as its preceding crop,
    // which the first check expects as 1:224101:236101.
    c.Execute(QStringLiteral(
        "INSERT INTO S_KulturenNP (BetriebsNr, FA_NR, Kultur, Kulturgruppe, Ertragsniveau, TatsErtrag, Auswahl, "
        "Rohprotein) VALUES (2, 236101, 'Winterraps', 1, 40, 38, 1, 0)"));
    c.Execute(QStringLiteral("UPDATE Anbau SET Vorfrucht = 236101, VorfruchtText = 'Winterraps' WHERE Parzelle = 1"));
    TBedarfForm form(c, 2, 2024);
    form.show();
    // The window must be active before the mouse clicks and choices reach its controls.
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.dsSchlag().Locate(QStringLiteral("Parzelle"), {1});
    clickTab(form, TBedarfForm::Page::Anbau);
    ASSERT_EQ(form.currentPage(), TBedarfForm::Page::Anbau);
    QWidget *cropPanel = form.findChild<QWidget *>(QStringLiteral("pnlKultur"));
    QWidget *catchPanel = form.findChild<QWidget *>(QStringLiteral("ADOPanel1"));
    ASSERT_TRUE(cropPanel && catchPanel);
    // Lists field 1's crops as FruchtNr:HauptfruchtNummer:Vorfrucht in order, with 0 for an empty
    // preceding crop.
    const auto crops = [this] {
        return value(QStringLiteral("SELECT group_concat(FruchtNr || ':' || HauptfruchtNummer || ':' || "
                                    "IFNULL(Vorfrucht, 0), ' ') FROM "
                                    "(SELECT * FROM Anbau WHERE Parzelle = 1 ORDER BY FruchtNr)"))
            .toString();
    };

    // "OK" on the crop as it stands.
    ClickStep("OK auf unveränderter Kultur", panelButton(cropPanel, QStringLiteral("OK")));
    EXPECT_EQ(form.dsAnbau().State(), DataSetState::Browse);
    EXPECT_EQ(crops(), QStringLiteral("1:224101:236101"));

    // A catch crop before it.
    ClickStep("Zwischenfrucht anlegen", form.button(QStringLiteral("Zwischenfrucht anlegen")));
    ChooseStep("Zwischenfrucht wählen", qobject_cast<QComboBox *>(form.control(QStringLiteral("cbbZwischenfrucht"))),
               value(QStringLiteral("SELECT Fruchtart FROM S_Zwifru WHERE ID = 10")).toString());
    ClickStep("OK der Zwischenfrucht", panelButton(catchPanel, QStringLiteral("OK")));
    EXPECT_EQ(form.dsAnbau().State(), DataSetState::Browse);
    // The catch crop is stored with FruchtNr 0, ahead of the wheat.
    EXPECT_EQ(crops(), QStringLiteral("0:10:0 1:224101:236101"));
    EXPECT_EQ(value(QStringLiteral("SELECT Zwischenfrucht FROM Anbau WHERE Parzelle = 1 AND FruchtNr = 1")).toInt(), 10)
        << "the main crop knows its catch crop";

    // A second crop of the year, after the wheat, with its preceding crop.
    ClickStep("Kultur anlegen", form.button(QStringLiteral("Kultur anlegen")));
    ChooseStep("Hauptfrucht wählen", qobject_cast<QComboBox *>(form.control(QStringLiteral("cbbHauptfrucht"))),
               QStringLiteral("Silomais"));
    ChooseStep("Vorfrucht wählen", qobject_cast<QComboBox *>(form.control(QStringLiteral("cbbVorfrucht"))),
               QStringLiteral("Winterweizen"));
    ClickStep("OK der neuen Kultur", panelButton(cropPanel, QStringLiteral("OK")));
    EXPECT_EQ(form.dsAnbau().State(), DataSetState::Browse);
    EXPECT_EQ(crops(), QStringLiteral("0:10:0 1:224101:236101 2:244101:224101"));
    EXPECT_EQ(form.dsSchlag().FieldByName(QStringLiteral("Kultur"))->AsString(), QStringLiteral("Silomais"));

    // A third one chosen and dropped with "Abbruch".
    ClickStep("Kultur anlegen", form.button(QStringLiteral("Kultur anlegen")));
    ChooseStep("Hauptfrucht wählen", qobject_cast<QComboBox *>(form.control(QStringLiteral("cbbHauptfrucht"))),
               QStringLiteral("Winterraps"));
    ChooseStep("Vorfrucht wählen", qobject_cast<QComboBox *>(form.control(QStringLiteral("cbbVorfrucht"))),
               QStringLiteral("Silomais"));
    // "Abbruch" drops the third crop: the rows stay as they were, three records remain and no
    // message appears.
    ClickStep("Abbruch", panelButton(cropPanel, QStringLiteral("Abbruch")));
    EXPECT_EQ(form.dsAnbau().State(), DataSetState::Browse);
    EXPECT_EQ(crops(), QStringLiteral("0:10:0 1:224101:236101 2:244101:224101"));
    EXPECT_EQ(form.dsAnbau().RecordCount(), 3);
    EXPECT_TRUE(dialogs->texts().isEmpty()) << dialogs->texts().join(QLatin1Char('|')).toStdString();
}

// What a user sees at 1024 x 768 on every page (each panel of "Stickstoff" by crop group too): every caption
// whole, and every list control opens on one click without changing anything.
TEST_F(BedarfForm, everyPageShowsItsTextsWholeAndItsListsOpenOnAClick)
{
    // A catch crop (FruchtNr 0) on field 1, so that the catch-crop panel of "Anbau" can be shown
    // and checked.
    c.Execute(QStringLiteral("INSERT INTO Anbau (BetriebsNr, Jahr, Parzelle, FruchtNr, Zwischenfrucht, Kultur) VALUES "
                             "(2, 2024, 1, 0, 10, '--Zwischenfrucht-- Leguminose')"));
    TBedarfForm form(c, 2, 2024);
    form.resize(WindowChecks::kScreen);
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QStringList found;
    // Problems on the first page are collected at once. check adds those on the panel now shown,
    // each prefixed with the name of the place.
    found << WindowChecks::CutOffTexts(form) << WindowChecks::ListControlProblems(form);
    auto check = [&](const QString &where) {
        // Lets pending layout and repaint events run, so the checks see the panel as it is drawn.
        QApplication::processEvents();
        for (const QString &f : WindowChecks::CutOffTextsShown(form) + WindowChecks::ListControlProblemsShown(form))
            found << where + QStringLiteral(": ") + f;
    };
    for (int i = 0; i < form.pages()->count(); ++i) {
        form.showPage(TBedarfForm::Page(i));
        SaveScreenshot(form, QStringLiteral("bedarf-seite-%1").arg(i).toLatin1().constData());
    }
    // The grassland panel of "Stickstoff" and the catch-crop panel of "Anbau".
    form.showPage(TBedarfForm::Page::Stickstoff);
    auto *nitrogen = form.pages()->widget(int(TBedarfForm::Page::Stickstoff))->findChild<TStickstoffSeite *>();
    ASSERT_TRUE(nitrogen);
    // Field 3's crop selects the panel checked as "Stickstoff Grünland".
    nitrogen->dsAlleAnbau().Locate(QStringLiteral("Parzelle"), {3});
    check(QStringLiteral("Stickstoff Grünland"));
    SaveScreenshot(form, "bedarf-stickstoff-gruenland");
    form.showPage(TBedarfForm::Page::Anbau);
    form.dsSchlag().Locate(QStringLiteral("Parzelle"), {1});
    ASSERT_TRUE(form.dsAnbau().Locate(QStringLiteral("FruchtNr"), {0}));
    QApplication::processEvents();
    EXPECT_EQ(form.cropSubPage(), 0);
    check(QStringLiteral("Anbau Zwischenfrucht"));
    SaveScreenshot(form, "bedarf-zwischenfrucht");
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(dialogs->texts().isEmpty()) << dialogs->texts().join(QLatin1Char('|')).toStdString();
}

// A crop made with "Kultur anlegen" has no Nmin yet: the three layers are empty and coloured as missing, and
// "Berechnen" asks for them instead of calculating with 0.
TEST_F(BedarfForm, aNewCropShowsItsNminLayersEmptyAndMissing)
{
    TBedarfForm form(c, 2, 2024);
    form.show();
    form.dsSchlag().Locate(QStringLiteral("Parzelle"), {1});
    form.showPage(TBedarfForm::Page::Anbau);
    // The new crop on field 1 is FruchtNr 2, and its three Nmin layers are stored as NULL, not 0.
    addCrop(form, c, 244101);
    EXPECT_TRUE(
        value(QStringLiteral("SELECT COUNT(*) FROM Anbau WHERE Parzelle = 1 AND FruchtNr = 2 AND Nmin_0_30 IS NULL "
                             "AND Nmin_30_60 IS NULL AND Nmin_60_90 IS NULL"))
            .toInt() == 1);
    form.showPage(TBedarfForm::Page::Stickstoff);
    auto *nitrogen = form.pages()->widget(int(TBedarfForm::Page::Stickstoff))->findChild<TStickstoffSeite *>();
    ASSERT_TRUE(nitrogen);
    // The nitrogen page is positioned on the new crop by field and crop number together.
    ASSERT_TRUE(nitrogen->dsAlleAnbau().Locate(QStringLiteral("Parzelle;FruchtNr"), {1, 2}));
    QApplication::processEvents();
    for (const char *layer : {"Nmin_0_30_1", "Nmin_30_60_1", "Nmin_60_90_1"}) {
        auto *edit = qobject_cast<QLineEdit *>(nitrogen->findInput(QString::fromLatin1(layer)));
        ASSERT_TRUE(edit) << layer;
        EXPECT_TRUE(edit->text().isEmpty()) << layer;
        EXPECT_EQ(ControlSupport::Background(edit), ControlColors::Error) << layer;
    }
    dialogs->clear();
    // "Berechnen" stops with MissingInput and one message instead of calculating with empty
    // layers.
    EXPECT_EQ(nitrogen->Berechnen(), NitrogenRequirement::Outcome::MissingInput);
    EXPECT_EQ(dialogs->texts(), QStringList{QStringLiteral("Bitte gültigen Wert eingeben/auswählen.")});
}
