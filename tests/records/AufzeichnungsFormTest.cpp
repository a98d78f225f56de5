/*
 * Drives the fertilizer-record window and its companion windows through a seeded farm 2, year
 * 2023, and checks the record lists, the entry panels, saving, copying, printing and the nutrient
 * statement pages. The fixture extends RecordsDb: SetUp gives field 1 one record of each kind plus
 * an autumn application for the following year's crop, and turns the crop of field 4 into clover
 * with legumes. Each test builds its own TAufzeichnungsForm on connection c and acts through
 * buttons, focus changes, and key and mouse events. After each step it processes pending events so
 * the form's slots have run before anything is checked. Messages the form shows are captured by
 * the scripted dialogs, and the tests assert their texts.
 */
#include "RecordsFixture.h"
#include "Screenshots.h"
#include "ScriptedDialogs.h"
#include "controls/Panels.h"
#include "controls/TDBGridMod.h"
#include "output/TPDFDruckausgabe.h"
#include "records/ui/TAufzeichnungsForm.h"
#include "records/ui/TNaehrstoffeinsatzSeite.h"
#include "requirement/FieldsAndCrops.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {
class RecordsWindow : public RecordsDb
{
protected:
    // Collects the texts of the messages the forms show and gives the answer set through answer();
    // tests read it with texts() or shown() and empty it with clear() between steps.
    ScriptedDialogsGuard dialogs;

    void SetUp() override
    {
        // The base data must exist first; every statement below refers to its farm, fields and
        // crop rows.
        RecordsDb::SetUp();
        // Field 1: a legume catch crop before the wheat; field 4: a main crop with legumes.
        c.Execute(QStringLiteral(
            "INSERT INTO Anbau (ID, BetriebsNr, Jahr, Parzelle, FruchtNr, HauptfruchtNummer, Kultur) VALUES "
            "(105, 2, 2023, 1, 0, 10, '--Zwischenfrucht-- Leguminose, nicht abgefroren, im Frühjahr eingearbeitet')"));
        // Creates the legume record on field 1 from crop row 105. Later tests locate it under
        // Leguminosen, and it makes up one of field 1's six records.
        FieldsAndCrops::UpdateLegumeRecords(c, 105);
        c.Execute(QStringLiteral(
            "UPDATE Anbau SET IsLegum = 1, Leguminosenanteil = 20, N_Bindung_ha = 60, N_Bindung_ha_gr10P = 90, "
            "N_Bindung_dt_FM = 0.5, N_Bindung_dt_FM_gr10P = 0.8, HauptfruchtNummer = 311101, "
            "Kultur = 'Kleegras' WHERE ID = 104"));
        // Field 4's row 104 is turned into clover before its legume record is built, so the record
        // takes the per-ha and per-dt figures set just above.
        FieldsAndCrops::UpdateLegumeRecords(c, 104);
        // Records added with input() and no field number land on field 1, which then holds
        // mineral, organic, grazing and other-substance records for 2023.
        AddRecord(c, input(Mineral, 25, 3, QDate(2023, 3, 15)));
        AddRecord(c, input(Organisch, 29, 20, QDate(2023, 4, 2)));
        NewRecord grazing = input(Beweidung, 41, 0, QDate(2023, 9, 30));
        grazing.weideTiere = 20;
        grazing.weideTage = 30;
        // Twenty animals for thirty days; the detail list prints this pair as "20/30".
        AddRecord(c, grazing);
        AddRecord(c, input(AndereStoffe, 1, 10, QDate(2023, 5, 10)));
        // Autumn application to the following year's crop.
        TADODataSetMod next(&c);
        // The WHERE clause matches no row, so the set opens empty and only provides the columns
        // for the appended record.
        next.OpenSQL(QStringLiteral("SELECT * FROM Dung WHERE 1 = 0"));
        next.Append();
        // Initialisation, target crop, master row and amount are applied in this order before
        // PrepareRecord and Post. Crop 201 belongs to the following year, so the record appears in
        // 2023 marked as autumn application and in 2024 as the year's own record.
        InitNewRecord(next, c, 2, 2023, 1, Organisch);
        ApplyTargetCrop(next, c, 201);
        ApplyMasterRow(next, c, 29, true);
        next.FieldByName(QStringLiteral("Menge"))->setAsFloat(15);
        next.FieldByName(QStringLiteral("Datum"))->setAsDateTime(QDateTime(QDate(2023, 9, 1), QTime(0, 0)));
        next.FieldByName(QStringLiteral("IstHerbstDuengung"))->setAsBoolean(true);
        PrepareRecord(next, 5);
        next.Post();
    }

