/*
 * Tests the sheet control THF1Book and the windows built on it through their real widgets. Toolbar
 * actions, key clicks, mouse clicks and wheel events go through the grid, its editor and its
 * frozen panes, and the results are read back through the cell methods and the model's display
 * data. File, modal and table-chooser dialogs are replaced through SheetHooks for the length of a
 * test and restored by HookGuard. Message boxes are answered and recorded by ScriptedDialogsGuard.
 * Tests that send input first show the window and wait until it is exposed and active.
 */
#include "Screenshots.h"
#include "ScriptedDialogs.h"
#include "WindowChecks.h"
#include "controls/Choices.h"
#include "controls/Edits.h"
#include "controls/TBlattDruckenForm.h"
#include "controls/TCalkForm.h"
#include "controls/TConvertMDBForm.h"
#include "controls/TDateAuswahlForm.h"
#include "controls/THF1Book.h"
#include "store/TADOModConnection.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDebug>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {
// Restores a sheet hook after the test.
template <class Hook> struct HookGuard
{
    // Keeps a reference to the hook and a copy of its value from construction, and the destructor
    // writes the copy back. A replacement lambda that captures the test's locals therefore does
    // not stay installed after the test. Class template deduction from the constructor makes Hook
    // the hook's own type.
    Hook &hook;
    std::remove_reference_t<Hook> saved;
    explicit HookGuard(Hook &h) : hook(h), saved(h) {}
    ~HookGuard() { hook = saved; }
};

QString Shown(const THF1Book &book, int col, int row)
{
    // The model counts rows and columns from 0 while the sheet counts from 1. DisplayRole gives
    // the text formatted by the current precision.
    return book.Model()->data(book.Model()->index(row - 1, col - 1), Qt::DisplayRole).toString();
}

int Alignment(const THF1Book &book, int col, int row)
{
    // Returns the Qt::Alignment flags as an int, for testing with &.
    return book.Model()->data(book.Model()->index(row - 1, col - 1), Qt::TextAlignmentRole).toInt();
}
} // namespace

