/*
 * Tests the library's Qt input controls by driving them with real key, mouse and focus events in a
 * shown window and checking their text, the bound dataset's state and the messages the dialog
 * guard records. Many tests open datasets on a temporary database and bind data-aware edits, combo
 * boxes, panels and grids to them. Three helpers support the tests: `Window` gives each control a
 * focus target before and after it, `BeepCounter` counts beeps through the beep hook, and
 * `farmWithYear` seeds one farm with one fertiliser year. Dialogs, the calculator, the date picker
 * and the grid model are also checked.
 */
#include "ScriptedDialogs.h"
#include "TempDatabase.h"
#include "controls/Choices.h"
#include "controls/ControlHooks.h"
#include "controls/ControlSupport.h"
#include "controls/DBEdits.h"
#include "controls/Edits.h"
#include "controls/Panels.h"
#include "controls/QtDialogHandler.h"
#include "controls/TCalkForm.h"
#include "controls/TDBGridMod.h"
#include "controls/TDateAuswahlForm.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {
// A shown, active window with a focus target before and after the control under test.
struct Window
{
    // Parent of every control in a test, so Qt deletes the layout, the edits and each added
    // control along with the window.
    QWidget form;
    QVBoxLayout *layout = new QVBoxLayout(&form);
    // Created first, so it comes before the control under test and is where Up and Shift-style
    // backward moves are expected to land.
    QLineEdit *before = new QLineEdit(&form);
    // Created only in `show()`, after every `add()`, so it follows the control under test in the
    // layout and gives focus-out something to move to.
    QLineEdit *after = nullptr;
    Window() { layout->addWidget(before); }
    // Putting the widget in the layout reparents it into `form`. The widget's own type is returned
    // so callers can set its specific properties.
    template <class W> W *add(W *w)
    {
        layout->addWidget(w);
        return w;
    }
    // Focus-in and focus-out events only arrive in an active window, so every test that relies on
    // entering or leaving a control must call this after adding its controls.
    void show()
    {
        after = new QLineEdit(&form);
        layout->addWidget(after);
        form.show();
        QApplication::setActiveWindow(&form);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    }
    // Moving focus away fires the control's leave handling (rounding, range checks, posting).
    // `processEvents` lets any work that handling queued run before the test checks results.
    void leave()
    {
        after->setFocus();
        QApplication::processEvents();
    }
};

// Swaps the global beep hook for a counter for the lifetime of the object. The destructor restores
// the previous hook before the captured `this` becomes invalid.
struct BeepCounter
{
    int beeps = 0;
    // Member initialisers run before the constructor body, so this copies the hook that was
    // installed before the counter replaced it.
    std::function<void()> previous = ControlHooks::BeepHook();
    BeepCounter()
    {
        ControlHooks::BeepHook() = [this] { ++beeps; };
    }
    ~BeepCounter() { ControlHooks::BeepHook() = previous; }
};

// Seeds farm 2 and its 2024 year row with Ackerland 0. The flex-edit test relies on that zero
// being emptied when the edit is entered.
void farmWithYear(TADOModConnection &c)
{
    c.Execute(QStringLiteral("insert into Betriebe (ID, Betriebsname) values (2, 'Hof')"));
    c.Execute(QStringLiteral("insert into DuengeJahr (BetriebsNr, Duengejahr, Ackerland) values (2, 2024, 0)"));
}
} // namespace

// Three decimals are accepted while typing, but a fourth digit is refused with exactly one beep.
// Leaving rounds to two places, so 12,346 becomes 12,35.
TEST(Widgets, floatEditRoundsOnExitAndRefusesAFourthDecimal)
{
    ScriptedDialogsGuard dialogs;
    BeepCounter beeps;
    Window w;
    auto *edit = w.add(new TFloatEdit);
    w.show();
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("12,346"));
    EXPECT_EQ(edit->text(), QStringLiteral("12,346"));
    QTest::keyClick(edit, Qt::Key_7);
    EXPECT_EQ(edit->text(), QStringLiteral("12,346"));
    EXPECT_EQ(beeps.beeps, 1);
    w.leave();
    EXPECT_EQ(edit->text(), QStringLiteral("12,35"));
    // A string set from code ends up in the same two-decimal comma form as typed input.
    edit->setAsString(QStringLiteral("1.2.3"));
    EXPECT_EQ(edit->text(), QStringLiteral("1,23"));
}