    // Looks a button up by its exact caption, trailing spaces included, and clicks it. ASSERT_NE
    // only leaves this helper, so a missing button fails the test, but the caller keeps running.
    // processEvents lets the slots finish before the caller checks anything.
    static void click(TAufzeichnungsForm &form, const char *caption)
    {
        QPushButton *b = form.button(QString::fromUtf8(caption));
        ASSERT_NE(b, nullptr) << caption;
        b->click();
        QApplication::processEvents();
    }
};

} // namespace

TEST_F(RecordsWindow, listsTheRecordsOfAFieldAndMarksTheFollowingYear)
{
    TAufzeichnungsForm form(c, 2, 2023, QStringLiteral("Hof Süd"));
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Düngungsaufzeichnung:  Hof Süd / 2023"));
    // Tab 2 is the nitrate-area statement, which is shown for 2023; the 2019 window below hides
    // it.
    EXPECT_TRUE(form.pages()->isTabVisible(2));
    EXPECT_EQ(form.pages()->currentIndex(), 0);
    // Field 1's six records are the legume catch crop, mineral, organic, grazing, other substance
    // and the autumn application.
    EXPECT_EQ(form.fields().RecordCount(), 4);
    ASSERT_EQ(form.records().RecordCount(), 6);
    QAbstractItemModel *model = form.recordGrid()->model();
    int following = -1;
    // Finds the autumn record by the following year's crop named in column 4, so the check does
    // not depend on the sort order.
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->index(row, 4).data().toString() == QLatin1String("2024 Silomais"))
            following = row;
    ASSERT_GE(following, 0);
    // Following-year rows are told apart by this background colour, and column 8 shows "Ja" for
    // them; the first row, the mineral record, keeps its normal colour.
    EXPECT_EQ(model->index(following, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(120, 160, 99));
    EXPECT_EQ(model->index(following, 8).data().toString(), QStringLiteral("Ja"));
    EXPECT_NE(model->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(120, 160, 99));
    // Mineral first in the year: 3 dt of 27 %.
    EXPECT_EQ(model->index(0, 2).data().toString(), QStringLiteral("Mineraldünger"));
    // 3 dt are 300 kg, and 300 × 27 % = 81 kg N, shown with one decimal and a comma.
    EXPECT_EQ(model->index(0, 5).data().toString(), QStringLiteral("81,0"));
    EXPECT_EQ(model->index(0, 1).data().toString(), QStringLiteral("3,00"));

    // Moving the record cursor by category makes the entry panel switch to that category's page.
    ASSERT_TRUE(form.records().Locate(QStringLiteral("Kategorie"), {Organisch}));
    QApplication::processEvents();
    EXPECT_EQ(form.entryPages()->currentIndex(), int(Organisch));
    form.resize(1180, 768);
    SaveScreenshot(form, "aufzeichnung");
    ASSERT_TRUE(form.records().Locate(QStringLiteral("Kategorie"), {Beweidung}));
    QApplication::processEvents();
    SaveScreenshot(form, "aufzeichnung-weide");

    // In the following year the same record belongs to the year itself.
    TAufzeichnungsForm next(c, 2, 2024, QStringLiteral("Hof Süd"));
    // In 2024 field 1 lists only the autumn application, and it no longer carries the
    // following-year colour.
    ASSERT_EQ(next.records().RecordCount(), 1);
    EXPECT_NE(next.recordGrid()->model()->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(120, 160, 99));
    TAufzeichnungsForm old(c, 2, 2019, QStringLiteral("Hof Süd"));
    EXPECT_FALSE(old.pages()->isTabVisible(2)) << "no nitrate-area balance up to 2020";
    EXPECT_FALSE(old.showBalancePage(2));
    EXPECT_NE(old.pages()->currentIndex(), 2);
}

