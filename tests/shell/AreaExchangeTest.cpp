/*
 * Tests moving a field from one farm to another, over a temporary database filled by twoFarms. The
 * first test calls AreaExchange::MoveField directly and checks three things: its results, the
 * texts it leaves in the ScriptedDialogsGuard, and which Schlag, Anbau and Dung rows end up under
 * which farm. The second test opens TFlaechentauschForm for receiving farm 3. It drives the farm
 * and field lists, AreaExchange::SearchField, the sorting and the move button, with the dialog
 * answers queued beforehand.
 */
#include "shell/AreaExchange.h"

#include "ScriptedDialogs.h"
#include "TempDatabase.h"
#include "controls/TDBGridMod.h"
#include "shell/ui/TFlaechentauschForm.h"
#include "store/TADODataSetMod.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {
// Farm 2 has fields in 2024 and 2025. Farm 3 has only the year 2025, with parcel 17 already taken.
// Farm 4 has only a 2024 year and no fields.
void twoFarms(TADOModConnection &c)
{
    c.Execute(QStringLiteral("insert into Betriebe (ID, Betriebsname, SitzOrt) values (2, 'Abgeber', 'Zossen'), "
                             "(3, 'Nehmer', 'Beelitz'), (4, 'Ohne Jahr', 'Teltow')"));
    c.Execute(QStringLiteral(
        "insert into DuengeJahr (BetriebsNr, Duengejahr) values (2, 2024), (2, 2025), (3, 2025), (4, 2024)"));
    // Each year gets parcels 3 and 4, but only parcel 3 gets a crop row and a manure record, so a
    // move can be checked across all three tables.
    for (int year : {2024, 2025}) {
        c.Execute(QStringLiteral(
                      "insert into Schlag (BetriebsNr, Jahr, Parzelle, SchlagNr, SchlagName, Kultur, Groesse) values "
                      "(2, %1, 3, 30, 'Weidefläche Nord', 'Winterweizen A, B', 3.26), (2, %1, 4, 40, 'Acker', "
                      "'Silomais', 12)")
                      .arg(year));
        c.Execute(
            QStringLiteral("insert into Anbau (BetriebsNr, Jahr, Parzelle, FruchtNr) values (2, %1, 3, 1)").arg(year));
        // The highest Anbau ID is the row just inserted, and the Dung record stores it in
        // ProbenID.
        const int crop = c.ScalarValue(QStringLiteral("select max(ID) from Anbau")).toInt();
        c.Execute(QStringLiteral("insert into Dung (BetriebsNr, Jahr, Parzelle, ProbenID, Kategorie, Menge) values (2, "
                                 "%1, 3, %2, 1, 2.5)")
                      .arg(year)
                      .arg(crop));
    }
    c.Execute(QStringLiteral("insert into Schlag (BetriebsNr, Jahr, Parzelle) values (3, 2025, 17)"));
}
} // namespace

TEST(AreaExchange, aFieldMovesWithItsCropsAndRecords)
{
    TempDatabase db;
    auto &c = db.connection();
    twoFarms(c);
    ScriptedDialogsGuard dialogs;
    // Farm 3 already holds parcel 17 in 2025, so this target number is refused.
    EXPECT_EQ(AreaExchange::MoveField(c, 2, 2025, 3, 3, 17), AreaExchange::Result::NumberTaken);
    EXPECT_EQ(dialogs->texts().value(0),
              QStringLiteral("Diese Parzellennummer ist schon vergeben, bitte eine andere wählen. "));
    // Farm 3 has no DuengeJahr row for 2024.
    EXPECT_EQ(AreaExchange::MoveField(c, 2, 2024, 3, 3, 18), AreaExchange::Result::Failed)
        << "the receiving farm lacks 2024";
    EXPECT_EQ(dialogs->texts().value(1),
              QStringLiteral("Fläche konnte nicht umgesetzt werden, möglicherweise im Zielbetrieb schon vorhanden"));
    // Parcel 18 is free on farm 3, so parcel 3 of farm 2 moves there together with its 2025 Anbau
    // and Dung rows.
    EXPECT_EQ(AreaExchange::MoveField(c, 2, 2025, 3, 3, 18), AreaExchange::Result::Moved);
    auto count = [&c](const QString &sql) { return c.ScalarValue(sql).toInt(); };
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from Schlag where BetriebsNr = 3 and Jahr = 2025 and Parzelle = 18")), 1);
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from Anbau where BetriebsNr = 3 and Jahr = 2025 and Parzelle = 18")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Dung where BetriebsNr = 3 and Jahr = 2025 and Parzelle = 18")),
              1);
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from Schlag where BetriebsNr = 2 and Jahr = 2025 and Parzelle = 3")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Dung where BetriebsNr = 2 and Jahr = 2024 and Parzelle = 3")),
              1)
        << "other years of the giving farm stay";
    EXPECT_EQ(AreaExchange::MoveField(c, 2, 2025, 4, 3, 0), AreaExchange::Result::Nothing);
}