TEST(THF1Book, NewSheetAndCellAccess)
{
    THF1Book book;
    // A new book has no header text, page numbers in the footer, two decimals and A1 selected.
    EXPECT_EQ(book.HeaderText(), QString());
    EXPECT_EQ(book.FooterText(), QStringLiteral("Seite &P von &N"));
    EXPECT_EQ(book.Genauigkeit(), 2);
    EXPECT_EQ(book.SelectedCol(), 1);
    EXPECT_EQ(book.SelectedRow(), 1);
    EXPECT_EQ(book.PositionText(), QStringLiteral("   A1"));
    // The model always spans the full 16384 × 256 sheet, whatever is stored. Header sections count
    // from 0, so section 26 is AA.
    EXPECT_EQ(book.Model()->rowCount(), 16384);
    EXPECT_EQ(book.Model()->columnCount(), 256);
    EXPECT_EQ(book.Model()->headerData(26, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("AA"));
    EXPECT_EQ(book.Model()->headerData(255, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("IV"));
    book.SelectCell(27, 12);
    EXPECT_EQ(book.PositionText(), QStringLiteral("  AA12"));
    book.WriteCell(3, 4, QStringLiteral("Weizen"));
    book.WriteCellNumber(1, 1, 2.5);
    EXPECT_EQ(book.ReadCell(1, 1), QStringLiteral("2,5"));
    EXPECT_EQ(book.LastUsedCol(), 3);
    EXPECT_EQ(book.LastUsedRow(), 4);
    // Held titles show row 1 instead of the letters.
    book.setKopfZeileHalten(TKopfZeileHalten::cnstHalten);
    book.WriteCell(2, 1, QStringLiteral("Menge"));
    EXPECT_EQ(book.Model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Menge"));
    // Column A's heading shows the 2.5 written into A1, as "2,5".
    EXPECT_EQ(book.Model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("2,5"));
    // ClearSheet empties the cells and resets the used range to A1.
    book.ClearSheet();
    EXPECT_EQ(book.ReadCell(3, 4), QString());
    EXPECT_EQ(book.LastUsedRow(), 1);
}

TEST(THF1Book, NumbersRightAlignedWithTheChosenDecimals)
{
    THF1Book book;
    book.WriteCell(1, 1, QStringLiteral("12"));
    book.WriteCell(1, 2, QStringLiteral("12,46"));
    book.WriteCell(1, 3, QStringLiteral("Mist"));
    // The actions set the precision the model formats with: two decimals, whole numbers, exact
    // text and four decimals. "12" never gets decimals, while "12,46" follows each choice.
    const struct
    {
        const char *action;
        const char *twelve;
        const char *real;
    } cases[] = {{"ZWEISTELLIG", "12", "12,46"},
                 {"GANZZAHL", "12", "12"},
                 {"EXAKT", "12", "12,46"},
                 {"VIERSTELLIG", "12", "12,4600"}};
    for (const auto &c : cases) {
        book.ToolbarAction(QString::fromLatin1(c.action))->trigger();
        EXPECT_EQ(Shown(book, 1, 1), QString::fromLatin1(c.twelve)) << c.action;
        EXPECT_EQ(Shown(book, 1, 2), QString::fromLatin1(c.real)) << c.action;
    }
    // The last action triggered, four decimals, stays in effect.
    EXPECT_EQ(book.Genauigkeit(), 4);
    EXPECT_TRUE(Alignment(book, 1, 1) & Qt::AlignRight);
    EXPECT_TRUE(Alignment(book, 1, 2) & Qt::AlignRight);
    EXPECT_TRUE(Alignment(book, 1, 3) & Qt::AlignLeft);
}

TEST(THF1Book, LoadedColumnsFitTheirTexts)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("schlaege.csv"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The fifth line holds a quoted cell with doubled quotes and a semicolon, which must load as
    // one cell in B5.
    f.write(QStringLiteral("Parzelle;Schlagname;Größe;Kultur;Ertrag;Datum;Menge\r\n"
                           "1;Am Bach;12,46;Winterweizen;82,5;01.03.2024;1.234,5\r\n"
                           "2;Hinter der Scheune;3,1;Wintergerste;74;05.03.2024;12\r\n"
                           "3;Große Breite;25;Silomais;450,25;17.04.2024;\r\n"
                           "4;\"Mist \"\"fest\"\"; Lager\";;;;;\r\n")
                .toUtf8());
    f.close();
    THF1Book book;
    // The widget is sized before it is shown, so the screenshot has a fixed size.
    book.resize(760, 260);
    ASSERT_TRUE(book.LoadCsvFile(file));
    book.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&book));
    book.SelectCell(3, 2);
    EXPECT_EQ(book.ReadCell(2, 5), QStringLiteral("Mist \"fest\"; Lager"));
    // "1.234,5" is a grouped number and shows with the default two decimals.
    EXPECT_EQ(Shown(book, 7, 2), QStringLiteral("1234,50"));
    const QFontMetrics fm(book.Grid()->font());
    // Loading widens each used column to its longest text plus a margin; zero-based column 1 is B,
    // widened for "Hinter der Scheune". Unused column 20 keeps the default 34.
    EXPECT_GE(book.Grid()->columnWidth(1), fm.horizontalAdvance(QStringLiteral("Hinter der Scheune")) + 4);
    EXPECT_EQ(book.Grid()->columnWidth(20), 34);
    EXPECT_EQ(book.PositionText(), QStringLiteral("   C2"));
    SaveScreenshot(book, "arbeitsblatt");
}

TEST(THF1Book, TypingExtendsTheRangeAndWidensTheColumn)
{
    THF1Book book;
    book.resize(600, 400);
    book.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&book));
    book.SelectCell(2, 3);
    QApplication::setActiveWindow(&book);
    book.Grid()->setFocus();
    // The first key on the grid opens the editor with that character. The following keys go to the
    // editor, which now has the focus.
    QTest::keyClick(book.Grid(), 'E');
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("in langer Kulturname"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents(); // the editor commits after the key
    EXPECT_EQ(book.ReadCell(2, 3), QStringLiteral("Ein langer Kulturname"));
    EXPECT_EQ(book.LastUsedCol(), 2);
    EXPECT_EQ(book.LastUsedRow(), 3);
    // Committing text wider than the default 34 widens column B.
    EXPECT_GT(book.Grid()->columnWidth(1), 34);
}

TEST(THF1Book, KeyAndSelectHooksReachTheGrid)
{
    THF1Book book;
    book.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&book));
    QApplication::setActiveWindow(&book);
    int refused = 0;
    // The select hook may refuse a cell through its bool. Rows past 4 are refused and counted.
    book.Grid()->OnSelectCell = [&](int, int row, bool &can) {
        can = row <= 4;
        refused += can ? 0 : 1;
    };
    // Setting the key to a null character swallows it. The hook also sees keys typed into the open
    // editor.
    book.Grid()->OnKeyPress = [](QChar &key) {
        if (key == QLatin1Char('x'))
            key = QChar(); // swallowed
    };
    // Row 9 is refused, so the selection stays at A1.
    book.SelectCell(1, 9);
    EXPECT_EQ(book.SelectedRow(), 1);
    EXPECT_EQ(refused, 1);
    book.SelectCell(2, 4);
    EXPECT_EQ(book.SelectedRow(), 4);
    book.Grid()->setFocus();
    QTest::keyClick(book.Grid(), 'a');
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("xb"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(book.ReadCell(2, 4), QStringLiteral("ab"));
}