// Leaving normalises integer text without any dialog: leading zeros are dropped, the unsigned edit
// drops the sign, the correcting mode replaces an out-of-range value with the limit, and the year
// edit expands two digits.
TEST(Widgets, intEditNormalisesAndCorrectsSilently)
{
    ScriptedDialogsGuard dialogs;
    Window w;
    auto *plain = w.add(new TIntEdit);
    auto *unsignedEdit = w.add(new TIntEdit);
    // Same input as `plain`: "-0042" ends up as "-42" on the plain edit and "42" here.
    unsignedEdit->IsUnsigned = true;
    auto *korr = w.add(new TIntEdit);
    // With minimum 1 and this mode, a 0 is silently replaced by 1 on leaving.
    korr->IsGrossKleinTest = Max_Free_Min_Korr;
    korr->Minwert = 1;
    korr->MaxWert = 10;
    auto *jahr = w.add(new TJahrEdit);
    w.show();
    // `setText` produces no key events, so only the leave handling shapes the result here, not any
    // key filtering.
    for (TIntEdit *e : {plain, unsignedEdit}) {
        e->setText(QStringLiteral("-0042"));
        e->setFocus();
        w.leave();
    }
    EXPECT_EQ(plain->text(), QStringLiteral("-42"));
    EXPECT_EQ(unsignedEdit->text(), QStringLiteral("42"));
    korr->setText(QStringLiteral("0"));
    korr->setFocus();
    w.leave();
    EXPECT_EQ(korr->text(), QStringLiteral("1"));
    jahr->setFocus();
    QTest::keyClicks(jahr, QStringLiteral("24"));
    w.leave();
    EXPECT_EQ(jahr->AsInteger(), 2024);
    EXPECT_TRUE(dialogs->shown().empty());
}

// In the limiting mode a value above `MaxWert` is not corrected. Instead a warning appears, its
// `%s` replaced by the limit (45 > 40 gives "Höchstens 40 dt/ha"), the typed text stays and focus
// goes back to the edit.
TEST(Widgets, rangeLimitWithCustomTextKeepsValueAndFocus)
{
    ScriptedDialogsGuard dialogs;
    Window w;
    auto *edit = w.add(new TIntEdit);
    edit->IsGrossKleinTest = Max_Grenz_Min_Grenz;
    edit->Minwert = 8;
    edit->MaxWert = 40;
    edit->IsZuGrossString = QStringLiteral("Höchstens %s dt/ha");
    w.show();
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("45"));
    w.leave();
    // Gives events posted during the focus-out handling, such as the warning and the refocus, a
    // chance to run before the checks.
    QApplication::processEvents();
    ASSERT_EQ(dialogs->shown().size(), 1u);
    EXPECT_EQ(dialogs->shown()[0].kind, QStringLiteral("Warnung"));
    EXPECT_EQ(dialogs->texts()[0], QStringLiteral("Höchstens 40 dt/ha"));
    EXPECT_EQ(edit->text(), QStringLiteral("45"));
    EXPECT_TRUE(edit->hasFocus());
}

// `erlaubt` may be empty, so clearing it stores NULL and skips the minimum check. `pflicht` may
// not be empty, so invalid input is corrected to the minimum with a message.
TEST(Widgets, flexEditEmptyTextAndEscape)
{
    TempDatabase db;
    farmWithYear(db.connection());
    ScriptedDialogsGuard dialogs;
    TADODataSetMod ds(&db.connection());
    ds.OpenSQL(QStringLiteral("select * from DuengeJahr"));
    Window w;
    auto *erlaubt = w.add(new TDBFlexEdit);
    erlaubt->DatenTyp = TDatenTyp::dtFloat;
    erlaubt->IsGrossKleinTest = Max_Free_Min_MKor;
    erlaubt->Minwert = 1;
    // Gruenland is not seeded by `farmWithYear`, so this edit starts out empty.
    erlaubt->setDataSource(&ds, QStringLiteral("Gruenland"));
    auto *pflicht = w.add(new TDBFlexEdit);
    pflicht->DatenTyp = TDatenTyp::dtFloat;
    pflicht->LeerErlaubt = TLeerErlaubt::NichtErlaubt;
    pflicht->IsGrossKleinTest = Max_Free_Min_MKor;
    pflicht->Minwert = 1;
    // Ackerland is seeded as 0, which this edit shows as empty on entry.
    pflicht->setDataSource(&ds, QStringLiteral("Ackerland"));
    w.show();

    erlaubt->setFocus();
    EXPECT_EQ(ds.State(), DataSetState::Edit) << "entering puts the dataset into edit state";
    QTest::keyClicks(erlaubt, QStringLiteral("3"));
    // Backspace removes the only digit, so the edit is left empty.
    QTest::keyClick(erlaubt, Qt::Key_Backspace);
    w.leave();
    EXPECT_TRUE(ds.FieldByName(QStringLiteral("Gruenland"))->IsNull());
    EXPECT_TRUE(dialogs->shown().empty()) << "no range test on an empty allowed edit";

    pflicht->setFocus();
    EXPECT_EQ(pflicht->text(), QString()) << "a zero value is emptied for typing";
    // "x" is not a number. On leaving, the mandatory edit falls back to its minimum 1 and reports
    // the correction.
    QTest::keyClicks(pflicht, QStringLiteral("x"));
    w.leave();
    EXPECT_EQ(pflicht->text(), QStringLiteral("1,00"));
    ASSERT_EQ(dialogs->texts().size(), 1);
    EXPECT_EQ(dialogs->texts()[0], QStringLiteral("Der eingegebene Wert muß größer oder gleich 1,00 sein"));
    // Writes the corrected 1.0 to the database, leaving the dataset in browse state for the Escape
    // part.
    ds.Post();
    EXPECT_DOUBLE_EQ(db.connection().ScalarValue(QStringLiteral("select Ackerland from DuengeJahr")).toDouble(), 1.0);

    // Escape once restores the text, twice discards the row's pending changes.
    pflicht->setFocus();
    // Leaving `pflicht` with 7 puts the value into the row's pending changes without posting them.
    QTest::keyClicks(pflicht, QStringLiteral("7"));
    erlaubt->setFocus();
    QTest::keyClicks(erlaubt, QStringLiteral("5"));
    // The first Escape only restores the text `erlaubt` had on entry (empty); the dataset stays in
    // edit.
    QTest::keyClick(erlaubt, Qt::Key_Escape);
    EXPECT_EQ(erlaubt->text(), QString());
    EXPECT_EQ(ds.State(), DataSetState::Edit);
    // The second Escape cancels the whole row, so `pflicht`'s pending 7 is dropped and the stored
    // 1.0 reappears in both the field and the edit.
    QTest::keyClick(erlaubt, Qt::Key_Escape);
    EXPECT_EQ(ds.State(), DataSetState::Browse);
    EXPECT_DOUBLE_EQ(ds.FieldByName(QStringLiteral("Ackerland"))->AsFloat(), 1.0);
    EXPECT_EQ(pflicht->text(), QStringLiteral("1,00"));
}