// Every field chosen in the list names the crops of its records, not only the field the window opened on.
TEST_F(RecordsWindow, recordsNameTheirCropOnEveryField)
{
    // The fifth argument puts the record on field 4 instead of field 1.
    NewRecord grazing = input(Beweidung, 41, 0, QDate(2023, 9, 30), 4);
    grazing.weideTiere = 10;
    grazing.weideTage = 20;
    AddRecord(c, grazing);
    AddRecord(c, input(Organisch, 29, 20, QDate(2023, 4, 2), 4));
    AddRecord(c, input(Organisch, 29, 15, QDate(2023, 4, 2), 3));
    TAufzeichnungsForm form(c, 2, 2023, QStringLiteral("Hof Süd"));
    form.show();
    // Field, records listed, the crop every record of the year names.
    const struct
    {
        int parzelle;
        int records;
        QString crop;
    } fields[] = {{3, 1, QStringLiteral("2023 Wiesen")}, {4, 3, QStringLiteral("2023 Kleegras")}};
    // Field 3 then has its single organic record. Field 4 has grazing, organic and the clover's
    // legume record from SetUp.
    for (const auto &f : fields) {
        SCOPED_TRACE(f.parzelle);
        QAbstractItemView *grid = form.fieldGrid();
        int row = -1;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            if (grid->model()->index(r, 4).data().toInt() == f.parzelle)
                row = r;
        ASSERT_GE(row, 0);
        // The field is chosen by a real mouse click on column 1, so the form's own selection
        // handling moves the field cursor and reloads the record list.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                          grid->visualRect(grid->model()->index(row, 1)).center());
        QApplication::processEvents();
        ASSERT_EQ(form.fields().FieldByName(QStringLiteral("Parzelle"))->AsInteger(), f.parzelle);
        QAbstractItemModel *records = form.recordGrid()->model();
        ASSERT_EQ(records->rowCount(), f.records);
        for (int r = 0; r < records->rowCount(); ++r)
            EXPECT_EQ(records->index(r, 4).data().toString(), f.crop) << "row " << r;
    }
}