TEST(THF1Book, FrozenPanesStayInSightAndEditThroughTheGridsHooks)
{
    THF1Book book;
    book.resize(520, 320);
    book.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&book));
    QApplication::setActiveWindow(&book);
    TE4StringGrid *grid = book.Grid();
    const auto cell = [&](int col, int row) { return book.Model()->index(row - 1, col - 1); };
    for (int c = 1; c <= 40; ++c)
        book.WriteCell(c, 1, QStringLiteral("T%1").arg(c));
    // Freezes rows 1–2 and columns A–C. ViewForCell takes (column, row) and returns the pane that
    // shows the cell. That is the left strip for frozen columns, the top strip for frozen rows,
    // the corner for both, and the grid otherwise.
    book.FreezePanes(2, 3);
    QTableView *left = grid->ViewForCell(2, 50);
    QTableView *top = grid->ViewForCell(10, 2);
    QTableView *corner = grid->ViewForCell(3, 1);
    ASSERT_TRUE(left != grid && top != grid && corner != grid && left != top && top != corner);
    EXPECT_EQ(grid->ViewForCell(4, 3), grid);

    // Far right and far down: the frozen cells keep their place, the strips follow the grid.
    book.SelectCell(40, 300);
    ASSERT_GT(grid->horizontalScrollBar()->value(), 0);
    ASSERT_GT(grid->verticalScrollBar()->value(), 0);
    // With the grid scrolled far, the corner stays at the origin. The left strip follows the
    // grid's vertical scroll and the top strip its horizontal scroll.
    EXPECT_EQ(corner->visualRect(cell(1, 1)).topLeft(), QPoint(0, 0));
    EXPECT_EQ(left->visualRect(cell(1, 300)).x(), 0);
    EXPECT_EQ(left->visualRect(cell(1, 300)).y(), grid->visualRect(cell(1, 300)).y());
    EXPECT_EQ(top->visualRect(cell(40, 1)).x(), grid->visualRect(cell(40, 1)).x());
    EXPECT_EQ(top->visualRect(cell(40, 1)).y(), 0);
    // The left strip is three frozen columns of the default width 34, and the corner is two rows
    // high.
    EXPECT_EQ(left->viewport()->width(), 3 * 34);
    EXPECT_EQ(corner->height(), grid->rowHeight(0) + grid->rowHeight(1));
    // Moving left brings a column out from under the frozen ones, not behind them.
    book.SelectCell(4, 300);
    // Column D is scrolled to sit right after the frozen columns, at x = 3 × 34.
    EXPECT_EQ(grid->visualRect(cell(4, 300)).x(), 3 * 34);
    // The mouse wheel over a pane scrolls the grid.
    const int before = grid->verticalScrollBar()->value();
    // An angle delta of +120 is one wheel step up, so the grid's scroll value falls and the left
    // strip's bar follows it.
    QWheelEvent wheel(QPointF(10, 40), left->viewport()->mapToGlobal(QPointF(10, 40)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(left->viewport(), &wheel);
    EXPECT_LT(grid->verticalScrollBar()->value(), before);
    EXPECT_EQ(left->verticalScrollBar()->value(), grid->verticalScrollBar()->value());
    // Dragging the scroll bar leaves no row half under the headings.
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->value() + 7);
    const int edge = corner->height();
    EXPECT_EQ(grid->rowViewportPosition(grid->rowAt(edge)), edge);

    // Typing into a frozen cell opens the editor in its pane; the grid's key hooks see every key.
    int enters = 0;
    // OnKeyPress swallows x. OnKeyDown takes Return by setting it to 0, counts it and moves one
    // column right.
    grid->OnKeyPress = [](QChar &key) {
        if (key == QLatin1Char('x'))
            key = QChar();
    };
    grid->OnKeyDown = [&](int &key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Return) {
            key = 0;
            ++enters;
            book.SelectCell(book.SelectedCol() + 1, book.SelectedRow());
        }
    };
    // B300 lies in a frozen column, so the editor must open inside the left strip.
    book.SelectCell(2, 300);
    grid->setFocus();
    QTest::keyClick(grid, 'a');
    QWidget *editor = QApplication::focusWidget();
    ASSERT_TRUE(editor && left->isAncestorOf(editor) && editor->isVisible());
    EXPECT_TRUE(left->viewport()->rect().contains(editor->geometry().center()));
    QTest::keyClicks(editor, QStringLiteral("xb"));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(book.ReadCell(2, 300), QStringLiteral("ab"));
    // Return reached OnKeyDown once. It committed "ab", moved to C300 and gave the focus back to
    // the grid.
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(book.SelectedCol(), 3);
    EXPECT_EQ(QApplication::focusWidget(), grid);
    // A heading cell edits in the corner.
    book.SelectCell(3, 2);
    QTest::keyClick(grid, 'k');
    ASSERT_TRUE(QApplication::focusWidget() && corner->isAncestorOf(QApplication::focusWidget()));
    // Escape discards the editor, so C2 stays empty.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(book.ReadCell(3, 2), QString());

    // Clicks into a pane select through the grid's select hook.
    grid->OnSelectCell = [](int col, int, bool &can) { can = col != 3; };
    QTest::mouseClick(left->viewport(), Qt::LeftButton, {}, left->visualRect(cell(1, 300)).center());
    EXPECT_EQ(book.SelectedCol(), 1);
    EXPECT_EQ(book.SelectedRow(), 300);
    // The hook refuses a click on C300, so the selection stays at A300.
    QTest::mouseClick(left->viewport(), Qt::LeftButton, {}, left->visualRect(cell(3, 300)).center());
    EXPECT_EQ(book.SelectedCol(), 1);
    // Widening a frozen column widens its pane; lifting the panes hides them.
    grid->setColumnWidth(0, 80);
    EXPECT_EQ(left->columnWidth(0), 80);
    // The strip widens by what column A gained: 80 + 2 × 34.
    EXPECT_EQ(left->viewport()->width(), 80 + 2 * 34);
    SaveScreenshot(book, "sheet_frozen_panes");
    // Rows alone can be frozen too.
    book.FreezePanes(2, 0);
    // FreezePanes(2, 0) keeps only the top strip.
    EXPECT_FALSE(left->isVisible() || corner->isVisible());
    book.SelectCell(5, 500);
    EXPECT_TRUE(grid->viewport()->rect().contains(grid->visualRect(cell(5, 500))));
    // Selecting E500 scrolls it into view below the top strip.
    EXPECT_GE(grid->visualRect(cell(5, 500)).y(), top->height());
    book.FreezePanes(0, 0);
    EXPECT_FALSE(left->isVisible() || top->isVisible() || corner->isVisible());
    EXPECT_EQ(grid->ViewForCell(1, 1), grid);
    // Without panes the grid scrolls by whole rows again, its first visible row at the top.
    book.SelectCell(1, 1);
    book.SelectCell(1, 400);
    // The scroll value again equals the first visible row's index, so scrolling is by whole rows.
    // Row 400, index 399, is visible.
    EXPECT_EQ(grid->rowAt(0), grid->verticalScrollBar()->value());
    EXPECT_GE(grid->rowAt(grid->viewport()->height() - 1), 399);
}