// The design switch derives the field's formats from its type: a real number shows "0." plus
// Genauigkeit zeros in grids and reports, a date gets the day/month/two-digit-year mask.
TEST(Widgets, flexEditSwitchConfiguresTheFieldFormats)
{
    TempDatabase db;
    farmWithYear(db.connection());
    TADODataSetMod ds(&db.connection());
    ds.OpenSQL(QStringLiteral("select * from DuengeJahr"));
    // Gives `Merk` a row so the date field can be bound.
    db.connection().Execute(QStringLiteral("insert into Merk (FN) values (1)"));
    TADODataSetMod merk(&db.connection());
    merk.OpenSQL(QStringLiteral("select * from Merk"));
    TDBFlexEdit number, date;
    number.Genauigkeit = 3;
    number.setDataSource(&ds, QStringLiteral("Ackerland"));
    // Switching on derives `DatenTyp` from the field type. With `Genauigkeit` 3 the display format
    // becomes "0.000".
    number.setSchalter(true);
    date.setDataSource(&merk, QStringLiteral("Geschlossen"));
    date.setSchalter(true);
    EXPECT_EQ(number.DatenTyp, TDatenTyp::dtFloat);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Ackerland"))->DisplayFormat, QStringLiteral("0.000"));
    EXPECT_EQ(date.DatenTyp, TDatenTyp::dtDatum);
    EXPECT_EQ(merk.FieldByName(QStringLiteral("Geschlossen"))->EditMask, QStringLiteral("!90/90/00;1;_"));
    // Formats use '.' for decimals and ',' for grouping but output German separators: 12.5 gives
    // "12,500", 1234.56 with "#,##0.0" gives "1.234,6", and -0.4 rounded to "0" carries no minus
    // sign.
    EXPECT_EQ(FormatDisplayNumber(QStringLiteral("0.000"), 12.5), QStringLiteral("12,500"));
    EXPECT_EQ(FormatDisplayNumber(QStringLiteral("#,##0.0"), 1234.56), QStringLiteral("1.234,6"));
    EXPECT_EQ(FormatDisplayNumber(QStringLiteral("0"), -0.4), QStringLiteral("0"));
}