TEST_F(RecordsWindow, addingThroughThePanelComputesOnSaving)
{
    TAufzeichnungsForm form(c, 2, 2023, QStringLiteral("Hof Süd"));
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // count() is read before any change, so each saved or cancelled record can be checked against
    // it.
    const int before = count();

    // A field without a crop: the buttons do nothing.
    form.fields().Locate(QStringLiteral("Parzelle"), {2});
    // Field 2 has no crop: the click must neither start an insert nor list any record.
    click(form, "Mineralünger hinzu");
    EXPECT_EQ(form.records().State(), DataSetState::Browse);
    EXPECT_EQ(form.records().RecordCount(), 0);

    form.fields().Locate(QStringLiteral("Parzelle"), {1});
    click(form, "Mineralünger hinzu");
    ASSERT_EQ(form.records().State(), DataSetState::Insert);
    EXPECT_EQ(form.entryPages()->currentIndex(), int(Mineral));
    EXPECT_TRUE(form.entry(Mineral, QStringLiteral("Datum"))->hasFocus());
    // Entering the fertilizer list takes its first row.
    form.entry(Mineral, QStringLiteral("DngNummer"))->setFocus();
    QApplication::processEvents();
    // Moving focus into the fertilizer list already sets the record's fertilizer to its first
    // entry, KAS 27.
    EXPECT_EQ(form.records().FieldByName(QStringLiteral("Dng"))->AsString(), QStringLiteral("KAS 27"));
    form.records().FieldByName(QStringLiteral("Menge"))->setAsFloat(2);
    // The list's drop-down is closed before the focus moves on.
    qobject_cast<QComboBox *>(form.entry(Mineral, QStringLiteral("DngNummer")))->hidePopup();
    // The date is typed with a two-digit year; leaving the edit checks it against the year.
    QWidget *date = form.entry(Mineral, QStringLiteral("Datum"));
    date->setFocus();
    QTest::keyClicks(date, QStringLiteral("01.02.24"));
    form.entry(Mineral, QStringLiteral("Menge"))->setFocus();
    QApplication::processEvents();
    // A date in 2024 is refused with a message, but it stays in the record and the focus goes back
    // to the date edit.
    EXPECT_EQ(form.records().FieldByName(QStringLiteral("Datum"))->AsDateTime().date(), QDate(2024, 2, 1));
    EXPECT_TRUE(date->hasFocus()) << "the focus returns to the date";
    EXPECT_EQ(dialogs->texts(),
              QStringList{QStringLiteral("Das Datum kann nicht in einem späteren Jahr als 2023 liegen.")});
    // "OK" hands the focus to the record list, which saves.
    static_cast<QPushButton *>(form.findChild<TDBOKBitBtn *>(QStringLiteral("OK1")))->click();
    QApplication::processEvents();
    EXPECT_EQ(form.records().State(), DataSetState::Browse);
    EXPECT_EQ(count(), before + 1);
    // 2 dt of KAS 27 are 200 kg × 27 % = 54 kg N, computed when the record is saved.
    EXPECT_DOUBLE_EQ(
        c.ScalarValue(QStringLiteral("SELECT Nges FROM Dung WHERE Menge = 2 AND Kategorie = 1")).toDouble(), 54)
        << "the date after the year is kept";

    // Grazing on a field of size 0 cannot be saved; the record stays in editing.
    dialogs->clear();
    // Field 3 has size 0, so saving any record on it is refused.
    form.fields().Locate(QStringLiteral("Parzelle"), {3});
    click(form, "Weidehaltung hinzu");
    ASSERT_EQ(form.records().State(), DataSetState::Insert);
    // The animal list opens with F4, not on entry; its drop-down does not count as leaving the panel.
    auto *animals = qobject_cast<QComboBox *>(form.entry(Beweidung, QStringLiteral("DngNummer")));
    ASSERT_NE(animals, nullptr);
    EXPECT_FALSE(animals->view()->isVisible());
    animals->setFocus();
    QTest::keyClick(animals, Qt::Key_F4);
    QApplication::processEvents();
    ASSERT_TRUE(animals->view()->isVisible());
    // Down and Return in the open view pick the second animal entry, Milchkühe, and leave the
    // record inserting.
    QTest::keyClick(animals->view(), Qt::Key_Down);
    QTest::keyClick(animals->view(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(form.records().FieldByName(QStringLiteral("Dng"))->AsString(), QStringLiteral("Milchkühe"));
    ASSERT_EQ(form.records().State(), DataSetState::Insert);
    form.records().FieldByName(QStringLiteral("WeideTiere"))->setAsFloat(10);
    form.records().FieldByName(QStringLiteral("WeideTage"))->setAsInteger(10);
    // Moving focus to the record list tries to save; the refusal keeps the insert open and shows
    // one message.
    form.recordGrid()->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(form.records().State(), DataSetState::Insert);
    // The refusal names its reason once; no second "Speichern fehlgeschlagen" follows it.
    ASSERT_EQ(dialogs->texts().size(), 1);
    EXPECT_TRUE(dialogs->texts()[0].contains(QStringLiteral("keine Größe")));
    // Printing with the refused record pending names the reason again, and nothing more.
    dialogs->clear();
    // Printing first tries to save the pending record, so it shows the same refusal and prints
    // nothing.
    click(form, "drucken");
    ASSERT_EQ(dialogs->texts().size(), 1) << dialogs->texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(dialogs->texts()[0].contains(QStringLiteral("keine Größe")));
    EXPECT_EQ(form.records().State(), DataSetState::Insert);
    // Abbruch4 cancels the pending grazing insert, so the count stays at the one mineral record
    // saved earlier.
    static_cast<QPushButton *>(form.findChild<TDBOKBitBtn *>(QStringLiteral("Abbruch4")))->click();
    QApplication::processEvents();
    EXPECT_EQ(form.records().State(), DataSetState::Browse);
    EXPECT_EQ(count(), before + 1);
}

TEST_F(RecordsWindow, legumesDeletingAndCopying)
{
    TAufzeichnungsForm form(c, 2, 2023, QStringLiteral("Hof Süd"));
    form.show();
    QApplication::processEvents();
    const int before = count();

    // The legume catch crop has its flat value only; it cannot be deleted and asks nothing.
    ASSERT_TRUE(form.records().Locate(QStringLiteral("Kategorie"), {Leguminosen}));
    QApplication::processEvents();
    EXPECT_EQ(form.entryPages()->currentIndex(), int(Leguminosen));
    // The catch crop's flat-value switch cannot be changed, and deleting the record neither asks
    // nor removes anything.
    EXPECT_FALSE(form.entry(Leguminosen, QStringLiteral("IsLegumPauschal"))->isEnabled());
    click(form, "Dünger löschen");
    EXPECT_TRUE(dialogs->shown().empty());
    EXPECT_EQ(count(), before);

    // Remembering a crop with only a legume record: "alle Dünger setzen" adds nothing.
    EXPECT_FALSE(form.button(QStringLiteral("alle Dünger setzen   "))->isEnabled());
    // Remembering all records of the field enables setting them; with only the legume record
    // remembered, setting them adds no row.
    click(form, "alle Dünger merken  ");
    EXPECT_TRUE(form.button(QStringLiteral("alle Dünger setzen   "))->isEnabled());
    click(form, "alle Dünger setzen   ");
    EXPECT_EQ(count(), before);

    // Remember the wheat's records and set them on field 4: mineral, organic and other substance.
    ASSERT_TRUE(form.records().Locate(QStringLiteral("Kategorie"), {Mineral}));
    // Both buttons remember from the current record on field 1: all its records, and the current
    // mineral record alone.
    click(form, "alle Dünger merken  ");
    click(form, "Einzeldünger merken");
    form.fields().Locate(QStringLiteral("Parzelle"), {4});
    QApplication::processEvents();
    ASSERT_EQ(form.records().RecordCount(), 1) << "the clover's legume record";
    // Three records are added to the single legume record, and the remembered mineral record makes
    // a fifth.
    click(form, "alle Dünger setzen   ");
    EXPECT_EQ(form.records().RecordCount(), 4);
    click(form, "Einzeldünger setzen");
    EXPECT_EQ(form.records().RecordCount(), 5);

    // Per-dt input on the clover: "ha Anbaufläche" empties and hides the amount.
    ASSERT_TRUE(form.records().Locate(QStringLiteral("Kategorie"), {Leguminosen}));
    QApplication::processEvents();
    QWidget *amount = form.entry(Leguminosen, QStringLiteral("Menge"));
    // On the clover the switch is enabled, and while it is set the amount edit is hidden.
    EXPECT_TRUE(form.entry(Leguminosen, QStringLiteral("IsLegumPauschal"))->isEnabled());
    EXPECT_FALSE(amount->isVisible());
    form.records().Edit();
    form.records().FieldByName(QStringLiteral("IsLegumPauschal"))->setAsInteger(0);
    EXPECT_TRUE(amount->isVisible());
    form.records().FieldByName(QStringLiteral("Menge"))->setAsFloat(100);
    form.records().Post();
    // 100 dt × 0.8 from crop row 104 give 80 kg N on posting; with 20 % legumes the 0.8 figure
    // applies, not the 0.5 one.
    EXPECT_DOUBLE_EQ(form.records().FieldByName(QStringLiteral("Nges"))->AsFloat(), 80);
    form.records().Edit();
    // Setting the flat value back empties the amount at once and hides its edit, before any post.
    form.records().FieldByName(QStringLiteral("IsLegumPauschal"))->setAsInteger(1);
    EXPECT_DOUBLE_EQ(form.records().FieldByName(QStringLiteral("Menge"))->AsFloat(), 0);
    EXPECT_FALSE(amount->isVisible());

    // Deleting a mineral record asks first; closing saves the pending legume edit.
    dialogs->answer(true);
    ASSERT_TRUE(form.records().Locate(QStringLiteral("Kategorie"), {Mineral}));
    click(form, "Dünger löschen");
    EXPECT_EQ(dialogs->texts(), QStringList{QStringLiteral("Datensatz wirklich löschen?")});
    EXPECT_EQ(form.records().RecordCount(), 4);
    ASSERT_TRUE(form.records().Locate(QStringLiteral("Kategorie"), {Leguminosen}));
    form.records().Edit();
    form.records().FieldByName(QStringLiteral("IsLegumPauschal"))->setAsInteger(0);
    form.records().FieldByName(QStringLiteral("Menge"))->setAsFloat(50);
    // Closing posts the open legume edit: 50 dt × 0.8 = 40 kg N, checked in the database for row
    // 104.
    form.close();
    EXPECT_DOUBLE_EQ(
        c.ScalarValue(QStringLiteral("SELECT Nges FROM Dung WHERE Kategorie = 3 AND ProbenID = 104")).toDouble(), 40);
}

TEST_F(RecordsWindow, printButtonsHandTheReportsToThePreview)
{
    TAufzeichnungsForm form(c, 2, 2023, QStringLiteral("Hof Süd"));
    // One entry per finished report: its page count, its orientation and every text of every page,
    // in order.
    struct Document
    {
        int pages;
        bool landscape;
        QStringList texts;
    };
    std::vector<Document> shown;
    // The handler receives each report when it is finished, instead of any preview. When the
    // screenshots environment variable names a directory, the report is also saved there as a
    // numbered PDF.
    TPDFDruckausgabe::setFinishHandler([&](TPDFDruckausgabe &r) {
        QStringList texts;
        for (int page = 0; page < r.PageCount(); ++page)
            for (const auto &t : r.Texts(page))
                texts << t.text;
        shown.push_back({r.PageCount(), r.Landscape(), texts});
        const QByteArray shots = qgetenv("NIVARO_SCREENSHOTS");
        if (!shots.isEmpty())
            r.SavePdf(QStringLiteral("%1/aufzeichnung-%2.pdf").arg(QString::fromLocal8Bit(shots)).arg(shown.size()));
    });

    form.fields().Locate(QStringLiteral("Parzelle"), {2});
    // Field 2 has no records, so printing reports nothing printable and produces no report.
    click(form, "drucken");
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(dialogs->texts().contains(QStringLiteral("Keine druckbaren Elemente vorhanden.")));

    form.fields().Locate(QStringLiteral("Parzelle"), {1});
    click(form, "drucken");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].pages, 1);
    EXPECT_FALSE(shown[0].landscape);
    // 3 dt/ha of mineral fertilizer are 0,3 t/ha; the grazing record shows its days and animals.
    EXPECT_TRUE(shown[0].texts.contains(QStringLiteral("0,300")));
    EXPECT_TRUE(shown[0].texts.contains(QStringLiteral("Weide")));
    EXPECT_TRUE(shown[0].texts.contains(QStringLiteral("Summe:")));
    EXPECT_FALSE(shown[0].texts.contains(QStringLiteral("/"))) << "a farm without address prints no lone separator";

    // Every field with records of the year on its own page; the selection stays.
    click(form, "alle drucken");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].pages, 2);
    EXPECT_EQ(shown[1].texts.count(QStringLiteral("Summe:")), 2);
    EXPECT_EQ(form.fields().FieldByName(QStringLiteral("Parzelle"))->AsInteger(), 1);

    // The statement needs the farm areas; then it is followed by the detail lists in landscape.
    dialogs->clear();
    // Without the farm areas the statement is refused with a message and no report reaches the
    // handler.
    form.printStatement(RecordReports::Scope::Gesamtbetrieb);
    EXPECT_EQ(dialogs->texts(), QStringList{QStringLiteral("Bitte Betriebsflächen vollständig eingeben")});
    EXPECT_EQ(shown.size(), 2u);
    c.Execute(QStringLiteral("UPDATE DuengeJahr SET Betriebsgroesse = 8, Flaeche170kg = 8 WHERE BetriebsNr = 2"));
    // Page 1's print button gives two reports: the whole-farm statement and the detail lists in
    // landscape.
    form.balancePage(1)->printButton()->click();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[2].pages, 1);
    EXPECT_TRUE(shown[2].texts.contains(QStringLiteral("Gesamtbetrieb")));
    EXPECT_TRUE(shown[3].landscape);
    for (const char *heading :
         {"Mineralische Düngemittel", "Wirtschaftsdünger tierischer Herkunft", "Stickstoffbindung Leguminosen",
          "Weidehaltung", "Sonstige Stoffe, Substrate, Hilfsmittel"})
        EXPECT_TRUE(shown[3].texts.contains(QString::fromUtf8(heading))) << heading;
    // The grazing row prints animals and days from SetUp as 20/30.
    EXPECT_TRUE(shown[3].texts.contains(QStringLiteral("20/30")));
    EXPECT_TRUE(shown[3].texts.contains(QStringLiteral("3,0")));
    // From the nitrate-area page only the nitrate-area fields (none here): the statement and an empty list.
    form.balancePage(2)->printButton()->click();
    ASSERT_EQ(shown.size(), 6u);
    EXPECT_TRUE(shown[4].texts.contains(QStringLiteral("Betriebsflächen im Nitratgebiet")));
    EXPECT_TRUE(shown[5].texts.isEmpty());
    // Removes the handler before shown goes out of scope, so later reports do not reach this
    // test's lambda.
    TPDFDruckausgabe::setFinishHandler(nullptr);
}