TEST(THF1Book, PasteOfTwentyThousandLinesKeepsTheSheetRows)
{
    ScriptedDialogsGuard dialogs;
    THF1Book book;
    QString text;
    // 20000 lines of two numbers are more than the sheet's 16384 rows.
    for (int i = 1; i <= 20000; ++i)
        text += QStringLiteral("%1\t%2\r\n").arg(i).arg(i * 2);
    QApplication::clipboard()->setText(text);
    // The yes is queued before the action asks whether to replace the whole sheet.
    dialogs->answer(true);
    book.ToolbarAction(QStringLiteral("EINFUEGEN"))->trigger();
    EXPECT_EQ(dialogs->texts(),
              QStringList{QStringLiteral(
                  "Wirklich das gesamte Blatt löschen und durch Daten aus der Zwischenablage ersetzen?")});
    EXPECT_EQ(book.LastUsedRow(), 16384);
    EXPECT_EQ(book.ReadCell(2, 16384), QStringLiteral("32768"));
    book.ToolbarAction(QStringLiteral("KOPIEREN"))->trigger();
    // KOPIEREN puts the sheet on the clipboard with tab-separated fields and CR LF rows.
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith(QStringLiteral("1\t2\r\n2\t4\r\n")));
    // "Nein" keeps the sheet.
    QApplication::clipboard()->setText(QStringLiteral("neu"));
    dialogs->answer(false);
    book.PasteFromClipboard();
    EXPECT_EQ(book.ReadCell(1, 1), QStringLiteral("1"));
}