// Every list control of the library: entering opens and chooses nothing, a click opens the list and
// changes nothing, F4 and Alt+Down open it, Escape closes it without a change, Tab in the open list
// takes the highlighted entry and moves on.
TEST(Widgets, listControlsOpenOnAClickAndOnlyAChoiceChangesTheValue)
{
    TempDatabase db;
    auto &c = db.connection();
    // SitzOrtNr starts NULL, so the lookup starts with no choice.
    c.Execute(QStringLiteral("insert into Betriebe (ID, Betriebsname, SitzOrtNr) values (2, 'Hof', NULL)"));
    c.Execute(QStringLiteral("insert into S_Orte (BLCODE, ORT, OrtsNr) values (12, 'Beelitz', 1300), "
                             "(12, 'Zossen', 1234)"));
    ScriptedDialogsGuard dialogs;
    TADODataSetMod farms(&c), places(&c);
    farms.OpenSQL(QStringLiteral("select * from Betriebe where ID > 1"));
    // Ordered by ORT, Beelitz (1300) is entry 0 and Zossen (1234) entry 1, which is why 1234 is
    // the lookup's expected second value.
    places.OpenSQL(QStringLiteral("select OrtsNr, ORT from S_Orte order by ORT"));
    Window w;
    auto *lookup = w.add(new THDBLookUpComboBox);
    lookup->setListSource(&places, QStringLiteral("OrtsNr"), QStringLiteral("ORT"));
    lookup->setDataSource(&farms, QStringLiteral("SitzOrtNr"));
    int changes = 0;
    lookup->OnIsGeaendert = [&changes](THDBLookUpComboBox &) { ++changes; };
    auto *plain = w.add(new THDBComboBox);
    // The user sees "Labor" and "Richtwert", while "1" and "2" are the values stored in the field,
    // so the second entry stores 2.
    plain->AnzeigeListe = {QStringLiteral("Labor"), QStringLiteral("Richtwert")};
    plain->setItems({QStringLiteral("1"), QStringLiteral("2")});
    plain->setDataSource(&farms, QStringLiteral("SitzOrtsTeilNr"));
    auto *list = w.add(new THComboBox);
    list->addItems({QStringLiteral("A4"), QStringLiteral("A3")});
    w.show();
    // The unbound `THComboBox` has no field, so its value is its current index and the second
    // entry is index 1.
    const struct
    {
        QComboBox *box;
        const char *field; // bound field, or none
        QVariant second;   // the value of the second entry
    } boxes[] = {{lookup, "SitzOrtNr", 1234}, {plain, "SitzOrtsTeilNr", 2}, {list, nullptr, 1}};
    // Reads the bound field when there is one, otherwise the box's index, so the same checks apply
    // to all three boxes.
    auto value = [&](const auto &b) {
        return b.field ? farms.FieldByName(QString::fromLatin1(b.field))->Value() : QVariant(b.box->currentIndex());
    };
    for (const auto &b : boxes) {
        SCOPED_TRACE(b.box->metaObject()->className());
        const QVariant before = value(b);
        // Entering by Tab opens nothing and chooses nothing.
        w.before->setFocus();
        QTest::keyClick(w.before, Qt::Key_Tab);
        // Stops at `after` as well, so an unfocusable box makes the next assertion fail rather
        // than looping forever.
        while (QApplication::focusWidget() != b.box && QApplication::focusWidget() != w.after)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_TRUE(b.box->hasFocus());
        EXPECT_FALSE(b.box->view()->isVisible());
        EXPECT_EQ(value(b), before);
        // One click from another control opens the list, which stays open; Escape closes it unchanged.
        w.before->setFocus();
        QTest::mouseClick(b.box, Qt::LeftButton, Qt::NoModifier, b.box->rect().center());
        QApplication::processEvents();
        EXPECT_TRUE(b.box->view()->isVisible()) << "the list opens on one click";
        EXPECT_EQ(value(b), before);
        // Down only moves the highlight in the open list; the following Escape must close it
        // without taking that entry.
        QTest::keyClick(b.box->view(), Qt::Key_Down);
        QTest::keyClick(b.box->view(), Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_FALSE(b.box->view()->isVisible());
        EXPECT_EQ(value(b), before) << "Escape changes nothing";
        // F4 and Alt+Down open it too.
        for (const auto &[key, modifier] :
             {std::pair{Qt::Key_F4, Qt::NoModifier}, std::pair{Qt::Key_Down, Qt::AltModifier}}) {
            QTest::keyClick(b.box, key, modifier);
            QApplication::processEvents();
            EXPECT_TRUE(b.box->view()->isVisible()) << key;
            QTest::keyClick(b.box->view(), Qt::Key_Escape);
            QApplication::processEvents();
        }
        EXPECT_EQ(value(b), before);
        // Tab in the open list takes the highlighted entry and moves on.
        QTest::keyClick(b.box, Qt::Key_F4);
        QApplication::processEvents();
        // Highlights the second entry without choosing it, so only the Tab afterwards may commit
        // it.
        b.box->view()->setCurrentIndex(b.box->model()->index(1, 0));
        QTest::keyClick(b.box->view(), Qt::Key_Tab);
        QApplication::processEvents();
        EXPECT_FALSE(b.box->view()->isVisible());
        EXPECT_FALSE(b.box->hasFocus());
        EXPECT_EQ(value(b), b.second);
    }
    EXPECT_EQ(changes, 2) << "the lookup reports the choice, and leaving with another text than at entry";
    EXPECT_TRUE(dialogs->shown().empty());
}

// The OK button in save mode must refuse to post while the panel is incomplete. It shows one
// message, moves focus to the offending lookup and marks it, and leaves the row in edit with
// nothing written.
TEST(Widgets, saveButtonWithAMissingMandatoryLookupPostsNothing)
{
    TempDatabase db;
    auto &c = db.connection();
    c.Execute(QStringLiteral("insert into Betriebe (ID, Betriebsname, SitzOrtNr) values (2, 'Hof', NULL)"));
    ScriptedDialogsGuard dialogs;
    TADODataSetMod farms(&c), places(&c);
    farms.OpenSQL(QStringLiteral("select * from Betriebe where ID > 1"));
    places.OpenSQL(QStringLiteral("select OrtsNr, ORT from S_Orte"));
    Window w;
    auto *panel = w.add(new TADOPanel);
    panel->setDataSet(&farms);
    auto *name = new TDBStringEdit(panel);
    name->setDataSource(&farms, QStringLiteral("Betriebsname"));
    auto *ort = new THDBLookUpComboBox(panel);
    // Marking is requested only when the value is NULL, which SitzOrtNr is here.
    ort->Fehler_Faerben = TFehlerFaeben::cnstFaerbenWennNull;
    ort->setListSource(&places, QStringLiteral("OrtsNr"), QStringLiteral("ORT"));
    ort->setDataSource(&farms, QStringLiteral("SitzOrtNr"));
    auto *ok = new TDBOKBitBtn(QStringLiteral("OK"), panel);
    ok->setDataSet(&farms);
    ok->setReAktion(TOKBitBTNReAktion::raSaveOK);
    auto *layout = new QVBoxLayout(panel);
    layout->addWidget(name);
    layout->addWidget(ort);
    layout->addWidget(ok);
    w.show();
    name->setFocus();
    // Typing starts editing the row, so a successful save would have changed the stored name.
    QTest::keyClicks(name, QStringLiteral(" Nord"));
    // The lookup's NULL SitzOrtNr is what leaves the panel incomplete.
    EXPECT_FALSE(panel->IsComplete());
    ok->click();
    QApplication::processEvents();
    EXPECT_EQ(dialogs->texts(), QStringList{QStringLiteral("Bitte gültigen Wert eingeben/auswählen.")});
    EXPECT_TRUE(ort->hasFocus());
    EXPECT_EQ(ControlSupport::Background(ort), ControlColors::MissingMark);
    EXPECT_EQ(farms.State(), DataSetState::Edit);
    EXPECT_EQ(c.ScalarValue(QStringLiteral("select Betriebsname from Betriebe where ID = 2")).toString(),
              QStringLiteral("Hof"));
}

// `ID > 1` selects no rows on the fresh database, so entering the panel's edit starts an insert,
// and leaving the panel's only edit posts it.
TEST(Widgets, panelOnAnEmptyDataSetInsertsOnEntryAndPostsOnLeaving)
{
    TempDatabase db;
    ScriptedDialogsGuard dialogs;
    TADODataSetMod farms(&db.connection());
    farms.OpenSQL(QStringLiteral("select * from Betriebe where ID > 1"));
    Window w;
    auto *panel = w.add(new TADOPanel);
    panel->setDataSet(&farms);
    auto *name = new TDBStringEdit(panel);
    name->setDataSource(&farms, QStringLiteral("Betriebsname"));
    (new QVBoxLayout(panel))->addWidget(name);
    w.show();
    name->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(farms.State(), DataSetState::Insert);
    QTest::keyClicks(name, QStringLiteral("Neuhof"));
    w.leave();
    EXPECT_EQ(farms.State(), DataSetState::Browse);
    EXPECT_TRUE(
        db.connection().RecordExists(QStringLiteral("Betriebe"), QString(), QStringLiteral("Betriebsname = 'Neuhof'")));

    // A failing post is reported and the row stays in its state.
    name->setFocus();
    // A 90-character name makes the post fail. The test expects a message with a reason after the
    // prefix, and the row kept in edit.
    QTest::keyClicks(name, QString(90, QLatin1Char('x')));
    w.leave();
    ASSERT_EQ(dialogs->texts().size(), 1);
    // The message says why.
    EXPECT_TRUE(dialogs->texts()[0].startsWith(QStringLiteral("Speichern fehlgeschlagen:")));
    EXPECT_GT(dialogs->texts()[0].size(), QStringLiteral("Speichern fehlgeschlagen: ").size());
    EXPECT_EQ(farms.State(), DataSetState::Edit);
}

// What the user types into "Jahreseingabe" and what the question answers: "-1" is the callers'
// "Abbruch" and two-digit years become full years as in the year edit; "Abbrechen" answers 0 whatever was typed.
TEST(Widgets, yearQuestionAnswersMinusOneAndExpandsTwoDigitYears)
{
    // Two-digit answers expand with a cutoff: 0 to 30 become 2000 to 2030, and 31 to 99 become
    // 1931 to 1999. An empty answer gives 0, four digits pass through unchanged, and "Abbrechen"
    // gives 0 even after "2024" was typed.
    const struct
    {
        const char *typed;
        const char *button;
        int expected;
    } cases[] = {{"-1", "OK", -1},     {"25", "OK", 2025}, {"0", "OK", 2000},
                 {"30", "OK", 2030},   {"31", "OK", 1931}, {"99", "OK", 1999},
                 {"2024", "OK", 2024}, {"", "OK", 0},      {"2024", "Abbrechen", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " " + c.button);
        // `askYear` blocks in the dialog's own event loop, so the typing is scheduled with a zero
        // timer to run inside that loop. The strings are captured by value because the lambda runs
        // after this statement.
        QTimer::singleShot(0, [typed = QString::fromLatin1(c.typed), button = QString::fromLatin1(c.button)] {
            QWidget *dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Jahreseingabe"));
            auto *edit = dialog->findChild<QLineEdit *>();
            QTest::keyClicks(edit, typed);
            EXPECT_EQ(edit->text(), typed);
            for (QPushButton *b : dialog->findChildren<QPushButton *>())
                if (b->text() == button)
                    QTest::mouseClick(b, Qt::LeftButton);
        });
        EXPECT_EQ(QtDialogHandler().askYear(
                      QStringLiteral("Mit welchem Kalenderjahr wollen Sie beginnen? \n(-1 für Abbruch)")),
                  c.expected);
    }
}

// Spinning clamps the day to the target month's length and carries across year ends: 29 Feb 2020
// plus a year gives 28 Feb 2021, and 31 Mar minus a month gives 28 Feb.
TEST(Widgets, datePickerSpins)
{
    TDateAuswahlForm form;
    form.setDate(QDate(2021, 1, 15));
    form.spinMonth(-1);
    EXPECT_EQ(form.date(), QDate(2020, 12, 15));
    form.setDate(QDate(2020, 2, 29));
    form.spinYear(1);
    EXPECT_EQ(form.date(), QDate(2021, 2, 28));
    form.setDate(QDate(2021, 3, 31));
    form.spinMonth(-1);
    EXPECT_EQ(form.date(), QDate(2021, 2, 28));
    form.setDate(QDate(2020, 12, 31));
    form.spinDay(1);
    EXPECT_EQ(form.date(), QDate(2021, 1, 1));
    form.choose();
    // The chosen date is returned as a whole-day count from the epoch date in the expectation.
    EXPECT_EQ(form.resultDays(), int(QDate(1899, 12, 30).daysTo(QDate(2021, 1, 1))));
}

TEST(Widgets, calculatorWindowKeysAndTakeOver)
{
    ScriptedDialogsGuard dialogs;
    TCalkForm form;
    form.showTakeOverButton(QStringLiteral("Kopieren"));
    form.show();
    // The display uses a dot and right-aligned padding, for example "  0.3333333333" for 1/3.
    QTest::keyClicks(&form, QStringLiteral("1/3"));
    QTest::keyClick(&form, Qt::Key_Return);
    EXPECT_EQ(form.displayText(), QStringLiteral("  0.3333333333"));
    form.key(QStringLiteral("C"))->click();
    form.key(QStringLiteral("5"))->click();
    // After storing 5 in memory and clearing, the display shows the "M" marker in front of 0.
    form.key(QStringLiteral("M +"))->click();
    form.key(QStringLiteral("C"))->click();
    EXPECT_EQ(form.displayText(), QStringLiteral("M 0"));
    QTest::keyClicks(&form, QStringLiteral("9/0="));
    EXPECT_EQ(form.displayText(), QStringLiteral("M Error"));
    // While "Error" is shown, digits are ignored until a clear.
    QTest::keyClicks(&form, QStringLiteral("5"));
    EXPECT_EQ(form.displayText(), QStringLiteral("M Error"));
    // Lowercase "c" clears, a comma is accepted as the decimal separator, and Insert takes over
    // the 12.5 as the result.
    QTest::keyClicks(&form, QStringLiteral("c12,5"));
    QTest::keyClick(&form, Qt::Key_Insert);
    EXPECT_DOUBLE_EQ(form.result(), 12.5);
    QTest::keyClick(&form, Qt::Key_F1);
    EXPECT_EQ(dialogs->texts(), QStringList{QStringLiteral("Momentan keine Hilfe vorhanden")});
}

// A calculator result of 0 leaves the edit unchanged. Any other result replaces the text rounded
// to the edit's two decimals, so 2.345 becomes "2,35".
TEST(Widgets, numberEditTakesACalculatorResultOtherThanZero)
{
    auto previous = ControlHooks::CalculatorHook();
    double answer = 0;
    ControlHooks::CalculatorHook() = [&answer] { return answer; };
    Window w;
    auto *edit = w.add(new TFloatEdit);
    w.show();
    edit->setText(QStringLiteral("7,00"));
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("?"));
    EXPECT_EQ(edit->text(), QStringLiteral("7,00"));
    answer = 2.345;
    QTest::keyClicks(edit, QStringLiteral("?"));
    EXPECT_EQ(edit->text(), QStringLiteral("2,35"));
    ControlHooks::CalculatorHook() = previous;
}

