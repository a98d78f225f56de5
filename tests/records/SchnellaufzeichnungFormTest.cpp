// The quick-recording window: keyboard entry, the lists on the right, storing and discarding.
#include "RecordsFixture.h"
#include "Screenshots.h"
#include "ScriptedDialogs.h"
#include "controls/TDBGridMod.h"
#include "controls/THF1Book.h"
#include "records/QuickRecording.h"
#include "records/ui/TSchnellaufzeichnungForm.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace QuickRecording;

namespace {
// QuickWindow adds a second animal type, 42, with its own N amount and grazing loss; the grazing
// test takes it.
class QuickWindow : public RecordsDb
{
protected:
    // Message boxes are answered in turn from the answers queued with dialogs->answer, and their
    // texts are collected in dialogs->texts().
    ScriptedDialogsGuard dialogs;

    void SetUp() override
    {
        RecordsDb::SetUp();
        c.Execute(QStringLiteral(
            "INSERT INTO S_Tiere (BetriebsNr, TA_NR, TIERART, TIERGRUPPE_NR, N_ANFALL, P_ANFALL, VERLUST_WEIDE, "
            "Auswahl) VALUES (2, 42, 'Mutterkühe', 1, 100, 18.25, 25, 1)"));
    }
    // The cell is selected before the key is sent to the grid, so the form handles the key for
    // that cell.
    static void key(TSchnellaufzeichnungForm &form, int col, int row, char k)
    {
        form.sheet()->SelectCell(col, row);
        QTest::keyClick(form.sheet()->Grid(), k);
    }
    static void enter(TSchnellaufzeichnungForm &form, int col, int row)
    {
        form.sheet()->SelectCell(col, row);
        QTest::keyClick(form.sheet()->Grid(), Qt::Key_Return);
    }
    // take finds the row in the list shown on the right by one field value and takes it, as a
    // click would. A failed ASSERT ends only this helper.
    static void take(TSchnellaufzeichnungForm &form, const char *field, const QVariant &value)
    {
        ASSERT_NE(form.currentList(), nullptr);
        ASSERT_TRUE(form.currentList()->dataSetModel()->dataSet()->Locate(QString::fromLatin1(field), {value}));
        form.takeListRow();
    }
    static QString cell(TSchnellaufzeichnungForm &form, int col, int row) { return form.sheet()->ReadCell(col, row); }
};

TEST_F(QuickWindow, keyboardEntryFillsTheRow)
{
    TSchnellaufzeichnungForm form(c, 2, 2023);
    // The window opens with the cursor in the name column of the first data row.
    EXPECT_EQ(form.sheet()->SelectedCol(), ColSchlagName);
    EXPECT_EQ(form.sheet()->SelectedRow(), FirstDataRow);
    EXPECT_EQ(cell(form, ColDatum, HintRow), QStringLiteral("mit \"+\" eingeben"));
    EXPECT_EQ(form.hintLabel()->text(),
              QStringLiteral("Schlagname: durch Eingabe des Namens suchen oder rechts auswählen."));

    form.sheet()->SelectCell(ColSchlagName, 6);
    EXPECT_EQ(form.sheet()->SelectedRow(), FirstDataRow) << "rows below the next free one cannot be selected";

    // The field by its number; Enter fills number, name and size.
    form.sheet()->SelectCell(ColParzelle, 4);
    // The letter in "4a" is refused, so the cell holds "4".
    QTest::keyClicks(form.sheet()->Grid(), QStringLiteral("4a"));
    // After typing, a cell editor may hold the focus; Return goes to it when there is one, else to
    // the grid.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : form.sheet()->Grid(), Qt::Key_Return);
    EXPECT_EQ(cell(form, ColParzelle, 4), QStringLiteral("4")) << "typed into the cell, the letter refused";
    EXPECT_EQ(cell(form, ColSchlagName, 4), QStringLiteral("Hinterm Hof"));
    EXPECT_EQ(form.sheet()->ReadCellNumber(ColGroesse, 4), 3);
    // Choosing a field moves the cursor on to the date column.
    EXPECT_EQ(form.sheet()->SelectedCol(), ColDatum);
    EXPECT_EQ(form.fieldNameLabel()->text(), QStringLiteral("Hinterm Hof"));

    // The category column takes only known letters. 'o' writes the organic label, stores Organisch
    // in the hidden number column, moves to the fertilizer name and shows the selection panel.
    key(form, ColKategorie, 4, 'x');
    EXPECT_TRUE(cell(form, ColKategorie, 4).isEmpty()) << "other letters are ignored";
    key(form, ColKategorie, 4, 'o');
    EXPECT_EQ(cell(form, ColKategorie, 4), QStringLiteral("Org-Dünger"));
    EXPECT_EQ(form.sheet()->ReadCellInteger(ColKategorieNr, 4), Organisch);
    EXPECT_EQ(form.sheet()->SelectedCol(), ColBezeichnung);
    EXPECT_TRUE(form.selectionPanel()->isVisibleTo(&form));

    // Row 5: the date with "+" and "-", the field copied from above.
    key(form, ColDatum, 5, '+');
    EXPECT_EQ(cell(form, ColDatum, 5), FormatSheetDate(QDate::currentDate()));
    key(form, ColDatum, 5, '-');
    key(form, ColDatum, 5, '-');
    EXPECT_EQ(cell(form, ColDatum, 5), FormatSheetDate(QDate::currentDate().addDays(-2)));
    // '+' in the field column copies the field of the row above and moves on to the date.
    key(form, ColParzelle, 5, '+');
    EXPECT_EQ(cell(form, ColSchlagName, 5), QStringLiteral("Hinterm Hof"));
    EXPECT_EQ(form.sheet()->SelectedCol(), ColDatum);
    key(form, ColSchlagName, 4, '+');
    EXPECT_EQ(cell(form, ColDatum, 4), QString()) << "\"+\" copies nothing in the first row";

    // Insert copies the rest of the row above from the cursor column, never the crop.
    form.sheet()->WriteCell(ColKultur, 4, QStringLiteral("Winterweizen A, B"));
    form.sheet()->WriteCell(ColMenge, 4, QStringLiteral("12"));
    form.sheet()->SelectCell(ColMenge, 5);
    QTest::keyClick(form.sheet()->Grid(), Qt::Key_Insert);
    EXPECT_EQ(cell(form, ColMenge, 5), QStringLiteral("12"));
    EXPECT_EQ(cell(form, ColKategorie, 5), QStringLiteral("Org-Dünger"));
    EXPECT_TRUE(cell(form, ColKultur, 5).isEmpty());
    // After Insert the cursor stands in the category column.
    EXPECT_EQ(form.sheet()->SelectedCol(), ColKategorie);

    // "Dünger merken" on row 4, "Dünger setzen" in the name column of row 5: the fertilizer and what follows it.
    form.sheet()->WriteCell(ColBezeichnung, 4, QStringLiteral("Gülle Rind 8 % TS"));
    form.sheet()->WriteCellInteger(ColDngNummer, 4, 29);
    form.sheet()->WriteCell(ColMenge, 5, QStringLiteral("7"));
    form.sheet()->SelectCell(ColKategorie, 4);
    // "Dünger merken" remembers the fertilizer of the selected row and enables "Dünger setzen",
    // which writes it into the selected row from the cursor column onwards.
    form.button(QStringLiteral("Dünger merken"))->click();
    ASSERT_TRUE(form.button(QStringLiteral("Dünger setzen"))->isEnabled());
    form.sheet()->SelectCell(ColBezeichnung, 5);
    form.button(QStringLiteral("Dünger setzen"))->click();
    EXPECT_EQ(cell(form, ColBezeichnung, 5), QStringLiteral("Gülle Rind 8 % TS"));
    EXPECT_EQ(form.sheet()->ReadCellInteger(ColDngNummer, 5), 29);
    EXPECT_EQ(cell(form, ColMenge, 5), QStringLiteral("7")) << "cells left of the cursor stay";
    EXPECT_TRUE(cell(form, ColKultur, 5).isEmpty());
}

TEST_F(QuickWindow, grazingRowFromTheListsIsStoredAndTheWindowCloses)
{
    TSchnellaufzeichnungForm form(c, 2, 2023);
    form.show();
    form.sheet()->SelectCell(ColSchlagName, 4);
    // Field 1 is "Am Weg" with 5 ha, which is used in the expected Nges below.
    take(form, "Parzelle", 1);
    EXPECT_EQ(cell(form, ColParzelle, 4), QStringLiteral("1"));
    EXPECT_EQ(form.sheet()->SelectedCol(), ColDatum);
    key(form, ColKategorie, 4, 'w');
    take(form, "TA_NR", 42);
    // Animal 42 yields 100 × (1 − 25/100) = 75: its N_ANFALL less its VERLUST_WEIDE in percent.
    EXPECT_EQ(form.sheet()->ReadCellNumber(ColNT, 4), 75);
    EXPECT_EQ(form.sheet()->SelectedCol(), ColKultur);
    form.sheet()->SelectCell(ColKultur, 4);
    take(form, "ID", 101);
    EXPECT_EQ(cell(form, ColKultur, 4), QStringLiteral("Winterweizen A, B"));
    form.sheet()->WriteCell(ColDatum, 4, QStringLiteral("30.09.23"));
    form.sheet()->WriteCell(ColTiere, 4, QStringLiteral("20"));
    form.sheet()->WriteCell(ColTage, 4, QStringLiteral("30"));
    SaveScreenshot(form, "schnellaufzeichnung");

    // The queued Yes answers the question asked before storing.
    dialogs->answer(true);
    form.button(QStringLiteral("Übernehmen und Schließen"))->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(count(), 1);
    // 20 animals × 75 × 30 days, spread over 5 ha and 365 days: 45000 / 1825 ≈ 24.66.
    EXPECT_NEAR(c.ScalarValue(QStringLiteral("SELECT Nges FROM Dung")).toDouble(), 20 * 75 * 30 / (5 * 365.0), 1e-9);
}

TEST_F(QuickWindow, refusedRowIsMarkedAndTheWindowStays)
{
    TSchnellaufzeichnungForm form(c, 2, 2023);
    form.show();
    auto row = [&](int r, int crop) {
        form.sheet()->WriteCell(ColParzelle, r, QStringLiteral("1"));
        form.sheet()->WriteCell(ColSchlagName, r, QStringLiteral("Am Weg"));
        form.sheet()->WriteCell(ColDatum, r, QStringLiteral("01.04.23"));
        form.sheet()->WriteCell(ColMenge, r, QStringLiteral("3"));
        form.sheet()->WriteCell(ColKategorie, r, CategoryLabel(Mineral));
        form.sheet()->WriteCellInteger(ColKategorieNr, r, Mineral);
        form.sheet()->WriteCell(ColBezeichnung, r, QStringLiteral("KAS 27"));
        form.sheet()->WriteCellInteger(ColDngNummer, r, 25);
        form.sheet()->WriteCell(ColKultur, r, QStringLiteral("Winterweizen A, B"));
        form.sheet()->WriteCellInteger(ColKulturId, r, crop);
    };
    row(4, 101);
    // Row 5 names crop 104, which belongs to field 4, not to field 1, so it is refused. Row 4 is
    // valid, yet no row is stored.
    row(5, 104);
    dialogs->answer(true);
    form.button(QStringLiteral("Übernehmen und Schließen"))->click();
    EXPECT_EQ(count(), 0);
    // Only the refused row is marked, and the cursor is put on its crop cell.
    EXPECT_EQ(form.markedRows(), QSet<int>{5});
    EXPECT_EQ(form.sheet()->SelectedRow(), 5);
    EXPECT_EQ(form.sheet()->SelectedCol(), ColKultur);
    EXPECT_TRUE(form.isVisible());
    ASSERT_FALSE(dialogs->texts().isEmpty());
    EXPECT_TRUE(dialogs->texts().last().contains(QStringLiteral("Zeile 5, Spalte „Gedüngte Kultur“")));
    SaveScreenshot(form, "schnellaufzeichnung-abgelehnt");

    // Yes and then No keeps every row; closing the window asks the same.
    dialogs->answer(true);
    dialogs->answer(false);
    form.button(QStringLiteral("Verwerfen und Schließen"))->click();
    EXPECT_TRUE(form.isVisible());
    // Answering No to "Hauptmenü" also keeps the window and its rows.
    dialogs->answer(false);
    form.button(QStringLiteral("Hauptmenü"))->click();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(cell(form, ColSchlagName, 5), QStringLiteral("Am Weg"));
    // Two Yes answers discard the rows and close the window without storing.
    dialogs->answer(true);
    dialogs->answer(true);
    form.button(QStringLiteral("Verwerfen und Schließen"))->click();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(count(), 0);
}
} // namespace