TEST(THF1Book, OpenAndSaveByFileType)
{
    QTemporaryDir dir;
    ScriptedDialogsGuard dialogs;
    HookGuard fileHook(SheetHooks::FileDialogHook());
    THF1Book book;
    book.WriteCell(1, 1, QStringLiteral("Schlag"));
    book.WriteCell(1, 2, QStringLiteral("7"));
    QString chosen = dir.filePath(QStringLiteral("blatt"));
    // The replaced file dialog returns chosen and sets the CSV filter. The path has no extension,
    // so the save adds ".csv" from the filter.
    SheetHooks::FileDialogHook() = [&](bool, const QString &, const QString &, QString *filter) {
        *filter = QStringLiteral("CSV-Dateien (*.CSV)");
        return chosen;
    };
    book.ToolbarAction(QStringLiteral("SPEICHERN"))->trigger();
    ASSERT_TRUE(QFile::exists(dir.filePath(QStringLiteral("blatt.csv"))));
    dialogs->answer(true);
    chosen = dir.filePath(QStringLiteral("blatt.csv"));
    book.ClearSheet();
    book.ToolbarAction(QStringLiteral("OEFFNEN"))->trigger();
    EXPECT_EQ(book.ReadCell(1, 2), QStringLiteral("7"));
    // After an open, the header text holds the file path and the footer a date, time and page
    // line. LastFileName drops the extension.
    EXPECT_EQ(book.HeaderText(), chosen);
    EXPECT_EQ(book.FooterText(), QStringLiteral("&D : &T Seiten &P von &N "));
    EXPECT_EQ(book.LastFileName(), dir.filePath(QStringLiteral("blatt")));
    // Characters the file's code page lacks are named, not lost silently.
    dialogs->clear();
    book.WriteCell(2, 2, QStringLiteral("Łąka €"));
    // ".txt" is written in Windows-1252, which has € but not Ł or ą. So two characters are
    // reported and saved as "?", and the save still succeeds.
    EXPECT_TRUE(book.SaveFileByType(dir.filePath(QStringLiteral("blatt.txt"))));
    EXPECT_EQ(dialogs->texts(), QStringList{QStringLiteral("2 Zeichen gibt es im Zeichensatz der Datei (Windows-1252) "
                                                           "nicht; sie wurden als \"?\" gespeichert.")});
    dialogs->clear();
    // An ".xlsx" name is refused with a message instead of being saved.
    EXPECT_FALSE(book.SaveFileByType(dir.filePath(QStringLiteral("blatt.xlsx"))));
    EXPECT_EQ(dialogs->texts(), QStringList{QStringLiteral("unzulässiger Dateityp : XLS")});
}