TEST(Widgets, gridModelAndTitleClick)
{
    TempDatabase db;
    auto &c = db.connection();
    c.Execute(QStringLiteral("insert into Betriebe (ID, Betriebsname) values (2, 'Zeta'), (3, 'Alpha'), (4, 'Mitte')"));
    TADODataSetMod ds(&c);
    ds.OpenSQL(QStringLiteral("select * from Betriebe where ID > 1 order by ID"));
    TDBGridMod grid;
    grid.setDataSet(&ds, {{QStringLiteral("ID"), QStringLiteral("Betriebs-Nr.")},
                          {QStringLiteral("Betriebsname"), QStringLiteral("Name des Unternehmens")}});
    // The fatal tester checks the grid model's consistency on every change made later in this
    // test, including the reopen, append, delete and filter.
    QAbstractItemModelTester tester(grid.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(grid.model()->rowCount(), 3);
    EXPECT_EQ(grid.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Name des Unternehmens"));
    // Clicking the second title rewrites the query's `order by` to that field with the DE
    // collation and reopens it, so "Alpha" comes first.
    emit grid.horizontalHeader()->sectionClicked(1);
    EXPECT_EQ(ds.CommandText(), QStringLiteral("select * from Betriebe where ID > 1 order by Betriebsname collate DE"));
    EXPECT_EQ(grid.model()->index(0, 1).data().toString(), QStringLiteral("Alpha"));
    ds.Append();
    ds.FieldByName(QStringLiteral("Betriebsname"))->setAsString(QStringLiteral("Neu"));
    ds.Post();
    EXPECT_EQ(grid.model()->rowCount(), 4);
    // Deleting the current row and then filtering on "M*" leaves only "Mitte", which
    // `selectRow(0)` must make the dataset's current row.
    ds.Delete();
    ds.setFilter(QStringLiteral("Betriebsname = 'M*'"));
    ds.setFiltered(true);
    EXPECT_EQ(grid.model()->rowCount(), 1);
    grid.selectRow(0);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Betriebsname"))->AsString(), QStringLiteral("Mitte"));
}

// Plain and data-aware edits share their keys: Return, Enter and Down move on, Up moves back, Escape
// after typing brings back the text the edit had on entry.
TEST(Widgets, everyEditMovesOnAndTakesBackTypingWithTheSameKeys)
{
    TempDatabase db;
    farmWithYear(db.connection());
    ScriptedDialogsGuard dialogs;
    TADODataSetMod ds(&db.connection());
    ds.OpenSQL(QStringLiteral("select * from Betriebe"));
    const QString column = QStringLiteral("Betriebsname");
    const QString entry = ds.FieldByName(column)->AsString();
    // A non-empty entry makes "Escape restored it" distinguishable from "Escape cleared the edit".
    ASSERT_FALSE(entry.isEmpty());
    const std::vector<std::pair<const char *, std::function<QLineEdit *()>>> kinds = {
        {"TStringEdit",
         [&] {
             auto *e = new TStringEdit;
             e->setText(entry);
             return e;
         }},
        {"TDBStringEdit",
         [&] {
             auto *e = new TDBStringEdit;
             e->setDataSource(&ds, column);
             return e;
         }},
        {"TDBFlexEdit", [&] {
             auto *e = new TDBFlexEdit;
             e->setDataSource(&ds, column);
             return e;
         }}};
    // Each kind gets a fresh window, so focus targets and controls from the previous kind do not
    // interfere.
    for (const auto &[kind, make] : kinds) {
        SCOPED_TRACE(kind);
        Window w;
        QLineEdit *edit = w.add(make());
        w.show();
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("x"));
        EXPECT_NE(edit->text(), entry);
        QTest::keyClick(edit, Qt::Key_Escape);
        EXPECT_EQ(edit->text(), entry);
        for (const auto &[key, target] : {std::pair{Qt::Key_Return, w.after}, std::pair{Qt::Key_Enter, w.after},
                                          std::pair{Qt::Key_Down, w.after}, std::pair{Qt::Key_Up, w.before}}) {
            edit->setFocus();
            QTest::keyClick(edit, key);
            EXPECT_EQ(QApplication::focusWidget(), target) << key;
        }
        // Discards the edit state entered through the data-aware kinds, so each kind starts from
        // the unchanged row and the final check can compare with `entry`.
        CancelIfEditing(ds);
    }
    EXPECT_EQ(ds.FieldByName(column)->AsString(), entry);
}

TEST(Widgets, readOnlyLookAndPageTabs)
{
    TStringEdit edit;
    edit.setRO(true);
    // The mask drops the alpha byte so only the RGB value is compared with the colour constant.
    EXPECT_EQ(edit.palette().color(QPalette::Base).rgb() & 0xFFFFFF, ControlColors::ReadOnly);
    EXPECT_TRUE(edit.isReadOnly());
    // Read-only edits are taken out of the Tab order; switching back restores `StrongFocus`.
    EXPECT_NE(edit.focusPolicy() & Qt::TabFocus, Qt::TabFocus);
    edit.setRO(false);
    EXPECT_EQ(edit.palette().color(QPalette::Base).rgb() & 0xFFFFFF, ControlColors::Normal);
    EXPECT_EQ(edit.focusPolicy(), Qt::StrongFocus);
    THPageControl pages;
    pages.addTab(new QWidget, QStringLiteral("A"));
    pages.addTab(new QWidget, QStringLiteral("B"));
    pages.setCurrentIndex(1);
    // Hiding the tabs must keep the current page (index 1) and hide only the tab bar.
    pages.setTabsSichtbar(TTabsSichtbar::NichtSichtbar);
    EXPECT_EQ(pages.currentIndex(), 1);
    EXPECT_TRUE(pages.tabBar()->isHidden());
    THCheckBox box;
    // A nonzero value such as 5 is stored as checked and reads back as 1.
    box.setAsInteger(5);
    EXPECT_EQ(box.AsInteger(), 1);
}

#include "controls/ControlsDemo.h"

TEST(Widgets, demoWindowScreenshot)
{
    TempDatabase db;
    auto &c = db.connection();
    c.Execute(QStringLiteral("insert into Betriebe (ID, Betriebsname, BKR, Kreis) values (2, 'Agrar GmbH Nord', 250, "
                             "'Potsdam-Mittelmark'), (3, '', 0, '')"));
    c.Execute(
        QStringLiteral("insert into S_Orte (BLCODE, ORT, OrtsNr) values (12, 'Beelitz', 1300), (12, 'Zossen', 1234)"));
    ScriptedDialogsGuard dialogs;
    TADODataSetMod farms(&c), places(&c);
    farms.OpenSQL(QStringLiteral("select * from Betriebe where ID > 1"));
    places.OpenSQL(QStringLiteral("select OrtsNr, ORT from S_Orte order by ORT"));
    std::unique_ptr<QWidget> demo(CreateControlsDemo(farms, places));
    demo->show();
    // Lets layout and painting happen before `grab()` captures the window.
    QApplication::processEvents();
    // Screenshots are saved only when this environment variable names a directory; the checks run
    // either way.
    const QByteArray dir = qgetenv("NIVARO_SCREENSHOTS");
    if (!dir.isEmpty())
        demo->grab().save(QString::fromUtf8(dir) + QStringLiteral("/steuerelemente-1.png"));
    farms.Last();
    QApplication::processEvents();
    if (!dir.isEmpty())
        demo->grab().save(QString::fromUtf8(dir) + QStringLiteral("/steuerelemente-2.png"));
    TCalkForm calc;
    calc.showTakeOverButton(QStringLiteral("Einfügen"));
    calc.show();
    // The percent key takes 10 percent of the first operand, so 200+10% shows 220.
    QTest::keyClicks(&calc, QStringLiteral("200+10%"));
    if (!dir.isEmpty())
        calc.grab().save(QString::fromUtf8(dir) + QStringLiteral("/taschenrechner.png"));
    EXPECT_EQ(calc.displayText(), QStringLiteral("  220"));
    TDateAuswahlForm picker;
    picker.setDate(QDate(2024, 3, 15));
    picker.show();
    if (!dir.isEmpty())
        picker.grab().save(QString::fromUtf8(dir) + QStringLiteral("/datumsauswahl.png"));
}

// An invalid BKR blocks the row's post on leaving with exactly one message. The typed "abc" and
// the focus stay on the control, and nothing is written, not even the valid name change. After
// correcting the BKR, leaving posts both fields.
TEST(Widgets, aRefusedValueStopsThePostAndKeepsTheTypedText)
{
    TempDatabase db;
    db.connection().Execute(QStringLiteral("insert into Betriebe (ID, Betriebsname, BKR) values (2, 'Hof', 3)"));
    ScriptedDialogsGuard dialogs;
    TADODataSetMod farms(&db.connection());
    farms.OpenSQL(QStringLiteral("select * from Betriebe where ID > 1"));
    Window w;
    auto *panel = w.add(new TADOPanel);
    panel->setDataSet(&farms);
    auto *name = new TDBStringEdit(panel);
    name->setDataSource(&farms, QStringLiteral("Betriebsname"));
    auto *bkr = new TDBStringEdit(panel);
    bkr->setDataSource(&farms, QStringLiteral("BKR"));
    auto *layout = new QVBoxLayout(panel);
    layout->addWidget(name);
    layout->addWidget(bkr);
    w.show();
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral(" Nord"));
    bkr->setFocus();
    bkr->selectAll();
    QTest::keyClicks(bkr, QStringLiteral("abc"));
    w.leave();
    QApplication::processEvents();
    // One message; nothing is saved; the control keeps the text and the focus.
    EXPECT_EQ(dialogs->texts().size(), 1) << dialogs->texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(farms.State(), DataSetState::Edit);
    EXPECT_EQ(bkr->text(), QStringLiteral("abc"));
    EXPECT_TRUE(bkr->hasFocus());
    EXPECT_EQ(db.connection().ScalarValue(QStringLiteral("select Betriebsname from Betriebe where ID = 2")).toString(),
              QStringLiteral("Hof"));

    // Corrected, the row is saved.
    bkr->selectAll();
    QTest::keyClicks(bkr, QStringLiteral("7"));
    w.leave();
    EXPECT_EQ(farms.State(), DataSetState::Browse);
    EXPECT_EQ(db.connection().ScalarValue(QStringLiteral("select BKR from Betriebe where ID = 2")).toInt(), 7);
    EXPECT_EQ(db.connection().ScalarValue(QStringLiteral("select Betriebsname from Betriebe where ID = 2")).toString(),
              QStringLiteral("Hof Nord"));
}