TEST_F(RecordsWindow, balancePagesShowTheStatement)
{
    {
        // Without the farm areas the statement means nothing: the window closes so they can be entered.
        TAufzeichnungsForm form(c, 2, 2023, QStringLiteral("Hof Süd"));
        form.show();
        form.pages()->setCurrentIndex(1);
        QApplication::processEvents();
        EXPECT_EQ(dialogs->texts(), QStringList{QStringLiteral("Bitte Betriebsflächen vollständig eingeben")});
        EXPECT_FALSE(form.isVisible());
        dialogs->clear();
    }
    // Areas of 8 ha, all fields under the ordinary rule and field 4 in the nitrate area, with a
    // demand of 150 kg N for each main crop.
    c.Execute(QStringLiteral("UPDATE DuengeJahr SET Betriebsgroesse = 8, Flaeche170kg = 8 WHERE Duengejahr = 2023"));
    c.Execute(QStringLiteral("UPDATE Schlag SET BewirtschaftungsAuflagen = 1"));
    c.Execute(QStringLiteral("UPDATE Schlag SET BewirtschaftungsAuflagen = 2 WHERE Parzelle = 4"));
    c.Execute(QStringLiteral("UPDATE Anbau SET Duengebedarf = 150 WHERE FruchtNr = 1"));
    TAufzeichnungsForm form(c, 2, 2023, QStringLiteral("Hof Süd"));
    form.resize(1180, 768);
    form.show();
    form.pages()->setCurrentIndex(1);
    QApplication::processEvents();
    EXPECT_TRUE(dialogs->shown().empty());
    TNaehrstoffeinsatzSeite *page = form.balancePage(1);
    QTableWidget *grid = page->grid();
    // Reads a cell's text; an absent item in the checked cells would be a null pointer here.
    auto cell = [&](int r, int col) { return grid->item(r, col)->text(); };
    EXPECT_EQ(grid->rowCount(), 17);
    EXPECT_EQ(cell(0, 1), QStringLiteral("Stickstoff"));
    EXPECT_EQ(cell(0, 5), QStringLiteral("kg P2O5"));
    EXPECT_EQ(cell(12, 0), QStringLiteral("12"));
    EXPECT_EQ(cell(13, 0), QString()) << "the sum without grazing and legumes has no number";
    EXPECT_EQ(cell(14, 0), QStringLiteral("13"));
    EXPECT_EQ(cell(15, 1), QStringLiteral("Summe Gesamt-N in kg N/ha LF nach § 6(4) DüV (170 kg-N-Grenze)"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("Mineralische Düngemittel"));
    EXPECT_EQ(cell(1, 2), QStringLiteral("405,0")) << "3 dt of 27 % on 5 ha";
    // 20 m³ and, for the following year's crop but applied this year, 15 m³ of slurry with 3.8 kg N on 5 ha.
    EXPECT_EQ(cell(2, 2), QStringLiteral("665,0"));
    EXPECT_EQ(cell(2, 4), QStringLiteral("115,5"));
    EXPECT_EQ(cell(2, 5), QStringLiteral("264,7"));
    EXPECT_EQ(cell(11, 3), QString()) << "no phosphate by legumes";
    // Main crops of the year on 5 + 0 + 3 ha; the following year's crop is not part of it.
    EXPECT_EQ(page->headerEdit(QStringLiteral("NBedarf"))->text(), QStringLiteral("1200"));
    EXPECT_EQ(page->headerEdit(QStringLiteral("Flaeche170kg"))->text(), QStringLiteral("8,00"));
    EXPECT_FALSE(page->limitExceeded());
    EXPECT_FALSE(grid->item(TNaehrstoffeinsatzSeite::LimitRow, 2)->font().bold());
    EXPECT_FALSE(page->exportButton()->isVisible());
    EXPECT_TRUE(page->printButton()->isVisible());

    // A double click on the creation date writes today's date into the year row.
    QTest::mouseDClick(page->headerEdit(QStringLiteral("ErstellungsdatumAufzeichnungBedarf")), Qt::LeftButton);
    EXPECT_EQ(page->headerEdit(QStringLiteral("ErstellungsdatumAufzeichnungBedarf"))->text(),
              QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    EXPECT_EQ(c.ScalarValue(QStringLiteral("SELECT substr(ErstellungsdatumAufzeichnungBedarf, 1, 10) FROM "
                                           "DuengeJahr WHERE BetriebsNr = 2 AND Duengejahr = 2023"))
                  .toString(),
              QDate::currentDate().toString(Qt::ISODate));

    // Over the limit: the 170-kg figure stands out.
    c.Execute(QStringLiteral("UPDATE DuengeJahr SET Flaeche170kg = 1 WHERE Duengejahr = 2023"));
    form.pages()->setCurrentIndex(0);
    form.pages()->setCurrentIndex(1);
    QApplication::processEvents();
    EXPECT_TRUE(page->limitExceeded());
    EXPECT_TRUE(grid->item(TNaehrstoffeinsatzSeite::LimitRow, 2)->font().bold());
    SaveScreenshot(form, "naehrstoffeinsatz-gesamtbetrieb");

    form.pages()->setCurrentIndex(2);
    QApplication::processEvents();
    TNaehrstoffeinsatzSeite *red = form.balancePage(2);
    EXPECT_EQ(red->grid()->item(15, 1)->text(), QStringLiteral("Summe Gesamtstickstoff in kg N/ha im Nitratgebiet"));
    // Field 4 alone is in the nitrate area: 150 × 3 ha = 450, and 360 is 80 % of that.
    EXPECT_EQ(red->headerEdit(QStringLiteral("NBedarf"))->text(), QStringLiteral("450"));
    EXPECT_EQ(red->headerEdit(QStringLiteral("NBedarfRot"))->text(), QStringLiteral("360"));
    EXPECT_EQ(red->headerEdit(QStringLiteral("FlaecheRotesGebiet"))->text(), QStringLiteral("3,00"));
    SaveScreenshot(form, "naehrstoffeinsatz-nitratgebiet");
}

#include "WindowChecks.h"
#include "records/ui/TEinhaltungsForm.h"
#include "records/ui/TErtragsForm.h"
#include "records/ui/TSchnellaufzeichnungForm.h"

// The record windows at 1024 x 768, each kind of record shown once: every caption whole, every list
// control opens on a click and changes nothing.
TEST_F(RecordsWindow, everyWindowShowsItsTextsWholeAndItsListsOpenOnAClick)
{
    // The farm areas and a nitrate-area field, so that both statement pages show their figures.
    c.Execute(QStringLiteral("UPDATE DuengeJahr SET Betriebsgroesse = 8, Flaeche170kg = 8 WHERE Duengejahr = 2023"));
    // Areas and a nitrate-area field are set first so both statement pages have figures to show.
    c.Execute(QStringLiteral("UPDATE Schlag SET BewirtschaftungsAuflagen = 2 WHERE Parzelle = 4"));
    TAufzeichnungsForm form(c, 2, 2023, QStringLiteral("Hof Süd"));
    TSchnellaufzeichnungForm quick(c, 2, 2023);
    TErtragsForm yields(c, 2, 2023);
    TEinhaltungsForm compliance(c, 2, 2023, QStringLiteral("Hof Süd"));
    QStringList found;
    // Collects the cut-off texts and list-control problems of what is currently shown, each
    // prefixed with where it was found.
    auto check = [&](QWidget &w, const QString &where) {
        for (const QString &f : WindowChecks::CutOffTextsShown(w) + WindowChecks::ListControlProblemsShown(w))
            found << where + QStringLiteral(": ") + f;
    };
    for (QWidget *w : std::initializer_list<QWidget *>{&form, &quick, &yields, &compliance}) {
        // Each window is shrunk to the checked screen size at most before the whole window is
        // checked once.
        w->resize(w->size().boundedTo(WindowChecks::kScreen));
        w->show();
        QApplication::setActiveWindow(w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        found << WindowChecks::CutOffTexts(*w) << WindowChecks::ListControlProblems(*w);
        SaveScreenshot(*w, w->metaObject()->className());
        // Only the main record window also gets its statement pages and its entry panels walked.
        if (w != &form)
            continue;
        for (int page : {1, 2}) {
            form.pages()->setCurrentIndex(page);
            QApplication::processEvents();
            SaveScreenshot(form, QStringLiteral("aufzeichnung-seite-%1").arg(page).toLatin1().constData());
        }
        form.pages()->setCurrentIndex(0);
        for (int kind : {Mineral, Organisch, Leguminosen, Beweidung, AndereStoffe}) {
            // Legume records are taken from field 4 and the other kinds from field 1, where SetUp
            // put one record of each.
            form.fields().Locate(QStringLiteral("Parzelle"), {kind == Leguminosen ? 4 : 1});
            if (!form.records().Locate(QStringLiteral("Kategorie"), {kind}))
                ADD_FAILURE() << "no record of kind " << kind;
            QApplication::processEvents();
            check(form, QStringLiteral("Aufzeichnung Art %1").arg(kind));
            SaveScreenshot(form, QStringLiteral("aufzeichnung-art-%1").arg(kind).toLatin1().constData());
            // Leaves no pending edit behind before the next kind is located.
            CancelIfEditing(form.records());
        }
        w->hide();
    }
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
    // None of the steps may have shown a message.
    EXPECT_TRUE(dialogs->texts().isEmpty()) << dialogs->texts().join(QLatin1Char('|')).toStdString();
}