TEST(THF1Book, DatabaseTableOutAndBackThroughTheConversionWindow)
{
    QTemporaryDir dir;
    ScriptedDialogsGuard dialogs;
    // Both hooks are restored when the test ends.
    HookGuard modal(SheetHooks::ModalHook());
    HookGuard chooser(SheetHooks::TableChooserHook());
    THF1Book book;
    book.WriteCell(1, 1, QStringLiteral("Schlag"));
    book.WriteCell(2, 1, QStringLiteral("Ertrag dt/ha"));
    book.WriteCell(3, 1, QStringLiteral("Bemerkung"));
    book.WriteCell(1, 2, QStringLiteral("1"));
    book.WriteCell(2, 2, QStringLiteral("82,5"));
    book.WriteCell(3, 2, QStringLiteral("nass"));
    book.WriteCell(1, 3, QStringLiteral("2"));
    book.WriteCell(2, 3, QStringLiteral("3,14159265"));
    // Precision 0 only changes what the grid shows. The export must still see "3,14159265".
    book.SetPrecision(0);
    const QString file = dir.filePath(QStringLiteral("export.db"));
    QStringList captions;
    // Instead of running the window modally, the hook checks the proposed fields, drops the last
    // one (Bemerkung), names the table, clicks Export and returns the result the click set.
    // "Ertrag dt/ha" arrives through the name rule, and "3,14159265" makes its column a long
    // float.
    SheetHooks::ModalHook() = [&](QDialog &dialog) {
        auto &form = dynamic_cast<TConvertMDBForm &>(dialog);
        captions << form.windowTitle();
        EXPECT_EQ(form.Fields().size(), 3u);
        EXPECT_EQ(form.Fields()[1].name, QStringLiteral("Ertrag_dt_ha"));
        EXPECT_EQ(form.Fields()[1].type, ftGleitkommaLang);
        form.DropLastField();
        form.edtTabellenname->setText(QStringLiteral("Ertrag 2024"));
        form.btnExportieren->click();
        return form.result();
    };
    // The first message asks to create the missing database file, and the second reports the
    // transfer.
    dialogs->answer(true); // create the file
    ASSERT_TRUE(book.SaveDatabaseTable(file));
    EXPECT_EQ(captions, QStringList{QStringLiteral("Exportieren in Datei \"") + file + QLatin1Char('"')});
    EXPECT_EQ(dialogs->texts(),
              (QStringList{QStringLiteral("Datenbank ") + file + QStringLiteral(" existiert noch nicht, erstellen?"),
                           QStringLiteral("Daten übertragen")}));
    EXPECT_EQ(book.Genauigkeit(), 0);
    // The CREATE TABLE statement is left on the clipboard. The blank in "Ertrag 2024" has become
    // an underscore, and the dropped column is absent.
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("CREATE TABLE \"Ertrag_2024\" ( \"Schlag\" SMALLINT, \"Ertrag_dt_ha\" FLOAT );"));

    // The file is a plain database file that any tool reads.
    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    // The file begins with the SQLite header text.
    EXPECT_TRUE(raw.read(16).startsWith("SQLite format 3"));

    dialogs->clear();
    // The chooser sees the one table and picks it.
    SheetHooks::TableChooserHook() = [](const QStringList &tables) {
        EXPECT_EQ(tables, QStringList{QStringLiteral("Ertrag_2024")});
        return tables.front();
    };
    THF1Book back;
    ASSERT_TRUE(back.OpenFileByType(file));
    EXPECT_EQ(back.ReadCell(2, 1), QStringLiteral("Ertrag_dt_ha"));
    EXPECT_EQ(back.ReadCell(2, 3), QStringLiteral("3,14159265"));
    // Column C was dropped, so C2 is empty.
    EXPECT_EQ(back.ReadCell(3, 2), QString());
    // The header text names the file and the table, joined by a colon.
    EXPECT_EQ(back.HeaderText(), file + QStringLiteral(":Ertrag_2024"));
    back.SelectCell(2, 2);
    // CellText gives the selected cell's text as stored.
    EXPECT_EQ(back.CellText(), QStringLiteral("82,5"));
    EXPECT_TRUE(dialogs->texts().isEmpty());

    // A second export under the same name is refused; the program's encrypted files cannot be opened.
    SheetHooks::ModalHook() = [&](QDialog &dialog) {
        auto &form = dynamic_cast<TConvertMDBForm &>(dialog);
        form.edtTabellenname->setText(QStringLiteral("ertrag_2024"));
        EXPECT_FALSE(form.DatenExportieren());
        return int(QDialog::Rejected);
    };
    // The hook tries "ertrag_2024", which differs from the existing table only in case.
    // DatenExportieren refuses it with a message, and the rejected window makes the save fail.
    EXPECT_FALSE(book.SaveDatabaseTable(file));
    EXPECT_EQ(dialogs->texts().last(), QStringLiteral("Den Tabellennamen gibt es schon, bitte einen anderen wählen"));
    TADOModConnection encrypted;
    encrypted.setDatenbankName(dir.filePath(QStringLiteral("programm.db")));
    // A password set here makes a database that LoadDatabaseTable cannot open. It reports one
    // message that names the password ("Kennwort").
    encrypted.setPWD(QStringLiteral("geheim"));
    encrypted.OpenNew();
    encrypted.Execute(QStringLiteral("CREATE TABLE Betriebe (ID INTEGER)"));
    encrypted.Close();
    dialogs->clear();
    EXPECT_FALSE(back.LoadDatabaseTable(dir.filePath(QStringLiteral("programm.db"))));
    ASSERT_EQ(dialogs->texts().size(), 1);
    EXPECT_TRUE(dialogs->texts().front().contains(QStringLiteral("Kennwort")));
}