TEST(AreaExchange, windowListsOtherFarmsAndSearchesFields)
{
    TempDatabase db;
    auto &c = db.connection();
    twoFarms(c);
    ScriptedDialogsGuard dialogs;
    TFlaechentauschForm form(c, 3, QStringLiteral("Nehmer"), 2025);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Flächentausch nach Zielbetrieb \"Nehmer\"."));
    // Farm 3 itself is left out of the list, leaving farms 2 and 4.
    EXPECT_EQ(form.farms().RecordCount(), 2);
    form.sortFarms(QStringLiteral("SitzOrt"));
    EXPECT_EQ(form.farms().RecordCount(), 2) << "the receiving farm stays excluded";
    // Sorted by SitzOrt, farm 4's Teltow comes before farm 2's Zossen.
    EXPECT_EQ(form.farms().FieldByName(QStringLiteral("Betriebsname"))->AsString(), QStringLiteral("Ohne Jahr"));
    // A farm without fields: nothing to move, and no question.
    form.btnUmsetzenClick();
    EXPECT_EQ(dialogs->texts(), QStringList{QStringLiteral("Bitte zuerst eine Fläche auswählen.")});
    // Selecting farm 2 fills the field list with its two 2025 parcels.
    form.farms().Locate(QStringLiteral("ID"), {2});
    EXPECT_EQ(form.fields().RecordCount(), 2);
    {
        const DataSetModel *grid = form.fieldGrid()->dataSetModel();
        // The index of the Groesse column is its distance from the first column.
        const int size = int(std::find_if(grid->columns().begin(), grid->columns().end(),
                                          [](const auto &col) { return col.field == QStringLiteral("Groesse"); }) -
                             grid->columns().begin());
        EXPECT_EQ(grid->headerData(size, Qt::Horizontal).toString(), QStringLiteral("Größe (ha)"));
        QStringList shown;
        for (int row = 0; row < grid->rowCount(); ++row)
            shown << grid->data(grid->index(row, size)).toString();
        shown.sort();
        // 3.26 appears as 3,3 and 12 as 12,0, with a decimal comma. The texts are sorted as
        // strings, so 12,0 comes first.
        EXPECT_EQ(shown.join(QLatin1Char('/')), QStringLiteral("12,0/3,3")) << "the size with its one decimal";
    }
    // The searches find "Nord" in a field name regardless of case, the SchlagNr 40 of parcel 4 and
    // the Kultur Winterweizen; "4x" finds nothing and returns false.
    EXPECT_TRUE(AreaExchange::SearchField(form.fields(), QStringLiteral("nord")));
    EXPECT_EQ(form.fields().FieldByName(QStringLiteral("Parzelle"))->AsInteger(), 3);
    EXPECT_TRUE(AreaExchange::SearchField(form.fields(), QStringLiteral("40")));
    EXPECT_EQ(form.fields().FieldByName(QStringLiteral("Parzelle"))->AsInteger(), 4);
    EXPECT_TRUE(AreaExchange::SearchField(form.fields(), QStringLiteral("winterw")));
    EXPECT_EQ(form.fields().FieldByName(QStringLiteral("Parzelle"))->AsInteger(), 3);
    EXPECT_FALSE(AreaExchange::SearchField(form.fields(), QStringLiteral("4x")));
    // Sorting by SchlagName makes Acker, parcel 4, the current field, and that is the field the
    // button moves.
    form.sortFields(QStringLiteral("SchlagName"));
    EXPECT_EQ(form.fields().FieldByName(QStringLiteral("SchlagName"))->AsString(), QStringLiteral("Acker"));
    dialogs->clear();
    // The confirmation and the new parcel number 21 are queued before the click that asks for
    // them.
    dialogs->answer(true);
    dialogs->answer(21);
    form.btnUmsetzenClick();
    // Farm 2 keeps one 2025 field after the move, and farm 3 now holds Acker as parcel 21.
    EXPECT_EQ(form.fields().RecordCount(), 1);
    EXPECT_EQ(c.ScalarValue(QStringLiteral("select SchlagName from Schlag where BetriebsNr = 3 and Parzelle = 21"))
                  .toString(),
              QStringLiteral("Acker"));
}