TEST(TConvertMDBForm, TypeSizeAndFieldEditing)
{
    QTemporaryDir dir;
    ScriptedDialogsGuard dialogs;
    TADOModConnection target;
    target.setDatenbankName(dir.filePath(QStringLiteral("z.db")));
    target.OpenNew();
    // The window works on a bare TSheetModel. "Alt" is an existing table name, and the last
    // argument is the database file.
    TSheetModel sheet;
    sheet.cells().WriteCell(1, 1, QStringLiteral("Menge"));
    sheet.cells().WriteCell(2, 1, QStringLiteral("menge "));
    sheet.cells().WriteCell(3, 1, QStringLiteral("Kultur"));
    sheet.cells().WriteCell(1, 2, QStringLiteral("12"));
    sheet.cells().WriteCell(1, 3, QStringLiteral("abc"));
    sheet.cells().WriteCell(2, 2, QStringLiteral("5"));
    sheet.cells().WriteCell(3, 2, QStringLiteral("Weizen"));
    TConvertMDBForm form(&sheet, target, {QStringLiteral("Alt")}, dir.filePath(QStringLiteral("z.db")));
    // Column A holds "12" and "abc", so it is text.
    form.SelectField(0);
    EXPECT_EQ(form.Fields()[0].type, ftZeichen);
    // Short integer is refused and a message names the type. The grid moves to zero-based row 2,
    // the cell "abc", and both the field and the type buttons stay text.
    EXPECT_FALSE(form.ChooseType(ftGanzzahlKurz));
    EXPECT_EQ(dialogs->texts(), QStringList{QStringLiteral("Spalte kann nicht in Ganzzahl (kurz) konvertiert werden")});
    EXPECT_EQ(form.grdSheet->currentIndex().row(), 2); // the cell "abc"
    EXPECT_EQ(form.Fields()[0].type, ftZeichen);
    EXPECT_EQ(form.rgFeldtyp->ItemIndex(), ftZeichen);
    SaveScreenshot(form, "blatt-exportieren");
    // A memo field has no size, so the size edit is hidden.
    EXPECT_TRUE(form.ChooseType(ftMemo));
    EXPECT_FALSE(form.edtGroesse->isVisibleTo(&form));

    form.SelectField(2);
    EXPECT_TRUE(form.edtGroesse->isVisibleTo(&form));
    // Column C, "Kultur", allows at most 255 characters, so 300 is cut to 255.
    form.ApplySize(300);
    EXPECT_EQ(form.Fields()[2].size, 255);
    EXPECT_EQ(form.edtGroesse->text(), QStringLiteral("255"));
    // A size below the longest cell, six for "Weizen", is not taken. The field keeps 255 and the
    // edit shows 6.
    form.ApplySize(2);
    EXPECT_EQ(form.Fields()[2].size, 255);
    EXPECT_EQ(form.edtGroesse->text(), QStringLiteral("6"));
    // Names typed into the window pass the same name rule as proposed names.
    form.ApplyFieldName(QStringLiteral("Größe 1"));
    EXPECT_EQ(form.Fields()[2].name, QStringLiteral("Groesse_1"));

    dialogs->clear();
    form.edtTabellenname->setText(QStringLiteral("neu"));
    // "Menge" and "menge " still clash, so the export is refused before anything is written.
    EXPECT_FALSE(form.DatenExportieren());
    EXPECT_EQ(dialogs->texts(),
              QStringList{QStringLiteral(
                  "Spaltennamen in Zeile 1 und Zeile 2 sind identisch, Datei kann nicht konvertiert werden!")});
    form.SelectField(0);
    // Dropping the fields after A leaves one. DropLastField does not remove the last field left,
    // and ExportAllFields brings all three back.
    form.DropAfterSelected();
    EXPECT_EQ(form.Fields().size(), 1u);
    form.DropLastField();
    EXPECT_EQ(form.Fields().size(), 1u);
    form.ExportAllFields();
    EXPECT_EQ(form.Fields().size(), 3u);
    // Without titles in row 1, the fields get generated names.
    form.SetNamesInFirstRow(false);
    EXPECT_EQ(form.Fields()[0].name, QStringLiteral("Feld_1"));
    dialogs->clear();
    form.edtTabellenname->setText(QString());
    // An empty name is refused with a message. "ALT" clashes with the existing "Alt" regardless of
    // case.
    EXPECT_FALSE(form.CheckTableName());
    EXPECT_EQ(dialogs->texts(), QStringList{QStringLiteral("Sie müssen schon einen gültigen Tabellennamen  angeben")});
    form.edtTabellenname->setText(QStringLiteral("ALT"));
    EXPECT_FALSE(form.CheckTableName());
}

TEST(TBlattDruckenForm, PrintsTheChosenPagesIntoPdf)
{
    QTemporaryDir dir;
    ScriptedDialogsGuard dialogs;
    // The print settings are shared between windows, so they are reset before and after the test.
    CurrentSheetPrintSettings() = SheetPrintSettings();
    THF1Book book;
    for (int c = 1; c <= 40; ++c)
        for (int r = 1; r <= 80; ++r)
            book.WriteCell(c, r, QStringLiteral("%1").arg(c * 1000 + r));
    book.RecalcUsedRange();
    book.SetHeaderText(QStringLiteral("Blatt &P von &N"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = dir.filePath(QStringLiteral("druck.pdf"));
    printer.setOutputFileName(pdf);
    TBlattDruckenForm form(&book, false, &printer);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Arbeitsblatt drucken"));
    EXPECT_EQ(form.edtKopftext->text(), QStringLiteral("Blatt &P von &N"));
    const int across = form.Layout().across;
    const int down = form.Layout().down;
    ASSERT_GE(across, 2);
    ASSERT_GE(down, 2);
    // The total number of pages is across × down.
    EXPECT_EQ(form.edtInsgesamt->text(), QString::number(across * down));
    // The from and to fields are enabled only for the page range choice, after Recalc.
    EXPECT_FALSE(form.edtVon->isEnabled());
    form.rgSeitenauswahl->setItemIndex(dsVonBis);
    form.Recalc();
    EXPECT_TRUE(form.edtVon->isEnabled());
    // The last page of the first row and the first page of the second.
    form.edtVon->setValue(across);
    form.edtBis->setValue(across + 1);
    const auto pages = form.Drucken();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].across, across);
    EXPECT_EQ(pages[0].down, 1);
    EXPECT_EQ(pages[1].across, 1);
    EXPECT_EQ(pages[1].down, 2);
    // &N counts the chosen pages, two, and &P numbers them in print order, so the second printed
    // page reads "2 von 2".
    EXPECT_EQ(pages[1].header, QStringLiteral("Blatt 2 von 2"));
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(QFile::exists(pdf));
    SaveScreenshot(form, "arbeitsblatt-drucken");
    // When the environment variable names a folder, the PDF is copied next to the screenshots.
    if (!qEnvironmentVariableIsEmpty("NIVARO_SCREENSHOTS"))
        QFile::copy(pdf, qEnvironmentVariable("NIVARO_SCREENSHOTS") + QStringLiteral("/arbeitsblatt-drucken.pdf"));
    // Landscape fits more columns on a page; the settings live on for the next window.
    TBlattDruckenForm setup(&book, true, &printer);
    // The setup variant, second argument true, hides the print button. It opens with the page
    // choice the print run left.
    EXPECT_FALSE(setup.btnDrucken->isVisibleTo(&setup));
    EXPECT_EQ(setup.rgSeitenauswahl->ItemIndex(), dsVonBis);
    // Index 1 selects landscape, and with the wider page fewer pages are needed across.
    setup.rgAusrichtung->setItemIndex(1);
    setup.Recalc();
    EXPECT_LT(setup.Layout().across, across);
    // OK keeps the settings for the next window, here the landscape flag.
    setup.OK();
    EXPECT_TRUE(CurrentSheetPrintSettings().horizontal);
    CurrentSheetPrintSettings() = SheetPrintSettings();
    // An empty sheet has nothing to print.
    THF1Book empty;
    // A sheet with no stored cell opens no window, returns 0 and shows one message.
    EXPECT_EQ(empty.ShowPrintWindow(false), 0);
    EXPECT_EQ(dialogs->texts(), QStringList{QStringLiteral("keine druckbaren Daten vorhanden")});
}

// The windows of the control library at 1024 x 768: every caption whole, every list opens on a click and
// changes nothing.
TEST(ControlWindows, showTheirTextsWholeAndTheirListsOpenOnAClick)
{
    QTemporaryDir dir;
    ScriptedDialogsGuard dialogs;
    TADOModConnection target;
    target.setDatenbankName(dir.filePath(QStringLiteral("z.db")));
    target.OpenNew();
    TSheetModel sheet;
    sheet.cells().WriteCell(1, 1, QStringLiteral("Menge"));
    sheet.cells().WriteCell(1, 2, QStringLiteral("12"));
    THF1Book book;
    book.WriteCell(1, 1, QStringLiteral("1"));
    book.RecalcUsedRange();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("druck.pdf")));
    TCalkForm calculator;
    TDateAuswahlForm date;
    TBlattDruckenForm print(&book, false, &printer);
    TConvertMDBForm convert(&sheet, target, {}, dir.filePath(QStringLiteral("z.db")));
    // The four windows are built on a one-cell sheet and an empty database so that each can open.
    // CheckWindows returns one text per problem and must return none, with no message box shown.
    const QStringList found = WindowChecks::CheckWindows({&calculator, &date, &print, &convert});
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(dialogs->texts().isEmpty()) << dialogs->texts().join(QLatin1Char('|')).toStdString();
}
